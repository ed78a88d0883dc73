#pragma once
// Options > Pixel Filter and Options > Audio without a toolkit: the image filter and the
// interframe blender with the vector-path switch; sound on and off, muting, the output
// effects, the volume, the channel switches and the output rate with its locks.

#include "app/command_hooks.h"
#include "app/command_table.h"

void addFilterCommands(CommandTable& table, const CommandHooks& hooks);
void addAudioCommands(CommandTable& table, const CommandHooks& hooks);

// The filter number of a filter item, -1 for an id without one.
int filterNumberOfCommand(int id);
