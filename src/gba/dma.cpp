// The four DMA channels: their triggers and transfers.

#include "gba/dma.h"

#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "services/memory_hooks.h"

u32 dmaSource[4] = {}; // saved in states
u32 dmaDest[4] = {};   // saved in states
int dmaUnitCount = 0;  // not saved: non-zero only inside a transfer

namespace {

u16* const kDmaControl[4] = {&DM0CNT_H, &DM1CNT_H, &DM2CNT_H, &DM3CNT_H};
u16* const kDmaCount[4] = {&DM0CNT_L, &DM1CNT_L, &DM2CNT_L, &DM3CNT_L};
u16* const kDmaDestLow[4] = {&DM0DAD_L, &DM1DAD_L, &DM2DAD_L, &DM3DAD_L};
u16* const kDmaDestHigh[4] = {&DM0DAD_H, &DM1DAD_H, &DM2DAD_H, &DM3DAD_H};

int stepOf(int control) {
    switch (control) {
    case 1: return -4;
    case 2: return 0;
    default: return 4;
    }
}

u32 regionOf(u32 address) {
    return address >> 24 > 15 ? 15 : address >> 24;
}

} // namespace

void gbaRunDma(u32& source, u32& dest, int sourceStep, int destStep, int count, bool wide) {
    dmaUnitCount = count;
    const u32 sr = regionOf(source);
    const u32 dr = regionOf(dest);
    // Transfers from the BIOS area made outside the BIOS read nothing and write zeros.
    const bool fromBios = source < 0x02000000 && armRegisterFile[15] >= 0x01000000;
    int ticks;
    if (wide) {
        source &= ~3u;
        for (int i = 0; i < count; i++) {
            if (fromBios) {
                gbaWriteWord(dest, 0);
                checkMemoryHook(dest, 4, MEMHOOK_WRITE);
                dest += u32(destStep);
                continue;
            }
            const u32 v = gbaReadWord(source);
            checkMemoryHook(source, 4, MEMHOOK_READ);
            dmaLastValue = v;
            gbaWriteWord(dest, v);
            checkMemoryHook(dest, 4, MEMHOOK_WRITE);
            source += u32(sourceStep);
            dest += u32(destStep);
        }
        ticks = waitStatesNonSeq32[sr] + 6 +
                (count - 1) * (waitStatesSeq32[sr] + waitStatesSeq32[dr] + 2) + waitStatesSeq32[dr];
    } else {
        sourceStep >>= 1;
        destStep >>= 1;
        source &= ~1u;
        for (int i = 0; i < count; i++) {
            if (fromBios) {
                gbaWriteHalf(dest, 0);
                checkMemoryHook(dest, 2, MEMHOOK_WRITE);
                dest += u32(destStep);
                continue;
            }
            const u32 v = gbaReadHalf(source) & 0xFFFF;
            checkMemoryHook(source, 2, MEMHOOK_READ);
            dmaLastValue = v;
            gbaWriteHalf(dest, u16(v));
            checkMemoryHook(dest, 2, MEMHOOK_WRITE);
            dmaLastValue = v | v << 16;
            source += u32(sourceStep);
            dest += u32(destStep);
        }
        ticks = waitStatesNonSeq16[sr] + 6 +
                (count - 1) * (waitStatesSeq16[sr] + waitStatesSeq16[dr] + 2) + waitStatesSeq16[dr];
    }
    dmaUnitCount = 0;
    // Transfers that outrun the lines they run on (a capture of 0x10000 slow units on every
    // line) owe more than the frame loop can replay; past the cap the processor is stalled
    // just the same, and the count cannot overflow.
    dmaTicksOwed =
        ticks > kMaxDmaTicksOwed - dmaTicksOwed ? kMaxDmaTicksOwed : dmaTicksOwed + ticks;
}

void gbaCheckDma(int trigger, int channelMask) {
    for (int n = 0; n < 4; n++) {
        const u16 control = *kDmaControl[n];
        if (!(control & 0x8000) || !(channelMask & (1 << n)) || ((control >> 12) & 3) != trigger)
            continue;
        int sourceStep = stepOf((control >> 7) & 3);
        int destStep = stepOf((control >> 5) & 3);
        int count;
        bool wide;
        if ((n == 1 || n == 2) && trigger == DMA_SPECIAL) {
            // Sound FIFO refills: four words to a fixed destination, whatever is set.
            count = 4;
            wide = true;
            destStep = 0;
        } else {
            count = *kDmaCount[n];
            if (count == 0) count = n == 3 ? 0x10000 : 0x4000;
            wide = control & 0x400;
        }
        gbaRunDma(dmaSource[n], dmaDest[n], sourceStep, destStep, count, wide);
        if (n < 3) dmaOpenBusActive = 1;
        if (control & 0x4000) {
            IF |= u16(kIrqDma0 << n);
            writeLe16(ioBuffer + kIoIf, IF);
            nextEventTicks = elapsedTicks;
        }
        if (((control >> 5) & 3) == 3) dmaDest[n] = u32(*kDmaDestHigh[n]) << 16 | *kDmaDestLow[n];
        // Without repeat a channel makes one transfer, a video capture too (at the first
        // capture line after it was enabled); a repeating capture is stopped by the frame
        // loop after its last line.
        if (trigger == DMA_IMMEDIATE || !(control & 0x200)) {
            // The transfer may have rewritten its own control word: clear the enable bit
            // of what is there now.
            *kDmaControl[n] &= 0x7FFF;
            writeLe16(ioBuffer + ioDmaControl(n), *kDmaControl[n]);
        }
    }
}
