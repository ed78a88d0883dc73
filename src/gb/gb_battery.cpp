// Game Boy battery files: cartridge RAM and clock blocks, read whole and checked before use.

#include "gb/gb_battery.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "gb/gb_mappers.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gba/memory_bus.h"
#include "gba/state_files.h"
#include "gba/state_stream.h"
#include "services/movie/movie_engine.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"
#include "services/system.h"
#include "services/time_source.h"

namespace {

constexpr int kMbc2RamBytes = 512;
constexpr int kTama5RamBytes = 32768;
constexpr int kTama5MemoryBytes = 256;
// Longer than any layout: a file past it is refused without reading it all.
constexpr int kMaxBatteryBytes = 0x20000 + 4096;
constexpr int kSnapshotTitleOffset = 4;
constexpr int kSnapshotDataOffset = 19;

enum class Layout : u8 {
    None,
    Ram,         // MBC1, MBC5, HuC1, MMM01
    RamAnyTail,  // MBC3 without clock: a longer file is accepted
    Mbc2,        // 512 bytes of 4-bit cells
    RamAndClock, // MBC3 with clock
    Mbc7,        // the serial EEPROM
    Tama5,       // RAM, the TAMA5 memory, the clock
};

Layout layoutOfType(int type) {
    switch (type) {
    case 0x03:
    case 0x0D:
    case 0x1B:
    case 0x1E:
    case 0xFF: return Layout::Ram;
    case 0x13:
    case 0xFC: return Layout::RamAnyTail;
    case 0x06: return Layout::Mbc2;
    case 0x0F:
    case 0x10: return Layout::RamAndClock;
    case 0x22: return Layout::Mbc7;
    case 0xFD: return Layout::Tama5;
    default: return Layout::None;
    }
}

Layout cartridgeLayout() {
    return gbCartHasBattery ? layoutOfType(gbCartType) : Layout::None;
}

// memcpy that accepts an empty copy from a null buffer (an empty file).
void copyBytes(u8* to, const u8* from, int count) {
    if (count <= 0) return;
    std::memcpy(to, from, size_t(count));
    markStateBytes(to, u32(count));
}

bool hasRam() {
    return gbCartRam != nullptr && gbCartRamLength != 0;
}

// The battery file's RAM part: the mask's span (2048 bytes for RAM size code 1).
int ramBytes() {
    return hasRam() ? gbCartRamMask + 1 : 0;
}

u8* tama5Memory() {
    return gbTama5Memory;
}

// A growing heap buffer that never throws.
struct Bytes {
    u8* data = nullptr;
    int size = 0;
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { std::free(data); }
    bool append(const void* from, int count) {
        u8* p = static_cast<u8*>(std::realloc(data, size_t(size + count)));
        if (!p) return false;
        data = p;
        std::memcpy(data + size, from, size_t(count));
        size += count;
        return true;
    }
};

// ---- Clocks --------------------------------------------------------------------------

int dayOfYear(int year, int month, int day) {
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int yday = kBefore[(month - 1) % 12] + day - 1;
    if (leap && month > 2) yday++;
    return yday;
}

struct StartTime {
    s64 seconds;
    int second, minute, hour, yday;
};

StartTime clockStartTime() {
    const s64 t = gbClockTime();
    if (!isMovieActive() && movieLoading) return {0, 0, 0, 0, 0};
    const ClockTime c = clockLocalTime();
    return {t, c.second, c.minute, c.hour, dayOfYear(c.year, c.month, c.day)};
}

void initMbc3Clock(const StartTime& t) {
    GbMbc3Clock& c = gbMbc3State.clock;
    c.lastUpdate = t.seconds;
    c.seconds = t.second;
    c.minutes = t.minute;
    c.hours = t.hour;
    c.days = t.yday & 0xFF;
    c.control = (c.control & ~1) | (t.yday > 255 ? 1 : 0);
}

void initTama5Clock(const StartTime& t) {
    GbTama5Clock& c = gbTama5State.clock;
    c.lastUpdate = s32(t.seconds);
    c.seconds = t.second;
    c.minutes = t.minute;
    c.hours = t.hour;
    // The chip counts from 1970 with a four-year leap cycle; the date is a day count
    // from its start.
    int day = 1, month = 1, year = 1970;
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int n = t.yday + 1095; n > 0; n--) {
        const int length = month == 2 && year % 4 == 0 ? 29 : kMonthDays[month - 1];
        if (++day > length) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year++;
            }
        }
    }
    c.day = day;
    c.month = month;
    c.year = year;
    c.control = (c.control & ~1) | (t.yday > 255 ? 1 : 0);
}

// ---- Images --------------------------------------------------------------------------

// The battery bytes of the cartridge in file order.
bool buildImage(Bytes& image, bool withClock) {
    switch (cartridgeLayout()) {
    case Layout::None: return true;
    case Layout::Ram:
    case Layout::RamAnyTail: return !hasRam() || image.append(gbCartRam, ramBytes());
    case Layout::Mbc2: return !hasRam() || image.append(gbCartRam, kMbc2RamBytes);
    case Layout::RamAndClock:
        if (hasRam() && !image.append(gbCartRam, ramBytes())) return false;
        return !withClock || image.append(&gbMbc3State.clock, kGbMbc3ClockBytes);
    case Layout::Mbc7: return image.append(gbBusMemory + 0xA000, kGbMbc7EepromBytes);
    case Layout::Tama5:
        if (!hasRam() || !gbTama5Memory || ramBytes() < kTama5RamBytes) return true;
        if (!image.append(gbCartRam, kTama5RamBytes) ||
            !image.append(gbTama5Memory, kTama5MemoryBytes))
            return false;
        return !withClock || image.append(&gbTama5State.clock, kGbTama5ClockBytes);
    }
    return true;
}

// The bytes a complete image of this cartridge holds (the stream form reads exactly so).
int imageBytes() {
    switch (cartridgeLayout()) {
    case Layout::None: return 0;
    case Layout::Ram:
    case Layout::RamAnyTail: return ramBytes();
    case Layout::Mbc2: return hasRam() ? kMbc2RamBytes : 0;
    case Layout::RamAndClock: return ramBytes() + kGbMbc3ClockBytes;
    case Layout::Mbc7: return kGbMbc7EepromBytes;
    case Layout::Tama5:
        return hasRam() && tama5Memory() ? kTama5RamBytes + kTama5MemoryBytes + kGbTama5ClockBytes
                                         : 0;
    }
    return 0;
}

void reportSize(const char* name, int count) {
    showErrorBox(17,
                 "Battery file's size incompatible with the rom settings %s (%d).\nWarning : "
                 "save of the battery file is now disabled !",
                 name, count);
    gbBatteryWritesEnabled = 0;
}

// Set when the file being loaded had no usable clock block: the run goes on, as the
// message says, with the memories loaded and the clock started afresh.
bool clockUnreadable = false; // not saved: lives through one battery-file load

void reportClock(const char* name) {
    showErrorBox(18, "Failed to read RTC from save game %s (continuing)", name);
    clockUnreadable = true;
}

// Reads a clock block of 44 or 48 bytes; false (with the block as it was) otherwise.
bool applyMbc3Clock(const u8* data, int count, const char* name) {
    if (count != kGbMbc3ClockBytes && count != kGbMbc3OldClockBytes) {
        reportClock(name);
        return false;
    }
    GbMbc3Clock c = gbMbc3State.clock;
    std::memcpy(&c, data, kGbMbc3OldClockBytes);
    const u32 high = count == kGbMbc3ClockBytes ? readLe32(data + 44) : 0;
    c.lastUpdate = s64(readLe32(data + 40));
    // Values a game can set are bytes (days nine bits); wilder ones come from damage.
    s32* fields = &c.seconds;
    for (int i = 0; i < 10; i++)
        fields[i] &= 0x1FF;
    gbMbc3State.clock = c;
    if (high != 0) {
        reportClock(name);
        return false;
    }
    return true;
}

// Applies an image of count bytes (a file's whole content, or what a stream held).
bool applyImage(const u8* data, int count, const char* name) {
    const Layout layout = cartridgeLayout();
    const int ram = ramBytes();
    switch (layout) {
    case Layout::None: return false;
    case Layout::Ram:
    case Layout::RamAnyTail: {
        if (!hasRam()) return layout == Layout::RamAnyTail;
        copyBytes(gbCartRam, data, count < ram ? count : ram);
        if (count < ram || (count > ram && layout == Layout::Ram)) {
            reportSize(name, count);
            return false;
        }
        return true;
    }
    case Layout::Mbc2:
        if (!hasRam()) return false;
        copyBytes(gbCartRam, data, count < kMbc2RamBytes ? count : kMbc2RamBytes);
        if (count != kMbc2RamBytes) {
            reportSize(name, count);
            return false;
        }
        return true;
    case Layout::Mbc7:
        // Older files hold the first half of the EEPROM only.
        if (count != kGbMbc7EepromBytes && count != kGbMbc7EepromBytes / 2) {
            reportSize(name, count);
            return false;
        }
        copyBytes(gbBusMemory + 0xA000, data, count);
        return true;
    case Layout::RamAndClock: {
        copyBytes(gbCartRam, data, count < ram ? count : ram);
        if (count < ram) {
            reportSize(name, count);
            return false;
        }
        const int clock = count - ram;
        if (clock > kGbMbc3ClockBytes) {
            reportSize(name, count);
            return false;
        }
        return applyMbc3Clock(data + ram, clock, name);
    }
    case Layout::Tama5: {
        if (!hasRam() || !gbTama5Memory || ram < kTama5RamBytes) return false;
        const int memories = kTama5RamBytes + kTama5MemoryBytes;
        if (count < memories) {
            reportSize(name, count);
            return false;
        }
        std::memcpy(gbCartRam, data, kTama5RamBytes);
        std::memcpy(gbTama5Memory, data + kTama5RamBytes, kTama5MemoryBytes);
        if (count < memories + kGbTama5ClockBytes) {
            reportClock(name);
            return false;
        }
        if (count > memories + kGbTama5ClockBytes) {
            reportSize(name, count);
            return false;
        }
        GbTama5Clock c;
        std::memcpy(&c, data + memories, kGbTama5ClockBytes);
        // As for the MBC3: calendar fields a game can set fit in 16 bits; wilder ones come
        // from damage and would make every later state of the game refuse to load.
        s32* fields = &c.seconds;
        for (int i = 0; i < 14; i++)
            fields[i] &= 0xFFFF;
        gbTama5State.clock = c;
        return true;
    }
    }
    return false;
}

bool isClockLayout() {
    const Layout layout = cartridgeLayout();
    return layout == Layout::RamAndClock || layout == Layout::Tama5;
}

// Reads at most limit bytes of a file (plain or gzip); false when it cannot be opened or
// a read fails.
bool readFile(const char* path, bool plain, Bytes& bytes, int limit) {
    u8* buffer = static_cast<u8*>(std::malloc(size_t(limit)));
    if (!buffer) return false;
    int n = -1;
    if (plain) {
        if (std::FILE* f = std::fopen(path, "rb")) {
            const size_t got = std::fread(buffer, 1, size_t(limit), f);
            n = std::ferror(f) ? -1 : int(got);
            std::fclose(f);
        }
    } else if (gzFile f = gzopen(path, "rb")) {
        n = gzread(f, buffer, unsigned(limit));
        gzclose(f);
    }
    const bool ok = n >= 0 && bytes.append(buffer, n);
    std::free(buffer);
    return ok;
}

} // namespace

void gbInitBatteryClock() {
    const StartTime t = clockStartTime();
    if (cartridgeLayout() == Layout::RamAndClock) initMbc3Clock(t);
    if (cartridgeLayout() == Layout::Tama5) initTama5Clock(t);
}

bool gbLoadBatteryFile(const char* path) {
    saveDirtyCounter = 0;
    if (!path || cartridgeLayout() == Layout::None) return false;
    const Layout layout = cartridgeLayout();
    // Where RAM is expected and there is none, nothing is read.
    if ((layout == Layout::Ram || layout == Layout::Mbc2) && !hasRam()) return false;
    Bytes bytes;
    const bool plain = layout == Layout::Mbc2 || layout == Layout::Mbc7;
    // A clock cartridge without a readable file (a new game) starts its clock now too.
    clockUnreadable = false;
    const bool ok =
        readFile(path, plain, bytes, kMaxBatteryBytes) && applyImage(bytes.data, bytes.size, path);
    if (!ok && isClockLayout()) gbInitBatteryClock();
    return ok || clockUnreadable;
}

bool gbWriteBatteryByType(const char* path, bool withClock) {
    if (!path) return false;
    if (cartridgeLayout() == Layout::None) return true;
    Bytes image;
    if (!buildImage(image, withClock)) return false;
    // A cartridge whose memory is missing writes nothing.
    if (image.size == 0) return true;
    if (!writeFileReplacing(path, image.data, size_t(image.size))) {
        showErrorBox(16, "Error creating file %s", pathWithReason(path, errno).c_str());
        return false;
    }
    return true;
}

bool gbSaveBatteryFile(const char* path) {
    if (!gbBatteryWritesEnabled) return false;
    return gbWriteBatteryByType(path, true);
}

bool gbSaveBatteryToStream(StateStream stream) {
    if (!stream) return false;
    Bytes image;
    if (!buildImage(image, true)) return false;
    if (image.size) streamWrite(stream, image.data, image.size);
    return !streamFailed(stream);
}

bool gbLoadBatteryFromStream(StateStream stream) {
    saveDirtyCounter = 0;
    if (!stream || cartridgeLayout() == Layout::None) return false;
    const int count = imageBytes();
    if (count == 0) return false;
    u8* data = static_cast<u8*>(std::malloc(size_t(count)));
    if (!data) return false;
    const int n = streamRead(stream, data, count);
    bool ok = n == count && applyImage(data, n, "<movie>");
    std::free(data);
    if (!ok && isClockLayout()) gbInitBatteryClock();
    return ok;
}

bool gbImportSharkSnapshot(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        showErrorBox(6, "Cannot open file %s", path ? path : "");
        return false;
    }
    u8 title[15] = {};
    const bool titleRead = std::fseek(f, kSnapshotTitleOffset, SEEK_SET) == 0 &&
                           std::fread(title, 1, sizeof title, f) == sizeof title;
    if (!titleRead || std::memcmp(title, gbCartRom + 0x134, sizeof title) != 0) {
        std::fclose(f);
        char snapshotTitle[16];
        char romTitle[16];
        for (int i = 0; i < 15; i++) {
            snapshotTitle[i] = title[i] >= 0x20 && title[i] < 0x7F ? char(title[i]) : ' ';
            const u8 r = gbCartRom[0x134 + i];
            romTitle[i] = r >= 0x20 && r < 0x7F ? char(r) : ' ';
        }
        snapshotTitle[15] = romTitle[15] = 0;
        showErrorBox(34, "Cannot import snapshot for %s. Current game is %s", snapshotTitle,
                     romTitle);
        return false;
    }
    u8* target = nullptr;
    int count = 0;
    switch (gbCartType) {
    case 0x03:
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x1B:
    case 0x1E:
    case 0xFF:
        target = hasRam() ? gbCartRam : nullptr;
        count = ramBytes();
        break;
    // The MBC2 keeps its 512 cells in the cartridge RAM, so that is what is filled.
    case 0x06:
        target = hasRam() ? gbCartRam : nullptr;
        count = hasRam() ? kMbc2RamBytes : 0;
        break;
    case 0x22:
        target = gbBusMemory + 0xA000;
        count = kGbMbc7EepromBytes / 2;
        break;
    default:
        std::fclose(f);
        showErrorBox(35, "Unsupported snapshot file %s", path);
        return false;
    }
    // All the data first: a cut snapshot changes nothing.
    Bytes data;
    bool read = true;
    if (count > 0) {
        u8* buffer = static_cast<u8*>(std::malloc(size_t(count)));
        read = buffer && std::fseek(f, kSnapshotDataOffset, SEEK_SET) == 0 &&
               std::fread(buffer, 1, size_t(count), f) == size_t(count) &&
               data.append(buffer, count);
        std::free(buffer);
    }
    std::fclose(f);
    if (!read) {
        showErrorBox(35, "Unsupported snapshot file %s", path);
        return false;
    }
    if (target && count > 0) std::memcpy(target, data.data, size_t(count));
    gbResetMachine();
    return true;
}
