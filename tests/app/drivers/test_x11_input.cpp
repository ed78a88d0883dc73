// Runs under an X server (the test command wraps itself in xvfb-run).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// X11 macros that would hide names of the test framework.
#undef None
#undef Bool
#include <gtest/gtest.h>

#include "app/drivers/KeyCodes.h"
#include "app/drivers/X11SdlInput.h"
#include "headless_shell.h"

// Injects key events on its own X connection and checks that the input driver sees them through
// the server, first as joypad bits, then as captured key codes.
TEST(X11Input, KeysInjectedThroughXTestReachTheJoypadWord) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    resetHeadlessShell();
    inputSettings = InputSettings();
    X11SdlInput input(makeSystemInputBackend());
    ASSERT_TRUE(input.openInputDevices());
    input.validateKeyBindings();
    const struct {
        u8 key;
        u32 bit;
    } cases[] = {{KEY_CODE_Z, JOY_A},         {KEY_CODE_X, JOY_B},
                 {KEY_CODE_ENTER, JOY_START}, {KEY_CODE_UP, JOY_UP},
                 {KEY_CODE_LEFT, JOY_LEFT},   {KEY_CODE_NUMPAD4, JOY_MOTION_LEFT}};
    for (const auto& c : cases) {
        const int x = xKeycodeOfKeyCode(c.key);
        ASSERT_NE(x, 0);
        XTestFakeKeyEvent(display, unsigned(x), 1, 0);
        // Xlib queues requests on the client side. XSync sends them and waits until the server has
        // handled them, so the poll below cannot run ahead of the key press.
        XSync(display, 0);
        input.pollInputDevices();
        EXPECT_EQ(input.readJoypadBits(0, 0), c.bit) << input.describeKeyCode(c.key);
        XTestFakeKeyEvent(display, unsigned(x), 0, 0);
        XSync(display, 0);
        input.pollInputDevices();
        EXPECT_EQ(input.readJoypadBits(0, 0), 0u);
    }
    // Key capture sees the injected key as the configuration dialogs would.
    static int captured;
    captured = -1;
    // The device goes into the upper bits and the key into the lower eight, so a key of device 0
    // arrives as its plain key code.
    inputSettings.sendJoypadKey = [](int device, int sub) { captured = device << 8 | sub; };
    // This first call records which keys are already down, so the second reports just the new one.
    input.reportNewKeyPresses();
    XTestFakeKeyEvent(display, unsigned(xKeycodeOfKeyCode(KEY_CODE_C)), 1, 0);
    XSync(display, 0);
    input.reportNewKeyPresses();
    EXPECT_EQ(captured, KEY_CODE_C);
    XTestFakeKeyEvent(display, unsigned(xKeycodeOfKeyCode(KEY_CODE_C)), 0, 0);
    XSync(display, 0);
    XCloseDisplay(display);
    inputSettings = InputSettings();
    EXPECT_TRUE(headlessShell.errors.empty());
}
