/*
 * Runs two test ROMs in the headless program as a child process, has it write a screenshot to the
 * temporary directory, and compares that PNG with a reference picture pixel by pixel. Mono
 * pictures are compared by brightness rank, so the two sides may use different shades; colour
 * pictures are compared by the top five bits of each component. A missing ROM skips the test.
 * Equal sizes must be asserted before the loops, because pixel access has no bounds check.
 */
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "gba_fixture.h"
#include "png_reader.h"

namespace {

// Runs the ROM for `frames` frames in the headless runner and reads its screenshot.
bool screenshotOf(const std::string& rom, const std::string& out, int frames, RgbPicture& shot) {
    const std::string command = std::string(ZUB_HEADLESS) + " --quiet --frames " +
                                std::to_string(frames) + " --screenshot '" + out + "' '" + rom +
                                "' > /dev/null";
    // A failed run ends here, so a picture left at the same path by an earlier run is not taken
    // for the new one.
    if (std::system(command.c_str()) != 0) return false;
    return readPngPicture(out, shot);
}

// Grey level 0 (lightest) to 3 of every colour of a mono picture, by brightness.
std::map<u32, int> greyLevels(const RgbPicture& p) {
    std::map<int, u32> byBrightness;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const u8* c = p.at(x, y);
            // The negated sum makes the ascending map start with the lightest colour: white gives
            // -2550, black 0.
            byBrightness[-(c[0] * 3 + c[1] * 6 + c[2])] = u32(c[0] << 16 | c[1] << 8 | c[2]);
        }
    std::map<u32, int> levels;
    int level = 0;
    for (const auto& [brightness, colour] : byBrightness)
        levels[colour] = level++;
    return levels;
}

bool fileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

u32 colourAt(const RgbPicture& p, int x, int y) {
    const u8* c = p.at(x, y);
    return u32(c[0] << 16 | c[1] << 8 | c[2]);
}

TEST(GbAcid2, DmgPictureMatchesTheReferenceGreyLevels) {
    const std::string rom = testRomPath("gb/dmg-acid2/dmg-acid2.gb");
    const std::string reference = testRomPath("gb/dmg-acid2/dmg-acid2-dmg.png");
    if (!fileExists(rom)) GTEST_SKIP() << "test ROMs not present: " << rom;
    RgbPicture shot, ref;
    const std::string out = ::testing::TempDir() + "zub_dmg_acid2.png";
    ASSERT_TRUE(screenshotOf(rom, out, 60, shot));
    ASSERT_TRUE(readPngPicture(reference, ref));
    ASSERT_EQ(shot.width, ref.width);
    ASSERT_EQ(shot.height, ref.height);
    const std::map<u32, int> ours = greyLevels(shot);
    const std::map<u32, int> theirs = greyLevels(ref);
    // Ranks correspond only if both pictures show all four shades; with one missing, every darker
    // shade would move up a level.
    ASSERT_EQ(ours.size(), 4u);
    ASSERT_EQ(theirs.size(), 4u);
    int wrong = 0;
    for (int y = 0; y < ref.height; y++)
        for (int x = 0; x < ref.width; x++)
            if (ours.at(colourAt(shot, x, y)) != theirs.at(colourAt(ref, x, y))) {
                // The first five wrong pixels are reported by position, the rest only counted.
                if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
    EXPECT_EQ(wrong, 0);
}

TEST(GbAcid2, CgbPictureMatchesTheReferenceColours) {
    const std::string rom = testRomPath("gb/cgb-acid2/cgb-acid2.gbc");
    const std::string reference = testRomPath("gb/cgb-acid2/cgb-acid2-reference.png");
    if (!fileExists(rom)) GTEST_SKIP() << "test ROMs not present: " << rom;
    RgbPicture shot, ref;
    const std::string out = ::testing::TempDir() + "zub_cgb_acid2.png";
    ASSERT_TRUE(screenshotOf(rom, out, 60, shot));
    ASSERT_TRUE(readPngPicture(reference, ref));
    ASSERT_EQ(shot.width, ref.width);
    ASSERT_EQ(shot.height, ref.height);
    // The reference widens each 5-bit component c to (c << 3) | (c >> 2): its top five
    // bits are c again, as are ours.
    int wrong = 0;
    for (int y = 0; y < ref.height; y++)
        for (int x = 0; x < ref.width; x++)
            for (int k = 0; k < 3; k++)
                if ((shot.at(x, y)[k] >> 3) != (ref.at(x, y)[k] >> 3)) {
                    if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
                    // Leaves the component loop, so a pixel wrong in several components counts
                    // once.
                    break;
                }
    EXPECT_EQ(wrong, 0);
}

} // namespace
