/*
 * Exercises the RAM watch list end to end: its text file format, loading, saving and appending,
 * the save question, the recent files, and the commands that close a game or drop a file. The
 * tests call free functions that share global state, chiefly watchEntries, watchesModified,
 * watchFilePath and appCore.recentWatchFiles. Files live in the fixture's fs object, which tests
 * fill and inspect directly, and questions to the user go through ramWatchPrompts to a scripted
 * object. Because that state is global, the fixture resets it around each test, and loops over
 * cases reset it again for each row.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/file_commands.h"
#include "app/ram_search.h"
#include "app/ram_tool_commands.h"
#include "app/ram_watch.h"
#include "gba/machine_ops.h"
#include "recording_hooks.h"
#include "shell_fixture.h"
#include "test_helpers.h"

namespace {

// The RAM Watch window's questions, answered as the test says; the boxes are recorded.
class ScriptedPrompts : public RamWatchPrompts {
public:
    // Counted as well as answered, so a test can prove that a question was asked once or not at
    // all.
    SaveChangesAnswer askSaveChanges() override {
        saveQuestions++;
        return saveAnswer;
    }
    // The proposal is only recorded; the answer is savePath whatever was proposed. An empty
    // savePath plays the user cancelling Save As.
    std::string askSavePath(const std::string& proposed) override {
        proposedPaths.push_back(proposed);
        return savePath;
    }
    // The typed text is handed over even when notesOk is false, so a caller has to go by the
    // result and not by a changed string.
    bool askNotes(std::string& notes) override {
        notes = typedNotes;
        return notesOk;
    }
    void showError(const std::string& text, const std::string& title) override {
        errors.push_back(title + ": " + text);
    }
    // Recorded in the same vector as plain error boxes, so errors.size() counts both kinds.
    bool askOkCancel(const std::string& text, const std::string& title) override {
        errors.push_back(title + ": " + text);
        return okAnswer;
    }

    // No is the default: a test that sets nothing lets a changed list be dropped without a write.
    SaveChangesAnswer saveAnswer = SaveChangesAnswer::No;
    int saveQuestions = 0;
    std::string savePath;
    std::vector<std::string> proposedPaths;
    std::string typedNotes;
    bool notesOk = true;
    bool okAnswer = true;
    std::vector<std::string> errors;
};

// Builds an entry without adding it to the list. Fields not passed keep the defaults of
// WatchEntry; size and format both 'S' make a separator.
WatchEntry watch(u32 address, char size, char format, const std::string& notes = "") {
    WatchEntry e;
    e.address = address;
    e.size = size;
    e.format = format;
    e.notes = notes;
    return e;
}

class RamWatchTest : public ShellTest {
protected:
    // The base fixture goes first because it prepares the shell state that the rest builds on. The
    // list is emptied before the scripted prompts are installed.
    void SetUp() override {
        ShellTest::SetUp();
        resetRamWatch();
        resetRamSearchEngine();
        ramWatchPrompts = &prompts;
        fs.directories.insert("/w");
    }
    // Undone in reverse, with the base last. The pointer must be cleared because prompts is a
    // member and dies with the fixture.
    void TearDown() override {
        resetRamWatch();
        ramWatchPrompts = nullptr;
        ShellTest::TearDown();
    }
    // A word, a separator and a 'd' sized hexadecimal watch, in the order kThreeWatches spells
    // out. Adding them also marks the list as changed, which the save question tests rely on.
    void addThree() {
        addWatchEntry(watch(0x03000010, 'w', 'u', "lives"));
        addWatchEntry(watch(0, 'S', 'S', std::string(28, '-')));
        addWatchEntry(watch(0x0203FFFC, 'd', 'h', "seed"));
    }
    ScriptedPrompts prompts;
};

// The exact file text for addThree: an empty line, the count, then one line per watch. The columns
// are a five digit index, an eight digit upper case address, size, format, a flag and the notes,
// parted by tabs. Change it together with addThree.
constexpr const char* kThreeWatches = "\n3\n"
                                      "00000\t03000010\tw\tu\t0\tlives\n"
                                      "00001\t00000000\tS\tS\t0\t----------------------------\n"
                                      "00002\t0203FFFC\td\th\t0\tseed\n";

TEST_F(RamWatchTest, AListRoundTripsThroughItsFileByteForByte) {
    addThree();
    prompts.savePath = "/w/a.wch";
    ASSERT_TRUE(writeWatchList()) << "no current file: Save As";
    EXPECT_EQ(fs.files["/w/a.wch"], kThreeWatches);
    EXPECT_FALSE(watchesModified);
    EXPECT_EQ(watchFilePath, "/w/a.wch");
    EXPECT_EQ(appCore.recentWatchFiles.front(), "/w/a.wch");

    // With true the file replaces the list: three watches remain, where appending would have given
    // six.
    ASSERT_TRUE(loadWatchFile(true, "/w/a.wch"));
    ASSERT_EQ(watchEntries.size(), 3u);
    EXPECT_EQ(watchEntries[2].address, 0x0203FFFCu);
    EXPECT_EQ(watchEntries[1].size, 'S');
    EXPECT_EQ(watchEntries[0].notes, "lives");
    // Set by hand because a save of an unchanged list writes nothing. With the path pointing at
    // b.wch, the save goes there without a question.
    watchesModified = true;
    watchFilePath = "/w/b.wch";
    ASSERT_TRUE(writeWatchList());
    EXPECT_EQ(fs.files["/w/b.wch"], fs.files["/w/a.wch"]);

    // Two watches over a file of three: the file has exactly four lines.
    removeWatchEntry(1);
    // Nothing sets watchesModified here, so the removal itself has to mark the list, or this save
    // would write nothing. The indexes are renumbered: "seed" moves from 00002 to 00001 and the
    // count drops from 3 to 2.
    ASSERT_TRUE(writeWatchList());
    EXPECT_EQ(fs.files["/w/b.wch"], "\n2\n00000\t03000010\tw\tu\t0\tlives\n"
                                    "00001\t0203FFFC\td\th\t0\tseed\n");
}

TEST_F(RamWatchTest, NotesWithTabsOrLineBreaksAreWrittenAsBlanks) {
    // A raw tab would add a column and a raw line break would end the record early, so each of the
    // three characters becomes one blank.
    addWatchEntry(watch(0x02000000, 'b', 's', "a\tb\nc\rd"));
    EXPECT_EQ(formatWatchFile(watchEntries), "\n1\n00000\t02000000\tb\ts\t0\ta b c d\n");
    std::vector<WatchEntry> read;
    ASSERT_TRUE(parseWatchFile(formatWatchFile(watchEntries), read));
    EXPECT_EQ(read[0].notes, "a b c d");
    // A file written elsewhere with a tab in its notes keeps the text after the last tab.
    ASSERT_TRUE(parseWatchFile("\n1\n00000\t02000000\tb\ts\t0\tfirst\tsecond\n", read));
    EXPECT_EQ(read[0].notes, "second");
}

TEST_F(RamWatchTest, ShortAndSparseFilesLoadWhatTheyHold) {
    std::vector<WatchEntry> read;
    // The blank line between the two records is skipped, and the second record ends at its flag
    // without a tab, which gives empty notes.
    ASSERT_TRUE(
        parseWatchFile("\n3\n00000\t02000000\tb\ts\t0\tx\n\n00001\t02000001\tb\tu\t0\n", read));
    ASSERT_EQ(read.size(), 2u) << "the count says 3, two lines follow";
    EXPECT_EQ(read[1].notes, "");
    EXPECT_EQ(read[1].format, 'u');
    // The carriage return belongs to the line end and must not stay in the notes. The result also
    // replaces the two entries left in read by the parse before.
    ASSERT_TRUE(parseWatchFile("\r\n1\r\n00000\t02000000\tb\ts\t0\tcrlf\r\n", read));
    EXPECT_EQ(read[0].notes, "crlf");
    std::string many = "\n300\n";
    for (int i = 0; i < 300; i++)
        many += "00000\t02000000\tb\ts\t0\t\n";
    // A count of 300 is accepted, but entries past kMaxWatches are dropped. That differs from the
    // count 99999999, which gets the whole file refused in the next test.
    ASSERT_TRUE(parseWatchFile(many, read));
    EXPECT_EQ(read.size(), size_t(kMaxWatches));
}

TEST_F(RamWatchTest, DamagedFilesAreRefusedWithTheirNameAndChangeNothing) {
    const std::string good = "00000\t02000000\tb\ts\t0\tx\n";
    // The first five texts have no usable count; the others have a good count and a damaged
    // record. One bad record is enough to refuse the file.
    const char* damaged[] = {
        "",
        "\n",
        "\n-1\n",
        "\nabc\n",
        "\n99999999\n",
        "\n1\n00000\t0200000\tb\ts\t0\tx\n",  // seven address digits
        "\n1\n00000\t0200000G\tb\ts\t0\tx\n", // not hexadecimal
        "\n1\n00000\t02000000\tq\ts\t0\tx\n", // no such size
        "\n1\n00000\t02000000\tb\tS\t0\tx\n", // half a separator
        "\n1\n00000 02000000 b s 0 x\n",      // no tabs
        "\n1\n00000\t02000000\tb\ts\t\tx\n",  // no flag
        "\n1\n0000\t02000000\tb\ts\t0\tx\n",  // short index
    };
    // A known list, path and unchanged flag, to compare with after each refusal.
    addWatchEntry(watch(0x03000000, 'b', 'u', "kept"));
    watchesModified = false;
    watchFilePath = "/w/kept.wch";
    for (const char* text : damaged) {
        fs.files["/w/bad.wch"] = text;
        prompts.errors.clear();
        EXPECT_FALSE(loadWatchFile(true, "/w/bad.wch")) << text;
        ASSERT_EQ(prompts.errors.size(), 1u) << text;
        // The empty file still has to raise one box, but its text is not checked for the file
        // name.
        if (*text) {
            EXPECT_NE(prompts.errors[0].find("\"/w/bad.wch\""), std::string::npos)
                << prompts.errors[0];
        }
        ASSERT_EQ(watchEntries.size(), 1u);
        EXPECT_EQ(watchEntries[0].notes, "kept");
        EXPECT_EQ(watchFilePath, "/w/kept.wch");
    }
    // An overlong note refuses the file; it is not cut to fit.
    fs.files["/w/long.wch"] = "\n1\n00000\t02000000\tb\ts\t0\t" + std::string(1024, 'n') + "\n";
    EXPECT_FALSE(loadWatchFile(false, "/w/long.wch")) << "an overlong note";
    EXPECT_FALSE(loadWatchFile(false, "/w/missing.wch"));
    EXPECT_EQ(prompts.errors.back(), "ERROR: Error opening file.");
    EXPECT_EQ(watchEntries.size(), 1u);
    EXPECT_EQ(prompts.saveQuestions, 0) << "refused before the list is touched";
}

TEST_F(RamWatchTest, MutatedFilesLoadOrAreRefusedCleanly) {
    addThree();
    const std::string original = formatWatchFile(watchEntries);
    // A fixed seed makes the same 3000 texts on each run, so a failure can be repeated.
    XorShiftRng<0, int> rng{0x5EED1234u};
    // Mostly characters the format itself uses, so many edits leave a nearly valid file and get
    // past the first checks of the parser.
    const char alphabet[] = "\t\n\r0123456789ABCDEFSbwdsuh- x";
    int refused = 0;
    for (int round = 0; round < 3000; round++) {
        std::string text = original;
        const int edits = 1 + rng.below(4);
        for (int e = 0; e < edits; e++) {
            // The text cannot run empty here: the original has 106 characters, and four edits
            // erase at most 4 * 8 = 32 of them.
            const int at = rng.below(int(text.size()));
            switch (rng.below(3)) {
            // The - 1 leaves out the zero that ends the string literal.
            case 0: text[size_t(at)] = alphabet[rng.below(int(sizeof alphabet) - 1)]; break;
            case 1: text.erase(size_t(at), size_t(1 + rng.below(8))); break;
            default: text.insert(size_t(at), 1, char(rng.byte())); break;
            }
        }
        // Through the window's road every few rounds: a refused file leaves the list as it was.
        if (round % 10 == 0) {
            // Taken anew each time, because an accepted file replaces the list and becomes the
            // state that the next refusal must preserve.
            const std::string before = formatWatchFile(watchEntries);
            fs.files["/w/fuzz.wch"] = text;
            if (!loadWatchFile(true, "/w/fuzz.wch")) {
                ASSERT_EQ(formatWatchFile(watchEntries), before) << text;
            }
            ASSERT_LE(watchEntries.size(), size_t(kMaxWatches));
        }
        std::vector<WatchEntry> read;
        if (!parseWatchFile(text, read)) {
            refused++;
            // A refusal leaves no partial result, even when the damage comes after good records.
            EXPECT_TRUE(read.empty());
            continue;
        }
        ASSERT_LE(read.size(), size_t(kMaxWatches));
        for (const WatchEntry& w : read) {
            // Only two shapes may pass: both columns 'S', or a size from "bwd" with a format from
            // "suh". A mix of the two is half a separator.
            const bool separator = w.size == 'S' && w.format == 'S';
            EXPECT_TRUE(separator || (std::string("bwd").find(w.size) != std::string::npos &&
                                      std::string("suh").find(w.format) != std::string::npos))
                << text;
            EXPECT_LE(w.notes.size(), size_t(kMaxWatchFileNotes));
            EXPECT_EQ(w.notes.find('\n'), std::string::npos);
        }
    }
    // Guards the test itself: if the edits hardly ever damaged the file, the refusal checks above
    // would prove little.
    EXPECT_GT(refused, 100);
}

TEST_F(RamWatchTest, SaveChangesKeepsTheListUnlessItWasSavedOrDropped) {
    const struct {
        SaveChangesAnswer answer;
        std::string savePath; // for Yes: "" cancels Save As
        bool writeFails;
        bool cleared;
    } cases[] = {
        {SaveChangesAnswer::Cancel, "", false, false},
        {SaveChangesAnswer::No, "", false, true},
        {SaveChangesAnswer::Yes, "", false, false},
        {SaveChangesAnswer::Yes, "/w/s.wch", true, false},
        {SaveChangesAnswer::Yes, "/w/s.wch", false, true},
    };
    for (const auto& c : cases) {
        // Each row needs a full, changed list again, since the row before may have emptied it.
        resetRamWatch();
        addThree();
        prompts.saveAnswer = c.answer;
        prompts.savePath = c.savePath;
        fs.files.erase("/w/s.wch");
        fs.unwritable.clear();
        if (c.writeFails) fs.unwritable.insert("/w/s.wch");
        // True means the caller may go on and drop the list. Yes alone is not enough: with Save As
        // cancelled or the write failing the result is false, and the three watches stay marked as
        // changed.
        EXPECT_EQ(askSaveWatchChanges(), c.cleared) << int(c.answer) << c.savePath;
        EXPECT_EQ(clearWatchList(), c.cleared);
        EXPECT_EQ(watchEntries.size(), c.cleared ? 0u : 3u);
        EXPECT_EQ(watchesModified, !c.cleared);
    }
    EXPECT_EQ(fs.files["/w/s.wch"], kThreeWatches);
    resetRamWatch();
    EXPECT_TRUE(askSaveWatchChanges()) << "an unchanged list asks nothing";
}

TEST_F(RamWatchTest, AppendingToAListKeepsItChanged) {
    fs.files["/w/a.wch"] = kThreeWatches;
    // With false the file is appended. Here the list is empty, so the file's path is taken over
    // and nothing counts as changed.
    ASSERT_TRUE(loadWatchFile(false, "/w/a.wch"));
    EXPECT_FALSE(watchesModified) << "appended to an empty list: the list is the file";
    EXPECT_EQ(watchFilePath, "/w/a.wch");
    EXPECT_TRUE(writeWatchList());
    // The files were put straight into fs.files, so this counter would show only a write made by
    // the code under test.
    EXPECT_EQ(fs.writes, 0) << "a Save without changes writes nothing";

    fs.files["/w/b.wch"] = "\n1\n00000\t02000000\tb\ts\t0\tb\n";
    // 3 + 1 watches now stand in the list. The current path stays a.wch, so a later Save would go
    // there, although b.wch leads the recent files.
    ASSERT_TRUE(loadWatchFile(false, "/w/b.wch"));
    EXPECT_EQ(watchEntries.size(), 4u);
    EXPECT_TRUE(watchesModified) << "the joined list is in no file";
    EXPECT_EQ(watchFilePath, "/w/a.wch");
    EXPECT_EQ(appCore.recentWatchFiles.front(), "/w/b.wch");
}

TEST_F(RamWatchTest, TheRecentListHoldsFiveAndDropsAFileThatIsGone) {
    // Newest first: the sixth path pushes out the oldest, /w/1.wch.
    for (const char* p : {"/w/1.wch", "/w/2.wch", "/w/3.wch", "/w/4.wch", "/w/5.wch", "/w/6.wch"})
        pushRecentWatchFile(p);
    EXPECT_EQ(
        appCore.recentWatchFiles,
        (std::vector<std::string>{"/w/6.wch", "/w/5.wch", "/w/4.wch", "/w/3.wch", "/w/2.wch"}));
    // A path already listed moves to the front instead of appearing twice, so no other path is
    // lost.
    pushRecentWatchFile("/w/3.wch");
    EXPECT_EQ(
        appCore.recentWatchFiles,
        (std::vector<std::string>{"/w/3.wch", "/w/6.wch", "/w/5.wch", "/w/4.wch", "/w/2.wch"}));
    storeRecentWatchPaths();
    // The keys count from 1 while the list counts from 0: recentWatch5 holds element 4.
    EXPECT_NE(ini().find("recentWatch1=/w/3.wch"), std::string::npos) << ini();
    EXPECT_NE(ini().find("recentWatch5=/w/2.wch"), std::string::npos) << ini();

    fs.files["/w/5.wch"] = kThreeWatches;
    // The index counts from 0, so 2 picks /w/5.wch out of 3, 6, 5, 4, 2. Opening it moves it to
    // the front, which puts /w/3.wch at index 1 for the next call.
    openRecentWatchFile(2);
    EXPECT_EQ(watchEntries.size(), 3u);
    EXPECT_EQ(watchFilePath, "/w/5.wch");
    EXPECT_FALSE(watchesModified);
    EXPECT_EQ(appCore.recentWatchFiles.front(), "/w/5.wch");

    openRecentWatchFile(1); // /w/3.wch does not exist
    // The old list is already gone when the open fails, unlike a refused loadWatchFile, which
    // leaves it alone. The missing path also leaves the recent files.
    EXPECT_TRUE(watchEntries.empty());
    EXPECT_EQ(prompts.errors.back(), "ERROR: Error opening file.");
    EXPECT_EQ(appCore.recentWatchFiles,
              (std::vector<std::string>{"/w/5.wch", "/w/6.wch", "/w/4.wch", "/w/2.wch"}));
}

TEST_F(RamWatchTest, TheEditorChecksAndMovesTheEditedWatchToTheEnd) {
    u32 address = 0;
    // The leading FF is dropped from this address. In the next one each letter o is read as the
    // digit 0, so "2oooooo1" gives 20000001.
    ASSERT_TRUE(parseWatchAddress("FF00C000", address));
    EXPECT_EQ(address, 0x00C000u);
    ASSERT_TRUE(parseWatchAddress("2oooooo1", address));
    EXPECT_EQ(address, 0x20000001u);
    EXPECT_FALSE(parseWatchAddress("zz", address));

    // -1 stands for a new watch, with no edited one behind it. The zeros mean that neither size
    // nor type was chosen, and both complaints come in one text.
    WatchEditResult r = applyWatchEdit(-1, 0, 0, "02000000", "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorText, "Error: Size must be specified. Type must be specified.");
    EXPECT_TRUE(watchesModified) << "every OK marks the list";
    r = applyWatchEdit(-1, 'b', 's', "02000000", "");
    EXPECT_FALSE(r.ok) << "no game runs: no address translates";
    EXPECT_EQ(r.errorText, "Invalid Address");

    // A loaded file's watches come in whatever their addresses.
    fs.files["/w/a.wch"] = kThreeWatches;
    ASSERT_TRUE(loadWatchFile(false, "/w/a.wch"));
    EXPECT_EQ(watchEntries.size(), 3u);
    // Address, size and format decide; the notes do not, since "lives" is missing here and the
    // watch still counts as known. A separator is new even though the list holds one.
    EXPECT_FALSE(isNewWatch(watch(0x03000010, 'w', 'u')));
    EXPECT_TRUE(isNewWatch(watch(0x03000010, 'w', 's')));
    EXPECT_TRUE(isNewWatch(watch(0, 'S', 'S')));
    // Returns the index where the watch ends up. Moving the first one up leaves it at 0, so a
    // caller can keep its selection on the result.
    EXPECT_EQ(moveWatchEntry(0, -1), 0);
    EXPECT_EQ(moveWatchEntry(0, 1), 1);
    EXPECT_EQ(watchEntries[1].notes, "lives");
    EXPECT_TRUE(watchesModified);
}

TEST_F(RamWatchTest, ValueTextsCommandStatesAndPlacement) {
    // The size decides how many bits count: 0xFF is -1 as a signed byte, and 0x12345 shows as 2345
    // in a word. Hexadecimal text is padded to the size, so 0xAB in a 'd' watch has eight digits.
    const struct {
        char size, format;
        u32 value;
        const char* text;
    } values[] = {
        {'b', 's', 0xFF, "-1"},  {'w', 's', 0xFFFE, "-2"},     {'d', 's', 0xFFFFFFFF, "-1"},
        {'b', 'u', 0xFF, "255"}, {'d', 'h', 0xAB, "000000AB"}, {'w', 'h', 0x12345, "2345"},
        {'S', 'S', 0x7F, "7F"},
    };
    for (const auto& v : values) {
        WatchEntry e = watch(0, v.size, v.format);
        e.value = v.value;
        EXPECT_EQ(watchValueText(e), v.text);
    }
    RamWatchCommandStates s = ramWatchCommandStates(1);
    EXPECT_TRUE(s.newWatch && s.edit && s.remove && s.duplicate && s.move && s.addCheat);
    // The argument acts as the number of selected rows: with two, removing still makes sense, but
    // commands that work on a single watch are off.
    s = ramWatchCommandStates(2);
    EXPECT_TRUE(s.remove);
    EXPECT_FALSE(s.edit || s.duplicate || s.move || s.addCheat);
    // Fills the list to its limit. The next add is refused, and the two commands that would add an
    // entry are off even with one row selected.
    for (int i = 0; i < kMaxWatches; i++)
        appendWatchSeparator();
    EXPECT_FALSE(addWatchEntry(watch(0, 'b', 's')));
    s = ramWatchCommandStates(1);
    EXPECT_FALSE(s.newWatch || s.duplicate);

    int x = 0, y = 0;
    // The right side is tried first: 100 + 500 = 600, and 600 + 300 = 900 fits in 1024. From x =
    // 500 it would end at 1300, so the window goes to 500 - 300 = 200.
    ramWatchPlacement(100, 50, 500, 300, 1024, x, y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 50);
    ramWatchPlacement(500, 50, 500, 300, 1024, x, y);
    EXPECT_EQ(x, 200) << "to the left when the right side is full";
    // Neither side has room: the right would end at 1200 and the left would start at -200, so the
    // window keeps the main window's x.
    ramWatchPlacement(100, 50, 800, 300, 1024, x, y);
    EXPECT_EQ(x, 100);
    // A stored position wins over the calculation: the same arguments as before now give 7 and 9.
    appCore.watchSaveWindowPos = true;
    appCore.watchWindowX = 7;
    appCore.watchWindowY = 9;
    ramWatchPlacement(100, 50, 800, 300, 1024, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}

TEST_F(RamWatchTest, TheSaveAsNameFollowsTheGame) {
    // For a game inside an archive, the name comes from the part after the bar, without its folder
    // and extension. Only the last 14 characters, the length of "/Some Game.wch", are compared, as
    // the folder in front is not fixed here.
    appCore.loadedRomFileName = "/roms/pack.zip|games/Some Game.gba";
    const std::string path = proposedWatchFilePath();
    EXPECT_EQ(path.substr(path.size() - 14), "/Some Game.wch") << path;
    addWatchEntry(watch(0, 'S', 'S'));
    // Cancelling Save As reports failure and leaves the list marked as changed, so the user is
    // asked again later.
    prompts.savePath = "";
    EXPECT_FALSE(saveWatchesAs());
    ASSERT_EQ(prompts.proposedPaths.size(), 1u);
    EXPECT_EQ(prompts.proposedPaths[0], path);
    EXPECT_TRUE(watchesModified);
}

// File > Close and Exit with a changed watch list: the list is saved, dropped or, on Cancel
// (or a save that did not happen), kept with the game and the program running.
TEST_F(RamWatchTest, CloseAndExitAskForAChangedWatchList) {
    const MachineOps savedMachine = activeMachine;
    const int savedRom = romLoaded;
    // Empty machine operations keep Close from reaching a real core. The saved globals are put
    // back at the end for the tests that follow.
    activeMachine = MachineOps{};
    RecordingHooks recorder;
    CommandTable table;
    addFileCommands(table, recorder.hooks());
    addRamToolCommands(table, recorder.hooks());
    // Yes with a failing write must end like Cancel, or the watches would be lost without having
    // been saved.
    const struct {
        int id;
        SaveChangesAnswer answer;
        bool writeFails;
        bool wentOn; // the game closed or the window was asked to close
    } rows[] = {
        {cmd::Close, SaveChangesAnswer::Cancel, false, false},
        {cmd::Close, SaveChangesAnswer::Yes, true, false},
        {cmd::Close, SaveChangesAnswer::No, false, true},
        {cmd::Exit, SaveChangesAnswer::Cancel, false, false},
        {cmd::Exit, SaveChangesAnswer::Yes, true, false},
        {cmd::Exit, SaveChangesAnswer::Yes, false, true},
        {cmd::Exit, SaveChangesAnswer::No, false, true},
    };
    for (const auto& row : rows) {
        resetRamWatch();
        addThree();
        romLoaded = 1;
        recorder.calls.clear();
        // Reset for each row, because the check after the command expects exactly one question.
        prompts.saveQuestions = 0;
        prompts.saveAnswer = row.answer;
        prompts.savePath = "/w/list.wch";
        fs.unwritable.clear();
        if (row.writeFails) fs.unwritable.insert("/w/list.wch");
        ASSERT_TRUE(table.execute(row.id));
        EXPECT_EQ(prompts.saveQuestions, 1);
        if (row.id == cmd::Close) {
            EXPECT_EQ(romLoaded == 0, row.wentOn) << int(row.answer);
            EXPECT_EQ(watchEntries.empty(), row.wentOn) << "the list goes with the game";
        } else {
            // Exit only asks the window to close, which the recorder notes. The watches stay in
            // the list, but the changed mark is cleared even after No, so closing the window
            // raises no second question.
            EXPECT_EQ(recorder.called("closeWindow"), row.wentOn) << int(row.answer);
            EXPECT_EQ(watchEntries.size(), 3u);
            EXPECT_EQ(watchesModified, !row.wentOn) << "an answered Exit does not ask again";
        }
    }
    // Only the Exit row with Yes and a working write can have produced this file.
    EXPECT_EQ(fs.files["/w/list.wch"], kThreeWatches);
    activeMachine = savedMachine;
    romLoaded = savedRom;
}

TEST_F(RamWatchTest, ADroppedWatchListOpensTheWindowWhileAGameRuns) {
    const int savedRom = romLoaded;
    RecordingHooks recorder;
    // Installed globally although recorder is a local, so the hooks have to be cleared before the
    // test ends.
    installCommandHooks(recorder.hooks());
    fs.files["/w/a.wch"] = kThreeWatches;
    romLoaded = 0;
    EXPECT_FALSE(openDroppedFile("/w/a.wch"));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(watchEntries.empty()) << "no game, no watch list";
    romLoaded = 1;
    // The extension is matched in any case, so this goes the watch list's way, but fs has no file
    // of that spelling. The window is opened before the load, hence one openRamWatch call even for
    // the failed drop.
    EXPECT_FALSE(openDroppedFile("/w/A.WCH")) << "not a game: the main window stays behind";
    EXPECT_EQ(prompts.errors.size(), 1u) << "no such file";
    // False here does not mean failure: the list is loaded, as the checks below show.
    EXPECT_FALSE(openDroppedFile("/w/a.wch"));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"openRamWatch", "openRamWatch"}));
    EXPECT_EQ(watchEntries.size(), 3u);
    EXPECT_EQ(watchFilePath, "/w/a.wch");
    clearCommandHooks();
    romLoaded = savedRom;
}

} // namespace
