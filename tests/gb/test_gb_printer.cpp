#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

#include "gb/gb_io_registers.h"
#include "gb/gb_printer.h"
#include "gb_fixture.h"
#include "gba_fixture.h"
#include "headless_shell.h"

namespace {

// The 640 bytes of the program's run-length coded packet, as runs and literals.
std::vector<u8> rlePacketContent() {
    std::vector<u8> out;
    auto run = [&](int n, u8 v) { out.insert(out.end(), size_t(n), v); };
    run(129, 0xFF);
    out.insert(out.end(), {0x11, 0x22, 0x33, 0x44});
    run(100, 0x55);
    run(129, 0x00);
    for (int i = 1; i <= 8; i++)
        out.push_back(u8(i));
    run(129, 0xAA);
    run(129, 0x3C);
    for (int i = 0; i < 12; i++)
        out.push_back(u8(0xA0 + i));
    return out;
}

// The page the program sends: raw packet p holds i.low ^ i.high ^ p * 0x11.
std::vector<u8> expectedPage() {
    std::vector<u8> page;
    for (int p = 0; p < 9; p++) {
        if (p == 4) {
            const std::vector<u8> rle = rlePacketContent();
            page.insert(page.end(), rle.begin(), rle.end());
            continue;
        }
        for (int i = 0; i < 640; i++)
            page.push_back(u8((i & 0xFF) ^ (i >> 8) ^ (p * 0x11)));
    }
    return page;
}

// A packet as the Game Boy sends it, with its checksum and the two answer bytes.
std::vector<u8> packet(u8 command, u8 compressed, const std::vector<u8>& data, int length = -1,
                       int checksumDelta = 0) {
    const int n = length < 0 ? int(data.size()) : length;
    std::vector<u8> p = {0x88, 0x33, command, compressed, u8(n), u8(n >> 8)};
    p.insert(p.end(), data.begin(), data.end());
    u32 sum = 0;
    for (size_t i = 2; i < p.size(); i++)
        sum += p[i];
    sum += u32(checksumDelta);
    p.push_back(u8(sum));
    p.push_back(u8(sum >> 8));
    p.push_back(0);
    p.push_back(0);
    return p;
}

// Sends the bytes; returns the answers of the last two.
std::pair<u8, u8> send(const std::vector<u8>& bytes) {
    u8 a = 0, b = 0;
    for (u8 byte : bytes) {
        a = b;
        b = gbPrinterSerialByte(byte);
    }
    return {a, b};
}

class GbPrinter : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        gbPrinterClear();
    }
};

TEST_F(GbPrinter, ProgramPrintsTheTilesItSent) {
    ASSERT_TRUE(loadProgramFile("printer_page.gb"));
    gbSerialDevice = gbPrinterSerialByte;
    std::vector<u8> shown;
    headlessShell.onPrinterPage = [&] { shown.assign(gbPrinterPage, gbPrinterPage + 5760); };
    ASSERT_GE(runToCheckpoint(400), 0);
    EXPECT_EQ(headlessShell.printerPages, 1);
    EXPECT_EQ(gbPrinterPageLength, kGbPrinterPageBytes);
    EXPECT_EQ(shown, expectedPage());
    for (int packetIndex = 0; packetIndex < 11; packetIndex++) {
        EXPECT_EQ(gbBusMemory[0xC000 + 2 * packetIndex], 0x81) << "packet " << packetIndex;
        EXPECT_EQ(gbBusMemory[0xC001 + 2 * packetIndex], 0x00) << "packet " << packetIndex;
    }
    // The first tile's top row, read as pixels: bytes 0x00 (low) and 0x01 (high) give
    // colour 2 for the rightmost pixel.
    EXPECT_EQ(gbPrinterPagePixel(7, 0), 2);
    EXPECT_EQ(gbPrinterPagePixel(0, 0), 0);
}

TEST_F(GbPrinter, HeadlessRunnerWritesThePageAsPng) {
    const std::string rom = testProgramPath("printer_page.gb");
    const std::string png = testing::TempDir() + "zub_printer_page.png";
    std::remove(png.c_str());
    const std::string command =
        std::string(ZUB_HEADLESS) + " --quiet --frames 400 --printer " + png + " " + rom;
    ASSERT_EQ(std::system(command.c_str()), 0);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    EXPECT_EQ(image.width, 160u);
    EXPECT_EQ(image.height, 144u);
    image.format = PNG_FORMAT_GRAY;
    std::vector<u8> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const std::vector<u8> page = expectedPage();
    std::copy(page.begin(), page.end(), gbPrinterPage);
    int wrong = 0;
    for (int y = 0; y < 144; y++)
        for (int x = 0; x < 160; x++)
            wrong += pixels[size_t(y * 160 + x)] != 255 - 85 * gbPrinterPagePixel(x, y);
    EXPECT_EQ(wrong, 0);
    std::remove(png.c_str());
}

TEST_F(GbPrinter, PacketsAnswerAndRunOnlyWithTheirChecksum) {
    const std::vector<u8> init = {0x88, 0x33, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(send(init), std::make_pair(u8(0x81), u8(0x00)));

    const std::vector<u8> data(640, 0x5A);
    EXPECT_EQ(send(packet(4, 0, data, -1, 1)), std::make_pair(u8(0x81), u8(0x00)));
    EXPECT_EQ(gbPrinterPageLength, 0) << "wrong checksum: received and answered, not run";
    send(packet(4, 0, data));
    EXPECT_EQ(gbPrinterPageLength, 640);
    EXPECT_EQ(gbPrinterPage[639], 0x5A);

    // Four runs of 129, a run of 123 and one literal: 640 bytes from 13 bytes.
    std::vector<u8> rle;
    for (int i = 0; i < 4; i++)
        rle.insert(rle.end(), {0xFF, u8(i)});
    rle.insert(rle.end(), {0xF9, 4, 0x00, 5});
    send(packet(4, 1, rle));
    EXPECT_EQ(gbPrinterPageLength, 1280);
    EXPECT_EQ(gbPrinterPage[640 + 128], 0x00);
    EXPECT_EQ(gbPrinterPage[640 + 129], 0x01);
    EXPECT_EQ(gbPrinterPage[1279], 5);

    send(packet(0x0F, 0, {}));
    EXPECT_EQ(gbPrinterPageLength, 1280) << "status inquiry changes nothing";
    send(packet(2, 0, {0x01, 0x13, 0xE4, 0x40}));
    EXPECT_EQ(headlessShell.printerPages, 1);
    EXPECT_EQ(gbPrinterPageLength, 1280) << "printing keeps the page";

    gbPrinterSerialByte(0x42); // a stray byte between packets
    EXPECT_EQ(gbPrinterPageLength, 0);
}

TEST_F(GbPrinter, OversizedDataStopsStoringButTheProtocolGoesOn) {
    // A length past the 1024-byte packet buffer: the bytes are taken to the end of the
    // packet and answered, nothing past the buffer is stored and the command does not run.
    const std::vector<u8> big(3000, 0x77);
    EXPECT_EQ(send(packet(4, 0, big)), std::make_pair(u8(0x81), u8(0x00)));
    EXPECT_EQ(gbPrinterPageLength, 0);
    EXPECT_EQ(gbPrinterState, 0);
    send(packet(4, 0, std::vector<u8>(640, 1)));
    EXPECT_EQ(gbPrinterPageLength, 640) << "the next packet is received normally";

    // Raw data past the page stops at its end.
    for (int i = 0; i < 9; i++)
        send(packet(4, 0, std::vector<u8>(640, u8(i + 2))));
    EXPECT_EQ(gbPrinterPageLength, kGbPrinterPageBytes);
    EXPECT_EQ(gbPrinterPage[kGbPrinterPageBytes - 1], 9);

    // Run-length data past the page, and a run whose value byte is missing.
    send(packet(1, 0, {}));
    for (int i = 0; i < 8; i++)
        send(packet(4, 0, std::vector<u8>(640, 0x33)));
    send(packet(4, 0, std::vector<u8>(600, 0x44)));
    EXPECT_EQ(gbPrinterPageLength, 5720);
    EXPECT_EQ(send(packet(4, 1, {0xFF, 0x99, 0xFF, 0x99, 0x7F, 1, 2})),
              std::make_pair(u8(0x81), u8(0x00)));
    EXPECT_EQ(gbPrinterPageLength, kGbPrinterPageBytes);
    EXPECT_EQ(gbPrinterPage[kGbPrinterPageBytes - 1], 0x99);
    send(packet(1, 0, {}));
    send(packet(4, 1, {0x80, 0x12, 0xFF}));
    EXPECT_EQ(gbPrinterPageLength, 2) << "the run without its value byte ends the data";
}

} // namespace
