#include "gb/gb_sgb.h"

u8 sgbMultiplayerOn = 0; // saved in states
u8 sgbFourPlayers = 0;   // saved in states
u8 sgbPlayerId = 0x0F;   // saved in states
int sgbPacketDelay = 0;  // saved in states
u8 sgbPacketBusy = 0;    // saved in states
u8 sgbScreenFrozen = 0;  // saved in states
u8 sgbP1History = 0;     // saved in states

void sgbJoypadRead() {
    sgbPacketBusy = 0;
    sgbPacketDelay = 0;
    sgbP1History |= 4;
}

// Packets are decoded by the Super Game Boy command unit; until it is in, bits are
// dropped and the machine behaves as a plain Game Boy with Super Game Boy registers.
void sgbReceivePacketBit(u8) {}

void sgbResetState() {
    sgbMultiplayerOn = 0;
    sgbFourPlayers = 0;
    sgbPlayerId = 0x0F;
    sgbPacketDelay = 0;
    sgbPacketBusy = 0;
    sgbScreenFrozen = 0;
    sgbP1History = 0;
}

void sgbPaintBorder() {}
