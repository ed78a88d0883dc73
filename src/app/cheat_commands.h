#pragma once
// The Cheats menu's cheat commands, without a toolkit: the cheat list, the old cheat search
// and its pause setting, loading and saving cheat lists and their automatic use, the
// GameShark code-file import and the switch that turns every cheat off. The RAM tools of the
// same menu have their own command file.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the cheat commands to the table.
void addCheatCommands(CommandTable& table, const CommandHooks& hooks);
