// The shell services without a window, for zub-headless and the tests.

#include "headless_shell.h"

#include <cstdarg>
#include <cstdio>

#include "app/app_clock.h"
#include "app/string_table.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "services/lua/lua_gui.h"
#include "services/shell_services.h"
#include "services/system.h"

HeadlessShell headlessShell;

void resetHeadlessShell() {
    headlessShell = HeadlessShell{};
}

void showErrorBox(int stringId, const char* defaultFormat, ...) {
    const char* format = defaultFormat;
    if (stringId != 0) {
        if (const char* text = loadResourceString(stringId)) format = text;
    }
    char text[1024];
    va_list args;
    va_start(args, defaultFormat);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    headlessShell.errors.emplace_back(text);
    headlessShell.errorIds.push_back(stringId);
    if (headlessShell.printErrors) std::fprintf(stderr, "%s\n", text);
}

// A guest string is read until its terminator or this many bytes, so a guest that
// forgets the terminator cannot make us walk through all of memory.
constexpr int kGuestStringLimit = 4096;

void logGuestString(const char* text, u32 address) {
    if (text) {
        headlessShell.log += text;
        return;
    }
    for (int i = 0; i < kGuestStringLimit; i++) {
        const u8 c = pageMapReadByte(address + u32(i));
        if (c == 0) break;
        headlessShell.log += char(c);
    }
}

bool pollInputThrottled() {
    return false;
}
void requestRepaint() {}
void resizeAfterBorderChange() {}
void haltSoundBuffer() {}
void restartSoundBuffer() {}

u32 shellReadJoypad(int controller, bool) {
    return headlessShell.joypad ? headlessShell.joypad(controller) : 0;
}

void shellEndOfFrame() {
    headlessShell.framesEnded++;
    if (headlessShell.onFrameEnd) headlessShell.onFrameEnd();
}

void showEmulatedFrame() {
    headlessShell.framesShown++;
    presentedFrameCount++;
    compositeLuaGuiOnScreen();
}

int computeFrameSkip() {
    return headlessShell.frameSkip;
}

u32 shellMilliseconds() {
    return appClock().milliseconds();
}

void writeSpeedToTitle() {}

int captureScreenshot(int number) {
    headlessShell.screenshots++;
    return number + 1;
}

void setEmulationPaused(bool paused) {
    emulationPaused = paused ? 1 : 0;
    if (paused) headlessShell.pauses++;
}

void postScreenMessage(int slot, const char* text, int durationMs) {
    headlessShell.messages.emplace_back(slot, text ? text : "");
    postColouredScreenMessage(slot, text, durationMs, nullptr);
}

// The status lines are rebuilt every frame: only the slot keeps them, not the message log.
void postColouredScreenMessage(int slot, const char* text, int, const char* colourCodes) {
    if (slot < 0 || slot >= 8) return;
    // The front end keeps 40 characters of a message.
    headlessShell.slotTexts[slot] = std::string(text ? text : "").substr(0, 40);
    headlessShell.slotColours[slot] = std::string(colourCodes ? colourCodes : "").substr(0, 40);
}

bool createSoundDriver() {
    return true;
}
void destroySoundDriver() {}

void submitSoundFrame(const s16* samples, int byteCount) {
    if (headlessShell.soundSink) headlessShell.soundSink(samples, byteCount);
}

void zeroPlaybackBuffer() {}

void deleteBatteryForRom() {
    headlessShell.batteryDeletes++;
}

bool reopenRomForMovie() {
    if (headlessShell.reopenRom) return headlessShell.reopenRom();
    if (!activeMachine.reset) return false;
    activeMachine.reset();
    return true;
}

void closeRom() {
    if (activeMachine.shutDown) activeMachine.shutDown();
    activeMachine = {};
    romLoaded = 0;
}

void showPrinterPage() {
    headlessShell.printerPages++;
    if (headlessShell.onPrinterPage) headlessShell.onPrinterPage();
}
