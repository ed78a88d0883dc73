/*
 * Translates between X key codes, the key codes of stored bindings and virtual-key codes, and
 * gives names to the last two. Both directions of the binding translation and the binding names
 * come from one table, so they cannot disagree. Virtual keys are worked out separately: regular
 * runs of keys by arithmetic, letters from row strings, and the rest from a second table. The
 * tables are constant and searched from the top, so the functions share no changing state and need
 * no setup or call order.
 */
#include "app/drivers/KeyCodes.h"

#include <iterator>

namespace {

// One physical key. Each code and each kernel number occurs in a single row, so translating a
// listed key there and back gives the same key.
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

// Example: the Up key arrives from X as 111; 111 is 103 + 8, and the row with kernel number 103
// gives 0xC8. The main Enter (X 36) and the keypad's (X 104) have separate rows, so they stay
// separate bindings as 0x1C and 0x9C.
u8 keyCodeOfXKeycode(int xKeycode) {
    for (const KeyRow& k : kKeys)
        if (k.kernel + 8 == xKeycode) return k.code;
    // 0 can stand for "no key" because no row uses it as a code.
    return 0;
}

// The reverse search: 0x64 (F13) finds kernel number 183 and returns 191. The number cannot be
// computed from the code, since the two differ from 0x64 on.
int xKeycodeOfKeyCode(u8 keyCode) {
    for (const KeyRow& k : kKeys)
        if (k.code == keyCode) return k.kernel + 8;
    // Cannot be mistaken for a key: the smallest real result is 9, for Esc.
    return 0;
}

// The name is a string constant: it stays valid for the whole run and must not be freed. Callers
// have to handle null, which unlisted codes such as 0x54 give.
const char* keyCodeName(u8 keyCode) {
    for (const KeyRow& k : kKeys)
        if (k.code == keyCode) return k.name;
    return nullptr;
}

namespace {

// The shortcut key names, 148 rows. Code 146 has two rows; the first ("JISHO") names it.
constexpr VirtualKeyNameRow kVirtualKeyNames[] = {
    {1, "LBUTTON"},
    {2, "RBUTTON"},
    {3, "Cancel"},
    {4, "MBUTTON"},
    {8, "Backspace"},
    {9, "Tab"},
    {12, "Clear"},
    {13, "Enter"},
    {16, "Shift"},
    {160, "LShift"},
    {161, "RShift"},
    {17, "Control"},
    {162, "LControl"},
    {163, "RControl"},
    {18, "Alt"},
    {164, "LAlt"},
    {165, "RAlt"},
    {19, "Pause"},
    {20, "Caps Lock"},
    {27, "Escape"},
    {32, "Space"},
    {33, "Prior"},
    {34, "Next"},
    {35, "End"},
    {36, "Home"},
    {37, "Left"},
    {38, "Up"},
    {39, "Right"},
    {40, "Down"},
    {41, "Select"},
    {42, "Print"},
    {43, "Execute"},
    {44, "Snapshot"},
    {45, "Insert"},
    {46, "Delete"},
    {47, "Help"},
    {48, "0"},
    {49, "1"},
    {50, "2"},
    {51, "3"},
    {52, "4"},
    {53, "5"},
    {54, "6"},
    {55, "7"},
    {56, "8"},
    {57, "9"},
    {65, "A"},
    {66, "B"},
    {67, "C"},
    {68, "D"},
    {69, "E"},
    {70, "F"},
    {71, "G"},
    {72, "H"},
    {73, "I"},
    {74, "J"},
    {75, "K"},
    {76, "L"},
    {77, "M"},
    {78, "N"},
    {79, "O"},
    {80, "P"},
    {81, "Q"},
    {82, "R"},
    {83, "S"},
    {84, "T"},
    {85, "U"},
    {86, "V"},
    {87, "W"},
    {88, "X"},
    {89, "Y"},
    {90, "Z"},
    {91, "LWIN"},
    {92, "RWIN"},
    {93, "APPS"},
    {96, "NumPad0"},
    {97, "NumPad1"},
    {98, "NumPad2"},
    {99, "NumPad3"},
    {100, "NumPad4"},
    {101, "NumPad5"},
    {102, "NumPad6"},
    {103, "NumPad7"},
    {104, "NumPad8"},
    {105, "NumPad9"},
    {106, "NumpadMultiply"},
    {107, "NumpadAdd"},
    {108, "Separator"},
    {109, "NumpadSubtract"},
    {110, "NumpadDecimal"},
    {111, "NumpadDivide"},
    {112, "F1"},
    {113, "F2"},
    {114, "F3"},
    {115, "F4"},
    {116, "F5"},
    {117, "F6"},
    {118, "F7"},
    {119, "F8"},
    {120, "F9"},
    {121, "F10"},
    {122, "F11"},
    {123, "F12"},
    {124, "F13"},
    {125, "F14"},
    {126, "F15"},
    {127, "F16"},
    {128, "F17"},
    {129, "F18"},
    {130, "F19"},
    {131, "F20"},
    {132, "F21"},
    {133, "F22"},
    {134, "F23"},
    {135, "F24"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
    {246, "Attention"},
    {247, "CRSEL"},
    {248, "EXSEL"},
    {249, "EREOF"},
    {250, "Play"},
    {251, "Zoom"},
    {252, "No Name"},
    {253, "PA1"},
    {254, "Clear2"},
    {186, "Semicolon;"},
    {191, "Slash/"},
    {192, "Tilde~"},
    {219, "LBracket["},
    {220, "Backslash\\"},
    {221, "RBracket]"},
    {222, "Apostrophe'"},
    {223, "OEM8"},
    {187, "Plus+"},
    {189, "Minus-"},
    {188, "Comma,"},
    {190, "Period."},
    {225, "Apostrophe`"},
    {226, "<> or \\|"},
    {227, "ICO Help"},
    {228, "ICO 00"},
    {146, "JISHO"},
    {147, "MASSHOU"},
    {148, "TOUROKU"},
    {149, "LOYA"},
    {150, "ROYA"},
    {146, "Numpad Equals"},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(std::size(kVirtualKeyNames) == 148);

// Several keys may share one virtual key: kernel numbers 28 and 96, the two Enter keys, both give
// 13. The mapping therefore has no unique reverse, unlike the binding table.
struct XVirtualKey {
    u16 kernel; // the kernel's key code; X adds 8
    u16 virtualKey;
};
// Kernel key codes that are not laid out in a run below.
constexpr XVirtualKey kXVirtualKeys[] = {
    {1, 27},    {11, '0'}, {12, 189},  {13, 187}, {14, 8},   {15, 9},   {26, 219}, {27, 221},
    {28, 13},   {29, 17},  {39, 186},  {40, 222}, {41, 192}, {42, 16},  {43, 220}, {51, 188},
    {52, 190},  {53, 191}, {54, 16},   {55, 106}, {56, 18},  {57, 32},  {58, 20},  {69, 144},
    {70, 145},  {71, 103}, {72, 104},  {73, 105}, {74, 109}, {75, 100}, {76, 101}, {77, 102},
    {78, 107},  {79, 97},  {80, 98},   {81, 99},  {82, 96},  {83, 110}, {86, 226}, {87, 0x7A},
    {88, 0x7B}, {96, 13},  {97, 17},   {98, 111}, {99, 44},  {100, 18}, {102, 36}, {103, 38},
    {104, 33},  {105, 37}, {106, 39},  {107, 35}, {108, 40}, {109, 34}, {110, 45}, {111, 46},
    {117, 146}, {119, 19}, {121, 108}, {125, 91}, {126, 92}, {127, 93}, {138, 47},
};
// Letter rows of the keyboard by kernel key code.
constexpr const char kLetterRows[][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// Kernel numbers of Q, A and Z. Within a row the numbers rise by one per key from left to right,
// so a letter's place in its string is its number minus the start.
constexpr int kLetterRowStart[] = {16, 30, 44};

} // namespace

// Searches from the top, so the order of the rows matters where a code is repeated: 146 gives
// "JISHO", and the later "Numpad Equals" row is reached only by index.
const char* virtualKeyName(u16 virtualKey) {
    for (const VirtualKeyNameRow& r : kVirtualKeyNames)
        if (r.virtualKey == virtualKey) return r.name;
    return nullptr;
}

int virtualKeyNameRowCount() {
    return int(std::size(kVirtualKeyNames));
}

// i must be from 0 to virtualKeyNameRowCount() - 1, which is 147. The reference points into the
// constant table and stays valid. Walking by index also meets the repeated code 146, so codes are
// not unique keys for a caller.
const VirtualKeyNameRow& virtualKeyNameRow(int i) {
    return kVirtualKeyNames[i];
}

// Tries the regular runs first, then the letter rows, then the table. No key is covered by two of
// these, so each has one place where its mapping can be changed.
u16 virtualKeyOfXKeycode(int xKeycode) {
    // Values below 8 become negative; they fail each range test and match no table row, so they
    // end as 0.
    const int k = xKeycode - 8;
    // Kernel numbers 2 to 10 are the digits 1 to 9 in order. The 0 key follows 9 on the keyboard
    // but its character comes before '1', so it has a table row instead.
    if (k >= 2 && k <= 10) return u16('1' + (k - 2));
    // X code 67 is kernel number 59 and gives 0x70, which is 112 or F1; 68 gives 121, F10. F11 and
    // F12 do not continue this run of kernel numbers and are in the table.
    if (k >= 59 && k <= 68) return u16(0x70 + (k - 59));    // F1-F10
    if (k >= 183 && k <= 194) return u16(0x7C + (k - 183)); // F13-F24
    for (int row = 0; row < 3; row++) {
        const int i = k - kLetterRowStart[row];
        // Shorter rows are filled up with zeros, and the zero test keeps those places from
        // counting as letters. Kernel number 35 is at index 5 of the second row and gives 'H'.
        // Number 39 is at index 9 there, finds a zero and goes on to the table, which gives 186.
        // The upper-case letter is itself the virtual-key code.
        if (i >= 0 && i < int(sizeof kLetterRows[row]) && kLetterRows[row][i] != 0)
            return u16(kLetterRows[row][i]);
    }
    // Each kernel number occurs once here, so the order of the rows does not matter.
    for (const XVirtualKey& x : kXVirtualKeys)
        if (x.kernel == k) return x.virtualKey;
    return 0;
}
