/*
 * Checks the ARM and Thumb dispatch tables against the functions that name an instruction family
 * for a slot. The ARM test walks all 4096 slots and the Thumb test one opcode in every 64, and
 * both require the undefined and break handlers to sit exactly where expected. Agreement between
 * table and family function could hide a mistake they share, so lists of fixed slots and opcodes
 * also pin particular families.
 */
#include <gtest/gtest.h>

#include "gba/cpu/arm_decode.h"
#include "gba/cpu/handler_tables.h"

// An ARM slot joins instruction bits 27-20 and 7-4, twelve bits in all, so BX (0xE12FFF1x) lands
// in slot 0x121.
TEST(HandlerTables, ArmSlotMapShape) {
    int undefined = 0;
    for (int slot = 0; slot < 4096; slot++) {
        const ArmFamily f = armFamilyOfSlot(slot);
        if (f == ArmFamily::Undefined) {
            undefined++;
            EXPECT_EQ(armHandlerTable[slot], &armUndefinedStub) << std::hex << slot;
        } else {
            EXPECT_NE(armHandlerTable[slot], &armUndefinedStub) << std::hex << slot;
        }
        EXPECT_EQ(armHandlerTable[slot] == &armBreakTrap, slot == 0x127 || slot == 0x7FF)
            << std::hex << slot;
    }
    // The loop only compares the table with armFamilyOfSlot, so this total catches slots that both
    // gain or lose together.
    EXPECT_EQ(undefined, 1155);
    struct Case {
        int slot;
        ArmFamily family;
    };
    // Several neighbours differ in one deciding bit: 0x01D is a load and 0x00D the store beside
    // it, and 0x601 sets bit 4 of a register-offset transfer. In 0x5FF the low digit is only part
    // of an immediate offset.
    const Case cases[] = {
        {0x009, ArmFamily::Multiply},
        {0x0F9, ArmFamily::Multiply},
        {0x049, ArmFamily::Undefined},
        {0x109, ArmFamily::Swap},
        {0x149, ArmFamily::Swap},
        {0x00B, ArmFamily::HalfwordTransfer},
        {0x02B, ArmFamily::Undefined},
        {0x01D, ArmFamily::HalfwordTransfer},
        {0x00D, ArmFamily::Undefined},
        {0x100, ArmFamily::MrsCpsr},
        {0x140, ArmFamily::MrsSpsr},
        {0x120, ArmFamily::MsrCpsr},
        {0x32F, ArmFamily::MsrCpsr},
        {0x36A, ArmFamily::MsrSpsr},
        {0x121, ArmFamily::BranchExchange},
        {0x300, ArmFamily::Undefined},
        {0x3A0, ArmFamily::DataProcessing},
        {0x011, ArmFamily::DataProcessing},
        {0x600, ArmFamily::SingleTransfer},
        {0x601, ArmFamily::Undefined},
        {0x5FF, ArmFamily::SingleTransfer},
        {0x8F0, ArmFamily::BlockTransfer},
        {0xA00, ArmFamily::Branch},
        {0xBFF, ArmFamily::Branch},
        {0xC00, ArmFamily::Undefined},
        {0xEFF, ArmFamily::Undefined},
        {0xF00, ArmFamily::SoftwareInterrupt},
        {0x7FF, ArmFamily::BreakTrap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(armFamilyOfSlot(c.slot), c.family) << std::hex << c.slot;
}

TEST(HandlerTables, ThumbSlotMapShape) {
    struct Range {
        u32 first, last;
        ThumbFamily family;
    };
    struct Span {
        u32 first, last;
    };
    // Both ends are inclusive. 0xBE00-0xBEFF is absent because those opcodes must reach the break
    // trap instead.
    const Span undefinedRanges[] = {
        {0x4780, 0x47FF}, {0xB100, 0xB3FF}, {0xB600, 0xBBFF},
        {0xBF00, 0xBFFF}, {0xDE00, 0xDEFF}, {0xE800, 0xEFFF},
    };
    auto inUndefined = [&](u32 op) {
        for (const Span& r : undefinedRanges)
            if (op >= r.first && op <= r.last) return true;
        return false;
    };
    // Steps of 64 give 1024 probes. The ranges above start and end on these steps, so one probe
    // stands for its block: 0x4780 and 0x47C0 cover the first range.
    for (u32 op = 0; op < 0x10000; op += 0x40) {
        const int slot = thumbSlotOf(op);
        const bool trap = op >= 0xBE00 && op <= 0xBEFF;
        EXPECT_EQ(thumbHandlerTable[slot] == &thumbBreakTrap, trap) << std::hex << op;
        EXPECT_EQ(thumbHandlerTable[slot] == &thumbUndefinedStub, inUndefined(op))
            << std::hex << op;
        EXPECT_EQ(thumbFamilyOfSlot(slot) == ThumbFamily::Undefined, inUndefined(op));
    }
    const Range spots[] = {
        {0x1800, 0, ThumbFamily::AddSubtract},
        {0x4440, 0, ThumbFamily::HighRegister},
        {0x4400, 0, ThumbFamily::HighRegister}, // two low registers: still ADD, CMP, MOV
        {0x4500, 0, ThumbFamily::HighRegister},
        {0x4600, 0, ThumbFamily::HighRegister},
        {0x4700, 0, ThumbFamily::BranchExchange},
        {0x4800, 0, ThumbFamily::LoadPcRelative},
        {0x9000, 0, ThumbFamily::LoadStoreSp},
        {0xB000, 0, ThumbFamily::AddSpImmediate},
        {0xBC00, 0, ThumbFamily::PushPop},
        {0xC000, 0, ThumbFamily::BlockTransfer},
        {0xDD00, 0, ThumbFamily::ConditionalBranch},
        {0xDF00, 0, ThumbFamily::SoftwareInterrupt},
        {0xE000, 0, ThumbFamily::Branch},
        {0xF800, 0, ThumbFamily::BranchLink},
    };
    for (const Range& r : spots)
        EXPECT_EQ(thumbFamilyOfSlot(thumbSlotOf(r.first)), r.family) << std::hex << r.first;
}
