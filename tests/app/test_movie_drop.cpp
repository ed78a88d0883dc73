// A movie dropped on the main window: it plays read-only when the running game is the one it
// was made on, asks "ROM Mismatch" otherwise (Abort, Retry with another game, Ignore), asks
// for a game when none runs, and needs a valid BIOS file when it was made with one.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/movie_dialogs.h"
#include "app/movie_drop_commands.h"
#include "app/preferences.h"
#include "app/rom_session.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "recording_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/movie/movie_file.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace {

// Every test starts with the GBA game open and two finished movies on disk: movie, recorded on
// that game, and other, the same bytes with another title in the header. The emulator state behind
// these is global, so set-up and tear-down both reset parts of it.
class MovieDropTest : public ScratchShellTest {
protected:
    void SetUp() override {
        ScratchShellTest::SetUp();
        skipBios = 1;
        stopMovie(true);
        // A power-on movie restarts the game the window's way.
        headlessShell.reopenRom = [] {
            // openRomFile takes its path from romFileName, so the name of the running game is put
            // back there first; otherwise a restart would open whatever path was set last.
            appCore.romFileName = appCore.loadedRomFileName;
            return openRomFile(true);
        };
        // 0x4000 bytes is 16 KiB, the size of a GBA BIOS. The BIOS test below relies on this
        // zero-filled file being accepted as valid.
        bios = (dir / "gba.bin").string();
        std::FILE* f = std::fopen(bios.c_str(), "wb");
        const std::vector<u8> zeros(0x4000, 0);
        std::fwrite(zeros.data(), 1, zeros.size(), f);
        std::fclose(f);
        // The game must be open before record runs, because recording drives the active machine.
        open(gba);
        movie = record("run.zuf", BIOS_EMULATOR);
        // The same movie claiming another game's title.
        other = (dir / "other.zuf").string();
        std::filesystem::copy_file(movie, other);
        // Mode "r+b" lets the header be overwritten in place; "wb" would cut off the recorded
        // input behind it.
        f = std::fopen(other.c_str(), "r+b");
        u8 bytes[kMovieHeaderBytes];
        ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, f), sizeof bytes);
        MovieFileHeader header;
        decodeMovieHeader(bytes, header);
        std::snprintf(header.romTitle, sizeof header.romTitle, "OTHERGAME");
        encodeMovieHeader(header, bytes);
        // Reading left the position just past the header. C also requires a seek between reading
        // and writing on the same update stream.
        std::fseek(f, 0, SEEK_SET);
        std::fwrite(bytes, 1, sizeof bytes, f);
        std::fclose(f);
    }
    void TearDown() override {
        ScratchShellTest::TearDown();
        biosFileInUse = 0;
        resetHeadlessShell();
    }
    // The path travels through the global romFileName, not through an argument.
    static bool open(const std::string& path) {
        appCore.romFileName = path;
        return openRomFile(false);
    }
    // Records a short movie on the running game and returns its path. The form keeps its initial
    // values apart from the BIOS choice and the path. A failed start is reported but does not end
    // the test here.
    std::string record(const char* name, int bios) {
        RecordMovieForm form = initialRecordMovieForm();
        form.bios = bios;
        form.path = (dir / name).string();
        EXPECT_TRUE(startRecordingFromForm(form));
        for (int i = 0; i < 3; i++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
        // Stopping ends the recording before the caller copies the file or plays it.
        stopMovie(true);
        return form.path;
    }
    // Compares whole texts, and looks through all errors collected since the list was last
    // cleared, whatever their order.
    bool hasError(const std::string& text) const {
        for (const auto& e : headlessShell.errors)
            if (e == text) return true;
        return false;
    }

    const std::string gba = testProgramPath("breakpoint.gba");
    const std::string gb = testProgramPath("cheat_counter.gb");
    std::string bios, movie, other;
};

} // namespace

// Each row: the game running at the drop ("" none; with its own movie playing or not), the
// answers to the mismatch question, the game the file dialog gives; then whether the movie
// plays and on which game, and how often the user was asked.
TEST_F(MovieDropTest, PlaysOnItsGameAndAsksAboutAnother) {
    using A = RomMismatchAnswer;
    // In the row "Retry with the same game, then Abort", the dialog gives the same GBA game again,
    // so the title still differs and a second question follows: two questions, one file choice,
    // and the game stays open with no movie playing.
    const struct {
        const char* name;
        std::string running;
        bool moviePlaying;
        bool otherMovie;
        // One answer for each expected question, so the length equals the questions column.
        std::vector<A> answers;
        // An empty path stands for a cancelled dialog. The Abort row names a game although no
        // dialog should open, so a wrongly opened one would show in the results.
        std::string chosen;
        bool plays;
        std::string gameAfter;
        int questions, romChoices;
    } rows[] = {
        {"its own game", gba, false, false, {}, "", true, gba, 0, 0},
        {"another game, Abort", gb, false, false, {A::Abort}, gba, false, gb, 1, 0},
        {"another game, Retry with its own", gb, false, false, {A::Retry}, gba, true, gba, 1, 1},
        {"another title, Ignore", gba, false, true, {A::Ignore}, "", true, gba, 1, 0},
        {"Retry with the same game, then Abort",
         gba,
         true,
         true,
         {A::Retry, A::Abort},
         gba,
         false,
         gba,
         2,
         1},
        {"no game, one chosen", "", false, false, {}, gba, true, gba, 0, 1},
        {"no game, none chosen", "", false, false, {}, "", false, "", 0, 1},
        {"Retry cancelled", gb, false, false, {A::Retry}, "", false, gb, 1, 1},
    };
    // The two directories differ so that the check below can tell which one the dialog was given,
    // even while a Game Boy game is running.
    writeTextPreference("romDir", "/gba games");
    writeTextPreference("gbromDir", "/gb games");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        stopMovie(true);
        closeRomFile(false);
        // Cleared after stopMovie, since a "Movie stop" left by this clean-up could satisfy the
        // check for that message below.
        headlessShell.messages.clear();
        if (!r.running.empty()) {
            ASSERT_TRUE(open(r.running));
            if (r.moviePlaying) {
                ASSERT_EQ(startMoviePlayback(movie.c_str(), 1), kMovieStartOk);
            }
        }
        RecordingHooks recorder;
        recorder.abortRetryIgnore = r.answers;
        recorder.file.path = r.chosen;
        const std::string dropped = r.otherMovie ? other : movie;
        EXPECT_EQ(playDroppedMovie(recorder.hooks(), dropped), r.plays);
        EXPECT_EQ(isMoviePlaying(), r.plays);
        // The stored name counts only while a game is loaded, so a closed game compares as an
        // empty string.
        EXPECT_EQ(romLoaded != 0 ? appCore.loadedRomFileName : "", r.gameAfter);
        EXPECT_EQ(int(recorder.questions.size()), r.questions);
        EXPECT_EQ(int(recorder.fileChoices.size()), r.romChoices);
        for (const auto& c : recorder.fileChoices)
            EXPECT_EQ(c.initialDirectory, "/gba games") << "a GBA movie asks for a GBA game";
        if (r.moviePlaying && r.romChoices > 0) {
            bool stopped = false;
            for (const auto& m : headlessShell.messages)
                stopped |= m.second == "Movie stop";
            EXPECT_TRUE(stopped) << "Retry stops the open movie before the next game opens";
        }
        if (!recorder.questions.empty()) {
            // The question has to be the first call recorded: in the Retry rows it comes before
            // the file dialog.
            EXPECT_EQ(recorder.calls[0], "askAbortRetryIgnore ROM Mismatch");
            const std::string& q = recorder.questions[0];
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means "begins with".
            EXPECT_EQ(q.rfind(r.otherMovie ? "Movie ROM: title=OTHERGAME  type=GBA  "
                                           : "Movie ROM: title=P  type=GBA  ",
                              0),
                      0u)
                << q;
            EXPECT_NE(q.find("  \nYour ROM: title="), std::string::npos) << q;
            // The search starts at "Your ROM" because the movie's half of the text already
            // contains "type=GBA  ". The first question describes the game running at the drop,
            // not one chosen later.
            EXPECT_NE(q.find(r.running == gb ? "type= GB  " : "type=GBA  ", q.find("Your ROM")),
                      std::string::npos)
                << q;
            // The expected ending is 30 characters long, counting the newline. A shorter question
            // would make the subtraction wrap round and substr throw.
            EXPECT_EQ(q.substr(q.size() - 30), "\nstill want to play the movie?");
        }
        EXPECT_TRUE(headlessShell.errors.empty());
        headlessShell.errors.clear();
    }
}

// A file that is not a movie ends the drop without a word; a movie made with the BIOS file
// asks for one when the stored one is not valid, and ends with an error when none is given.
TEST_F(MovieDropTest, RefusesNonMoviesAndNeedsTheBios) {
    // The name has the movie extension, so the refusal must come from the content.
    const std::string text = (dir / "notes.zuf").string();
    std::FILE* f = std::fopen(text.c_str(), "wb");
    std::fputs("not a movie at all", f);
    std::fclose(f);
    RecordingHooks recorder;
    EXPECT_FALSE(playDroppedMovie(recorder.hooks(), text));
    EXPECT_FALSE(playDroppedMovie(recorder.hooks(), (dir / "missing.zuf").string()));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(headlessShell.errors.empty());

    // The valid BIOS is set first because this recording is made with the BIOS file.
    appCore.biosFileName = bios;
    const std::string withBios = record("bios.zuf", BIOS_FILE);
    const std::string missing = (dir / "no-bios.bin").string();
    const struct {
        std::string chosen;
        bool plays;
    } rows[] = {{bios, true}, {"", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.chosen);
        stopMovie(true);
        // hasError searches the whole list, so errors from the previous row would otherwise count
        // for this one.
        headlessShell.errors.clear();
        // Set again for each row, so that the dialog is needed whatever the row before left here.
        appCore.biosFileName = missing;
        RecordingHooks bioses;
        bioses.file.path = r.chosen;
        EXPECT_EQ(playDroppedMovie(bioses.hooks(), withBios), r.plays);
        EXPECT_EQ(isMoviePlaying(), r.plays);
        ASSERT_EQ(bioses.fileChoices.size(), 1u);
        EXPECT_EQ(bioses.fileChoices[0].titleId, 74) << "the Select BIOS File dialog";
        EXPECT_TRUE(hasError("This movie requires a valid GBA BIOS file to play.\nPlease "
                             "locate a BIOS file."));
        // The second error appears only when the dialog is cancelled, and it names the stored
        // path, as no other was chosen.
        EXPECT_EQ(hasError("\"" + missing +
                           "\" is not a valid BIOS file; cannot play movie without one."),
                  !r.plays);
    }
}
