/*
 * Runs a prepared test program on the emulated machine and checks the results it leaves in work
 * RAM against a table worked out beforehand. The program does the testing itself: each operation
 * stores its result, and often its flags, as one more 32-bit word. Control goes from loading the
 * image, through running to the breakpoint, to a comparison by position, so a word's place is all
 * that ties it to its table row. The table and the program therefore have to change together, in
 * the same order.
 */
#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"

namespace {

// The words arm_suite.s leaves at 0x02000000, in order, worked out from the architecture
// as this machine defines it (r15 reads as the instruction + 8 everywhere, a stored r15 is
// + 8 in single transfers and + 12 in block transfers). Flag words are the NZCV nibble.
struct Expected {
    // The whole 32-bit word as stored, compared for equality. Flag nibbles sit in the low four
    // bits: 0xA is N and C, 0x6 is Z and C, 0x9 is N and V. Where a result would depend on the
    // code's address, the row holds a difference instead, such as 8 for pc - E.
    u32 value;
    // Text for the failure message only; it plays no part in the match. Two leading spaces mark a
    // further result of the operation named above it.
    const char* what;
};

// A row added or dropped in the middle shifts all later comparisons by one word. C after a
// subtraction means no borrow: 0 - 1 borrows and gives flags 0x8, while 0x80000000 - 1 does not
// and also overflows, giving 0x3. A misaligned LDR rotates the aligned word right by 8 bits per
// byte of offset, so 0x11223344 read from a + 1 becomes 0x44112233.
const Expected kSuite[] = {
    // Shifter edge cases through MOVS.
    {0x00000000, "LSR #32 of 0x80000001"},
    {0x6, "  flags: Z, C = bit 31"},
    {0xFFFFFFFF, "ASR #32"},
    {0xA, "  flags: N, C = bit 31"},
    {0xC0000000, "RRX with C set"},
    {0xA, "  flags: N, C = bit 0"},
    {0x80000001, "LSL #0"},
    {0xA, "  flags: C kept"},
    {0x80000001, "LSL by Rs = 0x100"},
    {0xA, "  flags: C kept"},
    {0x00000000, "LSL by 32"},
    {0x6, "  flags: C = bit 0"},
    {0x00000000, "LSL by 33"},
    {0x4, "  flags: C = 0"},
    {0x00000000, "LSR by 32"},
    {0x6, "  flags: C = bit 31"},
    {0x00000000, "LSR by 33"},
    {0x4, "  flags: C = 0"},
    {0xFFFFFFFF, "ASR by 40"},
    {0xA, "  flags: C = bit 31"},
    {0x80000001, "ROR by 64"},
    {0xA, "  flags: C = bit 31"},
    {0xC0000000, "ROR by 33"},
    {0xA, "  flags: C = bit 0"},
    {0x08000000, "LSR by 4"},
    {0x0, "  flags: C = bit 3"},
    {0x80000000, "MOVS #2 ror 2"},
    {0xA, "  flags: C = bit 31 of the immediate"},
    {0x000000FF, "MOVS #0xFF"},
    {0x2, "  flags: rotate 0 keeps C"},
    {0x80000001, "ANDS"},
    {0x9, "  flags: V kept"},
    // Arithmetic flags.
    {0x80000000, "ADDS 0x7FFFFFFF + 1"},
    {0x9, "  flags: N, V"},
    {0xFFFFFFFF, "SUBS 0 - 1"},
    {0x8, "  flags: N, borrow"},
    {0x6, "CMP equal: Z, C"},
    {0xFFFFFFFF, "SBCS 0 - 0 with C clear"},
    {0x8, "  flags: N"},
    {0xFFFFFFFE, "RSCS 3 - 5 with C set"},
    {0x8, "  flags: N, borrow"},
    {0x00000000, "ADCS 0xFFFFFFFF + 0 + 1"},
    {0x6, "  flags: Z, C, no V"},
    {0x80000000, "ADCS 0x7FFFFFFF + 0 + 1"},
    {0x9, "  flags: N, V"},
    {0x7FFFFFFF, "SUBS 0x80000000 - 1"},
    {0x3, "  flags: C, V"},
    {0xFFFFFFFF, "RSBS 0 - 1"},
    {0x8, "  flags: N"},
    {0x6, "CMN 0xFFFFFFFF + 1: Z, C"},
    {0x6, "TST with rotate 0: Z, C kept"},
    {0x4, "TEQ equal: Z"},
    {0x000000F0, "BICS"},
    {0x0, "  flags"},
    {0xFFFFFFFF, "MVNS #0"},
    {0x8, "  flags: N"},
    {0x00000101, "ORR with LSL #4"},
    {0x00000101, "EOR with LSL #4"},
    // r15 as an operand and as the destination.
    {8, "ADD r0, pc, #0 - E"},
    {8, "ADD r0, r1, pc, LSL r2 - E"},
    {0, "MOV pc skips the next instruction"},
    {0, "CMP with Rd = r15 skips the next instruction"},
    {2, "  and runs the one after"},
    {0x6, "  flags: Z, C"},
    {0x8000001F, "MOVS pc, lr from IRQ mode: SPSR restored"},
    {0x0000001F, "MOVS pc, lr into Thumb state, back by BX"},
    {0x5A, "  the Thumb code ran"},
    // Multiplies.
    {42, "MUL 7 x 6"},
    {0x80000000, "MULS 0x40000000 x 2"},
    {0xB, "  flags: N, C and V kept"},
    {17, "MLA with Rd = Rn"},
    {0xFFFFFFFF, "SMULLS -1 x 1: low"},
    {0xFFFFFFFF, "  high"},
    {0x8, "  flags: N"},
    {0xFFFFFFFF, "UMULLS 0xFFFFFFFF x 1: low"},
    {0x00000000, "  high"},
    {0x0, "  flags"},
    {0x00000000, "UMLAL carry into the high word: low"},
    {0x00000001, "  high"},
    {0xFFFFFFFA, "SMLAL -2 x 3: low"},
    {0xFFFFFFFF, "  high"},
    {0x00000001, "UMULL 0xFFFFFFFF squared: low"},
    {0xFFFFFFFE, "  high"},
    // Single data transfer.
    {0x44112233, "LDR from a + 1: rotated"},
    {0x33, "LDRB from a + 1"},
    {0x55667788, "LDR pre-indexed with writeback"},
    {4, "  the base"},
    {0x11223344, "LDR post-indexed"},
    {4, "  the base"},
    {0x55667788, "LDR writeback with Rd = Rn: the loaded word"},
    {8, "STR writeback with Rd = Rn stores the new base"},
    {16, "STR post-indexed with Rd = Rn stores the old base"},
    {20, "  the base"},
    {8, "STR pc stores E + 8"},
    {0x55667788, "LDR with LSL #2 offset"},
    {0x11, "LDRB with ASR #32 offset (-1)"},
    {0x11223344, "LDR with LSR #32 offset (0)"},
    {0x11223344, "LDR with a down RRX offset"},
    {0x11223344, "LDR post-indexed, Rm = Rd"},
    {4, "  the base advanced by Rm's old value"},
    {0, "LDR pc continues at the word with bits 1-0 cleared"},
    // Halfword and signed transfer.
    {0x0000CDAB, "LDRH from a"},
    {0xAB0000CD, "LDRH from a + 1"},
    {0xFFFFCDAB, "LDRSH from a"},
    {0xFFFFFFCD, "LDRSH from a + 1"},
    {0xFFFFFFCD, "LDRSB from a + 1"},
    {0x00005678, "STRH stores the low half"},
    {0x0000CDAB, "LDRH with the offset 0xFF"},
    {0x0000CDAB, "LDRH post-indexed down by a register"},
    {30, "  the base"},
    {0x102A, "STRH writeback with Rd = Rn: the low half of the new base"},
    // Block transfer.
    {0x11223344, "LDMIA from W + 3: first word at W"},
    {0x55667788, "  second word"},
    {11, "  the new base W + 11"},
    {52, "STMDB writeback"},
    {1, "  r0 at A - 12"},
    {2, "  r1 at A - 8"},
    {3, "  r14 at A - 4"},
    {0x11223344, "LDMDA: r0 from B - 4"},
    {0x55667788, "  r1 from B"},
    {80, "STMIA! with the base first in the list: its old value"},
    {104, "STMIA! with the base later in the list: the new base"},
    {0x11223344, "LDMIA! with the base in the list: the loaded word"},
    {12, "STM pc stores E + 12"},
    {0, "LDM pc continues at the word with bits 1-0 cleared"},
    {0, "LDM with an empty list leaves the base"},
    {0x1111, "STM^ in FIQ mode stores the user r8"},
    {0x3333, "LDM^ in supervisor mode loads the user r13"},
    {0, "  and leaves supervisor r13"},
    {0x0000001F, "LDM^ with r15 from IRQ mode: system mode, Thumb state"},
    {8, "  IRQ mode's r13 got the new base"},
    // Branches and state changes.
    {4, "BL: r14 = the next instruction"},
    {9, "BX into Thumb state and back"},
    {0, "BX pc continues at E + 8 in ARM state"},
    // Status registers and swaps.
    {0x1F, "MSR CPSR_c, #0x1F from supervisor mode"},
    {0x11223344, "SWP: the old word"},
    {0xAABBCCDD, "  memory"},
    {0x88, "SWPB with Rd = Rm: the old byte"},
    {0xEE, "  memory"},
    {0x00000010, "MSR CPSR_c in user mode changes nothing"},
    {0xF0000010, "  MSR CPSR_f still sets the flags"},
};

// Adds nothing to the shared machine fixture; it gives the test below a suite name of its own.
class ArmSuite : public GbaMachineTest {};

} // namespace

TEST_F(ArmSuite, ResultTableMatches) {
    loadProgramFile("arm_suite.gba");
    // A fatal check: if the run does not succeed, the test ends here, as comparing a half-filled
    // result area would bury the cause under mismatches.
    ASSERT_TRUE(runToBreakpoint(10));
    // The bound comes from the table itself, so new rows are checked without a count to update.
    for (size_t i = 0; i < std::size(kSuite); i++) {
        // Results are packed four bytes apart: row 5, the flags after RRX, is read from offset 20,
        // which is 0x02000014 on the machine.
        const u32 got = readLe32(wramBuffer + 4 * i);
        // Not fatal, so one run lists all the rows that differ. The index is streamed before
        // std::hex and stays decimal; the value after it prints in hexadecimal.
        EXPECT_EQ(got, kSuite[i].value)
            << "word " << i << ": " << kSuite[i].what << std::hex << " got 0x" << got;
    }
    // Reads the word just past the last row, which must still be zero. This catches a program that
    // has gained results the table lacks, which the loop above cannot notice because it stops at
    // the table's end.
    EXPECT_EQ(readLe32(wramBuffer + 4 * std::size(kSuite)), 0u) << "the suite wrote more words";
}
