#include "app/string_table.h"

namespace {

struct StringEntry {
    int id;
    const char* text;
};

// Ids are the ones the machines and dialogs report with; keep them sorted.
constexpr StringEntry kStrings[] = {
    {2, "Cannot load save game for %s"},
    {3, "Save game is not using the BIOS file"},
    {4, "Save game is using the BIOS file"},
    {5, "Unsupported save type %d"},
    {6, "Cannot open file %s"},
    {7, "Bad ZIP file %s"},
    {8, "No image found on ZIP file %s"},
    {9, "Error opening image %s"},
    {10, "Error reading image %s"},
    {11, "Unsupported BIOS function %02x called from %08x. A BIOS file is needed in order to get "
         "correct behaviour."},
    {12, "Invalid BIOS file size"},
    {16, "Error creating file %s"},
    {17, "Failed to read complete save game %s (%d)"},
    {18, "Failed to read RTC from save game %s (continuing)"},
    {19, "Unsupported Zub save game version %d"},
    {20, "Cannot load save game for %s. Playing %s"},
    {23, "Unsupported rom size %02x"},
    {24, "Unsupported ram size %02x"},
    {25, "Unknown cartridge type %02x"},
    {34, "Cannot import snapshot for %s. Current game is %s"},
    {35, "Unsupported snapshot file %s"},
    {36, "Unsupported ARM mode %02x"},
    {41, "Failed to allocate memory for %s"},
    {43, "Unsupported Zub save game version %d"},
};

} // namespace

const char* loadResourceString(int id) {
    for (const StringEntry& e : kStrings)
        if (e.id == id) return e.text;
    return nullptr;
}
