/*
 * Shows emulator frames by keeping a memory surface in the screen's pixel format and blitting it
 * to a wxWidgets canvas. startOutput reads the screen's layout, publishes the pixel format and
 * then chooses the filter, whose size request arrives at resizeFilterOutput and allocates the
 * surface. For each frame, presentFrame converts that surface to RGB at the size of the present
 * rectangle and passes a bitmap to the canvas. stopOutput releases both, and presentFrame returns
 * early while either is absent.
 */
#include "app/drivers/wx/X11SurfaceDisplay.h"

#include <cstdarg>
#include <cstdio>

#include <wx/image.h>

#include "app/drivers/wx/DisplayCanvas.h"
#include "gba/video_line.h"
#include "services/shell_services.h"

IDisplay* makeX11SurfaceDisplay() {
    return new X11SurfaceDisplay;
}

X11SurfaceDisplay::~X11SurfaceDisplay() {
    stopOutput();
}

// Both the debug switch and a log callback are needed. Text beyond 255 characters is cut off by
// the fixed buffer.
void X11SurfaceDisplay::trace(const char* format, ...) {
    if (!displaySettings.ddrawDebug || !displaySettings.writeTraceLog) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    displaySettings.writeTraceLog(text);
}

bool X11SurfaceDisplay::startOutput() {
    screen_ = queryScreenInfo();
    if (!screen_.known) {
        if (displaySettings.writeTraceLog)
            displaySettings.writeTraceLog("Error creating DirectDraw object 80004005\n");
        return false;
    }
    // The standard modes a full-screen window over this desktop can show.
    const int modes[3][2] = {{320, 240}, {640, 480}, {800, 600}};
    // Both dimensions must fit: an 800x480 desktop allows 320x240 and 640x480, but not 800x600.
    for (int i = 0; i < 3; i++)
        fullScreenModeAvailable[i] = modes[i][0] <= screen_.width && modes[i][1] <= screen_.height;
    const PixelFormat format = formatFromSurfaceMasks(true, screen_.bitsPerPixel, screen_.redMask,
                                                      screen_.greenMask, screen_.blueMask);
    if (format.depth == 0) {
        showErrorBox(171,
                     "Unsupported display setting for color depth: %d bits. \nWindows desktop "
                     "must be in either 16-bit, 24-bit or 32-bit mode for this program to work "
                     "in window mode.",
                     screen_.bitsPerPixel);
        return false;
    }
    // The filter is chosen for this depth; the tables follow the surface it makes.
    applyPixelFormat(format);
    // Cleared first because a failed allocation is reported through this flag: resizeFilterOutput
    // sets it, and the test after the filter choice reads it.
    failed_ = false;
    chooseFilterAndBlender(*this);
    if (failed_) return false;
    if (!canvas_) canvas_ = makeDisplayCanvas();
    enableDroppedFiles();
    return true;
}

bool X11SurfaceDisplay::createOffscreenSurface(int width, int height) {
    const PixelFormat format = formatFromSurfaceMasks(true, screen_.bitsPerPixel, screen_.redMask,
                                                      screen_.greenMask, screen_.blueMask);
    // Refused before any member changes, so an earlier surface and its sizes survive a failed
    // request.
    if (format.depth == 0 || width <= 0 || height <= 0) return false;
    trace("R Mask: %08x\n", screen_.redMask);
    trace("G Mask: %08x\n", screen_.greenMask);
    trace("B Mask: %08x\n", screen_.blueMask);
    // Rows are packed without padding: 240 pixels at 16 bits take 480 bytes. Code walking the
    // surface must step by this pitch.
    surfacePitch_ = width * format.depth / 8;
    surface_.assign(size_t(surfacePitch_) * height, 0);
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    trace("R shift: %d\n", format.redShift);
    trace("G shift: %d\n", format.greenShift);
    trace("B shift: %d\n", format.blueShift);
    applyPixelFormat(format);
    return true;
}

bool X11SurfaceDisplay::resizeFilterOutput(int width, int height) {
    // An unchanged size keeps the surface and its pixels, and any address already taken from it
    // stays valid.
    if (width == surfaceWidth_ && height == surfaceHeight_ && !surface_.empty()) return true;
    if (!createOffscreenSurface(width, height)) {
        failed_ = true;
        return false;
    }
    return true;
}

// May be called repeatedly, as the destructor does after an explicit stop. The canvas is a
// wxWidgets window, so it goes through Destroy and not delete, and the pointer is nulled to
// prevent a second Destroy.
void X11SurfaceDisplay::stopOutput() {
    if (canvas_) canvas_->Destroy();
    canvas_ = nullptr;
    surface_.clear();
    surfaceWidth_ = surfaceHeight_ = 0;
}

void X11SurfaceDisplay::blankScreen() {
    if (!canvas_ || displaySettings.videoMode <= 3 || !displaySettings.tripleBuffering) return;
    canvas_->showFrame(wxBitmap(), wxPoint(0, 0), {});
}

PackedScreenMode X11SurfaceDisplay::pickFullScreenMode(DisplayDriverGuid** driver) {
    if (displaySettings.pickDirectDrawMode) return displaySettings.pickDirectDrawMode(driver);
    if (driver) *driver = nullptr; // the one pseudo driver
    return desktopScreenMode();
}

void X11SurfaceDisplay::presentFrame() {
    const DisplaySettings& s = displaySettings;
    if (!canvas_ || surface_.empty() || !screenBuffer) return;
    // During a frame search, frames inside the range are dropped here unless the search is marked
    // as skipping.
    if (s.frameSearchInRange && !s.frameSearchSkipping) return;
    // The surface has the machine's screen size, or the filter's output size.
    const FrameImage image = prepareFrameImage(surface_.data(), surfacePitch_, true);
    const ScreenRect& r = s.presentRect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    // Three bytes per pixel at the output size: a 480x320 rectangle needs 460800 bytes. Keeping
    // the vector as a member lets its storage be reused between frames.
    rgb_.resize(size_t(w) * h * 3);
    convertFrameToRgb(image, w, h, rgb_.data());
    // The final true tells wxImage that the pixels are not its own to free, so rgb_ must stay
    // unchanged until the bitmap has been built.
    const wxImage picture(w, h, rgb_.data(), true);
    std::vector<CanvasMessage> messages;
    if (s.textMethod == 2) messages = collectPlatformMessages(r.left, r.bottom);
    canvas_->showFrame(wxBitmap(picture), wxPoint(r.left, r.top), std::move(messages));
}
