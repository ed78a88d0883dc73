#pragma once
// The input driver: the keyboard and every attached joystick, their last read state, the
// bindings that turn them into each joypad's JoypadStateWord, key names and key capture
// for the configuration dialogs. The devices themselves come from an InputBackend (the X
// server's key map and SDL's joysticks, or a fake in tests).

#include <memory>
#include <string>
#include <vector>

#include "app/drivers/Input.h"
#include "gba/types.h"

// JoypadStateWord bits.
enum : u32 {
    JOY_A = 0x1,
    JOY_B = 0x2,
    JOY_SELECT = 0x4,
    JOY_START = 0x8,
    JOY_RIGHT = 0x10,
    JOY_LEFT = 0x20,
    JOY_UP = 0x40,
    JOY_DOWN = 0x80,
    JOY_R = 0x100,
    JOY_L = 0x200,
    JOY_MOTION_LEFT = 0x1000,
    JOY_MOTION_RIGHT = 0x2000,
    JOY_MOTION_DOWN = 0x4000,
    JOY_MOTION_UP = 0x8000,
    JOY_SPEED = 0x40000,
    JOY_CAPTURE = 0x80000,
    JOY_GS = 0x100000,
};

// Binding slots of one joypad, in stored order.
enum JoypadKey {
    KEY_LEFT,
    KEY_RIGHT,
    KEY_UP,
    KEY_DOWN,
    KEY_BUTTON_A,
    KEY_BUTTON_B,
    KEY_BUTTON_START,
    KEY_BUTTON_SELECT,
    KEY_BUTTON_L,
    KEY_BUTTON_R,
    KEY_BUTTON_SPEED,
    KEY_BUTTON_CAPTURE,
    KEY_BUTTON_GS,
    KEY_COUNT
};
enum MotionKey { MOTION_LEFT, MOTION_RIGHT, MOTION_UP, MOTION_DOWN, MOTION_COUNT };

extern u16 joypadKeyBindings[4][KEY_COUNT];
extern u16 motionKeyBindings[MOTION_COUNT];
extern const u16 kDefaultJoypadKeys[KEY_COUNT];
extern const u16 kDefaultMotionKeys[MOTION_COUNT];

// A joystick's state in the classic 80-byte layout: six axes, two sliders, four hats (angle
// in hundredths of a degree, low word 0xFFFF centred), 32 buttons (bit 7 pressed).
struct JoystickState {
    s32 axes[8];
    u32 pov[4];
    u8 buttons[32];
};
static_assert(sizeof(JoystickState) == 80);

struct AxisDescriptor {
    s32 stateOffset, centre, lowThreshold, highThreshold;
};

struct InputDeviceRecord {
    int needsPoll = 0;
    int buttonCount = 0, axisCount = 0, povCount = 0;
    int firstRead = 0;
    AxisDescriptor axes[8] = {};
    int inUse = 0;
    u8 state[256] = {}; // the keyboard's key bytes, or a JoystickState
    // The state the last key capture saw: the game's polling refreshes `state` in between,
    // and a press it took first would otherwise never reach the capture.
    u8 captureState[256] = {};
    std::string name;
};

// Where the devices' states come from.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    // False when there is no keyboard at all.
    virtual bool openKeyboard() = 0;
    // 256 bytes by key code, bit 7 pressed; false when the read fails.
    virtual bool readKeyboard(u8 state[256]) = 0;
    virtual int countJoysticks() = 0;
    // Opens joystick i (0-based) and fills its counts, name and axis range; false stops the
    // enumeration.
    virtual bool openJoystick(int i, InputDeviceRecord& record, s32& rangeMin, s32& rangeMax) = 0;
    virtual bool readJoystick(int i, JoystickState& state) = 0;
};
std::unique_ptr<InputBackend> makeSystemInputBackend();

// The preferences the bindings live in: keys of section "preferences" of "zub.ini".
class BindingStore {
public:
    virtual ~BindingStore() = default;
    virtual int readInt(const char* key, int defaultValue) = 0;
    virtual void writeInt(const char* key, int value) = 0;
};

// What the driver reads of the shell.
struct InputSettings {
    int joypadDefault = 0;       // "joypadDefault": the controller the keys drive
    bool sgbMultiplayer = false; // the Super Game Boy is active with more than one player
    bool turboMode = false;      // the speed-up toggle
    bool inputAccepted = true;   // the main window is active, or background input is on
    bool joyDebug = false;       // "joyDebug" of section "config"
    BindingStore* store = nullptr;
    // Key capture: the focused window's handler (device, sub-code); null: nobody listens.
    void (*sendJoypadKey)(int device, int subCode) = nullptr;
    void (*writeTraceLog)(const char* text) = nullptr;
};
extern InputSettings inputSettings;

// Directions of a hat angle: 1 up, 2 down, 4 right, 8 left.
int decodePovDirections(u32 angle);

class X11SdlInput : public Input {
public:
    explicit X11SdlInput(std::unique_ptr<InputBackend> backend = makeSystemInputBackend());
    ~X11SdlInput() override;

    bool openInputDevices() override;
    bool pollInputDevices() override;
    u32 readJoypadBits(int which, int ignored) override;
    std::string describeKeyCode(InputKeyCode code) override;
    void validateKeyBindings() override;
    void reportNewKeyPresses() override;
    void acquireInputDevices() override {}
    void loadKeyBindings() override;
    void saveKeyBindings() override;

    // A binding the user chose (the configuration dialogs); it is then stored as it is.
    void setKeyBinding(int joypad, int key, u16 code);
    void setMotionBinding(int key, u16 code);

    bool isKeyCodeDown(u16 code) const;
    int deviceCount() const { return int(devices_.size()); }
    const InputDeviceRecord& device(int i) const { return devices_[size_t(i)]; }

private:
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void replaceMissing(u16& binding, u16 fallback, u16& kept, bool& replaced);

    std::unique_ptr<InputBackend> backend_;
    std::vector<InputDeviceRecord> devices_;
    bool opened_ = false;
    // Bindings to a missing device: replaced for this run, the stored value written back.
    u16 keptJoypad_[4][KEY_COUNT] = {};
    bool replacedJoypad_[4][KEY_COUNT] = {};
    u16 keptMotion_[MOTION_COUNT] = {};
    bool replacedMotion_[MOTION_COUNT] = {};
};

Input* makeX11SdlInput();
