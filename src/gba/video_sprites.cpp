// GBA video sprites and the OBJ window.

#include "gba/video_sprites.h"

#include <bit>
#include <cstring>

#include "gba/io_registers.h"
#include "gba/memory_bus.h"

u32 objLineBuffer[240] = {}; // not saved: rebuilt for every rendered line
bool objLineDrawn = true;    // not saved: follows objLineBuffer

bool objWindowSpritesOnLine = true; // not saved: follows the line's sprites

namespace {
bool objWindowLineDrawn = true; // not saved: false while objWindowLineBuffer is all clear
} // namespace
u32 objWindowLineBuffer[240] = {}; // not saved: rebuilt for every rendered line
int spriteBudgetLeft[128] = {};    // not saved: rebuilt for every rendered line

namespace {

constexpr u32 kObjTileBase = 0x10000;
constexpr u32 kObjTileMask = 0x7FFF;
constexpr u32 kPriorityMask = 0x06000000;

// Width and height by shape (rows) and size (columns).
constexpr int kSpriteWidth[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
constexpr int kSpriteHeight[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};

// One sprite's attributes, decoded once per line.
struct Sprite {
    u32 attr0;
    u32 attr1;
    u32 attr2;
    int width;
    int height;
    int x;
    int y;
    u32 mode;
};

Sprite decodeSprite(int s) {
    const u8* entry = oamBuffer + s * 8;
    Sprite sp;
    sp.attr0 = readLe16(entry);
    sp.attr1 = readLe16(entry + 2);
    sp.attr2 = readLe16(entry + 4);
    sp.mode = (sp.attr0 >> 10) & 3;
    u32 shape = sp.attr0 >> 14;
    u32 size = sp.attr1 >> 14;
    if (shape == 3) shape = size = 0;
    sp.width = kSpriteWidth[shape][size];
    sp.height = kSpriteHeight[shape][size];
    sp.y = int(sp.attr0 & 0xFF);
    sp.x = int(sp.attr1 & 0x1FF);
    return sp;
}

// Tile addressing shared by both sprite forms.
struct TexelSource {
    u32 tile;   // in 32-byte units
    u32 stride; // tile rows, in 32-byte units
    bool colors256;
    u32 palette; // first colour of the sprite's 16-colour palette, or 0

    // Texel index at (tx, ty) inside the sprite.
    u32 index(u32 tx, u32 ty) const {
        const u32 rowBase = tile * 32 + (ty >> 3) * stride * 32;
        if (colors256)
            return vramBuffer[kObjTileBase + ((rowBase + (tx >> 3) * 64 + (ty & 7) * 8 + (tx & 7)) &
                                              kObjTileMask)];
        const u8 pair =
            vramBuffer[kObjTileBase +
                       ((rowBase + (tx >> 3) * 32 + (ty & 7) * 4 + (tx & 7) / 2) & kObjTileMask)];
        return (tx & 1) ? pair >> 4 : pair & 0xF;
    }
    u32 color(u32 index) const { return readLe16(pramBuffer + 0x200 + (palette + index) * 2); }
};

TexelSource texelSource(const Sprite& sp) {
    TexelSource t;
    t.colors256 = sp.attr0 & 0x2000;
    t.tile = sp.attr2 & 0x3FF;
    if (DISPCNT & 0x40)
        t.stride = u32(sp.width) / (t.colors256 ? 4 : 8);
    else {
        t.stride = 32;
        if (t.colors256) t.tile &= ~1u;
    }
    t.palette = t.colors256 ? 0 : (sp.attr2 >> 12) * 16;
    return t;
}

inline bool bitmapModeSkipsTile(const Sprite& sp) {
    return (DISPCNT & 7) >= 3 && (sp.attr2 & 0x3FF) < 512;
}

// Mosaic state of a sprite line pass: shared by every mosaic sprite of the line.
struct SpriteMosaic {
    int counter;
    int width;
};

// Writes one texel of a sprite with flags f; returns whether the pixel was changed.
inline bool writeTexel(int x, u32 index, u32 color, u32 f) {
    u32& px = objLineBuffer[x];
    if (index) {
        if (f < (px & 0xFF000000)) {
            px = color | f;
            return true;
        }
        return false;
    }
    // A transparent texel still lends its smaller priority to what lies below it.
    if ((f & kPriorityMask) < (px & kPriorityMask)) {
        px = (px & ~kPriorityMask) | f;
        return true;
    }
    return false;
}

inline void mosaicStep(SpriteMosaic& m, int x, bool wrote, u32 f) {
    if (wrote && m.counter != 0 && x > 0)
        objLineBuffer[x] = (objLineBuffer[x - 1] & ~kPriorityMask) | f;
    if (++m.counter >= m.width) m.counter = 0;
}

// The walk of a rotation/scaling sprite. Window: mark objWindowLineBuffer instead of
// drawing colour, with no mosaic. Returns the budget left.
template <bool Window> int walkAffineSprite(const Sprite& sp, int budget, SpriteMosaic& mosaic) {
    const bool doubled = sp.attr0 & 0x200;
    const int fw = doubled ? sp.width * 2 : sp.width;
    const int fh = doubled ? sp.height * 2 : sp.height;
    int y = sp.y;
    if (y + fh > 256) y -= 256;
    int dy = int(VCOUNT) - y;
    if (dy < 0 || dy >= fh) return budget;
    int x = sp.x;
    const int wrap = x + fw > 512 ? 512 - x : 0;
    if (x >= 240 && wrap == 0) return budget;
    budget -= 8;
    const u8* group = oamBuffer + ((sp.attr1 >> 9) & 0x1F) * 32;
    const int pa = s16(readLe16(group + 6));
    const int pb = s16(readLe16(group + 14));
    const int pc = s16(readLe16(group + 22));
    const int pd = s16(readLe16(group + 30));
    const bool mosaicOn = !Window && (sp.attr0 & 0x1000);
    const int mosaicHeight = (MOSAIC >> 12) + 1;
    if (mosaicOn) dy -= dy % mosaicHeight;
    dy -= fh / 2;
    // Texture position with 8 fraction bits, from the sprite's centre.
    int texX = dy * pb - (fw / 2) * pa + sp.width * 128;
    int texY = dy * pd - (fw / 2) * pc + sp.height * 128;
    if (bitmapModeSkipsTile(sp)) return budget;
    if constexpr (!Window) objLineDrawn = true;
    const TexelSource src = texelSource(sp);
    const u32 f = ((sp.attr2 >> 10) & 3) << 25 | sp.mode << 16;
    for (int k = 0; k < fw; k++) {
        if (k >= wrap) budget -= 2;
        if (budget < 0) break;
        const int tx = texX >> 8;
        const int ty = texY >> 8;
        if (u32(tx) < u32(sp.width) && u32(ty) < u32(sp.height) && x < 240) {
            const u32 index = src.index(u32(tx), u32(ty));
            if constexpr (Window) {
                if (index) objWindowLineBuffer[x] = 1;
            } else {
                const bool wrote = writeTexel(x, index, src.color(index), f);
                if (mosaicOn) mosaicStep(mosaic, x, wrote, f);
            }
        }
        texX += pa;
        texY += pc;
        x = (x + 1) & 511;
    }
    return budget;
}

template <bool Window> int walkRegularSprite(const Sprite& sp, int budget, SpriteMosaic& mosaic) {
    int y = sp.y;
    if (y + sp.height > 256) y -= 256;
    int dy = int(VCOUNT) - y;
    if (dy < 0 || dy >= sp.height) return budget;
    int x = sp.x;
    const int wrap = x + sp.width > 512 ? 512 - x : 0;
    if (x >= 240 && wrap == 0) return budget;
    budget += 2; // a drawn regular sprite costs its pixels only
    if (sp.attr1 & 0x2000) dy = sp.height - 1 - dy;
    const bool mosaicOn = !Window && (sp.attr0 & 0x1000);
    if (mosaicOn) dy -= dy % ((MOSAIC >> 12) + 1);
    if (bitmapModeSkipsTile(sp)) return budget;
    if constexpr (!Window) objLineDrawn = true;
    const TexelSource src = texelSource(sp);
    const u32 f = ((sp.attr2 >> 10) & 3) << 25 | sp.mode << 16;
    const bool hflip = sp.attr1 & 0x1000;
    for (int i = 0; i < sp.width; i++) {
        if (i >= wrap) budget -= 1;
        if (budget < 0) break;
        if (x < 240) {
            const u32 tx = u32(hflip ? sp.width - 1 - i : i);
            const u32 index = src.index(tx, u32(dy));
            if constexpr (Window) {
                if (index) objWindowLineBuffer[x] = 1;
            } else {
                const bool wrote = writeTexel(x, index, src.color(index), f);
                if (mosaicOn) mosaicStep(mosaic, x, wrote, f);
            }
        } else if (mosaicOn && !src.colors256) {
            // 16-colour sprites count their off-screen pixels too.
            if (++mosaic.counter >= mosaic.width) mosaic.counter = 0;
        }
        x = (x + 1) & 511;
    }
    return budget;
}

// An OBJ-window sprite in the colour pass is only charged: its whole clipped width.
int chargeObjWindowSprite(const Sprite& sp, int budget) {
    int w = sp.width;
    int h = sp.height;
    if ((sp.attr0 & 0x300) == 0x300) {
        w *= 2;
        h *= 2;
    }
    int y = sp.y;
    int x = sp.x;
    if (y + h > 256) y -= 256;
    if (x + w > 512) x -= 512;
    if (x < 0) {
        w += x;
        x = 0;
    } else if (x + w > 240) {
        w = 240 - x;
    }
    const int line = VCOUNT;
    if (y <= line && line < y + h && x < 240) budget += 2 - ((sp.attr0 & 0x100) ? 10 + 2 * w : w);
    return budget;
}

// The sprites of each line, kept from a copy of the attributes they were found in: any
// change to the attribute memory (a write, a DMA, a loaded state) shows as a difference
// from the copy and rebuilds them, so nothing has to report its writes.
u8 oamCopy[0x400] = {}; // not saved: compared with OAM before every line
} // namespace
bool oamCopyValid = false; // not saved: false until the first line takes a copy
u32 oamCopyGeneration = 1; // not saved: counts the copies taken, 0 meaning none
namespace {
int spriteTop[128] = {};     // not saved: first line of each sprite, from oamCopy
int spriteHeight[128] = {};  // not saved: lines of each sprite, 0 if it draws nothing
int firstWindowSprite = 128; // not saved: smallest sprite in OBJ-window mode
constexpr int kTabledLines = 160;
u64 lineSpriteBits[kTabledLines][2] = {}; // not saved: bit s: sprite s may change the line
bool lineSpriteBitsValid = false;         // not saved: lineSpriteBits follows spriteTop
u8 lineSprites[128] = {};                 // not saved: the sprites of the line being drawn
int lineSpriteCount = 0;                  // not saved: entries of lineSprites

// The line range of every sprite, with the height doubled where the walks and the
// OBJ-window charge double it. A disabled sprite outside OBJ-window mode changes neither
// a line nor the budget, so it covers no line.
void findSpriteRanges() {
    firstWindowSprite = 128;
    for (int s = 127; s >= 0; s--) {
        const u8* entry = oamCopy + s * 8;
        const u32 attr0 = readLe16(entry);
        const u32 mode = (attr0 >> 10) & 3;
        if (mode == 2) firstWindowSprite = s;
        u32 shape = attr0 >> 14;
        u32 size = entry[3] >> 6;
        if (shape == 3) shape = size = 0;
        int height = kSpriteHeight[shape][size];
        if ((attr0 & 0x300) == 0x300) height *= 2;
        if ((attr0 & 0x300) == 0x200 && mode != 2) height = 0;
        int y = int(attr0 & 0xFF);
        if (y + height > 256) y -= 256;
        spriteTop[s] = y;
        spriteHeight[s] = height;
    }
}

void buildLineSpriteBits() {
    std::memset(lineSpriteBits, 0, sizeof lineSpriteBits);
    for (int s = 0; s < 128; s++) {
        const int top = spriteTop[s] < 0 ? 0 : spriteTop[s];
        const int end = spriteTop[s] + spriteHeight[s];
        const int bottom = end < kTabledLines ? end : kTabledLines;
        const u64 bit = u64(1) << (s & 63);
        for (int line = top; line < bottom; line++)
            lineSpriteBits[line][s >> 6] |= bit;
    }
    lineSpriteBitsValid = true;
}

// Fills lineSprites with the sprites of the line VCOUNT in index order. The line on which
// the copy changes is searched sprite by sprite: while the attributes change on every
// line, building the table would cost more than it saves. Without compare the copy is
// taken as current: for callers that know no write reached the memory since the last call.
[[gnu::noinline]] void searchLineSprites(bool compare) {
    const int line = VCOUNT;
    bool changed = false;
    if (!oamCopyValid || (compare && std::memcmp(oamCopy, oamBuffer, sizeof oamCopy) != 0)) {
        std::memcpy(oamCopy, oamBuffer, sizeof oamCopy);
        oamCopyValid = true;
        oamCopyGeneration++;
        findSpriteRanges();
        lineSpriteBitsValid = false;
        changed = true;
    }
    lineSpriteCount = 0;
    if (changed || line >= kTabledLines) {
        for (int s = 0; s < 128; s++)
            if (u32(line - spriteTop[s]) < u32(spriteHeight[s]))
                lineSprites[lineSpriteCount++] = u8(s);
        return;
    }
    if (!lineSpriteBitsValid) buildLineSpriteBits();
    for (int half = 0; half < 2; half++)
        for (u64 bits = lineSpriteBits[line][half]; bits; bits &= bits - 1)
            lineSprites[lineSpriteCount++] = u8(half * 64 + std::countr_zero(bits));
}

// The same, answered from the built table where the copy is taken as current: most lines,
// and without the registers the search saves.
void findLineSprites(bool compare = true) {
    const int line = VCOUNT;
    if (compare || !oamCopyValid || !lineSpriteBitsValid || line >= kTabledLines) {
        searchLineSprites(compare);
        return;
    }
    int n = 0;
    for (int half = 0; half < 2; half++)
        for (u64 bits = lineSpriteBits[line][half]; bits; bits &= bits - 1)
            lineSprites[n++] = u8(half * 64 + std::countr_zero(bits));
    lineSpriteCount = n;
}

} // namespace

void gbaDrawSprites() {
    if (objLineDrawn)
        for (u32& px : objLineBuffer)
            px = kTransparentPixel;
    objLineDrawn = false;
    objWindowSpritesOnLine = false;
    lineSpriteCount = 0;
    if (!(activeLayers & 0x1000)) return;
    findLineSprites();
    // Every sprite costs 2 of the budget, those on the line their pixels too; the budget
    // left before each one is kept for the OBJ-window pass.
    int budget = (DISPCNT & 0x20) ? kSpriteBudgetHBlankFree : kSpriteBudget;
    SpriteMosaic mosaic{0, ((MOSAIC >> 8) & 0xF) + 1};
    int next = 0;
    for (int k = 0; k < lineSpriteCount; k++) {
        const int s = lineSprites[k];
        for (; next < s; next++, budget -= 2)
            spriteBudgetLeft[next] = budget;
        spriteBudgetLeft[s] = budget;
        budget -= 2;
        next = s + 1;
        if (budget <= 0) break;
        Sprite sp = decodeSprite(s);
        if (sp.mode == 3) sp.mode = 0;
        if (sp.mode == 2) {
            if (activeLayers & 0x8000) budget = chargeObjWindowSprite(sp, budget);
            continue;
        }
        if (sp.attr0 & 0x100)
            budget = walkAffineSprite<false>(sp, budget, mosaic);
        else if (!(sp.attr0 & 0x200))
            budget = walkRegularSprite<false>(sp, budget, mosaic);
    }
    for (; next < 128; next++, budget -= 2)
        spriteBudgetLeft[next] = budget;
    // The OBJ-window pass draws the OBJ-window sprites with budget left; the budget only
    // falls, so the first of them tells.
    objWindowSpritesOnLine = firstWindowSprite < 128 && spriteBudgetLeft[firstWindowSprite] > 0;
}

int gbaLineSpriteSignature(u16* out, bool oamWritten) {
    int n = 0;
    out[n++] = u16(activeLayers & 0x1000);
    if (!(activeLayers & 0x1000)) {
        // A write the copy did not see is compared for at the next call that finds sprites.
        if (oamWritten) oamCopyValid = false;
        return n;
    }
    findLineSprites(oamWritten);
    out[n++] = u16(firstWindowSprite);
    out[n++] = u16(lineSpriteCount);
    for (int k = 0; k < lineSpriteCount; k++) {
        const int s = lineSprites[k];
        const u8* entry = oamBuffer + s * 8;
        out[n++] = u16(s);
        // The three attributes as stored: the words are only compared.
        std::memcpy(out + n, entry, 6);
        n += 3;
        if (entry[1] & 0x01) {
            const u8* group = oamBuffer + ((readLe16(entry + 2) >> 9) & 0x1F) * 32;
            out[n++] = readLe16(group + 6);
            out[n++] = readLe16(group + 14);
            out[n++] = readLe16(group + 22);
            out[n++] = readLe16(group + 30);
        }
    }
    return n;
}

bool gbaLineHasSemiTransparentSprite() {
    if (!(activeLayers & 0x1000)) return false;
    // The sprites gbaDrawSprites will walk, whatever the memory's marks said.
    findLineSprites();
    for (int k = 0; k < lineSpriteCount; k++)
        if (((readLe16(oamBuffer + lineSprites[k] * 8) >> 10) & 3) == 1) return true;
    return false;
}

void gbaDrawObjWindow() {
    if (objWindowLineDrawn)
        for (u32& px : objWindowLineBuffer)
            px = kTransparentPixel;
    objWindowLineDrawn = false;
    if ((activeLayers & 0x9000) != 0x9000 || !objWindowSpritesOnLine) return;
    objWindowLineDrawn = true;
    SpriteMosaic unused{0, 1};
    for (int k = 0; k < lineSpriteCount; k++) {
        const int s = lineSprites[k];
        const int budget = spriteBudgetLeft[s];
        if (budget <= 0) continue;
        const Sprite sp = decodeSprite(s);
        if (sp.mode != 2) continue;
        if (sp.attr0 & 0x100)
            walkAffineSprite<true>(sp, budget, unused);
        else if (!(sp.attr0 & 0x200))
            walkRegularSprite<true>(sp, budget, unused);
    }
}
