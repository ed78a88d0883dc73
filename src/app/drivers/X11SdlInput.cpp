/*
 * Turns keyboard and joystick states into joypad bits by way of 16-bit codes: the high byte is the
 * device (0 the keyboard), the low byte a key, axis half, hat direction or button. The working
 * order is openInputDevices, loadKeyBindings, validateKeyBindings, then pollInputDevices before
 * each readJoypadBits; validation marks the devices that bindings use, and polling skips the rest.
 * Key capture reads the devices itself and compares them with its own snapshot. The bindings are
 * globals, while the driver remembers which of them it replaced so that saving can write the
 * stored values back.
 */
#include "app/drivers/X11SdlInput.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/drivers/KeyCodes.h"

// Only the first joypad starts with keys; the other three rows are zero until bindings are loaded
// or set.
u16 joypadKeyBindings[4][KEY_COUNT] = {{KEY_CODE_LEFT, KEY_CODE_RIGHT, KEY_CODE_UP, KEY_CODE_DOWN,
                                        KEY_CODE_Z, KEY_CODE_X, KEY_CODE_ENTER, KEY_CODE_BACKSPACE,
                                        KEY_CODE_A, KEY_CODE_S, KEY_CODE_SPACE, KEY_CODE_F12,
                                        KEY_CODE_C}}; // not saved: preferences
u16 motionKeyBindings[MOTION_COUNT] = {KEY_CODE_NUMPAD4, KEY_CODE_NUMPAD6, KEY_CODE_NUMPAD8,
                                       KEY_CODE_NUMPAD2}; // not saved: preferences
InputSettings inputSettings;                              // not saved: filled by the shell

const u16 kDefaultJoypadKeys[KEY_COUNT] = {
    KEY_CODE_LEFT,  KEY_CODE_RIGHT, KEY_CODE_UP,        KEY_CODE_DOWN, KEY_CODE_Z,
    KEY_CODE_X,     KEY_CODE_ENTER, KEY_CODE_BACKSPACE, KEY_CODE_A,    KEY_CODE_S,
    KEY_CODE_SPACE, KEY_CODE_F12,   KEY_CODE_C};
const u16 kDefaultMotionKeys[MOTION_COUNT] = {KEY_CODE_NUMPAD4, KEY_CODE_NUMPAD6, KEY_CODE_NUMPAD8,
                                              KEY_CODE_NUMPAD2};

namespace {

const char* const kKeyNames[KEY_COUNT] = {"Left",   "Right", "Up", "Down",  "A",       "B", "Start",
                                          "Select", "L",     "R",  "Speed", "Capture", "GS"};
const char* const kMotionNames[MOTION_COUNT] = {"Motion_Left", "Motion_Right", "Motion_Up",
                                                "Motion_Down"};
// The order the bindings are written in.
constexpr JoypadKey kWriteOrder[KEY_COUNT] = {
    KEY_LEFT,      KEY_RIGHT,        KEY_UP,           KEY_BUTTON_SPEED, KEY_BUTTON_CAPTURE,
    KEY_BUTTON_GS, KEY_DOWN,         KEY_BUTTON_A,     KEY_BUTTON_B,     KEY_BUTTON_L,
    KEY_BUTTON_R,  KEY_BUTTON_START, KEY_BUTTON_SELECT};
// Indexed by JoypadKey slot, as kKeyNames is, and not by bit number: slot 0 (left) gives 0x20. A
// new slot needs an entry at the same place in each of these tables.
const u32 kKeyBits[KEY_COUNT] = {JOY_LEFT,  JOY_RIGHT,   JOY_UP,     JOY_DOWN, JOY_A,
                                 JOY_B,     JOY_START,   JOY_SELECT, JOY_L,    JOY_R,
                                 JOY_SPEED, JOY_CAPTURE, JOY_GS};
const char* const kAxisNames[8] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                   "Y Rotation", "Z Rotation", "Slider", "Slider 2"};
// In the bit order of decodePovDirections, so index n names the direction of bit 1 << n.
const char* const kPovWords[4] = {"up", "down", "right", "left"};

JoystickState joystickState(const InputDeviceRecord& r) {
    JoystickState s;
    // Copied out because the record holds plain bytes, which may not be read in place as a
    // JoystickState.
    std::memcpy(&s, r.state, sizeof s);
    return s;
}

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

} // namespace

int decodePovDirections(u32 angle) {
    // Only the low word decides whether the hat is centred, so 0xFFFF and 0xFFFFFFFF both give no
    // direction.
    if ((angle & 0xFFFF) == 0xFFFF) return 0;
    int bits = 0;
    // The ranges overlap between the main directions and exclude each other on them: 4500 gives up
    // and right (1 | 4 = 5), while 9000 gives right alone (4) and 18000 down alone (2). Up needs
    // an "or" because its range runs through zero.
    if (angle < 9000 || angle > 27000) bits |= 1;
    if (angle >= 9001 && angle <= 26999) bits |= 2;
    if (angle >= 1 && angle <= 17999) bits |= 4;
    if (angle > 18000) bits |= 8;
    return bits;
}

Input* makeX11SdlInput() {
    return new X11SdlInput;
}

X11SdlInput::X11SdlInput(std::unique_ptr<InputBackend> backend) : backend_(std::move(backend)) {}

X11SdlInput::~X11SdlInput() {
    // Without a successful open the stored bindings are left untouched.
    if (opened_) saveKeyBindings();
}

void X11SdlInput::trace(const char* format, ...) {
    if (!inputSettings.joyDebug || !inputSettings.writeTraceLog) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    inputSettings.writeTraceLog(text);
}

bool X11SdlInput::openInputDevices() {
    // Emptied first, so a failed open leaves no devices and each code then reads as not pressed.
    devices_.clear();
    if (!backend_ || !backend_->openKeyboard()) return false;
    const int joysticks = backend_->countJoysticks();
    devices_.reserve(size_t(1 + joysticks));
    // The keyboard has to be entry 0: joystick i then lands at i + 1, which is the high byte of
    // its codes.
    InputDeviceRecord& keyboard = devices_.emplace_back();
    keyboard.inUse = 1;
    keyboard.firstRead = 1;
    for (int i = 0; i < joysticks; i++) {
        InputDeviceRecord record;
        s32 low = -32768, high = 32767;
        // Stopping, rather than skipping one joystick, keeps the list free of gaps; polling turns
        // entry n back into joystick n - 1.
        if (!backend_->openJoystick(i, record, low, high)) break;
        const int index = int(devices_.size());
        for (int a = 0; a < 6; a++)
            record.axes[a] = {0, 0x8000, 0x4000, 0xC000};
        for (int a = 0; a < record.axisCount && a < 8; a++) {
            // The thresholds lie halfway between centre and either end. For -32768 to 32767 the
            // centre is 0 and half is 16383, so the axis counts as pushed below -16383 or above
            // 16383. The offset is in bytes, 4 for each value.
            const s32 centre = (high + low) / 2;
            const s32 half = (high - centre) / 2;
            record.axes[a] = {4 * a, centre, centre - half, centre + half};
        }
        // Not polled until validateKeyBindings finds a binding that uses it.
        record.inUse = 0;
        record.firstRead = 1;
        trace("******************************\n");
        trace("Joystick %2d name    : %s\n", index, record.name.c_str());
        trace("Joystick %2d polled  : %d\n", index, record.needsPoll);
        trace("Joystick %2d buttons : %d\n", index, record.buttonCount);
        trace("Joystick %2d povs    : %d\n", index, record.povCount);
        trace("Joystick %2d axes    : %d\n", index, record.axisCount);
        for (int a = 0; a < record.axisCount && a < 8; a++) {
            trace("Axis %2d offset      : %08x\n", a, unsigned(record.axes[a].stateOffset));
            trace("Axis %2d center      : %08x\n", a, unsigned(record.axes[a].centre));
            trace("Axis %2d negative    : %08x\n", a, unsigned(record.axes[a].lowThreshold));
            trace("Axis %2d positive    : %08x\n", a, unsigned(record.axes[a].highThreshold));
        }
        devices_.push_back(std::move(record));
    }
    opened_ = true;
    return true;
}

bool X11SdlInput::pollInputDevices() {
    for (size_t i = 0; i < devices_.size(); i++) {
        InputDeviceRecord& d = devices_[i];
        if (!d.inUse) continue;
        if (i == 0) {
            u8 state[256];
            // A failed read keeps the previous state, so a key that was held still counts as held.
            if (backend_->readKeyboard(state)) std::memcpy(d.state, state, sizeof state);
        } else {
            JoystickState state;
            if (backend_->readJoystick(int(i) - 1, state))
                std::memcpy(d.state, &state, sizeof state);
        }
    }
    return true;
}

bool X11SdlInput::isKeyCodeDown(u16 code) const {
    // Keyboard codes have a zero high byte, so the code itself indexes the key bytes.
    if (code < 256) return !devices_.empty() && (devices_[0].state[code] & 0x80);
    const size_t device = code >> 8;
    if (device >= devices_.size()) return false;
    const int sub = code & 0xFF;
    const InputDeviceRecord& d = devices_[device];
    const JoystickState s = joystickState(d);
    // Codes 0 to 15 come in pairs for each axis, even for the low side and odd for the high side:
    // 5 is axis 2 beyond its high threshold.
    if (sub < 16) {
        const AxisDescriptor& axis = d.axes[sub >> 1];
        // The offset must fall on one of the eight 4-byte values (0, 4, ... 28); otherwise the
        // axis reads as centred instead of indexing outside the array.
        const bool readable =
            axis.stateOffset >= 0 && axis.stateOffset <= 28 && (axis.stateOffset & 3) == 0;
        const s32 value = readable ? s.axes[axis.stateOffset / 4] : axis.centre;
        return (sub & 1) ? value > axis.highThreshold : value < axis.lowThreshold;
    }
    // Code 0x0181 has the low byte 129 and so means button 1, counted from 0, of the first
    // joystick.
    if (sub >= 128 && sub < 160) return s.buttons[sub - 128] & 0x80;
    if (sub >= 48) return false;
    // Bits 2 and 3 select the hat, bits 0 and 1 the direction: 37 gives hat 1 and direction 1,
    // which is down on the second hat.
    return decodePovDirections(s.pov[(sub >> 2) & 3]) & (1 << (sub & 3));
}

u32 X11SdlInput::readJoypadBits(int which, int) {
    const InputSettings& s = inputSettings;
    // The caller's joypad number counts only in Super Game Boy multiplayer; otherwise the
    // configured joypad answers for whichever number was asked.
    int joypad = s.sgbMultiplayer ? which : s.joypadDefault;
    if (joypad < 0 || joypad > 3) joypad = 0;
    // Keys are ignored while input is not accepted, but the speed toggle is no key and stays in
    // force.
    if (!s.inputAccepted) return s.turboMode ? u32(JOY_SPEED) : 0u;
    u32 bits = 0;
    for (int k = 0; k < KEY_COUNT; k++)
        if (isKeyCodeDown(joypadKeyBindings[joypad][k])) bits |= kKeyBits[k];
    // Left wins over right, and up over down below, so opposite motion bits are never set
    // together. The joypad's own directions have no such rule: both are passed on when both are
    // held.
    if (isKeyCodeDown(motionKeyBindings[MOTION_LEFT]))
        bits |= JOY_MOTION_LEFT;
    else if (isKeyCodeDown(motionKeyBindings[MOTION_RIGHT]))
        bits |= JOY_MOTION_RIGHT;
    if (isKeyCodeDown(motionKeyBindings[MOTION_UP]))
        bits |= JOY_MOTION_UP;
    else if (isKeyCodeDown(motionKeyBindings[MOTION_DOWN]))
        bits |= JOY_MOTION_DOWN;
    if (s.turboMode) bits |= JOY_SPEED;
    return bits;
}

std::string X11SdlInput::describeKeyCode(InputKeyCode code) {
    if (code < 256) {
        // Keys without a name are shown by number.
        const char* name = keyCodeName(u8(code));
        return name ? name : formatText("Key %d", code);
    }
    const int device = code >> 8, sub = code & 0xFF;
    if (size_t(device) >= devices_.size()) return formatText("Joy %d (%d)", device, sub);
    static const char* const kDirections[4] = {"Joy %d Left", "Joy %d Right", "Joy %d Up",
                                               "Joy %d Down"};
    // The first two axes read as plain directions, in the order of their codes: 0 left, 1 right, 2
    // up, 3 down.
    if (sub < 4) return formatText(kDirections[sub], device);
    if (sub < 16)
        return formatText((sub & 1) ? "Joy %d %s +" : "Joy %d %s -", device, kAxisNames[sub >> 1]);
    // Hats are numbered from 1 in the text, unlike buttons: 37 on device 1 becomes "Joy 1 POV 2
    // down".
    if (sub < 48)
        return formatText("Joy %d %s %s", device,
                          formatText("POV %d", ((sub >> 2) & 3) + 1).c_str(), kPovWords[sub & 3]);
    if (sub >= 128 && sub < 160)
        return formatText("Joy %d %s", device, formatText("Button %d", sub - 128).c_str());
    return formatText("Joy %d (%d)", device, sub);
}

// Keeps a binding whose device exists and marks that device for polling; otherwise puts the
// fallback in its place and remembers the original for saveKeyBindings.
void X11SdlInput::replaceMissing(u16& binding, u16 fallback, u16& kept, bool& replaced) {
    const size_t device = binding >> 8;
    if (device < devices_.size()) {
        devices_[device].inUse = 1;
        return;
    }
    // Only the first replacement is remembered. With an empty device list even the fallback's
    // keyboard counts as missing, and a second validation would otherwise overwrite the user's
    // binding with the fallback.
    if (!replaced) kept = binding;
    replaced = true;
    binding = fallback;
    if (!devices_.empty()) devices_[0].inUse = 1;
}

void X11SdlInput::validateKeyBindings() {
    // The marks are rebuilt from nothing, so a device that no binding uses any longer stops being
    // polled.
    for (InputDeviceRecord& d : devices_)
        d.inUse = 0;
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < KEY_COUNT; k++)
            replaceMissing(joypadKeyBindings[j][k], kDefaultJoypadKeys[k], keptJoypad_[j][k],
                           replacedJoypad_[j][k]);
    for (int k = 0; k < MOTION_COUNT; k++)
        replaceMissing(motionKeyBindings[k], kDefaultMotionKeys[k], keptMotion_[k],
                       replacedMotion_[k]);
}

// Clearing the replaced flag makes saveKeyBindings store this code instead of the remembered one.
// A code on a joystick not yet in use needs validateKeyBindings afterwards, or pollInputDevices
// passes the joystick by.
void X11SdlInput::setKeyBinding(int joypad, int key, u16 code) {
    if (joypad < 0 || joypad > 3 || key < 0 || key >= KEY_COUNT) return;
    joypadKeyBindings[joypad][key] = code;
    replacedJoypad_[joypad][key] = false;
}

void X11SdlInput::setMotionBinding(int key, u16 code) {
    if (key < 0 || key >= MOTION_COUNT) return;
    motionKeyBindings[key] = code;
    replacedMotion_[key] = false;
}

void X11SdlInput::loadKeyBindings() {
    BindingStore* store = inputSettings.store;
    if (!store) return;
    char key[32];
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < KEY_COUNT; k++) {
            std::snprintf(key, sizeof key, "Joy%d_%s", j, kKeyNames[k]);
            // -1 stands for a key that is not stored; the binding then stays as it is.
            const int value = store->readInt(key, -1);
            if (value == -1) continue;
            joypadKeyBindings[j][k] = u16(value);
            // The loaded code supersedes an earlier replacement. It may name a missing device,
            // which is why validation has to follow loading.
            replacedJoypad_[j][k] = false;
        }
    for (int k = 0; k < MOTION_COUNT; k++) {
        const int value = store->readInt(kMotionNames[k], -1);
        if (value == -1) continue;
        motionKeyBindings[k] = u16(value);
        replacedMotion_[k] = false;
    }
}

void X11SdlInput::saveKeyBindings() {
    BindingStore* store = inputSettings.store;
    if (!store) return;
    char key[32];
    for (int j = 0; j < 4; j++)
        for (JoypadKey k : kWriteOrder) {
            std::snprintf(key, sizeof key, "Joy%d_%s", j, kKeyNames[k]);
            // A binding replaced for this run is written with its original code, so a joystick
            // that is unplugged today still has its bindings when it returns.
            store->writeInt(key,
                            replacedJoypad_[j][k] ? keptJoypad_[j][k] : joypadKeyBindings[j][k]);
        }
    store->writeInt("joyVersion", 1);
    for (int k = 0; k < MOTION_COUNT; k++)
        store->writeInt(kMotionNames[k],
                        replacedMotion_[k] ? keptMotion_[k] : motionKeyBindings[k]);
}

// Sends presses that are new since the last capture, for joysticks first and the keyboard after
// them. It reads all devices, in use or not, because the user may be choosing a key on one that
// has no binding yet.
void X11SdlInput::reportNewKeyPresses() {
    auto send = [](int device, int sub) {
        if (inputSettings.sendJoypadKey) inputSettings.sendJoypadKey(device, sub);
    };
    for (size_t i = 1; i < devices_.size(); i++) {
        InputDeviceRecord& d = devices_[i];
        JoystickState now;
        if (!backend_->readJoystick(int(i) - 1, now)) continue;
        // The first reading only fills the snapshot, so a button already held at that moment is
        // not taken for a press.
        if (d.firstRead) {
            std::memcpy(d.state, &now, sizeof now);
            std::memcpy(d.captureState, &now, sizeof now);
            d.firstRead = 0;
            continue;
        }
        JoystickState before;
        std::memcpy(&before, d.captureState, sizeof before);
        for (int b = 0; b < d.buttonCount && b < 32; b++)
            if ((now.buttons[b] & 0x80) && !(before.buttons[b] & 0x80)) send(int(i), 128 + b);
        for (int a = 0; a < d.axisCount && a < 8; a++) {
            const AxisDescriptor& axis = d.axes[a];
            const int slot = axis.stateOffset / 4;
            // An axis at rest beyond its threshold sends nothing; its value has to change between
            // two captures.
            if (slot < 0 || slot > 7 || now.axes[slot] == before.axes[slot]) continue;
            if (now.axes[slot] < axis.lowThreshold)
                send(int(i), 2 * a);
            else if (now.axes[slot] > axis.highThreshold)
                send(int(i), 2 * a + 1);
        }
        for (int h = 0; h < d.povCount && h < 4; h++) {
            // Compared by low word, the part that decides centring, so a change in the high word
            // alone is no movement.
            if ((now.pov[h] & 0xFFFF) == (before.pov[h] & 0xFFFF)) continue;
            const int dirs = decodePovDirections(now.pov[h]);
            for (int dir = 0; dir < 4; dir++)
                if (dirs & (1 << dir)) {
                    // The second hat pushed up gives 32 + 4 * 1 + 0 = 36. The break leaves one
                    // direction per hat, the lowest bit first, so a diagonal of 4500 is sent as up
                    // alone.
                    send(int(i), 32 + 4 * h + dir);
                    break;
                }
        }
        // Both copies are refreshed: the game reads the first, and the next capture compares with
        // the second.
        std::memcpy(d.state, &now, sizeof now);
        std::memcpy(d.captureState, &now, sizeof now);
    }
    if (devices_.empty()) return;
    InputDeviceRecord& keyboard = devices_[0];
    u8 now[256];
    if (!backend_->readKeyboard(now)) return;
    if (keyboard.firstRead) {
        keyboard.firstRead = 0;
    } else {
        // At most one key is sent per call, the lowest new code. The snapshot below then takes in
        // the other keys too, so a second key pressed in the same interval is not sent later while
        // it stays down.
        for (int code = 0; code < 256; code++)
            if ((now[code] & 0x80) && now[code] != keyboard.captureState[code]) {
                send(0, code);
                break;
            }
    }
    std::memcpy(keyboard.state, now, sizeof now);
    std::memcpy(keyboard.captureState, now, sizeof now);
}
