#include "app/accelerator_keys.h"

#include <iterator>

#include "app/command_ids.h"

namespace {

const AcceleratorEntry kAccelerators[] = {
    {'O', kModCtrl, cmd::OpenGbaRom},
    {'G', kModCtrl, cmd::OpenGbxRom},
    {'P', kModCtrl, cmd::Pause},
    {0x13, 0, cmd::Pause},
    {'R', kModCtrl, cmd::Reset},
    {'X', kModCtrl, cmd::Exit},
    {0x70, kModCtrl, cmd::RecentRom1},
    {0x71, kModCtrl, cmd::RecentRom2},
    {0x72, kModCtrl, cmd::RecentRom3},
    {0x73, kModCtrl, cmd::RecentRom4},
    {0x74, kModCtrl, cmd::RecentRom5},
    {0x75, kModCtrl, cmd::RecentRom6},
    {0x76, kModCtrl, cmd::RecentRom7},
    {0x77, kModCtrl, cmd::RecentRom8},
    {0x78, kModCtrl, cmd::RecentRom9},
    {0x79, kModCtrl, cmd::RecentRom10},
    {27, 0, cmd::FullScreenHideMenu},
    {190, 0, cmd::FrameCounter},
    {188, 0, cmd::InputDisplay},
    // Rewind and the frame search.
    {'B', kModCtrl, cmd::Rewind},
    {221, 0, cmd::FrameSearch},
    {219, 0, cmd::FrameSearchPrevious},
    {'L', 0, cmd::FrameSearchEnd},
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
    {0x70, 0, cmd::LoadSlot1},
    {0x71, 0, cmd::LoadSlot2},
    {0x72, 0, cmd::LoadSlot3},
    {0x73, 0, cmd::LoadSlot4},
    {0x74, 0, cmd::LoadSlot5},
    {0x75, 0, cmd::LoadSlot6},
    {0x76, 0, cmd::LoadSlot7},
    {0x77, 0, cmd::LoadSlot8},
    {0x78, 0, cmd::LoadSlot9},
    {0x79, 0, cmd::LoadSlot10},
    {0x70, kModShift, cmd::SaveSlot1},
    {0x71, kModShift, cmd::SaveSlot2},
    {0x72, kModShift, cmd::SaveSlot3},
    {0x73, kModShift, cmd::SaveSlot4},
    {0x74, kModShift, cmd::SaveSlot5},
    {0x75, kModShift, cmd::SaveSlot6},
    {0x76, kModShift, cmd::SaveSlot7},
    {0x77, kModShift, cmd::SaveSlot8},
    {0x78, kModShift, cmd::SaveSlot9},
    {0x79, kModShift, cmd::SaveSlot10},
    {'1', 0, cmd::SelectSlot1},
    {'2', 0, cmd::SelectSlot2},
    {'3', 0, cmd::SelectSlot3},
    {'4', 0, cmd::SelectSlot4},
    {'5', 0, cmd::SelectSlot5},
    {'6', 0, cmd::SelectSlot6},
    {'7', 0, cmd::SelectSlot7},
    {'8', 0, cmd::SelectSlot8},
    {'9', 0, cmd::SelectSlot9},
    {'0', 0, cmd::SelectSlot10},
    {'L', kModCtrl, cmd::LoadCurrentSlot},
    {'S', kModCtrl, cmd::SaveCurrentSlot},
    {'L', kModCtrl | kModShift, cmd::LoadStateFromFile},
    {'S', kModCtrl | kModShift, cmd::SaveStateToFile},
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
