/*
 * Collects the version, the loaded game's header fields and the current settings into one text,
 * reading globals of the shell and the emulator without changing them. buildBugReport appends line
 * after line; for a game it picks the fields by machineKind, and headerText, biosChecksum and
 * findSaveTags fetch them from memory. Text taken from a cartridge image is cut at the image's end
 * and passed through boundedDisplayText, since an image may be short or hold bytes that are not
 * text.
 */
#include "app/bug_report.h"

#include <cstring>

#include "app/AppCore.h"
#include "app/display_text.h"
#include "app/error_box.h"
#include "app/version.h"
#include "gb/gb_setup.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/debug_print.h"
#include "gba/flash.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "services/cheats/gb_cheats.h"
#include "services/cheats/gba_cheats.h"
#include "services/script_host.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

constexpr size_t kMaxTagChars = 32;
constexpr size_t kBiosBytes = 16384;

bool startsWith(const u8* rom, size_t size, size_t at, const char* text) {
    const size_t n = std::strlen(text);
    // The length is tested first, so memcmp does not read past the image when a tag would start in
    // its last bytes.
    return at + n <= size && std::memcmp(rom + at, text, n) == 0;
}

// A header field as text: at most `length` bytes, cut at the first zero.
std::string headerText(const u8* rom, size_t size, size_t offset, size_t length) {
    if (!rom || offset >= size) return {};
    // A short image gives a short field: with 0xAE bytes in all, the 4-byte code at 0xAC is read
    // as 2 bytes.
    const size_t n = size - offset < length ? size - offset : length;
    return boundedDisplayText(reinterpret_cast<const char*>(rom + offset), n);
}

u32 biosChecksum() {
    if (!biosBuffer) return 0;
    u32 sum = 0;
    // Adds the image up as little-endian 32-bit words; the sum wraps at 2^32. biosBuffer must hold
    // all 16384 bytes.
    for (size_t i = 0; i < kBiosBytes; i += 4)
        sum += u32(biosBuffer[i]) | u32(biosBuffer[i + 1]) << 8 | u32(biosBuffer[i + 2]) << 16 |
               u32(biosBuffer[i + 3]) << 24;
    return sum;
}

} // namespace

std::string findSaveTags(const u8* rom, size_t size) {
    std::string tags;
    if (!rom) return tags;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        if (!startsWith(rom, size, at, "EEPROM_") && !startsWith(rom, size, at, "SRAM_") &&
            !startsWith(rom, size, at, "FLASH1M_") && !startsWith(rom, size, at, "SIIRTC_V"))
            continue;
        // A tag that starts 12 bytes before the end gets 12 characters of room, not 32.
        const size_t room = size - at < kMaxTagChars ? size - at : kMaxTagChars;
        tags += boundedDisplayText(reinterpret_cast<const char*>(rom + at), room);
        tags += ' ';
    }
    return tags;
}

std::string buildBugReport() {
    const AppCore& a = appCore;
    std::string r;
    r += formatTextF("Emu version  : %s\r\n", kProgramVersion);
    r += formatTextF("Emu type     : %s\r\n", "Release");
    if (romLoaded) {
        r += formatTextF("Game         : %s\r\n",
                         boundedDisplayText(a.loadedRomFileName, 4096).c_str());
        // Other machine kinds, and kind 0 without an image, get just the file name line.
        if (machineKind == 1) {
            r += formatTextF("Game title   : %s\r\n",
                             headerText(gbCartRom, size_t(gbCartRomLength), 0x134, 15).c_str());
        } else if (machineKind == 0 && romBuffer) {
            const size_t size = size_t(romSize);
            r += formatTextF("BIOS checksum: %08X\r\n", biosChecksum());
            r +=
                formatTextF("Internal name: %s\r\n", headerText(romBuffer, size, 0xA0, 12).c_str());
            r += formatTextF("Game code    : %s\r\n", headerText(romBuffer, size, 0xAC, 4).c_str());
            const std::string tags = findSaveTags(romBuffer, size);
            // With no tag found the line is left out rather than printed empty.
            if (!tags.empty()) r += formatTextF("Cart Save    : %s\r\n", tags.c_str());
        }
    }
    r += formatTextF("Using BIOS   : %d\r\n", int(biosFileInUse));
    r += formatTextF("Skip BIOS    : %d\r\n", int(skipBios));
    r += formatTextF("Disable SFX  : %d\r\n", int(disableSfx));
    r += formatTextF("Throttle     : %d\r\n", a.throttle);
    r += formatTextF("Rewind       : %d\r\n", a.rewindTimer);
    r += formatTextF("Lua          : %d\r\n", luaState ? 1 : 0);
    r += formatTextF("Video option : %d\r\n", a.videoMode);
    r += formatTextF("Render type  : %d\r\n", a.renderMethod);
    r += formatTextF("Color depth  : %d\r\n", screenBitsPerPixel);
    r += formatTextF("Red shift    : %08x\r\n", unsigned(colorShiftRed));
    r += formatTextF("Green shift  : %08x\r\n", unsigned(colorShiftGreen));
    r += formatTextF("Blue shift   : %08x\r\n", unsigned(colorShiftBlue));
    r += formatTextF("Layer setting: %04X\r\n", unsigned(userLayerMask));
    // The first value is the shell's in AppCore, the one in parentheses a global read separately,
    // so the report shows when the two differ. Flash size and RTC follow the same pattern.
    r += formatTextF("Save type    : %d (%d)\r\n", a.saveType, int(saveTypeOption));
    r += formatTextF("Flash size   : %08X (%08x)\r\n", unsigned(a.flashSize),
                     unsigned(flashCapacity));
    r += formatTextF("RTC          : %d (%d)\r\n", a.rtcEnabled ? 1 : 0, int(rtcActive));
    r += formatTextF("AGBPrint     : %d\r\n", int(agbPrintEnabled));
    r += formatTextF("Turbo Mode   : %d\r\n", a.turboMode ? 1 : 0);
    r += formatTextF("Synchronize  : %d\r\n", int(synchronize));
    r += formatTextF("Sound OFF    : %d\r\n", int(soundOff));
    // The mask keeps bits 0 to 3, 8 and 9, so a soundChannelMask of 0xFFFF is reported as 030f.
    r += formatTextF("Channels     : %04x\r\n", unsigned(soundChannelMask & 0x30F));
    r += formatTextF("Old Sync     : %d\r\n", a.useOldSync ? 1 : 0);
    r += formatTextF("Priority     : %d\r\n", a.priority);
    r += formatTextF("Filters      : %d (%d)\r\n", a.filter, a.ifbType);
    r += formatTextF("Cheats       : %d\r\n", int(gbaCheatCount));
    r += formatTextF("GB Cheats    : %d\r\n", int(gbCheatCount));
    r += formatTextF("GB Emu Type  : %d\r\n", gbEmulatorType);
    return r;
}
