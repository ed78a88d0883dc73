// The save-state slots and the battery, snapshot and screenshot commands over a real
// machine opened through the window's ROM session: a slot brings the machine back exactly,
// a damaged slot changes nothing, a load while recording counts a re-record, the slot
// choice by file times, and the data moved through user-chosen files.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/accelerator_keys.h"
#include "app/command_ids.h"
#include "app/game_data_commands.h"
#include "app/game_files.h"
#include "app/rom_session.h"
#include "app/state_slots.h"
#include "gba/eeprom.h"
#include "gba/flash.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/movie/movie_engine.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "shell_fixture.h"
#include "test_helpers.h"

namespace fs = std::filesystem;

namespace {

class StateSlots : public ScratchShellTest {
protected:
    void SetUp() override {
        ScratchShellTest::SetUp();
        movieOnEndBehavior = MOVIE_END_KEEP;
    }
    void open(const char* program) {
        appCore.romFileName = (dir / program).string();
        fs::copy_file(testProgramPath(program), appCore.romFileName,
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(openRomFile(false)) << program;
    }
    static void frames(int n) {
        for (int i = 0; i < n; i++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
    }
    // The whole machine state, as the rewind ring keeps it.
    static std::vector<u8> machineState() {
        std::vector<u8> image(kStateImageBytes);
        EXPECT_TRUE(activeMachine.saveStateToMemory(image.data(), int(image.size())));
        return image;
    }
    static std::string lastMessage() {
        return headlessShell.messages.empty() ? "" : headlessShell.messages.back().second;
    }
    std::string slot(int n) const { return buildStateSlotPath(appCore.loadedRomFileName, n); }
    // Sets a slot file's modification time (seconds since the epoch), creating the file.
    void stamp(int n, long seconds) const {
        if (!fs::exists(slot(n))) std::ofstream(slot(n)) << "x";
        fs::last_write_time(slot(n), fs::file_time_type::clock::now() -
                                         std::chrono::seconds(2000000000 - seconds));
    }
};

// Saving slot 3, running on and loading slot 3 gives the machine saved, on both machines.
TEST_F(StateSlots, SlotBringsTheMachineBackExactly) {
    for (const char* program : {"busy_machine.gba", "busy_machine.gb"}) {
        SCOPED_TRACE(program);
        open(program);
        frames(20);
        ASSERT_TRUE(saveStateSlot(3));
        EXPECT_EQ(lastMessage(), "Saved 3");
        EXPECT_EQ(fs::path(slot(3)).parent_path(), dir / "save");
        EXPECT_EQ(fs::path(slot(3)).filename(), fs::path(program).stem().string() + "3.sgm");
        const std::vector<u8> saved = machineState();
        frames(30);
        const std::vector<u8> later = machineState();
        ASSERT_NE(later, saved) << "the program changes nothing from frame to frame";
        ASSERT_TRUE(stateSlotReadable(3));
        EXPECT_FALSE(stateSlotReadable(4));
        ASSERT_TRUE(loadStateSlot(3));
        EXPECT_EQ(lastMessage(), "Loaded 3");
        EXPECT_EQ(machineState(), saved);
        if (machineKind == 0) {
            // From there the same frames give the same machine again. (The Game Boy's sound
            // unit rebuilds its silence flag at a load, so its output buffer can differ.)
            frames(30);
            EXPECT_EQ(machineState(), later);
        }
        EXPECT_TRUE(headlessShell.errors.empty()) << headlessShell.errors.front();
        closeRomFile(false);
    }
}

// A slot file that is no good state is refused with a message: the machine and the game
// running in it stay as they were, and the good slot still loads.
TEST_F(StateSlots, DamagedSlotIsRefusedAndTheGameRunsOn) {
    open("busy_machine.gba");
    frames(10);
    ASSERT_TRUE(saveStateSlot(3));
    std::string good;
    {
        std::ifstream in(slot(3), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 100u);
    std::string flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"a flipped byte", flipped},
        {"empty", ""},
        {"not a state", "this is not a save state at all"},
    };
    frames(15);
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        { std::ofstream(slot(4), std::ios::binary) << d.bytes; }
        const std::vector<u8> before = machineState();
        headlessShell.errors.clear();
        headlessShell.messages.clear();
        EXPECT_FALSE(loadStateSlot(4));
        EXPECT_FALSE(headlessShell.errors.empty()) << "no message said why";
        EXPECT_TRUE(headlessShell.messages.empty()) << lastMessage();
        EXPECT_EQ(machineState(), before);
        frames(2);
        EXPECT_NE(machineState(), before) << "the game stopped";
    }
    EXPECT_TRUE(loadStateSlot(3));
}

// A save that fails part way (here a file-size limit) reports it and leaves the file it was
// to replace as it was, with no partial file beside it: slots, snapshots and battery files.
TEST_F(StateSlots, FailedWritesKeepTheFilesTheyWouldReplace) {
    open("backup_sram.gba");
    frames(5);
    const std::string battery = (dir / "game.sav").string();
    const std::string snapshot = (dir / "game.sps").string();
    const struct {
        const char* what;
        std::string path;
        std::function<bool()> write;
        int errorId;
    } writers[] = {
        {"slot", slot(3), [] { return saveStateSlot(3); }, 16},
        {"snapshot", snapshot, [&] { return exportSharkSnapshotFile(snapshot, "T", "D", "N"); },
         16},
        {"battery", battery, [&] { return exportBatteryFile(battery); }, 16},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(w.write());
        const std::vector<u8> good = readFile(w.path);
        ASSERT_GT(good.size(), 500u);
        frames(3);
        flashBuffer[0x200] = u8(flashBuffer[0x200] + 1); // the next write differs
        headlessShell.errorIds.clear();
        {
            const FileSizeLimit limit(500);
            EXPECT_FALSE(w.write());
        }
        ASSERT_FALSE(headlessShell.errorIds.empty());
        EXPECT_EQ(headlessShell.errorIds.back(), w.errorId);
        EXPECT_EQ(readFile(w.path), good);
        for (const auto& entry : fs::directory_iterator(fs::path(w.path).parent_path()))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(loadStateSlot(3));
}

// A slot loaded while a movie records resumes recording from it: the next recorded frame
// counts one re-record. Read-only, the same load rewinds the movie.
TEST_F(StateSlots, LoadDuringAMovieRerecordsOrRewinds) {
    open("busy_machine.gba");
    const std::string movie = (dir / "run.zuf").string();
    const u8 metadata[kMovieMetadataBytes] = {};
    ASSERT_EQ(startMovieRecording(movie.c_str(), metadata, 1, 1, 1), kMovieStartOk);
    frames(10);
    ASSERT_TRUE(saveStateSlot(3));
    frames(10);
    const u32 rerecords = getMovieRerecordCount();
    ASSERT_TRUE(loadStateSlot(3));
    EXPECT_EQ(lastMessage(), "Re-record from 3");
    EXPECT_EQ(getMovieCurrentFrame(), 10u);
    EXPECT_TRUE(isMovieRecording());
    frames(1);
    EXPECT_EQ(getMovieRerecordCount(), rerecords + 1);

    frames(5);
    toggleMovieReadOnly();
    ASSERT_TRUE(isMovieReadOnly());
    ASSERT_TRUE(loadStateSlot(3));
    EXPECT_EQ(lastMessage(), "Rewind to 3");
    EXPECT_EQ(getMovieCurrentFrame(), 10u);
    frames(1);
    EXPECT_EQ(getMovieRerecordCount(), rerecords + 1);
}

// Most recent and oldest slot by the files' times (the lowest slot among equal times); the
// slot flags; the current slot's steps and texts.
TEST_F(StateSlots, SlotChoiceByTimesAndTheCurrentSlot) {
    EXPECT_EQ(mostRecentStateSlot(), 0) << "no game";
    EXPECT_EQ(oldestStateSlot(), 0);
    EXPECT_EQ(oldestSlotItemText(), "&Oldest Slot");
    open("busy_machine.gba");
    EXPECT_EQ(mostRecentStateSlot(), 0);
    EXPECT_EQ(mostRecentSlotItemText(), "Most &Recent Slot");
    EXPECT_FALSE(loadMostRecentStateSlot());
    stamp(2, 1000);
    stamp(5, 1000);
    EXPECT_EQ(mostRecentStateSlot(), 2);
    EXPECT_EQ(mostRecentSlotItemText(), "Most &Recent Slot (#2)");
    EXPECT_EQ(oldestStateSlot(), 1) << "the first free slot";
    EXPECT_EQ(oldestSlotItemText(), "&Oldest Slot (#1)");
    for (int n = 1; n <= 10; n++)
        stamp(n, 2000 + (n * 7) % 10); // slot 10 oldest, slot 7 newest
    EXPECT_EQ(oldestStateSlot(), 10);
    EXPECT_EQ(mostRecentStateSlot(), 7);
    ASSERT_TRUE(saveOldestStateSlot());
    EXPECT_EQ(mostRecentStateSlot(), 10);

    // Loading slot 3 with "loadMakesRecent" makes it the newest though it did not change.
    stamp(10, 2000);
    ASSERT_TRUE(saveStateSlot(3));
    stamp(3, 1500);
    appCore.loadMakesRecent = true;
    appCore.loadMakesCurrent = true;
    ASSERT_TRUE(loadStateSlot(3));
    EXPECT_EQ(mostRecentStateSlot(), 3);
    EXPECT_EQ(appCore.currentSlot, 2);
    EXPECT_TRUE(loadMostRecentStateSlot());

    // "saveMakesCurrent" moves the current slot even when the save fails.
    appCore.saveMakesCurrent = true;
    fs::remove(slot(7));
    fs::create_directory(slot(7));
    EXPECT_FALSE(saveStateSlot(7));
    EXPECT_EQ(appCore.currentSlot, 6);
    EXPECT_TRUE(fs::is_directory(slot(7)));

    const struct {
        int from;
        bool increase;
        int to;
        const char* message;
        const char* text;
    } steps[] = {
        {9, true, 0, "Current Slot: 1", "&Increase Current Slot (#10 -> #1)"},
        {0, false, 9, "Current Slot: 10", "&Decrease Current Slot (#1 -> #10)"},
        {4, true, 5, "Current Slot: 6", "&Increase Current Slot (#5 -> #6)"},
        {12, true, 3, "Current Slot: 4", "&Increase Current Slot (#13 -> #4)"},
        {12, false, 1, "Current Slot: 2", "&Decrease Current Slot (#13 -> #2)"},
    };
    for (const auto& s : steps) {
        appCore.currentSlot = s.from;
        EXPECT_EQ(s.increase ? increaseSlotItemText() : decreaseSlotItemText(), s.text);
        s.increase ? increaseCurrentSlot() : decreaseCurrentSlot();
        EXPECT_EQ(appCore.currentSlot, s.to) << s.text;
        EXPECT_EQ(lastMessage(), s.message);
    }
    appCore.currentSlot = 12;
    EXPECT_EQ(currentSlotItemText(), "&Current Slot (#13)");
    selectStateSlot(4);
    EXPECT_EQ(appCore.currentSlot, 4);
    EXPECT_EQ(lastMessage(), "Slot 5 selected");
}

// A state file chosen by the user loads and saves like a slot, with its own messages, and a
// load empties the rewind ring whatever its outcome (a slot load leaves it);
// "autoLoadMostRecent" loads the newest slot when the game opens.
TEST_F(StateSlots, ChosenFilesAndTheLoadAtOpen) {
    open("busy_machine.gba");
    frames(5);
    const std::string file = (dir / "mine.sgm").string();
    ASSERT_TRUE(saveStateToChosenFile(file));
    EXPECT_EQ(lastMessage(), "Saved state");
    const std::vector<u8> saved = machineState();
    frames(5);
    appCore.rewindFrameCounter = 5;
    appCore.rewindStoredCount = 3;
    appCore.rewindSnapshotRequest = true;
    ASSERT_TRUE(loadStateFromChosenFile(file));
    EXPECT_EQ(lastMessage(), "Loaded state");
    EXPECT_EQ(machineState(), saved);
    EXPECT_EQ(appCore.rewindFrameCounter, 0);
    EXPECT_EQ(appCore.rewindStoredCount, 0);
    EXPECT_FALSE(appCore.rewindSnapshotRequest);
    appCore.rewindFrameCounter = appCore.rewindStoredCount = 5;
    EXPECT_FALSE(loadStateFromChosenFile((dir / "missing.sgm").string()));
    EXPECT_EQ(appCore.rewindFrameCounter, 0);
    EXPECT_EQ(appCore.rewindStoredCount, 0);
    // A numbered slot leaves the ring alone.
    appCore.rewindStoredCount = 2;
    ASSERT_TRUE(saveStateSlot(7));
    ASSERT_TRUE(loadStateSlot(7));
    EXPECT_EQ(appCore.rewindStoredCount, 2);

    ASSERT_TRUE(saveStateSlot(6));
    closeRomFile(false);
    appCore.autoLoadMostRecent = true;
    headlessShell.messages.clear();
    open("busy_machine.gba");
    EXPECT_EQ(lastMessage(), "Loaded 6");
    EXPECT_EQ(machineState(), saved);
}

// Battery files in and out: an import resets the game, or while recording asks the movie
// to record the reset; a GameShark snapshot exported from the game imports back into it.
TEST_F(StateSlots, BatteryAndSnapshotFiles) {
    open("backup_sram.gba");
    frames(30);
    const std::string battery = (dir / "out.sav").string();
    ASSERT_TRUE(exportBatteryFile(battery));
    EXPECT_FALSE(exportBatteryFile((dir / "no" / "such" / "folder.sav").string()));
    ASSERT_FALSE(headlessShell.errorIds.empty());
    EXPECT_EQ(headlessShell.errorIds.back(), 16);
    const u8 written = flashBuffer[0x100];
    ASSERT_NE(written, 0) << "the program wrote no SRAM";
    flashBuffer[0x100] = 0;
    ASSERT_TRUE(importBatteryFile(battery));
    EXPECT_EQ(flashBuffer[0x100], written);
    EXPECT_EQ(movieResetRequested, 0);

    const std::string movie = (dir / "run.zuf").string();
    const u8 metadata[kMovieMetadataBytes] = {};
    ASSERT_EQ(startMovieRecording(movie.c_str(), metadata, 1, 1, 1), kMovieStartOk);
    ASSERT_TRUE(importBatteryFile(battery));
    EXPECT_EQ(movieResetRequested, 1) << "the reset is the movie's";
    stopMovie(true);
    movieResetRequested = 0;

    headlessShell.errorIds.clear();
    EXPECT_FALSE(importBatteryFile((dir / "missing.sav").string()));
    ASSERT_FALSE(headlessShell.errorIds.empty());
    EXPECT_EQ(headlessShell.errorIds.back(), 6);

    // Snapshots: the title comes from the header; EEPROM games are refused.
    std::memcpy(romBuffer + 0xA0, "A GAME TITLE", 12);
    EXPECT_EQ(sharkSnapshotTitle(), "A GAME TITLE");
    romBuffer[0xA6] = 0;
    EXPECT_EQ(sharkSnapshotTitle(), "A GAME");
    const std::string snapshot = (dir / "out.sps").string();
    ASSERT_TRUE(exportSharkSnapshotFile(snapshot, "T", "D", "N"));
    EXPECT_FALSE(fs::exists(snapshot + ".tmp1"));
    flashBuffer[0x100] = 0;
    ASSERT_TRUE(importSharkSnapshotFile(snapshot));
    EXPECT_EQ(flashBuffer[0x100], written);
    // A snapshot cut within its data is refused with the file's name, and changes nothing.
    {
        const std::string cut = (dir / "cut.sps").string();
        const auto whole = fs::file_size(snapshot);
        fs::copy_file(snapshot, cut);
        fs::resize_file(cut, whole - 100);
        flashBuffer[0x100] = u8(written + 1);
        headlessShell.errors.clear();
        EXPECT_FALSE(importSharkSnapshotFile(cut));
        ASSERT_EQ(headlessShell.errors.size(), 1u);
        EXPECT_EQ(headlessShell.errors[0],
                  "The snapshot file " + cut + " is cut short or damaged.");
        EXPECT_EQ(flashBuffer[0x100], u8(written + 1));
        flashBuffer[0x100] = written;
    }
    EXPECT_FALSE(exportSharkSnapshotFile((dir / "no" / "x.sps").string(), "T", "D", "N"));
    EXPECT_EQ(headlessShell.errorIds.back(), 16);
    EXPECT_FALSE(refuseSharkSnapshotExport());
    eepromSeen = 1;
    EXPECT_TRUE(refuseSharkSnapshotExport());
    EXPECT_EQ(headlessShell.errorIds.back(), 131);
    eepromSeen = 0;

    const std::string longest(100, 'a'), notes(512, 'n');
    EXPECT_EQ(overlongSharkSnapshotText(longest, longest, notes), -1);
    EXPECT_EQ(overlongSharkSnapshotText(longest + "a", "", ""), 0);
    EXPECT_EQ(overlongSharkSnapshotText("", longest + "a", ""), 1);
    EXPECT_EQ(overlongSharkSnapshotText("", "", notes + "n"), 2);
    EXPECT_FALSE(defaultSharkSnapshotDescription().empty());
}

// The screenshot dialog's type chooses the format: BMP for the second type, PNG for the
// first and for All Files whatever the typed extension.
TEST_F(StateSlots, ChosenScreenshotFormatFollowsTheDialogType) {
    open("busy_machine.gba");
    frames(3);
    const struct {
        int type;
        const char* name;
        const char* magic;
    } shots[] = {{1, "a.png", "\x89PNG"}, {2, "b.png", "BM"}, {3, "c.bmp", "\x89PNG"}};
    for (const auto& s : shots) {
        const std::string path = (dir / s.name).string();
        headlessShell.messages.clear();
        saveChosenScreenshot(path, s.type);
        std::ifstream in(path, std::ios::binary);
        std::string head(4, '\0');
        in.read(head.data(), 4);
        EXPECT_EQ(head.compare(0, std::strlen(s.magic), s.magic), 0) << s.name;
        EXPECT_EQ(lastMessage(), "Screen capture");
    }
    // A picture that cannot be written says so and is not reported as captured.
    headlessShell.messages.clear();
    headlessShell.errors.clear();
    saveChosenScreenshot((dir / "missing" / "d.png").string(), 1);
    EXPECT_TRUE(headlessShell.messages.empty());
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_NE(headlessShell.errors[0].find("Error creating file"), std::string::npos);
}

// The slot keys and their menu texts.
TEST(StateSlotKeys, BindingsAndTexts) {
    const struct {
        u16 key;
        u8 modifiers;
        int command;
        const char* text;
    } keys[] = {
        {0x70, 0, cmd::LoadSlot1, "F1"},
        {0x79, 0, cmd::LoadSlot10, "F10"},
        {0x70, kModShift, cmd::SaveSlot1, "Shift+F1"},
        {0x79, kModShift, cmd::SaveSlot10, "Shift+F10"},
        {'1', 0, cmd::SelectSlot1, "1"},
        {'0', 0, cmd::SelectSlot10, "0"},
        {'L', kModCtrl, cmd::LoadCurrentSlot, "Ctrl+L"},
        {'S', kModCtrl, cmd::SaveCurrentSlot, "Ctrl+S"},
        {'L', kModCtrl | kModShift, cmd::LoadStateFromFile, "Ctrl+Shift+L"},
        {'S', kModCtrl | kModShift, cmd::SaveStateToFile, "Ctrl+Shift+S"},
        {0x70, kModCtrl, cmd::RecentRom1, "Ctrl+F1"},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(findAcceleratorCommand(k.key, k.modifiers), k.command) << k.text;
        EXPECT_EQ(acceleratorText(k.command), k.text);
    }
}

} // namespace
