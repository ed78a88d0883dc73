// The GBA memory map and bus.

#include "gba/memory_bus.h"

#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/cpu/cpu_state.h"
#include "gba/debug_print.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/sound_channels.h"
#include "gba/timers.h"
#include "gba/video_line.h"
#include "services/memory_hooks.h"
#include "services/system.h"

// Turns guest addresses into host memory by their top byte, along two paths. The gbaRead and
// gbaWrite functions switch on that byte, mirror each block with a mask and carry the side
// effects: timer catch-up, save chips, I/O handlers, dirty marks. Instruction fetches go through
// pageMap and the fetch window cut from it, which touch no device state. The paths meet in the
// open-bus helpers, which answer unmapped bus reads with the code pageMap shows at r15. The blocks
// must be allocated before gbaBuildPageMap, since it copies their pointers.
u8* biosBuffer = nullptr; // not saved: loaded from the BIOS choice
u8* wramBuffer = nullptr; // saved in states
u8* iramBuffer = nullptr; // saved in states
u8* ioBuffer = nullptr;   // saved in states
u8* pramBuffer = nullptr; // saved in states
u8* vramBuffer = nullptr; // saved in states
u8* oamBuffer = nullptr;  // saved in states
u8* romBuffer = nullptr;  // not saved: the loaded image

PageMapEntry pageMap[256] = {};       // not saved: rebuilt by gbaReset
u32 fetchWindowStart = 0;             // not saved: derived from pageMap
u32 fetchWindowSize = 0;              // not saved: derived from pageMap
const u8* fetchWindowHost = nullptr;  // not saved: derived from pageMap
FetchWindow windowByPage[256] = {};   // not saved: derived from pageMap
u32 protectedBiosOpcode = 0xE129F000; // not saved: reset value, and set on IRQ entry
u32 dmaLastValue = 0;                 // not saved: open-bus detail of the last DMA

namespace {

// Unmapped pages of the fast path read this zero word.
u8 placeholderWord[4] = {};

// Zero bits is handled apart because a shift of a u32 by 32 is undefined. Rotating 0x11223344 by 8
// gives 0x44112233.
u32 rotateRight(u32 v, u32 bits) {
    return bits ? (v >> bits) | (v << (32 - bits)) : v;
}

u32 pc() {
    return armRegisterFile[15];
}

// All of page 0 counts as inside, including addresses past the 16 KB of the BIOS itself.
bool runningOutsideBios() {
    return pc() >= 0x01000000;
}

// What an unmapped read sees: the last DMA value during owed DMA time, otherwise the
// prefetched code at r15.
u32 openBusWord(u32 address) {
    if (dmaOpenBusActive) return rotateRight(dmaLastValue, (address & 3) * 8);
    u32 v;
    // The code is read through pageMap and not through gbaReadWord: with r15 itself on an unmapped
    // page, the bus function would come back here without end.
    if (inArmState) {
        v = pageMapReadWord(pc());
    } else {
        const u32 h = pageMapReadHalf(pc());
        // Thumb code is fetched by halfwords, so the one opcode fills both halves: 0x4770 reads as
        // 0x47704770.
        v = h << 16 | h;
    }
    return rotateRight(v, (address & 3) * 8);
}

u32 openBusHalf(u32 address) {
    if (dmaOpenBusActive) return rotateRight(dmaLastValue & 0xFFFF, (address & 1) * 8);
    // An ARM opcode has two halves and address bit 1 picks one; in Thumb state the same halfword
    // answers for both.
    const u32 h = inArmState ? pageMapReadHalf(pc() + (address & 2)) : pageMapReadHalf(pc());
    return rotateRight(h, (address & 1) * 8);
}

u8 openBusByte(u32 address) {
    if (dmaOpenBusActive) return u8(dmaLastValue);
    return pageMapReadByte(pc() + (inArmState ? (address & 3) : (address & 1)));
}

// Video RAM offset for an access of the given alignment mask; false when the access
// falls in the hole of the bitmap modes.
bool vramOffset(u32 address, u32 alignMask, u32& offset) {
    // The 128 KB mirror comes first, so each later test works on an offset below 0x20000.
    offset = address & 0x1FFFF & alignMask;
    if (offset >= 0x18000) {
        // In modes 3 and up, 0x18000 to 0x1BFFF is the hole: callers read 0 there and drop writes.
        // The offset is left unfolded then and must not be used.
        if ((DISPCNT & 7) > 2 && offset < 0x1C000) return false;
        // Clearing bit 15 lays the last 32 KB over the 32 KB before it: 0x06018004 becomes offset
        // 0x10004.
        offset &= 0x17FFF;
    }
    return true;
}

bool ioReadable(u32 offset) {
    return readableIoMap[offset] != 0;
}

// The bounds are inclusive, and callers lower the first one by the access width less one:
// 0x4000130 for bytes, 0x400012F for halfwords, 0x400012D for words. They call this after the
// open-bus test, so a refused read leaves frameLagged alone.
void noteKeyRead(u32 address, u32 low, u32 high) {
    if (address >= low && address <= high) frameLagged = 0;
}

// SRAM and flash share readFlashByte and take precedence over the tilt sensor. Only byte reads
// come this way; halfword and word reads of the page do not see the sensor.
u8 readSaveAreaByte(u32 address) {
    if (sramEnabled || flashEnabled) return readFlashByte(address);
    if (tiltSensorEnabled) {
        // The mask keeps bits 15 and 11 to 8, so the low byte of the address does not matter:
        // 0x0E008200 and 0x0E0082FF both give the low byte of tiltX.
        switch (address & 0x8F00) {
        case 0x8200: return u8(tiltX);
        // Bit 7 of this byte always reads as set: a tiltX of 0x3A0 gives 0xA0 from the port below
        // and 0x83 here.
        case 0x8300: return u8((tiltX | 0x8000) >> 8);
        case 0x8400: return u8(tiltY);
        case 0x8500: return u8(tiltY >> 8);
        default: break;
        }
    }
    return openBusByte(address);
}

// Any value halts, but only exactly 0x80 also sets cpuStopped. Pulling nextEventTicks back to the
// present leaves no ticks before the next event is due.
void haltProcessor(u8 value) {
    cpuHalted = 1;
    cpuSliceExit = 1;
    cpuHaltKind = -1;
    if (value == 0x80) cpuStopped = 1;
    nextEventTicks = elapsedTicks;
}

// These offsets take a byte write as it is. Others, such as 0x82, are merged into a halfword by
// gbaWriteByte first.
bool isByteSoundRegister(u32 offset) {
    return (offset >= 0x60 && offset <= 0x65) || offset == 0x68 || offset == 0x69 ||
           offset == 0x6C || offset == 0x6D || (offset >= 0x70 && offset <= 0x75) ||
           offset == 0x78 || offset == 0x79 || offset == 0x7C || offset == 0x7D || offset == 0x80 ||
           offset == 0x81 || offset == 0x84 || offset == 0x85 || (offset >= 0x90 && offset <= 0x9F);
}

} // namespace

void gbaClearPageMap() {
    // Mask 0 sends every address to offset 0, and a word read then takes four bytes from there,
    // which is why the placeholder is four bytes long.
    for (PageMapEntry& e : pageMap)
        e = {placeholderWord, 0};
    // Size 0 makes every offset fail the window test. The remembered windows must go as well, or
    // gbaFetchWindowMove would bring back a host pointer into an old block.
    fetchWindowSize = 0;
    for (FetchWindow& w : windowByPage)
        w.size = 0;
}

// Must run again whenever a block is reallocated, as the entries hold copies of the pointers. Each
// mask is a block size less one, which gives the mirroring and requires sizes that are powers of
// two.
void gbaBuildPageMap() {
    gbaClearPageMap();
    pageMap[0x00] = {biosBuffer, 0x3FFF};
    pageMap[0x02] = {wramBuffer, 0x3FFFF};
    pageMap[0x03] = {iramBuffer, 0x7FFF};
    // Reads through this entry give the stored register bytes, with no timer catch-up and no check
    // of readableIoMap.
    pageMap[0x04] = {ioBuffer, 0x3FF};
    pageMap[0x05] = {pramBuffer, 0x3FF};
    pageMap[0x06] = {vramBuffer, 0x1FFFF};
    pageMap[0x07] = {oamBuffer, 0x3FF};
    // The 32 MB mask lets page 0x09 show the second half of the image: 0x09000000 maps to offset
    // 0x1000000.
    pageMap[0x08] = pageMap[0x09] = pageMap[0x0A] = pageMap[0x0C] = {romBuffer, 0x1FFFFFF};
    pageMap[0x0E] = {flashBuffer, 0xFFFF};
    fetchWindowSize = 0;
    for (FetchWindow& w : windowByPage)
        w.size = 0;
}

// An out-of-line copy of gbaFetchWindowMove, so the inlined opcode fetches carry just a call on
// their rare path.
void gbaFetchWindowMiss(u32 address) {
    gbaFetchWindowMove(address);
}

void gbaFetchWindowBuild(u32 address) {
    FetchWindow& known = windowByPage[address >> 24];
    const PageMapEntry& e = pageMap[address >> 24];
    // The remembered entry needs no change here, since clearing the map already gave it size 0.
    // Fetches from such a page miss each time and read through pageMap.
    if (e.mask < 3) {
        // The placeholder page: every address reads the same word.
        fetchWindowSize = 0;
        return;
    }
    // One mirror of the block, cut to the page (the cartridge's 32 MB spans two pages).
    const u32 pageStart = address & 0xFF000000u;
    // For IWRAM at 0x03008010 the mirror starts at 0x03008000 and the window is 0x8000 bytes from
    // the block's first byte. For ROM at 0x09000100 the mirror starts at 0x08000000, so the start
    // moves up to 0x09000000, the size is cut to 0x1000000 and the host pointer lies 0x1000000
    // into the image.
    const u32 mirrorStart = address & ~e.mask;
    const u32 start = mirrorStart > pageStart ? mirrorStart : pageStart;
    const u32 mirrorSize = e.mask + 1;
    const u32 pageLeft = 0x1000000u - (start - pageStart);
    fetchWindowStart = start;
    fetchWindowSize = mirrorSize < pageLeft ? mirrorSize : pageLeft;
    fetchWindowHost = e.base + (start & e.mask);
    // One window is kept per page, so code that moves to another mirror of the same block replaces
    // it.
    known = {fetchWindowStart, fetchWindowSize, fetchWindowHost};
}

// ---- Reads ---------------------------------------------------------------------------

u32 gbaReadWord(u32 address) {
    u32 value;
    switch (address >> 24) {
    case 0x00:
        if (runningOutsideBios()) {
            // The open-bus helpers rotate their own result, so these paths return at once and skip
            // the rotation at the end.
            if (address >= 0x4000) return openBusWord(address);
            // Every BIOS address gives this same opcode; only the low address bits matter, through
            // the final rotation.
            value = protectedBiosOpcode;
        } else {
            value = readLe32(biosBuffer + (address & 0x3FFC));
        }
        break;
    case 0x02: value = readLe32(wramBuffer + (address & 0x3FFFC)); break;
    case 0x03: value = readLe32(iramBuffer + (address & 0x7FFC)); break;
    case 0x04: {
        const u32 offset = address & 0x3FC;
        if (address >= 0x4000400 || !ioReadable(offset)) return openBusWord(address);
        noteKeyRead(address, 0x400012D, 0x4000131);
        // Brings the stored counters up to date before they are read; otherwise the read would see
        // the count of the last update.
        if (isTimerCounterOffset(offset)) gbaCatchUpTimers();
        value = readLe16(ioBuffer + offset);
        // An unreadable upper half reads as zero, whereas an unreadable lower half makes the whole
        // word open bus.
        if (ioReadable(offset + 2)) value |= u32(readLe16(ioBuffer + offset + 2)) << 16;
        break;
    }
    case 0x05: value = readLe32(pramBuffer + (address & 0x3FC)); break;
    case 0x06: {
        u32 offset;
        // Video RAM is never rotated.
        return vramOffset(address, ~3u, offset) ? readLe32(vramBuffer + offset) : 0;
    }
    case 0x07: value = readLe32(oamBuffer + (address & 0x3FC)); break;
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C: value = readLe32(romBuffer + (address & 0x1FFFFFC)); break;
    case 0x0D: return eepromEnabled ? u32(eepromReadBit(address)) : openBusWord(address);
    // The full address goes to the save chip and its answer is not rotated, so a wide read gets
    // just what readFlashByte gives for that address.
    case 0x0E: return (sramEnabled || flashEnabled) ? readFlashByte(address) : openBusWord(address);
    default: return openBusWord(address);
    }
    // A misaligned read takes the aligned word and turns the addressed byte to the bottom: bytes
    // 11 22 33 44 read at offset 1 give 0x11443322.
    return rotateRight(value, (address & 3) * 8);
}

u32 gbaReadHalf(u32 address) {
    u32 value;
    switch (address >> 24) {
    case 0x00:
        if (runningOutsideBios()) {
            if (address >= 0x4000) return openBusHalf(address);
            // Address bit 1 picks the half: 0xE129F000 gives 0xF000 at address 0 and 0xE129 at
            // address 2.
            value = (protectedBiosOpcode >> ((address & 2) * 8)) & 0xFFFF;
        } else {
            value = readLe16(biosBuffer + (address & 0x3FFE));
        }
        break;
    case 0x02: value = readLe16(wramBuffer + (address & 0x3FFFE)); break;
    case 0x03: value = readLe16(iramBuffer + (address & 0x7FFE)); break;
    case 0x04: {
        const u32 offset = address & 0x3FE;
        if (address >= 0x4000400 || !ioReadable(offset)) return openBusHalf(address);
        noteKeyRead(address, 0x400012F, 0x4000131);
        if (offset >= 0x100 && offset <= 0x10C && (offset & 3) == 0) {
            const int t = int(offset - 0x100) >> 2;
            // A running timer's count is worked out live, without catching up the others. Bit 2 of
            // the control halfword makes a timer count the overflows of the one before, so its
            // stored value is used; timer 0 has none before it and ignores the bit. Offset 0x104
            // is timer 1, with its control at 0x106.
            value = (gbaTimers[t].running && (t == 0 || !(readLe16(ioBuffer + offset + 2) & 4)))
                        ? gbaLiveTimerValue(t)
                        : readLe16(ioBuffer + offset);
        } else {
            value = readLe16(ioBuffer + offset);
        }
        break;
    }
    case 0x05: value = readLe16(pramBuffer + (address & 0x3FE)); break;
    case 0x06: {
        u32 offset;
        return vramOffset(address, ~1u, offset) ? readLe16(vramBuffer + offset) : 0;
    }
    case 0x07: value = readLe16(oamBuffer + (address & 0x3FE)); break;
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
        // Exact addresses only: the mirrors at 0x0A and 0x0C, and word or byte reads, give the ROM
        // bytes.
        if (address == 0x80000C4 || address == 0x80000C6 || address == 0x80000C8)
            value = readCartClockPort(address);
        else
            value = readLe16(romBuffer + (address & 0x1FFFFFE));
        break;
    case 0x0D: return eepromEnabled ? u32(eepromReadBit(address)) : openBusHalf(address);
    case 0x0E: return (sramEnabled || flashEnabled) ? readFlashByte(address) : openBusHalf(address);
    default: return openBusHalf(address);
    }
    // The rotation is over 32 bits, hence the u32 result: 0x2211 read at an odd address gives
    // 0x11000022.
    return rotateRight(value, (address & 1) * 8);
}

s16 gbaReadHalfSigned(u32 address) {
    const u32 v = gbaReadHalf(address);
    // After the rotation in gbaReadHalf the low byte is the addressed one, and it alone is
    // sign-extended: 0x80FF read at the odd address gives -128.
    if (address & 1) return s16(s8(v & 0xFF));
    return s16(v);
}

u8 gbaReadByte(u32 address) {
    switch (address >> 24) {
    case 0x00:
        if (runningOutsideBios()) {
            if (address >= 0x4000) return openBusByte(address);
            return u8(protectedBiosOpcode >> ((address & 3) * 8));
        }
        return biosBuffer[address & 0x3FFF];
    case 0x02: return wramBuffer[address & 0x3FFFF];
    case 0x03: return iramBuffer[address & 0x7FFF];
    case 0x04: {
        const u32 offset = address & 0x3FF;
        if (address >= 0x4000400 || !ioReadable(offset)) return openBusByte(address);
        noteKeyRead(address, 0x4000130, 0x4000131);
        if (isTimerCounterOffset(offset)) gbaCatchUpTimers();
        return ioBuffer[offset];
    }
    case 0x05: return pramBuffer[address & 0x3FF];
    case 0x06: {
        u32 offset;
        return vramOffset(address, ~0u, offset) ? vramBuffer[offset] : 0;
    }
    case 0x07: return oamBuffer[address & 0x3FF];
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C: return romBuffer[address & 0x1FFFFFF];
    case 0x0D: return eepromEnabled ? u8(eepromReadBit(address)) : openBusByte(address);
    case 0x0E: return readSaveAreaByte(address);
    default: return openBusByte(address);
    }
}

// ---- Writes --------------------------------------------------------------------------

void gbaWriteWord(u32 address, u32 value) {
    switch (address >> 24) {
    case 0x02:
        markWramStore(address);
        writeLe32(wramBuffer + (address & 0x3FFFC), value);
        break;
    case 0x03:
        markIramStore(address);
        writeLe32(iramBuffer + (address & 0x7FFC), value);
        break;
    case 0x04:
        if (address < 0x4000400) gbaWriteIoWord(address & 0x3FC, value);
        break;
    case 0x05:
        videoMemoryWritten |= kPramWritten;
        writeLe32(pramBuffer + (address & 0x3FC), value);
        break;
    case 0x06: {
        u32 offset;
        if (vramOffset(address, ~3u, offset)) {
            // The mark takes the folded offset, so a store through a mirror marks the memory it
            // really changes.
            gbaMarkVramStore(offset);
            writeLe32(vramBuffer + offset, value);
        }
        break;
    }
    case 0x07:
        videoMemoryWritten |= kOamWritten;
        writeLe32(oamBuffer + (address & 0x3FC), value);
        break;
    case 0x0D:
        // EEPROM bits are accepted only while dmaUnitCount is nonzero; other stores to the page
        // are dropped.
        if (eepromEnabled && dmaUnitCount) eepromWriteBit(address, u8(value));
        break;
    case 0x0E:
        // Once eepromSeen is set, stores here need SRAM or flash to be enabled. Whatever the store
        // width, only the low byte of the value is passed on.
        if (!eepromSeen || sramEnabled || flashEnabled) saveWriteHandler(address, u8(value));
        break;
    default: break;
    }
}

void gbaWriteHalf(u32 address, u16 value) {
    switch (address >> 24) {
    case 0x02:
        markWramStore(address);
        writeLe16(wramBuffer + (address & 0x3FFFE), value);
        break;
    case 0x03:
        markIramStore(address);
        writeLe16(iramBuffer + (address & 0x7FFE), value);
        break;
    case 0x04:
        if (address < 0x4000400) gbaWriteIoRegister(address & 0x3FE, value);
        break;
    case 0x05:
        videoMemoryWritten |= kPramWritten;
        writeLe16(pramBuffer + (address & 0x3FE), value);
        break;
    case 0x06: {
        u32 offset;
        if (vramOffset(address, ~1u, offset)) {
            gbaMarkVramStore(offset);
            writeLe16(vramBuffer + offset, value);
        }
        break;
    }
    case 0x07:
        videoMemoryWritten |= kOamWritten;
        writeLe16(oamBuffer + (address & 0x3FE), value);
        break;
    case 0x08:
    case 0x09:
        if (address == 0x80000C4 || address == 0x80000C6 || address == 0x80000C8) {
            writeCartClockPort(address, value);
        } else {
            // Only halfword stores reach this hook; word and byte stores to the cartridge are
            // ignored.
            cartridgePrintWriteHook(address, value);
        }
        break;
    case 0x0D:
        if (eepromEnabled && dmaUnitCount) eepromWriteBit(address, u8(value));
        break;
    case 0x0E:
        if (!eepromSeen || sramEnabled || flashEnabled) saveWriteHandler(address, u8(value));
        break;
    default: break;
    }
}

void gbaWriteByte(u32 address, u8 value) {
    switch (address >> 24) {
    case 0x02:
        markWramStore(address);
        wramBuffer[address & 0x3FFFF] = value;
        break;
    case 0x03:
        markIramStore(address);
        iramBuffer[address & 0x7FFF] = value;
        break;
    case 0x04: {
        if (address >= 0x4000400) break;
        const u32 offset = address & 0x3FF;
        // Tested before the merge below, which would hand the neighbouring byte to the register
        // handler as if it had been written too.
        if (isByteSoundRegister(offset)) {
            gbaWriteSoundRegister(offset, value);
        } else if (offset == 0x301) {
            haltProcessor(value);
        } else {
            // The other byte comes from the stored register: writing 0x12 to an odd offset over
            // 0x3456 stores 0x1256, to an even one 0x3412.
            u16 half = readLe16(ioBuffer + (offset & 0x3FE));
            half = (offset & 1) ? u16((half & 0x00FF) | value << 8) : u16((half & 0xFF00) | value);
            gbaWriteIoRegister(offset & 0x3FE, half);
        }
        break;
    }
    case 0x05:
        videoMemoryWritten |= kPramWritten;
        // The byte lands in both halves of the aligned halfword: 0x1F written to 0x05000003 stores
        // 0x1F1F at offset 2. Object memory has no case here, so byte stores to it are dropped.
        writeLe16(pramBuffer + (address & 0x3FE), u16(value << 8 | value));
        break;
    case 0x06: {
        u32 offset;
        if (!vramOffset(address, ~1u, offset)) break;
        // Byte writes reach only background video RAM.
        const u32 limit = (DISPCNT & 7) > 2 ? 0x14000 : 0x10000;
        // The offset is already folded, so a mirror cannot get past the limit: 0x06018000 becomes
        // 0x10000 and is dropped in modes 0 to 2.
        if (offset < limit) {
            gbaMarkVramStore(offset);
            writeLe16(vramBuffer + offset, u16(value << 8 | value));
        }
        break;
    }
    case 0x0D:
        if (eepromEnabled && dmaUnitCount) eepromWriteBit(address, value);
        break;
    case 0x0E:
        // Byte stores also need a save type other than SAVE_NONE, a condition the wider stores do
        // not have.
        if (detectedSaveType != SAVE_NONE && (sramEnabled || flashEnabled || !eepromSeen))
            saveWriteHandler(address, value);
        break;
    default: break;
    }
}

// ---- Hooked variants -----------------------------------------------------------------

u8 gbaReadByteHooked(u32 address) {
    const u8 v = gbaReadByte(address);
    checkMemoryHook(address, 1, MEMHOOK_READ);
    return v;
}
u32 gbaReadHalfHooked(u32 address) {
    const u32 v = gbaReadHalf(address);
    checkMemoryHook(address, 2, MEMHOOK_READ);
    return v;
}
s16 gbaReadHalfSignedHooked(u32 address) {
    const s16 v = gbaReadHalfSigned(address);
    checkMemoryHook(address, 2, MEMHOOK_READ);
    return v;
}
u32 gbaReadWordHooked(u32 address) {
    const u32 v = gbaReadWord(address);
    checkMemoryHook(address, 4, MEMHOOK_READ);
    return v;
}
// The store comes first, so the hook finds memory already changed. The address is reported as
// given, with its low bits, even where the store drops them.
void gbaWriteByteHooked(u32 address, u8 value) {
    gbaWriteByte(address, value);
    checkMemoryHook(address, 1, MEMHOOK_WRITE);
}
void gbaWriteHalfHooked(u32 address, u16 value) {
    gbaWriteHalf(address, value);
    checkMemoryHook(address, 2, MEMHOOK_WRITE);
}
void gbaWriteWordHooked(u32 address, u32 value) {
    gbaWriteWord(address, value);
    checkMemoryHook(address, 4, MEMHOOK_WRITE);
}
