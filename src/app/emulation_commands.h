#pragma once
// Options > Emulation and Options > Gameboy Mode without a toolkit: the cartridge clock,
// save type and flash size, the frame-timing variants, the BIOS, automatic patching, the
// Game Boy hardware, the Super Game Boy border, the printer and the mono colours. Most
// shape how a game loads or a movie plays back, so they sit under the movie lock; they take
// effect at the next load or reset unless said.

#include "app/command_hooks.h"
#include "app/command_table.h"

void addEmulationCommands(CommandTable& table, const CommandHooks& hooks);
// Select BIOS File...: the file dialog over the BIOS path; a confirmed choice becomes the
// path (the BIOS switch itself is left alone).
void chooseBiosFileCommand(const CommandHooks& hooks);
