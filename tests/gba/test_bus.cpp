/*
 * Checks the bus where an access does more than index a buffer: protected or absent memory,
 * rotated reads, mirrors, byte writes and registers with side effects. The tests set global
 * machine state such as r15, the display mode or elapsedTicks, access memory through the gbaRead
 * and gbaWrite functions, then compare the value, a flag or the backing buffer.
 */
#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/timers.h"
#include "gba_fixture.h"
#include "services/system.h"

using GbaBus = GbaMachineTest;

TEST_F(GbaBus, BiosIsProtectedWhileRunningInTheCartridge) {
    writeLe32(biosBuffer, 0x11223344);
    // With r15 in the cartridge, BIOS reads yield the protected opcode, and narrower reads pick
    // their part of it: bits 8 to 15 for the byte at address 1.
    armRegisterFile[15] = 0x08000100;
    EXPECT_EQ(gbaReadWord(0x00000000), protectedBiosOpcode);
    EXPECT_EQ(gbaReadByte(0x00000001), u8(protectedBiosOpcode >> 8));
    EXPECT_EQ(gbaReadHalf(0x00000002), protectedBiosOpcode >> 16);
    // Above the BIOS: open bus, the prefetched opcode at r15.
    writeLe32(romBuffer + 0x100, 0xCAFEBABE);
    EXPECT_EQ(gbaReadWord(0x00004000), 0xCAFEBABEu);
    armRegisterFile[15] = 0x00000100;
    EXPECT_EQ(gbaReadWord(0x00000000), 0x11223344u);
    EXPECT_EQ(gbaReadWord(0x00004000), 0x11223344u) << "mirrored";
}

TEST_F(GbaBus, MisalignedReadsRotateExceptInVideoRam) {
    gbaWriteWord(0x02000000, 0x44332211);
    // The aligned word rotates right by 8 bits per byte of offset. The halfword 0x2211 rotates as
    // a 32-bit value, so 0x11 lands in the top byte.
    EXPECT_EQ(gbaReadWord(0x02000001), 0x11443322u);
    EXPECT_EQ(gbaReadHalf(0x02000001), 0x11000022u);
    EXPECT_EQ(u16(gbaReadHalfSigned(0x02000001)), 0x0022u);
    gbaWriteHalf(0x02000010, 0x80FF);
    EXPECT_EQ(u16(gbaReadHalfSigned(0x02000011)), 0xFF80u) << "odd: the byte sign-extended";
    gbaWriteWord(0x06000000, 0x44332211);
    EXPECT_EQ(gbaReadWord(0x06000001), 0x44332211u);
}

TEST_F(GbaBus, VideoRamMirrorsAndTheBitmapHole) {
    gbaWriteHalf(0x06010000, 0x1234);
    EXPECT_EQ(gbaReadHalf(0x06018000), 0x1234u) << "mode 0 mirrors 0x18000 onto 0x10000";
    // In mode 3 the mirror becomes a hole: it reads 0, and the 0x5678 must not reach offset
    // 0x10000.
    gbaWriteIoRegister(0, 0x0003);
    EXPECT_EQ(gbaReadHalf(0x06018000), 0u);
    gbaWriteHalf(0x06018000, 0x5678);
    EXPECT_EQ(readLe16(vramBuffer + 0x10000), 0x1234);
}

TEST_F(GbaBus, ByteWritesDoubleOrDrop) {
    struct Case {
        u16 mode;
        u32 address;
        bool stored;
    };
    const Case cases[] = {
        {0, 0x06014000, false}, // object video RAM
        {3, 0x06014000, false}, // the bitmap modes' limit
        {3, 0x06013FFF, true},
        {0, 0x0600FFFF, true},
    };
    for (const Case& c : cases) {
        gbaWriteIoRegister(0, c.mode);
        // Clearing first keeps an earlier case's bytes out of the result, since two cases share
        // 0x06014000.
        gbaWriteHalf(c.address & ~1u, 0);
        gbaWriteByte(c.address, 0xAB);
        EXPECT_EQ(gbaReadHalf(c.address & ~1u), c.stored ? 0xABABu : 0u) << std::hex << c.address;
    }
    gbaWriteByte(0x05000001, 0xAB);
    EXPECT_EQ(gbaReadHalf(0x05000000), 0xABABu);
    gbaWriteByte(0x07000000, 0xAB);
    EXPECT_EQ(gbaReadHalf(0x07000000), 0u) << "OAM drops byte writes";
}

TEST_F(GbaBus, HaltControlByteWrites) {
    gbaWriteByte(0x04000301, 0x00);
    EXPECT_EQ(cpuHalted, 1);
    EXPECT_EQ(cpuStopped, 0);
    EXPECT_EQ(cpuHaltKind, -1);
    // Cleared so that the stop write has to set it again.
    cpuHalted = 0;
    gbaWriteByte(0x04000301, 0x80);
    EXPECT_EQ(cpuHalted, 1);
    EXPECT_EQ(cpuStopped, 1);
}

TEST_F(GbaBus, TimerCountersReadLiveAsHalfwordsOnly) {
    gbaWriteHalf(0x04000100, 0xFF00);
    gbaWriteHalf(0x04000102, 0x0080);
    gbaUpdateTimers();
    elapsedTicks = 10;
    // The reload plus the elapsed ticks, less one: 0xFF00 + 10 - 1 = 0xFF09.
    EXPECT_EQ(gbaReadHalf(0x04000100), 0xFF09u);
    EXPECT_EQ(gbaReadWord(0x04000100) & 0xFFFF, 0xFF00u) << "word reads see the last pass";
    elapsedTicks = 0;
}

TEST_F(GbaBus, UnreadableRegistersAndOpenBus) {
    writeLe32(romBuffer, 0xE3A00001);
    armRegisterFile[15] = 0x08000000;
    EXPECT_EQ(gbaReadHalf(0x04000010), 0x0001u) << "BG0HOFS is write-only";
    EXPECT_EQ(gbaReadWord(0x01000000), 0xE3A00001u);
    EXPECT_EQ(gbaReadWord(0x10000000), 0xE3A00001u);
    // While this is set, the last DMA value replaces the opcode at r15 on the open bus.
    dmaOpenBusActive = 1;
    dmaLastValue = 0xDEADBEEF;
    EXPECT_EQ(gbaReadWord(0x01000000), 0xDEADBEEFu);
    EXPECT_EQ(gbaReadByte(0x04000400), 0xEFu);
    dmaOpenBusActive = 0;
}

TEST_F(GbaBus, KeyRegisterReadsClearTheLagFlag) {
    struct Case {
        int width;
        u32 address;
        bool clears;
    };
    // The flag clears when the bytes read include 0x04000130; a halfword at 0x0400012E stops one
    // short.
    const Case cases[] = {
        {1, 0x04000130, true},  {1, 0x04000132, false}, {2, 0x04000130, true},
        {2, 0x0400012E, false}, {4, 0x04000130, true},  {4, 0x0400012C, false},
    };
    for (const Case& c : cases) {
        frameLagged = 1;
        if (c.width == 1)
            gbaReadByte(c.address);
        else if (c.width == 2)
            gbaReadHalf(c.address);
        else
            gbaReadWord(c.address);
        EXPECT_EQ(frameLagged == 0, c.clears) << c.width << " " << std::hex << c.address;
    }
}

TEST_F(GbaBus, PageMapIgnoresSideEffects) {
    gbaWriteWord(0x03007FFC, 0x12345678);
    // Internal RAM repeats every 0x8000 bytes, so this lands on offset 0x7FFC.
    EXPECT_EQ(pageMapReadWord(0x03FFFFFC), 0x12345678u);
    EXPECT_EQ(pageMapReadWord(0x0B000000), 0u);
    EXPECT_EQ(pageMapReadWord(0x0D000000), 0u);
}
