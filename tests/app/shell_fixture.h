#pragma once
// A fresh application shell over a fake file system and a fake clock, with the program in
// /prog and its preferences in /prog/zub.ini. The core settings the preferences touch are
// put back afterwards, so machine tests in the same binary see their usual values.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/app_clock.h"
#include "app/language.h"
#include "app/private_temp.h"
#include "app/rom_session.h"
#include "app/shell_ports.h"
#include "core_settings.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/debug_print.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "headless_shell.h"
#include "services/cheats.h"
#include "services/movie/movie_engine.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

class ShellTest : public ::testing::Test {
protected:
    // Each test starts with no ports but keeps the observer that records error boxes and
    // messages for the test harness; the ports are put back afterwards.
    void SetUp() override {
        savedPorts = shellPorts;
        appCore = AppCore{};
        shellPorts = ShellPorts{};
        shellPorts.observer = savedPorts.observer;
        emulationPaused = 0; // a test that paused leaves the program paused
        appCore.programDirectory = "/prog";
        appCore.preferencesPath = "/prog/zub.ini";
        fs.directories.insert("/prog");
        setFileSystem(&fs);
        setAppClock(&clock);
        resetLanguage();
    }
    void TearDown() override {
        setFileSystem(nullptr);
        setAppClock(nullptr);
        resetLanguage();
        appCore = AppCore{};
        shellPorts = savedPorts;
    }

    std::string& ini() { return fs.files["/prog/zub.ini"]; }

    CoreSettingsSnapshot coreSettings;
    ShellPorts savedPorts;
    FakeFileSystem fs;
    FakeClock clock;
};

// The real application shell over a scratch folder of the test's own: the program folder
// and the preferences in it, $TMPDIR (and so the private temporary files) below it, the
// sound off. Afterwards a movie and a game opened through the ROM session are closed, the
// temporary files deleted, the folder removed and the core settings put back.
class ScratchShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessShell();
        appCore = AppCore{};
        const std::string suite =
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        dir = std::filesystem::path(::testing::TempDir()) /
              ("zub_" + suite + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        appCore.programDirectory = dir.string();
        appCore.preferencesPath = (dir / "zub.ini").string();
        soundOff = 1;
    }
    void TearDown() override {
        stopMovie(true);
        closeRomFile(false);
        deleteAllTempFiles();
        unsetenv("TMPDIR");
        appCore = AppCore{};
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }

    std::filesystem::path dir;
    CoreSettingsSnapshot coreSettings;
};

// A message box that records what it was asked to show.
class RecordingWindow : public WindowPort {
public:
    struct Box {
        std::string text, caption;
        MessageBoxIcon icon;
    };
    void setTitle(const std::string& text) override { title = text; }
    void postRepaint() override { repaints++; }
    void postQuit() override { quits++; }
    void messageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override {
        boxes.push_back({text, caption, icon});
    }
    void applyVideoMode(int mode) override { modes.push_back(mode); }
    std::string title;
    int repaints = 0, quits = 0;
    std::vector<int> modes;
    std::vector<Box> boxes;
};
