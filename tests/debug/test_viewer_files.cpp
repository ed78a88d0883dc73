/*
 * Checks the files that the viewers write: palettes in three formats and pictures as PNG or BMP.
 * Format tests compare the produced bytes with headers built by hand, while save tests write into
 * a temporary folder and read the result back. Failures are observed through the headless shell,
 * which records error ids and texts, so the fixture resets it around every test.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "debug/viewer_files.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "png_reader.h"

namespace {

class ViewerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessShell();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/zub_viewerXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // rmdir works just on an empty folder, so a file name that a new test uses must be added
        // to this list. Removing a name that was not written does no harm.
        for (const char* n : {"a.pal", "a.bmp", "a.png", "old.pal"})
            std::remove(path(n).c_str());
        rmdir(dir.c_str());
        resetHeadlessShell();
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    std::string dir;
};

u32 le32(const std::vector<u8>& b, size_t at) {
    // The top byte is cast before its shift, as a byte of 128 or more moved up by 24 would not fit
    // a signed int.
    return u32(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | u32(b[at + 3]) << 24);
}

TEST_F(ViewerFiles, PaletteFormatsByteForByte) {
    const u16 colours[3] = {0x7FFF, 0x001F, u16(1 | 2 << 5 | 3 << 10)};
    const std::vector<u8> jasc = paletteFileBytes(PaletteFileKind::Jasc, colours, 3);
    const std::string text(jasc.begin(), jasc.end());
    std::string expected = "JASC-PAL\r\n0100\r\n256\r\n248 248 248\r\n248 0 0\r\n8 16 24\r\n";
    // The file has 256 entries however few colours are passed; the rest are black.
    for (int i = 3; i < 256; i++)
        expected += "0 0 0\r\n";
    EXPECT_EQ(text, expected);

    // The size is 24 header bytes + 256 * 4 = 1048. The RIFF length leaves out its first 8 bytes
    // (1040 = 0x410), and the data length is 4 + 1024 = 0x404.
    const std::vector<u8> riff = paletteFileBytes(PaletteFileKind::Riff, colours, 3);
    ASSERT_EQ(riff.size(), 1048u);
    const u8 head[24] = {'R', 'I', 'F', 'F', 0x10, 0x04, 0, 0, 'P',  'A',  'L',  ' ',
                         'd', 'a', 't', 'a', 0x04, 0x04, 0, 0, 0x00, 0x03, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(riff.data(), head, 24), 0);
    const u8 first[8] = {248, 248, 248, 0, 248, 0, 0, 0};
    EXPECT_EQ(std::memcmp(riff.data() + 24, first, 8), 0);
    EXPECT_EQ(riff[24 + 4 * 255], 0);

    // A Game Boy palette: 32 colours then 224 black entries.
    u16 gb[32];
    for (int i = 0; i < 32; i++)
        gb[i] = 0x7FFF;
    // This format has no header, just 256 entries of 3 bytes, which makes 768.
    const std::vector<u8> act = paletteFileBytes(PaletteFileKind::Act, gb, 32);
    ASSERT_EQ(act.size(), 768u);
    EXPECT_EQ(act[3 * 31 + 2], 248);
    for (size_t i = 3 * 32; i < act.size(); i++)
        ASSERT_EQ(act[i], 0) << i;

    PaletteFileKind kind;
    // Dialog filters count from 1, in the order Jasc, Riff, Act.
    EXPECT_TRUE(paletteKindOfFilter(1, kind));
    EXPECT_EQ(kind, PaletteFileKind::Riff);
    EXPECT_TRUE(paletteKindOfFilter(3, kind));
    EXPECT_EQ(kind, PaletteFileKind::Act);
    EXPECT_FALSE(paletteKindOfFilter(4, kind)); // "All Files" writes nothing
}

// The pixels start at byte 56, two bytes after the usual 14 + 40 header bytes, and the offset
// field at 10 must say so. A row is 240 * 3 = 720 bytes, a multiple of 4, so no padding is needed.
// The header and file sizes include those two bytes.
TEST_F(ViewerFiles, BmpHeadAndBottomUpRows) {
    ViewerPicture picture;
    picture.resize(240, 160);
    // Steps of 7 that wrap at 256 make the top and bottom rows differ, so a picture stored the
    // wrong way up fails.
    for (size_t i = 0; i < picture.pixels.size(); i++)
        picture.pixels[i] = u8(i * 7);
    const std::vector<u8> bmp = bmpPictureBytes(picture);
    ASSERT_EQ(bmp.size(), 56u + 240 * 160 * 3);
    std::vector<u8> head(56, 0);
    const u8 fixed[] = {'B', 'M'};
    std::memcpy(head.data(), fixed, 2);
    const auto put32 = [&](size_t at, u32 v) {
        for (int i = 0; i < 4; i++)
            head[at + size_t(i)] = u8(v >> (8 * i));
    };
    put32(2, 240 * 160 * 3 + 56);
    put32(10, 56);
    put32(14, 40);
    put32(18, 240);
    put32(22, 160);
    head[26] = 1;
    head[28] = 24;
    put32(34, 240 * 160 * 3);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bmp.begin()));
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    // The first row in the file is the picture's bottom row.
    EXPECT_EQ(std::memcmp(bmp.data() + 56, picture.at(0, 159), 240 * 3), 0);
    EXPECT_EQ(std::memcmp(bmp.data() + bmp.size() - 240 * 3, picture.at(0, 0), 240 * 3), 0);
}

TEST_F(ViewerFiles, SavedPicturesReadBack) {
    ViewerPicture picture;
    picture.resize(64, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++)
            putBgr555(picture.at(x, y), u16(x % 32 | (y % 32) << 5 | ((x * y) % 32) << 10));
    ASSERT_TRUE(savePictureFile(path("a.png").c_str(), picture, false));
    RgbPicture read;
    ASSERT_TRUE(readPngPicture(path("a.png"), read));
    ASSERT_EQ(read.width, 64);
    ASSERT_EQ(read.height, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            const u8* p = picture.at(x, y);
            const u8* q = read.at(x, y);
            // PNG stores red first, while the picture stores blue first, so the outer channels are
            // compared crosswise.
            ASSERT_EQ(q[0], p[2]) << x << "," << y; // red
            ASSERT_EQ(q[1], p[1]);
            ASSERT_EQ(q[2], p[0]);
        }
    ASSERT_TRUE(savePictureFile(path("a.bmp").c_str(), picture, true));
    const std::vector<u8> bmp = readFile(path("a.bmp"));
    EXPECT_EQ(bmp, bmpPictureBytes(picture));
    EXPECT_TRUE(headlessShell.errors.empty());
    // The default name takes a format index from 0, but the filter test below counts from 1: BMP
    // is index 1 here and filter 2 there.
    EXPECT_EQ(pictureDefaultName("map", 0), "map.png");
    EXPECT_EQ(pictureDefaultName("tiles", 1), "tiles.bmp");
    EXPECT_TRUE(pictureFilterIsBmp(2));
    EXPECT_FALSE(pictureFilterIsBmp(3));
}

// A failed save returns false and reports exactly one more error, so the count rises from 1 to 3
// over the three failures.
TEST_F(ViewerFiles, FailedWritesAreReportedAndKeepTheOldFile) {
    const u16 colours[1] = {0x7FFF};
    // A file in a folder that does not exist cannot be created.
    const std::string missing = dir + "/no/such/a.pal";
    EXPECT_FALSE(savePaletteFile(PaletteFileKind::Jasc, missing.c_str(), colours, 1));
    ASSERT_EQ(headlessShell.errorIds.size(), 1u);
    EXPECT_EQ(headlessShell.errorIds[0], 16);
    EXPECT_EQ(headlessShell.errors[0], "Error creating file " + missing);
    ViewerPicture picture;
    picture.resize(8, 8);
    EXPECT_FALSE(savePictureFile(missing.c_str(), picture, false));
    EXPECT_EQ(headlessShell.errorIds.size(), 2u);
    // A picture libpng cannot take leaves the older file whole.
    const std::string old = path("old.pal");
    ASSERT_TRUE(savePaletteFile(PaletteFileKind::Act, old.c_str(), colours, 1));
    // This picture was not given a size, so the PNG writer refuses it. The old file must still
    // have its 768 bytes, which means it may not be truncated before the new data is ready.
    ViewerPicture empty;
    EXPECT_FALSE(savePictureFile(old.c_str(), empty, false));
    EXPECT_EQ(readFile(old).size(), 768u);
    EXPECT_EQ(headlessShell.errorIds.size(), 3u);
    struct stat st;
    // The failed saves must not have created the absent folder either.
    EXPECT_NE(stat((dir + "/no").c_str(), &st), 0);
}

} // namespace
