// The Game Boy cartridge mappers MBC1, MBC2, MBC3 and MBC5.

#include "gb/gb_mappers.h"

#include <cstring>

#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"
#include "services/time_source.h"

GbMbc1State gbMbc1State = {0, 1, 0, 0, 0, 0, 0};  // saved in states
GbMbc2State gbMbc2State = {0, 1};                 // saved in states
GbMbc3State gbMbc3State = {0, 1, 0, 0, 0, 0, {}}; // saved in states and battery files
GbMbc5State gbMbc5State = {0, 1, 0, 0, 0, 0};     // saved in states

namespace {

constexpr u32 kRomBankBytes = 0x4000;
constexpr u32 kRamBankBytes = 0x2000;
constexpr u32 kMulticartBlockBytes = 0x40000; // 256 KB games inside a multicart
constexpr u32 kMbc1HighBankBytes = 0x80000;   // the high bits step 512 KB

inline bool hasRam() {
    return gbCartRamLength != 0;
}

// Stores through the page map, so the byte lands in whichever bank is mapped now. Callers check
// the enable flag and hasRam() first, since this function checks neither.
inline void storeRam(u16 address, u8 value) {
    gbMarkPageWrite(address);
    gbPageMap[address >> 12][address & 0xFFF] = value;
    saveDirtyCounter = 30;
}

void mapFixedBank(u32 offset) {
    u8* base = gbCartRom + (offset & u32(gbCartRomMask));
    for (int i = 0; i < 4; i++)
        gbPageMap[i] = base + i * 0x1000;
}

// Both hints must have been seen: the 1 written to 0x2100 and RAM banking chosen without RAM.
// Either alone leaves the ordinary banking in force.
inline bool mbc1Multicart() {
    return gbMbc1State.multicartState == 3;
}

// Multicart mode: both the fixed and the switchable bank inside the selected block.
void mbc1MapMulticartBlock() {
    // High bits 2 give the block at 0x80000: its first bank goes to pages 0-3 and its second, at
    // 0x84000, to pages 4-7.
    const u32 block = u32(gbMbc1State.romHighBits & 3) * kMulticartBlockBytes;
    mapFixedBank(block);
    gbMapRomBank(block + kRomBankBytes);
}

// High bits 1 with bank 5 make bank 37, which starts at 0x94000.
u32 mbc1HighBankOffset() {
    return (u32(gbMbc1State.romHighBits) * 32 + u32(gbMbc1State.romBank)) * kRomBankBytes;
}

} // namespace

s64 gbClockTime() {
    // A movie being started sees time 0, so its first frames replay the same way.
    if (!isMovieActive() && movieLoading) return 0;
    return clockNowSeconds();
}

// An offset past the end wraps through the mask: with a mask of 0x3FFFF, bank 17 at 0x44000
// becomes 0x4000, which is bank 1.
void gbMapRomBank(u32 offset) {
    // Whole banks only: an offset restored from a state need not be a bank's start, and
    // the four pages must end inside the ROM.
    u8* base = gbCartRom + (offset & u32(gbCartRomMask) & ~(kRomBankBytes - 1));
    for (int i = 0; i < 4; i++)
        gbPageMap[4 + i] = base + i * 0x1000;
}

// The mask wraps the offset to the RAM size and the low bits are cleared, so both pages lie in one
// 8 KB bank. Without RAM the pages keep what they pointed at.
void gbMapRamBank(u32 offset) {
    if (!hasRam()) return;
    u8* base = gbCartRam + (offset & u32(gbCartRamMask) & ~(kRamBankBytes - 1));
    gbPageMap[10] = base;
    gbPageMap[11] = base + 0x1000;
}

// ---- MBC1 --------------------------------------------------------------------------------

void gbMbc1WriteRom(u16 address, u8 value) {
    GbMbc1State& s = gbMbc1State;
    // The top three address bits pick one of four 8 KB register ranges, from 0x0000-0x1FFF as 0 up
    // to 0x6000-0x7FFF as 3, which the default case takes.
    switch (address >> 13) {
    // Only bits 1 and 3 decide, so 0x0A enables the RAM and so does 0x0F, while 0x00 disables it.
    case 0: s.ramEnabled = (value & 0x0A) == 0x0A; break;
    case 1: {
        // Assigning 1 also clears bit 1, so multicart banking begins only after a later switch to
        // RAM banking on a cartridge without RAM.
        if (value == 1 && address == 0x2100) s.multicartState = 1;
        // When the low five bits are zero the next bank is taken: 0x00 becomes 1 and 0x20 becomes
        // 0x21.
        const int bank = (value & 0x1F) == 0 ? value + 1 : value;
        if (bank == s.romBank) break;
        u32 offset;
        // A multicart block holds 16 banks, so the high bits step 16 and only four bank bits
        // count: high bits 1 with bank 3 map bank 19.
        if (mbc1Multicart())
            offset = u32((s.romHighBits & 3) * 16 + (bank & 0x0F)) * kRomBankBytes;
        else if (s.bankingMode == 0)
            offset = u32(bank) * kRomBankBytes + u32(s.romHighBits & 3) * kMbc1HighBankBytes;
        else
            offset = u32(bank) * kRomBankBytes;
        s.romBank = bank;
        gbMapRomBank(offset);
        break;
    }
    case 2:
        // The same two bits mean a RAM bank in RAM banking mode and the upper ROM bank bits in ROM
        // banking mode.
        if (s.bankingMode == 1) {
            if (!hasRam()) {
                if (mbc1Multicart()) {
                    s.romHighBits = value & 3;
                    mbc1MapMulticartBlock();
                } else {
                    // With no RAM and the multicart not yet recognised, this write discards the
                    // hint gathered so far, and both must be seen again.
                    s.multicartState = 0;
                }
            }
            const int r = value & 3;
            if (r != s.ramBank) {
                // The mask folds banks the cartridge does not have: with a mask of 0x1FFF, bank 3
                // at 0x6000 becomes offset 0.
                s.ramOffset = int(u32(r) * kRamBankBytes & u32(gbCartRamMask));
                gbMapRamBank(u32(s.ramOffset));
                s.ramBank = r;
                // A multicart keeps its high bits here because they name the block of the running
                // game; an ordinary cartridge drops them.
                if (!mbc1Multicart()) s.romHighBits = 0;
            }
        } else {
            s.romHighBits = value & 3;
            gbMapRomBank(mbc1HighBankOffset());
            // In ROM banking mode the two bits belong to the ROM, so RAM is held at its bank 0.
            gbMapRamBank(0);
            s.ramBank = 0;
        }
        break;
    default:
        s.bankingMode = value & 1;
        if (s.bankingMode == 1) {
            if (hasRam()) {
                gbMapRamBank(u32(s.ramOffset));
                s.multicartState = 0;
            } else {
                // Sets the second hint. If the 1 at 0x2100 came first, the state is now 3 and
                // mbc1Multicart() turns true.
                s.multicartState |= 2;
            }
            // The high bits stay out of the ROM bank in RAM banking mode, so the bank number is
            // used alone.
            gbMapRomBank(u32(s.romBank) * kRomBankBytes);
            s.ramBank &= 3;
            s.ramOffset = int(u32(s.ramBank) * kRamBankBytes & u32(gbCartRamMask));
        } else {
            gbMapRomBank(mbc1HighBankOffset());
            gbMapRamBank(0);
        }
        break;
    }
}

void gbMbc1WriteRam(u16 address, u8 value) {
    if (gbMbc1State.ramEnabled && hasRam()) storeRam(address, value);
}

u8 gbMbc1ReadRam(u16 address) {
    return gbMbc1State.ramEnabled ? gbPageByte(address) : 0xFF;
}

// Rebuilds the page map from the record without changing it, so a record restored from a state
// takes effect. Pages 0-3 are moved only for a multicart, whose fixed bank depends on the block.
void gbMbc1Remap() {
    const GbMbc1State& s = gbMbc1State;
    if (mbc1Multicart()) {
        const u32 block = u32(s.romHighBits & 3) * kMulticartBlockBytes;
        mapFixedBank(block);
        gbMapRomBank(block + u32(s.romBank & 0x0F) * kRomBankBytes);
    } else {
        u32 offset = u32(s.romBank) * kRomBankBytes;
        if (s.bankingMode == 0) offset += u32(s.romHighBits & 3) * kMbc1HighBankBytes;
        gbMapRomBank(offset);
    }
    gbMapRamBank(s.bankingMode == 1 ? u32(s.ramOffset) : 0);
}

// ---- MBC2 --------------------------------------------------------------------------------

void gbMbc2WriteRom(u16 address, u8 value) {
    GbMbc2State& s = gbMbc2State;
    if (address < 0x2000) {
        // Address bit 8 tells the two registers apart: the enable is taken only with it clear, as
        // at 0x0000, and the bank only with it set, as at 0x2100.
        if (!(address & 0x100)) s.ramEnabled = (value & 0x0F) == 0x0A;
    } else if (address < 0x4000 && (address & 0x100)) {
        int bank = value & 0x0F;
        if (bank == 0) bank = 1;
        if (bank != s.romBank) {
            s.romBank = bank;
            gbMapRomBank(u32(bank) * kRomBankBytes);
        }
    }
}

void gbMbc2WriteRam(u16 address, u8 value) {
    // Writes are taken only from 0xA000 to 0xA1FF, the 512 cells of the RAM inside an MBC2.
    if (gbMbc2State.ramEnabled && hasRam() && address < 0xA200) storeRam(address, value);
}

void gbMbc2Remap() {
    gbMapRomBank(u32(gbMbc2State.romBank) * kRomBankBytes);
    gbMapRamBank(0);
}

// ---- MBC3 --------------------------------------------------------------------------------

s64 gbAdvanceTimeOfDay(s64& seconds, s64& minutes, s64& hours, s64 elapsed) {
    seconds += elapsed % 60;
    minutes += (elapsed / 60) % 60;
    hours += (elapsed / 3600) % 24;
    s64 days = elapsed / 86400;
    // The carries must run from seconds upward, since each can push the next field over. 23:59:50
    // plus 20 seconds becomes 70 seconds, then 00:00:10, and one day is returned. A field in range
    // needs at most one carry.
    if (seconds >= 60) {
        seconds -= 60;
        minutes++;
    }
    if (minutes >= 60) {
        minutes -= 60;
        hours++;
    }
    if (hours >= 24) {
        hours -= 24;
        days++;
    }
    return days;
}

void gbMbc3UpdateClock() {
    GbMbc3Clock& c = gbMbc3State.clock;
    const s64 now = gbClockTime();
    // Only the low 32 bits of the update time count; the sums run in 64 bits, so values a
    // state or battery file brings cannot overflow.
    const s64 elapsed = now - s64(u32(c.lastUpdate));
    // When the host clock has gone back nothing is added, but lastUpdate still moves to the new
    // time below, so counting goes on from there.
    if (elapsed > 0) {
        s64 seconds = c.seconds;
        s64 minutes = c.minutes;
        s64 hours = c.hours;
        s64 days = s64(c.days) + gbAdvanceTimeOfDay(seconds, minutes, hours, elapsed);
        // Day 511 plus one gives 512, which wraps to 0, sets the carry in bit 7 and clears bit 0.
        // A total of 300 sets bit 0 only, and below 256 the control value is left alone.
        if (days >= 256) {
            if (days >= 512) {
                days &= 0x1FF;
                c.control |= 0x80;
            }
            c.control = (c.control & ~1) | (days >= 256 ? 1 : 0);
        }
        c.seconds = s32(seconds);
        c.minutes = s32(minutes);
        c.hours = s32(hours);
        c.days = s32(days);
    }
    c.lastUpdate = now;
}

void gbMbc3WriteRom(u16 address, u8 value) {
    GbMbc3State& s = gbMbc3State;
    switch (address >> 13) {
    case 0: s.ramEnabled = (value & 0x0A) == 0x0A; break;
    case 1: {
        int bank = value & 0x7F;
        // Bank 0 cannot be chosen for pages 4-7; asking for it gives bank 1.
        if (bank == 0) bank = 1;
        if (bank != s.romBank) {
            s.romBank = bank;
            gbMapRomBank(u32(bank) * kRomBankBytes);
        }
        break;
    }
    case 2:
        // Values below 8 pick a RAM bank. Higher ones pick a clock register, provided RAM is
        // enabled, and set ramBank to -1, which is what sends the RAM area's reads and writes to
        // the clock.
        if (value < 8) {
            if (value != s.ramBank) {
                s.ramBank = value;
                s.ramOffset = int(u32(value) * kRamBankBytes & u32(gbCartRamMask));
                gbMapRamBank(u32(s.ramOffset));
            }
        } else if (s.ramEnabled) {
            s.ramBank = -1;
            s.clockRegister = value;
        }
        break;
    default:
        // A 0 followed by a 1 latches the time. The clock is brought up to date before the copy,
        // and reads then see the copy while the running fields move on. Values other than 0 and 1
        // are not remembered, so 0, 5, 1 latches too.
        if (s.latchValue == 0 && value == 1) {
            gbMbc3UpdateClock();
            GbMbc3Clock& c = s.clock;
            c.latchedSeconds = c.seconds;
            c.latchedMinutes = c.minutes;
            c.latchedHours = c.hours;
            c.latchedDays = c.days;
            c.latchedControl = c.control;
        }
        if (value == 0 || value == 1) s.latchValue = value;
        break;
    }
}

void gbMbc3WriteRam(u16 address, u8 value) {
    GbMbc3State& s = gbMbc3State;
    if (!s.ramEnabled) return;
    if (s.ramBank >= 0) {
        if (hasRam()) storeRam(address, value);
        return;
    }
    GbMbc3Clock& c = s.clock;
    // Counting restarts from the moment of the write; otherwise the next update would add the time
    // before it to the value just set.
    c.lastUpdate = gbClockTime();
    switch (s.clockRegister) {
    case 8: c.seconds = value; break;
    case 9: c.minutes = value; break;
    case 10: c.hours = value; break;
    case 11: c.days = value; break;
    case 12: c.control = value | (c.control & 0x80); break; // the carry, once set, stays
    default: return;
    }
    saveDirtyCounter = 30;
}

u8 gbMbc3ReadRam(u16 address) {
    const GbMbc3State& s = gbMbc3State;
    if (!s.ramEnabled) return 0xFF;
    if (s.ramBank >= 0) return gbPageByte(address);
    const GbMbc3Clock& c = s.clock;
    switch (s.clockRegister) {
    case 8: return u8(c.latchedSeconds);
    case 9: return u8(c.latchedMinutes);
    case 10: return u8(c.latchedHours);
    case 11: return u8(c.latchedDays);
    case 12: return u8(c.latchedControl);
    default: return 0xFF;
    }
}

void gbMbc3Remap() {
    gbMapRomBank(u32(gbMbc3State.romBank) * kRomBankBytes);
    // While a clock register is selected there is no RAM bank to map, so pages 10-11 stay as they
    // are.
    if (gbMbc3State.ramBank >= 0) gbMapRamBank(u32(gbMbc3State.ramBank) * kRamBankBytes);
}

// ---- MBC5 --------------------------------------------------------------------------------

void gbMbc5WriteRom(u16 address, u8 value) {
    GbMbc5State& s = gbMbc5State;
    switch (address >> 12) {
    case 0:
    case 1: s.ramEnabled = (value & 0x0A) == 0x0A; break;
    // The nine-bit bank number is split over two registers: 0x2000-0x2FFF takes the low eight bits
    // and 0x3000-0x3FFF the ninth. Low 5 with high 1 is bank 261. Bank 0 is allowed here, so
    // nothing turns it into 1.
    case 2:
    case 3: {
        const int low = (address >> 12) == 2 ? value : s.romBankLow;
        const int high = (address >> 12) == 3 ? (value & 1) : s.romBankHigh;
        if (low != s.romBankLow || high != s.romBankHigh) {
            s.romBankLow = low;
            s.romBankHigh = high;
            gbMapRomBank((u32(high) * 256 + u32(low)) * kRomBankBytes);
        }
        break;
    }
    case 4:
    case 5: {
        // On rumble cartridges bit 3 drives the motor and must not reach the bank number: 0x0A
        // then means bank 2 instead of bank 10.
        const int r = s.rumble ? (value & 7) : (value & 15);
        if (r != s.ramBank && hasRam()) {
            s.ramBank = r;
            s.ramOffset = int(u32(r) * kRamBankBytes & u32(gbCartRamMask));
            gbMapRamBank(u32(s.ramOffset));
        }
        break;
    }
    default: break;
    }
}

void gbMbc5WriteRam(u16 address, u8 value) {
    if (gbMbc5State.ramEnabled && hasRam()) storeRam(address, value);
}

u8 gbMbc5ReadRam(u16 address) {
    return gbMbc5State.ramEnabled ? gbPageByte(address) : 0xFF;
}

void gbMbc5Remap() {
    gbMapRomBank((u32(gbMbc5State.romBankHigh) * 256 + u32(gbMbc5State.romBankLow)) *
                 kRomBankBytes);
    gbMapRamBank(u32(gbMbc5State.ramBank) * kRamBankBytes);
}

void gbResetMappers() {
    gbMbc1State = {0, 1, 0, 0, 0, 0, 0};
    gbMbc2State = {0, 1};
    // The clock is copied out before its record is overwritten, so a reset does not lose the time.
    const GbMbc3Clock clock = gbMbc3State.clock;
    gbMbc3State = {0, 1, 0, 0, 0, 0, clock};
    gbMbc5State = {0, 1, 0, 0, 0, 0};
    // Types 0x1C to 0x1E are the MBC5 cartridges with rumble. This must follow the line above,
    // which clears the flag.
    gbMbc5State.rumble = gbCartType >= 0x1C && gbCartType <= 0x1E;
}
