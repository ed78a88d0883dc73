// The renderers compose a layer at a time and leave out empty layer lines; they must draw
// what a pixel-by-pixel search over the layer lines they leave behind gives, in every
// mode, effect and window arrangement.

#include <gtest/gtest.h>

#include "gba/video_backgrounds.h"
#include "gba/video_sprites.h"
#include "gba/video_windows.h"
#include "video_test_support.h"

namespace {

const LineRenderer kPlainRenderers[6] = {
    gbaRenderMode0Plain, gbaRenderMode1Plain, gbaRenderMode2Plain,
    gbaRenderMode3Plain, gbaRenderMode4Plain, gbaRenderMode5Plain,
};
const LineRenderer kWindowRenderers[6] = {
    gbaRenderMode0Windows, gbaRenderMode1Windows, gbaRenderMode2Windows,
    gbaRenderMode3Windows, gbaRenderMode4Windows, gbaRenderMode5Windows,
};
constexpr u32 kModeBackgrounds[6] = {0xF, 0x7, 0xC, 0x4, 0x4, 0x4};

// The front pixel at x among the backdrop, the mode's backgrounds in order and, with
// withObj, the sprite line; a layer wins only with a strictly smaller depth key.
u32 search(int mode, int x, u32 enabled, u32 skip, bool withObj, u32& flag) {
    u32 best = readLe16(pramBuffer) | kBackdropKey;
    flag = kLayerBackdrop;
    auto consider = [&](u32 p, u32 f) {
        if ((skip & f) || !(enabled & f)) return;
        if ((p & 0xFF000000) < (best & 0xFF000000)) {
            best = p;
            flag = f;
        }
    };
    for (int bg = 0; bg < 4; bg++)
        if (kModeBackgrounds[mode] & (1u << bg)) consider(bgLineBuffers[bg][x], 1u << bg);
    if (withObj) consider(objLineBuffer[x], kLayerObj);
    return best;
}

// The colour of pixel x as the rules give it; effects and windows as the variant chosen.
u16 expectedPixel(int mode, int x, bool effects, const u8* mask) {
    const u32 enabled = mask[x];
    const u32 effect = (BLDMOD >> 6) & 3;
    const u32 first = BLDMOD & 0x3F;
    const u32 second = (BLDMOD >> 8) & 0x3F;
    const u32 eva = blendCoefficients[COLEV & 0x1F];
    const u32 evb = blendCoefficients[(COLEV >> 8) & 0x1F];
    const u32 evy = blendCoefficients[COLEY & 0x1F];
    u32 flag, behindFlag;
    const u32 front = search(mode, x, enabled, 0, true, flag);
    if (flag == kLayerObj && (front & kSemiTransparentBit)) {
        const u32 behind = search(mode, x, enabled, 0, false, behindFlag);
        if (second & behindFlag) return u16(gbaBlendAlpha(front, behind, eva, evb));
        if (effect == 2 && (first & kLayerObj)) return u16(gbaBrighten(front, evy));
        if (effect == 3 && (first & kLayerObj)) return u16(gbaDarken(front, evy));
        return u16(front);
    }
    if (!effects || !(enabled & 0x20) || !(first & flag)) return u16(front);
    if (effect == 1) {
        const u32 behind = search(mode, x, enabled, flag, true, behindFlag);
        return u16((second & behindFlag) ? gbaBlendAlpha(front, behind, eva, evb) : front);
    }
    if (effect == 2) return u16(gbaBrighten(front, evy));
    if (effect == 3) return u16(gbaDarken(front, evy));
    return u16(front);
}

class VideoCompose : public VideoTest {
protected:
    u32 seed = 1;
    u32 next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }

    // Random tiles with many empty rows, random maps, palettes and sprites; character
    // block 3 stays empty so that a background pointing there draws nothing.
    void randomScene() {
        for (u32 offset = 0; offset < 0xC000; offset += 2)
            vramHalf(offset, next() % 3 == 0 ? 0 : u16(next()));
        for (u32 offset = 0xC000; offset < 0x10000; offset += 2)
            vramHalf(offset, (offset & 0x1FF) < 0x100 ? 0 : u16(next()));
        for (u32 offset = 0x10000; offset < 0x18000; offset += 2)
            vramHalf(offset, next() % 2 ? 0 : u16(next()));
        for (int i = 0; i < 512; i++)
            palette(i, u16(next() & 0x7FFF));
        for (int s = 0; s < 128; s++) {
            const u32 r = next();
            if (r % 4 == 0) {
                sprite(s, 0x0200, 0, 0);
                continue;
            }
            // Regular sprites, normal, semi-transparent or OBJ window, 16 or 256 colours.
            const u16 a0 = u16((next() & 0xFF) | ((r >> 4) % 3) << 10 | ((r >> 6) % 2) << 13 |
                               ((r >> 8) % 3) << 14);
            const u16 a1 = u16((next() & 0x1FF) | ((r >> 10) % 2) << 12 | ((r >> 11) % 4) << 14);
            sprite(s, a0, a1, u16(next() & 0xFFFF));
        }
        for (int bg = 0; bg < 4; bg++) {
            io(0x08 + bg * 2, u16(next() & 0xFFBF)); // no mosaic
            io(0x10 + bg * 4, u16(next() & 0x1FF));
            io(0x12 + bg * 4, u16(next() & 0x1FF));
        }
        io(0x20, 0x100); // BG2 and BG3: identity, from (0, 0)
        io(0x26, 0x100);
        io(0x30, 0x100);
        io(0x36, 0x100);
        io(0x52, u16(next() & 0x1F1F));
        io(0x54, u16(next() & 0x1F));
    }

    // Renders a frame and checks each line against the search.
    void checkFrame(int mode, u16 dispcnt, const char* what) {
        display(dispcnt);
        const bool windows = gbaLineRenderer == kWindowRenderers[mode];
        const bool effects = gbaLineRenderer != kPlainRenderers[mode];
        for (int line = 0; line < 160; line++) {
            renderLine(line);
            u8 mask[240];
            if (windows) {
                // The renderer leaves the OBJ-window line out where the windows change
                // nothing; the expected mask is built from the line drawn anew.
                gbaDrawObjWindow();
                gbaBuildWindowLineMask(mask);
            } else {
                for (u8& m : mask)
                    m = 0x3F;
            }
            for (int x = 0; x < 240; x++)
                ASSERT_EQ(mixed(x), expectedPixel(mode, x, effects, mask))
                    << what << " DISPCNT " << std::hex << dispcnt << " BLDMOD " << BLDMOD
                    << std::dec << " line " << line << " x " << x;
        }
    }
};

TEST_F(VideoCompose, LayerAtATimeMatchesThePixelSearch) {
    // Mode and BLDMOD (effect, first and second targets) of each scene.
    const struct {
        u16 mode;
        u16 bldmod;
    } cases[] = {
        {0, 0x0000}, {0, 0x3F7F}, {0, 0x2550}, {0, 0x003F}, {0, 0x00BF}, {0, 0x00FF}, {0, 0x1054},
        {1, 0x3F41}, {1, 0x0096}, {2, 0x0CCC}, {2, 0x0000}, {3, 0x2144}, {4, 0x00A4}, {5, 0x3FDF},
    };
    for (const auto& c : cases) {
        for (int scene = 0; scene < 3; scene++) {
            seed = u32(c.mode * 977 + c.bldmod + scene * 7919);
            randomScene();
            io(0x50, c.bldmod);
            // Random backgrounds; sprites in most scenes.
            const u16 layers = u16((next() & 0x1F) << 8 | (scene < 2 ? 0x1000 : 0));
            const u16 base = u16(c.mode | 0x40 | layers);
            checkFrame(c.mode, base, "no windows");
            // Every region showing every layer and the effects.
            io(0x48, 0x3F3F);
            io(0x4A, 0x3F3F);
            checkFrame(c.mode, u16(base | 0x2000), "open windows");
            // Random regions of both windows and the OBJ window.
            io(0x40, u16(next() & 0xFFFF));
            io(0x42, u16(next() & 0xFFFF));
            io(0x44, u16(next() & 0xFFFF));
            io(0x46, u16(next() & 0xFFFF));
            io(0x48, u16(next() & 0x3F3F));
            io(0x4A, u16(next() & 0x3F3F));
            checkFrame(c.mode, u16(base | 0xE000), "windows");
            // Regions differing only in layers the line does not show and, without an
            // effect, in the effects bit.
            const u16 hidden = u16(~(layers >> 8) & 0xF);
            const u16 noEffect = (c.bldmod & 0xC0) ? 0 : 0x20;
            io(0x48, u16((0x3F3F ^ hidden) & ~(noEffect << 8)));
            io(0x4A, u16((0x3F3F ^ (hidden << 8)) & ~noEffect));
            checkFrame(c.mode, u16(base | 0xE000), "windows agreeing on what is shown");
        }
    }
}

} // namespace
