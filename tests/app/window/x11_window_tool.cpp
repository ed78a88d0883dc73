// What a desktop does to the program's window, for the window tests, in plain Xlib:
//   x11_window_tool drop X Y FILE     drags FILE from another client and drops it at root
//                                     point (X, Y), as a file manager does (drag and drop
//                                     protocol version 5, the file as a text/uri-list)
//   x11_window_tool saver-timeout S   sets the screen saver to start after S idle seconds
//   x11_window_tool saver-state       prints "on", "off" or "disabled" (suspended)
// Exit status 0 on success; each failure says what went wrong.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/select.h>

namespace {

// The one server connection, opened in main before any command runs; the helpers use it without
// checking for null.
Display* dpy = nullptr;

// False makes the server create a name it does not know yet, so the result is a real atom even
// when no other client has used the name.
Atom atom(const char* name) {
    return XInternAtom(dpy, name, False);
}

// The version a window announces in XdndAware, or 0 when it takes no drops.
long dndVersionOf(Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    // Asks for a single 32-bit item and accepts it only with the right type, format and count.
    // Xlib hands format 32 data back as an array of long, also where long has 64 bits, so the
    // value is read through unsigned long.
    if (XGetWindowProperty(dpy, w, atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_ATOM && format == 32 && count == 1)
        version = long(*reinterpret_cast<unsigned long*>(data));
    // Freed outside the test above, because a property of another type can fail it and still leave
    // a buffer behind.
    if (data) XFree(data);
    return version;
}

// Walks down from the root to the innermost window at the point and returns the first
// one on the way that takes drops (the toolkit marks its top-level window).
Window dropWindowAt(int x, int y, long& version) {
    Window root = DefaultRootWindow(dpy), w = root;
    for (int depth = 0; depth < 32; depth++) {
        // The root is passed over, and version is set as a side effect of the test, so the caller
        // gets the version of the window returned.
        if (w != root && (version = dndVersionOf(w)) != 0) return w;
        Window child = None;
        int cx = 0, cy = 0;
        // Each turn goes one level down: child is the mapped child of w under the point, and None
        // means that w is the innermost window.
        if (!XTranslateCoordinates(dpy, root, w, x, y, &cx, &cy, &child) || child == None) break;
        w = child;
    }
    // A walk that ends at the root never assigned version, so it is set here for the caller.
    version = 0;
    return None;
}

// Sends one drag message of five longs, whose meaning depends on the type. With an empty event
// mask the server delivers it to the client that created the window, whatever events that client
// selected.
void sendClient(Window to, const char* type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = to;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, to, False, NoEventMask, &e);
    XFlush(dpy);
}

// A server time stamp: the time of a property change on our own window.
Time serverTime(Window w) {
    // Selected before the change, or the server would not report it and the wait below would
    // block.
    XSelectInput(dpy, w, PropertyChangeMask);
    const Atom a = atom("ZUB_TIME_STAMP");
    // Appending zero bytes leaves the contents alone but still raises a PropertyNotify, which
    // carries the server's time.
    XChangeProperty(dpy, w, a, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    do
        XWindowEvent(dpy, w, PropertyChangeMask, &e);
    while (e.xproperty.atom != a);
    return e.xproperty.time;
}

// The next event within the time left; false when none came.
bool nextEvent(XEvent& e, std::chrono::steady_clock::time_point deadline) {
    // XPending comes before select because events Xlib has already read sit in its own queue,
    // where waiting on the socket would not see them.
    while (!XPending(dpy)) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        // Splits the rest into seconds and microseconds: 1500000 us gives 1 and 500000.
        timeval tv{time_t(us / 1000000), suseconds_t(us % 1000000)};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(dpy), &fds);
        // The result is not needed: after a timeout, a signal or part of an event the loop checks
        // the queue and the deadline again.
        select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &tv);
    }
    XNextEvent(dpy, &e);
    return true;
}

std::string fileUri(const char* path) {
    std::string uri = "file://";
    static const char kSafe[] = "/-_.~";
    // Stops before the terminating zero, which strchr would find in kSafe and so let through.
    for (const char* p = path; *p; p++) {
        // Unsigned, so that a byte such as 0xC3 prints as the two digits C3 and is not
        // sign-extended.
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr(kSafe, c)) {
            uri += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "\r\n";
}

// Plays the source side of a drag: owns the selection, announces the file, waits for the target's
// consent, drops, and serves the data when asked. Returns 0 only if the target fetched the URI
// list and reported no failure.
int drop(int x, int y, const char* path) {
    char absolute[4096];
    // A file URI needs an absolute path, and realpath also fails when the file does not exist.
    if (!realpath(path, absolute)) {
        std::fprintf(stderr, "no file %s\n", path);
        return 1;
    }
    long version = 0;
    const Window target = dropWindowAt(x, y, version);
    if (target == None) {
        std::fprintf(stderr, "no window at (%d, %d) takes drops\n", x, y);
        return 1;
    }
    // Both sides speak the lower of their two versions, and 5 is the highest one used here.
    if (version > 5) version = 5;
    const Window source =
        XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0); // never mapped
    const Time stamp = serverTime(source);
    const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list");
    XSetSelectionOwner(dpy, selection, source, stamp);
    // The server ignores a claim whose time stamp is out of order and returns no error, so
    // ownership has to be asked for.
    if (XGetSelectionOwner(dpy, selection) != source) {
        std::fprintf(stderr, "could not own the drag selection\n");
        return 1;
    }
    const std::string data = fileUri(absolute);
    std::printf("target window 0x%lx, protocol version %ld, dropping %s", target, version,
                data.c_str());
    const long copy = long(atom("XdndActionCopy"));
    // The version goes in the top byte, 5 becoming 0x05000000. The low bit stays clear because the
    // offered types fit in the message's own three slots.
    sendClient(target, "XdndEnter", long(source), version << 24, long(uriList), 0, 0);
    // Root coordinates share one long, x in the upper half: (300, 200) becomes 0x012C00C8.
    sendClient(target, "XdndPosition", long(source), 0, (long(x) << 16) | long(y), long(stamp),
               copy);

    // Moving waits for XdndStatus and Dropped for XdndFinished. Data requests are answered in
    // either stage, since a target may look at the data before the drop.
    enum { Moving, Dropped, Finished } stage = Moving;
    bool success = false, dataSent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    XEvent e;
    while (stage != Finished && nextEvent(e, deadline)) {
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply;
            std::memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = dpy;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None tells the requestor that the conversion was refused; it stands unless a branch
            // below stores data.
            reply.xselection.property = None;
            // A requestor of the older convention names no property, and the target atom then
            // serves as its name.
            const Atom property = r.property != None ? r.property : r.target;
            if (r.selection == selection && r.target == uriList) {
                // The property has to be in place before the notification goes out, because the
                // requestor reads it on receiving that.
                XChangeProperty(dpy, r.requestor, property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()),
                                int(data.size()));
                reply.xselection.property = property;
                dataSent = true;
            } else if (r.selection == selection && r.target == atom("TARGETS")) {
                const Atom targets[2] = {atom("TARGETS"), uriList};
                XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 2);
                reply.xselection.property = property;
            }
            XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus")) {
            // A target may send several status messages; those after the first acceptance are
            // skipped so that XdndDrop goes out once.
            if (stage != Moving) continue;
            if (!(e.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "the window refuses the drop\n");
                sendClient(target, "XdndLeave", long(source), 0, 0, 0, 0);
                return 1;
            }
            sendClient(target, "XdndDrop", long(source), 0, long(stamp), 0, 0);
            stage = Dropped;
        } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
            // The success bit exists only from version 5 on, so an older target's XdndFinished
            // counts as success.
            success = version < 5 || (e.xclient.data.l[1] & 1);
            stage = Finished;
        }
    }
    if (stage != Finished) {
        std::fprintf(stderr, "no %s from the window\n",
                     stage == Moving ? "XdndStatus" : "XdndFinished");
        return 1;
    }
    // A target can finish without having asked for the URI list, and answering TARGETS alone does
    // not set dataSent.
    if (!dataSent || !success) {
        std::fprintf(stderr, "the drop %s\n", dataSent ? "failed" : "ended without the file");
        return 1;
    }
    std::printf("drop finished\n");
    return 0;
}

int saverState() {
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(dpy, &event, &error)) {
        std::fprintf(stderr, "the server has no screen saver extension\n");
        return 1;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info);
    const char* state = info->state == ScreenSaverOn    ? "on"
                        : info->state == ScreenSaverOff ? "off"
                                                        : "disabled";
    // The last number is the time until the saver starts while it is off, and the time since it
    // started while it is on.
    std::printf("%s (idle %lu ms, %lu ms)\n", state, info->idle, info->til_or_since);
    XFree(info);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const std::string command = argc > 1 ? argv[1] : "";
    // Stays 2 when the command or its argument count matches no branch, which tells wrong usage
    // from a failed command.
    int status = 2;
    if (command == "drop" && argc == 5) {
        status = drop(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    } else if (command == "saver-timeout" && argc == 3) {
        // The 0 is the interval for changing the saver's pattern and turns that off.
        XSetScreenSaver(dpy, std::atoi(argv[2]), 0, PreferBlanking, AllowExposures);
        status = 0;
    } else if (command == "saver-state" && argc == 2) {
        status = saverState();
    } else {
        std::fprintf(stderr, "usage: %s drop X Y FILE | saver-timeout SECONDS | saver-state\n",
                     argv[0]);
    }
    // Closing also sends what is still buffered, which the saver-timeout request relies on as
    // nothing above waits for a reply to it.
    XCloseDisplay(dpy);
    return status;
}
