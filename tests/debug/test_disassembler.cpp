/*
 * Checks the text and the instruction sizes that the ARM, Thumb and Game Boy disassemblers give.
 * The ARM fixture writes opcodes straight into the cartridge ROM buffer and compares the line for
 * their address with a hand-written one, while the Game Boy fixture points the global page map at
 * its own 64 KiB and puts it back afterwards. Another test holds the opcode tables against the
 * interpreter's own classification. The largest one disassembles a whole program and compares it
 * with objdump's listing, after both have been brought to a common form that hides differences of
 * spelling.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/arm_disassembler.h"
#include "debug/gb_disassembler.h"
#include "debug/tool_memory.h"
#include "gb/gb_memory_bus.h"
#include "gba/cpu/arm_decode.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"

namespace {

class ArmDisassembly : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        // Loads 1 KiB of zeros as the program; the tests then write their opcodes over it.
        loadProgram(std::vector<u8>(0x400, 0));
    }
    // Stores a word in little-endian order at the ROM offset of a bus address. The mask keeps 25
    // bits, the 32 MiB cartridge window, so 0x08000110 becomes offset 0x110.
    static void put32(u32 address, u32 value) {
        for (int i = 0; i < 4; i++)
            romBuffer[(address & 0x1FFFFFF) + i] = u8(value >> (8 * i));
    }
    // Stores only the low 16 bits of value; a Thumb branch pair therefore takes two calls.
    static void put16(u32 address, u32 value) {
        romBuffer[address & 0x1FFFFFF] = u8(value);
        romBuffer[(address & 0x1FFFFFF) + 1] = u8(value >> 8);
    }
    // Also checks the returned size, which is 4 for an ARM instruction. The buffer is copied into
    // the returned string before it goes out of scope.
    static std::string arm(u32 address) {
        char line[kDisasmLineSize];
        EXPECT_EQ(disassembleArm(address, line), 4);
        return line;
    }
    // The size is 2, or 4 when a branch-with-link pair was taken as one instruction; callers that
    // do not care pass nothing.
    static std::string thumb(u32 address, int* size = nullptr) {
        char line[kDisasmLineSize];
        const int n = disassembleThumb(address, line);
        if (size) *size = n;
        return line;
    }
};

// One opcode and its expected text, used for ARM and Thumb alike; the tests put the address and
// opcode columns in front, with eight opcode digits for ARM and four for Thumb.
struct Golden {
    u32 opcode;
    const char* text; // after the address and opcode columns
};

TEST_F(ArmDisassembly, ArmLinesMatchTheirRows) {
    const Golden cases[] = {
        {0xE1A00000, "mov r0, r0"},
        {0xE3A00C01, "mov r0, #0x100"}, // 1 rotated right by 24
        {0xE3500001, "cmps r0, #0x1"},  // compares always carry the s
        {0xF1A00000, "movnv r0, r0"},
        {0xE14F0000, "mrs r0, spsr_fsxc"},
        {0xE10F0000, "mrs r0, cpsr"},
        {0xE129F000, "msr cpsr_fc, r0"},
        {0xE1A00021, "mov r0, r1, lsr #0x20"},
        {0xE1A00061, "mov r0, r1, rrx"},
        {0xE1A01072, "mov r1, r2, ror r0"},
        {0xE5310004, "ldr r0, [r1, -#0x4]!"},
        {0xE4910004, "ldr r0, [r1], #0x4"},
        {0xE4B10004, "ldrt r0, [r1], #0x4"},
        {0xED932100, "[ ??? ]"}, // LDC has no row
        {0xED832100, "stc p1, r2, [r3]"},
        {0xE92D40F0, "stmfd sp!, {r4-r7,lr}"},
        {0xE8BD8030, "ldmfd sp!, {r4,r5,pc}"},
        {0xE8900005, "ldmia r0, {r0,r2}"},
        {0xEAFFFFFE, "b $08000000"},
        {0xEF000005, "swi $000005"},
        {0xE1D100B2, "ldrh r0, [r1, #0x2]"},
        {0xE11100D2, "ldrsb r0, [r1, -r2]"},
        {0xE0810392, "umull r0, r1, r2, r3"},
        {0xE1020091, "swp r0, r1, [r2]"},
        {0xE12FFF1E, "bx lr"},
        {0xEE010F10, "mcr p15, 0, r0, c1, c0"},
        {0xE7FFDEFE, "[ undefined ]"}, // the debugger's ARM breakpoint
    };
    for (const Golden& c : cases) {
        // Each case overwrites the same word, and the branch row depends on that address: its
        // offset field FFFFFE is -2 words, and as pc reads 8 ahead the target is 08000000 + 8 - 8.
        put32(0x08000000, c.opcode);
        char expected[80];
        std::snprintf(expected, sizeof expected, "08000000 %08x %s", c.opcode, c.text);
        EXPECT_EQ(arm(0x08000000), expected);
    }
}

// In ARM state pc reads as the instruction's address plus 8, so the load takes its word from
// 08000100 + 8 + 8 = 08000110, and the line shows both that address and the word.
TEST_F(ArmDisassembly, ArmLiteralLoadShowsTargetAndWord) {
    put32(0x08000100, 0xE59F0008); // ldr r0, [pc, #8]
    put32(0x08000110, 0xCAFEF00D);
    EXPECT_EQ(arm(0x08000100), "08000100 e59f0008 ldr r0, [$08000110] (=$cafef00d)");
}

TEST_F(ArmDisassembly, ThumbLinesMatchTheirRows) {
    // Immediate offsets are scaled by the access size: the field is 1 in both 0x8848 and 0x6848,
    // giving 2 for the halfword and 4 for the word. The two branches hold -2 halfwords, which
    // cancels the 4 that pc reads ahead, so they point at themselves.
    const Golden cases[] = {
        {0xB084, "add sp, -#0x10"},
        {0x4400, "add r0, r0"}, // a hi-register add of two low registers runs as ADD
        {0x4608, "mov r0, r1"},
        {0xB5F0, "push {r4-r7,lr}"},
        {0xBD00, "pop {pc}"},
        {0xB500, "push {lr}"},
        {0xBEBE, "bkpt #0xbe"},
        {0xDF05, "swi $05"},
        {0x0088, "lsl r0, r1, #0x02"},
        {0x081A, "lsr r2, r3, #0x20"}, // an amount of 0 shifts by 32
        {0x106C, "asr r4, r5, #0x01"},
        {0x4680, "mov r8, r0"},
        {0x8848, "ldrh r0, [r1, #0x2]"},
        {0x78C8, "ldrb r0, [r1, #0x3]"},
        {0x6848, "ldr r0, [r1, #0x4]"},
        {0x5688, "ldsb r0, [r1, r2]"},
        {0xD0FE, "beq $08000200"},
        {0xDE00, "[ ??? ]"}, // the interpreter's undefined condition 14
        {0xE7FE, "b $08000200"},
        {0xF802, "blh $0004"},
    };
    for (const Golden& c : cases) {
        put16(0x08000200, c.opcode);
        char expected[80];
        std::snprintf(expected, sizeof expected, "08000200 %04x %s", c.opcode, c.text);
        int size = 0;
        EXPECT_EQ(thumb(0x08000200, &size), expected);
        EXPECT_EQ(size, 2) << c.text;
    }
}

// The first half holds the upper part of the offset and the second the lower part in halfwords: 0
// and 2 give 4, and 08000100 + 4 + 4 is 08000108. Asked for at its own address, the second half
// has no first half to join and is shown as blh with its bare offset.
TEST_F(ArmDisassembly, ThumbBranchWithLinkPairIsOneLine) {
    put16(0x08000100, 0xF000);
    put16(0x08000102, 0xF802);
    int size = 0;
    EXPECT_EQ(thumb(0x08000100, &size), "08000100 f000 bl $08000108");
    EXPECT_EQ(size, 4);
    EXPECT_EQ(thumb(0x08000102, &size), "08000102 f802 blh $0004");
    EXPECT_EQ(size, 2);
    // A backward pair: the 23-bit offset is signed.
    put16(0x08000100, 0xF7FF);
    // The upper part 7FF counts as -1 and gives -0x1000, the lower part 7FE gives 0xFFC. Together
    // they are -4, which takes pc at 08000104 back to 08000100.
    put16(0x08000102, 0xFFFE);
    EXPECT_EQ(thumb(0x08000100), "08000100 f7ff bl $08000100");
}

// Here pc reads 08000106 and is rounded down to 08000104 before 4 is added, giving 08000108.
// Without the rounding the address would be 0800010a, in the middle of a word.
TEST_F(ArmDisassembly, ThumbLiteralLoadUsesTheAlignedPc) {
    put16(0x08000102, 0x4801); // ldr r0, [pc, #4] at an address that is not word-aligned
    put32(0x08000108, 0x12345678);
    EXPECT_EQ(thumb(0x08000102), "08000102 4801 ldr r0, [$08000108] (=$12345678)");
}

TEST_F(ArmDisassembly, LinesAreCutToTheBuffer) {
    put32(0x08000000, 0xE92D40F0);
    char line[16];
    // Filled with a visible character, so that a missing terminator would show in the comparison.
    std::memset(line, 'x', sizeof line);
    disassembleArm(0x08000000, line, sizeof line);
    // Fifteen characters and the terminator fill the 16 bytes, cutting the line inside the opcode
    // column.
    EXPECT_STREQ(line, "08000000 e92d40");
    put16(0x08000000, 0xB5F0);
    // A size of 1 leaves room for the terminator alone.
    disassembleThumb(0x08000000, line, 1);
    EXPECT_STREQ(line, "");
}

// Only the address column and the size are checked, as the value read from such an address is not
// what this test is about. The 2 for Thumb means that the value must not pass for the first half
// of a branch pair.
TEST_F(ArmDisassembly, UnmappedAddressesReadWithoutHarm) {
    char line[kDisasmLineSize];
    EXPECT_EQ(disassembleArm(0xF0000000, line), 4);
    EXPECT_EQ(std::strncmp(line, "f0000000 ", 9), 0);
    EXPECT_EQ(disassembleThumb(0x10000000, line), 2);
}

// The rows chosen with the interpreter's families agree with a plain table search for
// every opcode where the two classifications agree; where they differ, the listing says
// what the interpreter does (an undefined opcode is not shown as an instruction).
TEST(DisassemblerTables, RowsFollowTheInterpreterFamilies) {
    // A slot is the top 10 bits of a Thumb opcode and low the other 6, so the two loops go through
    // all 65536 opcodes.
    for (u32 slot = 0; slot < 1024; slot++) {
        for (u32 low = 0; low < 64; low++) {
            const u32 op = (slot << 6) | low;
            const int row = thumbOpcodeRow(op);
            const DisasmOpcodeEntry& e = thumbOpcodeTable[row];
            // Whichever way the row was found, its own mask and value must fit the opcode.
            ASSERT_EQ(op & e.mask, e.value) << std::hex << op;
            const ThumbFamily f = thumbFamilyOfSlot(int(slot));
            // The families field is a bit set with one bit for each interpreter family the row may
            // stand for. An opcode the interpreter leaves undefined has to land on a row with no
            // bit set.
            if (f == ThumbFamily::Undefined) {
                EXPECT_EQ(e.families, 0u) << std::hex << op << " " << e.format;
            } else {
                EXPECT_NE(e.families & (1u << unsigned(f)), 0u)
                    << std::hex << op << " " << e.format;
            }
        }
    }
    // The 32-bit ARM opcodes are too many to go through, so a generator with wrapping arithmetic
    // picks 200000 of them. The fixed seed makes a failure repeatable.
    u32 seed = 12345;
    for (int i = 0; i < 200000; i++) {
        seed = seed * 1664525u + 1013904223u;
        const u32 op = seed;
        const DisasmOpcodeEntry& e = armOpcodeTable[armOpcodeRow(op)];
        ASSERT_EQ(op & e.mask, e.value) << std::hex << op;
        const ArmFamily f = armFamilyOfSlot(armSlotOf(op));
        // A row with no family bits claims no family, so only its mask and value are checked.
        if (e.families) {
            EXPECT_NE(e.families & (1u << unsigned(f)), 0u) << std::hex << op;
        }
    }
}

// ---- The tool chain's own listing ----------------------------------------------------

// Brings a line of either listing to one form: lower case, numbers as values, register
// lists as sets, the tool chain's unified names as the listing's older ones.
struct Canonical {
    std::string mnemonic;
    std::vector<std::string> operands;
    // Joins the parts with spaces so that one string comparison shows the whole instruction on
    // failure. For example "ldr r0, [r1, #0x4]" comes out as "ldr r0 [ r1 #4 ]".
    std::string text() const {
        std::string s = mnemonic;
        for (const std::string& o : operands)
            s += " " + o;
        return s;
    }
};

// Used for register lists only; a register outside braces keeps its text. Both names of 13, 14 and
// 15 map to one number, so either spelling gives the same list. A name not in the map makes at()
// throw and fails the test.
const std::map<std::string, int> registerNumbers = {
    {"r0", 0},   {"r1", 1},  {"r2", 2},   {"r3", 3},   {"r4", 4},   {"r5", 5},   {"r6", 6},
    {"r7", 7},   {"r8", 8},  {"r9", 9},   {"r10", 10}, {"r11", 11}, {"r12", 12}, {"sp", 13},
    {"r13", 13}, {"lr", 14}, {"r14", 14}, {"pc", 15},  {"r15", 15}};

// Splits operands; bareHex reads numbers without a prefix as hexadecimal (branch targets
// in the tool chain's listing).
std::vector<std::string> tokens(const std::string& text, bool bareHex) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\t') {
            i++;
        } else if (c == '{') {
            const size_t close = text.find('}', i);
            std::string list = text.substr(i + 1, close - i - 1);
            // Ranges and single registers end up in one bit mask, so the way a list is written
            // does not matter: {r4-r7,lr} sets bits 4 to 7 and 14 and becomes "{16624}".
            u32 mask = 0;
            std::stringstream ss(list);
            std::string item;
            while (std::getline(ss, item, ',')) {
                item.erase(0, item.find_first_not_of(' '));
                item.erase(item.find_last_not_of(' ') + 1);
                const size_t dash = item.find('-');
                if (dash == std::string::npos) {
                    mask |= 1u << registerNumbers.at(item);
                } else {
                    const int a = registerNumbers.at(item.substr(0, dash));
                    const int b = registerNumbers.at(item.substr(dash + 1));
                    for (int r = a; r <= b; r++)
                        mask |= 1u << r;
                }
            }
            out.push_back("{" + std::to_string(mask) + "}");
            i = close + 1;
        } else if (std::strchr("[]!^", c)) {
            out.push_back(std::string(1, c));
            i++;
        } else if (c == '#' || c == '$' || c == '-' || std::isdigit(u8(c))) {
            // The prefixes may come in any order and number, as in "-#0x10". A $ switches to
            // hexadecimal and a # to decimal, whatever bareHex says, and a 0x after them makes it
            // hexadecimal again.
            bool negative = false, hex = bareHex;
            size_t j = i;
            while (j < text.size() && std::strchr("#$-", text[j])) {
                if (text[j] == '-') negative = true;
                if (text[j] == '$') hex = true;
                if (text[j] == '#') hex = false;
                j++;
            }
            // A letter straight after the prefixes means a subtracted index register: "-r2" stays
            // "-r2" and is not read as a number.
            if (j < text.size() && std::isalpha(u8(text[j]))) { // a negative register
                size_t k = j;
                while (k < text.size() && std::isalnum(u8(text[k])))
                    k++;
                out.push_back("-" + text.substr(j, k - j));
                i = k;
                continue;
            }
            if (text.compare(j, 2, "0x") == 0) {
                hex = true;
                j += 2;
            }
            size_t k = j;
            while (k < text.size() && std::isxdigit(u8(text[k])))
                k++;
            u32 value = u32(std::stoul(text.substr(j, k - j), nullptr, hex ? 16 : 10));
            // Negated modulo 2^32, so "-#0x10" and "#-16" both become "#4294967280".
            if (negative) value = 0u - value;
            out.push_back("#" + std::to_string(value));
            i = k;
        } else {
            size_t k = i;
            while (k < text.size() && (std::isalnum(u8(text[k])) || text[k] == '_'))
                k++;
            // A character that no branch knows becomes a token of its own; without this step i
            // would not move and the loop would not end.
            if (k == i) k++;
            out.push_back(text.substr(i, k - i));
            i = k;
        }
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(u8(c)));
    return s;
}

// Takes conditional branches by their shape, a b and two more letters as in "beq", and leaves out
// the other names of that shape. The answer decides whether bare numbers are read as hexadecimal.
bool isBranch(const std::string& m) {
    return m == "b" || m == "bl" || (m.size() == 3 && m[0] == 'b' && m != "bic" && m != "bkp");
}

// The tool chain's line: mnemonic, operands, and its comment.
Canonical fromToolchain(std::string mnemonic, std::string operands, std::string comment,
                        bool thumb) {
    mnemonic = lower(mnemonic);
    operands = lower(operands);
    // Drops a width suffix, so "b.n" becomes "b".
    if (const size_t dot = mnemonic.find('.'); dot != std::string::npos) mnemonic.resize(dot);
    if (mnemonic == "nop") { // "nop @ (mov r0, r0)"
        const size_t open = comment.find('('), close = comment.find(')');
        const std::string real = comment.substr(open + 1, close - open - 1);
        const size_t space = real.find(' ');
        mnemonic = real.substr(0, space);
        operands = real.substr(space + 1);
    }
    if (mnemonic == "svc") mnemonic = "swi";
    // In ARM state the listing shows these as block transfers with sp written back, while in Thumb
    // state push and pop are its own names too.
    if (!thumb && (mnemonic == "push" || mnemonic == "pop")) {
        operands = "sp!, " + operands;
        mnemonic = mnemonic == "push" ? "stmfd" : "ldmfd";
    }
    // Without a suffix the mode is increment after, which the listing spells out.
    if (mnemonic == "ldm" || mnemonic == "stm") mnemonic += "ia";
    // The unified names mark flag-setting Thumb instructions with an s that the listing does not
    // print. ARM lines keep theirs, because there the s is a real choice in the opcode.
    if (thumb) {
        static const char* const flagSetting[] = {"lsls", "lsrs", "asrs", "adds", "subs",
                                                  "movs", "ands", "eors", "adcs", "sbcs",
                                                  "rors", "orrs", "bics", "mvns"};
        for (const char* m : flagSetting)
            if (mnemonic == m) mnemonic.pop_back();
    }
    // A literal load: "[pc, #n]" with the target in the comment.
    if (const size_t pc = operands.find("[pc"); pc != std::string::npos) {
        // The first run of hexadecimal digits in the comment is the target address. Written with a
        // $, it compares by value with the listing's, so leading zeros make no difference.
        size_t at = comment.find_first_of("0123456789abcdef");
        const std::string target =
            comment.substr(at, comment.find_first_not_of("0123456789abcdef", at) - at);
        operands = operands.substr(0, pc) + "[$" + target + "]";
    }
    if (!thumb && (mnemonic == "lsl" || mnemonic == "lsr" || mnemonic == "asr" ||
                   mnemonic == "ror")) { // unified shifts are moves
        // Puts the shift behind the second operand: "lsr r0, r1, #32" becomes "mov r0, r1, lsr
        // #32".
        const size_t first = operands.find(',');
        const size_t second = operands.find(',', first + 1);
        operands = operands.substr(0, second) + ", " + mnemonic + operands.substr(second + 1);
        mnemonic = "mov";
    }
    return {mnemonic, tokens(operands, isBranch(mnemonic))};
}

// Reduces a line of our own to the same form. The address takes 8 digits and a space, so the
// search from column 9 finds the end of the opcode, be it four or eight digits long.
Canonical fromListing(const std::string& line) {
    std::string text = line.substr(line.find(' ', 9) + 1); // past address and opcode
    // Cuts the loaded word shown after a literal load, such as " (=$cafef00d)", as the other
    // listing's form has no such part.
    if (const size_t note = text.find(" ("); note != std::string::npos) text.resize(note);
    const size_t space = text.find(' ');
    std::string mnemonic = text.substr(0, space);
    const std::string operands = space == std::string::npos ? "" : text.substr(space + 1);
    // The listing always prints the s on compares and the tool chain does not.
    if (mnemonic == "cmps" || mnemonic == "cmns" || mnemonic == "tsts" || mnemonic == "teqs")
        mnemonic.pop_back();
    // Turns the older Thumb names into the tool chain's: "ldsb" becomes "ldrsb".
    if (mnemonic == "ldsb" || mnemonic == "ldsh") mnemonic.insert(2, "r");
    return {mnemonic, tokens(operands, false)};
}

TEST_F(ArmDisassembly, WholeProgramMatchesTheToolchainListing) {
    const std::string elf = std::string(ZUB_DEBUG_ELFS) + "/zub_debug_disasm_mix.elf";
    // Our side reads this image while objdump reads the ELF file, so the two must hold the same
    // program at the same addresses.
    loadProgram(readFile(std::string(ZUB_DEBUG_PROGRAMS) + "/disasm_mix.gba"));
    // The option makes objdump write r10, r11 and r12 as numbers and not as sl, fp and ip, which
    // registerNumbers does not know.
    const std::string command =
        std::string(ZUB_ARM_OBJDUMP) + " -d -M reg-names-std " + elf + " 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    char raw[512];
    int compared = 0, thumbLines = 0;
    while (std::fgets(raw, sizeof raw, p)) {
        std::string line(raw);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // " 8000000:\te1a00000 \tnop\t\t\t@ (mov r0, r0)"
        const size_t colon = line.find(":\t");
        // Instruction lines are indented and have a colon and a tab after the address; headings,
        // labels and blank lines fail one of the two tests.
        if (colon == std::string::npos || line.compare(0, 1, " ") != 0) continue;
        std::vector<std::string> fields;
        std::stringstream ss(line.substr(colon + 2));
        std::string field;
        while (std::getline(ss, field, '\t'))
            fields.push_back(field);
        // Names that start with a dot are data directives such as .word, which have no instruction
        // to compare.
        if (fields.size() < 2 || fields[1].empty() || fields[1][0] == '.') continue;
        const u32 address = u32(std::stoul(line.substr(0, colon), nullptr, 16));
        std::string opcode = fields[0];
        opcode.erase(opcode.find_last_not_of(' ') + 1);
        // An ARM opcode is printed as eight digits. A Thumb one has four, or nine characters when
        // a pair is printed as two groups with a space between.
        const bool thumb = opcode.size() != 8;
        std::string operands = fields.size() > 2 ? fields[2] : "";
        std::string comment;
        for (size_t i = 3; i < fields.size(); i++)
            comment += fields[i];
        // The comment may share a field with the operands, so it is split off here and put before
        // any later fields.
        if (const size_t at = operands.find('@'); at != std::string::npos) {
            comment = operands.substr(at) + comment;
            operands.resize(at);
        }
        operands.erase(operands.find_last_not_of(' ') + 1);
        // Drops the symbol after a branch target and leaves the bare address.
        if (const size_t angle = operands.find(" <"); angle != std::string::npos)
            operands.resize(angle);
        const Canonical expected = fromToolchain(fields[1], operands, comment, thumb);
        char ours[kDisasmLineSize];
        if (thumb) {
            disassembleThumb(address, ours);
            thumbLines++;
        } else {
            disassembleArm(address, ours);
        }
        EXPECT_EQ(fromListing(ours).text(), expected.text()) << line << "\n  ours: " << ours;
        compared++;
    }
    pclose(p);
    // popen succeeds as soon as the shell starts, even if objdump does not run, and the loop would
    // then compare nothing. These lower limits turn that into a failure.
    EXPECT_GT(compared, 110);
    EXPECT_GT(thumbLines, 60);
}

// ---- Game Boy ------------------------------------------------------------------------

class GbDisassembly : public ::testing::Test {
protected:
    // The page map is global, so its 16 pointers are saved here and restored in TearDown for the
    // tests that follow. Each pointer covers 4 KiB, and together they make memory one flat address
    // space.
    void SetUp() override {
        std::memcpy(savedPages, gbPageMap, sizeof savedPages);
        memory.assign(0x10000, 0);
        for (int i = 0; i < 16; i++)
            gbPageMap[i] = memory.data() + i * 0x1000;
    }
    void TearDown() override { std::memcpy(gbPageMap, savedPages, sizeof savedPages); }
    // The 16-bit address wraps, so bytes placed past 0xFFFF continue at 0.
    void place(u16 address, std::initializer_list<u8> bytes) {
        for (u8 b : bytes)
            memory[address++] = b;
    }
    static std::string line(u16 address, int* length) {
        char text[kGbDisasmLineSize];
        *length = disassembleGb(text, address);
        return text;
    }
    std::vector<u8> memory;
    u8* savedPages[16];
};

TEST_F(GbDisassembly, LinesMatchTheirRows) {
    struct Case {
        u16 address;
        std::vector<u8> bytes;
        const char* text;
        int length;
    };
    // Relative jumps count from the end of the instruction: FE is -2, and 0202 - 2 gives 0200,
    // while 05 gives 0207. Word operands are stored low byte first, so 34 12 reads as 1234h.
    const Case cases[] = {
        {0x0150, {0x01, 0x34, 0x12}, "0150 013412 LD BC,1234h", 3},
        {0x0200, {0x18, 0xFE}, "0200 18FE   JR 0200h", 2},
        {0x0200, {0x20, 0x05}, "0200 2005   JR NZ,0207h", 2},
        {0x0300, {0xF8, 0x05}, "0300 F805   LD HL,SP+5", 2},
        {0x0300, {0xE8, 0xFB}, "0300 E8FB   ADD SP,-5", 2},
        {0x0300, {0xF8, 0x00}, "0300 F800   LD HL,SP+0", 2},
        {0x0300, {0xFF}, "0300 FF     RST 38", 1},
        {0x0300, {0xC7}, "0300 C7     RST 00", 1},
        {0x0300, {0xE0, 0x44}, "0300 E044   LD (FF44h),A", 2},
        {0x0300, {0xCB, 0x7C}, "0300 CB7C   BIT 7,H", 2},
        {0x0300, {0xCB, 0x36}, "0300 CB36   SWAP (HL)", 2},
        {0x0300, {0xD3, 0x99}, "0300 D399   DB 99h", 2},
        {0x0300, {0xF5}, "0300 F5     PUSH AF", 1},
        {0x0300, {0xC2, 0x00, 0x40}, "0300 C20040 JP NZ,4000h", 3},
        {0x0300, {0x46}, "0300 46     LD B,(HL)", 1},
        {0x0300, {0x3A}, "0300 3A     LDD A,(HL)", 1},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that no bytes of an earlier one are left behind the new opcode.
        std::fill(memory.begin(), memory.end(), 0);
        u16 a = c.address;
        for (u8 b : c.bytes)
            memory[a++] = b;
        int length = 0;
        EXPECT_EQ(line(c.address, &length), c.text);
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST_F(GbDisassembly, EchoAreaEmptyPagesAndWrapping) {
    place(0xC010, {0x3E, 0x42}); // LD A,42h in work RAM, seen through the echo area
    int length = 0;
    EXPECT_EQ(line(0xE010, &length), "e010 3E42   LD A,42h");
    // An unmapped page reads 0 and is never written.
    gbPageMap[0x4] = nullptr;
    EXPECT_EQ(line(0x4000, &length), "4000 00     NOP");
    EXPECT_EQ(gbToolReadByte(0x4FFF), 0);
    gbToolWriteByte(0x4FFF, 0x55);
    EXPECT_EQ(gbToolReadByte(0x4FFF), 0);
    // The echo area lies 0x2000 above work RAM, so E123 stands for C123.
    gbToolWriteByte(0xE123, 0x66); // lands in work RAM
    EXPECT_EQ(memory[0xC123], 0x66);
    // Operands past 0xFFFF come from the bottom of the address space.
    place(0xFFFF, {0xC3});
    place(0x0000, {0x34, 0x12});
    // The opcode is the last byte of the address space, and its operands are fetched from 0000 and
    // 0001.
    EXPECT_EQ(line(0xFFFF, &length), "ffff C33412 JP 1234h");
    EXPECT_EQ(length, 3);
}

TEST_F(GbDisassembly, EveryOpcodeGivesABoundedLine) {
    for (int op = 0; op < 256; op++)
        for (int next = 0; next < 256; next += 51) {
            place(0x8000, {u8(op), u8(next), 0x12});
            char text[kGbDisasmLineSize];
            const int length = disassembleGb(text, 0x8000);
            EXPECT_GE(length, 1);
            EXPECT_LE(length, 3);
            EXPECT_LT(std::strlen(text), kGbDisasmLineSize);
            char small[8];
            disassembleGb(small, 0x8000, sizeof small);
            // A full line is longer than 7 characters, so the cut one must fill the small buffer
            // exactly, with its terminator in the eighth byte.
            EXPECT_EQ(std::strlen(small), 7u);
        }
}

} // namespace
