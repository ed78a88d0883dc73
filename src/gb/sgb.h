#pragma once

// Super Game Boy packets and commands.

#include "gba/types.h"

// The Super Game Boy's packet receiver and command dispatch. Games send packets by
// toggling the two select lines of P1: a reset pulse, then 128 bits per 16-byte packet.

constexpr int kSgbMaxPackets = 7;
constexpr int kSgbPacketBytes = 16;
// Ticks the receiver waits for the next pulse before dropping a transfer.
constexpr int kSgbPacketTimeout = 66666;
constexpr int kSgbTransferBytes = 4160; // 260 tiles of 16 bytes

extern u8 sgbPacketBuffer[kSgbMaxPackets * kSgbPacketBytes];
extern int sgbPacketBusy; // 0 idle, 1 reset pulse seen, 2 receiving bits
extern int sgbPacketIndex;
extern int sgbByteIndex;
extern int sgbBitCount;   // 0-128 bits of the current packet
extern int sgbCurrentBit; // 0 or 0x80
extern int sgbPacketDelay;
extern int sgbMultiplayerOn;
extern int sgbFourPlayers;
extern u8 sgbPlayerId; // 0xF player 1, 0xE player 2, 0xD player 3, 0xC player 4
// Bit 0: only P14 pulled low, bit 1: only P15 low, bit 2: P1 was read.
extern u8 sgbP1History;
extern int sgbScreenFrozen; // MASK_EN: 0 cancel, 1 freeze, 2 black, 3 colour 0
extern u16 sgbSystemPalettes[512 * 4];
extern u8 sgbTransferBuffer[kSgbTransferBytes];

// The byte written to P1 (Super Game Boy functions on).
void sgbReceivePacketBit(u8 value);
// A P1 read ends the packet transfer and marks the read for the player-id cycle.
void sgbJoypadRead();
void sgbDispatchPacket();
void sgbResetReceiver();
// Copies the 260 tiles the background shows into sgbTransferBuffer (VRAM transfers).
void sgbCaptureScreenTiles();

void sgbSetPalettePair(int p, int q);
void sgbSetSystemPalettes();
void sgbReceivePaletteMemory();
void sgbRequestMultiplayer();
void sgbSetScreenMask();
