// The Game Boy Printer: its serial protocol, page decoding and the page picture.

#include "gb/gb_printer.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "services/shell_services.h"

u8 gbPrinterPacket[kGbPrinterPacketBytes] = {}; // not saved: the link restarts with a packet
u8 gbPrinterPage[kGbPrinterPageBytes] = {};     // not saved: a device outside the console
int gbPrinterPageLength = 0;                    // not saved: a device outside the console
int gbPrinterState = 0;                         // not saved: the link restarts with a packet
int gbPrinterPacketLength = 0;                  // not saved: the link restarts with a packet
int gbPrinterDataLength = 0;                    // not saved: the link restarts with a packet
u8 gbPrinterReply = 0;                          // not saved: the link restarts with a packet
u8 gbPrinterStatus = 0;                         // not saved: a device outside the console

namespace {

constexpr int kHeaderBytes = 6;   // magic, command, compression, length
constexpr int kChecksumBytes = 2; // after the data

void appendByte(u8 byte) {
    // A packet longer than the buffer is still received to its end, so the answers come
    // at the right bytes; what does not fit is not stored (and its command never runs).
    if (gbPrinterPacketLength < kGbPrinterPacketBytes)
        gbPrinterPacket[gbPrinterPacketLength] = byte;
    gbPrinterPacketLength++;
}

bool packetFits() {
    return kHeaderBytes + gbPrinterDataLength + kChecksumBytes <= kGbPrinterPacketBytes;
}

void storeRawData() {
    const u8* data = gbPrinterPacket + kHeaderBytes;
    int n = gbPrinterDataLength;
    if (n > kGbPrinterPageBytes - gbPrinterPageLength)
        n = kGbPrinterPageBytes - gbPrinterPageLength;
    std::memcpy(gbPrinterPage + gbPrinterPageLength, data, size_t(n));
    gbPrinterPageLength += n;
}

// Runs of (control & 0x7F) + 2 copies of one byte, or control + 1 literal bytes; decoding
// stops at the end of the packet's data or of the page, whichever comes first.
void storeCompressedData() {
    const u8* data = gbPrinterPacket + kHeaderBytes;
    const int end = gbPrinterDataLength;
    int in = 0;
    int out = gbPrinterPageLength;
    while (in < end && out < kGbPrinterPageBytes) {
        const u8 control = data[in++];
        if (control & 0x80) {
            if (in >= end) break;
            const u8 value = data[in++];
            for (int i = (control & 0x7F) + 2; i > 0 && out < kGbPrinterPageBytes; i--)
                gbPrinterPage[out++] = value;
        } else {
            for (int i = control + 1; i > 0 && in < end && out < kGbPrinterPageBytes; i--)
                gbPrinterPage[out++] = data[in++];
        }
    }
    gbPrinterPageLength = out;
}

} // namespace

bool gbPrinterChecksumMatches() {
    if (!packetFits()) return false;
    u32 sum = 0;
    for (int i = 2; i < kHeaderBytes + gbPrinterDataLength; i++)
        sum += gbPrinterPacket[i];
    const int at = kHeaderBytes + gbPrinterDataLength;
    const u32 stored = u32(gbPrinterPacket[at]) | u32(gbPrinterPacket[at + 1]) << 8;
    return (sum & 0xFFFF) == stored;
}

void gbPrinterExecute() {
    switch (gbPrinterPacket[2]) {
    case 1:
        gbPrinterPageLength = 0;
        gbPrinterStatus = 0;
        break;
    case 2: showPrinterPage(); break;
    case 4:
        if (gbPrinterPacket[3])
            storeCompressedData();
        else
            storeRawData();
        break;
    default: break;
    }
}

void gbPrinterClear() {
    gbPrinterState = 0;
    gbPrinterPacketLength = 0;
    gbPrinterDataLength = 0;
    gbPrinterPageLength = 0;
    gbPrinterStatus = 0;
    gbPrinterReply = 0;
}

u8 gbPrinterSerialByte(u8 byte) {
    switch (gbPrinterState) {
    case 0:
        gbPrinterPacketLength = 0;
        if (byte == 0x88) {
            appendByte(byte);
            gbPrinterState = 1;
        } else {
            gbPrinterClear();
        }
        break;
    case 1:
        appendByte(byte);
        if (byte == 0x33)
            gbPrinterState = 2;
        else
            gbPrinterClear();
        break;
    case 2:
        appendByte(byte);
        if (gbPrinterPacketLength == kHeaderBytes) {
            gbPrinterDataLength = gbPrinterPacket[5] * 256 + gbPrinterPacket[4];
            gbPrinterState = 3;
        }
        break;
    case 3:
        appendByte(byte);
        if (gbPrinterDataLength == 0)
            gbPrinterState = 5;
        else if (gbPrinterPacketLength == kHeaderBytes + gbPrinterDataLength)
            gbPrinterState = 4;
        break;
    case 4:
        appendByte(byte);
        gbPrinterState = 5;
        break;
    case 5:
        appendByte(byte);
        if (gbPrinterChecksumMatches()) gbPrinterExecute();
        gbPrinterState = 6;
        break;
    case 6:
        appendByte(byte);
        gbPrinterReply = kGbPrinterId;
        gbPrinterState = 7;
        break;
    default:
        gbPrinterState = 0;
        gbPrinterPacketLength = 0;
        gbPrinterReply = gbPrinterStatus;
        break;
    }
    return gbPrinterReply;
}

void gbPrinterOutputPage() {
    showPrinterPage();
}

int gbPrinterPagePixel(int x, int y) {
    if (x < 0 || x >= kGbPrinterPageWidth || y < 0 || y >= kGbPrinterPageHeight) return 0;
    const int tile = (y / 8) * (kGbPrinterPageWidth / 8) + x / 8;
    const u8* row = gbPrinterPage + tile * 16 + (y % 8) * 2;
    const int bit = 7 - (x % 8);
    return ((row[0] >> bit) & 1) | (((row[1] >> bit) & 1) << 1);
}

bool gbPrinterWritePagePng(const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    u8 row[kGbPrinterPageWidth];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kGbPrinterPageWidth, kGbPrinterPageHeight, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kGbPrinterPageHeight; y++) {
        for (int x = 0; x < kGbPrinterPageWidth; x++)
            row[x] = u8(255 - 85 * gbPrinterPagePixel(x, y));
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}
