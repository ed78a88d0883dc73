#include "app/drivers/KeyCodes.h"

namespace {

struct KeyRow {
    u8 code;
    u16 kernel; // the kernel's key code; X adds 8
    const char* name;
};

// Codes 0x01-0x58 are the kernel's own numbers; the rest are listed one by one.
constexpr KeyRow kKeys[] = {
    {0x01, 1, "Esc"},
    {0x02, 2, "1"},
    {0x03, 3, "2"},
    {0x04, 4, "3"},
    {0x05, 5, "4"},
    {0x06, 6, "5"},
    {0x07, 7, "6"},
    {0x08, 8, "7"},
    {0x09, 9, "8"},
    {0x0A, 10, "9"},
    {0x0B, 11, "0"},
    {0x0C, 12, "-"},
    {0x0D, 13, "="},
    {0x0E, 14, "Backspace"},
    {0x0F, 15, "Tab"},
    {0x10, 16, "Q"},
    {0x11, 17, "W"},
    {0x12, 18, "E"},
    {0x13, 19, "R"},
    {0x14, 20, "T"},
    {0x15, 21, "Y"},
    {0x16, 22, "U"},
    {0x17, 23, "I"},
    {0x18, 24, "O"},
    {0x19, 25, "P"},
    {0x1A, 26, "["},
    {0x1B, 27, "]"},
    {0x1C, 28, "Enter"},
    {0x1D, 29, "Ctrl"},
    {0x1E, 30, "A"},
    {0x1F, 31, "S"},
    {0x20, 32, "D"},
    {0x21, 33, "F"},
    {0x22, 34, "G"},
    {0x23, 35, "H"},
    {0x24, 36, "J"},
    {0x25, 37, "K"},
    {0x26, 38, "L"},
    {0x27, 39, ";"},
    {0x28, 40, "'"},
    {0x29, 41, "`"},
    {0x2A, 42, "Shift"},
    {0x2B, 43, "\\"},
    {0x2C, 44, "Z"},
    {0x2D, 45, "X"},
    {0x2E, 46, "C"},
    {0x2F, 47, "V"},
    {0x30, 48, "B"},
    {0x31, 49, "N"},
    {0x32, 50, "M"},
    {0x33, 51, ","},
    {0x34, 52, "."},
    {0x35, 53, "/"},
    {0x36, 54, "Right Shift"},
    {0x37, 55, "Num *"},
    {0x38, 56, "Alt"},
    {0x39, 57, "Space"},
    {0x3A, 58, "Caps Lock"},
    {0x3B, 59, "F1"},
    {0x3C, 60, "F2"},
    {0x3D, 61, "F3"},
    {0x3E, 62, "F4"},
    {0x3F, 63, "F5"},
    {0x40, 64, "F6"},
    {0x41, 65, "F7"},
    {0x42, 66, "F8"},
    {0x43, 67, "F9"},
    {0x44, 68, "F10"},
    {0x45, 69, "Num Lock"},
    {0x46, 70, "Scroll Lock"},
    {0x47, 71, "Num 7"},
    {0x48, 72, "Num 8"},
    {0x49, 73, "Num 9"},
    {0x4A, 74, "Num -"},
    {0x4B, 75, "Num 4"},
    {0x4C, 76, "Num 5"},
    {0x4D, 77, "Num 6"},
    {0x4E, 78, "Num +"},
    {0x4F, 79, "Num 1"},
    {0x50, 80, "Num 2"},
    {0x51, 81, "Num 3"},
    {0x52, 82, "Num 0"},
    {0x53, 83, "Num Del"},
    {0x56, 86, "<>"},
    {0x57, 87, "F11"},
    {0x58, 88, "F12"},
    {0x64, 183, "F13"},
    {0x65, 184, "F14"},
    {0x66, 185, "F15"},
    {0x70, 93, "Kana"},
    {0x73, 89, "Ro"},
    {0x79, 92, "Convert"},
    {0x7B, 94, "No Convert"},
    {0x7D, 124, "Yen"},
    {0x8D, 117, "Num ="},
    {0x9C, 96, "Num Enter"},
    {0x9D, 97, "Right Ctrl"},
    {0xA0, 113, "Mute"},
    {0xAE, 114, "Volume Down"},
    {0xB0, 115, "Volume Up"},
    {0xB3, 121, "Num ,"},
    {0xB5, 98, "Num /"},
    {0xB7, 99, "Prnt Scrn"},
    {0xB8, 100, "Right Alt"},
    {0xC5, 119, "Pause"},
    {0xC7, 102, "Home"},
    {0xC8, 103, "Up"},
    {0xC9, 104, "Page Up"},
    {0xCB, 105, "Left"},
    {0xCD, 106, "Right"},
    {0xCF, 107, "End"},
    {0xD0, 108, "Down"},
    {0xD1, 109, "Page Down"},
    {0xD2, 110, "Insert"},
    {0xD3, 111, "Delete"},
    {0xDB, 125, "Left Windows"},
    {0xDC, 126, "Right Windows"},
    {0xDD, 127, "Application"},
    {0xDE, 116, "Power"},
    {0xDF, 142, "Sleep"},
};

} // namespace

u8 keyCodeOfXKeycode(int xKeycode) {
    for (const KeyRow& k : kKeys)
        if (k.kernel + 8 == xKeycode) return k.code;
    return 0;
}

int xKeycodeOfKeyCode(u8 keyCode) {
    for (const KeyRow& k : kKeys)
        if (k.code == keyCode) return k.kernel + 8;
    return 0;
}

const char* keyCodeName(u8 keyCode) {
    for (const KeyRow& k : kKeys)
        if (k.code == keyCode) return k.name;
    return nullptr;
}
