#pragma once

// Game Boy battery files and snapshot import.

#include "gba/machine_ops.h"
#include "gba/types.h"

// Game Boy battery files (".sav"): the cartridge's battery-backed memory laid out by
// cartridge type, with the clock block of the clock cartridges. Battery writes stop for
// the rest of the ROM's run (gbBatteryWritesEnabled cleared) once a file of the wrong
// size was read, so a file the program does not understand is never overwritten.

constexpr int kGbMbc3ClockBytes = 48;
constexpr int kGbMbc3OldClockBytes = 44; // the update time only 32 bits wide
constexpr int kGbTama5ClockBytes = 60;
constexpr int kGbMbc7EepromBytes = 512;

// Slot 4: true when the file was read whole for the cartridge type.
bool gbLoadBatteryFile(const char* path);
// Slot 5: false when battery writes are stopped or the file cannot be written.
bool gbSaveBatteryFile(const char* path);
// withClock false leaves the clock block out (the export command). True when written or
// when the cartridge keeps no battery file; false when the file cannot be written.
bool gbWriteBatteryByType(const char* path, bool withClock);
// Slots 6 and 7: the same bytes over a movie's stream; the reader takes exactly the bytes
// the layout holds, so the stream ends up just past them.
bool gbLoadBatteryFromStream(StateStream stream);
bool gbSaveBatteryToStream(StateStream stream);
// Fills the cartridge RAM from a GameShark snapshot and resets the machine.
bool gbImportSharkSnapshot(const char* path);
// Starts a clock cartridge's clock from the cartridge clock time (after a missing or bad
// clock block).
void gbInitBatteryClock();
