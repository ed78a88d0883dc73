/*
 * Turns a Game Boy image into text fields, laid out by the shared builder.
 */
#include "app/dialogs/RomInfoGB.h"

#include "app/dialogs/RomInfoGBA.h"
#include "app/rom_info.h"

RomInfoGB::RomInfoGB(wxWindow* parent, const u8* rom, size_t size)
    : wxDialog(parent, wxID_ANY, "Rom information") {
    buildRomInfoDialog(this, 517, gbRomInfoFields(rom, size));
}
