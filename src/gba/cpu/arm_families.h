#pragma once

// The ARM handler families, each a template on its slot (opcode bits 27-20 and 7-4).
// Included only by arm_handler_table.cpp, which instantiates one handler per slot.

#include "gba/cpu/handler_tables.h"

template <int Slot> void armDataProcessing(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armMultiply(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armHalfwordTransfer(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armStatusTransfer(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armBranchExchange(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armSwap(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armSingleTransfer(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armBlockTransfer(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armBranch(u32 opcode) {
    armUndefinedStub(opcode);
}
template <int Slot> void armSoftwareInterrupt(u32 opcode) {
    armUndefinedStub(opcode);
}
