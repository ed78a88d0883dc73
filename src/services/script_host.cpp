#include "services/script_host.h"

void* luaState = nullptr; // not saved: the script host owns it

void callLuaFrameCallback(int) {}

void resumeLuaScriptAfterFrame() {}

int scriptJoypadOverride(int) {
    return -1;
}
