/*
 * Fills the line buffer with one flat background colour and, in a separate timing pass, works out
 * from object memory in gbBusMemory how many extra mode-3 ticks the line's objects cost at each
 * dot.
 */
#include "gb/gb_line_renderer.h"

#include <cstring>

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "services/system.h"

void gbComposeLine() {
    // The background and window layers belong to the picture unit; until it is in, the
    // line shows background colour 0.
    const u16 colour = gbColorMode ? gbColorPalette[0] : gbColorPalette[gbBgShades[0]];
    for (u16& pixel : gbLineBuffer)
        pixel = colour;
}

void gbDrawLineObjects(bool draw) {
    if (draw) return;
    std::memset(gbMode3ExtraLog, 0, sizeof gbMode3ExtraLog);
    if ((gbIoLcdc & 0x82) != 0x82 || !(userLayerMask & 0x1000)) return;
    const int height = (gbIoLcdc & 0x04) ? 16 : 8;
    const int ly = gbIoLy;
    int found = 0;
    for (int i = 0; i < 40 && found < 10; i++) {
        const u8* object = gbBusMemory + 0xFE00 + i * 4;
        const int y = object[0] - 16;
        if (ly < y || ly >= y + height) continue;
        const int ticks = gbDoubleSpeed ? 5 : ((found & 1) ? 3 : 2);
        int from = object[1] - 8;
        if (from < 0) from = 0;
        // The cost runs from the object's left edge to the end of the log, so entries are running
        // totals: at single speed two objects add 2 and 3, giving 5 where both have begun.
        for (int dot = from; dot < kGbLineLogEntries; dot++)
            gbMode3ExtraLog[dot] = u8(gbMode3ExtraLog[dot] + ticks);
        found++;
    }
}
