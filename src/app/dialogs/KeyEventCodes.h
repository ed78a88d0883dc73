#pragma once
// The virtual-key code and Shift/Ctrl/Alt flags of a toolkit key event, as the shortcuts
// and the key-capture box store them: letters by what the layout prints on the key, every
// other key by its place on the keyboard.

#include <wx/event.h>

#include "gba/types.h"

u16 virtualKeyOfKeyEvent(const wxKeyEvent& event);
// kModShift, kModCtrl, kModAlt of the accelerator flags.
u8 modifierFlagsOfKeyEvent(const wxKeyEvent& event);
