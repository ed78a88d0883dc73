// The shell services without a window, for zub-headless and the tests.

#include "headless_shell.h"

#include <cstdio>

#include "app/app_clock.h"
#include "app/error_box.h"
#include "app/frame_services.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "gba/machine_ops.h"
#include "services/lua/lua_gui.h"
#include "services/shell_services.h"
#include "services/shell_settings.h"
#include "services/system.h"

HeadlessShell headlessShell;

namespace {

// What the window would show is recorded for the tests and the runner instead.
class HeadlessObserver : public ShellObserver {
public:
    bool errorBox(int stringId, const std::string& text) override {
        headlessShell.errors.push_back(text);
        headlessShell.errorIds.push_back(stringId);
        if (headlessShell.printErrors) std::fprintf(stderr, "%s\n", text.c_str());
        return true;
    }
    void messagePosted(int slot, const std::string& text) override {
        headlessShell.messages.emplace_back(slot, text);
    }
    void pauseChanged(bool paused) override {
        if (paused) headlessShell.pauses++;
    }
    void screenshotRequested() override { headlessShell.screenshots++; }
    void frameEnded() override {
        headlessShell.framesEnded++;
        if (headlessShell.onFrameEnd) headlessShell.onFrameEnd();
    }
};

// Presenting a frame counts it.
class HeadlessDisplay : public DisplayPort {
public:
    void presentFrame() override { headlessShell.framesShown++; }
    void resizeFilterOutput(int, int) override {}
    void yieldToGdi() override {}
};

// The keys come from the runner's or the test's joypad function.
class HeadlessInput : public InputPort {
public:
    u32 readJoypadBits(int controller, bool) override {
        return headlessShell.joypad ? headlessShell.joypad(controller) : 0;
    }
    bool pollInputDevices() override { return false; }
};

HeadlessObserver observer; // not saved: stateless
HeadlessDisplay display;   // not saved: stateless
HeadlessInput input;       // not saved: stateless

void recordLogText(const std::string& piece) {
    headlessShell.log += piece;
}

bool installHooks() {
    shellPorts.observer = &observer;
    shellPorts.display = &display;
    shellPorts.input = &input;
    logTextListener = recordLogText;
    // Without a sound driver the throttle would pace every frame to real time.
    synchronize = 0;
    return true;
}

const bool hooksInstalled = installHooks(); // not saved: set once before main

} // namespace

void resetHeadlessShell() {
    headlessShell = HeadlessShell{};
    clearLogText();
    activeFrameSkip = 0;
    installHooks();
}

bool createSoundDriver() {
    headlessShell.soundDriversCreated++;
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
