/*
 * Starts the headless runner with cheat codes or a cheat list among its arguments and checks the
 * exit status and the text it hands back. An accepted code ends in status 0, and a refused one in
 * status 1 with a message that names the code or the list. One test walks a table of argument
 * lines; the other builds a list file field by field, passes it to a GBA and then a Game Boy
 * program, and removes it.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cheat_test_files.h"
#include "gba_fixture.h"
#include "test_helpers.h"

namespace {

// The peek output lists bytes by rising address, so the little-endian word 12345678 is expected as
// 78 56 34 12.
TEST(HeadlessCheats, CodesAndListsApplyToTheRun) {
    const std::string gba = testProgramPath("cheat_counter.gba");
    const std::string gb = testProgramPath("cheat_counter.gb");
    const struct {
        std::string arguments;
        int status;
        const char* output;
    } cases[] = {
        {gba + " --frames 4 --cheat 03000050:12345678 --peek 0x03000050:4", 0,
         "03000050: 78 56 34 12"},
        {gba + " --frames 4 --cheat 02000000:5A --peek 0x03000020:1", 0, "03000020: 5A"},
        {gb + " --frames 4 --cheat 998-00F --peek 0xC020:1", 0, "C020: 99"},
        {gb + " --frames 4 --cheat 01AA30C0 --cheat 01BB31C0 --peek 0xC030:2", 0, "frames=4"},
        {gba + " --cheat 0E000000:01", 1, "bad cheat code 0E000000:01"},
        {gb + " --cheat 998-00F-132", 1, "bad cheat code 998-00F-132"},
        {gba + " --cheat-list /nonexistent/x.clt", 1, "cannot load /nonexistent/x.clt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const HeadlessRun r = runHeadless(c.arguments + " --quiet");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    }
}

TEST(HeadlessCheats, AListWrittenByOneRunIsReadByAnother) {
    // A list file of one raw code, as the list window would save it.
    std::vector<u8> list(12 + 8400);
    putLe32(list, 0, 1);
    putLe32(list, 4, 1);
    putLe32(list, 8, 1);
    putLe32(list, 12 + 4, 0);           // type 0
    list[12 + 12] = 1;                  // enabled
    putLe32(list, 12 + 20, 0x03000060); // address
    putLe32(list, 12 + 24, 0x77);       // value
    const std::string path = cheatTestPath("headless.clt");
    // Both runs below need the file, so a failed write ends the test here.
    ASSERT_TRUE(writeBytes(path, list));
    const HeadlessRun r =
        runHeadless(testProgramPath("cheat_counter.gba") + " --frames 3 --cheat-list " + path +
                    " --peek 0x03000060:1 --quiet");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("03000060: 77"), std::string::npos) << r.out;
    // The same list given to a Game Boy game is refused, not read as Game Boy codes.
    const HeadlessRun gb = runHeadless(testProgramPath("cheat_counter.gb") +
                                       " --frames 3 --cheat-list " + path + " --quiet");
    EXPECT_EQ(gb.status, 1) << gb.out;
    EXPECT_NE(gb.out.find("cannot load " + path), std::string::npos) << gb.out;
    std::filesystem::remove(path);
}

} // namespace
