#pragma once

#include "gba/types.h"

enum LuaFrameCallback {
    CALL_BEFOREEMULATION = 0,
    CALL_AFTEREMULATION = 1,
    CALL_BEFOREEXIT = 2,
};

// The running script's interpreter state, null while no script runs.
extern void* luaState;

// Calls the function a script registered for the callback, if any.
void callLuaFrameCallback(int callback);

// Resumes the running script's coroutine once at the end of a frame.
void resumeLuaScript();

// A script's joypad.set override of a controller (0-3) for this frame: whether one is in
// force, and the whole word that replaces the front end's.
bool isLuaJoypadOverridden(int controller);
u32 getLuaJoypadValue(int controller);

// A running script turned re-record counting off.
bool isRerecordCountingSuppressed();
