// The GBA I/O registers: writes and their effects on the machine.

#include "gba/io_registers.h"

#include <array>
#include <cstring>

#include "gba/cpu/cpu_state.h"
#include "gba/direct_sound.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "gba/timers.h"
#include "gba/video_line.h"
#include "gba/wait_states.h"
#include "services/system.h"

// Turns each write to the I/O block into its effect on the machine. Writes arrive as halfwords or
// words, and a table indexed by offset / 2 picks the writer. A typical writer masks the value,
// stores it in the I/O block and in the register's shadow, then updates derived state such as the
// active layers, window masks or pending timer changes. Interrupt and timer writers do no work on
// the spot: they pull nextEventTicks to the present. Code that sets a shadow directly, as gbaReset
// does, must rebuild the derived state itself.
u8 readableIoMap[0x400] = {};   // not saved: built by gbaInit
u16 activeLayers = 0;           // not saved: recomputed from DISPCNT on load
u8 windowsActive = 0;           // saved in states (cpuStateVariables)
u8 blendEffectsActive = 0;      // saved in states (cpuStateVariables)
u8 bg2RefChanged = 0;           // not saved: the renderer reloads the reference points
u8 bg3RefChanged = 0;           // not saved: as bg2RefChanged
u8 window0XMask[240] = {};      // not saved: rebuilt by buildWindow0Mask
u8 window1XMask[240] = {};      // not saved: rebuilt by buildWindow1Mask
u32 bgLineBuffers[4][240] = {}; // not saved: per-line scratch
// Starts with all four bits set because the zeroed buffers above do not yet hold
// kTransparentPixel.
u8 bgLineOpaque = 0xF;          // not saved: follows bgLineBuffers

namespace {

// Callers mask the value first, so the shadow and the I/O block receive the same bits.
void store(u32 offset, u16& shadow, u16 value) {
    shadow = value;
    writeLe16(ioBuffer + offset, value);
}

void storeIo(u32 offset, u16 value) {
    writeLe16(ioBuffer + offset, value);
}

// The high byte is the first column inside, the low byte the first one past it. A left edge beyond
// the right wraps round the line: 0xDC14 (220, 20) covers columns 220-239 and 0-19. Equal edges
// give an empty window.
void buildWindowMask(u16 winH, u8* mask) {
    const int left = winH >> 8;
    const int right = winH & 0xFF;
    for (int x = 0; x < 240; x++) {
        if (left <= right)
            mask[x] = left <= x && x < right;
        else
            mask[x] = x >= left || x < right;
    }
}

void checkInterruptAfterEnableWrite() {
    // Takes no interrupt itself: it only makes the next event due now when an enabled request is
    // already pending.
    if ((IME & 1) && (IE & IF) && armIrqAllowed) nextEventTicks = elapsedTicks;
}

void writeDisplayControl(u16 value) {
    // For modes 6 and 7 the comparison runs against the mode bits alone, not the old register.
    // Every background the value enables then counts as newly on, and a blank release is never
    // seen.
    const u16 base = (value & 7) >= 6 ? u16(value & 7) : DISPCNT;
    const bool blankReleased = ((base ^ value) & 0x80) && !(value & 0x80);
    const bool layersChanged = (base ^ value) & 0x0F00;
    const u16 newlyOn = u16(value & ~base & 0x0F00);
    // Bit 3 is dropped, so a write cannot set it.
    store(kIoDispcnt, DISPCNT, u16(value & 0xFFF7));
    videoRegistersWritten = 1;
    // A background switched on shows only after a few lines; off is immediate.
    if (newlyOn) {
        // Only the new backgrounds wait. Going from 0x0100 to 0x0300 gives newlyOn 0x0200, and
        // activeLayers stays 0x0100 if the user mask allows that layer.
        layerEnableDelay = 4;
        activeLayers = u16((value & ~newlyOn) & userLayerMask);
    } else {
        activeLayers = u16(value & userLayerMask);
    }
    // Bits 13 and 14 enable windows 0 and 1; the object window, bit 15, does not count here.
    windowsActive = (activeLayers & 0x6000) != 0;
    // Leaving forced blank outside VBlank restarts the line's draw period: the blank flags are
    // cleared and the next LCD event is a full kHDrawTicks away.
    if (blankReleased && !(DISPSTAT & 1)) {
        store(kIoDispstat, DISPSTAT, u16(DISPSTAT & ~3));
        lcdEventTicks = kHDrawTicks;
        gbaCompareVcount();
    }
    gbaSelectLineRenderer();
    // A background that is off, or still waiting to appear, must not leave old pixels for the
    // compose. For background 2 the test bit is 0x400, and bgLineOpaque goes from 0xF to 0xB.
    if (layersChanged) {
        for (int bg = 0; bg < 4; bg++)
            if (!(activeLayers & (0x100 << bg))) {
                for (u32& px : bgLineBuffers[bg])
                    px = kTransparentPixel;
                bgLineOpaque &= u8(~(1 << bg));
            }
    }
}

// A transfer ends as soon as it starts: bit 7 is cleared, so a game polling it does not wait. Only
// with bits 14 and 0 both set does it also receive 0xFF and request the serial interrupt. For
// example, 0x4081 is stored as 0x4001 and sets bit 7 of IF.
void writeSerialControl(u16 value) {
    if (value & 0x80) {
        value &= 0xFF7F;
        if ((value & 0x4001) == 0x4001) {
            ioBuffer[kIoSiodata8] = 0xFF;
            store(kIoIf, IF, u16(IF | kIrqSerial));
            value &= 0x7F7F;
        }
    }
    storeIo(0x128, value);
}

// DMA register shadows by channel: SAD_L, SAD_H, DAD_L, DAD_H, CNT_L, CNT_H.
u16* const kDmaRegisters[4][6] = {
    {&DM0SAD_L, &DM0SAD_H, &DM0DAD_L, &DM0DAD_H, &DM0CNT_L, &DM0CNT_H},
    {&DM1SAD_L, &DM1SAD_H, &DM1DAD_L, &DM1DAD_H, &DM1CNT_L, &DM1CNT_H},
    {&DM2SAD_L, &DM2SAD_H, &DM2DAD_L, &DM2DAD_H, &DM2CNT_L, &DM2CNT_H},
    {&DM3SAD_L, &DM3SAD_H, &DM3DAD_L, &DM3DAD_H, &DM3CNT_L, &DM3CNT_H},
};

void writeDmaRegister(u32 offset, u16 value) {
    // Each channel has six halfwords, 12 bytes, from 0xB0. Offset 0xC6 is 22 bytes in: channel 1,
    // index 5, its control register.
    const int channel = int(offset - 0xB0) / 12;
    const int index = int(offset - 0xB0) % 12 / 2;
    u16* const* r = kDmaRegisters[channel];
    switch (index) {
    case 0:
    case 2: store(offset, *r[index], value); break;
    case 1:
    case 3: {
        // DMA 0 reaches only internal memory; DMA 1-3 read and DMA 3 writes the cartridge.
        const bool wide = index == 1 ? channel != 0 : channel == 3;
        // Twelve high bits make a 28-bit address; eleven stop at 0x07FFFFFF, just below the
        // cartridge.
        store(offset, *r[index], u16(value & (wide ? 0xFFF : 0x7FF)));
        break;
    }
    // The count lives in the shadow alone; the I/O block gets 0, so reading it back gives 0.
    // Channels 0-2 keep 14 bits, channel 3 all 16.
    case 4:
        *r[4] = channel == 3 ? value : u16(value & 0x3FFF);
        storeIo(offset, 0);
        break;
    default: {
        // The old control is read before the store, since only a change of bit 15 from 0 to 1
        // starts the channel. Rewriting an enabled channel leaves its working addresses alone.
        const u16 old = *r[5];
        store(offset, *r[5], u16(value & (channel == 3 ? 0xFFE0 : 0xF7E0)));
        if (!(old & 0x8000) && (value & 0x8000)) {
            // The working addresses are latched before the check, which may start the transfer at
            // once.
            dmaSource[channel] = u32(*r[1]) << 16 | *r[0];
            dmaDest[channel] = u32(*r[3]) << 16 | *r[2];
            gbaCheckDma(DMA_IMMEDIATE, 1 << channel);
        }
        break;
    }
    }
}

} // namespace

// Works from the WIN0H shadow, so it must run after that changes.
void buildWindow0Mask() {
    buildWindowMask(WIN0H, window0XMask);
}
void buildWindow1Mask() {
    buildWindowMask(WIN1H, window1XMask);
}

// Marks everything readable, then cuts out the ranges, whose ends are both included.
void gbaBuildReadableIoMap() {
    static constexpr u16 kUnreadable[][2] = {
        {0x010, 0x047}, {0x04C, 0x04F}, {0x054, 0x05F}, {0x08C, 0x08F},
        {0x0A0, 0x0B7}, {0x0BC, 0x0C3}, {0x0C8, 0x0CF}, {0x0D4, 0x0DB},
        {0x0E0, 0x0FF}, {0x110, 0x11F}, {0x12C, 0x12F}, {0x138, 0x13F},
        {0x144, 0x14F}, {0x15C, 0x1FF}, {0x20C, 0x2FF}, {0x304, 0x3FF},
    };
    std::memset(readableIoMap, 1, sizeof readableIoMap);
    for (const auto& range : kUnreadable)
        for (int i = range[0]; i <= range[1]; i++)
            readableIoMap[i] = 0;
}

void clearBgLineBuffers() {
    for (auto& line : bgLineBuffers)
        for (u32& px : line)
            px = kTransparentPixel;
    // A clear bit promises a fully transparent line, so it may be cleared only along with the
    // pixels.
    bgLineOpaque = 0;
}

namespace {

// The writers of the video registers that only store, masked, into their shadow.
template <u16& shadow, u16 mask> void writeMasked(u32 offset, u16 value) {
    store(offset, shadow, u16(value & mask));
    videoRegistersWritten = 1;
}

// A half of an affine reference point: the renderer reloads the point from it.
template <u16& shadow, u16 mask, u8& changed, u8 bit>
void writeReferencePoint(u32 offset, u16 value) {
    store(offset, shadow, u16(value & mask));
    // Bit 1 stands for X and 2 for Y; either half sets it, and OR keeps a change already pending
    // on the other axis.
    changed |= bit;
    videoRegistersWritten = 1;
}

// For registers that have no shadow.
template <u16 mask> void writeIoMasked(u32 offset, u16 value) {
    storeIo(offset, u16(value & mask));
}

void writePlain(u32 offset, u16 value) {
    storeIo(offset, value);
}

void writeNothing(u32, u16) {}

void writeDisplayStatus(u32 offset, u16 value) {
    // The low three bits are status flags owned by the machine. With DISPSTAT at 0x0003, writing
    // 0x0A27 stores 0x0A23.
    store(offset, DISPSTAT, u16((value & 0xFF38) | (DISPSTAT & 7)));
}

void writeDisplayControlAt(u32, u16 value) {
    writeDisplayControl(value);
}

void writeWindow0H(u32 offset, u16 value) {
    store(offset, WIN0H, value);
    videoRegistersWritten = 1;
    buildWindow0Mask();
}

void writeWindow1H(u32 offset, u16 value) {
    store(offset, WIN1H, value);
    videoRegistersWritten = 1;
    buildWindow1Mask();
}

void writeBlendControl(u32 offset, u16 value) {
    store(offset, BLDMOD, u16(value & 0x3FFF));
    videoRegistersWritten = 1;
    // Bits 6 and 7 choose the effect; 0 means none. The flag is updated before the line renderer
    // is chosen again.
    blendEffectsActive = (BLDMOD & 0xC0) != 0;
    gbaSelectLineRenderer();
}

// Generator registers that take their two bytes one after the other.
void writeSoundBytes(u32 offset, u16 value) {
    // Low byte first: a channel's restart bit is in the high frequency byte, so the low frequency
    // bits are in place by then.
    gbaWriteSoundRegister(offset, u8(value));
    gbaWriteSoundRegister(offset + 1, u8(value >> 8));
}

void writeTimerReload(u32 offset, u16 value) {
    // Sets only the reload value; the running counter is untouched.
    gbaTimers[(offset - 0x100) >> 2].reload = value;
}

void writeTimerControl(u32 offset, u16 value) {
    const int t = int(offset - 0x102) >> 2;
    // The control is parked, not applied, and an event is made due now to handle it. Offset 0x10A
    // is timer 2, bit 4 of the pending set. A second write before then replaces the first.
    timerPendingControl[t] = value;
    timerRescanPending |= u8(1 << t);
    nextEventTicks = elapsedTicks;
}

void writeSerialControlAt(u32, u16 value) {
    writeSerialControl(value);
}

void writeKeyInput(u32 offset, u16 value) {
    // Keys read 0 while held, so a write can release keys but never press them.
    store(offset, P1, u16(P1 | (value & 0x3FF)));
}

void writeInterruptEnable(u32 offset, u16 value) {
    store(offset, IE, u16(value & 0x3FFF));
    checkInterruptAfterEnableWrite();
}

void writeInterruptAcknowledge(u32 offset, u16 value) {
    // Writing 1 clears a request: IF 0x0005 written with 0x0001 becomes 0x0004.
    store(offset, IF, u16(IF & ~value));
}

void writeWaitControl(u32 offset, u16 value) {
    storeIo(offset, u16(value & 0x7FFF));
    gbaWriteWaitControl(value);
}

void writeMasterEnable(u32 offset, u16 value) {
    store(offset, IME, u16(value & 1));
    checkInterruptAfterEnableWrite();
}

constexpr IoWriter ioWriterOf(u32 offset) {
    switch (offset) {
    case 0x000: return writeDisplayControlAt;
    case 0x004: return writeDisplayStatus;
    case 0x006: return writeNothing; // VCOUNT is read-only
    case 0x008: return writeMasked<BG0CNT, 0xDFCF>;
    case 0x00A: return writeMasked<BG1CNT, 0xDFCF>;
    case 0x00C: return writeMasked<BG2CNT, 0xFFCF>;
    case 0x00E: return writeMasked<BG3CNT, 0xFFCF>;
    case 0x010: return writeMasked<BG0HOFS, 0x1FF>;
    case 0x012: return writeMasked<BG0VOFS, 0x1FF>;
    case 0x014: return writeMasked<BG1HOFS, 0x1FF>;
    case 0x016: return writeMasked<BG1VOFS, 0x1FF>;
    case 0x018: return writeMasked<BG2HOFS, 0x1FF>;
    case 0x01A: return writeMasked<BG2VOFS, 0x1FF>;
    case 0x01C: return writeMasked<BG3HOFS, 0x1FF>;
    case 0x01E: return writeMasked<BG3VOFS, 0x1FF>;
    case 0x020: return writeMasked<BG2PA, 0xFFFF>;
    case 0x022: return writeMasked<BG2PB, 0xFFFF>;
    case 0x024: return writeMasked<BG2PC, 0xFFFF>;
    case 0x026: return writeMasked<BG2PD, 0xFFFF>;
    case 0x028: return writeReferencePoint<BG2X_L, 0xFFFF, bg2RefChanged, 1>;
    case 0x02A: return writeReferencePoint<BG2X_H, 0xFFF, bg2RefChanged, 1>;
    case 0x02C: return writeReferencePoint<BG2Y_L, 0xFFFF, bg2RefChanged, 2>;
    case 0x02E: return writeReferencePoint<BG2Y_H, 0xFFF, bg2RefChanged, 2>;
    case 0x030: return writeMasked<BG3PA, 0xFFFF>;
    case 0x032: return writeMasked<BG3PB, 0xFFFF>;
    case 0x034: return writeMasked<BG3PC, 0xFFFF>;
    case 0x036: return writeMasked<BG3PD, 0xFFFF>;
    case 0x038: return writeReferencePoint<BG3X_L, 0xFFFF, bg3RefChanged, 1>;
    case 0x03A: return writeReferencePoint<BG3X_H, 0xFFF, bg3RefChanged, 1>;
    case 0x03C: return writeReferencePoint<BG3Y_L, 0xFFFF, bg3RefChanged, 2>;
    case 0x03E: return writeReferencePoint<BG3Y_H, 0xFFF, bg3RefChanged, 2>;
    case 0x040: return writeWindow0H;
    case 0x042: return writeWindow1H;
    case 0x044: return writeMasked<WIN0V, 0xFFFF>;
    case 0x046: return writeMasked<WIN1V, 0xFFFF>;
    case 0x048: return writeMasked<WININ, 0x3F3F>;
    case 0x04A: return writeMasked<WINOUT, 0x3F3F>;
    case 0x04C: return writeMasked<MOSAIC, 0xFFFF>;
    case 0x050: return writeBlendControl;
    case 0x052: return writeMasked<COLEV, 0x1F1F>;
    case 0x054: return writeMasked<COLEY, 0x1F>;
    case 0x060:
    case 0x062:
    case 0x064:
    case 0x068:
    case 0x06C:
    case 0x070:
    case 0x072:
    case 0x074:
    case 0x078:
    case 0x07C:
    case 0x080:
    case 0x084: return writeSoundBytes;
    case 0x082:
    case 0x088:
    case 0x090:
    case 0x092:
    case 0x094:
    case 0x096:
    case 0x098:
    case 0x09A:
    case 0x09C:
    case 0x09E:
    case 0x0A0:
    case 0x0A2:
    case 0x0A4:
    case 0x0A6: return gbaWriteSoundHalf;
    case 0x100:
    case 0x104:
    case 0x108:
    case 0x10C: return writeTimerReload;
    case 0x102:
    case 0x106:
    case 0x10A:
    case 0x10E: return writeTimerControl;
    case 0x128: return writeSerialControlAt;
    case 0x130: return writeKeyInput;
    case 0x132: return writeIoMasked<0xC3FF>;
    case 0x200: return writeInterruptEnable;
    case 0x202: return writeInterruptAcknowledge;
    case 0x204: return writeWaitControl;
    case 0x208: return writeMasterEnable;
    case 0x300: return writeIoMasked<0xFFFE>;
    // 0xDE is channel 3's control, the last DMA halfword. Other offsets without a case are stored
    // unmasked.
    default: return offset >= 0xB0 && offset <= 0xDE ? writeDmaRegister : writePlain;
    }
}

// Runs at compile time. Entry i serves offset i * 2, so 0x200 entries cover the whole 0x400-byte
// block.
constexpr std::array<IoWriter, kIoWriterCount> buildIoWriters() {
    std::array<IoWriter, kIoWriterCount> writers{};
    for (u32 i = 0; i < kIoWriterCount; i++)
        writers[i] = ioWriterOf(i * 2);
    return writers;
}

} // namespace

// A table rather than a switch: the interrupt and affine registers that games write every
// line reach their writer in one indirect call.
constexpr std::array<IoWriter, kIoWriterCount> kIoWriters = buildIoWriters();

namespace {

// Apart, so that the direct roads of gbaWriteIoWord save no registers.
[[gnu::noinline]] void writeIoHalves(u32 offset, u32 value) {
    // Low half first matters: a word written to a DMA count and control stores the count before
    // the enable bit can start the transfer, and a timer gets its reload before its control.
    gbaWriteIoRegister(offset, u16(value));
    gbaWriteIoRegister(offset + 2, u16(value >> 16));
}

} // namespace

void gbaWriteIoWord(u32 offset, u32 value) {
    // The interrupt dispatchers store IE with IF and IME as words, often: their writers run
    // inline here, in the halves' order, each with its own interrupt check.
    static_assert(ioWriterOf(kIoIe) == writeInterruptEnable &&
                  ioWriterOf(kIoIf) == writeInterruptAcknowledge &&
                  ioWriterOf(kIoIme) == writeMasterEnable && ioWriterOf(kIoIme + 2) == writePlain);
    if (offset == kIoIe) {
        writeInterruptEnable(kIoIe, u16(value));
        // With IME on and IF at 1, the word 0x00010001 first makes an event due through IE, then
        // clears the request.
        writeInterruptAcknowledge(kIoIf, u16(value >> 16));
        return;
    }
    if (offset == kIoIme) {
        writeMasterEnable(kIoIme, u16(value));
        writePlain(kIoIme + 2, u16(value >> 16));
        return;
    }
    writeIoHalves(offset, value);
}
