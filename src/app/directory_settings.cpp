/*
 * Moves the folder texts between the preferences and an array whose index is the row in
 * kDirectoryTable.
 */
#include "app/directory_settings.h"

#include "app/preferences.h"

// The row order ties the dialog's controls to the texts, so a new row also needs kDirectoryRows
// raised. The ids do not simply count up: IPS breaks the run and Watch lies below it.
const DirectoryRow kDirectoryTable[kDirectoryRows] = {
    {"GBA ROM:", 1330, 1310, 1350, "romDir", 173},
    {"GBx ROM:", 1331, 1311, 1351, "gbromDir", 174},
    {"Battery:", 1332, 1312, 1352, "batteryDir", 175},
    {"Save Game:", 1333, 1313, 1353, "saveDir", 176},
    {"Movies:", 1334, 1314, 1354, "moviesDir", 172},
    {"Cheats:", 1335, 1315, 1355, "cheatsDir", 180},
    {"IPS:", 1340, 1320, 1360, "ipsDir", 182},
    {"Lua:", 1336, 1316, 1356, "luaDir", 186},
    {"AVI:", 1337, 1317, 1357, "aviRecordDir", 178},
    {"WAV:", 1338, 1318, 1358, "soundRecordDir", 179},
    {"Capture:", 1339, 1319, 1359, "captureDir", 177},
    {"Watch:", 1329, 1309, 1349, "watchDir", 181},
};

DirectoryTexts readDirectorySettings() {
    DirectoryTexts texts;
    for (int i = 0; i < kDirectoryRows; i++)
        texts[size_t(i)] = readTextPreference(kDirectoryTable[i].key, "");
    return texts;
}

// An emptied row removes its key instead of storing an empty text.
void storeDirectorySettings(const DirectoryTexts& texts) {
    for (int i = 0; i < kDirectoryRows; i++) {
        const std::string& text = texts[size_t(i)];
        if (text.empty())
            removePreference(kDirectoryTable[i].key);
        else
            writeTextPreference(kDirectoryTable[i].key, text);
    }
}
