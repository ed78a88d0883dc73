/*
 * Presents frames without OpenGL: the emulated picture is prepared, scaled to the presentation
 * rectangle as RGB, wrapped in a bitmap and handed to a DisplayCanvas. startOutput must have made
 * the canvas first, and presentFrame does nothing without one.
 */
#include "app/drivers/wx/DeviceContextDisplay.h"

#include <wx/image.h>

#include "app/drivers/wx/DisplayCanvas.h"
#include "gba/video_line.h"

constexpr size_t kFilterOutputBytes = 0x400000;

IDisplay* makeGdiDisplay() {
    return new DeviceContextDisplay;
}

DeviceContextDisplay::DeviceContextDisplay() : output_(kFilterOutputBytes) {}

DeviceContextDisplay::~DeviceContextDisplay() {
    stopOutput();
}

bool DeviceContextDisplay::startOutput() {
    for (bool& available : fullScreenModeAvailable)
        available = false;
    // The pixel format has to be applied before chooseFilterAndBlender runs, since presentFrame
    // later sizes filter rows from the same screen depth.
    const ScreenInfo screen = queryScreenInfo();
    const PixelFormat format = formatFromBitfields(
        screen.known, screen.bitsPerPixel, screen.redMask, screen.greenMask, screen.blueMask);
    displaySettings.fsColorDepth = format.depth;
    applyPixelFormat(format);
    chooseFilterAndBlender(*this);
    if (!canvas_) canvas_ = makeDisplayCanvas();
    enableDroppedFiles();
    return true;
}

void DeviceContextDisplay::stopOutput() {
    // Clearing the pointer lets the destructor call this again after an explicit stop.
    if (canvas_) canvas_->Destroy();
    canvas_ = nullptr;
}

void DeviceContextDisplay::presentFrame() {
    if (!canvas_ || !screenBuffer) return;
    const DisplaySettings& s = displaySettings;
    const int bytes = screenBitsPerPixel / 8;
    // A null target means no filter is active, so output_ is offered only when one is set.
    const FrameImage image = prepareFrameImage(s.pixelFilterFn ? output_.data() : nullptr,
                                               s.filterOutputWidth * bytes, false);
    const ScreenRect& r = s.presentRect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    rgb_.resize(size_t(w) * h * 3);
    convertFrameToRgb(image, w, h, rgb_.data());
    // The last argument makes wxImage borrow the pixels without freeing them; rgb_ stays the owner
    // and is reused for the next frame.
    const wxImage picture(w, h, rgb_.data(), true);
    std::vector<CanvasMessage> messages;
    if (platformDrawsMessages(image)) messages = collectPlatformMessages(r.left, r.bottom);
    canvas_->showFrame(wxBitmap(picture), wxPoint(r.left, r.top), std::move(messages));
}
