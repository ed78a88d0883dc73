#pragma once

#include <string>

#include "gba/types.h"

// device << 8 | sub-code: device 0 is the keyboard (sub-code a keyboard scan code), devices
// 1 and up the attached joysticks in enumeration order.
using InputKeyCode = u16;

// The keys and joysticks as the front end sees them.
class Input {
public:
    virtual ~Input() = default;
    // Opens the keyboard and every attached joystick.
    virtual bool openInputDevices() = 0;
    // Reads the state of every device a binding uses.
    virtual bool pollInputDevices() = 0;
    // The JoypadStateWord of one joypad from the last polled state.
    virtual u32 readJoypadBits(int which, int ignored) = 0;
    virtual std::string describeKeyCode(InputKeyCode code) = 0;
    // Marks the devices the bindings use; bindings of missing devices get the defaults.
    virtual void validateKeyBindings() = 0;
    // Key capture: reports each newly pressed key to the focused window.
    virtual void reportNewKeyPresses() = 0;
    virtual void acquireInputDevices() = 0;
    virtual void loadKeyBindings() = 0;
    virtual void saveKeyBindings() = 0;
};
