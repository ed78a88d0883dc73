#pragma once
// A GBA machine ready for movies: a one-instruction loop (b .) with a cartridge header the
// movie's identity fields come from, a fixed clock for the movie id, the settings a movie
// records set to known values, the controller word from pad, and a scratch folder for the
// movie files. The settings a movie changes are put back afterwards.

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/flash.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/movie/movie_engine.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "services/time_source.h"
#include "test_helpers.h"

// The movie id the fixed clock gives (0x6553F100).
constexpr u32 kMovieFixtureClock = 1700000000;

class GbaMovieTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        setClockSecondsSource([]() -> s64 { return kMovieFixtureClock; });
        std::vector<u8> image(0xC0, 0);
        const u8 loop[4] = {0xFE, 0xFF, 0xFF, 0xEA};
        std::memcpy(image.data(), loop, 4);
        std::memcpy(image.data() + 0xA0, "ZUBTEST", 7);
        std::memcpy(image.data() + 0xAC, "ZTST", 4);
        image[0xBD] = 0x5A;
        loadProgram(image);
        romLoaded = 1;
        machineKind = 0;
        skipBios = 0;
        rtcActive = 0;
        gbV20FrameTimingHack = 0;
        saveTypeOption = SAVE_OPTION_SRAM;
        flashCapacity = 0x20000;
        gbEmulatorType = 0;
        movieOnEndBehavior = MOVIE_END_STOP;
        movieOnEndPause = 0;
        stopMovie(true);
        currentMovie.pauseFrame = -1;
        headlessShell.joypad = [this](int) { return pad; };
        const std::string suite =
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        dir = ::testing::TempDir() + "zub_" + suite + "_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        stopMovie(true);
        setClockSecondsSource(nullptr);
        romLoaded = 0;
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        // A movie sets the quality through the sound output; it goes back the same way.
        setSoundQuality(coreSettings.soundQuality_);
        GbaMachineTest::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; i++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
    }
    // Records the pads given, one per frame, into a power-on movie in dir, and stops.
    std::string record(const char* name, const std::vector<u32>& pads) {
        const std::string path = dir + "/" + name;
        u8 metadata[kMovieMetadataBytes] = {'m', 'e'};
        EXPECT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
        for (u32 p : pads) {
            pad = p;
            frames(1);
        }
        stopMovie(true);
        return path;
    }
    size_t filesInDir() const { return filesIn(dir); }

    std::string dir;
    u32 pad = 0;
};
