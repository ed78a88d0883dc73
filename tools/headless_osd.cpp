/*
 * Copies the status-line options into the shell's settings, then, when asked to paint, rebuilds
 * those texts and draws them straight into the emulated picture.
 */
#include "headless_osd.h"

#include "app/AppCore.h"
#include "gba/video_line.h"
#include "services/movie/movie_status_text.h"
#include "services/osd_text.h"
#include "services/shell_settings.h"
#include "services/system.h"

namespace {

constexpr int kLineHeight = 10;

} // namespace

void applyHeadlessStatusTextOptions(const HeadlessOptions& options) {
    // The lag count is part of the frame counter line, so asking for lag turns the counter on too.
    showFrameCounter = options.showFrameCounter || options.showLag ? 1 : 0;
    showLagCounter = options.showLag ? 1 : 0;
    showInputDisplay = options.showInput ? 1 : 0;
}

void paintHeadlessStatusTexts() {
    if (!screenBuffer || !(showFrameCounter || showInputDisplay)) return;
    updateMovieFrameCounterText();
    updateInputDisplayText();
    int width, height;
    getSystemScreenSize(width, height);
    const int bytesPerPixel = screenBitsPerPixel / 8;
    // Outside 24-bit, rows carry 4 extra bytes and the picture starts one row in: 240 pixels at 32
    // bits give a pitch of 964.
    const int pitch = bytesPerPixel * width + (screenBitsPerPixel == 24 ? 0 : 4);
    u8* picture = screenBuffer + (screenBitsPerPixel == 24 ? 0 : pitch);
    // Slot n sits n + 1 lines above the bottom, as the front end stacks its messages.
    for (int slot = kFrameCounterSlot; slot <= kMovieInputSlot; slot++) {
        const ScreenMessageSlot& message = appCore.screenMessages[slot];
        const std::string& text = message.text;
        if (!message.active || text.find_first_not_of(' ') == std::string::npos) continue;
        const std::string& codes = message.colourCodes;
        // With a height of 160, slot 0 lands at 150 and slot 1 at 140.
        drawOsdTextWithSetting(picture, pitch, height, 0, height - kLineHeight - kLineHeight * slot,
                               text.c_str(), codes.empty() ? nullptr : codes.c_str());
    }
}
