// The Thumb handler table: one handler per slot, built from the slot classifier.

#include <utility>

#include "gba/cpu/arm_decode.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu/handler_tables.h"
#include "gba/cpu/thumb_families.h"
#include "gba/cpu_modes.h"

namespace {

// Chosen wholly at compile time: the untaken branches are discarded, so each family's template is
// instantiated only for its own slots. Opcode 0x4000 gives slot 0x100, hence thumbAlu<0x100>,
// whose operation is 0, AND.
template <int Slot> constexpr ThumbHandler thumbHandlerForSlot() {
    constexpr ThumbFamily family = thumbFamilyOfSlot(Slot);
    using F = ThumbFamily;
    if constexpr (family == F::ShiftImmediate)
        return &thumbShiftImmediate<Slot>;
    else if constexpr (family == F::AddSubtract)
        return &thumbAddSubtract<Slot>;
    else if constexpr (family == F::Immediate8)
        return &thumbImmediate8<Slot>;
    else if constexpr (family == F::Alu)
        return &thumbAlu<Slot>;
    else if constexpr (family == F::HighRegister)
        return &thumbHighRegister<Slot>;
    else if constexpr (family == F::BranchExchange)
        return &thumbBranchExchange<Slot>;
    else if constexpr (family == F::LoadPcRelative)
        return &thumbLoadPcRelative<Slot>;
    else if constexpr (family == F::LoadStoreRegister)
        return &thumbLoadStoreRegister<Slot>;
    else if constexpr (family == F::LoadStoreImmediate)
        return &thumbLoadStoreImmediate<Slot>;
    else if constexpr (family == F::LoadStoreSp)
        return &thumbLoadStoreSp<Slot>;
    else if constexpr (family == F::AddPcSp)
        return &thumbAddPcSp<Slot>;
    else if constexpr (family == F::AddSpImmediate)
        return &thumbAddSpImmediate<Slot>;
    else if constexpr (family == F::PushPop)
        return &thumbPushPop<Slot>;
    else if constexpr (family == F::BlockTransfer)
        return &thumbBlockTransfer<Slot>;
    else if constexpr (family == F::ConditionalBranch)
        return &thumbConditionalBranch<Slot>;
    else if constexpr (family == F::SoftwareInterrupt)
        return &thumbSoftwareInterrupt<Slot>;
    else if constexpr (family == F::Branch)
        return &thumbBranch<Slot>;
    else if constexpr (family == F::BranchLink)
        return &thumbBranchLink<Slot>;
    else if constexpr (family == F::BreakTrap)
        return &thumbBreakTrap;
    else
        return &thumbUndefinedStub;
}

// S must run from 0 to 1023 in order, because the execute loop indexes the table with opcode >> 6;
// a shorter sequence would leave null handlers at the end.
template <std::size_t... S>
constexpr std::array<ThumbHandler, 1024> buildThumbTable(std::index_sequence<S...>) {
    return {{thumbHandlerForSlot<int(S)>()...}};
}

} // namespace

// The extern declaration in handler_tables.h gives this constant external linkage, which constexpr
// alone would not.
constexpr std::array<ThumbHandler, 1024> thumbHandlerTable =
    buildThumbTable(std::make_index_sequence<1024>{});

int thumbUndefinedStub(u32) {
    enterUndefinedException();
    // Not 0: the loop would then take this for a register operation, skip its test of cpuSliceExit
    // and run on in the Thumb loop.
    return kThumbDefaultTicksChecked;
}

// Undoes the loop's advance, made before the call: for a trap at 0x08000100, armPipelinePc goes
// from 0x08000102 back to 0x08000100 and r15 from 0x08000104 to 0x08000102.
int thumbBreakTrap(u32) {
    armRegisterFile[15] -= 2;
    armPipelinePc -= 2;
    // Negative makes the loop return 0 at once, before it adds any ticks.
    return -1;
}
