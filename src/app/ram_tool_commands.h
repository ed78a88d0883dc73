#pragma once
// The Cheats menu's RAM tool commands, without a toolkit: "&RAM Search..." and "RAM
// &Watch..." open (or bring to the front) their tool windows through the window's hooks. The
// File menu's Close and Exit ask for a changed watch list themselves (file_commands.cpp).

#include <string>

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the RAM Search and RAM Watch commands to the table (always enabled).
void addRamToolCommands(CommandTable& table, const CommandHooks& hooks);
// A ".wch" file dropped on the main window: only while a game runs, the RAM Watch window
// opens and the file replaces the list (asking to save a changed one). True when it loaded.
bool openDroppedWatchList(const std::string& path);
