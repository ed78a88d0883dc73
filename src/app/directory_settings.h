#pragma once
// The twelve folder settings of the Directories dialog, in the dialog's order, and how the
// dialog reads and stores them: a non-empty text is written to its key, an empty one removes
// the key (the file services then use their default folder).

#include <array>
#include <string>

struct DirectoryRow {
    const char* label;
    int box, browse, reset; // control ids
    const char* key;        // preference key
    int titleString;        // string id of the folder browser's title
};

constexpr int kDirectoryRows = 12;
extern const DirectoryRow kDirectoryTable[kDirectoryRows];

using DirectoryTexts = std::array<std::string, kDirectoryRows>;

// The stored text of each row; empty for a missing key.
DirectoryTexts readDirectorySettings();
// Writes each row at once, in the table's order.
void storeDirectorySettings(const DirectoryTexts& texts);
