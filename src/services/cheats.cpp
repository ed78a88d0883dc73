#include "services/cheats.h"

u8 cheatsEnabled = 0;
u32 cheatMasterAddress = 0;                      // not saved: rebuilt from the cheat list
s32 gbaCheatCount = 0;                           // saved in GBA states
GBACheatEntry gbaCheatTable[kMaxGbaCheats] = {}; // saved in GBA states

int applyGbaCheats(int, int) {
    return 0;
}

void readGbaStateCheats(int) {}
