#include "app/accelerator_keys.h"

#include <iterator>

namespace {

const AcceleratorEntry kAccelerators[] = {
    {'O', kModCtrl, 57601},  {'G', kModCtrl, 40135},  {'P', kModCtrl, 40014},
    {0x13, 0, 40014},        {'R', kModCtrl, 40018},  {'X', kModCtrl, 40002},
    {0x70, kModCtrl, 57616}, {0x71, kModCtrl, 57617}, {0x72, kModCtrl, 57618},
    {0x73, kModCtrl, 57619}, {0x74, kModCtrl, 57620}, {0x75, kModCtrl, 57621},
    {0x76, kModCtrl, 57622}, {0x77, kModCtrl, 57623}, {0x78, kModCtrl, 57624},
    {0x79, kModCtrl, 57625}, {27, 0, 40263},          {190, 0, 40341},
    {188, 0, 40342},
};

// Punctuation keys: X key code (evdev key code + 8) -> virtual key, with the character the
// menu shows for it (one the toolkit also reads as that key).
struct OemKey {
    int xKeycode;
    u16 virtualKey;
    const char* menuText;
};
const OemKey kOemKeys[] = {
    {47, 186, ";"}, {61, 191, "/"}, {49, 192, "`"}, {34, 219, "["}, {51, 220, "\\"}, {35, 221, "]"},
    {48, 222, "'"}, {21, 187, "="}, {20, 189, "-"}, {59, 188, ","}, {60, 190, "."},
};

std::string keyName(u16 vk) {
    if (vk >= 'A' && vk <= 'Z') return std::string(1, char(vk));
    if (vk >= '0' && vk <= '9') return std::string(1, char(vk));
    if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x70 + 1);
    if (vk == 0x13) return "Pause";
    if (vk == 27) return "Escape";
    for (const auto& k : kOemKeys)
        if (k.virtualKey == vk) return k.menuText;
    return {};
}

} // namespace

int findAcceleratorCommand(u16 virtualKey, u8 modifiers) {
    for (const auto& a : kAccelerators)
        if (a.virtualKey == virtualKey && a.modifiers == modifiers) return a.commandId;
    return 0;
}

u16 oemVirtualKeyOfXKeycode(int xKeycode) {
    for (const auto& k : kOemKeys)
        if (k.xKeycode == xKeycode) return k.virtualKey;
    return 0;
}

std::string acceleratorText(int commandId) {
    for (const auto& a : kAccelerators) {
        if (a.commandId != commandId) continue;
        std::string text;
        if (a.modifiers & kModCtrl) text += "Ctrl+";
        if (a.modifiers & kModAlt) text += "Alt+";
        if (a.modifiers & kModShift) text += "Shift+";
        return text + keyName(a.virtualKey);
    }
    return {};
}
