/*
 * Stands in for a display and an input device without opening a window or hardware. Frames are
 * prepared in a heap buffer, and the last image, its message texts and a frame count are kept for
 * the caller to inspect. startOutput must succeed before presentFrame does anything.
 */
#include "app/drivers/NullDrivers.h"

#include <cstdio>
#include <cstdlib>

#include "app/app_clock.h"

NullDisplay::~NullDisplay() {
    std::free(output_);
}

bool NullDisplay::startOutput() {
    for (bool& available : fullScreenModeAvailable)
        available = false;
    applyPixelFormat(format_);
    chooseFilterAndBlender(*this);
    // A missing buffer counts as failure only when a filter was chosen.
    started = output_ != nullptr || displaySettings.pixelFilterFn == nullptr;
    return started;
}

bool NullDisplay::resizeFilterOutput(int width, int height) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // The buffer only grows; a smaller size reuses it.
    if (bytes > outputBytes_) {
        void* grown = std::realloc(output_, bytes);
        // A failed realloc leaves the old block valid, so buffer and sizes stay as they were.
        if (!grown) return false;
        output_ = static_cast<u8*>(grown);
        outputBytes_ = bytes;
    }
    outputWidth = width;
    outputHeight = height;
    return true;
}

void NullDisplay::presentFrame() {
    if (!started) return;
    lastImage = prepareFrameImage(output_, outputWidth * (format_.depth / 8), false);
    lastMessages.clear();
    if (platformDrawsMessages(lastImage)) {
        PlatformMessageLine lines[kMessageSlotCount];
        const ScreenRect& r = displaySettings.presentRect;
        const int n = layoutPlatformMessages(appClock().milliseconds(), r.left, r.bottom, lines);
        for (int i = 0; i < n; i++)
            lastMessages.emplace_back(lines[i].text);
    }
    framesPresented++;
}

std::string NullInput::describeKeyCode(InputKeyCode code) {
    char text[32];
    std::snprintf(text, sizeof text, "Key %u", unsigned(code));
    return text;
}
