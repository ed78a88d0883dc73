#pragma once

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
void resumeLuaScriptAfterFrame();

// The joypad word a script forces for a controller this frame, or -1 for none.
int scriptJoypadOverride(int controller);
