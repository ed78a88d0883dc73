#pragma once

// Video line composition and screen output.

#include "gba/state_blocks.h"
#include "gba/types.h"

// The emulated picture shared by both machines. At 16 bits rows of width + 2 pixels and
// at 32 bits rows of width + 1, each below one border row (line y goes into row y + 1);
// at 24 bits rows of 3 x width bytes with no border.
constexpr int kGbaScreenWidth = 240;
constexpr int kGbaScreenHeight = 160;
constexpr u32 kGbaScreenBytes = 4 * 241 * 162; // 156168
extern u8* screenBuffer;
// The image filters read neighbours around the picture: the owner of the screen block keeps
// one zeroed pixel before screenBuffer and, after the border row and the picture, two rows
// the filters read and one more zeroed row. Sized for 32 bits, the widest rows.
constexpr int kScreenRowsAfterPicture = 3;
constexpr u32 screenBlockBytes(int width, int height) {
    return u32(height + 1 + kScreenRowsAfterPicture) * u32(width + 1) * 4;
}

// Pixel format chosen by the display driver; the machines only read these.
extern int screenBitsPerPixel; // 16, 24 or 32
extern int colorShiftRed;
extern int colorShiftGreen;
extern int colorShiftBlue;
extern u16 colorLookup16[0x10000];
extern u32 colorLookup32[0x10000];

// Sets the pixel format and fills the lookup table of that depth (colorLookup16 at 16
// bits, colorLookup32 at 24 and 32) from the bit positions of the three 5-bit fields.
void buildColorLookup(int bitsPerPixel, int redShift, int greenShift, int blueShift);

// Line pixel: machine colour in bits 0-15, bit 16 semi-transparent sprite, bit 24 set on
// backgrounds, bits 25-26 priority. The top byte is the depth key: smaller is in front.
constexpr u32 kBackdropKey = 0x30000000;
constexpr u32 kSemiTransparentBit = 0x10000;

// Layer flags, as BLDMOD's targets and the window masks use them.
constexpr u32 kLayerBg0 = 0x01;
constexpr u32 kLayerObj = 0x10;
constexpr u32 kLayerBackdrop = 0x20;
// The window masks' effects bit.
constexpr u32 kLayerEffects = 0x20;

// The composed line: only bits 0-15 (the colour) carry meaning. gbaDrawLineToScreen leaves
// the last line drawn in it when it takes a kept line back, and may leave the palette
// entries of the line's pixels in place of their colours.
extern u32 lineMixBuffer[240];
// VCOUNT of the last line drawn by a renderer of modes 1-5; a smaller VCOUNT marks the
// first rendered line of a frame, which reloads the affine reference points.
extern int lastRenderedLine;

// The renderer of the current mode and effects, chosen at register writes so that the
// per-pixel loops test nothing that is switched off.
using LineRenderer = void (*)();
extern LineRenderer gbaLineRenderer;

void gbaRenderMode0Plain();
void gbaRenderMode0Effects();
void gbaRenderMode0Windows();
void gbaRenderMode1Plain();
void gbaRenderMode1Effects();
void gbaRenderMode1Windows();
void gbaRenderMode2Plain();
void gbaRenderMode2Effects();
void gbaRenderMode2Windows();
void gbaRenderMode3Plain();
void gbaRenderMode3Effects();
void gbaRenderMode3Windows();
void gbaRenderMode4Plain();
void gbaRenderMode4Effects();
void gbaRenderMode4Windows();
void gbaRenderMode5Plain();
void gbaRenderMode5Effects();
void gbaRenderMode5Windows();

// Clears the renderers' running state (the affine points, lastRenderedLine, the line
// buffers), so that the first frame after a reset does not depend on what ran before.
// Called by gbaReset.
void gbaResetVideoState();

// Picks gbaLineRenderer from the mode, disableSfx, blendEffectsActive, windowsActive and
// the OBJ-window bit of activeLayers. Called by DISPCNT and BLDMOD writes (after their
// derived flags are stored), after state loads and when "&Disable SFX" is toggled.
// Modes 6 and 7 keep the renderer chosen before.
void gbaSelectLineRenderer();
// Converts the composed line VCOUNT into screenBuffer through the colour lookup.
void gbaCopyLineToScreen();

// Draws the line VCOUNT with gbaLineRenderer and copies it to screenBuffer, or, where
// everything the drawing reads is as it was when the same line was drawn last, takes that
// line back instead, with the running state the drawing left behind.
void gbaDrawLineToScreen();
// Marked by every path that writes palette, video or attribute memory other than loading
// a state or a reset (processor stores, DMA, BIOS calls, the debugger and scripts): the
// next drawn line compares the memories marked with the copies kept of them. Each frame's
// first line compares all three anyway, for writers that do not report.
extern u8 videoMemoryWritten;
constexpr u8 kPramWritten = 1;
constexpr u8 kVramWritten = 2;
constexpr u8 kOamWritten = 4;
constexpr u8 kAllVideoMemoryWritten = 7;
// A store that knows its place in video RAM marks its 1 KB block instead of kVramWritten,
// so that the next drawn line compares only the marked blocks; kVramWritten still has all
// of the drawn video RAM compared. offset: the store's offset in video RAM, below 0x18000.
constexpr u8 kVramBlocksWritten = 8;
extern u32 vramBlocksWritten[3]; // bit b % 32 of word b / 32: block b
inline void gbaMarkVramStore(u32 offset) {
    videoMemoryWritten |= kVramBlocksWritten;
    vramBlocksWritten[offset >> 15] |= 1u << ((offset >> 10) & 31);
    markStateBlock(kVramFirstBlock + (offset >> kStateBlockShift));
}
// Set by every writer of the video registers 0x04000000-0x04000055 (DISPCNT to COLEY)
// and by gbaForgetKeptLines: the next drawn line takes those registers into its key again.
// Each frame's first line takes them anyway, for writers that do not report.
extern u8 videoRegistersWritten;
// Forgets every kept line and memory copy; called by gbaResetVideoState and state loads.
void gbaForgetKeptLines();
// The lines taken back so far, and those coloured again from kept palette entries after a
// palette change, for tests and measurements.
extern u32 keptLinesTaken;
extern u32 keptLinesRecoloured;
