/*
 * Describes 98 GBA I/O registers as rows of a constant table and works on them by row number:
 * reading a value, building the text of a bit, telling whether a bit may change and applying a new
 * value. A value comes from the machine's variable where the row has one, otherwise from two bytes
 * of ioBuffer, while a write goes through gbaWriteHalf and then checkMemoryHook for every row. A
 * field of several bits usually carries its name on its highest bit, with null on the lower ones.
 * The two bit functions do no range check; the read and the apply check the row.
 */
#include "app/io_viewer_table.h"

#include <cstdio>

#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "services/memory_hooks.h"
#include "services/system.h"

namespace {

using Labels = const char* const[16];

// The index is the bit number, so BG Mode at index 2 names bits 0 to 2 and the nulls before it
// belong to the same field. The row's mask 0xFFF7 clears bit 3 alone, so CGB Mode is shown but
// cannot be changed.
Labels kDispcnt = {nullptr,
                   nullptr,
                   "BG Mode (3 bits)",
                   "CGB Mode",
                   "Display Frame",
                   "H-Blank Interval OBJ processing",
                   "OBJ Character mapping",
                   "Forced blank",
                   "BG0",
                   "BG1",
                   "BG2",
                   "BG3",
                   "OBJ",
                   "WIN0",
                   "WIN1",
                   "OBJWIN"};
// Bits 0 to 2 are status set by the display hardware, so the mask 0xFF38 leaves them out and keeps
// bits 3 to 5 and 8 to 15.
Labels kDispstat = {"V-Blank Status",
                    "H-Blank Status",
                    "VCOUNT Evaluation",
                    "V-Blank Interrupt Enable",
                    "H-Blank Interrupt Enable",
                    "VCOUNT Match Interrupt Enable",
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    "VCOUNT setting (8 bits)"};
// Eight initialisers fill indexes 0 to 7 and the language sets the rest to null, which ioBitText
// shows as a bare number.
Labels kVcount = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "VCOUNT (8 bits)"};
// Shared by BG0CNT and BG1CNT. Screen Base Block covers bits 8 to 12, so 0x1F00 means block 31.
// The mask 0xDFCF clears the unnamed bits 4, 5 and 13.
Labels kBg01cnt = {nullptr,
                   "Priority (2 bits)",
                   nullptr,
                   "Char base (2 bits)",
                   nullptr,
                   nullptr,
                   "Mosaic",
                   "16/256 colors",
                   nullptr,
                   nullptr,
                   nullptr,
                   nullptr,
                   "Screen Base Block (5 bits)",
                   nullptr,
                   nullptr,
                   "Size (2 bits)"};
// Differs from kBg01cnt at index 13 only, because BG2 and BG3 can be rotated and scaled. That bit
// is also the one difference between the masks 0xFFCF and 0xDFCF.
Labels kBg23cnt = {nullptr,
                   "Priority (2 bits)",
                   nullptr,
                   "Char base (2 bits)",
                   nullptr,
                   nullptr,
                   "Mosaic",
                   "16/256 colors",
                   nullptr,
                   nullptr,
                   nullptr,
                   nullptr,
                   "Screen Base Block (5 bits)",
                   "Area Overflow",
                   nullptr,
                   "Size (2 bits)"};
// Puts the text at index 8, the top bit of a 9-bit field. The commas become separate initialisers,
// so the macro works only inside a braced list.
#define AT8(text) nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, text
// Index 15, for a field that fills the halfword. One null too few would move the name to bit 14
// without a compile error.
#define AT15(text)                                                                                 \
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,      \
        nullptr, nullptr, nullptr, nullptr, nullptr, text
#define AT11(text)                                                                                 \
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,      \
        nullptr, text
#define AT10(text)                                                                                 \
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, text
// Serves BG0, BG1 and BG2. A GBA program can only write these registers, yet the viewer can show
// them because their rows point at the machine's variables.
Labels kHofs = {AT8("Horizontal Offset (9 bits, W)")};
Labels kVofs = {AT8("Vertical Offset (9 bits, W)")};
// Kept apart from kHofs because this text has no space after the comma; sharing one array would
// change what is shown for BG3.
Labels kBg3Hofs = {AT8("Horizontal Offset (9 bits,W)")};
Labels kBg3Vofs = {AT8("Vertical Offset (9 bits,W)")};
Labels kPa = {AT15("dx (16 bits,W)")};
Labels kPb = {AT15("dmx (16 bits,W)")};
Labels kPc = {AT15("dy (16 bits,W)")};
Labels kPd = {AT15("dmy (16 bits,W)")};
Labels kXl = {AT15("X low bits (16 bits,W)")};
// Bits 16 to 27 of the reference point sit in bits 0 to 11 here, with the sign in bit 11. The mask
// 0x0FFF excludes the four unused bits.
Labels kBg2Xh = {AT11("X high bits (12 bits,W)")};
Labels kYl = {AT15("Y low bits (16 bits,W)")};
Labels kYh = {AT11("Y hight bits (12 bits,W)")};
Labels kBg3Xh = {AT11("X hight bits (12 bits,W)")};
// The right edge is in the low byte and the left edge in the high byte, so 0x1040 means left 16
// and right 64.
Labels kWin0h = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 0 lower-right X (8 bits,W)",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 0 upper-left X (8 bits,W)"};
Labels kWin1h = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 1 lower-right X (8 bits,W)",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 1 upper-left (8 bits,W)"};
Labels kWin0v = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 0 lower-right Y (8 bits,W)",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 0 upper-left Y (8 bits,W)"};
Labels kWin1v = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 1 lower-right Y (8 bits,W)",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Win 1 upper-left Y (8 bits,W)"};
// The low byte switches layers inside window 0, the high byte those inside window 1. Bits 6, 7, 14
// and 15 are unused, which gives the mask 0x3F3F.
Labels kWinin = {"WIN0 BG0",        "WIN0 BG1", "WIN0 BG2", "WIN0 BG3",       "WIN0 OBJ",
                 "WIN0 Special FX", nullptr,    nullptr,    "WIN1 BG0",       "WIN1 BG1",
                 "WIN1 BG2",        "WIN1 BG3", "WIN1 OBJ", "WIN1 Special FX"};
Labels kWinout = {"WIN0/1 BG0",        "WIN0/1 BG1", "WIN0/1 BG2", "WIN0/1 BG3",       "WIN0/1 OBJ",
                  "WIN0/1 Special FX", nullptr,      nullptr,      "OBJWIN BG0",       "OBJWIN BG1",
                  "OBJWIN BG2",        "OBJWIN BG3", "OBJWIN OBJ", "OBJWIN Special FX"};
Labels kMosaic = {nullptr, nullptr, nullptr, "BG H Size (4 bits,W)",
                  nullptr, nullptr, nullptr, "BG V Size (4 bits,W)",
                  nullptr, nullptr, nullptr, "OBJ H Size (4 bits,W)",
                  nullptr, nullptr, nullptr, "OBJ V Size (4 bits,W)"};
// FX Type takes bits 6 and 7, between the first and second target layers. A value of 0x0241 picks
// BG0 as first target, BG1 as second and effect 1.
Labels kBldmod = {"1st BG0", "1st BG1", "1st BG2",          "1st BG3", "1st OBJ",
                  "1st BD",  nullptr,   "FX Type (2 bits)", "2nd BG0", "2nd BG1",
                  "2nd BG2", "2nd BG3", "2nd OBJ",          "2nd BD"};
Labels kColev = {
    nullptr, nullptr, nullptr, nullptr, "Coefficient EVA (5 bits,W)", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "Coefficient EVB (5 bits,W)"};
Labels kColey = {nullptr, nullptr, nullptr, nullptr, "Coefficient EVY (5 bits,W)"};
Labels kSg10l = {nullptr, nullptr, "Sweep Shifts (3 bits)", "Sweep addition/decrease",
                 nullptr, nullptr, "Sweep Time (3 bits)"};
// Shared by SG10_H and SG20. Envelope Initial Value takes bits 12 to 15 although its text gives no
// width, so 0xF000 is a start value of 15.
Labels kSgDuty = {nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  "Sound Length (6 bits,W)",
                  nullptr,
                  "Waveform Type (2 bits)",
                  nullptr,
                  nullptr,
                  "Envelope Steps (3 bits)",
                  "Envelope Attenuate/Amplify",
                  nullptr,
                  nullptr,
                  nullptr,
                  "Envelope Initial Value"};
// Shared by SG11, SG21 and SG31. Bits 11 to 13 are unused, hence the mask 0xC7FF. A value of
// 0x8400 has the initialization bit set and frequency 0x400.
Labels kSgFreq = {nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  "Frequency (11 bits,W)",
                  nullptr,
                  nullptr,
                  nullptr,
                  "Sound Continuous/Counter",
                  "Initialization (W)"};
Labels kSg30l = {
    nullptr,       nullptr, nullptr, nullptr, nullptr, "Waveform 32/64 Steps", "Waveform Bank 0/1",
    "Sound Output"};
Labels kSg30h = {nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 "Sound Length (8 bits,W)",
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 "Output Level (2 bits)",
                 "Forced 3/4 Output Level"};
Labels kSg40 = {nullptr,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                "Sound Length (6 bits,W)",
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                "Envelope Steps (3 bits)",
                "Envelope Attenuate/Amplify",
                nullptr,
                nullptr,
                nullptr,
                "Envelope Initial Value"};
// The shift clock is bits 4 to 7 and the ratio bits 0 to 2, so 0x0053 means clock 5 and ratio 3.
Labels kSg41 = {nullptr,
                nullptr,
                "Dividing Ratio Freq. (3 bits)",
                "Counter 15/7 Steps",
                nullptr,
                nullptr,
                nullptr,
                "Counter Shift Clock (4 bits)",
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                "Sound Continuous/Counter",
                "Initialization (W)"};
Labels kSgcnt0l = {nullptr,
                   nullptr,
                   "Right Volume (3 bits)",
                   nullptr,
                   nullptr,
                   nullptr,
                   "Left Volume (3 bits)",
                   nullptr,
                   "Channel 1->Right",
                   "Channel 2->Right",
                   "Channel 3->Right",
                   "Channel 4->Right",
                   "Channel 1->Left",
                   "Channel 2->Left",
                   "Channel 3->Left",
                   "Channel 4->Left"};
// Sound A uses bits 8 to 11 and sound B repeats the same order in bits 12 to 15.
Labels kSgcnt0h = {nullptr,
                   "Sound 1-4 Volume (2 bits)",
                   "DMA Sound A Volume",
                   "DMA Sound B Volume",
                   nullptr,
                   nullptr,
                   nullptr,
                   nullptr,
                   "DMA Sound A->Right",
                   "DMA Sound A->Left",
                   "DMA Sound A Timer",
                   "DMA Sound A Reset FIFO",
                   "DMA Sound B->Right",
                   "DMA Sound B->Left",
                   "DMA Sound B Timer",
                   "DMA Sound B Reset FIFO"};
// Bits 0 to 3 report which channels are sounding, so the mask 0x0080 admits the master enable
// alone.
Labels kSgcnt1 = {"Sound 1 On", "Sound 2 On", "Sound 3 On", "Sound 4 On",
                  nullptr,      nullptr,      nullptr,      "Master Sound Enable"};
Labels kSgbias = {AT10("Bias Level (10 bits)"), nullptr, nullptr, nullptr, nullptr,
                  "Sampling Rate (2 bits)"};
Labels kFifoL = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Data 0 (8 bits)",
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Data 1 (8 bits)"};
Labels kFifoH = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Data 2 (8 bits)",
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Data 3 (8 bits)"};
Labels kSadL = {AT15("Source Address (lower 16 bits)")};
// For DMA channel 0, whose source has 27 bits: 0x0203 here with 0x1000 in the low half gives
// 0x02031000.
Labels kSadH11 = {AT10("Source Address (upper 11 bits)")};
Labels kDadL = {AT15("Destination Address (lower 16 bits)")};
Labels kDadH11 = {AT10("Destination Address (upper 11 bits)")};
Labels kCnt14 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Count (14 bits)"};
// Serves channels 0 to 2. Bits 0 to 4 and bit 11 are unused, giving the mask 0xF7E0. A value of
// 0xB600 reads as enabled, start timing 3, 32-bit transfer and repeat.
Labels kDmaCnt = {nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  "Destination Address Control (2 bits)",
                  nullptr,
                  "Source Address Control (2 bits)",
                  "Repeat",
                  "Transfer Type",
                  nullptr,
                  nullptr,
                  "Start Timing (2 bits)",
                  "Interrupt Request",
                  "Enable"};
// Used for the sources of channels 1 to 3, which have one address bit more than channel 0 and so
// can reach the cartridge at 0x08000000.
Labels kSadH12 = {AT11("Source Address (upper 12 bits)")};
Labels kDadH12 = {AT11("Destination Address (upper 12 bits)")};
Labels kCnt16 = {AT15("Count (16 bits)")};
// Adds bit 11 to the layout of kDmaCnt, since only channel 3 has it; its mask is therefore 0xFFE0.
Labels kDma3Cnt = {nullptr,
                   nullptr,
                   nullptr,
                   nullptr,
                   nullptr,
                   nullptr,
                   "Destination Address Control (2 bits)",
                   nullptr,
                   "Source Address Control (2 bits)",
                   "Repeat",
                   "Transfer Type",
                   "Game Pak Data Request",
                   nullptr,
                   "Start Timing (2 bits)",
                   "Interrupt Request",
                   "Enable"};
// On the GBA a read gives the running count but a write sets the reload value, so an applied
// number need not be what the row shows next.
Labels kTimerD = {AT15("Timer Counter (16 bits)")};
Labels kTimerCnt = {nullptr, "Scalar Selection (2 bits)", "Count Up", nullptr, nullptr,
                    nullptr, "Interrupt Request",         "Enable"};
// Keys are active low on the GBA: 0x03FF is no key held and 0x03FE is A held.
Labels kP1 = {"A",    "B",  "Select", "Start",          "Right",
              "Left", "Up", "Down",   "Shoulder Right", "Shoulder Left"};
Labels kP1cnt = {"A",
                 "B",
                 "Select",
                 "Start",
                 "Right",
                 "Left",
                 "Up",
                 "Down",
                 "Shoulder Right",
                 "Shoulder Left",
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr,
                 "Interrupt Request",
                 "Interrupt Condition"};
// IE and IF have the same bit order, so both rows use this array. Their masks differ: 0x3FFF lets
// each enable change, while zero leaves the IF flags for display.
Labels kIrq = {"VBlank", "HBlank", "VCount", "Timer 0", "Timer 1", "Timer 2", "Timer 3",
               "Serial", "DMA 0",  "DMA 1",  "DMA 2",   "DMA 3",   "Keypad",  "Game Pak"};
// Each wait state takes three bits, a 2-bit first access and a 1-bit second access: bits 2 to 4, 5
// to 7 and 8 to 10. The mask 0x5FFF leaves out the unnamed bit 13 and the type flag in bit 15.
Labels kWaitcnt = {nullptr,
                   "SRAM Wait Control (2 bits)",
                   nullptr,
                   "Wait State 0 First Access (2 bits)",
                   "Wait State 0 Second Access",
                   nullptr,
                   "Wait State 1 First Access (2 bits)",
                   "Wait State 1 Second Access",
                   nullptr,
                   "Wait State 2 First Access (2 bits)",
                   "Wait State 2 Second Access",
                   nullptr,
                   "PHI Terminal Output (2 bits)",
                   nullptr,
                   "Game Pak Prefetch Buffer",
                   "Game Pak Type Flag"};
Labels kIme = {"Master Interrupt Enable"};
#undef AT8
#undef AT10
#undef AT11
#undef AT15

// The halfword joins two bytes: First Boot is bit 0 of 0x300 and Power Down is the top bit of
// 0x301, which is bit 15 here. Apply writes both bytes at once.
Labels kHaltcntBits = {"First Boot", nullptr, nullptr, nullptr,     nullptr, nullptr,
                       nullptr,      nullptr, nullptr, nullptr,     nullptr, nullptr,
                       nullptr,      nullptr, nullptr, "Power Down"};
} // namespace

// Rows run in address order, but the offsets have gaps, so a row number cannot be computed from an
// address. Too many rows fail to compile, while too few leave zeroed rows whose null labels
// ioBitText would follow.
const IoRegisterRow ioRegisterTable[kIoRegisterRows] = {
    {&DISPCNT, 0x000, "0x4000000-DISPCNT", 0xFFF7, kDispcnt},
    {&DISPSTAT, 0x004, "0x4000004-DISPSTAT", 0xFF38, kDispstat},
    {&VCOUNT, 0x006, "0x4000006-VCOUNT", 0x0000, kVcount},
    {&BG0CNT, 0x008, "0x4000008-BG0CNT", 0xDFCF, kBg01cnt},
    {&BG1CNT, 0x00A, "0x400000A-BG1CNT", 0xDFCF, kBg01cnt},
    {&BG2CNT, 0x00C, "0x400000C-BG2CNT", 0xFFCF, kBg23cnt},
    {&BG3CNT, 0x00E, "0x400000E-BG3CNT", 0xFFCF, kBg23cnt},
    {&BG0HOFS, 0x010, "0x4000010-BG0HOFS", 0x01FF, kHofs},
    {&BG0VOFS, 0x012, "0x4000012-BG0VOFS", 0x01FF, kVofs},
    {&BG1HOFS, 0x014, "0x4000014-BG1HOFS", 0x01FF, kHofs},
    {&BG1VOFS, 0x016, "0x4000016-BG1VOFS", 0x01FF, kVofs},
    {&BG2HOFS, 0x018, "0x4000018-BG8HOFS", 0x01FF, kHofs},
    {&BG2VOFS, 0x01A, "0x400001A-BG2VOFS", 0x01FF, kVofs},
    {&BG3HOFS, 0x01C, "0x400001C-BG3HOFS", 0x01FF, kBg3Hofs},
    {&BG3VOFS, 0x01E, "0x400001E-BG3VOFS", 0x01FF, kBg3Vofs},
    {&BG2PA, 0x020, "0x4000020-BG2PA", 0xFFFF, kPa},
    {&BG2PB, 0x022, "0x4000022-BG2PB", 0xFFFF, kPb},
    {&BG2PC, 0x024, "0x4000024-BG2PC", 0xFFFF, kPc},
    {&BG2PD, 0x026, "0x4000026-BG2PD", 0xFFFF, kPd},
    {&BG2X_L, 0x028, "0x4000028-BG2X_L", 0xFFFF, kXl},
    {&BG2X_H, 0x02A, "0x400002A-BG2X_H", 0x0FFF, kBg2Xh},
    {&BG2Y_L, 0x02C, "0x400002C-BG2Y_L", 0xFFFF, kYl},
    {&BG2Y_H, 0x02E, "0x400002E-BG2Y_H", 0x0FFF, kYh},
    {&BG3PA, 0x030, "0x4000030-BG3PA", 0xFFFF, kPa},
    {&BG3PB, 0x032, "0x4000032-BG3PB", 0xFFFF, kPb},
    {&BG3PC, 0x034, "0x4000034-BG3PC", 0xFFFF, kPc},
    {&BG3PD, 0x036, "0x4000036-BG3PD", 0xFFFF, kPd},
    {&BG3X_L, 0x038, "0x4000038-BG3X_L", 0xFFFF, kXl},
    {&BG3X_H, 0x03A, "0x400003A-BG3X_H", 0x0FFF, kBg3Xh},
    {&BG3Y_L, 0x03C, "0x400003C-BG3Y_L", 0xFFFF, kYl},
    {&BG3Y_H, 0x03E, "0x400003E-BG3Y_H", 0x0FFF, kYh},
    {&WIN0H, 0x040, "0x4000040-WIN0H", 0xFFFF, kWin0h},
    {&WIN1H, 0x042, "0x4000042-WIN1H", 0xFFFF, kWin1h},
    {&WIN0V, 0x044, "0x4000044-WIN0V", 0xFFFF, kWin0v},
    {&WIN1V, 0x046, "0x4000046-WIN1V", 0xFFFF, kWin1v},
    {&WININ, 0x048, "0x4000048-WININ", 0x3F3F, kWinin},
    {&WINOUT, 0x04A, "0x400004A-WINOUT", 0x3F3F, kWinout},
    {&MOSAIC, 0x04C, "0x400004C-MOSAIC", 0xFFFF, kMosaic},
    {&BLDMOD, 0x050, "0x4000050-BLDMOD", 0x3FFF, kBldmod},
    {&COLEV, 0x052, "0x4000052-COLEV", 0x1F1F, kColev},
    {&COLEY, 0x054, "0x4000054-COLEY", 0x001F, kColey},
    {nullptr, 0x060, "0x4000060-SG10_L", 0x007F, kSg10l},
    {nullptr, 0x062, "0x4000062-SG10_H", 0xFFFF, kSgDuty},
    {nullptr, 0x064, "0x4000064-SG11", 0xC7FF, kSgFreq},
    {nullptr, 0x068, "0x4000068-SG20", 0xFFFF, kSgDuty},
    {nullptr, 0x06C, "0x400006C-SG21", 0xC7FF, kSgFreq},
    {nullptr, 0x070, "0x4000070-SG30_L", 0x00E0, kSg30l},
    {nullptr, 0x072, "0x4000072-SG30_H", 0xE0FF, kSg30h},
    {nullptr, 0x074, "0x4000074-SG31", 0xC7FF, kSgFreq},
    {nullptr, 0x078, "0x4000078-SG40", 0xFF3F, kSg40},
    {nullptr, 0x07C, "0x400007C-SG41", 0xC0FF, kSg41},
    {nullptr, 0x080, "0x4000080-SGCNT0_L", 0xFF77, kSgcnt0l},
    {nullptr, 0x082, "0x4000082-SGCNT0_H", 0xFF1F, kSgcnt0h},
    {nullptr, 0x084, "0x4000084-SGCNT1", 0x0080, kSgcnt1},
    {nullptr, 0x088, "0x4000088-SGBIAS", 0xC3FF, kSgbias},
    {nullptr, 0x0A0, "0x40000A0-SIGFIFOA_L", 0xFFFF, kFifoL},
    {nullptr, 0x0A2, "0x40000A2-SIGFIFOA_H", 0xFFFF, kFifoH},
    {nullptr, 0x0A4, "0x40000A4-SIGFIFOB_L", 0xFFFF, kFifoL},
    {nullptr, 0x0A6, "0x40000A6-SIGFIFOB_H", 0xFFFF, kFifoH},
    {&DM0SAD_L, 0x0B0, "0x40000B0-DM0SAD_L", 0xFFFF, kSadL},
    {&DM0SAD_H, 0x0B2, "0x40000B2-DM0SAD_H", 0x07FF, kSadH11},
    {&DM0DAD_L, 0x0B4, "0x40000B4-DM0DAD_L", 0xFFFF, kDadL},
    {&DM0DAD_H, 0x0B6, "0x40000B6-DM0DAD_H", 0x07FF, kDadH11},
    {&DM0CNT_L, 0x0B8, "0x40000B8-DM0CNT_L", 0x3FFF, kCnt14},
    {&DM0CNT_H, 0x0BA, "0x40000BA-DM0CNT_H", 0xF7E0, kDmaCnt},
    {&DM1SAD_L, 0x0BC, "0x40000BC-DM1SAD_L", 0xFFFF, kSadL},
    {&DM1SAD_H, 0x0BE, "0x40000BE-DM1SAD_H", 0x0FFF, kSadH12},
    {&DM1DAD_L, 0x0C0, "0x40000C0-DM1DAD_L", 0xFFFF, kDadL},
    {&DM1DAD_H, 0x0C2, "0x40000C2-DM1DAD_H", 0x07FF, kDadH11},
    {&DM1CNT_L, 0x0C4, "0x40000C4-DM1CNT_L", 0x3FFF, kCnt14},
    {&DM1CNT_H, 0x0C6, "0x40000C6-DM1CNT_H", 0xF7E0, kDmaCnt},
    {&DM2SAD_L, 0x0C8, "0x40000C8-DM2SAD_L", 0xFFFF, kSadL},
    {&DM2SAD_H, 0x0CA, "0x40000CA-DM2SAD_H", 0x0FFF, kSadH12},
    {&DM2DAD_L, 0x0CC, "0x40000CC-DM2DAD_L", 0xFFFF, kDadL},
    {&DM2DAD_H, 0x0CE, "0x40000CE-DM2DAD_H", 0x07FF, kDadH11},
    {&DM2CNT_L, 0x0D0, "0x40000D0-DM2CNT_L", 0x3FFF, kCnt14},
    {&DM2CNT_H, 0x0D2, "0x40000D2-DM2CNT_H", 0xF7E0, kDmaCnt},
    {&DM3SAD_L, 0x0D4, "0x40000D4-DM3SAD_L", 0xFFFF, kSadL},
    {&DM3SAD_H, 0x0D6, "0x40000D6-DM3SAD_H", 0x0FFF, kSadH12},
    {&DM3DAD_L, 0x0D8, "0x40000D8-DM3DAD_L", 0xFFFF, kDadL},
    {&DM3DAD_H, 0x0DA, "0x40000DA-DM3DAD_H", 0x0FFF, kDadH12},
    {&DM3CNT_L, 0x0DC, "0x40000DC-DM3CNT_L", 0xFFFF, kCnt16},
    {&DM3CNT_H, 0x0DE, "0x40000DE-DM3CNT_H", 0xFFE0, kDma3Cnt},
    {&TM0D, 0x100, "0x4000100-TM0D", 0xFFFF, kTimerD},
    {&TM0CNT, 0x102, "0x4000102-TM0CNT", 0x00C7, kTimerCnt},
    {&TM1D, 0x104, "0x4000104-TM1D", 0xFFFF, kTimerD},
    {&TM1CNT, 0x106, "0x4000106-TM1CNT", 0x00C7, kTimerCnt},
    {&TM2D, 0x108, "0x4000108-TM2D", 0xFFFF, kTimerD},
    {&TM2CNT, 0x10A, "0x400010A-TM2CNT", 0x00C7, kTimerCnt},
    {&TM3D, 0x10C, "0x400010C-TM3D", 0xFFFF, kTimerD},
    {&TM3CNT, 0x10E, "0x400010E-TM3CNT", 0x00C7, kTimerCnt},
    {&P1, 0x130, "0x4000130-P1", 0x03FF, kP1},
    {nullptr, 0x132, "0x4000132-P1CNT", 0xC3FF, kP1cnt},
    {&IE, 0x200, "0x4000200-IE", 0x3FFF, kIrq},
    {&IF, 0x202, "0x4000202-IF", 0x0000, kIrq},
    {nullptr, 0x204, "0x4000204-WAITCNT", 0x5FFF, kWaitcnt},
    {&IME, 0x208, "0x4000208-IME", 0x0001, kIme},
    {nullptr, 0x300, "0x4000300-HALTCNT", 0x8001, kHaltcntBits},
};

// Looks at the variable first, so rows that have one show a value even when ioBuffer is null. A
// bad row gives 0, which looks the same as a register holding 0.
u16 ioRegisterValue(int row) {
    if (row < 0 || row >= kIoRegisterRows) return 0;
    const IoRegisterRow& r = ioRegisterTable[row];
    if (r.variable) return *r.variable;
    if (!ioBuffer) return 0;
    // Low byte first, as the GBA stores it: 0x34 and 0x12 give 0x1234 on any host. The shift binds
    // tighter than the or.
    return u16(ioBuffer[r.offset] | ioBuffer[r.offset + 1] << 8);
}

// Row must be 0 to 97 and bit 0 to 15. Row 0 with bit 2 gives " 2 BG Mode (3 bits)"; bit 1,
// without a label, gives the number and a trailing space.
std::string ioBitText(int row, int bit) {
    const char* label = ioRegisterTable[row].labels[bit];
    char text[64];
    // A null pointer must not reach %s, so an unnamed bit prints an empty text. The width of 2
    // lines up bits 0 to 9 with 10 to 15.
    std::snprintf(text, sizeof text, "%2d %s", bit, label ? label : "");
    return text;
}

// Shifts the wanted bit down to bit 0: for DISPCNT, 0xFFF7 >> 3 is 0x1FFE, which ends in 0, so bit
// 3 is fixed.
bool ioBitWritable(int row, int bit) {
    return (ioRegisterTable[row].writeMask >> bit) & 1;
}

// The write mask is not applied here: the value goes to the bus in full, so keeping the fixed bits
// unchanged is up to the caller.
bool applyIoRegister(int row, u16 value) {
    if (row < 0 || row >= kIoRegisterRows) return false;
    if (!romLoaded || machineKind != 0 || !ioBuffer) return false;
    const u32 address = 0x04000000u + ioRegisterTable[row].offset;
    // The write comes before the hook check, so a hook that looks at the machine finds it already
    // done. WIN0H, at offset 0x040, goes to 0x04000040.
    gbaWriteHalf(address, value);
    checkMemoryHook(address, 2, MEMHOOK_WRITE);
    return true;
}
