// GBA video windows and colour effects.

#include "gba/video_windows.h"

#include "gba/io_registers.h"
#include "gba/video_sprites.h"

const u32 blendCoefficients[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                   16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};

bool gbaWindowCoversLine(u16 winV, int line) {
    const int top = winV >> 8;
    const int bottom = winV & 0xFF;
    // Equal edges below the visible range never match a line, so the window is all open.
    if (top == bottom && top >= 232) return true;
    if (top <= bottom) return top <= line && line < bottom;
    return line >= top || line < bottom;
}

void gbaBuildWindowLineMask(u8* mask) {
    const bool inside0 = (activeLayers & 0x2000) && gbaWindowCoversLine(WIN0V, VCOUNT);
    const bool inside1 = (activeLayers & 0x4000) && gbaWindowCoversLine(WIN1V, VCOUNT);
    const u8 outside = WINOUT & 0x3F;
    const u8 objWindow = (WINOUT >> 8) & 0x3F;
    const u8 window0 = WININ & 0x3F;
    const u8 window1 = (WININ >> 8) & 0x3F;
    // The later rule wins: window 0 over window 1 over the OBJ window over the outside.
    for (int x = 0; x < 240; x++) {
        u8 m = outside;
        if (objWindowLineBuffer[x] == 1) m = objWindow;
        if (inside1 && window1XMask[x]) m = window1;
        if (inside0 && window0XMask[x]) m = window0;
        mask[x] = m;
    }
}
