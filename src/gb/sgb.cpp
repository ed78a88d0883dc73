// Super Game Boy packets and commands.

#include "gb/sgb.h"

#include <cstring>

#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"

// Turns writes to P1 into 16-byte packets and runs the command they carry. sgbReceivePacketBit
// hands each write to the idle, reset or bit step chosen by sgbPacketBusy, and endPacket gathers
// packets in sgbPacketBuffer until the announced number is there. sgbDispatchPacket then picks the
// handler from kSgbCommands. Handlers take their arguments straight from that shared buffer, so
// they have to run before the next set overwrites it. Commands that receive larger data first call
// sgbCaptureScreenTiles, which rebuilds the data from the background in sgbTransferBuffer.
u8 sgbPacketBuffer[kSgbMaxPackets * kSgbPacketBytes] = {}; // saved in states
int sgbPacketBusy = 0;                                     // saved in states
int sgbPacketIndex = 0;                                    // saved in states
int sgbByteIndex = 0;                                      // saved in states
int sgbBitCount = 0;                                       // saved in states
int sgbCurrentBit = 0;                                     // saved in states
int sgbPacketDelay = 0;                                    // saved in states
int sgbMultiplayerOn = 0;                                  // saved in states
int sgbFourPlayers = 0;                                    // saved in states
u8 sgbPlayerId = 0x0F;                                     // saved in states
u8 sgbP1History = 0;                                       // saved in states
int sgbScreenFrozen = 0;                                   // saved in states
u16 sgbSystemPalettes[512 * 4] = {};                       // saved in states
u8 sgbTransferBuffer[kSgbTransferBytes] = {};              // saved in states

namespace {

// Together with the two select bits this makes 0x07, the complete round that receiveIdle looks
// for.
constexpr u8 kReadSeen = 0x04;

// Packet words are little-endian: bytes 0xFF, 0x7F give 0x7FFF.
u16 packetWord(int offset) {
    return u16(sgbPacketBuffer[offset] | sgbPacketBuffer[offset + 1] << 8);
}

// The two- or four-player id cycle: each complete select/select/read round moves to the
// next pad, wrapping back to player 1. An id outside the pads in use (a damaged state)
// also lands on player 1, so P1 never names a pad that does not exist.
void stepPlayerId() {
    // With two players the id runs 0xF, 0xE, 0xF; with four it runs 0xF, 0xE, 0xD, 0xC, 0xF.
    const int lowest = sgbFourPlayers ? 0xC : 0xE;
    const int next = sgbPlayerId - 1;
    sgbPlayerId = u8((next < lowest || next > 0xF) ? 0xF : next);
}

void receiveIdle(int v) {
    if (v == 0x00) {
        sgbPacketBusy = 1;
    } else if (v == 0x10) {
        sgbP1History |= 0x02;
    } else if (v == 0x20) {
        sgbP1History |= 0x01;
    } else if (sgbMultiplayerOn) {
        // The id moves on the release (0x30), not on the read. After 0x20, a read and 0x30 only
        // one select has been seen, so just the read mark is cleared; 0x10, a read and 0x30 then
        // complete the round.
        if ((sgbP1History & 0x07) == 0x07) {
            sgbP1History = 0;
            stepPlayerId();
        } else {
            sgbP1History &= u8(~kReadSeen);
        }
    }
    sgbPacketDelay = 0;
}

void receiveAfterReset(int v) {
    if (v == 0x30) {
        // sgbPacketIndex is left alone here: every packet of a set has its own reset pulse, and
        // the later ones must land behind the first.
        sgbPacketBusy = 2;
        sgbByteIndex = 0;
        sgbBitCount = 0;
        sgbPacketDelay = kSgbPacketTimeout;
    } else if (v == 0x00) {
        sgbPacketDelay = kSgbPacketTimeout;
    } else {
        sgbResetReceiver();
    }
}

void endPacket() {
    sgbPacketIndex++;
    sgbByteIndex = 0;
    sgbBitCount = 0;
    sgbPacketDelay = 0;
    sgbP1History = 0;
    // Only the first packet of a set has the header byte. 0x51 means command 10 with 1 packet; a
    // count of 2 or more leaves the receiver in state 2, waiting for the next reset pulse.
    const int count = sgbPacketBuffer[0] & 7;
    if (sgbPacketIndex == count) {
        sgbDispatchPacket();
        sgbPacketIndex = 0;
        sgbPacketBusy = 0;
    } else if (sgbPacketIndex >= kSgbMaxPackets) {
        // A first byte announcing 0 packets would never complete: the buffer is full, so
        // the set is dropped rather than written past.
        sgbPacketIndex = 0;
        sgbPacketBusy = 0;
    }
}

void receiveBits(int v) {
    if (v == 0x00) {
        sgbPacketBusy = 1;
        sgbPacketDelay = 0;
        sgbP1History = 0;
    } else if (v == 0x10 || v == 0x20) {
        // The pulse only chooses the bit; it is stored when both lines go high again.
        sgbCurrentBit = v == 0x10 ? 0x80 : 0;
        sgbPacketDelay = kSgbPacketTimeout;
        sgbP1History = 0;
    } else if (sgbBitCount < 128) {
        u8& byte = sgbPacketBuffer[sgbPacketIndex * kSgbPacketBytes + sgbByteIndex];
        // Eight shifts push out whatever the byte held, so the buffer needs no clearing between
        // sets. A first bit of 1 enters as 0x80 and has moved down to 0x01 after seven more.
        byte = u8((byte >> 1) | sgbCurrentBit); // least significant bit first
        sgbBitCount++;
        if ((sgbBitCount & 7) == 0) sgbByteIndex++;
        sgbPacketDelay = kSgbPacketTimeout;
        sgbP1History = 0;
    } else if (sgbBitCount == 128) {
        endPacket();
    } else {
        sgbP1History = 0;
    }
}

void setPal01() {
    sgbSetPalettePair(0, 1);
}
void setPal23() {
    sgbSetPalettePair(2, 3);
}
void setPal03() {
    sgbSetPalettePair(0, 3);
}
void setPal12() {
    sgbSetPalettePair(1, 2);
}
void setAttributeFile() {
    sgbLoadAttributeFile(sgbPacketBuffer[1] & 0x3F);
}

using SgbCommand = void (*)();

// Command = byte 0 >> 3; empty slots (sound, data transfers, jumps, tests, icons) are
// received and ignored.
constexpr SgbCommand kSgbCommands[32] = {
    setPal01,
    setPal23,
    setPal03,
    setPal12,
    sgbApplyAttrBlocks,
    sgbApplyAttrLines,
    sgbApplyAttrDivide,
    sgbApplyAttrCharacters,
    nullptr,
    nullptr,
    sgbSetSystemPalettes,
    sgbReceivePaletteMemory,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    sgbRequestMultiplayer,
    nullptr,
    sgbReceiveCharacters,
    sgbReceiveBorder,
    sgbReceiveAttributeFiles,
    setAttributeFile,
    sgbSetScreenMask,
};

void repaintBorderIfShown() {
    if (gbBorderShown) sgbPaintBorder();
}

} // namespace

void sgbReceivePacketBit(u8 value) {
    // Only the two select bits matter, so other bits of the written byte cannot disturb the
    // receiver.
    const int v = value & 0x30;
    switch (sgbPacketBusy) {
    case 0: receiveIdle(v); break;
    case 1: receiveAfterReset(v); break;
    case 2: receiveBits(v); break;
    default: sgbResetReceiver(); break;
    }
}

void sgbJoypadRead() {
    // The packet index survives, so a read between two packets of a set does not lose the first
    // one.
    sgbPacketBusy = 0;
    sgbPacketDelay = 0;
    sgbP1History |= kReadSeen;
}

void sgbDispatchPacket() {
    // The shift leaves 0-31, so any first byte stays inside the table; the slots after the last
    // named handler are null.
    const SgbCommand command = kSgbCommands[sgbPacketBuffer[0] >> 3];
    if (command) command();
}

void sgbResetReceiver() {
    sgbPacketBusy = 0;
    sgbPacketDelay = 0;
}

void sgbCaptureScreenTiles() {
    const u16 map = (gbIoLcdc & 0x08) ? 0x9C00 : 0x9800;
    u8* out = sgbTransferBuffer;
    for (int row = 0; row < 13; row++) {
        for (int column = 0; column < 20; column++) {
            const u8 tile = gbPeekByte(u16(map + row * 32 + column));
            // With LCDC bit 4 clear the tile number is signed around 0x9000: tile 0 is at 0x9000
            // and tile 0x80 at 0x8800.
            const u16 data =
                (gbIoLcdc & 0x10) ? u16(0x8000 + tile * 16) : u16(0x9000 + s8(tile) * 16);
            for (int i = 0; i < 16; i++)
                *out++ = gbPeekByte(u16(data + i));
        }
    }
}

void sgbSetPalettePair(int p, int q) {
    // Colour 0 is shared, so all four palettes get it, not just p and q.
    const u16 colour0 = packetWord(1);
    for (int palette = 0; palette < 4; palette++)
        gbColorPalette[palette * 4] = colour0;
    for (int i = 0; i < 3; i++) {
        gbColorPalette[p * 4 + 1 + i] = packetWord(3 + 2 * i);
        gbColorPalette[q * 4 + 1 + i] = packetWord(9 + 2 * i);
    }
    if (!sgbScreenFrozen) repaintBorderIfShown();
}

void sgbSetSystemPalettes() {
    for (int palette = 0; palette < 4; palette++) {
        // Nine bits select one of the 512 stored palettes, which keeps the index inside
        // sgbSystemPalettes.
        const int system = packetWord(1 + 2 * palette) & 0x1FF;
        for (int i = 0; i < 4; i++)
            gbColorPalette[palette * 4 + i] = sgbSystemPalettes[system * 4 + i];
    }
    const u8 flags = sgbPacketBuffer[9];
    if (flags & 0x80) sgbLoadAttributeFile(flags & 0x3F);
    if (flags & 0x40) {
        sgbScreenFrozen = 0;
        repaintBorderIfShown();
    }
}

void sgbReceivePaletteMemory() {
    sgbCaptureScreenTiles();
    // Uses the first 4096 of the 4160 captured bytes.
    for (int i = 0; i < 512 * 4; i++)
        sgbSystemPalettes[i] = u16(sgbTransferBuffer[2 * i] | sgbTransferBuffer[2 * i + 1] << 8);
}

void sgbRequestMultiplayer() {
    if (sgbPacketBuffer[1] & 1) {
        sgbMultiplayerOn = 1;
        // The four-player bit counts only with bit 0 set: 1 gives two players, 3 gives four, and 2
        // turns multiplayer off.
        sgbFourPlayers = (sgbPacketBuffer[1] >> 1) & 1;
        sgbPlayerId = 0x0E;
    } else {
        sgbMultiplayerOn = 0;
        sgbFourPlayers = 0;
        sgbPlayerId = 0x0F;
    }
}

void sgbSetScreenMask() {
    sgbScreenFrozen = sgbPacketBuffer[1] & 3;
    switch (sgbScreenFrozen) {
    case 0: repaintBorderIfShown(); break;
    case 2: sgbFillGameArea(0x0000); break;
    // The fill takes colour 0 as it is now; a later palette change does not repaint it.
    case 3: sgbFillGameArea(gbColorPalette[0]); break;
    default: break;
    }
}
