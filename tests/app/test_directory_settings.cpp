// The Directories dialog's settings: read from the stored keys, written only as confirmed,
// an emptied box removing its key.
#include <string>

#include <gtest/gtest.h>

#include "app/directory_settings.h"
#include "app/language.h"
#include "app/preferences.h"
#include "shell_fixture.h"

namespace {

class DirectorySettings : public ShellTest {};

} // namespace

TEST_F(DirectorySettings, EmptiedRowsRemoveTheirKeysOthersAreWrittenWhole) {
    ini() = "[preferences]\nromDir=/games/gba\nbatteryDir=/saves\nwatchDir=/w\n";
    DirectoryTexts texts = readDirectorySettings();
    EXPECT_EQ(texts[0], "/games/gba");
    EXPECT_EQ(texts[2], "/saves");
    EXPECT_EQ(texts[11], "/w");
    EXPECT_EQ(texts[1], "") << "a missing key leaves the box empty";

    texts[0] = "";                                 // Reset
    texts[4] = "/movies/" + std::string(600, 'm'); // longer than a box shows
    storeDirectorySettings(texts);
    EXPECT_EQ(readTextPreference("romDir", "none"), "none");
    EXPECT_EQ(readTextPreference("moviesDir", ""), texts[4]);
    EXPECT_EQ(readTextPreference("batteryDir", ""), "/saves");
    EXPECT_EQ(readTextPreference("watchDir", ""), "/w");
    EXPECT_EQ(ini().find("gbromDir"), std::string::npos) << "an empty row writes no key";

    // Every row has its own controls, key and a browser title in the string table.
    for (int i = 0; i < kDirectoryRows; i++) {
        const DirectoryRow& row = kDirectoryTable[i];
        EXPECT_FALSE(loadResourceString(row.titleString).empty()) << row.key;
        for (int j = 0; j < i; j++) {
            EXPECT_STRNE(row.key, kDirectoryTable[j].key);
            EXPECT_NE(row.box, kDirectoryTable[j].box);
        }
    }
}
