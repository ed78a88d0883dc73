// The ARM handler table: one handler per slot, built from the slot classifier.

#include <utility>

#include "gba/cpu/arm_decode.h"
#include "gba/cpu/arm_families.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu/handler_tables.h"
#include "gba/cpu_modes.h"

namespace {

// Only the branch of the slot's own family is instantiated, which if constexpr ensures: a plain if
// would also build armHalfwordTransfer for slots that fail its static_assert. The break trap and
// the undefined stub read nothing from the slot, so one function serves all of theirs.
template <int Slot> constexpr ArmHandler armHandlerForSlot() {
    constexpr ArmFamily family = armFamilyOfSlot(Slot);
    if constexpr (family == ArmFamily::DataProcessing)
        return &armDataProcessing<Slot>;
    else if constexpr (family == ArmFamily::Multiply)
        return &armMultiply<Slot>;
    else if constexpr (family == ArmFamily::HalfwordTransfer)
        return &armHalfwordTransfer<Slot>;
    else if constexpr (family == ArmFamily::MrsCpsr || family == ArmFamily::MrsSpsr ||
                       family == ArmFamily::MsrCpsr || family == ArmFamily::MsrSpsr)
        return &armStatusTransfer<Slot>;
    else if constexpr (family == ArmFamily::BranchExchange)
        return &armBranchExchange<Slot>;
    else if constexpr (family == ArmFamily::Swap)
        return &armSwap<Slot>;
    else if constexpr (family == ArmFamily::SingleTransfer)
        return &armSingleTransfer<Slot>;
    else if constexpr (family == ArmFamily::BlockTransfer)
        return &armBlockTransfer<Slot>;
    else if constexpr (family == ArmFamily::Branch)
        return &armBranch<Slot>;
    else if constexpr (family == ArmFamily::SoftwareInterrupt)
        return &armSoftwareInterrupt<Slot>;
    else if constexpr (family == ArmFamily::BreakTrap)
        return &armBreakTrap;
    else
        return &armUndefinedStub;
}

// S runs from 0 to 4095 in order, so each entry's index is its slot. An opcode of 0xE5912004 has
// 0x59 in bits 27-20 and 0 in bits 7-4, hence slot 0x590, a pre-indexed, upward word load.
template <std::size_t... S>
constexpr std::array<ArmHandler, 4096> buildArmTable(std::index_sequence<S...>) {
    return {{armHandlerForSlot<int(S)>()...}};
}

} // namespace

constexpr std::array<ArmHandler, 4096> armHandlerTable =
    buildArmTable(std::make_index_sequence<4096>{});

// Exception entry may change the processor state, so the checked default makes the loop run its
// full test; 0 would test only the event limit.
int armUndefinedStub(u32) {
    enterUndefinedException();
    return kArmDefaultTicksChecked;
}

// Moves r15 and armPipelinePc back by one ARM opcode together, keeping their distance; the
// negative result stops the loop and is no tick count.
int armBreakTrap(u32) {
    armRegisterFile[15] -= 4;
    armPipelinePc -= 4;
    return -1;
}
