#pragma once
// Where the tool windows remember their place: one 44-byte placement record per window kind
// in section "Viewer" of the preferences file, and the anchor rule that keeps chosen
// controls at the right or bottom edge (or stretched) while a window is resized.

#include <cstddef>
#include <string>

#include "gba/types.h"

// The placement record as stored: eleven little-endian 32-bit fields.
struct WindowPlacement {
    u32 length = 44;
    u32 flags = 0;
    u32 showCmd = 1; // 1 normal, 3 maximized
    s32 minX = 0, minY = 0;
    s32 maxX = -1, maxY = -1;
    s32 left = 0, top = 0, right = 0, bottom = 0;
};
constexpr size_t kPlacementBytes = 44;
constexpr u32 kShowNormal = 1;
constexpr u32 kShowMaximized = 3;

// The names the windows store under (the value names in section "Viewer"). The GBA memory
// viewer shares its name with the Game Boy disassembly window, so one restores where the
// other was.
constexpr const char* kDisassemblePlacement = "DisassembleView";
constexpr const char* kGbDisassemblePlacement = "GBDisassembleView";
constexpr const char* kMemoryViewerPlacement = "GBDisassembleView";
constexpr const char* kGbMemoryViewerPlacement = "GBMemoryView";
constexpr const char* kIoViewerPlacement = "IOView";
constexpr const char* kLogWindowPlacement = "LogView";
constexpr const char* kMapViewPlacement = "MapView";
constexpr const char* kGbMapViewPlacement = "GBMapView";
constexpr const char* kTileViewPlacement = "TileView";
constexpr const char* kGbTileViewPlacement = "GBTileView";
constexpr const char* kOamViewPlacement = "OamView";
constexpr const char* kGbOamViewPlacement = "GBOamView";
constexpr const char* kPaletteViewPlacement = "PaletteView";
constexpr const char* kGbPaletteViewPlacement = "GBPaletteView";

void encodePlacement(const WindowPlacement& placement, u8 (&bytes)[kPlacementBytes]);
// False when the record's length field is not 44 or its rectangle is empty.
bool decodePlacement(const u8 (&bytes)[kPlacementBytes], WindowPlacement& placement);

// The value name of a placement name: the text after its last '/' or '\'. Empty when the
// name is empty or 256 characters or longer.
std::string placementValueName(const std::string& name);
// 0 on success, -1 when the name is unusable or the file could not be written.
int storeWindowPlacement(const std::string& iniPath, const std::string& name,
                         const WindowPlacement& placement);
// 0 on success; -1 when the value is missing, damaged or of another size (the placement is
// then untouched).
int fetchWindowPlacement(const std::string& iniPath, const std::string& name,
                         WindowPlacement& placement);

// One row of an anchor table. Flags: 1 follow the width change, 2 follow the height
// change, 4 widen by the width change, 8 heighten by the height change.
struct AnchorEntry {
    int id;
    int flags;
};
constexpr int kAnchorMoveX = 1;
constexpr int kAnchorMoveY = 2;
constexpr int kAnchorWiden = 4;
constexpr int kAnchorHeighten = 8;

struct AnchorRect {
    int left, top, right, bottom;
    bool operator==(const AnchorRect&) const = default;
};
// A control's rectangle after the client area grew by (dx, dy) since it was measured.
AnchorRect applyAnchor(AnchorRect rect, int flags, int dx, int dy);
