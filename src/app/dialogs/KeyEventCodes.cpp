#include "app/dialogs/KeyEventCodes.h"

#include <wx/menu.h>

#include "app/accelerator_keys.h"
#include "app/accelerator_manager.h"
#include "app/drivers/KeyCodes.h"

u16 virtualKeyOfKeyEvent(const wxKeyEvent& event) {
    const int k = event.GetKeyCode();
    switch (k) {
    case WXK_SHIFT: return kVkShift;
    case WXK_CONTROL: return kVkControl;
    case WXK_ALT: return kVkAlt;
    default: break;
    }
    if (k >= 'a' && k <= 'z') return u16(k - 'a' + 'A');
    if (k >= 'A' && k <= 'Z') return u16(k);
    // The toolkit's raw flags are the X hardware key code here.
    if (const u16 vk = virtualKeyOfXKeycode(int(event.GetRawKeyFlags()))) return vk;
    if (k >= '0' && k <= '9') return u16(k);
    if (k >= WXK_F1 && k <= WXK_F24) return u16(0x70 + (k - WXK_F1));
    if (k >= WXK_NUMPAD0 && k <= WXK_NUMPAD9) return u16(96 + (k - WXK_NUMPAD0));
    switch (k) {
    case WXK_BACK: return 8;
    case WXK_TAB: return 9;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return 13;
    case WXK_PAUSE: return 19;
    case WXK_ESCAPE: return 27;
    case WXK_SPACE: return 32;
    case WXK_PAGEUP: return 33;
    case WXK_PAGEDOWN: return 34;
    case WXK_END: return 35;
    case WXK_HOME: return 36;
    case WXK_LEFT: return 37;
    case WXK_UP: return 38;
    case WXK_RIGHT: return 39;
    case WXK_DOWN: return 40;
    case WXK_INSERT: return 45;
    case WXK_DELETE: return 46;
    default: return 0;
    }
}

u8 modifierFlagsOfKeyEvent(const wxKeyEvent& event) {
    u8 m = 0;
    if (event.ShiftDown()) m |= kModShift;
    if (event.ControlDown()) m |= kModCtrl;
    if (event.AltDown()) m |= kModAlt;
    return m;
}

void writeShortcutsIntoMenu(wxMenu* menu, int idOffset) {
    if (!menu) return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu()) {
            writeShortcutsIntoMenu(item->GetSubMenu(), idOffset);
            continue;
        }
        if (item->IsSeparator()) continue;
        const wxString old = item->GetItemLabel();
        wxString text = old.BeforeFirst('\t');
        const std::string keys = acceleratorText(item->GetId() + idOffset);
        if (!keys.empty()) text += "\t" + wxString::FromUTF8(keys);
        if (text != old) item->SetItemLabel(text);
    }
}
