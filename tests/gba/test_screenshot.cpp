/*
 * Checks the PNG and BMP screenshot writers, first by direct calls and then through the headless
 * program run as a separate process. The pixel test builds a colour lookup, draws a known bitmap
 * through the renderer, writes both formats and reads them back from disk. PNG is decoded with
 * libpng and BMP is reordered to the same top-down layout, so one vector comparison covers both.
 * The lookup has to exist before the frame is drawn. Failure tests look at the result, the files
 * left behind and the messages or exit status.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "gba/screenshot.h"
#include "headless_shell.h"
#include "test_helpers.h"
#include "video_test_support.h"

namespace {

class Screenshots : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        // mkdtemp fills in the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zub_shotXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // With the variable set, even to an empty string, the pictures stay for inspection.
        if (std::getenv("ZUB_KEEP_SHOTS")) return VideoTest::TearDown();
        for (const char* n : {"a.png", "a.bmp", "b.png", "b.bmp"})
            std::remove(path(n).c_str());
        // rmdir removes an empty directory only: a test that writes another file name must add it
        // to the list above, or the directory stays behind.
        rmdir(dir.c_str());
        VideoTest::TearDown();
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    // Blue varies irregularly, so the PNG does not compress to almost nothing.
    static int noise(int x, int y) {
        // Both products wrap at 32 bits, and bits 13 to 17 give a value from 0 to 31. For (37, 5):
        // 0xDE049695 ^ 0x00031713 = 0xDE078186, which yields 28.
        return int((u32(x) * 2654435761u ^ u32(y) * 40503u) >> 13) & 31;
    }
    // A frame with a distinct colour per pixel, drawn through the renderer.
    static void drawFrame() {
        // One halfword per pixel, 240 to a row: (37, 5) goes to offset (5 * 240 + 37) * 2 = 2474.
        for (int y = 0; y < 160; y++)
            for (int x = 0; x < 240; x++)
                vramHalf(u32(y * 240 + x) * 2, rgb(x & 31, y & 31, noise(x, y)));
        display(0x0403);
        for (int y = 0; y < 160; y++) {
            // gbaCopyLineToScreen takes no line number, so each copy directly follows the
            // rendering of its own line.
            renderLine(y);
            gbaCopyLineToScreen();
        }
    }
    static bool exists(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
    static void writeFile(const std::string& p, const std::vector<u8>& bytes) {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        // A failed assertion returns from this helper alone; the calling test goes on.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string dir;
};

// Decodes an 8-bit RGB PNG into rows of red, green, blue bytes.
bool readPngRows(std::FILE* f, std::vector<u8>& pixels, int& w, int& h) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back here and setjmp returns nonzero. The vector and the file
    // belong to the caller, so the jump skips no vector's destructor and decodePng still closes f.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    w = int(png_get_image_width(png, info));
    h = int(png_get_image_height(png, info));
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    pixels.resize(size_t(w) * size_t(h) * 3);
    for (int r = 0; r < h; r++)
        png_read_row(png, pixels.data() + size_t(r) * size_t(w) * 3, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Gives an empty vector when the file cannot be opened or decoded. If it cannot be opened, w and h
// keep the caller's values, so callers start them at 0 and assert the size.
std::vector<u8> decodePng(const std::string& p, int& w, int& h) {
    std::vector<u8> pixels;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return pixels;
    if (!readPngRows(f, pixels, w, h)) pixels.clear();
    std::fclose(f);
    return pixels;
}

// BMP pixel data turned into top-down red, green, blue rows.
std::vector<u8> bmpAsRgb(const std::vector<u8>& file, int w, int h) {
    std::vector<u8> out(size_t(w) * size_t(h) * 3);
    for (int r = 0; r < h; r++)
        for (int x = 0; x < w; x++) {
            // Pixels follow 54 header bytes, bottom row first: with h = 160, output row 0 comes
            // from 54 + 159 * 720 = 114534. Rows have no padding because 240 * 3 is a multiple of
            // 4.
            const u8* src = file.data() + 54 + (size_t(h - 1 - r) * size_t(w) + size_t(x)) * 3;
            u8* dst = out.data() + (size_t(r) * size_t(w) + size_t(x)) * 3;
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    return out;
}

} // namespace

TEST_F(Screenshots, PngAndBmpHoldTheSamePixelsAtEveryDepth) {
    struct Depth {
        // Bits per screen pixel, then the bit position where each channel starts.
        int bits, red, green, blue;
    };
    // The two 24-bit entries swap red and blue, so a writer with a fixed channel order would fail
    // on one of them.
    for (const Depth d :
         {Depth{16, 11, 6, 0}, Depth{32, 19, 11, 3}, Depth{24, 3, 11, 19}, Depth{24, 19, 11, 3}}) {
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        drawFrame();
        ASSERT_TRUE(writePngScreenshot(path("a.png").c_str(), 240, 160)) << d.bits;
        ASSERT_TRUE(writeBmpScreenshot(path("a.bmp").c_str(), 240, 160)) << d.bits;
        const std::vector<u8> bmp = readFile(path("a.bmp"));
        // 54 header bytes plus 240 * 160 * 3. The assertion also guards the fixed offsets read
        // below.
        ASSERT_EQ(bmp.size(), 115254u);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[28], 24);
        int w = 0, h = 0;
        const std::vector<u8> png = decodePng(path("a.png"), w, h);
        ASSERT_EQ(w, 240);
        ASSERT_EQ(h, 160);
        EXPECT_EQ(png, bmpAsRgb(bmp, 240, 160)) << d.bits << " " << d.red;
        // Pixel (37, 5): red 5, green 5, each << 3; the border row is not in it.
        const u8* p = png.data() + (5 * 240 + 37) * 3;
        // The low three bits stay clear: 5 becomes 40, and a full 31 would become 248, not 255.
        EXPECT_EQ(p[0], 5 << 3) << d.bits << " " << d.red;
        EXPECT_EQ(p[1], 5 << 3);
        EXPECT_EQ(p[2], noise(37, 5) << 3);
        // The capture frame is the BMP's pixel data.
        ASSERT_TRUE(convertScreenToRgb24(240, 160, 0));
        EXPECT_EQ(std::memcmp(rgb24FrameBuffer, bmp.data() + 54, 115200), 0);
    }
}

TEST_F(Screenshots, SizesAndFailures) {
    buildColorLookup(16, 11, 6, 0);
    // A 256 x 224 BMP (the Game Boy's largest picture) within a block of its size.
    std::vector<u8> big(3 * 258 * 226 * 2);
    u8* const saved = screenBuffer;
    // The writer reads this global, so it is swapped for one call. The check is an EXPECT so that
    // a failure still reaches the line that puts the old pointer back.
    screenBuffer = big.data();
    EXPECT_TRUE(writeBmpScreenshot(path("b.bmp").c_str(), 256, 224));
    screenBuffer = saved;
    EXPECT_EQ(readFile(path("b.bmp")).size(), 172086u);
    // Wider than the row buffer: refused, no file.
    EXPECT_FALSE(writePngScreenshot(path("b.png").c_str(), 257, 160));
    EXPECT_FALSE(writeBmpScreenshot(path("a.bmp").c_str(), 300, 160));
    EXPECT_FALSE(exists(path("b.png")));
    EXPECT_FALSE(exists(path("a.bmp")));
    EXPECT_FALSE(convertScreenToRgb24(0, 160, 16));
    // An unwritable path is reported and leaves no file.
    headlessShell.errors.clear();
    const std::string bad = dir + "/missing/shot.png";
    EXPECT_FALSE(writePngScreenshot(bad.c_str(), 240, 160));
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_EQ(headlessShell.errors[0], "Error creating file " + bad);
    EXPECT_FALSE(writeBmpScreenshot(bad.c_str(), 240, 160));
    EXPECT_FALSE(exists(bad));
}

TEST_F(Screenshots, AShortWriteFailsAndKeepsTheOlderPicture) {
    buildColorLookup(32, 19, 11, 3);
    drawFrame();
    // Older pictures of the same names: a failed write must not cost them.
    const std::vector<u8> olderPng = {'o', 'l', 'd', 'p'};
    const std::vector<u8> olderBmp = {'o', 'l', 'd', 'b'};
    // The a names have no older file and the b names do, which covers both outcomes: nothing left,
    // or the old bytes.
    writeFile(path("b.png"), olderPng);
    writeFile(path("b.bmp"), olderBmp);
    headlessShell.errors.clear();
    {
        // Writes past 2000 bytes fail.
        const FileSizeLimit limit(2000);
        EXPECT_FALSE(writePngScreenshot(path("a.png").c_str(), 240, 160));
        EXPECT_FALSE(writeBmpScreenshot(path("a.bmp").c_str(), 240, 160));
        EXPECT_FALSE(writePngScreenshot(path("b.png").c_str(), 240, 160));
        EXPECT_FALSE(writeBmpScreenshot(path("b.bmp").c_str(), 240, 160));
    }
    EXPECT_FALSE(exists(path("a.png")));
    EXPECT_FALSE(exists(path("a.bmp")));
    EXPECT_EQ(readFile(path("b.png")), olderPng);
    EXPECT_EQ(readFile(path("b.bmp")), olderBmp);
    // Each failure is told, with the system's reason.
    ASSERT_EQ(headlessShell.errors.size(), 4u);
    // Index 2 is the third write, that of b.png.
    EXPECT_EQ(headlessShell.errors[2],
              "Error creating file " + path("b.png") + ": " + std::strerror(EFBIG));
    for (const char* n : {"a.png", "a.bmp", "b.png", "b.bmp"})
        for (int k = 1; k < 4; k++)
            EXPECT_FALSE(exists(path(n) + ".tmp" + std::to_string(k))) << n;
    // The same frame writes completely without the limit.
    EXPECT_TRUE(writeBmpScreenshot(path("a.bmp").c_str(), 240, 160));
}

TEST(HeadlessScreenshot, WritesTheLastFrameOfARunningProgram) {
    char pattern[] = "/tmp/zub_headlessXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string program = testProgramPath("video_counter.gba");
    int counters[2] = {};
    // The counter is read from 5 bits, so both run lengths stay below 32, where it would wrap.
    const int frames[2] = {20, 24}; // the fills take the first frames
    for (int run = 0; run < 2; run++) {
        const std::string shot = dir + "/shot" + std::to_string(run) + ".png";
        const std::string command = std::string(ZUB_HEADLESS) + " --quiet --frames " +
                                    std::to_string(frames[run]) + " --screenshot " + shot + " " +
                                    program + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        int w = 0, h = 0;
        const std::vector<u8> png = decodePng(shot, w, h);
        std::remove(shot.c_str());
        ASSERT_EQ(w, 240);
        ASSERT_EQ(h, 160);
        const u8* band = png.data() + (30 * 240 + 100) * 3;
        EXPECT_EQ(band[0], 0xF8);
        EXPECT_EQ(band[2], 0);
        const u8* below = png.data() + (100 * 240 + 100) * 3;
        EXPECT_EQ(below[0], 0);
        EXPECT_EQ(below[2], 0xF8);
        // The program shows its counter as the red of the top-left pixel. Four more frames must
        // raise it by 4, which proves that the saved picture follows the run length.
        counters[run] = png[0] >> 3;
    }
    rmdir(dir.c_str());
    EXPECT_GT(counters[0], 0);
    EXPECT_EQ(counters[1] - counters[0], frames[1] - frames[0]) << "the picture of the last frame";
}

// A picture the runner cannot write fails the run with a message, and an older picture of
// the name stays as it was.
TEST(HeadlessScreenshot, AFailedWriteFailsTheRunAndKeepsTheOlderPicture) {
    char pattern[] = "/tmp/zub_headlessXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string program = testProgramPath("video_counter.gba");
    const std::string shot = dir + "/shot.png";
    {
        std::FILE* f = std::fopen(shot.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("older", f);
        std::fclose(f);
    }
    struct Case {
        const char* limit; // shell lines before the run
        std::string target;
    };
    const Case cases[] = {
        {"", dir + "/missing/shot.png"},
        // No byte may be written (the signal ignored, so the write fails with EFBIG).
        {"trap '' XFSZ; ulimit -f 0; ", shot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // popen passes on standard output only, so the message on standard error is joined to it.
        // The shell's limit and ignored signal are inherited by the program but do not touch the
        // test process.
        const std::string command = std::string(c.limit) + ZUB_HEADLESS +
                                    " --quiet --frames 4 --screenshot " + c.target + " " + program +
                                    " 2>&1";
        std::FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buffer[512];
        // Everything is read before pclose, since closing early could end the program with a
        // broken pipe and change its status.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        const int status = pclose(p);
        // Death by a signal also gives a nonzero status, so WIFEXITED makes sure the program ended
        // by itself.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << out;
        EXPECT_NE(out.find("cannot write " + c.target), std::string::npos) << out;
    }
    const std::vector<u8> older = readFile(shot);
    EXPECT_EQ(std::string(older.begin(), older.end()), "older");
    std::filesystem::remove_all(dir);
}
