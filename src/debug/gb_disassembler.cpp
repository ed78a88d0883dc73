/*
 * Turns the bytes of one Game Boy instruction into a line of text by table lookup. The opcode
 * picks the first row whose masked bits match, and that row's format string is then walked
 * character by character: plain characters are copied, while a percent code prints operand bytes
 * or a field cut out of the opcode. Operand codes also advance the length, which tells the caller
 * where the next instruction starts. The raw bytes are filled in last, once that length is known.
 */
#include "debug/gb_disassembler.h"

#include "debug/line_writer.h"
#include "debug/tool_memory.h"

namespace {

// The name tables are indexed by bit fields of the opcode, so their order is the processor's
// encoding and must not change.
const char* const gbConditionNames[4] = {"NZ", "Z", "NC", "C"};
const char* const gbRegisterNames[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
const char* const gbPairNames[4] = {"BC", "DE", "HL", "SP"};
// PUSH and POP encode AF where the other pair instructions encode SP, hence a second table.
const char* const gbStackPairNames[4] = {"BC", "DE", "HL", "AF"};

} // namespace

// HALT must stand before LD %r3,%r0, since 0x76 & 0xC0 is 0x40 and would match that row too. The
// digit after r, R, t or c is the lowest bit of the field to print. The zero mask of the last row
// matches any opcode, so that row has to stay last.
const GbDisasmPattern gbOpcodePatterns[kGbOpcodeRows] = {
    {0xFF, 0x00, "NOP"},
    {0xCF, 0x01, "LD %R4,%W"},
    {0xFF, 0x02, "LD (BC),A"},
    {0xCF, 0x03, "INC %R4"},
    {0xC7, 0x04, "INC %r3"},
    {0xC7, 0x05, "DEC %r3"},
    {0xC7, 0x06, "LD %r3,%B"},
    {0xFF, 0x07, "RLCA"},
    {0xFF, 0x08, "LD (%W),SP"},
    {0xCF, 0x09, "ADD HL,%R4"},
    {0xFF, 0x0A, "LD A,(BC)"},
    {0xCF, 0x0B, "DEC %R4"},
    {0xFF, 0x0F, "RRCA"},
    {0xFF, 0x10, "STOP"},
    {0xFF, 0x12, "LD (DE),A"},
    {0xFF, 0x17, "RLA"},
    {0xFF, 0x18, "JR %d"},
    {0xFF, 0x1A, "LD A,(DE)"},
    {0xFF, 0x1F, "RRA"},
    {0xE7, 0x20, "JR %c3,%d"},
    {0xFF, 0x22, "LDI (HL),A"},
    {0xFF, 0x27, "DAA"},
    {0xFF, 0x2A, "LDI A,(HL)"},
    {0xFF, 0x2F, "CPL"},
    {0xFF, 0x32, "LDD (HL),A"},
    {0xFF, 0x37, "SCF"},
    {0xFF, 0x3A, "LDD A,(HL)"},
    {0xFF, 0x3F, "CCF"},
    {0xFF, 0x76, "HALT"},
    {0xC0, 0x40, "LD %r3,%r0"},
    {0xF8, 0x80, "ADD A,%r0"},
    {0xF8, 0x88, "ADC A,%r0"},
    {0xF8, 0x90, "SUB %r0"},
    {0xF8, 0x98, "SBC A,%r0"},
    {0xF8, 0xA0, "AND %r0"},
    {0xF8, 0xA8, "XOR %r0"},
    {0xF8, 0xB0, "OR %r0"},
    {0xF8, 0xB8, "CP %r0"},
    {0xE7, 0xC0, "RET %c3"},
    {0xCF, 0xC1, "POP %t4"},
    {0xE7, 0xC2, "JP %c3,%W"},
    {0xFF, 0xC3, "JP %W"},
    {0xE7, 0xC4, "CALL %c3,%W"},
    {0xCF, 0xC5, "PUSH %t4"},
    {0xFF, 0xC6, "ADD A,%B"},
    {0xC7, 0xC7, "RST %P"},
    {0xFF, 0xC9, "RET"},
    {0xFF, 0xCD, "CALL %W"},
    {0xFF, 0xCE, "ADC %B"},
    {0xFF, 0xD6, "SUB %B"},
    {0xFF, 0xD9, "RETI"},
    {0xFF, 0xDE, "SBC %B"},
    {0xFF, 0xE0, "LD (FF%B),A"},
    {0xFF, 0xE2, "LD (FF00h+C),A"},
    {0xFF, 0xE6, "AND %B"},
    {0xFF, 0xE8, "ADD SP,%D"},
    {0xFF, 0xE9, "LD PC,HL"},
    {0xFF, 0xEA, "LD (%W),A"},
    {0xFF, 0xEE, "XOR %B"},
    {0xFF, 0xF0, "LD A,(FF%B)"},
    {0xFF, 0xF2, "LD A,(FF00h+C)"},
    {0xFF, 0xF3, "DI"},
    {0xFF, 0xF6, "OR %B"},
    {0xFF, 0xF8, "LD HL,SP%D"},
    {0xFF, 0xF9, "LD SP,HL"},
    {0xFF, 0xFA, "LD A,(%W)"},
    {0xFF, 0xFB, "EI"},
    {0xFF, 0xFE, "CP %B"},
    {0x00, 0x00, "DB %B"},
};

const GbDisasmPattern gbCbOpcodePatterns[kGbCbOpcodeRows] = {
    {0xF8, 0x00, "RLC %r0"},    {0xF8, 0x08, "RRC %r0"},    {0xF8, 0x10, "RL %r0"},
    {0xF8, 0x18, "RR %r0"},     {0xF8, 0x20, "SLA %r0"},    {0xF8, 0x28, "SRA %r0"},
    {0xF8, 0x30, "SWAP %r0"},   {0xF8, 0x38, "SRL %r0"},    {0xC0, 0x40, "BIT %b,%r0"},
    {0xC0, 0x80, "RES %b,%r0"}, {0xC0, 0xC0, "SET %b,%r0"}, {0x00, 0x00, "DB CBh,%B"},
};

namespace {

// For example 0x3E & 0xC7 is 0x06, which selects "LD %r3,%B".
template <int N> const char* findFormat(const GbDisasmPattern (&table)[N], u8 opcode) {
    for (const GbDisasmPattern& p : table)
        if ((opcode & p.mask) == p.value) return p.format;
    return table[N - 1].format;
}

} // namespace

int disassembleGb(char* text, u16 address, size_t size) {
    LineWriter w(text, size);
    w.hex(address, 4);
    // The eight blanks put the mnemonic at column 12; up to three instruction bytes later fill
    // columns 5 to 10.
    w.put("        ");
    u8 opcode = gbToolReadByte(address);
    // Operand addresses wrap at 16 bits, as the processor's own fetches do.
    u16 operand = u16(address + 1);
    int length = 1;
    const char* format;
    if (opcode == 0xCB) {
        // The byte after the prefix becomes the opcode, so the field codes below decode that one
        // and not 0xCB.
        opcode = gbToolReadByte(u16(address + 1));
        operand = u16(address + 2);
        length = 2;
        format = findFormat(gbCbOpcodePatterns, opcode);
    } else {
        format = findFormat(gbOpcodePatterns, opcode);
    }
    for (const char* f = format; *f;) {
        if (*f != '%') {
            w.put(*f++);
            continue;
        }
        f++;
        const char key = *f ? *f++ : 0;
        // Reads the shift from the format: for 0x21, %R4 gives (0x21 >> 4) & 3 = 2, which is HL.
        // The width keeps the index inside the name table.
        auto field = [&](int width) -> u32 {
            const char d = *f;
            if (d < '0' || d > '9') return 0;
            f++;
            return (opcode >> (d - '0')) & ((1u << width) - 1);
        };
        switch (key) {
        case 'B':
            w.hex(gbToolReadByte(operand), 2, true);
            w.put('h');
            operand++;
            length++;
            break;
        case 'W':
            // The low byte comes first: 50 01 prints as 0150h.
            w.hex(u32(gbToolReadByte(operand)) | u32(gbToolReadByte(u16(operand + 1))) << 8, 4,
                  true);
            w.put('h');
            operand += 2;
            length += 2;
            break;
        case 'd': {
            const s8 offset = s8(gbToolReadByte(operand));
            // Relative to the following instruction: 18 FE at 0x0150 gives 0x0152 - 2 = 0x0150, a
            // jump to itself.
            w.hex(u16(operand + 1 + offset), 4, true);
            w.put('h');
            operand++;
            length++;
            break;
        }
        case 'D': {
            const s8 offset = s8(gbToolReadByte(operand));
            if (offset >= 0) w.put('+');
            w.dec(offset);
            length++;
            break;
        }
        case 'P': w.hex(opcode & 0x38, 2, true); break;
        case 'b': w.dec((opcode >> 3) & 7); break;
        case 'r': w.put(gbRegisterNames[field(3)]); break;
        case 'R': w.put(gbPairNames[field(2)]); break;
        case 't': w.put(gbStackPairNames[field(2)]); break;
        case 'c': w.put(gbConditionNames[field(2)]); break;
        default: break;
        }
    }
    // The instruction's bytes go into columns 5 onwards, over the blanks.
    for (int i = 0; i < length && 5 + 2 * i + 1 < int(w.used); i++) {
        // The loop condition admits a byte only if both its digits land on text already written,
        // so a short buffer is not overrun.
        const u8 byte = gbToolReadByte(u16(address + i));
        const char* digits = "0123456789ABCDEF";
        text[5 + 2 * i] = digits[byte >> 4];
        text[6 + 2 * i] = digits[byte & 0xF];
    }
    return length;
}
