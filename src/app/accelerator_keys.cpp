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
    // Rewind and the frame search.
    {'B', kModCtrl, 40258},
    {221, 0, 40432},
    {219, 0, 40439},
    {'L', 0, 40438},
};

std::string keyName(u16 vk) {
    if (vk >= 'A' && vk <= 'Z') return std::string(1, char(vk));
    if (vk >= '0' && vk <= '9') return std::string(1, char(vk));
    if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x70 + 1);
    if (vk == 0x13) return "Pause";
    if (vk == 27) return "Escape";
    if (vk == 219) return "[";
    if (vk == 221) return "]";
    return {};
}

} // namespace

int findAcceleratorCommand(u16 virtualKey, u8 modifiers) {
    for (const auto& a : kAccelerators)
        if (a.virtualKey == virtualKey && a.modifiers == modifiers) return a.commandId;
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
