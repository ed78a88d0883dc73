/*
 * Checks the path of GameShark and CodeBreaker codes from text to cheat table: key or seed set-up,
 * decryption, then mapping onto an engine type, address and value. SharkPort files feed the same
 * path with codes stored in a file. The table, the master address, the key sets and the
 * CodeBreaker seeds are globals, so the order of calls matters: keys or seeds must be built before
 * a code is decrypted, and the fixture clears the table around each test. Reported problems are
 * read back from the headless shell as error numbers.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cheat_test_files.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/cheats.h"

namespace {

// Also points cheatDeviceKeys back at the default keys, so a test with keys of its own must set
// the pointer again after calling this. The derived GameShark key sets and the CodeBreaker seeds
// are left as they were.
void clearCheats() {
    std::memset(gbaCheatTable, 0, sizeof gbaCheatTable);
    gbaCheatCount = 0;
    cheatMasterAddress = 0;
    codeBreakerPendingLines = 0;
    cheatDeviceKeys = &defaultCheatDeviceKeys;
}

class CheatDeviceTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        clearCheats();
        // 0xAC is where a GBA cartridge header holds its four-character game code. The game checks
        // compare against it, and the copy takes four characters without a terminator.
        std::memcpy(romBuffer + 0xAC, "A88E", 4);
    }
    void TearDown() override {
        // Drops the pointer to a test's own keys along with its cheats, so neither reaches the
        // next test.
        clearCheats();
        GbaMachineTest::TearDown();
    }
};

std::string hex8(u32 v) {
    // Eight digits and the terminator. The digits are upper case because the code parsers reject
    // lower case.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(v));
    return text;
}

// The devices' encryption, for codes made under injected keys.
void teaEncrypt(u32& a, u32& v, const u32* k) {
    // TEA with 32 rounds. v is mixed with the a just changed in the same round, so decryption has
    // to undo v before a and run the sum downwards from 32 times the constant, modulo 2^32.
    u32 sum = 0;
    for (int i = 0; i < 32; i++) {
        sum += 0x9E3779B9;
        a += ((v << 4) + k[0]) ^ (v + sum) ^ ((v >> 5) + k[1]);
        v += ((a << 4) + k[2]) ^ (a + sum) ^ ((a >> 5) + k[3]);
    }
}

TEST_F(CheatDeviceTest, GameSharkKeySetsComeFromTheTables) {
    const struct {
        bool v3;
        u16 seed;
        u32 keys[4];
    } cases[] = {
        {false, 0x0000, {0x09F4FBBD, 0x9681884A, 0x352027E9, 0xF3DEE5A7}},
        {false, 0x1234, {0x1040BADE, 0xABDB5579, 0x0838B2D6, 0xDB0B85A9}},
        {false, 0xBEEF, {0xC885E2BD, 0x32EF4C27, 0xF1AE0BE6, 0xEFAC09E4}},
        {false, 0xFFFF, {0xDCBDA8AF, 0x2809F4FB, 0xB5968188, 0x54352027}},
        {true, 0x0000, {0x7AA9648F, 0x7FAE6994, 0xC0EFAAD5, 0x42712C57}},
        {true, 0x1234, {0x6D09D152, 0x8D29F172, 0xC05C24A5, 0x9E3A0283}},
        {true, 0xBEEF, {0xF85188D4, 0xD83168B4, 0x0D669DE9, 0xE53E75C1}},
        {true, 0xFFFF, {0xFC9CCB86, 0xDA7AA964, 0xDF7FAE69, 0x20C0EFAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // Builds the four key words of one version from the seed and the tables behind
        // cheatDeviceKeys. The version flag then serves as index 0 or 1 into gameSharkKeys, so the
        // two versions have separate key sets.
        makeGameSharkKeys(c.seed, c.v3);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(gameSharkKeys[c.v3][i], c.keys[i]) << i;
    }
}

TEST_F(CheatDeviceTest, WorkedGameSharkExamplesDecrypt) {
    const struct {
        bool v3;
        u32 a, v, plainA, plainV;
    } cases[] = {
        {false, 0x502F4DE9, 0x75D4B6CA, 0xF8017F8C, 0x00000101},
        {false, 0x8791F574, 0x20D9F121, 0x45383841, 0x001DC0DE},
        {false, 0xA9873144, 0x203A53CE, 0x120048E0, 0x0000270F},
        {false, 0xFFFE50E5, 0xA8AD1330, 0x03003F62, 0x000000FF},
        {false, 0x9ABED4C3, 0x47E9DB61, 0x12004866, 0x000003E7},
        {false, 0xBE3601A0, 0x5B587B55, 0xD4000130, 0x000000FE},
        {false, 0x93138563, 0xF71EE777, 0x120048B0, 0x000003E7},
        {false, 0xA986DFE1, 0x8532B3F6, 0x6404EB96, 0x00002002},
        {false, 0x7750E1A0, 0x3FACA8E8, 0x6404EBEC, 0x00002003},
        {false, 0x368FBAB5, 0x4691351A, 0x6404F6A3, 0x00003100},
        {true, 0xF7056CA0, 0xE3B265B6, 0x42305008, 0x014C0001},
        {true, 0xE19D9DB9, 0x68502457, 0x42305008, 0x014D03E7},
        {true, 0x839FE8ED, 0x723982BE, 0x42305008, 0x014C00C7},
        {true, 0xF88C6064, 0x14E0AA91, 0x42305008, 0x014D0001},
        {true, 0xD8BAE4D9, 0x4864DCE5, 0xC40005EC, 0x00008401},
        {true, 0xA86CDBA5, 0x19BA49B3, 0x45455042, 0x001DC0DE},
        {true, 0xF57C7BCB, 0xADC632B9, 0xC40010AE, 0x00008401},
        {true, 0x851B05E0, 0x594B5D88, 0x44565841, 0x001DC0DE},
        {true, 0xE51E97C3, 0x7858E4EB, 0x04225BC4, 0x000F423F},
        {true, 0xC051CCF6, 0x975E8DA1, 0x04225E90, 0x000F423F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex8(c.a));
        // The listed codes are encrypted under seed 0. Decryption uses whatever key set was built
        // last for the version, so it is built here for each row.
        makeGameSharkKeys(0, c.v3);
        // Decryption works in place, so the row's words are copied first.
        u32 a = c.a, v = c.v;
        decryptGameSharkCode(a, v, c.v3);
        EXPECT_EQ(a, c.plainA);
        EXPECT_EQ(v, c.plainV);
    }
    // Plain TEA under an all-zero key: the cipher's standard vector.
    static CheatDeviceKeys zero{};
    // TearDown puts the default keys back after this body has ended, so the keys pointed to must
    // be static to outlive it. Changing the pointer alone has no effect on the derived set, hence
    // the rebuild on the next line.
    cheatDeviceKeys = &zero;
    makeGameSharkKeys(0, false);
    u32 a = 0x41EA3A0A, v = 0x94BAA940;
    decryptGameSharkCode(a, v, false);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(v, 0u);
}

TEST_F(CheatDeviceTest, GameSharkCodesEnterTheTableDecryptedAndChecked) {
    // Decrypts to 45383841 001DC0DE. Read as little-endian bytes, the first word is 41 38 38 45,
    // or "A88E", which matches the code the fixture put in the ROM. Such a line is stored as type
    // -1.
    addGameSharkAdvanceCode("8791F57420D9F121", "id", false); // game "A88E"
    addGameSharkAdvanceCode("A9873144203A53CE", "coins", false);
    EXPECT_TRUE(headlessShell.errors.empty());
    ASSERT_EQ(gbaCheatCount, 2);
    EXPECT_EQ(gbaCheatTable[0].type, -1);
    EXPECT_EQ(gbaCheatTable[1].type, 1);
    // The plain code is 120048E0 0000270F: the leading 1 selects a 16-bit write, and the remaining
    // digits are the address 0x020048E0.
    EXPECT_EQ(gbaCheatTable[1].address, 0x020048E0u);
    EXPECT_EQ(gbaCheatTable[1].value, 0x270Fu);
    EXPECT_EQ(gbaCheatTable[1].origin, 256);
    EXPECT_STREQ(gbaCheatTable[1].codeText, "A9873144203A53CE");

    std::memcpy(romBuffer + 0xAC, "ZZZZ", 4);
    addGameSharkAdvanceCode("8791F57420D9F121", "id", false);
    // The mismatch is reported as error 38, but it is no reason to refuse the code: the table
    // still grows to three.
    ASSERT_EQ(headlessShell.errorIds, std::vector<int>{38});
    EXPECT_NE(headlessShell.errors[0].find("game A88E. Current game is ZZZZ"), std::string::npos);
    EXPECT_EQ(gbaCheatCount, 3) << "added anyway";

    // Fifteen digits, lower case, and a space in the middle. Each is refused with error 33 and
    // adds no entry. The shell is reset per text so that the list holds just that text's error.
    for (const char* bad : {"8791F57420D9F12", "8791f57420d9f121", "8791F574 20D9F121"}) {
        resetHeadlessShell();
        addGameSharkAdvanceCode(bad, "", false);
        EXPECT_EQ(headlessShell.errorIds, std::vector<int>{33}) << bad;
    }
    EXPECT_EQ(gbaCheatCount, 3);
}

// A key set unlike the devices', to show the parsers follow whatever keys they are given.
CheatDeviceKeys makeTestKeys() {
    CheatDeviceKeys k{};
    k.codeBreakerSeedXor1 = 0x2222;
    k.codeBreakerStart = 0x12345678;
    k.codeBreakerSeedXor2 = 0x3333;
    for (int v = 0; v < 2; v++)
        for (int i = 0; i < 256; i++) {
            // The sums wrap at 256, and the factors 7 and 13 are odd, so each table holds every
            // byte value once. The terms with v make the two versions differ: entry 1 is 10 and 14
            // for the first, 11 and 19 for the second.
            k.gameSharkLow[v][i] = u8(i * 7 + 3 + v);
            k.gameSharkHigh[v][i] = u8(i * 13 + 1 + 5 * v);
        }
    return k;
}

std::string encryptedCode(u32 a, u32 v, bool v3, u16 seed) {
    // Besides returning the text, this leaves gameSharkKeys of that version built from the seed.
    // The encryption changes the parameter copies, not the caller's words.
    makeGameSharkKeys(seed, v3);
    teaEncrypt(a, v, gameSharkKeys[v3]);
    return hex8(a) + hex8(v);
}

TEST_F(CheatDeviceTest, CodesUnderInjectedKeysMapOntoTheEngineTypes) {
    static const CheatDeviceKeys keys = makeTestKeys();
    cheatDeviceKeys = &keys;
    // Plain words go in and the expected table entry comes out. ROM patches count in halfwords:
    // 0x04EB96 doubled is 0x9D72C, giving 0x0809D72C. Subtractions become additions of a negative
    // value, so 5 turns into 0xFFFFFFFB. In the v3 rows the region is the digit above the low
    // five: 0x04225BC4 splits into region 2 and offset 0x25BC4, giving 0x02025BC4.
    const struct {
        bool v3;
        u32 a, v;
        s32 type;
        u32 address, value;
    } cases[] = {
        {false, 0x120048E0, 0x0000270F, 1, 0x020048E0, 0x270F},
        {false, 0x03003F62, 0x000000FF, 0, 0x03003F62, 0xFF},
        {false, 0x2300000C, 0x11223344, 2, 0x0300000C, 0x11223344},
        {false, 0x6404EB96, 0x00002002, 3, 0x0809D72C, 0x2002},
        {false, 0x64000001, 0x01000000, -1, 0xC8000002, 0x01000000},
        {false, 0x30000004, 0x12345678, 103, 0x00000004, 0x12345678},
        {false, 0x31100005, 0x02000010, 42, 0x02000010, 5},
        {false, 0x31200005, 0x02000010, 42, 0x02000010, 0xFFFFFFFB},
        {false, 0x31400100, 0x02000010, 42, 0x02000010, 0xFFFFFF00},
        {false, 0x82100100, 0x00000007, 4, 0x02000100, 7},
        {false, 0x84400100, 0x00000007, 6, 0x04000100, 0},
        {false, 0x80F00000, 0x00000003, 31, 0, 3},
        {false, 0xD4000130, 0x000000FE, 8, 0x04000130, 0xFE},
        {false, 0xD4000130, 0x003000FE, 107, 0x04000130, 0xFE},
        {false, 0xE0021234, 0x12000100, 109, 0x02000100, 0x1234},
        {false, 0xF8017F8C, 0x00000101, 112, 0x08017F8C, 0x101},
        {false, 0x70000000, 0x00000001, -1, 0x70000000, 1},
        {true, 0xC40005EC, 0x00008401, 112, 0x080005EC, 0x8401},
        {true, 0x04225BC4, 0x000F423F, 2, 0x02025BC4, 0x000F423F},
        {true, 0x42305008, 0x014C0001, 38, 0x03005008, 0x014C0001},
        {true, 0x00200010, 0x00000055, 23, 0x02000010, 0x55},
        {true, 0x00000000, 0x08000005, 31, 0, 5},
        {true, 0x00000000, 0x18123456, 15, 0, 0x123456},
        {true, 0x00000000, 0x40300010, 77, 0, 0x03000010},
        {true, 0xC7000130, 0x00000055, 76, 0x130, 0x55},
        {true, 0x88000010, 0x00000001, 78, 0x00000010, 1},
        {true, 0x06000010, 0x00000001, -1, 0x06000010, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex8(c.a) + " " + hex8(c.v));
        clearCheats();
        // clearCheats has just restored the default keys, so the test's keys must be set again
        // before the code is encrypted and added.
        cheatDeviceKeys = &keys;
        addGameSharkAdvanceCode(encryptedCode(c.a, c.v, c.v3, 0).c_str(), "", c.v3);
        ASSERT_EQ(gbaCheatCount, 1);
        const GBACheatEntry& e = gbaCheatTable[0];
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.address, c.address);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.origin, c.v3 ? 257 : 256);
        // Type 112 is the master code, and adding one also records its address globally.
        if (c.type == 112) {
            EXPECT_EQ(cheatMasterAddress, c.address);
        }
    }
}

TEST_F(CheatDeviceTest, ASeedChangeRekeysOnlyLaterCodesOfItsVersion) {
    static const CheatDeviceKeys keys = makeTestKeys();
    cheatDeviceKeys = &keys;
    // The plain line is DEADFACE 00001234, and its value is the seed for the codes that follow it.
    // It is stored with its address unchanged.
    addGameSharkAdvanceCode(encryptedCode(0xDEADFACE, 0x00001234, false, 0).c_str(), "", false);
    ASSERT_EQ(gbaCheatTable[0].address, 0xDEADFACEu);
    addGameSharkAdvanceCode(encryptedCode(0x03000010, 0x42, false, 0x1234).c_str(), "", false);
    // This code belongs to the other version and is made under seed 0. It must still decrypt after
    // the first version moved to 0x1234.
    addGameSharkAdvanceCode(encryptedCode(0x04225BC4, 0x42, true, 0).c_str(), "", true);
    ASSERT_EQ(gbaCheatCount, 3);
    EXPECT_EQ(gbaCheatTable[1].address, 0x03000010u) << "under the new seed";
    EXPECT_EQ(gbaCheatTable[2].address, 0x02025BC4u) << "the other version keeps its keys";
}

TEST_F(CheatDeviceTest, CodeBreakerMastersDecryptThePublishedLists) {
    seedCodeBreakerFromMaster(0x9266FA6C, 0x97BD);
    EXPECT_EQ(codeBreakerSeeds.xorWord1, 0x8281B506u);
    EXPECT_EQ(codeBreakerSeeds.xorHalf1, 0xE935);
    EXPECT_EQ(codeBreakerSeeds.xorWord2, 0xBDFB1EFAu);
    EXPECT_EQ(codeBreakerSeeds.xorHalf2, 0x6C33);
    // Each number from 0 to 47 occurs once, matching the 48 bits of a code: 32 in the address word
    // and 16 in the value.
    const u8 permutation[48] = {2,  1,  17, 22, 33, 27, 32, 16, 42, 14, 26, 7,  31, 6,  47, 24,
                                40, 23, 30, 39, 20, 41, 15, 8,  36, 25, 0,  38, 43, 10, 3,  11,
                                35, 18, 34, 9,  45, 4,  19, 21, 46, 5,  28, 37, 12, 13, 29, 44};
    EXPECT_EQ(std::memcmp(codeBreakerSeeds.permutation, permutation, 48), 0);
    const struct {
        u32 master, masterValue, a, v, plainA, plainV;
    } cases[] = {
        {0x9266FA6C, 0x97BD, 0xAE44960E, 0x2DD6, 0x74000130, 0x01FA},
        {0x9266FA6C, 0x97BD, 0x99468975, 0xECD8, 0x83000E38, 0x0000},
        {0x9266FA6C, 0x97BD, 0xFF62825E, 0xBC40, 0x83000E48, 0x83D2},
        {0x9266FA6C, 0x97BD, 0x805C1D31, 0xC295, 0x83000E4A, 0x0826},
        {0x9266FA6C, 0x97BD, 0x30BA206B, 0x961F, 0x72002DD4, 0x03C0},
        {0x9266FA6C, 0x97BD, 0x79C4A307, 0x6CDE, 0x42002DD0, 0x0000},
        {0x9266FA6C, 0x97BD, 0x79BA7465, 0xDC00, 0x00000002, 0x0002},
        {0x972DEB4E, 0xBE0E, 0xF4D9B2E3, 0xCD66, 0x0000FFE5, 0x000A},
        {0x972DEB4E, 0xBE0E, 0xF7A776EC, 0xD19D, 0x1000122A, 0x0007},
        {0x972DEB4E, 0xBE0E, 0x33806F88, 0x5D98, 0x83005034, 0x0001},
        {0x972DEB4E, 0xBE0E, 0x16635639, 0x2A38, 0x83004FEC, 0x03E7},
        {0x972DEB4E, 0xBE0E, 0xEEC7F625, 0xC1B1, 0x33005024, 0x000A},
        {0x972DEB4E, 0xBE0E, 0x36EB1071, 0xF777, 0x83005030, 0x967F},
        {0x972DEB4E, 0xBE0E, 0xCD57B087, 0x8001, 0x83005032, 0x0098},
        {0x972DEB4E, 0xBE0E, 0x936658B7, 0xEA90, 0x3300517C, 0x007F},
        {0x972DEB4E, 0xBE0E, 0xEFCF87C5, 0xF94E, 0x33005A56, 0x0008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex8(c.a));
        // The seeds are global and the rows use two different masters, so each row seeds again
        // before decrypting.
        seedCodeBreakerFromMaster(c.master, c.masterValue);
        u32 a = c.a, v = c.v;
        decryptCodeBreakerCode(a, v);
        EXPECT_EQ(a, c.plainA);
        EXPECT_EQ(v, c.plainV);
    }
}

TEST_F(CheatDeviceTest, CodeBreakerCodesEnterTheTableThroughTheirMaster) {
    // A line starting with 9 in first place is the master: it seeds the decryption of the lines
    // after it and is itself stored as type -1.
    addCodeBreakerCode("972DEB4E BE0E", "master");
    addCodeBreakerCode("F4D9B2E3 CD66", "game check"); // CRC FFE5 is another game's
    addCodeBreakerCode("F7A776EC D19D", "hook");
    addCodeBreakerCode("16635639 2A38", "rings");
    // The game check decrypts to 0000FFE5 000A. Its CRC isn't the loaded ROM's, which gives error
    // 40, yet the line is kept and counted.
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{40});
    ASSERT_EQ(gbaCheatCount, 4);
    EXPECT_EQ(gbaCheatTable[0].type, -1);
    EXPECT_EQ(gbaCheatTable[2].type, 112);
    // The hook decrypts to 1000122A 0007: the leading 1 marks a master address, counted from the
    // ROM base 0x08000000.
    EXPECT_EQ(gbaCheatTable[2].address, 0x0800122Au);
    EXPECT_EQ(cheatMasterAddress, 0x0800122Au);
    EXPECT_EQ(gbaCheatTable[3].type, 1);
    EXPECT_EQ(gbaCheatTable[3].address, 0x03004FECu);
    EXPECT_EQ(gbaCheatTable[3].value, 0x03E7u);
    EXPECT_EQ(countCodeBreakerCodes(), 4);

    // A list brings the seeds back from its first CodeBreaker line.
    const std::string path = cheatTestPath("cb.clt");
    ASSERT_TRUE(saveGbaCheatList(path.c_str()));
    // Wiping the seeds makes the next code depend on the load: EEC7F625 C1B1 becomes 33005024 000A
    // only if the seeds were rebuilt from the saved master.
    std::memset(&codeBreakerSeeds, 0, sizeof codeBreakerSeeds);
    ASSERT_TRUE(loadGbaCheatList(path.c_str()));
    addCodeBreakerCode("EEC7F625 C1B1", "lives");
    EXPECT_EQ(gbaCheatTable[4].type, 0);
    EXPECT_EQ(gbaCheatTable[4].address, 0x03005024u);
    std::filesystem::remove(path);
}

TEST_F(CheatDeviceTest, CodeBreakerLinesMapByTheirTopNibble) {
    // No master code: the lines are taken as they stand.
    const struct {
        std::vector<const char*> codes;
        s32 type; // of the last line, or 99 when none was added for it
        u32 address, value;
    } cases[] = {
        {{"82000101 0005"}, 1, 0x02000100, 5},
        {{"32000101 0005"}, 0, 0x02000101, 5},
        {{"22000100 00F0"}, 33, 0x02000100, 0xF0},
        {{"62000100 00F0"}, 11, 0x02000100, 0xF0},
        {{"72000100 00F0"}, 8, 0x02000100, 0xF0},
        {{"A2000100 00F0"}, 10, 0x02000100, 0xF0},
        {{"B2000100 00F0"}, 35, 0x02000100, 0xF0},
        {{"C2000100 00F0"}, 34, 0x02000100, 0xF0},
        {{"F2000100 0010"}, 50, 0x02000100, 0x10},
        {{"E2000100 FFFE"}, 32, 0x02000100, 0xFFFFFFFE},
        {{"D0000020 0003"}, 7, 0x20, 3},
        {{"D0000030 0003"}, 99, 0, 0},
        {{"12000123 0000"}, 112, 0x08000123, 0},
        {{"82000100 0005", "92000000 0001"}, -1, 0x92000000, 1},
        {{"42000100 0003", "00010002 0001"}, -1, 0x00010002, 1},
        {{"52000100 0006", "12345678 9ABC", "32000000 0001"}, -1, 0x32000000, 1},
        {{"52000100 0006", "12345678 9ABC", "32000000 0001", "32000004 0002"}, 0, 0x02000004, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.back());
        // Emptying the table removes any earlier first line, and zeroing the pending count keeps
        // data lines owed by one row from taking in the next row's code.
        clearCheats();
        resetHeadlessShell();
        for (const char* code : c.codes)
            addCodeBreakerCode(code, "");
        EXPECT_TRUE(headlessShell.errors.empty());
        if (c.type == 99) {
            // The rejected line leaves no entry and raises no error, so the count is one short and
            // there is nothing further to compare.
            EXPECT_EQ(gbaCheatCount, int(c.codes.size()) - 1);
            continue;
        }
        ASSERT_EQ(gbaCheatCount, int(c.codes.size()));
        const GBACheatEntry& e = gbaCheatTable[gbaCheatCount - 1];
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.address, c.address);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.origin, 512);
    }
    // The accepted form is eight upper-case digits, one space and four more. These have a short
    // value, a dash, a misplaced space and a lower-case digit.
    for (const char* bad : {"82000100 005", "82000100-0005", "8200010 00005", "82000100 000a"}) {
        resetHeadlessShell();
        addCodeBreakerCode(bad, "");
        EXPECT_EQ(headlessShell.errorIds, std::vector<int>{39}) << bad;
    }
}

TEST_F(CheatDeviceTest, TheGameCheckIsTheCrc16OfTheFirst64K) {
    // Adding i >> 8 makes 256-byte pages differ, so a checksum that read the wrong page would not
    // match.
    for (int i = 0; i < 0x10000; i++)
        romBuffer[i] = u8(i * 31 + (i >> 8));
    // Computed here without a table, from polynomial 0x1021 and start value 0xFFFF, so that the
    // result doesn't depend on the code under test.
    u16 crc = 0xFFFF; // bit by bit, most significant first
    for (int i = 0; i < 0x10000; i++) {
        crc ^= u16(romBuffer[i] << 8);
        for (int b = 0; b < 8; b++)
            crc = u16(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    EXPECT_EQ(computeRomCrc16(), crc);
    // hex8 pads the 16-bit CRC to eight digits, and substr(4) keeps the low four. The line starts
    // with 0, which makes it a game check, and as the first line without a leading 9 it is read
    // unencrypted.
    const std::string check = "0000" + hex8(crc).substr(4) + " 0000";
    addCodeBreakerCode(check.c_str(), "");
    EXPECT_TRUE(headlessShell.errors.empty()) << check;
}

// ---- SharkPort files ---------------------------------------------------------------------

struct SharkCheat {
    std::string description;
    std::string note;
    std::vector<std::string> lines; // 8 digits each
};
struct SharkGame {
    std::string name;
    std::vector<SharkCheat> cheats;
};

// Builds a file in the layout the importer reads. Numbers are little-endian 32-bit words, and a
// text is its length followed by its characters, without a terminator.
std::vector<u8> sharkPortFile(const std::vector<SharkGame>& games) {
    std::vector<u8> f;
    auto putInt = [&f](u32 v) {
        for (int k = 0; k < 4; k++)
            f.push_back(u8(v >> (8 * k)));
    };
    auto putText = [&f, &putInt](const std::string& s) {
        putInt(u32(s.size()));
        f.insert(f.end(), s.begin(), s.end());
    };
    putText("SharkPortCODES");
    // Twelve zero bytes between the signature and the game count. With the length word and the 14
    // characters before them, the count lands at offset 30.
    f.resize(f.size() + 12);
    putInt(u32(games.size()));
    for (const SharkGame& g : games) {
        putText(g.name);
        putInt(u32(g.cheats.size()));
        for (const SharkCheat& c : g.cheats) {
            putText(c.description);
            putText(c.note);
            putInt(0);
            putInt(u32(c.lines.size()));
            for (const std::string& line : c.lines) {
                // A code line has no length of its own: a zero word, then its eight digits, so
                // twelve bytes in the file.
                putInt(0);
                f.insert(f.end(), line.begin(), line.end());
            }
        }
    }
    return f;
}

// The first game is there to be skipped. In the second, two lines in a row make one code, so its
// cheats give two codes and one, and FFFFFFFF is left without a partner.
const std::vector<SharkGame> kSharkGames = {
    {"Other game", {{"Skipped", "a note the reader passes over", {"11111111", "22222222"}}}},
    {"Mario & Luigi",
     {{"Enable Code", "", {"502F4DE9", "75D4B6CA", "8791F574", "20D9F121"}},
      {"Unlimited Coins and a very long description", "", {"A9873144", "203A53CE", "FFFFFFFF"}}}},
};

TEST_F(CheatDeviceTest, SharkPortFilesBringTheChosenGamesCodes) {
    const std::string path = cheatTestPath("codes.spc");
    ASSERT_TRUE(writeBytes(path, sharkPortFile(kSharkGames)));
    EXPECT_EQ(countSharkPortGames(path.c_str()), 2);
    // Game indexes start at 0, so 1 is the second game. Its 8791F574 20D9F121 line is a check for
    // "A88E", which the fixture's ROM passes, so no error is expected.
    EXPECT_TRUE(importSharkPortFile(path.c_str(), 1, false));
    EXPECT_TRUE(headlessShell.errors.empty());
    ASSERT_EQ(gbaCheatCount, 3) << "the odd last line is left out";
    EXPECT_EQ(gbaCheatTable[0].type, 112);
    EXPECT_EQ(gbaCheatTable[2].address, 0x020048E0u);
    // Descriptions are cut to 31 characters.
    EXPECT_STREQ(gbaCheatTable[2].description, "Unlimited Coins and a very long");
    EXPECT_STREQ(gbaCheatTable[0].description, "Enable Code");
    // Index 2 is one past the last game. This import and the one from a missing file fail without
    // touching the three codes already present.
    EXPECT_FALSE(importSharkPortFile(path.c_str(), 2, false)) << "no such game";
    EXPECT_FALSE(importSharkPortFile(cheatTestPath("missing.spc").c_str(), 0, false));
    EXPECT_EQ(gbaCheatCount, 3);
    std::filesystem::remove(path);
}

TEST_F(CheatDeviceTest, MutatedSharkPortFilesAreReadSafely) {
    const std::string path = cheatTestPath("fuzz.spc");
    const std::vector<u8> good = sharkPortFile(kSharkGames);
    // The fixed seed makes the 600 inputs the same on each run.
    for (const auto& input : mutationsOf(good, 600, 44)) {
        clearCheats();
        resetHeadlessShell();
        ASSERT_TRUE(writeBytes(path, input));
        // The size's parity picks the version, so both decryption paths meet damaged input.
        const bool read = importSharkPortFile(path.c_str(), 1, input.size() % 2 == 0);
        ASSERT_LE(gbaCheatCount, kMaxGbaCheats);
        // The chosen game is the last in the file, so a shorter file has lost some of its bytes
        // and the import is expected to fail.
        if (input.size() < good.size() && read) {
            ADD_FAILURE() << "a cut file reads the chosen game whole";
            break;
        }
    }
    std::filesystem::remove(path);
}

} // namespace
