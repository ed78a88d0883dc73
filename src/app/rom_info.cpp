/*
 * Turns the header bytes of a GBA or Game Boy image into labelled text for the two information
 * dialogs. The field builders at the end read bytes through bounds-checked helpers, translate
 * codes through constant tables and set recomputed checksums beside the stored ones. Nothing here
 * keeps state: the functions work on the image pointer and size they are given, and a null or
 * short image reads as zeros and empty text.
 */
#include "app/rom_info.h"

#include <cstdio>
#include <cstring>

#include "app/display_text.h"
#include "app/language.h"

namespace {

// makerName searches the rows from the top and compares the whole code, case included. Letters in
// the codes are upper case, so "0A" is found and "0a" is not.
struct MakerRow {
    const char* code;
    const char* name;
};

// Publishers by the two-character maker code of the cartridge header.
constexpr MakerRow kMakerNames[] = {
    {"01", "Nintendo"},
    {"02", "Rocket Games"},
    {"08", "Capcom"},
    {"09", "Hot B"},
    {"0A", "Jaleco"},
    {"0B", "Coconuts Japan"},
    {"0C", "Coconuts Japan/G.X.Media"},
    {"0H", "Starfish"},
    {"0L", "Warashi"},
    {"0N", "Nowpro"},
    {"0P", "Game Village"},
    {"13", "Electronic Arts Japan"},
    {"18", "Hudson Soft Japan"},
    {"19", "S.C.P."},
    {"1A", "Yonoman"},
    {"1G", "SMDE"},
    {"1P", "Creatures"},
    {"1Q", "TDK Deep Impression"},
    {"20", "Destination Software"},
    {"22", "VR 1 Japan"},
    {"25", "San-X"},
    {"28", "Kemco Japan"},
    {"29", "Seta"},
    {"2H", "Ubisoft Japan"},
    {"2K", "NEC InterChannel"},
    {"2L", "Tam"},
    {"2M", "Jordan"},
    {"2N", "Smilesoft"},
    {"2Q", "Mediakite"},
    {"36", "Codemasters"},
    {"37", "GAGA Communications"},
    {"38", "Laguna"},
    {"39", "Telstar Fun and Games"},
    {"41", "Ubi Soft Entertainment"},
    {"42", "Sunsoft"},
    {"47", "Spectrum Holobyte"},
    {"49", "IREM"},
    {"4D", "Malibu Games"},
    {"4F", "Eidos/U.S. Gold"},
    {"4J", "Fox Interactive"},
    {"4K", "Time Warner Interactive"},
    {"4Q", "Disney"},
    {"4S", "Black Pearl"},
    {"4X", "GT Interactive"},
    {"4Y", "RARE"},
    {"4Z", "Crave Entertainment"},
    {"50", "Absolute Entertainment"},
    {"51", "Acclaim"},
    {"52", "Activision"},
    {"53", "American Sammy"},
    {"54", "Take 2 Interactive"},
    {"55", "Hi Tech"},
    {"56", "LJN"},
    {"58", "Mattel"},
    {"5A", "Mindscape/Red Orb"},
    {"5C", "Taxan"},
    {"5D", "Midway"},
    {"5F", "American Softworks"},
    {"5G", "Majesco Sales"},
    {"5H", "3DO"},
    {"5K", "Hasbro"},
    {"5L", "NewKidCo"},
    {"5M", "Telegames"},
    {"5N", "Metro3D"},
    {"5P", "Vatical Entertainment"},
    {"5Q", "LEGO Media"},
    {"5S", "Xicat Interactive"},
    {"5T", "Cryo Interactive"},
    {"5W", "Red Storm/BKN"},
    {"5X", "Microids"},
    {"5Z", "Conspiracy Entertainment"},
    {"60", "Titus Interactive"},
    {"61", "Virgin Interactive"},
    {"62", "Maxis"},
    {"64", "LucasArts Entertainment"},
    {"67", "Ocean"},
    {"69", "Electronic Arts"},
    {"6E", "Elite Systems"},
    {"6F", "Electro Brain"},
    {"6G", "The Learning Company"},
    {"6H", "BBC"},
    {"6J", "Software 2000"},
    {"6L", "BAM! Entertainment"},
    {"6M", "Studio 3"},
    {"6Q", "Classified Games"},
    {"6S", "TDK Mediactive"},
    {"6U", "DreamCatcher"},
    {"6V", "JoWood Productions"},
    {"6W", "SEGA"},
    {"6X", "Wanadoo Edition"},
    {"6Y", "LSP"},
    {"6Z", "ITE Media"},
    {"70", "Infogrames"},
    {"71", "Interplay"},
    {"72", "JVC Musical Industries"},
    {"73", "Parker Brothers"},
    {"75", "SCI"},
    {"78", "THQ"},
    {"79", "Accolade"},
    {"7A", "Triffix Entertainment"},
    {"7C", "Microprose Software"},
    {"7D", "Universal Interactive Studios"},
    {"7F", "Kemco"},
    {"7G", "Rage Software"},
    {"7H", "Encore"},
    {"7J", "Zoo"},
    {"7K", "BVM"},
    {"7L", "Simon & Schuster Interactive"},
    {"7M", "Asmik Ace Entertainment/AIA"},
    {"7N", "Empire Interactive"},
    {"7Q", "Jester Interactive"},
    {"7T", "Scholastic"},
    {"7U", "Ignition Entertainment"},
    {"7W", "Stadlbauer"},
    {"80", "Misawa"},
    {"83", "LOZC"},
    {"8B", "Bulletproof Software"},
    {"8C", "Vic Tokai"},
    {"8J", "General Entertainment"},
    {"8N", "Success"},
    {"8P", "SEGA Japan"},
    {"91", "Chun Soft"},
    {"92", "Video System"},
    {"93", "BEC"},
    {"96", "Yonezawa/S'pal"},
    {"97", "Kaneko"},
    {"99", "Victor Interactive Software"},
    {"9A", "Nichibutsu/Nihon Bussan"},
    {"9B", "Tecmo"},
    {"9C", "Imagineer"},
    {"9F", "Nova"},
    {"9H", "Bottom Up"},
    {"9L", "Hasbro Japan"},
    {"9N", "Marvelous Entertainment"},
    {"9P", "Keynet"},
    {"9Q", "Hands-On Entertainment"},
    {"A0", "Telenet"},
    {"A1", "Hori"},
    {"A4", "Konami"},
    {"A6", "Kawada"},
    {"A7", "Takara"},
    {"A9", "Technos Japan"},
    {"AA", "JVC"},
    {"AC", "Toei Animation"},
    {"AD", "Toho"},
    {"AF", "Namco"},
    {"AG", "Media Rings"},
    {"AH", "J-Wing"},
    {"AK", "KID"},
    {"AL", "MediaFactory"},
    {"AP", "Infogrames Hudson"},
    {"AQ", "Kiratto Ludic"},
    {"B0", "Acclaim Japan"},
    {"B1", "ASCII"},
    {"B2", "Bandai"},
    {"B4", "Enix"},
    {"B6", "HAL Laboratory"},
    {"B7", "SNK"},
    {"B9", "Pony Canyon Hanbai"},
    {"BA", "Culture Brain"},
    {"BB", "Sunsoft"},
    {"BD", "Sony Imagesoft"},
    {"BF", "Sammy"},
    {"BG", "Magical"},
    {"BJ", "Compile"},
    {"BL", "MTO"},
    {"BN", "Sunrise Interactive"},
    {"BP", "Global A Entertainment"},
    {"BQ", "Fuuki"},
    {"C0", "Taito"},
    {"C2", "Kemco"},
    {"C3", "Square Soft"},
    {"C5", "Data East"},
    {"C6", "Tonkin House"},
    {"C8", "Koei"},
    {"CA", "Konami/Palcom/Ultra"},
    {"CB", "Vapinc/NTVIC"},
    {"CC", "Use"},
    {"CD", "Meldac"},
    {"CE", "FCI/Pony Canyon"},
    {"CF", "Angel"},
    {"CM", "Konami Computer Entertainment Osaka"},
    {"CP", "Enterbrain"},
    {"D1", "Sofel"},
    {"D2", "Quest"},
    {"D3", "Sigma Enterprises"},
    {"D4", "Ask Kodansha"},
    {"D6", "Naxat"},
    {"D7", "Copya System"},
    {"D9", "Banpresto"},
    {"DA", "TOMY"},
    {"DB", "LJN Japan"},
    {"DD", "NCS"},
    {"DF", "Altron"},
    {"DH", "Gaps"},
    {"DN", "ELF"},
    {"E2", "Yutaka"},
    {"E3", "Varie"},
    {"E5", "Epoch"},
    {"E7", "Athena"},
    {"E8", "Asmik Ace Entertainment"},
    {"E9", "Natsume"},
    {"EA", "King Records"},
    {"EB", "Atlus"},
    {"EC", "Epic/Sony Records"},
    {"EE", "IGS"},
    {"EL", "Spike"},
    {"EM", "Konami Computer Entertainment Tokyo"},
    {"EN", "Alphadream"},
    {"F0", "A Wave"},
    {"G1", "PCCW"},
    {"G4", "KiKi"},
    {"G5", "Open Sesame"},
    {"G6", "Sims"},
    {"G7", "Broccoli"},
    {"G8", "Avex"},
    {"G9", "D3 Publisher"},
    {"GB", "Konami Computer Entertainment Japan"},
    {"GD", "Square-Enix"},
    {"HY", "Sachen"},
};

// Pairs a header byte with its text, for codes with gaps between them that cannot serve as an
// array index.
struct NamedValue {
    u8 value;
    const char* name;
};

constexpr NamedValue kGbCartridgeTypes[] = {
    {0x00, "ROM"},
    {0x01, "ROM+MBC1"},
    {0x02, "ROM+MBC1+RAM"},
    {0x03, "ROM+MBC1+RAM+BATT"},
    {0x05, "ROM+MBC2"},
    {0x06, "ROM+MBC2+BATT"},
    {0x0F, "ROM+MBC3+TIMER+BATT"},
    {0x10, "ROM+MBC3+TIMER+RAM+BATT"},
    {0x11, "ROM+MBC3"},
    {0x12, "ROM+MBC3+RAM"},
    {0x13, "ROM+MBC3+RAM+BATT"},
    {0x19, "ROM+MBC5"},
    {0x1A, "ROM+MBC5+RAM"},
    {0x1B, "ROM+MBC5+RAM+BATT"},
    {0x1C, "ROM+MBC5+RUMBLE"},
    {0x1D, "ROM+MBC5+RUMBLE+RAM"},
    {0x1E, "ROM+MBC5+RUMBLE+RAM+BATT"},
    {0x22, "ROM+MBC7+BATT"},
    {0xFE, "ROM+HuC-3"},
    {0xFF, "ROM+HuC-1"},
};

// Indexed by the header byte itself. Each step doubles the size, so code 5 is 32K doubled five
// times, which is 1M.
constexpr const char* kGbRomSizes[] = {"32K", "64K", "128K", "256K", "512K", "1M", "2M", "4M"};
// Also indexed by the header byte, but not in ascending size: 4 is 128K and 5 is 64K. Entry 0 only
// holds the place, since gbRamSizeName answers 0 before it looks here.
constexpr const char* kGbRamSizes[] = {nullptr, "2K", "8K", "32K", "128K", "64K"};

constexpr int kUnknownString = 169, kNoneString = 170;

// A header byte; zero past the end of a short image.
u8 byteAt(const u8* rom, size_t size, size_t offset) {
    return rom && offset < size ? rom[offset] : 0;
}

// `length` header bytes as text, cut at the first zero and at the end of the image.
std::string headerText(const u8* rom, size_t size, size_t offset, size_t length) {
    // Must come before the subtraction below: with an offset beyond size, size - offset would wrap
    // to a huge unsigned count.
    if (!rom || offset >= size) return {};
    // Takes the shorter of the wanted length and what is left of the image: a 12-byte title at
    // 0xA0 in an image of 0xA5 bytes gives 5.
    const size_t available = size - offset < length ? size - offset : length;
    return boundedDisplayText(reinterpret_cast<const char*>(rom + offset), available);
}

// The same bytes as they are, for the maker lookup.
std::string rawHeaderText(const u8* rom, size_t size, size_t offset, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; i++) {
        const u8 b = byteAt(rom, size, offset + i);
        // byteAt gives zero past the end, so this one test stops both at a terminator and at the
        // end of a short image.
        if (!b) break;
        out += char(b);
    }
    return out;
}

std::string hex2(unsigned value) {
    char text[8];
    // The mask keeps the result at two digits, so 5 becomes "05". The letters come out in lower
    // case, which does not suit the maker table.
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

// For example, 0x03 with its cartridge type name gives "03 (ROM+MBC1+RAM+BATT)".
std::string valueAndName(u8 value, const std::string& name) {
    return hex2(value) + " (" + name + ")";
}

// Serves both header checks; first and last are both included. The Game Boy check subtracts each
// byte and one more per byte, and its range 0x134 to 0x14C holds 0x19 bytes, so taking the sum and
// 0x19 from zero gives the same result. For the GBA complement 0x19 is a fixed constant, unrelated
// to the length of its range.
u8 negatedSum(const u8* rom, size_t size, size_t first, size_t last) {
    unsigned sum = 0;
    for (size_t i = first; i <= last; i++)
        sum += byteAt(rom, size, i);
    // Unsigned arithmetic wraps below zero and the mask keeps the low byte: a range of zero bytes
    // gives 0xE7, and a sum of 0x20 gives 0xC7.
    return u8((0u - sum - 0x19) & 0xFF);
}

} // namespace

std::string makerName(const std::string& code) {
    for (const MakerRow& row : kMakerNames)
        if (code == row.code) return row.name;
    return loadResourceString(kUnknownString);
}

int makerNameCount() {
    return int(sizeof kMakerNames / sizeof kMakerNames[0]);
}

// Searched rather than indexed because the codes have gaps; 0x04, for instance, has no row and
// comes back as the Unknown string.
std::string gbCartridgeTypeName(u8 value) {
    for (const NamedValue& row : kGbCartridgeTypes)
        if (row.value == value) return row.name;
    return loadResourceString(kUnknownString);
}

std::string gbRomSizeName(u8 value) {
    // The bound follows the array, so 7 is the last code with a name and 8 upwards falls through
    // to Unknown.
    if (value < sizeof kGbRomSizes / sizeof kGbRomSizes[0]) return kGbRomSizes[value];
    return loadResourceString(kUnknownString);
}

std::string gbRamSizeName(u8 value) {
    // Must stay ahead of the table lookup: entry 0 there is a null pointer, from which a
    // std::string must not be built.
    if (value == 0) return loadResourceString(kNoneString);
    if (value < sizeof kGbRamSizes / sizeof kGbRamSizes[0]) return kGbRamSizes[value];
    return loadResourceString(kUnknownString);
}

// The range runs from the title to the version byte at 0xBC and stops just before the stored check
// at 0xBD, so the result can be compared with that byte directly.
u8 gbaHeaderComplement(const u8* rom, size_t size) {
    return negatedSum(rom, size, 0xA0, 0xBC);
}

u8 gbHeaderCheck(const u8* rom, size_t size) {
    return negatedSum(rom, size, 0x134, 0x14C);
}

u16 gbGlobalChecksum(const u8* rom, size_t size) {
    unsigned sum = 0;
    // The two skipped bytes hold the stored checksum, which is not part of its own sum. The rom
    // test ends the loop at once for a null image, which leaves 0.
    for (size_t i = 0; rom && i < size; i++)
        if (i != 0x14E && i != 0x14F) sum += rom[i];
    // Only the low 16 bits count, so a sum of 0x10002 gives 0x0002.
    return u16(sum & 0xFFFF);
}

std::vector<RomInfoField> gbaRomInfoFields(const u8* rom, size_t size) {
    // The raw bytes serve the table search; the dialog shows the same two bytes through
    // headerText, which makes them fit for display.
    const std::string makerCode = rawHeaderText(rom, size, 0xB0, 2);
    return {
        {1079, "Game title:", headerText(rom, size, 0xA0, 12)},
        {1080, "Game code:", headerText(rom, size, 0xAC, 4)},
        {1081, "Maker code:", headerText(rom, size, 0xB0, 2)},
        {1086, "Maker name:", makerName(makerCode)},
        {1082, "Main unit code:", hex2(byteAt(rom, size, 0xB3))},
        {1083, "Device type:", hex2(byteAt(rom, size, 0xB4))},
        {1084, "ROM version:", hex2(byteAt(rom, size, 0xBC))},
        {1085,
         "CRC:", hex2(gbaHeaderComplement(rom, size)) + " (" + hex2(byteAt(rom, size, 0xBD)) + ")"},
    };
}

std::vector<RomInfoField> gbRomInfoFields(const u8* rom, size_t size) {
    // The old licence byte 0x33 says the two-character code at 0x144 is in use; otherwise
    // the byte itself is the code.
    const u8 licence = byteAt(rom, size, 0x14B);
    std::string makerCode;
    if (licence == 0x33) {
        // If the first of the two bytes is zero, makerCode stays empty and makerName answers
        // Unknown.
        makerCode = rawHeaderText(rom, size, 0x144, 2);
    } else {
        char text[8];
        // Upper case to match the maker table: 0x0A becomes "0A" and finds Jaleco, where hex2
        // would give "0a" and find nothing.
        std::snprintf(text, sizeof text, "%02X", licence);
        makerCode = text;
    }
    const u8 type = byteAt(rom, size, 0x147);
    const u8 romCode = byteAt(rom, size, 0x148);
    const u8 ramCode = byteAt(rom, size, 0x149);
    char checksum[32];
    // The recomputed sum comes first and the stored one follows in parentheses. The stored bytes
    // are high byte first, so 0x12 and 0x34 read as 1234.
    std::snprintf(checksum, sizeof checksum, "%04x (%04x)", gbGlobalChecksum(rom, size),
                  unsigned(byteAt(rom, size, 0x14E) << 8 | byteAt(rom, size, 0x14F)));
    // The title takes 15 bytes, 0x134 to 0x142, because 0x143 is shown on its own as the Color
    // field.
    return {
        {1079, "Game title:", headerText(rom, size, 0x134, 15)},
        {1087, "Color:", hex2(byteAt(rom, size, 0x143))},
        {1081, "Maker code:", boundedDisplayText(makerCode, 2)},
        {1093, "Maker name:", makerName(makerCode)},
        {1082, "Unit code:", hex2(byteAt(rom, size, 0x146))},
        {1083, "Cartridge type:", valueAndName(type, gbCartridgeTypeName(type))},
        {1088, "ROM size:", valueAndName(romCode, gbRomSizeName(romCode))},
        {1089, "RAM size:", valueAndName(ramCode, gbRamSizeName(ramCode))},
        {1090, "Dest. code:", hex2(byteAt(rom, size, 0x14A))},
        {1091, "License code:", hex2(licence)},
        {1084, "ROM version:", hex2(byteAt(rom, size, 0x14C))},
        {1085,
         "CRC:", hex2(gbHeaderCheck(rom, size)) + " (" + hex2(byteAt(rom, size, 0x14D)) + ")"},
        {1092, "Checksum:", checksum},
    };
}
