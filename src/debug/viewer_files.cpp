// The palette and picture files of the video memory viewers.

#include "debug/viewer_files.h"

#include <cstdio>
#include <cstring>

#include "gba/screenshot.h"
#include "gba/state_files.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"

namespace {

// The size written into the headers and the limit of the loops must agree, so both RIFF and JASC
// state 256 however many colours were given.
constexpr int kPaletteFileColours = 256;
constexpr int kBmpHeadBytes = 56;
constexpr int kMaxPictureWidth = 1024;

// Low byte first whatever the host's byte order, as RIFF and BMP expect: 0x0300 becomes the bytes
// 00 03. Bits above the lowest sixteen are dropped, which lets putLe32 pass its whole value for
// the lower half.
void putLe16(std::vector<u8>& out, u32 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}
void putLe32(std::vector<u8>& out, u32 v) {
    putLe16(out, v);
    putLe16(out, v >> 16);
}
void putText(std::vector<u8>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// Red, green and blue of colour i of a palette file: black past the given colours.
void channels(const u16* colours, int count, int i, u8& red, u8& green, u8& blue) {
    // Five bits per channel, red lowest. The shift by three turns the full intensity 31 into 248,
    // not 255. The index is tested before the read, so a count of 0 leaves colours unread.
    const u16 c = i < count ? colours[i] : 0;
    red = u8((c & 0x1F) << 3);
    green = u8(((c >> 5) & 0x1F) << 3);
    blue = u8(((c >> 10) & 0x1F) << 3);
}

bool writeReported(const char* path, const std::vector<u8>& bytes) {
    if (writeFileReplacing(path, bytes.data(), bytes.size())) return true;
    showErrorBox(16, "Error creating file %s", path);
    return false;
}

// The encoder's bytes, gathered for the replacing write; a buffer that cannot grow fails
// the encoding.
bool appendPngBytes(void* sink, const u8* data, size_t size) {
    auto* out = static_cast<ByteBuffer*>(sink);
    // out->size is the end of the bytes gathered so far, so the reservation covers the total and
    // not just this chunk: with 100 bytes held and 50 arriving, 150 are asked for.
    if (!out->reserve(out->size + int(size))) return false;
    std::memcpy(out->data + out->size, data, size);
    out->size += int(size);
    return true;
}

// The picture's rows as the encoder takes them: red first (the picture keeps blue first).
void fillPictureRow(const void* source, int y, u8* row) {
    // The pointer is the picture address pngPictureBytes gives the encoder, so this cast must
    // match the type passed there.
    const auto& picture = *static_cast<const ViewerPicture*>(source);
    const u8* from = picture.at(0, y);
    for (int x = 0; x < picture.width; x++) {
        row[3 * x] = from[3 * x + 2];
        row[3 * x + 1] = from[3 * x + 1];
        row[3 * x + 2] = from[3 * x];
    }
}

// Guards the row reads of both encoders, which take width * 3 bytes per row without checking. The
// signs are tested before the conversion to size_t, so a negative size cannot turn into a huge
// one.
bool pictureUsable(const ViewerPicture& picture) {
    return picture.width > 0 && picture.height > 0 && picture.width <= kMaxPictureWidth &&
           picture.pixels.size() >= size_t(picture.width) * size_t(picture.height) * 3;
}

} // namespace

std::vector<u8> paletteFileBytes(PaletteFileKind kind, const u16* colours, int count) {
    std::vector<u8> out;
    u8 red, green, blue;
    switch (kind) {
    case PaletteFileKind::Jasc:
        putText(out, "JASC-PAL\r\n0100\r\n256\r\n");
        for (int i = 0; i < kPaletteFileColours; i++) {
            channels(colours, count, i, red, green, blue);
            // The longest line, "248 248 248" with its line end, is 13 characters plus the
            // terminating zero, so 16 bytes suffice.
            char line[16];
            std::snprintf(line, sizeof line, "%d %d %d\r\n", red, green, blue);
            putText(out, line);
        }
        break;
    case PaletteFileKind::Riff:
        putText(out, "RIFF");
        // A RIFF size counts what follows it: 4 for the form type, 8 for the chunk's tag and size,
        // and the 1028 bytes of the chunk. Those are two 16-bit values and 256 entries of 4 bytes.
        putLe32(out, 1040);
        putText(out, "PAL data");
        putLe32(out, 1028);
        putLe16(out, 0x0300);
        putLe16(out, kPaletteFileColours);
        for (int i = 0; i < kPaletteFileColours; i++) {
            channels(colours, count, i, red, green, blue);
            out.insert(out.end(), {red, green, blue, 0});
        }
        break;
    // No header at all: 256 triples, 768 bytes.
    case PaletteFileKind::Act:
        for (int i = 0; i < kPaletteFileColours; i++) {
            channels(colours, count, i, red, green, blue);
            out.insert(out.end(), {red, green, blue});
        }
        break;
    }
    return out;
}

bool savePaletteFile(PaletteFileKind kind, const char* path, const u16* colours, int count) {
    return writeReported(path, paletteFileBytes(kind, colours, count));
}

bool paletteKindOfFilter(int filterIndex, PaletteFileKind& kind) {
    // On failure kind keeps its old value. The cast below depends on the enumerators being
    // numbered like the dialog's filters.
    if (filterIndex < 1 || filterIndex > 3) return false;
    kind = PaletteFileKind(filterIndex);
    return true;
}

std::vector<u8> bmpPictureBytes(const ViewerPicture& picture) {
    std::vector<u8> out;
    // An empty result is the failure signal that savePictureFile tests for.
    if (!pictureUsable(picture)) return out;
    const u32 dataBytes = 3u * u32(picture.width) * u32(picture.height);
    out.reserve(kBmpHeadBytes + dataBytes);
    putText(out, "BM");
    putLe32(out, dataBytes + kBmpHeadBytes);
    putLe32(out, 0);
    putLe32(out, kBmpHeadBytes);
    putLe32(out, 40);
    putLe32(out, u32(picture.width));
    // A positive height tells readers that the bottom row comes first, which the loop below has to
    // honour.
    putLe32(out, u32(picture.height));
    putLe16(out, 1);
    putLe16(out, 24);
    putLe32(out, 0);
    putLe32(out, dataBytes);
    // 38 bytes are written by now; the resize zeroes the remaining header fields and the two bytes
    // before the pixels.
    out.resize(kBmpHeadBytes, 0);
    const size_t rowBytes = size_t(picture.width) * 3;
    for (int y = picture.height - 1; y >= 0; y--) {
        const u8* row = picture.at(0, y);
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

bool pngPictureBytes(const ViewerPicture& picture, std::vector<u8>& bytes) {
    if (!pictureUsable(picture)) return false;
    ByteBuffer encoded;
    if (!encodeRgbPng({picture.width, picture.height, &picture, fillPictureRow}, appendPngBytes,
                      &encoded))
        return false;
    // Copied out only after the encoder succeeds, so a failure leaves the caller's bytes as they
    // were.
    bytes.assign(encoded.data, encoded.data + encoded.size);
    return true;
}

bool savePictureFile(const char* path, const ViewerPicture& picture, bool bmp) {
    std::vector<u8> bytes;
    if (bmp)
        bytes = bmpPictureBytes(picture);
    else if (!pngPictureBytes(picture, bytes))
        bytes.clear();
    // Both formats report failure as an empty vector here, before the path is touched, so an
    // existing file survives.
    if (bytes.empty()) {
        showErrorBox(16, "Error creating file %s", path);
        return false;
    }
    return writeReported(path, bytes);
}

std::string pictureDefaultName(const char* stem, int captureFormat) {
    return std::string(stem) + (captureFormat == 1 ? ".bmp" : ".png");
}
