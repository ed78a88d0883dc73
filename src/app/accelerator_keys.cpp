#include "app/accelerator_keys.h"

#include <iterator>

namespace {

const AcceleratorEntry kAccelerators[] = {
    {'O', kModCtrl, 57601},
    {'G', kModCtrl, 40135},
    {'P', kModCtrl, 40014},
    {0x13, 0, 40014},
    {'R', kModCtrl, 40018},
    {'X', kModCtrl, 40002},
    {0x70, kModCtrl, 57616},
    {0x71, kModCtrl, 57617},
    {0x72, kModCtrl, 57618},
    {0x73, kModCtrl, 57619},
    {0x74, kModCtrl, 57620},
    {0x75, kModCtrl, 57621},
    {0x76, kModCtrl, 57622},
    {0x77, kModCtrl, 57623},
    {0x78, kModCtrl, 57624},
    {0x79, kModCtrl, 57625},
    {27, 0, 40263},
    {190, 0, 40341},
    {188, 0, 40342},
    // Rewind and the frame search.
    {'B', kModCtrl, 40258},
    {221, 0, 40432},
    {219, 0, 40439},
    {'L', 0, 40438},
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

// Save states: F1-F10 load, Shift+F1-F10 save, 1-9 and 0 choose the current slot.
const AcceleratorEntry kStateAccelerators[] = {
    {0x70, 0, 40045},
    {0x71, 0, 40046},
    {0x72, 0, 40047},
    {0x73, 0, 40048},
    {0x74, 0, 40049},
    {0x75, 0, 40050},
    {0x76, 0, 40051},
    {0x77, 0, 40052},
    {0x78, 0, 40053},
    {0x79, 0, 40054},
    {0x70, kModShift, 40035},
    {0x71, kModShift, 40036},
    {0x72, kModShift, 40037},
    {0x73, kModShift, 40038},
    {0x74, kModShift, 40039},
    {0x75, kModShift, 40040},
    {0x76, kModShift, 40041},
    {0x77, kModShift, 40042},
    {0x78, kModShift, 40043},
    {0x79, kModShift, 40044},
    {'1', 0, 40440},
    {'2', 0, 40441},
    {'3', 0, 40442},
    {'4', 0, 40443},
    {'5', 0, 40444},
    {'6', 0, 40445},
    {'7', 0, 40446},
    {'8', 0, 40447},
    {'9', 0, 40448},
    {'0', 0, 40449},
    {'L', kModCtrl, 40423},
    {'S', kModCtrl, 40427},
    {'L', kModCtrl | kModShift, 40019},
    {'S', kModCtrl | kModShift, 57603},
};

// Every binding, the tables in order.
template <class Visit> void forEachAccelerator(Visit visit) {
    for (const auto& a : kAccelerators)
        if (visit(a)) return;
    for (const auto& a : kStateAccelerators)
        if (visit(a)) return;
}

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
    int id = 0;
    forEachAccelerator([&](const AcceleratorEntry& a) {
        if (a.virtualKey == virtualKey && a.modifiers == modifiers) id = a.commandId;
        return id != 0;
    });
    return id;
}

u16 oemVirtualKeyOfXKeycode(int xKeycode) {
    for (const auto& k : kOemKeys)
        if (k.xKeycode == xKeycode) return k.virtualKey;
    return 0;
}

std::string acceleratorText(int commandId) {
    std::string text;
    forEachAccelerator([&](const AcceleratorEntry& a) {
        if (a.commandId != commandId) return false;
        if (a.modifiers & kModCtrl) text += "Ctrl+";
        if (a.modifiers & kModAlt) text += "Alt+";
        if (a.modifiers & kModShift) text += "Shift+";
        text += keyName(a.virtualKey);
        return true;
    });
    return text;
}
