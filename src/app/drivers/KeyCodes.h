#pragma once
// The keyboard's key codes as the stored bindings hold them (scan codes of the PC keyboard,
// extended keys at 0x80 + their second byte), their names, and where each sits on a Linux
// keyboard: X servers number keys by the kernel's key code + 8, so the table is by
// physical position and a stored binding keeps its key whatever the layout.

#include "gba/types.h"

// Key codes of the defaults and of tests.
enum : u8 {
    KEY_CODE_ESCAPE = 0x01,
    KEY_CODE_BACKSPACE = 0x0E,
    KEY_CODE_ENTER = 0x1C,
    KEY_CODE_A = 0x1E,
    KEY_CODE_S = 0x1F,
    KEY_CODE_Z = 0x2C,
    KEY_CODE_X = 0x2D,
    KEY_CODE_C = 0x2E,
    KEY_CODE_SPACE = 0x39,
    KEY_CODE_NUMPAD8 = 0x48,
    KEY_CODE_NUMPAD4 = 0x4B,
    KEY_CODE_NUMPAD6 = 0x4D,
    KEY_CODE_NUMPAD2 = 0x50,
    KEY_CODE_F12 = 0x58,
    KEY_CODE_UP = 0xC8,
    KEY_CODE_LEFT = 0xCB,
    KEY_CODE_RIGHT = 0xCD,
    KEY_CODE_DOWN = 0xD0,
};

// The key code of an X hardware key code; 0 for a key without one.
u8 keyCodeOfXKeycode(int xKeycode);
// The X hardware key code of a key code; 0 when no key has it.
int xKeycodeOfKeyCode(u8 keyCode);
// The key's display name; null for a code no key has.
const char* keyCodeName(u8 keyCode);

// Virtual-key codes: the codes the keyboard shortcuts and the key-capture box store.
constexpr u16 kVkShift = 16, kVkControl = 17, kVkAlt = 18;

// The shortcut name of a virtual-key code ("F5", "Period."): the first row of the key-name
// table that carries the code, or null when none does.
const char* virtualKeyName(u16 virtualKey);
// The rows of the key-name table in order (the editor and the tests read them).
struct VirtualKeyNameRow {
    u16 virtualKey;
    const char* name;
};
int virtualKeyNameRowCount();
const VirtualKeyNameRow& virtualKeyNameRow(int i);
// The virtual key of an X hardware key code, by the key's place on the keyboard (both
// Shift, Ctrl and Alt keys give the plain modifier codes 16, 17 and 18); 0 for a key
// without one.
u16 virtualKeyOfXKeycode(int xKeycode);
