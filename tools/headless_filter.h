#pragma once

#include <string>

// zub-headless --filter: the screenshot written through one of the image filters.

// False, after listing the known names on stderr, when name is no filter's name.
bool headlessFilterKnown(const std::string& name);
// Filters the picture in screenBuffer (32 bits, as the runner draws it) and writes it as a
// PNG; gameBoy chooses the Game Boy's picture size (with or without its border).
bool writeFilteredScreenshot(const std::string& path, const std::string& name, bool gameBoy);
