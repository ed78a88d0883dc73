// Bounded, seeded mutation fuzzing of everything the machine reads from outside: state
// bytes, state files, memory images, battery files, snapshots, IPS patches and images.
// A fixed number of rounds keeps it a fast, repeatable test; under ASan and UBSan any
// read past a buffer or undefined arithmetic fails it.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <zip.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gba/backup_memory.h"
#include "gba/battery_file.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/shark_snapshot.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"
#include "state_bytes.h"
#include "test_helpers.h"

namespace {

using Rng = XorShiftRng<11, u32>;

// Edges of the 8-, 16- and 32-bit ranges and of signed 32-bit arithmetic, plus some sizes and
// small counts. A length of 0x7FFFFFFF turns negative as soon as a signed sum adds 1 to it.
constexpr u32 kInteresting[] = {0,      1,       2,          0xFF,       0x100,      0x7FFF,
                                0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 512,
                                8192,   0x20000, 15,         14};

// Bit flips, extreme 32-bit values and cuts.
void mutate(Rng& rng, std::vector<u8>& data, int edits) {
    // The size is read again for each edit because a cut shrinks the data. A cut at offset 0
    // empties it, and the loop then ends since there is no byte left to pick.
    for (int e = 0; e < edits && !data.empty(); e++) {
        const u32 at = rng.below(u32(data.size()));
        switch (rng.below(4)) {
        case 0: data[at] ^= u8(1u << rng.below(8)); break;
        case 1: data[at] = u8(rng.next()); break;
        case 2:
            // An offset in the last three bytes has no room for a 32-bit value, so that edit is
            // dropped rather than written past the end.
            if (at + 4 <= data.size())
                putLe32(data, int(at), kInteresting[rng.below(std::size(kInteresting))]);
            break;
        case 3:
            // Cuts are kept rare, about one edit in 32, because a cut throws away all the damage
            // made behind it.
            if (rng.below(8) == 0) data.resize(at);
            break;
        }
    }
}

// Replaces the file's content. An empty vector still leaves an empty file behind, which is a case
// the loaders must meet.
void writeBytes(const std::string& path, const std::vector<u8>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

class GbaFuzz : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        // Fills the title and game code of the cartridge header with 16 bytes; the literal's
        // closing zero is not copied.
        std::memcpy(romBuffer + 0xA0, "FUZZTARGET00ZFUZ", 16);
        // A sparse pattern, so that work RAM isn't all zero in the saved states. The step is odd,
        // so the low bytes keep changing: 0, 97, 194, then 35 for offset 291.
        for (u32 i = 0; i < kWramSize; i += 97)
            wramBuffer[i] = u8(i);
    }
};

// Each round damages a fresh copy of one good state. A copy that loads must survive a frame, and
// one that is refused must leave the machine as it was.
TEST_F(GbaFuzz, StateBytesOfEveryVersion) {
    Rng rng{0x9E3779B97F4A7C15ull};
    const std::vector<u8> good = currentStateBytes();
    ASSERT_FALSE(good.empty());
    int refused = 0;
    for (int round = 0; round < 300; round++) {
        std::vector<u8> bad = good;
        // Older versions read the same bytes in other layouts.
        if (rng.below(3) == 0) putLe32(bad, 0, 1 + rng.below(14));
        // Building the state bytes for a comparison is costly, so only rounds 0, 25, 50 and so on
        // take them, and they are compared only if the load is refused.
        const bool checkUnchanged = round % 25 == 0;
        std::vector<u8> before;
        if (checkUnchanged) before = currentStateBytes();
        const u32 kinds = rng.below(3);
        if (kinds == 0) {
            // Damage near the checked fields rather than in the big memories.
            for (int e = 0; e < 3; e++) {
                // The final 4 keeps the 32-bit write inside the data. The state must be longer
                // than 585707 bytes, or the unsigned subtraction wraps to a huge range.
                const u32 at = 585703 + rng.below(u32(bad.size() - 585703 - 4));
                putLe32(bad, int(at), kInteresting[rng.below(std::size(kInteresting))]);
            }
        } else {
            mutate(rng, bad, 1 + int(rng.below(6)));
        }
        if (loadStateBytes(bad)) {
            // A state that passed the checks must run.
            activeMachine.runFrame(activeMachine.ticksPerCall);
            // Puts the machine back before the next round, and shows that a good state still loads
            // after a damaged one has run.
            ASSERT_TRUE(loadStateBytes(good));
        } else {
            refused++;
            if (checkUnchanged) {
                EXPECT_EQ(currentStateBytes(), before) << "round " << round;
            }
        }
    }
    // Guards the test itself: if the damage stopped reaching checked fields, nearly all rounds
    // would load and the refusal branch would go untested.
    EXPECT_GT(refused, 50);
}

// The results of the loads in the loop are ignored, since damaged data may be taken or refused.
// What counts is that neither form crashes or reads out of bounds.
TEST_F(GbaFuzz, CompressedFilesAndMemoryImages) {
    Rng rng{12345};
    std::vector<u8> image(400000);
    ASSERT_TRUE(gbaSaveStateToMemory(image.data(), int(image.size())));
    const std::string path = tempPath("zub_fuzz.sgm");
    ASSERT_TRUE(gbaSaveStateFile(path.c_str()));
    const std::vector<u8> file = readFile(path);
    for (int round = 0; round < 60; round++) {
        std::vector<u8> badImage = image;
        mutate(rng, badImage, 1 + int(rng.below(4)));
        // A cut image is padded with zeros to its full size, so the loader always gets the same
        // buffer length. The file below keeps its cut length instead.
        badImage.resize(image.size(), 0);
        gbaLoadStateFromMemory(badImage.data(), int(badImage.size()));
        std::vector<u8> badFile = file;
        mutate(rng, badFile, 1 + int(rng.below(4)));
        writeBytes(path, badFile);
        gbaLoadStateFile(path.c_str());
    }
    // The length field of an image pointing past its buffer.
    std::vector<u8> longImage = image;
    // The length is still positive as a signed int, but adding just 16 to it overflows, so a check
    // that sums before comparing would be fooled.
    putLe32(longImage, 4, 0x7FFFFFF0);
    EXPECT_FALSE(gbaLoadStateFromMemory(longImage.data(), int(longImage.size())));
    std::remove(path.c_str());
}

TEST_F(GbaFuzz, BatteryFiles) {
    Rng rng{777};
    const std::string path = tempPath("zub_fuzz.sav");
    // Every size near each layout (512, 8 KB, 64 KB, 128 KB), sizes between, and past the
    // largest; each load either takes a whole layout or refuses with the rest untouched.
    std::vector<int> sizes;
    for (int size = 0; size <= 16; size++)
        sizes.push_back(size);
    // Two bytes either side of each layout, for example 510 to 514 around 512, to catch
    // comparisons that are off by one.
    for (int layout : {512, 8192, 32768, 65536, 131072, 262144})
        for (int d = -2; d <= 2; d++)
            sizes.push_back(layout + d);
    for (int size = 1000; size < 140000; size += 4099)
        sizes.push_back(size);
    for (int size : sizes) {
        // Set again for each size, so that every load starts from the same flag whatever the load
        // before it did.
        gbaBatteryWritesEnabled = 1;
        std::vector<u8> data(static_cast<size_t>(size));
        for (u8& b : data)
            b = u8(rng.next());
        writeBytes(path, data);
        gbaLoadBatteryFile(path.c_str());
        // The same bytes go through the stream reader as well, on top of what the file load left.
        // The stream is closed while the vector behind it still exists.
        StateStream stream = openPlainStateStream(data.data(), int(data.size()));
        gbaLoadBatteryFromStream(stream);
        streamClose(stream);
    }
    std::remove(path.c_str());
}

TEST_F(GbaFuzz, Snapshots) {
    Rng rng{4242};
    const std::string path = tempPath("zub_fuzz.sps");
    // Chosen before the export, so that the good snapshot is made with a known save type.
    resolvedSaveType = SAVE_SRAM;
    ASSERT_TRUE(gbaExportSharkSnapshot(path.c_str(), "title", "description", "notes"));
    const std::vector<u8> good = readFile(path);
    for (int round = 0; round < 150; round++) {
        std::vector<u8> bad = good;
        // Most damage lands in the header, where the lengths are.
        if (rng.below(2)) {
            // Offsets 0 to 79, so the last write ends at byte 82 and the exported snapshot must be
            // at least that long.
            const u32 at = rng.below(80);
            putLe32(bad, int(at), kInteresting[rng.below(std::size(kInteresting))]);
        } else {
            mutate(rng, bad, 1 + int(rng.below(4)));
        }
        writeBytes(path, bad);
        gbaImportSharkSnapshot(path.c_str());
    }
    std::remove(path.c_str());
}

// Patches are built in the IPS layout first and damaged afterwards, so that many get past the
// magic and reach the record handling.
TEST(GbaFuzzFiles, IpsPatchesAndImages) {
    Rng rng{99};
    const std::string patch = tempPath("zub_fuzz.ips");
    for (int round = 0; round < 200; round++) {
        std::vector<u8> data = {'P', 'A', 'T', 'C', 'H'};
        const int records = int(rng.below(6));
        for (int r = 0; r < records; r++) {
            // One offset in four sits at the top of the 24-bit range. The rest go up to three
            // times the 0x1000-byte image, so records fall inside it, across its end and beyond
            // it.
            const u32 offset = rng.below(4) == 0 ? 0xFFFFFF - rng.below(4) : rng.below(0x3000);
            data.push_back(u8(offset >> 16));
            data.push_back(u8(offset >> 8));
            data.push_back(u8(offset));
            const u32 length = rng.below(3) == 0 ? 0 : rng.below(300);
            data.push_back(u8(length >> 8));
            data.push_back(u8(length));
            // A zero length marks a run-length record, which carries three more bytes: a 16-bit
            // run count and the value to repeat.
            const u32 payload = length ? length : 3;
            for (u32 i = 0; i < payload; i++)
                data.push_back(u8(rng.next()));
        }
        if (rng.below(2)) data.insert(data.end(), {'E', 'O', 'F'});
        // Zero to two edits, so about a third of the patches stay well formed.
        mutate(rng, data, int(rng.below(3)));
        writeBytes(patch, data);
        int size = 0x1000;
        // Must come from new[], because the pointer and size are passed by address and the patcher
        // can put a larger array in their place. Whatever pointer comes back is freed here.
        u8* buffer = new u8[size_t(size)]();
        applyIpsPatch(patch.c_str(), &buffer, &size);
        delete[] buffer;
    }
    std::remove(patch.c_str());

    // Images: plain, gzip-framed and zip-framed garbage under each name.
    for (const char* name : {"zub_fuzz.gba", "zub_fuzz.gba.gz", "zub_fuzz.zip"}) {
        const std::string path = tempPath(name);
        for (int round = 0; round < 30; round++) {
            std::vector<u8> data(rng.below(4096));
            for (u8& b : data)
                b = u8(rng.next());
            // Random bytes would hardly ever begin with the gzip magic and the deflate method, so
            // they are planted. The size test makes sure those bytes exist.
            if (data.size() > 4 && std::strstr(name, ".gz")) {
                data[0] = 0x1F;
                data[1] = 0x8B;
                data[2] = 8;
            }
            if (data.size() > 4 && std::strstr(name, ".zip"))
                std::memcpy(data.data(), "PK\x03\x04", 4);
            writeBytes(path, data);
            int size = 0;
            // With no buffer given, the returned array belongs to the caller. A refused image
            // gives null, which delete[] accepts.
            u8* image = loadImageFile(path.c_str(), isGbaImageName, nullptr, &size);
            delete[] image;
            detectImageKind(path.c_str());
        }
        std::remove(path.c_str());
    }
}

} // namespace

namespace {

// Returns void because the ASSERT macros need it; a failed one leaves only this helper, not the
// calling test.
void writeZipMembers(const std::string& path,
                     const std::vector<std::pair<std::string, std::vector<u8>>>& members) {
    zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(z);
    for (const auto& [name, data] : members) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        // An empty member is opened and closed without a write, so it still gets its entry in the
        // archive.
        if (!data.empty()) zipWriteInFileInZip(z, data.data(), unsigned(data.size()));
        zipCloseFileInZip(z);
    }
    // Closing writes the central directory, so the file can be read back only after this.
    zipClose(z, nullptr);
}

} // namespace

// Real zip containers with odd names (up to the 16-bit limit, around the name room) and
// sizes, then damage to their records: the local headers, the central directory and its
// end record, where the sizes and name lengths are.
TEST(GbaFuzzFiles, ZipContainers) {
    Rng rng{0x21F};
    const std::string path = tempPath("zub_fuzz_container.zip");
    const char* extensions[] = {".gba", ".gb", ".txt", ".bios", ".bin", ".GBA", ""};
    // The extension is added on top: 2043 plus ".bios" makes exactly 2048, and 65000 plus five
    // still fits the 16-bit name length.
    const size_t nameLengths[] = {1, 4, 5, 12, 2040, 2043, 2047, 2048, 2049, 4100, 65000};
    for (int round = 0; round < 120; round++) {
        std::vector<std::pair<std::string, std::vector<u8>>> members;
        const int count = 1 + int(rng.below(3));
        for (int m = 0; m < count; m++) {
            const char* ext = extensions[rng.below(std::size(extensions))];
            size_t length = nameLengths[rng.below(std::size(nameLengths))];
            std::string name(length, char('a' + rng.below(26)));
            name += ext;
            if (rng.below(4) == 0 && name.size() > 8) name[name.size() / 2] = '.';
            // The third entry draws from the generator even when another size is picked, so
            // changing this list alters every later round.
            const u32 sizes[] = {0, 1, 100, rng.below(5000), 16384};
            std::vector<u8> data(sizes[rng.below(std::size(sizes))]);
            for (u8& b : data)
                b = u8(rng.next());
            members.emplace_back(std::move(name), std::move(data));
        }
        writeZipMembers(path, members);
        std::vector<u8> bytes = readFile(path);
        // Every fourth container stays intact, so the loaders also walk whole archives with odd
        // names to the end.
        if (round % 4 != 0 && bytes.size() > 64) {
            for (int e = 1 + int(rng.below(4)); e > 0; e--) {
                // Most damage near the end (the central directory) or the start.
                const u32 span = u32(bytes.size()) - 4;
                // The first choice gives the last 120 offsets at which a 32-bit write still fits,
                // up to size minus 4; the second gives offsets 0 to 63.
                const u32 at = rng.below(2) ? span - rng.below(std::min<u32>(span, 120))
                                            : rng.below(std::min<u32>(span, 64));
                if (rng.below(2))
                    putLe32(bytes, int(at), kInteresting[rng.below(std::size(kInteresting))]);
                else
                    bytes[at] = u8(rng.next());
            }
            writeBytes(path, bytes);
        }
        int size = 0;
        delete[] loadImageFile(path.c_str(), isGbaImageName, nullptr, &size);
        std::vector<u8> buffer(16384);
        size = int(buffer.size());
        // Here the caller supplies the buffer and passes its capacity in size, so there is nothing
        // to free.
        loadImageFile(path.c_str(), isGbImageName, buffer.data(), &size);
        loadBiosFile(buffer.data(), path.c_str());
        detectImageKind(path.c_str());
    }
    std::remove(path.c_str());
}

// A real ELF program with damage in its file and program headers, loaded by the ROM-open
// road; what loads also runs.
TEST(GbaFuzzFiles, ElfImages) {
    Rng rng{0xE1F};
    const std::vector<u8> good =
        readFile(std::string(ZUB_TEST_PROGRAM_ELFS) + "/zub_program_breakpoint.elf");
    ASSERT_GT(good.size(), 52u);
    // Program header offset plus 32 bytes for each header, the count being the 16-bit value at 44.
    // Two headers at offset 52 end at 52 + 64 = 116.
    const u32 headersEnd = readLe32(good.data() + 28) + 32u * (good[44] | good[45] << 8);
    const std::string path = tempPath("zub_fuzz_image.elf");
    // There is no fixture here, so the test resets the shell itself and brings the machine up and
    // down in each round that loads.
    resetHeadlessShell();
    int loaded = 0;
    for (int round = 0; round < 150; round++) {
        std::vector<u8> bad = good;
        for (int e = 1 + int(rng.below(3)); e > 0; e--) {
            const u32 at = rng.below(std::min<u32>(headersEnd, u32(bad.size()) - 4));
            switch (rng.below(3)) {
            case 0: putLe32(bad, int(at), kInteresting[rng.below(std::size(kInteresting))]); break;
            case 1: bad[at] = u8(rng.next()); break;
            case 2: bad[44] = u8(rng.next()); break; // the program header count
            }
        }
        if (rng.below(10) == 0) bad.resize(rng.below(u32(bad.size())));
        writeBytes(path, bad);
        if (gbaLoadRom(path.c_str()) == 0) continue;
        loaded++;
        gbaInit();
        loadBiosForInit(nullptr, false);
        gbaReset();
        activeMachine = gbaMachineOps;
        activeMachine.runFrame(activeMachine.ticksPerCall);
        gbaShutDown();
        activeMachine = {};
    }
    // This global outlives the test, so it is cleared for the tests that run after it.
    multibootImage = 0;
    // Makes sure that the run after a load is really exercised and the damage isn't simply refused
    // every time.
    EXPECT_GT(loaded, 10);
    std::remove(path.c_str());
}

// The frame and lag counters and the length fields of a state at their extremes: a state
// that loads runs on without overflowing.
TEST_F(GbaFuzz, CountersAndLengthsInStates) {
    Rng rng{0xC0C0};
    // Two distinctive values set before the state is taken, so that the counters' offsets can be
    // searched for instead of being fixed in the test.
    emulatedFrameCount = 0x13572468;
    lagFrameCount = 0x24681357;
    const std::vector<u8> good = currentStateBytes();
    ASSERT_FALSE(good.empty());
    auto find = [&](u32 marker) {
        for (size_t at = 0; at + 4 <= good.size(); at++)
            if (readLe32(good.data() + at) == marker) return int(at);
        return -1;
    };
    const int frameAt = find(0x13572468);
    const int lagAt = find(0x24681357);
    ASSERT_GE(frameAt, 0);
    ASSERT_GE(lagAt, 0);
    // Counting two frames on from 0x7FFFFFFE passes the largest signed value on the second step.
    const u32 extremes[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFE, 0};
    int loads = 0;
    for (int round = 0; round < 60; round++) {
        std::vector<u8> bad = good;
        putLe32(bad, frameAt, extremes[rng.below(std::size(extremes))]);
        putLe32(bad, lagAt, extremes[rng.below(std::size(extremes))]);
        // Now and then a length or count field of the tail too.
        if (rng.below(2)) {
            // Lands between 407 and 8 bytes before the end, so the write always fits.
            const u32 at = u32(bad.size()) - 8 - rng.below(400);
            putLe32(bad, int(at), kInteresting[rng.below(std::size(kInteresting))]);
        }
        if (!loadStateBytes(bad)) continue;
        loads++;
        // Set after the load, which can bring its own value. With the processor halted the frames
        // pass without running program code.
        cpuHalted = 1;
        for (int f = 0; f < 2; f++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
    }
    // About half the rounds change only the counters, and those should all load.
    EXPECT_GT(loads, 20) << "the counters at their extremes are legal";
}
