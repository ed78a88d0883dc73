/*
 * Runs GBA programs from ELF and raw multiboot files and checks where they were loaded, then feeds
 * the loader altered or constructed files to pin down what it refuses, what it cuts and which
 * message it reports. Whole-program tests go through openGameFile and run to a breakpoint, while
 * the malformed-file tests write a temporary file and call gbaLoadRom directly. Results are read
 * from shared globals: registers, memory buffers, multibootImage and the headless shell's error
 * list. That list has to be reset before each case whose messages are checked.
 */
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/open_game.h"
#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

std::string elfPath(const char* name) {
    return std::string(ZUB_TEST_PROGRAM_ELFS) + "/" + name;
}

// Opens an image by the front end's road and runs it to its breakpoint.
bool openAndRun(const std::string& path) {
    // An image opened as a different machine counts as a failure too, since the registers read
    // afterwards belong to the GBA.
    if (!openGameFile(path.c_str()) || machineKind != 0) return false;
    // A return of 0 from runFrame means execution stopped at a breakpoint. The limit of ten calls
    // keeps a program that never reaches one from hanging the test.
    for (int i = 0; i < 10; i++)
        if (activeMachine.runFrame(activeMachine.ticksPerCall) == 0) return true;
    return false;
}

// Tear-down also follows tests that shut the machine down themselves or whose last file was
// refused, so both closing calls must cope with nothing being loaded.
class ElfAndMultiboot : public ::testing::Test {
protected:
    void SetUp() override { resetHeadlessShell(); }
    void TearDown() override {
        closeGame();
        gbaShutDown();
        multibootImage = 0;
    }
};

} // namespace

TEST_F(ElfAndMultiboot, CartridgeElfLoadsIntoTheRom) {
    ASSERT_TRUE(openAndRun(elfPath("zub_program_breakpoint.elf")));
    // The program leaves this value in r1 before its breakpoint, so it proves the code ran and was
    // not merely copied.
    EXPECT_EQ(armRegisterFile[1], 12u);
    EXPECT_EQ(multibootImage, 0);
}

TEST_F(ElfAndMultiboot, MultibootImagesRunFromWorkRam) {
    for (const std::string& path :
         {testProgramPath("multiboot.mb"), elfPath("zub_program_multiboot.elf")}) {
        ASSERT_TRUE(openAndRun(path)) << path;
        EXPECT_EQ(multibootImage, 1) << path;
        // r0 holds the base of work RAM; a cartridge program would be based at 0x08000000.
        EXPECT_EQ(armRegisterFile[0], 0x02000000u) << path;
        EXPECT_EQ(armRegisterFile[1], 0x2Au) << path;
        // Releases the first image's memory so that the second one can't pass on leftovers.
        gbaShutDown();
    }
}

// Files that are not little-endian 32-bit ARM executables are refused; segments that lie
// outside the target block or run past it or past the file are ignored or cut, never
// copied past a buffer (the sanitizer build checks that).
TEST_F(ElfAndMultiboot, HostileElfFilesAreRefusedOrCut) {
    std::vector<u8> elf = readFile(elfPath("zub_program_breakpoint.elf"));
    // A 32-bit ELF header is 52 bytes long, so every header field read or patched below lies
    // inside the vector.
    ASSERT_GT(elf.size(), 52u);
    const u32 phOffset = readLe32(elf.data() + 28);
    // Each case overwrites one field: width bytes at file offset at receive value, and the rest of
    // the file stays intact.
    struct Case {
        const char* what;
        u32 at;
        u32 value;
        int width;
        bool refused;
    };
    // In a program header, +4 is the file offset, +12 the physical address and +16 the size in the
    // file. The address 0x09FFFFF0 leaves just 16 bytes before the ROM area ends. Bad section
    // headers are tolerated because segments alone can supply the image, but unreachable program
    // headers are fatal, as are a wrong machine, class or byte order.
    const Case cases[] = {
        {"segment past the ROM", phOffset + 12, 0x09FFFFF0, 4, false},
        {"segment in no block", phOffset + 12, 0x05000000, 4, false},
        {"segment data past the file", phOffset + 4, 0x7FFFFFF0, 4, false},
        {"segment longer than the file", phOffset + 16, 0x7FFFFFF0, 4, false},
        {"section headers past the file", 32, 0x7FFFFFF0, 4, false},
        {"program headers past the file", 28, 0x7FFFFFF0, 4, true},
        {"not ARM", 18, 3, 2, true},
        {"64-bit class", 4, 2, 1, true},
        {"big-endian", 5, 2, 1, true},
    };
    for (const Case& c : cases) {
        // Starting from a fresh copy keeps the damage of one case out of the next.
        std::vector<u8> bad = elf;
        if (c.width == 1)
            bad[c.at] = u8(c.value);
        else if (c.width == 2)
            writeLe16(bad.data() + c.at, u16(c.value));
        else
            writeLe32(bad.data() + c.at, c.value);
        const std::string path = "/tmp/zub-hostile-test.elf";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bad.data(), 1, bad.size(), f);
        std::fclose(f);
        resetHeadlessShell();
        const int size = gbaLoadRom(path.c_str());
        if (c.refused) {
            EXPECT_EQ(size, 0) << c.what;
            ASSERT_FALSE(headlessShell.errors.empty()) << c.what;
            EXPECT_EQ(headlessShell.errors.back(), "Not a valid ELF file " + path) << c.what;
            EXPECT_EQ(romBuffer, nullptr) << c.what;
        } else {
            EXPECT_TRUE(headlessShell.errors.empty()) << c.what;
            // Needed before the next refused case, which expects romBuffer to be null.
            gbaShutDown();
        }
        std::remove(path.c_str());
    }
}

TEST_F(ElfAndMultiboot, MultibootImageLargerThanWorkRamIsCut) {
    const std::string path = "/tmp/zub-big-test.mb";
    // The nonzero filler makes an overrun visible, since the bytes past work RAM are expected to
    // stay zero.
    std::vector<u8> image(0x50000, 0x77);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    // Detection has to come first: it sets multibootImage, which tells work RAM images from
    // cartridges.
    ASSERT_EQ(detectImageKind(path.c_str()), 0);
    ASSERT_EQ(multibootImage, 1);
    // The return value is the full file size, not the amount kept. Of 0x50000 bytes, 0x40000 fit,
    // which leaves the 65536 named in the message.
    EXPECT_EQ(gbaLoadRom(path.c_str()), 0x50000);
    EXPECT_EQ(wramBuffer[kWramSize - 1], 0x77);
    EXPECT_EQ(wramBuffer[kWramSize], 0) << "the spare bytes stay untouched";
    ASSERT_EQ(headlessShell.errors.size(), 1u) << "what was cut is said";
    EXPECT_NE(headlessShell.errors[0].find("the last 65536 bytes are not loaded"),
              std::string::npos)
        << headlessShell.errors[0];
    std::remove(path.c_str());
}

namespace {

// An ARM executable whose program headers are the given (type, address, size in file, size
// in memory) rows; every segment's bytes start right after the headers.
std::vector<u8> elfWithSegments(const std::vector<std::array<u32, 4>>& segments) {
    // One segment gives 52 + 32 = 84 bytes of headers and a file of 148 bytes. The section count
    // stays zero, so segments are the only source of data.
    const u32 headers = 52 + 32 * u32(segments.size());
    std::vector<u8> elf(headers + 64, 0);
    // Both helpers copy in host byte order, which matches the little-endian header only on a
    // little-endian host.
    auto put16 = [&](u32 at, u16 v) { std::memcpy(elf.data() + at, &v, 2); };
    auto put32 = [&](u32 at, u32 v) { std::memcpy(elf.data() + at, &v, 4); };
    // The literal is split because a hex escape takes in every following hex digit, so the E of
    // ELF would become part of it.
    std::memcpy(elf.data(),
                "\x7F"
                "ELF\x01\x01\x01",
                7);
    put16(16, 2);
    put16(18, 40);
    put32(24, 0x08000000);
    put32(28, 52);
    put16(42, 32);
    put16(44, u16(segments.size()));
    for (size_t i = 0; i < segments.size(); i++) {
        const u32 ph = 52 + 32 * u32(i);
        put32(ph, segments[i][0]);
        // All segments share one file offset, so however many there are, they repeat the same 64
        // bytes.
        put32(ph + 4, headers);
        put32(ph + 8, segments[i][1]);
        put32(ph + 12, segments[i][1]);
        put32(ph + 16, segments[i][2]);
        put32(ph + 20, segments[i][3]);
    }
    return elf;
}

} // namespace

TEST_F(ElfAndMultiboot, ManySegmentsStayBoundedAndImagesWithoutAnyAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::array<u32, 4>> segments;
        int size;            // bytes copied
        const char* message; // null: loads
    };
    // Each header claims a whole cartridge in memory but brings 64 bytes of the file.
    const std::array<u32, 4> wholeRom = {1, 0x08000000, 64, 0x02000000};
    // 128 times 0x02000000 is exactly 2^32, which is zero in 32 bits, yet 128 * 64 = 8192 bytes
    // must be reported. The oversized segment is cut to the 64 bytes that remain in the file after
    // its headers.
    const Case cases[] = {
        {"one whole cartridge", {wholeRom}, 64, nullptr},
        // Every header is copied whatever its type; the sum never wraps to nothing.
        {"128 whole cartridges", std::vector<std::array<u32, 4>>(128, wholeRom), 128 * 64, nullptr},
        {"a note", {{4, 0x08000000, 64, 64}}, 64, nullptr},
        {"no segment", {}, 0, "No loadable segment in ELF file"},
        {"only empty segments", {{1, 0x08000000, 0, 0}}, 0, "No loadable segment in ELF file"},
        {"a segment larger than the file", {{1, 0x08000000, 0x7FFFFFFF, 0x7FFFFFFF}}, 64, nullptr},
        {"only outside the machine",
         {{1, 0x05000000, 64, 64}},
         0,
         "No loadable segment in ELF file"},
    };
    // The process id keeps test processes running side by side from overwriting each other's file.
    const std::string path = "/tmp/zub-segments-" + std::to_string(getpid()) + ".elf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetHeadlessShell();
        const std::vector<u8> elf = elfWithSegments(c.segments);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(elf.data(), 1, elf.size(), f);
        std::fclose(f);
        const int size = gbaLoadRom(path.c_str());
        EXPECT_EQ(size, c.size);
        if (!c.message) {
            EXPECT_TRUE(headlessShell.errors.empty());
            continue;
        }
        ASSERT_EQ(headlessShell.errors.size(), 1u) << "every refusal says why";
        // The whole message is compared, path included, so each reason for refusal must keep its
        // own wording.
        EXPECT_EQ(headlessShell.errors[0], std::string(c.message) + " " + path);
    }
    std::remove(path.c_str());
}
