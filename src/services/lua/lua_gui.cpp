// The script overlay: colours and opacity, blending, lines, boxes and the 4 x 7 font, the
// composite onto the picture, the gui table, and GD image strings in and out.
#include "services/lua/lua_gui.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gb/gb_frame_loop.h"
#include "gba/video_line.h"
#include "services/lua/lua_api.h"
#include "services/lua/lua_host.h"
#include "services/lua/sfmt.h"
#include "services/system.h"

// Four bytes per pixel in the order blue, green, red, alpha, row after row without padding. It
// stays null until a script first draws.
u8* luaGuiOverlay = nullptr; // not saved: script drawing, allocated once per run
// Set by prepareLuaGuiOverlay, cleared when the overlay has been shown or discarded. While it is
// clear the overlay's bytes are stale, and the next prepare wipes them.
u8 luaGuiDirty = 0;          // not saved: script drawing
// Multiplies the alpha of a colour when a script draws with it, not when the overlay is shown, so
// a change leaves earlier drawing alone. 255 keeps the alpha as given; larger values strengthen
// translucent colours.
int luaGuiOpacity = 255;     // not saved: script setting

namespace {

// Registry slot holding the function a script registered to run at each render.
constexpr const char* kGuiKey = "Zub.GUI";
constexpr int kOverlayBytes = kGuiWidth * kGuiHeight * 4;

// Glyphs for the codes 32-127: seven rows of one hex digit each, bit 3 the leftmost column.
constexpr const char* guiFont[96] = {
    "0000000", "0444040", "0AA0000", "0AEAEA0", "06C46C0", "0824820", "04A4A60", "0440000",
    "0488840", "0422240", "004E4A0", "004E400", "0000448", "000E000", "0000040", "2244880",
    "04AAA40", "04C4440", "0C248E0", "0C2C2C0", "048AE20", "0E8C2C0", "048CA40", "0E24440",
    "04A4A40", "04A6240", "0040040", "0004048", "0248420", "00E0E00", "0842480", "0C24040",
    "046A600", "04AEAA0", "0CACAC0", "0688860", "0CAAAC0", "0E8C8E0", "0E8C880", "068AA60",
    "0AAEAA0", "0444440", "0222A40", "0AACAA0", "08888E0", "0AEAAA0", "0CAAAA0", "0EAAAE0",
    "0CAC880", "0EAAAE2", "0CACAA0", "06842C0", "0E44440", "0AAAAE0", "0AAA440", "0AAAEA0",
    "0AA4AA0", "0AA4440", "0E248E0", "0644460", "0844220", "0C444C0", "04A0000", "00000E0",
    "0840000", "006AA60", "088CAC0", "0068860", "0226A60", "006E860", "068C880", "006A62C",
    "088CAA0", "0404440", "0404448", "088ACA0", "0444420", "00AEAA0", "00CAAA0", "004AA40",
    "004AC88", "004A622", "00AC880", "00686C0", "04E4420", "00AAA60", "00AAA40", "00AAEA0",
    "00A4AA0", "00AA448", "00E48E0", "064C460", "0440440", "0C464C0", "0C20000", "004AE00",
};

// Valid for 0-9 and upper-case A-F only, the digits guiFont uses.
constexpr int hexDigit(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// Positions outside the 4 x 7 cell count as unset, which lets drawGlyph probe neighbours beyond
// the edges. The code itself is not checked and must be 32-127. A row digit E (binary 1110) sets
// columns 0 to 2.
bool glyphPixel(int code, int column, int row) {
    if (column < 0 || column > 3 || row < 0 || row > 6) return false;
    return (hexDigit(guiFont[code - 32][row]) >> (3 - column)) & 1;
}

// ---- Pixel codecs of the screen ------------------------------------------------------

using PackFn = void (*)(u8* pixel, int r, int g, int b);
using UnpackFn = void (*)(const u8* pixel, int* r, int* g, int* b);

// Keeps the top five bits of each channel, so 255 is stored as 31 at its shift. The memcpy avoids
// assuming that the byte pointer is aligned for a u16.
void pack16(u8* pixel, int r, int g, int b) {
    const u16 v = u16(((r >> 3) << colorShiftRed) | ((g >> 3) << colorShiftGreen) |
                      ((b >> 3) << colorShiftBlue));
    std::memcpy(pixel, &v, 2);
}

void pack32(u8* pixel, int r, int g, int b) {
    const u32 v = u32(((r >> 3) << colorShiftRed) | ((g >> 3) << colorShiftGreen) |
                      ((b >> 3) << colorShiftBlue));
    std::memcpy(pixel, &v, 4);
}

// Stores all eight bits of each channel; the shifts only decide the byte order. Red above blue
// puts blue at the lowest address.
void pack24(u8* pixel, int r, int g, int b) {
    if (colorShiftRed > colorShiftBlue) {
        pixel[0] = u8(b), pixel[1] = u8(g), pixel[2] = u8(r);
    } else {
        pixel[0] = u8(r), pixel[1] = u8(g), pixel[2] = u8(b);
    }
}

// Moving a field up by three bits and masking to a byte drops the neighbouring fields. The low
// three bits come back as zero, so a stored 31 reads as 248 and not 255.
void unpackFields(u32 v, int* r, int* g, int* b) {
    *r = int((v >> colorShiftRed) << 3) & 0xFF;
    *g = int((v >> colorShiftGreen) << 3) & 0xFF;
    *b = int((v >> colorShiftBlue) << 3) & 0xFF;
}

void unpack16(const u8* pixel, int* r, int* g, int* b) {
    u16 v;
    std::memcpy(&v, pixel, 2);
    unpackFields(v, r, g, b);
}

void unpack32(const u8* pixel, int* r, int* g, int* b) {
    u32 v;
    std::memcpy(&v, pixel, 4);
    unpackFields(v, r, g, b);
}

void unpack24(const u8* pixel, int* r, int* g, int* b) {
    if (colorShiftRed > colorShiftBlue) {
        *b = pixel[0], *g = pixel[1], *r = pixel[2];
    } else {
        *r = pixel[0], *g = pixel[1], *b = pixel[2];
    }
}

// On false both pointers are left unset, so callers must stop there.
bool selectPixelCodec(UnpackFn* unpack, PackFn* pack) {
    switch (screenBitsPerPixel) {
    case 16: *unpack = unpack16, *pack = pack16; return true;
    case 24: *unpack = unpack24, *pack = pack24; return true;
    case 32: *unpack = unpack32, *pack = pack32; return true;
    default: return false;
    }
}

// ---- Blending and primitives ---------------------------------------------------------

void blendGuiPixel(u8* pixel, u32 colour) {
    // Puts a 0xAARRGGBB colour over a pixel that has its own alpha. The stored channels are not
    // premultiplied, so the result is divided by the combined alpha.
    const int a = int(colour >> 24);
    const int d = pixel[3];
    const int r = int(colour >> 16) & 0xFF, g = int(colour >> 8) & 0xFF, b = int(colour) & 0xFF;
    // An opaque colour hides what was there, and an empty pixel has nothing to mix with, so both
    // cases are a plain copy.
    if (a == 255 || d == 0) {
        pixel[0] = u8(b), pixel[1] = u8(g), pixel[2] = u8(r), pixel[3] = u8(a);
        return;
    }
    // Besides saving work, this guarantees that t below is at least 1, so the divisions cannot be
    // by zero.
    if (a == 0) return;
    // c is the share of the old pixel that still shows through. With a = 128 over d = 255, c is
    // 127 and t is 255; red 200 over red 0 then gives (200 * 128 + 127) / 255 = 100. Adding t / 2
    // rounds to nearest.
    const int c = ((255 - a) * d + 128) / 255;
    const int t = a + c;
    pixel[0] = u8((b * a + pixel[0] * c + t / 2) / t);
    pixel[1] = u8((g * a + pixel[1] * c + t / 2) / t);
    pixel[2] = u8((r * a + pixel[2] * c + t / 2) / t);
    pixel[3] = u8(t);
}

// Does no bounds check: the caller must have clipped the position and prepared the overlay.
void plotGuiPixel(int x, int y, u32 colour) {
    blendGuiPixel(luaGuiOverlay + (y * kGuiWidth + x) * 4, colour);
}

// Covers one column to the left of the font cell and one row below it, to make room for the
// outline. As characters are 4 pixels apart, that left column falls on the last column of the
// character before.
void drawGlyph(int code, int x, int y, u32 textColour, u32 outlineColour) {
    for (int row = 0; row < 8; ++row) {
        for (int column = -1; column < 4; ++column) {
            if (glyphPixel(code, column, row)) {
                plotGuiPixelClipped(x + column, y + row, textColour);
                continue;
            }
            // A fully transparent outline would change nothing, so the search of the neighbours is
            // skipped.
            if ((outlineColour >> 24) == 0) continue;
            // An unset pixel belongs to the outline when any of its eight neighbours is part of
            // the glyph.
            bool nearSet = false;
            for (int dy = -1; dy <= 1 && !nearSet; ++dy)
                for (int dx = -1; dx <= 1 && !nearSet; ++dx)
                    if ((dx || dy) && glyphPixel(code, column + dx, row + dy)) nearSet = true;
            if (nearSet) plotGuiPixelClipped(x + column, y + row, outlineColour);
        }
    }
}

// ---- Colours -------------------------------------------------------------------------

struct ColourName {
    const char* name;
    u32 colour; // 0xRRGGBBAA
};

constexpr ColourName colourNames[] = {
    {"white", 0xFFFFFFFF},  {"black", 0x000000FF},  {"clear", 0x00000000},
    {"gray", 0x7F7F7FFF},   {"grey", 0x7F7F7FFF},   {"red", 0xFF0000FF},
    {"orange", 0xFF7F00FF}, {"yellow", 0xFFFF00FF}, {"chartreuse", 0x7FFF00FF},
    {"green", 0x00FF00FF},  {"teal", 0x00FF7FFF},   {"cyan", 0x00FFFFFF},
    {"blue", 0x0000FFFF},   {"purple", 0x7F00FFFF}, {"magenta", 0xFF00FFFF},
};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Both strings must end together; otherwise a name would also match its own prefix, such as "re"
// for "red".
bool equalIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == 0 && *b == 0;
}

// Yields a script colour, 0xRRGGBBAA. Tries "#" digits first, then a random colour, then the
// names. On false the output is not written.
bool lookupColourName(const char* text, u32* colour) {
    if (text[0] == '#') {
        const std::string digits(text + 1);
        const u32 value = u32(std::strtoul(digits.c_str(), nullptr, 16));
        // m is the number of digits missing from eight; the shift moves those given to the top.
        // "#FF0000" has m = 2, so it becomes 0xFF000000, and the opaque alpha makes it 0xFF0000FF.
        // With seven or eight digits the alpha comes from the text. A bare "#" has m = 8 and is
        // handled apart because shifting a u32 by 32 is undefined; it gives opaque black.
        const int m = std::max(8 - int(digits.size()), 0);
        *colour = (m >= 8 ? 0 : value << (4 * m)) | (m >= 2 ? 0xFF : 0);
        return true;
    }
    // Any text that begins with "rand" matches, in either case. The tests stop at the first
    // mismatch, so a shorter string is not read past its terminator.
    if (lower(text[0]) == 'r' && lower(text[1]) == 'a' && lower(text[2]) == 'n' &&
        lower(text[3]) == 'd') {
        *colour = nextSfmtWord() | 0xFF;
        return true;
    }
    for (const ColourName& n : colourNames) {
        if (equalIgnoringCase(text, n.name)) {
            *colour = n.colour;
            return true;
        }
    }
    return false;
}

// Maps a table key to 0-3 for red, green, blue and alpha, or -1 for a key to ignore. Accepted are
// strings by their first letter, the positions 1 to 4, and the character codes of the four
// letters.
int tableChannel(lua_State* state, int keyIndex) {
    int letter = 0;
    // The type is tested before lua_tostring because that call turns a number into a string in
    // place, and changing a key in this way would confuse the lua_next loop of the caller.
    if (lua_type(state, keyIndex) == LUA_TSTRING) {
        letter = lower(lua_tostring(state, keyIndex)[0]);
    } else if (lua_type(state, keyIndex) == LUA_TNUMBER) {
        const lua_Integer k = lua_tointeger(state, keyIndex);
        if (k >= 1 && k <= 4) letter = "rgba"[k - 1];
        if (k == 'r' || k == 'g' || k == 'b' || k == 'a') letter = int(k);
    }
    switch (letter) {
    case 'r': return 0;
    case 'g': return 1;
    case 'b': return 2;
    case 'a': return 3;
    default: return -1;
    }
}

// Returns a script colour, 0xRRGGBBAA. With optional set, an unknown name or an unsuitable type
// gives the fallback, but a function is an error either way. The index must be a positive stack
// position, since the key pushed for lua_next would shift a negative one. luaL_error does not
// return; the returns after it only complete the paths.
u32 parseGuiColourArg(lua_State* state, int index, bool optional, u32 fallback) {
    switch (lua_type(state, index)) {
    // Going through s64 lets scripts write negative numbers: -1 becomes 0xFFFFFFFF, whereas
    // converting a negative double straight to u32 is undefined.
    case LUA_TNUMBER: return u32(s64(lua_tonumber(state, index)));
    case LUA_TSTRING: {
        const char* text = lua_tostring(state, index);
        u32 colour;
        if (lookupColourName(text, &colour)) return colour;
        if (optional) return fallback;
        luaL_error(state, "unknown colour %s", text);
        return 0;
    }
    case LUA_TTABLE: {
        // Channels the table does not name stay 0 and the alpha stays 255, so {r=255, g=128} gives
        // 0xFF8000FF.
        u32 colour = 0x000000FF;
        lua_pushnil(state);
        while (lua_next(state, index) != 0) {
            const int channel = tableChannel(state, -2);
            if (channel >= 0 && lua_isnumber(state, -1)) {
                lua_Integer v = lua_tointeger(state, -1);
                // Without the clamp a value above 255 would spill into the neighbouring channel.
                v = v < 0 ? 0 : v > 255 ? 255 : v;
                // The alpha byte starts at 255 and so has to be replaced; the other channels start
                // at 0 and can be merged in.
                if (channel == 3)
                    colour = (colour & 0xFFFFFF00u) | u32(v);
                else
                    colour |= u32(v) << (24 - 8 * channel);
            }
            // Drops the value but leaves the key, from which lua_next continues.
            lua_pop(state, 1);
        }
        return colour;
    }
    case LUA_TFUNCTION: luaL_error(state, "invalid colour"); return 0;
    default:
        if (optional) return fallback;
        luaL_error(state, "invalid colour");
        return 0;
    }
}

// Turns a script colour (0xRRGGBBAA) into a drawing colour (0xAARRGGBB) and scales its alpha. At
// opacity 128, 0xFF0000FF becomes 0x80FF0000. The product needs 64 bits because the opacity can be
// as large as 2147483647.
u32 applyOpacity(u32 scriptColour) {
    const s64 alpha = std::min<s64>(255, s64(scriptColour & 0xFF) * luaGuiOpacity / 255);
    return u32(alpha) << 24 | scriptColour >> 8;
}

u32 getGuiColour(lua_State* state, int index) {
    return applyOpacity(parseGuiColourArg(state, index, false, 0));
}

u32 getOptionalGuiColour(lua_State* state, int index, u32 fallbackDrawing) {
    // The fallback arrives as a drawing colour and is rotated into script order, so that the
    // opacity applies to it as well: 0xFF000000 becomes 0x000000FF.
    const u32 fallback = fallbackDrawing << 8 | fallbackDrawing >> 24;
    return applyOpacity(parseGuiColourArg(state, index, true, fallback));
}

// ---- gui functions -------------------------------------------------------------------

int guiRegister(lua_State* state) {
    // Nil or no argument unregisters the current function.
    if (!lua_isnoneornil(state, 1)) luaL_checktype(state, 1, LUA_TFUNCTION);
    // Makes a missing argument an explicit nil and drops extras, so the pushes below have known
    // positions.
    lua_settop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, kGuiKey);
    lua_pushvalue(state, 1);
    lua_setfield(state, LUA_REGISTRYINDEX, kGuiKey);
    // The function registered before, or nil, is on top of the stack and becomes the result.
    return 1;
}

int guiText(lua_State* state) {
    // Coordinates are cut to 16 bits, so 65536 wraps to 0, and the drawing code gets small numbers
    // to add to.
    const int x = s16(luaL_checkinteger(state, 1));
    const int y = s16(luaL_checkinteger(state, 2));
    const int type = lua_type(state, 3);
    // Anything but a string or number as text is ignored without an error.
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(state, 3, &length);
    // Colours are parsed before the overlay is prepared, here and in the other drawing functions,
    // so a bad argument raises its error without touching the overlay.
    const u32 colour = getOptionalGuiColour(state, 4, 0xFFFFFFFF);
    const u32 outline = getOptionalGuiColour(state, 5, 0xFF000000);
    if (!prepareLuaGuiOverlay()) return 0;
    drawLuaGuiString(text, int(length), x, y, colour, outline);
    return 0;
}

void sortCorners(int& x1, int& y1, int& x2, int& y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

int guiBox(lua_State* state) {
    int x1 = int(luaL_checkinteger(state, 1)), y1 = int(luaL_checkinteger(state, 2));
    int x2 = int(luaL_checkinteger(state, 3)), y2 = int(luaL_checkinteger(state, 4));
    // Both colours stay in script form until the outline's default is known: it is the fill with
    // full alpha, so the default fill 0xFFFFFF3F gives 0xFFFFFFFF. Scaling the fill first would
    // put its alpha in another byte.
    const u32 fillScript = parseGuiColourArg(state, 5, true, 0xFFFFFF3F);
    const u32 outlineScript = parseGuiColourArg(state, 6, true, fillScript | 0xFF);
    const u32 fill = applyOpacity(fillScript);
    const u32 outline = applyOpacity(outlineScript);
    if (!prepareLuaGuiOverlay()) return 0;
    // The interior is found by adding 1 to the first corner and taking 1 from the second, which
    // needs the corners in order.
    sortCorners(x1, y1, x2, y2);
    drawGuiRectOutline(x1, y1, x2, y2, outline);
    // Corners may lie more than INT_MAX apart.
    if (s64(x2) - x1 > 1 && s64(y2) - y1 > 1) fillGuiRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fill);
    return 0;
}

int guiLine(lua_State* state) {
    const int x1 = int(luaL_checkinteger(state, 1)), y1 = int(luaL_checkinteger(state, 2));
    const int x2 = int(luaL_checkinteger(state, 3)), y2 = int(luaL_checkinteger(state, 4));
    const u32 colour = getOptionalGuiColour(state, 5, 0xFFFFFFFF);
    const bool skipFirst = lua_toboolean(state, 6);
    if (!prepareLuaGuiOverlay()) return 0;
    // drawGuiLine takes the end point first. The start it may leave out is therefore the script's
    // first point.
    drawGuiLine(x2, y2, x1, y1, !skipFirst, colour);
    return 0;
}

int guiPixel(lua_State* state) {
    const int x = int(luaL_checkinteger(state, 1)), y = int(luaL_checkinteger(state, 2));
    const u32 colour = getGuiColour(state, 3);
    if (!prepareLuaGuiOverlay()) return 0;
    plotGuiPixelClipped(x, y, colour);
    return 0;
}

// The negated comparison also catches NaN. The upper limit is tested before the cast because
// converting an out-of-range double to int is undefined.
int clampedOpacity(double value) {
    if (!(value > 0)) return 0;
    return value >= 2147483647.0 ? 2147483647 : int(value);
}

int guiOpacity(lua_State* state) {
    // 1.0 is full strength, 0.5 truncates to 127, and values above 1 make translucent colours
    // stronger.
    luaGuiOpacity = clampedOpacity(luaL_checknumber(state, 1) * 255);
    return 0;
}

int guiTransparency(lua_State* state) {
    // The scale runs the other way, from 0 for opaque to 4 for invisible: 2 gives 127, and
    // anything above 4 is held at 0.
    luaGuiOpacity = clampedOpacity((4 - luaL_checknumber(state, 1)) * 0.25 * 255);
    return 0;
}

int guiParseColour(lua_State* state) {
    const u32 c = parseGuiColourArg(state, 1, false, 0);
    lua_pushinteger(state, (c >> 24) & 0xFF);
    lua_pushinteger(state, (c >> 16) & 0xFF);
    lua_pushinteger(state, (c >> 8) & 0xFF);
    // The reported alpha is the one drawing would use under the current opacity; red, green and
    // blue are returned as parsed.
    lua_pushinteger(state, std::min<s64>(255, s64(c & 0xFF) * luaGuiOpacity / 255));
    return 4;
}

int guiPopup(lua_State* state) {
    const char* text = luaL_checkstring(state, 1);
    const char* kind = luaL_optstring(state, 2, "ok");
    // Also the highest answer allowed for the kind: 1 permits yes and no, 2 permits cancel as
    // well.
    int kindCode;
    if (std::strcmp(kind, "ok") == 0)
        kindCode = 0;
    else if (std::strcmp(kind, "yesno") == 0)
        kindCode = 1;
    else if (std::strcmp(kind, "yesnocancel") == 0)
        kindCode = 2;
    else
        return luaL_error(state, "invalid popup type \"%s\"", kind);
    // Without a front-end popup the answer is 0, so a question returns "yes".
    const int answer =
        luaFrontEnd.popup ? luaFrontEnd.popup("Lua Script Pop-up", text, kindCode) : 0;
    if (kindCode == 0) return 0;
    static const char* const answers[3] = {"yes", "no", "cancel"};
    if (answer < 0 || answer > kindCode)
        return luaL_error(state, "win32 unrecognized return value %d", answer);
    lua_pushstring(state, answers[answer]);
    return 1;
}

const luaL_Reg guiFunctions[] = {
    {"register", guiRegister},
    {"text", guiText},
    {"drawtext", guiText},
    {"box", guiBox},
    {"drawbox", guiBox},
    {"rect", guiBox},
    {"drawrect", guiBox},
    {"line", guiLine},
    {"drawline", guiLine},
    {"pixel", guiPixel},
    {"drawpixel", guiPixel},
    {"setpixel", guiPixel},
    {"writepixel", guiPixel},
    {"opacity", guiOpacity},
    {"transparency", guiTransparency},
    {"parsecolor", guiParseColour},
    {"popup", guiPopup},
    {"gdscreenshot", luaGdScreenshot},
    {"gdoverlay", luaGdOverlay},
    {"drawimage", luaGdOverlay},
    {"image", luaGdOverlay},
    {"getpixel", luaGetPixel},
    {"readpixel", luaGetPixel},
    {nullptr, nullptr},
};

// ---- The game picture ----------------------------------------------------------------

struct Picture {
    u8* first; // top-left pixel of the game picture
    // In bytes, and based on the whole screen row, so it can exceed width * bytesPerPixel.
    int stride;
    int width;
    int height;
    int bytesPerPixel;
};

// Finds the game's own pixels inside screenBuffer, leaving out any Game Boy border. On false the
// picture is not filled in.
bool gamePicture(Picture* picture) {
    if (!romLoaded || !screenBuffer) return false;
    if (screenBitsPerPixel != 16 && screenBitsPerPixel != 24 && screenBitsPerPixel != 32)
        return false;
    const bool gb = machineKind != 0;
    const int screenWidth = gb ? gbScreenWidth : kGbaScreenWidth;
    const int borderX = gb ? gbScreenXOffset : 0;
    const int borderY = gb ? gbScreenYOffset : 0;
    picture->bytesPerPixel = screenBitsPerPixel / 8;
    // The stride comes from the full screen width, border included. A 256-pixel screen at 16 bits
    // has rows of 256 * 2 + 4 = 516 bytes, even though the picture is 160 wide.
    picture->stride = screenRowStride(screenWidth);
    picture->width = gb ? 160 : kGbaScreenWidth;
    picture->height = gb ? 144 : kGbaScreenHeight;
    picture->first = screenBuffer + picture->stride * (screenTopRows() + borderY) +
                     borderX * picture->bytesPerPixel;
    return true;
}

} // namespace

// ---- Overlay -------------------------------------------------------------------------

bool prepareLuaGuiOverlay() {
    // Must succeed before anything is plotted. The first drawing after a show or discard finds the
    // flag clear and wipes the old pixels; later drawing adds to the same overlay. False means the
    // allocation failed, and the callers then draw nothing.
    if (!luaGuiOverlay) {
        luaGuiOverlay = static_cast<u8*>(std::calloc(kOverlayBytes, 1));
        if (!luaGuiOverlay) return false;
    } else if (!luaGuiDirty) {
        std::memset(luaGuiOverlay, 0, kOverlayBytes);
    }
    luaGuiDirty = 1;
    return true;
}

void discardLuaGui() {
    // Clearing the flag is enough: the old pixels are no longer shown, and the next prepare wipes
    // them.
    luaGuiDirty = 0;
}

void plotGuiPixelClipped(int x, int y, u32 colour) {
    if (x >= 0 && x < kGuiWidth && y >= 0 && y < kGuiHeight) plotGuiPixel(x, y, colour);
}

// Bresenham's line from (x1, y1) to (x2, y2), walking one pixel at a time along the longer axis.
// drawStart false leaves out the first pixel, which lets joined translucent lines avoid blending
// the shared point twice.
void drawGuiLine(int x2, int y2, int x1, int y1, bool drawStart, u32 colour) {
    // Coordinates far off the overlay cannot reach it: keep the walk short and free of
    // overflow by refusing lines that lie wholly beyond one side.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= kGuiWidth && x2 >= kGuiWidth) ||
        (y1 >= kGuiHeight && y2 >= kGuiHeight))
        return;
    // Widened first, since the difference of two ints can overflow an int.
    const s64 dx = std::llabs(s64(x2) - x1), dy = std::llabs(s64(y2) - y1);
    if (dx > 0x10000 || dy > 0x10000) return; // no line this long can be drawn sensibly
    const int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
    int x = x1, y = y1;
    // A line of a single point is drawn even when drawStart is false.
    if (dx == 0 && dy == 0) {
        plotGuiPixelClipped(x, y, colour);
        return;
    }
    if (drawStart) plotGuiPixelClipped(x, y, colour);
    if (dx >= dy) {
        // The error is kept doubled to stay in integers; above zero, the line has passed the
        // midpoint between two rows.
        s64 err = 2 * dy - dx;
        while (x != x2) {
            // At zero the line runs exactly between two rows and both pixels are drawn, before the
            // step when going right and after it when going left. The line between (0,0) and (2,1)
            // thus covers (0,0), (1,0), (1,1) and (2,1) in either direction.
            if (err == 0 && sx > 0) {
                plotGuiPixelClipped(x + sx, y, colour);
                y += sy;
                err -= 2 * dx;
            }
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            x += sx;
            plotGuiPixelClipped(x, y, colour);
            if (err == 0 && sx < 0) plotGuiPixelClipped(x, y + sy, colour);
            err += 2 * dy;
        }
    } else {
        // The same walk with the axes exchanged, for lines steeper than 45 degrees.
        s64 err = 2 * dx - dy;
        while (y != y2) {
            if (err == 0 && sy > 0) {
                plotGuiPixelClipped(x, y + sy, colour);
                x += sx;
                err -= 2 * dy;
            }
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            y += sy;
            plotGuiPixelClipped(x, y, colour);
            if (err == 0 && sy < 0) plotGuiPixelClipped(x + sx, y, colour);
            err += 2 * dx;
        }
    }
}

void drawGuiRectOutline(int x1, int y1, int x2, int y2, u32 colour) {
    sortCorners(x1, y1, x2, y2);
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0)) return;
    // Edges beyond the overlay are moved to just outside it, here and for x2 and y2 below. They
    // stay invisible, whereas clamping to 0 would draw a false edge, and the lines stay short
    // enough for drawGuiLine to accept.
    if (x1 < 0) x1 = -1;
    if (y1 < 0) y1 = -1;
    if ((x1 >= kGuiWidth && x2 >= kGuiWidth) || (y1 > kGuiHeight - 1 && y2 > kGuiHeight - 1))
        return;
    if (x2 > kGuiWidth) x2 = kGuiWidth;
    if (y2 > kGuiHeight) y2 = kGuiHeight;
    drawGuiLine(x1, y1, x2, y1, true, colour);
    drawGuiLine(x1, y2, x2, y2, true, colour);
    drawGuiLine(x1, y2, x1, y1, true, colour);
    drawGuiLine(x2, y2, x2, y1, true, colour);
}

// Both corners are included. Clipping the loop limits allows the unchecked plotGuiPixel and makes
// a rectangle wholly outside an empty loop.
void fillGuiRect(int x1, int y1, int x2, int y2, u32 colour) {
    sortCorners(x1, y1, x2, y2);
    for (int y = std::max(y1, 0); y <= std::min(y2, kGuiHeight - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, kGuiWidth - 1); ++x)
            plotGuiPixel(x, y, colour);
}

// Draws length bytes without wrapping. Control characters other than newline and tab, and bytes
// above 127, draw nothing and take no width.
void drawLuaGuiString(const char* text, int length, int x, int y, u32 textColour,
                      u32 outlineColour) {
    if ((textColour >> 24) == 0 && (outlineColour >> 24) == 0) return;
    const int x0 = x;
    for (int i = 0; i < length && y < kGuiHeight; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Past the right edge, characters are skipped without advancing x until a newline returns
        // to the left margin.
        if (x > kGuiWidth && c != '\n') continue;
        if (c == '\n') {
            x = x0;
            y += 8;
        } else if (c == '\t') {
            // Moves to the next multiple of 8 characters (32 pixels) from the start of the text.
            // At 12 pixels in, that is 3 characters, so it adds 5 * 4 = 20; exactly on a stop it
            // adds a full 32.
            x += (8 - ((x - x0) / 4) % 8) * 4;
        } else if (c >= 32 && c <= 127) {
            drawGlyph(c, x, y, textColour, outlineColour);
            x += 4;
        }
    }
}

// Bytes from one screen row to the next: 16- and 32-bit rows carry 4 extra bytes, 24-bit rows
// none.
int screenRowStride(int screenWidth) {
    const int bytes = screenBitsPerPixel / 8;
    return screenWidth * bytes + (screenBitsPerPixel == 24 ? 0 : 4);
}

// Rows to skip before the first visible one in the 16- and 32-bit layouts.
int screenTopRows() {
    return screenBitsPerPixel == 24 ? 0 : 1;
}

// Runs the registered function first, so what it draws appears in this same frame, then blends the
// overlay into target. frameWidth only sets the row stride and an upper limit; width and height
// bound the area touched.
void renderLuaGui(u8* target, int frameWidth, int width, int height) {
    if (!luaState) return;
    {
        LuaCallScope scope;
        lua_State* state = luaState;
        const int base = lua_gettop(state);
        lua_getfield(state, LUA_REGISTRYINDEX, kGuiKey);
        if (lua_isfunction(state, -1)) {
            luaHookBudget = 1000;
            if (lua_pcall(state, 0, 0, 0) != 0) {
                // A function that failed is unregistered, otherwise it would fail again at each
                // render. lua_setfield pops the nil, which leaves the error message on top for
                // reportLuaError.
                lua_pushnil(state);
                lua_setfield(state, LUA_REGISTRYINDEX, kGuiKey);
                reportLuaError(state);
            }
        }
        // Restores the stack on success, on failure and when nothing is registered.
        lua_settop(state, base);
    }
    if (!luaGuiDirty || !luaGuiOverlay || !target) return;
    // Each drawing is shown once: with the flag clear, the next prepare starts from an empty
    // overlay.
    luaGuiDirty = 0;
    UnpackFn unpack;
    PackFn pack;
    if (!selectPixelCodec(&unpack, &pack)) return;
    const int stride = screenRowStride(frameWidth);
    const int bytes = screenBitsPerPixel / 8;
    width = std::min(std::min(width, kGuiWidth), frameWidth);
    height = std::min(height, kGuiHeight);
    for (int y = 0; y < height; ++y) {
        const u8* src = luaGuiOverlay + y * kGuiWidth * 4;
        u8* row = target + y * stride;
        for (int x = 0; x < width; ++x, src += 4) {
            const int a = src[3];
            if (a == 0) continue;
            u8* pixel = row + x * bytes;
            if (a == 255) {
                pack(pixel, src[2], src[1], src[0]);
                continue;
            }
            int r0, g0, b0;
            unpack(pixel, &r0, &g0, &b0);
            // Moves each channel from the screen's value towards the overlay's by a / 255, in
            // signed arithmetic so it can go down as well as up. From 100 to 200 with a = 128
            // gives 100 + 12800 / 255 = 150.
            pack(pixel, (r0 + (src[2] - r0) * a / 255) & 0xFF,
                 (g0 + (src[1] - g0) * a / 255) & 0xFF, (b0 + (src[0] - b0) * a / 255) & 0xFF);
        }
    }
}

void compositeLuaGuiOnScreen() {
    if (!luaState || !romLoaded || !screenBuffer) return;
    const bool gb = machineKind != 0;
    const int width = gb ? gbScreenWidth : kGbaScreenWidth;
    // A width of 256 means the border is shown, and the overlay then starts at the corner of the
    // border, not of the game picture.
    const int height = gb ? (gbScreenWidth == 256 ? 224 : 144) : kGbaScreenHeight;
    renderLuaGui(screenBuffer + screenRowStride(width) * screenTopRows(), width, width, height);
}

// ---- GD image strings ----------------------------------------------------------------

int luaGdScreenshot(lua_State* state) {
    // Builds a GD true-colour image: signature, big-endian width and height, the true-colour flag,
    // a transparent colour of -1 for none, then four bytes per pixel. Without a readable picture
    // it returns nothing.
    Picture picture;
    UnpackFn unpack;
    PackFn pack;
    if (!gamePicture(&picture) || !selectPixelCodec(&unpack, &pack)) return 0;
    std::string image;
    image.reserve(11 + size_t(picture.width) * picture.height * 4);
    const u8 header[11] = {0xFF,
                           0xFE,
                           u8(picture.width >> 8),
                           u8(picture.width),
                           u8(picture.height >> 8),
                           u8(picture.height),
                           1,
                           0xFF,
                           0xFF,
                           0xFF,
                           0xFF};
    image.append(reinterpret_cast<const char*>(header), 11);
    for (int y = 0; y < picture.height; ++y) {
        const u8* row = picture.first + y * picture.stride;
        for (int x = 0; x < picture.width; ++x) {
            int r, g, b;
            unpack(row + x * picture.bytesPerPixel, &r, &g, &b);
            // GD stores alpha first, and there 0 means opaque.
            const char pixel[4] = {0, char(r), char(g), char(b)};
            image.append(pixel, 4);
        }
    }
    lua_pushlstring(state, image.data(), image.size());
    return 1;
}

// Takes optional x and y, the image string, an optional source rectangle of four numbers, and an
// optional opacity factor. The header and total length are checked before any pixel is read.
int luaGdOverlay(lua_State* state) {
    s64 x = 0, y = 0;
    int imageIndex = 1;
    if (lua_type(state, 1) == LUA_TNUMBER) {
        x = lua_tointeger(state, 1);
        if (lua_type(state, 2) == LUA_TNUMBER) {
            y = lua_tointeger(state, 2);
            imageIndex = 3;
        } else {
            imageIndex = 2;
        }
    }
    size_t length = 0;
    const u8* data = reinterpret_cast<const u8*>(luaL_checklstring(state, imageIndex, &length));
    // Seven bytes reach the true-colour flag, the last header byte read before the full length
    // check.
    if (length < 7 || data[0] != 0xFF || (data[1] != 0xFE && data[1] != 0xFF))
        return luaL_error(state, "bad image data");
    const bool trueColour = data[1] == 0xFE;
    if ((data[6] != 0) != trueColour) return luaL_error(state, "bad image data");
    const int width = data[2] << 8 | data[3];
    const int height = data[4] << 8 | data[5];
    // A palette image adds a two-byte colour count to the header and 256 palette entries of four
    // bytes after it.
    const u64 headerBytes = trueColour ? 11 : 13 + 1024;
    // Computed in 64 bits: 65535 x 65535 pixels would overflow 32 bits and let a short string
    // pass.
    const u64 needed = headerBytes + u64(width) * u64(height) * (trueColour ? 4 : 1);
    if (length < needed) return luaL_error(state, "bad image data");

    int next = imageIndex + 1;
    s64 sx = 0, sy = 0, sw = width, sh = height;
    // The source rectangle is read only if at least four arguments follow the image; with fewer,
    // the next one is taken as the opacity.
    if (lua_gettop(state) - imageIndex >= 4) {
        sx = luaL_checkinteger(state, next);
        sy = luaL_checkinteger(state, next + 1);
        sw = luaL_checkinteger(state, next + 2);
        sh = luaL_checkinteger(state, next + 3);
        next += 4;
    }
    s64 opacity = luaGuiOpacity;
    if (lua_type(state, next) == LUA_TNUMBER) opacity = s64(opacity * lua_tonumber(state, next));
    if (opacity <= 0) return 0;

    // Converts GD alpha, 0 opaque to 127 transparent, into overlay alpha. At opacity 255, 0 gives
    // 255, 1 gives 252, 64 gives 127 and 127 gives 0. Entries from 128 up stay 0 and so draw
    // nothing.
    u8 alphaTable[256] = {};
    for (int k = 0; k < 128; ++k) {
        const s64 a = (255 - ((2 * k) | (k & 1))) * opacity / 255;
        alphaTable[k] = u8(a < 0 ? 0 : a > 255 ? 255 : a);
    }
    u32 palette[256] = {};
    if (!trueColour) {
        for (int i = 0; i < 256; ++i) {
            const u8* e = data + 13 + i * 4;
            palette[i] = u32(alphaTable[e[3]]) << 24 | u32(e[0]) << 16 | u32(e[1]) << 8 | e[2];
        }
    }

    // A source starting before the image loses its missing part, and the target moves along so the
    // rest keeps its place: sx = -5, sw = 20, x = 10 becomes sx = 0, sw = 15, x = 15. sx must be
    // zeroed last because the other two steps use it.
    if (sx < 0) sw += sx, x -= sx, sx = 0;
    if (sy < 0) sh += sy, y -= sy, sy = 0;
    if (sx + sw >= width) sw = width - sx;
    if (sy + sh >= height) sh = height - sy;
    if (x < 0) {
        sw += x;
        if (sw <= 0) return 0;
        // x is negative here, so this skips the source columns that would land left of the
        // overlay.
        sx -= x;
        x = 0;
    }
    if (y < 0) {
        sh += y;
        if (sh <= 0) return 0;
        sy -= y;
        y = 0;
    }
    if (x + sw >= kGuiWidth) sw = kGuiWidth - x;
    if (y + sh >= kGuiHeight) sh = kGuiHeight - y;
    // From here on the rectangle lies inside both the image and the overlay, which is what the
    // unchecked reads and plotGuiPixel below rely on.
    if (sw <= 0 || sh <= 0) return 0;
    // Prepared only now, so an image that is entirely clipped away does not mark the overlay as
    // drawn.
    if (!prepareLuaGuiOverlay()) return 0;

    const u8* pixels = data + headerBytes;
    for (s64 row = 0; row < sh; ++row) {
        for (s64 column = 0; column < sw; ++column) {
            const u64 index = u64(sy + row) * u64(width) + u64(sx + column);
            u32 colour;
            if (trueColour) {
                const u8* p = pixels + index * 4;
                colour = u32(alphaTable[p[0]]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
            } else {
                colour = palette[pixels[index]];
            }
            plotGuiPixel(int(x + column), int(y + row), colour);
        }
    }
    return 0;
}

// Coordinates count from the corner of the game picture, not of a border. Outside it, or without a
// picture, the result is still three numbers, all 0.
int luaGetPixel(lua_State* state) {
    const lua_Integer x = luaL_checkinteger(state, 1), y = luaL_checkinteger(state, 2);
    int r = 0, g = 0, b = 0;
    Picture picture;
    // The range is tested on the full lua_Integer values, before they take part in the address.
    if (gamePicture(&picture) && x >= 0 && x < picture.width && y >= 0 && y < picture.height) {
        const u8* p = picture.first + y * picture.stride + x * picture.bytesPerPixel;
        if (picture.bytesPerPixel == 2) {
            const u16 v = u16(p[0] | p[1] << 8);
            r = (v >> 8) & 0xF8, g = (v >> 3) & 0xFC, b = (v & 0x1F) << 3;
        } else {
            r = p[2], g = p[1], b = p[0];
        }
    }
    lua_pushinteger(state, r);
    lua_pushinteger(state, g);
    lua_pushinteger(state, b);
    return 3;
}

void openLuaGuiTable(lua_State* state) {
    luaL_register(state, "gui", guiFunctions);
    // Clears the whole stack, including the table luaL_register leaves there, so callers must not
    // keep values on it across this call.
    lua_settop(state, 0);
}
