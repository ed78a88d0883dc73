#pragma once
// The RAM Watch tool window with its watch editor and notes prompt: modeless, one at a time,
// refreshed after every presented frame by the RAM search's frame hook. Its rules are the
// toolkit-free model (app/ram_watch.h); these functions are what the main window calls.

#include <string>

class wxWindow;

// The questions and file dialogs of the watch list, owned by the RAM Watch window when it
// is open, else by the main window; installed by installRamTools.
void installRamWatchPrompts(wxWindow* mainWindow);

// Cheats > "RAM &Watch...": an open window comes to the front; otherwise it opens.
void openRamWatch(wxWindow* parent);
bool ramWatchWindowOpen();
void closeRamWatchWindow();
// A ".wch" file dropped on the main window: only while a game runs, the RAM Watch window
// opens and the file replaces the list (asking to save a changed one). False when nothing
// was loaded.
bool dropWatchFile(wxWindow* parent, const std::string& path);
