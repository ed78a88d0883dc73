/*
 * Holds the tables of picture filters and frame blenders, looks entries up by number or by key,
 * and prepares the state they need before a frame is drawn. Lookups by number go through
 * imageFilterInfo and frameBlendInfo, which turn a number outside the table into entry 0.
 * setUpFilterMasks copies one column of constants into the global masks, and screenBitsPerPixel
 * must be set before it runs because the depth selects the column. chooseImageFilterFor and
 * noteFilterTarget share the remembered output size, which decides whether the delta buffer has to
 * be filled again.
 */
#include "filters/filter_framework.h"

#include <cstring>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif
#include <strings.h>

#include "filters/filter_2xsai.h"
#include "filters/filter_bilinear.h"
#include "filters/filter_scale2x.h"
#include "filters/filter_simple.h"
#include "filters/frame_blend.h"
#include "filters/hq_filters.h"
#include "filters/hq_pixels.h"
#include "gba/video_line.h"

// not saved: set at every display start from the display's pixel format
u32 saiHalfMask = 0;
u32 saiHalfLowBits = 0;
u32 saiQuarterMask = 0;
u32 saiQuarterLowBits = 0;
u32 halfMaskPair[2] = {0, 0};
u64 mmxBlendMasks[4] = {0, 0, 0, 0};
u32 pixelLowBitMask = 0;
u8 mmxPathsEnabled = 0;

namespace {

// imageFilterInfo uses the kind as an index, so each row must sit at the position of its enum
// value.
constexpr ImageFilterInfo kFilters[kImageFilterKinds] = {
    {FILTER_NONE, "None", "none", 1, nullptr, nullptr},
    {FILTER_TV_MODE, "TV Mode", "tvmode", 2, filterTvMode16, filterTvMode32},
    {FILTER_2XSAI, "2xSaI", "2xsai", 2, filter2xSai16, filter2xSai32},
    {FILTER_SUPER_2XSAI, "Super 2xSaI", "super2xsai", 2, filterSuper2xSai16, filterSuper2xSai32},
    {FILTER_SUPER_EAGLE, "Super Eagle", "supereagle", 2, filterSuperEagle16, filterSuperEagle32},
    {FILTER_PIXELATE_2X, "Pixelate 2x", "pixelate2x", 2, filterPixelate2x16, filterPixelate2x32},
    {FILTER_MOTION_BLUR, "Motion Blur", "motionblur", 2, filterMotionBlur16, filterMotionBlur32},
    {FILTER_SCALE2X, "Scale2x", "scale2x", 2, filterScale2x16, filterScale2x32},
    {FILTER_SIMPLE_2X, "Simple 2x", "simple2x", 2, filterSimple2x16, filterSimple2x32},
    {FILTER_BILINEAR, "Bilinear", "bilinear", 2, filterBilinear16, filterBilinear32},
    {FILTER_BILINEAR_PLUS, "Bilinear Plus", "bilinearplus", 2, filterBilinearPlus16,
     filterBilinearPlus32},
    {FILTER_SCANLINES, "Scanlines", "scanlines", 2, filterScanlines16, filterScanlines32},
    {FILTER_HQ2XS, "HQ2xS", "hq2xs", 2, filterHq2xS16, filterHq2xS32},
    {FILTER_HQ2X, "HQ2x", "hq2x", 2, filterHq2x16, filterHq2x32},
    {FILTER_LQ2X, "LQ2x", "lq2x", 2, filterLq2x16, filterLq2x32},
    {FILTER_HQ3XS, "HQ3xS", "hq3xs", 3, filterHq3xS16, filterHq3xS32},
    {FILTER_HQ3X, "HQ3x", "hq3x", 3, filterHq3x16, filterHq3x32},
    {FILTER_SIMPLE_3X, "Simple 3x", "simple3x", 3, filterSimple3x16, filterSimple3x32},
    {FILTER_SIMPLE_4X, "Simple 4x", "simple4x", 4, filterSimple4x16, filterSimple4x32},
    {FILTER_PIXELATE_3X, "Pixelate 3x", "pixelate3x", 3, filterPixelate3x16, filterPixelate3x32},
    {FILTER_PIXELATE_4X, "Pixelate 4x", "pixelate4x", 4, filterPixelate4x16, filterPixelate4x32},
};

// Indexed by kind as well, but filterTableInOrder reads kFilters alone, so the order of these rows
// has to be kept by hand.
constexpr FrameBlendInfo kBlends[kFrameBlendKinds] = {
    {BLEND_NONE, "None", "none", nullptr, nullptr},
    {BLEND_MOTION_BLUR, "Motion Blur", "motionblur", blendMotionBlur16, blendMotionBlur32},
    {BLEND_SMART, "Smart", "smart", blendSmart16, blendSmart32},
};

constexpr bool filterTableInOrder() {
    for (int i = 0; i < kImageFilterKinds; i++)
        if (kFilters[i].kind != i) return false;
    return true;
}
static_assert(filterTableInOrder());

// The masks of one pixel format. half and halfLow together cover the channel bits without overlap,
// and so do quarter and quarterLow. hqFormat is the value handed to setUpHqMasks.
struct MaskColumn {
    u32 half, halfLow, quarter, quarterLow, lowBit;
    int hqFormat;
};
// The first four masks hold the 16-bit value twice, so one 32-bit operation treats two pixels.
// 0xF7DE drops bits 11, 5 and 0, the lowest of red, green and blue, and 0x0821 is exactly those
// three bits.
constexpr MaskColumn kMasks565 = {0xF7DEF7DE, 0x08210821, 0xE79CE79C, 0x18631863, 0x0821, 16};
constexpr MaskColumn kMasks555 = {0x7BDE7BDE, 0x04210421, 0x739C739C, 0x0C630C63, 0x0421, 15};
constexpr MaskColumn kMasks32 = {0xFEFEFE, 0x010101, 0xFCFCFC, 0x030303, 0, 32};

u64 twice(u32 v) {
    return u64(v) << 32 | v;
}

// not saved: the size the delta buffer was last filled for
int deltaFilledWidth = -1;
// No real output size equals -1, so the first noteFilterTarget call fills the buffer unless a
// filter choice has already recorded the size.
int deltaFilledHeight = -1;

} // namespace

const ImageFilterInfo& imageFilterInfo(int kind) {
    return kFilters[kind >= 0 && kind < kImageFilterKinds ? kind : 0];
}

const FrameBlendInfo& frameBlendInfo(int kind) {
    return kBlends[kind >= 0 && kind < kFrameBlendKinds ? kind : 0];
}

ImageFilterProc imageFilterFunction(int kind, int bitsPerPixel) {
    const ImageFilterInfo& info = imageFilterInfo(kind);
    // A bad kind falls back to entry 0, but a depth such as 24 has no fallback and gives null, so
    // the result must be tested before it is called.
    return bitsPerPixel == 16 ? info.fn16 : bitsPerPixel == 32 ? info.fn32 : nullptr;
}

FrameBlendProc frameBlendFunction(int kind, int bitsPerPixel) {
    const FrameBlendInfo& info = frameBlendInfo(kind);
    return bitsPerPixel == 16 ? info.fn16 : bitsPerPixel == 32 ? info.fn32 : nullptr;
}

int imageFilterScale(int kind) {
    return imageFilterInfo(kind).scale;
}

// Compares with the key and not the display name: "SUPER2XSAI" gives 3, while "Super 2xSaI" with
// its space gives -1. A null name also gives -1.
int findImageFilter(const char* name) {
    for (const ImageFilterInfo& info : kFilters)
        if (name && strcasecmp(name, info.key) == 0) return info.kind;
    return -1;
}

int findFrameBlend(const char* name) {
    for (const FrameBlendInfo& info : kBlends)
        if (name && strcasecmp(name, info.key) == 0) return info.kind;
    return -1;
}

int loadMmxBlendMasks(int format) {
    const MaskColumn* m = format == 565 ? &kMasks565 : format == 555 ? &kMasks555 : nullptr;
    if (!m) return 1;
    mmxBlendMasks[0] = twice(m->half);
    mmxBlendMasks[1] = twice(m->halfLow);
    mmxBlendMasks[2] = twice(m->quarter);
    mmxBlendMasks[3] = twice(m->quarterLow);
    return 0;
}

bool setUpFilterMasks(int format) {
    const MaskColumn* m = nullptr;
    if (screenBitsPerPixel == 16)
        m = format == 565 ? &kMasks565 : format == 555 ? &kMasks555 : nullptr;
    else if (screenBitsPerPixel == 32)
        m = &kMasks32;
    // Leaving before the first assignment keeps the masks consistent: a refused format can't leave
    // half of them changed.
    if (!m) return false;
    saiHalfMask = m->half;
    saiHalfLowBits = m->halfLow;
    saiQuarterMask = m->quarter;
    saiQuarterLowBits = m->quarterLow;
    halfMaskPair[0] = halfMaskPair[1] = m->half;
    setUpHqMasks(m->hqFormat);
    pixelLowBitMask = m->lowBit;
    // At 32 bits the literal 32 makes this call return 1 and leave mmxBlendMasks as they were,
    // even if format says 565. At 16 bits the format has passed the test above, so the load
    // succeeds.
    loadMmxBlendMasks(screenBitsPerPixel == 32 ? 32 : format);
    return true;
}

bool checkCpuMmx() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return false;
    char vendor[13];
    // CPUID leaf 0 returns the vendor text in the order EBX, EDX, ECX: "Genu", "ineI", "ntel".
    // Copying the registers in alphabetical order would make both comparisons fail.
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    vendor[12] = 0;
    if (std::strcmp(vendor, "GenuineIntel") != 0 && std::strcmp(vendor, "AuthenticAMD") != 0)
        return false;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx >> 23) & 1; // the MMX feature bit
#else
    return false;
#endif
}

void fillFilterDeltaBuffer(u8* delta) {
    if (delta) std::memset(delta, 0xFF, kFilterDeltaBytes);
}

void noteFilterTarget(u8* delta, int outputWidth, int outputHeight, bool recreated) {
    // Presenting again at an unchanged size must not refill the buffer, or delta-skipping filters
    // would redraw every block of every frame.
    if (!recreated && outputWidth == deltaFilledWidth && outputHeight == deltaFilledHeight) return;
    fillFilterDeltaBuffer(delta);
    deltaFilledWidth = outputWidth;
    deltaFilledHeight = outputHeight;
}

ImageFilterChoice chooseImageFilterFor(int kind, int bitsPerPixel, int width, int height,
                                       bool allowed, u8* delta) {
    // The answer for a refused filter or an unsupported depth: no function, scale 1 and the
    // picture's own size.
    ImageFilterChoice choice{nullptr, 1, width, height};
    if (!allowed || (bitsPerPixel != 16 && bitsPerPixel != 32)) return choice;
    const ImageFilterInfo& info = imageFilterInfo(kind);
    // info.kind replaces the caller's number from here on, so a kind of 99 is handled as
    // FILTER_NONE throughout.
    choice.fn = imageFilterFunction(info.kind, bitsPerPixel);
    choice.scale = info.scale;
    choice.outputWidth = width * info.scale;
    choice.outputHeight = height * info.scale;
    if (info.kind != FILTER_NONE) {
        fillFilterDeltaBuffer(delta);
        // Recording the size here spares a second fill when the display reports the same target. A
        // 240 x 160 picture at scale 3 is recorded as 720 x 480.
        deltaFilledWidth = choice.outputWidth;
        deltaFilledHeight = choice.outputHeight;
    }
    return choice;
}
