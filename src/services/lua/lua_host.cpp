// The script's life cycle: start, resume once per frame, frame callbacks, stop and reload,
// print and error reporting, and the runaway guard.
#include "services/lua/lua_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "services/lua/lua_api.h"
#include "services/lua/lua_gui.h"
#include "services/lua/sfmt.h"
#include "services/memory_hooks.h"
#include "services/system.h"

lua_State* luaState = nullptr;   // not saved: the script is outside the emulation
char* luaScriptPath = nullptr;   // not saved: front-end choice
void* luaScriptWindow = nullptr; // not saved: front-end window
void (*luaOutputCallback)(void*, const char*) = nullptr; // not saved: front-end window
void (*luaStartCallback)(void*) = nullptr;               // not saved: front-end window
void (*luaStopCallback)(void*) = nullptr;                // not saved: front-end window
u8 luaScriptResumable = 0;                               // not saved: script side
u8 luaYieldedForFrame = 0;                               // not saved: script side
s32 luaHookBudget = 0;                                   // not saved: script side
u8 luaJoypadOverrideMask = 0;  // not saved: lasts one frame, set again by the script
u32 luaJoypadValues[4] = {};   // not saved: as the mask
s32 luaHookedAddressCount = 0; // not saved: script side
u8 luaRerecordCountingOff = 0; // not saved: script side
u8 luaRandomSeeded = 0;        // not saved: once per run of the program
s32 luaCallDepth = 0;          // not saved: host bookkeeping
u8 luaStopPending = 0;         // not saved: host bookkeeping
u8 luaRunawayGuardOff = 0;     // not saved: the user's answer for this script
u32 luaErrorCount = 0;         // not saved: host bookkeeping
LuaFrontEnd luaFrontEnd = {};  // not saved: installed by the front end

namespace {

constexpr const char* kFrameAdvanceKey = "Zub.FrameAdvance";
constexpr const char* kGuiKey = "Zub.GUI";
constexpr const char* kFrameCallbackKeys[3] = {"CALL_BEFOREEMULATION", "CALL_AFTEREMULATION",
                                               "CALL_BEFOREEXIT"};
constexpr int kRunawayHookInstructions = 10000;
constexpr int kRunawayBudget = 1000;

// bit.tohex(x, n) negates a negative n to ask for upper case; the library does that in 32
// bits, so n = -2^31 (or anything that wraps to it) stays negative and writes before its
// buffer. Its digit count is at most 8 either way: hand it a count it can negate.
int checkedBitToHex(lua_State* state) {
    if (!lua_isnoneornil(state, 2)) {
        // The library's own reduction of a number to 32 bits.
        union {
            lua_Number number;
            u64 bits;
        } reduced;
        reduced.number = luaL_checknumber(state, 2) + 6755399441055744.0;
        const s32 digits = s32(u32(reduced.bits));
        lua_pushnumber(state, digits < -8 ? -8 : digits > 8 ? 8 : digits);
        lua_replace(state, 2);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// Puts the checked tohex in place of the library's.
void guardBitToHex(lua_State* state) {
    lua_getglobal(state, "bit");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_getfield(state, -1, "tohex");
    lua_pushcclosure(state, checkedBitToHex, 1);
    lua_setfield(state, -2, "tohex");
    lua_pop(state, 1);
}

void clearScriptFlags() {
    luaScriptResumable = 0;
    luaJoypadOverrideMask = 0;
    luaGuiDirty = 0;
}

void runawayGuard(lua_State* state, lua_Debug*) {
    spendLuaRunawayBudget(state);
}

// Watches a state: the script's coroutine and the main state, on which the frame
// callbacks, the gui function and the memory hooks run.
void watchForRunaway(lua_State* state) {
    if (!luaRunawayGuardOff)
        lua_sethook(state, runawayGuard, LUA_MASKCOUNT, kRunawayHookInstructions);
}

// The folder of a script: everything up to and including its last '/' or '\\'.
void enterScriptFolder(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    if (!last) return;
    std::error_code error;
    std::filesystem::current_path(std::string(path, last + 1), error);
}

int setFrameCallback(lua_State* state, int which) {
    if (!lua_isnil(state, 1)) luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, kFrameCallbackKeys[which]);
    lua_pushvalue(state, 1);
    lua_setfield(state, LUA_REGISTRYINDEX, kFrameCallbackKeys[which]);
    return 1;
}

void closeState() {
    lua_State* state = luaState;
    luaState = nullptr;
    clearScriptFlags();
    lua_close(state);
}

} // namespace

void spendLuaRunawayBudget(lua_State* state) {
    if (luaHookBudget-- > 0 || luaRunawayGuardOff) return;
    const bool kill =
        !luaFrontEnd.askYesNo ||
        luaFrontEnd.askYesNo("Lua Script Gone Nuts?",
                             "The Lua script running has been running a long time. It may have "
                             "gone crazy. Kill it?\n\n(No = don't check anymore either)");
    if (kill) {
        // Again at once should the error be caught and the script go on.
        luaHookBudget = 0;
        luaL_error(state, "Killed by user request.");
        return;
    }
    luaRunawayGuardOff = 1;
    lua_sethook(state, nullptr, 0, 0);
    if (luaState) lua_sethook(luaState, nullptr, 0, 0);
}

LuaCallScope::~LuaCallScope() {
    if (--luaCallDepth == 0 && luaStopPending) {
        luaStopPending = 0;
        stopLuaScript();
    }
}

void sendLuaOutput(const char* text) {
    if (luaOutputCallback) {
        luaOutputCallback(luaScriptWindow, text);
        return;
    }
    std::fputs(text, stdout);
    std::fflush(stdout);
}

bool checkLuaRuntimePresent() {
    return true; // linked in
}

void reportLuaError(lua_State* state) {
    ++luaErrorCount;
    const char* text = lua_tostring(state, -1);
    if (!text) text = "(error object is not a string)";
    if (luaOutputCallback) {
        luaOutputCallback(luaScriptWindow, text);
        return;
    }
    std::fputs(text, stderr);
    std::fputc('\n', stderr); // a terminal line; the window gets the text as it is
    std::fflush(stderr);
}

void reportLuaErrorAndStop() {
    if (!luaState) return;
    lua_pushnil(luaState);
    lua_setfield(luaState, LUA_REGISTRYINDEX, kGuiKey);
    reportLuaError(luaState);
    stopLuaScript();
}

bool startLuaScript(const char* path) {
    if (!checkLuaRuntimePresent()) return false;
    if (!luaRandomSeeded) {
        seedSfmt(u32(std::time(nullptr)));
        luaRandomSeeded = 1;
    }
    if (path != luaScriptPath) {
        char* copy = static_cast<char*>(std::malloc(std::strlen(path) + 1));
        if (!copy) return false;
        std::strcpy(copy, path);
        std::free(luaScriptPath);
        luaScriptPath = copy;
    }
    stopLuaScript();
    if (luaState) return false; // a stop could not run now: the old script is still in a call
    // Made absolute before the change of folder, which would move a relative path.
    std::error_code error;
    const std::string scriptFile = std::filesystem::absolute(luaScriptPath, error).string();
    enterScriptFolder(luaScriptPath);

    lua_State* state = luaL_newstate();
    if (!state) return false;
    luaState = state;
    luaL_openlibs(state);
    openLuaMachineTables(state);
    openLuaServiceTables(state);
    openLuaGuiTable(state);
    lua_settop(state, 0);
    lua_pushcfunction(state, luaopen_bit); // registers "bit" and runs its self-test
    if (lua_pcall(state, 0, 0, 0) != 0) {
        reportLuaError(state);
        lua_settop(state, 0);
        return false;
    }
    lua_settop(state, 0);
    guardBitToHex(state);
    openLuaGlobals(state);
    openLuaRandom(state);
    lua_settop(state, 0);
    for (const char* name : memoryHookKindNames) {
        lua_newtable(state);
        lua_setfield(state, LUA_REGISTRYINDEX, name);
    }

    lua_State* thread = lua_newthread(state);
    if (luaL_loadfile(state, scriptFile.empty() ? luaScriptPath : scriptFile.c_str()) != 0) {
        reportLuaError(state);
        lua_settop(state, 0);
        return false;
    }
    lua_xmove(state, thread, 1);
    lua_setfield(state, LUA_REGISTRYINDEX, kFrameAdvanceKey);

    luaScriptResumable = 1;
    luaRerecordCountingOff = 0;
    luaHookedAddressCount = 0;
    luaGuiOpacity = 255;
    luaJoypadOverrideMask = 0;
    luaRunawayGuardOff = 0;
    luaHookBudget = kRunawayBudget;
    watchForRunaway(thread);
    watchForRunaway(state);

    luaOutputCallback = luaFrontEnd.windowOutput;
    luaStartCallback = luaFrontEnd.windowStarted;
    luaStopCallback = luaFrontEnd.windowStopped;
    if (luaFrontEnd.openScriptWindow) luaScriptWindow = luaFrontEnd.openScriptWindow();
    if (luaStartCallback) luaStartCallback(luaScriptWindow);

    resumeLuaScript();
    if (luaFrontEnd.redraw) luaFrontEnd.redraw();
    return true;
}

void resumeLuaScript() {
    luaJoypadOverrideMask = 0;
    if (!luaState || !luaScriptResumable || luaStopPending) return;
    LuaCallScope scope;
    lua_State* state = luaState;
    lua_settop(state, 0);
    lua_getfield(state, LUA_REGISTRYINDEX, kFrameAdvanceKey);
    lua_State* thread = lua_tothread(state, -1);
    if (!thread) {
        lua_settop(state, 0);
        clearScriptFlags();
        return;
    }
    luaYieldedForFrame = 0;
    luaHookBudget = kRunawayBudget;
    // The guard may have been turned off from another state since the last resume.
    if (luaRunawayGuardOff) lua_sethook(thread, nullptr, 0, 0);
    const int result = lua_resume(thread, 0);
    if (result == LUA_YIELD) {
        lua_settop(thread, 0);
        if (!luaYieldedForFrame) clearScriptFlags();
    } else if (result == 0) {
        clearScriptFlags();
        std::fputs("Script died of natural causes.\n", stdout);
        std::fflush(stdout);
    } else {
        clearScriptFlags();
        lua_pushnil(state);
        lua_setfield(state, LUA_REGISTRYINDEX, kFrameAdvanceKey);
        lua_pushnil(state);
        lua_setfield(state, LUA_REGISTRYINDEX, kGuiKey);
        reportLuaError(thread);
    }
    if (luaState) lua_settop(state, 0);
}

void callLuaFrameCallback(int which) {
    if (!luaState || which < 0 || which > 2 || luaStopPending) return;
    LuaCallScope scope;
    // Each frame point starts a budget; the memory hooks of the frame's emulation spend
    // what the callback before it left, so a frame that never ends (a hook that loads a
    // state which runs into the hook again) is still asked about.
    luaHookBudget = kRunawayBudget;
    lua_State* state = luaState;
    lua_settop(state, 0);
    lua_getfield(state, LUA_REGISTRYINDEX, kFrameCallbackKeys[which]);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    if (lua_pcall(state, 0, 0, 0) != 0) {
        if (which == CALL_BEFOREEXIT) {
            reportLuaError(state);
            lua_settop(state, 0);
            return;
        }
        reportLuaErrorAndStop();
    }
}

void callLuaExitCallback() {
    if (luaState) callLuaFrameCallback(CALL_BEFOREEXIT);
}

void stopLuaScript() {
    if (!checkLuaRuntimePresent() || !luaState) return;
    if (luaCallDepth > 0) {
        // The state is in use further up the stack: close it once control is back here.
        luaStopPending = 1;
        return;
    }
    // The exit callback runs once: a stop requested from inside it is this stop.
    ++luaCallDepth;
    callLuaExitCallback();
    --luaCallDepth;
    luaStopPending = 0;
    luaHookedAddressCount = 0;
    clearMemoryHookRegions();
    if (luaStopCallback) luaStopCallback(luaScriptWindow);
    closeState();
}

int reloadLuaScript() {
    if (luaScriptPath) return startLuaScript(luaScriptPath) ? 1 : 0;
    if (luaFrontEnd.postMessage)
        luaFrontEnd.postMessage("There's no script to reload.", 3000);
    else
        std::puts("There's no script to reload.");
    return 0;
}

bool isLuaScriptLoaded() {
    return luaState != nullptr;
}

const char* getLuaScriptPath() {
    return luaScriptPath;
}

void resetLuaScriptFlags() {
    clearScriptFlags();
}

bool isLuaJoypadOverridden(int controller) {
    if (controller < 0 || controller > 3)
        controller = luaFrontEnd.defaultController ? luaFrontEnd.defaultController() & 3 : 0;
    return (luaJoypadOverrideMask >> controller) & 1;
}

u32 getLuaJoypadValue(int controller) {
    if (controller < 0 || controller > 3)
        controller = luaFrontEnd.defaultController ? luaFrontEnd.defaultController() & 3 : 0;
    return luaJoypadValues[controller];
}

bool isRerecordCountingSuppressed() {
    return luaState && luaScriptResumable && luaRerecordCountingOff;
}

// ---- emu functions of the life cycle -------------------------------------------------

int luaFrameAdvance(lua_State* state) {
    if (luaYieldedForFrame) return luaL_error(state, "can't call zub.frameadvance() from here");
    luaYieldedForFrame = 1;
    return lua_yield(state, 0);
}

int luaPause(lua_State* state) {
    if (luaFrontEnd.pause)
        luaFrontEnd.pause();
    else
        emulationPaused = 1;
    if (luaYieldedForFrame) return 0;
    luaYieldedForFrame = 1;
    return lua_yield(state, 0);
}

int luaRegisterBefore(lua_State* state) {
    return setFrameCallback(state, CALL_BEFOREEMULATION);
}

int luaRegisterAfter(lua_State* state) {
    return setFrameCallback(state, CALL_AFTEREMULATION);
}

int luaRegisterExit(lua_State* state) {
    return setFrameCallback(state, CALL_BEFOREEXIT);
}

int luaPrint(lua_State* state) {
    const int count = lua_gettop(state);
    lua_getglobal(state, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(state, -1);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        const char* text = lua_tostring(state, -1);
        if (!text) return luaL_error(state, "'tostring' must return a string to 'print'");
        if (i > 1) sendLuaOutput("\t");
        sendLuaOutput(text);
        lua_pop(state, 1);
    }
    sendLuaOutput("\n");
    return 0;
}
