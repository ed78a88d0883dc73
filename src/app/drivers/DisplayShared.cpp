/*
 * Turns what a back-end learns about its screen into shared pixel settings, then prepares each
 * emulated frame for presentation. One of the format functions describes the screen,
 * applyPixelFormat makes that description current, and chooseFilterAndBlender follows, since its
 * choice depends on the bit depth just set. For each frame, prepareFrameImage picks or builds the
 * picture, and platformDrawsMessages and layoutPlatformMessages handle the text that goes on top
 * afterwards. The state passed between these steps lives in displaySettings and in the global
 * screen buffer, depth and colour shifts.
 */
#include "app/drivers/DisplayShared.h"

#include <cstdio>
#include <cstring>

#include "filters/filter_framework.h"
#include "gba/video_line.h"
#include "services/osd_text.h"

DisplaySettings displaySettings; // not saved: filled by the shell from its preferences
bool fullScreenModeAvailable[3]; // not saved: set by the display driver's start

// The eight neighbours of a pixel as x and y steps, clockwise from the upper left with y pointing
// down.
const int kOutlineOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                   {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

namespace {

// The builtin exists only on x86 processors, so other targets need the branch that answers false.
bool processorHasMmx() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("mmx");
#else
    return false;
#endif
}

bool masksAre(u32 r, u32 g, u32 b, u32 a, u32 c, u32 d) {
    return r == a && g == c && b == d;
}

} // namespace

// The builtin is undefined for zero, hence the test. A mask of 0x07E0 gives 5.
int lowestSetBitIndex(u32 mask) {
    return mask == 0 ? 0 : __builtin_ctz(mask);
}

// A mask of 0x07E0 gives 11 and 0xF800 gives 16; zero is caught first because the builtin is
// undefined for it.
int maskBitLength(u32 mask) {
    return mask == 0 ? 0 : 32 - __builtin_clz(mask);
}

PixelFormat formatFromBitfields(bool bitfields, int bitCount, u32 red, u32 green, u32 blue) {
    PixelFormat f;
    if (!bitfields) {
        f.depth = 32;
        f.redShift = 19;
        f.greenShift = 11;
        f.blueShift = 3;
        f.filterMasks = 32;
        return f;
    }
    f.depth = bitCount == 15 ? 16 : bitCount;
    // Each shift puts a 5-bit colour into the top of its field. Masks F800, 07E0 and 001F give 11,
    // 6 and 0, while 7C00, 03E0 and 001F give 10, 5 and 0, so a green shift of 6 is enough to tell
    // 565 from 555.
    f.redShift = maskBitLength(red) - 5;
    f.greenShift = maskBitLength(green) - 5;
    f.blueShift = maskBitLength(blue) - 5;
    if (f.depth == 16) {
        const bool is565 = f.greenShift == 6;
        f.filterMasks = is565 ? 565 : 555;
        // One bit at the bottom of each colour field: bits 11, 5 and 0 for 565, bits 10, 5 and 0
        // for 555.
        f.lowBitMask = is565 ? 0x0821 : 0x0421;
    } else if (f.depth == 32) {
        f.filterMasks = 32;
    }
    return f;
}

PixelFormat formatFromSurfaceMasks(bool rgb, int bitCount, u32 red, u32 green, u32 blue) {
    PixelFormat f;
    if (bitCount == 15 || bitCount == 16)
        f.depth = 16;
    else if (bitCount == 24 || bitCount == 32)
        f.depth = bitCount;
    else
        return f;
    // These shifts point at the bottom of each field, which is right only for 5-bit fields; the
    // branches below correct wider ones.
    f.redShift = lowestSetBitIndex(red);
    f.greenShift = lowestSetBitIndex(green);
    f.blueShift = lowestSetBitIndex(blue);
    if (rgb && (masksAre(red, green, blue, 0xF800, 0x07E0, 0x001F) ||
                masksAre(red, green, blue, 0x001F, 0x07E0, 0xF800))) {
        f.greenShift++; // the 5-bit green goes into the top of the 6-bit field
        f.filterMasks = 565;
        f.lowBitMask = 0x0821;
    } else if (rgb && (masksAre(red, green, blue, 0x7C00, 0x03E0, 0x001F) ||
                       masksAre(red, green, blue, 0x001F, 0x03E0, 0x7C00))) {
        f.filterMasks = 555;
        f.lowBitMask = 0x0421;
    } else if (f.depth >= 24) {
        // An 8-bit field has three bits more than the 5-bit colour, so masks starting at bits 16,
        // 8 and 0 end as shifts 19, 11 and 3.
        f.redShift += 3;
        f.greenShift += 3;
        f.blueShift += 3;
        if (f.depth == 32) f.filterMasks = 32;
    }
    return f;
}

PixelFormat formatFromAdapterFormat(int format) {
    PixelFormat f;
    switch (format) {
    // The values are depth, the red, green and blue shifts, filter masks and low-bit mask. The
    // last is 0 in every case, so applyPixelFormat keeps the current pixelLowBitMask.
    case 20: f = {24, 19, 11, 3, 0, 0}; break;
    case 22: f = {32, 19, 11, 3, 32, 0}; break;
    case 23: f = {16, 11, 6, 0, 565, 0}; break;
    case 24: f = {16, 10, 5, 0, 555, 0}; break;
    default: break;
    }
    return f;
}

PixelFormat openGlPixelFormat() {
    // Read as a little-endian word, red is the lowest byte, so its shift is 0 + 3; green gets 8 +
    // 3 and blue 16 + 3.
    return {32, 3, 11, 19, 32, 0};
}

void applyPixelFormat(const PixelFormat& format) {
    DisplaySettings& s = displaySettings;
    // Zero in either of these fields means no change, so a value set by an earlier format stays in
    // force.
    if (format.lowBitMask) pixelLowBitMask = format.lowBitMask;
    if (format.filterMasks && s.setUpFilterMasks) s.setUpFilterMasks(format.filterMasks);
    // The user's switch wins; otherwise the shell's check is used if there is one, and the
    // processor test only without it.
    mmxPathsEnabled = !s.disableMMX && (s.checkCpuMmx ? s.checkCpuMmx() : processorHasMmx());
    if (format.depth == 24) s.pixelFilterFn = nullptr;
    buildColorLookup(format.depth, format.redShift, format.greenShift, format.blueShift);
}

namespace {

// Pitches are in bytes, so rows are found through byte pointers before the cast to pixels. Source
// pixel (3, 2) fills columns 6 and 7 of rows 4 and 5; the target needs room for twice the width
// and twice the height.
template <typename Pixel>
void doublePixels(const u8* source, u32 sourcePitch, u8* target, u32 targetPitch, int width,
                  int height) {
    for (int y = 0; y < height; y++) {
        const Pixel* in = reinterpret_cast<const Pixel*>(source + size_t(y) * sourcePitch);
        Pixel* out0 = reinterpret_cast<Pixel*>(target + size_t(2 * y) * targetPitch);
        Pixel* out1 = reinterpret_cast<Pixel*>(target + size_t(2 * y + 1) * targetPitch);
        for (int x = 0; x < width; x++)
            out0[2 * x] = out0[2 * x + 1] = out1[2 * x] = out1[2 * x + 1] = in[x];
    }
}

// Until the shell chooses: a filter number other than 0 doubles the picture.
void standInChooseImageFilter(IDisplay& display) {
    DisplaySettings& s = displaySettings;
    int scale = 1;
    // Cleared first, so that filter 0 or a 24-bit screen does not keep the previous choice.
    s.pixelFilterFn = nullptr;
    if (s.filter != 0 && screenBitsPerPixel != 24) {
        s.pixelFilterFn = screenBitsPerPixel == 16 ? standInFilter2x16 : standInFilter2x32;
        scale = 2;
    }
    // The display is told the size even when nothing is doubled: 240 x 160 stays as it is at scale
    // 1 and becomes 480 x 320 at scale 2.
    s.filterOutputWidth = s.filterInputWidth * scale;
    s.filterOutputHeight = s.filterInputHeight * scale;
    display.resizeFilterOutput(s.filterOutputWidth, s.filterOutputHeight);
}

} // namespace

void standInFilter2x16(const u8* source, u32 sourcePitch, u8*, u8* target, u32 targetPitch,
                       int width, int height) {
    doublePixels<u16>(source, sourcePitch, target, targetPitch, width, height);
}

void standInFilter2x32(const u8* source, u32 sourcePitch, u8*, u8* target, u32 targetPitch,
                       int width, int height) {
    doublePixels<u32>(source, sourcePitch, target, targetPitch, width, height);
}

void chooseFilterAndBlender(IDisplay& display) {
    DisplaySettings& s = displaySettings;
    if (s.chooseImageFilter)
        s.chooseImageFilter(display);
    else
        standInChooseImageFilter(display);
    // At 24 bits neither a filter nor a blender runs.
    if (screenBitsPerPixel == 24) {
        // Removes a filter that the shell's own chooser may have just set.
        s.pixelFilterFn = nullptr;
        return;
    }
    if (s.chooseFrameBlender) s.chooseFrameBlender();
}

void enableDroppedFiles() {
    if (displaySettings.enableDroppedFiles) displaySettings.enableDroppedFiles();
}

// For mode 2, the values 87, 0 and 60 give " 87%(0, 60 fps)"; the percentage is padded to three
// places. A mode other than 1 or 2 gives an empty string.
std::string formatSpeedText(int showSpeed, int percent, int frameSkip, int fps) {
    char text[64];
    if (showSpeed == 1)
        std::snprintf(text, sizeof text, "%3d%%", percent);
    else if (showSpeed == 2)
        std::snprintf(text, sizeof text, "%3d%%(%d, %d fps)", percent, frameSkip, fps);
    else
        return {};
    return text;
}

FrameImage prepareFrameImage(u8* target, int targetPitch, bool copyUnfiltered) {
    DisplaySettings& s = displaySettings;
    const int bpp = screenBitsPerPixel;
    const int bytes = bpp / 8;
    const int w = s.filterInputWidth, h = s.filterInputHeight;
    // At 16 and 32 bits a row carries 4 extra bytes and one border row comes first: 240 pixels
    // take 484 or 964 bytes, and the picture starts that far into the buffer. At 24 bits there is
    // neither, and a row is 720 bytes.
    const int sourcePitch = bpp == 24 ? w * 3 : w * bytes + 4;
    u8* source = bpp == 24 ? screenBuffer : screenBuffer + sourcePitch;

    FrameImage image;
    image.bitsPerPixel = bpp;
    // FrameImage holds a const pointer, so this writable one follows the same picture for the text
    // below.
    u8* drawable = source;
    if (s.pixelFilterFn && target) {
        s.pixelFilterFn(source, u32(sourcePitch), s.filterDeltaBuffer, target, u32(targetPitch), w,
                        h);
        image = {
            target, targetPitch, targetPitch / bytes, s.filterOutputWidth, s.filterOutputHeight,
            bpp,    true};
        drawable = target;
    } else if (copyUnfiltered && target) {
        // Copied row by row because the two pitches may differ; the padding at the end of a source
        // row is left behind.
        for (int y = 0; y < h; y++)
            std::memcpy(target + size_t(y) * targetPitch, source + size_t(y) * sourcePitch,
                        size_t(w) * bytes);
        image = {target, targetPitch, targetPitch / bytes, w, h, bpp, true};
        drawable = target;
    } else {
        // No copy is made here: the result points into screenBuffer, and speed text drawn below
        // goes into that buffer too.
        image = {source, sourcePitch, sourcePitch / bytes, w, h, bpp, false};
    }

    if (s.videoMode > 3 && s.showSpeed != 0 && drawable) {
        const std::string text =
            formatSpeedText(s.showSpeed, s.speedPercent, s.frameSkip, s.presentedFramesPerSecond);
        const bool blend = s.showSpeedTransparent || s.transparentText;
        if (s.drawOsdText)
            s.drawOsdText(drawable, image.pitch, 10, image.height - 10, text.c_str(), blend);
        else
            ::drawOsdText(drawable, image.pitch, image.height, 10, image.height - 10, text.c_str(),
                          blend, nullptr);
    }
    // This condition and platformDrawsMessages must stay in step: for method 1 the messages go
    // into a picture in the target here, and otherwise to the platform.
    if (s.textMethod == 1 && image.filtered && s.paintScreenMessages)
        s.paintScreenMessages(drawable, image.pitch, 0, image.height);
    return image;
}

bool platformDrawsMessages(const FrameImage& image) {
    const int method = displaySettings.textMethod;
    return method == 2 || (method == 1 && !image.filtered);
}

int layoutPlatformMessages(u32 nowMs, int left, int bottom,
                           PlatformMessageLine lines[kMessageSlotCount]) {
    DisplaySettings& s = displaySettings;
    if (!s.messageSlots) return 0;
    int count = 0;
    for (int i = 0; i < kMessageSlotCount; i++) {
        OsdMessageSlot& slot = s.messageSlots[i];
        if (!slot.active) continue;
        // The unsigned difference stays right when the clock wraps: a start of 0xFFFFFF00 and a
        // time of 0x100 give 512 ms. The sign is tested first, since the cast would turn a
        // negative duration into a very long one.
        const bool timedOut = slot.durationMs >= 0 && nowMs - slot.startMs >= u32(slot.durationMs);
        if (timedOut || (s.disableStatus && i != 1 && i != 2)) {
            // Hiding a message because of disableStatus also ends it; switching the setting back
            // does not bring it back.
            slot.active = false;
            continue;
        }
        // The height depends on the slot number and not on the count, so a line keeps its place
        // when others expire: slot 3 is always 80 above the bottom. The text pointer belongs to
        // the slot and lasts only while its string is unchanged.
        lines[count++] = {slot.text.c_str(), left + 10, bottom - 20 - 20 * i};
    }
    return count;
}

u32 textColorRgb(int textColor) {
    static const u32 colors[8] = {0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00,
                                  0x00FFFF, 0x0000FF, 0xFF00FF, 0x000000};
    return textColor >= 0 && textColor < 8 ? colors[textColor] : colors[0];
}

u32 outlineColorRgb(int textColor) {
    // Tests the colour and not the number, so an out-of-range value, which counts as white, gets a
    // black outline.
    return textColorRgb(textColor) == 0 ? 0xFFFFFF : 0x000000;
}

int direct3DTextureSide(int width, int height) {
    if (width > 512 || height > 512) return 1024;
    if (width > 256 || height > 256) return 512;
    return 256;
}

int openGlTextureSide(int width, int height) {
    if (width >= 512 || height >= 512) return 1024;
    if (width >= 256 || height >= 256) return 512;
    return 256;
}

void convertFrameToRgb(const FrameImage& image, int width, int height, u8* rgb) {
    const int bytes = image.bitsPerPixel / 8;
    const int rs = colorShiftRed, gs = colorShiftGreen, bs = colorShiftBlue;
    for (int y = 0; y < height; y++) {
        // Multiplying before dividing keeps the fraction: with 160 rows stretched to 320, output
        // row 5 reads row 2, and the last one, 319, reads 159.
        const u8* row = image.pixels + size_t(y * image.height / height) * image.pitch;
        u8* out = rgb + size_t(y) * width * 3;
        for (int x = 0; x < width; x++) {
            const u8* p = row + size_t(x * image.width / width) * bytes;
            u32 v = p[0] | u32(p[1]) << 8;
            // A 24-bit pixel has only three bytes, and reading a fourth would run past the end of
            // the last one.
            if (bytes >= 3) v |= u32(p[2]) << 16;
            if (bytes == 4) v |= u32(p[3]) << 24;
            const u32 r = (v >> rs) & 31, g = (v >> gs) & 31, b = (v >> bs) & 31;
            // Repeating the top bits at the bottom spreads 0-31 over the full 0-255: 31 becomes
            // 255 and 16 becomes 132, where a plain shift would stop at 248.
            out[3 * x] = u8(r << 3 | r >> 2);
            out[3 * x + 1] = u8(g << 3 | g >> 2);
            out[3 * x + 2] = u8(b << 3 | b >> 2);
        }
    }
}

void buildQuadVertices(QuadVertex out[4], int backWidth, int backHeight, int imageWidth,
                       int imageHeight, int textureSide) {
    const float W = float(backWidth), H = float(backHeight), T = float(textureSide);
    // The picture fills only a corner of the texture: 240 x 160 in a side of 256 ends at 0.9375
    // and 0.625.
    const float u = float(imageWidth) / T, v = float(imageHeight) / T;
    // The corners run bottom left, top left, bottom right, top right, the order a two-triangle
    // strip needs. The half-pixel offset lines texels up with pixel centres, so a width of 640
    // spans -0.5 to 639.5.
    const float xs[4] = {-0.5f, -0.5f, W - 0.5f, W - 0.5f};
    const float ys[4] = {H - 0.5f, -0.5f, H - 0.5f, -0.5f};
    const float us[4] = {0, 0, u, u};
    const float vs[4] = {v, 0, v, 0};
    for (int i = 0; i < 4; i++)
        out[i] = {xs[i], ys[i], 1.0f, 0.001f, 0xFFFFFFFFu, us[i], vs[i]};
}
