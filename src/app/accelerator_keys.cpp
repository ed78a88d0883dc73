#include "app/accelerator_keys.h"

#include "app/drivers/KeyCodes.h"

namespace {

// Punctuation keys, whose shortcut names end in the key's character ("Period.").
bool isPunctuationKey(u16 vk) {
    return (vk >= 186 && vk <= 192) || (vk >= 219 && vk <= 222);
}

} // namespace

AcceleratorManager& readyAcceleratorManager() {
    if (acceleratorManager.commands().empty())
        startAcceleratorManager(parseMenuTemplate(builtInMenuTemplate()), false);
    return acceleratorManager;
}

int findAcceleratorCommand(u16 virtualKey, u8 modifiers) {
    return readyAcceleratorManager().translateKey(virtualKey, modifiers);
}

u16 oemVirtualKeyOfXKeycode(int xKeycode) {
    const u16 vk = virtualKeyOfXKeycode(xKeycode);
    return isPunctuationKey(vk) ? vk : 0;
}

std::string acceleratorText(int commandId) {
    if (commandId < 0 || commandId > 0xFFFF) return {};
    const AccelCommand* c = readyAcceleratorManager().findCommand(u16(commandId));
    if (!c || c->bindings.empty()) return {};
    const AccelBinding& b = c->bindings.front();
    if (!isPunctuationKey(b.virtualKey)) return b.shortcutText();
    // The toolkit reads a punctuation key by its character alone.
    std::string text;
    if (b.modifiers & kModCtrl) text += "Ctrl+";
    if (b.modifiers & kModAlt) text += "Alt+";
    if (b.modifiers & kModShift) text += "Shift+";
    const std::string name = virtualKeyName(b.virtualKey);
    return text + name.back();
}
