#pragma once
// The Tools > Debug viewer items without a toolkit: the palette, map, tile and sprite
// viewers, each opening a new window of the loaded machine's kind, only in window modes.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the viewer commands to the table.
void addDebugViewerCommands(CommandTable& table, const CommandHooks& hooks);
