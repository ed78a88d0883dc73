/*
 * Drives X11SdlInput with devices whose state the tests set by hand, and at the end with a virtual
 * SDL joystick. A test opens the devices, sets the global key bindings, changes the device state,
 * polls, and then reads the joypad word or the captured presses. A key code holds the device in
 * its high byte, 0 for the keyboard and 1 for the first joystick, and the key, axis, hat or button
 * in its low byte. Bindings and inputSettings are global, so the fixture sets them afresh for each
 * test.
 */
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/drivers/KeyCodes.h"
#include "app/drivers/X11SdlInput.h"

namespace {

// Devices a test sets by hand.
class FakeBackend : public InputBackend {
public:
    // Lives outside the back-end because X11SdlInput takes ownership of that, while the test goes
    // on changing the devices. It must outlive the back-end, and sticks and shapes need an entry
    // for the same index.
    struct Shared {
        u8 keys[256] = {};
        std::vector<JoystickState> sticks;
        std::vector<InputDeviceRecord> shapes;
    };
    explicit FakeBackend(Shared& s) : s_(s) {}
    bool openKeyboard() override { return true; }
    bool readKeyboard(u8 state[256]) override {
        std::memcpy(state, s_.keys, 256);
        return true;
    }
    // With no sticks set, only the keyboard exists; several tests rely on that.
    int countJoysticks() override { return int(s_.sticks.size()); }
    bool openJoystick(int i, InputDeviceRecord& r, s32& low, s32& high) override {
        r = s_.shapes[size_t(i)];
        // From this range the input code is expected to set axis thresholds of -16383 and 16383,
        // about half way out.
        low = -32768;
        high = 32767;
        return true;
    }
    bool readJoystick(int i, JoystickState& state) override {
        state = s_.sticks[size_t(i)];
        return true;
    }

private:
    Shared& s_;
};

// Keeps the settings in memory. The map holds the latest value of each name, and order records the
// sequence of writes, which the sorted map would lose.
class MemoryStore : public BindingStore {
public:
    int readInt(const char* key, int defaultValue) override {
        // Uses find, since operator[] would add the missing name with a value of 0.
        auto it = values.find(key);
        return it == values.end() ? defaultValue : it->second;
    }
    void writeInt(const char* key, int value) override {
        values[key] = value;
        order.emplace_back(key);
    }
    std::map<std::string, int> values;
    std::vector<std::string> order;
};

// A hat angle of 0 means up, so a zeroed state would hold every hat up; 0xFFFFFFFF means centred.
JoystickState centred() {
    JoystickState s{};
    for (u32& p : s.pov)
        p = 0xFFFFFFFFu;
    return s;
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputSettings = InputSettings();
        // Set after the reset above, which would otherwise drop the pointer.
        inputSettings.store = &store;
        // Only the first joypad gets the default keys; the other three start unbound, with 0.
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < KEY_COUNT; k++)
                joypadKeyBindings[j][k] = j == 0 ? kDefaultJoypadKeys[k] : 0;
        std::memcpy(motionKeyBindings, kDefaultMotionKeys, sizeof motionKeyBindings);
    }
    // Drops the pointer to store before that member is destroyed.
    void TearDown() override { inputSettings = InputSettings(); }
    // One joystick with two axes, one hat and four buttons.
    std::unique_ptr<X11SdlInput> withOneStick() {
        // The stick and its shape must be in place before openInputDevices, which finds the
        // devices through the back-end.
        devices.sticks = {centred()};
        InputDeviceRecord shape;
        shape.axisCount = 2;
        shape.povCount = 1;
        shape.buttonCount = 4;
        devices.shapes = {shape};
        auto input = std::make_unique<X11SdlInput>(std::make_unique<FakeBackend>(devices));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(input->openInputDevices());
        return input;
    }
    FakeBackend::Shared devices;
    MemoryStore store;
};

} // namespace

TEST(InputKeys, PovAnglesAndKeyTables) {
    // Angles are hundredths of a degree clockwise from up. The bits are 1 up, 2 down, 4 right and
    // 8 left, so 4500 gives 1 | 4 = 5 and 22500 gives 2 | 8 = 10. A low word of 0xFFFF means
    // centred, whatever the high word holds.
    const struct {
        u32 angle;
        int bits;
    } povs[] = {{0, 1},      {4500, 5},  {9000, 4},  {13500, 6},       {18000, 2},
                {22500, 10}, {27000, 8}, {31500, 9}, {0xFFFFFFFFu, 0}, {0x0000FFFFu, 0}};
    for (const auto& p : povs)
        EXPECT_EQ(decodePovDirections(p.angle), p.bits) << p.angle;
    // The kernel's numbers + 8, by position: Z, Enter, the arrows, the keypad.
    const struct {
        int x;
        u8 code;
    } keys[] = {{52, KEY_CODE_Z},       {36, KEY_CODE_ENTER},  {111, KEY_CODE_UP},
                {113, KEY_CODE_LEFT},   {114, KEY_CODE_RIGHT}, {116, KEY_CODE_DOWN},
                {83, KEY_CODE_NUMPAD4}, {96, KEY_CODE_F12},    {9, KEY_CODE_ESCAPE}};
    // Checks both directions, so the two tables must stay each other's inverse for these keys.
    for (const auto& k : keys) {
        EXPECT_EQ(keyCodeOfXKeycode(k.x), k.code) << k.x;
        EXPECT_EQ(xKeycodeOfKeyCode(k.code), k.x);
    }
    EXPECT_EQ(keyCodeOfXKeycode(0), 0);
    EXPECT_STREQ(keyCodeName(KEY_CODE_UP), "Up");
    EXPECT_EQ(keyCodeName(0x54), nullptr);
}

TEST_F(InputTest, KeyboardBindingsGiveTheJoypadWord) {
    X11SdlInput input(std::make_unique<FakeBackend>(devices));
    ASSERT_TRUE(input.openInputDevices());
    const struct {
        std::vector<u8> keys;
        u32 bits;
    } cases[] = {
        {{KEY_CODE_Z, KEY_CODE_ENTER, KEY_CODE_UP}, JOY_A | JOY_START | JOY_UP},
        {{KEY_CODE_S, KEY_CODE_A, KEY_CODE_BACKSPACE}, JOY_R | JOY_L | JOY_SELECT},
        {{KEY_CODE_SPACE, KEY_CODE_F12, KEY_CODE_C}, JOY_SPEED | JOY_CAPTURE | JOY_GS},
        {{KEY_CODE_NUMPAD4, KEY_CODE_NUMPAD6}, JOY_MOTION_LEFT}, // left wins over right
        {{KEY_CODE_NUMPAD8, KEY_CODE_NUMPAD2}, JOY_MOTION_UP},
        {{KEY_CODE_NUMPAD6, KEY_CODE_NUMPAD2}, JOY_MOTION_RIGHT | JOY_MOTION_DOWN},
    };
    for (const auto& c : cases) {
        // The key array keeps its state between cases, so the last case's keys are released first.
        std::memset(devices.keys, 0, 256);
        for (u8 k : c.keys)
            devices.keys[k] = 0x80;
        input.pollInputDevices();
        // Compares the whole word, so a stray bit fails as well as a missing one.
        EXPECT_EQ(input.readJoypadBits(0, 0), c.bits);
    }
    // Turbo sets the speed bit with no speed key down. The keypad 6 and 2 keys of the last case
    // stay held from here to the end of the test.
    inputSettings.turboMode = true;
    EXPECT_EQ(input.readJoypadBits(0, 0) & JOY_SPEED, u32(JOY_SPEED));
    // An inactive window without background input reads nothing but turbo.
    inputSettings.inputAccepted = false;
    EXPECT_EQ(input.readJoypadBits(0, 0), u32(JOY_SPEED));
    inputSettings.turboMode = false;
    EXPECT_EQ(input.readJoypadBits(0, 0), 0u);
    // Other joypads are read only in a Super Game Boy multiplayer game.
    inputSettings.inputAccepted = true;
    // Keypad 6 is still down, so this binding would answer at once if joypad 1 were read. Only the
    // multiplayer flag changes between the two checks.
    joypadKeyBindings[1][KEY_BUTTON_B] = KEY_CODE_NUMPAD6;
    EXPECT_EQ(input.readJoypadBits(1, 0) & JOY_B, 0u);
    inputSettings.sgbMultiplayer = true;
    EXPECT_EQ(input.readJoypadBits(1, 0) & JOY_B, u32(JOY_B));
}

TEST_F(InputTest, JoystickAxesHatsAndButtons) {
    auto input = withOneStick();
    // The keyboard is device 0 and the stick device 1.
    ASSERT_EQ(input->deviceCount(), 2);
    EXPECT_EQ(input->device(1).axes[0].lowThreshold, -16383);
    EXPECT_EQ(input->device(1).axes[0].highThreshold, 16383);
    // In the low byte an axis takes two codes, negative then positive, hats start at 0x20 and
    // buttons at 0x80. So 0x0182 is button 2 of the first stick.
    joypadKeyBindings[0][KEY_RIGHT] = 0x0101; // axis 0 positive
    joypadKeyBindings[0][KEY_UP] = 0x0120;    // hat 0 up
    joypadKeyBindings[0][KEY_LEFT] = 0x0122;  // hat 0 right, bound to Left for the test
    joypadKeyBindings[0][KEY_BUTTON_A] = 0x0182;
    // Finds the stick in these bindings and marks it as in use.
    input->validateKeyBindings();
    EXPECT_TRUE(input->device(1).inUse);

    JoystickState& s = devices.sticks[0];
    s.axes[0] = 16383; // the threshold itself is not past it
    // Up and right at once: the hat's up gives JOY_UP and its right gives JOY_LEFT through the
    // binding above.
    s.pov[0] = 4500;
    s.buttons[2] = 0x80;
    input->pollInputDevices();
    EXPECT_EQ(input->readJoypadBits(0, 0), u32(JOY_UP | JOY_LEFT | JOY_A));
    s.axes[0] = 16384;
    input->pollInputDevices();
    EXPECT_EQ(input->readJoypadBits(0, 0) & JOY_RIGHT, u32(JOY_RIGHT));

    // A device that does not exist is never down and is named by its numbers.
    EXPECT_FALSE(input->isKeyCodeDown(0x0380));
    EXPECT_EQ(input->describeKeyCode(0x0380), "Joy 3 (128)");
    // 0x0105 is 2 * 2 + 1, the positive side of the third axis. 0x40 is shown by its number, as it
    // names no axis, hat or button here.
    const std::pair<u16, const char*> names[] = {
        {KEY_CODE_Z, "Z"},          {0x0102, "Joy 1 Up"},
        {0x0105, "Joy 1 Z Axis +"}, {0x0121, "Joy 1 POV 1 down"},
        {0x0183, "Joy 1 Button 3"}, {0x0140, "Joy 1 (64)"}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(input->describeKeyCode(code), name);
}

TEST_F(InputTest, MissingJoysticksFallBackForTheRunOnly) {
    store.values["Joy0_A"] = 0x0180;     // a joystick that is not attached now
    store.values["Joy0_B"] = KEY_CODE_C; // a keyboard key: kept
    store.values["Motion_Up"] = 0x0220;
    X11SdlInput input(std::make_unique<FakeBackend>(devices));
    ASSERT_TRUE(input.openInputDevices());
    // Loading comes first, since validation then replaces the loaded codes whose device is absent
    // with the default keys.
    input.loadKeyBindings();
    input.validateKeyBindings();
    EXPECT_EQ(joypadKeyBindings[0][KEY_BUTTON_A], KEY_CODE_Z);
    EXPECT_EQ(joypadKeyBindings[0][KEY_BUTTON_B], KEY_CODE_C);
    EXPECT_EQ(motionKeyBindings[MOTION_UP], KEY_CODE_NUMPAD8);
    devices.keys[KEY_CODE_Z] = 0x80;
    input.pollInputDevices();
    EXPECT_EQ(input.readJoypadBits(0, 0), u32(JOY_A));

    input.setKeyBinding(0, KEY_BUTTON_L, 0x0181); // the user binds another: it is kept
    input.saveKeyBindings();
    EXPECT_EQ(store.values["Joy0_A"], 0x0180); // what the file held
    EXPECT_EQ(store.values["Motion_Up"], 0x0220);
    EXPECT_EQ(store.values["Joy0_L"], 0x0181);
    EXPECT_EQ(store.values["joyVersion"], 1);
    // Each joypad writes 13 names, so the four take places 0 to 51, joyVersion comes at 52 and the
    // motion keys follow.
    const std::vector<std::string> firstJoypad(store.order.begin(), store.order.begin() + 13);
    EXPECT_EQ(firstJoypad,
              (std::vector<std::string>{"Joy0_Left", "Joy0_Right", "Joy0_Up", "Joy0_Speed",
                                        "Joy0_Capture", "Joy0_GS", "Joy0_Down", "Joy0_A", "Joy0_B",
                                        "Joy0_L", "Joy0_R", "Joy0_Start", "Joy0_Select"}));
    EXPECT_EQ(store.order[52], "joyVersion");
    EXPECT_EQ(store.order.back(), "Motion_Down");

    // Changed by the user: the new choice is written.
    input.setKeyBinding(0, KEY_BUTTON_A, KEY_CODE_X);
    input.saveKeyBindings();
    EXPECT_EQ(store.values["Joy0_A"], KEY_CODE_X);
}

TEST_F(InputTest, KeyCaptureReportsOnlyNewPresses) {
    static std::vector<std::pair<int, int>> sent;
    sent.clear();
    inputSettings.sendJoypadKey = [](int device, int sub) { sent.emplace_back(device, sub); };
    auto input = withOneStick();
    // Held before the first capture, so these two must not be reported later either.
    devices.keys[KEY_CODE_X] = 0x80;
    devices.sticks[0].buttons[1] = 0x80;
    input->reportNewKeyPresses(); // the first read only stores
    EXPECT_TRUE(sent.empty());
    devices.keys[KEY_CODE_Z] = 0x80; // two new keys: the lowest code, one per call
    devices.keys[KEY_CODE_A] = 0x80;
    devices.sticks[0].buttons[3] = 0x80;
    devices.sticks[0].axes[1] = -20000;
    devices.sticks[0].pov[0] = 13500;
    input->reportNewKeyPresses();
    // The stick comes before the keyboard, with button 3 as 0x80 + 3 = 131, axis 1 negative as 2 *
    // 1 = 2 and hat down as 0x21 = 33. The hat points down and right, but only down is sent.
    const std::vector<std::pair<int, int>> expected = {{1, 131}, {1, 2}, {1, 33}, {0, KEY_CODE_A}};
    EXPECT_EQ(sent, expected);
    sent.clear();
    // Z went down together with A and was not sent; it is not sent now either, because it counts
    // as already seen.
    input->reportNewKeyPresses();
    EXPECT_TRUE(sent.empty()); // nothing changed since

    // The game's polling reads both devices (the stick bound) between two captures: the
    // presses still reach the capture, as the dialog's fields need them.
    joypadKeyBindings[0][KEY_BUTTON_B] = 0x0180;
    // Marks the stick as in use through the new binding, so that the poll below covers it.
    input->validateKeyBindings();
    devices.keys[KEY_CODE_C] = 0x80;
    devices.sticks[0].buttons[2] = 0x80;
    input->pollInputDevices();
    input->reportNewKeyPresses();
    // Button 2 is 0x80 + 2 = 130. If the poll's reading served as the capture's previous state,
    // both presses would look old and be lost.
    const std::vector<std::pair<int, int>> afterPoll = {{1, 130}, {0, KEY_CODE_C}};
    EXPECT_EQ(sent, afterPoll);
}

// A virtual SDL joystick through the real back-end: its hat at 4500 reads Up and Right.
TEST_F(InputTest, VirtualJoystickHatThroughSdl) {
    // The test has no focused window, and SDL by default drops joystick events in that case. The
    // hint is set before the subsystem starts.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // Two axes, four buttons and one hat. It is attached before openInputDevices so that the
    // back-end can find it.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    X11SdlInput input(makeSystemInputBackend());
    ASSERT_TRUE(input.openInputDevices());
    // At least two, because the machine may have joysticks of its own.
    ASSERT_GE(input.deviceCount(), 2);
    // Device 0 is the keyboard, so SDL index 0 becomes device 1, which is 0x0100.
    const u16 device = u16((index + 1) << 8);
    joypadKeyBindings[0][KEY_UP] = device | 0x20;    // hat up
    joypadKeyBindings[0][KEY_RIGHT] = device | 0x22; // hat right
    joypadKeyBindings[0][KEY_BUTTON_B] = device | 0x81;
    input.validateKeyBindings();
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    // SDL applies values set on a virtual joystick at its next joystick update, so the state has
    // to be polled before it is read.
    input.pollInputDevices();
    // Masks the word to the directions and B, so that other bits cannot affect the result.
    EXPECT_EQ(input.readJoypadBits(0, 0) & (JOY_UP | JOY_RIGHT | JOY_DOWN | JOY_LEFT | JOY_B),
              u32(JOY_UP | JOY_RIGHT | JOY_B));
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED);
    input.pollInputDevices();
    EXPECT_EQ(input.readJoypadBits(0, 0) & (JOY_UP | JOY_RIGHT), 0u);
    // The handle is closed before its device is detached, and the subsystem stops last.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
