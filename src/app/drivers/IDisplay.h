#pragma once

#include "gba/types.h"

// The display back-ends, by their "renderMethod" value.
enum DisplayDriverType {
    DISPLAY_GDI = 0,
    DISPLAY_DIRECTDRAW = 1,
    DISPLAY_DIRECT3D = 2,
    DISPLAY_OPENGL = 3,
};

// bits 24-31 bits per pixel, 12-23 width, 0-11 height; kScreenModeCancelled when none.
using PackedScreenMode = u32;
constexpr PackedScreenMode kScreenModeCancelled = 0xFFFFFFFFu;

constexpr PackedScreenMode packScreenMode(int bitsPerPixel, int width, int height) {
    return ((u32(width) << 12) & 0xFFFFFF) | (u32(height) & 0xFFF) | u32(bitsPerPixel) << 24;
}

// Identifies a display driver the user picked for full screen (null: the default one).
struct DisplayDriverGuid {
    u8 bytes[16];
};

// The screen as the front end sees it. Operations in the order the shell relies on; every
// operation does nothing when the back-end's main platform object is missing.
class IDisplay {
public:
    virtual ~IDisplay() = default;
    // Learns the screen's format, sets the pixel-format globals and colour tables, lets the
    // shell choose the filter; false on any failure (the caller deletes the driver).
    virtual bool startOutput() = 0;
    // Releases every platform object; safe to call twice and on a half-started driver.
    virtual void stopOutput() = 0;
    virtual void presentFrame() = 0;
    virtual void yieldToGdi() {}
    virtual void redrawMenuBar() {}
    virtual void blankScreen() = 0;
    // (Re)creates the filter target for this output size; false when it cannot.
    virtual bool resizeFilterOutput(int width, int height) {
        (void)width;
        (void)height;
        return true;
    }
    virtual void resizeWindowArea(int width, int height) {
        (void)width;
        (void)height;
    }
    // "d3dFilter" or "glFilter" (0 nearest, 1 bilinear); other names are ignored.
    virtual void applyDriverOption(const char* name, int value) = 0;
    virtual DisplayDriverType queryDriverType() = 0;
    virtual PackedScreenMode pickFullScreenMode(DisplayDriverGuid** driver) = 0;
};

// The four back-ends (none started); null when memory runs out.
IDisplay* makeGdiDisplay();
IDisplay* makeX11SurfaceDisplay();
IDisplay* makeGL3DRulesDisplay();
IDisplay* makeOpenGLDisplay();
// The back-end of a "renderMethod" value (0-3); null for any other.
IDisplay* makeDisplay(int renderMethod);
