// The Game Boy Printer window's page rules: decoding the page buffer, the BMP and PNG files
// a page is saved as, the print size and the stored scale.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/error_box.h"
#include "app/printer_page.h"
#include "test_helpers.h"

namespace fs = std::filesystem;

namespace {

std::vector<u8> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

u32 le32(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

class PrinterPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ::testing::TempDir() + "zub_printer_" + std::to_string(getpid());
        fs::create_directories(dir);
        appCore = AppCore{};
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir, error);
        appCore = AppCore{};
    }
    std::string dir;
};

} // namespace

// Tiles run left to right in rows of 20; each pixel row is a low then a high plane byte.
TEST(PrinterPage, DecodesTilesInGameBoyPlaneOrder) {
    std::vector<u8> page(5760, 0);
    page[0] = 0x80;           // tile 0, row 0: pixel 0 low bit
    page[3] = 0x40;           // tile 0, row 1: pixel 1 high bit
    page[16 + 14] = 0x01;     // tile 1, row 7: pixel 7 low bit
    page[16 + 15] = 0x01;     //              and high bit
    page[20 * 16 + 1] = 0xFF; // tile row 1, first tile, row 0: all high
    page[5760 - 2] = 0x01;    // last tile, last row, last pixel: low
    const std::vector<u8> p = decodePrinterPage(page.data());
    ASSERT_EQ(p.size(), 160u * 144u);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1 * 160 + 1], 2);
    EXPECT_EQ(p[7 * 160 + 15], 3);
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(p[8 * 160 + x], 2);
    EXPECT_EQ(p[143 * 160 + 159], 1);
    EXPECT_EQ(p[1], 0);

    const std::vector<u8> black = decodePrinterPage(std::vector<u8>(5760, 0xFF).data());
    for (u8 v : black)
        ASSERT_EQ(v, 3);
}

TEST(PrinterPage, BmpIsTheFixedHeaderThenBottomUpRows) {
    std::vector<u8> pixels(160 * 144, 0);
    pixels[143 * 160] = 3; // bottom-left black: first pixel of the file
    pixels[0] = 1;         // top-left light grey: first pixel of the last row
    const std::vector<u8> bmp = printerPictureBmp(pixels);
    ASSERT_EQ(bmp.size(), 69176u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    const struct {
        size_t at;
        u32 value;
    } fields[] = {{2, 69176}, {6, 0},    {10, 56}, {14, 40},
                  {18, 160},  {22, 144}, {30, 0},  {34, 69120}};
    for (const auto& f : fields)
        EXPECT_EQ(le32(bmp, f.at), f.value) << f.at;
    EXPECT_EQ(bmp[26], 1);
    EXPECT_EQ(bmp[28], 24);
    for (size_t i = 38; i < 56; i++)
        EXPECT_EQ(bmp[i], 0) << i;
    EXPECT_EQ(bmp[56], 0);
    EXPECT_EQ(bmp[57], 0);
    EXPECT_EQ(bmp[58], 0);
    EXPECT_EQ(bmp[59], 255); // the next pixel is white
    const size_t topRow = 56 + 143 * 480;
    EXPECT_EQ(bmp[topRow], 168);
    const std::vector<u8> rgb = printerPictureRgb(pixels);
    EXPECT_EQ(rgb[0], 168);
    EXPECT_EQ(rgb[143 * 160 * 3], 0);
    EXPECT_EQ(rgb[3], 255);
}

TEST(PrinterPage, PrintSizeFollowsTheResolutionsAndTheScale) {
    const struct {
        int scale, screenX, screenY, printerX, printerY, width, height;
    } rows[] = {
        {1, 96, 96, 600, 600, 2000, 1800}, {0, 96, 96, 96, 96, 160, 144},
        {3, 96, 96, 600, 300, 4000, 1800}, {0, 600, 600, 96, 96, 1000, 900}, // larger over smaller
        {7, 96, 96, 96, 96, 160, 144},                                       // bad scale: 1x
    };
    for (const auto& r : rows) {
        const PrintSize s = printerPrintSize(r.scale, r.screenX, r.screenY, r.printerX, r.printerY);
        EXPECT_EQ(s.width, r.width) << r.scale << " " << r.printerX;
        EXPECT_EQ(s.height, r.height) << r.scale << " " << r.printerY;
    }
    const int stored[][2] = {{0, 0}, {3, 3}, {7, 0}, {-1, 0}};
    for (const auto& s : stored)
        EXPECT_EQ(printerScaleFromSetting(s[0]), s[1]) << s[0];
}

TEST_F(PrinterPageTest, SaveChoiceFollowsTheCaptureFormat) {
    FileChoice png = printerSaveChoice();
    EXPECT_EQ(png.initialName, "printer.png");
    EXPECT_EQ(png.filterIndex, 1);
    EXPECT_EQ(png.defaultExtension, "PNG");
    EXPECT_EQ(png.filterId, 107);
    EXPECT_EQ(png.titleId, 91);
    EXPECT_TRUE(png.initialDirectory.empty());
    appCore.captureFormat = 1;
    FileChoice bmp = printerSaveChoice();
    EXPECT_EQ(bmp.initialName, "printer.bmp");
    EXPECT_EQ(bmp.filterIndex, 2);
    EXPECT_EQ(bmp.defaultExtension, "BMP");
}

TEST_F(PrinterPageTest, SavesBmpAndPngWhole) {
    const std::vector<u8> white(160 * 144, 0);
    const std::string bmpPath = dir + "/page.bmp", pngPath = dir + "/page.png";
    ASSERT_TRUE(savePrinterPicture(bmpPath, 2, white));
    const std::vector<u8> bmp = readFile(bmpPath);
    ASSERT_EQ(bmp.size(), 69176u);
    for (size_t i = 56; i < bmp.size(); i++)
        ASSERT_EQ(bmp[i], 255) << i;
    ASSERT_TRUE(savePrinterPicture(pngPath, 1, white));
    const std::vector<u8> png = readFile(pngPath);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
    EXPECT_EQ(le32(png, 16), 0xA0000000u); // width 160, big-endian
    EXPECT_EQ(png[25], 2);                 // RGB
    EXPECT_EQ(filesIn(dir), 2u) << "only the two pictures";
}

// A save that fails is reported and leaves nothing half-written; what was there stays.
TEST_F(PrinterPageTest, FailedSaveIsReportedAndLeavesNoPartialFile) {
    const std::vector<u8> pixels(160 * 144, 2);
    const int before = errorBoxesShown;
    EXPECT_FALSE(savePrinterPicture(dir + "/missing/page.png", 1, pixels));
    EXPECT_EQ(errorBoxesShown, before + 1);
    EXPECT_FALSE(fs::exists(dir + "/missing"));

    // The target is a folder holding a file: it cannot be replaced, and is left as it was.
    const std::string target = dir + "/taken.bmp";
    fs::create_directories(target);
    std::ofstream(target + "/keep") << "kept";
    EXPECT_FALSE(savePrinterPicture(target, 2, pixels));
    EXPECT_EQ(errorBoxesShown, before + 2);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readFile(target + "/keep").size(), 4u);
    EXPECT_EQ(filesIn(dir), 1u) << "no partial file beside the target";
}
