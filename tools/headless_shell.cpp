#include "headless_shell.h"

#include <cstdarg>
#include <cstdio>

#include "app/string_table.h"
#include "gba/memory_bus.h"
#include "services/lua/lua_gui.h"
#include "services/shell_services.h"

HeadlessShell headlessShell;

void resetHeadlessShell() {
    headlessShell = HeadlessShell{};
}

void showErrorBox(int stringId, const char* defaultFormat, ...) {
    const char* format = defaultFormat;
    if (stringId != 0) {
        if (const char* text = builtinResourceString(stringId)) format = text;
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

u32 shellReadJoypad(int controller) {
    return headlessShell.joypad ? headlessShell.joypad(controller) : 0;
}

void shellEndOfFrame() {
    headlessShell.framesEnded++;
}

void showEmulatedFrame() {
    headlessShell.framesShown++;
    compositeLuaGuiOnScreen();
}

bool shellWillRenderFrame() {
    if (headlessShell.frameSkip <= 0) return true;
    const int sinceRestart = headlessShell.framesEnded - headlessShell.frameSkipBase;
    return sinceRestart % (headlessShell.frameSkip + 1) == 0;
}

void shellRestartFrameTiming() {
    headlessShell.frameSkipBase = headlessShell.framesEnded;
}

void shellAfterFrame() {
    if (headlessShell.onFrameEnd) headlessShell.onFrameEnd();
}

void shellWriteSound(const s16* samples, int byteCount) {
    if (headlessShell.soundSink) headlessShell.soundSink(samples, byteCount);
}

void shellSoundQualityChanged(int) {}

void showPrinterPage() {
    headlessShell.printerPages++;
    if (headlessShell.onPrinterPage) headlessShell.onPrinterPage();
}
