#pragma once
// The preferences file "zub.ini", section "preferences": the helpers every front-end module
// uses for its own keys, and the bulk read at start-up and write at exit. Every helper
// reads or writes the file at once (appCore.preferencesPath); write failures are not
// reported, a missing or unreadable file reads as all defaults.

#include <string>

// The file beside the program when that folder is writable, else
// $XDG_CONFIG_HOME/zub/zub.ini (~/.config when the variable is unset or relative); the
// user's folder is created when missing.
std::string choosePreferencesPath(const std::string& programDirectory);
// The folder of the running program, from /proc/self/exe ("." when unknown).
std::string findProgramDirectory();

// Start-up: appCore.programDirectory from the running program and
// appCore.preferencesPath by choosePreferencesPath.
void locateShellFiles();

const std::string& getPreferencesPath();

// The key's integer; the default when the key is missing, empty or not a number.
int readIntPreference(const std::string& key, int fallback);
void writeIntPreference(const std::string& key, int value);
// The whole value; the default when the key is missing or empty.
std::string readTextPreference(const std::string& key, const std::string& fallback);
void writeTextPreference(const std::string& key, const std::string& text);
// A byte block stored with its byte count in the companion key key + "Count". True, with
// the buffer filled, only when the count (missing: the buffer size) equals the buffer size
// and the block has that length and a good checksum; otherwise the buffer is untouched.
bool readBinaryPreference(const std::string& key, void* buffer, int size);
void writeBinaryPreference(const std::string& key, const void* data, int count);
void removePreference(const std::string& key);

// Section "config" of the same file: "verbose" becomes verboseLogMask, "ddrawDebug" and
// "joyDebug" the drivers' debug flags (nonzero: on).
void readConfigSettings();

// Reads every setting into appCore and the core's settings globals, each clamped to its
// range; then selects the stored language and, when rewind is on, allocates the rewind
// ring and the frame-search buffer (a second call keeps buffers that exist).
void restorePreferences();
// Writes every setting back, in the same order; a value that did not change leaves its
// line as it was.
void storePreferences();
