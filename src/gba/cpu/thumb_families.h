#pragma once

// The Thumb handler families, each a template on its slot (opcode bits 15-6).
// Included only by thumb_handler_table.cpp, which instantiates one handler per slot.

#include "gba/cpu/handler_tables.h"

template <int Slot> void thumbShiftImmediate(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbAddSubtract(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbImmediate8(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbAlu(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbHighRegister(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbBranchExchange(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbLoadPcRelative(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbLoadStoreRegister(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbLoadStoreImmediate(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbLoadStoreSp(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbAddPcSp(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbAddSpImmediate(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbPushPop(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbBlockTransfer(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbConditionalBranch(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbSoftwareInterrupt(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbBranch(u32 opcode) {
    thumbUndefinedStub(opcode);
}
template <int Slot> void thumbBranchLink(u32 opcode) {
    thumbUndefinedStub(opcode);
}
