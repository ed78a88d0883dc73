#pragma once
// The built-in keyboard shortcuts of the main window as (virtual key, modifier flags) ->
// command id, dispatched by our own code so that the menu, the keys and the tests reach the
// same command table. Modifier flags: Shift 4, Ctrl 8, Alt 16.

#include <string>

#include "gba/types.h"

constexpr u8 kModShift = 4, kModCtrl = 8, kModAlt = 16;

struct AcceleratorEntry {
    u16 virtualKey;
    u8 modifiers;
    int commandId;
};

// The command bound to a key, or 0.
int findAcceleratorCommand(u16 virtualKey, u8 modifiers);
// The first binding of a command as menu text ("Ctrl+O", "F1"); empty when it has none.
std::string acceleratorText(int commandId);
// The virtual key of a punctuation key by its X hardware key code (its place on the
// keyboard); 0 for other keys.
u16 oemVirtualKeyOfXKeycode(int xKeycode);
