#pragma once
// The window's side of the keyboard shortcuts: keys to commands through the application's
// accelerator manager, and the shortcut texts in the form the toolkit's menus read.

#include <string>
#include <vector>

#include "app/accelerator_manager.h"
#include "gba/types.h"

// The manager with the built-in bindings when start-up has not filled it yet (tests, and
// the window before start-up ends).
AcceleratorManager& readyAcceleratorManager();
// The command bound to a key, or 0.
int findAcceleratorCommand(u16 virtualKey, u8 modifiers);
// What a key down runs, as the window translates it: the command of the first table entry
// for the key and its Shift/Ctrl/Alt states; else, for Shift, Ctrl or Alt itself, every
// command bound to that modifier alone. Empty when the key runs nothing.
std::vector<int> acceleratorCommandsOfKey(u16 virtualKey, u8 modifiers);
// The first binding of a command as menu text for the toolkit ("Ctrl+O", "F1", "." for the
// period key, "PgUp" for Prior); empty when it has none or the toolkit cannot show its key
// (a modifier alone).
std::string acceleratorText(int commandId);
// The virtual key of a punctuation key by its X hardware key code (its place on the
// keyboard); 0 for other keys.
u16 oemVirtualKeyOfXKeycode(int xKeycode);
