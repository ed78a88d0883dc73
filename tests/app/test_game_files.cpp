/*
 * Checks how game-related files are named, found and read: configured folders, battery and state
 * names, screenshot numbers and cheat code files. Settings text goes into ini() and pretend files
 * into fs, then the function under test runs and its returned path, stored key or reported error
 * is compared. Global state such as activeMachine, romLoaded and machineKind is saved and put back
 * by the tests that change it. The cheat code test also writes to the real disk.
 */
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/game_files.h"
#include "app/preferences.h"
#include "gba/machine_ops.h"
#include "headless_shell.h"
#include "shell_fixture.h"

namespace {

class GameFilesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Clears the shell's recorded state after the base set-up, so each test starts without
        // errors reported by an earlier one.
        resetHeadlessShell();
    }
};

std::vector<std::string> screenshotsWritten;
// Notes the path and reports success without creating a file, so a number just captured does not
// become taken in fs.
bool recordScreenshot(const char* path) {
    screenshotsWritten.push_back(path);
    return true;
}

} // namespace

TEST_F(GameFilesTest, ConfiguredFoldersAndTheirDefaults) {
    // One folder ends in a slash and the other in a backslash; both endings are cut from the
    // result.
    ini() = "[preferences]\nsaveDir=/data/saves/\nromDir=/roms\\\n";
    EXPECT_EQ(getConfiguredDirectory("saveDir"), "/data/saves");
    EXPECT_TRUE(fs.isDirectory("/data/saves"));
    EXPECT_EQ(getConfiguredDirectory("romDir"), "/roms");
    // This key has no default folder and stays empty, while batteryDir below gets one, which is
    // created and stored. An unknown key falls back to the program folder itself.
    EXPECT_EQ(getConfiguredDirectory("gbromDir"), "");
    EXPECT_EQ(getConfiguredDirectory("batteryDir"), "/prog/battery");
    EXPECT_EQ(readTextPreference("batteryDir", ""), "/prog/battery"); // stored at once
    EXPECT_TRUE(fs.isDirectory("/prog/battery"));
    EXPECT_EQ(getConfiguredDirectory("captureDir"), "/prog/screen");
    EXPECT_EQ(getConfiguredDirectory("someOtherDir"), "/prog");

    // A program folder that cannot be written keeps its files beside the user's settings.
    appCore.preferencesPath = "/home/u/.config/zub/zub.ini";
    EXPECT_EQ(getConfiguredDirectory("moviesDir"), "/home/u/.config/zub/movies");
}

TEST_F(GameFilesTest, GameFileNames) {
    ini() = "[preferences]\nbatteryDir=/b\nsaveDir=/s\n";
    struct Case {
        const char* name;
        int filenamePreference;
        const char* existing; // a file present before the call, or ""
        const char* key;
        const char* suffix;
        const char* expected;
    };
    // With preference 0 an archived game is named after the archive, P, unless a file named after
    // the member, G, already exists. With preference 1 the member's name is used even when P.sav
    // exists. Only the last extension is cut, so "G.v1.gba" gives "G.v1" and ".." gives "." before
    // ".sgm" is added. Slashes in the suffix become underscores.
    const Case cases[] = {
        {"/roms/P.zip|G.gba", 0, "", "batteryDir", ".sav", "/b/P.sav"},
        {"/roms/P.zip|G.gba", 0, "/b/G.sav", "batteryDir", ".sav", "/b/G.sav"},
        {"/roms/P.zip|G.gba", 0, "/b/P.sav", "batteryDir", ".sav", "/b/P.sav"},
        {"/roms/P.zip|G.gba", 1, "", "batteryDir", ".sav", "/b/G.sav"},
        {"/roms/P.zip|G.gba", 1, "/b/P.sav", "batteryDir", ".sav", "/b/G.sav"},
        {"/roms/P.zip|dir/G.gba", 1, "", "batteryDir", ".sav", "/b/G.sav"},
        {"/roms/G.gba", 0, "", "saveDir", "3.sgm", "/s/G3.sgm"},
        {"C:\\roms\\G.v1.gba", 0, "", "saveDir", ".sgm", "/s/G.v1.sgm"},
        {"/roms/noext", 0, "", "saveDir", ".sgm", "/s/noext.sgm"},
        {"", 0, "", "saveDir", ".sgm", ""},
        // Nothing from the name or the suffix can climb out of the folder.
        {"/roms/..", 0, "", "saveDir", ".sgm", "/s/..sgm"},
        {"/roms/G.gba", 0, "", "saveDir", "-../../etc-1.sgm", "/s/G-.._.._etc-1.sgm"},
    };
    for (const Case& c : cases) {
        appCore.filenamePreference = c.filenamePreference;
        // Both files are removed before each case because fs keeps its contents: a G.sav left from
        // the second row would change the result of the third.
        fs.files.erase("/b/G.sav");
        fs.files.erase("/b/P.sav");
        if (c.existing[0]) fs.files[c.existing] = "x";
        EXPECT_EQ(buildGameFilePath(c.name, c.key, c.suffix), c.expected) << c.name;
    }
}

TEST_F(GameFilesTest, StateSlotNames) {
    ini() = "[preferences]\nsaveDir=/s\n";
    EXPECT_EQ(buildStateSlotPathFor("/roms/G.gba", 3, ""), "/s/G3.sgm");
    EXPECT_EQ(buildStateSlotPathFor("/roms/G.gba", 3, "/movies/R.v2.zuf"), "/s/G3.sgm");
    appCore.asscWithSaveState = true;
    // The movie's name is cut at its first dot, so "R.v2.zuf" gives "R", unlike a game's name,
    // which loses only its last extension.
    EXPECT_EQ(buildStateSlotPathFor("/roms/G.gba", 3, "/movies/R.v2.zuf"), "/s/G-R-3.sgm");
    EXPECT_EQ(buildStateSlotPathFor("/roms/G.gba", 3, "C:\\m\\R.zuf"), "/s/G-R-3.sgm");

    EXPECT_EQ(formatSlotMenuText(2), "Slot #&2");
    appCore.showSlotTime = true;
    EXPECT_EQ(formatSlotMenuText(2), "#&2 ----/--/-- --:--:--");

    // With a game running, an existing slot shows its file's local time.
    appCore.asscWithSaveState = false;
    appCore.loadedRomFileName = "/roms/G.gba";
    const int savedRomLoaded = romLoaded;
    romLoaded = 1;
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 4 is May. A tm_isdst of -1 lets mktime work
    // out summer time, which keeps the expected text the same in any time zone.
    when.tm_year = 2024 - 1900, when.tm_mon = 4, when.tm_mday = 6;
    when.tm_hour = 7, when.tm_min = 8, when.tm_sec = 9, when.tm_isdst = -1;
    fs.files["/s/G2.sgm"] = "state";
    fs.times["/s/G2.sgm"] = std::mktime(&when);
    EXPECT_EQ(formatSlotMenuText(2), "#&2 2024/05/06 07:08:09");
    EXPECT_EQ(formatSlotMenuText(4), "#&4 ----/--/-- --:--:--");
    romLoaded = savedRomLoaded;
}

TEST_F(GameFilesTest, PathHelpersAndLookup) {
    EXPECT_EQ(stripArchiveMember("/a/P.zip|G.gba"), "/a/P.zip");
    EXPECT_EQ(stripArchiveMember("/a/G.gba"), "/a/G.gba");
    // The archive member is dropped before the folder is looked for; otherwise the slash inside
    // "x/G.gba" would give "/a/P.zip|x". A name without a separator comes back whole.
    EXPECT_EQ(getPathDirectory("/a/P.zip|x/G.gba"), "/a");
    EXPECT_EQ(getPathDirectory("G.gba"), "G.gba");
    EXPECT_EQ(getPathDirectory("/G.gba"), "/");

    ini() = "[preferences]\nmoviesDir=/m\n";
    fs.files["/m/run.zuf"] = "x";
    fs.files["/prog/g.gba"] = "x";
    struct Case {
        const char* given;
        const char* resolved;
    };
    // A bare name is found in the movies folder or the program folder. A path that exists as
    // given, or is found nowhere, stays unchanged.
    const Case cases[] = {
        {"run.zuf", "/m/run.zuf"},
        {"g.gba", "/prog/g.gba"},
        {"/m/run.zuf", "/m/run.zuf"},
        {"/nowhere.gba", "/nowhere.gba"},
    };
    for (const Case& c : cases) {
        std::string path = c.given;
        resolveFilePath(path);
        EXPECT_EQ(path, c.resolved);
    }
}

TEST_F(GameFilesTest, ScreenshotNumbersSkipExistingFiles) {
    ini() = "[preferences]\ncaptureDir=/shots\n";
    appCore.loadedRomFileName = "/roms/G.gba";
    for (int i = 0; i < 5; i++)
        fs.files["/shots/G_00" + std::to_string(i) + ".png"] = "x";
    const MachineOps saved = activeMachine;
    activeMachine = MachineOps{};
    activeMachine.savePngScreenshot = recordScreenshot;
    activeMachine.saveBmpScreenshot = recordScreenshot;
    screenshotsWritten.clear();

    // The argument is the first number to try and the result is the next one to use: 0 to 4 are
    // taken, so 5 is written and 6 returned. Three digits are a minimum width, as 1000 shows
    // below.
    EXPECT_EQ(captureScreenshot(0), 6);
    EXPECT_EQ(captureScreenshot(6), 7);
    appCore.captureFormat = 1;
    EXPECT_EQ(captureScreenshot(1000), 1001);
    EXPECT_EQ(screenshotsWritten, (std::vector<std::string>{"/shots/G_005.png", "/shots/G_006.png",
                                                            "/shots/G_1000.bmp"}));
    EXPECT_EQ(appCore.screenMessages[0].text, "Screen capture");

    // Every number up to the largest taken: the capture fails without overflowing.
    fs.files["/shots/G_" + std::to_string(INT_MAX) + ".bmp"] = "x";
    // The capture format is still 1, so the .bmp file blocks this number. No higher int exists, so
    // 0 is returned and no fourth path is recorded.
    EXPECT_EQ(captureScreenshot(INT_MAX), 0);
    EXPECT_EQ(screenshotsWritten.size(), 3u);
    activeMachine = saved;
}

TEST_F(GameFilesTest, CodeFileChecks) {
    const int savedKind = machineKind;
    machineKind = 0;
    // Builds a bare 34-byte header: the name's length in bytes 0 to 3, the 14-character name from
    // byte 4, zeros from 18, and the number of games in bytes 30 to 33. Both numbers have their
    // lowest byte first.
    auto sharkFile = [](u32 headerLength, u32 games) {
        std::string f(34, '\0');
        for (int i = 0; i < 4; i++)
            f[size_t(i)] = char(headerLength >> (8 * i));
        f.replace(4, 14, "SharkPortCODES");
        for (int i = 0; i < 4; i++)
            f[size_t(30 + i)] = char(games >> (8 * i));
        return f;
    };
    EXPECT_FALSE(importCheatCodeFile("/codes/missing.spc"));
    EXPECT_EQ(headlessShell.errorIds.back(), 6);

    // The length says 13 while the name has 14 characters, so the header is refused. The next file
    // has the right first byte, 14, but ends there.
    fs.files["/codes/bad.spc"] = sharkFile(13, 1);
    EXPECT_FALSE(importCheatCodeFile("/codes/bad.spc"));
    EXPECT_EQ(headlessShell.errorIds.back(), 37);
    EXPECT_EQ(headlessShell.errors.back(), "Unsupported code file /codes/bad.spc");
    fs.files["/codes/short.spc"] = "\x0e";
    EXPECT_FALSE(importCheatCodeFile("/codes/short.spc"));
    EXPECT_EQ(headlessShell.errorIds.back(), 37);

    // Several games: the chooser decides, and cancelling imports nothing.
    static std::vector<std::string> asked;
    asked.clear();
    codeFileGameChooser = [](const std::string& path, int games) {
        asked.push_back(path + " " + std::to_string(games));
        return -1;
    };
    fs.files["/codes/many.xpc"] = sharkFile(14, 3);
    EXPECT_FALSE(importCheatCodeFile("/codes/many.xpc"));
    EXPECT_EQ(asked, std::vector<std::string>{"/codes/many.xpc 3"});
    codeFileGameChooser = nullptr;

    // Files the importers refuse without a word of their own are named with the reason.
    const std::string dir = ::testing::TempDir() + "zub_codes_" + std::to_string(getpid());
    const struct {
        int kind;
        std::string name, bytes;
        const char* says;
    } refused[] = {
        {1, "empty.gcf", "", "is empty"},
        {1, "cut.gcf", std::string(10, 'x'), "is cut short or damaged"},
        {0, "cut.spc", sharkFile(14, 1), "is cut short or damaged"},
    };
    for (const auto& r : refused) {
        const std::string path = dir + r.name;
        SCOPED_TRACE(path);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
        std::fclose(f);
        // The same bytes go to the real disk and to fs, so the file is present in both.
        fs.files[path] = r.bytes;
        machineKind = r.kind;
        // Emptied for each file so that the count below proves exactly one message was reported
        // for it.
        headlessShell.errors.clear();
        EXPECT_FALSE(importCheatCodeFile(path));
        ASSERT_EQ(headlessShell.errors.size(), 1u);
        EXPECT_EQ(headlessShell.errors[0], "The code file " + path + " " + r.says + ".");
        std::remove(path.c_str());
    }
    machineKind = savedKind;
}
