#include "filters/frame_blend.h"

#include <new>

#include "filters/filter_framework.h"
#include "filters/filter_pixels.h"

// not saved: display history, created on the first blended frame
u8* blendLastFrame = nullptr;
u8* blendFrameBeforeLast = nullptr;
u8* blendIncomingFrame = nullptr;

namespace {

bool haveHistory() {
    if (blendLastFrame) return true;
    u8* a = new (std::nothrow) u8[kBlendHistoryBytes]();
    u8* b = new (std::nothrow) u8[kBlendHistoryBytes]();
    u8* c = new (std::nothrow) u8[kBlendHistoryBytes]();
    if (!a || !b || !c) {
        delete[] a;
        delete[] b;
        delete[] c;
        return false;
    }
    blendLastFrame = a;
    blendFrameBeforeLast = b;
    blendIncomingFrame = c;
    return true;
}

// Each channel halved and rounded down separately, then summed: may be one below the mean.
template <typename P> u32 halfSum(u32 a, u32 b) {
    if constexpr (sizeof(P) == 2) {
        const u32 h = (~pixelLowBitMask & 0xFFFF) >> 1;
        return ((a >> 1) & h) + ((b >> 1) & h);
    } else {
        return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F);
    }
}

// rowPixels pixels of each row, rows pitch bytes apart in the frame and the history alike.
// A frame larger than the history is left as it is.
template <typename P> void motionBlur(u8* pixels, u32 pitch, int rowPixels, int height) {
    if (height <= 0 || rowPixels <= 0) return;
    if (u64(pitch) * u64(height - 1) + u64(rowPixels) * sizeof(P) > kBlendHistoryBytes) return;
    for (int y = 0; y < height; y++) {
        u8* row = pixels + y * u64(pitch);
        u8* last = blendLastFrame + y * u64(pitch);
        for (int x = 0; x < rowPixels; x++) {
            const u32 p = loadPixel<P>(row + x * sizeof(P));
            const u32 l = loadPixel<P>(last + x * sizeof(P));
            storePixel<P>(row + x * sizeof(P), P(halfSum<P>(l, p)));
            storePixel<P>(last + x * sizeof(P), P(p));
        }
    }
}

template <typename P> void smart(u8* pixels, u32 pitch, int rowPixels, int height) {
    const bool fits =
        height > 0 && rowPixels > 0 &&
        u64(pitch) * u64(height - 1) + u64(rowPixels) * sizeof(P) <= kBlendHistoryBytes;
    if (fits) {
        for (int y = 0; y < height; y++) {
            const u64 at = y * u64(pitch);
            u8* row = pixels + at;
            for (int x = 0; x < rowPixels; x++) {
                const u64 i = at + x * sizeof(P);
                const u32 n = loadPixel<P>(row + x * sizeof(P));
                const u32 n1 = loadPixel<P>(blendLastFrame + i);
                const u32 n2 = loadPixel<P>(blendFrameBeforeLast + i);
                const u32 n3 = loadPixel<P>(blendIncomingFrame + i);
                if (n1 != n2 && n != n3 && (n == n2 || n1 == n3))
                    storePixel<P>(row + x * sizeof(P), P(halfSum<P>(n, n1)));
                storePixel<P>(blendIncomingFrame + i, P(n));
            }
        }
    }
    // The rotation happens for every frame, even one of no rows.
    u8* const incoming = blendIncomingFrame;
    blendIncomingFrame = blendFrameBeforeLast;
    blendFrameBeforeLast = blendLastFrame;
    blendLastFrame = incoming;
}

} // namespace

void blendMotionBlurMmx16(u8* pixels, int width, int height) {
    if (!haveHistory()) return;
    motionBlur<u16>(pixels, u32(width) * 2 + 4, width, height);
}

void blendMotionBlurMmx32(u8* pixels, int width, int height) {
    if (!haveHistory()) return;
    motionBlur<u32>(pixels, u32(width) * 4 + 4, width, height);
}

void blendSmartMmx16(u8* pixels, int width, int height) {
    if (!haveHistory()) return;
    smart<u16>(pixels, u32(width) * 2 + 4, width, height);
}

void blendSmartMmx32(u8* pixels, int width, int height) {
    if (!haveHistory()) return;
    smart<u32>(pixels, u32(width) * 4 + 4, width, height);
}

// The plain paths walk whole rows of pitch bytes, the padding included (it carries no
// picture); the vector paths derive the pitch from the width, so they run only when the
// given pitch is that one.
void blendMotionBlur16(u8* pixels, u32 pitch, int width, int height) {
    if (!haveHistory()) return;
    if (mmxPathsEnabled && pitch == u32(width) * 2 + 4)
        blendMotionBlurMmx16(pixels, width, height);
    else
        motionBlur<u16>(pixels, pitch, int(pitch / 2), height);
}

void blendMotionBlur32(u8* pixels, u32 pitch, int width, int height) {
    if (!haveHistory()) return;
    if (mmxPathsEnabled && pitch == u32(width) * 4 + 4)
        blendMotionBlurMmx32(pixels, width, height);
    else
        motionBlur<u32>(pixels, pitch, int(pitch / 4), height);
}

void blendSmart16(u8* pixels, u32 pitch, int width, int height) {
    if (!haveHistory()) return;
    if (mmxPathsEnabled && pitch == u32(width) * 2 + 4)
        blendSmartMmx16(pixels, width, height);
    else
        smart<u16>(pixels, pitch, int(pitch / 2), height);
}

void blendSmart32(u8* pixels, u32 pitch, int width, int height) {
    if (!haveHistory()) return;
    if (mmxPathsEnabled && pitch == u32(width) * 4 + 4)
        blendSmartMmx32(pixels, width, height);
    else
        smart<u32>(pixels, pitch, int(pitch / 4), height);
}

void freeBlendHistory() {
    delete[] blendLastFrame;
    delete[] blendFrameBeforeLast;
    delete[] blendIncomingFrame;
    blendLastFrame = blendFrameBeforeLast = blendIncomingFrame = nullptr;
}
