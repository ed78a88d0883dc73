/*
 * Answers keyboard and menu-text questions from the shared acceleratorManager. Lookups of commands
 * and bindings go through readyAcceleratorManager, so the first one may fill the manager from the
 * built-in menu. The X keycode conversion needs no bindings and leaves the manager alone.
 */
#include "app/accelerator_keys.h"

#include "app/drivers/KeyCodes.h"

namespace {

// Punctuation keys, whose shortcut names end in the key's character ("Period.").
bool isPunctuationKey(u16 vk) {
    // Both ranges are inclusive. toolkitKeyName and oemVirtualKeyOfXKeycode share this test, so
    // widening it changes menu texts as well as key translation.
    return (vk >= 186 && vk <= 192) || (vk >= 219 && vk <= 222);
}

// The key as the toolkit's menus spell it in an item's shortcut part; empty for a key
// they cannot show (the item then shows no shortcut).
std::string toolkitKeyName(u16 vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
    // Covers F1 to F24: 0x74 - 0x70 + 1 gives "F5".
    if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x70 + 1);
    if (vk >= 96 && vk <= 105) return "KP_" + std::to_string(vk - 96);
    // back() needs a non-empty name, so each key accepted by isPunctuationKey must have one in
    // virtualKeyName.
    if (isPunctuationKey(vk)) return std::string(1, std::string(virtualKeyName(vk)).back());
    switch (vk) {
    case 8: return "Back";
    case 9: return "Tab";
    case 13: return "Enter";
    case 19: return "Pause";
    case 27: return "Escape";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Insert";
    case 46: return "Delete";
    case 106: return "KP_Multiply";
    case 107: return "KP_Add";
    case 109: return "KP_Subtract";
    case 110: return "KP_Decimal";
    case 111: return "KP_Divide";
    default: return {};
    }
}

} // namespace

AcceleratorManager& readyAcceleratorManager() {
    // An empty command list is the sign that nothing has been loaded; a filled manager is returned
    // as it is, with any changed bindings.
    if (acceleratorManager.commands().empty())
        startAcceleratorManager(parseMenuTemplate(builtInMenuTemplate()), false);
    return acceleratorManager;
}

int findAcceleratorCommand(u16 virtualKey, u8 modifiers) {
    return readyAcceleratorManager().translateKey(virtualKey, modifiers);
}

std::vector<int> acceleratorCommandsOfKey(u16 virtualKey, u8 modifiers) {
    const AcceleratorManager& m = readyAcceleratorManager();
    // Id 0 means no match, so modifier-only bindings are looked at only when no exact entry
    // exists.
    if (const int id = m.translateKey(virtualKey, modifiers)) return {id};
    std::vector<int> ids;
    for (u16 id : m.modifierOnlyCommands(virtualKey))
        ids.push_back(id);
    return ids;
}

u16 oemVirtualKeyOfXKeycode(int xKeycode) {
    const u16 vk = virtualKeyOfXKeycode(xKeycode);
    return isPunctuationKey(vk) ? vk : 0;
}

std::string acceleratorText(int commandId) {
    // Checked before the cast to u16, which would otherwise turn 65537 into command 1.
    if (commandId < 0 || commandId > 0xFFFF) return {};
    const AccelCommand* c = readyAcceleratorManager().findCommand(u16(commandId));
    if (!c || c->bindings.empty()) return {};
    // Only the first binding is tried; if its key has no menu spelling, the text is empty even
    // when a later binding could be shown.
    const AccelBinding& b = c->bindings.front();
    const std::string key = toolkitKeyName(b.virtualKey);
    if (key.empty()) return {};
    std::string text;
    // The prefixes have a fixed order, so O with Shift and Ctrl gives "Ctrl+Shift+O".
    if (b.modifiers & kModCtrl) text += "Ctrl+";
    if (b.modifiers & kModAlt) text += "Alt+";
    if (b.modifiers & kModShift) text += "Shift+";
    return text + key;
}
