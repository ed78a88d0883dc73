/*
 * Drives a gzip stream that lives in a caller's memory buffer, checking what the writer lays down
 * and what the reader accepts. An image is the four bytes "Zub ", a little-endian length, then a
 * gzip member of that length. The helpers write or read a whole image in one go, while tests that
 * care about partial transfers call the stream functions themselves. Failures show as a null
 * stream on open, -2 for a call the stream cannot take, -1 for damaged data, or a negative close
 * result.
 */
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gba/ram_gzip_stream.h"
#include "gba/types.h"

namespace {

// Widening to u32 before the shift matters: a byte of 0x80 or more would otherwise be shifted into
// the sign bit of an int. Going byte by byte also needs no alignment.
u32 le32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

void putLe32(u8* p, u32 v) {
    for (int i = 0; i < 4; i++)
        p[i] = u8(v >> (8 * i));
}

// Compressible but not trivial: a state is mostly zeros with some structure.
std::vector<u8> patternData(int size) {
    std::vector<u8> data(size_t(size), 0);
    // Multiples of 7 or 13 make up 19 of every 91 positions, so about four fifths of the bytes
    // stay zero.
    for (int i = 0; i < size; i++)
        if (i % 7 == 0 || i % 13 == 0) data[size_t(i)] = u8(i * 31);
    return data;
}

std::vector<u8> randomData(int size, unsigned seed) {
    std::mt19937 rng(seed);
    // The static_cast is needed: with size_t(size) alone in these parentheses the line would
    // declare a function named data.
    std::vector<u8> data(static_cast<size_t>(size));
    for (u8& b : data)
        b = u8(rng());
    return data;
}

// Writes the data as one image; returns the close result.
int writeImage(std::vector<u8>& buffer, const std::vector<u8>& data, const char* mode = "w") {
    RamGzipStream* s = ramGzipOpen(buffer.data(), int(buffer.size()), mode);
    EXPECT_NE(s, nullptr);
    if (!s) return -100;
    // The write is expected to take the whole input even when the buffer is too small for the
    // result, because deflate can hold back a few thousand bytes until the close.
    EXPECT_EQ(ramGzipWrite(s, data.data(), int(data.size())), int(data.size()));
    return ramGzipClose(s);
}

std::vector<u8> readAll(std::vector<u8>& buffer, int expected, int* lastResult = nullptr) {
    RamGzipStream* s = ramGzipOpen(buffer.data(), int(buffer.size()), "r");
    EXPECT_NE(s, nullptr);
    // The 100 spare bytes let surplus output show up as a longer result instead of being cut off
    // at the expected size.
    std::vector<u8> out(size_t(expected) + 100);
    int n = s ? ramGzipRead(s, out.data(), int(out.size())) : -100;
    if (lastResult) *lastResult = n;
    if (s) ramGzipClose(s);
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

} // namespace

TEST(RamGzipStream, ImageRoundTripsAndLengthIsTheMemberSize) {
    for (const char* mode : {"w", "w9", "wb1h", "af"}) {
        SCOPED_TRACE(mode);
        // The 0xEE fill turns a write past the member into a visible change at the first byte
        // behind it.
        std::vector<u8> buffer(400000, 0xEE);
        const std::vector<u8> data = patternData(150000);
        ASSERT_EQ(writeImage(buffer, data, mode), 0);
        EXPECT_EQ(std::memcmp(buffer.data(), "Zub ", 4), 0);
        const u32 length = le32(&buffer[4]);
        // Header, raw deflate, then the trailer of CRC and length end the member.
        const u8 header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
        EXPECT_EQ(std::memcmp(&buffer[8], header, 10), 0);
        // A 10-byte header and an 8-byte trailer make 18, so a larger length proves there is
        // deflate data between them. It also keeps the subtractions below from wrapping.
        ASSERT_GT(length, 18u);
        EXPECT_EQ(le32(&buffer[8 + length - 8]), u32(crc32(0, data.data(), uInt(data.size()))));
        EXPECT_EQ(le32(&buffer[8 + length - 4]), u32(data.size()));
        EXPECT_EQ(buffer[8 + length], 0xEE) << "nothing written past the member";
        EXPECT_EQ(readAll(buffer, int(data.size())), data);
    }
}

TEST(RamGzipStream, ReadsInPiecesThenFewerThenZero) {
    std::vector<u8> buffer(100000);
    const std::vector<u8> data = randomData(20000, 1);
    ASSERT_EQ(writeImage(buffer, data), 0);
    RamGzipStream* s = ramGzipOpen(buffer.data(), int(buffer.size()), "r");
    ASSERT_NE(s, nullptr);
    std::vector<u8> out(data.size());
    EXPECT_EQ(ramGzipRead(s, out.data(), 19000), 19000);
    // On a reader the position counts bytes of the member, not bytes handed out. It already equals
    // the stored length although 1000 bytes of output are still to come.
    EXPECT_EQ(ramGzipTell(s), int(le32(&buffer[4]))) << "all input was taken into the stream";
    u8 rest[2000];
    EXPECT_EQ(ramGzipRead(s, rest, 2000), 1000);
    std::memcpy(out.data() + 19000, rest, 1000);
    EXPECT_EQ(out, data);
    EXPECT_EQ(ramGzipRead(s, rest, 10), 0);
    EXPECT_EQ(ramGzipClose(s), 0);
}

TEST(RamGzipStream, ZeroLengthWriteKeepsTheCrc) {
    std::vector<u8> buffer(1000);
    RamGzipStream* s = ramGzipOpen(buffer.data(), int(buffer.size()), "w");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ramGzipWrite(s, "abc", 3), 3);
    // zlib's crc32 returns its starting value when given a null pointer, so passing this call
    // through would reset the running checksum and the read below would fail.
    EXPECT_EQ(ramGzipWrite(s, nullptr, 0), 0);
    EXPECT_EQ(ramGzipWrite(s, "def", 3), 3);
    ASSERT_EQ(ramGzipClose(s), 0);
    const std::vector<u8> out = readAll(buffer, 6);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdef");
}

TEST(RamGzipStream, OpenRefusals) {
    std::vector<u8> buffer(1000);
    ASSERT_EQ(writeImage(buffer, patternData(100)), 0);
    std::vector<u8> copy = buffer;
    EXPECT_EQ(ramGzipOpen(copy.data(), 8, "r"), nullptr) << "8 bytes or less";
    EXPECT_EQ(ramGzipOpen(copy.data(), 1000, ""), nullptr) << "no mode";
    EXPECT_EQ(ramGzipOpen(nullptr, 1000, "w"), nullptr);
    copy[3] = 'X';
    EXPECT_EQ(ramGzipOpen(copy.data(), 1000, "r"), nullptr) << "wrong magic";
    copy = buffer;
    // The first two lengths are negative as a signed int. The third is one too many: 1000 bytes
    // less the 8-byte prefix leaves 992.
    for (u32 length : {0xFFFFFFFFu, 0x80000000u, 993u}) {
        putLe32(&copy[4], length);
        EXPECT_EQ(ramGzipOpen(copy.data(), 1000, "r"), nullptr) << "stored length " << length;
    }
    putLe32(&copy[4], 992); // exactly the rest of the buffer is acceptable
    RamGzipStream* s = ramGzipOpen(copy.data(), 1000, "r");
    EXPECT_NE(s, nullptr);
    ramGzipClose(s);
    EXPECT_EQ(ramGzipRead(nullptr, copy.data(), 1), -2);
    EXPECT_EQ(ramGzipWrite(nullptr, copy.data(), 1), -2);
    EXPECT_EQ(ramGzipClose(nullptr), -2);
    EXPECT_EQ(ramGzipTell(nullptr), -2);
    s = ramGzipOpen(buffer.data(), 1000, "r");
    EXPECT_EQ(ramGzipWrite(s, "x", 1), -2) << "not open for writing";
    ramGzipClose(s);
}

TEST(RamGzipStream, DamagedImagesReportErrors) {
    std::vector<u8> buffer(200000);
    const std::vector<u8> data = patternData(100000);
    ASSERT_EQ(writeImage(buffer, data), 0);
    const u32 length = le32(&buffer[4]);
    struct Case {
        const char* what;
        u32 offset; // within the payload
    };
    const Case cases[] = {
        {"stored CRC", length - 8},
        {"compressed data", length / 2},
        {"method byte", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> damaged = buffer;
        // For the method byte this turns 8, the code for deflate, into 0x18. The prefix stays
        // intact in these cases, so the open succeeds and the damage appears while reading.
        damaged[8 + c.offset] ^= 0x10;
        RamGzipStream* s = ramGzipOpen(damaged.data(), int(damaged.size()), "r");
        ASSERT_NE(s, nullptr);
        std::vector<u8> out(data.size());
        int total = 0, n;
        while ((n = ramGzipRead(s, out.data(), 4096)) > 0)
            total += n;
        EXPECT_EQ(n, -1);
        EXPECT_EQ(ramGzipRead(s, out.data(), 10), -1) << "the error stays";
        EXPECT_LT(ramGzipClose(s), 0);
    }
    // A payload cut short is a data error, not a clean end.
    std::vector<u8> cut = buffer;
    // The 20 bytes cover the 8-byte trailer and the last 12 bytes of deflate data, so the reader
    // runs out of input inside the compressed part.
    putLe32(&cut[4], length - 20);
    RamGzipStream* s = ramGzipOpen(cut.data(), int(cut.size()), "r");
    std::vector<u8> out(data.size() + 1);
    const int first = ramGzipRead(s, out.data(), int(out.size()));
    EXPECT_LT(first, int(data.size()));
    EXPECT_EQ(ramGzipRead(s, out.data(), 1), -1);
    ramGzipClose(s);
}

TEST(RamGzipStream, FullBufferStopsTheWriterAndFailsTheClose) {
    const std::vector<u8> data =
        randomData(300000, 2); // incompressible, past what deflate holds back
    std::vector<u8> buffer(10000);
    RamGzipStream* s = ramGzipOpen(buffer.data(), int(buffer.size()), "w");
    ASSERT_NE(s, nullptr);
    EXPECT_LT(ramGzipWrite(s, data.data(), int(data.size())), int(data.size()));
    // The position leaves out the 8-byte prefix, so this equality means the writer filled the
    // buffer to its last byte.
    EXPECT_EQ(ramGzipTell(s) + 8, int(buffer.size()));
    EXPECT_EQ(ramGzipWrite(s, data.data(), 100), 0) << "later writes store nothing";
    EXPECT_LT(ramGzipClose(s), 0);
}

TEST(RamGzipStream, CloseFailsWhenTheTailDoesNotFit) {
    const std::vector<u8> data = randomData(3000, 3);
    std::vector<u8> roomy(10000);
    ASSERT_EQ(writeImage(roomy, data), 0);
    // The same data with the same mode compresses to the same size, so this measured length gives
    // the exact room the loop below needs.
    const int member = int(le32(&roomy[4]));
    // Exactly enough room; then one byte short of the trailer, then short of the data.
    for (int spare : {0, -1, -6, -100}) {
        SCOPED_TRACE(spare);
        std::vector<u8> buffer(size_t(8 + member + spare));
        const int result = writeImage(buffer, data);
        if (spare == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(readAll(buffer, int(data.size())), data);
        } else {
            EXPECT_LT(result, 0);
        }
    }
}

TEST(RamGzipStream, DataWithoutGzipHeaderReadsAsItIs) {
    std::vector<u8> buffer(64, 0);
    std::memcpy(buffer.data(), "Zub ", 4);
    // The stored length bounds the read: readAll offers room for 105 bytes and must get 5, not the
    // zeros behind them.
    putLe32(&buffer[4], 5);
    std::memcpy(&buffer[8], "plain", 5);
    const std::vector<u8> out = readAll(buffer, 5);
    EXPECT_EQ(std::string(out.begin(), out.end()), "plain");
}
