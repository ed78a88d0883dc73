#pragma once
// What the machines and the frame boundary call of the script host.

#include "gba/types.h"

struct lua_State;

enum LuaFrameCallback {
    CALL_BEFOREEMULATION = 0,
    CALL_AFTEREMULATION = 1,
    CALL_BEFOREEXIT = 2,
};

// The running script's interpreter state, null while no script is loaded.
extern lua_State* luaState;

// Calls the function a script registered for the callback, if any.
void callLuaFrameCallback(int callback);
