// Whole frames built through the bus and the I/O registers and drawn by runFrame; their
// screenBuffer CRCs at 16 and 32 bits are the regression baselines. With
// ZUB_VIDEO_SCENE_DIR set, each scene is also written there as a PNG for looking at.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gba/screenshot.h"
#include "video_test_support.h"

namespace {

// cos and sin x 256 of eight angles 0, 30, 45, ... 157.5 degrees (rounded).
constexpr int kAngles[8][2] = {{256, 0}, {222, 128}, {181, 181},  {128, 222},
                               {0, 256}, {-98, 237}, {-181, 181}, {-237, 98}};

class VideoScenes : public VideoTest {
protected:
    // Palette p of 16 colours: index 1 near black, 2-14 a ramp of hue p, 15 white.
    static u16 hueRamp(int p, int i) {
        static constexpr int kHues[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                            {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {1, 0, 0}};
        if (i == 1) return rgb(2, 2, 2);
        if (i == 15) return rgb(31, 31, 31);
        const int level = 8 + i * 23 / 14;
        const int* h = kHues[p % 8];
        const int other = p >= 8 ? level / 2 : 0;
        return rgb(h[0] ? level : other, h[1] ? level : other / 2, h[2] ? level : 0);
    }
    static void bgPalettes() {
        for (int p = 0; p < 16; p++)
            for (int i = 1; i < 16; i++)
                palette(p * 16 + i, hueRamp(p, i));
    }
    static void objPalettes() {
        for (int p = 0; p < 16; p++)
            for (int i = 1; i < 16; i++)
                objPalette(p * 16 + i, hueRamp(p + 3, i));
    }
    // Eight 16-colour tiles 1-8 at a char base: a dark border, a fill of index 4 + n, a
    // white marker in the top-left corner and, for odd n, a transparent diagonal.
    static int tileTexel(int n, int x, int y) {
        if (x == 0 || y == 0 || x == 7 || y == 7) return 1;
        if (x <= 2 && y <= 2) return 15;
        if ((n & 1) && x == y) return 0;
        return 4 + n;
    }
    static void tiles16(u32 charBase) {
        for (int n = 1; n <= 8; n++)
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x += 4) {
                    u16 half = 0;
                    for (int k = 0; k < 4; k++)
                        half = u16(half | tileTexel(n, x + k, y) << (k * 4));
                    vramHalf(charBase + u32(n) * 32 + u32(y) * 4 + u32(x / 2), half);
                }
    }
    // Sixteen 256-colour tiles 1-16 at a char base, filled with colour 16 + t, bordered
    // with colour 1 and marked with colour 15; palette entries 16-32 get distinct colours.
    static void tiles256(u32 charBase) {
        for (int t = 1; t <= 16; t++) {
            palette(16 + t, hueRamp(t, 6 + (t / 8) * 6));
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x += 2) {
                    auto texel = [t, y](int px) {
                        const int v = tileTexel(1, px, y);
                        return v == 1 ? 1 : v == 15 ? 15 : 16 + t;
                    };
                    vramHalf(charBase + u32(t) * 64 + u32(y) * 8 + u32(x),
                             u16(texel(x) | texel(x + 1) << 8));
                }
        }
    }
    // A text map of `blocks` screen blocks from screenBlock: tiles by position, every
    // fifth entry (shifted by seed) empty, every fourth column flipped.
    // pattern: 0 nearly full, 1 bands of two rows in four, 2 of two columns in six,
    // 3 a diagonal every eighth entry.
    static void textMap(u32 screenBlock, int blocks, int seed, int paletteNumber, int pattern = 0) {
        for (int b = 0; b < blocks; b++)
            for (int row = 0; row < 32; row++)
                for (int col = 0; col < 32; col++) {
                    const int tile = 1 + (col + row + b * 2) % 8;
                    const int flips = col % 4 == 0 ? 0x400 : row % 4 == 0 ? 0x800 : 0;
                    bool empty = (col + 2 * row + seed) % 5 == 0;
                    if (pattern == 1) empty = row % 4 >= 2;
                    if (pattern == 2) empty = col % 6 >= 2;
                    if (pattern == 3) empty = (col + row + b) % 8 != 0;
                    vramHalf(screenBlock * 0x800 + u32(b) * 0x800 + u32(row * 32 + col) * 2,
                             u16(empty ? 0 : tile | flips | paletteNumber << 12));
                }
    }
    // A rotation/scaling map of 256 x 256 pixels: 4 x 4 blocks of 32 pixels, each block one
    // of the sixteen tiles; the top-left block is left empty.
    static void affineMap(u32 screenBlock, int seed) {
        auto tile = [seed](int k) {
            const int col = k % 32, row = k / 32;
            const int block = (col / 4) % 4 + ((row / 4) % 4) * 4;
            if (col < 4 && row < 4) return 0;
            return 1 + (block + seed) % 16;
        };
        for (int i = 0; i < 32 * 32; i += 2)
            vramHalf(screenBlock * 0x800 + u32(i), u16(tile(i) | tile(i + 1) << 8));
    }
    static void affineBg(int bg, int angle, int scale256, int x, int y) {
        const u32 base = bg == 2 ? 0x20 : 0x30;
        const int c = kAngles[angle][0] * 256 / scale256;
        const int s = kAngles[angle][1] * 256 / scale256;
        io(base + 0, u16(c));
        io(base + 2, u16(-s));
        io(base + 4, u16(s));
        io(base + 6, u16(c));
        io(base + 8, u16(x));
        io(base + 10, u16(u32(x) >> 16));
        io(base + 12, u16(y));
        io(base + 14, u16(u32(y) >> 16));
    }
    // Sprite tiles: 16-colour tiles 0-511 with fill index 2 + t % 13, and 256-colour
    // tiles from 512 (tile numbers 512-1023) filled with colour 16 + (t / 2) % 64.
    static void spriteTiles() {
        for (int i = 16; i < 80; i++)
            objPalette(i, hueRamp(i, 4 + i % 10));
        for (int t = 0; t < 512; t++)
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x += 4) {
                    u16 half = 0;
                    for (int k = 0; k < 4; k++) {
                        const int v = tileTexel(2, x + k, y);
                        half = u16(half | (v == 6 ? 2 + t % 13 : v) << (k * 4));
                    }
                    vramHalf(0x10000 + u32(t) * 32 + u32(y) * 4 + u32(x / 2), half);
                }
        for (int t = 512; t < 1024; t += 2)
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x += 2) {
                    auto texel = [t, y](int px) {
                        const int v = tileTexel(2, px, y);
                        return v == 6 ? 16 + (t / 2) % 64 : v;
                    };
                    vramHalf(0x10000 + u32(t) * 32 + u32(y) * 8 + u32(x),
                             u16(texel(x) | texel(x + 1) << 8));
                }
    }

    static void sceneMode0() {
        bgPalettes();
        palette(0, rgb(4, 4, 8));
        tiles16(0);
        textMap(16, 2, 0, 1);
        textMap(18, 1, 3, 2, 1);
        textMap(19, 1, 5, 3, 2);
        textMap(20, 2, 7, 4, 3);
        io(0x08, 0x4000 | 16 << 8 | 3); // BG0 512 x 256, priority 3
        io(0x0A, 0x0040 | 18 << 8 | 2); // BG1 mosaic, priority 2
        io(0x0C, 19 << 8 | 1);
        io(0x0E, 0x8000 | 20 << 8 | 0); // BG3 256 x 512
        io(0x10, 300);
        io(0x12, 20);
        io(0x14, 37);
        io(0x16, 5);
        io(0x18, 3);
        io(0x1A, 211);
        io(0x1C, 480);
        io(0x1E, 400);
        io(0x4C, 0x0022);
        display(0x0F00);
    }
    static void sceneAffine(int mode, bool wrap) {
        bgPalettes();
        palette(0, rgb(0, 8, 4));
        tiles16(0);
        tiles256(0x4000);
        affineMap(24, 0);
        affineMap(26, 5);
        const u16 wrapBit = wrap ? 0x2000 : 0;
        if (mode == 1) {
            textMap(16, 1, 2, 5, 1);
            io(0x08, 16 << 8 | 2);
            io(0x0C, u16(wrapBit | 0x4000 | 24 << 8 | 1 << 2 | 1));
            affineBg(2, 1, 320, 40 << 8, -(20 << 8));
            display(0x0501);
        } else {
            io(0x0C, u16(wrapBit | 0x4000 | 24 << 8 | 1 << 2 | 1));
            io(0x0E, u16(0x2000 | 0x4000 | 26 << 8 | 1 << 2 | 2));
            affineBg(2, 2, 200, 100 << 8, 30 << 8);
            affineBg(3, 6, 256, -(60 << 8), 10 << 8);
            display(0x0C02);
        }
    }
    static void sceneMode3() {
        for (int y = 0; y < 160; y++)
            for (int x = 0; x < 240; x++)
                vramHalf(u32(y * 240 + x) * 2,
                         u16(rgb(x * 31 / 239, y * 31 / 159, (x + y) % 32) | ((x & 1) << 15)));
        display(0x0403);
    }
    static void sceneMode4() {
        bgPalettes();
        for (int page = 0; page < 2; page++)
            for (int y = 0; y < 160; y++)
                for (int x = 0; x < 240; x += 2) {
                    auto index = [page, y](int px) {
                        if (page == 0) return (px / 16 + y / 16) % 2 ? 40 : 200;
                        return ((px - 120) * (px - 120) + (y - 80) * (y - 80)) / 64 % 256;
                    };
                    vramHalf(u32(page) * 0xA000 + u32(y * 240 + x),
                             u16(index(x) | index(x + 1) << 8));
                }
        palette(0, rgb(31, 0, 31));
        display(0x0414); // page 1
    }
    static void sceneMode5() {
        for (int page = 0; page < 2; page++)
            for (int y = 0; y < 128; y++)
                for (int x = 0; x < 160; x++)
                    vramHalf(u32(page) * 0xA000 + u32(y * 160 + x) * 2,
                             page ? rgb(x % 32, 31 - y % 32, 16) : rgb(31, 0, 0));
        palette(0, rgb(0, 0, 12));
        // Page 1, scaled up by 1.5 and moved.
        io(0x20, 171);
        io(0x26, 171);
        io(0x28, u16(-(8 << 8)));
        io(0x2A, 0xFFFF);
        display(0x0415);
    }
    // 128 sprites of every shape and size; every fourth one rotated, every eighth doubled.
    static void sceneSprites(bool oneDimensional) {
        bgPalettes();
        objPalettes();
        palette(0, rgb(6, 6, 6));
        spriteTiles();
        for (int g = 0; g < 32; g++) {
            const int c = kAngles[g % 8][0] * 256 / (192 + g * 4);
            const int s = kAngles[g % 8][1] * 256 / (192 + g * 4);
            spriteParameters(g, s16(c), s16(-s), s16(s), s16(c));
        }
        for (int sp = 0; sp < 128; sp++) {
            const int shape = sp % 3;
            const int size = (sp / 3) % 4;
            const int x = (sp * 37) % 512;
            const int y = (sp * 23 + sp / 16 * 5) % 256;
            const bool affine = sp % 4 == 0;
            const bool doubled = sp % 8 == 0;
            const bool colors256 = sp % 5 == 0;
            u16 a0 = u16(y | shape << 14 | (colors256 ? 0x2000 : 0));
            if (affine) a0 = u16(a0 | 0x100 | (doubled ? 0x200 : 0));
            u16 a1 = u16(x | size << 14);
            if (affine)
                a1 = u16(a1 | (sp / 4 % 32) << 9);
            else
                a1 = u16(a1 | (sp % 7 == 0 ? 0x1000 : 0) | (sp % 11 == 0 ? 0x2000 : 0));
            const int tile = colors256 ? 512 + (sp * 18) % 512 : (sp * 9) % 512;
            const u16 a2 = u16(tile | (sp % 4) << 10 | (sp % 16) << 12);
            sprite(sp, a0, a1, a2);
        }
        tiles16(0);
        textMap(16, 1, 1, 6);
        io(0x08, 16 << 8 | 2);
        display(u16(0x1100 | (oneDimensional ? 0x40 : 0)));
    }
    // BG0 and BG1 under window 0, window 1 and an OBJ window made of three sprites.
    static void sceneWindows() {
        bgPalettes();
        objPalettes();
        palette(0, rgb(0, 0, 0));
        tiles16(0);
        textMap(16, 1, 0, 1);
        textMap(17, 1, 4, 7, 2);
        io(0x08, 16 << 8 | 1);
        io(0x0A, 17 << 8 | 2);
        io(0x12, 3);
        spriteTiles();
        for (u32 i = 0; i < 64 * 64 / 2; i += 2)
            vramHalf(0x10000 + i, 0x1111);
        for (int sp = 0; sp < 3; sp++)
            sprite(sp, u16(0x0800 | (10 + sp * 40)), u16(0xC000 | (150 + sp * 20 - sp * sp * 10)),
                   0);
        sprite(3, 0x0000 | 120, 0x8000 | 30, 100 | 1 << 12); // a normal sprite, 32 x 32
        io(0x40, 20 << 8 | 120);
        io(0x44, 20 << 8 | 100);
        io(0x42, 80 << 8 | 200);
        io(0x46, 60 << 8 | 140);
        io(0x48, 0x3201); // window 0: BG0; window 1: BG1, OBJ, effects
        io(0x4A, 0x2213); // outside: BG0, BG1, OBJ; OBJ window: BG1, effects
        io(0x50, 0x0082); // brighten BG1 where the effects bit allows
        io(0x54, 10);
        display(0xF340);
    }
    static void sceneEffects(int effect) {
        bgPalettes();
        objPalettes();
        palette(0, rgb(10, 0, 20));
        tiles16(0);
        textMap(17, 1, 2, 8);
        textMap(16, 1, 0, 1, 1);
        io(0x08, 16 << 8 | 0);
        io(0x0A, 17 << 8 | 1);
        spriteTiles();
        for (int sp = 0; sp < 8; sp++)
            sprite(sp, u16((sp % 2 ? 0x0400 : 0) | (20 + sp * 15)), u16(0x8000 | (10 + sp * 27)),
                   u16((sp * 16) | (sp % 3) << 10 | sp << 12));
        if (effect == 1) {
            io(0x50, 0x0741); // BG0 over BG0-BG2
            io(0x52, 0x060A);
        } else {
            io(0x50, u16((effect == 2 ? 0x0080 : 0x00C0) | 0x0200 | 0x0011)); // BG0 + OBJ
            io(0x52, 0x0808);
            io(0x54, 9);
        }
        display(0x1340);
    }
};

// Draws the scene twice at each depth through runFrame and returns the two CRCs.
struct SceneCrcs {
    u32 crc16;
    u32 crc32;
};

SceneCrcs drawScene(const char* name) {
    SceneCrcs out{};
    for (int depth : {16, 32}) {
        if (depth == 16)
            buildColorLookup(16, 11, 6, 0);
        else
            buildColorLookup(32, 19, 11, 3);
        for (int frame = 0; frame < 3; frame++)
            activeMachine.runFrame(250000);
        const u32 crc = u32(crc32(0, screenBuffer, kGbaScreenBytes));
        (depth == 16 ? out.crc16 : out.crc32) = crc;
        if (const char* dir = std::getenv("ZUB_VIDEO_SCENE_DIR"); dir && depth == 32)
            writePngScreenshot((std::string(dir) + "/" + name + ".png").c_str(), 240, 160);
    }
    return out;
}

} // namespace

TEST_F(VideoScenes, FramesMatchTheirBaselines) {
    struct Scene {
        const char* name;
        void (*build)();
        u32 crc16;
        u32 crc32;
    };
    const Scene scenes[] = {
        {"mode0_text_scroll_mosaic", [] { sceneMode0(); }, 0x01060B9F, 0x8FD45500},
        {"mode1_affine_clip", [] { sceneAffine(1, false); }, 0x67121C2C, 0x3D9675CE},
        {"mode1_affine_wrap", [] { sceneAffine(1, true); }, 0xAA5BF596, 0x662444B7},
        {"mode2_affine_two", [] { sceneAffine(2, false); }, 0x7638AAE2, 0x19022F4F},
        {"mode3_bitmap", [] { sceneMode3(); }, 0x078868EC, 0xE40F4B45},
        {"mode4_page1", [] { sceneMode4(); }, 0x4BA7C154, 0xAF314561},
        {"mode5_page1_scaled", [] { sceneMode5(); }, 0x50915507, 0x948225DF},
        {"sprites_2d", [] { sceneSprites(false); }, 0x0B021B5A, 0x388DE228},
        {"sprites_1d", [] { sceneSprites(true); }, 0x894D3CA7, 0xABC6FED4},
        {"windows", [] { sceneWindows(); }, 0xB30314A8, 0xB3E0B326},
        {"effects_alpha_semi", [] { sceneEffects(1); }, 0x5617C37E, 0x05A43E49},
        {"effects_brighten", [] { sceneEffects(2); }, 0x24DE0CEF, 0xDFEA5CC8},
        {"effects_darken", [] { sceneEffects(3); }, 0x47CEC1B1, 0x2691F21C},
    };
    for (const Scene& s : scenes) {
        // Each scene starts from a fresh reset.
        loadProgram({0, 0, 0, 0});
        gbaWriteHalf(0x04000208, 0);
        cpuHalted = 1;
        hideSprites();
        s.build();
        const SceneCrcs got = drawScene(s.name);
        EXPECT_EQ(got.crc16, s.crc16) << s.name;
        EXPECT_EQ(got.crc32, s.crc32) << s.name;
        if (got.crc16 != s.crc16 || got.crc32 != s.crc32)
            std::printf("scene %s 0x%08X 0x%08X\n", s.name, got.crc16, got.crc32);
    }
}
