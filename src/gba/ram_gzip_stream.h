#pragma once

// The in-memory gzip stream and RAM state images.

#include "gba/types.h"

// A RamStateImage is the layout of a caller's buffer: the magic "Zub ", the int32
// payload length, then one gzip member (header, raw deflate data, CRC-32 and length).
// Rewind, frame search and the machines' state-in-memory operations keep states so.
constexpr u8 kRamStateMagic[4] = {'Z', 'u', 'b', ' '};
constexpr int kRamStateHeaderSize = 8;

// Byte-level view of the caller's buffer.
struct RamFile;
// The gzip stream over a RamFile.
struct RamGzipStream;

// Mode text: 'r' reads, 'w' or 'a' writes (always from the start), a digit sets the
// compression level, 'f' filtered and 'h' Huffman-only strategy. Returns null when the
// buffer is 8 bytes or less, has no magic or a stored length outside it (reading), or when
// memory runs out.
RamGzipStream* ramGzipOpen(u8* buffer, int size, const char* mode);
// Bytes consumed; -2 for no stream or one not open for writing. Once the buffer is full
// nothing more is stored.
int ramGzipWrite(RamGzipStream* stream, const void* data, int count);
// Bytes delivered; 0 after the end; -1 after a data error (bad header, CRC mismatch,
// truncated data); -2 for no stream or one not open for reading.
int ramGzipRead(RamGzipStream* stream, void* data, int count);
// Frees the stream. 0 on success; negative when writing could not store all the output
// or the trailer, after a read error, or -2 for no stream.
int ramGzipClose(RamGzipStream* stream);
// Payload bytes stored in (or consumed from) the buffer so far; -2 for no stream.
int ramGzipTell(RamGzipStream* stream);
