#pragma once
// What all four display back-ends do alike: learning the screen's pixel format, the colour
// tables, handing a finished frame to the image filter, the speed text and the screen
// messages the platform draws. No toolkit here, so all of it is testable without a window.

#include <string>

#include "app/drivers/IDisplay.h"
#include "gba/types.h"

// A pixel filter: (source, source pitch, delta buffer, target, target pitch, width, height).
// The image filters declare the same type; both spellings name one type.
using ImageFilterProc = void (*)(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch,
                                 int width, int height);

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One of the eight screen-message slots, as the message service keeps them.
struct OsdMessageSlot {
    std::string text;
    u32 startMs = 0;
    s32 durationMs = 0; // negative: never expires
    bool active = false;
};
constexpr int kMessageSlotCount = 8;

// The settings and frame state the drivers read. The shell fills it from its preferences
// (names in quotes are the keys of section "preferences", or "config" where said) and its
// frame services; the drivers keep no preferences of their own.
struct DisplaySettings {
    int videoMode = 0;                // "video": 0-3 window sizes, above 3 full screen
    int showSpeed = 1;                // "showSpeed": 0 off, 1 percent, 2 percent and fps
    bool showSpeedTransparent = true; // "showSpeedTransparent"
    bool transparentText = false;     // "transparentText"
    int textMethod = 2;               // "textMethod": 1 into the image, 2 platform text
    int textColor = 0;                // "textColor": 0 white .. 7 black
    bool outlinedText = true;         // "outlinedText"
    bool disableStatus = false;       // "disableStatus": only slots 1 and 2 stay
    bool disableMMX = false;          // "disableMMX"
    int ifbType = 0;                  // "ifbType": 1 motion blur, 2 smart
    int filter = 0;                   // "filter": 0-20
    int d3dFilter = 0;                // "d3dFilter"
    int glFilter = 0;                 // "glFilter"
    int glType = 0;                   // "glType": 0 triangle strip, else quads
    bool vsync = false;               // "vsync"
    bool tripleBuffering = false;     // "tripleBuffering"
    bool ddrawEmulationOnly = false;  // "ddrawEmulationOnly"
    bool ddrawUseVideoMemory = false; // "ddrawUseVideoMemory"
    bool ddrawDebug = false;          // "ddrawDebug" of section "config"
    int fsWidth = 640;                // "fsWidth"
    int fsHeight = 480;               // "fsHeight"
    int fsColorDepth = 16;            // "fsColorDepth": written back by GDI, Direct3D, OpenGL
    bool menuHidden = false;          // full screen without the menu bar
    bool applicationActive = true;
    bool frameSearchInRange = false; // frame search: draw only while it is skipping
    bool frameSearchSkipping = false;

    // Frame state of the frame services.
    ImageFilterProc pixelFilterFn = nullptr;
    u8* filterDeltaBuffer = nullptr;
    int filterInputWidth = 240, filterInputHeight = 160;
    int filterOutputWidth = 240, filterOutputHeight = 160;
    int speedPercent = 100;
    int frameSkip = 0;
    int presentedFramesPerSecond = 60;
    ScreenRect presentRect{0, 0, 240, 160}; // where the picture goes, in client coordinates
    int drawAreaWidth = 240, drawAreaHeight = 160;
    OsdMessageSlot* messageSlots = nullptr; // kMessageSlotCount slots, or none

    // Shell services; null ones fall back to the stand-ins in DisplayShared.cpp.
    void (*chooseImageFilter)(IDisplay& display) = nullptr;
    void (*chooseFrameBlender)() = nullptr;
    void (*paintScreenMessages)(u8* target, int pitch, int x, int bottom) = nullptr;
    void (*drawOsdText)(u8* target, int pitch, int x, int y, const char* text,
                        bool transparent) = nullptr;
    void (*writeTraceLog)(const char* text) = nullptr;
    bool (*setUpFilterMasks)(int format) = nullptr;
    bool (*checkCpuMmx)() = nullptr;
    // Lets the main window accept dropped files (every back-end's start); null: nothing.
    void (*enableDroppedFiles)() = nullptr;
    // The surface back-end's driver and mode choice; null: the desktop's mode.
    PackedScreenMode (*pickDirectDrawMode)(DisplayDriverGuid** driver) = nullptr;
};

extern DisplaySettings displaySettings;

// 320x240, 640x480 and 800x600 at 16 bits; only the surface back-end sets them.
extern bool fullScreenModeAvailable[3];

// A screen format as a back-end learned it.
struct PixelFormat {
    int depth = 0; // 16, 24 or 32; 0 unsupported
    int redShift = 0, greenShift = 0, blueShift = 0;
    int filterMasks = 0; // 565, 555, 32 or 0 (none)
    u32 lowBitMask = 0;  // 0: leave pixelLowBitMask as it is
};

int lowestSetBitIndex(u32 mask); // 0 for a zero or odd mask
int maskBitLength(u32 mask);     // position of the highest set bit + 1

// A device-context bitmap's format: with bitfields, each shift = mask length - 5; without,
// the screen counts as 32-bit 19/11/3.
PixelFormat formatFromBitfields(bool bitfields, int bitCount, u32 red, u32 green, u32 blue);
// An offscreen surface's format: shifts from the lowest set bits, corrected for 565/555
// (also in BGR order) and by 3 at 24 and 32 bits.
PixelFormat formatFromSurfaceMasks(bool rgb, int bitCount, u32 red, u32 green, u32 blue);
// An adapter's display format code: 20 R8G8B8, 22 X8R8G8B8, 23 R5G6B5, 24 X1R5G5B5; depth
// 0 for any other.
PixelFormat formatFromAdapterFormat(int format);
// The GL back-end's bytes R, G, B in memory order.
PixelFormat openGlPixelFormat();

// Sets screenBitsPerPixel, the shifts, the colour table, the filter masks, mmxPathsEnabled
// and, when the format carries one, pixelLowBitMask. At 24 bits the filter is switched off.
void applyPixelFormat(const PixelFormat& format);

// Lets the shell choose the filter (through resizeFilterOutput) and the blender.
void chooseFilterAndBlender(IDisplay& display);
// The last step of every successful start.
void enableDroppedFiles();
// The stand-in filter until the real ones are wired: doubles every pixel.
void standInFilter2x16(const u8* source, u32 sourcePitch, u8* delta, u8* target, u32 targetPitch,
                       int width, int height);
void standInFilter2x32(const u8* source, u32 sourcePitch, u8* delta, u8* target, u32 targetPitch,
                       int width, int height);

// "%3d%%" or "%3d%%(%d, %d fps)"; empty when showSpeed is 0.
std::string formatSpeedText(int showSpeed, int percent, int frameSkip, int fps);

// The picture presentFrame hands to the platform: either the filter target or screenBuffer
// past its border row.
struct FrameImage {
    const u8* pixels = nullptr;
    int pitch = 0;     // bytes per row
    int rowPixels = 0; // pixels per row (rows are padded at 16 and 32 bits)
    int width = 0;     // picture size
    int height = 0;
    int bitsPerPixel = 0;
    bool filtered = false; // the picture is in the caller's target
};

// The picture a back-end presents, before it is put on the screen: filtered or copied into
// target (copied when copyUnfiltered, for the surface back-ends), with the speed text in
// full screen and, for "textMethod" 1, the screen messages drawn into it.
// Without a target (or a filter, for the DC and GL back-ends) the result is screenBuffer.
FrameImage prepareFrameImage(u8* target, int targetPitch, bool copyUnfiltered);

// Whether the back-end draws the messages with the platform's text output after presenting
// the picture: "textMethod" 2, or 1 when the picture is screenBuffer itself (no copy in a
// target to draw them into).
bool platformDrawsMessages(const FrameImage& image);

// One message line for the platform's text output, top-left of the text.
struct PlatformMessageLine {
    const char* text;
    int x, y;
};
// Expires the slots as the clock says and lays out the visible ones over the area whose
// left and bottom are given; returns the number of lines.
int layoutPlatformMessages(u32 nowMs, int left, int bottom,
                           PlatformMessageLine lines[kMessageSlotCount]);
// 0x00RRGGBB of a "textColor" value; the outline is black, white for black text.
u32 textColorRgb(int textColor);
u32 outlineColorRgb(int textColor);
extern const int kOutlineOffsets[8][2];

// Square power-of-two texture sides the 3D back-ends keep their picture in.
int direct3DTextureSide(int width, int height); // 512 x 512 fits 512
int openGlTextureSide(int width, int height);   // 512 already takes 1024

// Stretches a frame (nearest pixel) into width x height RGB bytes, reading each pixel
// through the current shifts; how the surface back-ends hand a frame to the window.
void convertFrameToRgb(const FrameImage& image, int width, int height, u8* rgb);

// The screen as the X server shows it: its default visual's depth and masks, its size.
struct ScreenInfo {
    bool known = false;
    int bitsPerPixel = 0; // of the pixels in memory: 16, 24 or 32
    u32 redMask = 0, greenMask = 0, blueMask = 0;
    int width = 0, height = 0;
};
ScreenInfo queryScreenInfo();
// The X server offers OpenGL (its GLX extension): the GL back-ends need it.
bool glxAvailable();
// The desktop's mode, as GDI, Direct3D and OpenGL report it for full screen.
PackedScreenMode desktopScreenMode();

// A pre-transformed vertex of the 3D-rules back-end: position, 1/w, colour, texture place.
struct QuadVertex {
    float x, y, z, rhw;
    u32 diffuse;
    float u, v;
};
// The strip for a back buffer of W x H, an image of w x h and a texture of side T.
void buildQuadVertices(QuadVertex out[4], int backWidth, int backHeight, int imageWidth,
                       int imageHeight, int textureSide);
