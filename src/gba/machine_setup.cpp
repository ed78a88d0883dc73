// GBA machine set-up: ROM load, init, reset and shut-down.

#include "gba/machine_setup.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "debug/elf_reader.h"
#include "gba/backup_memory.h"
#include "gba/battery_file.h"
#include "gba/bios_calls.h"
#include "gba/cart_clock.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/debug_print.h"
#include "gba/dma.h"
#include "gba/eeprom.h"
#include "gba/flash.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/screenshot.h"
#include "gba/sound_channels.h"
#include "gba/state_blocks.h"
#include "gba/timers.h"
#include "gba/video_line.h"
#include "services/cheats.h"
#include "services/shell_services.h"
#include "services/system.h"

s32 romSize = 0;       // not saved: the loaded image
u8 multibootImage = 0; // not saved: set by the image name check
u8 skipBios = 0;       // not saved: a setting

namespace {

// The screen block is allocated 4 bytes before screenBuffer and freed through that start.
u8* screenBlock = nullptr;

u8* allocateBlock(u32 size) {
    u8* p = new (std::nothrow) u8[size + kBlockSpare];
    if (p) std::memset(p, 0, size + kBlockSpare);
    return p;
}

void freeBlock(u8*& p) {
    delete[] p;
    p = nullptr;
}

bool bootingThroughBios() {
    return biosFileInUse && !skipBios;
}

// Unused cartridge space reads back its own halfword address. The 16-bit value repeats
// every 128 KB: past the first whole period the rest is copied from it, in pieces small
// enough for the copy's vector loop.
void fillUnusedRom(u32 imageSize) {
    constexpr u32 kPeriod = 0x20000;
    constexpr u32 kPiece = 0x800;
    static_assert(kRomSize % kPeriod == 0 && kPeriod % kPiece == 0);
    u32 offset = (imageSize + 1) & ~1u;
    const u32 period = (offset + kPeriod - 1) & ~(kPeriod - 1);
    const u32 written = period + kPeriod < kRomSize ? period + kPeriod : kRomSize;
    for (; offset < written; offset += 2)
        writeLe16(romBuffer + offset, u16(offset / 2));
    // Most of the space is never read: shared copies spare a start-up the zeroing and filling
    // of up to 32 MB.
    if (written < kRomSize && shellRepeatBlockPeriod(romBuffer, written, kRomSize, kPeriod)) return;
    for (u32 at = written; at < kRomSize; at += kPiece)
        std::memcpy(romBuffer + at, romBuffer + period + at % kPeriod, kPiece);
}

void applySaveTypeOption() {
    struct Switches {
        u8 sram, flash, eeprom, tilt;
        SaveWriteHandler handler;
        s32 type;
    };
    static constexpr Switches kOptions[6] = {
        {1, 1, 1, 0, detectSaveTypeOnWrite, SAVE_UNKNOWN},
        {0, 0, 1, 0, detectSaveTypeOnWrite, SAVE_EEPROM},
        {1, 0, 0, 0, sramDetectWrite, SAVE_SRAM},
        {0, 1, 0, 0, flashDetectWrite, SAVE_FLASH},
        {0, 0, 1, 1, detectSaveTypeOnWrite, SAVE_EEPROM},
        {0, 0, 0, 0, detectSaveTypeOnWrite, SAVE_NONE},
    };
    const int option = saveTypeOption >= 0 && saveTypeOption < 6 ? saveTypeOption : 0;
    const Switches& s = kOptions[option];
    sramEnabled = s.sram;
    flashEnabled = s.flash;
    eepromEnabled = s.eeprom;
    tiltSensorEnabled = s.tilt;
    saveWriteHandler = s.handler;
    resolvedSaveType = detectedSaveType = s.type;
}

bool allocateRest() {
    struct Block {
        u8** pointer;
        u32 size;
        const char* name;
    };
    const Block blocks[] = {
        {&biosBuffer, kBiosSize, "BIOS"}, {&iramBuffer, kIramSize, "IRAM"},
        {&pramBuffer, kPramSize, "PRAM"}, {&vramBuffer, kVramSize, "VRAM"},
        {&oamBuffer, kOamSize, "OAM"},    {&ioBuffer, kIoSize, "IO"},
    };
    // The saved picture is kGbaScreenBytes; the block also covers the rows the filters read.
    constexpr u32 blockBytes = std::max(kGbaScreenBytes, screenBlockBytes(240, 160));
    screenBlock = allocateBlock(blockBytes);
    if (!screenBlock) {
        showErrorBox(41, "Failed to allocate memory for %s", "PIX");
        return false;
    }
    screenBuffer = screenBlock + 4;
    for (const Block& b : blocks) {
        *b.pointer = allocateBlock(b.size);
        if (!*b.pointer) {
            showErrorBox(41, "Failed to allocate memory for %s", b.name);
            return false;
        }
    }
    return true;
}

} // namespace

int gbaLoadRom(const char* path) {
    if (romBuffer) gbaShutDown();
    saveDirtyCounter = 0;
    gbaBatteryWritesEnabled = 1;
    // The ROM gets spare bytes too, so an unaligned fetch at its very end stays inside.
    romBuffer = shellAllocateLargeBlock(kRomSize + kBlockSpare);
    if (!romBuffer) {
        showErrorBox(41, "Failed to allocate memory for %s", "ROM");
        return 0;
    }
    std::memset(romBuffer + kRomSize, 0, kBlockSpare);
    wramBuffer = allocateBlock(kWramSize);
    if (!wramBuffer) {
        showErrorBox(41, "Failed to allocate memory for %s", "WRAM");
        return 0;
    }
    u8* target = multibootImage ? wramBuffer : romBuffer;
    // A multiboot image larger than work RAM is cut to it; without a name nothing is
    // loaded and the size stays the whole cartridge.
    int size = int(multibootImage && path ? kWramSize : kRomSize);
    if (path && isElfName(path)) {
        std::FILE* file = std::fopen(path, "rb");
        if (!file) {
            showErrorBox(9, "Error opening image %s", path);
            gbaShutDown();
            return 0;
        }
        size = 0;
        if (!loadElfFile(path, &size, file) || size == 0) {
            gbaShutDown();
            freeElfDebugData();
            return 0;
        }
    } else if (path) {
        if (!loadImageFile(path, isGbaImageName, target, &size)) {
            gbaShutDown();
            return 0;
        }
        // An empty file loads without complaint, but a size of 0 is this function's failure:
        // say so, and hold nothing, instead of failing silently with the blocks allocated.
        if (size == 0) {
            showErrorBox(10, "Error reading image %s", path);
            gbaShutDown();
            return 0;
        }
        const int room = multibootImage ? int(kWramSize) : int(kRomSize);
        if (size > room) {
            showErrorBox(0,
                         "%s holds %d bytes, more than the %d the machine can hold: the last %d "
                         "bytes are not loaded",
                         path, size, room, size - room);
        }
    }
    // An ELF image counts the bytes it copied, which need not be where its ROM data ends.
    const u32 imageEnd = path && isElfName(path) ? elfLoadedRomEnd() : u32(size);
    fillUnusedRom(imageEnd < kRomSize ? imageEnd : kRomSize);
    if (!allocateRest()) {
        gbaShutDown();
        return 0;
    }
    resetBackupContents();
    romSize = size;
    clearBgLineBuffers();
    // The memories a rewind state copies by difference; every writer marks them.
    clearStateBlockRegions();
    addStateBlockRegion(iramBuffer, kIramSize, kIramFirstBlock);
    addStateBlockRegion(wramBuffer, kWramSize, kWramFirstBlock);
    addStateBlockRegion(vramBuffer, kVramSize, kVramFirstBlock);
    addStateBlockRegion(flashBuffer, kFlashBufferSize, kFlashFirstBlock);
    addStateBlockRegion(eepromBuffer, kEepromBufferSize, kEepromFirstBlock);
    return size;
}

void gbaMirrorRom(bool mirroring) {
    const u32 m = (u32(romSize) & ~0xFFFFFu) % 0x4000000;
    if (!mirroring || m > 0x800000) return;
    const u32 unit = m ? m : 0x100000;
    for (u32 at = unit; at + unit <= 0x1000000; at += unit)
        std::memcpy(romBuffer + at, romBuffer, unit);
}

void gbaInit() {
    protectedBiosOpcode = 0xE129F000;
    for (int i = 0; i < 256; i++) {
        int n = 0;
        for (int b = i; b; b >>= 1)
            n += b & 1;
        bitCountTable[i] = u8(n);
    }
    gbaBuildReadableIoMap();
    if (romSize < 0x1FE2000) {
        // The debug-print flush routine: SWI 0xFA, then return.
        writeLe16(romBuffer + 0x1FE209C, 0xDFFA);
        writeLe16(romBuffer + 0x1FE209E, 0x4770);
    } else {
        agbPrintEnabled = 0;
    }
    resolvedSaveType = 0;
    eepromSeen = 0;
    detectedSaveType = 0;
}

void gbaReset() {
    markAllStateBlocks();
    resetFrameTiming();
    const bool biosBoot = bootingThroughBios();

    std::memset(screenBuffer, 0, kGbaScreenBytes);
    std::memset(armRegisterFile, 0, sizeof armRegisterFile);
    std::memset(oamBuffer, 0, kOamSize);
    std::memset(pramBuffer, 0, kPramSize);
    std::memset(vramBuffer, 0, kVramSize);
    std::memset(ioBuffer, 0, kIoSize);

    for (u16* shadow : kIoShadowTable)
        *shadow = 0;
    DISPCNT = 0x80;
    VCOUNT = biosBoot ? 0 : 126;
    BG2PA = BG2PD = BG3PA = BG3PD = 0x100;
    P1 = 0x3FF;

    cpuMode = 0x1F;
    inArmState = 1;
    cpuSliceExit = 1;
    if (multibootImage) {
        armRegisterFile[15] = 0x02000000;
    } else if (biosBoot) {
        armRegisterFile[15] = 0;
        cpuMode = 0x13;
        armIrqAllowed = 0;
    } else {
        armRegisterFile[15] = 0x08000000;
    }
    if (multibootImage || !biosBoot) {
        armIrqAllowed = 1;
        armRegisterFile[28] = 0x03007FE0; // supervisor r13
        armRegisterFile[18] = 0x03007FA0; // IRQ r13
        armRegisterFile[kRegCpsr] = 0;
        armRegisterFile[13] = 0x03007F00;
    }
    armFlagN = armFlagZ = armFlagC = armFlagV = 0;

    writeLe16(ioBuffer + kIoDispcnt, 0x80);
    writeLe16(ioBuffer + kIoVcount, VCOUNT);
    writeLe16(ioBuffer + kIoBg2pa, 0x100);
    writeLe16(ioBuffer + kIoBg2pd, 0x100);
    writeLe16(ioBuffer + kIoBg3pa, 0x100);
    writeLe16(ioBuffer + kIoBg3pd, 0x100);
    writeLe16(ioBuffer + kIoKeyinput, 0x3FF);
    writeLe16(ioBuffer + kIoSoundbias, 0x200);

    armRegisterFile[kRegCpsr] |= 0x40;
    packCpsr();
    armPipelinePc = armRegisterFile[15];
    armRegisterFile[15] += 4;

    irqDelayActive = 0;
    cpuStopped = 0;
    cpuHalted = 0;
    cpuHaltKind = 0;
    protectedBiosOpcode = 0xE129F000;
    lcdEventTicks = biosBoot ? kHDrawTicks : kSkipBiosFirstLineTicks;
    activeLayers = u16(DISPCNT & userLayerMask);

    for (TimerState& t : gbaTimers)
        t = {};
    gbaDropTimerLag();
    gbaForgetTimerEvents();
    for (int n = 0; n < 4; n++)
        dmaSource[n] = dmaDest[n] = 0;
    clearBgLineBuffers();

    saveWriteHandler = detectSaveTypeOnWrite;
    gbaLineRenderer = gbaRenderMode0Plain;
    gbaResetVideoState();
    blendEffectsActive = 0;
    windowsActive = 0;
    detectedSaveType = 0;

    gbaBuildPageMap();

    resetBackupState();
    resetCartClock();

    buildWindow0Mask();
    buildWindow1Mask();

    if (!biosFileInUse) {
        gbaWriteIoRegister(kIoDispcnt, 0x80);
        resetRamAndRegisters(multibootImage ? 0xFE : 0xFF);
    } else if (multibootImage) {
        gbaWriteIoRegister(kIoDispcnt, 0x80);
        resetRamAndRegisters(0xFE);
    }

    applySaveTypeOption();

    dmaOpenBusActive = 0;
    biosDelayTicks = 0;
    irqDelayTicks = 0;
    dmaTicksOwed = 0; // a transfer's cycles owed by the game before

    armPipeline[0] = pageMapReadWord(armPipelinePc);
    armPipeline[1] = pageMapReadWord(armPipelinePc + 4);

    gbaResetSound();
    requestRepaint();
}

void gbaShutDown() {
    // The search's blocks point into the memories freed here, and patch slots hold the
    // bytes of this ROM only.
    detachCheatSearchMemory();
    clearStateBlockRegions();
    std::memset(romPatchSlots, 0, sizeof romPatchSlots);
    if (screenBlock) {
        delete[] screenBlock;
        screenBlock = nullptr;
        screenBuffer = nullptr;
    }
    freeBlock(biosBuffer);
    shellFreeLargeBlock(romBuffer);
    romBuffer = nullptr;
    freeBlock(iramBuffer);
    freeBlock(wramBuffer);
    freeBlock(pramBuffer);
    freeBlock(vramBuffer);
    freeBlock(oamBuffer);
    freeBlock(ioBuffer);
    gbaClearPageMap(); // it pointed into the blocks freed here
    freeElfDebugData();
    // A reset keeps the noise channel's accumulators and routing; the next game starts from
    // the power-on values.
    psg = {};
    std::memset(eepromShiftBuffer, 0, sizeof eepromShiftBuffer); // the game's last request
    clearFrameState();
    requestRepaint();
}

bool gbaSavePngScreenshot(const char* path) {
    return writePngScreenshot(path, 240, 160);
}

bool gbaSaveBmpScreenshot(const char* path) {
    return writeBmpScreenshot(path, 240, 160);
}
