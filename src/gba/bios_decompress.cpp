// BIOS decompression and unpacking calls.

#include "gba/bios_decompress.h"

#include "gba/cpu/cpu_state.h"
#include "gba/memory_bus.h"

// Every routine reaches memory through the hooked bus functions, one report per access.
// Whatever a header claims, each routine stops at the end of the memory block its source
// and its destination start in (a mirror copy of work RAM, the cartridge, ...), so a bad
// header can neither run for ever nor spill into the neighbouring regions.

namespace {

u32 reg(int n) {
    return armRegisterFile[n];
}

// Calls that read a source refuse one in the BIOS area (or wrapping into it).
bool validSource(u32 source, u32 extent) {
    return (source & 0x0E000000) != 0 && ((source + extent) & 0x0E000000) != 0;
}

// The block an address lies in: [low, high) of one copy of its region's memory.
struct Bounds {
    u32 low;
    u64 high;
};

u32 blockMask(u32 address) {
    switch (address >> 24) {
    case 0x00: return kBiosSize - 1;
    case 0x02: return kWramSize - 1;
    case 0x03: return kIramSize - 1;
    case 0x04:
    case 0x05:
    case 0x07: return 0x3FF;
    case 0x06: return kVramSize - 1;
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D: return kRomSize - 1;
    case 0x0E:
    case 0x0F: return 0xFFFF;
    default: return 0xFFFFFF; // unmapped: the 16 MB page
    }
}

Bounds boundsOf(u32 address) {
    const u32 mask = blockMask(address);
    const u32 low = address & ~mask;
    return {low, u64(low) + mask + 1};
}

bool inside(const Bounds& b, u32 address, u32 size) {
    return address >= b.low && u64(address) + size <= b.high;
}

// A source read cursor that refuses to leave its block.
struct SourceCursor {
    Bounds bounds;
    u32 address;

    bool byte(u8& value) {
        if (!inside(bounds, address, 1)) return false;
        value = gbaReadByteHooked(address);
        address += 1;
        return true;
    }
    bool half(u16& value) {
        if (!inside(bounds, address, 2)) return false;
        value = u16(gbaReadHalfHooked(address));
        address += 2;
        return true;
    }
    bool word(u32& value) {
        if (!inside(bounds, address, 4)) return false;
        value = gbaReadWordHooked(address);
        address += 4;
        return true;
    }
};

SourceCursor sourceAt(u32 start, u32 address) {
    return {boundsOf(start), address};
}

// The output of the byte decoders: bytes in work RAM, or pairs (first byte low) written
// as halfwords in video RAM. put() is false once decoding must stop: all bytes are out,
// or the destination block is full.
struct ByteSink {
    Bounds bounds;
    u32 address;
    u32 remaining;
    bool halfwords;
    u32 pending;
    bool havePending;

    bool put(u8 v) {
        if (!halfwords) {
            if (!inside(bounds, address, 1)) return false;
            gbaWriteByteHooked(address, v);
            address += 1;
        } else if (!havePending) {
            pending = v;
            havePending = true;
        } else {
            if (!inside(bounds, address, 2)) return false;
            gbaWriteHalfHooked(address, u16(pending | u32(v) << 8));
            address += 2;
            havePending = false;
        }
        return --remaining != 0;
    }
    // Where a back-reference reads: a gathered byte not yet written is not visible.
    u32 backReference(u32 displacement) const {
        return address + (havePending ? 1 : 0) - displacement - 1;
    }
};

ByteSink sinkAt(u32 dst, u32 length, bool halfwords) {
    return {boundsOf(dst), dst, length, halfwords, 0, false};
}

// The decompressors' header: bits 8-31 the decompressed size; false when the source
// is refused.
bool readHeader(u32 headerAddress, u32 src, u32& length, u32& header) {
    header = gbaReadWordHooked(headerAddress);
    length = header >> 8;
    return validSource(src + 4, length & 0x1FFFFF);
}
bool readHeader(u32 headerAddress, u32 src, u32& length) {
    u32 header;
    return readHeader(headerAddress, src, length, header);
}

void decodeLz77(u32 src, bool halfwords) {
    u32 length;
    if (!readHeader(src, src, length) || length == 0) return;
    SourceCursor in = sourceAt(src, src + 4);
    ByteSink out = sinkAt(reg(1), length, halfwords);
    for (;;) {
        u8 flags;
        if (!in.byte(flags)) return;
        for (int block = 0; block < 8; block++, flags = u8(flags << 1)) {
            if (flags & 0x80) {
                u8 b1, b2;
                if (!in.byte(b1) || !in.byte(b2)) return;
                const int count = (b1 >> 4) + 3;
                const u32 displacement = u32(b1 & 0x0F) << 8 | b2;
                for (int i = 0; i < count; i++) {
                    const u32 from = out.backReference(displacement);
                    if (!inside(out.bounds, from, 1)) return;
                    if (!out.put(gbaReadByteHooked(from))) return;
                }
            } else {
                u8 v;
                if (!in.byte(v) || !out.put(v)) return;
            }
        }
    }
}

void decodeRunLength(bool halfwords) {
    const u32 src = reg(0);
    u32 length;
    if (!readHeader(src & ~3u, src, length) || length == 0) return;
    SourceCursor in = sourceAt(src, src + 4);
    ByteSink out = sinkAt(reg(1), length, halfwords);
    for (;;) {
        u8 flag;
        if (!in.byte(flag)) return;
        if (flag & 0x80) {
            u8 v;
            if (!in.byte(v)) return;
            for (int i = (flag & 0x7F) + 3; i > 0; i--)
                if (!out.put(v)) return;
        } else {
            for (int i = (flag & 0x7F) + 1; i > 0; i--) {
                u8 v;
                if (!in.byte(v) || !out.put(v)) return;
            }
        }
    }
}

} // namespace

void hleBitUnPack() {
    const u32 info = reg(2);
    const u32 length = gbaReadHalfHooked(info) & 0xFFFF;
    const u32 src = reg(0);
    if (!validSource(src, length)) return;
    const u32 width = gbaReadByteHooked(info + 2);
    const u32 destWidth = gbaReadByteHooked(info + 3);
    const u32 offsetWord = gbaReadWordHooked(info + 4);
    // Only whole-byte divisions unpack: a width of 0 would never leave a byte and one
    // above 8 has no mask.
    if (width != 1 && width != 2 && width != 4 && width != 8) return;
    const u32 offset = offsetWord & 0x7FFFFFFF;
    const bool offsetZeros = offsetWord >> 31;
    const u32 unitMask = 0xFFu >> (8 - width);
    SourceCursor in = sourceAt(src, src);
    const Bounds outBounds = boundsOf(reg(1));
    u32 dst = reg(1);
    u32 acc = 0;
    u32 pos = 0;
    for (u32 i = 0; i < length; i++) {
        u8 byte;
        if (!in.byte(byte)) return;
        for (u32 bit = 0; bit < 8; bit += width) {
            u32 unit = (u32(byte) >> bit) & unitMask;
            if (unit != 0 || offsetZeros) unit += offset;
            acc |= unit << pos; // pos stays below 32: a full word is flushed at once
            pos += destWidth;
            if (pos >= 32) {
                if (!inside(outBounds, dst, 4)) return;
                gbaWriteWordHooked(dst, acc);
                dst += 4;
                acc = 0;
                pos = 0;
            }
        }
    }
}

void hleLz77UnCompWram() {
    decodeLz77(reg(0), false);
}

void hleLz77UnCompVram() {
    decodeLz77(reg(0), true);
}

void hleHuffUnComp() {
    const u32 src = reg(0);
    u32 length, header;
    if (!readHeader(src, src, length, header) || length == 0) return;
    const bool eightBit = (header & 0x0F) == 8;
    const Bounds srcBounds = boundsOf(src);
    if (!inside(srcBounds, src + 4, 2)) return;
    const u32 treeSize = gbaReadByteHooked(src + 4);
    const u8 root = gbaReadByteHooked(src + 5);
    SourceCursor data = sourceAt(src, src + 6 + 2 * treeSize);
    const Bounds outBounds = boundsOf(reg(1));
    u32 dst = reg(1);
    u32 bits;
    if (!data.word(bits)) return;
    u32 mask = 0x80000000;
    u32 s = 0;
    u8 node = root;
    u32 acc = 0;
    int bytesInWord = 0;
    u32 pendingNibble = 0;
    bool havePendingNibble = false;
    // Signed, so that a size that is not a multiple of 4 ends after its last word.
    s32 remaining = s32(length);
    while (remaining > 0) {
        s = s == 0 ? 1 : s + 2 * (node & 0x3F) + 2;
        const bool one = (bits & mask) != 0;
        const u32 childAddress = src + (one ? 6 : 5) + s;
        if (!inside(srcBounds, childAddress, 1)) return;
        const u8 child = gbaReadByteHooked(childAddress);
        const bool leaf = one ? (node & 0x40) : (node & 0x80);
        if (leaf) {
            u32 byteOut;
            bool haveByte = true;
            if (eightBit) {
                byteOut = child;
            } else if (!havePendingNibble) {
                pendingNibble = child;
                havePendingNibble = true;
                haveByte = false;
            } else {
                byteOut = pendingNibble | u32(child) << 4;
                havePendingNibble = false;
            }
            if (haveByte) {
                acc |= byteOut << (8 * bytesInWord);
                if (++bytesInWord == 4) {
                    if (!inside(outBounds, dst, 4)) return;
                    gbaWriteWordHooked(dst, acc);
                    dst += 4;
                    remaining -= 4;
                    acc = 0;
                    bytesInWord = 0;
                }
            }
            s = 0;
            node = root;
        } else {
            node = child;
        }
        mask >>= 1;
        if (mask == 0) {
            if (!data.word(bits)) return;
            mask = 0x80000000;
        }
    }
}

void hleRlUnCompWram() {
    decodeRunLength(false);
}

void hleRlUnCompVram() {
    decodeRunLength(true);
}

void hleDiff8bitUnFilterWram() {
    const u32 src = reg(0);
    u32 length;
    if (!readHeader(src, src, length)) return;
    SourceCursor in = sourceAt(src, src + 4);
    const Bounds outBounds = boundsOf(reg(1));
    u32 dst = reg(1);
    u8 value;
    if (!in.byte(value) || !inside(outBounds, dst, 1)) return;
    gbaWriteByteHooked(dst++, value);
    for (u32 i = 1; i < length; i++) {
        u8 delta;
        if (!in.byte(delta) || !inside(outBounds, dst, 1)) return;
        value = u8(value + delta);
        gbaWriteByteHooked(dst++, value);
    }
}

void hleDiff8bitUnFilterVram() {
    const u32 src = reg(0);
    u32 length;
    if (!readHeader(src, src, length)) return;
    SourceCursor in = sourceAt(src, src + 4);
    const Bounds outBounds = boundsOf(reg(1));
    u32 dst = reg(1);
    u8 value;
    if (!in.byte(value)) return;
    bool first = true;
    for (u32 left = length; left >= 2; left -= 2) {
        u8 delta;
        if (!first) {
            if (!in.byte(delta)) return;
            value = u8(value + delta);
        }
        first = false;
        const u8 low = value;
        if (!in.byte(delta)) return;
        value = u8(value + delta);
        if (!inside(outBounds, dst, 2)) return;
        gbaWriteHalfHooked(dst, u16(low | value << 8));
        dst += 2;
    }
}

void hleDiff16bitUnFilter() {
    const u32 src = reg(0);
    u32 length;
    if (!readHeader(src, src, length)) return;
    SourceCursor in = sourceAt(src, src + 4);
    const Bounds outBounds = boundsOf(reg(1));
    u32 dst = reg(1);
    u16 value;
    if (!in.half(value) || !inside(outBounds, dst, 2)) return;
    gbaWriteHalfHooked(dst, value);
    dst += 2;
    if (length < 4) return;
    for (u32 i = (length - 2) >> 1; i > 0; i--) {
        u16 delta;
        if (!in.half(delta) || !inside(outBounds, dst, 2)) return;
        value = u16(value + delta);
        gbaWriteHalfHooked(dst, value);
        dst += 2;
    }
}
