// The renderers without windows compose layer by layer and leave out empty lines; the
// windows renderer searches pixel by pixel. With every window region enabling every layer
// and the effects, both must draw the same picture.

#include <vector>

#include <gtest/gtest.h>

#include "video_test_support.h"

namespace {

const LineRenderer kRendererWithWindows[6] = {
    gbaRenderMode0Windows, gbaRenderMode1Windows, gbaRenderMode2Windows,
    gbaRenderMode3Windows, gbaRenderMode4Windows, gbaRenderMode5Windows,
};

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
            // Regular sprites, normal or semi-transparent, 16 or 256 colours, any size.
            const u16 a0 = u16((next() & 0xFF) | ((r >> 4) % 2) << 10 | ((r >> 6) % 2) << 13 |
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

    std::vector<u16> frame(u16 dispcnt) {
        display(dispcnt);
        std::vector<u16> lines;
        for (int line = 0; line < 160; line++) {
            renderLine(line);
            for (int x = 0; x < 240; x++)
                lines.push_back(mixed(x));
        }
        return lines;
    }
};

TEST_F(VideoCompose, LayerAtATimeMatchesThePerPixelSearch) {
    io(0x48, 0x3F3F); // WININ: both windows show every layer and the effects
    io(0x4A, 0x3F3F); // WINOUT: so do the outside and the OBJ window
    io(0x40, 0x10A0);
    io(0x44, 0x2080);
    // Mode, layers and BLDMOD (effect, first and second targets) of each scene.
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
            // Every combination of the backgrounds over the scenes, sprites in most.
            const u16 layers = u16((next() & 0x1F) << 8 | (scene < 2 ? 0x1000 : 0));
            const u16 base = u16(c.mode | 0x40 | layers);
            const std::vector<u16> fast = frame(base);
            EXPECT_NE(gbaLineRenderer, kRendererWithWindows[c.mode]);
            const std::vector<u16> general = frame(u16(base | 0x2000));
            ASSERT_EQ(gbaLineRenderer, kRendererWithWindows[c.mode]);
            for (size_t i = 0; i < fast.size(); i++)
                ASSERT_EQ(fast[i], general[i])
                    << "mode " << c.mode << " BLDMOD " << std::hex << c.bldmod << " DISPCNT "
                    << base << std::dec << " scene " << scene << " line " << i / 240 << " x "
                    << i % 240;
        }
    }
}

} // namespace
