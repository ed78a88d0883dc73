// The on-screen text renderer: the font's shapes, the colours, outline and blending at each
// depth, colour codes, the cut at the right edge and the clip on every side; and golden
// pictures of the status lines at 16 and 32 bits.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/screenshot.h"
#include "gba/video_line.h"
#include "services/osd_text.h"
#include "services/shell_settings.h"
#include "test_helpers.h"

namespace {

// A target of width x height pixels at a depth, inside a guard area of known bytes, so a
// write outside the target shows.
struct Target {
    static constexpr int kGuard = 64;
    static constexpr u8 kGuardByte = 0xA5;
    int bytesPerPixel, width, height, pitch;
    std::vector<u8> bytes;
    Target(int depth, int w, int h, u8 fill = 0)
        : bytesPerPixel(depth / 8), width(w), height(h), pitch(w * (depth / 8)),
          bytes(size_t(pitch * h + 2 * kGuard), kGuardByte) {
        std::memset(picture(), fill, size_t(pitch * h));
    }
    u8* picture() { return bytes.data() + kGuard; }
    u32 pixel(int x, int y) {
        const u8* p = picture() + y * pitch + x * bytesPerPixel;
        u32 v = 0;
        for (int i = 0; i < bytesPerPixel; i++)
            v |= u32(p[i]) << (8 * i);
        return v;
    }
    bool guardIntact() const {
        for (int i = 0; i < kGuard; i++)
            if (bytes[size_t(i)] != kGuardByte || bytes[bytes.size() - 1 - size_t(i)] != kGuardByte)
                return false;
        return true;
    }
    void draw(int x, int y, const char* text, bool blend = false, const char* codes = nullptr) {
        drawOsdText(picture(), pitch, height, x, y, text, blend, codes);
    }
};

class OsdTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {screenBitsPerPixel, colorShiftRed, colorShiftGreen, colorShiftBlue};
        useDepth(16);
        textColor = 0;
        outlinedText = 0;
        transparentText = 0;
    }
    void TearDown() override {
        screenBitsPerPixel = saved[0];
        colorShiftRed = saved[1];
        colorShiftGreen = saved[2];
        colorShiftBlue = saved[3];
        textColor = 0;
        outlinedText = 1;
    }
    // The layouts the display drivers choose: 5-6-5 at 16 bits, each field at the top of
    // its byte at 24 and 32 bits.
    static void useDepth(int depth) {
        screenBitsPerPixel = depth;
        if (depth == 16) {
            colorShiftRed = 11;
            colorShiftGreen = 6;
            colorShiftBlue = 0;
        } else {
            colorShiftRed = 19;
            colorShiftGreen = 11;
            colorShiftBlue = 3;
        }
    }
    std::vector<int> saved;
};

TEST(OsdFont, GlyphsHoldTheCodePage437ShapesWithBitZeroLeftmost) {
    struct Row {
        u8 code;
        u8 bytes[8];
    };
    const Row rows[] = {
        {0x00, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
        {0x21, {0x0C, 0x1E, 0x1E, 0x0C, 0x0C, 0x00, 0x0C, 0x00}},
        {0x30, {0x3E, 0x63, 0x73, 0x7B, 0x6F, 0x67, 0x3E, 0x00}},
        {0x41, {0x0C, 0x1E, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x00}},
        {0x4D, {0x63, 0x77, 0x7F, 0x7F, 0x6B, 0x63, 0x63, 0x00}},
        {0x61, {0x00, 0x00, 0x1E, 0x30, 0x3E, 0x33, 0x6E, 0x00}},
        // Shapes whose sides differ, so a table stored the other way round shows.
        {0x2F, {0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x01, 0x00}}, // '/'
        {0xDD, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}}, // left half block
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, // full block
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::memcmp(osdFont + 8 * row.code, row.bytes, 8), 0) << "code " << int(row.code);
}

TEST_F(OsdTextTest, ColoursByNumberAtEachDepth) {
    struct Row {
        int depth, number;
        u32 full, half, outline;
    };
    const Row rows[] = {
        {16, 0, 0xFFDF, 0x7BCF, 0},     {16, 1, 0xF800, 0x7800, 0},     {16, 2, 0xFFC0, 0x7BC0, 0},
        {16, 3, 0x07C0, 0x03C0, 0},     {16, 4, 0x07DF, 0x03CF, 0},     {16, 5, 0x001F, 0x000F, 0},
        {16, 6, 0xF81F, 0x780F, 0},     {16, 7, 0, 0, 0xFFFFFFFF},      {16, 8, 0, 0, 0},
        {32, 0, 0xF8F8F8, 0x787878, 0}, {32, 4, 0x00F8F8, 0x007878, 0}, {32, 7, 0, 0, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        useDepth(row.depth);
        const OsdColour c = selectOsdColour(row.number);
        EXPECT_EQ(c.full, row.full) << row.depth << " bits, colour " << row.number;
        EXPECT_EQ(c.half, row.half) << row.depth << " bits, colour " << row.number;
        EXPECT_EQ(c.outline, row.outline) << row.depth << " bits, colour " << row.number;
    }
}

// Which pixels of a character's cell the glyph of '!' and its outline cover.
bool bangGlyph(int r, int c) {
    return r >= 0 && r < 8 && c >= 0 && c < 8 && ((osdFont[8 * '!' + r] >> c) & 1);
}
bool bangOutline(int r, int c) {
    if (bangGlyph(r, c)) return false;
    for (int dr = -1; dr <= 1; dr++)
        for (int dc = -1; dc <= 1; dc++)
            if ((dr || dc) && bangGlyph(r + dr, c + dc)) return true;
    return false;
}

TEST_F(OsdTextTest, GlyphAndOutlinePixelsAtEachDepthOpaqueAndBlended) {
    struct Row {
        int depth;
        bool outlined, blend;
        int colour;
        u32 background, glyph, outline; // expected pixel values
    };
    const Row rows[] = {
        // 16 bits (5-6-5 with the green field in bits 6-10): halving keeps each field's own bits.
        {16, false, false, 0, 0x5555, 0xFFDF, 0x5555},
        {16, true, false, 0, 0x5555, 0xFFDF, 0x0000},
        {16, true, true, 1, 0xFFFF, ((0xFFFF >> 1) & 0x7BDF) + 0x7800, (0xFFFF >> 1) & 0x7BDF},
        {16, true, false, 7, 0x1234, 0x0000, 0xFFFF},
        {16, true, false, 8, 0x1234, 0x0000, 0x0000},
        // 24 bits: per byte, half the colour plus half the pixel.
        {24, true, true, 0, 0x102030, 0x848C94, 0x081018},
        {24, true, false, 3, 0x102030, 0x00F800, 0x000000},
        // 32 bits.
        {32, true, true, 5, 0x808080, 0x4040B8, 0x404040},
        {32, true, false, 7, 0x808080, 0x000000, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        useDepth(row.depth);
        outlinedText = row.outlined ? 1 : 0;
        textColor = row.colour;
        Target t(row.depth, 32, 16);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 32; x++)
                for (int i = 0; i < t.bytesPerPixel; i++)
                    t.picture()[y * t.pitch + x * t.bytesPerPixel + i] =
                        u8(row.background >> (8 * i));
        t.draw(4, 2, "!", row.blend);
        const u32 all = row.depth == 32 ? 0xFFFFFFFFu : (1u << row.depth) - 1;
        for (int r = -2; r <= 9; r++) {
            for (int c = -2; c <= 9; c++) {
                const u32 want = bangGlyph(r, c)                     ? row.glyph
                                 : row.outlined && bangOutline(r, c) ? row.outline
                                                                     : row.background;
                ASSERT_EQ(t.pixel(5 + c, 3 + r), want & all)
                    << row.depth << " bits, colour " << row.colour << ", row " << r << " col " << c;
            }
        }
        EXPECT_TRUE(t.guardIntact());
    }
}

TEST_F(OsdTextTest, ColourCodesSwitchPerCharacterAndAZeroKeepsTheColourInForce) {
    struct Row {
        const char* codes;
        u32 first, second, third; // the full colour each character is drawn in
    };
    const Row rows[] = {
        {nullptr, 0xFFDF, 0xFFDF, 0xFFDF}, // "textColor" white
        {"", 0xFFDF, 0xFFDF, 0xFFDF},      // empty: no codes
        {"\x02", 0xF800, 0xF800, 0xF800},  // the end of the codes keeps red
        {"\x04\x06\x03", 0x07C0, 0x001F, 0xFFC0},
        {"\x02\x00\x04", 0xF800, 0xF800, 0xF800}, // a zero ends the codes
        {"\x09\x01", 0x0000, 0xFFDF, 0xFFDF},     // code 9 is colour 8: black
    };
    for (const Row& row : rows) {
        Target t(16, 64, 12, 0x11);
        t.draw(0, 0, "\xDB\xDB\xDB", false, row.codes);
        // The middle of each full block.
        EXPECT_EQ(t.pixel(4, 4), row.first);
        EXPECT_EQ(t.pixel(12, 4), row.second);
        EXPECT_EQ(t.pixel(20, 4), row.third);
    }
    Target t(16, 64, 12);
    t.draw(0, 0, "ab", false, "\x03\x05");
    EXPECT_EQ(osdCurrentColourCode, 5);
    textColor = 3;
    t.draw(0, 0, "\xDB");
    EXPECT_EQ(t.pixel(4, 4), 0x07C0u) << "each call starts from \"textColor\"";
    EXPECT_EQ(osdCurrentColourCode, 0);
}

TEST_F(OsdTextTest, TextIsCutAtTheLastWholeCellAndClippedOnEverySide) {
    for (int depth : {16, 24, 32}) {
        useDepth(depth);
        outlinedText = 1;
        // 100 pixels wide: cells at 8k end at 8k + 8 <= 100, so 12 characters.
        Target t(depth, 100, 30);
        t.draw(0, 0, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB");
        EXPECT_NE(t.pixel(8 * 11 + 1, 1), 0u) << depth;
        EXPECT_EQ(t.pixel(8 * 12 + 1, 1), 0u) << depth << ": the 13th cell would pass the edge";

        // The first character is drawn even where its cell passes the edge; and every cell
        // near an edge is clipped, never wrapped into the next row or past the target.
        Target edges(depth, 100, 30);
        edges.draw(95, 5, "\xDB\xDB");
        edges.draw(-5, -5, "\xDB\xDB");
        edges.draw(-20, 25, "\xDB\xDB\xDB\xDB");
        edges.draw(92, 24, "\xDB");
        edges.draw(1000, 1000, "\xDB");
        edges.draw(-1000, -1000, "\xDB");
        EXPECT_TRUE(edges.guardIntact()) << depth;
        EXPECT_NE(edges.pixel(99, 8), 0u) << depth;
        EXPECT_EQ(edges.pixel(0, 9), 0u) << depth << ": the cut glyph must not wrap";
        EXPECT_NE(edges.pixel(0, 0), 0u) << depth;
        EXPECT_NE(edges.pixel(99, 29), 0u) << depth;
    }
}

TEST_F(OsdTextTest, CodesAboveSevenBitsDrawTheUpperHalfOfTheTable) {
    Target t(16, 16, 12);
    t.draw(0, 0, "\xB1"); // the medium shade: alternate pixels
    int set = 0;
    for (int y = 1; y <= 8; y++)
        for (int x = 1; x <= 8; x++)
            set += t.pixel(x, y) != 0;
    EXPECT_EQ(set, 32);
    EXPECT_NE(t.pixel(1, 1), t.pixel(2, 1));
}

// ---- Pictures ------------------------------------------------------------------------

// A picture for the texts to sit on: bands of colour, in the screen's own layout (one
// border row, rows of width + 2 pixels at 16 bits and width + 1 at 32).
struct Screen {
    static constexpr int kWidth = 240, kHeight = 160;
    int depth, pitch;
    std::vector<u8> bytes;
    explicit Screen(int d)
        : depth(d), pitch(d == 16 ? (kWidth + 2) * 2 : (kWidth + 1) * 4),
          bytes(size_t(pitch * (kHeight + 3)), 0) {
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                const u32 r = u32(x * 31 / kWidth), g = u32(y * 31 / kHeight),
                          b = (x / 16 % 2) * 20;
                const u32 v = r << colorShiftRed | g << colorShiftGreen | b << colorShiftBlue;
                u8* p = picture() + y * pitch + x * (depth / 8);
                for (int i = 0; i < depth / 8; i++)
                    p[i] = u8(v >> (8 * i));
            }
    }
    u8* picture() { return bytes.data() + pitch; }
    // Writes it as a PNG when ZUB_OSD_PICTURES names a folder, to look at.
    void writeIfAsked(const char* name) {
        const char* folder = std::getenv("ZUB_OSD_PICTURES");
        if (!folder) return;
        u8* saved = screenBuffer;
        screenBuffer = bytes.data();
        EXPECT_TRUE(
            writePngScreenshot((std::string(folder) + "/" + name).c_str(), kWidth, kHeight));
        screenBuffer = saved;
    }
};

TEST_F(OsdTextTest, GoldenPicturesOfTheStatusLines) {
    struct Line {
        const char* text;
        const char* codes;
        bool blend;
        int colour;
    };
    const Line lines[] = {
        {"0 / 0 (edit)", nullptr, false, 0},
        {"12 (discard)", nullptr, false, 0},
        {"7 (no movie) | 3 * | 5", nullptr, true, 0},
        {"3 / 10 (overwrite)", nullptr, false, 2},
        {"3 / 10 (invert)", nullptr, false, 4},
        {"2 / 5 [W](edit)", nullptr, true, 6},
        {"4 / 9 [X]", nullptr, false, 7},
        {"    <^>vABLRSs{^}v?!",
         "\x01\x01\x01\x01\x02\x03\x06\x09\x01\x01\x02\x03\x06\x09\x04\x04\x04\x04\x04\x04", false,
         0},
        {"    <^>vABLRSs{^}v?!",
         "\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04\x04", true,
         0},
    };
    struct Golden {
        int depth;
        u64 hash;
    };
    // Pinned after looking at the pictures (ZUB_OSD_PICTURES).
    const Golden goldens[] = {{16, 2566304673233016938ull}, {32, 3922237003583611961ull}};
    for (const Golden& golden : goldens) {
        useDepth(golden.depth);
        outlinedText = 1;
        Screen screen(golden.depth);
        int y = 2;
        for (const Line& line : lines) {
            textColor = line.colour;
            drawOsdText(screen.picture(), screen.pitch, Screen::kHeight, 2, y, line.text,
                        line.blend, line.codes);
            y += 12;
        }
        // Cut at the right edge, clipped at the bottom.
        textColor = 0;
        drawOsdText(screen.picture(), screen.pitch, Screen::kHeight, 180, Screen::kHeight - 6,
                    "0123456789ABCDEF", false, nullptr);
        screen.writeIfAsked(golden.depth == 16 ? "osd_status_16.png" : "osd_status_32.png");
        EXPECT_EQ(fnv(screen.bytes.data(), screen.bytes.size()), golden.hash) << golden.depth;
    }
}

// The whole table, 16 glyphs a row, to look at.
TEST_F(OsdTextTest, WholeFontPicture) {
    useDepth(32);
    outlinedText = 0;
    Screen screen(32);
    std::memset(screen.bytes.data(), 0, screen.bytes.size());
    for (int code = 1; code < 256; code++) {
        const char text[2] = {char(code), 0};
        drawOsdText(screen.picture(), screen.pitch, Screen::kHeight, 8 + 12 * (code % 16),
                    4 + 9 * (code / 16), text, false, nullptr);
    }
    screen.writeIfAsked("osd_font.png");
    int lit = 0;
    for (u8 b : screen.bytes)
        lit += b != 0;
    EXPECT_GT(lit, 0);
}

} // namespace
