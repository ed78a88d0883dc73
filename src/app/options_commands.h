#pragma once
// The Options menu's head-up display and preference commands, without a toolkit: the text
// options, status messages, speed display, counters and input display; always on top,
// background input, pause when inactive, process priority, file naming, the directories and
// association dialogs and the user-interface language; and the cartridge debug-print
// switch that no menu shows. The video options are the video commands'.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the head-up display, preference and language commands to the table.
void addOptionsCommands(CommandTable& table, const CommandHooks& hooks);
// UI Language > Other...: the language dialog, then the named language; a cancelled dialog
// still takes the item and reloads the menu.
void chooseOtherLanguage(const CommandHooks& hooks);
