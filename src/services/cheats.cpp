#include "services/cheats.h"

#include <cstring>

#include "gba/state_stream.h"

u8 cheatsEnabled = 0;
u32 cheatMasterAddress = 0;                      // not saved: rebuilt from the cheat list
s32 gbaCheatCount = 0;                           // saved in GBA states
GBACheatEntry gbaCheatTable[kMaxGbaCheats] = {}; // saved in GBA states

int applyGbaCheats(int, int) {
    return 0;
}

namespace {

constexpr int kOldRecordBytes = 80;

// The 80-byte record of older states: origin, type, status, enabled as int32, address,
// value, old value, code text[20], description[32]; it has no raw address.
void convertOldRecord(const u8* old, GBACheatEntry& entry) {
    u8* e = entry.raw;
    std::memset(e, 0, sizeof entry.raw);
    std::memcpy(e, old, 12);
    s32 enabled;
    std::memcpy(&enabled, old + 12, 4);
    e[12] = enabled != 0;
    std::memcpy(e + 16, old + 16, 4);
    std::memcpy(e + 20, old + 16, 12);
    std::memcpy(e + 32, old + 28, 52);
}

} // namespace

void readGbaStateCheats(StateStream stream, int version) {
    s32 count = readStreamInt(stream);
    if (count < 0 || count > kMaxGbaCheats) count = 0;
    if (version >= 9) {
        streamRead(stream, gbaCheatTable, sizeof gbaCheatTable);
    } else {
        for (int i = 0; i < count; i++) {
            u8 old[kOldRecordBytes] = {};
            streamRead(stream, old, kOldRecordBytes);
            convertOldRecord(old, gbaCheatTable[i]);
        }
    }
    gbaCheatCount = count;
    // Engine state starts afresh; the master code is found again by the next run.
    for (int i = 0; i < count; i++)
        std::memset(gbaCheatTable[i].raw + 8, 0, 4);
    cheatMasterAddress = 0;
}
