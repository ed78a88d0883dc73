#pragma once
// The Tools menu's screenshot commands, without a toolkit: Screenshot Capture and its
// format. The movie, frame-search and recording items have command files of their own.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the screenshot commands to the table.
void addToolsCommands(CommandTable& table, const CommandHooks& hooks);
