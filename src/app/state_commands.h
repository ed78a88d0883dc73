#pragma once
// The File menu's save-state, battery and snapshot commands, without a toolkit: the Load
// Game, Save Game and Current Slot submenus. The work is in state_slots and
// game_data_commands; here are the menu rules, the file choices and the confirmations.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the save-state, battery and snapshot commands to the table.
void addStateCommands(CommandTable& table, const CommandHooks& hooks);

// The file choice of a game file: proposed in the configured folder of `directoryKey`
// ("saveDir", "batteryDir", "captureDir") under the game's name with the suffix.
FileChoice gameFileChoice(const char* directoryKey, const char* suffix, int filterId, int titleId,
                          bool save);
