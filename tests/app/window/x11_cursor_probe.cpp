// Prints how many pixels of the mouse cursor the X server shows now are not transparent
// (0 for a hidden cursor), for the window tests:
//   x11_cursor_probe
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "the X server has no XFIXES\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "no cursor image\n");
        return 1;
    }
    long opaque = 0;
    for (long i = 0; i < long(image->width) * image->height; i++)
        if ((image->pixels[i] >> 24) & 0xFF) opaque++;
    std::printf("%ld\n", opaque);
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
