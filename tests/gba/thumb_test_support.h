#pragma once

#include <initializer_list>

#include "gba/cpu/cpu_state.h"
#include "gba/cpu/execute_loops.h"
#include "gba/frame_loop.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "gba_fixture.h"

// Runs single Thumb instructions through the real loop: the opcodes are placed in memory,
// the pipeline is filled at their address, and one thumbRunSlice round executes the first.
class ThumbCpuTest : public GbaMachineTest {
protected:
    static constexpr u32 kCode = 0x08000100;

    void SetUp() override {
        GbaMachineTest::SetUp();
        romPrefetchQueue = 0;
        romPrefetchEnabled = 0;
        inArmState = 0;
    }
    void TearDown() override {
        romPrefetchQueue = 0;
        romPrefetchEnabled = 0;
        GbaMachineTest::TearDown();
    }

    // Writes halfwords straight into the block behind the page map.
    static void place(u32 address, std::initializer_list<u16> ops) {
        for (u16 op : ops) {
            const PageMapEntry& e = pageMap[address >> 24];
            writeLe16(e.base + (address & e.mask), op);
            address += 2;
        }
    }
    static void pokeWord(u32 address, u32 value) {
        const PageMapEntry& e = pageMap[address >> 24];
        writeLe32(e.base + (address & e.mask), value);
    }
    static u32 peekWord(u32 address) {
        const PageMapEntry& e = pageMap[address >> 24];
        return readLe32(e.base + (address & e.mask));
    }

    // Executes the instruction at address in Thumb state; returns its ticks.
    static int stepAt(u32 address) {
        inArmState = 0;
        armPipelinePc = address;
        armRegisterFile[15] = address + 2;
        armPipeline[0] = pageMapReadHalf(address);
        armPipeline[1] = pageMapReadHalf(address + 2);
        cpuHalted = 0;
        biosDelayTicks = 0;
        elapsedTicks = 0;
        nextEventTicks = 1;
        thumbRunSlice();
        return elapsedTicks;
    }
    // Places one opcode at the code address and executes it.
    static int run(u16 opcode, u32 address = kCode) {
        place(address, {opcode});
        return stepAt(address);
    }

    static void setFlags(int n, int z, int c, int v) {
        armFlagN = u8(n);
        armFlagZ = u8(z);
        armFlagC = u8(c);
        armFlagV = u8(v);
    }
    static u32& r(int n) { return armRegisterFile[n]; }
};
