// Lines the renderer takes back from its kept copy equal lines drawn afresh, over a program
// that changes each kind of input in turn (see programs/kept_lines.s), around tool writes
// between frames and across a state load.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "debug/tool_memory.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/video_line.h"
#include "gba_fixture.h"

namespace {

u64 screenHash() {
    u64 h = 0xCBF29CE484222325ull;
    for (u32 i = 0; i < kGbaScreenBytes; i++)
        h = (h ^ screenBuffer[i]) * 0x100000001B3ull;
    return h;
}

class KeptLines : public GbaMachineTest {
protected:
    // The screen after each frame; with fresh, every frame is drawn with nothing kept.
    std::vector<u64> run(int frames, bool fresh, std::vector<u8>* stateAt35 = nullptr) {
        loadProgramFile("kept_lines.gba");
        std::vector<u64> screens;
        for (int frame = 0; frame < frames; frame++) {
            if (fresh) gbaForgetKeptLines();
            // Tools between frames: a reported write, and one that reports nothing.
            if (frame == 110) gbaToolWriteByte(0x0600F850, 2);
            if (frame == 115) vramBuffer[0xF854] = 2;
            // The display driver picks another pixel format: kept rows are in the old one.
            if (frame == 60) buildColorLookup(screenBitsPerPixel, 0, 5, 10);
            if (frame == 35 && stateAt35) {
                EXPECT_TRUE(gbaSaveStateToMemory(stateAt35->data(), int(stateAt35->size())));
            }
            activeMachine.runFrame(activeMachine.ticksPerCall);
            screens.push_back(screenHash());
        }
        return screens;
    }
};

struct Depth {
    int bits, red, green, blue;
};
constexpr Depth kDepths[] = {{16, 11, 6, 0}, {24, 0, 8, 16}, {32, 19, 11, 3}};

TEST_F(KeptLines, TakenBackLinesEqualFreshOnes) {
    constexpr int kFrames = 125;
    for (const Depth& d : kDepths) {
        SCOPED_TRACE(d.bits);
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        const std::vector<u64> fresh = run(kFrames, true);
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        keptLinesTaken = 0;
        std::vector<u8> state(400000);
        const std::vector<u64> kept = run(kFrames, false, &state);
        for (int frame = 0; frame < kFrames; frame++)
            ASSERT_EQ(kept[size_t(frame)], fresh[size_t(frame)]) << "frame " << frame;
        // The program really changes its picture, and most lines repeat.
        EXPECT_NE(fresh[9], fresh[12]);
        EXPECT_NE(fresh[95], fresh[105]);
        EXPECT_GT(keptLinesTaken, u32(kFrames * 160 / 2));

        // Back to frame 35 from a later picture: the kept lines of frame 124 differ from it.
        ASSERT_TRUE(gbaLoadStateFromMemory(state.data(), int(state.size())));
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        for (int frame = 35; frame < 60; frame++) {
            activeMachine.runFrame(activeMachine.ticksPerCall);
            ASSERT_EQ(screenHash(), fresh[size_t(frame)]) << "frame " << frame << " after the load";
        }
    }
}

} // namespace
