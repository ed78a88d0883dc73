#pragma once

#include "gba/types.h"

// Super Game Boy state the machine's main road reads. The packet and command handling
// behind these entry points belongs to the Super Game Boy unit.
extern u8 sgbMultiplayerOn;
extern u8 sgbFourPlayers;
extern u8 sgbPlayerId; // 0xF player 1 .. 0xC player 4
extern int sgbPacketDelay;
extern u8 sgbPacketBusy;
extern u8 sgbScreenFrozen;
extern u8 sgbP1History;

// A P1 read ends a packet transfer.
void sgbJoypadRead();
void sgbReceivePacketBit(u8 value);
void sgbResetState();
// Repaints the border around the picture in screenBuffer.
void sgbPaintBorder();
