#include "headless_shell.h"

#include <cstdio>

#include "app/error_box.h"
#include "app/screen_messages.h"
#include "services/lua/lua_gui.h"
#include "services/shell_services.h"

HeadlessShell headlessShell;

namespace {

// Error boxes and log text are kept for the tests and the runner instead of shown.
bool recordErrorBox(int stringId, const std::string& text) {
    headlessShell.errors.push_back(text);
    headlessShell.errorIds.push_back(stringId);
    if (headlessShell.printErrors) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
}

void recordLogText(const std::string& piece) {
    headlessShell.log += piece;
}

bool installHooks() {
    errorBoxInterceptor = recordErrorBox;
    logTextListener = recordLogText;
    return true;
}

const bool hooksInstalled = installHooks(); // not saved: set once before main

} // namespace

void resetHeadlessShell() {
    headlessShell = HeadlessShell{};
    clearLogText();
    installHooks();
}

void resizeAfterBorderChange() {}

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
