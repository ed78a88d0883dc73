// The cartridge debug print.

#include "gba/debug_print.h"

#include "debug/log_categories.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"

// Captures text the game writes into a ring in the ROM image and moves it to the guest log. The
// write hook stores ring and context writes only after a non-zero write to the protect register;
// the flush then reads bank and indexes back from the image, which is where the two meet.
u8 agbPrintEnabled = 0;        // not saved: a setting
u8 cartridgePrintUnlocked = 0; // not saved: the game unlocks again before it prints

namespace {

// Shifted left by 16 these are image offsets: 0x01FD gives 0x1FD0000, where imageAt puts
// 0x09FD0000.
constexpr u16 kBankLow = 0x00FD;
constexpr u16 kBankHigh = 0x01FD;

bool inPrintWindow(u32 address) {
    return (address >= kPrintContextAddress && address <= kPrintContextAddress + 7) ||
           (address >= 0x08FD0000 && address <= 0x08FDFFFF) ||
           (address >= 0x09FD0000 && address <= 0x09FDFFFF);
}

// The image behind a ROM address (regions 8 and 9 both map the 32 MB image).
u8* imageAt(u32 address) {
    return romBuffer + (address & 0x1FFFFFE);
}

} // namespace

bool cartridgePrintWriteHook(u32 address, u16 value) {
    if (!agbPrintEnabled) return false;
    // Tested ahead of the lock, since this write opens it; zero closes it again.
    if ((address & ~1u) == kPrintProtectAddress) {
        cartridgePrintUnlocked = value != 0;
        writeLe16(imageAt(address), value);
        return true;
    }
    if (cartridgePrintUnlocked && inPrintWindow(address)) {
        writeLe16(imageAt(address), value);
        return true;
    }
    return false;
}

void flushCartridgePrint() {
    const u16 bank = readLe16(imageAt(kPrintContextAddress + 2));
    u16 get = readLe16(imageAt(kPrintContextAddress + 4));
    const u16 put = readLe16(imageAt(kPrintContextAddress + 6));
    if (bank != kBankLow && bank != kBankHigh) {
        logGuestString("Did you forget to call AGBPrintInit?\n", 0);
        // Moving get up to put drops the pending text.
        writeLe16(imageAt(kPrintContextAddress + 4), put);
        return;
    }
    const u8* ring = romBuffer + (u32(bank) << 16);
    while (get != put) {
        const char ch = char(ring[get]);
        // Wraps from 0xFFFF to 0, staying inside the ring; it advances even with the log category
        // off.
        get = u16(get + 1);
        if (verboseLogMask & kLogCartridgePrint) {
            const char text[2] = {ch, 0};
            logGuestString(text, 0);
        }
        if (ch == '\n') break;
    }
    writeLe16(imageAt(kPrintContextAddress + 4), get);
}

bool isCartridgePrintEnabled() {
    return agbPrintEnabled != 0;
}

void setCartridgePrintEnabled(bool enabled) {
    agbPrintEnabled = enabled;
}
