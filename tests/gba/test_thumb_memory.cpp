#include <algorithm>

#include <gtest/gtest.h>

#include "gba/backup_memory.h"
#include "gba/cpu/arm_decode.h"
#include "gba/cpu/handler_tables.h"
#include "gba/io_registers.h"
#include "gba/state_blocks.h"
#include "gba/video_line.h"
#include "io_run_support.h"
#include "services/memory_hooks.h"
#include "services/system.h"
#include "thumb_test_support.h"

namespace {

// r0 = Rd, r1 = Rb, r2 = Ro. Memory is work RAM (region 2: 2 waits for 8/16-bit and 5 for
// 32-bit non-sequential accesses); the code runs from the cartridge, whose non-sequential
// fetch costs 4.
struct TransferCase {
    const char* name;
    u16 opcode;
    u32 rd, rb, ro;
    u32 memory; // the word at 0x02000000 before
    u32 wantRd;
    u32 wantMemory;
    int ticks;
};

constexpr u32 kMem = 0x02000000;

const TransferCase kTransfers[] = {
    // Register offset: 0x5000 | op << 9 | Ro r2 << 6 | Rb r1 << 3 | Rd r0.
    {"STR reg", 0x5088, 0xAABBCCDD, kMem, 0, 0, 0xAABBCCDD, 0xAABBCCDD, 2 + 5 + 4},
    {"STR reg misaligned", 0x5088, 0xAABBCCDD, kMem, 3, 0, 0xAABBCCDD, 0xAABBCCDD, 11},
    {"STRH reg", 0x5288, 0x1234ABCD, kMem, 2, 0x11111111, 0x1234ABCD, 0xABCD1111, 2 + 2 + 4},
    {"STRB reg", 0x5488, 0x1234ABCD, kMem, 3, 0x11111111, 0x1234ABCD, 0xCD111111, 8},
    {"LDRSB reg", 0x5688, 0, kMem, 1, 0x00008000, 0xFFFFFF80, 0x00008000, 3 + 2 + 4},
    {"LDR reg", 0x5888, 0, kMem, 0, 0x11223344, 0x11223344, 0x11223344, 3 + 5 + 4},
    {"LDR reg misaligned rotates", 0x5888, 0, kMem, 1, 0x11223344, 0x44112233, 0x11223344, 12},
    {"LDRH reg takes the 32-bit wait", 0x5A88, 0, kMem, 2, 0x8034FFFF, 0x8034, 0x8034FFFF,
     3 + 5 + 4},
    {"LDRH reg odd rotates", 0x5A88, 0, kMem, 1, 0x1234, 0x34000012, 0x1234, 12},
    {"LDRB reg", 0x5C88, 0, kMem, 3, 0x80000000, 0x80, 0x80000000, 9},
    {"LDRSH reg even", 0x5E88, 0, kMem, 0, 0x8034, 0xFFFF8034, 0x8034, 3 + 2 + 4},
    {"LDRSH reg odd", 0x5E88, 0, kMem, 1, 0x1234, 0x12, 0x1234, 9},
    {"LDRSH reg odd negative", 0x5E88, 0, kMem, 1, 0x8034, 0xFFFFFF80, 0x8034, 9},
    // Immediate offset: Rb r1, Rd r0, imm5 in bits 10-6.
    {"STR imm", 0x6008, 0x01020304, kMem, 0, 0, 0x01020304, 0x01020304, 11},
    {"LDR imm #4", 0x6848, 0, kMem - 4, 0, 0x55667788, 0x55667788, 0x55667788, 12},
    {"STRB imm #3", 0x70C8, 0xEE, kMem, 0, 0, 0xEE, 0xEE000000, 8},
    {"LDRB imm #2", 0x7888, 0, kMem, 0, 0x00AB0000, 0xAB, 0x00AB0000, 9},
    {"STRH imm #2", 0x8048, 0xBEEF, kMem, 0, 0, 0xBEEF, 0xBEEF0000, 8},
    {"LDRH imm #2", 0x8848, 0, kMem, 0, 0xBEEF0000, 0xBEEF, 0xBEEF0000, 3 + 2 + 4},
    {"LDRH imm odd rotates", 0x8808, 0, kMem + 1, 0, 0x1234, 0x34000012, 0x1234, 9},
};

} // namespace

TEST_F(ThumbCpuTest, SingleTransfersTable) {
    for (const TransferCase& c : kTransfers) {
        SCOPED_TRACE(c.name);
        pokeWord(kMem, c.memory);
        r(0) = c.rd;
        r(1) = c.rb;
        r(2) = c.ro;
        romPrefetchQueue = 0;
        EXPECT_EQ(run(c.opcode), c.ticks);
        EXPECT_EQ(r(0), c.wantRd);
        EXPECT_EQ(peekWord(kMem), c.wantMemory);
        EXPECT_EQ(r(1), c.rb) << "no writeback";
    }
}

TEST_F(ThumbCpuTest, StoreOfTheBaseRegisterStoresItsValue) {
    r(1) = kMem;
    run(0x6009); // STR r1, [r1]
    EXPECT_EQ(peekWord(kMem), kMem);
}

TEST_F(ThumbCpuTest, DataAccessesFeedThePrefetcher) {
    // With prefetch enabled, an internal access lets the queue grow by its waits.
    romPrefetchEnabled = 1;
    romPrefetchQueue = 0;
    r(1) = kMem;
    r(2) = 0;
    run(0x5A88); // LDRH r0, [r1, r2]: 5 waits from the 32-bit table
    // The queue grew to 0x1F, then the non-sequential fetch took two halfwords.
    EXPECT_EQ(romPrefetchQueue, 0x7u);
    // A cartridge access stops it.
    romPrefetchQueue = 0x3;
    r(1) = 0x08000000;
    run(0x6808); // LDR r0, [r1]
    EXPECT_EQ(romPrefetchQueue, 0u);
}

TEST_F(ThumbCpuTest, PcRelativeLoadReadsThePage) {
    place(0x08000000, {0, 0, 0, 0, 0x5678, 0x1234, 0xBBBB, 0xAAAA});
    // At 0x08000002 r15 is 0x08000006: bits 1-0 cleared, + 4.
    EXPECT_EQ(run(0x4801, 0x08000002), 3 + 7 + 4);
    EXPECT_EQ(r(0), 0x12345678u);
    run(0x4F01, 0x08000004); // LDR r7, [pc, #4]: (0x08000008 & ~3) + 4
    EXPECT_EQ(r(7), 0xAAAABBBBu);
}

TEST_F(ThumbCpuTest, SpRelativeTransfers) {
    for (int i = 0; i < 8; i++)
        iramBuffer[0x100 + i] = u8(0x11 * (i + 1));
    // A misaligned r13 reads the four bytes at the exact address, unrotated.
    r(13) = 0x03000101;
    EXPECT_EQ(run(0x9800), 3 + 0 + 4); // LDR r0, [sp]
    EXPECT_EQ(r(0), 0x55443322u);
    r(13) = 0x03000100;
    run(0x9C01); // LDR r4, [sp, #4]
    EXPECT_EQ(r(4), 0x88776655u);
    r(2) = 0xCAFEF00D;
    EXPECT_EQ(run(0x9201), 2 + 0 + 4); // STR r2, [sp, #4]
    EXPECT_EQ(peekWord(0x03000104), 0xCAFEF00Du);
}

TEST_F(ThumbCpuTest, PageLoadsStayInsideTheRegion) {
    // The last three bytes of a region: the bytes past its end wrap to its start.
    iramBuffer[0x7FFD] = 0xAA;
    iramBuffer[0x7FFE] = 0xBB;
    iramBuffer[0x7FFF] = 0xCC;
    iramBuffer[0] = 0xDD;
    r(13) = 0x03007FFD;
    run(0x9800);
    EXPECT_EQ(r(0), 0xDDCCBBAAu);
    // The same through a mirror at the top of the page.
    r(13) = 0x03FFFFFD;
    run(0x9800);
    EXPECT_EQ(r(0), 0xDDCCBBAAu);
    // An unmapped page reads its placeholder.
    r(13) = 0x01FFFFFF;
    run(0x9800);
    EXPECT_EQ(r(0), 0u);
    // The cartridge's last bytes.
    romBuffer[kRomSize - 1] = 0x77;
    romBuffer[0] = 0x99;
    r(13) = 0x09FFFFFF;
    run(0x9800);
    EXPECT_EQ(r(0) & 0xFFFF, 0x9977u);
}

TEST_F(ThumbCpuTest, AddressFormingAdditions) {
    run(0xA001, 0x08000102); // ADD r0, pc, #4
    EXPECT_EQ(r(0), 0x08000108u);
    r(13) = 0x03007F01;
    run(0xA902); // ADD r1, sp, #8
    EXPECT_EQ(r(1), 0x03007F09u);
    r(13) = 0x03007F00;
    EXPECT_EQ(run(0xB080), 3); // SUB sp, #0
    EXPECT_EQ(r(13), 0x03007F00u);
    run(0xB07F); // ADD sp, #508
    EXPECT_EQ(r(13), 0x03007F00u + 508);
    run(0xB0FF); // SUB sp, #508
    EXPECT_EQ(r(13), 0x03007F00u);
}

TEST_F(ThumbCpuTest, PushAndPop) {
    r(0) = 0xA0;
    r(1) = 0xA1;
    r(2) = 0xA2;
    r(14) = 0x0800ABCD;
    r(13) = kMem + 0x100;
    EXPECT_EQ(run(0xB407), (1 + 5) * 3 + 1 + 4); // PUSH {r0-r2}
    EXPECT_EQ(r(13), kMem + 0xF4);
    EXPECT_EQ(peekWord(kMem + 0xF4), 0xA0u);
    EXPECT_EQ(peekWord(kMem + 0xFC), 0xA2u);
    EXPECT_EQ(run(0xB500), (1 + 5) + 1 + 4); // PUSH {lr}
    EXPECT_EQ(r(13), kMem + 0xF0);
    EXPECT_EQ(peekWord(kMem + 0xF0), 0x0800ABCDu);
    EXPECT_EQ(run(0xB400), 1 + 4); // PUSH {}
    EXPECT_EQ(r(13), kMem + 0xF0);
    EXPECT_EQ(run(0xBC00), 2 + 4); // POP {}
    EXPECT_EQ(r(13), kMem + 0xF0);

    r(0) = r(1) = r(2) = 0;
    run(0xBC10); // POP {r4}
    EXPECT_EQ(r(4), 0x0800ABCDu);
    EXPECT_EQ(run(0xBC07), (1 + 5) * 3 + 2 + 4); // POP {r0-r2}
    EXPECT_EQ(r(0), 0xA0u);
    EXPECT_EQ(r(2), 0xA2u);
    EXPECT_EQ(r(13), kMem + 0x100);

    // A misaligned r13: the words come from the aligned address, r13 keeps its low bits.
    r(13) = 0x03007FFE;
    pokeWord(0x03007FFC, 0x12345678);
    EXPECT_EQ(run(0xBC01), (1 + 0) + 2 + 4);
    EXPECT_EQ(r(0), 0x12345678u);
    EXPECT_EQ(r(13), 0x03008002u);
}

// Each word of a block transfer goes to its own page: the work RAMs through their buffers,
// other pages through the bus.
TEST_F(ThumbCpuTest, BlockWordsAcrossAPageBoundary) {
    // From the last word of a work RAM mirror into the first of the on-chip RAM.
    r(0) = 0x11111111;
    r(1) = 0x22222222;
    r(13) = 0x03000004;
    EXPECT_EQ(run(0xB403), (1 + 5) + (1 + 0) + 1 + 4); // PUSH {r0, r1}
    EXPECT_EQ(readLe32(wramBuffer + 0x3FFFC), 0x11111111u);
    EXPECT_EQ(readLe32(iramBuffer), 0x22222222u);
    EXPECT_EQ(run(0xBC0C), (1 + 5) + (1 + 0) + 2 + 4); // POP {r2, r3}
    EXPECT_EQ(r(2), 0x11111111u);
    EXPECT_EQ(r(3), 0x22222222u);
    // From the on-chip RAM's last mirror into the I/O registers.
    r(0) = 0x33333333;
    r(1) = 0x00000403;
    r(13) = 0x04000004;
    run(0xB403);
    EXPECT_EQ(readLe32(iramBuffer + 0x7FFC), 0x33333333u);
    EXPECT_EQ(readLe16(ioBuffer), 0x0403); // DISPCNT
}

TEST_F(ThumbCpuTest, PushLrAndPopPc) {
    r(13) = kMem + 0x100;
    r(3) = 0x33;
    r(14) = 0x08000123;
    run(0xB508); // PUSH {r3, lr}
    EXPECT_EQ(r(13), kMem + 0xF8);
    EXPECT_EQ(peekWord(kMem + 0xF8), 0x33u);
    EXPECT_EQ(peekWord(kMem + 0xFC), 0x08000123u);
    r(3) = 0;
    romPrefetchQueue = 3;
    // The r15 word counts as a sequential word; the fetches are two non-sequential ones.
    EXPECT_EQ(run(0xBD08), (1 + 5) + (1 + 5) + 3 + 4 + 4); // POP {r3, pc}
    EXPECT_EQ(r(3), 0x33u);
    EXPECT_EQ(r(13), kMem + 0x100);
    EXPECT_EQ(inArmState, 0);
    EXPECT_EQ(armPipelinePc, 0x08000122u);
    EXPECT_EQ(r(15), 0x08000124u);
    EXPECT_EQ(romPrefetchQueue, 0u);

    // Empty lists: only r14 is stored, only r15 loaded.
    r(13) = kMem + 0x100;
    r(14) = 0x08000201;
    EXPECT_EQ(run(0xB500), (1 + 5) + 1 + 4);
    EXPECT_EQ(r(13), kMem + 0xFC);
    EXPECT_EQ(run(0xBD00), (1 + 5) + 3 + 4 + 4);
    EXPECT_EQ(r(13), kMem + 0x100);
    EXPECT_EQ(armPipelinePc, 0x08000200u);
}

TEST_F(ThumbCpuTest, BlockTransfers) {
    // STMIA r0!, {r0, r1}: the lowest register goes out before the writeback.
    r(0) = kMem;
    r(1) = 0x55;
    EXPECT_EQ(run(0xC003), (1 + 5) * 2 + 1 + 4);
    EXPECT_EQ(peekWord(kMem), kMem);
    EXPECT_EQ(peekWord(kMem + 4), 0x55u);
    EXPECT_EQ(r(0), kMem + 8);
    // STMIA r1!, {r0, r1}: a base later in the list goes out as the new base.
    r(0) = 0x77;
    r(1) = kMem;
    run(0xC103);
    EXPECT_EQ(peekWord(kMem), 0x77u);
    EXPECT_EQ(peekWord(kMem + 4), kMem + 8);
    EXPECT_EQ(r(1), kMem + 8);

    pokeWord(kMem, 0x1111);
    pokeWord(kMem + 4, 0x2222);
    pokeWord(kMem + 8, 0x3333);
    // LDMIA r0!, {r0, r1}: the base in the list keeps the loaded word.
    r(0) = kMem;
    EXPECT_EQ(run(0xC803), (1 + 5) * 2 + 2 + 4);
    EXPECT_EQ(r(0), 0x1111u);
    EXPECT_EQ(r(1), 0x2222u);
    // LDMIA r2!, {r0, r1, r3} from a misaligned base.
    r(2) = kMem + 2;
    EXPECT_EQ(run(0xCA0B), (1 + 5) * 3 + 2 + 4);
    EXPECT_EQ(r(3), 0x3333u);
    EXPECT_EQ(r(2), kMem + 2 + 12);

    // Empty lists transfer nothing and keep the base.
    r(4) = kMem;
    pokeWord(kMem, 0xDEAD);
    EXPECT_EQ(run(0xC400), 1 + 4);
    EXPECT_EQ(run(0xCC00), 2 + 4);
    EXPECT_EQ(r(4), kMem);
    EXPECT_EQ(peekWord(kMem), 0xDEADu);
    // Three words from the cartridge: 7 for the first, 5 for each after it.
    r(5) = 0x08000000;
    EXPECT_EQ(run(0xCD07), (1 + 7) + (1 + 5) * 2 + 2 + 4);
}

// A block on one work RAM page goes straight to its buffer while no hook listens, and word by
// word through the bus while one does: both give the same ticks, registers, memory and
// prefetcher queue, also while the prefetcher grows with every word.
TEST_F(ThumbCpuTest, BlockTransfersMatchTheWordByWordPath) {
    struct BlockCase {
        const char* name;
        u16 opcode;
        int baseReg;
        u32 base;
    };
    const BlockCase cases[] = {
        {"PUSH {r0-r2, lr}, work RAM", 0xB507, 13, kMem + 0x100},
        {"POP {r0-r2, pc}, work RAM", 0xBD07, 13, kMem + 0x100},
        {"PUSH {r4-r7}, on-chip RAM", 0xB4F0, 13, 0x03000100},
        {"POP {r4-r7}, on-chip RAM", 0xBCF0, 13, 0x03000100},
        {"STMIA r1!, {r0-r2}, work RAM", 0xC107, 1, kMem + 0x40},
        {"LDMIA r3!, {r0-r2, r4}, on-chip RAM", 0xCB17, 3, 0x03000040},
        {"LDMIA r3!, {r0-r2, r4}, cartridge", 0xCB17, 3, 0x08000440},
        {"LDMIA r3!, {r0-r2, r4}, cartridge mirror", 0xCB17, 3, 0x0A000440},
        {"STMIA r1!, {r0-r2}, video RAM", 0xC107, 1, 0x06000040},
        // One register, which compiled copies move word by word.
        {"STMIA r1!, {r7}, on-chip RAM", 0xC180, 1, 0x03000040},
        {"STMIA r1!, {r1}, work RAM", 0xC102, 1, kMem + 0x40},
        {"LDMIA r3!, {r0}, work RAM", 0xCB01, 3, kMem + 0x40},
        {"LDMIA r3!, {r3}, on-chip RAM", 0xCB08, 3, 0x03000040},
        {"LDMIA r3!, {r2}, misaligned base", 0xCB04, 3, 0x03000042},
        {"LDMIA r3!, {r0}, cartridge", 0xCB01, 3, 0x08000440},
        {"LDMIA r3!, {r3}, cartridge mirror", 0xCB08, 3, 0x0C000440},
        {"LDMIA r3!, {r7}, cartridge, misaligned base", 0xCB80, 3, 0x0A000442},
        {"LDMIA r3!, {r1}, cartridge clock port", 0xCB02, 3, 0x080000C4},
        {"LDMIA r3!, {r2}, cartridge page's last word", 0xCB04, 3, 0x09FFFFFC},
        {"PUSH {lr}, on-chip RAM", 0xB500, 13, 0x03000100},
        {"POP {pc}, on-chip RAM", 0xBD00, 13, 0x03000100},
        // Blocks that wrap from the end of a work RAM's mirror to its start.
        {"POP {r0-r2}, up to the on-chip RAM mirror's last word", 0xBC07, 13, 0x03007FF4},
        {"POP {r0-r2}, up to the on-chip RAM page's last word", 0xBC07, 13, 0x03FFFFF4},
        {"PUSH {r0-r2, lr}, from the work RAM's first word", 0xB507, 13, 0x02000010},
        {"PUSH {r0-r2, lr}, on-chip RAM mirror's end", 0xB507, 13, 0x03008004},
        {"POP {r0-r2, pc}, on-chip RAM mirror's end", 0xBD07, 13, 0x03007FF8},
        {"LDMIA r3!, {r0-r2}, work RAM mirror's end", 0xCB07, 3, 0x0203FFF8},
        {"STMIA r1!, {r0, r2, r3}, work RAM mirror's end", 0xC10D, 1, 0x0203FFFC},
        // Blocks long enough to shift the whole queue out.
        {"PUSH {r0-r7, lr}, work RAM", 0xB5FF, 13, kMem + 0x100},
        {"LDMIA r3!, {r0-r2, r4-r7}, work RAM", 0xCBF7, 3, kMem + 0x40},
    };
    struct Outcome {
        int ticks;
        u32 regs[16];
        u32 pipelinePc, queue;
        u32 memory[16];
    };
    const auto runOnce = [](const BlockCase& c, u8 prefetch, u32 queue, u8 hooks) {
        for (int i = 0; i < 15; i++)
            r(i) = 0x100 + u32(i);
        r(14) = 0x08000201;
        r(c.baseReg) = c.base;
        for (u32 i = 0; i < 16; i++)
            pokeWord(c.base - 0x20 + 4 * i, 0x08000300 + 0x10 * i);
        romPrefetchEnabled = prefetch;
        romPrefetchQueue = queue;
        memoryHooksActive = hooks;
        Outcome o{};
        o.ticks = run(c.opcode);
        memoryHooksActive = 0;
        for (int i = 0; i < 16; i++)
            o.regs[i] = r(i);
        o.pipelinePc = armPipelinePc;
        o.queue = romPrefetchQueue;
        for (u32 i = 0; i < 16; i++)
            o.memory[i] = peekWord(c.base - 0x20 + 4 * i);
        return o;
    };
    for (const BlockCase& c : cases) {
        for (const u8 prefetch : {0, 1}) {
            for (const u32 queue : {0u, 3u}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", prefetch " << int(prefetch) << ", queue " << queue);
                const Outcome direct = runOnce(c, prefetch, queue, 0);
                const Outcome byWord = runOnce(c, prefetch, queue, 1);
                EXPECT_EQ(direct.ticks, byWord.ticks);
                for (int i = 0; i < 16; i++)
                    EXPECT_EQ(direct.regs[i], byWord.regs[i]) << "r" << i;
                EXPECT_EQ(direct.pipelinePc, byWord.pipelinePc);
                EXPECT_EQ(direct.queue, byWord.queue);
                for (int i = 0; i < 16; i++)
                    EXPECT_EQ(direct.memory[i], byWord.memory[i]) << "word " << i;
            }
        }
    }
}

// The single transfers that the handlers serve from plain memory (work RAMs, cartridge,
// video memories) against the bus, which a listening hook forces: every width, sign and
// alignment at the regions' edges gives the same ticks, registers, memory, prefetcher queue
// and video memory marks.
TEST_F(ThumbCpuTest, SingleTransfersMatchTheBusPath) {
    // Rd r0, Rb r1 and, for the register forms, Ro r2 = 0.
    const struct {
        const char* name;
        u16 opcode;
    } ops[] = {
        {"STR", 0x6008},       {"STRH", 0x8008},      {"STRB", 0x7008},
        {"LDR", 0x6808},       {"LDRH", 0x8808},      {"LDRB", 0x7808},
        {"LDRSB reg", 0x5688}, {"LDRSH reg", 0x5E88}, {"LDRH reg", 0x5A88},
    };
    const u32 addresses[] = {
        0x02000010, 0x0203FFFD, 0x0207FFFE, 0x03007FFC, 0x0300FFFF, 0x03FFFFFE, 0x04000008,
        0x05000012, 0x050003FF, 0x06000010, 0x06017FFE, 0x06018004, 0x0601C002, 0x07000006,
        0x070007FD, 0x080000C4, 0x080000C6, 0x08000403, 0x09FFFFFC, 0x0A000402, 0x0C000401,
    };
    struct Outcome {
        int ticks;
        u32 rd, word, queue;
        u8 marks;
    };
    const auto runOnce = [](u16 opcode, u32 address, u8 prefetch, u32 queue, u8 hooks) {
        pokeWord(address & ~3u, 0x8899AABB);
        r(0) = 0xC1C2C3C4;
        r(1) = address;
        r(2) = 0;
        romPrefetchEnabled = prefetch;
        romPrefetchQueue = queue;
        videoMemoryWritten = 0;
        memoryHooksActive = hooks;
        Outcome o{};
        o.ticks = run(opcode);
        memoryHooksActive = 0;
        o.rd = r(0);
        o.word = peekWord(address & ~3u);
        o.queue = romPrefetchQueue;
        o.marks = videoMemoryWritten;
        return o;
    };
    for (const u16 mode : {u16(0x0000), u16(0x0003)}) { // tiles, then a bitmap mode
        gbaWriteHalf(0x04000000, mode);
        for (const auto& op : ops) {
            for (const u32 address : addresses) {
                for (const u8 prefetch : {0, 1}) {
                    for (const u32 queue : {0u, 3u}) {
                        SCOPED_TRACE(testing::Message()
                                     << op.name << " at 0x" << std::hex << address << ", DISPCNT "
                                     << mode << ", prefetch " << int(prefetch) << ", queue "
                                     << queue);
                        const Outcome direct = runOnce(op.opcode, address, prefetch, queue, 0);
                        const Outcome bus = runOnce(op.opcode, address, prefetch, queue, 1);
                        EXPECT_EQ(direct.ticks, bus.ticks);
                        EXPECT_EQ(direct.rd, bus.rd);
                        EXPECT_EQ(direct.word, bus.word);
                        EXPECT_EQ(direct.queue, bus.queue);
                        EXPECT_EQ(direct.marks, bus.marks);
                    }
                }
            }
        }
    }
}

// The SP- and PC-relative loads read straight from the page; their waits and prefetcher queue
// match those of the immediate-offset LDR through the bus, which a listening hook forces, in
// every region, with the prefetcher off or on, idle or with halfwords queued.
TEST_F(ThumbCpuTest, PageLoadsMatchTheBusPathsWaits) {
    const struct {
        u32 address;
        bool plain; // the page map holds what the bus reads
    } places[] = {
        {0x00000100, false}, {0x02000010, true}, {0x0203FFFC, true},  {0x03007FFC, true},
        {0x03FFFFF8, true},  {0x05000010, true}, {0x06000010, true},  {0x07000010, true},
        {0x08000400, true},  {0x0A000400, true}, {0x0E000010, false},
    };
    struct Outcome {
        int ticks;
        u32 rd, queue;
    };
    const auto runOnce = [](u16 opcode, u32 address, u8 prefetch, u32 queue, u8 hooks) {
        r(0) = 0xC1C2C3C4;
        r(1) = address;
        r(13) = address;
        romPrefetchEnabled = prefetch;
        romPrefetchQueue = queue;
        memoryHooksActive = hooks;
        Outcome o{};
        o.ticks = run(opcode);
        memoryHooksActive = 0;
        o.rd = r(0);
        o.queue = romPrefetchQueue;
        return o;
    };
    for (const auto& place : places) {
        if (place.plain) pokeWord(place.address, 0x8899AABB);
        for (const u8 prefetch : {0, 1}) {
            for (const u32 queue : {0u, 1u, 3u, 0x1FFu}) {
                SCOPED_TRACE(testing::Message()
                             << "at 0x" << std::hex << place.address << ", prefetch "
                             << int(prefetch) << ", queue " << queue);
                const Outcome page =
                    runOnce(0x9800, place.address, prefetch, queue, 0); // LDR r0, [sp]
                const Outcome bus =
                    runOnce(0x6808, place.address, prefetch, queue, 1); // LDR r0, [r1]
                EXPECT_EQ(page.ticks, bus.ticks);
                EXPECT_EQ(page.queue, bus.queue);
                if (place.plain) {
                    EXPECT_EQ(page.rd, bus.rd);
                }
            }
        }
    }
    // The PC-relative form on the cartridge's literal pool.
    place(0x08000200, {0xAABB, 0x8899});
    for (const u8 prefetch : {0, 1}) {
        for (const u32 queue : {0u, 3u}) {
            SCOPED_TRACE(testing::Message()
                         << "literal, prefetch " << int(prefetch) << ", queue " << queue);
            const Outcome page =
                runOnce(0x483F, 0x08000200, prefetch, queue, 0); // LDR r0, [pc, #252]
            const Outcome bus = runOnce(0x6808, 0x08000200, prefetch, queue, 1);
            EXPECT_EQ(page.ticks, bus.ticks);
            EXPECT_EQ(page.queue, bus.queue);
            EXPECT_EQ(page.rd, 0x8899AABBu);
            EXPECT_EQ(bus.rd, 0x8899AABBu);
        }
    }
}

// Byte stores to the SRAM page go straight to its writer while no hook listens; they match
// the bus path, which a listening hook forces, whatever the save type and switches, with the
// prefetcher off or on, idle or with halfwords queued, and in both forms of STRB.
TEST_F(ThumbCpuTest, SramByteStoresMatchTheBusPath) {
    const struct {
        const char* name;
        SaveWriteHandler handler;
        s32 type;
    } saves[] = {
        {"SRAM", writeSramByte, SAVE_SRAM},
        {"SRAM handler, no save", writeSramByte, SAVE_NONE},
        {"SRAM handler, unknown", writeSramByte, SAVE_UNKNOWN},
        {"flash", writeFlashCommand, SAVE_FLASH},
    };
    struct Outcome {
        int ticks;
        u32 queue;
        u8 active, byte;
        bool mark;
        s32 dirty;
        SaveWriteHandler handler;
    };
    const auto runOnce = [](u16 opcode, u32 address, SaveWriteHandler handler, s32 type,
                            u8 prefetch, u32 queue, u8 hooks) {
        const u32 offset = address & 0xFFFF;
        flashBuffer[offset] = 0x5A;
        stateBlockWritten[kFlashFirstBlock + (offset >> kStateBlockShift)] = false;
        saveDirtyCounter = 0;
        saveWriteHandler = handler;
        detectedSaveType = type;
        r(0) = 0xC1C2C3A7;
        r(1) = address;
        r(2) = 0;
        romPrefetchEnabled = prefetch;
        romPrefetchQueue = queue;
        memoryHooksActive = hooks;
        Outcome o{};
        o.ticks = run(opcode);
        memoryHooksActive = 0;
        o.queue = romPrefetchQueue;
        o.active = romPrefetchActive;
        o.byte = flashBuffer[offset];
        o.mark = stateBlockWritten[kFlashFirstBlock + (offset >> kStateBlockShift)];
        o.dirty = saveDirtyCounter;
        o.handler = saveWriteHandler;
        return o;
    };
    const u8 oldSram = sramEnabled, oldFlash = flashEnabled, oldSeen = eepromSeen;
    const SaveWriteHandler oldHandler = saveWriteHandler;
    const s32 oldType = detectedSaveType;
    for (const auto& save : saves) {
        for (const u32 address : {0x0E000000u, 0x0E007FFFu, 0x0E00FFFFu, 0x0E123457u}) {
            for (const u16 opcode : {u16(0x7008), u16(0x5488)}) { // STRB r0, [r1] / [r1, r2]
                for (const u8 switches : {0, 1, 2, 3, 4}) {
                    sramEnabled = switches & 1;
                    flashEnabled = (switches >> 1) & 1;
                    eepromSeen = switches != 4;
                    for (const u8 prefetch : {0, 1}) {
                        for (const u32 queue : {0u, 1u, 3u}) {
                            SCOPED_TRACE(testing::Message()
                                         << save.name << " at 0x" << std::hex << address
                                         << ", opcode " << opcode << ", switches " << int(switches)
                                         << ", prefetch " << int(prefetch) << ", queue " << queue);
                            const Outcome direct = runOnce(opcode, address, save.handler, save.type,
                                                           prefetch, queue, 0);
                            const Outcome bus = runOnce(opcode, address, save.handler, save.type,
                                                        prefetch, queue, 1);
                            EXPECT_EQ(direct.ticks, bus.ticks);
                            EXPECT_EQ(direct.queue, bus.queue);
                            EXPECT_EQ(direct.active, bus.active);
                            EXPECT_EQ(direct.byte, bus.byte);
                            EXPECT_EQ(direct.mark, bus.mark);
                            EXPECT_EQ(direct.dirty, bus.dirty);
                            EXPECT_EQ(direct.handler, bus.handler);
                        }
                    }
                }
            }
        }
    }
    sramEnabled = oldSram;
    flashEnabled = oldFlash;
    eepromSeen = oldSeen;
    saveWriteHandler = oldHandler;
    detectedSaveType = oldType;
    flashResetState();
}

namespace {

// What a word store to the I/O page leaves behind: the register bytes, the interrupt state
// and the wait tables and prefetcher a WAITCNT store rewrites.
struct ThumbIoOutcome {
    int ticks;
    u32 queue;
    u8 active, enabled;
    u16 ie, irqFlags, ime;
    u8 waits[4][16];
    u8 io[kIoSize];
};

// The I/O state each run starts from, in Thumb state with the prefetcher as given and SP
// holding the address too.
void setUpThumbIoRun(u32 address, u8 prefetch, u32 queue) {
    startIoRun(address);
    armRegisterFile[2] = 0;
    armRegisterFile[13] = address;
    inArmState = 0;
    armPipelinePc = 0x08000104;
    armRegisterFile[15] = 0x08000106;
    romPrefetchEnabled = prefetch;
    romPrefetchQueue = queue;
    romPrefetchActive = 0;
}

ThumbIoOutcome thumbIoOutcome(int ticks) {
    ThumbIoOutcome o{};
    o.ticks = ticks;
    o.queue = romPrefetchQueue;
    o.active = romPrefetchActive;
    o.enabled = romPrefetchEnabled;
    o.ie = IE;
    o.irqFlags = IF;
    o.ime = IME;
    std::copy(waitStatesNonSeq16, waitStatesNonSeq16 + 16, o.waits[0]);
    std::copy(waitStatesSeq16, waitStatesSeq16 + 16, o.waits[1]);
    std::copy(waitStatesNonSeq32, waitStatesNonSeq32 + 16, o.waits[2]);
    std::copy(waitStatesSeq32, waitStatesSeq32 + 16, o.waits[3]);
    std::copy(ioBuffer, ioBuffer + kIoSize, o.io);
    return o;
}

} // namespace

// Word stores to the I/O page, which go to the registers' writer straight while no hook
// listens, against the bus path a listening hook forces, in the three forms of STR: the
// same ticks, prefetcher, interrupt state, wait tables and register bytes, on the plain
// registers, WAITCNT (whose store changes the waits of the store itself), the page's end
// and past it, and at misaligned addresses.
TEST_F(ThumbCpuTest, IoWordStoresMatchTheBusPath) {
    const struct {
        const char* name;
        u16 opcode;
    } ops[] = {
        {"STR r0, [r1]", 0x6008},
        {"STR r0, [r1, r2]", 0x5088},
        {"STR r0, [sp]", 0x9000},
    };
    const auto runOnce = [](u16 opcode, u32 address, u8 prefetch, u32 queue, u8 hooks) {
        setUpThumbIoRun(address, prefetch, queue);
        memoryHooksActive = hooks;
        const int ticks = thumbHandlerTable[thumbSlotOf(opcode)](opcode);
        memoryHooksActive = 0;
        return thumbIoOutcome(ticks);
    };
    for (const auto& op : ops) {
        for (const u32 address : {0x04000000u, 0x04000004u, 0x04000100u, 0x04000104u, 0x04000200u,
                                  0x04000202u, 0x04000204u, 0x04000206u, 0x04000208u, 0x040003FCu,
                                  0x040003FFu, 0x04000400u, 0x04FFFFFCu, 0x04000201u}) {
            for (const u8 prefetch : {0, 1}) {
                for (const u32 queue : {0u, 1u, 3u}) {
                    SCOPED_TRACE(testing::Message()
                                 << op.name << " at 0x" << std::hex << address << ", prefetch "
                                 << int(prefetch) << ", queue " << queue);
                    const ThumbIoOutcome direct = runOnce(op.opcode, address, prefetch, queue, 0);
                    const ThumbIoOutcome bus = runOnce(op.opcode, address, prefetch, queue, 1);
                    EXPECT_EQ(direct.ticks, bus.ticks);
                    EXPECT_EQ(direct.queue, bus.queue);
                    EXPECT_EQ(direct.active, bus.active);
                    EXPECT_EQ(direct.enabled, bus.enabled);
                    EXPECT_EQ(direct.ie, bus.ie);
                    EXPECT_EQ(direct.irqFlags, bus.irqFlags);
                    EXPECT_EQ(direct.ime, bus.ime);
                    EXPECT_TRUE(std::equal(&direct.waits[0][0], &direct.waits[0][0] + 64,
                                           &bus.waits[0][0]));
                    EXPECT_TRUE(std::equal(direct.io, direct.io + kIoSize, bus.io));
                }
            }
        }
    }
    gbaWriteHalf(0x04000204, 0);
    romPrefetchQueue = 0;
    romPrefetchEnabled = 0;
}
