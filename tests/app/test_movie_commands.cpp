// The Tools > Movie commands, Reset and the two movie dialogs' decisions, over a GBA machine
// running a one-instruction loop: what each command passes to the movie engine, when its
// item is enabled or checked, and what the dialogs refuse before anything changes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/game_files.h"
#include "app/movie_commands.h"
#include "app/movie_dialogs.h"
#include "app/rom_session.h"
#include "gb/gb_setup.h"
#include "gba/backup_memory.h"
#include "gba/builtin_bios.h"
#include "gba/flash.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "movie_fixture.h"
#include "recording_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace {

namespace fs = std::filesystem;

// Looks for an exact match anywhere in the list, not just at its end. A test that expects a
// message for the second time has to clear the list first, or the old entry satisfies it.
bool hasMessage(const std::string& text) {
    for (const auto& m : headlessShell.messages)
        if (m.second == text) return true;
    return false;
}

bool hasError(const std::string& text) {
    for (const auto& e : headlessShell.errors)
        if (e == text) return true;
    return false;
}

// Joins the movie machine with a command table whose hooks only record what was asked, so a test
// can run a menu command and then look at the engine, the shell's messages and the dialogs
// requested.
class MovieCommandTest : public GbaMovieTest {
protected:
    void SetUp() override {
        GbaMovieTest::SetUp();
        // These settings are globals that commands and tests change. Each test starts from no BIOS
        // file, no automatic conversion and a read-only choice for the next movie, and several
        // expected values below rely on that.
        biosFileInUse = 0;
        autoConvertMovieWhenPlaying = 0;
        nextMovieReadOnly = true;
        appCore = AppCore{};
        addMovieCommands(table, recorder.hooks());
    }
    void TearDown() override {
        // The movie is closed while the machine is still set up. The BIOS flag and the built-in
        // BIOS are then put back together, since a test may have switched to a file.
        stopMovie(true);
        biosFileInUse = 0;
        copyBuiltinBios();
        appCore = AppCore{};
        GbaMovieTest::TearDown();
    }
    // A power-on movie of n frames with the given pad word, stopped.
    std::string recordMovie(const char* name, int n, u32 word = 0x10) {
        // Starts from the dialog's own defaults, so the movie gets the settings a user gets by
        // pressing OK at once. EXPECT is used because ASSERT can only return from a void function.
        RecordMovieForm form = initialRecordMovieForm();
        form.path = dir + "/" + name;
        form.author = "me";
        EXPECT_TRUE(startRecordingFromForm(form));
        // The pad word is set after the start and before the first frame, so every one of the n
        // frames carries it. It stays set after the movie has stopped.
        pad = word;
        frames(n);
        stopMovie(true);
        return form.path;
    }
    bool play(const std::string& path, bool readOnly) {
        PlayMovieForm form;
        form.physicalPath = form.logicalName = path;
        form.readOnly = readOnly;
        MovieFileInfo info;
        // The author and description are copied from the file because an editable playback stores
        // the form's texts in the movie, and empty ones would replace them. A file whose header is
        // refused still goes on to startPlaybackFromForm, which lets tests see the refusal itself.
        if (readMovieFileInfo(path.c_str(), &info) == kMovieHeaderOk) {
            form.author = movieMetadataAuthor(info.metadata);
            form.description = movieMetadataDescription(info.metadata);
        }
        return startPlaybackFromForm(form, nullptr);
    }
    CommandUiState ui(int id) const { return table.update(id); }

    CommandTable table;
    RecordingHooks recorder;
    // Counts requests for one dialog since the test began, so a test can also prove that a command
    // opened nothing.
    int dialogsShown(CommandDialog which) const {
        return int(std::count(recorder.dialogs.begin(), recorder.dialogs.end(), which));
    }
};

} // namespace

// Which items are enabled and checked with no game, with a game and no movie, while
// recording and while playing read-only.
TEST_F(MovieCommandTest, UpdateRulesFollowTheGameAndTheMovie) {
    // The values index the enabled and checked columns of the table below, so their order must
    // match the order of the columns.
    enum Situation { NoGame, NoMovie, Recording, PlayingReadOnly };
    const struct {
        int id;
        bool enabled[4];
        // An empty {} in a row fills all four entries with false.
        bool checked[4];
    } rows[] = {
        {cmd::PlayMovie, {false, true, true, true}, {}},
        {cmd::RecordNewMovie, {false, true, true, true}, {}},
        {cmd::WatchFromBeginning, {false, false, true, true}, {}},
        {cmd::ResumeExitRecording, {false, false, true, true}, {}},
        {cmd::StopMovie, {false, false, true, true}, {}},
        {cmd::MovieReadOnly, {false, false, true, true}, {true, true, false, true}},
        {cmd::NextEditMode, {false, false, true, true}, {}},
        {cmd::EditModeDiscard, {false, false, true, true}, {false, false, true, true}},
        {cmd::EditModeInsert, {false, false, false, false}, {}}, // never offered
        {cmd::EditModeXor, {false, false, true, true}, {}},
        {cmd::ConvertMovie, {false, false, true, true}, {}},
        {cmd::AutoConvertMovie, {true, true, true, true}, {}},
        {cmd::InsertMovieFrame, {false, false, true, true}, {}},
        {cmd::InsertMovieFrames, {false, false, false, false}, {}},
        {cmd::DeleteMovieFrames, {false, false, false, false}, {}},
        {cmd::TruncateMovie, {false, false, true, true}, {}},
        {cmd::MovieEndClose, {true, true, true, true}, {true, true, true, true}},
        {cmd::MovieEndWatchAgain, {true, true, true, true}, {}},
        {cmd::AssociateMovieWithStates, {true, true, true, true}, {}},
    };
    // Recorded before the loop because the first situation runs with no game, where a recording
    // could not start.
    const std::string movie = recordMovie("rules.zuf", 5);
    for (int situation = NoGame; situation <= PlayingReadOnly; situation++) {
        // Closes what the previous situation opened. Otherwise the recording would still be active
        // when the playback begins.
        stopMovie(true);
        romLoaded = situation == NoGame ? 0 : 1;
        if (situation == Recording) {
            RecordMovieForm form = initialRecordMovieForm();
            form.path = dir + "/recording.zuf";
            ASSERT_TRUE(startRecordingFromForm(form));
        }
        if (situation == PlayingReadOnly) {
            ASSERT_TRUE(play(movie, true));
        }
        for (const auto& row : rows) {
            // The read-only mark has two sources. In the first two situations it shows
            // nextMovieReadOnly, which SetUp made true; with a movie open it shows that movie's
            // state, hence false while recording and true in the last column.
            const CommandUiState s = ui(row.id);
            EXPECT_EQ(s.enabled, row.enabled[situation]) << row.id << " in situation " << situation;
            EXPECT_EQ(s.checked, row.checked[situation]) << row.id << " in situation " << situation;
        }
    }
    romLoaded = 1;
    stopMovie(true);
    nextMovieReadOnly = false;
    EXPECT_FALSE(ui(cmd::MovieReadOnly).checked)
        << "without a movie the mark is the next movie's choice";

    EXPECT_TRUE(table.execute(cmd::PlayMovie));
    EXPECT_TRUE(table.execute(cmd::RecordNewMovie));
    EXPECT_EQ(dialogsShown(CommandDialog::PlayMovie), 1);
    EXPECT_EQ(dialogsShown(CommandDialog::RecordMovie), 1);
    romLoaded = 0;
    EXPECT_FALSE(table.execute(cmd::PlayMovie)) << "no dialog without a game";
    // Still one: the refused command returned false before it asked for the dialog.
    EXPECT_EQ(dialogsShown(CommandDialog::PlayMovie), 1);
}

// Resume/Exit Recording: recording an editable movie leaves it playing read-only; pressed
// again at the same frame it records editable again and counts a re-record; past the end
// of a finished movie it refuses.
TEST_F(MovieCommandTest, ResumeExitRecordingSwitchesAndCountsRerecords) {
    const std::string path = recordMovie("resume.zuf", 10);
    ASSERT_TRUE(play(path, false));
    // Playback stands at frame 4 of 10. Each round resumes there, records one frame and leaves
    // recording, so the rounds end at frames 5 and 6, inside the movie.
    frames(4);
    ASSERT_TRUE(table.execute(cmd::EditModeOverwrite)); // overwrite: the frames after this one stay
    const u32 rerecords = getMovieRerecordCount();
    for (int round = 1; round <= 2; round++) {
        ASSERT_TRUE(table.execute(cmd::ResumeExitRecording));
        EXPECT_TRUE(isMovieRecording());
        EXPECT_EQ(currentMovie.readOnly, 0);
        frames(1);
        // Each resume adds one, so the count is one above the start in the first round and two
        // above it in the second.
        EXPECT_EQ(getMovieRerecordCount(), rerecords + u32(round));

        // Both rounds expect the same text, so the first round's message must go before the second
        // can prove anything.
        headlessShell.messages.clear();
        ASSERT_TRUE(table.execute(cmd::ResumeExitRecording));
        EXPECT_TRUE(isMoviePlaying());
        EXPECT_EQ(currentMovie.readOnly, 1);
        EXPECT_TRUE(hasMessage("Movie now read-only"));
    }
    // Two frames were recorded again, yet the length is still 10: overwrite mode replaces a frame
    // and keeps those behind it, where discard would have cut the movie at the resume point.
    EXPECT_EQ(getMovieLength(), 10u);
    stopMovie(true);

    // The movie has to stay open at its end for this case. Running two frames past the length puts
    // the current frame beyond the last stored one, where there is nothing to resume from.
    movieOnEndBehavior = MOVIE_END_KEEP;
    ASSERT_TRUE(play(path, true));
    frames(int(getMovieLength()) + 2);
    ASSERT_TRUE(isMovieFinished());
    ASSERT_GT(getMovieCurrentFrame(), getMovieLength());
    headlessShell.messages.clear();
    ASSERT_TRUE(table.execute(cmd::ResumeExitRecording));
    EXPECT_TRUE(hasMessage("Cannot resume recording now"));
    EXPECT_TRUE(isMovieFinished());
}

// Next Mode skips insert; the mode items, the end choices and the two switches.
TEST_F(MovieCommandTest, EditModesEndChoicesAndSwitches) {
    RecordMovieForm form = initialRecordMovieForm();
    form.path = dir + "/modes.zuf";
    ASSERT_TRUE(startRecordingFromForm(form));
    // A new recording is in discard mode, so the first step gives overwrite. Insert sits in the
    // enum but not in the cycle, and the fourth step shows the wrap from discard back to
    // overwrite.
    const MovieEditMode cycle[] = {EDIT_OVERWRITE, EDIT_XOR, EDIT_DISCARD, EDIT_OVERWRITE};
    for (MovieEditMode expected : cycle) {
        ASSERT_TRUE(table.execute(cmd::NextEditMode));
        EXPECT_EQ(getMovieEditMode(), expected);
    }
    for (int id : {cmd::EditModeDiscard, cmd::EditModeOverwrite, cmd::EditModeXor}) {
        ASSERT_TRUE(table.execute(id));
        // The menu ids run parallel to MovieEditMode, so the distance from the first id is the
        // mode. Renumbering either list on its own breaks this.
        EXPECT_EQ(getMovieEditMode(), MovieEditMode(id - cmd::EditModeDiscard));
        EXPECT_TRUE(ui(id).checked);
    }
    EXPECT_FALSE(table.execute(cmd::EditModeInsert));

    const struct {
        int id;
        s32 behaviour;
    } ends[] = {{cmd::MovieEndWatchAgain, 1},
                {cmd::MovieEndAppend, 2},
                {cmd::MovieEndLeaveOpen, 3},
                {cmd::MovieEndClose, 0}};
    // The choices exclude each other, so each pass also checks that the other marks are gone.
    // Close comes last, which leaves the behaviour at 0, its usual value.
    for (const auto& e : ends) {
        ASSERT_TRUE(table.execute(e.id));
        EXPECT_EQ(movieOnEndBehavior, e.behaviour);
        EXPECT_TRUE(ui(e.id).checked);
        for (const auto& other : ends)
            if (other.id != e.id) {
                EXPECT_FALSE(ui(other.id).checked) << other.id;
            }
    }
    table.execute(cmd::MovieEndPause);
    EXPECT_EQ(movieOnEndPause, 1);
    EXPECT_TRUE(ui(cmd::MovieEndPause).checked);
    table.execute(cmd::AssociateMovieWithStates);
    EXPECT_TRUE(appCore.asscWithSaveState);
    // This command is a switch: SetUp left the setting at 0, so one press gives 1 along with the
    // message for the enabled state.
    table.execute(cmd::AutoConvertMovie);
    EXPECT_EQ(autoConvertMovieWhenPlaying, 1);
    EXPECT_TRUE(hasMessage("Auto movie conversion enabled"));
    // The open movie was just made by this program, so it already has the current revision.
    table.execute(cmd::ConvertMovie);
    EXPECT_TRUE(hasMessage("Nothing to convert"));

    ASSERT_TRUE(table.execute(cmd::StopMovie));
    EXPECT_FALSE(isMovieActive());
    EXPECT_TRUE(hasMessage("Movie stop"));
}

// A read-only movie refuses truncation and frame edits and keeps its file; a movie of a
// newer revision is not edited and says so.
TEST_F(MovieCommandTest, ReadOnlyAndNewerMoviesAreNotEdited) {
    const std::string path = recordMovie("edits.zuf", 8);
    const std::vector<u8> before = readFile(path);
    ASSERT_TRUE(play(path, true));
    frames(3);
    for (int id : {cmd::TruncateMovie, cmd::InsertMovieFrame, cmd::DeleteMovieFrame})
        ASSERT_TRUE(table.execute(id));
    EXPECT_TRUE(hasMessage("Cannot truncate movie on this mode"));
    EXPECT_TRUE(hasMessage("Cannot operate on this mode"));
    EXPECT_EQ(getMovieLength(), 8u);
    stopMovie(true);
    // Compared only after the movie is closed, so a write made on closing would be caught too.
    EXPECT_EQ(readFile(path), before);

    std::vector<u8> newer = before;
    newer[48] = 2; // the header's revision byte
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(newer.data(), 1, newer.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(play(path, false));
    ASSERT_TRUE(table.execute(cmd::InsertMovieFrame));
    EXPECT_TRUE(hasError("Cannot convert from ZUF revision 2"));
    ASSERT_TRUE(table.execute(cmd::ConvertMovie));
    // Exactly two: one from the insert and one from the conversion, each refusing by itself. The
    // earlier refusals on the read-only movie were messages, not errors.
    EXPECT_EQ(headlessShell.errors.size(), 2u);
    stopMovie(true);
    EXPECT_EQ(readFile(path), newer);

    // An editable movie is cut at the current frame.
    std::vector<u8> current = before;
    // Only the revision byte decides between refusal and editing here; everything else is the same
    // eight-frame movie.
    current[48] = 1;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(current.data(), 1, current.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(play(path, false));
    frames(3);
    // Three of the eight frames have been played, so the cut keeps three.
    ASSERT_TRUE(table.execute(cmd::TruncateMovie));
    EXPECT_TRUE(hasMessage("Movie truncated"));
    EXPECT_EQ(getMovieLength(), 3u);
}

// Reset with a game: playback restarts (XOR mode stores the reset instead), recording stores
// it in the next frame, and only without a movie does the machine reset at once with "Reset".
TEST_F(MovieCommandTest, ResetFollowsTheMovieRules) {
    const std::string path = recordMovie("reset.zuf", 20);
    const struct {
        const char* name;
        bool playing, recording, xor_;
        bool requested, restarted, resetMessage;
    } rows[] = {
        {"no movie", false, false, false, false, false, true},
        {"recording", false, true, false, true, false, false},
        {"playing", true, false, false, false, true, false},
        {"playing in XOR mode", true, false, true, true, false, false},
    };
    for (const auto& row : rows) {
        stopMovie(true);
        // The recording and XOR rows leave a request pending, and without this it would count for
        // the next row.
        movieResetRequested = 0;
        if (row.recording) {
            RecordMovieForm form = initialRecordMovieForm();
            form.path = dir + "/recorded_reset.zuf";
            ASSERT_TRUE(startRecordingFromForm(form));
        }
        if (row.playing) {
            ASSERT_TRUE(play(path, true));
        }
        // The edit mode is set after the movie has been opened. This row is last, so XOR does not
        // carry over into the other cases.
        if (row.xor_) setMovieEditMode(EDIT_XOR);
        frames(5);
        // Clears what starting the movie and running the frames reported, so the texts checked
        // below come from the reset command alone.
        headlessShell.messages.clear();
        resetGameCommand();
        EXPECT_EQ(movieResetRequested != 0, row.requested) << row.name;
        EXPECT_EQ(hasMessage("Movie replay (restart)"), row.restarted) << row.name;
        if (row.restarted) {
            EXPECT_EQ(getMovieCurrentFrame(), 0u) << row.name;
        }
        EXPECT_EQ(hasMessage("Reset"), row.resetMessage) << row.name;
        if (row.recording) {
            frames(1);
            // The log holds two bytes per frame. Frames 0 to 4 were recorded before the reset, so
            // the next frame is number 5, its bytes are 10 and 11, and the reset is bit 0x08 of
            // the second one.
            EXPECT_EQ(currentMovie.logBuffer[5 * 2 + 1] & 0x08, 0x08)
                << "the reset is stored in the recorded frame";
        }
    }
}

// What the Record Movie dialog hands on: the header bytes of each choice, a GBA game's
// choices, the start rules, and that a failed start changes nothing.
TEST_F(MovieCommandTest, RecordMovieChoicesAndTheirHeader) {
    const struct {
        int choice;
        u8 startFlags, systemFlags;
        int emulatorType;
    } maps[] = {{0, 1, 1, 4}, {1, 2, 2, 1}, {2, 0, 4, 2}, {3, 0, 0, 3}};
    for (const auto& m : maps) {
        EXPECT_EQ(movieSystemFlagsFor(m.choice), m.systemFlags);
        EXPECT_EQ(movieEmulatorTypeFor(m.choice), m.emulatorType);
        // The fourth choice exists for systems only. There are three ways to start, so that row's
        // start value is not compared.
        if (m.choice < 3) {
            EXPECT_EQ(movieStartFlagsFor(m.choice), m.startFlags);
        }
    }

    RecordMovieForm form = initialRecordMovieForm();
    EXPECT_EQ(form.start, RECORD_FROM_POWER_ON);
    EXPECT_EQ(form.system, SYSTEM_GBA);
    EXPECT_EQ(form.bios, BIOS_EMULATOR);
    EXPECT_TRUE(form.systemEnabled[SYSTEM_GBA]);
    EXPECT_FALSE(form.systemEnabled[SYSTEM_GB]);
    EXPECT_FALSE(form.biosEnabled[BIOS_NONE]);

    // No BIOS file: the GBA BIOS choices ask for one once and stay put.
    int asked = 0;
    // The callback stands in for the file dialog. It only counts and supplies no file, as if the
    // user had cancelled, so the earlier choice has to survive.
    EXPECT_FALSE(chooseRecordBios(form, BIOS_FILE_INTRO, [&] { asked++; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form.bios, BIOS_EMULATOR);
    EXPECT_TRUE(hasError("This option requires a valid GBA BIOS file."));
    // A chosen file of the right size is taken.
    const std::string bios = dir + "/gba.bin";
    {
        std::FILE* f = std::fopen(bios.c_str(), "wb");
        // 0x4000 bytes is the size the choice demands. A file of zeros passes, so at this point
        // the size counts and the contents do not.
        const std::vector<u8> zeros(0x4000, 0);
        std::fwrite(zeros.data(), 1, zeros.size(), f);
        std::fclose(f);
    }
    // The callback stores a path in appCore, and the choice looks at that name again after the
    // callback returns, so one call both asks and succeeds.
    EXPECT_TRUE(chooseRecordBios(form, BIOS_FILE_INTRO, [&] { appCore.biosFileName = bios; }));
    EXPECT_EQ(form.bios, BIOS_FILE_INTRO);

    // From a snapshot of a game on a real BIOS: the BIOS stays and its intro is over.
    biosFileInUse = 1;
    chooseRecordStart(form, RECORD_FROM_SNAPSHOT, nullptr);
    EXPECT_EQ(form.bios, BIOS_FILE);
    EXPECT_FALSE(form.biosEnabled[BIOS_EMULATOR]);
    EXPECT_FALSE(form.biosEnabled[BIOS_FILE_INTRO]);
    chooseRecordStart(form, RECORD_FROM_RESET, nullptr);
    EXPECT_TRUE(form.biosEnabled[BIOS_EMULATOR]);
    EXPECT_TRUE(form.biosEnabled[BIOS_FILE_INTRO]);
    biosFileInUse = 0;

    // A 64-character author keeps 63; a UTF-8 character is not cut in half.
    u8 metadata[kMovieMetadataBytes];
    // The author loses its last byte. The description has 126 letters plus a two-byte character,
    // which makes 128. Only one of those two bytes would still fit, so both are dropped and 126
    // letters remain.
    buildMovieMetadata(std::string(64, 'a'), std::string(126, 'd') + "\xC3\xA9", metadata);
    EXPECT_EQ(movieMetadataAuthor(metadata), std::string(63, 'a'));
    EXPECT_EQ(movieMetadataDescription(metadata), std::string(126, 'd'));

    // A start that fails: the message, no file, and the settings as they were.
    gbEmulatorType = 0;
    form = initialRecordMovieForm();
    form.system = SYSTEM_GBA;
    form.path = dir + "/no/such/folder/x.zuf";
    EXPECT_FALSE(startRecordingFromForm(form));
    EXPECT_TRUE(hasError("Failed to create movie " + form.path));
    EXPECT_EQ(gbEmulatorType, 0);
    EXPECT_FALSE(isMovieActive());
    // An existing movie survives a start that fails.
    const std::string kept = recordMovie("kept.zuf", 4);
    const std::vector<u8> keptBytes = readFile(kept);
    // With no game the start must fail before it opens the path for writing, since opening it that
    // way would already have emptied the existing movie.
    romLoaded = 0;
    form.path = kept;
    EXPECT_FALSE(startRecordingFromForm(form));
    EXPECT_EQ(readFile(kept), keptBytes);
    romLoaded = 1;

    // A good start records the choices.
    form = initialRecordMovieForm();
    form.start = RECORD_FROM_SNAPSHOT;
    form.author = "author";
    form.description = "description";
    form.path = dir + "/good.zuf";
    ASSERT_TRUE(startRecordingFromForm(form));
    frames(2);
    stopMovie(true);
    MovieFileInfo info;
    ASSERT_EQ(readMovieFileInfo(form.path.c_str(), &info), kMovieHeaderOk);
    EXPECT_EQ(info.header.startFlags, kMovieStartSnapshot);
    EXPECT_EQ(info.header.systemFlags, 1);
    EXPECT_EQ(info.header.controllerFlags, 1);
    EXPECT_EQ(info.header.gbEmulatorType, 4u);
    // The form's BIOS choice also becomes the setting: the emulator's own BIOS means no BIOS file.
    EXPECT_FALSE(appCore.useBios);
    EXPECT_EQ(movieMetadataAuthor(info.metadata), "author");
    EXPECT_EQ(movieMetadataDescription(info.metadata), "description");
}

// A Game Boy cartridge: only "No BIOS", and only the systems its header allows.
TEST_F(MovieCommandTest, RecordMovieSystemsOfAGameBoyCartridge) {
    // A zeroed header replaces the cartridge. The globals point into this local vector until they
    // are restored at the end, so the checks in between are EXPECT: a failing ASSERT would return
    // early and leave a dangling pointer.
    std::vector<u8> header(kGbHeaderEnd, 0);
    u8* savedRom = gbCartRom;
    const int savedLength = gbCartRomLength;
    const u8 savedColour = gbColorMode, savedSgb = gbSgbActive;
    gbCartRom = header.data();
    gbCartRomLength = int(header.size());
    machineKind = 1;
    // Header byte 0x143 tells about colour support and 0x146 about Super Game Boy support. When
    // both are present, as in the last row, colour is preselected, and plain Game Boy can be
    // chosen in every row.
    const struct {
        u8 cgb, sgb;
        int system;
        bool gbc, sgbEnabled;
    } rows[] = {{0x00, 0, SYSTEM_GB, false, false},
                {0x80, 0, SYSTEM_GBC, true, false},
                {0x00, 3, SYSTEM_SGB, false, true},
                {0xC0, 3, SYSTEM_GBC, true, true}};
    for (const auto& r : rows) {
        header[0x143] = r.cgb;
        header[0x146] = r.sgb;
        RecordMovieForm form = initialRecordMovieForm();
        EXPECT_EQ(form.system, r.system);
        EXPECT_EQ(form.bios, BIOS_NONE);
        EXPECT_TRUE(form.biosEnabled[BIOS_NONE]);
        EXPECT_FALSE(form.biosEnabled[BIOS_EMULATOR]);
        EXPECT_FALSE(form.systemEnabled[SYSTEM_GBA]);
        EXPECT_EQ(form.systemEnabled[SYSTEM_GBC], r.gbc);
        EXPECT_EQ(form.systemEnabled[SYSTEM_SGB], r.sgbEnabled);
        EXPECT_TRUE(form.systemEnabled[SYSTEM_GB]);
        // From a snapshot only the hardware the game runs as remains.
        gbColorMode = r.cgb ? 1 : 0;
        // No row runs as a Super Game Boy. The third row therefore moves from its preselected SGB
        // to GB, since a snapshot cannot be carried over to other hardware.
        gbSgbActive = 0;
        chooseRecordStart(form, RECORD_FROM_SNAPSHOT, nullptr);
        const int running = r.cgb ? SYSTEM_GBC : SYSTEM_GB;
        EXPECT_EQ(form.system, running);
        for (int s = SYSTEM_GBC; s <= SYSTEM_GB; s++)
            EXPECT_EQ(form.systemEnabled[s], s == running);
        // Going back to power-on brings back the systems the header allows, so the narrowing for a
        // snapshot is not permanent.
        chooseRecordStart(form, RECORD_FROM_POWER_ON, nullptr);
        EXPECT_EQ(form.systemEnabled[SYSTEM_SGB], r.sgbEnabled);
    }
    gbCartRom = savedRom;
    gbCartRomLength = savedLength;
    gbColorMode = savedColour;
    gbSgbActive = savedSgb;
    machineKind = 0;
}

// Recording over a movie file that exists asks first; No (or no answer) keeps the file as
// it was, byte for byte.
TEST_F(MovieCommandTest, RecordingOverAMovieAsksFirst) {
    const std::string path = recordMovie("over.zuf", 5);
    std::vector<char> before;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = std::fgetc(f)) != EOF)
            before.push_back(char(c));
        std::fclose(f);
    }
    recorder.answer = false;
    EXPECT_FALSE(confirmRecordingOver(path, recorder.hooks()));
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_NE(recorder.questions[0].find(path), std::string::npos);
    // Empty hooks have nobody to ask, and that counts as No, so an existing movie is not
    // overwritten unconfirmed.
    EXPECT_FALSE(confirmRecordingOver(path, CommandHooks{}));
    std::vector<char> after;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = std::fgetc(f)) != EOF)
            after.push_back(char(c));
        std::fclose(f);
    }
    EXPECT_EQ(after, before);

    // A path longer than the old 260-character box records where it says.
    std::string longDir = dir;
    // Builds the length from many short folders, because a single name of that length would exceed
    // what common file systems accept.
    while (longDir.size() < 300)
        longDir += "/a_rather_long_folder_name";
    fs::create_directories(longDir);
    RecordMovieForm form = initialRecordMovieForm();
    form.path = longDir + "/long.zuf";
    ASSERT_TRUE(startRecordingFromForm(form));
    stopMovie(true);
    MovieFileInfo info;
    EXPECT_EQ(readMovieFileInfo(form.path.c_str(), &info), kMovieHeaderOk);

    recorder.answer = true;
    EXPECT_TRUE(confirmRecordingOver(path, recorder.hooks()));
    EXPECT_EQ(recorder.questions.size(), 2u);
    EXPECT_TRUE(confirmRecordingOver(dir + "/new.zuf", recorder.hooks()));
    // The count stays at two: a path with no file behind it is accepted without a question.
    EXPECT_EQ(recorder.questions.size(), 2u);
}

// What the Play Movie dialog shows of a file, and its ROM lines.
TEST_F(MovieCommandTest, PlayMovieDescribesTheFile) {
    const struct {
        u32 frames;
        const char* text;
    } lengths[] = {{216000, "01:00:00"},
                   {29, "00:00:00"},
                   {30, "00:00:01"},
                   {3629, "00:01:00"},
                   {216000u * 60, "60:00:00"},
                   {216000u * 61 + 60, "61:00:01"},
                   {216000u * 1000, "1000:00:00"},
                   {0xFFFFFFFFu, "19884:06:28"}};
    for (const auto& l : lengths)
        EXPECT_EQ(formatMovieLength(l.frames), l.text) << l.frames;

    const std::string path = recordMovie("shown.zuf", 7);
    MovieFileInfo info;
    ASSERT_EQ(readMovieFileInfo(path.c_str(), &info), kMovieHeaderOk);
    PlayMovieView v = describeMovieFile(info);
    EXPECT_EQ(v.frames, "7");
    // A movie that was recorded once already counts as one.
    EXPECT_EQ(v.rerecords, "1");
    EXPECT_EQ(v.author, "me");
    EXPECT_EQ(v.start, RECORD_FROM_POWER_ON);
    EXPECT_EQ(v.system, SYSTEM_GBA);
    EXPECT_EQ(v.bios, BIOS_EMULATOR);
    EXPECT_FALSE(v.showHideSgbBorder);
    EXPECT_EQ(v.date.find('\n'), std::string::npos);
    EXPECT_FALSE(v.date.empty());
    EXPECT_EQ(v.movieRomLine,
              "Movie ROM: title=ZUBTEST  type=GBA  crc=5a  code=ZTST  (bios=none)  ");
    EXPECT_EQ(v.yourRomLine, "Your ROM: title=ZUBTEST  type=GBA  crc=5a  code=ZTST  (bios=none)  ");
    EXPECT_FALSE(v.romMismatch);

    // Made with the BIOS file: its sum is shown, and a different loaded BIOS is red.
    info.header.optionFlags |= kMovieOptionUseBios | kMovieOptionSkipBios;
    info.header.checksum = 0x1234;
    v = describeMovieFile(info);
    EXPECT_EQ(v.bios, BIOS_FILE);
    EXPECT_NE(v.movieRomLine.find("(bios=1234)  "), std::string::npos) << v.movieRomLine;
    EXPECT_TRUE(v.romMismatch);
    // The ~ works on int, so the mask is cast back to a byte. With the skip option gone, the same
    // BIOS file means that its intro is shown.
    info.header.optionFlags &= u8(~kMovieOptionSkipBios);
    EXPECT_EQ(describeMovieFile(info).bios, BIOS_FILE_INTRO);
    // Takes the BIOS difference away first, so the mismatch below can only come from the check
    // byte, 5b against the game's 5a.
    info.header.optionFlags &= u8(~kMovieOptionUseBios);
    info.header.romCheckByte = 0x5B;
    EXPECT_TRUE(describeMovieFile(info).romMismatch) << "another check byte";
}

// Play Movie's OK: a file that is not a movie is refused with its message and the open
// movie plays on; a read-only playback leaves the file byte for byte; the pause frame and
// an edited description.
TEST_F(MovieCommandTest, PlayMovieRefusesBadFilesAndKeepsTheOpenMovie) {
    const std::string good = recordMovie("good.zuf", 12);
    const std::vector<u8> goodBytes = readFile(good);
    ASSERT_TRUE(play(good, true));
    frames(4);

    const std::string bad = dir + "/bad.zuf";
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        std::fputs("not a movie at all", f);
        std::fclose(f);
    }
    std::vector<u8> newer = goodBytes;
    newer[4] = 2; // version
    const std::string other = dir + "/other.zuf";
    {
        std::FILE* f = std::fopen(other.c_str(), "wb");
        std::fwrite(newer.data(), 1, newer.size(), f);
        std::fclose(f);
    }
    const struct {
        // The three cases fail at different points: the contents, the version byte and the missing
        // file. In each the open movie must still stand at frame 4, so the new file has to be
        // checked before the old movie is closed.
        std::string path, error;
    } refused[] = {
        {bad, "Movie file \"" + bad + "\" is not in proper ZUF format."},
        {other, "Movie file \"" + other + "\" is not a supported version."},
        {dir + "/missing.zuf", "Could not find movie file \"" + dir + "/missing.zuf\"."},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(play(r.path, true)) << r.path;
        EXPECT_TRUE(hasError(r.error)) << r.error;
        EXPECT_TRUE(isMoviePlaying()) << "the open movie plays on after " << r.path;
        EXPECT_EQ(getMovieCurrentFrame(), 4u);
    }
    // Runs well past the twelve frames, so the end of the movie is included in what must leave the
    // file alone.
    frames(20);
    stopMovie(true);
    EXPECT_EQ(readFile(good), goodBytes) << "read-only playback changed the file";

    PlayMovieForm form;
    form.physicalPath = form.logicalName = good;
    form.readOnly = false;
    form.author = "me";
    form.description = "new words";
    form.pauseAtFrame = true;
    const struct {
        // An empty or negative text means no pause, reported as -1. Only eight digits are taken,
        // so 123456789 becomes 12345678.
        const char* text;
        s32 pauseFrame;
    } pauses[] = {{"", -1}, {"-5", -1}, {"9", 9}, {"123456789", 12345678}};
    for (const auto& p : pauses) {
        form.pauseFrameText = p.text;
        ASSERT_TRUE(startPlaybackFromForm(form, nullptr));
        EXPECT_EQ(getMoviePauseFrame(), p.pauseFrame) << p.text;
        stopMovie(true);
    }
    MovieFileInfo info;
    // Read after the last stopMovie. The form was not read-only, so its new description is now in
    // the file, while the unchanged author is stored as it was.
    ASSERT_EQ(readMovieFileInfo(good.c_str(), &info), kMovieHeaderOk);
    EXPECT_EQ(movieMetadataDescription(info.metadata), "new words");
    EXPECT_EQ(movieMetadataAuthor(info.metadata), "me");
}

// A power-on movie sets the player's save aside under a free name instead of deleting it.
TEST_F(MovieCommandTest, PowerOnMovieSetsTheSaveAside) {
    const std::string save = dir + "/game.sav";
    const auto write = [](const std::string& path, const char* text) {
        // ASSERT works here because the lambda returns nothing. It leaves only the lambda, not the
        // test.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    };
    write(save, "first");
    // The file is renamed, not copied, so the same path is free for the second save. That one
    // finds .bak taken and moves on to .1.bak, leaving the first backup alone.
    EXPECT_EQ(setBatteryFileAside(save), save + ".bak");
    write(save, "second");
    EXPECT_EQ(setBatteryFileAside(save), save + ".1.bak");
    EXPECT_FALSE(fs::exists(save));
    EXPECT_EQ(readFile(save + ".bak"), std::vector<u8>({'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(readFile(save + ".1.bak"), std::vector<u8>({'s', 'e', 'c', 'o', 'n', 'd'}));
    EXPECT_EQ(setBatteryFileAside(save), "") << "no file, nothing to keep";
    EXPECT_EQ(setBatteryFileAside(dir), "") << "a folder is not a save";
}

namespace {

// A game opened the window's way, so a power-on movie restarts it through openRomFile.
class MovieSessionTest : public ScratchShellTest {
protected:
    void SetUp() override {
        ScratchShellTest::SetUp();
        skipBios = 1;
        stopMovie(true);
        // The power-on restart calls this hook. The loaded name is copied back into romFileName
        // first, because openRomFile takes its path from there.
        headlessShell.reopenRom = [] {
            appCore.romFileName = appCore.loadedRomFileName;
            return openRomFile(true);
        };
        bios = (dir / "gba.bin").string();
        std::FILE* f = std::fopen(bios.c_str(), "wb");
        const std::vector<u8> zeros(0x4000, 0);
        std::fwrite(zeros.data(), 1, zeros.size(), f);
        std::fclose(f);
        appCore.romFileName = testProgramPath("breakpoint.gba");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without a game.
        ASSERT_TRUE(openRomFile(false));
    }
    void TearDown() override {
        ScratchShellTest::TearDown();
        biosFileInUse = 0;
        resetHeadlessShell();
    }
    // The parameter is one of the dialog's BIOS choices and hides the member of the same name,
    // which is a path. For a choice that needs the file, the caller must have set
    // appCore.biosFileName.
    std::string record(const char* name, int bios) {
        RecordMovieForm form = initialRecordMovieForm();
        form.bios = bios;
        form.path = (dir / name).string();
        EXPECT_TRUE(startRecordingFromForm(form));
        for (int i = 0; i < 3; i++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
        stopMovie(true);
        return form.path;
    }
    bool play(const std::string& path) {
        PlayMovieForm form;
        form.physicalPath = form.logicalName = path;
        // The author and description can stay empty here, since a read-only playback does not
        // write them to the file.
        form.readOnly = true;
        return startPlaybackFromForm(form, nullptr);
    }
    std::string bios;
};

} // namespace

// The power-on restart of a movie boots with the BIOS the movie was made with, whatever the
// "useBios" setting says, so the movie replays on the machine it was recorded on.
TEST_F(MovieSessionTest, PowerOnRestartBootsWithTheMoviesBios) {
    // Must come before the first recording: the BIOS_FILE choice takes its file from this name.
    appCore.biosFileName = bios;
    const std::string withBios = record("with.zuf", BIOS_FILE);
    MovieFileInfo info;
    ASSERT_EQ(readMovieFileInfo(withBios.c_str(), &info), kMovieHeaderOk);
    EXPECT_TRUE(info.header.optionFlags & kMovieOptionUseBios);
    const std::string without = record("without.zuf", BIOS_EMULATOR);
    ASSERT_EQ(readMovieFileInfo(without.c_str(), &info), kMovieHeaderOk);
    EXPECT_FALSE(info.header.optionFlags & kMovieOptionUseBios);

    const struct {
        // A reference is enough because both strings outlive the table.
        const std::string& movie;
        bool useBiosSetting;
        u8 inUse;
    } rows[] = {{withBios, false, 1}, {without, true, 0}};
    for (const auto& r : rows) {
        appCore.useBios = r.useBiosSetting;
        // The setting and the BIOS in use are both made the opposite of what the movie needs, so
        // the right value afterwards can only come from the movie's own header.
        biosFileInUse = r.useBiosSetting ? 1 : 0;
        ASSERT_TRUE(play(r.movie)) << r.movie;
        EXPECT_EQ(biosFileInUse, r.inUse) << r.movie;
        EXPECT_TRUE(isMoviePlaying());
        stopMovie(true);
    }
}
