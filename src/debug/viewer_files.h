#pragma once

// The files the video memory viewers write: palettes (RIFF, JASC text, raw colour table)
// and pictures (PNG, BMP). Each is built whole in memory and then replaces the file only
// once completely written, so a failed save leaves an older file as it was.

#include <string>
#include <vector>

#include "debug/video_viewers.h"
#include "gba/types.h"

// The save dialog's filters in order (1-based in the dialog): 1 RIFF, 2 JASC, 3 ACT, 4 all
// files (nothing is written).
enum class PaletteFileKind { Riff = 1, Jasc = 2, Act = 3 };

// A palette file always holds 256 colours: the given ones first, then black.
std::vector<u8> paletteFileBytes(PaletteFileKind kind, const u16* colours, int count);
// Writes the palette file; a file that cannot be created or written is reported
// ("Error creating file %s") and false returned.
bool savePaletteFile(PaletteFileKind kind, const char* path, const u16* colours, int count);
// The kind the dialog's filter (1-based) stands for; false for "All Files" or an unknown one.
bool paletteKindOfFilter(int filterIndex, PaletteFileKind& kind);

// A BMP of the picture: the 56-byte head (54 bytes of headers and two zero bytes), then the
// rows from the bottom up in blue, green, red with no row padding.
std::vector<u8> bmpPictureBytes(const ViewerPicture& picture);
// A PNG of the picture (8-bit RGB); false when libpng fails.
bool pngPictureBytes(const ViewerPicture& picture, std::vector<u8>& bytes);
// Writes the picture as BMP or PNG, reporting a file that cannot be created or written.
bool savePictureFile(const char* path, const ViewerPicture& picture, bool bmp);
// The save dialog's filter (1-based, "PNG Image", "BMP Image", "All Files"): BMP for 2,
// PNG for any other.
inline bool pictureFilterIsBmp(int filterIndex) {
    return filterIndex == 2;
}
// The default name of a saved picture by "captureFormat" (0 PNG, 1 BMP): stem + extension.
std::string pictureDefaultName(const char* stem, int captureFormat);
