#pragma once

// What the machines and the front end use of the cheat services: the switch of both
// machines and the units behind it.

#include "gba/types.h"
#include "services/cheats/cheat_devices.h"
#include "services/cheats/cheat_search.h"
#include "services/cheats/gb_cheats.h"
#include "services/cheats/gba_cheat_engine.h"
#include "services/cheats/gba_cheats.h"

// The cheat switch of both machines: while clear the GBA engine does not run, no Game
// Genie code is substituted and no GameShark code is written.
extern u8 cheatsEnabled;
