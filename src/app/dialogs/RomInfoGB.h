#pragma once
// File > Rom Information for a Game Boy game (dialog 517): the cartridge header as text,
// with the header check and the global checksum recomputed over the whole image.

#include <cstddef>

#include <wx/dialog.h>

#include "gba/types.h"

class RomInfoGB : public wxDialog {
public:
    // The image is read once, here; the dialog keeps no pointer to it.
    RomInfoGB(wxWindow* parent, const u8* rom, size_t size);
};
