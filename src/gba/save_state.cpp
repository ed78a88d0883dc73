// GBA save states and battery files: the layout walk, its checks and the load that follows them.

#include "gba/save_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/direct_sound.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "gba/state_blocks.h"
#include "gba/state_files.h"
#include "gba/state_walker.h"
#include "gba/timers.h"
#include "gba/video_line.h"
#include "gba/wait_states.h"
#include "services/cheats.h"
#include "services/movie/movie_engine.h"
#include "services/movie/movie_state_block.h"
#include "services/shell_services.h"
#include "services/sound_output.h"
#include "services/system.h"

// The order and sizes here are the file layout itself: entries lie back to back without padding,
// and FieldReader finds a field by adding up the sizes before it. Moving, adding or resizing an
// entry shifts everything behind it in saved states. The null entry ends the list.
constexpr StateVariable cpuStateVariables[] = {
    {&DISPCNT, 2},
    {&DISPSTAT, 2},
    {&VCOUNT, 2},
    {&BG0CNT, 2},
    {&BG1CNT, 2},
    {&BG2CNT, 2},
    {&BG3CNT, 2},
    {&BG0HOFS, 2},
    {&BG0VOFS, 2},
    {&BG1HOFS, 2},
    {&BG1VOFS, 2},
    {&BG2HOFS, 2},
    {&BG2VOFS, 2},
    {&BG3HOFS, 2},
    {&BG3VOFS, 2},
    {&BG2PA, 2},
    {&BG2PB, 2},
    {&BG2PC, 2},
    {&BG2PD, 2},
    {&BG2X_L, 2},
    {&BG2X_H, 2},
    {&BG2Y_L, 2},
    {&BG2Y_H, 2},
    {&BG3PA, 2},
    {&BG3PB, 2},
    {&BG3PC, 2},
    {&BG3PD, 2},
    {&BG3X_L, 2},
    {&BG3X_H, 2},
    {&BG3Y_L, 2},
    {&BG3Y_H, 2},
    {&WIN0H, 2},
    {&WIN1H, 2},
    {&WIN0V, 2},
    {&WIN1V, 2},
    {&WININ, 2},
    {&WINOUT, 2},
    {&MOSAIC, 2},
    {&BLDMOD, 2},
    {&COLEV, 2},
    {&COLEY, 2},
    {&DM0SAD_L, 2},
    {&DM0SAD_H, 2},
    {&DM0DAD_L, 2},
    {&DM0DAD_H, 2},
    {&DM0CNT_L, 2},
    {&DM0CNT_H, 2},
    {&DM1SAD_L, 2},
    {&DM1SAD_H, 2},
    {&DM1DAD_L, 2},
    {&DM1DAD_H, 2},
    {&DM1CNT_L, 2},
    {&DM1CNT_H, 2},
    {&DM2SAD_L, 2},
    {&DM2SAD_H, 2},
    {&DM2DAD_L, 2},
    {&DM2DAD_H, 2},
    {&DM2CNT_L, 2},
    {&DM2CNT_H, 2},
    {&DM3SAD_L, 2},
    {&DM3SAD_H, 2},
    {&DM3DAD_L, 2},
    {&DM3DAD_H, 2},
    {&DM3CNT_L, 2},
    {&DM3CNT_H, 2},
    {&TM0D, 2},
    {&TM0CNT, 2},
    {&TM1D, 2},
    {&TM1CNT, 2},
    {&TM2D, 2},
    {&TM2CNT, 2},
    {&TM3D, 2},
    {&TM3CNT, 2},
    {&P1, 2},
    {&IE, 2},
    {&IF, 2},
    {&IME, 2},
    {&cpuHalted, 1},
    {&cpuHaltKind, 4},
    {&lcdEventTicks, 4},
    {&gbaTimers[0].running, 1},
    {&gbaTimers[0].ticksLeft, 4},
    {&gbaTimers[0].reload, 4},
    {&gbaTimers[0].shift, 4},
    {&gbaTimers[1].running, 1},
    {&gbaTimers[1].ticksLeft, 4},
    {&gbaTimers[1].reload, 4},
    {&gbaTimers[1].shift, 4},
    {&gbaTimers[2].running, 1},
    {&gbaTimers[2].ticksLeft, 4},
    {&gbaTimers[2].reload, 4},
    {&gbaTimers[2].shift, 4},
    {&gbaTimers[3].running, 1},
    {&gbaTimers[3].ticksLeft, 4},
    {&gbaTimers[3].reload, 4},
    {&gbaTimers[3].shift, 4},
    {&dmaSource[0], 4},
    {&dmaDest[0], 4},
    {&dmaSource[1], 4},
    {&dmaDest[1], 4},
    {&dmaSource[2], 4},
    {&dmaDest[2], 4},
    {&dmaSource[3], 4},
    {&dmaDest[3], 4},
    {&blendEffectsActive, 1},
    {&windowsActive, 1},
    {&armFlagN, 1},
    {&armFlagC, 1},
    {&armFlagZ, 1},
    {&armFlagV, 1},
    {&inArmState, 1},
    {&armIrqAllowed, 1},
    {&armPipelinePc, 4},
    {&cpuMode, 4},
    {&detectedSaveType, 4},
    {nullptr, 0},
};

namespace {

// These sizes are part of the file format. If a variable or struct changes, the build stops here,
// before states come out with shifted fields.
static_assert(stateTableEntries(cpuStateVariables) == 115);
static_assert(stateTableBytes(cpuStateVariables) == kCpuStateBytes);
static_assert(sizeof armRegisterFile == 180);
static_assert(kGbaScreenBytes == 156168);
static_assert(sizeof(gbaCheatTable) == 8400);

constexpr int kOldScreenBytes = 153600;  // versions 1-5
constexpr int kOldCheatRecordBytes = 80; // versions 2-8 store the cheats field by field
// Version number, 16 bytes from the ROM header and the BIOS flag: 24 bytes, as gbaWriteState
// stores them.
constexpr int kHeaderBytes = 4 + 16 + 4;
// What a state file or image may hold uncompressed: the largest state plus slack.
constexpr int kMaxStateBytes = kGbaStateBytesNoMovie + 8 + kMaxMovieBlockBytes;

// Offsets of the version-14 layout, pinned so that a change of any block shows.
constexpr int kV14CpuEnd = kHeaderBytes + 180 + kCpuStateBytes + 4 + 4;
static_assert(kV14CpuEnd == 479);
constexpr int kV14MemoriesEnd = kV14CpuEnd +
                                int(kIramSize + kPramSize + kWramSize + kVramSize + kOamSize) +
                                int(kGbaScreenBytes) + int(kIoSize);
static_assert(kV14MemoriesEnd == 585703);
// The EEPROM table takes 545 bytes, its size 4 and its contents 8192; the flash block takes
// 131088. Together they add 139829.
constexpr int kV14BackupEnd = kV14MemoriesEnd + 545 + 4 + kEepromBufferSize + 131088;
static_assert(kV14BackupEnd == 725532);
constexpr int kV14SoundEnd = kV14BackupEnd + kSoundStateBytes + kSoundWaveBankBytes + 4;
static_assert(kV14SoundEnd == 731786);
// After the sound come the cheat count and table, 48 bytes of clock state and the two tilt values,
// so this is the offset of the movie flag.
constexpr int kV14MovieByte = kV14SoundEnd + 4 + 8400 + 48 + 4 + 4;
static_assert(kV14MovieByte == 740246);
// Behind the sections above: the movie flag, the frame count, the lag count with its two flags,
// the 64 wait state bytes and the fixed-waits flag, 76 bytes in all.
static_assert(kV14MovieByte + 1 + 4 + 4 + 1 + 1 + 64 + 1 == kGbaStateBytesNoMovie);

// Signed, so that the range checks see a damaged value such as 0xFFFFFFFF as -1.
s32 leInt(const u8* p) {
    return s32(readLe32(p));
}

// ---- The layout walker ---------------------------------------------------------------
//
// transferStateBody lists the state's fields (state_walker.h runs it in its three modes);
// the marks name the blocks the checks below read.

enum StateMark {
    MARK_CPU,
    MARK_EEPROM,
    // Set from version 3 on; older states hold no EEPROM size, and checkBackupBlocks reads this
    // mark under the same condition.
    MARK_EEPROM_SIZE,
    MARK_FLASH,
    MARK_SOUND,
    MARK_CLOCK,
    MARK_TAIL,
    MARK_COUNT,
};
static_assert(MARK_COUNT <= kStateMarks);

// Versions 1-4, 5-6 and 7 up each have their own field list. The fetch and checkBackupBlocks must
// both take it from here, or the checks would read the wrong offsets.
const StateVariable* flashTableOfVersion(int version) {
    if (version >= 7) return flashStateVariables;
    if (version >= 5) return flashStateVariablesV5;
    return flashStateVariablesV1;
}

// The EEPROM and flash blocks; shared by states and battery streams.
void transferBackupMemories(StateIo& io) {
    const int version = io.version;
    ioMark(io, MARK_EEPROM);
    switch (io.mode) {
    case StateIoMode::Write: eepromWriteBlock(io.stream); break;
    // Each mode must cover the same bytes. Fetch just takes them into the buffer, so the size and
    // contents are one run of 8196 bytes; Apply puts them in place.
    case StateIoMode::Fetch:
        ioTable(io, eepromStateVariables);
        if (version >= 3) {
            ioMark(io, MARK_EEPROM_SIZE);
            ioRaw(io, nullptr, 4 + kEepromBufferSize);
        }
        break;
    case StateIoMode::Apply:
        readVariableList(io.stream, eepromStateVariables);
        // Versions 1 and 2 store neither size nor contents, so the small 512-byte EEPROM is
        // assumed, as in checkBackupBlocks.
        if (version >= 3)
            eepromReadBlock(io.stream);
        else
            eepromSize = 512;
        break;
    }
    ioMark(io, MARK_FLASH);
    switch (io.mode) {
    case StateIoMode::Write: flashWriteBlock(io.stream); break;
    case StateIoMode::Fetch: ioTable(io, flashTableOfVersion(version)); break;
    case StateIoMode::Apply: flashReadBlock(io.stream, version); break;
    }
}

void transferSound(StateIo& io) {
    ioMark(io, MARK_SOUND);
    switch (io.mode) {
    case StateIoMode::Write: {
        // The driver's pending start belongs to this session (a load keeps its own): the
        // state stores it as 0, so two saves of one frame give the same bytes.
        const s32 startPending = soundStartPending;
        soundStartPending = 0;
        gbaWriteSoundState(io.stream);
        soundStartPending = startPending;
        break;
    }
    case StateIoMode::Fetch:
        // The 4 bytes at the end are the sound quality, which checkSoundBlock finds behind the
        // wave bank, or directly behind the sound state in versions 1 and 2.
        ioRaw(io, nullptr, kSoundStateBytes + (io.version >= 3 ? kSoundWaveBankBytes : 0) + 4);
        break;
    case StateIoMode::Apply: gbaReadSoundState(io.stream, io.version); break;
    }
}

void transferCheats(StateIo& io) {
    switch (io.mode) {
    case StateIoMode::Write:
        // The whole table is written however few cheats are in use, so the block keeps a fixed
        // size of 4 + 8400 bytes.
        writeStreamInt(io.stream, gbaCheatCount);
        streamWrite(io.stream, gbaCheatTable, sizeof gbaCheatTable);
        break;
    case StateIoMode::Fetch: {
        ioRaw(io, nullptr, 4);
        const s32 count = lastFetchedInt(io);
        // Checked during the fetch and not later, because in versions 2-8 the count sets how many
        // bytes follow: 3 cheats take 240. A bad count would misplace everything behind it.
        if (io.ok && (count < 0 || count > kMaxGbaCheats)) {
            io.ok = false;
            io.problem = "cheat count";
            return;
        }
        ioRaw(io, nullptr,
              io.version >= 9 ? int(sizeof gbaCheatTable) : count * kOldCheatRecordBytes);
        break;
    }
    case StateIoMode::Apply: readGbaStateCheats(io.stream, io.version); break;
    }
}

// The state after its header, for io.version.
bool transferStateBody(StateIo& io) {
    const int version = io.version;
    ioRaw(io, armRegisterFile, sizeof armRegisterFile);
    ioMark(io, MARK_CPU);
    ioTable(io, cpuStateVariables);
    // A flag that an old state lacks is cleared on Apply; otherwise the value from before the load
    // would carry over into the loaded machine.
    if (version >= 3)
        ioFlagInt(io, cpuStopped);
    else if (io.mode == StateIoMode::Apply)
        cpuStopped = 0;
    if (version >= 4)
        ioFlagInt(io, irqDelayActive);
    else if (io.mode == StateIoMode::Apply)
        irqDelayActive = 0;

    ioRaw(io, iramBuffer, kIramSize);
    ioRaw(io, pramBuffer, kPramSize);
    ioRaw(io, wramBuffer, kWramSize);
    ioRaw(io, vramBuffer, kVramSize);
    ioRaw(io, oamBuffer, kOamSize);
    // The size follows the version, so the blocks behind the screen start at the right place in
    // old states too.
    ioRaw(io, screenBuffer, version >= 6 ? int(kGbaScreenBytes) : kOldScreenBytes);
    ioRaw(io, ioBuffer, kIoSize);

    transferBackupMemories(io);
    transferSound(io);
    if (version >= 2) transferCheats(io);
    ioMark(io, MARK_CLOCK);
    if (version >= 7) ioTable(io, cartClockStateVariables);
    // A failed fetch stops here, before the movie section is read from data that is not there.
    if (!io.ok) return false;

    ioMark(io, MARK_TAIL);
    if (version >= 9) {
        ioRaw(io, &tiltX, 4);
        ioRaw(io, &tiltY, 4);
        if (!transferMovieSection(io)) return false;
        ioRaw(io, &emulatedFrameCount, 4);
    }
    // Version 10 skips 384 bytes, version 11 387, versions 12 and 13 389. checkTail adds the same
    // sums, so both places must change together.
    if (version >= 10 && version <= 13) {
        // Bytes of the frame counters' former neighbours, no longer used.
        ioSkip(io, 384 + (version >= 11 ? 3 : 0) + (version >= 12 ? 2 : 0));
    }
    if (version >= 13) {
        ioRaw(io, &lagFrameCount, 4);
        ioRaw(io, &frameLagged, 1);
        ioRaw(io, &previousFrameLagged, 1);
    }
    // Four tables of 16 bytes and one flag: the 65 bytes checkTail looks at last.
    if (version >= 14) {
        ioRaw(io, waitStatesNonSeq16, 16);
        ioRaw(io, waitStatesNonSeq32, 16);
        ioRaw(io, waitStatesSeq16, 16);
        ioRaw(io, waitStatesSeq32, 16);
        ioRaw(io, &romWaitsFixed, 1);
    }
    return io.ok;
}

// ---- Checking fetched bytes ------------------------------------------------------------
//
// A value is refused only when no run of the machine can produce it, so a good state
// always loads: flags outside 0-1, modes, sizes and indexes outside their sets. Counters
// that the units keep safe whatever they hold (masked indexes, wrapping counts) are not
// checked here.

struct FieldReader {
    // The first fetched byte of the block that the table describes.
    const u8* base;
    const StateVariable* table;
    // Looks a variable up by its address and adds the sizes before it: BG0CNT follows three 2-byte
    // registers, so it is read at offset 6. One- and two-byte fields come back unsigned; four-byte
    // fields can be negative. The variable must be in the table, or the read lands behind the
    // block.
    s32 operator()(const void* variable) const {
        const StateVariable* t = table;
        int offset = 0;
        for (; t->pointer && t->pointer != variable; ++t)
            offset += t->size;
        if (t->size == 1) return base[offset];
        if (t->size == 2) return readLe16(base + offset);
        return leInt(base + offset);
    }
};

bool inRange(s32 value, s32 low, s32 high) {
    return value >= low && value <= high;
}

// The seven ARM processor modes: user, FIQ, IRQ, supervisor, abort, undefined and system.
bool legalCpuMode(s32 mode) {
    return mode == 0x10 || mode == 0x11 || mode == 0x12 || mode == 0x13 || mode == 0x17 ||
           mode == 0x1B || mode == 0x1F;
}

// The timer prescalers 1, 64, 256 and 1024 as powers of two.
bool legalShift(s32 shift) {
    return shift == 0 || shift == 6 || shift == 8 || shift == 10;
}

// The longest timer period: 65536 counts at 1024 ticks each, or 67108864 ticks.
constexpr s32 kMaxTimerTicks = 0x10000 << 10;

// The name of the first field outside its legal set, or null.
const char* checkCpuBlock(const u8* data, int version) {
    const FieldReader field{data, cpuStateVariables};
    // The table supplies the offsets and the addresses serve just as keys, so this tests the
    // fetched flags and not the running machine's.
    for (const u8* flag : {&cpuHalted, &armFlagN, &armFlagC, &armFlagZ, &armFlagV, &inArmState,
                           &armIrqAllowed, &blendEffectsActive, &windowsActive})
        if (field(flag) > 1) return "processor flags";
    if (!legalCpuMode(field(&cpuMode))) return "processor mode";
    if (!inRange(field(&cpuHaltKind), -1, 3)) return "halt kind";
    if (!inRange(field(&lcdEventTicks), -kFrameTicks, kFrameTicks)) return "video event";
    for (const TimerState& t : gbaTimers) {
        if (field(&t.running) > 1) return "timer";
        // Stored in four bytes although the timer register has 16 bits, so the upper half must be
        // zero.
        if (!inRange(field(&t.reload), 0, 0xFFFF)) return "timer reload";
        // In versions 1-8 the same field holds the ticks already run. This range bounds them too,
        // which keeps the subtraction in convertOldTimers within 32 bits.
        if (!inRange(field(&t.ticksLeft), -kMaxTimerTicks, kMaxTimerTicks)) return "timer count";
        // Before version 9 the shift is rebuilt from the control register.
        if (version >= 9 && !legalShift(field(&t.shift))) return "timer prescaler";
    }
    return nullptr;
}

// Shared by states and battery streams, so it relies on nothing but the two backup marks and the
// version.
const char* checkBackupBlocks(const StateIo& io) {
    const u8* data = io.fetched->data;
    const FieldReader eeprom{data + io.marks[MARK_EEPROM], eepromStateVariables};
    // The value for versions 1 and 2, which store no size.
    s32 size = 512;
    if (io.version >= 3) {
        size = leInt(data + io.marks[MARK_EEPROM_SIZE]);
        if (size != 512 && size != kEepromBufferSize) return "EEPROM size";
    }
    if (!inRange(eeprom(&eepromMode), EEPROM_IDLE, EEPROM_RECEIVING)) return "EEPROM mode";
    if (!inRange(eeprom(&eepromAddress), 0, kEepromBlockMask)) return "EEPROM address";
    if (eeprom(&eepromSeen) > 1) return "EEPROM flag";

    const StateVariable* table = flashTableOfVersion(io.version);
    const FieldReader flash{data + io.marks[MARK_FLASH], table};
    if (!inRange(flash(&flashCommandState), 0, 9)) return "flash command";
    const s32 readMode = flash(&flashReadMode);
    if (readMode != FLASH_READ_ARRAY && readMode != FLASH_READ_ID && readMode != FLASH_READ_ERASED)
        return "flash read mode";
    // The capacity and the bank are looked up just in the versions whose table lists them, because
    // FieldReader needs a listed variable.
    if (io.version >= 5) {
        const s32 capacity = flash(&flashCapacity);
        if (capacity != kFlashBankSize && capacity != kFlashBufferSize) return "flash capacity";
    }
    if (io.version >= 7 && !inRange(flash(&flashBank), 0, 1)) return "flash bank";
    return nullptr;
}

const char* checkSoundBlock(const StateIo& io) {
    const u8* block = io.fetched->data + io.marks[MARK_SOUND];
    const FieldReader sound{block, soundStateVariables};
    // Skips the wave bank block where the version has one, just as the fetch in transferSound
    // does.
    const int qualityOffset = kSoundStateBytes + (io.version >= 3 ? kSoundWaveBankBytes : 0);
    const s32 quality = leInt(block + qualityOffset);
    if (quality != 1 && quality != 2 && quality != 4) return "sound quality";
    const s32 ticks = sound(&savedTicksPerSample);
    // The two values must agree: quality 2 needs exactly twice kSoundTicksBase. The sample counter
    // below is then limited by a value already checked.
    if (ticks != quality * kSoundTicksBase) return "sound ticks per sample";
    if (!inRange(sound(&savedSampleCounter), -ticks, ticks)) return "sound sample counter";
    if (!inRange(sound(&soundTickIndex), 0, kSoundFrameSamples - 1)) return "sound index";
    if (!inRange(sound(&fifoAReadIndex), 0, kFifoBytes - 1) ||
        !inRange(sound(&fifoBReadIndex), 0, kFifoBytes - 1))
        return "sound FIFO index";
    for (const s32* w : {&fifoAWriteIndex, &fifoBWriteIndex}) {
        const s32 index = sound(w);
        // Write positions are even, so the last legal one is kFifoBytes - 2, while a read index
        // may stand on any byte.
        if (!inRange(index, 0, kFifoBytes - 2) || (index & 1)) return "sound FIFO index";
    }
    if (!inRange(sound(&dsaTimer), 0, 1) || !inRange(sound(&dsbTimer), 0, 1)) return "sound timer";
    if (!inRange(sound(&psg.ch3VolumeCode), 0, 3)) return "wave volume";
    if (!inRange(sound(&psg.ch4ClockShift), 0, 15)) return "noise clock";
    if (io.version >= 3) {
        // These fields live in a second table with its own start, so they need their own reader.
        const FieldReader bank{block + kSoundStateBytes, soundWaveBankVariables};
        if (!inRange(bank(&psg.ch3Bank), 0, 1) || !inRange(bank(&psg.ch3TwoBanks), 0, 1) ||
            !inRange(bank(&psg.ch3Force), 0, 1))
            return "wave bank";
    }
    return nullptr;
}

const char* checkClockBlock(const StateIo& io) {
    if (io.version < 7) return nullptr;
    CartClockState clock;
    // Copied into a local because the block can lie at any offset in the fetched bytes, aligned
    // for the struct or not.
    std::memcpy(&clock, io.fetched->data + io.marks[MARK_CLOCK], sizeof clock);
    if (!inRange(clock.byteCount, 0, 7)) return "clock byte count";
    if (!inRange(clock.bitCounter, 0, 64)) return "clock bit count";
    if (!inRange(clock.protocol, CLOCK_IDLE, CLOCK_RECEIVING)) return "clock protocol";
    return nullptr;
}

const char* checkTail(const StateIo& io) {
    const u8* data = io.fetched->data;
    int at = io.marks[MARK_TAIL];
    // Tilt values 8 bytes, movie flag 1, frame count 4, and with a movie its length field and
    // data. Without one this adds 13; a movie of 100 bytes makes it 117.
    if (io.version >= 9) at += 8 + 1 + (io.movieFlag ? 4 + io.movieLength : 0) + 4;
    if (io.version >= 10 && io.version <= 13)
        at += 384 + (io.version >= 11 ? 3 : 0) + (io.version >= 12 ? 2 : 0);
    if (io.version >= 13) {
        // The lag count takes the first four bytes, so its two flags sit at 4 and 5.
        if (data[at + 4] > 1 || data[at + 5] > 1) return "lag flags";
        at += 6;
    }
    if (io.version >= 14) {
        // The four 16-byte wait state tables lie back to back and are checked as one run.
        for (int i = 0; i < 64; i++)
            if (data[at + i] > 64) return "wait states";
        if (data[at + 64] > 1) return "fixed ROM waits";
    }
    return nullptr;
}

// Reports the first problem in file order. It needs the marks, the movie flag and the movie
// length, so the fetch must have succeeded.
const char* checkFetchedState(const StateIo& io) {
    if (const char* p = checkCpuBlock(io.fetched->data + io.marks[MARK_CPU], io.version)) return p;
    if (const char* p = checkBackupBlocks(io)) return p;
    if (const char* p = checkSoundBlock(io)) return p;
    if (const char* p = checkClockBlock(io)) return p;
    return checkTail(io);
}

// ---- After a load ------------------------------------------------------------------

// Versions 1-7 kept the register pairs and the current addresses the other way round.
void exchangeOldDmaAddresses() {
    // For each channel, the low and high halves of the source register and then of the
    // destination.
    u16* const pairs[4][4] = {
        {&DM0SAD_L, &DM0SAD_H, &DM0DAD_L, &DM0DAD_H},
        {&DM1SAD_L, &DM1SAD_H, &DM1DAD_L, &DM1DAD_H},
        {&DM2SAD_L, &DM2SAD_H, &DM2DAD_L, &DM2DAD_H},
        {&DM3SAD_L, &DM3SAD_H, &DM3DAD_L, &DM3DAD_H},
    };
    for (int n = 0; n < 4; n++) {
        // The current addresses are saved first, since they are overwritten before their old
        // values go into the registers. Halves 0x0000 and 0x0300 join to 0x03000000.
        const u32 source = dmaSource[n];
        const u32 dest = dmaDest[n];
        dmaSource[n] = u32(*pairs[n][0]) | u32(*pairs[n][1]) << 16;
        dmaDest[n] = u32(*pairs[n][2]) | u32(*pairs[n][3]) << 16;
        *pairs[n][0] = u16(source);
        *pairs[n][1] = u16(source >> 16);
        *pairs[n][2] = u16(dest);
        *pairs[n][3] = u16(dest >> 16);
    }
}

// Versions 1-8 kept the ticks run since the last reload instead of the ticks left.
void convertOldTimers() {
    const u16* const counters[4] = {&TM0D, &TM1D, &TM2D, &TM3D};
    const u16* const controls[4] = {&TM0CNT, &TM1CNT, &TM2CNT, &TM3CNT};
    static constexpr int kShifts[4] = {0, 6, 8, 10};
    for (int n = 0; n < 4; n++) {
        TimerState& t = gbaTimers[n];
        // The low two control bits pick the prescaler. It must be set before the next line, which
        // shifts by it.
        t.shift = kShifts[*controls[n] & 3];
        // The full run from the counter to overflow, less what has been run. A counter of 0xFF00
        // at shift 6 gives 256 x 64 = 16384 ticks; with 1000 already run, 15384 are left.
        t.ticksLeft = s32((u32(0x10000 - *counters[n]) << t.shift) - u32(t.ticksLeft));
    }
}

void restoreSaveHandler() {
    resolvedSaveType = SAVE_UNKNOWN;
    switch (detectedSaveType) {
    case SAVE_UNKNOWN: saveWriteHandler = detectSaveTypeOnWrite; break;
    case SAVE_SRAM:
        saveWriteHandler = writeSramByte;
        resolvedSaveType = SAVE_SRAM;
        break;
    case SAVE_FLASH:
        saveWriteHandler = writeFlashCommand;
        resolvedSaveType = SAVE_FLASH;
        break;
    // Leaves the write handler as it is; the resolved type comes from eepromSeen below.
    case SAVE_EEPROM: break;
    case SAVE_NONE: resolvedSaveType = SAVE_NONE; break;
    default: showErrorBox(5, "Unsupported save type %d", detectedSaveType); break;
    }
    // Stands after the switch so that EEPROM use wins over whatever type was detected.
    if (eepromSeen) resolvedSaveType = SAVE_EEPROM;
    saveDirtyCounter = 0;
}

// The two prefetched instructions are read again from armPipelinePc, 4 bytes apart in ARM state
// and 2 in Thumb. Memory and inArmState must already be restored, or the old machine's code would
// be fetched.
void refillPipeline() {
    if (inArmState) {
        armPipeline[0] = pageMapReadWord(armPipelinePc);
        armPipeline[1] = pageMapReadWord(armPipelinePc + 4);
    } else {
        armPipeline[0] = pageMapReadHalf(armPipelinePc);
        armPipeline[1] = pageMapReadHalf(armPipelinePc + 2);
    }
}

void finishLoad(int version) {
    markAllStateBlocks();
    // Both conversions read registers as the old version stored them, so they run before the steps
    // that work with DMA and timer state. A version 8 state needs just the second.
    if (version <= 7) exchangeOldDmaAddresses();
    if (version <= 8) convertOldTimers();
    // What the state does not hold starts as after an event pass.
    irqDelayTicks = 0;
    biosDelayTicks = 0;
    cpuSliceExit = 1;
    dmaTicksOwed = 0;
    layerEnableDelay = 0;
    gbaDropTimerLag();
    gbaForgetTimerEvents();
    // Not part of the state: built from the loaded DISPCNT and the user's own layer choice, which
    // a load does not change.
    activeLayers = u16(DISPCNT & userLayerMask);
    gbaSelectLineRenderer();
    clearBgLineBuffers();
    buildWindow0Mask();
    buildWindow1Mask();
    gbaForgetKeptLines();
    restoreSaveHandler();
    refillPipeline();
    // Writes the loaded value back through the register handler, so that what the handler sets up
    // from it fits the loaded state.
    gbaWriteIoRegister(kIoWaitcnt, readLe16(ioBuffer + kIoWaitcnt));
    // P1 holds 0 for a pressed key, so it is inverted and cut to the ten keys: 0x3FE becomes
    // 0x001, the A button.
    currentControllerWords[0] = u32(~P1 & 0x3FF);
    updateInputDisplayText();
    updateMovieFrameCounterText();
    requestRepaint();
}

// The state's movie block against the open movie; a refusal leaves the movie as it was.
bool acceptMovieBlock(const StateIo& io) {
    // Older versions have no movie section to compare.
    if (io.version < 9) return true;
    return acceptMovieSection(io);
}

bool readHeader(StateStream stream, ByteBuffer& header, int& version) {
    // A stream too short for its version reads as version 0.
    version = fetchFromStream(stream, header, 4) ? leInt(header.data) : 0;
    if (version < 1 || version > kGbaStateVersion) {
        showErrorBox(43, "Unsupported Zub save game version %d", version);
        return false;
    }
    // Appended to the version already in the buffer, which puts the game's bytes at offset 4 and
    // the BIOS flag at 20.
    if (!fetchFromStream(stream, header, 16 + 4)) {
        reportDamagedState("truncated");
        return false;
    }
    const u8* game = header.data + 4;
    // 0xA0 is where a GBA ROM header keeps its title and game code, so a state loads just with the
    // game it was made with.
    if (std::memcmp(game, romBuffer + 0xA0, 16) != 0) {
        char title[17];
        // Zero padding and control characters become spaces, so the message shows all 16
        // characters; the 17th place is for the terminator.
        for (int i = 0; i < 16; i++)
            title[i] = game[i] < 0x20 ? ' ' : char(game[i]);
        title[16] = 0;
        showErrorBox(2, "Cannot load save game for %s", title);
        return false;
    }
    const bool stateUsesBios = leInt(header.data + 20) != 0;
    // Any nonzero value counts as BIOS use, and the state must match the running setup in both
    // directions.
    if (stateUsesBios != (biosFileInUse != 0)) {
        reportStateBiosMismatch(biosFileInUse != 0);
        return false;
    }
    return true;
}

} // namespace

// ---- States ----------------------------------------------------------------------------

bool gbaWriteState(StateStream stream) {
    if (!stream || !romBuffer) return false;
    // Both calls come before the first byte is written, because the walk stores the registers and
    // timers as they stand at that moment.
    packCpsr();
    gbaCatchUpTimers();
    writeStreamInt(stream, kGbaStateVersion);
    streamWrite(stream, romBuffer + 0xA0, 16);
    writeStreamInt(stream, biosFileInUse ? 1 : 0);
    StateIo io{StateIoMode::Write, stream, nullptr, kGbaStateVersion};
    if (!transferStateBody(io)) return false;
    // The write calls above return nothing that is tested here, so a failed stream is caught once
    // at the end.
    return !streamFailed(stream);
}

// Works in two passes: the body is first fetched into memory and checked, then applied from there.
// A state that is cut off, damaged or from another game is refused before any machine variable
// changes.
bool gbaReadState(StateStream stream) {
    if (!romBuffer) return false;
    ByteBuffer header;
    int version = 0;
    if (!readHeader(stream, header, version)) return false;

    ByteBuffer body;
    StateIo fetch{StateIoMode::Fetch, stream, &body, version};
    if (!transferStateBody(fetch)) {
        // A bad movie section has its own message; the rest name the failed field, or "truncated"
        // when the data just ran out.
        if (fetch.movieCorrupt)
            reportCorruptMovieSection();
        else
            reportDamagedState(fetch.problem ? fetch.problem : "truncated");
        return false;
    }
    if (const char* problem = checkFetchedState(fetch)) {
        reportDamagedState(problem);
        return false;
    }
    // The last test, since accepting may act on the open movie and a state refused for other
    // reasons must not get that far.
    if (!acceptMovieBlock(fetch)) return false;

    // Everything is present and legal: nothing below can fail.
    if (!applyFetched(fetch, transferStateBody)) return false;
    // Runs after the apply because it derives its values from the loaded registers and memory; the
    // version decides which conversions are needed.
    finishLoad(version);
    return true;
}

// ---- The backup memories in a stream -------------------------------------------------

bool gbaSaveBatteryToStream(StateStream stream) {
    if (!stream) return false;
    // A battery stream is the version and the two backup blocks, without the game's title or the
    // BIOS flag.
    writeStreamInt(stream, kGbaStateVersion);
    StateIo io{StateIoMode::Write, stream, nullptr, kGbaStateVersion};
    transferBackupMemories(io);
    return !streamFailed(stream);
}

bool gbaLoadBatteryFromStream(StateStream stream) {
    if (!stream) return false;
    ByteBuffer header;
    if (!fetchFromStream(stream, header, 4)) return false;
    const int version = leInt(header.data);
    // The version chooses the flash table and whether an EEPROM size follows, so it must be known
    // before the fetch.
    if (version < 1 || version > kGbaStateVersion) return false;
    ByteBuffer body;
    StateIo fetch{StateIoMode::Fetch, stream, &body, version};
    transferBackupMemories(fetch);
    // Any named problem refuses the stream. The name is not shown; the caller just gets false, and
    // the backup memories stay as they were.
    if (!fetch.ok || checkBackupBlocks(fetch)) return false;
    // Wrapped because transferBackupMemories returns nothing, while this walk has to report
    // success.
    const bool applied = applyFetched(fetch, [](StateIo& apply) {
        transferBackupMemories(apply);
        return true;
    });
    // finishLoad is not run here: the processor, video and timers go on as they were, and just the
    // backup memories have changed.
    markAllStateBlocks();
    return applied;
}

// The entry points and limits for GBA states. The version error id is the one readHeader passes to
// its error box, so the two must stay equal.
constexpr StateFormat gbaStateFormat = {
    .read = gbaReadState,
    .write = gbaWriteState,
    .maxBytes = kMaxStateBytes,
    .versionErrorId = 43,
    .reportFailedSave = true,
    .reportUnopenedImage = true,
};
