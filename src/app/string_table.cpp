/*
 * Maps numeric string ids to the program's own English texts through one constant table and a
 * single lookup function. A lookup scans the table from the top and hands back a pointer to the
 * stored text, or null when no row carries the id. Nothing is expanded, translated or converted on
 * the way: printf conversions, menu ampersands and the underscores of dialog filters come out just
 * as they stand in the row. The table is fixed at compile time and holds no mutable state, so
 * lookups need no set-up and may come in any order.
 */
#include "app/string_table.h"

namespace {

// A row pairs an id with its text. Rows are initialised by position, as in {75, "Reset"}, so
// swapping or inserting fields here means rewriting the whole table. Long texts are split into
// adjacent literals that the language joins into one, so a space wanted at a split has to be
// inside one of the pieces.
struct StringEntry {
    // The numbers have gaps: 13 is followed by 16, and 69 by 73. A number in a gap is an unknown
    // id, not a neighbour's text. Two rows with the same id would still compile, but the later one
    // could never be found, because the scan stops at the first match.
    int id;
    // Points at a string literal, which lives as long as the program. Texts with conversions are
    // printf formats, so the number, order and types of the conversions have to agree with the
    // arguments given to them: id 17 takes a string and then an integer. In filter texts the
    // labels and patterns alternate, and their order gives the filter's index: in id 107 PNG is
    // the first filter, BMP the second and All Files the third, which the screenshot command
    // relies on.
    const char* text;
};

// Ids are the ones the machines, menus and dialogs use; keep them sorted. File-dialog
// filters keep '_' where the dialog needs '|'.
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
    {13, "Invalid cheat code '%s'. Supported formats are:\nXXXXXXXX:YY, XXXXXXXX:YYYY, "
         "XXXXXXXX:YYYYYYYY."},
    {16, "Error creating file %s"},
    {17, "Failed to read complete save game %s (%d)"},
    {18, "Failed to read RTC from save game %s (continuing)"},
    {19, "Unsupported Zub save game version %d"},
    {20, "Cannot load save game for %s. Playing %s"},
    {23, "Unsupported rom size %02x"},
    {24, "Unsupported ram size %02x"},
    {25, "Unknown cartridge type %02x"},
    {26, "Maximum number of cheats reached."},
    {27, "Invalid GameShark code: %s"},
    {28, "Invalid GameGenie code: %s"},
    {29, "Invalid cheat to remove %d"},
    {30, "Invalid cheat code address: %08x"},
    {31, "Unsupported cheat list version %d"},
    {32, "Unsupported cheat list type %d"},
    {33, "Invalid GSA code. Format is XXXXXXXXYYYYYYYY."},
    {34, "Cannot import snapshot for %s. Current game is %s"},
    {35, "Unsupported snapshot file %s"},
    {36, "Unsupported ARM mode %02x"},
    {37, "Unsupported code file %s"},
    {39, "Invalid CBA code. Format is XXXXXXXX YYYY."},
    {41, "Failed to allocate memory for %s"},
    {43, "Unsupported Zub save game version %d"},
    {51, "Cannot create DirectSound %08x"},
    {63, "Error on StartDoc"},
    {64, "Error on StartPage"},
    {65, "Error printing on StretchDIBits"},
    {66, "Error on EndPage"},
    {67, "Error on EndDoc"},
    {68, "Error"},
    {69, "Joy %d Left"},
    {73, "Joy %d %s"},
    {74, "Select BIOS file"},
    {75, "Reset"},
    {84, "Select ROM"},
    {85, "Select save game name"},
    {86, "Loaded state"},
    {87, "Loaded %d"},
    {88, "Saved state"},
    {89, "Saved %d"},
    {90, "Loaded battery"},
    {91, "Select screen capture name"},
    {92, "Screen capture"},
    {100, "Failed to load library %s"},
    {101, "Failed to get locale information"},
    {102, "Select cheat list name"},
    {103, "Gameboy Advance_*.bin;*.agb;*.gba;*.bios;*.zip;*.z;*.gz;*.tar_All Files_*.*__"},
    {104,
     "Game Boy ROMs_*.gba;*.agb;*.bin;*.elf;*.mb;*.gb;*.gbc;*.cgb;*.sgb;*.zip;*.7z;*.rar;*.gz_All "
     "Files_*.*__"},
    {105, "Zub Save Game_*.sgm_All Files_*.*__"},
    {106, "Zub Cheat List_*.clt_All Files_*.*__"},
    {107, "PNG Image_*.png_BMP Image_*.bmp_All Files_*.*__"},
    {108, "Gameshark Snapshot_*.sps_All Files_*.*__"},
    {109, "Select snapshot file"},
    {110, "Battery file_*.sav_Flash save_*.dat_All Files_*.*__"},
    {111, "Select battery file"},
    {112, "Gameboy Snapshot_*.gbs_All Files_*.*__"},
    {113, "Gameshark Code File_*.gcf_All Files_*.*__"},
    {114, "Select code file"},
    {115, "Importing a snapshot file will erase any saved games and reset the emulator. Do you "
          "want to continue?"},
    {116, "Please confirm action"},
    {117, "Importing a code file will erase any entered codes. Do you want to continue?"},
    {118, "Gameshark Code File_*.spc;*.xpc_All Files_*.*__"},
    {120, "Wave file_*.wav_All Files_*.*__"},
    {121, "Select wave file name"},
    {123, "Windows Palette (*.PAL)_*.pal_PaintShop Palette (*.PAL)_*.pal_Adobe Color Table "
          "(*.ACT)_*.act_All Files_*.*__"},
    {124, "Select palette name:"},
    {126, "Error binding socket. Port probably in use."},
    {127, "Error listening on socket."},
    {128, "Error creating socket."},
    {131, "EEPROM saves cannot be exported"},
    {132, "Memory Dump_*.dmp_All Files_*.*__"},
    {133, "Select dump file name"},
    {134, "AVI File_*.avi_All Files_*.*__"},
    {135, "Select AVI file name"},
    {139, "Zub Movie (.zuf)_*.zuf;*.zip;*.z;*.gz;*.7z;*.rar;*.lzma;*.bz2;*.bzip2;*.tar_Zub Movie "
          "(uncompressed only)_*.zuf_Archive Files_*.zip;*.z;*.gz;*.7z;*.rar;*.lzma;*.bz2;*.bzip2;"
          "*.tar_All Files_*.*__"},
    {141, "Select movie name"},
    {142, "The bug report information is now available on the Windows Clipboard. Please paste "
          "it into any bug report made by email or on forums to help solve problems more "
          "easily."},
    {145, "Invalid rewind interval value. Please enter a number between 0 and 600 seconds."},
    {162, "Re-record from %d"},
    {163, "Rewind to %d"},
    {164, "Loaded cheats"},
    {165, "Add GameGenie code"},
    {166, "Add GameShark code"},
    {168, "Pocket Printer"},
    {169, "Unknown"},
    {170, "None"},
    {171, "Unsupported display setting for color depth: %d bits. \nWindows desktop must be in "
          "either 16-bit, 24-bit or 32-bit mode for this program to work in window mode."},
    {172, "Select movie directory:"},
    {173, "Select GBA ROM directory:"},
    {174, "Select GBx ROM directory:"},
    {175, "Select Battery directory:"},
    {176, "Select Save Directory:"},
    {177, "Select Capture directory:"},
    {178, "Select AVI recording directory:"},
    {179, "Select Sound recording directory:"},
    {180, "Select Cheat list directory:"},
    {181, "Select Memory watch file directory:"},
    {182, "Select IPS directory:"},
    {184, "Lua Script (.lua)_*.lua_All Files_*.*__"},
    {185, "Select Lua script file name"},
    {186, "Select Lua script file directory:"},
    {187, "Start &AVI Recording..."},
    {188, "Stop &AVI Recording"},
    {189, "Pause AVI &Recording"},
    {190, "Resume AVI &Recording"},
    {191, "Start &WAV Recording..."},
    {192, "Stop &WAV Recording"},
};

} // namespace

// The result belongs to the table: a caller must not free or modify it, and may keep the pointer
// for the whole run. Asking for 87 gives "Loaded %d" with the conversion still in it, so the
// number has to be formatted in afterwards.
const char* builtinResourceString(int id) {
    // A plain linear scan that compares ids for equality, so it would still find every row if the
    // order were broken, and the gaps need no special handling.
    for (const StringEntry& e : kStrings)
        if (e.id == id) return e.text;
    // Reached for gaps, negative ids and ids above the last row, for example 70 or 193. The null
    // has to be tested before the result is used as a string or a format.
    return nullptr;
}
