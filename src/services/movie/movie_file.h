#pragma once

#include <cstdio>

#include "gba/types.h"

// The movie file (".zuf"): a 64-byte header, 192 bytes of metadata, an optional start
// block (one gzip stream) and the input log, one frame record per emulated frame. Every
// number is little-endian, converted byte by byte.

constexpr int kMovieHeaderBytes = 64;
constexpr int kMovieMetadataBytes = 192;
constexpr u32 kMoviePowerOnDataOffset = kMovieHeaderBytes + kMovieMetadataBytes; // 256
constexpr u8 kMovieMagic[4] = {'Z', 'U', 'F', 0x1A};
constexpr u32 kMovieVersion = 1;
constexpr u8 kMovieRevision = 1;

// Start flags.
constexpr u8 kMovieStartSnapshot = 1;
constexpr u8 kMovieStartBattery = 2;
// Option flags.
constexpr u8 kMovieOptionUseBios = 0x01;
constexpr u8 kMovieOptionSkipBios = 0x02;
constexpr u8 kMovieOptionClock = 0x04;
constexpr u8 kMovieOptionGbFrameTiming = 0x08;
constexpr u8 kMovieOptionAlwaysSet = 0x60;

// MovieFileHeader in memory. length holds the length itself; the file stores length - 1.
struct MovieFileHeader {
    u8 magic[4];
    u32 version;
    u32 movieId; // creation time in seconds since 1970
    u32 length;  // frames
    u32 rerecordCount;
    u8 startFlags;
    u8 controllerFlags; // bit n: controller n present
    u8 systemFlags;     // bit 0 GBA, bit 1 Game Boy Color, bit 2 Super Game Boy
    u8 optionFlags;
    u32 saveType;
    u32 flashSize;
    u32 gbEmulatorType;
    char romTitle[12];
    u8 revision;
    u8 romCheckByte;
    u16 checksum;
    u32 gameCode;
    u32 startStateOffset; // 0 without a start block
    u32 controllerDataOffset;
};

// Results of readMovieHeader and readMovieFileInfo.
constexpr int kMovieHeaderOk = 1;
constexpr int kMovieHeaderBadFormat = -1; // short, wrong magic, or fields the file cannot hold
constexpr int kMovieHeaderBadVersion = -2;
constexpr int kMovieFileNotOpened = -3;

void encodeMovieHeader(const MovieFileHeader& header, u8 bytes[kMovieHeaderBytes]);
void decodeMovieHeader(const u8 bytes[kMovieHeaderBytes], MovieFileHeader& header);
// Writes the 64 header bytes at the current position; false when the write failed.
bool writeMovieHeader(std::FILE* file, const MovieFileHeader& header);
// Reads 64 bytes at the current position: kMovieHeaderOk, kMovieHeaderBadFormat (short or
// wrong magic) or kMovieHeaderBadVersion. length becomes the stored count plus 1.
int readMovieHeader(std::FILE* file, MovieFileHeader& header);
// Whether the header's layout fits a file of fileSize bytes: controllers a run from
// controller 0, the input log between the header and the end, the start block (if any)
// inside the file before the log, and a frame count the file holds. A movie that fails
// is refused as not in proper format before anything divides by, or allocates from, it.
bool movieHeaderFitsFile(const MovieFileHeader& header, u64 fileSize);

// 2 x the number of present controllers (bits 0-3 of the controller flags).
u32 getMovieBytesPerFrame(const MovieFileHeader& header);
// Frames the input log of a file of fileSize bytes holds (a partial record is ignored).
u32 movieLengthFromFileSize(const MovieFileHeader& header, u64 fileSize);

// The running cartridge's identity, by machineKind; the BIOS sum is taken when the
// header's option bit 0 asks for it.
void collectRomIdentity(const MovieFileHeader& header, char title[12], u32& gameCode, u16& checksum,
                        u8& checkByte);

// The file's size, its position unchanged; -1 when it cannot be told.
long getFileSize(std::FILE* file);
