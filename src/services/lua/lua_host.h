#pragma once
// The Lua host: one script at a time, its main chunk a coroutine resumed once per frame,
// frame callbacks, print, error reporting and the guard against scripts that never yield.

#include "gba/types.h"
#include "services/script_host.h"

// What the host needs of the front end. Every entry may be null: the headless defaults
// are noted beside each.
struct LuaFrontEnd {
    // A Yes/No question on the main window; null answers Yes.
    bool (*askYesNo)(const char* caption, const char* text);
    // gui.popup: kind 0 ok, 1 yes/no, 2 yes/no/cancel; returns 0 ok/yes, 1 no, 2 cancel.
    // Null answers ok/yes.
    int (*popup)(const char* caption, const char* text, int kind);
    // On-screen message slot 0 for the given time; null writes the text to stdout.
    void (*postMessage)(const char* text, int milliseconds);
    // Pauses the emulator; null sets emulationPaused.
    void (*pause)();
    // Asks the front end to draw the current frame again (after a start, while paused).
    void (*redraw)();
    // The front end's live controller word for a controller (0-3); null gives 0.
    u32 (*readJoypad)(int controller);
    // The default controller of joypad.set(0, ...); null gives 0.
    int (*defaultController)();
    // Whether a Windows virtual-key code is down (locks: toggled on); null: no key is down.
    bool (*keyDown)(int virtualKey);
    // The mouse in the main window's client area and that area's size; null: all 0.
    void (*mouse)(int* x, int* y, int* clientWidth, int* clientHeight);
    // The AVI recorder: frames written (-1 when none records) and pausing it.
    int (*aviFrameCount)();
    void (*aviSetPaused)(bool paused);
    // A fresh file name in the program's private temporary folder, created empty and
    // exclusively (never through a link); false when none could be made.
    bool (*makeTempFile)(const char* prefix, char* path, int pathSize);
    // The numbered state file of the loaded game for a slot (1-12).
    bool (*stateSlotPath)(int slot, char* path, int pathSize);
    // The script window: created on the first start; output, start and stop callbacks.
    void* (*openScriptWindow)();
    void (*windowOutput)(void* window, const char* text);
    void (*windowStarted)(void* window);
    void (*windowStopped)(void* window);
};

extern LuaFrontEnd luaFrontEnd;

extern char* luaScriptPath; // malloc'd; kept after a stop for reload
extern void* luaScriptWindow;
extern void (*luaOutputCallback)(void* window, const char* text);
extern void (*luaStartCallback)(void* window);
extern void (*luaStopCallback)(void* window);
extern u8 luaScriptResumable;
extern u8 luaYieldedForFrame;
extern s32 luaHookBudget;
extern u8 luaJoypadOverrideMask;
extern u32 luaJoypadValues[4];
extern s32 luaHookedAddressCount;
extern u8 luaRerecordCountingOff;
extern u8 luaRandomSeeded;
// Host calls into Lua in progress; a stop asked for meanwhile waits for the outermost.
extern s32 luaCallDepth;
extern u8 luaStopPending;
// The user answered No to the runaway question: the script is not watched any more.
extern u8 luaRunawayGuardOff;
// Errors reported since the program started (load, runtime and callback errors alike).
extern u32 luaErrorCount;

bool startLuaScript(const char* path);
void stopLuaScript();
int reloadLuaScript();
void resumeLuaScript();
void callLuaExitCallback();
bool isLuaScriptLoaded();
const char* getLuaScriptPath();
void resetLuaScriptFlags();
void reportLuaError(lua_State* state);
void reportLuaErrorAndStop();
bool checkLuaRuntimePresent();
bool isLuaJoypadOverridden(int controller);
u32 getLuaJoypadValue(int controller);
bool isRerecordCountingSuppressed();

// One unit of the runaway guard's budget, spent by the count hook on every state the
// script runs on and by each state save or load; when the budget is gone the user is asked
// whether to kill the script (a Lua error raised on state) or stop checking.
void spendLuaRunawayBudget(lua_State* state);

// Sends text to the output callback, or to standard output without one.
void sendLuaOutput(const char* text);

// Brackets every call from the host into Lua, so a stop requested inside it is carried
// out once control is back in the host.
struct LuaCallScope {
    LuaCallScope() { ++luaCallDepth; }
    ~LuaCallScope();
    LuaCallScope(const LuaCallScope&) = delete;
    LuaCallScope& operator=(const LuaCallScope&) = delete;
};

// The library tables, registered when a state is created (each in its own unit).
void openLuaMachineTables(lua_State* state); // emu, zub, memory, joypad
void openLuaGuiTable(lua_State* state);      // gui
void openLuaServiceTables(lua_State* state); // savestate, movie, input, sound, avi
void openLuaGlobals(lua_State* state);       // print, addressof, copytable, AND, ...
void openLuaRandom(lua_State* state);        // math.random, math.randomseed
// The memory.register* functions.
int luaRegisterWrite(lua_State* state);
int luaRegisterRead(lua_State* state);
int luaRegisterExec(lua_State* state);
// emu.frameadvance, emu.pause, emu.register*, print.
int luaFrameAdvance(lua_State* state);
int luaPause(lua_State* state);
int luaRegisterBefore(lua_State* state);
int luaRegisterAfter(lua_State* state);
int luaRegisterExit(lua_State* state);
int luaPrint(lua_State* state);
