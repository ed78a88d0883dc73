#pragma once

#include "gba/types.h"

// The image filters enlarge a finished frame 2, 3 or 4 times into the display's target;
// the frame blenders mix the frame with earlier frames in place. Both exist for 16-bit
// (565 or 555) and 32-bit pixels; at 24 bits neither runs.
//
// Source layout: the screen buffer of the machines (see gba/video_line.h). A filter gets
// the first picture row; rows are srcPitch bytes apart (width x 2 + 4 at 16 bits, width x
// 4 + 4 at 32). Some filters read the border row above, the padding pixels and the rows
// below the picture as neighbours; the screen buffer owner guarantees one zeroed pixel
// before the border row and kScreenRowsAfterPicture readable rows after the picture.

// Reads height rows of width pixels at src and writes height x scale rows of width x scale
// pixels at dst. delta is the previous-frame buffer (filterDeltaBuffer of the shell). The
// caller guarantees width a multiple of 4 and height at least 2.
using ImageFilterProc = void (*)(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch,
                                 int width, int height);
// Works in place on height rows of width pixels, rows pitch bytes apart.
using FrameBlendProc = void (*)(u8* pixels, u32 pitch, int width, int height);

// The values of the "filter" setting.
enum ImageFilterKind : int {
    FILTER_NONE = 0,
    FILTER_TV_MODE = 1,
    FILTER_2XSAI = 2,
    FILTER_SUPER_2XSAI = 3,
    FILTER_SUPER_EAGLE = 4,
    FILTER_PIXELATE_2X = 5,
    FILTER_MOTION_BLUR = 6,
    FILTER_SCALE2X = 7,
    FILTER_SIMPLE_2X = 8,
    FILTER_BILINEAR = 9,
    FILTER_BILINEAR_PLUS = 10,
    FILTER_SCANLINES = 11,
    FILTER_HQ2XS = 12,
    FILTER_HQ2X = 13,
    FILTER_LQ2X = 14,
    FILTER_HQ3XS = 15,
    FILTER_HQ3X = 16,
    FILTER_SIMPLE_3X = 17,
    FILTER_SIMPLE_4X = 18,
    FILTER_PIXELATE_3X = 19,
    FILTER_PIXELATE_4X = 20,
};
constexpr int kImageFilterKinds = 21;

// The values of the "ifbType" setting.
enum FrameBlendKind : int {
    BLEND_NONE = 0,
    BLEND_MOTION_BLUR = 1,
    BLEND_SMART = 2,
};
constexpr int kFrameBlendKinds = 3;

struct ImageFilterInfo {
    ImageFilterKind kind;
    const char* name; // as the user reads it ("Super 2xSaI")
    const char* key;  // lower case, no spaces or punctuation ("super2xsai")
    int scale;
    ImageFilterProc fn16;
    ImageFilterProc fn32;
};

struct FrameBlendInfo {
    FrameBlendKind kind;
    const char* name;
    const char* key;
    FrameBlendProc fn16;
    FrameBlendProc fn32;
};

// The registry. A kind outside the table reads as FILTER_NONE / BLEND_NONE, as a stored
// setting out of range does.
const ImageFilterInfo& imageFilterInfo(int kind);
const FrameBlendInfo& frameBlendInfo(int kind);
// The function for a kind at a depth: none for kind 0 and for any depth but 16 and 32.
ImageFilterProc imageFilterFunction(int kind, int bitsPerPixel);
FrameBlendProc frameBlendFunction(int kind, int bitsPerPixel);
int imageFilterScale(int kind);
// The kind whose key is name (compared without case), or -1.
int findImageFilter(const char* name);
int findFrameBlend(const char* name);

// Filter colour masks, set by setUpFilterMasks for the current pixel format; the filters
// read them and never write them.
extern u32 saiHalfMask;       // clears the lowest bit of each channel (two pixels at 16 bits)
extern u32 saiHalfLowBits;    // the lowest bit of each channel
extern u32 saiQuarterMask;    // clears the two lowest bits of each channel
extern u32 saiQuarterLowBits; // the two lowest bits of each channel
extern u32 halfMaskPair[2];   // saiHalfMask twice, one 64-bit operand of the blenders
extern u64 mmxBlendMasks[4];  // the four 16-bit masks above, each in both halves
// The lowest bit of each channel of one 16-bit pixel; 0 at 32 bits.
extern u32 pixelLowBitMask;
// Chooses the vector forms of 2xSaI, Super 2xSaI, Super Eagle, Scale2x and the blenders.
// Their pixels equal the plain forms' except in Super 2xSaI and Super Eagle at 16 bits,
// whose vector rules differ, and the 16-bit 2xSaI family then skips unchanged groups.
extern u8 mmxPathsEnabled;

// The processor test behind the vector switch: true only for a processor whose vendor is
// "GenuineIntel" or "AuthenticAMD" and which reports the MMX feature. The display start
// sets mmxPathsEnabled to it unless the "disableMMX" setting is on.
bool checkCpuMmx();

// format: 565, 555 or 32. Reads screenBitsPerPixel: at 32 bits the format is ignored; at
// 16 an unknown format, and any other depth, returns false and changes nothing.
bool setUpFilterMasks(int format);
// 0 when it loaded mmxBlendMasks (555 or 565), 1 for any other format (nothing changed).
int loadMmxBlendMasks(int format);

// The previous-frame buffer: the shell owns one of this size for the program's life.
constexpr u32 kFilterDeltaBytes = 1003328;
// Delta-skipping filters leave unchanged output blocks unwritten, so the buffer is filled
// with 0xFF (every block redrawn) at every filter choice, whenever the display recreates
// its filter target, and whenever the output size changes.
void fillFilterDeltaBuffer(u8* delta);
// For the display drivers: call with the target's size each time the target is created or
// presented to; refills delta when the target is new (recreated) or its size changed.
void noteFilterTarget(u8* delta, int outputWidth, int outputHeight, bool recreated);

// The shell's filter choice for one display start or setting change.
struct ImageFilterChoice {
    ImageFilterProc fn; // none: the frame is copied unfiltered
    int scale;
    int outputWidth;
    int outputHeight;
};
// kind: the "filter" setting; allowed: false in the 1x window and the 320 x 240 mode.
// Fills delta (when given) for every kind but 0.
ImageFilterChoice chooseImageFilterFor(int kind, int bitsPerPixel, int width, int height,
                                       bool allowed, u8* delta);
