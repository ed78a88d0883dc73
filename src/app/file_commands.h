#pragma once
// The File menu's own commands, without a toolkit: opening games (by dialog, from the recent
// list, dropped on the window), pause, frame advance, reset, close, ROM information and exit
// (the last two asking first for a changed RAM watch list).
// The save-state items are the state commands', Rewind the rewind commands'.

#include <string>

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the File menu's commands to the table.
void addFileCommands(CommandTable& table, const CommandHooks& hooks);

// The "Select ROM" dialog, starting in the folder of the last GBA or Game Boy game; the
// chosen file goes into appCore.romFileName. False when cancelled.
bool chooseRomFile(const CommandHooks& hooks, bool gameBoy);
// A file dropped on the window: a game is opened; a watch list goes to the RAM Watch window
// (while a game runs); scripts and movies belong to windows of their own and are left alone.
// True when a game was opened.
bool openDroppedFile(const std::string& path);
