#include "services/system.h"

#include <cstring>

#include "gb/gb_setup.h"
#include "gba/builtin_bios.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/memory_bus.h"
#include "services/lua/lua_host.h"
#include "services/movie/movie_engine.h"
#include "services/script_host.h"
#include "services/shell_services.h"

u32 currentControllerWords[4] = {}; // word 0 is saved in states
u32 nextControllerWords[4] = {};    // not saved: reloaded from the movie after a load
u32 inputDisplayWord[4] = {};       // not saved: the display's own memory
u8 frameCompleted = 1;              // not saved: a frame is open only inside runFrame
u32 emulatedFrameCount = 0;         // saved in states
u32 lagFrameCount = 0;              // saved in states
u32 frameCounterOrigin = 0;         // not saved: the front end's display origin
u8 frameLagged = 1;                 // saved in states
u8 previousFrameLagged = 1;         // saved in states
u8 pauseAtFrameEnd = 0;             // not saved: front-end frame advance
s32 frameSkipCounter = 0;           // not saved: presentation only
u32 speedTimerStart = 0;            // not saved: speed measurement
u32 speedFrameCounter = 0;
s32 speedPercent = 100;
u8 captureKeyWasDown = 0; // not saved: key edge detection
s32 screenshotNumber = 0; // not saved: the front end's numbering
s32 tiltX = 2047;         // saved in states
s32 tiltY = 2047;         // saved in states
s32 saveDirtyCounter = 0; // not saved: cleared on every load
u32 measuredFps = 0;      // not saved: speed measurement
u32 presentedFrameCount = 0;
u8 frameStepPending = 0; // not saved: a front-end command
u8 frameEndWorkHeld = 0; // not saved: set only inside runFrame
namespace {
u8 frameEndWorkDue = 0;
}

int romLoaded = 0;
int machineKind = 0;
s32 userLayerMask = 0xFF00;
u8 disableSfx = 0;
u8 emulationPaused = 0;
u8 nextframeAccountForLag = 0;

u8 biosFileInUse = 0; // not saved: states record the BIOS choice separately

// ---- Frame boundary ------------------------------------------------------------------

namespace {
void measureSpeed() {
    speedFrameCounter++;
    const u32 now = shellMilliseconds();
    const u32 elapsed = now - speedTimerStart;
    if (elapsed < 1000) return;
    speedPercent = s32(float(speedFrameCounter) * 100000.0f / (float(elapsed) * 60.0f) + 0.5f);
    measuredFps = presentedFrameCount;
    presentedFrameCount = 0;
    writeSpeedToTitle();
    speedTimerStart = now;
    speedFrameCounter = 0;
}

void takeScreenshotOnKey() {
    const bool keyDown = (joypadExtraBits & 2) != 0;
    if (keyDown && !captureKeyWasDown) screenshotNumber = captureScreenshot(screenshotNumber);
    // While frame advancing, a held key takes one picture per advanced frame.
    captureKeyWasDown = keyDown && !pauseAtFrameEnd ? 1 : 0;
}
} // namespace

void finishFrame() {
    runDueFrameEndWork(); // a frame that ended without its runFrame returning
    frameCompleted = 1;
    shellEndOfFrame();
    measureSpeed();

    // The counters come from states too, at any value: they wrap instead of overflowing.
    emulatedFrameCount = s32(u32(emulatedFrameCount) + 1);
    if (frameLagged) lagFrameCount = s32(u32(lagFrameCount) + 1);
    previousFrameLagged = frameLagged;
    frameLagged = 1;

    if (frameStepPending && (!nextframeAccountForLag || !previousFrameLagged)) {
        frameStepPending = 0;
        pauseAtFrameEnd = 1;
    } else {
        pauseAtFrameEnd = 0;
    }

    const int skip = computeFrameSkip();
    if (frameSkipCounter < skip && !pauseAtFrameEnd) {
        frameSkipCounter++;
    } else {
        showEmulatedFrame();
        frameSkipCounter = 0;
        takeScreenshotOnKey();
    }

    frameEndWorkDue = 1;
    if (!frameEndWorkHeld) runDueFrameEndWork();
}

void runDueFrameEndWork() {
    if (!frameEndWorkDue) return;
    frameEndWorkDue = 0;
    // The movie takes the frame before a script sees its end: a state the script saves here
    // holds the input the machine has consumed, and its frame count is the plain count.
    advanceMovieFrame();
    if (luaState) {
        callLuaFrameCallback(CALL_AFTEREMULATION);
        if (luaState) resumeLuaScript();
    }
    if (pauseAtFrameEnd) setEmulationPaused(true);
}

bool shouldRenderFrame() {
    return frameSkipCounter >= computeFrameSkip() || pauseAtFrameEnd;
}

u32 readJoypadForCore(int controller, bool hasSensor) {
    if (controller < 0) controller = 0;
    // Callers pass 0-3; anything above stays within the four words.
    const int c = controller > 3 ? 3 : controller;
    u32 word = shellReadJoypad(c, hasSensor);
    // The script's override replaces the whole word; an index above 3 means the script's
    // default controller.
    if (isLuaJoypadOverridden(controller)) word = getLuaJoypadValue(controller);
    const u32 extra = word & kFrontEndExtraBits;
    nextControllerWords[c] = getNextFrameInput(c);
    currentControllerWords[c] = word & 0xFFFF;
    if (isMoviePlaying())
        playControllerInput(c);
    else if (isMovieRecording())
        recordControllerInput(c);
    return currentControllerWords[c] | extra;
}

namespace {
void restartFrameTiming() {
    speedFrameCounter = 0;
    frameSkipCounter = computeFrameSkip(); // the first frame after a reset is drawn
    speedTimerStart = shellMilliseconds();
    pauseAtFrameEnd = 0;
    joypadExtraBits = 0;
    frameCompleted = 1;
    saveDirtyCounter = 0;
    centreTiltSensor();
}

void zeroFrameCounters() {
    emulatedFrameCount = 0;
    frameCounterOrigin = 0;
    lagFrameCount = 0;
    frameLagged = 1;
    previousFrameLagged = 1;
}
} // namespace

void resetFrameTiming() {
    restartFrameTiming();
    // A movie's counters run on across the resets it requests.
    if (!isMovieActive()) zeroFrameCounters();
}

void clearFrameState() {
    restartFrameTiming();
    zeroFrameCounters();
    clearControllerWords();
}

void setControllerWord(int controller, u32 word) {
    if (controller < 0 || controller > 3) controller = 0;
    currentControllerWords[controller] = word;
}

void clearControllerWords() {
    std::memset(currentControllerWords, 0, sizeof currentControllerWords);
    std::memset(inputDisplayWord, 0, sizeof inputDisplayWord);
}

void centreTiltSensor() {
    tiltX = 2047;
    tiltY = 2047;
}

// ---- Screen sizes --------------------------------------------------------------------

int getSystemKind() {
    if (machineKind == 0) return 0;
    if (machineKind == 1) return gbBorderShown ? 2 : 1;
    return -1;
}

void getSystemScreenSize(int& width, int& height) {
    switch (getSystemKind()) {
    case 1:
        width = 160;
        height = 144;
        break;
    case 2:
        width = 256;
        height = 224;
        break;
    default:
        width = 240;
        height = 160;
        break;
    }
}

void getScreenBorderOffset(int& x, int& y) {
    const bool border = getSystemKind() == 2;
    x = border ? 48 : 0;
    y = border ? 40 : 0;
}

void getLcdSize(int& width, int& height) {
    const bool gb = getSystemKind() >= 1;
    width = gb ? 160 : 240;
    height = gb ? 144 : 160;
}

// ---- BIOS set-up ---------------------------------------------------------------------

bool loadBiosForInit(const char* biosPath, bool useBios) {
    biosFileInUse = 0;
    if (useBios) biosFileInUse = loadBiosFile(biosBuffer, biosPath) ? 1 : 0;
    if (!biosFileInUse) copyBuiltinBios();
    return biosFileInUse != 0;
}
