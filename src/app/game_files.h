#pragma once
// The files that belong to the loaded game (battery, save-state slots, cheat list, IPS
// patch, screenshots) are named by one rule: a configured folder, the game's base name and
// a suffix. Folders come from the directory keys of the preferences; an empty key means a
// default folder under the program directory, which is created on first use.

#include <string>

// The folder of a directory key, without a trailing separator. "romDir" and "gbromDir" are
// returned as stored (possibly empty); for the other keys an empty value becomes the
// default folder beside the preferences file ("batteryDir" -> <folder>/battery, ...; an
// unknown key that folder itself), which is stored back at once, and the folder is created
// when missing.
std::string getConfiguredDirectory(const std::string& key);

// The game file of a logical ROM name ("" for an empty name). For an archive member
// ("P.zip|G.gba") the file is named after the archive (P) or the member (G) by
// "filenamePreference" and by which of the two exists (see the .cpp). The name part can
// never leave the folder: separators from the ROM or movie name do not reach the path.
std::string buildGameFilePath(const std::string& logicalName, const std::string& key,
                              const std::string& suffix);
// The text before the first '|' (the whole name without one).
std::string stripArchiveMember(const std::string& logicalName);
// The folder of a path's on-disk part; a path without separator is returned whole.
std::string getPathDirectory(const std::string& path);
bool fileExists(const std::string& path);

// A file named on the command line: kept when it opens, else looked for in the program
// directory and then in the configured folders (romDir, gbromDir, batteryDir, saveDir,
// moviesDir, cheatsDir, luaDir, ipsDir, aviRecordDir, soundRecordDir, captureDir,
// watchDir). A relative result is made absolute, so a script's change of folder cannot
// move it. Unchanged when found nowhere.
void resolveFilePath(std::string& path);
void resolvePlayMoviePath();

// The state slot file: "<game><n>.sgm", or "<game>-<movie>-<n>.sgm" while a movie is
// active and "AsscWithSaveState" is on (movie = the movie file's name up to its first '.').
std::string buildStateSlotPath(const std::string& logicalName, int slot);
// The same with the open movie's path given (empty: no movie).
std::string buildStateSlotPathFor(const std::string& logicalName, int slot,
                                  const std::string& moviePath);
// "Slot #&n", or with "showSlotTime" the slot file's time ("#&n YYYY/MM/DD hh:mm:ss", or
// dashes when no ROM runs or the file is missing).
std::string formatSlotMenuText(int slot);

// Writes the next numbered screenshot of the loaded game, trying numbers from n on and
// skipping files that exist; returns the number after the one used (0 after a failure).
int captureScreenshot(int n);

// The battery file of the loaded game, and its load and save through the machine's
// operations.
std::string batteryFileForRom();
bool loadBatteryForRom();
void saveBatteryForRom();
// A power-on movie starts with empty battery memory, but the player's save is not thrown
// away: the file is renamed to the first free name of "<file>.bak", "<file>.1.bak", ...
// Returns the new name; empty when there was no file or it could not be renamed (then it
// stays where it was).
std::string setBatteryFileAside(const std::string& path);

// The cheat list of the loaded game ("cheatsDir", ".clt"), for the loaded machine kind. A
// list read shows "Loaded cheats".
void loadCheatListForRom();
void saveCheatListForRom();
bool readCheatListFile(const std::string& path);
bool writeCheatListFile(const std::string& path);
// Imports a code file: a Game Boy GameShark file, or for the GBA a "SharkPortCODES" file
// (an XPC one by its extension), asking which game when it holds several. True only when a
// game's codes were read: errors 6 (cannot open) and 37 (not a code file), a file without
// games, a game whose codes do not fit the file and a cancelled choice (a screen message)
// give false.
bool importCheatCodeFile(const std::string& path);
// Set by the window: lets the user pick one of the file's games; -1 for cancel, -2 when
// the chooser found no game to offer (it said so).
extern int (*codeFileGameChooser)(const std::string& path, int gameCount);
