#include <cstring>

#include "filter_fixture.h"
#include "filters/filter_2xsai.h"
#include "filters/filter_bilinear.h"
#include "filters/filter_scale2x.h"
#include "filters/frame_blend.h"

namespace {

using FilterRules = FilterTest;

struct Block {
    u32 tl, tr, bl, br;
    bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Block& b) {
    return os << std::hex << "{" << b.tl << " " << b.tr << " " << b.bl << " " << b.br << "}";
}

Block blockAt(const FilterOutput& out, int x, int y) {
    return {out.pixel(2 * x, 2 * y), out.pixel(2 * x + 1, 2 * y), out.pixel(2 * x, 2 * y + 1),
            out.pixel(2 * x + 1, 2 * y + 1)};
}

// An 8 x 8 picture of background with the letters
//   I E F J / G A B K / H C D L / M N O P
// around A at (2, 2).
ScreenPicture windowPicture(int format, u32 background, const u32 (&letters)[16]) {
    useScreenFormat(format);
    ScreenPicture p = makeScreenPicture(format, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            p.setPixel(x, y, background);
    for (int i = 0; i < 16; i++)
        p.setPixel(1 + i % 4, 1 + i / 4, letters[i]);
    return p;
}

TEST_F(FilterRules, TwoXSaiDiagonalVote) {
    useScreenFormat(32);
    const u32 a = rgb32(31, 0, 0), b = rgb32(0, 0, 31), x = rgb32(9, 9, 9), bg = rgb32(2, 2, 2);
    const struct {
        u32 g, e, k, f, h, n, l, o;
        u32 br;
    } cases[] = {
        {b, b, b, b, b, b, b, b, a},                             // all side with B: BR = A
        {a, a, a, a, a, a, a, a, b},                             // all side with A: BR = B
        {b, b, b, b, a, a, a, a, averageFourPixels(a, b, b, a)}, // a tie
    };
    for (const auto& c : cases) {
        const u32 w[16] = {x, c.e, c.f, x, c.g, a, b, c.k, c.h, b, a, c.l, x, c.n, c.o, x};
        ScreenPicture p = windowPicture(32, bg, w);
        const Block got = blockAt(run(FILTER_2XSAI, p), 2, 2);
        EXPECT_EQ(got, (Block{a, averagePixelPair(a, b), averagePixelPair(a, b), c.br}));
    }
}

TEST_F(FilterRules, VectorRulesOfSuperEagleAndSuper2xSaiDiffer) {
    useScreenFormat(565);
    const u32 a = rgb565(31, 0, 0), b = rgb565(0, 31, 0), c = rgb565(0, 0, 31),
              d = rgb565(31, 31, 0), n = rgb565(0, 31, 31), q = rgb565(20, 4, 9),
              bg = rgb565(3, 3, 3);
    // A 2 x 2 square of four colours on a plain background.
    const u32 square[16] = {bg, bg, bg, bg, bg, a, b, bg, bg, c, d, bg, bg, bg, bg, bg};
    // A = B = C != D, C = O, N != D, C != P.
    const u32 corner[16] = {bg, bg, bg, bg, bg, a, a, bg, bg, a, d, bg, bg, n, a, q};
    const struct {
        int kind;
        const u32* window;
        Block plain, vector;
    } cases[] = {
        {FILTER_SUPER_EAGLE,
         square,
         {mixThreeToOne(a, averagePixelPair(c, b)), mixThreeToOne(b, averagePixelPair(a, d)),
          mixThreeToOne(c, averagePixelPair(a, d)), mixThreeToOne(d, averagePixelPair(c, b))},
         {mixThreeToOne(a, b), mixThreeToOne(b, a), mixThreeToOne(c, d), mixThreeToOne(d, c)}},
        {FILTER_SUPER_2XSAI, corner, {0, a, 0, a}, {0, 0, 0, mixThreeToOne(a, d)}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.kind);
        u32 w[16];
        std::memcpy(w, cs.window, sizeof w);
        ScreenPicture p = windowPicture(565, bg, w);
        mmxPathsEnabled = 0;
        const Block plain = blockAt(run(cs.kind, p), 2, 2);
        fillFilterDeltaBuffer(delta.data());
        mmxPathsEnabled = 1;
        const Block vector = blockAt(run(cs.kind, p), 2, 2);
        // Zero in the expectations: not pinned by the rule under test.
        auto check = [](u32 got, u32 want) {
            if (want) {
                EXPECT_EQ(got, want) << std::hex << got << " " << want;
            }
        };
        check(plain.tl, cs.plain.tl);
        check(plain.tr, cs.plain.tr);
        check(plain.bl, cs.plain.bl);
        check(plain.br, cs.plain.br);
        check(vector.tl, cs.vector.tl);
        check(vector.tr, cs.vector.tr);
        check(vector.bl, cs.vector.bl);
        check(vector.br, cs.vector.br);
    }
}

TEST_F(FilterRules, VectorTwoXSaiMatchesPlainAndSkipsUnchangedGroups) {
    useScreenFormat(565);
    ScreenPicture card = makeScreenPicture(565, 240, 160);
    drawTestCard(card);
    const FilterOutput plain = run(FILTER_2XSAI, card);
    mmxPathsEnabled = 1;
    const FilterOutput first = run(FILTER_2XSAI, card);
    EXPECT_EQ(first.pixels, plain.pixels);

    // A second frame of the same picture redraws only the groups whose window reaches
    // the delta rows and columns no frame refreshes: the last three rows and the last group.
    FilterOutput second = makeFilterOutput(565, 480, 320);
    for (size_t i = 0; i < second.pixels.size(); i += 2)
        second.pixels[i] = 0x5A, second.pixels[i + 1] = 0xA5;
    filter2xSai16(card.firstRow(), card.pitch, delta.data(), second.pixels.data(), second.pitch,
                  240, 160);
    int skipped = 0, wrong = 0;
    for (int y = 0; y < 160; y++)
        for (int x = 0; x < 240; x++) {
            const bool redrawn = y > 160 - 4 || x >= 236;
            const Block got = blockAt(second, x, y);
            if (redrawn)
                wrong += !(got == blockAt(plain, x, y));
            else
                skipped += got == Block{0xA55A, 0xA55A, 0xA55A, 0xA55A};
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(skipped, (160 - 3) * 236);
}

TEST_F(FilterRules, SuperEagleKeepsASourceCopyInDelta) {
    useScreenFormat(32);
    ScreenPicture card = makeScreenPicture(32, 16, 4);
    drawTestCard(card);
    run(FILTER_SUPER_EAGLE, card);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 16; x++) {
            u32 v;
            std::memcpy(&v, &delta[y * card.pitch + x * 4], 4);
            EXPECT_EQ(v, card.pixel(x, y));
        }
}

TEST_F(FilterRules, Scale2xCornersAndEdges) {
    useScreenFormat(32);
    const u32 x = rgb32(31, 31, 31), bg = rgb32(0, 0, 8);
    ScreenPicture line = makeScreenPicture(32, 8, 8), stairs = makeScreenPicture(32, 8, 8);
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) {
            line.setPixel(i, j, i == 3 ? x : bg);
            stairs.setPixel(i, j, i + j < 6 ? x : bg);
        }
    // A one-pixel line is only doubled.
    EXPECT_EQ(run(FILTER_SCALE2X, line).pixels, run(FILTER_SIMPLE_2X, line).pixels);
    // At a step of the staircase the top-left corner takes the neighbours' colour.
    const FilterOutput s = run(FILTER_SCALE2X, stairs);
    EXPECT_EQ(blockAt(s, 3, 3), (Block{x, bg, bg, bg}));
    EXPECT_EQ(blockAt(s, 2, 3), (Block{x, x, x, bg}));
    // The border row and the padding are never read.
    ScreenPicture noisy = stairs;
    for (size_t i = 0; i < noisy.block.size(); i++)
        noisy.block[i] = u8(0x37 + i);
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++)
            noisy.setPixel(i, j, stairs.pixel(i, j));
    EXPECT_EQ(run(FILTER_SCALE2X, noisy).pixels, s.pixels);
    // The vector rows give the same pixels at both depths.
    for (int format : {565, 32}) {
        useScreenFormat(format);
        ScreenPicture card = makeScreenPicture(format, 240, 160);
        drawTestCard(card);
        mmxPathsEnabled = 0;
        const FilterOutput plain = run(FILTER_SCALE2X, card);
        mmxPathsEnabled = 1;
        EXPECT_EQ(run(FILTER_SCALE2X, card).pixels, plain.pixels) << format;
    }
}

TEST_F(FilterRules, BilinearAveragesAndDarkensThePlusCorner) {
    for (int format : {565, 555, 32}) {
        SCOPED_TRACE(format);
        useScreenFormat(format);
        auto pix = [&](u32 r, u32 g, u32 b) {
            return format == 32    ? rgb32(r, g, b)
                   : format == 565 ? rgb565(r, g, b)
                                   : (r << 10 | g << 5 | b);
        };
        ScreenPicture p = makeScreenPicture(format, 4, 2);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++)
                p.setPixel(x, y, x == 3 ? pix(8, 8, 8) : pix(31, 31, 31));
        const FilterOutput b = run(FILTER_BILINEAR, p);
        EXPECT_EQ(blockAt(b, 0, 0),
                  (Block{pix(31, 31, 31), pix(31, 31, 31), pix(31, 31, 31), pix(31, 31, 31)}));
        EXPECT_EQ(blockAt(b, 2, 1),
                  (Block{pix(31, 31, 31), pix(19, 19, 19), pix(31, 31, 31), pix(19, 19, 19)}));
        // The last column and row average with themselves.
        EXPECT_EQ(blockAt(b, 3, 1),
                  (Block{pix(8, 8, 8), pix(8, 8, 8), pix(8, 8, 8), pix(8, 8, 8)}));
        const FilterOutput plus = run(FILTER_BILINEAR_PLUS, p);
        EXPECT_EQ(plus.pixel(0, 0), pix(27, 27, 27));
        EXPECT_EQ(plus.pixel(6, 2), pix(7, 7, 7));
        EXPECT_EQ(plus.pixel(1, 0), pix(31, 31, 31));
    }
}

TEST_F(FilterRules, BilinearAndBlendersStepByTheGivenPitch) {
    useScreenFormat(32);
    ScreenPicture card = makeScreenPicture(32, 64, 16);
    drawTestCard(card);
    // The same picture in rows 40 bytes further apart.
    const u32 widePitch = card.pitch + 40;
    std::vector<u8> wide(4 + widePitch * 20, 0);
    u8* first = wide.data() + 4 + widePitch;
    for (int y = 0; y < 16; y++)
        std::memcpy(first + y * widePitch, card.firstRow() + y * card.pitch, 64 * 4);
    FilterOutput got = makeFilterOutput(32, 128, 32);
    filterBilinear32(first, widePitch, delta.data(), got.pixels.data(), got.pitch, 64, 16);
    EXPECT_EQ(got.pixels, run(FILTER_BILINEAR, card).pixels);

    blendMotionBlur32(first, widePitch, 64, 16);
    freeBlendHistory(); // the other frame starts from a zeroed history too
    blendMotionBlur32(card.firstRow(), card.pitch, 64, 16);
    for (int y = 0; y < 16; y++)
        EXPECT_EQ(std::memcmp(first + y * widePitch, card.firstRow() + y * card.pitch, 64 * 4), 0);
}

TEST_F(FilterRules, OversizedFramesAreNotOverrun) {
    useScreenFormat(32);
    // Rows wider than the bilinear row buffers come out doubled.
    ScreenPicture wide = makeScreenPicture(32, 324, 4);
    drawTestCard(wide);
    EXPECT_EQ(run(FILTER_BILINEAR_PLUS, wide).pixels, run(FILTER_SIMPLE_2X, wide).pixels);
    // A frame larger than the blend history is left as it is.
    ScreenPicture big = makeScreenPicture(32, 320, 250);
    drawTestCard(big);
    const std::vector<u8> before = big.block;
    blendSmart32(big.firstRow(), big.pitch, 320, 250);
    blendMotionBlur32(big.firstRow(), big.pitch, 320, 250);
    EXPECT_EQ(big.block, before);
}

TEST_F(FilterRules, TvModePixelateAndScanlines) {
    for (int format : {565, 32}) {
        SCOPED_TRACE(format);
        useScreenFormat(format);
        const u32 white = format == 32 ? rgb32(31, 31, 31) : 0xFFFF;
        ScreenPicture p = makeScreenPicture(format, 8, 2);
        for (int x = 0; x < 8; x++)
            p.setPixel(x, 0, white), p.setPixel(x, 1, white);
        const FilterOutput tv = run(FILTER_TV_MODE, p);
        const u32 half = format == 32 ? 0x7C7C7C : 0x7BEF;
        // halfSum rounds each half down: in 565 white loses its lowest channel bits.
        const u32 pairSum = format == 32 ? white : 0xF7DE;
        const u32 threeQuarters = format == 32 ? 0xBABABA : 0xB5D6;
        EXPECT_EQ(blockAt(tv, 0, 0), (Block{white, pairSum, threeQuarters, threeQuarters}));
        // The last column's right neighbour is the black padding pixel.
        EXPECT_EQ(blockAt(tv, 7, 1).tr, half);

        const u32 q = format == 32 ? 0x3E3E3E : 0x39E7;
        // In 565 pure white pairs equal the 0xFF fill and are skipped on the first frame;
        // the last pair, compared with the padding, is always drawn.
        const FilterOutput p2 = run(FILTER_PIXELATE_2X, p);
        EXPECT_EQ(blockAt(p2, 7, 1), (Block{white, q, q, q}));
        EXPECT_EQ(blockAt(p2, 3, 1), format == 32 ? (Block{white, q, q, q}) : (Block{0, 0, 0, 0}));
        fillFilterDeltaBuffer(delta.data());
        const FilterOutput p3 = run(FILTER_PIXELATE_3X, p);
        EXPECT_EQ(p3.pixel(3, 0), q);
        EXPECT_EQ(p3.pixel(3, 1), q);
        EXPECT_EQ(p3.pixel(4, 1), white);
        EXPECT_EQ(p3.pixel(5, 2), white);
        const FilterOutput s = run(FILTER_SCANLINES, p);
        EXPECT_EQ(blockAt(s, 5, 1), (Block{white, white, 0, 0}));
    }
}

TEST_F(FilterRules, TvModeAfterABlenderKeepsChannelsApart) {
    useScreenFormat(32);
    ScreenPicture p = makeScreenPicture(32, 8, 2);
    for (int x = 0; x < 8; x++)
        p.setPixel(x, 0, rgb32(31, 31, 31)), p.setPixel(x, 1, rgb32(31, 31, 31));
    // Blended with the zeroed history: every byte 0x7C, low bits set.
    blendMotionBlur32(p.firstRow(), p.pitch, 8, 2);
    ASSERT_EQ(p.pixel(7, 1), 0x7C7C7Cu);
    const FilterOutput tv = run(FILTER_TV_MODE, p);
    // t = 0x3E per byte; its half 0x1F, and half of that 0x0F, all per byte.
    EXPECT_EQ(blockAt(tv, 7, 1), (Block{0x7C7C7C, 0x3E3E3E, 0x5D5D5D, 0x2E2E2E}));
}

TEST_F(FilterRules, DeltaFiltersRememberThePreviousFrame) {
    useScreenFormat(565);
    ScreenPicture p = makeScreenPicture(565, 8, 2);
    drawTestCard(p);
    // Pixelate 2x at 16 bits redraws, on a still picture, only the last pair of a row.
    run(FILTER_PIXELATE_2X, p);
    FilterOutput again = makeFilterOutput(565, 16, 4);
    std::memset(again.pixels.data(), 0x11, again.pixels.size());
    imageFilterFunction(FILTER_PIXELATE_2X, 16)(p.firstRow(), p.pitch, delta.data(),
                                                again.pixels.data(), again.pitch, 8, 2);
    fillFilterDeltaBuffer(delta.data());
    const FilterOutput full = run(FILTER_PIXELATE_2X, p); // every pair drawn
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(again.pixel(x, y), x >= 12 ? full.pixel(x, y) : 0x1111u) << x << "," << y;

    // Motion Blur filter: a still picture settles after one frame; a pixel alternating
    // between two colours shows their mean.
    fillFilterDeltaBuffer(delta.data());
    run(FILTER_MOTION_BLUR, p);
    EXPECT_EQ(run(FILTER_MOTION_BLUR, p).pixels, run(FILTER_SIMPLE_2X, p).pixels);
    const u32 red = rgb565(31, 0, 0), blue = rgb565(0, 0, 31);
    for (int frame = 0; frame < 4; frame++) {
        p.setPixel(2, 1, frame % 2 ? red : blue);
        const FilterOutput out = run(FILTER_MOTION_BLUR, p);
        if (frame > 0) {
            EXPECT_EQ(out.pixel(5, 3), rgb565(15, 0, 15));
        }
    }
}

TEST_F(FilterRules, BlendersMixWithHistory) {
    for (int format : {565, 32})
        for (int vector = 0; vector < 2; vector++) {
            SCOPED_TRACE(format * 10 + vector);
            freeBlendHistory();
            useScreenFormat(format);
            mmxPathsEnabled = u8(vector);
            const FrameBlendProc motion =
                frameBlendFunction(BLEND_MOTION_BLUR, format == 32 ? 32 : 16);
            const FrameBlendProc smart = frameBlendFunction(BLEND_SMART, format == 32 ? 32 : 16);
            const u32 white = format == 32 ? rgb32(31, 31, 31) : 0xFFFF;
            const u32 halfWhite = format == 32 ? 0x7C7C7C : 0x7BEF;
            const u32 whiteLowCleared = format == 32 ? 0xF8F8F8 : 0xF7DE;
            ScreenPicture p = makeScreenPicture(format, 8, 2);
            auto frame = [&](u32 colour) {
                for (int y = 0; y < 2; y++)
                    for (int x = 0; x < 8; x++)
                        p.setPixel(x, y, colour);
            };
            frame(white);
            motion(p.firstRow(), p.pitch, 8, 2);
            EXPECT_EQ(p.pixel(3, 1), halfWhite); // mixed with the zeroed history
            for (int i = 0; i < 2; i++) {
                frame(white);
                motion(p.firstRow(), p.pitch, 8, 2);
                EXPECT_EQ(p.pixel(3, 1), whiteLowCleared);
            }

            // Smart: a sprite shown every other frame is mixed in every frame from the third.
            freeBlendHistory();
            const u32 sprite = format == 32 ? rgb32(30, 0, 0) : rgb565(30, 0, 0);
            const u32 ground = format == 32 ? rgb32(0, 0, 30) : rgb565(0, 0, 30);
            const u32 mixed = format == 32 ? rgb32(15, 0, 15) : rgb565(15, 0, 15);
            for (int n = 0; n < 8; n++) {
                frame(n % 2 ? ground : sprite);
                smart(p.firstRow(), p.pitch, 8, 2);
                EXPECT_EQ(p.pixel(5, 0), n < 2 ? (n % 2 ? ground : sprite) : mixed) << n;
            }
            // A pixel that changes once and then stays is never mixed.
            freeBlendHistory();
            for (int n = 0; n < 10; n++) {
                const u32 c = n < 4 ? sprite : ground;
                frame(c);
                smart(p.firstRow(), p.pitch, 8, 2);
                EXPECT_EQ(p.pixel(0, 0), c) << n;
            }
        }
}

} // namespace
