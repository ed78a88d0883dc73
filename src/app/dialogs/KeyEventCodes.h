#pragma once
// The virtual-key code and Shift/Ctrl/Alt flags of a toolkit key event, as the shortcuts
// and the key-capture box store them: letters by what the layout prints on the key, every
// other key by its place on the keyboard.

#include <wx/event.h>

#include "gba/types.h"

u16 virtualKeyOfKeyEvent(const wxKeyEvent& event);
// kModShift, kModCtrl, kModAlt of the accelerator flags.
u8 modifierFlagsOfKeyEvent(const wxKeyEvent& event);

class wxMenu;
// Rewrites every item's shortcut part (after the first tab) from the application's
// bindings; items whose text does not change are left alone. Item ids are the command ids
// less idOffset.
void writeShortcutsIntoMenu(wxMenu* menu, int idOffset);
