// The Game Boy memory map, bus and DMA.

#include "gb/gb_memory_bus.h"

#include <iterator>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_setup.h"
#include "services/cheats.h"
#include "services/memory_hooks.h"

// Routes each Game Boy bus access by the top four address bits: to the page map, the cartridge
// handlers, video RAM and OAM under LCD locks, or the I/O registers. Data reads and opcode fetches
// share one template body, while writes have their own switch and mark a page before storing
// through the map. OAM DMA and HDMA copy through the page map directly and do not consult those
// locks. The page map and handlers must be in place before the bus is used. The last functions tie
// mapped pages to the blocks that save states track.
u8* gbBusMemory = nullptr;                  // saved in states
u8* gbPageMap[16] = {};                     // not saved: rebuilt by the mappers' remap after a load
GbPageMarks gbPageMarks[16] = {};           // not saved: found again from the page map
u8 gbCheatMap[0x10000] = {};                // not saved: rebuilt from the cheat list
u8 gbCheatMapActive = 0;                    // not saved: rebuilt with gbCheatMap
GbWriteHandler gbRomWriteHandler = nullptr; // not saved: installed by the cartridge set-up
GbWriteHandler gbRamWriteHandler = nullptr; // not saved: installed by the cartridge set-up
GbReadHandler gbRamReadHandler = nullptr;   // not saved: installed by the cartridge set-up
u16 gbHdmaSource = 0x99D0;                  // saved in states
u16 gbHdmaDest = 0x99D0;                    // saved in states
int gbHdmaLength = 0;                       // saved in states
// Nonzero makes gbStepHdma move one 16-byte block per call; zero makes it move the whole length at
// once.
u8 gbHdmaActive = 0;                        // saved in states

namespace {

// The first line after the LCD is switched on, while its counter is still at its start:
// video RAM stays readable although the sides are already past OAM search.
bool firstLineAfterLcdOn(int counter) {
    return gbIoLy == 0 && !gbLcdDrawEnabled && (gbIoLcdc & 0x80) &&
           counter == gbLineTicks - gbMode2Ticks;
}

// Color hardware looks at the drawing side alone, while the other models lock as soon as either
// the drawing or the interrupt side is in mode 3. Each branch also passes its own line counter to
// the first-line exception.
bool vramReadLocked() {
    if (gbColorHardware()) {
        if (gbLcdDrawState != 3) return false;
        return !firstLineAfterLcdOn(gbLycTicks);
    }
    if (gbLcdDrawState != 3 && gbLcdIrqState != 3) return false;
    return !firstLineAfterLcdOn(gbLyTicks);
}

// Only the drawing side counts here, so on non-color hardware a read can be refused while a write
// at the same moment still lands.
bool vramWriteLocked() {
    if (gbLcdDrawState != 3) return false;
    return !(gbColorHardware() && firstLineAfterLcdOn(gbLycTicks));
}

bool oamWriteLocked() {
    if (gbColorHardware()) return gbLcdDrawState >= 2 || gbLcdIrqState >= 2;
    if (gbLcdDrawState == 3) return true;
    // During OAM search the lock holds only while the counter is at or below gbMode2Ticks; above
    // that a write still gets through.
    return gbLcdDrawState == 2 && !(gbLcdDrawTicks > gbMode2Ticks);
}

bool oamReadLocked(bool fetch) {
    const bool locked = gbLcdDrawState >= 2 || gbLcdIrqState >= 2;
    // Fetches, single speed and every model but kGbModelColor use the plain rule; the two
    // exceptions below are for double-speed data reads.
    if (fetch || !gbDoubleSpeed || gbModelBits != kGbModelColor) return locked;
    // The interrupt side reaching mode 2 ahead of the drawing side does not lock OAM yet.
    if (gbLcdDrawState < 2 && gbLcdIrqState == 2) return false;
    // At this one counter value OAM stays locked although the drawing side is already in mode 0.
    if (gbLcdDrawState == 0 &&
        gbLcdDrawTicks == gbMode0Ticks - gbMode3ExtraLog[kGbLineLogEntries - 1])
        return true;
    return locked;
}

u8 readUnusedArea(u16 address) {
    // The pattern flips every four addresses within a row of 16: 0xFEA0 gives 0x10E88, whose bit 2
    // is clear, so mono reads 0xFF; 0xFEA4 gives 0x10E8C, whose bit 2 is set, so mono reads 0x00.
    const bool k = ((((address >> 4) + address - 2) >> 2) & 1) != 0;
    switch (gbModelBits) {
    case kGbModelMono: return k ? 0x00 : 0xFF;
    case kGbModelSgb: return k ? 0xFF : 0x00;
    // The high nibble of the low address byte is repeated, so 0xFEA5 reads 0xAA.
    case kGbModelGba: return u8((address & 0xF0) | ((address >> 4) & 0x0F));
    default: return gbBusMemory[address];
    }
}

// The shared body of the processor's data read and its fetch.
template <bool Fetch> u8 readBus(u16 address) {
    // This test comes before the map, so a marked address skips the video RAM and OAM locks and
    // the cartridge RAM handler.
    if (gbCheatMapActive && gbCheatMap[address]) [[unlikely]]
        return gbReadCheatedByte(address);
    switch (address >> 12) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: return gbPageByte(address);
    case 0x8:
    case 0x9: return vramReadLocked() ? 0xFF : gbPageByte(address);
    case 0xA:
    case 0xB:
        // Data reads beyond the cartridge RAM end here, before the handler sees them: with a mask
        // of 0x7FF, 0xA800 reads 0xFF. Fetches are not limited this way.
        if (!Fetch && address > 0xA000 + gbCartRamMask) return 0xFF;
        return gbRamReadHandler ? gbRamReadHandler(address) : gbPageByte(address);
    case 0xC:
    case 0xD: return gbPageByte(address);
    case 0xE: return gbPageByte(u16(address - 0x2000)); // echo of work RAM
    default:
        if (address < 0xFE00) return gbPageByte(u16(address - 0x2000));
        if (address < 0xFEA0) return oamReadLocked(Fetch) ? 0xFF : gbBusMemory[address];
        if (address < 0xFF00) return readUnusedArea(address);
        if constexpr (Fetch) {
            switch (address) {
            case kGbIoP1:
            case kGbIoSb: return gbBusMemory[address]; // no joypad scan from a fetch
            case 0xFF03:
            case 0xFF08:
            case 0xFF09:
            case 0xFF0A:
            case 0xFF0B:
            case 0xFF0C:
            case 0xFF0D:
            case 0xFF0E:
            case 0xFF4C: return 0xFF;
            default: break;
            }
        }
        return gbReadIoRegister(address);
    }
}

} // namespace

u8 gbReadBusByte(u16 address) {
    return readBus<false>(address);
}

u8 gbFetchBusByte(u16 address) {
    return readBus<true>(address);
}

u8 gbReadByteHooked(u16 address) {
    const u8 value = gbReadByte(address);
    // The hook runs after the value is taken, so nothing it changes affects this read.
    checkMemoryHook(address, 1, MEMHOOK_READ);
    return value;
}

u8 gbPeekByte(u16 address) {
    if (!gbBusMemory) return 0xFF;
    // Register reads with side effects (the joypad scan) read their stored byte instead.
    if (address >= 0xFF00 && address < 0xFF80) return gbBusMemory[address];
    if (address == 0xFFFF) return gbIoIe;
    // The fetch variant leaves the joypad alone, but the LCD locks still apply: a peek at locked
    // video RAM or OAM returns 0xFF.
    return readBus<true>(address);
}

void gbWriteBusByte(u16 address, u8 value) {
    switch (address >> 12) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
        // ROM is never stored to; the write only drives the mapper, and without a handler it is
        // dropped.
        if (gbRomWriteHandler) gbRomWriteHandler(address, value);
        return;
    case 0x8:
    case 0x9:
        if (!vramWriteLocked()) {
            gbMarkPageWrite(address);
            gbPageMap[address >> 12][address & 0xFFF] = value;
        }
        return;
    case 0xA:
    case 0xB:
        // Unlike a read, a write without a handler does not fall back to the page map; it is
        // discarded.
        if (gbRamWriteHandler) gbRamWriteHandler(address, value);
        return;
    case 0xC:
    case 0xD:
        gbMarkPageWrite(address);
        gbPageMap[address >> 12][address & 0xFFF] = value;
        return;
    case 0xE:
        // The echo address is moved down first so that the mark and the store both hit the work
        // RAM page: 0xE123 becomes 0xC123.
        address = u16(address - 0x2000);
        gbMarkPageWrite(address);
        gbPageMap[address >> 12][address & 0xFFF] = value;
        return;
    default:
        if (address < 0xFE00) {
            address = u16(address - 0x2000);
            gbMarkPageWrite(address);
            gbPageMap[address >> 12][address & 0xFFF] = value;
        } else if (address < 0xFEA0) {
            if (!oamWriteLocked()) gbBusMemory[address] = value;
        } else if (address < 0xFF00) {
            gbBusMemory[address] = value;
        } else {
            gbWriteIoRegister(address, value);
        }
        return;
    }
}

void gbWriteByteHooked(u16 address, u8 value) {
    gbWriteByte(address, value);
    checkMemoryHook(address, 1, MEMHOOK_WRITE);
}

u8 gbReadCheatedByte(u16 address) {
    u8 value;
    // Only Game Genie codes replace a byte at read time; any other marked address falls through to
    // the mapped byte.
    if (cheatsEnabled && findGameGenieByte(address, value)) return value;
    if (address >= 0xE000 && address < 0xFE00) address = u16(address - 0x2000);
    return gbPageByte(address);
}

void gbRunOamDma(u16 source) {
    if (source >= 0xE000) {
        for (int i = 0; i < 0xA0; i++)
            gbBusMemory[0xFE00 + i] = 0xFF;
        return;
    }
    for (int i = 0; i < 0xA0; i++) {
        const u16 from = u16(source + i);
        gbBusMemory[0xFE00 + i] =
            gbCheatMapActive && gbCheatMap[from] ? gbReadCheatedByte(from) : gbPageByte(from);
    }
}

void gbCopyBlock(u16 dest, u16 source, int count) {
    for (int i = 0; i < count; i++) {
        u8 value;
        // Tested per byte because a long copy can run into video RAM or past 0xFDFF midway; those
        // sources give 0xFF.
        if ((source >= 0x8000 && source < 0xA000) || source >= 0xFE00)
            value = 0xFF;
        else if (gbCheatMapActive && gbCheatMap[source])
            value = gbReadCheatedByte(source);
        else
            value = gbPageByte(source);
        gbMarkPageWrite(dest);
        gbPageMap[dest >> 12][dest & 0xFFF] = value;
        dest++;
        source++;
    }
}

void gbStepHdma() {
    // The low seven bits hold the number of 16-byte blocks minus one, so 0x03 means 64 bytes.
    gbHdmaLength = ((gbIoHdma5 & 0x7F) + 1) * 16;
    int n = gbHdmaActive ? 16 : gbHdmaLength;
    // A destination running to the top of the address space is cut short, and setting bit 7 ends
    // the transfer below.
    if (gbHdmaDest + n > 0xFFFF) {
        n = 0x10000 - gbHdmaDest;
        gbIoHdma5 |= 0x80;
    }
    // The destination never leaves video RAM: a transfer reaching its end stops there
    // instead of writing into the pages that follow.
    const int vramOffset = gbHdmaDest & 0x1FFF;
    // With offset 0x1FF0 and 64 bytes to move, only 16 are copied.
    if (vramOffset + n > 0x2000) {
        n = 0x2000 - vramOffset;
        gbIoHdma5 |= 0x80;
    }
    gbCopyBlock(u16(vramOffset | 0x8000), gbHdmaSource, n);
    gbHdmaDest = u16(gbHdmaDest + n);
    gbHdmaSource = u16(gbHdmaSource + n);
    gbHdmaLength -= n;
    // With the LCD off nothing is left pending, so the next step writes 0xFF to the length
    // register and the transfer ends.
    if (!(gbIoLcdc & 0x80)) gbHdmaLength = 0;

    gbIoHdma1 = u8(gbHdmaSource >> 8);
    gbIoHdma2 = u8(gbHdmaSource & 0xF0);
    gbIoHdma3 = u8((gbHdmaDest >> 8) & 0x1F);
    gbIoHdma4 = u8(gbHdmaDest & 0xF0);
    // The registers live both in variables and in bus memory, and gbPeekByte reads the latter, so
    // the two copies must be updated together.
    gbBusMemory[kGbIoHdma1] = gbIoHdma1;
    gbBusMemory[kGbIoHdma2] = gbIoHdma2;
    gbBusMemory[kGbIoHdma3] = gbIoHdma3;
    gbBusMemory[kGbIoHdma4] = gbIoHdma4;
    // Turns the remaining bytes back into blocks minus one: 48 left gives 2, and 0 left gives
    // 0xFF, whose bit 7 signals completion and clears gbHdmaActive.
    gbIoHdma5 = u8((gbIoHdma5 & 0x80) | ((gbHdmaLength / 16 - 1) & 0xFF));
    gbBusMemory[kGbIoHdma5] = gbIoHdma5;
    if (gbIoHdma5 & 0x80) gbHdmaActive = 0;

    // The processor stands still while the bytes move.
    gbExtraTicks += gbDoubleSpeed ? n + 2 : n / 2 + 1;
    if (gbCpuState & kGbStateHalted) gbExtraTicks += 1;
}

void gbFindPageMarks(u32 page) {
    GbPageMarks& m = gbPageMarks[page];
    // The mark belongs to this page pointer and region epoch; once either changes it has to be
    // found again.
    m.page = gbPageMap[page];
    m.epoch = stateBlockEpoch;
    u32 offset = 0;
    const StateBlockRegion* r = m.page ? findStateBlockHost(m.page, offset) : nullptr;
    // An unmapped page, or one outside every registered region, gets first block -1 and size 0.
    m.firstBlock = r ? s32(r->firstBlock) : -1;
    m.offset = offset;
    m.size = r ? r->size : 0;
}

void gbSetStateBlocks() {
    // The table captures the current buffer pointers and cartridge RAM length, so it must be set
    // again after a buffer is reallocated. Bus memory is registered from 0x8000 up only.
    const StateBlockRegion regions[] = {
        {gbBusMemory ? gbBusMemory + 0x8000 : nullptr, 0x8000, kGbBusFirstBlock,
         kGbBusAlwaysCopied},
        {gbColorVram, 0x4000, kGbVramFirstBlock},
        {gbColorWram, 0x8000, kGbWramFirstBlock},
        {gbCartRam, u32(gbCartRamLength), kGbCartRamFirstBlock},
    };
    setStateBlockRegions(regions, int(std::size(regions)));
}
