#pragma once
// Moving a game's data in and out of files the user picked: battery files (".sav"),
// GameShark snapshots (".sps" for GBA games, ".gbs" for Game Boy games) and pictures of
// the screen. The file formats are the machines'; here the chosen file is handed to the
// loaded machine and the outcome reported. No toolkit: the window asks for the file and
// the confirmation, then calls these.

#include <string>

// Reads the battery file into the save memory, then resets the game: while a movie
// records, the reset is recorded into the next frame and happens at its start. A file that
// cannot be read shows "Cannot open file" and changes nothing.
bool importBatteryFile(const std::string& path);
// Writes the save memory (a Game Boy file without the clock block); "Error creating file"
// when it cannot be written.
bool exportBatteryFile(const std::string& path);
// Imports a GameShark snapshot for the loaded machine; the machine checks that it belongs
// to the game, reports its own errors, replaces the save memory and resets.
bool importSharkSnapshotFile(const std::string& path);

// A GBA game that has used EEPROM save memory since its reset cannot be exported as a
// snapshot: true after the error box that says so.
bool refuseSharkSnapshotExport();
// The loaded GBA game's 12-character header title (fewer when it holds a zero byte).
std::string sharkSnapshotTitle();
// The description a new snapshot starts with: the local date and time, as the user's
// locale writes them.
std::string defaultSharkSnapshotDescription();
// The dialog's length limits (bytes of the text as stored): 0 title, 1 description,
// 2 notes, the first text that is too long; -1 when all fit.
int overlongSharkSnapshotText(const std::string& title, const std::string& description,
                              const std::string& notes);
// The limit of text n of the above.
int sharkSnapshotTextLimit(int text);
// Writes the snapshot; "Error creating file" after the writer's own message on failure.
bool exportSharkSnapshotFile(const std::string& path, const std::string& title,
                             const std::string& description, const std::string& notes);

// The screenshot of the save dialog: BMP when the dialog's type (1-based filter index) was
// 2, else PNG whatever the typed extension; then "Screen capture" on the screen.
void saveChosenScreenshot(const std::string& path, int filterIndex);
