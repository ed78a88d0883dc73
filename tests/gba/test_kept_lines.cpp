// Lines the renderer takes back from its kept copy equal lines drawn afresh, over a program
// that changes each kind of input in turn (see programs/kept_lines.s), around tool writes
// between frames and across a state load; lines coloured again after a palette change
// equal lines drawn afresh in every scene the renderers tell apart.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "debug/tool_memory.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "video_test_support.h"

namespace {

u64 screenHash() {
    u64 h = 0xCBF29CE484222325ull;
    for (u32 i = 0; i < kGbaScreenBytes; i++)
        h = (h ^ screenBuffer[i]) * 0x100000001B3ull;
    return h;
}

class KeptLines : public GbaMachineTest {
protected:
    // The screen after each frame; with fresh, every frame is drawn with nothing kept.
    std::vector<u64> run(int frames, bool fresh, std::vector<u8>* stateAt35 = nullptr) {
        loadProgramFile("kept_lines.gba");
        std::vector<u64> screens;
        for (int frame = 0; frame < frames; frame++) {
            if (fresh) gbaForgetKeptLines();
            // Tools between frames: a reported write, and one that reports nothing.
            if (frame == 110) gbaToolWriteByte(0x0600F850, 2);
            if (frame == 115) vramBuffer[0xF854] = 2;
            // The display driver picks another pixel format: kept rows are in the old one.
            if (frame == 60) buildColorLookup(screenBitsPerPixel, 0, 5, 10);
            if (frame == 35 && stateAt35) {
                EXPECT_TRUE(gbaSaveStateToMemory(stateAt35->data(), int(stateAt35->size())));
            }
            activeMachine.runFrame(activeMachine.ticksPerCall);
            screens.push_back(screenHash());
        }
        return screens;
    }
};

struct Depth {
    int bits, red, green, blue;
};
constexpr Depth kDepths[] = {{16, 11, 6, 0}, {24, 0, 8, 16}, {32, 19, 11, 3}};

TEST_F(KeptLines, TakenBackLinesEqualFreshOnes) {
    constexpr int kFrames = 125;
    for (const Depth& d : kDepths) {
        SCOPED_TRACE(d.bits);
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        const std::vector<u64> fresh = run(kFrames, true);
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        keptLinesTaken = 0;
        std::vector<u8> state(400000);
        const std::vector<u64> kept = run(kFrames, false, &state);
        for (int frame = 0; frame < kFrames; frame++)
            ASSERT_EQ(kept[size_t(frame)], fresh[size_t(frame)]) << "frame " << frame;
        // The program really changes its picture, and most lines repeat.
        EXPECT_NE(fresh[9], fresh[12]);
        EXPECT_NE(fresh[95], fresh[105]);
        EXPECT_GT(keptLinesTaken, u32(kFrames * 160 / 2));

        // Back to frame 35 from a later picture: the kept lines of frame 124 differ from it.
        ASSERT_TRUE(gbaLoadStateFromMemory(state.data(), int(state.size())));
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        for (int frame = 35; frame < 60; frame++) {
            activeMachine.runFrame(activeMachine.ticksPerCall);
            ASSERT_EQ(screenHash(), fresh[size_t(frame)]) << "frame " << frame << " after the load";
        }
    }
}

class KeptLineScenes : public VideoTest {
protected:
    // Every palette entry a colour of its own, from a seed.
    static void paint(int seed) {
        for (int i = 0; i < 512; i++)
            palette(i, u16((i * 37 + seed * 1001) & 0x7FFF));
    }
    static std::vector<u8> drawLine(int line) {
        VCOUNT = u16(line);
        gbaDrawLineToScreen();
        return screen();
    }
    static std::vector<u8> drawLine0() { return drawLine(0); }
    static std::vector<u8> screen() {
        return std::vector<u8>(screenBuffer, screenBuffer + kGbaScreenBytes);
    }
};

TEST_F(KeptLineScenes, RecolouredLinesEqualFreshOnes) {
    struct Case {
        const char* name;
        u16 dispcnt;
        u16 bldmod;
        u8 sfxOff;
        bool semiSprite;
        bool recoloured; // coloured again rather than redrawn
    };
    const Case cases[] = {
        {"16-colour text and a sprite", 0x1100, 0, 0, false, true},
        {"256-colour text", 0x1100, 0, 0, false, true},
        {"rotated BG2", 0x1401, 0, 0, false, true},
        {"mode 4 bitmap", 0x1404, 0, 0, false, true},
        {"mode 3 direct colours", 0x1403, 0, 0, false, false},
        {"semi-transparent sprite over a second target", 0x1100, 0x0100, 0, true, false},
        {"forced blank", 0x1180, 0, 0, false, false},
        {"brightened semi-transparent sprite, effects off", 0x1100, 0x0090, 1, true, false},
        {"window 0, no effect", 0x3100, 0x0100, 0, false, true},
        {"window 0 and brightness", 0x3100, 0x0081, 0, false, false},
    };
    for (const Depth& d : kDepths) {
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << d.bits << " bits, " << c.name);
            // Tiles, map, bitmap and sprite texels from one byte pattern with zeros in it.
            for (u32 at = 0; at < 0x400; at += 2)
                vramHalf(at, u16((at * 13 & 0xFF) | ((at + 1) * 13 & 0xFF) << 8));
            for (u32 at = 0; at < 0x800; at += 2)
                vramHalf(24 * 0x800 + at, u16(at % 6 == 4 ? 0 : 0x0401));
            for (u32 at = 0; at < 0x100; at += 2)
                vramHalf(0x10000 + at, u16(0x2301 + at));
            paint(1);
            const bool colours256 = std::strcmp(c.name, "256-colour text") == 0;
            io(0x08, u16(24 << 8 | (colours256 ? 0x80 : 0)));
            io(0x0C, u16(24 << 8));
            io(0x20, 0x100);
            io(0x26, 0x100);
            io(0x50, c.bldmod);
            io(0x52, 0x0808);
            io(0x54, 8);
            // Window 0 over columns 32-127 shows everything; outside only BG0, with effects.
            io(0x40, 0x2080);
            io(0x44, 0x0070);
            io(0x48, 0x3F);
            io(0x4A, 0x21);
            sprite(0, u16(c.semiSprite ? 0x0400 : 0), 8, 0);
            disableSfx = c.sfxOff;
            display(c.dispcnt);
            gbaForgetKeptLines();
            drawLine0();
            // The second draw is kept with the running state the first left.
            const std::vector<u8> before = drawLine0();
            paint(2);
            const u32 recoloured = keptLinesRecoloured;
            const std::vector<u8> after = drawLine0();
            EXPECT_EQ(keptLinesRecoloured - recoloured, c.recoloured ? 1u : 0u);
            if (c.recoloured) {
                EXPECT_NE(after, before);
            }
            // Drawn afresh by the renderer itself.
            gbaLineRenderer();
            gbaCopyLineToScreen();
            EXPECT_EQ(after, screen());
        }
    }
}

// Lines kept as palette indices take their screen values from one table per palette and
// colour lookup, and are taken back when the palette changed only in entries they do not
// show: each step changes one of them (or the line) and the line equals one drawn afresh.
TEST_F(KeptLineScenes, IndexedLinesFollowPaletteAndColourLookup) {
    enum Outcome { kDrawn, kTaken, kRecoloured };
    struct Step {
        const char* name;
        int line;
        int entry;        // palette entry rewritten, -1 none
        bool otherLookup; // the display driver changes the lookup (same depth, other fields)
        Outcome outcome;
    };
    // Row 0 of the tiles shows entries 0 (the backdrop), 7, 10, 11, 12 and 13, row 3
    // entries 3-6, 9 and 12; a sprite over both shows entry 259 (of the sprite palette) on
    // both; no line shows entry 200.
    const Step steps[] = {
        {"taken back", 0, -1, false, kTaken},
        {"other lookup, same palette", 0, -1, true, kTaken},
        {"the backdrop entry", 0, 0, false, kRecoloured},
        {"another line", 3, -1, false, kDrawn},
        {"an entry no line shows", 3, 200, false, kTaken},
        {"an entry both lines show", 3, 12, false, kRecoloured},
        {"the first line after both changes", 0, -1, false, kRecoloured},
        {"an entry only the other line shows", 0, 5, false, kTaken},
        {"the unshown entry again", 0, 200, false, kTaken},
        {"an entry of the sprite", 0, 259, false, kRecoloured},
        {"lookup back, entry 5 changed since line 3 was coloured", 3, -1, true, kRecoloured},
    };
    for (const Depth& d : kDepths) {
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        for (u32 at = 0; at < 0x400; at += 2)
            vramHalf(at, u16((at * 13 & 0xFF) | ((at + 1) * 13 & 0xFF) << 8));
        for (u32 at = 0; at < 0x800; at += 2)
            vramHalf(24 * 0x800 + at, u16(at % 6 == 4 ? 0 : 0x0401));
        paint(1);
        for (u32 at = 0; at < 0x20; at += 2)
            vramHalf(0x10000 + at, u16(0x2301 + at));
        io(0x08, u16(24 << 8));
        hideSprites();
        sprite(0, 0, 100, 0);
        display(0x1100);
        gbaForgetKeptLines();
        // The second draw is kept with the running state the first left.
        drawLine(0);
        drawLine(0);
        bool swapped = false;
        int seed = 3;
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << d.bits << " bits, " << s.name);
            if (s.otherLookup) {
                swapped = !swapped;
                if (swapped)
                    buildColorLookup(d.bits, d.blue, d.green, d.red);
                else
                    buildColorLookup(d.bits, d.red, d.green, d.blue);
            }
            if (s.entry >= 0) palette(s.entry, u16((seed++ * 4321) & 0x7FFF));
            const u32 taken = keptLinesTaken, recoloured = keptLinesRecoloured;
            const std::vector<u8> kept = drawLine(s.line);
            EXPECT_EQ(keptLinesTaken - taken, s.outcome == kTaken ? 1u : 0u);
            EXPECT_EQ(keptLinesRecoloured - recoloured, s.outcome == kRecoloured ? 1u : 0u);
            gbaLineRenderer();
            gbaCopyLineToScreen();
            EXPECT_EQ(kept, screen());
        }
        buildColorLookup(d.bits, d.red, d.green, d.blue);
    }
}

// Past a frame's first line only the marked memory is compared: a store marking its block
// of video RAM, at either end of a block, or marking all of video RAM, shows on the next line.
TEST_F(KeptLineScenes, MarkedVideoRamBlocksShowOnTheNextLine) {
    struct Case {
        const char* name;
        u32 offset;
        bool wholeMark; // kVramWritten rather than the block
    };
    const Case cases[] = {
        {"bitmap, first block", 480, false},
        {"bitmap, last byte of a block", 0x3FFF, false},
        {"bitmap, first byte of the next", 0x4000, false},
        {"bitmap, a high block", 159 * 480 + 478, false},
        {"sprite tile 512", 0x14000, false},
        {"sprite tile 1023, last block", 0x17FFF, false},
        {"whole video RAM marked", 0x4000, true},
    };
    hideSprites();
    for (int i = 0; i < 16; i++)
        objPalette(i, rgb(i * 2, 31 - i, i));
    io(0x20, 0x100);
    io(0x26, 0x100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (u32 at = 0; at < 0x18000; at += 2)
            vramHalf(at, u16(0x1111 + at));
        // Line 1 shows the bitmap line after BG2Y's; an 8x8 16-colour sprite at x 100 has
        // the row on it where the case writes.
        const bool spriteTiles = c.offset >= 0x14000;
        io(0x2C, spriteTiles ? 0 : u16((c.offset / 480 - 1) << 8));
        const u32 tile = spriteTiles ? (c.offset - 0x10000) / 32 : 512;
        const int row = spriteTiles ? int(c.offset % 32 / 4) : 0;
        sprite(0, u16((1 - row) & 0xFF), 100, u16(tile));
        display(0x1403);
        // Frames of two lines, the first of which compares all the memories: by the third
        // both lines are taken back.
        gbaForgetKeptLines();
        std::vector<u8> before;
        for (int frame = 0; frame < 3; frame++) {
            drawLine(0);
            before = drawLine(1);
        }
        drawLine(0);
        vramBuffer[c.offset] ^= 0x33;
        if (c.wholeMark)
            videoMemoryWritten |= kVramWritten;
        else
            gbaMarkVramStore(c.offset);
        const std::vector<u8> after = drawLine(1);
        EXPECT_NE(after, before);
        gbaForgetKeptLines();
        drawLine(0);
        EXPECT_EQ(after, drawLine(1));
    }
}

// Sprite words found at the sprite passes' copy of attribute memory are taken again while
// nothing writes the memory: a marked write between two lines shows on the second.
TEST_F(KeptLineScenes, SpriteWritesShowOnTheNextLine) {
    struct Case {
        const char* name;
        u32 offset; // in attribute memory
        u16 value;
    };
    const Case cases[] = {
        {"the sprite moved", 2, 104},
        {"another tile", 4, 1},
        {"another sprite moved onto the line", 8, 0},
        {"a rotation parameter of the rotated one", 0x1E, 0x0080},
    };
    for (u32 at = 0; at < 0x40; at += 2)
        vramHalf(0x10000 + at, u16(0x2301 + at * 0x0101));
    for (int i = 0; i < 16; i++)
        objPalette(i, rgb(i * 2, 31 - i, i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hideSprites();
        // Sprite 0 plain at x 100, sprite 1 below the lines, sprite 2 rotated (group 0) at
        // x 140, over lines 0-7.
        sprite(0, 0, 100, 0);
        sprite(1, 100, 60, 0);
        sprite(2, 0x0100, 140, 0);
        spriteParameters(0, 0x100, 0, 0, 0x100);
        display(0x1000);
        gbaForgetKeptLines();
        // Line 1 alone: the writes move line 0's sprites too.
        auto row1 = [](const std::vector<u8>& screen) {
            const int bits = screenBitsPerPixel;
            const u32 at = bits == 16 ? 2 * 242 * 2 : bits == 24 ? 720 : 2 * 241 * 4;
            return std::vector<u8>(screen.begin() + at, screen.begin() + at + bits * 30);
        };
        std::vector<u8> before;
        for (int frame = 0; frame < 3; frame++) {
            drawLine(0);
            before = drawLine(1);
        }
        drawLine(0);
        gbaWriteHalf(0x07000000 + c.offset, c.value);
        const std::vector<u8> after = drawLine(1);
        EXPECT_NE(row1(after), row1(before));
        gbaForgetKeptLines();
        drawLine(0);
        EXPECT_EQ(row1(after), row1(drawLine(1)));
    }
}

// A mode 0 line is drawn again after a change of video RAM only where the change lies in
// what it read: the map row of each background, the 32-byte units of its tile rows and,
// with sprites on, the sprite tiles; other renderers after any change. Lines 0 and 8 read
// map rows 0 and 1 and row 0 of tiles 0 and 1; each case writes one halfword, and both lines
// equal lines drawn afresh.
TEST_F(KeptLineScenes, TextLinesFollowTheVideoRamTheyRead) {
    struct Case {
        const char* name;
        u16 dispcnt;
        u16 bg0cnt;
        u16 bg0hofs, bg0vofs;
        u32 offset;
        bool drawn0, drawn8;
    };
    constexpr u16 kMap24 = 24 << 8;
    constexpr u16 kHighMap = 31 << 8 | 0x8000; // 256x512: the lower half from 0x10000
    const Case cases[] = {
        {"a map entry of row 0", 0x1100, kMap24, 0, 0, 24 * 0x800 + 6, true, false},
        {"a map entry of row 1", 0x1100, kMap24, 0, 0, 24 * 0x800 + 64 + 58, false, true},
        {"the right screen block's row 0", 0x1100, kMap24 | 0x4000, 24, 0, 25 * 0x800, true, false},
        {"a 256-colour map row", 0x1100, kMap24 | 0x80, 0, 0, 24 * 0x800 + 64, false, true},
        {"a texel of tile 1", 0x1100, kMap24, 0, 0, 32 + 2, true, true},
        {"a 256-colour texel of tile 1", 0x1100, kMap24 | 0x80, 0, 0, 64 + 6, true, true},
        {"a block of tiles no line shows", 0x1100, kMap24, 0, 0, 0x3000, false, false},
        {"a tile beside theirs in their block", 0x1100, kMap24, 0, 0, 0x100 + 2, false, false},
        {"a 256-colour row of tile 1 no line shows", 0x1100, kMap24 | 0x80, 0, 0, 64 + 56, false,
         false},
        {"a sprite tile", 0x1100, kMap24, 0, 0, 0x10100, true, true},
        {"a sprite tile, sprites off", 0x0100, kMap24, 0, 0, 0x10100, false, false},
        {"a map row from 0x10000", 0x0100, kHighMap, 0, 256, 0x10000 + 4, true, false},
        {"a block the rotated background does not read", 0x0401, kMap24, 0, 0, 0x5000, true, true},
    };
    for (const Depth& d : kDepths) {
        buildColorLookup(d.bits, d.red, d.green, d.blue);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << d.bits << " bits, " << c.name);
            hideSprites();
            for (u32 at = 0; at < 0x18000; at += 2)
                vramHalf(at, u16((at * 13 & 0xFF) | ((at + 1) * 13 & 0xFF) << 8));
            // Map rows 0 and 1 of tiles 0 and 1, in every screen block of the cases.
            for (u32 base : {24u * 0x800, 25u * 0x800, 0x10000u})
                for (u32 at = 0; at < 128; at += 2)
                    vramHalf(base + at, u16(at % 6 == 4 ? 0 : 0x0401));
            paint(1);
            io(0x08, c.bg0cnt);
            io(0x10, c.bg0hofs);
            io(0x12, c.bg0vofs);
            io(0x20, 0x100);
            io(0x26, 0x100);
            sprite(0, 0, 100, 0);
            sprite(1, 8, 140, 0);
            display(c.dispcnt);
            gbaForgetKeptLines();
            for (int frame = 0; frame < 3; frame++) {
                drawLine(0);
                drawLine(8);
            }
            vramHalf(c.offset, u16(readLe16(vramBuffer + c.offset) ^ 0x3333));
            u32 taken = keptLinesTaken;
            drawLine(0);
            EXPECT_EQ(keptLinesTaken - taken, c.drawn0 ? 0u : 1u);
            taken = keptLinesTaken;
            const std::vector<u8> kept = drawLine(8);
            EXPECT_EQ(keptLinesTaken - taken, c.drawn8 ? 0u : 1u);
            gbaForgetKeptLines();
            drawLine(0);
            EXPECT_EQ(kept, drawLine(8));
        }
    }
}

} // namespace

// A line drawn after a write of any register of its key, as a halfword, a byte or a word,
// is drawn again rather than taken back: the key's register words are remade only after
// such writes.
TEST_F(KeptLineScenes, VideoRegisterWritesRedrawTheNextLine) {
    for (u32 at = 0; at < 0x2000; at += 2)
        vramHalf(at, u16((at * 13 & 0xFF) | ((at + 1) * 7 & 0xFF) << 8));
    paint(1);
    hideSprites();
    io(0x20, 0x100);
    io(0x26, 0x100);
    // Mode 1, whose renderers read every register of the key.
    display(0x0701);
    std::vector<u32> offsets = {0x00};
    for (u32 offset = 0x08; offset <= 0x4C; offset += 2)
        offsets.push_back(offset);
    offsets.insert(offsets.end(), {0x50, 0x52, 0x54});
    for (int width : {1, 2, 4}) {
        for (u32 offset : offsets) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", offset " << offset);
            gbaForgetKeptLines();
            for (int line = 0; line < 3; line++)
                drawLine(line);
            drawLine0();
            u32 taken = keptLinesTaken;
            drawLine(1);
            EXPECT_EQ(keptLinesTaken - taken, 1u);
            // A bit none of the renderer choices depends on.
            const u16 before = readLe16(ioBuffer + offset);
            const u16 flipped = u16(before ^ (offset == 0 ? 0x0040 : 0x0001));
            if (width == 1)
                gbaWriteByte(0x04000000 + offset, u8(flipped));
            else if (width == 2)
                io(offset, flipped);
            else
                gbaWriteWord(0x04000000 + (offset & ~2u),
                             (offset & 2) ? u32(flipped) << 16 | readLe16(ioBuffer + offset - 2)
                                          : u32(readLe16(ioBuffer + offset + 2)) << 16 | flipped);
            ASSERT_NE(readLe16(ioBuffer + offset), before);
            const LineRenderer renderer = gbaLineRenderer;
            taken = keptLinesTaken;
            drawLine(2);
            EXPECT_EQ(keptLinesTaken, taken);
            EXPECT_EQ(gbaLineRenderer, renderer);
            io(offset, before);
        }
    }
}
