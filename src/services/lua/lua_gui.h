#pragma once
// The script's drawing overlay, composited onto the picture each time a frame is shown.

#include "gba/types.h"

struct lua_State;

constexpr int kGuiWidth = 256;
constexpr int kGuiHeight = 239;

// 256 x 239 pixels of blue, green, red, alpha; alpha 0 is empty. Allocated at the first
// drawing of the run and kept.
extern u8* luaGuiOverlay;
extern u8 luaGuiDirty;    // drawings not composited yet; clear: the next drawing clears first
extern int luaGuiOpacity; // scales every colour's alpha; 255 at each script start

// Runs the gui function and composites the overlay onto the picture whose top-left pixel is
// at target, in rows of the screen buffer's layout for a screen frameWidth pixels wide.
void renderLuaGui(u8* target, int frameWidth, int width, int height);
void discardLuaGui();
// renderLuaGui over the loaded machine's whole screen in screenBuffer (border included).
void compositeLuaGuiOnScreen();
// Allocates and, unless dirty, clears the overlay; then marks it dirty. False when it
// cannot be allocated.
bool prepareLuaGuiOverlay();
// Composites a drawing colour 0xAARRGGBB over the overlay pixel at (x, y), clipped.
void plotGuiPixelClipped(int x, int y, u32 colour);
void drawGuiLine(int x2, int y2, int x1, int y1, bool drawStart, u32 colour);
void drawGuiRectOutline(int x1, int y1, int x2, int y2, u32 colour);
void fillGuiRect(int x1, int y1, int x2, int y2, u32 colour);
void drawLuaGuiString(const char* text, int length, int x, int y, u32 textColour,
                      u32 outlineColour);

// The screen buffer's layout: bytes per row for a screen width, and the rows above the
// picture (the border row at 16 and 32 bits).
int screenRowStride(int screenWidth);
int screenTopRows();

// gui.gdscreenshot, gui.gdoverlay, gui.getpixel.
int luaGdScreenshot(lua_State* state);
int luaGdOverlay(lua_State* state);
int luaGetPixel(lua_State* state);
