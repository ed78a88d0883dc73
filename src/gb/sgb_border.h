#pragma once

// Super Game Boy attributes, border and memories.

#include "gba/machine_ops.h"
#include "gba/types.h"

// The Super Game Boy's attribute map and files, the picture border around the game
// picture, and the Super Game Boy block of save states.

constexpr int kSgbAttrColumns = 20;
constexpr int kSgbAttrRows = 18;
constexpr int kSgbAttrCells = kSgbAttrColumns * kSgbAttrRows;
constexpr int kSgbAttrFiles = 45;
constexpr int kSgbBorderTilesBytes = 8192;
constexpr int kSgbBorderMapBytes = 2048;
constexpr int kSgbBorderWidth = 256;
constexpr int kSgbBorderHeight = 224;
constexpr int kSgbGameX = 48;
constexpr int kSgbGameY = 40;

// Palette number 0-3 of each 8 x 8 cell of the game picture, row-major.
extern u8 sgbAttributeMap[kSgbAttrCells];
extern u8 sgbAttributeFiles[kSgbAttrFiles * kSgbAttrCells];
// 256 tiles of 32 bytes, 4 bit planes; and 32 x 32 map entries (tile, attribute).
extern u8* sgbBorderTiles;
extern u8* sgbBorderMap;
// Bit 0 lower tiles, bit 1 upper tiles, bit 2 map and palettes received.
extern int sgbBorderTransferFlags;
// The "borderAutomatic" setting: a received border turns the border on.
extern int borderAutomatic;

void sgbApplyAttrBlocks();
void sgbApplyAttrLines();
void sgbApplyAttrDivide();
void sgbApplyAttrCharacters();
void sgbReceiveAttributeFiles();
void sgbLoadAttributeFile(int n);
void sgbFillAttrRow(int row, int palette);
void sgbFillAttrColumn(int column, int palette);

void sgbReceiveCharacters();
void sgbReceiveBorder();

// Paints the whole border when gbBorderShown is set.
void sgbPaintBorder();
// One 8 x 8 tile at pixel (x, y) of the 256 x 224 picture.
void sgbPaintBorderTile(int x, int y, int tile, int attribute);
// Fills the 160 x 144 game area with one 15-bit colour.
void sgbFillGameArea(u16 colour);

void sgbWriteState(StateStream stream);
void sgbReadState(StateStream stream, int version);
void sgbResetState();
void sgbAllocate();
void sgbRelease();
