#pragma once
// Tools > Debug > GDB: a debugger connects over TCP to an empty GBA machine or to a GBA
// game loaded first, takes the machine at once, and later gives it back (Disconnect) or
// is given it again (Break Into GDB). While the debugger holds the machine the idle loop
// serves its packets instead of running frames.

#include "app/command_hooks.h"
#include "app/command_table.h"

void addGdbCommands(CommandTable& table, const CommandHooks& hooks);

// The empty GBA machine a debugger downloads its program into: a cartridge area with
// nothing loaded, the BIOS of the settings, reset.
bool startEmptyGbaMachine();
