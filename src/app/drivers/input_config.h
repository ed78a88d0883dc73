#pragma once
// The rules of the joypad and motion-sensor setup dialogs: their fields in tab order, the
// binding each edits, and how a captured key becomes a binding. The dialogs show a field
// per row and take keys through the input driver's key capture.

#include <array>

#include "app/drivers/X11SdlInput.h"
#include "gba/types.h"

struct InputConfigField {
    int controlId;
    const char* label;
    int binding; // a JoypadKey, or a MotionKey for the motion dialog
};

// Dialog 510 "Joypad setup", thirteen fields in tab order.
const std::array<InputConfigField, KEY_COUNT>& joypadConfigFields();
// Dialog 521 "Motion Sensor", four fields in tab order.
const std::array<InputConfigField, MOTION_COUNT>& motionConfigFields();

// The controller a joypad dialog edits: 0-3, anything else 0.
int joypadConfigIndex(int controller);
// The binding of a captured key: device << 8 | sub-code.
inline InputKeyCode capturedKeyCode(int device, int subCode) {
    return InputKeyCode((device << 8) | (subCode & 0xFF));
}

// The working bindings of an open dialog; OK writes them back, Cancel drops them.
struct JoypadConfigEdit {
    int controller = 0;
    std::array<u16, KEY_COUNT> keys{};
};
JoypadConfigEdit beginJoypadConfig(int controller);
// Writes the fields into the controller's row and marks the devices in use (bindings of a
// missing device fall back to the defaults).
void applyJoypadConfig(const JoypadConfigEdit& edit, Input* input);

struct MotionConfigEdit {
    std::array<u16, MOTION_COUNT> keys{};
};
MotionConfigEdit beginMotionConfig();
void applyMotionConfig(const MotionConfigEdit& edit, Input* input);
// One motion binding by index: 0 Up, 1 Down, 3 Right, anything else Left.
void setMotionBindingByIndex(int index, u16 code);
