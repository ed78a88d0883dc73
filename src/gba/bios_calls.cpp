// BIOS call emulation: the SWI functions carried out in place of BIOS code.

#include "gba/bios_calls.h"

#include <cmath>
#include <cstring>

#include "gba/bios_decompress.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/debug_print.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "gba/wait_states.h"
#include "services/memory_hooks.h"
#include "services/shell_services.h"
#include "services/system.h"

// Serves the GBA's software interrupts in host code. dispatchBiosCall decodes the call number and,
// unless a BIOS file is in use, runs the matching routine; a few numbers go to the exception entry
// instead, and unknown ones raise a single warning per program run. The routines share the guest
// register file: arguments arrive in r0-r3 and results go back there, while memory is mostly
// reached through the hooked bus functions. For copying and unpacking calls, chargeDelay must come
// first, because it works out the cost from the registers and source header before any output is
// written.
u8 biosWarningShown = 0; // not saved: once per program run, not per game

// Entry 64 is 16384, which stands for 1.0 with 14 fraction bits, so scaled() shifts its products
// right by 14.
const s16 affineSineTable[256] = {
    0,      402,    803,    1205,   1605,   2005,   2404,   2801,   3196,   3589,   3980,   4369,
    4756,   5139,   5519,   5896,   6269,   6639,   7005,   7366,   7723,   8075,   8423,   8765,
    9102,   9434,   9759,   10079,  10393,  10701,  11002,  11297,  11585,  11866,  12139,  12406,
    12665,  12916,  13159,  13395,  13622,  13842,  14053,  14255,  14449,  14634,  14810,  14978,
    15136,  15286,  15426,  15557,  15678,  15790,  15892,  15985,  16069,  16142,  16206,  16260,
    16305,  16339,  16364,  16379,  16384,  16379,  16364,  16339,  16305,  16260,  16206,  16142,
    16069,  15985,  15892,  15790,  15678,  15557,  15426,  15286,  15136,  14978,  14810,  14634,
    14449,  14255,  14053,  13842,  13622,  13395,  13159,  12916,  12665,  12406,  12139,  11866,
    11585,  11297,  11002,  10701,  10393,  10079,  9759,   9434,   9102,   8765,   8423,   8075,
    7723,   7366,   7005,   6639,   6269,   5896,   5519,   5139,   4756,   4369,   3980,   3589,
    3196,   2801,   2404,   2005,   1605,   1205,   803,    402,    0,      -402,   -803,   -1205,
    -1605,  -2005,  -2404,  -2801,  -3196,  -3589,  -3980,  -4369,  -4756,  -5139,  -5519,  -5896,
    -6269,  -6639,  -7005,  -7366,  -7723,  -8075,  -8423,  -8765,  -9102,  -9434,  -9759,  -10079,
    -10393, -10701, -11002, -11297, -11585, -11866, -12139, -12406, -12665, -12916, -13159, -13395,
    -13622, -13842, -14053, -14255, -14449, -14634, -14810, -14978, -15136, -15286, -15426, -15557,
    -15678, -15790, -15892, -15985, -16069, -16142, -16206, -16260, -16305, -16339, -16364, -16379,
    -16384, -16379, -16364, -16339, -16305, -16260, -16206, -16142, -16069, -15985, -15892, -15790,
    -15678, -15557, -15426, -15286, -15136, -14978, -14810, -14634, -14449, -14255, -14053, -13842,
    -13622, -13395, -13159, -12916, -12665, -12406, -12139, -11866, -11585, -11297, -11002, -10701,
    -10393, -10079, -9759,  -9434,  -9102,  -8765,  -8423,  -8075,  -7723,  -7366,  -7005,  -6639,
    -6269,  -5896,  -5519,  -5139,  -4756,  -4369,  -3980,  -3589,  -3196,  -2801,  -2404,  -2005,
    -1605,  -1205,  -803,   -402,
};

namespace {

constexpr int kUnsupportedBiosCall = 11;

u32& reg(int n) {
    return armRegisterFile[n];
}

u32 region(u32 address) {
    return (address >> 24) & 0xF;
}

// Calls that read a source refuse one in the BIOS area (or wrapping into it).
bool validSource(u32 source, u32 extent) {
    // The mask looks at bits 25-27 alone, so regions 0 and 1 are refused and bits 28-31 are
    // ignored. For example, 0x0FFFFFF0 with extent 0x20 ends at 0x10000010, which masks to 0 and
    // is refused.
    return (source & 0x0E000000) != 0 && ((source + extent) & 0x0E000000) != 0;
}

void warnUnsupported(int number) {
    if (biosWarningShown) return;
    // armPipelinePc is already one instruction past the SWI, so one ARM or Thumb instruction size
    // is taken off.
    const u32 at = armPipelinePc - (inArmState ? 4 : 2);
    showErrorBox(kUnsupportedBiosCall,
                 "Unsupported BIOS function %02x called from %08x. A BIOS file is needed in "
                 "order to get correct behaviour.",
                 number, at);
    biosWarningShown = 1;
}

void halt() {
    cpuHalted = 1;
    cpuSliceExit = 1;
    cpuHaltKind = -1;
    // Makes the next event due at the current tick, so no further ticks are left before it.
    nextEventTicks = elapsedTicks;
}

// The signed quotient, with the one overflowing case wrapped instead of trapping.
s32 divideSigned(s32 a, s32 b) {
    // 0x80000000 / -1 has no signed result; negating in unsigned arithmetic gives 0x80000000
    // again. Callers must rule out b == 0 themselves.
    if (b == -1) return s32(0u - u32(a));
    return a / b;
}

u32 magnitude(s32 v) {
    // Negating as unsigned lets the most negative value become 0x80000000 without signed overflow.
    return v < 0 ? 0u - u32(v) : u32(v);
}

// The BIOS polynomial; products wrap at 32 bits, shifts are arithmetic.
s32 arcTan(s32 x) {
    // x is a tangent with 14 fraction bits and the result an angle where 0x10000 is a full turn.
    // For x = 0x4000 (1.0), a is -16384, t runs 743, 1589, 2433, 3369, 4952, 8953, 32768, and the
    // result is 0x2000, or 45 degrees.
    const s32 a = -(s32(u32(x) * u32(x)) >> 14);
    s32 t = (s32(u32(a) * 169u) >> 14) + 912;
    static constexpr s32 kCoefficients[] = {2332, 4022, 5802, 8321, 13905, 41721};
    for (s32 c : kCoefficients)
        t = (s32(u32(t) * u32(a)) >> 14) + c;
    return s32(u32(t) * u32(x)) >> 16;
}

u32 readWord(u32 address) {
    return gbaReadWordHooked(address);
}
u32 readHalf(u32 address) {
    return gbaReadHalfHooked(address);
}

// The time a copying or unpacking call would take, charged before it runs.
void chargeDelay(int number) {
    const u32 src = reg(0);
    const u32 dst = reg(1);
    const u32 rs = region(src);
    const u32 rdst = region(dst);
    const u32 n16s = waitStatesNonSeq16[rs], n16d = waitStatesNonSeq16[rdst];
    const u32 n32s = waitStatesNonSeq32[rs], n32d = waitStatesNonSeq32[rdst];
    const u32 s32s = waitStatesSeq32[rs], s32d = waitStatesSeq32[rdst];
    u32 length = 0;
    u32 extent = 0;
    u32 ticks = 0;
    if (number == 0x0B) {
        const u32 r2 = reg(2);
        length = (r2 >> 1) & 0xFFFFF;
        extent = length;
        const bool fill = r2 & (1u << 24);
        const bool words = r2 & (1u << 26);
        if (fill)
            ticks = words ? (n32d + 7) * (length >> 1) : (n16d + 8) * length;
        else
            ticks = words ? (n32s + n32d + 10) * (length >> 1) : (n16s + n16d + 11) * length;
    } else if (number == 0x0C) {
        const u32 r2 = reg(2);
        length = (r2 >> 5) & 0xFFFF;
        extent = length;
        // A block costs one nonsequential and seven sequential word accesses on each side used,
        // plus a fixed overhead; a fill pays for the destination side only.
        if (r2 & (1u << 24))
            ticks = (7 * s32d + n32d + 13) * length;
        else
            ticks = (7 * (s32s + s32d) + n32s + n32d + 23) * length;
    } else if (number == 0x10) {
        length = readHalf(reg(2));
        extent = length;
        ticks = (n16s + 32) * length;
    } else {
        const u32 header = readWord(src);
        // Bits 8-31 hold the output size in bytes; a shift by 9 counts halfwords instead. A header
        // of 0x00010000 gives 256 bytes or 128 halfwords.
        length = (number == 0x15 || number == 0x17 || number == 0x18) ? header >> 9 : header >> 8;
        extent = length & 0x1FFFFF;
        switch (number) {
        case 0x11: ticks = (n16d + 9) * length; break;
        case 0x12: ticks = (n16d + 19) * length; break;
        case 0x13: ticks = (2 * n16s + 29) * length; break;
        case 0x14: ticks = (n16s + n16d + 11) * length; break;
        case 0x15: ticks = (2 * n16s + n16d + 34) * length; break;
        case 0x16: ticks = (n16s + n16d + 13) * length; break;
        case 0x17: ticks = (2 * n16s + n16d + 39) * length; break;
        default: ticks = (n16s + n16d + 13) * length; break;
        }
    }
    // A source in the BIOS area is charged nothing, since the call that follows refuses it too.
    if (validSource(src, extent)) {
        // The products can wrap at 32 bits; clearing the top bit keeps the stored int from turning
        // negative.
        biosDelayTicks = int(ticks & 0x7FFFFFFF);
        cpuSliceExit = 1;
    }
}

// Products in unsigned 32-bit arithmetic, shifted as signed values.
s32 scaled(s32 scale, s32 factor) {
    // With a scale of 0x100 (1.0 in 8.8) and a factor of 11585 (the sine of 45 degrees), the
    // product 2965760 shifts down to 181, again in 8.8.
    return s32(u32(scale) * u32(factor)) >> 14;
}

void affineParameters(u32 angle, s32 sx, s32 sy, s16 out[4]) {
    // Only the high byte of the 16-bit angle counts. Angle 0x4000 gives theta 64, sine 16384 and
    // cosine 0, so with both scales at 0x100 the matrix is 0, -256, 256, 0.
    const u32 theta = (angle >> 8) & 0xFF;
    const s32 sine = affineSineTable[theta];
    const s32 cosine = affineSineTable[(theta + 64) & 0xFF];
    out[0] = s16(scaled(sx, cosine));
    out[1] = s16(0u - u32(scaled(sx, sine)));
    out[2] = s16(scaled(sy, sine));
    out[3] = s16(scaled(sy, cosine));
}

} // namespace

void hleSoftReset() {
    inArmState = 1;
    cpuSliceExit = 1;
    cpuMode = 0x1F;
    armIrqAllowed = 0;
    armFlagN = armFlagZ = armFlagC = armFlagV = 0;
    reg(kRegCpsr) = 0;
    // Slots 13, 18 and 28 receive the BIOS's initial stack pointers for system, IRQ and supervisor
    // mode; the slots beside them are cleared.
    reg(13) = 0x03007F00;
    reg(14) = 0;
    reg(18) = 0x03007FA0;
    reg(19) = 0;
    reg(20) = 0;
    reg(28) = 0x03007FE0;
    reg(29) = 0;
    reg(30) = 0;
    // This byte lies inside the range cleared next, so it has to be read first; otherwise the
    // restart would always go to the cartridge.
    const u8 toWorkRam = iramBuffer[0x7FFA];
    std::memset(iramBuffer + 0x7E00, 0, 0x200);
    markStateBytes(iramBuffer + 0x7E00, 0x200);
    armPipelinePc = toWorkRam ? 0x02000000 : 0x08000000;
    // r15 runs one word ahead of armPipelinePc. The pipeline itself still holds old instructions,
    // which dispatchBiosCall replaces after this returns.
    reg(15) = armPipelinePc + 4;
}

void resetRamAndRegisters(int flags) {
    if (flags & 0x01) std::memset(wramBuffer, 0, kWramSize);
    // Stops at 0x7E00 to spare the top 512 bytes of the 32 KB, where the stacks and the BIOS's own
    // variables live.
    if (flags & 0x02) std::memset(iramBuffer, 0, 0x7E00);
    if (flags & 0x04) std::memset(pramBuffer, 0, kPramSize);
    if (flags & 0x08) std::memset(vramBuffer, 0, 0x18000);
    if (flags & 0x01) markStateBytes(wramBuffer, kWramSize);
    if (flags & 0x02) markStateBytes(iramBuffer, 0x7E00);
    if (flags & 0x08) markStateBytes(vramBuffer, 0x18000);
    if (flags & 0x10) std::memset(oamBuffer, 0, kOamSize);
    // 0x1C joins the palette, VRAM and OAM bits: the direct memset calls bypass the bus, so the
    // video side is told here.
    if (flags & 0x1C) videoMemoryWritten = kAllVideoMemoryWritten;
    if (flags & 0x80) {
        for (u32 o = 0x200; o <= 0x21E; o += 2)
            gbaWriteIoRegister(o, 0);
        // Starts at 4, leaving DISPCNT alone; hleRegisterRamReset sets that register itself before
        // calling this function.
        for (u32 o = 0x004; o <= 0x020; o += 2)
            gbaWriteIoRegister(o, 0);
        for (u32 o = 0x020; o <= 0x05E; o += 2)
            gbaWriteIoRegister(o, 0);
        for (u32 o = 0x0B0; o <= 0x0DE; o += 2)
            gbaWriteIoRegister(o, 0);
        gbaWriteIoRegister(kIoKeyinput, 0);
        // The affine backgrounds start with identity matrices.
        gbaWriteIoRegister(kIoBg2pa, 0x100);
        gbaWriteIoRegister(kIoBg3pa, 0x100);
        // 0x100 is 1.0 in 8.8. These writes must follow the loops above, which zero the whole
        // matrix; the off-diagonal entries stay 0.
        gbaWriteIoRegister(kIoBg2pd, 0x100);
        gbaWriteIoRegister(kIoBg3pd, 0x100);
    }
    if (flags & 0x20) {
        for (u32 o = 0x110; o <= 0x11E; o += 2)
            gbaWriteIoRegister(o, 0);
        // 0x8000 puts the serial port into general-purpose mode.
        gbaWriteIoRegister(kIoRcnt, 0x8000);
        for (u32 o = 0x140; o <= 0x14C; o += 2)
            gbaWriteIoRegister(o, 0);
    }
    if (flags & 0x40) {
        // Switching the master enable off and on again resets the tone channels, and leaves sound
        // on so that the register writes below take effect. The last write of the block turns it
        // off.
        gbaWriteByteHooked(0x04000084, 0);
        gbaWriteByteHooked(0x04000084, 0x80);
        // The low half clears SOUNDCNT_L; the high half goes to SOUNDCNT_H, where bits 11 and 15
        // reset the two sound FIFOs.
        gbaWriteWordHooked(0x04000080, 0x880E0000);
        // Keeps the bias level in the low ten bits and clears the sampling resolution above them.
        gbaWriteIoRegister(kIoSoundbias, u16(gbaReadHalfHooked(0x04000000 + kIoSoundbias) & 0x3FF));
        // 0x70 and then 0 in SOUND3CNT_L clear both wave RAM banks.
        gbaWriteByteHooked(0x04000070, 0x70);
        for (u32 o = 0x090; o <= 0x09E; o += 2)
            gbaWriteIoRegister(o, 0);
        gbaWriteByteHooked(0x04000070, 0);
        for (u32 o = 0x090; o <= 0x09E; o += 2)
            gbaWriteIoRegister(o, 0);
        gbaWriteByteHooked(0x04000084, 0);
    }
}

void hleRegisterRamReset() {
    // 0x0080 is forced blank, set even when r0 asks for no clearing at all.
    gbaWriteIoRegister(kIoDispcnt, 0x0080);
    if (reg(0)) resetRamAndRegisters(int(reg(0) & 0xFF));
}

// Also the division step of hleArcTan2, which relies on r0 and r1 as inputs and on the quotient
// coming back in r0. A zero divisor leaves all registers as they were.
void hleDiv() {
    const s32 d = s32(reg(1));
    if (d == 0) return;
    const s32 n = s32(reg(0));
    const s32 q = divideSigned(n, d);
    reg(0) = u32(q);
    // The remainder takes the dividend's sign: -7 / 2 gives quotient -3 and remainder -1. Unsigned
    // arithmetic keeps the wrapped quotient case well defined, with remainder 0.
    reg(1) = u32(n) - u32(q) * u32(d);
    reg(3) = u32(q);
}

void hleSqrt() {
    // A double holds every 32-bit value exactly, and the conversion truncates, so 99 gives 9.
    reg(0) = u32(std::sqrt(double(reg(0))));
}

void hleArcTan() {
    reg(0) = u32(arcTan(s32(reg(0))));
}

void hleArcTan2() {
    const s32 x = s32(reg(0));
    const s32 y = s32(reg(1));
    // The axes are answered directly, which also keeps zero divisors out of both branches below.
    // With x and y both 0 the angle is 0.
    if (y == 0) {
        reg(0) = x < 0 ? 0x8000 : 0;
        return;
    }
    if (x == 0) {
        reg(0) = y < 0 ? 0xC000 : 0x4000;
        return;
    }
    const u32 ax = magnitude(x);
    const u32 ay = magnitude(y);
    // Divides by the larger magnitude, so the tangent stays within -1.0 to 1.0 for the polynomial.
    // Equal magnitudes take this branch unless both coordinates are negative.
    if (ax > ay || (ax == ay && !(x < 0 && y < 0))) {
        const s32 n = s32(u32(y) << 14);
        const s32 q = divideSigned(n, x);
        reg(1) = u32(n) - u32(q) * u32(x);
        reg(3) = u32(q);
        // The polynomial covers only -45 to 45 degrees, so the quadrant is added here. For x = -1,
        // y = 1 it gives -0x2000, and adding 0x8000 makes 0x6000, or 135 degrees.
        u32 r = u32(arcTan(q));
        if (x < 0)
            r += 0x8000;
        else if (y < 0)
            r += 0x10000;
        reg(0) = r;
    } else {
        // r1 still holds y, so hleDiv yields x / y with 14 fraction bits. For x = y = -1 the
        // arctangent is 0x2000 and the result 0x8000 - 0x2000 + 0x4000 = 0xA000, or 225 degrees.
        reg(0) = u32(x) << 14;
        hleDiv();
        const u32 base = y < 0 ? 0x8000 : 0;
        reg(0) = base - u32(arcTan(s32(reg(0)))) + 0x4000;
    }
}

void hleCpuSet() {
    u32 src = reg(0);
    u32 dst = reg(1);
    const u32 control = reg(2);
    if (!validSource(src, (control & 0x7FFFF) * 4)) return;
    // The count is in words when bit 26 is set and in halfwords otherwise; 0 moves nothing.
    const u32 count = control & 0x1FFFFF;
    const bool fill = control & (1u << 24);
    if (control & (1u << 26)) {
        src &= ~3u;
        dst &= ~3u;
        if (fill) {
            // Source addresses above 0x0EFFFFFF are not read; a fixed value stands in for them. A
            // fill reads its source just once.
            const u32 value = src > 0x0EFFFFFF ? 0x1CAD1CAD : readWord(src);
            for (u32 i = 0; i < count; i++, dst += 4)
                gbaWriteWordHooked(dst, value);
        } else {
            // Copies upwards one unit at a time, so a destination one word above the source
            // spreads the first word over the whole range.
            for (u32 i = 0; i < count; i++, src += 4, dst += 4)
                gbaWriteWordHooked(dst, src > 0x0EFFFFFF ? 0x1CAD1CAD : readWord(src));
        }
    } else if (fill) {
        const u16 value = u16(src > 0x0EFFFFFF ? 0x1CAD : readHalf(src));
        for (u32 i = 0; i < count; i++, dst += 2)
            gbaWriteHalfHooked(dst, value);
    } else {
        for (u32 i = 0; i < count; i++, src += 2, dst += 2)
            gbaWriteHalfHooked(dst, u16(src > 0x0EFFFFFF ? 0x1CAD : readHalf(src)));
    }
}

void hleCpuFastSet() {
    u32 src = reg(0);
    u32 dst = reg(1);
    const u32 control = reg(2);
    if (!validSource(src, (control & 0x7FFFF) * 4)) return;
    src &= ~3u;
    dst &= ~3u;
    const u32 count = control & 0x1FFFFF;
    // Needed before the rounding below, where count - 1 would wrap to a huge number of blocks.
    if (count == 0) return;
    // The BIOS moves whole blocks of 8 words.
    const u32 blocks = ((count - 1) >> 3) + 1;
    // Rounding up means a count of 9 moves 2 blocks, or 16 words. A fill reads its source again
    // for each block, so output that overlaps the source changes later blocks.
    if (control & (1u << 24)) {
        for (u32 b = 0; b < blocks; b++) {
            const u32 value = src > 0x0EFFFFFF ? 0xBAFFFFFB : readWord(src);
            for (int i = 0; i < 8; i++, dst += 4)
                gbaWriteWordHooked(dst, value);
        }
    } else {
        for (u32 b = 0; b < blocks; b++)
            for (int i = 0; i < 8; i++, src += 4, dst += 4)
                gbaWriteWordHooked(dst, src > 0x0EFFFFFF ? 0xBAFFFFFB : readWord(src));
    }
}

void hleBgAffineSet() {
    u32 src = reg(0);
    u32 dst = reg(1);
    const s32 count = s32(reg(2));
    // The count is signed, so zero and negative values do nothing.
    for (s32 i = 0; i < count; i++) {
        const u32 originX = readWord(src);
        const u32 originY = readWord(src + 4);
        const s32 cx = s16(readHalf(src + 8));
        const s32 cy = s16(readHalf(src + 10));
        const s32 sx = s16(readHalf(src + 12));
        const s32 sy = s16(readHalf(src + 14));
        const u32 angle = readHalf(src + 16);
        // A source record holds 18 bytes of data padded to 20; each output record is 16 bytes.
        src += 20;
        s16 p[4];
        affineParameters(angle, sx, sy, p);
        for (int k = 0; k < 4; k++)
            gbaWriteHalfHooked(dst + 2 * u32(k), u16(p[k]));
        // 32-bit wrap-around, as the BIOS computes it.
        const u32 startX = originX - u32(p[0]) * u32(cx) - u32(p[1]) * u32(cy);
        // Each start value is the background point that lands on screen position 0,0 when the
        // origin is to appear at cx,cy. With an identity matrix, origin 0x8000 and centre 120,
        // startX is 32768 - 256 * 120 = 2048, or 8.0.
        const u32 startY = originY - u32(p[2]) * u32(cx) - u32(p[3]) * u32(cy);
        gbaWriteWordHooked(dst + 8, startX);
        gbaWriteWordHooked(dst + 12, startY);
        dst += 16;
    }
}

void hleObjAffineSet() {
    u32 src = reg(0);
    u32 dst = reg(1);
    const s32 count = s32(reg(2));
    // The byte distance between matrix entries: 2 packs them, while 8 places them in the gaps
    // between OAM attributes, 32 bytes per matrix.
    const u32 stride = reg(3);
    for (s32 i = 0; i < count; i++) {
        const s32 sx = s16(readHalf(src));
        const s32 sy = s16(readHalf(src + 2));
        const u32 angle = readHalf(src + 4);
        src += 8;
        s16 p[4];
        affineParameters(angle, sx, sy, p);
        for (u32 k = 0; k < 4; k++)
            gbaWriteHalfHooked(dst + k * stride, u16(p[k]));
        dst += 4 * stride;
    }
}

void hleMidiKey2Freq() {
    const double f = double(s32(readWord(reg(0) + 4)));
    const double k = double(u32(180u - reg(1)));
    const double fine = double(reg(2)) / 256.0;
    // Each 12 keys below 180 halve the frequency: key 180 with no fine pitch returns f itself, and
    // key 168 returns f / 2.
    const double result = f / std::pow(2.0, (k - fine) / 12.0);
    // Saturate what an int cannot hold instead of converting it.
    s32 value;
    // A very large fine pitch can drive the power to 0, and a zero frequency then divides to NaN.
    if (std::isnan(result))
        value = 0;
    else if (result >= 2147483647.0)
        value = 0x7FFFFFFF;
    else if (result <= -2147483648.0)
        value = s32(0x80000000u);
    else
        value = s32(result);
    reg(0) = u32(value);
}

void hleSoundDriverJmpTableCopy() {
    // r0 itself advances, so the game sees it 144 bytes further on.
    for (int i = 0; i < 36; i++) {
        gbaWriteWordHooked(reg(0), 0x9C);
        reg(0) += 4;
    }
}

void dispatchBiosCall(int comment) {
    // An ARM SWI carries the number in bits 16-23, so comment 0x0B0000 and the Thumb comment 0x0B
    // are the same call.
    const int number = inArmState ? (comment >> 16) & 0xFF : comment & 0xFF;
    // The two debug printing calls are handled ahead of the BIOS file check, so they work with or
    // without one.
    if (number == 0xFF) {
        logGuestString(nullptr, reg(0));
        return;
    }
    if (number == 0xFA) {
        flushCartridgePrint();
        return;
    }
    if (biosFileInUse) {
        enterSwiException();
        return;
    }
    switch (number) {
    case 0x00:
        hleSoftReset();
        // hleSoftReset moved the program counter and set ARM state, so both pipeline slots are
        // refilled with words from the new address.
        armPipeline[0] = pageMapReadWord(armPipelinePc);
        armPipeline[1] = pageMapReadWord(armPipelinePc + 4);
        break;
    case 0x01: hleRegisterRamReset(); break;
    case 0x02: halt(); break;
    case 0x03:
        halt();
        cpuStopped = 1;
        break;
    case 0x04:
    case 0x05:
    case 0x06:
    // These four calls take the exception entry even when no BIOS file is in use.
    case 0x07: enterSwiException(); break;
    case 0x08: hleSqrt(); break;
    case 0x09: hleArcTan(); break;
    case 0x0A: hleArcTan2(); break;
    case 0x0B:
        chargeDelay(number);
        hleCpuSet();
        break;
    case 0x0C:
        chargeDelay(number);
        hleCpuFastSet();
        break;
    // The checksum that the GBA's own BIOS reports for itself.
    case 0x0D: reg(0) = 0xBAAE187F; break;
    case 0x0E: hleBgAffineSet(); break;
    case 0x0F: hleObjAffineSet(); break;
    case 0x10:
        chargeDelay(number);
        hleBitUnPack();
        break;
    case 0x11:
        chargeDelay(number);
        hleLz77UnCompWram();
        break;
    case 0x12:
        chargeDelay(number);
        hleLz77UnCompVram();
        break;
    case 0x13:
        chargeDelay(number);
        hleHuffUnComp();
        break;
    case 0x14:
        chargeDelay(number);
        hleRlUnCompWram();
        break;
    case 0x15:
        chargeDelay(number);
        hleRlUnCompVram();
        break;
    case 0x16:
        chargeDelay(number);
        hleDiff8bitUnFilterWram();
        break;
    case 0x17:
        chargeDelay(number);
        hleDiff8bitUnFilterVram();
        break;
    case 0x18:
        chargeDelay(number);
        hleDiff16bitUnFilter();
        break;
    case 0x19:
        if (reg(0))
            haltSoundBuffer();
        else
            restartSoundBuffer();
        break;
    case 0x1F: hleMidiKey2Freq(); break;
    case 0x2A:
        // The table is filled so the game has entries to read, but the call still counts as
        // unsupported.
        hleSoundDriverJmpTableCopy();
        warnUnsupported(number);
        break;
    default: warnUnsupported(number); break;
    }
}
