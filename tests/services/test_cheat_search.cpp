/*
 * Checks the cheat search, which narrows the bytes of registered memory blocks down to those that
 * pass comparisons with a value or with an earlier snapshot. A block has a candidate bit per byte
 * and a snapshot, reached through the global cheatSearchData. The order is reset, let the memory
 * change, search, then update the snapshot. The last two tests do this on running GBA and GB
 * programs and also check what remains after shutdown.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gb/gb_frame_loop.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "services/cheats.h"

namespace {

// One block over a buffer of the test's own.
struct OneBlock {
    std::vector<u8> memory;
    CheatSearchBlock block{};
    explicit OneBlock(std::vector<u8> bytes) : memory(std::move(bytes)) {
        block.memory = memory.data();
        block.size = s32(memory.size());
        // The global keeps a pointer to this object's block, and the block one into the vector, so
        // the object must stay in place and the vector must not be resized. The reset comes last
        // because it works on the registered block.
        cheatSearchData = {1, &block};
        resetCheatSearch(cheatSearchData);
    }
    // Runs before the members are destroyed, so the global never points at a dead block.
    ~OneBlock() { clearCheatSearch(); }
    u32 count(int sizeCode) const { return countCheatSearchResults(cheatSearchData, sizeCode); }
};

TEST(CheatSearch, ValueSearchesKeepWhatCompares) {
    const struct {
        const char* name;
        int compare, sizeCode;
        bool isSigned;
        s32 value;
        u32 kept8; // 8-bit candidates left
    } cases[] = {
        {"signed below 0 keeps 0x80-0xFF", SEARCH_LT, 0, true, 0, 128},
        {"unsigned below 0 keeps none", SEARCH_LT, 0, false, 0, 0},
        {"equal", SEARCH_EQ, 0, false, 0x42, 1},
        {"greater or equal", SEARCH_GE, 0, false, 0xF0, 16},
        {"not equal", SEARCH_NE, 0, false, 0x42, 255},
        {"compare index 6 changes nothing", 6, 0, false, 0, 256},
        {"a failing 16-bit test drops both bytes", SEARCH_EQ, 1, false, 0x0100, 2},
        {"a failing 32-bit test drops four bytes", SEARCH_EQ, 2, false, 0x03020100, 4},
    };
    // Each byte holds its own offset, which makes the counts easy to derive: the 16-bit value
    // 0x0100 occurs just at offset 0, so bytes 0 and 1 remain.
    std::vector<u8> bytes(256);
    for (int i = 0; i < 256; i++)
        bytes[size_t(i)] = u8(i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OneBlock b(bytes);
        EXPECT_EQ(b.count(0), 256u);
        EXPECT_EQ(b.count(1), 128u);
        EXPECT_EQ(b.count(2), 64u);
        searchCheatValue(c.compare, c.sizeCode, c.isSigned, c.value);
        EXPECT_EQ(b.count(0), c.kept8);
    }
}

TEST(CheatSearch, SnapshotSearchesFindWhatChanged) {
    std::vector<u8> bytes(64, 7);
    OneBlock b(bytes);
    b.memory[10] = 8;
    b.memory[20] = 6;
    searchCheatSnapshot(SEARCH_NE, 0, false);
    EXPECT_EQ(b.count(0), 2u);
    // The snapshot now holds 8 at byte 10 and 6 at byte 20. Byte 10 then rises to 9 and stays,
    // while byte 20 falls to -1 and is dropped.
    updateCheatSearchSnapshots();
    b.memory[10] = 9;
    b.memory[20] = 0xFF; // -1 signed: it went down
    searchCheatSnapshot(SEARCH_GT, 0, true);
    EXPECT_EQ(b.count(0), 1u);
    // Bit 10 of the candidates is in byte 10 / 8 = 1, at bit 10 % 8 = 2.
    EXPECT_EQ((b.block.candidates[1] >> 2) & 1, 1) << "byte 10";
}

TEST(CheatSearch, BlocksOfOddSizesAreReadInsideThemselves) {
    // Seven bytes: no 16-bit value at 6 and no 32-bit value at 4.
    OneBlock b(std::vector<u8>(7, 0));
    EXPECT_EQ(b.count(1), 3u);
    EXPECT_EQ(b.count(2), 1u);
    searchCheatValue(SEARCH_EQ, 2, false, 0);
    // The 32-bit search keeps bytes 0 to 3, which are zero. This one fails at offsets 0, 2 and 4
    // and drops bytes 0 to 5.
    searchCheatValue(SEARCH_NE, 1, false, 0);
    EXPECT_EQ(b.count(0), 1u) << "only the byte at 6, tested by no wider search";
}

class GbaCheatSearch : public GbaMachineTest {};

TEST_F(GbaCheatSearch, NarrowsARunningCounterToItsAddress) {
    loadProgramFile("cheat_counter.gba");
    CheatSearchBlock blocks[2] = {{wramBuffer, s32(kWramSize), 0x02000000, nullptr, nullptr},
                                  {iramBuffer, s32(kIramSize), 0x03000000, nullptr, nullptr}};
    cheatSearchData = {2, blocks};
    // One frame runs before the reset, so the first snapshot shows the program already started.
    activeMachine.runFrame(activeMachine.ticksPerCall);
    resetCheatSearch(cheatSearchData);
    for (int i = 0; i < 8; i++) {
        activeMachine.runFrame(activeMachine.ticksPerCall);
        searchCheatSnapshot(SEARCH_GT, 1, false);
        // Updating after the search makes the next pass compare against this frame. Done before
        // it, the values would equal their snapshot and nothing would count as greater.
        updateCheatSearchSnapshots();
    }
    ASSERT_EQ(countCheatSearchResults(cheatSearchData, 1), 1u);
    EXPECT_TRUE((blocks[1].candidates[0x10 >> 3] >> (0x10 & 7)) & 1) << "0x03000010";
    // The machine's memories go: the search lets go of them and keeps its candidates
    // (a new game clears it, a power-on reload of the same game binds it again).
    gbaShutDown();
    EXPECT_EQ(blocks[0].memory, nullptr);
    EXPECT_EQ(blocks[1].memory, nullptr);
    // With no memory bound, neither call may read through the null pointer or drop a candidate.
    searchCheatSnapshot(SEARCH_GT, 1, false);
    updateCheatSearchSnapshots();
    EXPECT_EQ(countCheatSearchResults(cheatSearchData, 1), 1u);
    // The blocks are local to the test, so the global has to let go of them before it returns.
    clearCheatSearch();
    EXPECT_EQ(cheatSearchData.count, 0);
    EXPECT_EQ(blocks[1].snapshot, nullptr);
    EXPECT_EQ(blocks[1].candidates, nullptr);
}

class GbCheatSearch : public GbMachineTest {};

TEST_F(GbCheatSearch, NarrowsARunningCounterToItsAddress) {
    ASSERT_TRUE(loadProgramFile("cheat_counter.gb"));
    // The page map is indexed by the top four address bits. The third block covers 0xFF80 to
    // 0xFFFE and leaves out the interrupt enable register at 0xFFFF.
    CheatSearchBlock blocks[3] = {{gbPageMap[0xC], 0x1000, 0xC000, nullptr, nullptr},
                                  {gbPageMap[0xD], 0x1000, 0xD000, nullptr, nullptr},
                                  {gbBusMemory + 0xFF80, 0x7F, 0xFF80, nullptr, nullptr}};
    for (CheatSearchBlock& b : blocks)
        ASSERT_TRUE(prepareCheatSearchBlock(b));
    cheatSearchData = {3, blocks};
    gbRunFrame(gbMachineOps.ticksPerCall);
    resetCheatSearch(cheatSearchData);
    for (int i = 0; i < 6; i++) {
        gbRunFrame(gbMachineOps.ticksPerCall);
        // An unsigned 8-bit comparison: the counter must not wrap from 0xFF to 0 during these
        // frames, or it would be dropped.
        searchCheatSnapshot(SEARCH_GT, 0, false);
        updateCheatSearchSnapshots();
    }
    ASSERT_EQ(countCheatSearchResults(cheatSearchData, 0), 1u);
    EXPECT_TRUE((blocks[0].candidates[0x10 >> 3] >> (0x10 & 7)) & 1) << "0xC010";
    gbShutDown();
    for (const CheatSearchBlock& b : blocks)
        EXPECT_EQ(b.memory, nullptr);
    clearCheatSearch();
    EXPECT_EQ(cheatSearchData.count, 0);
}

} // namespace
