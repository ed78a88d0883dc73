/*
 * Converts a window's placement to a fixed byte record and back, and keeps that record in the
 * preferences file under a key taken from the window's name. Storing encodes and then writes;
 * fetching reads and then decodes, so both directions must agree on the field order. The anchor
 * function is separate and works on plain rectangles.
 */
#include "app/tool_window_placement.h"

#include "app/ProfileFile.h"

namespace {

constexpr const char* kViewerSection = "Viewer";
constexpr size_t kMaxPlacementName = 256;

// Shifting puts the lowest byte first whatever the host's byte order: 44 is stored as 2C 00 00 00.
void putWord(u8* out, u32 value) {
    for (int i = 0; i < 4; i++)
        out[i] = u8(value >> (8 * i));
}

u32 getWord(const u8* in) {
    return u32(in[0]) | u32(in[1]) << 8 | u32(in[2]) << 16 | u32(in[3]) << 24;
}

} // namespace

void encodePlacement(const WindowPlacement& p, u8 (&bytes)[kPlacementBytes]) {
    // This order is the file format and must match the offsets in decodePlacement. Negative
    // coordinates keep their bit pattern: -1 is stored as FF FF FF FF and read back as -1.
    const u32 fields[11] = {p.length,    p.flags,      p.showCmd,    u32(p.minX),
                            u32(p.minY), u32(p.maxX),  u32(p.maxY),  u32(p.left),
                            u32(p.top),  u32(p.right), u32(p.bottom)};
    for (int i = 0; i < 11; i++)
        putWord(bytes + 4 * i, fields[i]);
}

bool decodePlacement(const u8 (&bytes)[kPlacementBytes], WindowPlacement& p) {
    // Decoded into a local first, so a rejected record leaves the caller's placement as it was.
    WindowPlacement q;
    q.length = getWord(bytes);
    q.flags = getWord(bytes + 4);
    q.showCmd = getWord(bytes + 8);
    q.minX = s32(getWord(bytes + 12));
    q.minY = s32(getWord(bytes + 16));
    q.maxX = s32(getWord(bytes + 20));
    q.maxY = s32(getWord(bytes + 24));
    q.left = s32(getWord(bytes + 28));
    q.top = s32(getWord(bytes + 32));
    q.right = s32(getWord(bytes + 36));
    q.bottom = s32(getWord(bytes + 40));
    if (q.length != kPlacementBytes || q.right <= q.left || q.bottom <= q.top) return false;
    p = q;
    return true;
}

std::string placementValueName(const std::string& name) {
    if (name.empty() || name.size() >= kMaxPlacementName) return {};
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

int storeWindowPlacement(const std::string& iniPath, const std::string& name,
                         const WindowPlacement& placement) {
    const std::string key = placementValueName(name);
    if (key.empty()) return -1;
    u8 bytes[kPlacementBytes];
    encodePlacement(placement, bytes);
    return ProfileFile(iniPath).writeStruct(kViewerSection, key, bytes, sizeof bytes) ? 0 : -1;
}

int fetchWindowPlacement(const std::string& iniPath, const std::string& name,
                         WindowPlacement& placement) {
    const std::string key = placementValueName(name);
    if (key.empty()) return -1;
    u8 bytes[kPlacementBytes];
    if (!ProfileFile(iniPath).getStruct(kViewerSection, key, bytes, sizeof bytes)) return -1;
    return decodePlacement(bytes, placement) ? 0 : -1;
}

// Flags combine. With dx = 10, a control spanning 5 to 25 moves to 15 to 35 under kAnchorMoveX,
// but spans 5 to 35 under kAnchorWiden.
AnchorRect applyAnchor(AnchorRect r, int flags, int dx, int dy) {
    if (flags & kAnchorMoveX) {
        r.left += dx;
        r.right += dx;
    }
    if (flags & kAnchorMoveY) {
        r.top += dy;
        r.bottom += dy;
    }
    if (flags & kAnchorWiden) r.right += dx;
    if (flags & kAnchorHeighten) r.bottom += dy;
    return r;
}
