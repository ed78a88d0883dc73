#include "services/cheats.h"

u8 cheatsEnabled = 1; // not saved: a setting of the front end
