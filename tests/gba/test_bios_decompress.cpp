/*
 * Checks the BIOS decompression calls by round trip. Encoders turn plain bytes into streams; the
 * fixture writes a stream into the memory behind the page map, calls the routine with source and
 * destination in r0 and r1, and compares the output with the original bytes. Destinations are
 * first filled with a marker such as 0xEE, so a write past the expected end shows. Further tests
 * cover odd sizes, refused source addresses and streams that run out of their region, and two go
 * through the SWI path, one by a program and one by the dispatcher with its delay.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gba/bios_calls.h"
#include "gba/bios_decompress.h"
#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"

// The test-side encoders below are written from the stream formats alone: header word
// (type and size), then the stream. The BIOS calls must reproduce their input.

namespace {

using Bytes = std::vector<u8>;

void putWord(Bytes& out, u32 v) {
    for (int i = 0; i < 4; i++)
        out.push_back(u8(v >> (8 * i)));
}

Bytes withHeader(u8 type, u32 length) {
    Bytes out;
    // The type takes the low byte and the length the upper 24 bits: type 0x10 with length 3001
    // gives 0x000BB910, stored low byte first.
    putWord(out, type | length << 8);
    return out;
}

void padToWord(Bytes& out) {
    while (out.size() % 4)
        out.push_back(0);
}

// LZ77: greedy longest match; minDistance 2 keeps the video-RAM form away from a byte
// that is still gathered and not yet written.
Bytes encodeLz77(const Bytes& data, u32 minDistance) {
    Bytes out = withHeader(0x10, u32(data.size()));
    size_t i = 0;
    while (i < data.size()) {
        // The flag byte precedes its eight blocks but is known only after them, so a zero is
        // reserved and filled in later through its index; a pointer might not survive the growth
        // of the vector.
        const size_t flagPos = out.size();
        out.push_back(0);
        for (int block = 0; block < 8 && i < data.size(); block++) {
            size_t bestLength = 0, bestDistance = 0;
            // The distance is stored less one in 12 bits, hence 4096 at most, and it cannot reach
            // back before the first byte.
            for (size_t d = minDistance; d <= 4096 && d <= i; d++) {
                size_t n = 0;
                // The length is stored less 3 in 4 bits, hence 18. A match may run into its own
                // output: at distance 1 a run of equal bytes copies itself.
                while (n < 18 && i + n < data.size() && data[i + n] == data[i + n - d])
                    n++;
                // Ties keep the smaller distance.
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = d;
                }
            }
            // A pair costs two bytes, so a match shorter than 3 gains nothing and has no code
            // either.
            if (bestLength >= 3) {
                out[flagPos] |= u8(0x80 >> block);
                // Length 5 at distance 300: disp = 299 = 0x12B, so the bytes are 0x21 and 0x2B.
                const u32 disp = u32(bestDistance - 1);
                out.push_back(u8((bestLength - 3) << 4 | disp >> 8));
                out.push_back(u8(disp));
                i += bestLength;
            } else {
                out.push_back(data[i++]);
            }
        }
    }
    padToWord(out);
    return out;
}

// Run-length: runs of 3-130 equal bytes, literals of 1-128.
Bytes encodeRunLength(const Bytes& data) {
    Bytes out = withHeader(0x30, u32(data.size()));
    size_t i = 0;
    // Length of the run of equal bytes at p, from 1 to 130; the cap is what 7 bits plus 3 can
    // hold.
    auto runAt = [&](size_t p) {
        size_t n = 1;
        while (n < 130 && p + n < data.size() && data[p + n] == data[p])
            n++;
        return n;
    };
    while (i < data.size()) {
        const size_t run = runAt(i);
        if (run >= 3) {
            // Bit 7 marks a run: length 3 becomes 0x80 and 130 becomes 0xFF.
            out.push_back(u8(0x80 | (run - 3)));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        size_t n = 0;
        // Literals go on until a run worth coding starts. The byte at i has just failed that test,
        // so n is at least 1 and n - 1 below does not wrap.
        while (n < 128 && i + n < data.size() && runAt(i + n) < 3)
            n++;
        out.push_back(u8(n - 1));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
        i += n;
    }
    padToWord(out);
    return out;
}

// Huffman over 4- or 8-bit symbols; the tree is laid out breadth-first in pairs, so the
// 6-bit child offsets stay small for the alphabets used here.
Bytes encodeHuffman(const Bytes& data, int bits, u32 headerLength) {
    std::vector<int> symbols;
    // Huffman output is written in whole words, so the input is padded to a multiple of four
    // before the symbols are counted.
    Bytes padded = data;
    padToWord(padded);
    for (u8 b : padded) {
        if (bits == 8) {
            symbols.push_back(b);
        } else {
            // The low nibble comes first: 0x21 gives the symbols 1 and 2.
            symbols.push_back(b & 0xF);
            symbols.push_back(b >> 4);
        }
    }
    struct Node {
        long weight;
        int symbol; // -1 for an inner node
        int child[2];
    };
    std::vector<Node> nodes;
    std::vector<long> count(256, 0);
    for (int s : symbols)
        count[size_t(s)]++;
    std::vector<int> live;
    for (int s = 0; s < 256; s++)
        if (count[size_t(s)]) {
            nodes.push_back({count[size_t(s)], s, {-1, -1}});
            live.push_back(int(nodes.size()) - 1);
        }
    // Data with one distinct symbol would make the root a leaf and its code empty. A second leaf
    // of weight 0 gives it a one-bit code; the mask keeps the new symbol inside the alphabet.
    if (live.size() == 1) { // a tree needs two leaves
        nodes.push_back({0, (nodes[0].symbol + 1) & ((1 << bits) - 1), {-1, -1}});
        live.push_back(1);
    }
    while (live.size() > 1) {
        // Descending order leaves the two lightest nodes at the back, ready to be popped. Their
        // merged node carries the sum of both weights and goes back into the list, until only the
        // root is left.
        std::stable_sort(live.begin(), live.end(), [&](int a, int b) {
            return nodes[size_t(a)].weight > nodes[size_t(b)].weight;
        });
        const int a = live.back();
        live.pop_back();
        const int b = live.back();
        live.pop_back();
        nodes.push_back({nodes[size_t(a)].weight + nodes[size_t(b)].weight, -1, {a, b}});
        live.push_back(int(nodes.size()) - 1);
    }
    const int root = live[0];
    // Breadth-first: pair p holds the two children of the p-th inner node.
    std::vector<int> order{root};
    std::vector<int> pairOf(nodes.size(), -1); // the pair holding a node's children
    std::vector<int> slotOf(nodes.size(), -1); // the pair a node sits in
    // The list grows while it is walked, so it is indexed and not iterated. Position k in it is
    // also the number of the pair that holds this node's children.
    for (size_t k = 0; k < order.size(); k++) {
        const int n = order[k];
        pairOf[size_t(n)] = int(k);
        for (int c : nodes[size_t(n)].child) {
            slotOf[size_t(c)] = int(k);
            if (nodes[size_t(c)].symbol < 0) order.push_back(c);
        }
    }
    size_t pairs = order.size();
    // Size byte, root byte and pairs take 2 + 2 * pairs bytes, a multiple of four only for an odd
    // number of pairs: 4 pairs become 5, which makes 12 bytes.
    if (pairs % 2 == 0) pairs++; // the data words start word-aligned
    Bytes table(2 + 2 * pairs, 0);
    table[0] = u8(pairs);
    // A leaf byte is the symbol itself. An inner byte says in bits 0-5 how many pairs to skip
    // beyond the next one to reach its children, and in bits 7 and 6 whether child 0 and child 1
    // are leaves. A node in pair 2 with its children in pair 5 gets offset 5 - 2 - 1 = 2.
    auto nodeByte = [&](int n) {
        const Node& node = nodes[size_t(n)];
        if (node.symbol >= 0) return u8(node.symbol);
        u8 v = 0;
        if (n != root) {
            const int offset = pairOf[size_t(n)] - slotOf[size_t(n)] - 1;
            // A larger offset would spill into the leaf flags.
            EXPECT_TRUE(offset >= 0 && offset < 64);
            v = u8(offset);
        }
        if (nodes[size_t(node.child[0])].symbol >= 0) v |= 0x80;
        if (nodes[size_t(node.child[1])].symbol >= 0) v |= 0x40;
        return v;
    };
    table[1] = nodeByte(root);
    for (size_t k = 0; k < order.size(); k++)
        for (int side = 0; side < 2; side++)
            table[2 + 2 * k + size_t(side)] = nodeByte(nodes[size_t(order[k])].child[side]);
    // Codes: the path from the root, 0 for child[0].
    std::vector<std::vector<int>> code(256);
    // Walks the tree with an explicit stack; the path grows by one bit per level and becomes the
    // symbol's code at a leaf.
    std::vector<std::pair<int, std::vector<int>>> stack{{root, {}}};
    while (!stack.empty()) {
        auto [n, path] = stack.back();
        stack.pop_back();
        if (nodes[size_t(n)].symbol >= 0) {
            code[size_t(nodes[size_t(n)].symbol)] = path;
            continue;
        }
        for (int side = 0; side < 2; side++) {
            auto p = path;
            p.push_back(side);
            stack.push_back({nodes[size_t(n)].child[side], p});
        }
    }
    // The length in the header is the caller's, so a test can claim a size other than that of the
    // data.
    Bytes out = withHeader(u8(0x20 | bits), headerLength);
    out.insert(out.end(), table.begin(), table.end());
    u32 word = 0;
    int used = 0;
    for (int s : symbols)
        for (int bit : code[size_t(s)]) {
            // Codes fill a word from bit 31 down, while putWord stores the word itself low byte
            // first.
            word |= u32(bit) << (31 - used);
            if (++used == 32) {
                putWord(out, word);
                word = 0;
                used = 0;
            }
        }
    // The last word goes out even if it is partly filled, and the zero word after it gives a
    // decoder that fetches ahead something defined to read.
    putWord(out, word);
    putWord(out, 0);
    return out;
}

Bytes encodeDiff8(const Bytes& data) {
    Bytes out = withHeader(0x81, u32(data.size()));
    // The first byte stands for itself and later ones are differences modulo 256: 3 after 5 is
    // stored as 0xFE.
    for (size_t i = 0; i < data.size(); i++)
        out.push_back(u8(data[i] - (i ? data[i - 1] : 0)));
    padToWord(out);
    return out;
}

Bytes encodeDiff16(const Bytes& data) {
    Bytes out = withHeader(0x82, u32(data.size()));
    u16 previous = 0;
    // A trailing odd byte is dropped, since the differences are taken between halfwords.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const u16 v = u16(data[i] | data[i + 1] << 8);
        const u16 d = u16(v - previous);
        out.push_back(u8(d));
        out.push_back(u8(d >> 8));
        previous = v;
    }
    padToWord(out);
    return out;
}

// Text with repeats, runs and a spread of values: something every coder compresses.
Bytes sampleData(size_t size, int alphabet) {
    Bytes data;
    // The fixed seed makes the data the same in every run.
    u32 seed = 12345;
    while (data.size() < size) {
        seed = seed * 1103515245 + 12345;
        // Kinds 2 and 3 both give a single byte, as does kind 1 until there are more than 8 bytes
        // to look back on.
        const int kind = int(seed >> 28) & 3;
        const u8 v = u8((seed >> 16) % u32(alphabet));
        if (kind == 0) {
            data.insert(data.end(), 2 + (seed >> 8) % 20, v); // a run
        } else if (kind == 1 && data.size() > 8) {
            // Looks back 1 to 300 bytes, within what exists; a repeat longer than this distance
            // overlaps itself.
            const size_t back = 1 + (seed >> 8) % std::min<size_t>(data.size(), 300);
            for (size_t n = (seed >> 4) % 12; n > 0; n--)
                data.push_back(data[data.size() - back]); // a repeat
        } else {
            data.push_back(v);
        }
    }
    // The last run or repeat may overshoot the size.
    data.resize(size);
    return data;
}

constexpr u32 kSrc = 0x02000000;
constexpr u32 kWramDst = 0x02020000;
constexpr u32 kVramDst = 0x06000000;

class BiosDecompress : public GbaMachineTest {
protected:
    // Going through the page map instead of the bus also reaches the cartridge at 0x08000000, and
    // the mask wraps offsets within the block.
    static void poke(u32 address, const Bytes& data) {
        const PageMapEntry& e = pageMap[address >> 24];
        for (size_t i = 0; i < data.size(); i++)
            e.base[(address + i) & e.mask] = data[i];
    }
    static Bytes peek(u32 address, size_t n) {
        const PageMapEntry& e = pageMap[address >> 24];
        Bytes out(n);
        for (size_t i = 0; i < n; i++)
            out[i] = e.base[(address + i) & e.mask];
        return out;
    }
    static void fill(u32 address, size_t n, u8 v) { poke(address, Bytes(n, v)); }
    static void call(void (*routine)(), u32 r0, u32 r1, u32 r2 = 0) {
        armRegisterFile[0] = r0;
        armRegisterFile[1] = r1;
        armRegisterFile[2] = r2;
        routine();
        EXPECT_EQ(armRegisterFile[0], r0) << "no register changes";
        EXPECT_EQ(armRegisterFile[1], r1);
        EXPECT_EQ(armRegisterFile[2], r2);
    }
};

} // namespace

TEST_F(BiosDecompress, ReproducesEncodedData) {
    struct Case {
        const char* name;
        void (*routine)();
        Bytes stream;
        Bytes expected;
        u32 dst;
    };
    const Bytes text = sampleData(3001, 200);
    const Bytes small = sampleData(2000, 12); // few symbols: short Huffman codes
    // The video RAM forms write halfwords, so they get 3000 bytes; of the odd 3001 they would
    // leave out the last.
    Bytes textEven = text;
    textEven.pop_back();
    const Case cases[] = {
        {"LZ77 to work RAM", hleLz77UnCompWram, encodeLz77(text, 1), text, kWramDst},
        {"LZ77 to video RAM", hleLz77UnCompVram, encodeLz77(textEven, 2), textEven, kVramDst},
        {"run-length to work RAM", hleRlUnCompWram, encodeRunLength(text), text, kWramDst},
        {"run-length to video RAM", hleRlUnCompVram, encodeRunLength(textEven), textEven, kVramDst},
        {"Huffman 8-bit", hleHuffUnComp, encodeHuffman(small, 8, 2000), small, kWramDst},
        {"Huffman 4-bit", hleHuffUnComp, encodeHuffman(textEven, 4, 3000), textEven, kWramDst},
        {"Huffman 8-bit to video RAM", hleHuffUnComp, encodeHuffman(small, 8, 2000), small,
         kVramDst},
        {"Diff8 to work RAM", hleDiff8bitUnFilterWram, encodeDiff8(text), text, kWramDst},
        {"Diff8 to video RAM", hleDiff8bitUnFilterVram, encodeDiff8(textEven), textEven, kVramDst},
        {"Diff16", hleDiff16bitUnFilter, encodeDiff16(textEven), textEven, kWramDst},
        {"Diff16 to video RAM", hleDiff16bitUnFilter, encodeDiff16(textEven), textEven, kVramDst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.dst, 0x2000, 0xEE);
        poke(kSrc, c.stream);
        call(c.routine, kSrc, c.dst);
        EXPECT_EQ(peek(c.dst, c.expected.size()), c.expected);
        EXPECT_EQ(peek(c.dst + u32(c.expected.size()), 1)[0], 0xEE) << "one byte too many";
    }
    // The same streams read from the cartridge.
    poke(0x08010000, encodeLz77(text, 1));
    call(hleLz77UnCompWram, 0x08010000, kWramDst);
    EXPECT_EQ(peek(kWramDst, text.size()), text);
}

TEST_F(BiosDecompress, SizeEdgeCases) {
    // No byte repeats, so the encoders emit literals only, and the run-length stream is one block
    // of 12 that a smaller size must stop midway.
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        const char* name;
        void (*routine)();
        Bytes stream;
        size_t written;
    };
    // Replaces the length in the header of a copy and leaves the stream as it was encoded for 12
    // bytes.
    auto resized = [](Bytes stream, u32 length) {
        const u32 header = u32(stream[0]) | length << 8;
        for (int i = 0; i < 4; i++)
            stream[size_t(i)] = u8(header >> (8 * i));
        return stream;
    };
    // The video RAM forms drop an odd last byte, so size 5 writes 4. Diff8 to work RAM and Diff16
    // write their first unit whatever the size, so size 0 gives 1 byte and 2 bytes.
    const Case cases[] = {
        {"LZ77 work RAM size 5", hleLz77UnCompWram, resized(encodeLz77(data, 1), 5), 5},
        {"LZ77 video RAM size 5", hleLz77UnCompVram, resized(encodeLz77(data, 2), 5), 4},
        {"run-length video RAM size 5", hleRlUnCompVram, resized(encodeRunLength(data), 5), 4},
        {"run-length work RAM size 0", hleRlUnCompWram, resized(encodeRunLength(data), 0), 0},
        // The signed counter stops after the second word: 5, 1, then below zero.
        {"Huffman size 5", hleHuffUnComp, encodeHuffman(data, 8, 5), 8},
        {"Huffman 4-bit size 6", hleHuffUnComp, encodeHuffman(data, 4, 6), 8},
        {"Diff8 work RAM size 0", hleDiff8bitUnFilterWram, resized(encodeDiff8(data), 0), 1},
        {"Diff8 video RAM size 1", hleDiff8bitUnFilterVram, resized(encodeDiff8(data), 1), 0},
        {"Diff8 video RAM size 5", hleDiff8bitUnFilterVram, resized(encodeDiff8(data), 5), 4},
        {"Diff16 size 2", hleDiff16bitUnFilter, resized(encodeDiff16(data), 2), 2},
        {"Diff16 size 0", hleDiff16bitUnFilter, resized(encodeDiff16(data), 0), 2},
        {"Diff16 size 5", hleDiff16bitUnFilter, resized(encodeDiff16(data), 5), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u32 dst = c.routine == hleLz77UnCompVram || c.routine == hleRlUnCompVram ||
                                c.routine == hleDiff8bitUnFilterVram
                            ? kVramDst
                            : kWramDst;
        fill(dst, 64, 0xEE);
        poke(kSrc, c.stream);
        call(c.routine, kSrc, dst);
        const Bytes out = peek(dst, 64);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.written)),
                  Bytes(data.begin(), data.begin() + long(c.written)));
        EXPECT_EQ(out[c.written], 0xEE);
    }
}

TEST_F(BiosDecompress, RefusedSources) {
    const Bytes data = sampleData(64, 50);
    fill(kWramDst, 64, 0xEE);
    // Sources in the BIOS area and below work RAM.
    const Bytes stream = encodeLz77(data, 1);
    poke(kSrc, stream);
    // The stream placed in the BIOS area is well formed, so only its address can be the reason
    // that nothing is written.
    std::memcpy(biosBuffer + 0x100, stream.data(), stream.size());
    call(hleLz77UnCompWram, 0x00000100, kWramDst);
    call(hleRlUnCompWram, 0x01000000, kWramDst);
    EXPECT_EQ(peek(kWramDst, 64), Bytes(64, 0xEE));
}

TEST_F(BiosDecompress, StreamsStayInsideTheirRegions) {
    // A header claiming 16 MB of runs into the last bytes of on-chip RAM: the output stops
    // at the end of the block instead of wrapping to its start or running for ever.
    Bytes stream = withHeader(0x30, 0xFFFFFF);
    // 400 * 130 = 52000 bytes, far more than the 256 left from 0x03007F00 to the end of the block.
    for (int i = 0; i < 400; i++) {
        stream.push_back(0xFF); // 130 copies
        stream.push_back(0xAB);
    }
    poke(kSrc, stream);
    // Output that wrapped would land here.
    fill(0x03000000, 16, 0x11);
    call(hleRlUnCompWram, kSrc, 0x03007F00);
    EXPECT_EQ(peek(0x03007FFF, 1)[0], 0xAB);
    EXPECT_EQ(peek(0x03000000, 16), Bytes(16, 0x11));

    // A stream running off the end of work RAM stops at its end.
    Bytes lz = withHeader(0x10, 0xFFFFFF);
    poke(0x0203FFF8, lz);
    // A flag byte announcing eight literals and the first three of them fill the last four bytes
    // of work RAM, so three bytes come out.
    poke(0x0203FFFC, Bytes{0x00, 0x55, 0x56, 0x57});
    fill(kWramDst, 16, 0xEE);
    call(hleLz77UnCompWram, 0x0203FFF8, kWramDst);
    EXPECT_EQ(peek(kWramDst, 4), (Bytes{0x55, 0x56, 0x57, 0xEE}));

    // A back-reference before the start of the destination's block stops the output.
    Bytes back = withHeader(0x10, 8);
    // Flag 0x40 means a literal, 0x77, then a pair; 0x00, 0x10 is length 3 at distance 17, when
    // only one byte has been written.
    back.insert(back.end(), {0x40, 0x77, 0x00, 0x10, 0, 0, 0, 0});
    poke(kSrc, back);
    fill(0x03000000, 8, 0xEE);
    call(hleLz77UnCompWram, kSrc, 0x03000000);
    EXPECT_EQ(peek(0x03000000, 3), (Bytes{0x77, 0xEE, 0xEE}));

    // A Huffman tree whose node offsets lead nowhere ends at the end of the source block.
    Bytes huff = withHeader(0x28, 0xFFFFFF);
    // Table size 1 and root 0x3F: offset 63 without leaf flags puts the children 63 pairs beyond
    // the next one, past the end of work RAM.
    huff.insert(huff.end(), {0x01, 0x3F, 0x3F, 0x3F, 0, 0, 0, 0});
    poke(0x0203FFF0, huff);
    fill(kWramDst, 16, 0xEE);
    call(hleHuffUnComp, 0x0203FFF0, kWramDst);
    EXPECT_EQ(peek(kWramDst, 16), Bytes(16, 0xEE));
}

TEST_F(BiosDecompress, BitUnPack) {
    struct Case {
        const char* name;
        Bytes source;
        u8 width, destWidth;
        u32 offset;
        std::vector<u32> words;
    };
    // Units are taken from the low bits up. In the first case 0x81 is 1, 0, 0, 0, 0, 0, 0, 1, and
    // adding 1 to the set bits puts a 2 in the lowest and highest nibble: 0x20000002.
    const Case cases[] = {
        // 1 bpp to 4 bpp: bits from bit 0 up, offset 1 only for set bits.
        {"1 to 4, offset", {0x81, 0x0F}, 1, 4, 1, {0x20000002, 0x00002222}},
        // With bit 31 the offset goes to zero units too.
        {"1 to 4, offset to zeros", {0x01, 0x00}, 1, 4, 0x80000002, {0x22222223, 0x22222222}},
        {"2 to 8", {0xE4, 0x1B}, 2, 8, 0, {0x03020100, 0x00010203}},
        {"4 to 16", {0x21, 0x43}, 4, 16, 0x10, {0x00120011, 0x00140013}},
        {"8 to 32", {0x05, 0x00}, 8, 32, 0x100, {0x00000105, 0x00000000}},
        // Units are not cut to the destination width: 0xF + 0xF2 spills upward.
        {"unit wider than its field", {0x0F, 0, 0, 0}, 4, 4, 0xF2, {0x00000101}},
        // A partly filled last word is not written.
        {"partial word", {0xFF, 0xFF, 0xFF}, 8, 16, 0, {0x00FF00FF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameter block: source length in 16 bits, source width, destination width, then the
        // offset word with its flag in bit 31.
        Bytes info = {u8(c.source.size()), u8(c.source.size() >> 8), c.width, c.destWidth};
        putWord(info, c.offset);
        poke(0x02001000, info);
        poke(kSrc, c.source);
        fill(kWramDst, 16, 0xEE);
        call(hleBitUnPack, kSrc, kWramDst, 0x02001000);
        Bytes expected;
        for (u32 w : c.words)
            putWord(expected, w);
        // One guard word of 0xEE follows the expected words.
        expected.resize(expected.size() + 4, 0xEE);
        EXPECT_EQ(peek(kWramDst, expected.size()), expected);
    }
    // Source widths that do not divide a byte write nothing and end.
    for (u8 width : {0, 3, 5, 9, 16}) {
        SCOPED_TRACE(int(width));
        Bytes info = {4, 0, width, 8, 0, 0, 0, 0};
        poke(0x02001000, info);
        fill(kWramDst, 16, 0xEE);
        call(hleBitUnPack, kSrc, kWramDst, 0x02001000);
        EXPECT_EQ(peek(kWramDst, 16), Bytes(16, 0xEE));
    }
}

TEST_F(BiosDecompress, CalledThroughArmAndThumbSwi) {
    loadProgramFile("thumb_bios_calls.gba");
    const Bytes text = sampleData(2000, 200);
    const Bytes small = sampleData(2000, 12);
    // The minimum distance is 2 because this one stream serves both the work RAM and the video RAM
    // calls.
    poke(0x02000000, encodeLz77(text, 2));
    poke(0x02008000, encodeHuffman(small, 8, 2000));
    poke(0x02010000, encodeRunLength(text));
    poke(0x02014000, encodeDiff8(text));
    poke(0x02018000, encodeDiff16(text));
    poke(0x0201C000, Bytes{0xE4, 0x1B});
    // Two source bytes, 2-bit units widened to 8 bits, offset 1: 0xE4 holds 0, 1, 2, 3 and becomes
    // 0, 2, 3, 4.
    poke(0x0201E000, Bytes{2, 0, 2, 8, 1, 0, 0, 0});
    ASSERT_TRUE(runToBreakpoint(30));
    EXPECT_EQ(inArmState, 0);
    struct Output {
        const char* name;
        u32 address;
        const Bytes& expected;
    };
    const Bytes unpacked = {0, 2, 3, 4, 4, 3, 2, 0}; // zero units take no offset
    const Output outputs[] = {
        {"ARM LZ77 work RAM", 0x02020000, text},   {"ARM Huffman", 0x02024000, small},
        {"ARM run-length", 0x02028000, text},      {"ARM Diff8", 0x0202C000, text},
        {"ARM BitUnPack", 0x02034000, unpacked},   {"Thumb LZ77 video RAM", 0x06000000, text},
        {"Thumb run-length", 0x06004000, text},    {"Thumb Diff8 video RAM", 0x06008000, text},
        {"Thumb Diff16", 0x02030000, text},        {"Thumb Huffman", 0x0600C000, small},
        {"Thumb BitUnPack", 0x02038000, unpacked}, {"Thumb LZ77 work RAM", 0x0203C000, text},
    };
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(peek(o.address, o.expected.size()), o.expected);
    }
}

TEST_F(BiosDecompress, DispatcherChargesOnlyAcceptedSources) {
    const Bytes text = sampleData(100, 50);
    const Bytes stream = encodeLz77(text, 1);
    std::memcpy(biosBuffer + 0x100, stream.data(), stream.size());
    poke(kSrc, stream);
    fill(kWramDst, 128, 0xEE);
    inArmState = 0; // Thumb: the comment is the call number
    // A well-formed stream at a refused address must cost no ticks and write nothing.
    armRegisterFile[0] = 0x00000100;
    armRegisterFile[1] = kWramDst;
    biosDelayTicks = 0;
    dispatchBiosCall(0x11);
    EXPECT_EQ(biosDelayTicks, 0);
    EXPECT_EQ(peek(kWramDst, 128), Bytes(128, 0xEE));

    armRegisterFile[0] = kSrc;
    dispatchBiosCall(0x11);
    // 11 * 100 = 1100 ticks: the charge follows the 100 bytes of output, not the length of the
    // stream.
    EXPECT_EQ(biosDelayTicks, (2 + 9) * 100); // (N16 of work RAM + 9) per byte
    EXPECT_EQ(peek(kWramDst, text.size()), text);
    // The pending delay is a global and would otherwise carry into the next test.
    biosDelayTicks = 0;
}
