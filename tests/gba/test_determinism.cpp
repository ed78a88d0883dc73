// The whole machine replays exactly from a state: a busy program runs 300 frames, a state
// saved at frame 100 (to a file and to a 400000-byte memory image) is loaded back, and
// frames 100-300 give the same screen, RAM and sound hashes as the first run.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"
#include "services/time_source.h"
#include "state_bytes.h"

namespace {

// A word-at-a-time FNV-style hash.
u64 fnv(u64 h, const void* data, size_t n) {
    const u8* p = static_cast<const u8*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
    }
    for (; i < n; i++)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

s64 fixedClock() {
    return 1700000000;
}

struct FrameHashes {
    u64 screen, rams, sound;
    bool operator==(const FrameHashes&) const = default;
};

class GbaDeterminism : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        setClockSecondsSource(fixedClock);
        rtcActive = 1;
        soundOutputOpen = 1;
        headlessShell.soundSink = [this](const s16* samples, int bytes) {
            soundHash = fnv(soundHash, samples, size_t(bytes));
        };
        loadProgramFile("busy_machine.gba");
    }
    void TearDown() override {
        headlessShell.soundSink = nullptr;
        setClockSecondsSource(nullptr);
        rtcActive = 0;
        GbaMachineTest::TearDown();
    }
    FrameHashes runOneFrame() {
        activeMachine.runFrame(activeMachine.ticksPerCall);
        FrameHashes h;
        h.screen = fnv(0xCBF29CE484222325ull, screenBuffer, kGbaScreenBytes);
        h.rams = fnv(fnv(fnv(0xCBF29CE484222325ull, wramBuffer, kWramSize), iramBuffer, kIramSize),
                     flashBuffer, 0x10000);
        h.sound = soundHash;
        return h;
    }
    u64 soundHash = 0;
};

TEST_F(GbaDeterminism, StatesReplayTheSameFrames) {
    const std::string path = tempPath("zub_determinism.sgm");
    std::vector<u8> image(400000);
    std::vector<FrameHashes> first;
    std::vector<u8> atHundred;
    for (int frame = 0; frame < 300; frame++) {
        if (frame == 100) {
            ASSERT_TRUE(gbaSaveStateFile(path.c_str()));
            ASSERT_TRUE(gbaSaveStateToMemory(image.data(), int(image.size())));
            atHundred = currentStateBytes();
            soundHash = 0;
        }
        first.push_back(runOneFrame());
    }
    // The program really ran: the frame count, a flash game, sound handed out.
    EXPECT_GE(readLe32(iramBuffer), 250u);
    EXPECT_EQ(detectedSaveType, SAVE_FLASH);
    EXPECT_NE(first.back().sound, 0u);

    for (int form = 0; form < 2; form++) {
        SCOPED_TRACE(form == 0 ? "file" : "memory image");
        const bool loaded = form == 0 ? gbaLoadStateFile(path.c_str())
                                      : gbaLoadStateFromMemory(image.data(), int(image.size()));
        ASSERT_TRUE(loaded);
        // A state saved right after a load is the loaded one.
        EXPECT_EQ(currentStateBytes(), atHundred);
        soundHash = 0;
        for (int frame = 100; frame < 300; frame++) {
            const FrameHashes h = runOneFrame();
            ASSERT_EQ(h.screen, first[size_t(frame)].screen) << "frame " << frame;
            ASSERT_EQ(h.rams, first[size_t(frame)].rams) << "frame " << frame;
            ASSERT_EQ(h.sound, first[size_t(frame)].sound) << "frame " << frame;
        }
    }
    std::remove(path.c_str());
}

} // namespace
