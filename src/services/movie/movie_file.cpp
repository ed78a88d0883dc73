/*
 * Converts movie headers between memory and their 64-byte file form, checks a decoded header
 * against the file it came from, and reads the running cartridge's identity from the emulator's
 * globals. A header read from disk passes through readMovieHeader, then movieHeaderFitsFile, and
 * only then is movieLengthFromFileSize meaningful, since it relies on the controller flags and log
 * offset. Encoding and decoding use the same fixed offsets, so a change to one needs the same
 * change in the other.
 */
#include "services/movie/movie_file.h"

#include <cstring>

#include "gb/gb_setup.h"
#include "gba/memory_bus.h"
#include "services/system.h"

namespace {
// Bits 4-7 are ignored: flags 0x13 count as 2 controllers.
int presentControllers(u8 flags) {
    int n = 0;
    for (int c = 0; c < 4; c++)
        n += (flags >> c) & 1;
    return n;
}
} // namespace

void encodeMovieHeader(const MovieFileHeader& h, u8 b[kMovieHeaderBytes]) {
    std::memcpy(b, h.magic, 4);
    writeLe32(b + 0x04, h.version);
    writeLe32(b + 0x08, h.movieId);
    writeLe32(b + 0x0C, h.length - 1); // an empty movie stores 0xFFFFFFFF
    writeLe32(b + 0x10, h.rerecordCount);
    b[0x14] = h.startFlags;
    b[0x15] = h.controllerFlags;
    b[0x16] = h.systemFlags;
    b[0x17] = h.optionFlags;
    writeLe32(b + 0x18, h.saveType);
    writeLe32(b + 0x1C, h.flashSize);
    writeLe32(b + 0x20, h.gbEmulatorType);
    std::memcpy(b + 0x24, h.romTitle, 12);
    b[0x30] = h.revision;
    b[0x31] = h.romCheckByte;
    b[0x32] = u8(h.checksum);
    b[0x33] = u8(h.checksum >> 8);
    writeLe32(b + 0x34, h.gameCode);
    writeLe32(b + 0x38, h.startStateOffset);
    writeLe32(b + 0x3C, h.controllerDataOffset);
}

void decodeMovieHeader(const u8 b[kMovieHeaderBytes], MovieFileHeader& h) {
    std::memcpy(h.magic, b, 4);
    h.version = readLe32(b + 0x04);
    h.movieId = readLe32(b + 0x08);
    // Unsigned wraparound undoes the stored minus one: 0xFFFFFFFF becomes 0 frames, 99 becomes
    // 100.
    h.length = readLe32(b + 0x0C) + 1;
    h.rerecordCount = readLe32(b + 0x10);
    h.startFlags = b[0x14];
    h.controllerFlags = b[0x15];
    h.systemFlags = b[0x16];
    h.optionFlags = b[0x17];
    h.saveType = readLe32(b + 0x18);
    h.flashSize = readLe32(b + 0x1C);
    h.gbEmulatorType = readLe32(b + 0x20);
    std::memcpy(h.romTitle, b + 0x24, 12);
    h.revision = b[0x30];
    h.romCheckByte = b[0x31];
    h.checksum = u16(b[0x32] | b[0x33] << 8);
    h.gameCode = readLe32(b + 0x34);
    h.startStateOffset = readLe32(b + 0x38);
    h.controllerDataOffset = readLe32(b + 0x3C);
}

bool writeMovieHeader(std::FILE* file, const MovieFileHeader& header) {
    u8 bytes[kMovieHeaderBytes];
    encodeMovieHeader(header, bytes);
    // True means stdio took all 64 bytes; they may still sit in its buffer until a flush.
    return file && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

int readMovieHeader(std::FILE* file, MovieFileHeader& header) {
    u8 bytes[kMovieHeaderBytes];
    if (!file || std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return kMovieHeaderBadFormat;
    // The magic is compared before decoding, so a bad-format result leaves the caller's header
    // untouched, while a bad version leaves it filled in.
    if (std::memcmp(bytes, kMovieMagic, 4) != 0) return kMovieHeaderBadFormat;
    decodeMovieHeader(bytes, header);
    if (header.version != kMovieVersion) return kMovieHeaderBadVersion;
    return kMovieHeaderOk;
}

bool movieHeaderFitsFile(const MovieFileHeader& h, u64 fileSize) {
    const u8 controllers = h.controllerFlags & 0x0F;
    // Only runs starting at controller 0 pass, so 0x05 is refused; a frame record is then 2 to 8
    // bytes, never 0.
    if (controllers != 1 && controllers != 3 && controllers != 7 && controllers != 15) return false;
    // An offset equal to the file size is accepted: that is a movie with an empty log.
    if (h.controllerDataOffset < kMoviePowerOnDataOffset || h.controllerDataOffset > fileSize)
        return false;
    if (h.startFlags & (kMovieStartSnapshot | kMovieStartBattery)) {
        // The start block lies between the metadata and the input log.
        if (h.startStateOffset < kMoviePowerOnDataOffset ||
            h.startStateOffset >= h.controllerDataOffset)
            return false;
    } else if (h.startStateOffset != 0 && h.startStateOffset >= fileSize) {
        // Without a start block the offset is normally 0; another value only has to lie inside the
        // file.
        return false;
    }
    // The header's frame count is not checked: the log's own size gives the length, so a
    // recording cut short before its header was written again still plays.
    return true;
}

u32 getMovieBytesPerFrame(const MovieFileHeader& header) {
    return u32(2 * presentControllers(header.controllerFlags));
}

u32 movieLengthFromFileSize(const MovieFileHeader& header, u64 fileSize) {
    const u32 bytesPerFrame = getMovieBytesPerFrame(header);
    // Guards the division by zero and the unsigned subtraction, which would otherwise wrap to a
    // huge length.
    if (bytesPerFrame == 0 || fileSize < header.controllerDataOffset) return 0;
    // With two controllers, a 1027-byte file and a log at 256, 771 / 4 gives 192 frames and the 3
    // leftover bytes are dropped.
    const u64 frames = (fileSize - header.controllerDataOffset) / bytesPerFrame;
    return frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(frames);
}

void collectRomIdentity(const MovieFileHeader& header, char title[12], u32& gameCode, u16& checksum,
                        u8& checkByte) {
    // Cleared first, so a missing cartridge yields zeros. A title using all 12 bytes has no
    // terminating NUL.
    std::memset(title, 0, 12);
    gameCode = 0;
    checksum = 0;
    checkByte = 0;
    if (machineKind == 1) {
        if (!gbCartRom || gbCartRomLength < kGbHeaderEnd) return;
        std::memcpy(title, gbCartRom + 0x134, 12);
        gameCode = gbCartRom[0x146];
        checkByte = gbCartRom[0x14D];
        // The cartridge stores this checksum high byte first, unlike the movie file.
        checksum = u16(gbCartRom[0x14E] << 8 | gbCartRom[0x14F]);
        return;
    }
    if (!romBuffer) return;
    std::memcpy(title, romBuffer + 0xA0, 12);
    gameCode = u32(romBuffer[0xAC]) | u32(romBuffer[0xAD]) << 8 | u32(romBuffer[0xAE]) << 16 |
               u32(romBuffer[0xAF]) << 24;
    checkByte = romBuffer[0xBD];
    // Otherwise the checksum stays 0 for this machine.
    if ((header.optionFlags & kMovieOptionUseBios) && biosBuffer) {
        u32 sum = 0;
        for (int i = 0; i < 4096; i++)
            sum += readLe32(biosBuffer + 4 * i);
        // Sums 16 KiB as 32-bit words and keeps the low 16 bits.
        checksum = u16(sum);
    }
}

long getFileSize(std::FILE* file) {
    if (!file) return -1;
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return size;
}
