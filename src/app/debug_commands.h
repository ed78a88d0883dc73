#pragma once
// The Tools > Debug viewer commands, without a toolkit: Disassemble, Logging, IO Viewer,
// Memory Viewer and the palette, map, tile and OAM viewers open a window of the loaded
// machine's kind. Each is enabled only in the
// window modes; the I/O viewer, a GBA window, also not while a Game Boy game runs.

#include "app/command_hooks.h"
#include "app/command_table.h"

void addDebugCommands(CommandTable& table, const CommandHooks& hooks);
