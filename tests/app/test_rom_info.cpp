// The ROM information dialogs' texts: header fields of real GBA and Game Boy games, the
// recomputed checksums, the maker lookup, and short or corrupt headers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/display_text.h"
#include "app/rom_info.h"
#include "gba_fixture.h"

namespace {

// The text of the field shown in a control.
std::string field(const std::vector<RomInfoField>& fields, int controlId) {
    for (const RomInfoField& f : fields)
        if (f.controlId == controlId) return f.text;
    ADD_FAILURE() << "no control " << controlId;
    return {};
}

std::vector<u8> gameImage(const char* relative) {
    const std::string path = testRomPath(relative);
    if (path.empty()) return {};
    std::vector<u8> data = readFile(path);
    if (data.empty()) ADD_FAILURE() << "cannot read " << path;
    return data;
}

// A Game Boy header with the given bytes over an image of 32 KB of zeros.
std::vector<u8> gbHeader(std::initializer_list<std::pair<int, int>> bytes) {
    std::vector<u8> image(0x8000, 0);
    for (auto [offset, value] : bytes)
        image[size_t(offset)] = u8(value);
    return image;
}

} // namespace

// Real games: every field of both dialogs, and the stored checksums agree with ours.
TEST(RomInfo, HomebrewGamesShowTheirHeaders) {
    const std::vector<u8> meteo = gameImage("homebrew/gba/meteorain-gba-jam-2021/MeteoRain.gba");
    const std::vector<u8> tobu = gameImage("homebrew/gb/tobutobugirl/tobu.gb");
    const std::vector<u8> ucity = gameImage("homebrew/gb/ucity/ucity.gbc");
    if (meteo.empty() || tobu.empty() || ucity.empty()) GTEST_SKIP() << "the test ROMs are absent";

    const auto gba = gbaRomInfoFields(meteo.data(), meteo.size());
    const std::vector<std::pair<int, std::string>> gbaWant = {
        {1079, "BPCoreEngine"}, {1080, "CBJE"}, {1081, "EB"}, {1086, "Atlus"},
        {1082, "00"},           {1083, "00"},   {1084, "00"}, {1085, "45 (45)"},
    };
    ASSERT_EQ(gba.size(), gbaWant.size());
    for (size_t i = 0; i < gba.size(); i++) {
        EXPECT_EQ(gba[i].controlId, gbaWant[i].first);
        EXPECT_EQ(gba[i].text, gbaWant[i].second) << gba[i].label;
    }

    const auto minicraft = gameImage("homebrew/gba/minicraft-gba/minicraft.gba");
    const auto mc = gbaRomInfoFields(minicraft.data(), minicraft.size());
    EXPECT_EQ(field(mc, 1079), "MINICRAFTGBA");
    EXPECT_EQ(field(mc, 1081), "");
    EXPECT_EQ(field(mc, 1086), "Unknown");
    EXPECT_EQ(field(mc, 1085), "b9 (b9)");

    const auto gb = gbRomInfoFields(ucity.data(), ucity.size());
    const std::vector<std::pair<int, std::string>> gbWant = {
        {1079, "MICROCITY    "},
        {1087, "c0"},
        {1081, "00"}, // licence byte 0x00: the byte is the code
        {1093, "Unknown"},
        {1082, "00"},
        {1083, "1b (ROM+MBC5+RAM+BATT)"},
        {1088, "02 (128K)"},
        {1089, "04 (128K)"},
        {1090, "01"},
        {1091, "00"},
        {1084, "00"},
        {1085, "d2 (d2)"},
        {1092, "8387 (8387)"},
    };
    ASSERT_EQ(gb.size(), gbWant.size());
    for (size_t i = 0; i < gb.size(); i++) {
        EXPECT_EQ(gb[i].controlId, gbWant[i].first);
        EXPECT_EQ(gb[i].text, gbWant[i].second) << gb[i].label;
    }

    const auto t = gbRomInfoFields(tobu.data(), tobu.size());
    EXPECT_EQ(field(t, 1079), "TOBU");
    EXPECT_EQ(field(t, 1083), "03 (ROM+MBC1+RAM+BATT)");
    EXPECT_EQ(field(t, 1089), "02 (8K)");
    EXPECT_EQ(field(t, 1085), "a4 (a4)");
    EXPECT_EQ(field(t, 1092), "b596 (b596)");
}

// Maker codes: the new code when the old licence byte is 0x33, else the byte itself; exact
// match only. Type and size names, with the unknown ones.
TEST(RomInfo, GameBoyMakerCodesAndNames) {
    struct Case {
        std::vector<u8> image;
        int control;
        const char* want;
    };
    const Case cases[] = {
        {gbHeader({{0x14B, 0x33}, {0x144, '0'}, {0x145, '1'}}), 1081, "01"},
        {gbHeader({{0x14B, 0x33}, {0x144, '0'}, {0x145, '1'}}), 1093, "Nintendo"},
        {gbHeader({{0x14B, 0xA4}, {0x144, '0'}, {0x145, '1'}}), 1081, "A4"},
        {gbHeader({{0x14B, 0xA4}}), 1093, "Konami"},
        {gbHeader({{0x14B, 0x33}, {0x144, 'g'}, {0x145, 'd'}}), 1093, "Unknown"},
        {gbHeader({{0x14B, 0x33}, {0x144, 'G'}, {0x145, 'D'}}), 1093, "Square-Enix"},
        {gbHeader({{0x14B, 0x33}, {0x144, 'Z'}, {0x145, 'Z'}}), 1093, "Unknown"},
        {gbHeader({{0x147, 0x20}}), 1083, "20 (Unknown)"},
        {gbHeader({{0x147, 0xFE}}), 1083, "fe (ROM+HuC-3)"},
        {gbHeader({{0x149, 0x00}}), 1089, "00 (None)"},
        {gbHeader({{0x149, 0x05}}), 1089, "05 (64K)"},
        {gbHeader({{0x149, 0x06}}), 1089, "06 (Unknown)"},
        {gbHeader({{0x148, 0x07}}), 1088, "07 (4M)"},
        {gbHeader({{0x148, 0x08}}), 1088, "08 (Unknown)"},
        // Header check: 0 - 25 over an all-zero header, global sum over the image.
        {gbHeader({{0x14D, 0xE7}}), 1085, "e7 (e7)"},
        {gbHeader({{0x134, 0x10}, {0x14E, 0x12}, {0x14F, 0x34}, {0x7FFF, 0x20}}), 1092,
         "0030 (1234)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(field(gbRomInfoFields(c.image.data(), c.image.size()), c.control), c.want)
            << "control " << c.control;

    EXPECT_EQ(makerNameCount(), 220);
    for (auto [code, name] : std::vector<std::pair<const char*, const char*>>{
             {"01", "Nintendo"}, {"08", "Capcom"}, {"HY", "Sachen"}, {"", "Unknown"}})
        EXPECT_EQ(makerName(code), name) << code;
}

// A header past the image's end reads as zeros; header text that is not UTF-8 or holds
// control characters becomes valid, bounded text.
TEST(RomInfo, ShortAndCorruptHeaders) {
    // A GBA image that ends inside the title.
    std::vector<u8> gba(0xA5, 0);
    for (int i = 0; i < 5; i++)
        gba[size_t(0xA0 + i)] = u8("SHORT"[i]);
    auto f = gbaRomInfoFields(gba.data(), gba.size());
    EXPECT_EQ(field(f, 1079), "SHORT");
    EXPECT_EQ(field(f, 1080), "");
    EXPECT_EQ(field(f, 1085), "57 (00)"); // (0 - 0x19 - 0x190, the sum of "SHORT") & 0xFF
    // Nothing at all.
    for (const auto& fields : {gbaRomInfoFields(nullptr, 0), gbRomInfoFields(nullptr, 0)})
        for (const RomInfoField& x : fields)
            EXPECT_TRUE(isValidUtf8(x.text)) << x.label;
    EXPECT_EQ(field(gbRomInfoFields(nullptr, 0), 1092), "0000 (0000)");
    // A Game Boy image cut inside the header: the stored checksum bytes are missing.
    std::vector<u8> gb(0x14E, 0);
    gb[0x134] = 'A';
    EXPECT_EQ(field(gbRomInfoFields(gb.data(), gb.size()), 1079), "A");
    EXPECT_EQ(field(gbRomInfoFields(gb.data(), gb.size()), 1092), "0041 (0000)");

    // Bytes that are no UTF-8, control characters, no terminating zero.
    std::vector<u8> bad(0xC0, 0);
    const u8 title[12] = {0xFF, 0xC3, 'a', 0x01, 0x7F, 0xE9, 'z', 0x80, 0xC0, 0xAF, 'Q', 'Q'};
    std::copy(title, title + 12, bad.begin() + 0xA0);
    bad[0xAC] = 0xFE; // game code right behind, no zero between
    f = gbaRomInfoFields(bad.data(), bad.size());
    const std::string shown = field(f, 1079);
    EXPECT_TRUE(isValidUtf8(shown));
    EXPECT_EQ(shown.find('\x01'), std::string::npos);
    EXPECT_LE(shown.size(), 24u);
    EXPECT_EQ(shown.substr(shown.size() - 2), "QQ");
    EXPECT_TRUE(isValidUtf8(field(f, 1080)));
}
