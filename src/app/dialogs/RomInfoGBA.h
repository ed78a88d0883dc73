#pragma once
// File > Rom Information for a GBA game (dialog 516): the cartridge header as text.

#include <cstddef>
#include <vector>

#include <wx/dialog.h>

#include "app/rom_info.h"
#include "gba/types.h"

class RomInfoGBA : public wxDialog {
public:
    // The image is read once, here; the dialog keeps no pointer to it.
    RomInfoGBA(wxWindow* parent, const u8* rom, size_t size);
};

// Lays out a ROM information dialog: one label and one text per field, then OK, with the
// language's texts of dialog `dialogId`; centred on the parent. Shared by both machines'
// dialogs.
void buildRomInfoDialog(wxDialog* dialog, int dialogId, const std::vector<RomInfoField>& fields);
