// Game Boy save states: the layout walk, its checks and the load that follows them.

#include "gb/gb_save_state.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_mappers.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb/gb_sound.h"
#include "gb/gb_timer.h"
#include "gb/sgb.h"
#include "gb/sgb_border.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/state_files.h"
#include "gba/state_stream.h"
#include "gba/state_walker.h"
#include "gba/video_line.h"
#include "services/cheats.h"
#include "services/movie/movie_engine.h"
#include "services/movie/movie_state_block.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

// Written for the two spare words of the variable block, which nothing reads back.
constexpr s32 kSpareTimingInit = 52920;
// not saved: staging for words the variable block writes and no load reads back
s32 lcdOnLineWord = 0;
s32 spareTimingInitWord = 0; // not saved: as above

} // namespace

// Each row gives the variable, its bytes in the state and its bytes in memory. The row order is
// the format: a flag such as gbTimerOn takes four bytes in the state but one in memory, and the V_
// indexes further down are positions in this table. The last row, with zero stored bytes, ends the
// walks over it.
constexpr GbStateWord gbStateVariables[] = {
    {&gbCpuPC, 2, 2},
    {&gbCpuSP, 2, 2},
    {&gbCpuAF, 2, 2},
    {&gbCpuBC, 2, 2},
    {&gbCpuDE, 2, 2},
    {&gbCpuHL, 2, 2},
    {&gbCpuState, 2, 2},
    {&gbMode0Ticks, 4, 4},
    {&gbVblankTicks, 4, 4},
    {&gbMode2Ticks, 4, 4},
    {&gbMode3Ticks, 4, 4},
    {&gbDivPeriod, 4, 4},
    {&gbLineTicks, 4, 4},
    {&gbTimerClockPeriods[0], 4, 4},
    {&gbTimerClockPeriods[1], 4, 4},
    {&gbTimerClockPeriods[2], 4, 4},
    {&gbTimerClockPeriods[3], 4, 4},
    {&gbSerialPeriod, 4, 4},
    {&spareTimingInitWord, 4, 4},
    {&gbDivTicks, 4, 4},
    {&gbLcdIrqState, 4, 4},
    {&gbLcdIrqTicks, 4, 4},
    {&gbLyTicks, 4, 4},
    {&gbTimerTicks, 4, 4},
    {&gbTimerPeriod, 4, 4},
    {&gbSerialTicks, 4, 4},
    {&gbSerialBits, 4, 4},
    {&gbStatLines, 4, 1},
    {&gbIrqDefer, 4, 1},
    {&gbSpareTimingWord, 4, 4},
    {&gbTimerOn, 4, 1},
    {&gbTimerSelect, 4, 4},
    {&gbSerialRunning, 4, 1},
    {&gbWindowLine, 4, 4},
    {&gbColorMode, 4, 1},
    {&gbVramBank, 4, 4},
    {&gbWramBank, 4, 4},
    {&gbHdmaSource, 4, 2},
    {&gbHdmaDest, 4, 2},
    {&gbHdmaLength, 4, 4},
    {&gbHdmaActive, 4, 1},
    {&gbDoubleSpeed, 4, 1},
    {&gbSgbActive, 4, 1},
    {&gbIoDiv, 1, 1},
    {&gbIoTima, 1, 1},
    {&gbIoTma, 1, 1},
    {&gbIoTac, 1, 1},
    {&gbIoIf, 1, 1},
    {&gbIoLcdc, 1, 1},
    {&gbIoStat, 1, 1},
    {&gbIoScy, 1, 1},
    {&gbIoScx, 1, 1},
    {&gbIoLy, 1, 1},
    {&gbIoLyc, 1, 1},
    {&gbIoDma, 1, 1},
    {&gbIoWy, 1, 1},
    {&gbIoWx, 1, 1},
    {&gbIoVbk, 1, 1},
    {&gbIoHdma1, 1, 1},
    {&gbIoHdma2, 1, 1},
    {&gbIoHdma3, 1, 1},
    {&gbIoHdma4, 1, 1},
    {&gbIoHdma5, 1, 1},
    {&gbIoSvbk, 1, 1},
    {&gbIoIe, 1, 1},
    {&gbBgShades[0], 1, 1},
    {&gbBgShades[1], 1, 1},
    {&gbBgShades[2], 1, 1},
    {&gbBgShades[3], 1, 1},
    {&gbObj0Shades[0], 1, 1},
    {&gbObj0Shades[1], 1, 1},
    {&gbObj0Shades[2], 1, 1},
    {&gbObj0Shades[3], 1, 1},
    {&gbObj1Shades[0], 1, 1},
    {&gbObj1Shades[1], 1, 1},
    {&gbObj1Shades[2], 1, 1},
    {&gbObj1Shades[3], 1, 1},
    {&gbStepTicks, 4, 4},
    {&gbStepRestTicks, 4, 4},
    {&gbFetchState, 4, 4},
    {&gbIrqRaisedThisStep, 4, 1},
    {&gbDividerPhase, 4, 4},
    {&gbTacSelectChanged, 4, 1},
    {&gbTacEnableChanged, 4, 1},
    {&gbLcdOffWhiteDone, 4, 1},
    {&gbLcdOnLockout, 4, 4},
    {&gbLcdOffDelay, 4, 4},
    {&gbLycComparePending, 4, 1},
    {&gbLcdSideToggle, 4, 1},
    {&gbLine153Ticks, 4, 4},
    {&lcdOnLineWord, 4, 4},
    {&gbWxLatch, 4, 4},
    {&gbLcdOffCalls, 4, 4},
    {nullptr, 0, 0},
};

namespace {

// Counts rows up to the one with zero stored bytes; constexpr so that the assertions below can
// check the table while compiling.
constexpr int wordCount(const GbStateWord* table) {
    int n = 0;
    for (; table->storedBytes; ++table)
        n++;
    return n;
}
constexpr int wordBytes(const GbStateWord* table) {
    int n = 0;
    for (; table->storedBytes; ++table)
        n += table->storedBytes;
    return n;
}
// Adding, dropping or resizing a row breaks the build here instead of silently shifting the stored
// layout. Swapping two rows of equal size passes, so the order still needs care.
static_assert(wordCount(gbStateVariables) == kGbStateVariableCount);
static_assert(wordBytes(gbStateVariables) == kGbStateVariableBytes);
static_assert(sizeof gbColorPalette == 256);
static_assert(kGbScreenBytes == 232328);
// These structs go into the state as raw bytes, and checkMappers finds them by adding up these
// sizes: 28 + 8 = 36 for the MBC3 record, 36 + 72 = 108 for the MBC5 record.
static_assert(sizeof(GbMbc1State) == 28 && sizeof(GbMbc2State) == 8);
static_assert(sizeof(GbMbc3State) == 72 && sizeof(GbMbc5State) == 24);

// The title inside the cartridge header; it ties a state to its game.
constexpr int kTitleOffset = 0x134;
constexpr int kTitleBytes = 15;
// Version, title, BIOS-in-use flag and boot-ROM-mapped flag: 4 + 15 + 4 + 4 = 27 bytes.
// gbWriteState writes them in this order and checkHead reads them back.
constexpr int kHeadBytes = 4 + kTitleBytes + 4 + 4;
constexpr int kHuc1Bytes = 24;
constexpr int kHuc3Bytes = 60;
constexpr int kTama5Bytes = 164;
constexpr int kTama5MemoryBytesInState = 256;
constexpr int kMmm01Bytes = 28;
constexpr int kCheatRecordBytes = 64;
constexpr int kMaxCheats = kMaxGbCheats;
constexpr int kColorVramBytes = 0x4000;
constexpr int kColorWramBytes = 0x8000;
// A stored cartridge RAM length above 128 KB is refused before that many bytes are fetched.
constexpr int kMaxCartRamBytes = 0x20000;
constexpr int kLcdValueCount = 12;
// What a state may hold uncompressed: every section at its largest plus slack.
constexpr int kMaxStateBytes = (4 << 20) + kMaxMovieBlockBytes;

// Offsets of the word of variable n inside the variable block.
constexpr int wordOffset(int n) {
    // Adds the stored sizes of the rows before n. The first seven rows take two bytes each, so row
    // 7 starts at byte 14 and row 8, after a four-byte word, at 18.
    int offset = 0;
    for (int i = 0; i < n; i++)
        offset += gbStateVariables[i].storedBytes;
    return offset;
}

// Where the blocks the checks read start in the fetched bytes.
enum StateMark {
    // transferState sets each mark just before the section it names, and checkState uses them to
    // find that section among the fetched bytes. A section of varying length ahead of a block
    // therefore doesn't disturb its check.
    MARK_VARIABLES,
    MARK_MAPPERS,
    MARK_PAGES,
    MARK_LCD,
    MARK_COUNTERS,
    MARK_COUNT,
};
static_assert(MARK_COUNT <= kStateMarks);

// ---- Bytes ---------------------------------------------------------------------------

s32 leInt(const u8* p) {
    // The cast keeps the sign, which the range checks need to see values such as the -2 allowed
    // for the window line.
    return s32(readLe32(p));
}

// Counts the bytes a unit's writer produces, to learn the size of its block.
int countingWrite(void* handle, const void*, int count) {
    *static_cast<int*>(handle) += count;
    // Claims the whole count as written, so the unit's writer sees a stream that took everything.
    return count;
}
// The counting stream holds no bytes to give back, so a read reports failure.
int countingRead(void*, void*, int) {
    return -1;
}
int countingClose(void*) {
    return 0;
}
// The running total doubles as the position, since the stream starts empty and only grows.
long countingTell(void* handle) {
    return *static_cast<int*>(handle);
}
// Operations of a stream that stores nothing; the handle is the caller's int total.
constexpr StateStreamOps kCountingOps = {
    .stateStreamWrite = countingWrite,
    .stateStreamRead = countingRead,
    .stateStreamClose = countingClose,
    .stateStreamSeek = nullptr,
    .stateStreamTell = countingTell,
};

// Runs the writer on a counting stream and returns the bytes it produced, or -1 when the stream
// can't be opened. Asking the writer itself saves keeping a separate size constant in step with
// it.
template <class Writer> int countBytes(Writer writer) {
    int total = 0;
    StateStream counter = openCustomStateStream(&kCountingOps, &total, "wb");
    if (!counter) return -1;
    writer(counter);
    streamClose(counter);
    return total;
}

// ---- Writing ---------------------------------------------------------------------------

void writeWords(StateStream stream, const GbStateWord* table) {
    // Loads each variable at its width in memory, widens it without sign to 32 bits and writes its
    // low bytes first. A 16-bit gbHdmaSource of 0x1234 with four stored bytes becomes 34 12 00 00.
    for (; table->storedBytes; ++table) {
        u32 value = 0;
        switch (table->hostBytes) {
        case 1: value = *static_cast<const u8*>(table->pointer); break;
        case 2: value = *static_cast<const u16*>(table->pointer); break;
        default: value = *static_cast<const u32*>(table->pointer); break;
        }
        u8 bytes[4];
        writeLe32(bytes, value);
        // With the low byte first, cutting the array at one or two bytes keeps the right end of
        // the value.
        streamWrite(stream, bytes, table->storedBytes);
    }
}

// The inverse of writeWords. The narrowing casts lose nothing for words stored wider than their
// variable, because checkVariables has already held those to ranges that fit.
void applyWords(const u8* data, const GbStateWord* table) {
    for (; table->storedBytes; ++table) {
        const u32 value = table->storedBytes == 1   ? data[0]
                          : table->storedBytes == 2 ? readLe16(data)
                                                    : readLe32(data);
        switch (table->hostBytes) {
        case 1: *static_cast<u8*>(table->pointer) = u8(value); break;
        case 2: *static_cast<u16*>(table->pointer) = u16(value); break;
        default: *static_cast<u32*>(table->pointer) = value; break;
        }
        data += table->storedBytes;
    }
}

// The records of the other mappers (MBC7, HuC1, HuC3, TAMA5, MMM01), written whatever the

bool tama5MemoryPresent() {
    // The state carries no flag for this memory: whether the section is read depends on the
    // running machine, which must therefore match the one that wrote it.
    return gbTama5Memory != nullptr;
}

// As with the TAMA5 memory, the running cartridge decides whether the section is expected, length
// word included.
bool cartRamPresent() {
    return gbCartRamLength != 0 && gbCartRam != nullptr;
}

// A page's offset inside the block it belongs to; a page elsewhere (cartridge RAM, the
// colour banks, the boot overlay) is rebuilt by the reader and stores its home offset.
s32 pageOffset(int page, const u8* base, int length) {
    const u8* p = gbPageMap[page];
    // std::less orders pointers into unrelated blocks, where a plain < gives no dependable answer;
    // the page may well point into another allocation.
    if (p && base && std::less_equal<const u8*>()(base, p) &&
        std::less<const u8*>()(p, base + length))
        return s32(p - base);
    // Page 9 stores 0x9000 here, which is always a legal offset into the bus memory, so the state
    // passes checkState even though the real page lay elsewhere.
    return s32(page << 12);
}

// ---- Checking ------------------------------------------------------------------------

bool inRange(s32 value, s32 low, s32 high) {
    // Both ends belong to the range.
    return value >= low && value <= high;
}

constexpr s32 kMaxPeriod = 4096;
// Counters stay within a few frames' ticks; a wild one would make a catch-up loop run
// for minutes.
constexpr s32 kMaxCounter = 1 << 20;

// Reads a word of the fetched block by its table index, before any of it reaches the machine. One-
// and two-byte words come back without sign, so checks on them need only an upper limit; four-byte
// words may be negative.
struct WordReader {
    const u8* block;
    s32 operator()(int n) const {
        const u8* p = block + wordOffset(n);
        switch (gbStateVariables[n].storedBytes) {
        case 1: return p[0];
        case 2: return readLe16(p);
        default: return leInt(p);
        }
    }
};

// The variable-block indexes the checks name.
enum : int {
    // Positions in gbStateVariables, kept in step by hand: the assertions on the table don't see
    // this list. The explicit values jump over rows that go unchecked or are reached by adding to
    // a base, as V_SERIAL_PERIOD = 17 follows the four timer clocks at 13 to 16.
    V_MODE0 = 7,
    V_VBLANK,
    V_MODE2,
    V_MODE3,
    V_DIV_PERIOD,
    V_LINE,
    V_TIMER_CLOCK0,
    V_SERIAL_PERIOD = 17,
    V_DIV_TICKS = 19,
    V_LCD_IRQ_STATE,
    V_LCD_IRQ_TICKS,
    V_LY_TICKS,
    V_TIMER_TICKS,
    V_TIMER_PERIOD,
    V_SERIAL_TICKS,
    V_SERIAL_BITS,
    V_STAT_LINES,
    V_IRQ_DEFER,
    V_TIMER_ON = 30,
    V_TIMER_SELECT,
    V_SERIAL_RUNNING,
    V_WINDOW_LINE,
    V_COLOR_MODE,
    V_VRAM_BANK,
    V_WRAM_BANK,
    V_HDMA_SOURCE,
    V_HDMA_DEST,
    V_HDMA_LENGTH,
    V_HDMA_ACTIVE,
    V_DOUBLE_SPEED,
    V_SGB_ACTIVE,
    V_IO_LY = 52,
    V_IO_VBK = 57,
    V_IO_SVBK = 63,
    V_SHADES = 65,
    V_STEP_TICKS = 77,
    V_STEP_REST,
    V_FETCH_STATE,
    V_IRQ_RAISED,
    V_DIVIDER_PHASE,
    V_TAC_SELECT_CHANGED,
    V_TAC_ENABLE_CHANGED,
    V_LCD_OFF_WHITE,
    V_LCD_ON_LOCKOUT,
    V_LCD_OFF_DELAY,
    V_LYC_PENDING,
    V_SIDE_TOGGLE,
    V_LINE153,
    V_WX_LATCH = 91,
};

// Returns null for a legal block, otherwise a short name for the first rule broken, which
// gbReadState passes on to the damaged-state report.
const char* checkVariables(const u8* block) {
    const WordReader v{block};
    // The lower limit of 1 keeps out zero and negative periods, and the upper one keeps the sum
    // below far from overflowing.
    for (int n :
         std::initializer_list<int>{V_MODE0, V_VBLANK, V_MODE2, V_MODE3, V_DIV_PERIOD, V_LINE,
                                    V_TIMER_CLOCK0, V_TIMER_CLOCK0 + 1, V_TIMER_CLOCK0 + 2,
                                    V_TIMER_CLOCK0 + 3, V_SERIAL_PERIOD, V_TIMER_PERIOD, V_LINE153})
        if (!inRange(v(n), 1, kMaxPeriod)) return "timing period";
    // The three modes must fill the line exactly: lengths of 20, 43 and 51 pass only with a line
    // of 114.
    if (v(V_MODE2) + v(V_MODE3) + v(V_MODE0) != v(V_LINE)) return "line timing";
    for (int n : std::initializer_list<int>{V_DIV_TICKS, V_LCD_IRQ_TICKS, V_LY_TICKS, V_TIMER_TICKS,
                                            V_SERIAL_TICKS, V_STEP_TICKS, V_STEP_REST,
                                            V_LCD_ON_LOCKOUT, V_LCD_OFF_DELAY})
        if (!inRange(v(n), -kMaxCounter, kMaxCounter)) return "timing counter";
    if (!inRange(v(V_LCD_IRQ_STATE), 0, 3)) return "LCD state";
    if (!inRange(v(V_TIMER_SELECT), 0, 3)) return "timer select";
    if (!inRange(v(V_SERIAL_BITS), 0, 8)) return "serial bits";
    // One bit for each of four lines, hence 0 to 15.
    if (!inRange(v(V_STAT_LINES), 0, 15)) return "STAT lines";
    if (!inRange(v(V_IRQ_RAISED), 0, 3)) return "interrupt step";
    if (!inRange(v(V_FETCH_STATE), 0, 2)) return "fetch state";
    if (!inRange(v(V_DIVIDER_PHASE), 0, 255)) return "divider phase";
    for (int n : std::initializer_list<int>{V_IRQ_DEFER, V_TIMER_ON, V_SERIAL_RUNNING, V_COLOR_MODE,
                                            V_HDMA_ACTIVE, V_DOUBLE_SPEED, V_SGB_ACTIVE,
                                            V_TAC_SELECT_CHANGED, V_TAC_ENABLE_CHANGED,
                                            V_LCD_OFF_WHITE, V_LYC_PENDING, V_SIDE_TOGGLE})
        if (!inRange(v(n), 0, 1)) return "flag";
    // The window line may legitimately lie below zero, so it gets its own range instead of a
    // byte's.
    if (!inRange(v(V_WINDOW_LINE), -2, 255)) return "window line";
    if (!inRange(v(V_WX_LATCH), 0, 255)) return "window latch";
    // The bank numbers are bounded because they select parts of fixed-size memories: two VRAM
    // banks and eight work RAM banks.
    if (!inRange(v(V_VRAM_BANK), 0, 1)) return "VRAM bank";
    if (!inRange(v(V_WRAM_BANK), 0, 7)) return "WRAM bank";
    if (!inRange(v(V_HDMA_SOURCE), 0, 0xFFFF) || !inRange(v(V_HDMA_DEST), 0, 0xFFFF))
        return "HDMA address";
    // The longest colour transfer is 128 blocks of 16 bytes, which is 0x800.
    if (!inRange(v(V_HDMA_LENGTH), 0, 0x800)) return "HDMA length";
    // The Game Boy counts 154 lines, 0 to 153. The byte is read without sign, so the upper limit
    // is enough.
    if (v(V_IO_LY) > 153) return "LY";
    // Three palettes of four shades lie in consecutive rows, 65 to 76. A shade above 3 would spill
    // into its neighbour's bits in packShades.
    for (int i = 0; i < 12; i++)
        if (v(V_SHADES + i) > 3) return "palette shade";
    // Colour mode and Super Game Boy mode exclude each other.
    if (v(V_COLOR_MODE) && v(V_SGB_ACTIVE)) return "model";
    return nullptr;
}

const char* checkMappers(const u8* records) {
    // Bank registers and offsets: the mappers mask them, but wild ones overflow the
    // multiplications that turn banks into offsets.
    auto field = [records](int byteOffset) { return leInt(records + byteOffset); };
    // Byte offsets from the start of the mapper records, in the order transferState writes them:
    // 0, 0 + 28, 28 + 8 and 36 + 72.
    const int mbc1 = 0, mbc2 = 28, mbc3 = 36, mbc5 = 108;
    // The record is checked as plain 32-bit words, 7 * 4 = 28 bytes. The lower limit of -1 lets a
    // field hold that value.
    for (int i = 0; i < 7; i++)
        if (!inRange(field(mbc1 + 4 * i), -1, 0x20000)) return "MBC1 record";
    for (int i = 0; i < 2; i++)
        if (!inRange(field(mbc2 + 4 * i), -1, 0x20000)) return "MBC2 record";
    for (int i = 0; i < 6; i++)
        if (!inRange(field(mbc3 + 4 * i), -1, 0x20000)) return "MBC3 record";
    // The ten clock words follow the six bank words, at bytes 24 to 63 of the record, and have a
    // tighter range of their own.
    for (int i = 0; i < 10; i++)
        if (!inRange(field(mbc3 + 24 + 4 * i), 0, 0x1FF)) return "MBC3 clock";
    // The 64-bit time takes the last eight bytes of the record, low half first. It is put together
    // without sign and only then made signed, so a set top bit shows as a negative value.
    const s64 lastUpdate =
        s64(readLe32(records + mbc3 + 64)) | s64(u64(readLe32(records + mbc3 + 68)) << 32);
    if (lastUpdate < 0 || lastUpdate > 0xFFFFFFFFll) return "MBC3 clock time";
    for (int i = 0; i < 6; i++)
        if (!inRange(field(mbc5 + 4 * i), -1, 0x20000)) return "MBC5 record";
    // The remaining records start at 108 + 24 = 132.
    const int extra = mbc5 + 24;
    // HuC1, HuC3, TAMA5 (less its clock block) and MMM01 follow; the clock values of the
    // TAMA5 are calendar fields and its update time a 32-bit count.
    // (The HuC3's clock value is a whole 32-bit word.)
    const int huc3ClockValue = (kHuc1Bytes + int(offsetof(GbHuc3State, clockValue))) / 4;
    // Walks (24 + 60 + 164 - 60) / 4 = 47 words, up to where the TAMA5 clock block begins. The
    // index counts from the start of the HuC1 record, which is why huc3ClockValue includes
    // kHuc1Bytes.
    for (int i = 0; i < (kHuc1Bytes + kHuc3Bytes + kTama5Bytes - 60) / 4; i++)
        if (i != huc3ClockValue && !inRange(field(extra + 4 * i), -1, 0x20000))
            return "mapper record";
    // The clock block is the last 60 bytes of the TAMA5 record. The loop checks its first 14
    // words, 56 bytes, and leaves the final word free to hold any 32-bit count.
    const int tama5Clock = extra + kHuc1Bytes + kHuc3Bytes + kTama5Bytes - 60;
    for (int i = 0; i < 14; i++)
        if (!inRange(field(tama5Clock + 4 * i), 0, 0xFFFF)) return "TAMA5 clock";
    return nullptr;
}

const char* checkLcdValues(const u8* values) {
    // Counts from 1, so value(n) is element n - 1 of the array in transferLcdValues: value(7) is
    // gbModelBits. The words loaded as flags need no check, since any nonzero value counts as set.
    auto value = [values](int n) { return leInt(values + 4 * (n - 1)); };
    if (!inRange(value(1), 0, 3)) return "LCD state";
    if (!inRange(value(2), -kMaxCounter, kMaxCounter) ||
        !inRange(value(3), -kMaxCounter, kMaxCounter))
        return "LCD counter";
    // Goes into a byte-sized log entry, so anything larger would be cut.
    if (!inRange(value(4), 0, 255)) return "mode-3 log";
    const s32 model = value(7);
    // The word must be exactly one of the four models; a mix of their bits is refused.
    if (model != kGbModelMono && model != kGbModelColor && model != kGbModelSgb &&
        model != kGbModelGba)
        return "model";
    if (!inRange(value(9), 0, 255) || !inRange(value(11), 0, 255)) return "window latch";
    if (!inRange(value(10), -2, 255)) return "window line";
    return nullptr;
}

// Checks the fetched bytes while the machine is still untouched, so a refusal costs nothing. It
// needs a completed Fetch walk, which has set the marks.
const char* checkState(const StateIo& io) {
    if (const char* p = checkVariables(fetchedAt(io, MARK_VARIABLES))) return p;
    if (const char* p = checkMappers(fetchedAt(io, MARK_MAPPERS))) return p;
    if (const char* p = checkLcdValues(fetchedAt(io, MARK_LCD))) return p;
    const WordReader v{fetchedAt(io, MARK_VARIABLES)};
    // Byte 24 is the seventh LCD value, the model bits.
    const s32 model = leInt(fetchedAt(io, MARK_LCD) + 24);
    // Ties two sections together: colour mode makes sense only on a model that has the colour or
    // the GBA bit.
    if (v(V_COLOR_MODE) && !(model & (kGbModelColor | kGbModelGba))) return "model";
    for (int page = 0; page < 16; page++) {
        const s32 offset = leInt(fetchedAt(io, MARK_PAGES) + 4 * page);
        // The last offset that leaves a whole 4 KB page inside its block. A 32 KB cartridge allows
        // up to 0x7000, the 64 KB bus memory up to 0xF000.
        const s32 limit = page < 8 ? gbCartRomLength - 0x1000 : 0x10000 - 0x1000;
        if (!inRange(offset, 0, limit)) return "page offset";
    }
    // The two lag flags follow two four-byte counters, so they are bytes 8 and 9 of the block.
    const u8 lagged = fetchedAt(io, MARK_COUNTERS)[8];
    const u8 previouslyLagged = fetchedAt(io, MARK_COUNTERS)[9];
    if (lagged > 1 || previouslyLagged > 1) return "lag flags";
    return nullptr;
}

// Version, game and BIOS: refused before anything else is read.

bool checkHead(StateStream stream, ByteBuffer& bytes, u8& bootMapped) {
    // A stream too short for the head counts as version 0 and takes the same refusal as an
    // unsupported version.
    const s32 version = fetchFromStream(stream, bytes, kHeadBytes) ? leInt(bytes.data) : 0;
    if (version != kGbStateVersion) {
        showErrorBox(19, "Unsupported Zub save game version %d", version);
        return false;
    }
    const u8* head = bytes.data;
    if (std::memcmp(head + 4, gbCartRom + kTitleOffset, kTitleBytes) != 0) {
        // Bytes outside printable ASCII become spaces, and the extra element holds the terminator
        // that a full 15-character title lacks.
        char stateTitle[kTitleBytes + 1];
        char romTitle[kTitleBytes + 1];
        for (int i = 0; i < kTitleBytes; i++) {
            const u8 s = head[4 + i];
            const u8 r = gbCartRom[kTitleOffset + i];
            stateTitle[i] = s >= 0x20 && s < 0x7F ? char(s) : ' ';
            romTitle[i] = r >= 0x20 && r < 0x7F ? char(r) : ' ';
        }
        stateTitle[kTitleBytes] = romTitle[kTitleBytes] = 0;
        showErrorBox(20, "Cannot load save game for %s. Playing %s", stateTitle, romTitle);
        return false;
    }
    const s32 usedBios = leInt(head + 4 + kTitleBytes);
    const s32 mapped = leInt(head + 8 + kTitleBytes);
    if (!inRange(usedBios, 0, 1) || !inRange(mapped, 0, 1)) {
        reportDamagedState("BIOS flags");
        return false;
    }
    // A state past the boot ROM runs with or without one; inside it needs the same.
    if (mapped && (usedBios != (biosFileInUse ? 1 : 0) || !gbBootRom)) {
        reportStateBiosMismatch(biosFileInUse && gbBootRom);
        return false;
    }
    // Handed back instead of stored in gbBootRomMapped, because the state can still be refused
    // after this point.
    bootMapped = u8(mapped);
    return true;
}

// Takes every section from the stream, noting where each lies.

// ---- Applying --------------------------------------------------------------------------

u8 packShades(const u8* shades) {
    // Puts shade 0 in the lowest two bits, the layout of the mono palette registers: shades 0, 1,
    // 2, 3 give 0xE4. Each shade must be 3 or less.
    return u8(shades[0] | shades[1] << 2 | shades[2] << 4 | shades[3] << 6);
}

// Picks the remap by cartridge type so that pages the state could only store as home offsets are
// pointed at the right memory again. The mapper records must already be loaded.
void remapCartridge() {
    switch (gbCartType) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x08:
    case 0x09: gbMbc1Remap(); break;
    case 0x05:
    case 0x06: gbMbc2Remap(); break;
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0xFC: gbMbc3Remap(); break;
    case 0x19:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1D:
    case 0x1E: gbMbc5Remap(); break;
    case 0x0B:
    case 0x0C:
    case 0x0D: gbMmm01Remap(); break;
    case 0x22: gbMbc7Remap(); break;
    case 0x56: gbGameSharkRemap(); break;
    case 0xFD: gbTama5Remap(); break;
    case 0xFE: gbHuc3Remap(); break;
    case 0xFF: gbHuc1Remap(); break;
    default: break; // the pass-through cartridges keep the stored pages
    }
}

// Runs a unit's reader over its already checked block.

// ---- The layout walker ---------------------------------------------------------------
//
// transferState lists the state's sections after its head (state_walker.h runs it in its
// three modes).

// What a load hands its Apply walk beside the bytes: the boot ROM flag of the head and the
// colour memories allocated before anything changed.
struct GbLoad {
    u8 bootMapped;
    // Either the machine's present memory or a block gbReadState has just allocated;
    // adoptColorMemories hands it to the machine when the state is a colour one.
    u8* colorVram;
    u8* colorWram;
};

void transferVariables(StateIo& io) {
    switch (io.mode) {
    case StateIoMode::Write:
        spareTimingInitWord = kSpareTimingInit;
        lcdOnLineWord = (gbIoLy + 144) % 154;
        writeWords(io.stream, gbStateVariables);
        break;
    case StateIoMode::Fetch: ioRaw(io, nullptr, kGbStateVariableBytes); break;
    case StateIoMode::Apply: {
        u8 block[kGbStateVariableBytes];
        // Applying sets gbColorMode and gbSgbActive among the rest, and the later sections rely on
        // both being the state's values by then.
        streamRead(io.stream, block, sizeof block);
        applyWords(block, gbStateVariables);
        break;
    }
    }
}

// Whether the state holds the Super Game Boy and colour sections: the stored flags while
// fetching, the machine's own (already the state's when applying) otherwise.
bool sgbSection(const StateIo& io) {
    // During a Fetch the machine still holds its old flags, and using those would misjudge which
    // sections follow.
    if (io.mode == StateIoMode::Fetch)
        return WordReader{fetchedAt(io, MARK_VARIABLES)}(V_SGB_ACTIVE);
    return gbSgbActive != 0;
}

bool colourSection(const StateIo& io) {
    if (io.mode == StateIoMode::Fetch)
        return WordReader{fetchedAt(io, MARK_VARIABLES)}(V_COLOR_MODE) != 0;
    return gbColorMode != 0;
}

// A colour state takes the memories allocated for it; a mono one frees the machine's.
void adoptColorMemories(const GbLoad& load) {
    // Must run after transferVariables, when gbColorMode is already the state's. Pages may still
    // point into the freed banks at this moment; transferPages later sets all sixteen anew.
    if (gbColorMode) {
        gbColorVram = load.colorVram;
        gbColorWram = load.colorWram;
    } else {
        delete[] gbColorVram;
        delete[] gbColorWram;
        gbColorVram = gbColorWram = nullptr;
    }
}

void transferSgb(StateIo& io) {
    switch (io.mode) {
    case StateIoMode::Write: sgbWriteState(io.stream); break;
    // The block has no length of its own in the state, so its size is what this machine's writer
    // produces now.
    case StateIoMode::Fetch: ioRaw(io, nullptr, gbSgbBlockBytes()); break;
    case StateIoMode::Apply: sgbReadState(io.stream, io.version); break;
    }
}

// The cartridge RAM, its length first. A longer stored RAM fills ours and the rest is
// passed over; a shorter one leaves the end of ours as it was.
void transferCartRam(StateIo& io) {
    switch (io.mode) {
    case StateIoMode::Write:
        writeStreamInt(io.stream, gbCartRamLength);
        streamWrite(io.stream, gbCartRam, gbCartRamLength);
        break;
    case StateIoMode::Fetch: {
        ioRaw(io, nullptr, 4);
        const s32 length = lastFetchedInt(io);
        // Tested before the next fetch, so a negative or huge length never becomes a byte count.
        if (io.ok && !inRange(length, 0, kMaxCartRamBytes)) io.ok = false;
        if (io.ok) ioRaw(io, nullptr, length);
        break;
    }
    case StateIoMode::Apply: {
        const s32 length = readStreamInt(io.stream);
        // With 0x8000 bytes stored and 0x2000 here, 0x2000 are read and 0x6000 skipped. The other
        // way round, 0x2000 are read and nothing is skipped.
        const int n = length < gbCartRamLength ? length : gbCartRamLength;
        streamRead(io.stream, gbCartRam, n);
        // Without the skip, the page offsets that follow would be read from the middle of the
        // stored RAM.
        streamSkip(io.stream, length - n);
        break;
    }
    }
}

// The 16 pages of the bus as offsets into their blocks.
void transferPages(StateIo& io) {
    // Filled here only when writing; when applying, ioRaw fills it from the state.
    s32 offsets[16];
    if (io.mode == StateIoMode::Write)
        for (int page = 0; page < 16; page++)
            offsets[page] = page < 8 ? pageOffset(page, gbCartRom, gbCartRomLength)
                                     : pageOffset(page, gbBusMemory, 0x10000);
    ioRaw(io, offsets, sizeof offsets);
    // checkState has already kept the offsets within their blocks. Pages that belong elsewhere get
    // a temporary home here and are corrected in finishLoad.
    if (io.mode == StateIoMode::Apply)
        for (int page = 0; page < 16; page++)
            gbPageMap[page] = (page < 8 ? gbCartRom : gbBusMemory) + offsets[page];
}

void transferSound(StateIo& io) {
    switch (io.mode) {
    case StateIoMode::Write: gbApuWriteState(io.stream); break;
    // Sized by a dry run of the sound writer, as with the Super Game Boy block.
    case StateIoMode::Fetch: ioRaw(io, nullptr, gbSoundBlockBytes()); break;
    case StateIoMode::Apply: gbApuReadState(io.version, io.stream); break;
    }
}

// The cheat block: the count (0-100, checked before anything is applied) and the records.
void transferCheats(StateIo& io) {
    switch (io.mode) {
    case StateIoMode::Write: writeGbStateCheats(io.stream); break;
    case StateIoMode::Fetch: {
        ioRaw(io, nullptr, 4);
        const s32 count = lastFetchedInt(io);
        if (io.ok && !inRange(count, 0, kMaxCheats)) io.ok = false;
        // Three cheats add 3 * 64 = 192 bytes after the four-byte count. The range test above
        // bounds the product.
        if (io.ok) ioRaw(io, nullptr, count * kCheatRecordBytes);
        break;
    }
    case StateIoMode::Apply: readGbStateCheats(io.stream, io.version); break;
    }
}

// The line logs start from the registers the state holds.
void rebuildLineLogs() {
    // Uses the scroll registers and shades just loaded, so the variable block has to be applied
    // first.
    std::memset(gbScyLog, gbIoScy, sizeof gbScyLog);
    std::memset(gbScxLog, gbIoScx, sizeof gbScxLog);
    std::memset(gbBgpLog, packShades(gbBgShades), sizeof gbBgpLog);
    std::memset(gbObp0Log, packShades(gbObj0Shades), sizeof gbObp0Log);
    std::memset(gbObp1Log, packShades(gbObj1Shades), sizeof gbObp1Log);
    std::memset(gbMode3ExtraLog, 0, sizeof gbMode3ExtraLog);
}

void transferLcdValues(StateIo& io) {
    // Built from the machine in each mode, but it matters only when writing; when applying, ioRaw
    // replaces the values before they are used. The order is the one checkLcdValues numbers from
    // 1.
    s32 lcd[kLcdValueCount] = {
        gbLcdDrawState,
        gbLcdDrawTicks,
        gbLycTicks,
        gbMode3ExtraLog[kGbLineLogEntries - 1],
        gbTacSelectChanged ? 1 : 0,
        gbTacEnableChanged ? 1 : 0,
        gbModelBits,
        gbSpeedSwitching ? 1 : 0,
        gbWyLatch,
        gbWindowLine,
        gbWyLatch,
        gbLcdDrawEnabled ? 1 : 0,
    };
    ioRaw(io, lcd, sizeof lcd);
    // A Fetch ends here and leaves the machine as it was.
    if (io.mode != StateIoMode::Apply) return;
    // Has to come before the assignments below, because it clears gbMode3ExtraLog, whose last
    // entry is then restored from the state.
    rebuildLineLogs();
    gbLcdDrawState = lcd[0];
    gbLcdDrawTicks = lcd[1];
    gbLycTicks = lcd[2];
    gbMode3ExtraLog[kGbLineLogEntries - 1] = u8(lcd[3]);
    gbTacSelectChanged = lcd[4] != 0;
    gbTacEnableChanged = lcd[5] != 0;
    gbModelBits = lcd[6];
    gbSpeedSwitching = lcd[7] != 0;
    gbWyLatch = lcd[8];
    // The variable block holds this word too, as it does the two timer-control flags above; this
    // later section has the last say.
    gbWindowLine = lcd[9];
    gbWyLatch = lcd[10];
    gbLcdDrawEnabled = lcd[11] != 0;
}

// The state after its head. Applying, everything is present and legal and the colour
// memories exist: nothing here fails.
bool transferState(StateIo& io) {
    // The calls below are the state format, and their order must be the same in all three modes.
    // The load details behind io.machine are looked at only when applying.
    if (io.mode == StateIoMode::Apply)
        gbBootRomMapped = static_cast<const GbLoad*>(io.machine)->bootMapped;
    ioMark(io, MARK_VARIABLES);
    transferVariables(io);
    if (!io.ok) return false;
    // Needs the colour flag just loaded, and must come before the colour banks are read into these
    // memories.
    if (io.mode == StateIoMode::Apply) adoptColorMemories(*static_cast<const GbLoad*>(io.machine));
    // The processor state is also a row of the variable block; the format carries it twice.
    ioRaw(io, &gbCpuState, 2);
    if (sgbSection(io))
        transferSgb(io);
    else if (io.mode == StateIoMode::Apply)
        sgbScreenFrozen = 0;

    // The records of every mapper, whatever the cartridge.
    static_assert(sizeof(GbHuc1State) == kHuc1Bytes && sizeof(GbHuc3State) == kHuc3Bytes);
    static_assert(sizeof(GbTama5State) == kTama5Bytes && sizeof(GbMmm01State) == kMmm01Bytes);
    // The records from here to the TAMA5 one lie back to back, which lets checkMappers reach them
    // by fixed offsets from a single mark.
    ioMark(io, MARK_MAPPERS);
    ioRaw(io, &gbMbc1State, sizeof gbMbc1State);
    ioRaw(io, &gbMbc2State, sizeof gbMbc2State);
    ioRaw(io, &gbMbc3State, sizeof gbMbc3State);
    ioRaw(io, &gbMbc5State, sizeof gbMbc5State);
    ioRaw(io, &gbHuc1State, kHuc1Bytes);
    ioRaw(io, &gbHuc3State, kHuc3Bytes);
    ioRaw(io, &gbTama5State, kTama5Bytes);
    // Placed behind the records checkMappers reads, so its presence or absence doesn't move their
    // offsets.
    if (tama5MemoryPresent()) ioRaw(io, gbTama5Memory, kTama5MemoryBytesInState);
    ioRaw(io, &gbMmm01State, kMmm01Bytes);

    ioRaw(io, screenBuffer, int(kGbScreenBytes));
    // The palette words in the machine's (little-endian) byte order, as every table.
    ioRaw(io, gbColorPalette, int(sizeof gbColorPalette));
    // Only the upper 32 KB are stored. The boot overlay in the lower half is rebuilt by
    // finishLoad.
    ioRaw(io, gbBusMemory + 0x8000, 0x8000);
    if (cartRamPresent()) transferCartRam(io);
    // A refused RAM length has left the position unknown, so nothing after it may be read.
    if (!io.ok) return false;
    ioMark(io, MARK_PAGES);
    transferPages(io);
    // The pages were stored without their colour banks, so these memories become visible to the
    // processor only once finishLoad maps them.
    if (colourSection(io)) {
        ioRaw(io, gbColorVram, kColorVramBytes);
        ioRaw(io, gbColorWram, kColorWramBytes);
    }
    transferSound(io);
    transferCheats(io);
    if (!io.ok) return false;
    ioMark(io, MARK_LCD);
    transferLcdValues(io);
    ioRaw(io, &tiltX, 4);
    ioRaw(io, &tiltY, 4);
    ioRaw(io, gbPadState, int(sizeof gbPadState));
    if (!transferMovieSection(io)) return false;
    // Keep the two counters first: checkState finds the lag flags at bytes 8 and 9 from this mark.
    ioMark(io, MARK_COUNTERS);
    ioRaw(io, &emulatedFrameCount, 4);
    ioRaw(io, &lagFrameCount, 4);
    ioRaw(io, &frameLagged, 1);
    ioRaw(io, &previousFrameLagged, 1);
    return io.ok;
}

// What the state does not hold directly, rebuilt from what it does.
void finishLoad() {
    // The load fills the memories directly, without the marks that writes through the page map
    // leave. Marking everything keeps a later copy by difference from missing the change.
    markAllStateBlocks();
    if (gbBootRomMapped) {
        // While the boot ROM is mapped, page 0 shows the start of the bus memory. The cartridge's
        // first 4 KB go in first and the boot ROM over them, so the addresses past the boot ROM
        // still read the cartridge.
        gbPageMap[0] = gbBusMemory;
        std::memcpy(gbBusMemory, gbCartRom, 0x1000);
        std::memcpy(gbBusMemory, gbBootRom, kGbBootRomSize);
    }
    // Follows the whole walk, since it depends on the loaded mapper records.
    remapCartridge();
    if (gbColorMode) {
        // VBK bit 0 selects the VRAM bank. Bank 1 puts page 8 at offset 0x2000 and page 9 at
        // 0x3000 of the colour VRAM.
        const int vramBank = gbIoVbk & 1;
        int wramBank = gbIoSvbk & 7;
        // As on the hardware, selecting work RAM bank 0 for this window gives bank 1.
        if (wramBank == 0) wramBank = 1;
        gbPageMap[8] = gbColorVram + vramBank * 0x2000;
        gbPageMap[9] = gbColorVram + vramBank * 0x2000 + 0x1000;
        // Page 13 is the switchable window at 0xD000; bank 3 starts at offset 0x3000.
        gbPageMap[13] = gbColorWram + wramBank * 0x1000;
        gbSgbActive = 0;
    }
    // These start from zero so that nothing left over from the replaced machine carries into the
    // loaded one.
    saveDirtyCounter = 0;
    gbExtraTicks = 0;
    gbEventSlack = 0;
    // The low 16 bits of each stored pad word become the current controller word, so input agrees
    // with the state at once.
    for (int i = 0; i < 4; i++)
        currentControllerWords[i] = gbPadState[i] & 0xFFFF;
    updateInputDisplayText();
    updateMovieFrameCounterText();
    requestRepaint();
}

} // namespace

int gbSgbBlockBytes() {
    return countBytes(sgbWriteState);
}

int gbSoundBlockBytes() {
    return countBytes(gbApuWriteState);
}

bool gbWriteState(StateStream stream) {
    // Without a loaded cartridge, bus memory and screen buffer there is nothing to describe, and
    // the writes below would read through null pointers.
    if (!stream || !gbCartRom || !gbBusMemory || !screenBuffer) return false;
    // The memories the state's copy by difference may trust, as they are now.
    gbSetStateBlocks();
    // These four writes form the 27-byte head and must match what checkHead reads.
    writeStreamInt(stream, kGbStateVersion);
    streamWrite(stream, gbCartRom + kTitleOffset, kTitleBytes);
    writeStreamInt(stream, biosFileInUse ? 1 : 0);
    writeStreamInt(stream, gbBootRomMapped ? 1 : 0);
    StateIo io{StateIoMode::Write, stream, nullptr, kGbStateVersion};
    if (!transferState(io)) return false;
    // The head writes above aren't checked one by one; a failure on the stream is picked up here.
    return !streamFailed(stream);
}

// Loads in two passes. The first fetches and checks the whole state without applying any of it,
// then whatever could still fail is settled: memory, then the movie section. Only then does the
// second pass overwrite the machine.
bool gbReadState(StateStream stream) {
    if (!stream || !gbCartRom || !gbBusMemory || !screenBuffer) return false;
    // The samples already due belong to the machine being replaced.
    gbApuCatchUp();
    ByteBuffer head;
    u8 bootMapped = 0;
    if (!checkHead(stream, head, bootMapped)) return false;
    ByteBuffer body;
    // Collects the sections in body and notes the marks, using the same walk that will later apply
    // them.
    StateIo fetch{StateIoMode::Fetch, stream, &body, kGbStateVersion};
    if (!transferState(fetch)) {
        if (fetch.movieCorrupt)
            reportCorruptMovieSection();
        else
            reportDamagedState("truncated or out of range");
        return false;
    }
    if (const char* problem = checkState(fetch)) {
        reportDamagedState(problem);
        return false;
    }
    // The colour memories before anything changes, so running out of memory refuses the
    // state instead of leaving half of it behind.
    const bool colour = colourSection(fetch);
    // A machine already in colour keeps its memories, and only a missing one is allocated.
    u8* colorVram = gbColorVram;
    u8* colorWram = gbColorWram;
    if (colour) {
        if (!colorVram) colorVram = new (std::nothrow) u8[kColorVramBytes];
        if (!colorWram) colorWram = new (std::nothrow) u8[kColorWramBytes];
        if (!colorVram || !colorWram) {
            // A pointer equal to the machine's is still in use and must survive; only a block
            // allocated above is released.
            if (colorVram != gbColorVram) delete[] colorVram;
            if (colorWram != gbColorWram) delete[] colorWram;
            showErrorBox(41, "Failed to allocate memory for %s", "GB");
            return false;
        }
    }
    // For the refusals below: frees the new colour memories and leaves the machine's own alone.
    auto releaseNew = [&]() {
        if (colorVram != gbColorVram) delete[] colorVram;
        if (colorWram != gbColorWram) delete[] colorWram;
    };
    // The Apply walk reads the border data without a way to refuse, so its memories have to exist
    // beforehand.
    if (sgbSection(fetch) && (!sgbBorderTiles || !sgbBorderMap)) {
        sgbAllocate();
        if (!sgbBorderTiles || !sgbBorderMap) {
            releaseNew();
            showErrorBox(41, "Failed to allocate memory for %s", "SGB");
            return false;
        }
    }
    // The last question that can turn the state down before the machine changes.
    if (!acceptMovieSection(fetch)) {
        releaseNew();
        return false;
    }
    GbLoad load{bootMapped, colorVram, colorWram};
    // Runs transferState again, this time in Apply mode over the fetched bytes, with load as its
    // io.machine.
    if (!applyFetched(fetch, transferState, &load)) {
        releaseNew();
        return false;
    }
    // Needs the complete state in place, because it derives pages and input from it.
    finishLoad();
    return true;
}

// Connects the Game Boy reader and writer to the shared state-file code. The version error number
// is the one checkHead shows, so keep the two equal.
constexpr StateFormat gbStateFormat = {
    .read = gbReadState,
    .write = gbWriteState,
    .maxBytes = kMaxStateBytes,
    .versionErrorId = 19,
    .reportFailedSave = false,
    .reportUnopenedImage = false,
};
