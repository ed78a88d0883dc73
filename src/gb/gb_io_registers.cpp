// The Game Boy I/O registers: reads, writes and their effects on the machine.

#include "gb/gb_io_registers.h"

#include <cstring>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_lcd.h"
#include "gb/gb_setup.h"
#include "gb/gb_sound.h"
#include "gb/gb_timer.h"
#include "gb/sgb.h"
#include "gba/machine_setup.h"
#include "services/system.h"

// Serves processor reads and writes of the I/O page by passing each address to a register copy, to
// its raw byte in gbBusMemory or to the unit that owns it. A write updates the copy and the byte
// together and then applies its side effects, such as remapping a memory page, starting HDMA or
// restarting the serial count. Scroll and mono palette writes also go into per-dot logs, which the
// LCD code flattens again at the end of HBlank. Colour palette data passes through
// paletteAccessible in both directions, so the LCD's current state decides whether the processor
// reaches it.
u8 gbIoDiv = 0;                          // saved in states
u8 gbIoTima = 0;                         // saved in states
u8 gbIoTma = 0;                          // saved in states
u8 gbIoTac = 0;                          // saved in states
u8 gbIoIf = 1;                           // saved in states
u8 gbIoLcdc = 0x91;                      // saved in states
u8 gbIoStat = 0;                         // saved in states
u8 gbIoScy = 0;                          // saved in states
u8 gbIoScx = 0;                          // saved in states
u8 gbIoLy = 0;                           // saved in states
u8 gbIoLyc = 0;                          // saved in states
u8 gbIoDma = 0xFF;                       // saved in states
u8 gbIoWy = 0;                           // saved in states
u8 gbIoWx = 0;                           // saved in states
u8 gbIoVbk = 0;                          // saved in states
u8 gbIoHdma1 = 0xFF;                     // saved in states
u8 gbIoHdma2 = 0xFF;                     // saved in states
u8 gbIoHdma3 = 0xFF;                     // saved in states
u8 gbIoHdma4 = 0xFF;                     // saved in states
u8 gbIoHdma5 = 0xFF;                     // saved in states
u8 gbIoSvbk = 0;                         // saved in states
u8 gbIoIe = 0;                           // saved in states
GbSerialDevice gbSerialDevice = nullptr; // not saved: installed by the front end

namespace {

// Mid-line changes of SCY, SCX and the palettes take effect from the current dot on.
void writeLineLog(u8* log, u8 value, bool scy) {
    // Tells the drawing side to flatten the logs at the end of HBlank. Without it a log split in
    // mid-line would keep its old left part on the following lines.
    gbRegisterLogsWritten = 1;
    // SCY also counts as in transfer when only the interrupt side, which runs slightly ahead, has
    // reached mode 3. The other registers wait for the drawing side.
    const bool inTransfer = scy ? (gbLcdDrawState == 3 || gbLcdIrqState == 3) : gbLcdDrawState == 3;
    // Ticks since pixel transfer began. gbLyTicks runs one tick ahead of gbLycTicks, so SCY
    // changes land one tick further along. With a 114-tick line, 20 ticks of mode 2 and gbLyTicks
    // at 90, e is 4 and the dot is 16, or 8 in double speed.
    const int e =
        scy ? gbLineTicks - gbLyTicks - gbMode2Ticks : gbLineTicks - gbMode2Ticks - gbLycTicks;
    if (!inTransfer || e < 0) {
        // Outside the transfer the value applies to a whole line, so no earlier value may remain
        // in the log.
        std::memset(log, value, kGbLineLogEntries);
        return;
    }
    const int dot = gbDoubleSpeed ? e * 2 : e * 4;
    if (dot >= kGbLineLogEntries) return;
    // Entries before dot keep the earlier value. The last entry becomes the newest one, and that
    // is the entry refillLog later spreads over the log.
    std::memset(log + dot, value, size_t(kGbLineLogEntries - dot));
}

// Two bits per colour number, with colour 0 in the lowest pair: 0xE4 unpacks to 0, 1, 2, 3 and
// 0x1B to 3, 2, 1, 0.
void unpackShades(u8* shades, u8 value) {
    for (int i = 0; i < 4; i++)
        shades[i] = (value >> (2 * i)) & 3;
}

bool paletteAccessible() {
    // The last entry holds the full lengthening of mode 3 for this line, by which HBlank is
    // shortened.
    const int extra = gbMode3ExtraLog[kGbLineLogEntries - 1];
    if (!gbDoubleSpeed) {
        if (gbLcdDrawState == 3) return false;
        // gbLcdIrqTicks counts down from gbMode0Ticks - extra, so this keeps the palette closed
        // until two ticks of the interrupt side's HBlank have passed.
        return !(gbLcdIrqState == 0 && gbLcdIrqTicks >= gbMode0Ticks - extra - 1);
    }
    // Double speed goes by the interrupt side alone. The palette is still open at the very start
    // of mode 3 and opens again two ticks into HBlank.
    switch (gbLcdIrqState) {
    case 3: return gbLcdIrqTicks > gbMode3Ticks - 2;
    case 0: return gbLcdIrqTicks <= gbMode0Ticks - extra - 2;
    default: return true;
    }
}

// The addressed byte of a colour palette entry: index bits 1-5 the entry, bit 0 the half.
u8 paletteByte(int base, u8 index) {
    // The mask drops the auto-increment flag in bit 7. Index 0x85 therefore gives the high byte of
    // entry 2.
    const u16 entry = gbColorPalette[base + ((index >> 1) & 0x1F)];
    return (index & 1) ? u8(entry >> 8) : u8(entry);
}

void writePaletteData(u16 indexAddress, int base, u8 value) {
    u8 index = gbBusMemory[indexAddress];
    // A write while the palette is closed loses its data, but the index below still advances.
    if (paletteAccessible()) {
        gbBusMemory[indexAddress + 1] = value;
        u16& entry = gbColorPalette[base + ((index >> 1) & 0x1F)];
        entry = (index & 1) ? u16((entry & 0x00FF) | (value << 8)) : u16((entry & 0xFF00) | value);
        entry &= 0x7FFF;
    }
    if (index & 0x80) {
        // The index wraps within 64 bytes and keeps its flag: 0xBF is followed by 0x80.
        index = u8(0x80 | ((index + 1) & 0x3F));
        gbBusMemory[indexAddress] = index;
        // The data register is read straight from its byte, so that byte must follow the index to
        // the next palette entry.
        gbBusMemory[indexAddress + 1] = paletteByte(base, index);
    }
}

void writeHdma5(u8 value) {
    // Bit 7 reads as 0 while an HBlank transfer is active, so only the length bits are stored.
    gbIoHdma5 = u8(value & 0x7F);
    gbBusMemory[kGbIoHdma5] = gbIoHdma5;
    if (gbHdmaActive) {
        // During an active HBlank transfer, bit 7 clear cancels it and sets bit 7 in the register.
        // Bit 7 set leaves it running with the new length. Neither case starts a step here.
        if (!(value & 0x80)) {
            gbIoHdma5 |= 0x80;
            gbBusMemory[kGbIoHdma5] = gbIoHdma5;
            gbHdmaActive = 0;
        }
        return;
    }
    if (value & 0x80) {
        gbHdmaActive = 1;
        // If the drawing side is already in HBlank, the first step runs now. Otherwise
        // interruptSide makes it when pixel transfer ends.
        if (gbLcdDrawState == 0) gbStepHdma();
    } else {
        // Bit 7 clear asks for a general transfer, which does not wait for HBlank.
        gbStepHdma();
    }
}

u8 readJoypad() {
    sgbJoypadRead();
    u32 pad = gbPadState[0];
    // In SGB multiplayer the ids count down from 0xF: 0xE picks pad 1 and 0xC pad 3, while any
    // other id leaves pad 0.
    if (sgbMultiplayerOn) {
        switch (sgbPlayerId) {
        case 0xE: pad = gbPadState[1]; break;
        case 0xD: pad = gbPadState[2]; break;
        case 0xC: pad = gbPadState[3]; break;
        default: break;
        }
    }
    const u8 stored = gbBusMemory[kGbIoP1];
    u8 result;
    // A select line is active when low, and so is a pressed key. With 0x20 selected, stored 0xEF
    // and pad bit 4 held, the result is 0xEE.
    switch (stored & 0x30) {
    case 0x20: // directions selected
        result = u8((stored & 0xF0) | (~(pad >> 4) & 0x0F));
        break;
    case 0x10: // buttons selected
        result = u8((stored & 0xF0) | (~pad & 0x0F));
        break;
    // With both or neither group selected no keys are returned. SGB multiplayer games read the
    // current player id here instead.
    default: result = sgbMultiplayerOn ? u8(sgbPlayerId | 0xF0) : 0xFF; break;
    }
    gbBusMemory[kGbIoP1] = result;
    // Reading the joypad marks the frame as one in which the game polled its input.
    frameLagged = 0;
    return result;
}

} // namespace

u8 gbReadIoRegister(u16 address) {
    // The sound unit runs behind the processor, so it has to reach the present before its
    // registers or wave RAM are read.
    if (address >= kGbIoNr10 && address <= 0xFF3F) gbApuCatchUp();
    switch (address) {
    case kGbIoP1: return readJoypad();
    case kGbIoDiv: return gbIoDiv;
    case kGbIoTima: return gbIoTima;
    case kGbIoTma: return gbIoTma;
    case kGbIoTac: return u8(gbIoTac | 0xF8);
    case kGbIoIf: return u8(gbBusMemory[kGbIoIf] | 0xE0);
    case kGbIoLcdc: return gbIoLcdc;
    case kGbIoStat:
        // For the moment when the interrupt side has left VBlank and the drawing side has not,
        // these models read mode 0. The stored byte follows the drawing side and would show mode
        // 1.
        if (!(gbModelBits & kGbModelGba) && !gbDoubleSpeed && gbLcdIrqState == 2 &&
            gbLcdDrawState == 1)
            return u8((gbBusMemory[kGbIoStat] & 0x7C) | 0x80);
        return u8(gbBusMemory[kGbIoStat] | 0x80);
    case kGbIoScy: return gbIoScy;
    case kGbIoScx: return gbIoScx;
    case kGbIoLy:
        // gbIoLy goes on counting in gbRunLcdOff to keep frames coming, so the switched-off case
        // has to be hidden from the game here.
        if (!(gbIoLcdc & 0x80)) return 0;
        if (!(gbModelBits & kGbModelGba) && gbLcdIrqState == 1 && gbLcdIrqTicks == 113) return 0;
        return gbIoLy;
    case kGbIoLyc: return gbIoLyc;
    case kGbIoDma: return gbIoDma;
    case kGbIoWy: return gbIoWy;
    case kGbIoWx: return gbIoWx;
    // The colour-only registers are absent on mono hardware and read 0xFF there; games
    // test for colour hardware this way.
    case kGbIoKey1: return gbColorMode ? gbBusMemory[kGbIoKey1] : 0xFF;
    case kGbIoVbk: return gbColorMode ? u8(gbIoVbk | 0xFE) : 0xFF;
    case kGbIoHdma1: return gbColorMode ? gbIoHdma1 : 0xFF;
    case kGbIoHdma2: return gbColorMode ? gbIoHdma2 : 0xFF;
    case kGbIoHdma3: return gbColorMode ? gbIoHdma3 : 0xFF;
    case kGbIoHdma4: return gbColorMode ? gbIoHdma4 : 0xFF;
    case kGbIoHdma5: return gbColorMode ? gbIoHdma5 : 0xFF;
    case kGbIoBcps:
    case kGbIoOcps: return gbColorMode ? u8(gbBusMemory[address] | 0x40) : 0xFF;
    case kGbIoBcpd:
    case kGbIoOcpd: return gbColorMode && paletteAccessible() ? gbBusMemory[address] : 0xFF;
    case kGbIoSvbk: return gbColorMode ? u8(gbIoSvbk | 0xF8) : 0xFF;
    case 0xFFFF: return gbIoIe;
    default: return gbBusMemory[address];
    }
}

// Sound registers are handled first, then those common to both models, then the colour-only group.
// An address that none of them claims ends as a plain byte store at the bottom.
void gbWriteIoRegister(u16 address, u8 value) {
    // Register writes start, stop and move the counters; high RAM and IE move none.
    if (address < 0xFF80) gbEventSlack = 0;
    if ((address >= kGbIoNr10 && address <= kGbIoNr52 && address != 0xFF15 && address != 0xFF1F) ||
        (address >= kGbIoWaveRam && address <= 0xFF3F)) {
        gbApuWriteRegister(address, value);
        return;
    }
    switch (address) {
    case kGbIoP1:
        // Only the two select bits come from the game. The key bits stay until the next read and
        // bits 6 and 7 are held at 1, so writing 0x20 over 0xCF stores 0xEF.
        gbBusMemory[kGbIoP1] = u8((gbBusMemory[kGbIoP1] & 0x0F) | (value & 0xF0) | 0xC0);
        if (gbSgbActive) sgbReceivePacketBit(value);
        return;
    case kGbIoSc:
        gbBusMemory[kGbIoSc] = value;
        // A flag, kept as 0 or 1: states store it and their loader accepts nothing else.
        gbSerialRunning = (value & 0x80) ? 1 : 0;
        // Every write to SC restarts the bit count, even when a transfer was under way.
        gbSerialBits = 0;
        if (gbSerialRunning) gbSerialTicks = gbSerialPeriod;
        return;
    case kGbIoDiv: gbWriteDiv(); return;
    case kGbIoTima:
        gbIoTima = value;
        gbBusMemory[kGbIoTima] = value;
        return;
    case kGbIoTma:
        gbIoTma = value;
        gbBusMemory[kGbIoTma] = value;
        return;
    case kGbIoTac: gbWriteTac(value); return;
    case kGbIoIf: gbSetIf(value); return;
    case kGbIoLcdc: gbWriteLcdc(value); return;
    case kGbIoStat: gbWriteStat(value); return;
    case kGbIoScy:
        gbIoScy = value;
        gbBusMemory[kGbIoScy] = value;
        writeLineLog(gbScyLog, value, true);
        return;
    case kGbIoScx:
        gbIoScx = value;
        gbBusMemory[kGbIoScx] = value;
        writeLineLog(gbScxLog, value, false);
        return;
    case kGbIoLy: return; // LY is read-only
    case kGbIoLyc:
        // Writing the same LYC again must not repeat the compare.
        if (value == gbIoLyc) return;
        gbIoLyc = value;
        gbBusMemory[kGbIoLyc] = value;
        // Comparing at once lets a match with the current line raise STAT without waiting for the
        // next LY step.
        if (gbIoLcdc & 0x80) gbCompareLyc();
        return;
    case kGbIoDma:
        // The value is the high byte of the source: 0xC1 copies from 0xC100.
        gbRunOamDma(u16(value << 8));
        gbIoDma = value;
        gbBusMemory[kGbIoDma] = value;
        return;
    case kGbIoBgp:
        gbBusMemory[kGbIoBgp] = value;
        writeLineLog(gbBgpLog, value, false);
        unpackShades(gbBgShades, value);
        return;
    case kGbIoObp0:
        gbBusMemory[kGbIoObp0] = value;
        writeLineLog(gbObp0Log, value, false);
        unpackShades(gbObj0Shades, value);
        return;
    case kGbIoObp1:
        gbBusMemory[kGbIoObp1] = value;
        writeLineLog(gbObp1Log, value, false);
        unpackShades(gbObj1Shades, value);
        return;
    case kGbIoWy:
        gbIoWy = value;
        gbBusMemory[kGbIoWy] = value;
        // If the new WY has not been passed yet, a window ruled out for this frame (146) or not
        // yet decided goes back to undecided.
        if (gbIoLy <= gbIoWy && (gbWindowLine < 0 || gbWindowLine >= 144)) gbWindowLine = -1;
        if (gbLcdDrawState != 3) gbCheckWindowStart();
        return;
    case kGbIoWx:
        gbIoWx = value;
        gbBusMemory[kGbIoWx] = value;
        // During pixel transfer the line keeps the WX it started with. drawingSide takes over the
        // new value when the transfer ends.
        if (gbLcdDrawState != 3) gbWxLatch = value;
        return;
    case kGbIoKey1:
        // Only bit 0, the switch request, is writable. Bit 7 keeps its state and the unused bits
        // read as 1.
        if (gbColorMode)
            gbBusMemory[kGbIoKey1] = u8((gbBusMemory[kGbIoKey1] & 0xFE) | (value & 1) | 0x7E);
        return;
    case kGbIoVbk: {
        if (!gbColorMode) return;
        const int bank = value & 1;
        if (bank != gbVramBank) {
            // A page covers 4 KB and a VRAM bank two pages, so bank 1 puts page 9 at offset
            // 0x3000.
            gbPageMap[8] = gbColorVram + bank * 0x2000;
            gbPageMap[9] = gbPageMap[8] + 0x1000;
            gbVramBank = bank;
            gbIoVbk = u8(bank);
            gbBusMemory[kGbIoVbk] = u8(bank | 0xFE);
        }
        return;
    }
    case kGbIoBoot:
        if (biosFileInUse && gbBootRomMapped && !skipBios && (value & 1)) {
            // The boot overlay leaves page 0; what the boot code left above its first 256
            // bytes goes back into the ROM.
            gbPageMap[0] = gbCartRom;
            gbBootRomMapped = 0;
            std::memcpy(gbCartRom + 0x100, gbBusMemory + 0x100, 0x0F00);
        }
        gbBusMemory[kGbIoBoot] = value;
        return;
    case 0xFF6C: gbBusMemory[0xFF6C] = u8(value | 0xFE); return;
    case 0xFF75: gbBusMemory[0xFF75] = u8(value | 0x8F); return;
    case 0xFFFF:
        gbIoIe = value;
        gbBusMemory[kGbIoIe] = value;
        return;
    default: break;
    }
    if (gbColorMode) {
        switch (address) {
        case kGbIoHdma1:
            // The four HDMA registers build two addresses whose low nibble stays 0. Writing 0x40
            // and then 0x27 to the source pair gives 0x4020.
            gbHdmaSource = u16((value << 8) | (gbHdmaSource & 0xF0));
            gbIoHdma1 = value;
            gbBusMemory[address] = value;
            return;
        case kGbIoHdma2:
            gbHdmaSource = u16((gbHdmaSource & 0xFF00) | (value & 0xF0));
            gbIoHdma2 = u8(value & 0xF0);
            gbBusMemory[address] = gbIoHdma2;
            return;
        case kGbIoHdma3:
            gbHdmaDest = u16((value << 8) | (gbHdmaDest & 0xF0));
            gbIoHdma3 = value;
            gbBusMemory[address] = value;
            return;
        case kGbIoHdma4:
            gbHdmaDest = u16((gbHdmaDest & 0xFF00) | (value & 0xF0));
            gbIoHdma4 = u8(value & 0xF0);
            gbBusMemory[address] = gbIoHdma4;
            return;
        case kGbIoHdma5: writeHdma5(value); return;
        case kGbIoBcps:
        case kGbIoOcps:
            gbBusMemory[address] = value;
            // Loads the data register's byte with the entry just selected, so that a read after
            // setting the index returns it.
            gbBusMemory[address + 1] = paletteByte(address == kGbIoBcps ? 0 : 32, value);
            return;
        case kGbIoBcpd: writePaletteData(0xFF68, 0, value); return;
        case kGbIoOcpd: writePaletteData(0xFF6A, 32, value); return;
        case kGbIoSvbk: {
            int bank = value & 7;
            // Bank 0 cannot appear in page 13: a 0 selects bank 1.
            if (bank == 0) bank = 1;
            if (bank != gbWramBank) {
                gbPageMap[13] = gbColorWram + bank * 0x1000;
                gbWramBank = bank;
                gbIoSvbk = u8(value & 7);
                gbBusMemory[kGbIoSvbk] = u8((value & 7) | 0xF8);
            }
            return;
        }
        default: break;
        }
    } else if ((address >= kGbIoHdma1 && address <= kGbIoHdma5) ||
               (address >= kGbIoBcps && address <= kGbIoOcpd) || address == kGbIoSvbk) {
        return; // colour-only: nothing there to store into on mono hardware
    }
    gbBusMemory[address] = value;
}
