/*
 * Runs short machine-code programs on the emulated processor and compares registers, PC and tick
 * counts with known values. Each program sits at 0x100 of a generated cartridge image, where
 * opcode 0xFC serves as a checkpoint that ends a run. Timed cases count from a first checkpoint to
 * a second, so the first has to be stepped over before the measured run starts.
 */
#include <cstring>
#include <vector>

#include "gb/gb_cpu.h"
#include "gb/gb_memory_bus.h"
#include "gb_fixture.h"

namespace {

using GbCpu = GbMachineTest;

struct CpuCase {
    const char* name;
    std::vector<u8> code; // at 0x100, after a checkpoint; ends in a checkpoint
    u16 af, hl;
    long long ticks;
};

TEST_F(GbCpu, EdgeCases) {
    // DAA case: 0x99 + 0x01 gives 0x9A, the adjustment adds 0x66, and A wraps to 0x00 with zero
    // and carry set, so AF is 0x0090.
    const CpuCase cases[] = {
        {"POP AF keeps F's low bits clear",
         {0x31, 0xF0, 0xDF, 0x01, 0xFF, 0xFF, 0xC5, 0xF1, 0xFC},
         0xFFF0,
         0x014D,
         3 + 3 + 4 + 3},
        {"DAA after 0x99 + 0x01", {0x3E, 0x99, 0xC6, 0x01, 0x27, 0xFC}, 0x0090, 0x014D, 2 + 2 + 1},
        {"LD HL,SP+1 from 0x00FF", {0x31, 0xFF, 0x00, 0xF8, 0x01, 0xFC}, 0x0130, 0x0100, 3 + 3},
        {"STOP on a mono game: two bytes, one tick",
         {0x3E, 0x00, 0x10, 0x00, 0xFC},
         0x00B0,
         0x014D,
         2 + 1},
    };
    for (const CpuCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> image = makeGbImage();
        image[0x100] = 0xFC;
        std::memcpy(image.data() + 0x101, c.code.data(), c.code.size());
        ASSERT_TRUE(loadImage(image));
        ASSERT_EQ(runToCheckpoint(), 0);
        stepPastCheckpoint();
        EXPECT_EQ(runToCheckpoint(), c.ticks);
        // The code starts at 0x101, so its last byte is at 0x100 + size.
        EXPECT_EQ(gbCpuPC, 0x100 + c.code.size()) << "PC on the last checkpoint";
        EXPECT_EQ(gbCpuAF, c.af);
        EXPECT_EQ(gbCpuHL, c.hl);
    }
}

TEST_F(GbCpu, EiHaltServesWithTheHaltAsReturnAddress) {
    std::vector<u8> image = makeGbImage();
    image[0x40] = 0xFC; // the handler
    // IE and IF both get bit 0 before EI at 0x107, so the interrupt is already pending when HALT
    // at 0x108 is reached.
    const u8 code[] = {0xF3, 0x3E, 0x01, 0xE0, 0xFF, 0xE0, 0x0F, 0xFB, 0x76, 0x00};
    std::memcpy(image.data() + 0x100, code, sizeof code);
    ASSERT_TRUE(loadImage(image));
    ASSERT_GE(runToCheckpoint(), 0);
    EXPECT_EQ(gbCpuPC, 0x40);
    const u16 returnAddress = u16(gbReadByte(gbCpuSP) | (gbReadByte(u16(gbCpuSP + 1)) << 8));
    EXPECT_EQ(returnAddress, 0x108) << "the HALT runs again after the handler";
}

} // namespace
