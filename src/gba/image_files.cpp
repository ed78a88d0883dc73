// Image files, the BIOS file and IPS patches.

#include "gba/image_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>
#include <strings.h>
#include <vector>

#include <unzip.h>
#include <zlib.h>

#include "gba/machine_setup.h"
#include "gba/state_files.h"
#include "services/shell_services.h"

namespace {

// A gzip trailer or zip entry may claim any size; nothing larger is ever an image.
constexpr s64 kMaxImageBytes = 64 * 1024 * 1024;

// Searches the whole string, so a dot in a folder name counts when the file name has none:
// "roms.v2/game" gives ".v2/game". The result points into name and includes the dot, or is null
// when there is no dot.
const char* lastExtension(const char* name) {
    return std::strrchr(name, '.');
}

// The name must be strictly longer than minLength, so with 4 a bare ".gba" is refused. Null and
// empty names fail here too, which is how an overlong zip entry name drops out of a search.
bool hasExtension(const char* name, size_t minLength, std::initializer_list<const char*> exts) {
    if (!name || std::strlen(name) <= minLength) return false;
    const char* ext = lastExtension(name);
    if (!ext) return false;
    for (const char* e : exts)
        if (strcasecmp(ext, e) == 0) return true;
    return false;
}

// Rounds the request up, so 5,000,000 bytes become 8,388,608, and 0 still gives a valid one-byte
// block. The caller must release it with delete[]. On failure the message has already been shown,
// so callers just return null.
u8* allocateFor(int wanted) {
    const u32 size = nextPowerOfTwo(u32(wanted));
    u8* p = new (std::nothrow) u8[size];
    if (!p) showErrorBox(41, "Failed to allocate memory for %s", "data");
    return p;
}

// The limit is applied while the value is still 64-bit, so the cast to int cannot overflow.
// Negative sizes pass through unchanged; callers must rule them out first.
int clampSize(s64 size) {
    return int(size > kMaxImageBytes ? kMaxImageBytes : size);
}

// Room for an entry name: longer names are no image's.
constexpr size_t kZipNameRoom = 2048;

// The current zip entry's record and its name, always terminated; false for a bad record.
// minizip leaves a name that fills the buffer unterminated, so the name gets one byte less
// than the buffer, and a longer name comes back empty (so it never matches an extension).
bool currentZipEntry(unzFile zip, unz_file_info& info, char (&name)[kZipNameRoom]) {
    if (unzGetCurrentFileInfo(zip, &info, name, kZipNameRoom - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // A name of 2047 characters fills all the room offered, and its terminator goes in the last
    // byte. At 2048 or more the terminator goes to index 0 instead.
    name[info.size_filename < kZipNameRoom ? info.size_filename : 0] = 0;
    return true;
}

} // namespace

// Besides answering, this resets multibootImage on every call, so the flag reflects the last name
// tested. Zip searches stop at the entry they accept, which leaves the flag matching that entry.
bool isGbaImageName(const char* name) {
    multibootImage = 0;
    if (hasExtension(name, 4, {".mb"})) multibootImage = 1;
    return hasExtension(name, 4, {".gba", ".agb", ".bin", ".elf", ".mb"});
}
bool isGbImageName(const char* name) {
    return hasExtension(name, 4, {".gb", ".gbc", ".cgb", ".sgb"});
}
// Unlike isGbaImageName, this leaves multibootImage alone, so loading a BIOS does not disturb the
// flag of the current image.
bool isGbaBiosName(const char* name) {
    return hasExtension(name, 4, {".gba", ".agb", ".bin", ".bios", ".rom"});
}
bool isGzipName(const char* name) {
    return hasExtension(name, 3, {".gz", ".z"});
}
bool isZipName(const char* name) {
    return hasExtension(name, 4, {".zip"});
}
bool isElfName(const char* name) {
    return hasExtension(name, 4, {".elf"});
}

// An exact power comes back unchanged, 5 gives 8, and both 0 and 1 give 1. Above 0x80000000 the
// result stays at 0x80000000 and is therefore smaller than n.
u32 nextPowerOfTwo(u32 n) {
    u32 p = 1;
    // The second condition stops the shift at the top bit. One more shift would make p zero, and
    // the loop would never end.
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p < n ? 0x80000000u : p;
}

// Turns "game.gba.gz" into "game.gba" so that the inner name can be tested. The extension is
// looked for in the copy, after any cut to targetSize, and other names are copied as they are.
void stripGzipExtension(const char* name, char* target, int targetSize) {
    if (targetSize <= 0) return;
    std::snprintf(target, size_t(targetSize), "%s", name);
    if (std::strlen(target) >= 4 && isGzipName(target)) {
        if (char* dot = std::strrchr(target, '.')) *dot = 0;
    }
}

// The name check goes unused: it is the zip loader that has entry names to choose from. The size
// and buffer rules are those of loadImageFile.
u8* loadImageFromGzip(const char* path, ImageNameCheck, u8* buffer, int* size) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        showErrorBox(9, "Error opening image %s", pathWithReason(path, errno).c_str());
        return nullptr;
    }
    // zlib passes data without a gzip header straight through, so an empty file would otherwise
    // load as an image of zero bytes.
    const bool longEnough = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) >= 4;
    std::fclose(f);
    if (!longEnough) {
        // Too short to be a gzip file: not an empty image.
        showErrorBox(10, "Error reading image %s", path);
        return nullptr;
    }
    gzFile gz = gzopen(path, "rb");
    if (!gz) {
        showErrorBox(9, "Error opening image %s", pathWithReason(path, errno).c_str());
        return nullptr;
    }
    // The whole stream, every member of it: the trailer's length counts only the last
    // member, so it cannot size the image.
    std::vector<u8> data;
    bool failed = false;
    // The vector grows by up to 1 MiB, then is cut back to what was really read, so its size is
    // both the running total and the next write position. An image of 2.5 MiB takes reads of 1, 1
    // and 0.5 MiB, then one of 0 that ends the loop.
    while (s64(data.size()) < kMaxImageBytes) {
        const size_t at = data.size();
        const size_t chunk = std::min<size_t>(1 << 20, size_t(kMaxImageBytes) - at);
        data.resize(at + chunk);
        const int got = gzread(gz, data.data() + at, unsigned(chunk));
        data.resize(at + size_t(got > 0 ? got : 0));
        if (got < 0) failed = true;
        if (got <= 0) break;
    }
    gzclose(gz);
    if (failed) {
        showErrorBox(10, "Error reading image %s", path);
        return nullptr;
    }
    const int imageSize = int(data.size());
    const int wanted = *size == 0 ? imageSize : *size;
    const bool allocated = !buffer;
    // Allocation waits until the stream has been read in full, so no error exit above has a buffer
    // to release.
    if (allocated && !(buffer = allocateFor(wanted))) return nullptr;
    const int toCopy = wanted < imageSize ? wanted : imageSize;
    if (toCopy > 0) std::memcpy(buffer, data.data(), size_t(toCopy));
    *size = imageSize;
    return buffer;
}

// Loads the first entry whose name passes accept; later matches are ignored. Each exit after a
// successful open must close the archive.
u8* loadImageFromZip(const char* path, ImageNameCheck accept, u8* buffer, int* size) {
    unzFile zip = unzOpen(path);
    if (!zip) {
        showErrorBox(6, "Cannot open file %s", path);
        return nullptr;
    }
    if (unzGoToFirstFile(zip) != UNZ_OK) {
        showErrorBox(7, "Bad ZIP file %s", path);
        unzClose(zip);
        return nullptr;
    }
    char name[kZipNameRoom];
    unz_file_info info;
    bool found = false;
    for (;;) {
        if (!currentZipEntry(zip, info, name)) {
            showErrorBox(7, "Bad ZIP file %s", path);
            unzClose(zip);
            return nullptr;
        }
        if (accept(name)) {
            found = true;
            break;
        }
        // The end of the list and a failed step both stop the search here, and both lead to the
        // "No image found" message.
        if (unzGoToNextFile(zip) != UNZ_OK) break;
    }
    if (!found) {
        showErrorBox(8, "No image found on ZIP file %s", path);
        unzClose(zip);
        return nullptr;
    }
    const int imageSize = clampSize(s64(info.uncompressed_size));
    const int wanted = *size == 0 ? imageSize : *size;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        showErrorBox(9, "Error opening image %s", name);
        unzClose(zip);
        return nullptr;
    }
    const bool allocated = !buffer;
    if (allocated && !(buffer = allocateFor(wanted))) {
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return nullptr;
    }
    const int toRead = wanted < imageSize ? wanted : imageSize;
    // An empty entry skips the read and succeeds with size 0. Otherwise a read error gives a
    // negative count and a short entry a smaller one, so the single comparison below catches both.
    const int got = toRead > 0 ? unzReadCurrentFile(zip, buffer, unsigned(toRead)) : 0;
    unzCloseCurrentFile(zip);
    unzClose(zip);
    if (got != toRead) {
        showErrorBox(10, "Error reading image %s", name);
        // Only a buffer made here is released. One passed in stays with the caller, though part of
        // it may have been overwritten.
        if (allocated) delete[] buffer;
        return nullptr;
    }
    *size = imageSize;
    return buffer;
}

// The path's extension picks the reader, and anything but zip or gzip is read raw. On entry *size
// is the most bytes to store, or 0 for the whole image; on success it becomes the full image size,
// up to the 64 MiB limit, which may exceed what was stored. With a null buffer one is allocated
// and the caller owns it. On failure the result is null and *size is unchanged.
u8* loadImageFile(const char* path, ImageNameCheck accept, u8* buffer, int* size) {
    if (isZipName(path)) return loadImageFromZip(path, accept, buffer, size);
    if (isGzipName(path)) return loadImageFromGzip(path, accept, buffer, size);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        showErrorBox(9, "Error opening image %s", pathWithReason(path, errno).c_str());
        return nullptr;
    }
    std::fseek(f, 0, SEEK_END);
    const long fileSize = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // ftell reports failure as -1, which is turned into 0 so that no negative size reaches the
    // allocation or the read.
    const int imageSize = clampSize(fileSize < 0 ? 0 : fileSize);
    const int wanted = *size == 0 ? imageSize : *size;
    const bool allocated = !buffer;
    if (allocated && !(buffer = allocateFor(wanted))) {
        std::fclose(f);
        return nullptr;
    }
    const int toRead = wanted < imageSize ? wanted : imageSize;
    const size_t got = toRead > 0 ? std::fread(buffer, 1, size_t(toRead), f) : 0;
    std::fclose(f);
    if (got != size_t(toRead)) {
        showErrorBox(10, "Error reading image %s", path);
        if (allocated) delete[] buffer;
        return nullptr;
    }
    *size = imageSize;
    return buffer;
}

// Returns 0 for a GBA image, 1 for a GB image and -1 for neither, judging by names alone. In a zip
// the first entry of either kind decides. Only zip problems show a message; an unknown plain name
// returns -1 silently. The tests also set multibootImage.
int detectImageKind(const char* path) {
    if (isZipName(path)) {
        unzFile zip = unzOpen(path);
        if (!zip) {
            showErrorBox(6, "Cannot open file %s", path);
            return -1;
        }
        int kind = -1;
        if (unzGoToFirstFile(zip) != UNZ_OK) {
            showErrorBox(7, "Bad ZIP file %s", path);
            unzClose(zip);
            return -1;
        }
        char name[kZipNameRoom];
        for (;;) {
            unz_file_info info;
            if (!currentZipEntry(zip, info, name)) {
                showErrorBox(7, "Bad ZIP file %s", path);
                unzClose(zip);
                return -1;
            }
            if (isGbaImageName(name)) {
                kind = 0;
                break;
            }
            if (isGbImageName(name)) {
                kind = 1;
                break;
            }
            if (unzGoToNextFile(zip) != UNZ_OK) break;
        }
        unzClose(zip);
        if (kind < 0) showErrorBox(8, "No image found on ZIP file %s", path);
        return kind;
    }
    char name[4096];
    // "game.gb.gz" is tested as "game.gb" and gives 1, while "game.gz" becomes "game" and gives
    // -1.
    stripGzipExtension(path, name, sizeof name);
    if (isGbaImageName(name)) return 0;
    if (isGbImageName(name)) return 1;
    return -1;
}

// The buffer must have room for 0x4000 bytes. It may already be overwritten when the result is
// false.
bool loadBiosFile(u8* buffer, const char* path) {
    if (!buffer || !path || !*path) return false;
    // This caps the bytes stored, then comes back as the file's real size. A file of 0x8000 bytes
    // stores only 0x4000, returns 0x8000 and is refused.
    int size = 0x4000;
    // A file that cannot be read has said why already; only a wrong size is told here.
    if (!loadImageFile(path, isGbaBiosName, buffer, &size)) return false;
    if (size == 0x4000) return true;
    showErrorBox(12, "Invalid BIOS file size");
    return false;
}

// Runs the real load into a scratch buffer, so a bad file shows the same messages as loading it
// would.
bool checkBiosFile(const char* path) {
    if (!path || !*path) return false;
    u8* buffer = new (std::nothrow) u8[0x4000];
    if (!buffer) return false;
    const bool ok = loadBiosFile(buffer, path);
    delete[] buffer;
    return ok;
}

// Big-endian: bytes 01 02 03 give 0x010203. Three bytes cannot reach the sign bit, so -1 can only
// mean that the file ended.
int readIpsOffset(std::FILE* file) {
    u8 b[3];
    if (std::fread(b, 1, 3, file) != 3) return -1;
    return b[0] << 16 | b[1] << 8 | b[2];
}

int readIpsLength(std::FILE* file) {
    u8 b[2];
    if (std::fread(b, 1, 2, file) != 2) return -1;
    return b[0] << 8 | b[1];
}

// The buffer must come from new[], because growing replaces and deletes it; other pointers to the
// old image are then invalid. Nothing is reported: without a readable patch the image stays as it
// was, and a patch that breaks off keeps the records already applied.
void applyIpsPatch(const char* patchPath, u8** buffer, int* size) {
    std::FILE* f = std::fopen(patchPath, "rb");
    if (!f) return;
    char magic[5];
    if (std::fread(magic, 1, 5, f) != 5 || std::memcmp(magic, "PATCH", 5) != 0) {
        std::fclose(f);
        return;
    }
    // IPS offsets are 24-bit: a patched image never needs more than this.
    constexpr s64 kMaxPatchedSize = 0x1000000 + 0x10000;
    for (;;) {
        const int offset = readIpsOffset(f);
        // The value is the ASCII text "EOF", which ends an IPS patch where the next offset would
        // stand.
        if (offset < 0 || offset == 0x454F46) break;
        int length = readIpsLength(f);
        if (length < 0) break;
        int fill = -1;
        // Length zero marks a run: a two-byte count and one fill byte follow. After 00 00, the
        // bytes 00 10 FF write sixteen bytes of FF. For ordinary records fill stays -1, which
        // selects the copy from the file below.
        if (length == 0) {
            length = readIpsLength(f);
            fill = std::fgetc(f);
            if (length < 0 || fill == EOF) break;
        }
        const s64 end = s64(offset) + length;
        if (end >= *size) {
            // Grow by doubling until the record fits, within what IPS can address.
            s64 newSize = *size > 0 ? *size : 1;
            while (newSize <= end)
                newSize *= 2;
            // The furthest a record can end is 0xFFFFFF + 0xFFFF = 0x100FFFE, so the capped size
            // still holds it. An image of 0xC00000 bytes would double to 0x1800000 and is cut to
            // 0x1010000.
            if (newSize > kMaxPatchedSize) newSize = kMaxPatchedSize;
            if (end > newSize) break;
            u8* grown = new (std::nothrow) u8[size_t(newSize)];
            if (!grown) break;
            if (*size > 0) std::memcpy(grown, *buffer, size_t(*size));
            // A record may start beyond the old end, so the gap before it must read as zeros.
            std::memset(grown + *size, 0, size_t(newSize - *size));
            delete[] * buffer;
            *buffer = grown;
            *size = int(newSize);
        }
        if (fill >= 0) {
            std::memset(*buffer + offset, fill, size_t(length));
        } else if (std::fread(*buffer + offset, 1, size_t(length), f) != size_t(length)) {
            // The patch ended inside a record; the bytes that did arrive stay in the image.
            break;
        }
    }
    std::fclose(f);
}
