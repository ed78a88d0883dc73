// The GBA I/O registers: writes and their effects on the machine.

#include "gba/io_registers.h"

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

u8 readableIoMap[0x400] = {};   // not saved: built by gbaInit
u16 activeLayers = 0;           // not saved: recomputed from DISPCNT on load
u8 windowsActive = 0;           // saved in states (cpuStateVariables)
u8 blendEffectsActive = 0;      // saved in states (cpuStateVariables)
u8 bg2RefChanged = 0;           // not saved: the renderer reloads the reference points
u8 bg3RefChanged = 0;           // not saved: as bg2RefChanged
u8 window0XMask[240] = {};      // not saved: rebuilt by buildWindow0Mask
u8 window1XMask[240] = {};      // not saved: rebuilt by buildWindow1Mask
u32 bgLineBuffers[4][240] = {}; // not saved: per-line scratch
u8 bgLineOpaque = 0xF;          // not saved: follows bgLineBuffers

namespace {

void store(u32 offset, u16& shadow, u16 value) {
    shadow = value;
    writeLe16(ioBuffer + offset, value);
}

void storeIo(u32 offset, u16 value) {
    writeLe16(ioBuffer + offset, value);
}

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
    if ((IME & 1) && (IE & IF) && armIrqAllowed) nextEventTicks = elapsedTicks;
}

void writeDisplayControl(u16 value) {
    const u16 base = (value & 7) >= 6 ? u16(value & 7) : DISPCNT;
    const bool blankReleased = ((base ^ value) & 0x80) && !(value & 0x80);
    const bool layersChanged = (base ^ value) & 0x0F00;
    const u16 newlyOn = u16(value & ~base & 0x0F00);
    store(kIoDispcnt, DISPCNT, u16(value & 0xFFF7));
    // A background switched on shows only after a few lines; off is immediate.
    if (newlyOn) {
        layerEnableDelay = 4;
        activeLayers = u16((value & ~newlyOn) & userLayerMask);
    } else {
        activeLayers = u16(value & userLayerMask);
    }
    windowsActive = (activeLayers & 0x6000) != 0;
    if (blankReleased && !(DISPSTAT & 1)) {
        store(kIoDispstat, DISPSTAT, u16(DISPSTAT & ~3));
        lcdEventTicks = kHDrawTicks;
        gbaCompareVcount();
    }
    gbaSelectLineRenderer();
    if (layersChanged) {
        for (int bg = 0; bg < 4; bg++)
            if (!(activeLayers & (0x100 << bg))) {
                for (u32& px : bgLineBuffers[bg])
                    px = kTransparentPixel;
                bgLineOpaque &= u8(~(1 << bg));
            }
    }
}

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
        store(offset, *r[index], u16(value & (wide ? 0xFFF : 0x7FF)));
        break;
    }
    case 4:
        *r[4] = channel == 3 ? value : u16(value & 0x3FFF);
        storeIo(offset, 0);
        break;
    default: {
        const u16 old = *r[5];
        store(offset, *r[5], u16(value & (channel == 3 ? 0xFFE0 : 0xF7E0)));
        if (!(old & 0x8000) && (value & 0x8000)) {
            dmaSource[channel] = u32(*r[1]) << 16 | *r[0];
            dmaDest[channel] = u32(*r[3]) << 16 | *r[2];
            gbaCheckDma(DMA_IMMEDIATE, 1 << channel);
        }
        break;
    }
    }
}

} // namespace

void buildWindow0Mask() {
    buildWindowMask(WIN0H, window0XMask);
}
void buildWindow1Mask() {
    buildWindowMask(WIN1H, window1XMask);
}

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
    bgLineOpaque = 0;
}

void gbaWriteIoRegister(u32 offset, u16 value) {
    switch (offset) {
    case 0x000: writeDisplayControl(value); break;
    case 0x004: store(offset, DISPSTAT, u16((value & 0xFF38) | (DISPSTAT & 7))); break;
    case 0x006: break; // VCOUNT is read-only
    case 0x008: store(offset, BG0CNT, u16(value & 0xDFCF)); break;
    case 0x00A: store(offset, BG1CNT, u16(value & 0xDFCF)); break;
    case 0x00C: store(offset, BG2CNT, u16(value & 0xFFCF)); break;
    case 0x00E: store(offset, BG3CNT, u16(value & 0xFFCF)); break;
    case 0x010: store(offset, BG0HOFS, u16(value & 0x1FF)); break;
    case 0x012: store(offset, BG0VOFS, u16(value & 0x1FF)); break;
    case 0x014: store(offset, BG1HOFS, u16(value & 0x1FF)); break;
    case 0x016: store(offset, BG1VOFS, u16(value & 0x1FF)); break;
    case 0x018: store(offset, BG2HOFS, u16(value & 0x1FF)); break;
    case 0x01A: store(offset, BG2VOFS, u16(value & 0x1FF)); break;
    case 0x01C: store(offset, BG3HOFS, u16(value & 0x1FF)); break;
    case 0x01E: store(offset, BG3VOFS, u16(value & 0x1FF)); break;
    case 0x020: store(offset, BG2PA, value); break;
    case 0x022: store(offset, BG2PB, value); break;
    case 0x024: store(offset, BG2PC, value); break;
    case 0x026: store(offset, BG2PD, value); break;
    case 0x028:
        store(offset, BG2X_L, value);
        bg2RefChanged |= 1;
        break;
    case 0x02A:
        store(offset, BG2X_H, u16(value & 0xFFF));
        bg2RefChanged |= 1;
        break;
    case 0x02C:
        store(offset, BG2Y_L, value);
        bg2RefChanged |= 2;
        break;
    case 0x02E:
        store(offset, BG2Y_H, u16(value & 0xFFF));
        bg2RefChanged |= 2;
        break;
    case 0x030: store(offset, BG3PA, value); break;
    case 0x032: store(offset, BG3PB, value); break;
    case 0x034: store(offset, BG3PC, value); break;
    case 0x036: store(offset, BG3PD, value); break;
    case 0x038:
        store(offset, BG3X_L, value);
        bg3RefChanged |= 1;
        break;
    case 0x03A:
        store(offset, BG3X_H, u16(value & 0xFFF));
        bg3RefChanged |= 1;
        break;
    case 0x03C:
        store(offset, BG3Y_L, value);
        bg3RefChanged |= 2;
        break;
    case 0x03E:
        store(offset, BG3Y_H, u16(value & 0xFFF));
        bg3RefChanged |= 2;
        break;
    case 0x040:
        store(offset, WIN0H, value);
        buildWindow0Mask();
        break;
    case 0x042:
        store(offset, WIN1H, value);
        buildWindow1Mask();
        break;
    case 0x044: store(offset, WIN0V, value); break;
    case 0x046: store(offset, WIN1V, value); break;
    case 0x048: store(offset, WININ, u16(value & 0x3F3F)); break;
    case 0x04A: store(offset, WINOUT, u16(value & 0x3F3F)); break;
    case 0x04C: store(offset, MOSAIC, value); break;
    case 0x050:
        store(offset, BLDMOD, u16(value & 0x3FFF));
        blendEffectsActive = (BLDMOD & 0xC0) != 0;
        gbaSelectLineRenderer();
        break;
    case 0x052: store(offset, COLEV, u16(value & 0x1F1F)); break;
    case 0x054: store(offset, COLEY, u16(value & 0x1F)); break;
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
    case 0x084:
        gbaWriteSoundRegister(offset, u8(value));
        gbaWriteSoundRegister(offset + 1, u8(value >> 8));
        break;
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
    case 0x0A6: gbaWriteSoundHalf(offset, value); break;
    case 0x100:
    case 0x104:
    case 0x108:
    case 0x10C: gbaTimers[(offset - 0x100) >> 2].reload = value; break;
    case 0x102:
    case 0x106:
    case 0x10A:
    case 0x10E: {
        const int t = int(offset - 0x102) >> 2;
        timerPendingControl[t] = value;
        timerRescanPending |= u8(1 << t);
        nextEventTicks = elapsedTicks;
        break;
    }
    case 0x128: writeSerialControl(value); break;
    case 0x130: store(offset, P1, u16(P1 | (value & 0x3FF))); break;
    case 0x132: storeIo(offset, u16(value & 0xC3FF)); break;
    case 0x200:
        store(offset, IE, u16(value & 0x3FFF));
        checkInterruptAfterEnableWrite();
        break;
    case 0x202: store(offset, IF, u16(IF & ~value)); break;
    case 0x204:
        storeIo(offset, u16(value & 0x7FFF));
        gbaWriteWaitControl(value);
        break;
    case 0x208:
        store(offset, IME, u16(value & 1));
        checkInterruptAfterEnableWrite();
        break;
    case 0x300: storeIo(offset, u16(value & 0xFFFE)); break;
    default:
        if (offset >= 0xB0 && offset <= 0xDE)
            writeDmaRegister(offset, value);
        else
            storeIo(offset, value);
        break;
    }
}
