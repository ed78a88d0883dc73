#pragma once
// The RAM Search tool window: modeless, one at a time, refreshed after every presented frame
// by the RAM search's frame hook. Its rules are the toolkit-free engine (app/ram_search.h);
// these functions are what the main window calls. The RAM Watch window is in RamWatch.h.

class wxWindow;

// Once, when the main window exists: the watch list's questions and file dialogs, the ROM
// open and close steps' window hooks and the per-frame refresh of both tool windows.
void installRamTools(wxWindow* mainWindow);

// Cheats > "&RAM Search...": an open window comes to the front; otherwise the search
// restarts and the window opens.
void openRamSearch(wxWindow* parent);
bool ramSearchWindowOpen();
// Shuts the window, storing its position (nothing when it is closed).
void closeRamSearchWindow();
