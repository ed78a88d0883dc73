#pragma once

#include <string>

#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "services/system.h"

// A reset GBA whose processor never runs; scenes are built through the bus and the I/O
// registers and drawn line by line or through runFrame.
class VideoTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        gbaWriteHalf(0x04000208, 0); // IME
        cpuHalted = 1;
        disableSfx = 0;
        userLayerMask = 0xFF00;
    }
    void TearDown() override {
        disableSfx = 0;
        GbaMachineTest::TearDown();
    }
    static void io(u32 offset, u16 value) { gbaWriteHalf(0x04000000 + offset, value); }
    // DISPCNT with its layers in effect at once (no layer-enable delay).
    static void display(u16 value) {
        io(0, value);
        activeLayers = u16(DISPCNT & userLayerMask);
        gbaSelectLineRenderer();
    }
    static void palette(int index, u16 color) { gbaWriteHalf(0x05000000 + index * 2, color); }
    static void objPalette(int index, u16 color) { palette(256 + index, color); }
    static void vramHalf(u32 offset, u16 value) { gbaWriteHalf(0x06000000 + offset, value); }
    // A byte of video RAM, written as its halfword.
    static void vramByte(u32 offset, u8 value) {
        const u32 even = offset & ~1u;
        u16 half = readLe16(vramBuffer + even);
        half = (offset & 1) ? u16((half & 0x00FF) | value << 8) : u16((half & 0xFF00) | value);
        vramHalf(even, half);
    }
    static void sprite(int s, u16 a0, u16 a1, u16 a2) {
        gbaWriteHalf(0x07000000 + s * 8, a0);
        gbaWriteHalf(0x07000000 + s * 8 + 2, a1);
        gbaWriteHalf(0x07000000 + s * 8 + 4, a2);
    }
    static void spriteParameters(int group, s16 pa, s16 pb, s16 pc, s16 pd) {
        const u32 base = 0x07000000 + group * 32;
        gbaWriteHalf(base + 6, u16(pa));
        gbaWriteHalf(base + 14, u16(pb));
        gbaWriteHalf(base + 22, u16(pc));
        gbaWriteHalf(base + 30, u16(pd));
    }
    // Hides every sprite (disabled regular sprites).
    static void hideSprites() {
        for (int s = 0; s < 128; s++)
            sprite(s, 0x0200, 0, 0);
    }
    static void renderLine(int line) {
        VCOUNT = u16(line);
        gbaLineRenderer();
    }
    static u16 mixed(int x) { return u16(lineMixBuffer[x] & 0xFFFF); }
};

// Colour from 5-bit channels.
constexpr u16 rgb(int r, int g, int b) {
    return u16(r | g << 5 | b << 10);
}
