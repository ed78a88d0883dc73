#pragma once
// Rewind (File menu) and the frame search (Tools menu), without a toolkit. The snapshots
// themselves are the snapshot services'.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds Rewind, Rewind Settings... and the three frame-search commands to the table.
void addRewindCommands(CommandTable& table, const CommandHooks& hooks);
