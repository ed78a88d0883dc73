// Game Boy reset, hardware model and cartridge set-up.

#include "gb/gb_setup.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_mappers.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_printer.h"
#include "gb/gb_sound.h"
#include "gb/gb_timer.h"
#include "gb/sgb.h"
#include "gb/sgb_border.h"
#include "gba/image_files.h"
#include "gba/machine_setup.h"
#include "gba/screenshot.h"
#include "gba/sound_channels.h"
#include "gba/state_blocks.h"
#include "gba/video_line.h"
#include "services/cheats.h"
#include "services/shell_services.h"
#include "services/shell_settings.h"
#include "services/system.h"

int gbEmulatorType = 0;         // not saved: a setting
u8 gbColorMode = 0;             // saved in states
u8 gbSgbActive = 0;             // saved in states
int gbModelBits = kGbModelMono; // saved in states
int gbPaletteVariant = 0;       // not saved: follows gbModelBits at every reset

u8* gbCartRom = nullptr;       // not saved: the loaded image
int gbCartRomLength = 0;       // not saved: the loaded image
int gbCartRomMask = 0;         // not saved: the loaded image
u8* gbCartRam = nullptr;       // saved in states and battery files
int gbCartRamLength = 0;       // not saved: from the header
int gbCartRamMask = 0;         // not saved: from the header
int gbCartType = 0;            // not saved: from the header
u8 gbCartHasBattery = 0;       // not saved: from the header
u8 gbCartRamFill = 0xFF;       // not saved: a setting
u8 gbBatteryWritesEnabled = 1; // not saved: set by every ROM open

u8* gbColorVram = nullptr;         // saved in states
u8* gbColorWram = nullptr;         // saved in states
int gbVramBank = 0;                // saved in states
int gbWramBank = 1;                // saved in states
u16 gbColorPalette[128] = {};      // saved in states
u16* gbColorFilterTable = nullptr; // not saved: rebuilt at every allocation
u8 gbColorOption = 0;              // not saved: a setting
int gbPaletteOption = 0;           // not saved: a setting
u16 gbMonoPaletteTable[kGbMonoPalettes][8] = {
    // Each set starts as four shades of grey, twice.
    {0x7FFF, 0x56B5, 0x318C, 0x0000, 0x7FFF, 0x56B5, 0x318C, 0x0000},
    {0x7FFF, 0x56B5, 0x318C, 0x0000, 0x7FFF, 0x56B5, 0x318C, 0x0000},
    {0x7FFF, 0x56B5, 0x318C, 0x0000, 0x7FFF, 0x56B5, 0x318C, 0x0000},
};
u8 gbBgShades[4] = {0, 1, 2, 3};   // saved in states
u8 gbObj0Shades[4] = {0, 1, 2, 3}; // saved in states
u8 gbObj1Shades[4] = {0, 1, 2, 3}; // saved in states
u32 gbPadState[4] = {};            // not saved: latched every frame

u8* gbBootRom = nullptr; // not saved: loaded by the ROM-open command
u8 gbBootRomMapped = 0;  // saved in states
u8 gbBorderShown = 0;    // not saved: follows the Super Game Boy border setting

namespace {

// The screen block is allocated 4 bytes before screenBuffer and freed through that start.
u8* gbScreenBlock = nullptr; // not saved: the picture is redrawn every frame
// The saved picture is kGbScreenBytes; the block also covers the rows the filters read.
constexpr u32 kGbScreenBlockBytes = std::max(kGbScreenBytes, screenBlockBytes(256, 224));

constexpr int kRomSizes = 9;
constexpr int kRamSizes[6] = {0, 8192, 8192, 32768, 131072, 65536};
constexpr int kRamMasks[6] = {0, 2047, 8191, 32767, 131071, 65535};
constexpr int kMbc7EepromBytes = 512;
constexpr int kMinRamAllocation = 0x2000; // the whole 8 KB window behind pages 10-11

constexpr u16 kObjectPaletteStart[2][32] = {
    {0x0600, 0xFDF3, 0x041C, 0xF5DB, 0x4419, 0x57EA, 0x2808, 0x9B75, 0x129B, 0xFCE0, 0x22DA,
     0x4AC5, 0x2D71, 0xF0C2, 0x5137, 0x2D41, 0x6B2D, 0x2215, 0xBE0A, 0xC053, 0xFE5F, 0xE000,
     0xBE10, 0x914D, 0x7F91, 0x02B5, 0x77AC, 0x14E5, 0xCF89, 0xA03D, 0xFD50, 0x91FF},
    {0x9C00, 0x6340, 0x10C6, 0xDB97, 0x7622, 0x3E57, 0x2E12, 0x95C3, 0x1095, 0x488C, 0x8241,
     0xDE8C, 0xFABC, 0x0E81, 0x7675, 0xFDEC, 0xDDFD, 0x5995, 0x066A, 0xED1E, 0x1E84, 0x1D14,
     0x11C3, 0x2749, 0xA727, 0x6266, 0xE27B, 0xE3FC, 0x1F76, 0xF158, 0x468E, 0xA540},
};

struct MapperHandlers {
    GbWriteHandler romWrite;
    GbWriteHandler ramWrite;
    GbReadHandler ramRead;
};

// The handlers of a cartridge type; false for a type this machine does not know.
bool handlersForType(int type, MapperHandlers& h) {
    switch (type) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x08:
    case 0x09: h = {gbMbc1WriteRom, gbMbc1WriteRam, gbMbc1ReadRam}; return true;
    case 0x05:
    case 0x06: h = {gbMbc2WriteRom, gbMbc2WriteRam, nullptr}; return true;
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0xFC: h = {gbMbc3WriteRom, gbMbc3WriteRam, gbMbc3ReadRam}; return true;
    case 0x19:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1D:
    case 0x1E: h = {gbMbc5WriteRom, gbMbc5WriteRam, gbMbc5ReadRam}; return true;
    case 0x0B:
    case 0x0C:
    case 0x0D: h = {gbMmm01WriteRom, gbMmm01WriteRam, nullptr}; return true;
    case 0x22: h = {gbMbc7WriteRom, gbMbc7WriteRam, gbMbc7ReadRam}; return true;
    case 0x55: h = {gbGameGenieWriteRom, nullptr, nullptr}; return true;
    case 0x56: h = {gbGameSharkWriteRom, nullptr, nullptr}; return true;
    case 0xFD: h = {nullptr, gbTama5WriteRam, gbTama5ReadRam}; return true;
    case 0xFE: h = {gbHuc3WriteRom, gbHuc3WriteRam, gbHuc3ReadRam}; return true;
    case 0xFF: h = {gbHuc1WriteRom, gbHuc1WriteRam, nullptr}; return true;
    default: return false;
    }
}

bool typeHasBattery(int type) {
    switch (type) {
    case 0x03:
    case 0x06:
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x1B:
    case 0x1D:
    case 0x1E:
    case 0x22:
    case 0xFD:
    case 0xFF: return true;
    default: return false;
    }
}

template <typename T> void freeArray(T*& p) {
    delete[] p;
    p = nullptr;
}

bool allocateMemories() {
    if (!gbBusMemory) {
        gbBusMemory = new (std::nothrow) u8[0x10000];
        // An MBC7 EEPROM starts erased; resets keep it from then on.
        if (gbBusMemory) std::memset(gbBusMemory, 0xFF, 0x10000);
    }
    if (!gbScreenBlock) {
        gbScreenBlock = new (std::nothrow) u8[kGbScreenBlockBytes + 4];
        if (gbScreenBlock) std::memset(gbScreenBlock, 0, kGbScreenBlockBytes + 4);
    }
    if (!gbColorFilterTable) gbColorFilterTable = new (std::nothrow) u16[0x8000];
    if (!gbBusMemory || !gbScreenBlock || !gbColorFilterTable) {
        showErrorBox(41, "Failed to allocate memory for %s", "GB");
        return false;
    }
    screenBuffer = gbScreenBlock + 4;
    gbBuildColorFilterTable();
    sgbAllocate();
    return true;
}

// Register values and LCD timing left by the boot ROM, per model.
struct BootState {
    u16 af, bc, de, hl;
    u8 ly, div, stat;
    int irqTicks, lyTicks, divTicks, dividerPhase;
};

BootState bootStateForModel() {
    const int e = gbEmulatorType;
    if (gbModelBits == kGbModelMono || gbModelBits == kGbModelSgb) {
        const u16 af = (gbModelBits == kGbModelSgb && e == 5) ? 0xFFB0 : 0x01B0;
        return {af, 0x0013, 0x00D8, 0x014D, 0, 0xAB, 0x85, 15, 129, 13, 14};
    }
    const bool gba = gbModelBits == kGbModelGba;
    const int c = gba ? 0 : 1;
    const u16 af = gba ? 0x1100 : 0x1180;
    const u16 bc = gba ? 0x0100 : 0x0000;
    if (gbColorMode)
        return {af, bc, 0xFF56, 0x000D, 144, 0x1E, 0x81, 1098 + c, 72 + c, 25 + c, 88 + c};
    return {af, bc, 0xFF56, 0x000D, 148, 0x26, 0x81, 595 + c, 25 + c, 34 + c, 97 + c};
}

void resetTiming() {
    gbLineTicks = kGbLineTicks;
    gbMode2Ticks = kGbMode2Ticks;
    gbMode3Ticks = kGbMode3Ticks;
    gbMode0Ticks = kGbMode0Ticks;
    gbVblankTicks = kGbVblankTicks;
    gbDivPeriod = kGbDivPeriod;
    gbSerialPeriod = kGbSerialPeriod;
    gbLcdIrqState = gbLcdDrawState = 2;
    gbLcdIrqTicks = gbMode2Ticks - 1;
    gbLcdDrawTicks = gbMode2Ticks;
    gbLyTicks = 114;
    gbLycTicks = 115;
    gbWyLatch = 146;
    gbWxLatch = 192;
    gbDivTicks = gbDivPeriod;
    gbStepTicks = gbStepRestTicks = gbFetchState = gbExtraTicks = 0;
    gbIrqRaisedThisStep = gbIrqDefer = 0;
    gbLcdOffDelay = 0;
    gbLcdOffWhiteDone = 0;
    gbLcdOnLockout = 0;
    gbSpeedSwitching = 0;
    gbLcdSideToggle = 0;
    gbLycComparePending = 0;
    gbStatLines = 0;
    gbVramBank = 0;
    gbWramBank = 1;
    gbHdmaSource = gbHdmaDest = 0x99D0;
    gbHdmaLength = 0;
    gbHdmaActive = 0;
}

void resetMemory() {
    // The MBC7's EEPROM lives at 0xA000 of this block and, like the chip, survives a reset
    // (its battery file was loaded before the first one).
    u8 eeprom[kMbc7EepromBytes];
    const bool mbc7 = gbCartType == 0x22;
    if (mbc7) std::memcpy(eeprom, gbBusMemory + 0xA000, sizeof eeprom);
    std::memset(gbBusMemory, 0xFF, 0x10000);
    if (mbc7) std::memcpy(gbBusMemory + 0xA000, eeprom, sizeof eeprom);
    // Work RAM powers up in a striped pattern.
    const u8 other = gbModelBits == kGbModelColor ? 0x00 : 0x0F;
    for (u32 a = 0xC000; a < 0xE000; a++)
        gbBusMemory[a] = ((a ^ (a >> 8)) & 8) == 0 ? 0xFF : other;
    if (gbModelBits == kGbModelMono) std::memset(gbBusMemory + 0x8000, 0, 0x2000);
    if (gbColorMode) {
        if (!gbColorVram) gbColorVram = new (std::nothrow) u8[0x4000];
        if (!gbColorWram) {
            gbColorWram = new (std::nothrow) u8[0x8000];
            if (gbColorWram) std::memset(gbColorWram, 0, 0x8000);
        }
        if (gbColorVram) std::memset(gbColorVram, 0, 0x4000);
        if (gbColorWram) {
            for (int bank = 0; bank < 8; bank++)
                if (bank != 2)
                    std::memcpy(gbColorWram + bank * 0x1000, gbBusMemory + 0xC000, 0x1000);
        }
        if (!gbColorVram || !gbColorWram) gbColorMode = 0; // no memory: run as a mono game
    } else {
        freeArray(gbColorVram);
        freeArray(gbColorWram);
    }
    std::memset(gbLineAttrBuffer, 0, sizeof gbLineAttrBuffer);
    if (gbScreenBlock) std::memset(gbScreenBlock, 0, kGbScreenBlockBytes + 4);
    const bool mono = gbModelBits == kGbModelMono || gbModelBits == kGbModelSgb;
    std::memset(gbScyLog, 0, sizeof gbScyLog);
    std::memset(gbScxLog, 0, sizeof gbScxLog);
    std::memset(gbBgpLog, 0xFC, sizeof gbBgpLog);
    std::memset(gbObp0Log, mono ? 0xFF : 0, sizeof gbObp0Log);
    std::memset(gbObp1Log, mono ? 0xFF : 0, sizeof gbObp1Log);
    std::memset(gbMode3ExtraLog, 0, sizeof gbMode3ExtraLog);
    gbRegisterLogsWritten = 0;
}

void resetRegisters() {
    gbCpuSP = 0xFFFE;
    gbCpuPC = 0x0100;
    gbCpuState = 0;
    gbIoIf = 1;
    gbIoTima = gbIoTma = gbIoTac = 0;
    u8* io = gbBusMemory;
    io[kGbIoIf] = 1;
    gbIoLcdc = 0x91;
    io[kGbIoLcdc] = 0x91;
    io[kGbIoBgp] = 0xFC;
    io[kGbIoKey1] = gbColorMode ? 0x7E : 0xFF;
    io[kGbIoRp] = gbColorMode ? 0x3E : 0xFF;
    io[kGbIoSc] = gbColorMode ? 0x7C : 0x7E;
    gbIoScy = gbIoScx = gbIoLyc = gbIoWy = gbIoWx = gbIoVbk = gbIoSvbk = gbIoIe = 0;
    gbIoDma = gbIoHdma1 = gbIoHdma2 = gbIoHdma3 = gbIoHdma4 = gbIoHdma5 = 0xFF;

    const BootState s = bootStateForModel();
    gbCpuAF = s.af;
    gbCpuBC = s.bc;
    gbCpuDE = s.de;
    gbCpuHL = s.hl;
    gbIoLy = s.ly;
    io[kGbIoLy] = s.ly;
    gbIoDiv = s.div;
    io[kGbIoDiv] = s.div;
    gbIoStat = s.stat;
    io[kGbIoStat] = s.stat;
    gbLcdIrqState = 1;
    gbLcdIrqTicks = s.irqTicks;
    gbLyTicks = s.lyTicks;
    gbDivTicks = s.divTicks;
    gbDividerPhase = s.dividerPhase;
    if (gbColorHardware()) {
        io[kGbIoNr52] = 0xF1;
        gbIoHdma5 = 0xFF;
        io[kGbIoBcps] = 0xC0;
        io[kGbIoOcps] = 0xC0;
    }
}

void mapBootOverlay() {
    const bool boot = (gbModelBits == kGbModelMono || gbModelBits == kGbModelSgb) &&
                      biosFileInUse && !skipBios && gbBootRom;
    gbBootRomMapped = 0;
    gbPageMap[0] = gbCartRom;
    if (!boot) return;
    std::memcpy(gbBusMemory, gbCartRom, 0x1000);
    std::memcpy(gbBusMemory, gbBootRom, kGbBootRomSize);
    gbCpuPC = 0;
    gbIoDiv = 0;
    gbBusMemory[kGbIoDiv] = 0;
    gbDivTicks = 63;
    gbDividerPhase = 62;
    gbLcdIrqState = 0;
    gbLcdIrqTicks = 0;
    gbIoLcdc = 0x11;
    gbIoStat = u8(gbIoStat & 0xFC);
    gbBusMemory[kGbIoStat] = gbIoStat;
    gbLyTicks = gbLineTicks;
    gbPageMap[0] = gbBusMemory;
    gbBootRomMapped = 1;
}

void resetPalettes() {
    std::memset(gbColorPalette, 0, sizeof gbColorPalette);
    if (gbColorMode) {
        for (int i = 0; i < 32; i++)
            gbColorPalette[i] = 0x7FFF;
        const int variant = gbPaletteVariant == 2 ? 1 : 0;
        for (int i = 0; i < 32; i++)
            gbColorPalette[32 + i] = kObjectPaletteStart[variant][i];
    } else {
        int option = gbPaletteOption;
        if (option < 0 || option >= kGbMonoPalettes) option = 0;
        for (int i = 0; i < 8; i++)
            gbColorPalette[i] = gbMonoPaletteTable[option][i];
    }
}

void resetPageMap() {
    for (int i = 1; i < 8; i++)
        gbPageMap[i] = gbCartRom + i * 0x1000;
    if (gbColorMode) {
        gbPageMap[8] = gbColorVram;
        gbPageMap[9] = gbColorVram + 0x1000;
    } else {
        gbPageMap[8] = gbBusMemory + 0x8000;
        gbPageMap[9] = gbBusMemory + 0x9000;
    }
    if (gbCartRam) {
        gbPageMap[10] = gbCartRam;
        gbPageMap[11] = gbCartRam + 0x1000;
    } else {
        gbPageMap[10] = gbBusMemory + 0xA000;
        gbPageMap[11] = gbBusMemory + 0xB000;
    }
    gbPageMap[12] = gbBusMemory + 0xC000;
    gbPageMap[13] = gbColorMode ? gbColorWram + 0x1000 : gbBusMemory + 0xD000;
    gbPageMap[14] = gbBusMemory + 0xE000;
    gbPageMap[15] = gbBusMemory + 0xF000;
}

} // namespace

void gbSelectHardwareModel() {
    const int e = gbEmulatorType;
    gbColorMode = 0;
    gbSgbActive = 0;
    if (!gbCartRom) return;
    if ((gbCartRom[0x143] & 0x80) && (e == 0 || e == 1 || e == 4))
        gbColorMode = 1;
    else if (gbCartRom[0x146] == 3 && (e == 0 || e == 2 || e == 5))
        gbSgbActive = 1;
    if ((gbColorMode && e == 0) || e == 1)
        gbModelBits = kGbModelColor;
    else if ((gbSgbActive && e == 0) || e == 2 || e == 5)
        gbModelBits = kGbModelSgb;
    else if (e == 4)
        gbModelBits = kGbModelGba;
    else
        gbModelBits = kGbModelMono;
    gbPaletteVariant = gbModelBits == kGbModelGba ? 2 : 0;
}

void gbBuildColorFilterTable() {
    if (!gbColorFilterTable) return;
    for (int colour = 0; colour < 0x8000; colour++) {
        const int r = colour & 0x1F;
        const int g = (colour >> 5) & 0x1F;
        const int b = (colour >> 10) & 0x1F;
        const int r2 = (13 * r + 2 * g + b + 8) / 16;
        const int g2 = (12 * g + 3 * b + r2 + 8) / 16;
        const int b2 = (2 * r2 + 2 * g2 + 12 * b + 8) / 16;
        gbColorFilterTable[colour] = u16(r2 | (g2 << 5) | (b2 << 10));
    }
}

bool gbConfigureCartridge() {
    // The header (and the GameShark signature up to 0x16E, read once the image has grown
    // to its coded size) must be there before anything reads it.
    if (!gbCartRom || gbCartRomLength < 0x150) {
        showErrorBox(0, "The image is too short for a Game Boy cartridge (%d bytes)",
                     gbCartRom ? gbCartRomLength : 0);
        return false;
    }
    const int romCode = gbCartRom[0x148];
    if (romCode >= kRomSizes) {
        showErrorBox(23, "Unsupported rom size %02x", romCode);
        return false;
    }
    const int romSize = 0x8000 << romCode;
    if (gbCartRomLength < romSize) {
        u8* grown = new (std::nothrow) u8[romSize];
        if (!grown) return false;
        std::memcpy(grown, gbCartRom, size_t(gbCartRomLength));
        std::memset(grown + gbCartRomLength, 0, size_t(romSize - gbCartRomLength));
        delete[] gbCartRom;
        gbCartRom = grown;
    }
    gbCartRomLength = romSize;
    gbCartRomMask = romSize - 1;

    const u8* rom = gbCartRom;
    int type = rom[0x147];
    if (rom[2] == 0x6D && std::memcmp(rom + 5, "\x47\x65\x6E\x69\x65\x28\x54", 7) == 0) {
        std::memset(gbCartRom + 0x4000, 0, 32);
        type = 0x55;
    } else if ((rom[0x104] == 0x44 && rom[0x156] == 0xEA && rom[0x158] == 0x7F &&
                rom[0x159] == 0xEA && rom[0x15B] == 0x7F) ||
               (rom[0x165] == 0x3E && rom[0x166] == 0xD9 && rom[0x16D] == 0xE1 &&
                rom[0x16E] == 0x7F)) {
        type = 0x56;
    }
    const int ramCode = rom[0x149];
    if (ramCode > 5) {
        showErrorBox(24, "Unsupported ram size %02x", ramCode);
        return false;
    }
    int ramLength = kRamSizes[ramCode];
    int ramMask = kRamMasks[ramCode];
    MapperHandlers handlers{};
    if (!handlersForType(type, handlers)) {
        showErrorBox(25, "Unknown cartridge type %02x", type);
        return false;
    }
    if (type == 0x05 || type == 0x06 || type == 0x22) {
        ramLength = 512;
        ramMask = 0x1FF;
    } else if (type == 0xFD) {
        ramLength = kGbTama5RamBytes;
        ramMask = kGbTama5RamBytes - 1;
    }
    gbCartType = type;
    gbCartRom[0x147] = u8(type);
    gbRomWriteHandler = handlers.romWrite;
    gbRamWriteHandler = handlers.ramWrite;
    gbRamReadHandler = handlers.ramRead;

    freeArray(gbCartRam);
    gbCartRamLength = ramLength;
    gbCartRamMask = ramMask;
    if (ramLength) {
        // RAM smaller than the 8 KB window is padded, so no page access passes its end;
        // the battery and state sizes stay those of the cartridge.
        const int allocation = ramLength < kMinRamAllocation ? kMinRamAllocation : ramLength;
        gbCartRam = new (std::nothrow) u8[allocation];
        if (!gbCartRam) {
            gbCartRamLength = 0;
            return false;
        }
        std::memset(gbCartRam, type == 0xFD ? 0x00 : gbCartRamFill, size_t(allocation));
    }
    gbFreeTama5Memory();
    if (type == 0xFD && !gbAllocateTama5Memory()) return false;
    gbCartHasBattery = typeHasBattery(type);
    if (!allocateMemories()) return false;
    gbResetMachine();
    return true;
}

bool gbLoadRomImage(u8* image, int length) {
    gbShutDown();
    saveDirtyCounter = 0;
    gbBatteryWritesEnabled = 1;
    gbCartRom = image;
    gbCartRomLength = length;
    return gbConfigureCartridge();
}

bool gbOpenRomImage(const char* path) {
    gbShutDown();
    saveDirtyCounter = 0;
    gbBatteryWritesEnabled = 1;
    int size = 0;
    u8* image = loadImageFile(path, isGbImageName, nullptr, &size);
    if (!image) return false;
    gbCartRom = image;
    gbCartRomLength = size;
    if (!gbConfigureCartridge()) return false;
    if (size > gbCartRomLength)
        showErrorBox(
            0,
            "%s holds %d bytes, more than the %d its header gives: the last %d bytes are not used",
            path, size, gbCartRomLength, size - gbCartRomLength);
    return true;
}

void gbResetMachine() {
    if (!gbBusMemory || !gbCartRom) return;
    markAllStateBlocks();
    gbApuCatchUp(); // the samples already due are the old run's
    resetFrameTiming();
    gbSelectHardwareModel();
    if (gbDoubleSpeed) {
        gbToggleDoubleSpeed();
        gbBusMemory[kGbIoKey1] = 0;
    }
    resetTiming();
    resetMemory();
    resetRegisters();
    mapBootOverlay();
    gbLcdDrawState = gbLcdIrqState;
    gbLcdDrawTicks = gbLcdIrqTicks + 1;
    gbLycTicks = gbLyTicks + 1;
    gbLine153Ticks = gbModelBits == kGbModelGba ? 2 : 1;
    gbTacEnableChanged = gbTacSelectChanged = 0;
    resetPalettes();

    gbTimerClockPeriods[0] = 256;
    gbTimerClockPeriods[1] = 4;
    gbTimerClockPeriods[2] = 16;
    gbTimerClockPeriods[3] = 64;
    gbTimerTicks = gbTimerPeriod = 256;
    gbSerialTicks = gbSerialBits = 0;
    gbSerialRunning = 0;
    gbWindowLine = -1;
    gbTimerOn = 0;
    gbTimerSelect = 0;
    gbDoubleSpeed = 0;
    std::memset(gbPadState, 0, sizeof gbPadState);
    if (gbSgbActive) sgbResetState();
    for (int i = 0; i < 4; i++)
        gbBgShades[i] = gbObj0Shades[i] = gbObj1Shades[i] = u8(i);
    gbResetMappers();
    gbResetExtraMappers();
    gbPrinterClear();
    resetPageMap();

    gbLcdDrawEnabled = 1;
    applyGbGameSharkCodes(true);
    gbLcdOffCalls = 0;
    gbSpareTimingWord = 52920;
    gbApuReset();
    gbEventSlack = 0;
    requestRepaint();
}

void gbShutDown() {
    detachCheatSearchMemory(); // its blocks point into the memories freed here
    clearStateBlockRegions();  // and so do the marked regions
    if (gbScreenBlock) {
        if (screenBuffer == gbScreenBlock + 4) screenBuffer = nullptr;
        freeArray(gbScreenBlock);
    }
    freeArray(gbBootRom);
    freeArray(gbCartRam);
    freeArray(gbCartRom);
    freeArray(gbBusMemory);
    freeArray(gbColorVram);
    freeArray(gbColorWram);
    freeArray(gbColorFilterTable);
    gbFreeTama5Memory();
    sgbResetState(); // a reset keeps the transfer buffer; the next game gets neither
    std::memset(sgbTransferBuffer, 0, sizeof sgbTransferBuffer);
    sgbRelease();
    std::memset(gbLineAttrBuffer, 0, sizeof gbLineAttrBuffer);
    for (u8*& page : gbPageMap)
        page = nullptr;
    gbRomWriteHandler = gbRamWriteHandler = nullptr;
    gbRamReadHandler = nullptr;
    gbCartRomLength = gbCartRomMask = gbCartRamLength = gbCartRamMask = 0;
    gbLcdOffCalls = 0;
    std::memset(gbPadState, 0, sizeof gbPadState);
    // A reset keeps the cartridge clocks and the noise channel's accumulators; the next game
    // starts from the power-on records, not from this game's.
    gbResetMappers();
    gbResetExtraMappers();
    gbMbc3State.clock = {};
    gbTama5State.clock = {};
    gbMbc7State = {};
    psg = {};
    // A border a game sent turns the border on for that game only.
    gbBorderShown = borderOn != 0;
    gbScreenWidth = 160;
    gbScreenXOffset = 0;
    gbScreenYOffset = 0;
    gbSgbActive = 0; // the front end asks it whether the L and R keys reach the game
    clearFrameState();
    requestRepaint();
}

bool gbSavePngScreenshot(const char* path) {
    return gbBorderShown ? writePngScreenshot(path, 256, 224) : writePngScreenshot(path, 160, 144);
}

bool gbSaveBmpScreenshot(const char* path) {
    return gbBorderShown ? writeBmpScreenshot(path, 256, 224) : writeBmpScreenshot(path, 160, 144);
}
