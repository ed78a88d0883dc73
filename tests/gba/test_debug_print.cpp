/*
 * Checks the debug print ring that a game keeps inside the cartridge image. put plays the game's
 * part, storing characters and then the put index through the bus; flushCartridgePrint plays the
 * emulator's, moving the get index towards it and logging the text. The fixture sets the enable
 * flag and log category that both depend on.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "debug/log_categories.h"
#include "gba/debug_print.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"

namespace {

class CartridgePrintTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        agbPrintEnabled = 1;
        cartridgePrintUnlocked = 0;
        verboseLogMask = kLogCartridgePrint;
        headlessShell.log.clear();
    }
    void TearDown() override {
        agbPrintEnabled = 0;
        verboseLogMask = 0;
        GbaMachineTest::TearDown();
    }
    // Through the bus, as the game writes.
    static void put(const char* text, u16 bank = 0x00FD) {
        // Unlocks the ring first, as writes to the context and the text are ignored while it is
        // locked.
        gbaWriteHalf(kPrintProtectAddress, 0x20);
        gbaWriteHalf(kPrintContextAddress + 2, bank);
        u16 index = readLe16(romBuffer + 0x1FE20FE);
        const u32 base = bank == 0x00FD ? 0x08FD0000 : 0x09FD0000;
        for (const char* c = text; *c; c++) {
            // Halfword writes: the low byte at even indexes, as a library would pack them.
            const u32 at = base + (index & ~1u);
            u16 half = readLe16(romBuffer + ((at)&0x1FFFFFE));
            // Merges one character into its halfword and keeps the other: 'o' at index 0, then 'n'
            // at index 1, make 0x6E6F.
            half = index & 1 ? u16((half & 0xFF) | u8(*c) << 8) : u16((half & 0xFF00) | u8(*c));
            gbaWriteHalf(at, half);
            index = u16(index + 1);
        }
        // Stored last, so the index covers characters already in the ring.
        gbaWriteHalf(kPrintContextAddress + 6, index);
    }
    static u16 getIndex() { return readLe16(romBuffer + 0x1FE20FC); }
};

TEST_F(CartridgePrintTest, EachFlushTakesOneLine) {
    put("one\ntwo\n");
    flushCartridgePrint();
    EXPECT_EQ(headlessShell.log, "one\n");
    EXPECT_EQ(getIndex(), 4);
    flushCartridgePrint();
    EXPECT_EQ(headlessShell.log, "one\ntwo\n");
    flushCartridgePrint(); // get equals put: nothing
    EXPECT_EQ(headlessShell.log, "one\ntwo\n");
}

TEST_F(CartridgePrintTest, TheRingWrapsAndTheHighBankWorks) {
    gbaWriteHalf(kPrintProtectAddress, 1);
    // Both indexes start two short of the 16-bit limit; five characters carry them through 0xFFFF
    // and 0 to 3.
    gbaWriteHalf(kPrintContextAddress + 4, 0xFFFE);
    gbaWriteHalf(kPrintContextAddress + 6, 0xFFFE);
    put("abcd\n", 0x01FD);
    flushCartridgePrint();
    EXPECT_EQ(headlessShell.log, "abcd\n");
    EXPECT_EQ(getIndex(), 3);
}

TEST_F(CartridgePrintTest, WithoutInitTheRingIsDropped) {
    put("lost\n");
    // Neither of the two bank values put uses, so the flush complains and moves get up to put.
    gbaWriteHalf(kPrintContextAddress + 2, 0x1234);
    verboseLogMask = 0; // the complaint goes out whatever the category
    flushCartridgePrint();
    EXPECT_EQ(headlessShell.log, "Did you forget to call AGBPrintInit?\n");
    EXPECT_EQ(getIndex(), readLe16(romBuffer + 0x1FE20FE));
}

TEST_F(CartridgePrintTest, LockedOrDisabledWritesLeaveTheImage) {
    put("x");
    // Writing 0 locks the ring again, so the put index keeps its value.
    gbaWriteHalf(kPrintProtectAddress, 0);
    gbaWriteHalf(kPrintContextAddress + 6, 0x4444);
    EXPECT_NE(readLe16(romBuffer + 0x1FE20FE), 0x4444);
    agbPrintEnabled = 0;
    gbaWriteHalf(kPrintProtectAddress, 0x20);
    EXPECT_EQ(readLe16(romBuffer + 0x1FE2FFE), 0);
    EXPECT_FALSE(cartridgePrintWriteHook(kPrintContextAddress, 1));
    // With the category off the characters are consumed all the same.
    agbPrintEnabled = 1;
    // put unlocks again by itself; the 'x' from above is still waiting and is consumed with this
    // line.
    put("quiet\n");
    verboseLogMask = 0;
    headlessShell.log.clear();
    flushCartridgePrint();
    EXPECT_EQ(headlessShell.log, "");
    EXPECT_EQ(getIndex(), readLe16(romBuffer + 0x1FE20FE));
}

} // namespace
