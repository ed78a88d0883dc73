/*
 * Checks how a write to the wait control register fills the wait tables, and how the queue of
 * prefetched ROM halfwords changes the cost of fetches and data accesses. The tables are indexed
 * by the top byte of the address, and in the queue's mask the low set bits stand for halfwords
 * already fetched. Tables, queue and prefetch flags are globals, so the fixture saves the tables
 * before a test and copies them back afterwards.
 */
#include <gtest/gtest.h>

#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "gba_fixture.h"

namespace {

// The wait tables survive resets, so each test starts from the start-up values.
class WaitStates : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        std::copy(waitStatesNonSeq16, waitStatesNonSeq16 + 16, savedN16);
        std::copy(waitStatesNonSeq32, waitStatesNonSeq32 + 16, savedN32);
        std::copy(waitStatesSeq16, waitStatesSeq16 + 16, savedS16);
        std::copy(waitStatesSeq32, waitStatesSeq32 + 16, savedS32);
        romPrefetchQueue = 0;
    }
    void TearDown() override {
        std::copy(savedN16, savedN16 + 16, waitStatesNonSeq16);
        std::copy(savedN32, savedN32 + 16, waitStatesNonSeq32);
        std::copy(savedS16, savedS16 + 16, waitStatesSeq16);
        std::copy(savedS32, savedS32 + 16, waitStatesSeq32);
        romPrefetchQueue = 0;
        romPrefetchEnabled = 0;
        GbaMachineTest::TearDown();
    }
    u8 savedN16[16], savedN32[16], savedS16[16], savedS32[16];
};

} // namespace

TEST_F(WaitStates, WaitControlRecomputesTheTables) {
    // Bits 2-3 of 0x4317 are 1 (3 waits for a first ROM access), bit 4 is set (1 wait for a
    // following one) and bit 14 enables prefetch. A 32-bit access costs two halfword accesses plus
    // one: 3 + 1 + 1 = 5 non-sequential, 1 + 1 + 1 = 3 sequential.
    gbaWriteHalf(0x04000204, 0x4317);
    EXPECT_EQ(waitStatesNonSeq16[8], 3);
    EXPECT_EQ(waitStatesSeq16[8], 1);
    EXPECT_EQ(waitStatesNonSeq32[8], 5);
    EXPECT_EQ(waitStatesSeq32[8], 3);
    EXPECT_EQ(romPrefetchEnabled, 1);
    EXPECT_EQ(readLe16(ioBuffer + 0x204), 0x4317);
    EXPECT_EQ(waitStatesNonSeq16[2], 2) << "internal regions never change";
}

TEST_F(WaitStates, SramEntriesAfterAZeroWrite) {
    gbaWriteHalf(0x04000204, 0);
    EXPECT_EQ(waitStatesNonSeq16[14], 4);
    // SRAM gains nothing from sequential access, so 32 bits cost 4 + 4 + 1 = 9.
    EXPECT_EQ(waitStatesSeq32[14], 9);
    EXPECT_EQ(waitStatesNonSeq16[8], 4);
    EXPECT_EQ(waitStatesSeq16[8], 2);
    EXPECT_EQ(waitStatesSeq16[12], 8);
}

TEST_F(WaitStates, FixedRomWaits) {
    // The flag has to be set before the write, because the write computes the tables. With it set,
    // regions 10 to 13 get the same waits as region 8, although their own bits in 0x4317 differ.
    romWaitsFixed = 1;
    gbaWriteHalf(0x04000204, 0x4317);
    romWaitsFixed = 0;
    for (int r = 8; r <= 13; r++) {
        EXPECT_EQ(waitStatesNonSeq16[r], 3);
        EXPECT_EQ(waitStatesSeq16[r], 1);
        EXPECT_EQ(waitStatesNonSeq32[r], 5);
    }
}

TEST_F(WaitStates, PrefetchQueueTable) {
    struct Case {
        u32 queueBefore;
        int (*wait)(u32);
        u32 address;
        int ticks;
        u32 queueAfter;
    };
    const Case cases[] = {
        {0x3, waitFetchSeq32, 0x08000000, 0, 0x0},   // two halfwords: free
        {0x1, waitFetchSeq32, 0x08000000, 2, 0x0},   // one halfword: a sequential half
        {0x100, waitFetchSeq32, 0x08000000, 7, 0x0}, // the marker: non-sequential
        {0x0, waitFetchSeq32, 0x08000000, 5, 0x0},
        {0x7, waitFetchSeq16, 0x08000000, 0, 0x3},
        {0x100, waitFetchSeq16, 0x08000000, 4, 0x0},
        {0x1, waitFetchNonSeq16, 0x08000000, 1, 0x0}, // seq16 - 1
        {0x7, waitFetchNonSeq16, 0x08000000, 0, 0x1},
        {0x7, waitFetchSeq16, 0x02000000, 2, 0x0},   // outside the ROM: emptied
        {0x7, waitFetchSeq32, 0x02000000, 5, 0x7},   // ... except for 32-bit fetches
        {0x7, waitDataNonSeq32, 0x08000000, 7, 0x0}, // a cartridge data access empties it
        {0x7, waitDataNonSeq32, 0x00000000, 0, 0x0}, // so does a BIOS access
    };
    for (const Case& c : cases) {
        // Setting the queue per row keeps the rows independent. The ticks follow from the start-up
        // waits: 4 and 2 for ROM halfwords, so 4 + 2 + 1 = 7 and 2 + 2 + 1 = 5 for words.
        romPrefetchQueue = c.queueBefore;
        EXPECT_EQ(c.wait(c.address), c.ticks) << std::hex << c.queueBefore;
        EXPECT_EQ(romPrefetchQueue, c.queueAfter) << std::hex << c.queueBefore;
    }
}

TEST_F(WaitStates, InternalDataAccessesFillTheQueueWhilePrefetching) {
    romPrefetchQueue = 0;
    romPrefetchEnabled = 1;
    startDataPrefetch();
    // Five wait ticks shift five ones into the empty queue, giving 0x1F.
    EXPECT_EQ(waitDataNonSeq32(0x02000000), 5);
    EXPECT_EQ(romPrefetchQueue, 0x1Fu);
    EXPECT_EQ(waitDataSeq32(0x03000000), 0);
    EXPECT_EQ(romPrefetchQueue, 0x3Fu) << "a zero-wait access still gives one halfword";
    foldPrefetchQueue(9);
    EXPECT_EQ(romPrefetchActive, 0);
    // Ten ones folded with 9 come back as nine.
    romPrefetchQueue = 0x3FF;
    foldPrefetchQueue(9);
    EXPECT_EQ(romPrefetchQueue, 0x1FFu);
}

TEST_F(WaitStates, FillingByAWholeWordOrMoreSaturatesTheQueue) {
    // Wait tables can come from a state file; a fill of 32 or more shifts every bit out.
    struct Case {
        u8 wait;
        u32 before;
        u32 after;
    };
    // 31 is the widest fill that leaves a bit clear. Shifting a u32 by 32 or more is undefined in
    // C++, so wider fills need a result of their own.
    const Case cases[] = {
        {31, 0, 0x7FFFFFFFu},
        {32, 0, 0xFFFFFFFFu},
        {40, 0x3, 0xFFFFFFFFu},
        {255, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        waitStatesNonSeq32[2] = c.wait;
        romPrefetchQueue = c.before;
        romPrefetchActive = 1;
        EXPECT_EQ(waitDataNonSeq32(0x02000000), c.wait);
        EXPECT_EQ(romPrefetchQueue, c.after) << int(c.wait);
    }
}
