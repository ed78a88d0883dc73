#include "services/script_host.h"

void* luaState = nullptr; // not saved: the script host owns it

void callLuaFrameCallback(int) {}

void resumeLuaScript() {}

bool isLuaJoypadOverridden(int) {
    return false;
}

u32 getLuaJoypadValue(int) {
    return 0;
}

bool isRerecordCountingSuppressed() {
    return false;
}
