#pragma once
// The one road by which a game enters and leaves the window's session: archive members,
// machine detection, loading with the per-game overrides, battery, sound, recent list and
// the command line's pending work. No toolkit here; the window installs its hooks.

#include <string>

struct RomSessionHooks {
    // Redraws the window and its children.
    void (*redraw)() = nullptr;
};
extern RomSessionHooks romSessionHooks;

// "zub-over.ini" beside the program.
std::string overridesFilePath();

// Opens appCore.romFileName. The new file is resolved and recognised before the running
// game is touched, so a name that does not open, is cancelled or is of neither kind leaves
// the running game, its battery and its settings as they were. keepSession (the movie
// engine's power-on restart) keeps the battery file and the cheat search.
bool openRomFile(bool keepSession);
// Writes the battery (unless keepSession), stops a movie, shuts the machine down.
void closeRomFile(bool keepSession);
// Puts a path at the top of the recent list (unless it is frozen).
void pushRecentFile(const std::string& path);
// The text of recent item n (1..10) as the menu shows it; empty entry: "No Recent ROM".
std::string recentItemText(int n, bool& enabled);
