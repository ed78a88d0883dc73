// The boundary services the machines and the system layer call (services/shell_services.h),
// over the shell's own services and ports. The window and the headless runner share them.
#include <cstdarg>
#include <cstdlib>
#include <sys/mman.h>

#include "app/AppCore.h"
#include "app/app_clock.h"
#include "app/error_box.h"
#include "app/frame_services.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "app/snapshots.h"
#include "services/shell_services.h"
#include "services/system.h"

void showErrorBox(int stringId, const char* defaultFormat, ...) {
    va_list args;
    va_start(args, defaultFormat);
    showErrorBoxV(stringId, defaultFormat, args);
    va_end(args);
}

void logGuestString(const char* text, u32 address) {
    appendGuestLogString(text, address);
}

bool pollInputThrottled() {
    return pollInputDevicesThrottled();
}

u8* shellAllocateLargeBlock(u32 size) {
    constexpr size_t kLargePage = size_t(2) << 20;
    const size_t bytes = (size_t(size) + kLargePage - 1) / kLargePage * kLargePage;
    void* block = std::aligned_alloc(kLargePage, bytes);
    // Only a hint: without large pages the block works the same.
    if (block) madvise(block, bytes, MADV_HUGEPAGE);
    return static_cast<u8*>(block);
}

void shellFreeLargeBlock(u8* block) {
    std::free(block);
}

u32 shellReadJoypad(int controller, bool hasSensor) {
    return readFrontEndJoypad(controller, hasSensor);
}

void shellEndOfFrame() {
    finishFrontEndFrame();
}

u32 shellMilliseconds() {
    return appClock().milliseconds();
}

void postScreenMessage(int slot, const char* text, int durationMs) {
    postScreenMessage(std::string(text ? text : ""), slot, durationMs, nullptr);
}

void postColouredScreenMessage(int slot, const char* text, int durationMs,
                               const char* colourCodes) {
    postScreenMessage(std::string(text ? text : ""), slot, durationMs, colourCodes);
}

void resizeAfterBorderChange() {
    if (!appCore.quitting && romLoaded && machineKind == 1 && shellPorts.window)
        shellPorts.window->applyVideoMode(appCore.videoMode);
}

void endFrameSearch() {
    cancelFrameSearch();
}

void requestRepaint() {
    if (shellPorts.window) shellPorts.window->postRepaint();
}

void haltSoundBuffer() {
    SoundPort* sound = shellPorts.sound;
    if (sound && sound->hasBuffer() && sound->isPlaying()) sound->stop();
    soundStartPending = 1;
}

void restartSoundBuffer() {
    if (shellPorts.sound && shellPorts.sound->hasBuffer()) shellPorts.sound->playLooping();
    soundStartPending = 0;
}
