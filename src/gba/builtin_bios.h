#pragma once

// The replacement BIOS run when no BIOS file is used (assembled from builtin_bios.s).
constexpr unsigned kBuiltinBiosSize = 692;
extern const unsigned char builtinBiosImage[];
extern const unsigned builtinBiosImageSize;

// Copies the built-in image to the start of biosBuffer (the rest of the area is cleared).
void copyBuiltinBios();
