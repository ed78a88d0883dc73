/*
 * Moves key bindings between the global tables and the edit structs of the setup dialogs. A begin
 * call copies the current bindings, the dialog changes that copy, and the matching apply call
 * stores it through X11SdlInput's setters when the input is that driver, or directly in the tables
 * otherwise. setMotionBindingByIndex bypasses this cycle and changes one live binding at once.
 */
#include "app/drivers/input_config.h"

namespace {

// Row position is the tab order, not the key number, so index a keys array with a row's binding
// and not with its position.
const std::array<InputConfigField, KEY_COUNT> kJoypadFields = {{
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
}};

const std::array<InputConfigField, MOTION_COUNT> kMotionFields = {{
    {1420, "Up:", MOTION_UP},
    {1421, "Down:", MOTION_DOWN},
    {1422, "Left:", MOTION_LEFT},
    {1423, "Right:", MOTION_RIGHT},
}};

} // namespace

const std::array<InputConfigField, KEY_COUNT>& joypadConfigFields() {
    return kJoypadFields;
}

const std::array<InputConfigField, MOTION_COUNT>& motionConfigFields() {
    return kMotionFields;
}

int joypadConfigIndex(int controller) {
    return controller >= 0 && controller <= 3 ? controller : 0;
}

JoypadConfigEdit beginJoypadConfig(int controller) {
    JoypadConfigEdit e;
    e.controller = joypadConfigIndex(controller);
    for (int k = 0; k < KEY_COUNT; k++)
        e.keys[size_t(k)] = joypadKeyBindings[e.controller][k];
    return e;
}

void applyJoypadConfig(const JoypadConfigEdit& edit, Input* input) {
    // The controller is a public field, so it is limited again before it selects a row: 7 writes
    // row 0.
    const int j = joypadConfigIndex(edit.controller);
    // The cast gives null for a null input as well as for another kind of Input, and both then
    // write the table directly.
    auto* driver = dynamic_cast<X11SdlInput*>(input);
    for (int k = 0; k < KEY_COUNT; k++) {
        if (driver)
            driver->setKeyBinding(j, k, edit.keys[size_t(k)]);
        else
            joypadKeyBindings[j][k] = edit.keys[size_t(k)];
    }
    // Runs once after the loop, so the check sees the whole new row and not a mix of old and new
    // keys.
    if (input) input->validateKeyBindings();
}

MotionConfigEdit beginMotionConfig() {
    MotionConfigEdit e;
    for (int k = 0; k < MOTION_COUNT; k++)
        e.keys[size_t(k)] = motionKeyBindings[k];
    return e;
}

void applyMotionConfig(const MotionConfigEdit& edit, Input* input) {
    auto* driver = dynamic_cast<X11SdlInput*>(input);
    for (int k = 0; k < MOTION_COUNT; k++) {
        if (driver)
            driver->setMotionBinding(k, edit.keys[size_t(k)]);
        else
            motionKeyBindings[k] = edit.keys[size_t(k)];
    }
    if (input) input->validateKeyBindings();
}

void setMotionBindingByIndex(int index, u16 code) {
    // An out-of-range index such as 9 still reaches a valid slot, Left. No driver setter or
    // validation follows the write.
    const int key = index == 0   ? MOTION_UP
                    : index == 1 ? MOTION_DOWN
                    : index == 3 ? MOTION_RIGHT
                                 : MOTION_LEFT;
    motionKeyBindings[key] = code;
}
