#pragma once

// GameShark snapshots.

#include "gba/types.h"

// GameShark snapshots (".sps"): a small text header and the flash/SRAM memory of the
// current game, tied to the game by its cartridge header.

constexpr int kSharkGameRecordBytes = 28;
constexpr int kSharkMaxTitleBytes = 100; // the export dialog's limits: title, description
constexpr int kSharkMaxNotesBytes = 512;
// Longest text an import accepts; anything longer is a damaged length.
constexpr int kSharkMaxTextBytes = 0x10000;

// The checksum over a payload: each byte, taken as signed, shifted left by the running
// sum modulo 24 and added.
u32 sharkChecksum(const u8* payload, int size);

bool gbaExportSharkSnapshot(const char* path, const char* title, const char* description,
                            const char* notes);
// On success the save memory holds the snapshot's data and the machine has been reset.
bool gbaImportSharkSnapshot(const char* path);
