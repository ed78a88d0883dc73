/*
 * Texts live in fixed slots of appCore: posting stamps a slot with the clock, and each painting
 * pass draws the live slots and retires the expired ones. Pausing, the controller word, the poll
 * throttle and the frame advance work on state shared through appCore and globals such as
 * emulationPaused. Drivers are reached through shellPorts, and each call tests its port first, so
 * a missing driver only skips that step.
 */
#include "app/screen_messages.h"

#include <cstdarg>

#include "app/AppCore.h"
#include "app/app_clock.h"
#include "app/error_box.h"
#include "app/game_files.h"
#include "app/shell_ports.h"
#include "gb/gb_setup.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "services/osd_text.h"
#include "services/shell_settings.h"
#include "services/system.h"

void (*screenMessageDrawer)(u8*, int, int, int, int, const char*, bool, const char*) = drawOsdText;
void (*logTextListener)(const std::string&) = nullptr;

namespace {

constexpr size_t kMessageLength = 40;
constexpr int kGuestStringLimit = 4096; // a guest string without terminator stops here
constexpr uint32_t kPollIntervalMs = 10;

std::string logBuffer; // the whole log of this run

void requestMainWindowRepaint() {
    if (shellPorts.window) shellPorts.window->postRepaint();
}

void appendLog(const std::string& piece) {
    // The buffer grows before the listener runs, so a listener that reads logText() already finds
    // the piece there.
    logBuffer += piece;
    if (logTextListener) logTextListener(piece);
}

} // namespace

void postScreenMessage(const std::string& text, int slot, int durationMs, const char* colourCodes) {
    if (slot < 0 || slot >= kScreenMessageSlots) return;
    ScreenMessageSlot& s = appCore.screenMessages[slot];
    s.active = true;
    s.start = appClock().milliseconds();
    s.duration = durationMs;
    s.text = text.substr(0, kMessageLength);
    // An empty string stands for no codes; paintScreenMessages turns it back into null for the
    // drawer.
    s.colourCodes = colourCodes ? colourCodes : "";
    if (shellPorts.observer) shellPorts.observer->messagePosted(slot, text);
    if (slot == 0 && (emulationPaused || appCore.frameSearchActive)) requestMainWindowRepaint();
}

void postTimedMessage(const std::string& text) {
    postScreenMessage(text, 0, 3000, nullptr);
}

void paintScreenMessages(u8* frame, int pitch, int x, int bottom) {
    const uint32_t now = appClock().milliseconds();
    for (int i = 0; i < kScreenMessageSlots; i++) {
        ScreenMessageSlot& s = appCore.screenMessages[i];
        if (!s.active) continue;
        // The sign is tested first because the cast would turn -1 into weeks. A 3000 ms text
        // posted at 1000 is still drawn at 3999 and dropped at 4000.
        const bool expired = s.duration >= 0 && now - s.start >= uint32_t(s.duration);
        if (expired || (appCore.disableStatus && i != 1 && i != 2)) {
            s.active = false;
            continue;
        }
        // With bottom 160, slot 0 lands at y 150 and slot 2 at 130. Without a drawer the slots
        // still expire.
        if (screenMessageDrawer)
            screenMessageDrawer(frame, pitch, bottom, x, bottom - 10 - 10 * i, s.text.c_str(),
                                transparentText != 0,
                                s.colourCodes.empty() ? nullptr : s.colourCodes.c_str());
    }
}

void setEmulationPaused(bool pause) {
    AppCore& a = appCore;
    if (pause) {
        a.captureKeyLatched = false;
        frameStepPending = 0;
        a.skipNextFrameTiming = true;
        emulationPaused = 1;
        a.turboMode = false;
        if (shellPorts.sound && shellPorts.sound->hasBuffer() && shellPorts.sound->isPlaying())
            shellPorts.sound->stop();
        // Set even when no buffer was playing; resuming clears it after the restart.
        soundStartPending = 1;
        requestMainWindowRepaint();
    } else {
        emulationPaused = 0;
        if (shellPorts.sound && shellPorts.sound->hasBuffer()) shellPorts.sound->playLooping();
        soundStartPending = 0;
    }
    // Reported on every call, even when the pause state did not change.
    if (shellPorts.observer) shellPorts.observer->pauseChanged(pause);
}

bool isEmulationPaused() {
    return emulationPaused != 0;
}

void logPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendLog(formatText(format, args));
    va_end(args);
}

void appendGuestLogString(const char* text, u32 address) {
    if (text) {
        appendLog(text);
        return;
    }
    // Collected first, so the listener gets the whole guest string as one piece.
    std::string guest;
    for (int i = 0; i < kGuestStringLimit; i++) {
        const u8 c = pageMapReadByte(address + u32(i));
        if (c == 0) break;
        guest += char(c);
    }
    appendLog(guest);
}

const std::string& logText() {
    return logBuffer;
}

void clearLogText() {
    logBuffer.clear();
}

u32 readFrontEndJoypad(int controller, bool keepMotion, bool advancePhase) {
    AppCore& a = appCore;
    if (controller < 0 || controller > 3) controller = 0;
    u32 word = shellPorts.input ? shellPorts.input->readJoypadBits(controller, keepMotion) : 0;
    if (a.autofireMask || a.autofireAltMask) {
        // XOR inverts rather than presses: with mask 0x001, an idle button reads as pressed in
        // this phase, and one the player holds reads as released.
        word ^= a.autofirePhase ? a.autofireMask : a.autofireAltMask;
        // After a lagged frame the phase can stay, so the same half of the pattern is offered
        // again.
        if (advancePhase && !(a.autofireAccountForLag && previousFrameLagged))
            a.autofirePhase = !a.autofirePhase;
    }
    // Also an inversion, so pressing an autoheld button releases it. It comes before the direction
    // check, which therefore covers autofire and autohold too.
    if (a.autoholdMask) word ^= a.autoholdMask;
    if (!a.allowLeftRight) {
        // Left wins over right and, below, up over down: 0x31 becomes 0x21.
        if ((word & 0x30) == 0x30) word &= ~0x10u;
        if ((word & 0xC0) == 0xC0) word &= ~0x80u;
    }
    // Needed although the driver was told keepMotion, because the masks above may have set these
    // bits.
    if (!keepMotion) word &= ~0xF000u;
    if (machineKind != 0 && !gbSgbActive) word &= ~0x300u;
    return word;
}

bool pollInputDevicesThrottled() {
    AppCore& a = appCore;
    const uint32_t now = appClock().milliseconds();
    // The first call only starts the interval and returns false; the earliest poll comes 10 ms
    // later.
    if (!a.pollStarted) {
        a.pollStarted = true;
        a.lastPollTime = now;
    }
    if (now - a.lastPollTime < kPollIntervalMs) return false;
    a.lastPollTime = now;
    return shellPorts.input ? shellPorts.input->pollInputDevices() : false;
}

bool consumeFrameAdvance() {
    if (frameStepPending && !(nextframeAccountForLag && previousFrameLagged)) {
        frameStepPending = 0;
        return true;
    }
    return false;
}

bool isSoundChangeAllowed() {
    const AppCore& a = appCore;
    return !(a.wavCapture || a.aviCapture || a.videoLogAudio);
}

void silenceSoundBuffer() {
    if (shellPorts.sound) shellPorts.sound->zeroPlaybackBuffer();
}

void writeSoundBlock() {
    if (shellPorts.sound) shellPorts.sound->submitSoundFrame();
}

void setMainWindowText(const std::string& text) {
    if (shellPorts.window) shellPorts.window->setTitle(text);
}

int getActiveJoypad() {
    return appCore.joypadDefault;
}

bool isGbaCartridge() {
    return machineKind == 0;
}

bool isRomLoaded() {
    return romLoaded != 0;
}

bool isTurboMode() {
    return appCore.turboMode;
}

bool saveStateViaMachine(const char* path) {
    return activeMachine.saveStateFile && activeMachine.saveStateFile(path);
}

bool loadStateViaMachine(const char* path) {
    return activeMachine.loadStateFile && activeMachine.loadStateFile(path);
}

u8 readGbaByte(u32 address) {
    return pageMapReadByte(address);
}

int takeNumberedScreenshot() {
    // The result is the number for the next screenshot, not the one just used.
    appCore.nextScreenshotNumber = captureScreenshot(appCore.nextScreenshotNumber);
    return appCore.nextScreenshotNumber;
}
