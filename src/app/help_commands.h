#pragma once
// The Help menu, without a toolkit: the FAQ page, the bug report and the About box.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the Help menu's commands to the table.
void addHelpCommands(CommandTable& table, const CommandHooks& hooks);
