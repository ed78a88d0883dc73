/*
 * Sets how many refreshes a buffer swap waits for, trying the EXT, MESA and SGI extensions in
 * turn. Everything applies to the GLX context and drawable current on the calling thread, so a
 * canvas must be made current first.
 */
#include "app/drivers/wx/GlSwapInterval.h"

#include <GL/glx.h>
#include <string_view>

namespace {

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalInt = int (*)(int); // the MESA and SGI forms; SGI refuses 0

template <class Fn> Fn lookUp(const char* name) {
    return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool hasExtension(Display* display, const char* name) {
    const char* list = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!list) return false;
    const std::string_view all(list), wanted(name);
    for (size_t at = all.find(wanted); at != std::string_view::npos;
         at = all.find(wanted, at + 1)) {
        const size_t end = at + wanted.size();
        // The match must be a whole word. GLX_EXT_swap_control is also the start of
        // GLX_EXT_swap_control_tear, which must not count, so the search goes on until a hit has a
        // space or a list end on both sides.
        if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
    }
    return false;
}

} // namespace

bool setGlSwapInterval(bool waitForRefresh) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    const int interval = waitForRefresh ? 1 : 0;
    if (hasExtension(display, "GLX_EXT_swap_control")) {
        // An advertised extension whose function can't be found falls through to the next one.
        if (auto fn = lookUp<SwapIntervalExt>("glXSwapIntervalEXT")) {
            fn(display, drawable, interval);
            return true;
        }
    }
    if (hasExtension(display, "GLX_MESA_swap_control")) {
        // These forms return 0 for success.
        if (auto fn = lookUp<SwapIntervalInt>("glXSwapIntervalMESA")) return fn(interval) == 0;
    }
    if (waitForRefresh && hasExtension(display, "GLX_SGI_swap_control")) {
        if (auto fn = lookUp<SwapIntervalInt>("glXSwapIntervalSGI")) return fn(1) == 0;
    }
    return false;
}
