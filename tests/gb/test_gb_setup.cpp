/*
 * Checks how a Game Boy cartridge image is opened and what state the machine holds straight
 * afterwards. Images come from makeGbImage or a test program, may have header bytes patched, and
 * enter through loadImage from memory or through gbOpenRomImage from a file. The tests then
 * inspect the emulator's globals, such as registers, sizes, masks and page map, or go through the
 * bus. Those globals are shared, so settings that steer a reset have to be written before the
 * load.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <zip.h>

#include <zlib.h>

#include "gb/gb_cpu.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"

namespace {

// Gives a test its own directory, named after the running test so that two tests do not share
// files. The base class is set up first and torn down last.
class GbSetup : public GbMachineTest {
protected:
    std::string dir;
    void SetUp() override {
        GbMachineTest::SetUp();
        dir = ::testing::TempDir() + "zub_gb_setup_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        GbMachineTest::TearDown();
    }
};

// A failed ASSERT in these helpers leaves just the helper, not the calling test, which then goes
// on to fail when it opens the file.
void writeFile(const std::string& path, const std::vector<u8>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

void writeGzip(const std::string& path, const std::vector<u8>& data) {
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_TRUE(gz);
    gzwrite(gz, data.data(), unsigned(data.size()));
    gzclose(gz);
}

// Stores the image as a single deflated entry. The entry has to be closed before the archive,
// because closing the archive writes the directory that readers use to find it.
void writeZip(const std::string& path, const char* member, const std::vector<u8>& data) {
    zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(z);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(z, member, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    zipWriteInFileInZip(z, data.data(), unsigned(data.size()));
    zipCloseFileInZip(z);
    zipClose(z, nullptr);
}

// The same 64 KB image goes through three containers and must come out byte for byte equal, with
// the machine reset. The error list is checked once after the loop, so a message from one of the
// three opens fails the test.
TEST_F(GbSetup, PlainGzipAndZipImagesLoadAndReset) {
    const std::vector<u8> image = makeGbImage(0x01, 1);
    writeFile(dir + "/plain.gb", image);
    writeGzip(dir + "/packed.gb.gz", image);
    writeZip(dir + "/archive.zip", "inner.gb", image);
    for (const char* name : {"/plain.gb", "/packed.gb.gz", "/archive.zip"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(gbOpenRomImage((dir + name).c_str()));
        EXPECT_EQ(gbCartRomLength, 0x10000);
        EXPECT_EQ(std::memcmp(gbCartRom, image.data(), image.size()), 0);
        EXPECT_EQ(gbCpuPC, 0x0100);
        EXPECT_EQ(gbCpuAF, 0x01B0);
        EXPECT_EQ(gbModelBits, kGbModelMono);
    }
    EXPECT_TRUE(headlessShell.errors.empty());
}

// One row of the reset test: the first numbers are inputs (gbEmulatorType and the two header
// flags), the rest are the expected model and register values.
struct ModelCase {
    const char* name;
    int emulatorType;
    u8 colorFlag;
    u8 sgbFlag;
    int modelBits;
    u16 af, bc, de, hl;
    u8 ly, div, stat;
};

// With type 0 the header decides: flag 0x80 gives colour, SGB flag 3 gives SGB. Type 3 overrides a
// colour header and type 1 a mono one. STAT has mode 1 in its low two bits in both 0x85 and 0x81;
// bit 2, the line compare match, is set in the rows where LY starts at 0.
TEST_F(GbSetup, ResetGivesEachModelItsRegisters) {
    const ModelCase cases[] = {
        {"mono", 0, 0, 0, kGbModelMono, 0x01B0, 0x0013, 0x00D8, 0x014D, 0, 0xAB, 0x85},
        {"sgb", 0, 0, 3, kGbModelSgb, 0x01B0, 0x0013, 0x00D8, 0x014D, 0, 0xAB, 0x85},
        {"sgb2", 5, 0, 3, kGbModelSgb, 0xFFB0, 0x0013, 0x00D8, 0x014D, 0, 0xAB, 0x85},
        {"colour game", 0, 0x80, 0, kGbModelColor, 0x1180, 0x0000, 0xFF56, 0x000D, 144, 0x1E, 0x81},
        {"colour game forced mono", 3, 0x80, 0, kGbModelMono, 0x01B0, 0x0013, 0x00D8, 0x014D, 0,
         0xAB, 0x85},
        {"mono game on colour", 1, 0, 0, kGbModelColor, 0x1180, 0x0000, 0xFF56, 0x000D, 148, 0x26,
         0x81},
        {"gba-hosted", 4, 0x80, 0, kGbModelGba, 0x1100, 0x0100, 0xFF56, 0x000D, 144, 0x1E, 0x81},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the load, since the load performs the reset that picks the model.
        gbEmulatorType = c.emulatorType;
        ASSERT_TRUE(loadImage(makeGbImage(0, 0, 0, c.colorFlag, c.sgbFlag)));
        EXPECT_EQ(gbModelBits, c.modelBits);
        EXPECT_EQ(gbCpuAF, c.af);
        EXPECT_EQ(gbCpuBC, c.bc);
        EXPECT_EQ(gbCpuDE, c.de);
        EXPECT_EQ(gbCpuHL, c.hl);
        EXPECT_EQ(gbCpuSP, 0xFFFE);
        EXPECT_EQ(gbIoLy, c.ly);
        EXPECT_EQ(gbIoDiv, c.div);
        EXPECT_EQ(gbBusMemory[0xFF41], c.stat);
        EXPECT_EQ(gbIoLcdc, 0x91);
        EXPECT_EQ(gbLcdIrqState, 1);
        // The drawing side of the LCD starts one tick apart from the interrupt side.
        EXPECT_EQ(gbLcdDrawTicks, gbLcdIrqTicks + 1);
    }
}

// Byte 0x148 is the ROM size code, 0x149 the RAM size code. The last image has 0x14F bytes, one
// short of a header that ends at offset 0x14F.
TEST_F(GbSetup, BadHeadersAreRefusedWithTheirErrors) {
    struct Case {
        const char* name;
        std::vector<u8> image;
        int errorId;
    };
    std::vector<u8> badRom = makeGbImage();
    badRom[0x148] = 9;
    std::vector<u8> badRam = makeGbImage();
    badRam[0x149] = 6;
    const Case cases[] = {
        {"rom size", badRom, 23},
        {"ram size", badRam, 24},
        {"cartridge type", makeGbImage(0x20), 25},
        {"shorter than the header", std::vector<u8>(0x14F, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's error, so the count of exactly one holds for this row.
        resetHeadlessShell();
        EXPECT_FALSE(loadImage(c.image));
        ASSERT_EQ(headlessShell.errorIds.size(), 1u);
        EXPECT_EQ(headlessShell.errorIds[0], c.errorId);
    }
    // Looks at the error left by the last row, so the short image has to stay last in the table.
    EXPECT_EQ(headlessShell.errors[0].rfind("The image is too short", 0), 0u);
}

// Size code 1 means 64 KB whatever the image holds: 40 KB is filled up with zeros, and 80 KB is
// cut by 81920 - 65536 = 16384 bytes.
TEST_F(GbSetup, ImageIsSizedByItsHeaderCode) {
    std::vector<u8> shortImage = makeGbImage(0, 1);
    shortImage.resize(40 * 1024);
    ASSERT_TRUE(loadImage(shortImage));
    EXPECT_EQ(gbCartRomLength, 0x10000);
    EXPECT_EQ(gbCartRomMask, 0xFFFF);
    for (int i = 40 * 1024; i < 0x10000; i++)
        ASSERT_EQ(gbCartRom[i], 0) << i;

    std::vector<u8> longImage = makeGbImage(0, 1);
    longImage.resize(80 * 1024, 0x77);
    ASSERT_TRUE(loadImage(longImage));
    EXPECT_EQ(gbCartRomLength, 0x10000);
    // Opened from a file, the cut is told.
    const std::string path = dir + "/long.gb";
    writeFile(path, longImage);
    resetHeadlessShell();
    ASSERT_TRUE(gbOpenRomImage(path.c_str()));
    EXPECT_EQ(headlessShell.errors,
              std::vector<std::string>{path + " holds 81920 bytes, more than the 65536 its header "
                                              "gives: the last 16384 bytes are not used"});
}

// Length and mask can differ: RAM code 1 is 2 KB, so addresses wrap at 2047 while 8192 bytes are
// held. Codes are not in size order (4 is 128 KB, 5 is 64 KB), and type 0x06 has 512 bytes
// although its code is 0.
TEST_F(GbSetup, RamSizesAndMasks) {
    const struct {
        int type, ramCode, length, mask;
    } cases[] = {
        {0x03, 1, 8192, 2047},     {0x03, 2, 8192, 8191},   {0x1B, 3, 32768, 32767},
        {0x1B, 4, 131072, 131071}, {0x1B, 5, 65536, 65535}, {0x06, 0, 512, 0x1FF},
    };
    for (const auto& c : cases) {
        // Reads as type then code in hexadecimal: type 0x1B with code 4 gives 436, which is 0x1B4.
        SCOPED_TRACE(c.type * 16 + c.ramCode);
        ASSERT_TRUE(loadImage(makeGbImage(c.type, 0, c.ramCode)));
        EXPECT_EQ(gbCartRamLength, c.length);
        EXPECT_EQ(gbCartRamMask, c.mask);
        EXPECT_EQ(gbCartRam[0], 0xFF);
    }
}

TEST_F(GbSetup, SmallCartridgeRamIsPaddedToTheWindow) {
    // MBC2's 512 bytes sit behind the whole 8 KB window: every access through the pages
    // stays inside the allocation (the address sanitizer would catch one that does not).
    ASSERT_TRUE(loadImage(makeGbImage(0x06)));
    gbWriteByte(0x0000, 0x0A); // RAM on
    // Goes through the page pointers directly, past the checks of gbReadByte and gbWriteByte.
    for (u32 a = 0xA000; a < 0xC000; a++) {
        gbPageMap[a >> 12][a & 0xFFF] = u8(a);
        ASSERT_EQ(gbPageMap[a >> 12][a & 0xFFF], u8(a));
    }
    gbWriteByte(0xA1FF, 0x12);
    EXPECT_EQ(gbReadByte(0xA1FF), 0x12);
    // The loop stored 0x00 here, the low byte of 0xA200, so 0xFF shows that the bus read does not
    // expose the padding.
    EXPECT_EQ(gbReadByte(0xA200), 0xFF) << "past the 512 bytes";
    EXPECT_EQ(gbCartRamLength, 512) << "battery and state size unchanged";
}

TEST_F(GbSetup, CartridgeWithoutRamReadsFF) {
    ASSERT_TRUE(loadImage(makeGbImage(0x01, 1)));
    gbWriteByte(0x0000, 0x0A);
    EXPECT_EQ(gbReadByte(0xA001), 0xFF);
    EXPECT_EQ(gbReadByte(0xB000), 0xFF);
    // Bank 2 exists because size code 1 gives four 16 KB banks; its first byte holds its own
    // number.
    gbWriteByte(0x2000, 2);
    EXPECT_EQ(gbReadByte(0x4000), 2);
}

// The echo lies 0x2000 above work RAM and is tried in both directions: 0xE123 reads 0xC123, and a
// write to 0xFD00 lands at 0xDD00.
TEST_F(GbSetup, EchoAndUnusedArea) {
    ASSERT_TRUE(loadImage(makeGbImage()));
    gbWriteByte(0xC123, 0x5A);
    EXPECT_EQ(gbReadByte(0xE123), 0x5A);
    gbWriteByte(0xFD00, 0xA5);
    EXPECT_EQ(gbReadByte(0xDD00), 0xA5);
    // Makes the two DMA results distinguishable: a copy through the echo would put 0xE0 into OAM
    // instead of 0xFF.
    gbWriteByte(0xC000, 0xE0);
    gbWriteByte(0xFF46, 0xE0); // OAM DMA from 0xE000 fills OAM with 0xFF
    // OAM cannot be read by the CPU in LCD modes 2 and 3, so both mode states are set to 0 before
    // reading it.
    gbLcdDrawState = gbLcdIrqState = 0;
    EXPECT_EQ(gbReadByte(0xFE00), 0xFF);
    gbWriteByte(0xFF46, 0xC0);
    EXPECT_EQ(gbReadByte(0xFE00), 0xE0);
}

TEST_F(GbSetup, GameBoyNeverTakesTheGbaBiosArea) {
    u8* const bios = biosBuffer;
    ASSERT_TRUE(loadImage(makeGbImage()));
    EXPECT_EQ(biosBuffer, bios);
    gbShutDown();
    EXPECT_EQ(biosBuffer, bios) << "the GBA BIOS area keeps its owner and its 16 KB";
}

// The table is indexed by a 15-bit colour with red in the low five bits. White and black map to
// themselves, while pure red spills into the other two: 25 + 64 + 3072 = 3161.
TEST_F(GbSetup, ColourFilterTableStaysInRange) {
    ASSERT_TRUE(loadImage(makeGbImage()));
    EXPECT_EQ(gbColorFilterTable[0x7FFF], 0x7FFF);
    EXPECT_EQ(gbColorFilterTable[0], 0);
    // r = 31 alone: r' = (13 * 31 + 8) / 16 = 25, g' = (25 + 8) / 16 = 2, b' = 58 / 16 = 3.
    EXPECT_EQ(gbColorFilterTable[31], 25 | (2 << 5) | (3 << 10));
}

} // namespace

TEST_F(GbSetup, ColourOnlyRegistersReadFFOnMonoHardware) {
    struct Case {
        const char* name;
        u8 colorFlag, sgbFlag;
        bool colour;
    };
    const Case cases[] = {
        {"mono", 0x00, 0x00, false},
        {"super game boy", 0x00, 0x03, false},
        {"colour", 0x80, 0x00, true},
    };
    // One program serves the three rows; patching its two header flags changes the hardware it
    // wakes up on. It leaves its readings in work RAM from 0xC000 for the test to collect.
    std::vector<u8> image = readFile(testProgramPath("colour_registers.gb"));
    ASSERT_FALSE(image.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image[0x143] = c.colorFlag;
        image[0x146] = c.sgbFlag;
        ASSERT_TRUE(loadImage(image));
        ASSERT_GE(runToCheckpoint(), 0);
        EXPECT_EQ(gbReadByte(0xC040), c.colour ? 0x11 : 0x00) << "the colour test's branch";
        // On colour hardware VBK is live: bit 0 is the bank and the other seven bits read as 1,
        // hence 0xFE and 0xFF.
        if (c.colour) {
            EXPECT_EQ(gbReadByte(0xC002), 0xFE) << "VBK 0";
            EXPECT_EQ(gbReadByte(0xC003), 0xFF) << "VBK 1";
            continue;
        }
        // On the mono models the 24 readings at 0xC000 to 0xC017 must be 0xFF.
        for (u16 at = 0xC000; at < 0xC018; at++)
            EXPECT_EQ(gbReadByte(at), 0xFF) << std::hex << at;
    }
}
