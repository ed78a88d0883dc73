#pragma once
// What the ROM information dialogs show: the cartridge header of a GBA or a Game Boy image
// decoded into text once, with the publisher's name from the maker code and the header
// checksums recomputed beside the stored ones. Bytes past the end of a short image read as
// zero, and header text is bounded and made valid UTF-8 (a header is outside input).

#include <cstddef>
#include <string>
#include <vector>

#include "gba/types.h"

struct RomInfoField {
    int controlId;     // the dialog's text control
    const char* label; // its label, with the colon
    std::string text;
};

// The publisher of a two-character maker code ("01" Nintendo), matched exactly; "Unknown"
// (string 169) for any other text.
std::string makerName(const std::string& code);
// How many publishers the table knows.
int makerNameCount();

// Game Boy header byte names: cartridge type (0x147), ROM size (0x148), RAM size (0x149);
// "Unknown" for values without a name, RAM size 0 is "None" (string 170).
std::string gbCartridgeTypeName(u8 value);
std::string gbRomSizeName(u8 value);
std::string gbRamSizeName(u8 value);

// The GBA header's complement check over 0xA0..0xBC (stored at 0xBD).
u8 gbaHeaderComplement(const u8* rom, size_t size);
// The Game Boy header check over 0x134..0x14C (stored at 0x14D).
u8 gbHeaderCheck(const u8* rom, size_t size);
// The Game Boy global checksum: every byte of the image but 0x14E and 0x14F, modulo
// 0x10000 (stored big-endian at 0x14E).
u16 gbGlobalChecksum(const u8* rom, size_t size);

// The fields of dialog 516 (GBA) and 517 (Game Boy), in the dialogs' order.
std::vector<RomInfoField> gbaRomInfoFields(const u8* rom, size_t size);
std::vector<RomInfoField> gbRomInfoFields(const u8* rom, size_t size);
