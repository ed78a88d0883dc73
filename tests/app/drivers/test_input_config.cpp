// The joypad and motion-sensor setup dialogs' rules: their fields, the controller they
// edit, and what OK writes.
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/drivers/KeyCodes.h"
#include "app/drivers/X11SdlInput.h"
#include "app/drivers/input_config.h"

namespace {

// A keyboard and one joystick with one hat and two buttons.
class OneStickBackend : public InputBackend {
public:
    bool openKeyboard() override { return true; }
    bool readKeyboard(u8 state[256]) override {
        std::memcpy(state, keys, 256);
        return true;
    }
    int countJoysticks() override { return 1; }
    bool openJoystick(int, InputDeviceRecord& r, s32& low, s32& high) override {
        // One hat makes 0x0120 a valid code on this stick.
        r.povCount = 1;
        r.buttonCount = 2;
        low = -32768;
        high = 32767;
        return true;
    }
    bool readJoystick(int, JoystickState& state) override {
        state = stick;
        return true;
    }
    // Public, so the test can press keys and move the hat after the input object has taken the
    // back-end.
    u8 keys[256] = {};
    // The hats start centred: an angle of 0 would mean up and would count as held from the first
    // read.
    JoystickState stick = [] {
        JoystickState s{};
        for (u32& p : s.pov)
            p = 0xFFFFFFFFu;
        return s;
    }();
};

class InputConfigTest : public ::testing::Test {
protected:
    // Joypad 0 gets the default keys and the others 0, so a test can tell a changed binding from
    // an untouched one.
    void SetUp() override {
        inputSettings = InputSettings();
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < KEY_COUNT; k++)
                joypadKeyBindings[j][k] = j == 0 ? kDefaultJoypadKeys[k] : 0;
        std::memcpy(motionKeyBindings, kDefaultMotionKeys, sizeof motionKeyBindings);
    }
    void TearDown() override { inputSettings = InputSettings(); }
};

} // namespace

TEST_F(InputConfigTest, FieldsInTabOrder) {
    const struct {
        int id;
        const char* label;
        int binding;
    } joypad[] = {
        {1420, "Up:", KEY_UP},
        {1421, "Down:", KEY_DOWN},
        {1422, "Left:", KEY_LEFT},
        {1423, "Right:", KEY_RIGHT},
        {1424, "Button A:", KEY_BUTTON_A},
        {1425, "Button B:", KEY_BUTTON_B},
        {1432, "Button L:", KEY_BUTTON_L},
        {1434, "Button R:", KEY_BUTTON_R},
        {1426, "Select:", KEY_BUTTON_SELECT},
        {1427, "Start:", KEY_BUTTON_START},
        {1430, "Speed:", KEY_BUTTON_SPEED},
        {1431, "Capture:", KEY_BUTTON_CAPTURE},
        {1433, "GameShark:", KEY_BUTTON_GS},
    };
    // ASSERT stops the test on a size mismatch, which keeps the indexing below within the fields.
    ASSERT_EQ(joypadConfigFields().size(), std::size(joypad));
    for (size_t i = 0; i < std::size(joypad); i++) {
        // The order of the fields is what matters here. It is not the order of the ids: 1432 and
        // 1434 come between 1425 and 1426.
        EXPECT_EQ(joypadConfigFields()[i].controlId, joypad[i].id) << i;
        EXPECT_STREQ(joypadConfigFields()[i].label, joypad[i].label) << i;
        EXPECT_EQ(joypadConfigFields()[i].binding, joypad[i].binding) << i;
    }
    const int motion[] = {MOTION_UP, MOTION_DOWN, MOTION_LEFT, MOTION_RIGHT};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(motionConfigFields()[i].controlId, int(1420 + i));
        EXPECT_EQ(motionConfigFields()[i].binding, motion[i]);
    }
    // Controllers 0 to 3 edit themselves, and a number outside that range edits controller 0.
    for (auto [given, edited] : {std::pair{0, 0}, {3, 3}, {7, 0}, {-1, 0}, {4, 0}})
        EXPECT_EQ(joypadConfigIndex(given), edited) << given;
}

// OK writes the fields: two fields on one key keep it both; a joystick that is there
// counts as in use; a device that is not falls back to the default. Enter is a key like
// any other (scan code 28), and a hat pushed up-right binds up.
TEST_F(InputConfigTest, OkWritesTheControllersRow) {
    auto backend = std::make_unique<OneStickBackend>();
    // Taken before the move. The pointer stays good as long as input, which then owns the
    // back-end, is alive.
    OneStickBackend* devices = backend.get();
    X11SdlInput input(std::move(backend));
    ASSERT_TRUE(input.openInputDevices());

    static std::vector<InputKeyCode> captured;
    captured.clear();
    inputSettings.sendJoypadKey = [](int device, int sub) {
        // Joins the two numbers back into one key code: device 1 and 0x20 make 0x0120.
        captured.push_back(capturedKeyCode(device, sub));
    };
    // The first call only records what is held. Without it the presses below would themselves be
    // taken as the starting state and not reported.
    input.reportNewKeyPresses();
    devices->keys[KEY_CODE_ENTER] = 0x80;
    devices->stick.pov[0] = 4500;
    input.reportNewKeyPresses();
    // The stick's press comes before the keyboard's, and of the hat's two directions only up is
    // sent.
    EXPECT_EQ(captured, (std::vector<InputKeyCode>{0x0120, KEY_CODE_ENTER}));

    // 7 is outside 0 to 3, so the edit begins on controller 0 with its current keys.
    JoypadConfigEdit e = beginJoypadConfig(7);
    EXPECT_EQ(e.controller, 0);
    EXPECT_EQ(e.keys[KEY_BUTTON_A], KEY_CODE_Z);
    e.keys[KEY_BUTTON_A] = KEY_CODE_ENTER;
    e.keys[KEY_BUTTON_B] = KEY_CODE_ENTER;
    e.keys[KEY_UP] = 0x0120;
    e.keys[KEY_DOWN] = 0x0380; // device 3: not attached
    // Needs the input object to tell which devices exist. Down was given device 3, so it ends on
    // its default key, while the hat code on device 1 stays.
    applyJoypadConfig(e, &input);
    EXPECT_EQ(joypadKeyBindings[0][KEY_BUTTON_A], KEY_CODE_ENTER);
    EXPECT_EQ(joypadKeyBindings[0][KEY_BUTTON_B], KEY_CODE_ENTER);
    EXPECT_EQ(joypadKeyBindings[0][KEY_UP], 0x0120);
    EXPECT_EQ(joypadKeyBindings[0][KEY_DOWN], KEY_CODE_DOWN);
    // Binding Up to the hat is what brings the stick into use.
    EXPECT_EQ(input.device(1).inUse, 1);

    MotionConfigEdit m = beginMotionConfig();
    m.keys[MOTION_LEFT] = KEY_CODE_A;
    applyMotionConfig(m, &input);
    EXPECT_EQ(motionKeyBindings[MOTION_LEFT], KEY_CODE_A);
    // Only the field that was edited changes; the right key keeps its default.
    EXPECT_EQ(motionKeyBindings[MOTION_RIGHT], KEY_CODE_NUMPAD6);

    // Indices 0 to 3 mean up, down, left and right, and 9 falls to left.
    for (auto [index, key] : {std::pair{0, MOTION_UP},
                              {1, MOTION_DOWN},
                              {2, MOTION_LEFT},
                              {3, MOTION_RIGHT},
                              {9, MOTION_LEFT}}) {
        // Each index writes a different value, so the last pass must replace the 102 that index 2
        // left in the left binding with 109.
        setMotionBindingByIndex(index, u16(100 + index));
        EXPECT_EQ(motionKeyBindings[key], 100 + index) << index;
    }
}
