// The screen's format and size from the X server's default visual.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/drivers/DisplayShared.h"

ScreenInfo queryScreenInfo() {
    ScreenInfo info;
    // A null name takes the server from the DISPLAY environment variable. Without a connection the
    // caller gets the structure's initial values.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return info;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    int formats = 0;
    XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
    // The depth counts colour bits, not storage: a 24-bit visual is commonly kept in 32 bits per
    // pixel. The server's format list gives the stored size, and the depth stands in when no entry
    // matches.
    info.bitsPerPixel = depth;
    for (int i = 0; i < formats; i++)
        if (list[i].depth == depth) info.bitsPerPixel = list[i].bits_per_pixel;
    if (list) XFree(list);
    info.redMask = u32(visual->red_mask);
    info.greenMask = u32(visual->green_mask);
    info.blueMask = u32(visual->blue_mask);
    info.width = DisplayWidth(display, screen);
    info.height = DisplayHeight(display, screen);
    info.known = true;
    XCloseDisplay(display);
    return info;
}

PackedScreenMode desktopScreenMode() {
    const ScreenInfo s = queryScreenInfo();
    // With no reachable server there is no size to pack, so the caller gets the cancelled value
    // instead.
    return s.known ? packScreenMode(s.bitsPerPixel, s.width, s.height) : kScreenModeCancelled;
}

bool glxAvailable() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    // Asks only whether the server offers the extension; no context is created, so a later GL
    // setup can still fail.
    const bool present = XQueryExtension(display, "GLX", &opcode, &event, &error);
    XCloseDisplay(display);
    return present;
}
