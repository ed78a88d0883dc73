// The Game Boy cartridge mappers MBC7, HuC1, HuC3, TAMA5, MMM01 and the pass-through cartridges.

#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"

#include <cstring>
#include <new>

#include "gb/gb_mappers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "services/system.h"

GbMbc7State gbMbc7State = {};                           // not saved: the EEPROM chip's interface
GbMbc7Banks gbMbc7Banks = {0, 1, 0, 0};                 // not saved: kept across a state load
GbHuc1State gbHuc1State = {0, 1, 0, 0, 0, 0};           // saved in states
GbHuc3State gbHuc3State = {0, 1, 0, 0, 0, 0, 0, 0, {}}; // saved in states
GbTama5State gbTama5State = {0, 1, -1, 0, 0, 0, 0, {}, {}, {}}; // saved in states and battery
GbMmm01State gbMmm01State = {0, 1, 0, 0, 0, 0, 0};              // saved in states
int gbGameSharkBank = 1;     // not saved: remapped from its current value after a load
u8* gbTama5Memory = nullptr; // saved in states and battery files

namespace {

constexpr u32 kRomBankBytes = 0x4000;
constexpr u32 kRamBankBytes = 0x2000;
constexpr u32 kBlockBytes = 0x40000;    // MMM01 game blocks
constexpr u32 kHighBankBytes = 0x80000; // MMM01 high bits step 512 KB
constexpr u32 kSharkBankBytes = 0x2000; // the GameShark maps 8 KB
constexpr u32 kEepromBase = 0xA000;     // MBC7 words in gbBusMemory, high byte first
constexpr int kEepromWords = 256;

inline bool hasRam() {
    return gbCartRamLength != 0;
}

// Callers check the enable flag and hasRam() first, because the store goes to whatever the page
// map holds for the address.
inline void storeRam(u16 address, u8 value) {
    gbMarkPageWrite(address);
    gbPageMap[address >> 12][address & 0xFFF] = value;
    saveDirtyCounter = 30;
}

// Bits 1 and 3 alone decide, so 0x0F enables RAM as well as 0x0A. HuC3 compares the whole byte and
// does not use this.
inline bool ramEnableValue(u8 value) {
    return (value & 0x0A) == 0x0A;
}

// Points pages 0-3 at 16 KB of ROM, with the offset wrapped by the ROM mask.
void mapFixedBank(u32 offset) {
    u8* base = gbCartRom + (offset & u32(gbCartRomMask));
    for (int i = 0; i < 4; i++)
        gbPageMap[i] = base + i * 0x1000;
}

// ---- MBC7 EEPROM ---------------------------------------------------------------------------

void storeEepromWord(int word, u32 value) {
    if (!gbBusMemory) return;
    // The index wraps at 256, so any word number stays inside 0xA000-0xA1FF. Word 5 takes 0xA00A
    // and 0xA00B.
    u8* p = gbBusMemory + kEepromBase + 2 * (word & (kEepromWords - 1));
    p[0] = u8(value >> 8);
    p[1] = u8(value);
    saveDirtyCounter = 30;
}

u32 loadEepromWord(int word) {
    // Without bus memory the word reads as all ones, as an erased one does.
    if (!gbBusMemory) return 0xFFFF;
    const u8* p = gbBusMemory + kEepromBase + 2 * (word & (kEepromWords - 1));
    return u32(p[0]) << 8 | p[1];
}

// One rising clock edge while a command is being shifted in.
void eepromShiftIn(int bit) {
    GbMbc7State& e = gbMbc7State;
    // Bits arrive highest first, and the buffer keeps the last 16 of them.
    e.buffer = int(((u32(e.buffer) << 1) | u32(bit)) & 0xFFFF);
    e.bitCount++;
    // State 1 collects the two opcode bits, 2 the eight address bits and 3 the data word. State 4
    // shifts a word out, 5 waits for chip select to store one, and 0 is idle. Each change of state
    // clears the bit count for the next field.
    switch (e.state) {
    case 1:
        if (e.bitCount == 2) {
            e.opcode = e.buffer & 3;
            e.state = 2;
            e.bitCount = 0;
            e.buffer = 0;
        }
        break;
    case 2:
        if (e.bitCount == 8) {
            e.address = e.buffer & 0xFF;
            e.state = 3;
            e.bitCount = 0;
            e.buffer = 0;
            // Opcode 0 keeps its real command in the top two address bits. Address 0xC0 gives 3
            // and enables writing, 0x00 gives 0 and disables it; neither has data, so both end
            // here. Commands 1 and 2 act on every word and go on to the data bits.
            if (e.opcode == 0) {
                const int sub = e.address >> 6;
                if (sub == 0 || sub == 3) {
                    e.writeEnabled = sub == 3;
                    e.state = 0;
                }
            }
        }
        break;
    case 3:
        if (e.opcode == 2) {
            // The dummy bit: the word is loaded and shifted out on the falling edges.
            e.buffer = int(loadEepromWord(e.address));
            e.state = 4;
            e.bitCount = 0;
            break;
        }
        if (e.bitCount < 16) break;
        e.bitCount = 0;
        // A low output tells the game that the chip is busy. With writing enabled it goes high
        // again when the next rise of chip select stores the word.
        e.dataOut = 0;
        e.state = 5;
        if (e.opcode == 3) {
            // An erase ignores the bits clocked in and leaves all ones to be stored. For opcode 1
            // the buffer already holds the word to write.
            e.buffer = 0xFFFF;
        } else if (e.opcode == 0) {
            // Both fill every word and need writing enabled, as the chip does; the buffer
            // then holds what was filled, so the chip-select edge stores the same value
            // again instead of the bits clocked in as padding.
            if (e.address >> 6 == 2) e.buffer = 0xFFFF;
            if (e.writeEnabled)
                for (int w = 0; w < kEepromWords; w++)
                    storeEepromWord(w, u32(e.buffer));
        }
        break;
    default: break;
    }
}

void eepromWrite(u8 value) {
    GbMbc7State& e = gbMbc7State;
    // The old pin levels are kept because the chip reacts to edges, not levels. In the byte
    // written, bit 7 is chip select, bit 6 the clock and bit 1 the data input.
    const int oldCs = e.cs;
    const int oldSk = e.sk;
    e.cs = value >> 7;
    e.sk = (value >> 6) & 1;
    // A rise of chip select ends whatever was in progress. If a word was waiting and writing is
    // enabled, this edge stores it and does not arm the start bit, so the next command needs
    // another rise.
    if (!oldCs && e.cs) {
        if (e.state == 5 && e.writeEnabled) {
            storeEepromWord(e.address, u32(e.buffer));
            e.dataOut = 1;
        } else {
            e.awaitingStart = 1;
        }
        e.state = 0;
    }
    // A read puts out one bit on each falling clock edge, the highest first, and goes idle after
    // the sixteenth.
    if (oldSk && !e.sk && e.state == 4) {
        e.dataOut = (e.buffer >> 15) & 1;
        e.buffer = (e.buffer << 1) & 0xFFFF;
        if (++e.bitCount == 16) {
            e.bitCount = 0;
            e.state = 0;
        }
    }
    if (!oldSk && e.sk) {
        const int bit = (value >> 1) & 1;
        // Zeros before the start bit are skipped. The first 1 after chip select starts the command
        // and is not itself shifted in.
        if (e.awaitingStart) {
            if (bit) {
                e.awaitingStart = 0;
                e.state = 1;
                e.bitCount = 0;
                e.buffer = 0;
            }
        } else if (e.state >= 1 && e.state <= 3) {
            eepromShiftIn(bit);
        }
    }
}

// ---- TAMA5 -----------------------------------------------------------------------------------

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

inline int clampMonth(int month) {
    return month < 1 ? 1 : (month > 12 ? 12 : month);
}

// The remainder takes the sign of the value in C++, so -1 with range 60 gives -1 and is lifted to
// 59. The result lies between 0 and range - 1.
inline int wrapInto(int value, int range) {
    const int r = value % range;
    return r < 0 ? r + range : r;
}

// 37 becomes 0x37. Only the last two decimal digits are kept, so 2024 would give 0x24.
inline u8 packedBcd(int value) {
    const int v = wrapInto(value, 100);
    return u8((v / 10) << 4 | (v % 10));
}

inline int bcdValue(int data) {
    return ((data >> 4) & 0xF) * 10 + (data & 0xF);
}

inline int digitOf(int value, int divisor) {
    return wrapInto(value / divisor, 10);
}

// Replaces one decimal digit (divisor 1, 10, 100, 1000) of a value.
int withDigit(int value, int divisor, int digit) {
    // Setting the tens digit of 2024 to 7 keeps 2000 above it and 4 below it, which gives 2074.
    // The sum is formed in 64 bits before it is narrowed.
    const s64 above = s64(value) / (divisor * 10) * (divisor * 10);
    const s64 below = s64(value) % divisor;
    return int(above + s64(digit) * divisor + below);
}

// Register values may come from a state; only their nibbles count.
inline int nibble(s32 value) {
    return value & 0xF;
}

// Register 7 holds the high nibble and register 6 the low one, so 5 and 4 address 0x54.
inline int tama5Address() {
    return nibble(gbTama5State.registers[7]) * 16 + nibble(gbTama5State.registers[6]);
}

// Answers for the game are left in the mapped RAM byte itself, because gbTama5ReadRam returns
// whatever the page holds.
u8* tama5Page(u16 address) {
    return &gbPageMap[address >> 12][address & 0xFFF];
}

// An unlisted selector returns early, so it changes nothing and does not touch the save counter.
void tama5SetDateDigit(int which, int digit) {
    GbTama5Clock& c = gbTama5State.clock;
    switch (which) {
    case 7: c.day = withDigit(c.day, 1, digit); break;
    case 8: c.day = withDigit(c.day, 10, digit); break;
    case 9: c.month = withDigit(c.month, 1, digit); break;
    case 10: c.month = withDigit(c.month, 10, digit); break;
    case 11: c.year = withDigit(c.year, 1000, digit); break;
    case 12: c.year = withDigit(c.year, 100, digit); break;
    default: return;
    }
    saveDirtyCounter = 30;
}

void tama5ReadClock(int which) {
    // The clock is brought up to date first, so the latched copies and the digits below all come
    // from one moment.
    gbTama5UpdateClock();
    GbTama5Clock& c = gbTama5State.clock;
    c.latchedSeconds = c.seconds;
    c.latchedMinutes = c.minutes;
    c.latchedHours = c.hours;
    c.latchedDay = c.day;
    c.latchedMonth = c.month;
    c.latchedYear = c.year;
    c.latchedControl = c.control;
    u8* memory = gbTama5Memory;
    // Stays -1 for selectors that name no digit, such as 2 to 6, and the addressed memory byte is
    // then left alone.
    int digit = -1;
    switch (which) {
    case 0: digit = digitOf(c.seconds, 1); break;
    case 1: digit = digitOf(c.seconds, 10); break;
    case 7: digit = digitOf(c.day, 1); break;
    case 8: digit = digitOf(c.day, 10); break;
    case 9: digit = digitOf(c.month, 1); break;
    case 10: digit = digitOf(c.month, 10); break;
    case 11: digit = digitOf(c.year, 1000); break;
    case 12: digit = digitOf(c.year, 100); break;
    default: break;
    }
    if (digit >= 0) memory[gbTama5State.memoryAddress & 0xFF] = u8(digit);
    // The packed fields are refreshed on every clock read, whichever digit was asked for; 45
    // seconds is stored as 0x45.
    memory[0x54] = packedBcd(c.seconds);
    memory[0x64] = packedBcd(c.minutes);
    memory[0x74] = packedBcd(c.hours);
    memory[0x84] = packedBcd(c.day);
    memory[0x94] = packedBcd(c.month);
    c.lastUpdate = s32(gbClockTime());
    *tama5Page(0xA000) = 1;
}

void tama5RunCommand() {
    GbTama5State& s = gbTama5State;
    const int data = nibble(s.registers[5]) * 16 + nibble(s.registers[4]);
    // The memory address doubles as the command code. A few addresses act on the clock, and any
    // other stores the data byte in TAMA5 memory at that address.
    switch (s.memoryAddress) {
    // The low nibble names the digit and the high nibble carries its new value: data 0x37 sets the
    // ones digit of the day to 3.
    case 0x08: tama5SetDateDigit(data & 0xF, data >> 4); break;
    case 0x18: tama5ReadClock(data & 0xF); break;
    case 0x28:
        if ((data & 0xF) == 11) {
            s.clock.year = int((u32(s.clock.year) & ~3u) | u32(data & 3));
            saveDirtyCounter = 30;
        }
        break;
    case 0x44:
        s.clock.minutes = bcdValue(data);
        saveDirtyCounter = 30;
        break;
    case 0x54:
        s.clock.hours = bcdValue(data);
        saveDirtyCounter = 30;
        break;
    default:
        gbTama5Memory[s.memoryAddress & 0xFF] = u8(data);
        saveDirtyCounter = 30;
        break;
    }
}

void tama5WriteRegister(u8 value) {
    GbTama5State& s = gbTama5State;
    const int reg = s.selectedRegister;
    // The register file has 16 entries; a selection past it (the whole byte written to
    // 0xA001 is kept) names no register, and the write goes nowhere.
    if (reg < 0 || reg >= kGbTama5Registers) return;
    // The chip works in nibbles, so the upper half of the byte is dropped before it is stored and
    // echoed at 0xA000.
    s.registers[reg] = value & 0x0F;
    *tama5Page(0xA000) = u8(value & 0x0F);
    switch (reg) {
    case 0:
    case 1:
        // The bank comes in two halves, register 1 high and register 0 low: 1 and 2 map bank 18.
        // Each half takes effect as it is written.
        s.romBank = nibble(s.registers[1]) * 16 + nibble(s.registers[0]);
        gbMapRomBank(u32(s.romBank) * kRomBankBytes);
        s.registers[15] = 0;
        break;
    case 4:
    case 5:
        // Register 15 serves as a flag that data is waiting. Registers 4 and 5 set it, a bank
        // change or a memory read clears it, and register 7 runs a command only while it is set.
        s.registers[15] = 1;
        // Writing the low nibble clears the high one, so register 5 must be written after register
        // 4 or its value is lost.
        if (reg == 4) s.registers[5] = 0;
        break;
    case 6:
    case 7:
        // The address is rebuilt before the command is considered, because the command is chosen
        // by it. Register 7 is the trigger, so register 6 and the data have to be in place by
        // then.
        s.memoryAddress = tama5Address();
        if (reg == 7 && s.registers[15]) tama5RunCommand();
        break;
    default: break;
    }
}

void tama5SelectRegister(u8 value) {
    GbTama5State& s = gbTama5State;
    s.selectedRegister = value;
    *tama5Page(0xA001) = value;
    if (value == 0x0A) {
        // In each group of four bytes the first two are copied over the last two, so 0x54 and 0x55
        // appear again at 0x56 and 0x57.
        for (int row = 0; row < kGbTama5MemoryBytes; row += 16)
            for (int i = 0; i < 16; i += 4) {
                gbTama5Memory[row + i + 2] = gbTama5Memory[row + i];
                gbTama5Memory[row + i + 3] = gbTama5Memory[row + i + 1];
            }
        s.ramEnabled = 1;
        *tama5Page(0xA000) = 1;
    } else if (value == 0x0C || value == 0x0D) {
        // A byte is read in two selections, 0x0C for its low nibble and 0x0D for its high one. The
        // address is taken from registers 6 and 7 each time.
        s.memoryAddress = tama5Address();
        const u8 byte = gbTama5Memory[s.memoryAddress & 0xFF];
        *tama5Page(0xA000) = value == 0x0C ? u8(byte & 0xF) : u8(byte >> 4);
        s.registers[15] = 0;
    }
}

// ---- HuC3 ------------------------------------------------------------------------------------

void huc3Advance() {
    GbHuc3State& s = gbHuc3State;
    // The position runs through the registers and returns to 0 after the last. A negative or too
    // large one also restarts at 0.
    s.position = s.position >= 0 && s.position < kGbHuc3Registers - 1 ? s.position + 1 : 0;
}

bool huc3PositionValid() {
    return gbHuc3State.position >= 0 && gbHuc3State.position < kGbHuc3Registers;
}

void huc3Command(u8 value) {
    GbHuc3State& s = gbHuc3State;
    const int n = value & 0xF;
    if (value == 0x62) {
        s.result = 1;
        return;
    }
    // The high nibble is the command and the low nibble its operand. 1 reads a register and 3
    // writes one, both stepping the position; 4 reloads the registers from the clock value, and 5
    // drops the position's high bits.
    switch (value >> 4) {
    case 1:
        // Positions past the seven registers (0x4n keeps the old high bits) read 0.
        s.result = huc3PositionValid() ? s.registers[s.position] : 0;
        huc3Advance();
        break;
    case 3:
        if (huc3PositionValid()) s.registers[s.position] = n;
        huc3Advance();
        // The value is rebuilt after each nibble written, so it changes before a sequence is
        // complete. Registers 5 and 6 take no part. Command 4 unpacks with the same shifts, so the
        // two must be changed together.
        s.clockValue =
            int(u32(s.registers[4]) << 24 | u32(s.registers[3]) << 16 | u32(s.registers[2]) << 8 |
                u32(s.registers[1]) << 4 | u32(s.registers[0]));
        break;
    case 4: {
        s.registers[5] = s.registers[6] = 0;
        s.position = (s.position & 0xF0) | n;
        s.result = 0;
        const u32 v = u32(s.clockValue);
        s.registers[0] = int(v & 0xF);
        s.registers[1] = int((v >> 4) & 0xF);
        s.registers[2] = int((v >> 8) & 0xF);
        s.registers[3] = int((v >> 16) & 0xF);
        s.registers[4] = int((v >> 24) & 0xF);
        break;
    }
    case 5: s.position &= 15; break;
    default: s.result = 1; break;
    }
}

} // namespace

// ---- MBC7 ------------------------------------------------------------------------------------

void gbMbc7WriteRom(u16 address, u8 value) {
    GbMbc7Banks& b = gbMbc7Banks;
    switch (address >> 13) {
    case 1: {
        int bank = value & 0x7F;
        if (bank == 0) bank = 1;
        b.romBank = bank;
        gbMapRomBank(u32(bank) * kRomBankBytes);
        break;
    }
    case 2:
        b.enable = 0;
        // The RAM area is pointed into bus memory, where the EEPROM words are kept, and not at
        // cartridge RAM. The bank number is only recorded.
        if (value < 8 && gbBusMemory) {
            gbPageMap[10] = gbBusMemory + 0xA000;
            gbPageMap[11] = gbBusMemory + 0xB000;
            b.ramBank = value;
            b.ramOffset = int((u32(value & 3) * kRamBankBytes) & u32(gbCartRamMask));
        }
        break;
    default: break;
    }
}

void gbMbc7WriteRam(u16 address, u8 value) {
    // The EEPROM pins are reached through this one address; other writes to the area are dropped.
    if (address == 0xA080) eepromWrite(value);
}

u8 gbMbc7ReadRam(u16 address) {
    // Address bits 4-7 choose the register: 0xA020 and 0xA030 give the low and high byte of tiltX,
    // 0xA040 and 0xA050 those of tiltY, and 0xA080 the EEPROM's output bit.
    switch ((address >> 4) & 0xF) {
    case 2: return u8(tiltX);
    case 3: return u8(u32(tiltX) >> 8);
    case 4: return u8(tiltY);
    case 5: return u8(u32(tiltY) >> 8);
    case 8: return u8(gbMbc7State.dataOut);
    case 0:
    case 1:
    case 6:
    case 7: return 0;
    default: return 0xFF;
    }
}

void gbMbc7Remap() {
    gbMapRomBank(u32(gbMbc7Banks.romBank) * kRomBankBytes);
}

// ---- HuC1 ------------------------------------------------------------------------------------

void gbHuc1WriteRom(u16 address, u8 value) {
    GbHuc1State& s = gbHuc1State;
    switch (address >> 13) {
    case 0: s.ramEnabled = ramEnableValue(value); break;
    case 1:
        s.romBank = value & 0x3F;
        if (s.romBank == 0) s.romBank = 1;
        gbMapRomBank(u32(s.romBank) * kRomBankBytes);
        break;
    case 2:
        // The two bits written here are a RAM bank in mode 1 and the upper ROM bank bits in mode
        // 0.
        if (s.mode == 1) {
            s.ramBank = value & 3;
            s.ramOffset = int((u32(s.ramBank) * kRamBankBytes) & u32(gbCartRamMask));
            gbMapRamBank(u32(s.ramOffset));
        } else {
            s.romHighBits = value & 3;
            // The high bits step 32 banks, so 1 with bank 5 maps bank 37.
            gbMapRomBank((u32(s.romHighBits) * 32 + u32(s.romBank)) * kRomBankBytes);
        }
        break;
    default: s.mode = value & 1; break;
    }
}

void gbHuc1WriteRam(u16 address, u8 value) {
    if (gbHuc1State.ramEnabled && hasRam()) storeRam(address, value);
}

void gbHuc1Remap() {
    gbMapRomBank(u32(gbHuc1State.romBank) * kRomBankBytes);
    // The bank is masked again because a record restored from a state may hold more than two bits.
    gbMapRamBank(u32(gbHuc1State.ramBank & 3) * kRamBankBytes);
}

// ---- HuC3 ------------------------------------------------------------------------------------

void gbHuc3WriteRom(u16 address, u8 value) {
    GbHuc3State& s = gbHuc3State;
    switch (address >> 13) {
    case 0:
        // The whole byte is kept because it decides what the RAM area does: 0x0B takes clock
        // commands, 0x0C returns their result and 0x0D reads 1. Only exactly 0x0A enables RAM
        // writes.
        s.mode = value;
        s.ramEnabled = value == 0x0A;
        if (value != 0x0A) s.ramBank = -1;
        break;
    case 1: {
        int bank = value & 0x7F;
        if (bank == 0) bank = 1;
        s.romBank = bank;
        gbMapRomBank(u32(bank) * kRomBankBytes);
        break;
    }
    case 2:
        s.ramBank = value & 3;
        s.ramOffset = int((u32(s.ramBank) * kRamBankBytes) & u32(gbCartRamMask));
        gbMapRamBank(u32(s.ramOffset));
        break;
    default: break;
    }
}

void gbHuc3WriteRam(u16 address, u8 value) {
    GbHuc3State& s = gbHuc3State;
    // Modes 0x0C to 0x0E swallow writes, so talking to the clock cannot alter the RAM mapped at
    // the same addresses.
    switch (s.mode) {
    case 0x0B: huc3Command(value); break;
    case 0x0C:
    case 0x0D:
    case 0x0E: break;
    default:
        if (s.ramEnabled && hasRam()) storeRam(address, value);
        break;
    }
}

u8 gbHuc3ReadRam(u16 address) {
    switch (gbHuc3State.mode) {
    case 0x0C: return u8(gbHuc3State.result);
    case 0x0D: return 1;
    default: return gbPageByte(address);
    }
}

void gbHuc3Remap() {
    gbMapRomBank(u32(gbHuc3State.romBank) * kRomBankBytes);
    // A clock mode leaves the bank at -1; the pages then keep the ones the state restored.
    if (gbHuc3State.ramBank >= 0) gbMapRamBank(u32(gbHuc3State.ramBank & 3) * kRamBankBytes);
}

// ---- TAMA5 -----------------------------------------------------------------------------------

int gbTama5MonthLength(int month, int year) {
    const int m = clampMonth(month);
    // A year divisible by four counts as a leap year, century years included. The test looks at
    // the low two bits only.
    if (m == 2) return (year & 3) == 0 ? 29 : 28;
    return kMonthDays[m - 1];
}

void gbTama5UpdateClock() {
    GbTama5Clock& c = gbTama5State.clock;
    const s64 now = gbClockTime();
    const s64 elapsed = now - s64(c.lastUpdate);
    // If the host clock has gone back the date stands still, and the update time below is moved so
    // that counting resumes from the new time.
    if (elapsed > 0) {
        // Values from a battery file or a state may be out of range: bring them back into
        // their ranges first, so the carries below stay single and nothing overflows.
        s64 seconds = wrapInto(c.seconds, 60);
        s64 minutes = wrapInto(c.minutes, 60);
        s64 hours = wrapInto(c.hours, 24);
        const s64 days = gbAdvanceTimeOfDay(seconds, minutes, hours, elapsed);
        c.seconds = s32(seconds);
        c.minutes = s32(minutes);
        c.hours = s32(hours);
        int month = clampMonth(c.month);
        int year = c.year;
        int day = c.day < 1 ? 1 : c.day;
        // The day is brought inside its month before counting, so a 31 held for a 30-day month
        // starts as 30.
        if (day > gbTama5MonthLength(month, year)) day = gbTama5MonthLength(month, year);
        // Days are stepped one at a time because the month length changes on the way. From 28
        // February 2023, two days pass through 1 March to 2 March, and 31 December also moves the
        // year.
        for (s64 i = 0; i < days; i++) {
            if (++day > gbTama5MonthLength(month, year)) {
                day = 1;
                if (++month > 12) {
                    month = 1;
                    // The calendar keeps 16-bit years, as states and battery files hold.
                    year = int((u32(year) + 1) & 0xFFFF);
                }
            }
        }
        c.day = day;
        c.month = month;
        c.year = year;
    }
    c.lastUpdate = s32(now);
}

void gbTama5WriteRam(u16 address, u8 value) {
    // The register handlers use this memory without checking it, so nothing may pass until
    // gbAllocateTama5Memory has succeeded.
    if (!gbTama5Memory) return;
    // 0xA001 selects a register and 0xA000 writes to the one selected, so the selection has to
    // come first. Other addresses are plain RAM, which stays closed until register 0x0A has been
    // selected.
    if (address == 0xA001) {
        tama5SelectRegister(value);
    } else if (address == 0xA000) {
        tama5WriteRegister(value);
    } else if (gbTama5State.ramEnabled && hasRam()) {
        storeRam(address, value);
    }
}

u8 gbTama5ReadRam(u16 address) {
    return gbPageByte(address);
}

void gbTama5Remap() {
    gbMapRomBank(u32(gbTama5State.romBank) * kRomBankBytes);
    gbMapRamBank(0);
}

bool gbAllocateTama5Memory() {
    // A block already held is reused and only cleared, so repeated calls do not leak. On failure
    // the pointer stays null and false is returned; gbFreeTama5Memory releases the block.
    if (!gbTama5Memory) gbTama5Memory = new (std::nothrow) u8[kGbTama5MemoryBytes];
    if (!gbTama5Memory) return false;
    std::memset(gbTama5Memory, 0, kGbTama5MemoryBytes);
    return true;
}

void gbFreeTama5Memory() {
    delete[] gbTama5Memory;
    // With the pointer null a second call does nothing, and a later allocation gets a fresh block.
    gbTama5Memory = nullptr;
}

// ---- MMM01 -----------------------------------------------------------------------------------

void gbMmm01WriteRom(u16 address, u8 value) {
    GbMmm01State& s = gbMmm01State;
    switch (address >> 13) {
    case 0: s.ramEnabled = ramEnableValue(value); break;
    case 1: {
        const int bank = value == 0 ? 1 : value;
        // Writing the current bank again changes nothing, so the pages are not mapped anew.
        if (bank == s.romBank) break;
        s.romBank = bank;
        u32 offset = u32(bank) * kRomBankBytes;
        // Mode 0 adds the 512 KB step of the high bits, mode 1 the block of the chosen game: bank
        // 2 with base 3 gives 0x8000 plus 0xC0000.
        offset += s.mode == 0 ? u32(s.romHighBits & 3) * kHighBankBytes
                              : u32(s.romBase & 0xFF) * kBlockBytes;
        gbMapRomBank(offset);
        break;
    }
    case 2:
        if (s.mode == 1) {
            const int r = value & 3;
            if (r == s.ramBank) break;
            s.ramBank = r;
            s.ramOffset = int((u32(r) * kRamBankBytes) & u32(gbCartRamMask));
            gbMapRamBank(u32(s.ramOffset));
        } else {
            s.romHighBits = value & 3;
            gbMapRomBank((u32(s.romHighBits) * 32 + u32(s.romBank)) * kRomBankBytes);
            // The base counts 256 KB blocks while the high bits step 512 KB, hence the doubling.
            // Value 3 gives base 6 and puts pages 0-3 at 0x180000, which is also three steps of
            // the high bits.
            s.romBase = ((value * 2) | (value & 0x40)) & 0xFF;
            mapFixedBank(u32(s.romBase) * kBlockBytes);
        }
        break;
    default: s.mode = value & 1; break;
    }
}

void gbMmm01WriteRam(u16 address, u8 value) {
    if (gbMmm01State.ramEnabled && hasRam()) storeRam(address, value);
}

void gbMmm01Remap() {
    const GbMmm01State& s = gbMmm01State;
    u32 offset = u32(s.romBank & 0xFF) * kRomBankBytes;
    if (s.mode == 1) offset += u32(s.romHighBits & 3) * kHighBankBytes;
    gbMapRomBank(offset);
    mapFixedBank(u32(s.romBase & 0xFF) * kBlockBytes);
    gbMapRamBank(u32(s.ramOffset));
}

// ---- Pass-through cartridges ----------------------------------------------------------------

void gbGameGenieWriteRom(u16 address, u8 value) {
    // Only these 32 addresses accept writes, which go straight into the mapped page. Elsewhere the
    // cartridge behaves as ROM and the write is dropped.
    if (address >= 0x4001 && address <= 0x4020) {
        gbMarkPageWrite(address);
        gbPageMap[address >> 12][address & 0xFFF] = value;
    }
}

void gbGameSharkWriteRom(u16 address, u8 value) {
    // Below 0x6000 writes are ignored. Above it 0x7FE1 is the bank register, and the other
    // addresses are stored into the mapped page like RAM.
    if (address < 0x6000) return;
    if (address == 0x7FE1) {
        if (value == gbGameSharkBank) return;
        gbGameSharkBank = value;
        gbGameSharkRemap();
        return;
    }
    gbMarkPageWrite(address);
    gbPageMap[address >> 12][address & 0xFFF] = value;
}

void gbGameSharkRemap() {
    // Bank 3 starts at 0x6000, wrapped by the ROM mask. Only pages 4 and 5 move; pages 6 and 7,
    // where the writable area lies, keep their place.
    u8* base = gbCartRom + ((u32(gbGameSharkBank) * kSharkBankBytes) & u32(gbCartRomMask));
    gbPageMap[4] = base;
    gbPageMap[5] = base + 0x1000;
}

void gbResetExtraMappers() {
    gbMbc7Banks = {0, 1, 0, 0};
    gbHuc1State = {0, 1, 0, 0, 0, 0};
    gbHuc3State = {0, 1, 0, 0, 0, 0, 0, 0, {}};
    // The clock is saved before the record is overwritten and put back with it, so a reset clears
    // the registers but keeps the time.
    const GbTama5Clock clock = gbTama5State.clock;
    gbTama5State = {0, 1, -1, 0, 0, 0, 0, {}, {}, clock};
    gbMmm01State = {0, 1, 0, 0, 0, 0, 0};
    gbGameSharkBank = 1;
}
