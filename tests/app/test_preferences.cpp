/*
 * Checks the key and section file reader and writer, the preferences loaded and stored through it,
 * the choice of the file's folder and the trace log beside it. A typical test puts text into
 * ini(), which is the content of /prog/zub.ini in the fixture's file system, calls
 * restorePreferences() to fill the global settings, and may call storePreferences() to compare
 * what comes back. The fixture's fs counts writes and can mark paths unwritable or unreadable, so
 * failures are produced without touching a disk. Settings are process-wide globals, so what a test
 * changes outside the fixture it puts back itself.
 */
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/ProfileFile.h"
#include "app/preferences.h"
#include "app/trace_log.h"
#include "debug/log_categories.h"
#include "gb/gb_printer.h"
#include "shell_fixture.h"

namespace {

// Binary mode keeps the line endings as stored, which the byte-for-byte comparison depends on. A
// file that cannot be opened gives an empty string, so the caller has to check for that.
std::string readFixture(const char* name) {
    std::ifstream in(std::string(ZUB_APP_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using ProfileFileTest = ShellTest;
using PreferencesTest = ShellTest;

} // namespace

TEST_F(ProfileFileTest, ReadsWithTheProfileRules) {
    ini() = "; comment\n"
            "[Other]\n"
            "throttle=7\n"
            "[PREFERENCES]\n"
            "  Throttle =  150  \n"
            "quoted=\"  spaced  \"\n"
            "single='x'\n"
            "unbalanced=\"x\n"
            "empty=\n"
            "big=4294967295\n"
            "negative=-3\n"
            "trailing=12abc\n"
            "word=abc\n";
    // Both sections hold a throttle key, so 150 against 7 shows that a lookup stays inside its
    // section while ignoring case. Blanks around key and value are dropped, and one matching pair
    // of quotes is removed without trimming what it encloses.
    ProfileFile p("/prog/zub.ini");
    EXPECT_EQ(p.getInt("preferences", "THROTTLE", 0), 150);
    EXPECT_EQ(p.getInt("other", "throttle", 0), 7);
    EXPECT_EQ(p.getString("preferences", "quoted", ""), "  spaced  ");
    EXPECT_EQ(p.getString("preferences", "single", ""), "x");
    // A quote without its partner belongs to the value and stays.
    EXPECT_EQ(p.getString("preferences", "unbalanced", ""), "\"x");
    // An empty value counts as present for text, so "d" is not used. The same key read as a number
    // two lines on does fall back to its default.
    EXPECT_EQ(p.getString("preferences", "empty", "d"), "");
    EXPECT_EQ(p.getString("preferences", "missing", "d"), "d");
    EXPECT_EQ(p.getInt("preferences", "empty", 9), 9);
    // 4294967295 is 0xFFFFFFFF, which wraps to -1 in a 32-bit int.
    EXPECT_EQ(p.getInt("preferences", "big", 0), -1);
    EXPECT_EQ(p.getInt("preferences", "negative", 0), -3);
    EXPECT_EQ(p.getInt("preferences", "trailing", 0), 12);
    // Text without leading digits reads as 0 and not as the default 5, so range checks on a
    // setting have to cope with that 0.
    EXPECT_EQ(p.getInt("preferences", "word", 5), 0);
    EXPECT_EQ(ProfileFile("/prog/none.ini").getInt("preferences", "throttle", 42), 42);
}

TEST_F(ProfileFileTest, WritesReachTheFileAndKeepEverythingElse) {
    ini() = "; keep me\r\n[preferences]\r\nAutofireAccountforLag=0\r\nvideo=1\r\n\r\n[Viewer]\r\n"
            "x=1\r\n";
    ProfileFile p("/prog/zub.ini");
    // The stored spelling of a key stays; new keys go after the section's last line.
    ASSERT_TRUE(p.writeInt("preferences", "autofireAccountForLag", 1));
    ASSERT_TRUE(p.writeString("preferences", "throttle", "200"));
    // Negative numbers are stored in their unsigned 32-bit form, so -1 becomes 4294967295 in the
    // file and getInt turns it back into -1.
    ASSERT_TRUE(p.writeInt("viewer", "y", -1));
    ASSERT_TRUE(p.writeString("new", "k", "v"));
    // The blank line before [Viewer] stays below the inserted throttle key, the unknown section is
    // appended at the end, and the added lines use the CRLF endings the file already had.
    EXPECT_EQ(ini(), "; keep me\r\n[preferences]\r\nAutofireAccountforLag=1\r\nvideo=1\r\n"
                     "throttle=200\r\n\r\n[Viewer]\r\nx=1\r\ny=4294967295\r\n[new]\r\nk=v\r\n");
    EXPECT_EQ(p.getInt("Viewer", "Y", 0), -1);

    // A write of the same value leaves the file alone; a change made by someone else
    // between calls is seen by the next read.
    const int writes = fs.writes;
    p.writeString("preferences", "video", "1");
    EXPECT_EQ(fs.writes, writes);
    ini() = "[preferences]\nvideo=3\n";
    EXPECT_EQ(p.getInt("preferences", "video", 0), 3);

    // Removing the last key leaves the section header in place.
    ASSERT_TRUE(p.removeKey("PREFERENCES", "VIDEO"));
    EXPECT_EQ(ini(), "[preferences]\n");

    // A failed write says so and leaves the file as it was; so does a file that is there
    // but cannot be read, rather than being replaced by one holding a single key.
    fs.unwritable.insert("/prog/zub.ini");
    EXPECT_FALSE(p.writeString("preferences", "video", "2"));
    EXPECT_EQ(ini(), "[preferences]\n");
    fs.unwritable.clear();
    fs.unreadable.insert("/prog/zub.ini");
    EXPECT_FALSE(p.writeString("preferences", "video", "2"));
    // To a reader an unreadable file looks like a missing key, so the default 7 comes back.
    EXPECT_EQ(p.getInt("preferences", "video", 7), 7);
    fs.unreadable.clear();
    EXPECT_EQ(ini(), "[preferences]\n");
}

TEST_F(ProfileFileTest, StructFormRoundTripsAndRejectsDamage) {
    const u8 data[4] = {0x01, 0xAB, 0xFF, 0x10};
    ProfileFile p("/prog/zub.ini");
    ASSERT_TRUE(p.writeStruct("s", "block", data, 4));
    // The last two digits are the sum of the data bytes cut to 8 bits: 01 + AB + FF + 10 = 1BB,
    // stored as BB.
    EXPECT_EQ(ini(), "[s]\nblock=01ABFF10BB\n");
    u8 back[4] = {};
    ASSERT_TRUE(p.getStruct("s", "block", back, 4));
    EXPECT_EQ(0, std::memcmp(back, data, 4));

    struct Case {
        const char* stored;
        size_t size;
    };
    // A block of n bytes must be exactly 2n + 2 hexadecimal digits, so 4 bytes need 10. The intact
    // text with size 3 fails because 8 digits would be expected.
    const Case damaged[] = {
        {"01ABFF10BC", 4}, // checksum
        {"01ABFF10", 4},   // too short
        {"01ABFF10BB00", 4},
        {"01ABFF10BB", 3},
        {"01ABFG10BB", 4}, // not hexadecimal
        {"", 4},
    };
    for (const Case& c : damaged) {
        ini() = std::string("[s]\nblock=") + c.stored + "\n";
        // The 9s reveal a partial decode: a reader that copied bytes before checking the sum would
        // have put 01 into the first one.
        u8 untouched[4] = {9, 9, 9, 9};
        EXPECT_FALSE(p.getStruct("s", "block", untouched, c.size)) << c.stored;
        EXPECT_EQ(untouched[0], 9) << c.stored;
    }
    ini() = "[s]\nblock=01abff10bb\n"; // lower-case digits are still hexadecimal
    EXPECT_TRUE(p.getStruct("s", "block", back, 4));
}

TEST_F(PreferencesTest, AllKeysReadAndWriteBackByteIdentical) {
    const std::string fixture = readFixture("zub_all_keys.ini");
    // Without this check a missing fixture would compare empty text with empty text further down.
    ASSERT_FALSE(fixture.empty());
    ini() = fixture;
    restorePreferences();

    const AppCore& a = appCore;
    EXPECT_TRUE(a.videoDriverGuidChosen);
    EXPECT_EQ(a.videoDriverGuid[15], 15);
    EXPECT_EQ(a.videoMode, 7);
    EXPECT_EQ(a.fsWidth, 1024);
    EXPECT_EQ(a.renderMethod, 3);
    EXPECT_EQ(a.filter, 16);
    EXPECT_EQ(frameSkip, 3);
    EXPECT_EQ(gbFrameSkip, 4);
    EXPECT_TRUE(a.autofireAccountForLag);
    EXPECT_EQ(a.throttle, 150);
    EXPECT_EQ(synchronize, 0);
    EXPECT_EQ(soundChannelMask & 0x3FF, 0x377); // 0x307 with bits 4-7 copied from 0-3
    EXPECT_EQ(soundQuality, 4);
    EXPECT_EQ(gbV20FrameTimingHack, 1);
    EXPECT_EQ(a.biosFileName, "/bios/gba_bios.bin");
    EXPECT_EQ(rtcActive, 1);
    EXPECT_EQ(a.flashSize, 0x20000);
    EXPECT_EQ(gbSerialDevice, gbPrinterSerialByte);
    EXPECT_EQ(gbEmulatorType, 5);
    EXPECT_EQ(gbPaletteOption, 2);
    EXPECT_EQ(gbMonoPaletteTable[1][7], 0x0ABC);
    EXPECT_EQ(textMethod, 2);
    EXPECT_EQ(a.languageName, "FRA");
    EXPECT_EQ(a.rewindSlots, 3);
    // The ring holds one state image for each rewind slot.
    EXPECT_EQ(a.rewindRing.size(), 3u * kStateImageBytes);
    ASSERT_EQ(a.recentRoms.size(), 10u);
    EXPECT_EQ(a.recentRoms[9], "/roms/game 9.gba");
    EXPECT_EQ(cheatsEnabled, 0);
    EXPECT_EQ(movieOnEndBehavior, 2);
    EXPECT_EQ(a.watchWindowX, -20);
    ASSERT_EQ(a.recentWatchFiles.size(), 5u);
    EXPECT_EQ(a.recentWatchFiles.front(), "/watches/one.wch");

    // Taken after the restore, so just the writes made by storePreferences() are counted. Key
    // spelling and number format must match the fixture exactly, since a differing value would
    // trigger a write.
    const int writes = fs.writes;
    storePreferences();
    EXPECT_EQ(ini(), fixture);
    EXPECT_EQ(fs.writes, writes); // nothing changed, nothing was rewritten
}

TEST_F(PreferencesTest, OutOfRangeAndGarbledValuesAreReplaced) {
    struct Case {
        const char* stored;
        // A function and not a value, because the global has to be read after the row's restore
        // and not while the table is being built.
        std::function<int()> value;
        int expected;
    };
    // Bad values are handled in two ways. Some go back to a default, as frameSkip=12 gives 1,
    // while others are clamped, as rewindSlots=300 gives 256 and gbPaletteOption=-3 gives 0.
    // Settings also affect each other: video=5 brings its own 640 width, video=7 needs a usable
    // size and depth, and zero rewind slots turn the timer off. The GUID block itself is intact,
    // as 0 to 15 add up to 120 or 0x78, so it is defaultVideoDriver=1 that leaves it unchosen.
    const Case cases[] = {
        {"throttle=3", [] { return appCore.throttle; }, 100},
        {"throttle=1000", [] { return appCore.throttle; }, 1000},
        {"throttle=fast", [] { return appCore.throttle; }, 100},
        {"frameSkip=12", [] { return frameSkip; }, 1},
        {"frameSkip=-1", [] { return frameSkip; }, 1},
        {"gbFrameSkip=12", [] { return gbFrameSkip; }, 0},
        {"emulatorType=9", [] { return gbEmulatorType; }, 1},
        {"renderMethod=4", [] { return appCore.renderMethod; }, 1},
        {"filter=21", [] { return appCore.filter; }, 0},
        {"soundQuality=3", [] { return int(soundQuality); }, 2},
        {"soundVolume=6", [] { return soundVolume; }, 0},
        {"gbPaletteOption=7", [] { return gbPaletteOption; }, 2},
        {"gbPaletteOption=-3", [] { return gbPaletteOption; }, 0},
        {"textColor=8", [] { return textColor; }, 0},
        {"textMethod=3", [] { return textMethod; }, 1},
        {"windowX=-5", [] { return appCore.windowX; }, 0},
        {"language=3", [] { return appCore.language; }, 1},
        {"priority=4", [] { return appCore.priority; }, 2},
        {"flashSize=65537", [] { return appCore.flashSize; }, 0x10000},
        {"currentSlot=10", [] { return appCore.currentSlot; }, 0},
        {"movieOnEndBehavior=4", [] { return movieOnEndBehavior; }, 0},
        {"rewindTimer=601", [] { return appCore.rewindTimer; }, 0},
        {"rewindSlots=300", [] { return appCore.rewindSlots; }, 256},
        {"rewindSlots=0\nrewindTimer=5", [] { return appCore.rewindTimer; }, 0},
        {"tripleBuffering=garbage", [] { return int(appCore.tripleBuffering); }, 1},
        {"video=5\nfsWidth=1\nfsHeight=2", [] { return appCore.fsWidth; }, 640},
        {"video=5", [] { return appCore.fsColorDepth; }, 16},
        {"video=7\nfsWidth=1024\nfsHeight=768\nfsColorDepth=32", [] { return appCore.videoMode; },
         7},
        {"video=7\nfsWidth=1024\nfsHeight=768\nfsColorDepth=8", [] { return appCore.videoMode; },
         0},
        {"video=7\nfsWidth=5000\nfsHeight=768\nfsColorDepth=16", [] { return appCore.videoMode; },
         0},
        {"video=8", [] { return appCore.videoMode; }, 0},
        {"defaultVideoDriver=1\nvideoDriverGUIDCount=16\nvideoDriverGUID="
         "000102030405060708090A0B0C0D0E0F78",
         [] { return int(appCore.videoDriverGuidChosen); }, 0},
        {"soundEnable=4294967295", [] { return int(soundChannelMask & 0x3FF); }, 0x3FF},
        {"languageName=FRENCH", [] { return int(appCore.languageName.size()); }, 3},
    };
    for (const Case& c : cases) {
        // Points the restore at the file ini() edits. The rest of appCore carries over between
        // rows, so the 100 expected for throttle=fast right after 1000 proves that a bad value is
        // replaced and does not keep the previous setting.
        appCore.preferencesPath = "/prog/zub.ini";
        ini() = std::string("[preferences]\n") + c.stored + "\n";
        restorePreferences();
        EXPECT_EQ(c.value(), c.expected) << c.stored;
    }

    // The replacement is what the next store writes.
    ini() = "[preferences]\nthrottle=3\nframeSkip=12\n";
    restorePreferences();
    storePreferences();
    ProfileFile p("/prog/zub.ini");
    EXPECT_EQ(p.getInt("preferences", "throttle", 0), 100);
    EXPECT_EQ(p.getInt("preferences", "frameSkip", 0), 1);
}

TEST_F(PreferencesTest, DamagedPaletteBlocksKeepTheDefaults) {
    // The copy has to be taken before the first restore, while the table still holds its defaults.
    u16 defaults[kGbMonoPalettes][8];
    std::memcpy(defaults, gbMonoPaletteTable, sizeof defaults);
    u8 block[48] = {};
    block[0] = 0x34;
    // Gives 96 digits of data and 2 of checksum, here 34 because the other 47 bytes are zero.
    const std::string good = ProfileFile::encodeStruct(block, 48);
    // In order: a wrong checksum, a valid block of the wrong size, a byte count that does not
    // match the block, and a block missing its first byte. Every one must be refused as a whole.
    const std::string stored[] = {
        "gbPaletteCount=48\ngbPalette=" + good.substr(0, good.size() - 2) + "00",
        "gbPaletteCount=16\ngbPalette=" + ProfileFile::encodeStruct(block, 16),
        "gbPaletteCount=49\ngbPalette=" + good,
        "gbPaletteCount=48\ngbPalette=" + good.substr(2),
    };
    for (const std::string& s : stored) {
        ini() = "[preferences]\n" + s + "\n";
        restorePreferences();
        EXPECT_EQ(0, std::memcmp(defaults, gbMonoPaletteTable, sizeof defaults)) << s;
    }
    ini() = "[preferences]\ngbPaletteCount=48\ngbPalette=" + good + "\n";
    restorePreferences();
    // Colours are stored low byte first, so 34 00 reads as 0x0034. The zero in the last entry
    // shows that the block reached the end of the table.
    EXPECT_EQ(gbMonoPaletteTable[0][0], 0x0034);
    EXPECT_EQ(gbMonoPaletteTable[2][7], 0);
}

TEST_F(PreferencesTest, ListsAndSpellings) {
    ini() = "[preferences]\nrecent0=/a.gba\nrecent2=/c.gba\nautofireAccountforLag=1\n"
            "recentWatch4=/w4\nrecentWatch2=/w2\nrecentWatch1=/w4\n";
    restorePreferences();
    // The missing recent1 leaves no hole: later names move up and keep their order.
    EXPECT_EQ(appCore.recentRoms, (std::vector<std::string>{"/a.gba", "/c.gba"}));
    EXPECT_TRUE(appCore.autofireAccountForLag);
    // Pushed from 5 down to 1: number 1 ends on top and a repeated name appears once.
    EXPECT_EQ(appCore.recentWatchFiles, (std::vector<std::string>{"/w4", "/w2"}));

    storePreferences();
    ProfileFile p("/prog/zub.ini");
    EXPECT_EQ(p.getString("preferences", "recent1", "x"), "/c.gba");
    // Unused places are written as empty keys, so the result is "" and not the default "x".
    EXPECT_EQ(p.getString("preferences", "recent9", "x"), "");
    EXPECT_NE(ini().find("nextframeAccountforLag=0"), std::string::npos);
    EXPECT_EQ(ini().find("biosFile"), std::string::npos); // only written when set
    EXPECT_NE(ini().find("languageName=\n"), std::string::npos);
}

// The path is 3005 characters long, which rules out a cut at a fixed buffer size. Both results are
// held before either is compared, so a second read that reused the first one's storage would show.
TEST_F(PreferencesTest, TextValuesAreWholeAndOwned) {
    const std::string longPath = "/" + std::string(3000, 'p') + ".gba";
    writeTextPreference("recent0", longPath);
    writeTextPreference("recent1", "/short.gba");
    const std::string first = readTextPreference("recent0", "");
    const std::string second = readTextPreference("recent1", "");
    EXPECT_EQ(first, longPath);
    EXPECT_EQ(second, "/short.gba");
    EXPECT_EQ(readTextPreference("missing", "fallback"), "fallback");
}

TEST_F(PreferencesTest, FileGoesBesideTheProgramOrToTheUserFolder) {
    EXPECT_EQ(choosePreferencesPath("/prog"), "/prog/zub.ini");

    // A program folder that exists but cannot be written sends the file to the user folder.
    fs.unwritable.insert("/opt/zub");
    fs.directories.insert("/opt/zub");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards old is used
    // just to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/home/u/.config", 1);
    EXPECT_EQ(choosePreferencesPath("/opt/zub"), "/home/u/.config/zub/zub.ini");
    // Choosing the path also creates its folder, so a later write has somewhere to go.
    EXPECT_TRUE(fs.isDirectory("/home/u/.config/zub"));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PreferencesTest, ConfigSectionAndTraceLog) {
    // The mask is shared by the whole process and is put back below so later tests log as before.
    const s32 savedMask = verboseLogMask;
    ini() = "[config]\nverbose=512\nddrawDebug=1\n";
    readConfigSettings();
    EXPECT_EQ(verboseLogMask, 512);
    EXPECT_TRUE(appCore.ddrawDebug);
    EXPECT_FALSE(appCore.joyDebug);
    verboseLogMask = savedMask;

    // A run's first line empties the old trace; the rest of the run is kept.
    appCore.preferencesPath = "/home/u/.config/zub/zub.ini";
    fs.files["/home/u/.config/zub/zub-trace.log"] = "last run\n";
    restartTraceLog();
    writeTraceLog("created %s\n", "surface");
    writeTraceLog("mode %dx%d\n", 640, 480);
    EXPECT_EQ(fs.files["/home/u/.config/zub/zub-trace.log"], "created surface\nmode 640x480\n");
    EXPECT_EQ(fs.files.count("zub-trace.log"), 0u);
    restartTraceLog();
}

TEST_F(PreferencesTest, ASecondReadKeepsTheRewindBuffers) {
    ini() = "[preferences]\nrewindTimer=6\nrewindSlots=2\n";
    restorePreferences();
    ASSERT_EQ(appCore.rewindRing.size(), 2u * kStateImageBytes);
    ASSERT_EQ(appCore.frameSearchBuffer.size(), 3u * kStateImageBytes);
    // Equal addresses after the second restore mean the buffers were neither freed nor allocated
    // again, so pointers into them stay valid.
    const u8* ring = appCore.rewindRing.data();
    const u8* search = appCore.frameSearchBuffer.data();
    restorePreferences(); // as the command line does
    EXPECT_EQ(appCore.rewindRing.data(), ring);
    EXPECT_EQ(appCore.frameSearchBuffer.data(), search);

    // A fresh AppCore drops the old buffers and the path, which therefore has to be set again
    // before the restore.
    appCore = AppCore{};
    appCore.preferencesPath = "/prog/zub.ini";
    ini() = "[preferences]\nrewindTimer=0\n";
    restorePreferences();
    EXPECT_TRUE(appCore.rewindRing.empty()); // no ring while rewind is off
}
