/*
 * Turns one ARM or Thumb instruction in memory into a line of text: its address, its opcode and
 * its mnemonic with operands. disassembleArm and disassembleThumb read the opcode through the page
 * map, and findRow picks the first table row whose mask, value and family fit it. The row's format
 * string is then copied out, and at each '%' armDirective or thumbDirective takes over, decodes
 * the operand from opcode bits and moves the format pointer past what it used. The tables are
 * constant, so a listing depends on the opcode, its address and the memory and symbol lookups some
 * directives make.
 */
#include "debug/arm_disassembler.h"

#include "debug/elf_reader.h"
#include "debug/line_writer.h"
#include "gba/cpu/arm_decode.h"
#include "gba/memory_bus.h"

namespace {

// One bit per family, so a row can accept several by or-ing them. The enumerators must stay below
// 32 for the shift to be valid.
constexpr u32 fam(ArmFamily f) {
    return 1u << unsigned(f);
}
constexpr u32 fam(ThumbFamily f) {
    return 1u << unsigned(f);
}

using AF = ArmFamily;
using TF = ThumbFamily;
// One row serves both status registers, so it must accept either family; the %p directive then
// picks the name from bit 22.
constexpr u32 kMrs = fam(AF::MrsCpsr) | fam(AF::MrsSpsr);
constexpr u32 kMsr = fam(AF::MsrCpsr) | fam(AF::MsrSpsr);
constexpr u32 kDp = fam(AF::DataProcessing);

} // namespace

const char* const armRegisterNames[16] = {"r0", "r1", "r2",  "r3",  "r4",  "r5", "r6", "r7",
                                          "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};
// The two-bit shift type indexes the first four names only. "rrx" is ror with an immediate of 0,
// which immediateShift recognises itself.
const char* const armShiftNames[5] = {"lsl", "lsr", "asr", "ror", "rrx"};
// Indexed by the four condition bits. Entry 14 is "always" and stays empty, so an unconditional
// instruction prints without a suffix.
const char* const armConditionNames[16] = {"eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc",
                                           "hi", "ls", "ge", "lt", "gt", "le", "",   "nv"};

namespace {

// Indexed by bits 24 and 23 (before, up): 0 is down-after, 1 up-after, 2 down-before, 3 up-before.
// The two stack tables below use the same index.
const char* const blockTransferSuffixes[4] = {"da", "ia", "db", "ib"};
// With sp as the base the suffix names the kind of stack, so stores and loads need different
// tables: stmdb (mode 2) and ldmia (mode 1) both read "fd".
const char* const stackStoreSuffixes[4] = {"ed", "ea", "fd", "fa"};
const char* const stackLoadSuffixes[4] = {"fa", "fd", "ea", "ed"};

} // namespace

// The families tag each row with the interpreter's classification, so the listing shows
// what the interpreter runs; rows tagged 0 (undefined forms, coprocessor, catch-all)
// take any opcode.
const DisasmOpcodeEntry armOpcodeTable[kArmOpcodeRows] = {
    {0x0E000010, 0x06000010, "[ undefined ]", 0},
    {0x0FF000F0, 0x01200010, "bx%c %r0", fam(AF::BranchExchange)},
    {0x0F000000, 0x0A000000, "b%c %o", fam(AF::Branch)},
    {0x0F000000, 0x0B000000, "bl%c %o", fam(AF::Branch)},
    {0x0F000000, 0x0F000000, "swi%c %q", fam(AF::SoftwareInterrupt)},
    {0x0FBF0FFF, 0x010F0000, "mrs%c %r3, %p", kMrs},
    {0x0DB0F000, 0x0120F000, "msr%c %p, %i", kMsr},
    {0x0FE000F0, 0x00000090, "mul%c%s %r4, %r0, %r2", fam(AF::Multiply)},
    {0x0FE000F0, 0x00200090, "mla%c%s %r4, %r0, %r2, %r3", fam(AF::Multiply)},
    {0x0FA000F0, 0x00800090, "%umull%c%s %r3, %r4, %r0, %r2", fam(AF::Multiply)},
    {0x0FA000F0, 0x00A00090, "%umlal%c%s %r3, %r4, %r0, %r2", fam(AF::Multiply)},
    {0x0FB00FF0, 0x01000090, "swp%c%b %r3, %r0, [%r4]", fam(AF::Swap)},
    {0x0FB000F0, 0x01000090, "[ ??? ]", 0},
    {0x0C100000, 0x04000000, "str%c%b%t %r3, %a", fam(AF::SingleTransfer)},
    {0x0C100000, 0x04100000, "ldr%c%b%t %r3, %a", fam(AF::SingleTransfer)},
    {0x0E100090, 0x00000090, "str%c%h %r3, %a", fam(AF::HalfwordTransfer)},
    {0x0E100090, 0x00100090, "ldr%c%h %r3, %a", fam(AF::HalfwordTransfer)},
    {0x0E100000, 0x08000000, "stm%c%m %r4%l", fam(AF::BlockTransfer)},
    {0x0E100000, 0x08100000, "ldm%c%m %r4%l", fam(AF::BlockTransfer)},
    {0x0DE00000, 0x00000000, "and%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x00200000, "eor%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x00400000, "sub%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x00600000, "rsb%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x00800000, "add%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x00A00000, "adc%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x00C00000, "sbc%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x00E00000, "rsc%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x01000000, "tst%c%s %r4, %i", kDp},
    {0x0DE00000, 0x01200000, "teq%c%s %r4, %i", kDp},
    {0x0DE00000, 0x01400000, "cmp%c%s %r4, %i", kDp},
    {0x0DE00000, 0x01600000, "cmn%c%s %r4, %i", kDp},
    {0x0DE00000, 0x01800000, "orr%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x01A00000, "mov%c%s %r3, %i", kDp},
    {0x0DE00000, 0x01C00000, "bic%c%s %r3, %r4, %i", kDp},
    {0x0DE00000, 0x01E00000, "mvn%c%s %r3, %i", kDp},
    {0x0F000010, 0x0E000000, "cdp%c %P, %N, %r3, %R4, %R0%V", 0},
    {0x0E100000, 0x0C000000, "stc%c%L %P, %r3, %A", 0},
    {0x0F100010, 0x0E000010, "mcr%c %P, %N, %r3, %R4, %R0%V", 0},
    {0x0F100010, 0x0E100010, "mrc%c %P, %N, %r3, %R4, %R0%V", 0},
    {0x00000000, 0x00000000, "[ ??? ]", 0},
};

// Order matters where rows of one family overlap: 0xB500 fits both "push {lr}" and "push {%l,lr}",
// and the exact row must come first or the empty list would leave a stray comma. The last row has
// mask 0 and family 0 and so takes whatever is left.
const DisasmOpcodeEntry thumbOpcodeTable[kThumbOpcodeRows] = {
    {0xF800, 0x0000, "lsl %r0, %r3, %o", fam(TF::ShiftImmediate)},
    {0xF800, 0x0800, "lsr %r0, %r3, %o", fam(TF::ShiftImmediate)},
    {0xF800, 0x1000, "asr %r0, %r3, %o", fam(TF::ShiftImmediate)},
    {0xFE00, 0x1800, "add %r0, %r3, %r6", fam(TF::AddSubtract)},
    {0xFE00, 0x1A00, "sub %r0, %r3, %r6", fam(TF::AddSubtract)},
    {0xFE00, 0x1C00, "add %r0, %r3, %i", fam(TF::AddSubtract)},
    {0xFE00, 0x1E00, "sub %r0, %r3, %i", fam(TF::AddSubtract)},
    {0xF800, 0x2000, "mov %r8, %O", fam(TF::Immediate8)},
    {0xF800, 0x2800, "cmp %r8, %O", fam(TF::Immediate8)},
    {0xF800, 0x3000, "add %r8, %O", fam(TF::Immediate8)},
    {0xF800, 0x3800, "sub %r8, %O", fam(TF::Immediate8)},
    {0xFFC0, 0x4000, "and %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4040, "eor %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4080, "lsl %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x40C0, "lsr %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4100, "asr %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4140, "adc %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4180, "sbc %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x41C0, "ror %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4200, "tst %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4240, "neg %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4280, "cmp %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x42C0, "cmn %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4300, "orr %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4340, "mul %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x4380, "bic %r0, %r3", fam(TF::Alu)},
    {0xFFC0, 0x43C0, "mvn %r0, %r3", fam(TF::Alu)},
    {0xFF80, 0x4700, "bx %h36", fam(TF::BranchExchange)},
    {0xFF00, 0x4400, "add %h07, %h36", fam(TF::HighRegister)},
    {0xFF00, 0x4500, "cmp %h07, %h36", fam(TF::HighRegister)},
    {0xFF00, 0x4600, "mov %h07, %h36", fam(TF::HighRegister)},
    {0xF800, 0x4800, "ldr %r8, [%I] (=%J)", fam(TF::LoadPcRelative)},
    {0xFA00, 0x5000, "str%b %r0, [%r3, %r6]", fam(TF::LoadStoreRegister)},
    {0xFA00, 0x5800, "ldr%b %r0, [%r3, %r6]", fam(TF::LoadStoreRegister)},
    {0xFE00, 0x5200, "strh %r0, [%r3, %r6]", fam(TF::LoadStoreRegister)},
    {0xFE00, 0x5600, "ldsb %r0, [%r3, %r6]", fam(TF::LoadStoreRegister)},
    {0xFE00, 0x5A00, "ldrh %r0, [%r3, %r6]", fam(TF::LoadStoreRegister)},
    {0xFE00, 0x5E00, "ldsh %r0, [%r3, %r6]", fam(TF::LoadStoreRegister)},
    {0xE800, 0x6000, "str%B %r0, [%r3, %p]", fam(TF::LoadStoreImmediate)},
    {0xE800, 0x6800, "ldr%B %r0, [%r3, %p]", fam(TF::LoadStoreImmediate)},
    {0xF800, 0x8000, "strh %r0, [%r3, %e]", fam(TF::LoadStoreImmediate)},
    {0xF800, 0x8800, "ldrh %r0, [%r3, %e]", fam(TF::LoadStoreImmediate)},
    {0xF800, 0x9000, "str %r8, [sp, %w]", fam(TF::LoadStoreSp)},
    {0xF800, 0x9800, "ldr %r8, [sp, %w]", fam(TF::LoadStoreSp)},
    {0xF800, 0xA000, "add %r8, pc, %w (=%K)", fam(TF::AddPcSp)},
    {0xF800, 0xA800, "add %r8, sp, %w", fam(TF::AddPcSp)},
    {0xFF00, 0xB000, "add sp, %s", fam(TF::AddSpImmediate)},
    {0xFFFF, 0xB500, "push {lr}", fam(TF::PushPop)},
    {0xFF00, 0xB400, "push {%l}", fam(TF::PushPop)},
    {0xFF00, 0xB500, "push {%l,lr}", fam(TF::PushPop)},
    {0xFFFF, 0xBD00, "pop {pc}", fam(TF::PushPop)},
    {0xFF00, 0xBD00, "pop {%l,pc}", fam(TF::PushPop)},
    {0xFF00, 0xBC00, "pop {%l}", fam(TF::PushPop)},
    {0xF800, 0xC000, "stmia %r8!, {%l}", fam(TF::BlockTransfer)},
    {0xF800, 0xC800, "ldmia %r8!, {%l}", fam(TF::BlockTransfer)},
    {0xFF00, 0xDF00, "swi %m", fam(TF::SoftwareInterrupt)},
    {0xF000, 0xD000, "b%c %W", fam(TF::ConditionalBranch)},
    {0xF800, 0xE000, "b %a", fam(TF::Branch)},
    {0xF800, 0xF000, "bl %A", fam(TF::BranchLink)},
    {0xF800, 0xF800, "blh %Z", fam(TF::BranchLink)},
    {0xFF00, 0xBE00, "bkpt %O", fam(TF::BreakTrap)},
    {0x0000, 0x0000, "[ ??? ]", 0},
};

namespace {

// The first fitting row wins, so narrower patterns belong above wider ones. For example 0xE1A00000
// masked with 0x0DE00000 gives 0x01A00000, the mov row.
template <int N> int findRow(const DisasmOpcodeEntry (&table)[N], u32 opcode, u32 family) {
    for (int i = 0; i < N; i++) {
        const DisasmOpcodeEntry& e = table[i];
        // Bits alone are not enough: the data-processing masks ignore bits 4 and 7, which other
        // encodings use, so the family must agree as well.
        if ((opcode & e.mask) == e.value && (e.families == 0 || (e.families & family))) return i;
    }
    // Keeps the index inside the table; the catch-all row at the end normally matches before this.
    return N - 1;
}

// Flips the sign bit and subtracts it again, relying on unsigned wrap-around. With 8 bits, 0xFE
// becomes 0x7E and then 0xFFFFFFFE, which is -2. The value must have no bits set above the given
// width.
u32 signExtend(u32 value, int bits) {
    const u32 sign = 1u << (bits - 1);
    return (value ^ sign) - sign;
}

// Writes the set bits as registers, with runs of three or more as a range: 0xF3 gives
// "r0,r1,r4-r7". An empty list writes nothing, so the braces come from the caller or the format.
void registerList(LineWriter& w, u32 bits, int count) {
    bool first = true;
    for (int r = 0; r < count; r++) {
        if (!(bits & (1u << r))) continue;
        int last = r;
        // The bound ends a run at the list's width, so Thumb's eight-bit lists never look at bit
        // 8.
        while (last + 1 < count && (bits & (1u << (last + 1))))
            last++;
        if (!first) w.put(',');
        first = false;
        w.put(armRegisterNames[r]);
        if (last == r + 1) {
            w.put(',');
            w.put(armRegisterNames[last]);
        } else if (last > r + 1) {
            w.put('-');
            w.put(armRegisterNames[last]);
        }
        // Continues after the run; without this its remaining registers would be listed again.
        r = last;
    }
}

void dollarAddress(LineWriter& w, u32 address) {
    w.put('$');
    w.hex(address, 8);
}

// A register operand's immediate shift: nothing for lsl #0, rrx for ror #0, and 32 for
// lsr and asr #0.
void immediateShift(LineWriter& w, u32 op) {
    const u32 type = (op >> 5) & 3;
    u32 amount = (op >> 7) & 0x1F;
    if (amount == 0) {
        if (type == 0) return;
        if (type == 3) {
            w.put(", rrx");
            return;
        }
        amount = 32;
    }
    w.put(", ");
    w.put(armShiftNames[type]);
    w.put(" #0x");
    w.hex(amount, 2);
}

// Bit 25 selects an eight-bit constant rotated right by twice a four-bit field: low bits 0x4FF
// mean 0xFF rotated by 8, printed as 0xff000000 in value. Otherwise the operand is a register,
// shifted by another register if bit 4 is set or by a constant if not.
void armOperand2(LineWriter& w, u32 op) {
    if (op & (1u << 25)) {
        const u32 rotate = ((op >> 8) & 0xF) * 2;
        const u32 value = op & 0xFF;
        w.put("#0x");
        // A rotation of 0 is kept apart because the left shift would then be by 32, which is
        // undefined for a 32-bit value.
        w.hexMin(rotate ? (value >> rotate) | (value << (32 - rotate)) : value);
        return;
    }
    w.put(armRegisterNames[op & 0xF]);
    if (op & 0x10) {
        w.put(", ");
        w.put(armShiftNames[(op >> 5) & 3]);
        w.put(' ');
        w.put(armRegisterNames[(op >> 8) & 0xF]);
        return;
    }
    immediateShift(w, op);
}

// Serves both the word/byte transfers (bits 27-26 are 01) and the halfword ones, which encode
// their offsets differently.
void armTransferAddress(LineWriter& w, u32 op, u32 address) {
    const bool single = ((op >> 26) & 3) == 1;
    const bool pre = op & (1u << 24), up = op & (1u << 23), writeBack = op & (1u << 21);
    const u32 rn = (op >> 16) & 0xF;
    // The sense is reversed between the two forms: bit 25 set means a register offset for
    // word/byte transfers, while bit 22 set means an immediate for halfword ones.
    const bool immediate = single ? !(op & (1u << 25)) : (op & (1u << 22)) != 0;
    // The halfword form splits its eight-bit offset around the bits that select the kind: low bits
    // 0x3B4 give 0x34.
    const u32 offset = single ? op & 0xFFF : ((op >> 4) & 0xF0) | (op & 0xF);
    // A pc-relative address is known without register values, so it is shown resolved together
    // with the word stored there. The pc reads as the instruction's address plus 8: at 0x08000100
    // with offset 0x10 the target is 0x08000118.
    if (immediate && pre && !writeBack && rn == 15) {
        const u32 target = up ? address + 8 + offset : address + 8 - offset;
        w.put('[');
        dollarAddress(w, target);
        w.put("] (=");
        dollarAddress(w, pageMapReadWord(target));
        w.put(')');
        return;
    }
    w.put('[');
    w.put(armRegisterNames[rn]);
    // The bracket's place tells the order: "[r1], #0x4" applies the offset after the access, "[r1,
    // #0x4]" before it.
    if (!pre) w.put(']');
    if (!immediate) {
        w.put(", ");
        if (!up) w.put('-');
        w.put(armRegisterNames[op & 0xF]);
        // Halfword forms have no shift; their bits 5 and 6 give size and sign, and would be
        // misread as a shift type here.
        if (single) immediateShift(w, op);
    } else if (offset) {
        w.put(", ");
        if (!up) w.put('-');
        w.put("#0x");
        w.hexMin(offset);
    }
    if (pre) {
        w.put(']');
        if (writeBack) w.put('!');
    }
}

// Like armTransferAddress, but the eight-bit offset counts words, hence the factor 4, and a
// pc-relative address is printed without the word behind it.
void armCoprocessorAddress(LineWriter& w, u32 op, u32 address) {
    const bool pre = op & (1u << 24), up = op & (1u << 23), writeBack = op & (1u << 21);
    const u32 rn = (op >> 16) & 0xF;
    const u32 offset = (op & 0xFF) * 4;
    if (pre && !writeBack && rn == 15) {
        dollarAddress(w, up ? address + 8 + offset : address + 8 - offset);
        return;
    }
    w.put('[');
    w.put(armRegisterNames[rn]);
    if (!pre) w.put(']');
    if (offset) {
        w.put(", ");
        if (!up) w.put('-');
        w.put("#0x");
        w.hexMin(offset);
    }
    if (pre) {
        w.put(']');
        if (writeBack) w.put('!');
    }
}

// Expects f just past the '%'. It consumes the key and any digit that belongs to it, so the caller
// resumes at the next literal character. An unknown key writes nothing.
void armDirective(LineWriter& w, const char*& f, u32 op, u32 address) {
    const char key = *f++;
    // The digit is the number of a four-bit group: "%r3" reads bits 12-15, so 0xE1A01002 gives r1.
    // Without a digit the result is 0 and nothing is consumed.
    auto field = [&]() -> u32 {
        const char digit = *f;
        if (digit < '0' || digit > '9') return 0;
        f++;
        return (op >> (4 * (digit - '0'))) & 0xF;
    };
    switch (key) {
    case 'c': w.put(armConditionNames[op >> 28]); break;
    case 's':
        if (op & (1u << 20)) w.put('s');
        break;
    case 'b':
        if (op & (1u << 22)) w.put('b');
        break;
    // Bit 21 means a user-mode access only in the post-indexed form; in the pre-indexed form it is
    // write-back, which armTransferAddress shows as '!'.
    case 't':
        if (!(op & (1u << 24)) && (op & (1u << 21))) w.put('t');
        break;
    case 'u': w.put((op & (1u << 22)) ? 's' : 'u'); break;
    case 'h':
        if (op & (1u << 6)) w.put('s');
        w.put((op & (1u << 5)) ? 'h' : 'b');
        break;
    case 'L':
        if (op & (1u << 22)) w.put('l');
        break;
    case 'S':
        if (op & (1u << 22)) w.put('s');
        break;
    case 'r': w.put(armRegisterNames[field()]); break;
    case 'R':
        w.put('c');
        w.dec(field());
        break;
    case 'P':
        w.put('p');
        w.dec((op >> 8) & 0xF);
        break;
    // Bit 4 separates register transfers, with a three-bit operation code, from cdp, whose code
    // has four bits and starts one bit lower.
    case 'N': w.dec((op & 0x10) ? (op >> 21) & 7 : (op >> 20) & 0xF); break;
    case 'V':
        if ((op >> 5) & 7) {
            w.put(", ");
            w.dec((op >> 5) & 7);
        }
        break;
    // The offset counts words from the address plus 8. 0xEAFFFFFE holds -2, so -8 cancels the 8
    // and the branch targets itself.
    case 'o': dollarAddress(w, address + 8 + (signExtend(op & 0xFFFFFF, 24) << 2)); break;
    case 'q':
        w.put('$');
        w.hex(op & 0xFFFFFF, 6);
        break;
    case 'p':
        w.put((op & (1u << 22)) ? "spsr" : "cpsr");
        if (op & 0xF00000) {
            w.put('_');
            if (op & (1u << 19)) w.put('f');
            if (op & (1u << 18)) w.put('s');
            if (op & (1u << 17)) w.put('x');
            if (op & (1u << 16)) w.put('c');
        }
        break;
    case 'i': armOperand2(w, op); break;
    case 'a': armTransferAddress(w, op, address); break;
    case 'A': armCoprocessorAddress(w, op, address); break;
    case 'm': {
        const u32 mode = (op >> 23) & 3;
        if (((op >> 16) & 0xF) != 13)
            w.put(blockTransferSuffixes[mode]);
        else
            w.put((op & (1u << 20)) ? stackLoadSuffixes[mode] : stackStoreSuffixes[mode]);
        break;
    }
    case 'l':
        if (op & (1u << 21)) w.put('!');
        w.put(", {");
        registerList(w, op & 0xFFFF, 16);
        w.put('}');
        if (op & (1u << 22)) w.put('^');
        break;
    default:
        if (key == 0) f--; // a '%' at the end of a format
        break;
    }
}

// Appends describeCodeAddress's text for an address, with the given framing.
void symbolNote(LineWriter& w, u32 address, const char* before, const char* after) {
    const char* name = describeCodeAddress(address);
    // Without a name the framing is dropped too, so no empty brackets appear.
    if (!*name) return;
    w.put(before);
    w.put(name);
    w.put(after);
}

// Works like armDirective, except that digits here are bit positions, not four-bit groups. size is
// changed only by %A, which covers two halfwords.
void thumbDirective(LineWriter& w, const char*& f, u32 op, u32 address, int& size) {
    const char key = *f++;
    auto digit = [&]() -> int {
        const char d = *f;
        if (d < '0' || d > '9') return 0;
        f++;
        return d - '0';
    };
    // The pc base is rounded down to a word before the offset is added: 0x4801 at 0x08000102
    // refers to 0x08000108.
    const u32 literal = (address & ~3u) + 4 + (op & 0xFF) * 4;
    switch (key) {
    case 'r': w.put(armRegisterNames[(op >> digit()) & 7]); break;
    // The first digit locates the low three register bits, the second the bit that adds 8. In
    // 0x4770, "%h36" finds 6 and a set bit 6, so 14, printed as lr.
    case 'h': {
        const int d = digit();
        const int e = digit();
        w.put(armRegisterNames[((op >> d) & 7) + ((op >> e) & 1) * 8]);
        break;
    }
    case 'o': {
        // LSR and ASR encode a shift by 32 as 0, as the interpreter reads them.
        u32 amount = (op >> 6) & 0x1F;
        // The top five bits are 0 only for lsl, whose zero shift stays zero.
        if (amount == 0 && (op >> 11) != 0) amount = 32;
        w.put("#0x");
        w.hex(amount, 2);
        break;
    }
    case 'i':
        w.put("#0x");
        w.hexMin((op >> 6) & 7);
        break;
    case 'O':
        w.put("#0x");
        w.hexMin(op & 0xFF);
        break;
    case 'p':
        w.put("#0x");
        // Bit 12 marks a byte transfer, whose offset is in bytes; a word transfer's offset counts
        // words.
        w.hexMin((op & (1u << 12)) ? (op >> 6) & 0x1F : ((op >> 6) & 0x1F) * 4);
        break;
    case 'e':
        w.put("#0x");
        w.hexMin(((op >> 6) & 0x1F) * 2);
        break;
    case 'w':
        w.put("#0x");
        w.hexMin((op & 0xFF) * 4);
        break;
    case 's':
        // The offset is a sign bit and a seven-bit word count, not two's complement: 0xB084 gives
        // -0x10.
        if (op & 0x80) w.put('-');
        w.put("#0x");
        w.hexMin((op & 0x7F) * 4);
        break;
    case 'b':
        if (op & (1u << 10)) w.put('b');
        break;
    case 'B':
        if (op & (1u << 12)) w.put('b');
        break;
    case 'c': w.put(armConditionNames[(op >> 8) & 0xF]); break;
    case 'm':
        w.put('$');
        w.hex(op & 0xFF, 2);
        break;
    case 'l': registerList(w, op & 0xFF, 8); break;
    case 'I': dollarAddress(w, literal); break;
    case 'J': {
        const u32 value = pageMapReadWord(literal);
        dollarAddress(w, value);
        symbolNote(w, value, " ", "");
        break;
    }
    case 'K':
        dollarAddress(w, literal);
        symbolNote(w, literal, " ", "");
        break;
    // The offset counts halfwords from the address plus 4, so 0xD0FE, holding -2, branches to
    // itself.
    case 'W': dollarAddress(w, (address & ~1u) + 4 + (signExtend(op & 0xFF, 8) << 1)); break;
    case 'a': dollarAddress(w, address + 4 + (signExtend(op & 0x7FF, 11) << 1)); break;
    // A long branch is a pair: this halfword carries the upper 11 offset bits, the next one the
    // lower 11, in halfwords. 0xF000 followed by 0xF802 gives offset 4, so the target is the
    // address plus 8.
    case 'A': {
        const u32 second = pageMapReadHalf(address + 2);
        const u32 offset = signExtend(((op & 0x7FF) << 12) | ((second & 0x7FF) << 1), 23);
        const u32 target = address + 4 + offset;
        dollarAddress(w, target);
        symbolNote(w, target, " (", ")");
        // Makes the caller step over the second halfword, which would otherwise be listed again as
        // "blh".
        size = 4;
        break;
    }
    // The second half alone adds to a value already in lr, so only its offset can be shown, not a
    // target.
    case 'Z':
        w.put('$');
        w.hex((op & 0x7FF) * 2, 4);
        break;
    default:
        // Steps back onto the terminator; otherwise the caller's loop would read past the end of
        // the format.
        if (key == 0) f--;
        break;
    }
}

} // namespace

// Takes the family from the interpreter's own slot lookup, so both classify an opcode alike. The
// result indexes armOpcodeTable.
int armOpcodeRow(u32 opcode) {
    return findRow(armOpcodeTable, opcode, fam(armFamilyOfSlot(armSlotOf(opcode))));
}

int thumbOpcodeRow(u32 opcode) {
    return findRow(thumbOpcodeTable, opcode, fam(thumbFamilyOfSlot(thumbSlotOf(opcode))));
}

// Returns the instruction's length in bytes, which a caller adds to the address to reach the next
// line.
int disassembleArm(u32 address, char* text, size_t size) {
    LineWriter w(text, size);
    const u32 op = pageMapReadWord(address);
    w.hex(address, 8);
    w.put(' ');
    w.hex(op, 8);
    w.put(' ');
    // The loop has no step of its own: either branch must advance f, here for literal characters
    // and in armDirective for the rest.
    for (const char* f = armOpcodeTable[armOpcodeRow(op)].format; *f;) {
        if (*f != '%') {
            w.put(*f++);
            continue;
        }
        f++;
        armDirective(w, f, op, address);
    }
    return 4;
}

int disassembleThumb(u32 address, char* text, size_t size) {
    LineWriter w(text, size);
    const u32 op = pageMapReadHalf(address);
    // Starts as one halfword; thumbDirective raises it to 4 for a "bl" pair.
    int length = 2;
    w.hex(address, 8);
    w.put(' ');
    w.hex(op, 4);
    w.put(' ');
    for (const char* f = thumbOpcodeTable[thumbOpcodeRow(op)].format; *f;) {
        if (*f != '%') {
            w.put(*f++);
            continue;
        }
        f++;
        thumbDirective(w, f, op, address, length);
    }
    return length;
}
