// The Game Boy processor: opcode timing tables and the instruction interpreter.

#include "gb/gb_cpu.h"

#include <array>

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"

u16 gbCpuAF = 0x01B0; // saved in states
u16 gbCpuBC = 0x0013; // saved in states
u16 gbCpuDE = 0x00D8; // saved in states
u16 gbCpuHL = 0x014D; // saved in states
u16 gbCpuSP = 0xFFFE; // saved in states
u16 gbCpuPC = 0x0100; // saved in states
u16 gbCpuState = 0;   // saved in states

// clang-format off
const u8 gbOpcodeCycles[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    1, 3, 2, 2, 1, 1, 2, 1, 5, 2, 2, 2, 1, 1, 2, 1, // 0x00
    1, 3, 2, 2, 1, 1, 2, 1, 3, 2, 2, 2, 1, 1, 2, 1, // 0x10
    2, 3, 2, 2, 1, 1, 2, 1, 2, 2, 2, 2, 1, 1, 2, 1, // 0x20
    2, 3, 2, 2, 3, 3, 3, 1, 2, 2, 2, 2, 1, 1, 2, 1, // 0x30
    1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, // 0x40
    1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, // 0x50
    1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, // 0x60
    2, 2, 2, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 2, 1, // 0x70
    1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, // 0x80
    1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, // 0x90
    1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, // 0xA0
    1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, // 0xB0
    2, 3, 3, 4, 3, 4, 2, 4, 2, 4, 3, 2, 3, 6, 2, 4, // 0xC0
    2, 3, 3, 1, 3, 4, 2, 4, 2, 4, 3, 1, 3, 1, 2, 4, // 0xD0
    3, 3, 2, 1, 1, 4, 2, 4, 4, 1, 4, 1, 1, 1, 2, 4, // 0xE0
    3, 3, 2, 1, 1, 4, 2, 4, 3, 2, 4, 1, 0, 1, 2, 4, // 0xF0
};
// clang-format on

namespace {

constexpr std::array<u8, 256> makeCbCycles() {
    std::array<u8, 256> t{};
    for (int op = 0; op < 256; op++) {
        const bool memory = (op & 7) == 6;
        const bool isBit = (op >> 6) == 1;
        t[op] = !memory ? 2 : (isBit ? 3 : 4);
    }
    return t;
}

constexpr std::array<u16, 2048> makeDaaTable() {
    std::array<u16, 2048> t{};
    for (int index = 0; index < 2048; index++) {
        const int a = index & 0xFF;
        const int f = (index >> 4) & 0x70;
        int result = a;
        int flags = f & kGbFlagN;
        if (!(f & kGbFlagN)) {
            if ((f & kGbFlagC) || a > 0x99) {
                result += 0x60;
                flags |= kGbFlagC;
            }
            if ((f & kGbFlagH) || (a & 0x0F) > 9) result += 0x06;
        } else {
            if (f & kGbFlagC) {
                result -= 0x60;
                flags |= kGbFlagC;
            }
            if (f & kGbFlagH) result -= 0x06;
        }
        result &= 0xFF;
        if (result == 0) flags |= kGbFlagZ;
        t[index] = u16((result << 8) | flags);
    }
    return t;
}

// ---- Register access -----------------------------------------------------------------

inline u8 regA() {
    return u8(gbCpuAF >> 8);
}
inline u8 regF() {
    return u8(gbCpuAF);
}
inline void setA(u8 v) {
    gbCpuAF = u16((v << 8) | (gbCpuAF & 0xFF));
}
inline void setF(u8 v) {
    gbCpuAF = u16((gbCpuAF & 0xFF00) | (v & 0xF0));
}
inline void setAF(u8 a, u8 f) {
    gbCpuAF = u16((a << 8) | (f & 0xF0));
}

// 8-bit operand index of the usual encoding: B C D E H L (HL) A.
u8 readR8(int index) {
    switch (index) {
    case 0: return u8(gbCpuBC >> 8);
    case 1: return u8(gbCpuBC);
    case 2: return u8(gbCpuDE >> 8);
    case 3: return u8(gbCpuDE);
    case 4: return u8(gbCpuHL >> 8);
    case 5: return u8(gbCpuHL);
    case 6: return gbReadByteHooked(gbCpuHL);
    default: return regA();
    }
}

void writeR8(int index, u8 v) {
    switch (index) {
    case 0: gbCpuBC = u16((v << 8) | (gbCpuBC & 0xFF)); break;
    case 1: gbCpuBC = u16((gbCpuBC & 0xFF00) | v); break;
    case 2: gbCpuDE = u16((v << 8) | (gbCpuDE & 0xFF)); break;
    case 3: gbCpuDE = u16((gbCpuDE & 0xFF00) | v); break;
    case 4: gbCpuHL = u16((v << 8) | (gbCpuHL & 0xFF)); break;
    case 5: gbCpuHL = u16((gbCpuHL & 0xFF00) | v); break;
    case 6: gbWriteByteHooked(gbCpuHL, v); break;
    default: setA(v); break;
    }
}

// Register pairs BC DE HL SP (the 16-bit load, increment and add encodings).
u16& pairSp(int index) {
    switch (index) {
    case 0: return gbCpuBC;
    case 1: return gbCpuDE;
    case 2: return gbCpuHL;
    default: return gbCpuSP;
    }
}

// Register pairs BC DE HL AF (PUSH and POP).
u16& pairAf(int index) {
    switch (index) {
    case 0: return gbCpuBC;
    case 1: return gbCpuDE;
    case 2: return gbCpuHL;
    default: return gbCpuAF;
    }
}

inline u8 fetch8() {
    return gbFetchByte(gbCpuPC++);
}

inline u16 fetch16() {
    const u8 low = gbFetchByte(gbCpuPC++);
    const u8 high = gbFetchByte(gbCpuPC++);
    return u16(low | (high << 8));
}

inline void push16(u16 v) {
    gbCpuSP--;
    gbWriteByteHooked(gbCpuSP, u8(v >> 8));
    gbCpuSP--;
    gbWriteByteHooked(gbCpuSP, u8(v));
}

inline u16 pop16() {
    const u8 low = gbReadByteHooked(gbCpuSP++);
    const u8 high = gbReadByteHooked(gbCpuSP++);
    return u16(low | (high << 8));
}

// Condition of the NZ Z NC C encodings.
inline bool condition(int cc) {
    switch (cc) {
    case 0: return !(regF() & kGbFlagZ);
    case 1: return (regF() & kGbFlagZ) != 0;
    case 2: return !(regF() & kGbFlagC);
    default: return (regF() & kGbFlagC) != 0;
    }
}

// ---- Arithmetic families ---------------------------------------------------------------

// ADD ADC SUB SBC AND XOR OR CP on A, in encoding order.
void alu8(int operation, u8 operand) {
    const u32 a = regA();
    const u32 carry = (regF() & kGbFlagC) ? 1 : 0;
    u32 result = 0;
    u8 flags = 0;
    switch (operation) {
    case 0: // ADD
    case 1: // ADC
        result = a + operand + (operation == 1 ? carry : 0);
        flags = u8(((a ^ operand ^ result) & 0x10) ? kGbFlagH : 0);
        if (result > 0xFF) flags |= kGbFlagC;
        break;
    case 2: // SUB
    case 3: // SBC
    case 7: // CP
        result = a - operand - (operation == 3 ? carry : 0);
        flags = u8(kGbFlagN | (((a ^ operand ^ result) & 0x10) ? kGbFlagH : 0));
        if (result > 0xFF) flags |= kGbFlagC;
        break;
    case 4: // AND
        result = a & operand;
        flags = kGbFlagH;
        break;
    case 5: result = a ^ operand; break;
    default: result = a | operand; break;
    }
    if ((result & 0xFF) == 0) flags |= kGbFlagZ;
    if (operation == 7)
        setF(flags);
    else
        setAF(u8(result), flags);
}

u8 inc8(u8 v) {
    const u8 r = u8(v + 1);
    u8 f = u8(regF() & kGbFlagC);
    if (r == 0) f |= kGbFlagZ;
    if ((r & 0x0F) == 0) f |= kGbFlagH;
    setF(f);
    return r;
}

u8 dec8(u8 v) {
    const u8 r = u8(v - 1);
    u8 f = u8((regF() & kGbFlagC) | kGbFlagN);
    if (r == 0) f |= kGbFlagZ;
    if ((r & 0x0F) == 0x0F) f |= kGbFlagH;
    setF(f);
    return r;
}

void addHl(u16 operand) {
    const u32 hl = gbCpuHL;
    const u32 result = hl + operand;
    u8 f = u8(regF() & kGbFlagZ);
    if ((hl ^ operand ^ result) & 0x1000) f |= kGbFlagH;
    if (result > 0xFFFF) f |= kGbFlagC;
    setF(f);
    gbCpuHL = u16(result);
}

// SP + e for ADD SP,e and LD HL,SP+e: H and C from the low byte's carries.
u16 spPlusOffset() {
    const u16 e = u16(s16(s8(fetch8())));
    const u16 result = u16(gbCpuSP + e);
    const u16 carries = gbCpuSP ^ e ^ result;
    u8 f = 0;
    if (carries & 0x10) f |= kGbFlagH;
    if (carries & 0x100) f |= kGbFlagC;
    setF(f);
    return result;
}

// RLC RRC RL RR SLA SRA SWAP SRL, in encoding order; sets every flag.
u8 rotateShift(int operation, u8 v) {
    const u8 carryIn = (regF() & kGbFlagC) ? 1 : 0;
    u8 r = 0;
    u8 carryOut = 0;
    switch (operation) {
    case 0:
        r = u8((v << 1) | (v >> 7));
        carryOut = v >> 7;
        break;
    case 1:
        r = u8((v >> 1) | (v << 7));
        carryOut = v & 1;
        break;
    case 2:
        r = u8((v << 1) | carryIn);
        carryOut = v >> 7;
        break;
    case 3:
        r = u8((v >> 1) | (carryIn << 7));
        carryOut = v & 1;
        break;
    case 4:
        r = u8(v << 1);
        carryOut = v >> 7;
        break;
    case 5:
        r = u8((v >> 1) | (v & 0x80));
        carryOut = v & 1;
        break;
    case 6: r = u8((v >> 4) | (v << 4)); break;
    default:
        r = u8(v >> 1);
        carryOut = v & 1;
        break;
    }
    setF(u8((r == 0 ? kGbFlagZ : 0) | (carryOut ? kGbFlagC : 0)));
    return r;
}

void halt() {
    if (gbCpuState & kGbStateEiDone) {
        // EI; HALT: the pending interrupt is served with the HALT as return address,
        // so the HALT runs again afterwards.
        gbCpuState = u16((gbCpuState | kGbStateIme) & ~(kGbStateEiCount | kGbStateEiDone));
        gbCpuPC--;
    } else if ((gbIoIe & gbIoIf & 0x1F) && !(gbCpuState & kGbStateIme)) {
        gbCpuState |= kGbStateHaltBug;
    } else {
        gbCpuState |= kGbStateHalted;
    }
}

void stop() {
    fetch8();
    if (gbColorMode && (gbBusMemory[kGbIoKey1] & 1)) {
        gbToggleDoubleSpeed();
        gbBusMemory[kGbIoKey1] = gbDoubleSpeed ? 0x80 : 0x00;
    }
}

} // namespace

extern const std::array<u8, 256> gbCbOpcodeCycles = makeCbCycles();
extern const std::array<u16, 2048> gbDaaTable = makeDaaTable();

void gbExecuteOpcode(u8 opcode) {
    const int y = (opcode >> 3) & 7;
    const int z = opcode & 7;
    switch (opcode) {
    // ---- Misc and control ------------------------------------------------------------
    case 0x00: break; // NOP
    case 0x10: stop(); break;
    case 0x76: halt(); break;
    case 0xF3: gbCpuState |= kGbStateDiPending; break; // DI
    case 0xFB:                                         // EI
        if (!(gbCpuState & kGbStateEiCount)) gbCpuState |= kGbStateEiDone | kGbStateEiCountOne;
        break;
    case 0xCB: break; // dispatched by the frame loop to gbExecuteCbOpcode
    case 0xD3:
    case 0xDB:
    case 0xDD:
    case 0xE3:
    case 0xE4:
    case 0xEB:
    case 0xEC:
    case 0xED:
    case 0xF4:
    case 0xFC:
    case 0xFD:
        // Unused opcodes lock the processor on themselves with interrupts off.
        gbCpuPC--;
        gbCpuState = 0;
        break;

    // ---- 16-bit loads and arithmetic -------------------------------------------------
    case 0x01:
    case 0x11:
    case 0x21:
    case 0x31: pairSp(opcode >> 4) = fetch16(); break; // LD rr,d16
    case 0x03:
    case 0x13:
    case 0x23:
    case 0x33: pairSp(opcode >> 4)++; break; // INC rr
    case 0x0B:
    case 0x1B:
    case 0x2B:
    case 0x3B: pairSp(opcode >> 4)--; break; // DEC rr
    case 0x09:
    case 0x19:
    case 0x29:
    case 0x39: addHl(pairSp(opcode >> 4)); break; // ADD HL,rr
    case 0x08: {                                  // LD (a16),SP
        const u16 address = fetch16();
        gbWriteByteHooked(address, u8(gbCpuSP));
        gbWriteByteHooked(u16(address + 1), u8(gbCpuSP >> 8));
        break;
    }
    case 0xC1:
    case 0xD1:
    case 0xE1: pairAf((opcode >> 4) & 3) = pop16(); break; // POP rr
    case 0xF1: gbCpuAF = u16(pop16() & 0xFFF0); break;     // POP AF
    case 0xC5:
    case 0xD5:
    case 0xE5:
    case 0xF5: push16(pairAf((opcode >> 4) & 3)); break; // PUSH rr
    case 0xE8: gbCpuSP = spPlusOffset(); break;          // ADD SP,e
    case 0xF8: gbCpuHL = spPlusOffset(); break;          // LD HL,SP+e
    case 0xF9:
        gbCpuSP = gbCpuHL;
        break; // LD SP,HL

    // ---- 8-bit loads through memory --------------------------------------------------
    case 0x02: gbWriteByteHooked(gbCpuBC, regA()); break;                        // LD (BC),A
    case 0x12: gbWriteByteHooked(gbCpuDE, regA()); break;                        // LD (DE),A
    case 0x22: gbWriteByteHooked(gbCpuHL++, regA()); break;                      // LD (HL+),A
    case 0x32: gbWriteByteHooked(gbCpuHL--, regA()); break;                      // LD (HL-),A
    case 0x0A: setA(gbReadByteHooked(gbCpuBC)); break;                           // LD A,(BC)
    case 0x1A: setA(gbReadByteHooked(gbCpuDE)); break;                           // LD A,(DE)
    case 0x2A: setA(gbReadByteHooked(gbCpuHL++)); break;                         // LD A,(HL+)
    case 0x3A: setA(gbReadByteHooked(gbCpuHL--)); break;                         // LD A,(HL-)
    case 0xE0: gbWriteByteHooked(u16(0xFF00 | fetch8()), regA()); break;         // LDH (a8),A
    case 0xF0: setA(gbReadByteHooked(u16(0xFF00 | fetch8()))); break;            // LDH A,(a8)
    case 0xE2: gbWriteByteHooked(u16(0xFF00 | (gbCpuBC & 0xFF)), regA()); break; // LD (C),A
    case 0xF2: setA(gbReadByteHooked(u16(0xFF00 | (gbCpuBC & 0xFF)))); break;    // LD A,(C)
    case 0xEA: gbWriteByteHooked(fetch16(), regA()); break;                      // LD (a16),A
    case 0xFA:
        setA(gbReadByteHooked(fetch16()));
        break; // LD A,(a16)

    // ---- 8-bit increments and immediate loads ----------------------------------------
    case 0x04:
    case 0x0C:
    case 0x14:
    case 0x1C:
    case 0x24:
    case 0x2C:
    case 0x34:
    case 0x3C: writeR8(y, inc8(readR8(y))); break; // INC r / INC (HL)
    case 0x05:
    case 0x0D:
    case 0x15:
    case 0x1D:
    case 0x25:
    case 0x2D:
    case 0x35:
    case 0x3D: writeR8(y, dec8(readR8(y))); break; // DEC r / DEC (HL)
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
        writeR8(y, fetch8());
        break; // LD r,d8 / LD (HL),d8

    // ---- Accumulator rotates and flag operations -------------------------------------
    case 0x07:
    case 0x0F:
    case 0x17:
    case 0x1F: // RLCA RRCA RLA RRA: as the 0xCB forms, with Z always clear
        setA(rotateShift(y, regA()));
        setF(regF() & kGbFlagC);
        break;
    case 0x27: gbCpuAF = gbDaaTable[((regF() & 0x70) << 4) | regA()]; break; // DAA
    case 0x2F: setAF(u8(~regA()), regF() | kGbFlagN | kGbFlagH); break;      // CPL
    case 0x37: setF(u8((regF() & kGbFlagZ) | kGbFlagC)); break;              // SCF
    case 0x3F:
        setF(u8((regF() & (kGbFlagZ | kGbFlagC)) ^ kGbFlagC));
        break; // CCF

    // ---- Jumps, calls and returns ----------------------------------------------------
    case 0x18: { // JR e
        const s8 e = s8(fetch8());
        gbCpuPC = u16(gbCpuPC + e);
        break;
    }
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38: { // JR cc,e
        const s8 e = s8(fetch8());
        if (condition(y - 4)) {
            gbCpuPC = u16(gbCpuPC + e);
            gbExtraTicks += 1;
        }
        break;
    }
    case 0xC3: gbCpuPC = fetch16(); break; // JP a16
    case 0xC2:
    case 0xCA:
    case 0xD2:
    case 0xDA: { // JP cc,a16
        const u16 target = fetch16();
        if (condition(y)) {
            gbCpuPC = target;
            gbExtraTicks += 1;
        }
        break;
    }
    case 0xE9: gbCpuPC = gbCpuHL; break; // JP (HL)
    case 0xCD: {                         // CALL a16
        const u16 target = fetch16();
        push16(gbCpuPC);
        gbCpuPC = target;
        break;
    }
    case 0xC4:
    case 0xCC:
    case 0xD4:
    case 0xDC: { // CALL cc,a16
        const u16 target = fetch16();
        if (condition(y)) {
            push16(gbCpuPC);
            gbCpuPC = target;
            gbExtraTicks += 3;
        }
        break;
    }
    case 0xC9: gbCpuPC = pop16(); break; // RET
    case 0xD9:                           // RETI
        gbCpuPC = pop16();
        gbCpuState |= kGbStateIme;
        break;
    case 0xC0:
    case 0xC8:
    case 0xD0:
    case 0xD8: // RET cc
        if (condition(y)) {
            gbCpuPC = pop16();
            gbExtraTicks += 3;
        }
        break;
    case 0xC7:
    case 0xCF:
    case 0xD7:
    case 0xDF:
    case 0xE7:
    case 0xEF:
    case 0xF7:
    case 0xFF: // RST n
        push16(gbCpuPC);
        gbCpuPC = u16(y * 8);
        break;

    // ---- ALU with an immediate operand -----------------------------------------------
    case 0xC6:
    case 0xCE:
    case 0xD6:
    case 0xDE:
    case 0xE6:
    case 0xEE:
    case 0xF6:
    case 0xFE: alu8(y, fetch8()); break;

    default:
        if (opcode >= 0x40 && opcode < 0x80) {
            writeR8(y, readR8(z)); // LD r,r' (0x76 HALT handled above)
        } else if (opcode >= 0x80 && opcode < 0xC0) {
            alu8(y, readR8(z)); // ADD ADC SUB SBC AND XOR OR CP with r or (HL)
        }
        break;
    }
}

void gbExecuteCbOpcode(u8 opcode) {
    const int bit = (opcode >> 3) & 7;
    const int z = opcode & 7;
    const u8 v = readR8(z);
    switch (opcode >> 6) {
    case 0: writeR8(z, rotateShift(bit, v)); break; // rotates, shifts, SWAP
    case 1:                                         // BIT b: only reads
        setF(u8((regF() & kGbFlagC) | kGbFlagH | ((v >> bit) & 1 ? 0 : kGbFlagZ)));
        break;
    case 2: writeR8(z, u8(v & ~(1u << bit))); break; // RES
    default: writeR8(z, u8(v | (1u << bit))); break; // SET
    }
}
