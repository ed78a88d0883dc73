// GBA video line composition and screen output.

#include "gba/video_line.h"

#include <bit>
#include <cstring>

#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/video_backgrounds.h"
#include "gba/video_sprites.h"
#include "gba/video_windows.h"
#include "services/system.h"

u8* screenBuffer = nullptr; // not saved: the picture is redrawn every frame
int screenBitsPerPixel = 16;
int colorShiftRed = 0;
int colorShiftGreen = 5;
int colorShiftBlue = 10;
u16 colorLookup16[0x10000] = {};                    // not saved: filled by the display driver
u32 colorLookup32[0x10000] = {};                    // not saved: filled by the display driver
u32 lineMixBuffer[240] = {};                        // not saved: per-line scratch
int lastRenderedLine = 0;                           // not saved: the next frame's line 0 reloads
LineRenderer gbaLineRenderer = gbaRenderMode0Plain; // not saved: reselected on load
u8 videoMemoryWritten = kAllVideoMemoryWritten;     // not saved: a load forgets the kept lines
u8 videoRegistersWritten = 1;                       // not saved: as videoMemoryWritten
u32 vramBlocksWritten[3] = {};                      // not saved: as videoMemoryWritten
u32 keptLinesTaken = 0;                             // not saved: a count for tests
u32 keptLinesRecoloured = 0;                        // not saved: a count for tests

namespace {
u32 colorLookupGeneration = 0; // not saved: counts the lookups built, for the kept rows
} // namespace

void buildColorLookup(int bitsPerPixel, int redShift, int greenShift, int blueShift) {
    colorLookupGeneration++;
    screenBitsPerPixel = bitsPerPixel;
    colorShiftRed = redShift;
    colorShiftGreen = greenShift;
    colorShiftBlue = blueShift;
    for (u32 i = 0; i < 0x10000; i++) {
        const u32 c = (i & 0x1F) << redShift | ((i >> 5) & 0x1F) << greenShift |
                      ((i >> 10) & 0x1F) << blueShift;
        if (bitsPerPixel == 16)
            colorLookup16[i] = u16(c);
        else
            colorLookup32[i] = c;
    }
}

namespace {

enum Variant { kPlain, kEffects, kWindows };

// The backgrounds each mode composes (layer flags).
constexpr u32 modeBackgrounds(int mode) {
    return mode == 0 ? 0xF : mode == 1 ? 0x7 : mode == 2 ? 0xC : 0x4;
}

u8 windowLineMask[240] = {}; // not saved: per-line scratch of the windows variants

u16* const kBgControl[4] = {&BG0CNT, &BG1CNT, &BG2CNT, &BG3CNT};
u16* const kBgHofs[4] = {&BG0HOFS, &BG1HOFS, &BG2HOFS, &BG3HOFS};
u16* const kBgVofs[4] = {&BG0VOFS, &BG1VOFS, &BG2VOFS, &BG3VOFS};

// The compose works a layer at a time over the whole line: backdrop, BG0-BG3, then OBJ,
// a later layer winning only with a strictly smaller depth key, so that a sprite lies in
// front of a background of the same priority and the lower-numbered of two backgrounds
// wins. The loops carry no data-dependent branches. Layers whose line holds nothing
// opaque are left out (a transparent pixel never wins over the backdrop); with windows,
// a pixel of a layer the window hides counts as transparent.
alignas(64) u32 frontLine[240]; // not saved: per-line scratch
alignas(64) u32 backLine[240];  // not saved: per-line scratch, the pixel behind the front

// Each pixel carries its layer flag in bits 17-22, which no layer line uses and the depth
// key does not see, so that the merges keep one array per line rather than two.
constexpr u32 kLayerTagShift = 17;
constexpr u32 kLayerTagMask = 0x3Fu << kLayerTagShift;
inline u32 layerOf(u32 pixel) {
    return (pixel >> kLayerTagShift) & 0x3F;
}

// All ones where a's depth key is smaller than b's, else zero; with selectBits, the
// loops stay free of branches, which lets the compiler vectorise them.
inline u32 keyLess(u32 a, u32 b) {
    return 0u - u32(int(a >> 24) < int(b >> 24));
}
inline u32 selectBits(u32 mask, u32 a, u32 b) {
    return (a & mask) | (b & ~mask);
}

template <bool Masked> inline u32 candidate(const u32* src, int x, u32 flag) {
    const u32 p = src[x] | flag << kLayerTagShift;
    if constexpr (Masked)
        return selectBits(0u - u32((windowLineMask[x] & flag) != 0), p, kTransparentPixel);
    return p;
}

// Keeps the first two smallest: the front, and behind it the pixel the search finds when
// it leaves the front's layer out.
template <bool Masked> inline void mergeFrontAndBack(const u32* __restrict src, u32 flag) {
    for (int x = 0; x < 240; x++) {
        const u32 p = candidate<Masked>(src, x, flag);
        const u32 front = frontLine[x];
        const u32 wins = keyLess(p, front);
        const u32 second = keyLess(p, backLine[x]);
        backLine[x] = selectBits(wins, front, selectBits(second, p, backLine[x]));
        frontLine[x] = selectBits(wins, p, front);
    }
}

// The sprite layer over a front of backgrounds only: what lies behind a sprite front is
// that front.
template <bool Masked> inline void mergeObjOverBackgrounds() {
    for (int x = 0; x < 240; x++) {
        const u32 p = candidate<Masked>(objLineBuffer, x, kLayerObj);
        const u32 front = frontLine[x];
        backLine[x] = front;
        frontLine[x] = selectBits(keyLess(p, front), p, front);
    }
}

// The backgrounds in one pass over the line: each pixel is merged through the N present
// layers in order in registers and stored once, into out as front & keep (frontLine, or
// the composed line where nothing more is merged or applied).
template <bool Back, bool Masked, int N>
void mergeBackgrounds(const u32* const* layers, const u32* flags, u32 backdrop, u32* __restrict out,
                      u32 keep) {
    const u32* __restrict l0 = layers[0];
    const u32* __restrict l1 = layers[N > 1 ? 1 : 0];
    const u32* __restrict l2 = layers[N > 2 ? 2 : 0];
    const u32* __restrict l3 = layers[N > 3 ? 3 : 0];
    const u32 f0 = flags[0], f1 = flags[N > 1 ? 1 : 0], f2 = flags[N > 2 ? 2 : 0],
              f3 = flags[N > 3 ? 3 : 0];
    for (int x = 0; x < 240; x++) {
        u32 front = backdrop;
        u32 back = backdrop;
        auto merge = [&](const u32* __restrict src, u32 flag) {
            const u32 p = candidate<Masked>(src, x, flag);
            const u32 wins = keyLess(p, front);
            if constexpr (Back)
                back = selectBits(wins, front, selectBits(keyLess(p, back), p, back));
            front = selectBits(wins, p, front);
        };
        merge(l0, f0);
        if constexpr (N > 1) merge(l1, f1);
        if constexpr (N > 2) merge(l2, f2);
        if constexpr (N > 3) merge(l3, f3);
        out[x] = front & keep;
        if constexpr (Back) backLine[x] = back;
    }
}

template <u32 Bgs, bool Back, bool Masked>
void composeBackgrounds(u32 backdrop, u32 shown, u32* out, u32 keep) {
    const u32 present = Bgs & bgLineOpaque & shown;
    const u32* layers[4];
    u32 flags[4];
    int n = 0;
    for (int bg = 0; bg < 4; bg++)
        if (present & (1u << bg)) {
            layers[n] = bgLineBuffers[bg];
            flags[n++] = 1u << bg;
        }
    switch (n) {
    case 0:
        // Behind a backdrop front lies the backdrop again: the search never leaves it out.
        for (int x = 0; x < 240; x++)
            out[x] = backdrop & keep;
        if constexpr (Back)
            for (int x = 0; x < 240; x++)
                backLine[x] = backdrop;
        break;
    case 1: mergeBackgrounds<Back, Masked, 1>(layers, flags, backdrop, out, keep); break;
    case 2: mergeBackgrounds<Back, Masked, 2>(layers, flags, backdrop, out, keep); break;
    case 3: mergeBackgrounds<Back, Masked, 3>(layers, flags, backdrop, out, keep); break;
    default: mergeBackgrounds<Back, Masked, 4>(layers, flags, backdrop, out, keep); break;
    }
}

struct EffectTargets {
    u32 first, second, eva, evb, evy;
};

// The colour effects over the composed front and back lines. Every pixel computes the
// effect's colour and selects it by masks, so that the loop carries no branch and
// vectorises: semi-transparent sprites blend with a second target behind them in every
// variant, whatever the effect field and the window's effect bit say, and otherwise take
// a brightness effect when they are a first target; other first-target pixels take the
// effect where the window allows effects.
template <Variant V, u32 Effect> void applyEffects(const EffectTargets& t) {
    for (int x = 0; x < 240; x++) {
        const u32 front = frontLine[x];
        const u32 back = backLine[x];
        const u32 flag = layerOf(front);
        const u32 semi = 0u - u32(flag == kLayerObj && (front & kSemiTransparentBit));
        const u32 second = 0u - u32((t.second & layerOf(back)) != 0);
        u32 blend = semi & second;
        u32 light = 0;
        if constexpr (Effect >= 2) light = semi & ~second & (0u - u32((t.first & kLayerObj) != 0));
        if constexpr (V != kPlain) {
            u32 first = ~semi & (0u - u32((t.first & flag) != 0));
            if constexpr (V == kWindows) first &= 0u - u32((windowLineMask[x] & 0x20) != 0);
            if constexpr (Effect == 1) blend |= first & second;
            if constexpr (Effect >= 2) light |= first;
        }
        u32 color = front & ~kLayerTagMask;
        color = selectBits(blend, gbaBlendAlpha(front, back, t.eva, t.evb), color);
        if constexpr (Effect == 2) color = selectBits(light, gbaBrighten(front, t.evy), color);
        if constexpr (Effect == 3) color = selectBits(light, gbaDarken(front, t.evy), color);
        lineMixBuffer[x] = color;
    }
}

// shown: the layers the line may show (all but those a window hides everywhere).
template <u32 Bgs, Variant V> void composeLine(u32 shown) {
    constexpr bool masked = V == kWindows;
    const u32 backdrop = readLe16(pramBuffer) | kBackdropKey | kLayerBackdrop << kLayerTagShift;
    const u32 effect = (BLDMOD >> 6) & 3;
    const u32 firstTarget = BLDMOD & 0x3F;
    const u32 secondTarget = (BLDMOD >> 8) & 0x3F;
    const u32 eva = blendCoefficients[COLEV & 0x1F];
    const u32 evb = blendCoefficients[(COLEV >> 8) & 0x1F];
    const u32 evy = blendCoefficients[COLEY & 0x1F];
    // Only alpha blending of a first target needs the pixel behind a non-sprite front.
    const bool back = V != kPlain && effect == 1 && firstTarget;
    const bool objects = objLineDrawn && (shown & kLayerObj);
    // Without sprites or effects the backgrounds' front is the composed line.
    const bool direct = !objects && (V == kPlain || !firstTarget || effect == 0);
    if (back)
        composeBackgrounds<Bgs, true, masked>(backdrop, shown, frontLine, ~0u);
    else if (direct)
        composeBackgrounds<Bgs, false, masked>(backdrop, shown, lineMixBuffer, ~kLayerTagMask);
    else
        composeBackgrounds<Bgs, false, masked>(backdrop, shown, frontLine, ~0u);
    if (direct) return;
    if (objects) {
        if (back)
            mergeFrontAndBack<masked>(objLineBuffer, kLayerObj);
        else
            mergeObjOverBackgrounds<masked>();
    }
    const EffectTargets t{firstTarget, secondTarget, eva, evb, evy};
    switch (effect) {
    case 0: applyEffects<V, 0>(t); break;
    case 1: applyEffects<V, 1>(t); break;
    case 2: applyEffects<V, 2>(t); break;
    default: applyEffects<V, 3>(t); break;
    }
}

// Whether every window region the line VCOUNT may show agrees with the outside region on
// the bits of relevant (the layers holding pixels and the effects bit where an effect
// applies): then the windows change no pixel and the line is composed as without them,
// showing the layers of region.
bool uniformWindowRegion(u32 relevant, u32& region) {
    const u32 outside = WINOUT & 0x3F;
    u32 differ = 0;
    if ((activeLayers & 0x9000) == 0x9000 && objWindowSpritesOnLine)
        differ |= ((WINOUT >> 8) & 0x3F) ^ outside;
    if ((activeLayers & 0x2000) && gbaWindowCoversLine(WIN0V, VCOUNT))
        differ |= (WININ & 0x3F) ^ outside;
    if ((activeLayers & 0x4000) && gbaWindowCoversLine(WIN1V, VCOUNT))
        differ |= ((WININ >> 8) & 0x3F) ^ outside;
    region = outside;
    return !(differ & relevant);
}

template <int Mode> void drawBackgrounds() {
    const int changed2 = int(VCOUNT) < lastRenderedLine ? 3 : bg2RefChanged;
    if constexpr (Mode <= 1) {
        constexpr int textCount = Mode == 0 ? 4 : 2;
        for (int bg = 0; bg < textCount; bg++)
            if (activeLayers & (0x100 << bg)) {
                const bool opaque = gbaDrawTextBackground(*kBgControl[bg], *kBgHofs[bg],
                                                          *kBgVofs[bg], bgLineBuffers[bg]);
                bgLineOpaque = u8(opaque ? bgLineOpaque | 1 << bg : bgLineOpaque & ~(1 << bg));
            }
    }
    if constexpr (Mode == 0) return;
    if constexpr (Mode == 1 || Mode == 2) {
        if (activeLayers & 0x400) {
            gbaDrawAffineBg2(changed2, bgLineBuffers[2]);
            bgLineOpaque |= 4;
        }
    }
    if constexpr (Mode == 2) {
        if (activeLayers & 0x800) {
            const int changed3 = int(VCOUNT) < lastRenderedLine ? 3 : bg3RefChanged;
            gbaDrawAffineBackground(BG3CNT, BG3X_L, BG3X_H, BG3Y_L, BG3Y_H, BG3PA, BG3PB, BG3PC,
                                    BG3PD, bg3CurrentX, bg3CurrentY, changed3, bgLineBuffers[3]);
            bgLineOpaque |= 8;
        }
    }
    if (!(activeLayers & 0x400)) return;
    bgLineOpaque |= 4;
    if constexpr (Mode == 3) gbaDrawMode3Bitmap(changed2);
    if constexpr (Mode == 4) gbaDrawMode4Bitmap(changed2);
    if constexpr (Mode == 5) gbaDrawMode5Bitmap(changed2);
}

template <int Mode, Variant V> void renderLine() {
    if (DISPCNT & 0x80) {
        // Forced blank: a white line; the affine points stand still.
        for (u32& px : lineMixBuffer)
            px = 0x7FFF;
        if constexpr (Mode >= 1) lastRenderedLine = VCOUNT;
        return;
    }
    drawBackgrounds<Mode>();
    gbaDrawSprites();
    constexpr u32 bgs = modeBackgrounds(Mode);
    if constexpr (V == kWindows) {
        u32 region;
        const u32 effect = (BLDMOD >> 6) & 3;
        const bool effectsApply = effect != 0 && (BLDMOD & 0x3F);
        const u32 relevant = (bgs & bgLineOpaque) | (objLineDrawn ? kLayerObj : 0) |
                             (effectsApply ? kLayerEffects : 0);
        if (uniformWindowRegion(relevant, region)) {
            if (effectsApply && (region & kLayerEffects))
                composeLine<bgs, kEffects>(region);
            else
                composeLine<bgs, kPlain>(region);
        } else {
            gbaDrawObjWindow();
            gbaBuildWindowLineMask(windowLineMask);
            composeLine<bgs, kWindows>(0x3F);
        }
    } else {
        composeLine<bgs, V>(0x3F);
    }
    if constexpr (Mode >= 1) {
        bg2RefChanged = 0;
        if constexpr (Mode == 2) bg3RefChanged = 0;
        lastRenderedLine = VCOUNT;
    }
}

constexpr LineRenderer kRenderers[6][3] = {
    {gbaRenderMode0Plain, gbaRenderMode0Effects, gbaRenderMode0Windows},
    {gbaRenderMode1Plain, gbaRenderMode1Effects, gbaRenderMode1Windows},
    {gbaRenderMode2Plain, gbaRenderMode2Effects, gbaRenderMode2Windows},
    {gbaRenderMode3Plain, gbaRenderMode3Effects, gbaRenderMode3Windows},
    {gbaRenderMode4Plain, gbaRenderMode4Effects, gbaRenderMode4Windows},
    {gbaRenderMode5Plain, gbaRenderMode5Effects, gbaRenderMode5Windows},
};

// Stores through memcpy: screenBuffer is a byte block read in several pixel widths.
inline void store16(u8* at, u16 v) {
    std::memcpy(at, &v, 2);
}
inline void store32(u8* at, u32 v) {
    std::memcpy(at, &v, 4);
}

} // namespace

void gbaRenderMode0Plain() {
    renderLine<0, kPlain>();
}
void gbaRenderMode0Effects() {
    renderLine<0, kEffects>();
}
void gbaRenderMode0Windows() {
    renderLine<0, kWindows>();
}
void gbaRenderMode1Plain() {
    renderLine<1, kPlain>();
}
void gbaRenderMode1Effects() {
    renderLine<1, kEffects>();
}
void gbaRenderMode1Windows() {
    renderLine<1, kWindows>();
}
void gbaRenderMode2Plain() {
    renderLine<2, kPlain>();
}
void gbaRenderMode2Effects() {
    renderLine<2, kEffects>();
}
void gbaRenderMode2Windows() {
    renderLine<2, kWindows>();
}
void gbaRenderMode3Plain() {
    renderLine<3, kPlain>();
}
void gbaRenderMode3Effects() {
    renderLine<3, kEffects>();
}
void gbaRenderMode3Windows() {
    renderLine<3, kWindows>();
}
void gbaRenderMode4Plain() {
    renderLine<4, kPlain>();
}
void gbaRenderMode4Effects() {
    renderLine<4, kEffects>();
}
void gbaRenderMode4Windows() {
    renderLine<4, kWindows>();
}
void gbaRenderMode5Plain() {
    renderLine<5, kPlain>();
}
void gbaRenderMode5Effects() {
    renderLine<5, kEffects>();
}
void gbaRenderMode5Windows() {
    renderLine<5, kWindows>();
}

void gbaResetVideoState() {
    gbaForgetKeptLines();
    lastRenderedLine = 0;
    bg2CurrentX = bg2CurrentY = 0;
    bg3CurrentX = bg3CurrentY = 0;
    for (int x = 0; x < 240; x++) {
        lineMixBuffer[x] = 0;
        objLineBuffer[x] = kTransparentPixel;
        objWindowLineBuffer[x] = kTransparentPixel;
    }
    objLineDrawn = false;
    for (int& budget : spriteBudgetLeft)
        budget = 0;
}

void gbaSelectLineRenderer() {
    const int mode = DISPCNT & 7;
    if (mode > 5) return;
    const bool objWindow = activeLayers & 0x8000;
    Variant v;
    if (disableSfx || !(blendEffectsActive || windowsActive || objWindow))
        v = kPlain;
    else if (!windowsActive && !objWindow)
        v = kEffects;
    else
        v = kWindows;
    gbaLineRenderer = kRenderers[mode][v];
}

namespace {

// Writes line y of screenBuffer from the machine colour of each pixel, color(x).
// Writes line y of screenBuffer in the screen's format: pixel x is at16(x) at 16 bits and
// at32(x) at 24 and 32, each already a value of that format. Separate keeps each store
// apart: for rows made from a table of palette colours, stores the compiler combines into
// vector ones make the table reads cost more.
template <bool Separate, typename At16, typename At32>
inline void writeScreenLine(u32 y, At16 at16, At32 at32) {
    auto put16 = [](u8* at, u32 v) {
        store16(at, u16(v));
        if constexpr (Separate) asm volatile("" ::: "memory");
    };
    auto put32 = [](u8* at, u32 v) {
        store32(at, v);
        if constexpr (Separate) asm volatile("" ::: "memory");
    };
    switch (screenBitsPerPixel) {
    case 16: {
        u8* row = screenBuffer + (y + 1) * 242 * 2;
        for (int x = 0; x < 240; x += 8) {
            put16(row + x * 2, at16(x));
            put16(row + x * 2 + 2, at16(x + 1));
            put16(row + x * 2 + 4, at16(x + 2));
            put16(row + x * 2 + 6, at16(x + 3));
            put16(row + x * 2 + 8, at16(x + 4));
            put16(row + x * 2 + 10, at16(x + 5));
            put16(row + x * 2 + 12, at16(x + 6));
            put16(row + x * 2 + 14, at16(x + 7));
        }
        store16(row + 240 * 2, 0);
        break;
    }
    case 24: {
        // One 4-byte store per pixel at 3-byte steps; the next store overwrites the extra
        // byte, and the last one of line 159 lands in the block's spare room.
        u8* row = screenBuffer + y * 720;
        for (int x = 0; x < 240; x += 8) {
            put32(row + x * 3, at32(x));
            put32(row + x * 3 + 3, at32(x + 1));
            put32(row + x * 3 + 6, at32(x + 2));
            put32(row + x * 3 + 9, at32(x + 3));
            put32(row + x * 3 + 12, at32(x + 4));
            put32(row + x * 3 + 15, at32(x + 5));
            put32(row + x * 3 + 18, at32(x + 6));
            put32(row + x * 3 + 21, at32(x + 7));
        }
        break;
    }
    case 32: {
        u8* row = screenBuffer + (y + 1) * 241 * 4;
        for (int x = 0; x < 240; x += 8) {
            put32(row + x * 4, at32(x));
            put32(row + x * 4 + 4, at32(x + 1));
            put32(row + x * 4 + 8, at32(x + 2));
            put32(row + x * 4 + 12, at32(x + 3));
            put32(row + x * 4 + 16, at32(x + 4));
            put32(row + x * 4 + 20, at32(x + 5));
            put32(row + x * 4 + 24, at32(x + 6));
            put32(row + x * 4 + 28, at32(x + 7));
        }
        break;
    }
    default: break;
    }
}

// Line y from a 15-bit colour per pixel.
template <typename Color> inline void copyLine(u32 y, Color color) {
    writeScreenLine<false>(
        y, [color](int x) { return u32(colorLookup16[color(x)]); },
        [color](int x) { return colorLookup32[color(x)]; });
}

} // namespace

void gbaCopyLineToScreen() {
    const u32 y = VCOUNT;
    if (y >= u32(kGbaScreenHeight) || !screenBuffer) return;
    copyLine(y, [](int x) { return lineMixBuffer[x] & 0xFFFF; });
}

namespace {

// Most frames redraw most lines exactly as the frame before: each line is kept with
// everything its drawing reads (the registers, the running state it starts from, a
// generation of palette and video memory, and the attributes of the sprites that may
// change it) and taken back while all of it is unchanged.
constexpr int kKeyWords = 32;
struct KeptLine {
    bool valid;
    // pixels holds palette indices (see kPaletteIndices), the entries alone, rather than colours.
    bool indexed;
    u32 key[kKeyWords];
    // The running state the drawing left behind, and whether the drawing left all of it
    // but opaque as it found it (as the text renderers do): a line taken back, whose key
    // holds that state, then finds it in place.
    int bg2X, bg2Y, bg3X, bg3Y, lastLine;
    u8 bg2Changed, bg3Changed, opaque;
    bool stateKept;
    // What the drawing may have read of video RAM: all of it (vramAll), or the 1 KB blocks
    // of tiles in tileBlocks (bit b: block b below 0x10000) and of each of those the 32-byte
    // units in tileUnits[b], the 64-byte map rows in mapRows and, with spriteVram, the
    // sprite tiles from 0x10000 on.
    bool vramAll, spriteVram;
    u8 mapRowCount;
    u16 mapRows[kMaxTextMapRows];
    u64 tileBlocks;
    u32 tileUnits[64];
    // Of an indexed line: whether paletteEntries is known, and then the palette entries its
    // pixels show (bit e % 64 of word e / 64), found at its first palette change.
    bool entriesKnown;
    u64 paletteEntries[kPramSize / 128];
    u32 pixels[240];
    // The rowSpan bytes gbaCopyLineToScreen wrote for the line, in the format of rowBits
    // and rowLookup (rowBits 0: none kept).
    int rowBits;
    u32 rowLookup;
    u32 rowSpan;
    u8 row[241 * 4];
    // The sprite words, as many as key[31] says, found at the sprite copy spriteCopy (0:
    // sprites off).
    u32 spriteCopy;
    u16 sprites[kMaxSpriteSignature];
};
KeptLine keptLines[kGbaScreenHeight]; // not saved: forgotten at loads and resets

// The memories as the last compare found them; each generation counts the changes found,
// so that a line drawn at the same generations saw the same bytes.
// No drawing reads video RAM from 0x18000 on (sprite tiles end there), so the compares stop
// there.
constexpr u32 kDrawnVramSize = 0x18000;
u8 vramKept[kDrawnVramSize]; // not saved: as keptLines
u8 pramKept[kPramSize];      // not saved: as keptLines
bool memoriesKept = false;   // not saved: as keptLines
u32 vramGeneration = 0;      // not saved: as keptLines
u32 pramGeneration = 0;      // not saved: as keptLines
// Each palette entry with the pramGeneration at which a compare last found it changed: a
// line coloured at generation g whose entries all changed at g or before shows the same
// colours now.
u32 paletteEntryChangedAt[kPramSize / 2]; // not saved: as keptLines
// The same for video RAM: each 1 KB block below 0x10000, any block from there on, each
// 64-byte row (for the maps) and each 32-byte unit below 0x10000 (for the tiles).
constexpr u32 kLowVramBlocks = 64;
constexpr u32 kVramRowBytes = 64;
constexpr u32 kVramUnitBytes = 32;
u32 vramUnitChangedAt[kLowVramBlocks * 1024 / kVramUnitBytes]; // not saved: as keptLines
u32 vramBlockChangedAt[kLowVramBlocks];                        // not saved: as keptLines
u32 spriteVramChangedAt = 0;                                   // not saved: as keptLines
u32 vramRowChangedAt[kDrawnVramSize / kVramRowBytes];          // not saved: as keptLines

// Copies the 1 KB block at of video RAM found changed, and dates it and its changed rows
// and units with the generation the compare moves to. Apart: changes are rare.
[[gnu::noinline]] void keepChangedVramBlock(u32 at) {
    const u32 generation = vramGeneration + 1;
    for (u32 i = 0; i < 1024 / kVramUnitBytes; i++) {
        const u32 unit = at + i * kVramUnitBytes;
        if (std::memcmp(vramKept + unit, vramBuffer + unit, kVramUnitBytes) == 0) continue;
        vramRowChangedAt[unit / kVramRowBytes] = generation;
        if (unit < kLowVramBlocks * 1024) vramUnitChangedAt[unit / kVramUnitBytes] = generation;
    }
    std::memcpy(vramKept + at, vramBuffer + at, 1024);
    if (at / 1024 < kLowVramBlocks)
        vramBlockChangedAt[at / 1024] = generation;
    else
        spriteVramChangedAt = generation;
}
// The line's sprite words (gbaLineSpriteSignature) of the line being drawn.
u16 lineSpriteWords[kMaxSpriteSignature]; // not saved: per-line scratch

// Compares video RAM with its copy and keeps only the 1 KB blocks that differ: writes
// touch a few blocks, and the whole of video RAM is rarely rewritten. Each compare of the
// rest stops at the next difference, so the walk stays linear.
bool refreshKeptVram() {
    constexpr u32 kBlock = 1024;
    constexpr u32 size = kDrawnVramSize;
    bool changed = false;
    for (u32 at = 0; at < size && std::memcmp(vramKept + at, vramBuffer + at, size - at) != 0;
         at += kBlock) {
        while (std::memcmp(vramKept + at, vramBuffer + at, kBlock) == 0)
            at += kBlock;
        keepChangedVramBlock(at);
        changed = true;
    }
    return changed;
}

// The same over the 1 KB blocks of video RAM marked in vramBlocksWritten.
bool refreshMarkedVramBlocks() {
    constexpr u32 kBlock = 1024;
    bool changed = false;
    for (u32 word = 0; word < 3; word++)
        for (u32 bits = vramBlocksWritten[word]; bits; bits &= bits - 1) {
            const u32 at = (word * 32 + u32(std::countr_zero(bits))) * kBlock;
            if (std::memcmp(vramKept + at, vramBuffer + at, kBlock) == 0) continue;
            keepChangedVramBlock(at);
            changed = true;
        }
    return changed;
}

// The palette compare, which also dates the entries that changed.
void refreshKeptPalette() {
    if (std::memcmp(pramKept, pramBuffer, kPramSize) == 0) return;
    pramGeneration++;
    // Four entries at a time: a change touches a few.
    for (u32 at = 0; at < kPramSize; at += 8) {
        u64 kept, now;
        std::memcpy(&kept, pramKept + at, 8);
        std::memcpy(&now, pramBuffer + at, 8);
        if (kept == now) continue;
        for (u32 i = 0; i < 4; i++)
            if (u16((kept ^ now) >> (i * 16))) paletteEntryChangedAt[at / 2 + i] = pramGeneration;
    }
    std::memcpy(pramKept, pramBuffer, kPramSize);
}

// Returns the memories that may have changed since the line before.
u8 checkVideoMemories(u32 line) {
    if (!memoriesKept) {
        std::memcpy(vramKept, vramBuffer, kDrawnVramSize);
        std::memcpy(pramKept, pramBuffer, kPramSize);
        memoriesKept = true;
        videoMemoryWritten = 0;
        vramBlocksWritten[0] = vramBlocksWritten[1] = vramBlocksWritten[2] = 0;
        vramGeneration++;
        pramGeneration++;
        return kAllVideoMemoryWritten;
    }
    const u8 marked = line == 0 ? kAllVideoMemoryWritten : videoMemoryWritten;
    videoMemoryWritten = 0;
    if (marked & kVramWritten) {
        if (refreshKeptVram()) vramGeneration++;
    } else if ((marked & kVramBlocksWritten) && refreshMarkedVramBlocks()) {
        vramGeneration++;
    }
    if (marked & (kVramWritten | kVramBlocksWritten))
        vramBlocksWritten[0] = vramBlocksWritten[1] = vramBlocksWritten[2] = 0;
    if (marked & kPramWritten) refreshKeptPalette();
    return marked;
}

// The key words of the video RAM and palette generations.
constexpr int kVramKeyWord = 29;
constexpr int kPaletteKeyWord = 30;

enum class KeyMatch { kSame, kPaletteOnly, kDiffers };

// Without a call, and vectorised: the compare runs on every line. The video RAM
// generation is left to lineVramUnchanged.
inline KeyMatch compareKeys(const u32* a, const u32* b) {
    u32 differ = 0;
    for (int i = 0; i < kKeyWords; i++)
        differ |= (a[i] ^ b[i]) & (i == kPaletteKeyWord || i == kVramKeyWord ? 0 : ~0u);
    if (differ) return KeyMatch::kDiffers;
    return a[kPaletteKeyWord] == b[kPaletteKeyWord] ? KeyMatch::kSame : KeyMatch::kPaletteOnly;
}

// A palette whose entry i holds i: a line drawn over it holds, in each colour field, the
// palette entry the pixel shows, where the colour of every pixel is one entry's (no
// blending, no bitmap colours, no forced blank). Such a line is kept so, and a line
// whose only change is the palette is coloured again from it instead of being redrawn.
struct PaletteIndices {
    u8 bytes[kPramSize];
};
constexpr PaletteIndices makePaletteIndices() {
    PaletteIndices p{};
    for (u32 i = 0; i < kPramSize / 2; i++) {
        p.bytes[i * 2] = u8(i);
        p.bytes[i * 2 + 1] = u8(i >> 8);
    }
    return p;
}
constinit PaletteIndices kPaletteIndices = makePaletteIndices(); // not saved: constant

// Whether the line about to be drawn takes its colours from single palette entries: in
// the palette modes, the plain renderers blend only semi-transparent sprites, and the
// window renderers nothing else while the effect field is off.
bool lineColorsFromPalette() {
    if ((DISPCNT & 0x80) || gbaLineHasSemiTransparentSprite()) return false;
    const LineRenderer r = gbaLineRenderer;
    if (r == gbaRenderMode0Plain || r == gbaRenderMode1Plain || r == gbaRenderMode2Plain ||
        r == gbaRenderMode4Plain)
        return true;
    const bool windows = r == gbaRenderMode0Windows || r == gbaRenderMode1Windows ||
                         r == gbaRenderMode2Windows || r == gbaRenderMode4Windows;
    return windows && !(BLDMOD & 0xC0);
}

// A line without sprites has one word, or three with the sprites on: those without a call.
inline bool sameSpriteWords(const u16* a, const u16* b, u32 n) {
    if (n > 3) return std::memcmp(a, b, n * sizeof(u16)) == 0;
    u32 differ = 0;
    for (u32 i = 0; i < n; i++)
        differ |= u32(a[i] ^ b[i]);
    return differ == 0;
}

// Stores v at a byte offset of the key: a load and a store each, where packing two
// registers into a word takes five.
template <typename T> inline void putKey(u32* k, u32 at, T v) {
    std::memcpy(reinterpret_cast<u8*>(k) + at, &v, sizeof v);
}

// The words of the video registers, which only their writers change: remade when one was
// written, on each frame's first line (for writers that do not report) and after a change of
// renderer, which decides whether the rotation and scaling registers count.
void buildRegisterKey(u32* k, LineRenderer r) {
    putKey(k, 8, DISPCNT);
    putKey(k, 12, BG0CNT);
    putKey(k, 14, BG1CNT);
    putKey(k, 16, BG2CNT);
    putKey(k, 18, BG3CNT);
    putKey(k, 20, BG0HOFS);
    putKey(k, 22, BG0VOFS);
    putKey(k, 24, BG1HOFS);
    putKey(k, 26, BG1VOFS);
    putKey(k, 28, BG2HOFS);
    putKey(k, 30, BG2VOFS);
    putKey(k, 32, BG3HOFS);
    putKey(k, 34, BG3VOFS);
    // The text renderers read no rotation or scaling register; the renderer in the key
    // tells them apart.
    if (r == gbaRenderMode0Plain || r == gbaRenderMode0Effects || r == gbaRenderMode0Windows) {
        for (int i = 9; i <= 16; i++)
            k[i] = 0;
    } else {
        const u16 affine[16] = {BG2PA, BG2PB, BG2PC, BG2PD, BG2X_L, BG2X_H, BG2Y_L, BG2Y_H,
                                BG3PA, BG3PB, BG3PC, BG3PD, BG3X_L, BG3X_H, BG3Y_L, BG3Y_H};
        std::memcpy(k + 9, affine, sizeof affine);
    }
    putKey(k, 68, WIN0H);
    putKey(k, 70, WIN1H);
    putKey(k, 72, WIN0V);
    putKey(k, 74, WIN1V);
    putKey(k, 76, WININ);
    putKey(k, 78, WINOUT);
    putKey(k, 80, MOSAIC);
    putKey(k, 82, BLDMOD);
    putKey(k, 84, COLEV);
    putKey(k, 86, COLEY);
    k[23] = 0;
}

// The key of the line y, all but the sprite words' count, key[31]; k holds the key of the
// line drawn before.
void buildLineKey(u32* k, u32 y) {
    static_assert(sizeof(LineRenderer) <= 8);
    const LineRenderer r = gbaLineRenderer;
    LineRenderer before;
    std::memcpy(&before, k, sizeof before);
    if (videoRegistersWritten || y == 0 || r != before) {
        videoRegistersWritten = 0;
        k[0] = k[1] = 0;
        std::memcpy(k, &r, sizeof r);
        buildRegisterKey(k, r);
    }
    putKey(k, 10, activeLayers);
    putKey(k, 88, u8(windowsActive));
    putKey(k, 89, u8(blendEffectsActive));
    putKey(k, 90, u8(disableSfx));
    putKey(k, 91, u8(bgLineOpaque));
    putKey(k, 92, u8(bg2RefChanged));
    putKey(k, 93, u8(bg3RefChanged));
    k[24] = u32(lastRenderedLine);
    k[25] = u32(bg2CurrentX);
    k[26] = u32(bg2CurrentY);
    k[27] = u32(bg3CurrentX);
    k[28] = u32(bg3CurrentY);
    k[kVramKeyWord] = vramGeneration;
    k[kPaletteKeyWord] = pramGeneration;
}

// The key of the line being drawn, kept from line to line for buildLineKey.
u32 lineKey[kKeyWords]; // not saved: remade at each frame's first line

// Finds the line's sprite words into lineSpriteWords; returns their count and, in foundAt,
// the sprite copy they were found at.
u32 findSpriteWords(bool oamWritten, u32& foundAt) {
    const u32 n = u32(gbaLineSpriteSignature(lineSpriteWords, oamWritten));
    foundAt = (activeLayers & 0x1000) ? gbaCurrentSpriteCopy(false) : 0;
    return n;
}

} // namespace

namespace {

// Where gbaCopyLineToScreen writes line y and how many bytes: at 16 bits the border pixel
// after the line, at 24 bits the spare byte of the last 4-byte store.
u32 screenRowSpan(u32 y, u8*& row) {
    switch (screenBitsPerPixel) {
    case 16: row = screenBuffer + (y + 1) * 242 * 2; return 241 * 2;
    case 24: row = screenBuffer + y * 720; return 721;
    case 32: row = screenBuffer + (y + 1) * 241 * 4; return 240 * 4;
    default: return 0;
    }
}

// The screen value of each palette entry, for the lines kept as palette indices: made once
// per palette generation and colour lookup, so that colouring a line looks up once a pixel.
u32 paletteColours[kPramSize / 2]; // not saved: remade after every load
bool paletteColoursValid = false;  // not saved: as paletteColours
u32 paletteColoursPram = 0;        // not saved: the pramGeneration they were made at
u32 paletteColoursLookup = 0;      // not saved: the colorLookupGeneration
int paletteColoursBits = 0;        // not saved: the screenBitsPerPixel

const u32* screenPaletteColours() {
    if (!paletteColoursValid || paletteColoursPram != pramGeneration ||
        paletteColoursLookup != colorLookupGeneration || paletteColoursBits != screenBitsPerPixel) {
        const u8* palette = pramBuffer;
        if (screenBitsPerPixel == 16)
            for (u32 i = 0; i < kPramSize / 2; i++)
                paletteColours[i] = colorLookup16[readLe16(palette + i * 2)];
        else
            for (u32 i = 0; i < kPramSize / 2; i++)
                paletteColours[i] = colorLookup32[readLe16(palette + i * 2)];
        paletteColoursValid = true;
        paletteColoursPram = pramGeneration;
        paletteColoursLookup = colorLookupGeneration;
        paletteColoursBits = screenBitsPerPixel;
    }
    return paletteColours;
}

// Writes line y of screenBuffer from palette indices, as copyLine does from their colours.
void copyIndexedLine(u32 y, const u32* __restrict indices, const u32* __restrict colours) {
    auto value = [indices, colours](int x) { return colours[indices[x]]; };
    writeScreenLine<true>(y, value, value);
}

// The row made from the line's pixels, and kept; apart, so that the copy of a kept row
// saves no registers it does not use. A line taken back restores lineMixBuffer only here.
[[gnu::noinline]] void makeKeptRow(KeptLine& kept, bool takenBack, u8* row, u32 span) {
    if (kept.indexed) {
        if (screenBuffer) copyIndexedLine(VCOUNT, kept.pixels, screenPaletteColours());
    } else {
        if (takenBack) std::memcpy(lineMixBuffer, kept.pixels, sizeof lineMixBuffer);
        gbaCopyLineToScreen();
    }
    kept.rowBits = 0;
    if (!span) return;
    std::memcpy(kept.row, row, span);
    kept.rowBits = screenBitsPerPixel;
    kept.rowLookup = colorLookupGeneration;
    kept.rowSpan = span;
}

// The line to screenBuffer: the kept row where it holds the same pixels in the same format.
void copyLineKeepingRow(KeptLine& kept, bool takenBack) {
    u8* row = nullptr;
    const u32 span = screenBuffer ? screenRowSpan(VCOUNT, row) : 0;
    if (span && takenBack && kept.rowBits == screenBitsPerPixel &&
        kept.rowLookup == colorLookupGeneration) {
        // The span kept, the same as span, leaves the copy to the library's widest one
        // rather than an inline string move.
        std::memcpy(row, kept.row, kept.rowSpan);
        return;
    }
    makeKeptRow(kept, takenBack, row, span);
}

// Whether every palette entry an indexed line shows is as it was when the line was last
// coloured (at the generation in its key).
bool lineColoursUnchanged(KeptLine& kept) {
    u64* entries = kept.paletteEntries;
    if (!kept.entriesKnown) {
        for (int w = 0; w < int(kPramSize / 128); w++)
            entries[w] = 0;
        // Neighbours mostly show the same entry.
        u32 last = ~0u;
        for (int x = 0; x < 240; x++) {
            const u32 e = kept.pixels[x];
            if (e == last) continue;
            last = e;
            entries[e >> 6] |= u64(1) << (e & 63);
        }
        kept.entriesKnown = true;
    }
    const u32 colouredAt = kept.key[kPaletteKeyWord];
    for (int w = 0; w < int(kPramSize / 128); w++)
        for (u64 bits = entries[w]; bits; bits &= bits - 1)
            if (paletteEntryChangedAt[w * 64 + std::countr_zero(bits)] > colouredAt) return false;
    return true;
}

// Whether every block of video RAM the line may have read is as it was at the generation in
// its key.
bool lineVramUnchanged(const KeptLine& kept, u32 generation) {
    const u32 drawnAt = kept.key[kVramKeyWord];
    if (drawnAt == generation) return true;
    if (kept.vramAll || (kept.spriteVram && spriteVramChangedAt > drawnAt)) return false;
    for (u32 i = 0; i < kept.mapRowCount; i++)
        if (vramRowChangedAt[kept.mapRows[i]] > drawnAt) return false;
    for (u64 bits = kept.tileBlocks; bits; bits &= bits - 1) {
        const u32 block = u32(std::countr_zero(bits));
        if (vramBlockChangedAt[block] <= drawnAt) continue;
        for (u32 units = kept.tileUnits[block]; units; units &= units - 1)
            if (vramUnitChangedAt[block * 32 + u32(std::countr_zero(units))] > drawnAt)
                return false;
    }
    return true;
}

// Whether the renderer is one of mode 0's, whose video RAM reads are those of the text
// lines and the sprites.
bool textRenderer(LineRenderer r) {
    return r == gbaRenderMode0Plain || r == gbaRenderMode0Effects || r == gbaRenderMode0Windows;
}

} // namespace

void gbaForgetKeptLines() {
    for (KeptLine& line : keptLines)
        line.valid = false;
    memoriesKept = false;
    paletteColoursValid = false;
    videoRegistersWritten = 1;
}

void gbaDrawLineToScreen() {
    const u32 y = VCOUNT;
    if (y >= u32(kGbaScreenHeight)) {
        gbaLineRenderer();
        gbaCopyLineToScreen();
        return;
    }
    const u8 marked = checkVideoMemories(y);
    const bool oamWritten = marked & kOamWritten;
    u32* const key = lineKey;
    buildLineKey(key, y);
    KeptLine& kept = keptLines[y];
    // Sprite words found at the copy that still stands for the memory are the line's words:
    // they are neither found nor compared again.
    const u32 copy = (activeLayers & 0x1000) ? gbaCurrentSpriteCopy(oamWritten) : 0;
    const bool spritesKept = copy != 0 && kept.valid && kept.spriteCopy == copy;
    u32 foundAt = copy;
    key[31] = spritesKept ? kept.key[31] : findSpriteWords(oamWritten, foundAt);
    const KeyMatch match = kept.valid ? compareKeys(key, kept.key) : KeyMatch::kDiffers;
    if (match != KeyMatch::kDiffers && (match == KeyMatch::kSame || kept.indexed) &&
        (spritesKept || sameSpriteWords(lineSpriteWords, kept.sprites, key[31])) &&
        lineVramUnchanged(kept, key[kVramKeyWord])) {
        kept.key[kVramKeyWord] = key[kVramKeyWord];
        kept.spriteCopy = foundAt;
        if (!kept.stateKept) {
            bg2CurrentX = kept.bg2X;
            bg2CurrentY = kept.bg2Y;
            bg3CurrentX = kept.bg3X;
            bg3CurrentY = kept.bg3Y;
            lastRenderedLine = kept.lastLine;
            bg2RefChanged = kept.bg2Changed;
            bg3RefChanged = kept.bg3Changed;
        }
        bgLineOpaque = kept.opaque;
        if (match == KeyMatch::kSame) {
            keptLinesTaken++;
            copyLineKeepingRow(kept, true);
        } else if (lineColoursUnchanged(kept)) {
            // The palette changed only in entries the line does not show.
            keptLinesTaken++;
            kept.key[kPaletteKeyWord] = key[kPaletteKeyWord];
            copyLineKeepingRow(kept, true);
        } else {
            // The same palette entries in a changed palette: the drawing would be the same
            // but for the colours.
            keptLinesRecoloured++;
            kept.key[kPaletteKeyWord] = key[kPaletteKeyWord];
            copyLineKeepingRow(kept, false);
        }
        return;
    }
    if (spritesKept) key[31] = findSpriteWords(false, foundAt);
    kept.spriteCopy = foundAt;
    kept.indexed = lineColorsFromPalette();
    for (u64 bits = textTileBlocksRead; bits; bits &= bits - 1)
        textTileUnitsRead[std::countr_zero(bits)] = 0;
    textTileBlocksRead = 0;
    textMapRowsRead = 0;
    if (kept.indexed) {
        // The renderers read the palette through pramBuffer alone.
        u8* const palette = pramBuffer;
        pramBuffer = kPaletteIndices.bytes;
        gbaLineRenderer();
        pramBuffer = palette;
    } else {
        gbaLineRenderer();
    }
    std::memcpy(kept.key, key, sizeof lineKey);
    std::memcpy(kept.sprites, lineSpriteWords, key[31] * sizeof(u16));
    if (kept.indexed) {
        // Kept as bare entries: each colouring looks them up without a mask.
        for (int x = 0; x < 240; x++)
            kept.pixels[x] = lineMixBuffer[x] & 0x1FF;
    } else {
        std::memcpy(kept.pixels, lineMixBuffer, sizeof lineMixBuffer);
    }
    kept.bg2X = bg2CurrentX;
    kept.bg2Y = bg2CurrentY;
    kept.bg3X = bg3CurrentX;
    kept.bg3Y = bg3CurrentY;
    kept.lastLine = lastRenderedLine;
    kept.bg2Changed = bg2RefChanged;
    kept.bg3Changed = bg3RefChanged;
    kept.opaque = bgLineOpaque;
    kept.stateKept = u32(bg2CurrentX) == key[25] && u32(bg2CurrentY) == key[26] &&
                     u32(bg3CurrentX) == key[27] && u32(bg3CurrentY) == key[28] &&
                     u32(lastRenderedLine) == key[24] &&
                     bg2RefChanged == reinterpret_cast<const u8*>(key)[92] &&
                     bg3RefChanged == reinterpret_cast<const u8*>(key)[93];
    kept.vramAll = !textRenderer(gbaLineRenderer) || textMapRowsRead > kMaxTextMapRows;
    kept.spriteVram = activeLayers & 0x1000;
    kept.tileBlocks = textTileBlocksRead;
    for (u64 bits = textTileBlocksRead; bits; bits &= bits - 1)
        kept.tileUnits[std::countr_zero(bits)] = textTileUnitsRead[std::countr_zero(bits)];
    kept.mapRowCount = u8(kept.vramAll ? 0 : textMapRowsRead);
    std::memcpy(kept.mapRows, textMapRows, sizeof kept.mapRows);
    kept.entriesKnown = false;
    kept.valid = true;
    copyLineKeepingRow(kept, false);
}
