#pragma once
// The Tools menu's screenshot and script-window commands, without a toolkit: Screenshot
// Capture and its format, the Lua Scripting items. The movie, frame-search and recording items have
// command files of their own.

#include "app/command_hooks.h"
#include "app/command_table.h"

// Adds the screenshot commands to the table.
void addToolsCommands(CommandTable& table, const CommandHooks& hooks);
// Tools > Lua Scripting: New Lua Script Window (checked while it is open) and Close All
// Script Windows (enabled while it is open). Added by addToolsCommands.
void addLuaScriptCommands(CommandTable& table, const CommandHooks& hooks);
