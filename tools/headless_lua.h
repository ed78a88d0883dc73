#pragma once
// Scripts in zub-headless: the front-end services the script host asks for, without a
// window. Output goes to standard output, errors to standard error.

#include <functional>
#include <string>

#include "gba/types.h"

// Installs the headless front end for scripts: the live controller word comes from
// joypad, slot states sit beside the ROM.
void installHeadlessLuaFrontEnd(const std::string& romPath, std::function<u32(int)> joypad);
