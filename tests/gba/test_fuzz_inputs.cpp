// Bounded, seeded mutation fuzzing of everything the machine reads from outside: state
// bytes, state files, memory images, battery files, snapshots, IPS patches and images.
// A fixed number of rounds keeps it a fast, repeatable test; under ASan and UBSan any
// read past a buffer or undefined arithmetic fails it.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/backup_memory.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/shark_snapshot.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "state_bytes.h"
#include "test_helpers.h"

namespace {

using Rng = XorShiftRng<11, u32>;

constexpr u32 kInteresting[] = {0,      1,       2,          0xFF,       0x100,      0x7FFF,
                                0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 512,
                                8192,   0x20000, 15,         14};

// Bit flips, extreme 32-bit values and cuts.
void mutate(Rng& rng, std::vector<u8>& data, int edits) {
    for (int e = 0; e < edits && !data.empty(); e++) {
        const u32 at = rng.below(u32(data.size()));
        switch (rng.below(4)) {
        case 0: data[at] ^= u8(1u << rng.below(8)); break;
        case 1: data[at] = u8(rng.next()); break;
        case 2:
            if (at + 4 <= data.size())
                putLe32(data, int(at), kInteresting[rng.below(std::size(kInteresting))]);
            break;
        case 3:
            if (rng.below(8) == 0) data.resize(at);
            break;
        }
    }
}

void writeBytes(const std::string& path, const std::vector<u8>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

class GbaFuzz : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        std::memcpy(romBuffer + 0xA0, "FUZZTARGET00ZFUZ", 16);
        for (u32 i = 0; i < kWramSize; i += 97)
            wramBuffer[i] = u8(i);
    }
};

TEST_F(GbaFuzz, StateBytesOfEveryVersion) {
    Rng rng{0x9E3779B97F4A7C15ull};
    const std::vector<u8> good = currentStateBytes();
    ASSERT_FALSE(good.empty());
    int refused = 0;
    for (int round = 0; round < 300; round++) {
        std::vector<u8> bad = good;
        // Older versions read the same bytes in other layouts.
        if (rng.below(3) == 0) putLe32(bad, 0, 1 + rng.below(14));
        const bool checkUnchanged = round % 25 == 0;
        std::vector<u8> before;
        if (checkUnchanged) before = currentStateBytes();
        const u32 kinds = rng.below(3);
        if (kinds == 0) {
            // Damage near the checked fields rather than in the big memories.
            for (int e = 0; e < 3; e++) {
                const u32 at = 585703 + rng.below(u32(bad.size() - 585703 - 4));
                putLe32(bad, int(at), kInteresting[rng.below(std::size(kInteresting))]);
            }
        } else {
            mutate(rng, bad, 1 + int(rng.below(6)));
        }
        if (loadStateBytes(bad)) {
            // A state that passed the checks must run.
            activeMachine.runFrame(activeMachine.ticksPerCall);
            ASSERT_TRUE(loadStateBytes(good));
        } else {
            refused++;
            if (checkUnchanged) {
                EXPECT_EQ(currentStateBytes(), before) << "round " << round;
            }
        }
    }
    EXPECT_GT(refused, 50);
}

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
        badImage.resize(image.size(), 0);
        gbaLoadStateFromMemory(badImage.data(), int(badImage.size()));
        std::vector<u8> badFile = file;
        mutate(rng, badFile, 1 + int(rng.below(4)));
        writeBytes(path, badFile);
        gbaLoadStateFile(path.c_str());
    }
    // The length field of an image pointing past its buffer.
    std::vector<u8> longImage = image;
    putLe32(longImage, 4, 0x7FFFFFF0);
    EXPECT_FALSE(gbaLoadStateFromMemory(longImage.data(), int(longImage.size())));
    std::remove(path.c_str());
}

TEST_F(GbaFuzz, BatteryFiles) {
    Rng rng{777};
    const std::string path = tempPath("zub_fuzz.sav");
    constexpr int kSizes[] = {0,     1,     511,   512,    513,    8191,   8192,  32768,
                              65535, 65536, 65537, 131071, 131072, 131073, 200000};
    for (int size : kSizes) {
        std::vector<u8> data(static_cast<size_t>(size));
        for (u8& b : data)
            b = u8(rng.next());
        writeBytes(path, data);
        gbaLoadBatteryFile(path.c_str());
        StateStream stream = openPlainStateStream(data.data(), int(data.size()));
        gbaLoadBatteryFromStream(stream);
        streamClose(stream);
    }
    std::remove(path.c_str());
}

TEST_F(GbaFuzz, Snapshots) {
    Rng rng{4242};
    const std::string path = tempPath("zub_fuzz.sps");
    resolvedSaveType = SAVE_SRAM;
    ASSERT_TRUE(gbaExportSharkSnapshot(path.c_str(), "title", "description", "notes"));
    const std::vector<u8> good = readFile(path);
    for (int round = 0; round < 150; round++) {
        std::vector<u8> bad = good;
        // Most damage lands in the header, where the lengths are.
        if (rng.below(2)) {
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

TEST(GbaFuzzFiles, IpsPatchesAndImages) {
    Rng rng{99};
    const std::string patch = tempPath("zub_fuzz.ips");
    for (int round = 0; round < 200; round++) {
        std::vector<u8> data = {'P', 'A', 'T', 'C', 'H'};
        const int records = int(rng.below(6));
        for (int r = 0; r < records; r++) {
            const u32 offset = rng.below(4) == 0 ? 0xFFFFFF - rng.below(4) : rng.below(0x3000);
            data.push_back(u8(offset >> 16));
            data.push_back(u8(offset >> 8));
            data.push_back(u8(offset));
            const u32 length = rng.below(3) == 0 ? 0 : rng.below(300);
            data.push_back(u8(length >> 8));
            data.push_back(u8(length));
            const u32 payload = length ? length : 3;
            for (u32 i = 0; i < payload; i++)
                data.push_back(u8(rng.next()));
        }
        if (rng.below(2)) data.insert(data.end(), {'E', 'O', 'F'});
        mutate(rng, data, int(rng.below(3)));
        writeBytes(patch, data);
        int size = 0x1000;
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
            if (data.size() > 4 && std::strstr(name, ".gz")) {
                data[0] = 0x1F;
                data[1] = 0x8B;
                data[2] = 8;
            }
            if (data.size() > 4 && std::strstr(name, ".zip"))
                std::memcpy(data.data(), "PK\x03\x04", 4);
            writeBytes(path, data);
            int size = 0;
            u8* image = loadImageFile(path.c_str(), isGbaImageName, nullptr, &size);
            delete[] image;
            detectImageKind(path.c_str());
        }
        std::remove(path.c_str());
    }
}

} // namespace
