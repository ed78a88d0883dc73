// zub-driver-demo: shows a moving test pattern through one display back-end, and can check
// what reached the screen against the pattern (for the tests, under Xvfb).
//
//   zub-driver-demo --render 0..3 [--frames N] [--filter N] [--gl-type N] [--message TEXT]
//                   [--rom FILE] [--check] [--screenshot FILE] [--hold MS]
//
// With --rom the game runs instead of the pattern: the machine draws through the colour
// tables the back-end set, and --check compares the window with the machine's own picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "app/app_clock.h"
#include "app/drivers/DisplayShared.h"
#include "app/drivers/IDisplay.h"
#include "app/drivers/wx/DisplayCanvas.h"
#include "app/open_game.h"
#include "gba/machine_ops.h"
#include "gba/screenshot.h"
#include "gba/video_line.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

constexpr int kWidth = 240, kHeight = 160;
// The window is twice the picture in both directions, so each pattern pixel should cover a 2 x 2
// block and compareWithScreen can map back by plain division.
constexpr int kWindowWidth = 480, kWindowHeight = 320;

// Filled by parse and then read by run. An empty message, screenshot or rom string means the
// option was not given, and a holdMs of 0 adds no wait at the end.
struct Options {
    int render = 0;
    int frames = 90;
    int filter = 0;
    int glType = 0;
    bool check = false;
    int holdMs = 0;
    std::string message;
    std::string screenshot;
    std::string rom;
};

// The 15-bit colour the window should show at a picture pixel.
using ExpectedColour = std::function<u16(int x, int y)>;

// Eight colour bars, a diagonal ramp in the lower half and a white square that moves.
u16 patternColour(int x, int y, int frame) {
    // The square advances 3 pixels a frame and wraps at 216, which keeps all 24 columns inside the
    // picture. Frame 71 puts it at 213, and frame 72 is back at 0.
    const int squareX = (frame * 3) % (kWidth - 24);
    if (x >= squareX && x < squareX + 24 && y >= 20 && y < 44) return 0x7FFF;
    if (y < 80) {
        static const u16 bars[8] = {0x7FFF, 0x03FF, 0x7FE0, 0x03E0, 0x7C1F, 0x001F, 0x7C00, 0};
        // Each bar is 30 pixels wide: x = 29 gives 232 / 240 = 0, x = 30 gives 1, and x = 239
        // gives 7, the last index of the table.
        return bars[x * 8 / kWidth];
    }
    // Red reaches 31 at x = 239 and green reaches 31 at y = 159, so both use their full five-bit
    // range without overflowing it. Blue repeats every 32 diagonals.
    const int r = x * 31 / (kWidth - 1), g = (y - 80) * 31 / 79, b = (x + y) % 32;
    // Red sits in the low five bits, then green, then blue. The result doubles as the index into
    // the colour tables, and compareWithScreen unpacks it in the same order.
    return u16(r | g << 5 | b << 10);
}

// Writes one frame of the pattern into screenBuffer in the layout of the current depth. The buffer
// and the colour tables must be set up beforehand, which is why run calls it after startOutput.
void drawPattern(int frame) {
    const int bpp = screenBitsPerPixel;
    // In 24 bits the rows are packed and start at the top of the buffer. The other depths have 4
    // spare bytes after each row and one unused row above the picture: at 32 bits the pitch is
    // 964, so the first pixel is at byte 964.
    const int pitch = bpp == 24 ? kWidth * 3 : kWidth * (bpp / 8) + 4;
    u8* first = bpp == 24 ? screenBuffer : screenBuffer + pitch;
    for (int y = 0; y < kHeight; y++) {
        u8* row = first + size_t(y) * pitch;
        for (int x = 0; x < kWidth; x++) {
            const u16 c = patternColour(x, y, frame);
            if (bpp == 16) {
                reinterpret_cast<u16*>(row)[x] = colorLookup16[c];
            } else if (bpp == 32) {
                reinterpret_cast<u32*>(row)[x] = colorLookup32[c];
            } else {
                // A 24-bit pixel has no matching integer type, so the low three bytes of the
                // 32-bit table entry are stored one by one, lowest first.
                const u32 v = colorLookup32[c];
                row[3 * x] = u8(v), row[3 * x + 1] = u8(v >> 8), row[3 * x + 2] = u8(v >> 16);
            }
        }
    }
}

int channelBits(unsigned long mask) {
    return mask ? __builtin_popcountl(mask) : 0;
}

// Reads the window's client area back from the X server and compares it, channel by
// channel in five bits, with the pattern; returns the pixels that differ.
long compareWithScreen(wxWindow* canvas, int pictureWidth, int pictureHeight,
                       const ExpectedColour& expected, bool skipMessages, wxImage* shot) {
    // A second connection to the X server is used, separate from the one wx holds. Failing to
    // connect or to grab the image returns -1, which run counts as a failed check because it is
    // not zero.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    // The grab is made from the root window, so it needs screen coordinates and picks up what is
    // really visible there. The rectangle has to lie wholly on the screen, which placing the frame
    // at (0, 0) helps to ensure.
    const wxPoint origin = canvas->ClientToScreen(wxPoint(0, 0));
    XImage* image = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, kWindowWidth,
                              kWindowHeight, AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return -1;
    }
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    if (shot) shot->Create(kWindowWidth, kWindowHeight);
    long differing = 0;
    for (int y = 0; y < kWindowHeight; y++)
        for (int x = 0; x < kWindowWidth; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            int got[3];
            for (int c = 0; c < 3; c++) {
                // Each channel is moved down to bit 0, widened to 8 bits and cut to 5, so
                // different screen depths compare alike. A six-bit green of 63 becomes 252 and
                // then 31; an eight-bit 255 also becomes 31.
                const int shift = __builtin_ctzl(masks[c]);
                const int bits = channelBits(masks[c]);
                const int v = int((p & masks[c]) >> shift) << (8 - bits);
                got[c] = v >> 3;
            }
            // The pixel is stored before the message strip is skipped, so the screenshot shows the
            // messages too. It holds the five-bit values, so full white is saved as 248.
            if (shot) shot->SetRGB(x, y, u8(got[0] << 3), u8(got[1] << 3), u8(got[2] << 3));
            // With a message on screen the bottom 50 rows, 270 to 319, are left out of the
            // comparison because the text covers the picture there.
            if (skipMessages && y >= kWindowHeight - 50) continue;
            // Nearest-pixel mapping from window to picture: at a width of 240, x = 478 and x = 479
            // both give 239.
            const u16 e =
                expected(x * pictureWidth / kWindowWidth, y * pictureHeight / kWindowHeight);
            const int want[3] = {e & 31, (e >> 5) & 31, (e >> 10) & 31};
            // A difference of one step in five bits is accepted as rounding. The break makes a
            // pixel count once even if several channels are off, and the details are printed for
            // just the first five such pixels.
            for (int c = 0; c < 3; c++)
                if (std::abs(got[c] - want[c]) > 1) {
                    if (differing < 5)
                        std::fprintf(stderr, "(%d, %d) channel %d: %d, expected %d\n", x, y, c,
                                     got[c], want[c]);
                    differing++;
                    break;
                }
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return differing;
}

// An option that needs a value but comes last falls through to the final else, so it is refused
// like an unknown one. Text that is not a number reads as 0: that fails for --frames but selects
// method 0 for --render.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--render" && more)
            o.render = std::atoi(argv[++i]);
        else if (a == "--frames" && more)
            o.frames = std::atoi(argv[++i]);
        else if (a == "--filter" && more)
            o.filter = std::atoi(argv[++i]);
        else if (a == "--gl-type" && more)
            o.glType = std::atoi(argv[++i]);
        else if (a == "--hold" && more)
            o.holdMs = std::atoi(argv[++i]);
        else if (a == "--message" && more)
            o.message = argv[++i];
        else if (a == "--screenshot" && more)
            o.screenshot = argv[++i];
        else if (a == "--rom" && more)
            o.rom = argv[++i];
        else if (a == "--check")
            o.check = true;
        else
            return false;
    }
    return o.render >= 0 && o.render <= 3 && o.frames > 0;
}

// Handles window events for about ms milliseconds, and at least once even when ms is 0. The signed
// difference keeps working when the 32-bit clock wraps: with until at 0x10 and the clock at
// 0xFFFFFFF8 it is -24, so the loop goes on.
void pump(int ms) {
    const u32 until = appClock().milliseconds() + u32(ms);
    do {
        wxTheApp->Yield(true);
        appClock().sleep(5);
    } while (s32(appClock().milliseconds() - until) < 0);
}

// Returns the exit code: 0 for success, 1 when the check fails and 2 when the back-end or the game
// cannot start.
int run(const Options& o) {
    // The window-less shell services stand in for the shell; its error boxes go to stderr.
    resetHeadlessShell();
    headlessShell.printErrors = true;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Zub driver demo", wxPoint(0, 0), wxDefaultSize,
                              wxBORDER_NONE);
    frame->SetClientSize(kWindowWidth, kWindowHeight);
    auto* host = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(kWindowWidth, kWindowHeight));
    frame->Show();
    // Gives the window time to appear before a back-end is attached to it.
    pump(200);
    displayHostWindow = host;

    // Large enough for each layout drawPattern uses; the biggest, 32 bits, needs 964 x 161 =
    // 155204 of these 232328 bytes. The vector keeps ownership and screenBuffer merely points into
    // it.
    std::vector<u8> screen(4 * 257 * 226, 0);
    screenBuffer = screen.data();
    int width = kWidth, height = kHeight;
    // Static because displaySettings keeps a pointer to the slots after run returns.
    static OsdMessageSlot slots[kMessageSlotCount];
    if (!o.message.empty()) slots[0] = {o.message, appClock().milliseconds(), -1, true};
    DisplaySettings& s = displaySettings;
    s.messageSlots = slots;
    s.filter = o.filter;
    s.glType = o.glType;
    s.filterInputWidth = kWidth;
    s.filterInputHeight = kHeight;
    s.presentRect = {0, 0, kWindowWidth, kWindowHeight};
    s.drawAreaWidth = kWindowWidth;
    s.drawAreaHeight = kWindowHeight;
    s.writeTraceLog = [](const char* text) { std::fputs(text, stderr); };

    std::unique_ptr<IDisplay> display(makeDisplay(o.render));
    if (!display || !display->startOutput()) {
        std::fprintf(stderr, "render method %d did not start\n", o.render);
        return 2;
    }
    display->resizeWindowArea(kWindowWidth, kWindowHeight);
    if (!o.rom.empty()) {
        // Takes the demo's buffer away before the game opens. The vector still owns that memory,
        // so nothing is lost.
        screenBuffer = nullptr;
        if (!openGameFile(o.rom.c_str())) {
            std::fprintf(stderr, "cannot open %s\n", o.rom.c_str());
            return 2;
        }
        // The picture size is known once the game is open. The filter input size has to follow it
        // before chooseFilterAndBlender is called.
        getSystemScreenSize(width, height);
        s.filterInputWidth = width;
        s.filterInputHeight = height;
        chooseFilterAndBlender(*display);
    }
    std::printf("render method %d: %d bits, shifts %d/%d/%d, filter output %dx%d\n", o.render,
                screenBitsPerPixel, colorShiftRed, colorShiftGreen, colorShiftBlue,
                s.filterOutputWidth, s.filterOutputHeight);
    for (int f = 0; f < o.frames; f++) {
        if (o.rom.empty())
            drawPattern(f);
        else
            activeMachine.runFrame(activeMachine.ticksPerCall);
        display->presentFrame();
        // The pattern is paced at roughly 60 frames a second, while the game gets just enough time
        // for events to be handled.
        pump(o.rom.empty() ? 16 : 1);
    }
    pump(100);
    display->presentFrame(); // the last frame once more, after the window settled
    pump(100);
    int result = 0;
    if (o.check || !o.screenshot.empty()) {
        // Frames count from 0, so the picture left on screen is frames - 1. With the default 90
        // that is frame 89, whose square starts at 267 % 216 = 51.
        ExpectedColour expected = [&](int x, int y) { return patternColour(x, y, o.frames - 1); };
        if (!o.rom.empty()) {
            // The machine's own picture: bottom row first, blue, green, red.
            convertScreenToRgb24(width, height, 0);
            expected = [&](int x, int y) {
                // Picture row 0 is the last row in memory, hence height - 1 - y. The bytes are
                // then packed into the same red-low 15-bit form as patternColour.
                const u8* p = rgb24FrameBuffer + (size_t(height - 1 - y) * width + x) * 3;
                return u16(p[2] >> 3 | (p[1] >> 3) << 5 | (p[0] >> 3) << 10);
            };
        }
        wxImage shot;
        const long differing =
            compareWithScreen(host, width, height, expected, !o.message.empty(), &shot);
        if (!o.screenshot.empty()) shot.SaveFile(o.screenshot, wxBITMAP_TYPE_PNG);
        if (o.check) {
            std::printf("%ld pixels differ from the pattern\n", differing);
            result = differing == 0 ? 0 : 1;
        }
    }
    if (o.holdMs > 0) pump(o.holdMs);
    // Taken down in reverse order: the game first, then the output, then the back-end object, and
    // last the frame that holds its host window.
    if (!o.rom.empty()) closeGame();
    display->stopOutput();
    display.reset();
    frame->Destroy();
    // Destroying a frame is deferred by wx, so events must run once more for it to really go.
    pump(20);
    screenBuffer = nullptr;
    return result;
}

// OnInit opens no window and no main loop is started; main calls run itself, and pump handles the
// events.
class DemoApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

// Registers the application class with wx but leaves main to this program.
wxIMPLEMENT_APP_NO_MAIN(DemoApp);

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: zub-driver-demo --render 0..3 [--frames N] [--filter N] "
                     "[--gl-type N] [--message TEXT] [--rom FILE] [--check] [--screenshot FILE] "
                     "[--hold MS]\n");
        return 2;
    }
    if (!wxEntryStart(argc, argv)) return 2;
    // Saving the screenshot needs the PNG handler.
    wxInitAllImageHandlers();
    wxTheApp->CallOnInit();
    const int result = run(options);
    wxEntryCleanup();
    return result;
}
