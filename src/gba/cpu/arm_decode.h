#pragma once

// How an ARM handler slot is classified into its family.

#include "gba/types.h"

// Slot classification shared by the interpreter tables and the disassembler.
// ARM slot: opcode bits 27-20 then bits 7-4; Thumb slot: opcode bits 15-6.

// The multiply copies bits 7-4 to bits 19-16, next to bits 27-20; the copy of bits 27-20
// falls off the top and no two copies overlap, so nothing carries.
constexpr int armSlotOf(u32 opcode) {
    return int(((opcode & 0x0FF000F0u) * 0x1001u) >> 16);
}
constexpr int thumbSlotOf(u32 opcode) {
    return int((opcode & 0xFFFF) >> 6);
}

enum class ArmFamily : u8 {
    Undefined,
    BreakTrap,
    DataProcessing,
    Multiply,
    HalfwordTransfer,
    MrsCpsr,
    MrsSpsr,
    MsrCpsr,
    MsrSpsr,
    BranchExchange,
    Swap,
    SingleTransfer,
    BlockTransfer,
    Branch,
    SoftwareInterrupt,
};

constexpr ArmFamily armFamilyOfSlot(int slot) {
    const int b = slot >> 4;    // opcode bits 27-20
    const int low = slot & 0xF; // opcode bits 7-4
    if (slot == 0x127 || slot == 0x7FF) return ArmFamily::BreakTrap;
    if (b < 0x20) {
        if (low == 0x9) {
            if (b <= 0x03 || (b >= 0x08 && b <= 0x0F)) return ArmFamily::Multiply;
            if (b == 0x10 || b == 0x14) return ArmFamily::Swap;
            return ArmFamily::Undefined;
        }
        if (low == 0xB) {
            if (b >= 0x10 || (b & 0x02) == 0) return ArmFamily::HalfwordTransfer;
            return ArmFamily::Undefined;
        }
        if (low == 0xD || low == 0xF)
            return (b & 1) ? ArmFamily::HalfwordTransfer : ArmFamily::Undefined;
        switch (b) {
        case 0x10: return low == 0 ? ArmFamily::MrsCpsr : ArmFamily::Undefined;
        case 0x14: return low == 0 ? ArmFamily::MrsSpsr : ArmFamily::Undefined;
        case 0x12:
            if (low == 0) return ArmFamily::MsrCpsr;
            return low == 1 ? ArmFamily::BranchExchange : ArmFamily::Undefined;
        case 0x16: return low == 0 ? ArmFamily::MsrSpsr : ArmFamily::Undefined;
        default: return ArmFamily::DataProcessing;
        }
    }
    if (b < 0x40) {
        if (b == 0x30 || b == 0x34) return ArmFamily::Undefined;
        if (b == 0x32) return ArmFamily::MsrCpsr;
        if (b == 0x36) return ArmFamily::MsrSpsr;
        return ArmFamily::DataProcessing;
    }
    if (b < 0x60) return ArmFamily::SingleTransfer;
    if (b < 0x80) return (low & 1) ? ArmFamily::Undefined : ArmFamily::SingleTransfer;
    if (b < 0xA0) return ArmFamily::BlockTransfer;
    if (b < 0xC0) return ArmFamily::Branch;
    if (b < 0xF0) return ArmFamily::Undefined;
    return ArmFamily::SoftwareInterrupt;
}

enum class ThumbFamily : u8 {
    Undefined,
    BreakTrap,
    ShiftImmediate, // LSL, LSR, ASR by immediate
    AddSubtract,    // register or 3-bit immediate
    Immediate8,     // MOV, CMP, ADD, SUB
    Alu,
    HighRegister, // ADD, CMP, MOV with high registers
    BranchExchange,
    LoadPcRelative,
    LoadStoreRegister,
    LoadStoreImmediate, // word, byte, halfword
    LoadStoreSp,
    AddPcSp,
    AddSpImmediate,
    PushPop,
    BlockTransfer, // STMIA, LDMIA
    ConditionalBranch,
    SoftwareInterrupt,
    Branch,
    BranchLink,
};

constexpr ThumbFamily thumbFamilyOfSlot(int slot) {
    const int op = slot << 6; // lowest opcode of the slot
    if (op < 0x1800) return ThumbFamily::ShiftImmediate;
    if (op < 0x2000) return ThumbFamily::AddSubtract;
    if (op < 0x4000) return ThumbFamily::Immediate8;
    if (op < 0x4400) return ThumbFamily::Alu;
    // With H1 = H2 = 0 the processor still runs ADD, CMP and MOV on the two low registers.
    if (op < 0x4700) return ThumbFamily::HighRegister;
    if (op < 0x4780) return ThumbFamily::BranchExchange;
    if (op < 0x4800) return ThumbFamily::Undefined;
    if (op < 0x5000) return ThumbFamily::LoadPcRelative;
    if (op < 0x6000) return ThumbFamily::LoadStoreRegister;
    if (op < 0x9000) return ThumbFamily::LoadStoreImmediate;
    if (op < 0xA000) return ThumbFamily::LoadStoreSp;
    if (op < 0xB000) return ThumbFamily::AddPcSp;
    if (op < 0xB100) return ThumbFamily::AddSpImmediate;
    if (op < 0xB400) return ThumbFamily::Undefined;
    if (op < 0xB600) return ThumbFamily::PushPop;
    if (op < 0xBC00) return ThumbFamily::Undefined;
    if (op < 0xBE00) return ThumbFamily::PushPop;
    if (op < 0xBF00) return ThumbFamily::BreakTrap;
    if (op < 0xC000) return ThumbFamily::Undefined;
    if (op < 0xD000) return ThumbFamily::BlockTransfer;
    if (op < 0xDE00) return ThumbFamily::ConditionalBranch;
    if (op < 0xDF00) return ThumbFamily::Undefined;
    if (op < 0xE000) return ThumbFamily::SoftwareInterrupt;
    if (op < 0xE800) return ThumbFamily::Branch;
    if (op < 0xF000) return ThumbFamily::Undefined;
    return ThumbFamily::BranchLink;
}
