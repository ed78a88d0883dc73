// The built-in replacement BIOS, copied into the BIOS area when no BIOS file is used.

#include "gba/builtin_bios.h"

#include <cstring>

#include "gba/memory_bus.h"

void copyBuiltinBios() {
    // Nothing of a rejected BIOS file may stay behind the replacement.
    std::memset(biosBuffer, 0, kBiosSize);
    std::memcpy(biosBuffer, builtinBiosImage, builtinBiosImageSize);
}
