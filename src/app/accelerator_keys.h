#pragma once
// The window's side of the keyboard shortcuts: keys to commands through the application's
// accelerator manager, and the shortcut texts in the form the toolkit's menus read.

#include <string>

#include "app/accelerator_manager.h"
#include "gba/types.h"

// The manager with the built-in bindings when start-up has not filled it yet (tests, and
// the window before start-up ends).
AcceleratorManager& readyAcceleratorManager();
// The command bound to a key, or 0.
int findAcceleratorCommand(u16 virtualKey, u8 modifiers);
// The first binding of a command as menu text for the toolkit ("Ctrl+O", "F1", "." for the
// period key); empty when it has none.
std::string acceleratorText(int commandId);
// The virtual key of a punctuation key by its X hardware key code (its place on the
// keyboard); 0 for other keys.
u16 oemVirtualKeyOfXKeycode(int xKeycode);
