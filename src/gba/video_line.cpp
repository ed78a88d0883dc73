#include "gba/video_line.h"

u8* screenBuffer = nullptr; // not saved: the picture is redrawn every frame
int screenBitsPerPixel = 16;
int colorShiftRed = 0;
int colorShiftGreen = 5;
int colorShiftBlue = 10;
u16 colorLookup16[0x10000] = {};
u32 colorLookup32[0x10000] = {};
LineRenderer gbaLineRenderer = gbaRenderMode0Plain; // not saved: reselected on load

void buildColorLookup(int bitsPerPixel, int redShift, int greenShift, int blueShift) {
    screenBitsPerPixel = bitsPerPixel;
    colorShiftRed = redShift;
    colorShiftGreen = greenShift;
    colorShiftBlue = blueShift;
    for (u32 i = 0; i < 0x10000; i++) {
        u32 c = (i & 0x1F) << redShift | ((i >> 5) & 0x1F) << greenShift |
                ((i >> 10) & 0x1F) << blueShift;
        if (bitsPerPixel == 16)
            colorLookup16[i] = u16(c);
        else
            colorLookup32[i] = c;
    }
}

void gbaRenderMode0Plain() {}

void gbaSelectLineRenderer() {
    gbaLineRenderer = gbaRenderMode0Plain;
}

void gbaCopyLineToScreen() {}
