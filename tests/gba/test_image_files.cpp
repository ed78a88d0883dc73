/*
 * Exercises image, BIOS and patch loading on real files that the tests write into a temporary
 * directory. A typical test builds a plain, gzip or ZIP file with the helpers, passes its path to
 * the loader, then compares the bytes and size it gets back. Failures are read from headlessShell,
 * which collects error texts and ids. That record is shared by all tests, so the fixture clears it
 * before each of its tests, and tests that provoke several errors clear it again in between.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zip.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gba/image_files.h"
#include "gba/machine_setup.h"
#include "headless_shell.h"

namespace {

// Owns a fresh directory for as long as it lives; the destructor removes it with everything the
// test wrote there.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // string literal.
        char templ[] = "/tmp/zub-images-XXXXXX";
        path = mkdtemp(templ);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const char* name) const { return path + "/" + name; }
};

// The i * 7 part alone repeats every 256 bytes; adding i >> 8 shifts each following page by one,
// so a page read from the wrong place shows. With seed 1, byte 0 is 1 and byte 256 is 2. The whole
// pattern repeats after 64K.
std::vector<u8> pattern(size_t n, u8 seed = 1) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = u8(i * 7 + seed + (i >> 8));
    return v;
}

// A failed ASSERT in these void helpers returns from the helper only; the calling test goes on.
void writeFile(const std::string& path, const void* data, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(data, 1, n, f);
    std::fclose(f);
}

void writeGzip(const std::string& path, const std::vector<u8>& data) {
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_TRUE(gz);
    gzwrite(gz, data.data(), unsigned(data.size()));
    gzclose(gz);
}

// Members are stored in the order given, which matters to tests that expect the loader to take the
// first fitting one.
void writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::vector<u8>>>& members) {
    zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(z);
    for (const auto& [name, data] : members) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        zipWriteInFileInZip(z, data.data(), unsigned(data.size()));
        zipCloseFileInZip(z);
    }
    // Closing writes the central directory, without which the file is not a readable archive.
    zipClose(z, nullptr);
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override { resetHeadlessShell(); }
    TempDir dir;
};

} // namespace

TEST(ImageNames, ChecksTellMachinesApart) {
    struct Case {
        const char* name;
        int kind;
        bool multiboot;
    };
    // None of these files exists, so the name alone decides. Kind 0 is a GBA image, 1 a Game Boy
    // one and -1 neither. Case is ignored and a gzip ending is looked through, but "a.gb" is too
    // short to count while "ab.gb" passes.
    const Case cases[] = {
        {"game.gba", 0, false}, {"game.GBA.gz", 0, false}, {"x.AGB", 0, false},
        {"demo.mb", 0, true},   {"a.gb", -1, false},       {"ab.gb", 1, false},
        {"t.gbc.z", 1, false},  {"tile.sgb", 1, false},    {"notes.txt", -1, false},
        {"prog.elf", 0, false}, {"x.bin", 0, false},       {"gba", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectImageKind(c.name), c.kind) << c.name;
        // The flag is a global left by the detection call. The GBA names after "demo.mb" also
        // prove that it does not stay set.
        if (c.kind == 0) {
            EXPECT_EQ(multibootImage != 0, c.multiboot) << c.name;
        }
    }
    EXPECT_TRUE(isGzipName("ab.z"));
    EXPECT_FALSE(isGzipName("a.z")) << "too short";
    EXPECT_FALSE(isGzipName("a.zip"));
    EXPECT_TRUE(isGbaBiosName("gba_bios.bios"));
    EXPECT_EQ(nextPowerOfTwo(0), 1u);
    // 2^19 is 524288, too small for 1000001, so the result is 1048576.
    EXPECT_EQ(nextPowerOfTwo(1000001), 1u << 20);
    char stripped[32];
    stripGzipExtension("game.gba.gz", stripped, sizeof stripped);
    EXPECT_STREQ(stripped, "game.gba");
}

TEST_F(ImageFiles, PlainGzipAndZipLoadTheSameBytes) {
    const std::vector<u8> image = pattern(100000);
    writeFile(dir.file("plain.gba"), image.data(), image.size());
    writeGzip(dir.file("packed.gba.gz"), image);
    // The text member comes first, so the loader has to pass over it and pick by the member's
    // name.
    writeZip(dir.file("archive.zip"), {{"readme.txt", pattern(10, 3)}, {"inner.gba", image}});
    for (const char* name : {"plain.gba", "packed.gba.gz", "archive.zip"}) {
        int size = 0;
        // With no buffer given the loader allocates one, and the caller must free it with
        // delete[].
        u8* data = loadImageFile(dir.file(name).c_str(), isGbaImageName, nullptr, &size);
        ASSERT_TRUE(data) << name;
        EXPECT_EQ(size, 100000) << name;
        EXPECT_EQ(std::memcmp(data, image.data(), image.size()), 0) << name;
        delete[] data;
    }
    EXPECT_EQ(detectImageKind(dir.file("archive.zip").c_str()), 0);
    EXPECT_TRUE(headlessShell.errors.empty());
}

TEST_F(ImageFiles, WantedSizeCutsTheReadButReportsTheFullSize) {
    const std::vector<u8> image = pattern(4 << 20);
    writeGzip(dir.file("big.gba.gz"), image);
    std::vector<u8> buffer(1 << 20);
    // The size goes in as the room in the buffer and comes back as the full image length, here 1
    // MB in and 4 MB out.
    int size = 1 << 20;
    ASSERT_TRUE(
        loadImageFile(dir.file("big.gba.gz").c_str(), isGbaImageName, buffer.data(), &size));
    EXPECT_EQ(size, 4 << 20);
    EXPECT_EQ(std::memcmp(buffer.data(), image.data(), buffer.size()), 0);
}

TEST_F(ImageFiles, FailuresReportTheirMessages) {
    writeZip(dir.file("texts.zip"), {{"a.txt", pattern(5)}, {"b.doc", pattern(5)}});
    writeFile(dir.file("notzip.zip"), "garbage", 7);
    // A gzip file whose trailer claims more than its stream holds.
    std::vector<u8> gz;
    {
        writeGzip(dir.file("short.gba.gz"), pattern(1000));
        gz = [&] {
            std::FILE* f = std::fopen(dir.file("short.gba.gz").c_str(), "rb");
            std::vector<u8> v(4096);
            v.resize(std::fread(v.data(), 1, v.size(), f));
            std::fclose(f);
            return v;
        }();
        // The last four bytes of a gzip file hold the unpacked length, low byte first. The stream
        // yields 1000 bytes, so a claim of 5000 leaves it 4000 short.
        const u32 claimed = 5000;
        std::memcpy(gz.data() + gz.size() - 4, &claimed, 4);
        writeFile(dir.file("short.gba.gz"), gz.data(), gz.size());
    }
    // Too short to hold a gzip trailer at all.
    writeFile(dir.file("tiny.gba.gz"), "\x1f\x8b", 2);
    struct Case {
        const char* name;
        int id;
    };
    const Case cases[] = {
        {"missing.gba", 9},   {"texts.zip", 8},    {"notzip.zip", 6},
        {"short.gba.gz", 10}, {"tiny.gba.gz", 10},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the last id below cannot come from the case before.
        resetHeadlessShell();
        int size = 0;
        EXPECT_EQ(loadImageFile(dir.file(c.name).c_str(), isGbaImageName, nullptr, &size), nullptr)
            << c.name;
        ASSERT_FALSE(headlessShell.errorIds.empty()) << c.name;
        EXPECT_EQ(headlessShell.errorIds.back(), c.id) << c.name;
    }
    resetHeadlessShell();
    EXPECT_EQ(detectImageKind(dir.file("texts.zip").c_str()), -1);
    EXPECT_EQ(headlessShell.errors.back(), "No image found on ZIP file " + dir.file("texts.zip"));
}

TEST_F(ImageFiles, OverlongZipEntryNamesAreNoImages) {
    // Names at and past the room for one: minizip leaves such a name unterminated.
    const std::vector<u8> image = pattern(3000, 9);
    // The limit lies between 2047 and 2048: a name needs one more byte for its terminator in a
    // room of 2048.
    for (size_t length : {2046u, 2047u, 2048u, 2049u, 5000u}) {
        SCOPED_TRACE(length);
        std::string longName(length - 4, 'a');
        longName += ".gba";
        // A long name whose first 2048 bytes end in an image extension, too.
        std::string cutName(2044, 'b');
        // 2044 letters and ".gba" make exactly 2048 bytes, so a name cut there would pass for an
        // image although it really ends in ".txt".
        cutName += ".gbaxxxx.txt";
        writeZip(dir.file("long.zip"),
                 {{longName, pattern(10, 2)}, {cutName, pattern(10, 3)}, {"game.gba", image}});
        const bool fits = length < 2048;
        int size = 0;
        u8* data = loadImageFile(dir.file("long.zip").c_str(), isGbaImageName, nullptr, &size);
        ASSERT_TRUE(data);
        // A name that fits makes the first member, of 10 bytes, the image; otherwise both long
        // names are skipped and game.gba with its 3000 bytes is loaded.
        EXPECT_EQ(size, fits ? 10 : 3000);
        if (!fits) {
            EXPECT_EQ(std::memcmp(data, image.data(), image.size()), 0);
        }
        delete[] data;
        // A zipped BIOS goes through the same names (none of these is one).
        std::vector<u8> bios(16384);
        EXPECT_FALSE(loadBiosFile(bios.data(), dir.file("long.zip").c_str()));
        EXPECT_EQ(detectImageKind(dir.file("long.zip").c_str()), 0);
        // With no other member to fall back on, an overlong name leaves the archive without an
        // image.
        writeZip(dir.file("only.zip"), {{longName, pattern(10, 2)}});
        resetHeadlessShell();
        EXPECT_EQ(detectImageKind(dir.file("only.zip").c_str()), fits ? 0 : -1);
    }
}

TEST_F(ImageFiles, EveryMemberOfAGzipStreamLoads) {
    const std::vector<u8> first = pattern(200000, 4);
    const std::vector<u8> second = pattern(1000, 5);
    writeGzip(dir.file("multi.gba.gz"), first);
    {
        // Appending adds a second complete gzip member. Its trailer says 1000, so the length must
        // come from unpacking both: 200000 + 1000.
        gzFile gz = gzopen(dir.file("multi.gba.gz").c_str(), "ab");
        ASSERT_TRUE(gz);
        gzwrite(gz, second.data(), unsigned(second.size()));
        gzclose(gz);
    }
    int size = 0;
    u8* data = loadImageFile(dir.file("multi.gba.gz").c_str(), isGbaImageName, nullptr, &size);
    ASSERT_TRUE(data);
    EXPECT_EQ(size, 201000) << "not the last member's length";
    EXPECT_EQ(std::memcmp(data, first.data(), first.size()), 0);
    EXPECT_EQ(std::memcmp(data + first.size(), second.data(), second.size()), 0);
    delete[] data;
    EXPECT_TRUE(headlessShell.errors.empty());
}

TEST_F(ImageFiles, BiosFileMustBeExactly16K) {
    std::vector<u8> bios(16384, 0x5A);
    writeFile(dir.file("good.bin"), bios.data(), bios.size());
    // One byte more than 16384 is enough to be refused.
    bios.push_back(0);
    writeFile(dir.file("long.bin"), bios.data(), bios.size());
    std::vector<u8> buffer(16384);
    EXPECT_TRUE(loadBiosFile(buffer.data(), dir.file("good.bin").c_str()));
    EXPECT_TRUE(headlessShell.errors.empty());
    EXPECT_FALSE(loadBiosFile(buffer.data(), dir.file("long.bin").c_str()));
    // Comparing the whole list also proves that only one error was reported.
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{12});
    resetHeadlessShell();
    EXPECT_FALSE(checkBiosFile(dir.file("none.bin").c_str()));
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{9}) << "a missing file has no size";
    EXPECT_EQ(headlessShell.errors.back(),
              "Error opening image " + dir.file("none.bin") + ": No such file or directory");
    EXPECT_FALSE(checkBiosFile(""));
}

TEST_F(ImageFiles, IpsPatchesCopyRunAndGrow) {
    // IPS stores its numbers high byte first: a 24-bit offset, then a 16-bit length.
    auto be24 = [](std::vector<u8>& v, u32 x) {
        v.push_back(u8(x >> 16));
        v.push_back(u8(x >> 8));
        v.push_back(u8(x));
    };
    auto be16 = [](std::vector<u8>& v, u32 x) {
        v.push_back(u8(x >> 8));
        v.push_back(u8(x));
    };
    std::vector<u8> patch = {'P', 'A', 'T', 'C', 'H'};
    be24(patch, 0x10);
    be16(patch, 3);
    patch.insert(patch.end(), {0xAA, 0xBB, 0xCC});
    be24(patch, 0x20);
    // A length of zero marks a run: a 16-bit count and one fill byte follow, here 0xFF over
    // 0x20-0x2F.
    be16(patch, 0);
    be16(patch, 0x10);
    patch.push_back(0xFF);
    be24(patch, 0x3F); // ends exactly at the buffer size: the buffer doubles
    be16(patch, 1);
    patch.push_back(0x11);
    // A record far past twice the buffer grows it as far as needed, within IPS's reach.
    be24(patch, 0x1000);
    be16(patch, 2);
    patch.insert(patch.end(), {0x22, 0x33});
    patch.insert(patch.end(), {'E', 'O', 'F'});
    writeFile(dir.file("p.ips"), patch.data(), patch.size());

    int size = 0x40;
    // Growing may replace the buffer, so it is passed by address and must come from new[]. It
    // starts zeroed, which lets the check at 0x30 show that the run stopped in time.
    u8* buffer = new u8[size]();
    applyIpsPatch(dir.file("p.ips").c_str(), &buffer, &size);
    // The last record ends at 0x1002; how much further the buffer grows is left open.
    ASSERT_GE(size, 0x1002);
    EXPECT_EQ(buffer[0x10], 0xAA);
    EXPECT_EQ(buffer[0x12], 0xCC);
    for (int i = 0x20; i < 0x30; i++)
        EXPECT_EQ(buffer[i], 0xFF);
    EXPECT_EQ(buffer[0x30], 0);
    EXPECT_EQ(buffer[0x3F], 0x11);
    EXPECT_EQ(buffer[0x1001], 0x33);
    delete[] buffer;

    // Not a patch, and a patch cut inside a record: nothing beyond the last whole record.
    writeFile(dir.file("bad.ips"), "PATCX", 5);
    // This record names offset 1 and length 4 but carries only two data bytes. It would end at 5,
    // within the 8-byte buffer, so the size must stay as it is.
    std::vector<u8> cut = {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 4, 0x99, 0x98};
    writeFile(dir.file("cut.ips"), cut.data(), cut.size());
    size = 8;
    buffer = new u8[size]();
    applyIpsPatch(dir.file("bad.ips").c_str(), &buffer, &size);
    applyIpsPatch(dir.file("missing.ips").c_str(), &buffer, &size);
    EXPECT_EQ(size, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(buffer[i], 0);
    applyIpsPatch(dir.file("cut.ips").c_str(), &buffer, &size);
    EXPECT_EQ(size, 8);
    delete[] buffer;

    // No buffer yet: the patch allocates one and copies nothing from the missing old one.
    buffer = nullptr;
    size = 0;
    applyIpsPatch(dir.file("p.ips").c_str(), &buffer, &size);
    ASSERT_NE(buffer, nullptr);
    ASSERT_GE(size, 0x1002);
    EXPECT_EQ(buffer[0x11], 0xBB);
    EXPECT_EQ(buffer[0x1000], 0x22);
    delete[] buffer;
}
