// Seeded mutation fuzzing of what the Game Boy machine takes from outside: cartridge
// images, mapper records as a state restores them, states and battery files, Super Game
// Boy packets and printer bytes. Fixed seeds and iteration counts keep every run the same;
// the sanitizer build turns any out-of-bounds access or overflow into a failure.

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_mappers.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_printer.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb/sgb.h"
#include "gb_fixture.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/state_stream.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"
#include "test_helpers.h"

namespace {

using Rng = XorShiftRng<16, int>;

constexpr int kTypes[] = {0x00, 0x01, 0x03, 0x05, 0x06, 0x0B, 0x0D, 0x0F, 0x10, 0x13,
                          0x19, 0x1B, 0x1C, 0x1E, 0x22, 0xFC, 0xFD, 0xFE, 0xFF};

// Every page the bus may touch lies inside a buffer that exists.
void expectPagesInside() {
    // Pages 0 to 7 cover 0x0000-0x7FFF in 4 KB steps. A failed ASSERT leaves only this helper, so
    // a caller that must stop has to ask HasFatalFailure itself.
    for (int page = 0; page < 8; page++) {
        const u8* p = gbPageMap[page];
        const bool rom = p >= gbCartRom && p + 0x1000 <= gbCartRom + gbCartRomLength;
        const bool boot = p == gbBusMemory; // the boot overlay
        ASSERT_TRUE(rom || boot) << "page " << page;
    }
    for (int page = 10; page < 12; page++) {
        const u8* p = gbPageMap[page];
        // A cartridge RAM smaller than 8 KB is still held to an 8 KB buffer, because two 4 KB
        // pages map it. With a length of 0x800, page 11 may point at offset 0x1000, since 0x1000 +
        // 0x1000 = 0x2000 just fits.
        const int ramBytes = gbCartRamLength < 0x2000 ? 0x2000 : gbCartRamLength;
        const bool ram = gbCartRam && p >= gbCartRam && p + 0x1000 <= gbCartRam + ramBytes;
        const bool bus = p >= gbBusMemory && p + 0x1000 <= gbBusMemory + 0x10000;
        ASSERT_TRUE(ram || bus) << "page " << page;
    }
}

void addGenieSignature(std::vector<u8>& image) {
    image[2] = 0x6D;
    // Seven bytes are copied, which leaves out the string's terminating zero.
    std::memcpy(image.data() + 5, "Genie(T", 7);
}

void addSharkSignature(std::vector<u8>& image) {
    image[0x165] = 0x3E;
    image[0x166] = 0xD9;
    image[0x16D] = 0xE1;
    image[0x16E] = 0x7F;
}

using GbFuzz = GbMachineTest;

TEST_F(GbFuzz, CartridgeImagesRunWithoutFault) {
    Rng rng{0x5EED0001};
    int loaded = 0;
    for (int iteration = 0; iteration < 120; iteration++) {
        const int type = rng.chance(90) ? kTypes[rng.below(int(std::size(kTypes)))] : rng.byte();
        // Codes 0 to 8 also set the size of the image. For 9 to 11 the image is built with code 0
        // and only the header byte is changed afterwards, so the header claims a size that the
        // data does not have.
        const int romCode = rng.chance(95) ? rng.below(4) : rng.below(12);
        std::vector<u8> image = makeGbImage(type, romCode < 9 ? romCode : 0, rng.below(7),
                                            rng.chance(30) ? 0x80 : 0, rng.chance(20) ? 3 : 0);
        image[0x148] = u8(romCode);
        if (rng.chance(5)) addGenieSignature(image);
        if (rng.chance(5)) addSharkSignature(image);
        // Random code from 0x150 on, entered from the header's jump.
        image[0x100] = 0xC3;
        image[0x101] = 0x50;
        image[0x102] = 0x01;
        for (size_t i = 0x150; i < image.size(); i++)
            image[i] = rng.byte();
        // These come after the jump and the signatures have been written, so they may damage those
        // as well as the header fields.
        for (int n = rng.below(20); n > 0; n--)
            image[size_t(rng.below(0x150))] = rng.byte(); // header mutations
        // Cuts the image to between 0 and 0x3FF bytes, so it can end inside the header or be
        // empty.
        if (rng.chance(10)) image.resize(size_t(rng.below(0x400)));
        gbEmulatorType = rng.below(6);
        tiltX = int(rng.next() & 0xFFF);
        tiltY = int(rng.next() & 0xFFF);
        const u32 pad = rng.next() & 0xFF;
        // The callback stays in headlessShell after this iteration ends, so pad is captured by
        // value; a reference would dangle.
        headlessShell.joypad = [pad](int) { return pad; };
        // Refusing a damaged image is a valid result. The count at the end makes sure that more
        // than half of the 120 images get past this point.
        if (!loadImage(image)) continue;
        loaded++;
        expectPagesInside();
        for (int frame = 0; frame < 3; frame++) {
            // A return of 0 means that PC is on opcode 0xFC, which random code contains often.
            // Without the step over it, the remaining frames would execute nothing.
            if (gbRunFrame(gbMachineOps.ticksPerCall) == 0) gbCpuPC++;
        }
        expectPagesInside();
        gbShutDown();
    }
    EXPECT_GT(loaded, 60);
}

// The records a state restores may hold anything; the remap and the next register writes
// must keep every page inside its buffer.
template <typename T> void scramble(Rng& rng, T& record) {
    // Overwrites the object byte by byte, which suits plain records of numbers only; a pointer
    // member would be left pointing anywhere.
    u8* bytes = reinterpret_cast<u8*>(&record);
    for (size_t i = 0; i < sizeof record; i++)
        bytes[i] = rng.byte();
}

void scrambleAndRemap(Rng& rng, int type) {
    // Each branch ends in the mapper's remap, because the page map is derived from the record.
    // Without it the pages would still follow the old registers, and checking them would say
    // nothing about the scrambled values.
    switch (type) {
    case 0x01:
    case 0x03: {
        scramble(rng, gbMbc1State);
        gbMbc1Remap();
        break;
    }
    case 0x06: {
        scramble(rng, gbMbc2State);
        gbMbc2Remap();
        break;
    }
    case 0x10: {
        scramble(rng, gbMbc3State);
        gbMbc3Remap();
        break;
    }
    case 0x1B: {
        scramble(rng, gbMbc5State);
        gbMbc5Remap();
        break;
    }
    case 0x0D: {
        scramble(rng, gbMmm01State);
        gbMmm01Remap();
        break;
    }
    case 0x22: {
        scramble(rng, gbMbc7State);
        gbMbc7Remap();
        break;
    }
    case 0x56: {
        // The whole state of this mapper is one int, so negative and very large banks are tried
        // too.
        gbGameSharkBank = int(rng.next());
        gbGameSharkRemap();
        break;
    }
    case 0xFD:
        scramble(rng, gbTama5State);
        // This mapper's memory lies outside its record and has to be scrambled separately.
        for (int i = 0; i < kGbTama5MemoryBytes; i++)
            gbTama5Memory[i] = rng.byte();
        gbTama5Remap();
        break;
    case 0xFE: {
        scramble(rng, gbHuc3State);
        gbHuc3Remap();
        break;
    }
    case 0xFF: {
        scramble(rng, gbHuc1State);
        gbHuc1Remap();
        break;
    }
    default: break;
    }
}

TEST_F(GbFuzz, MapperRegistersAndRestoredRecords) {
    Rng rng{0x5EED0002};
    // The clock blocks outlive the cartridge; the next tests get them back as they were.
    const GbMbc3Clock mbc3Clock = gbMbc3State.clock;
    const GbTama5Clock tama5Clock = gbTama5State.clock;
    const int types[] = {0x01, 0x03, 0x06, 0x10, 0x1B, 0x0D, 0x22, 0x56, 0xFD, 0xFE, 0xFF};
    for (int type : types) {
        // 0x56 is not written to the header: the image gets type 0x00, and the signature is what
        // marks it out.
        std::vector<u8> image = makeGbImage(type == 0x56 ? 0x00 : type, 4, 3);
        if (type == 0x56) addSharkSignature(image);
        ASSERT_TRUE(loadImage(image)) << std::hex << type;
        for (int i = 0; i < 3000; i++) {
            // Out of 100 steps about 40 write to the ROM area, where mapper registers sit, 30
            // write to the cartridge RAM area, 25 read from either, and 5 replace the whole
            // record, which comes to some 150 replacements per type.
            const int what = rng.below(100);
            if (what < 40) {
                gbWriteByte(u16(rng.below(0x8000)), rng.byte());
            } else if (what < 70) {
                // Mostly the register addresses the mappers decode.
                const u16 a =
                    rng.chance(50) ? u16(0xA000 + rng.below(2)) : u16(0xA000 + rng.below(0x2000));
                gbWriteByte(a, rng.byte());
            } else if (what < 95) {
                (void)gbReadByte(
                    u16(rng.chance(50) ? 0xA000 + rng.below(0x2000) : rng.below(0x8000)));
            } else {
                scrambleAndRemap(rng, type);
            }
            // Checking every 256th step gives 12 checks in 3000 steps, which keeps the loop fast;
            // a last one follows after the loop.
            if (i % 256 == 0) {
                expectPagesInside();
                if (HasFatalFailure()) return;
            }
        }
        if (type == 0xFD) {
            // Scrambling can leave any month in the clock, so the update has to bring it back into
            // 1 to 12.
            gbTama5UpdateClock();
            EXPECT_GE(gbTama5State.clock.month, 1);
            EXPECT_LE(gbTama5State.clock.month, 12);
        }
        expectPagesInside();
        gbShutDown();
    }
    gbMbc3State.clock = mbc3Clock;
    gbTama5State.clock = tama5Clock;
}

TEST_F(GbFuzz, StatesAndBatteryFiles) {
    Rng rng{0x5EED0003};
    // The process id keeps test processes that run side by side from using the same file.
    const std::string path =
        testing::TempDir() + "zub_gb_fuzz_" + std::to_string(getpid()) + ".sav";
    int statesLoaded = 0;
    int batteriesLoaded = 0;
    for (int type : {0x03, 0x06, 0x10, 0x22, 0xFD, 0xFF}) {
        ASSERT_TRUE(loadImage(makeGbImage(type, 2, 3)));
        // Saving after 60 frames gives the mutations a machine in mid-run to work on, not one
        // fresh from loading.
        for (int r = 0; r < 60; r++)
            gbRunFrame(gbMachineOps.ticksPerCall);
        std::vector<u8> state(600000);
        const bool saved = gbSaveStateToMemory(state.data(), int(state.size()));
        EXPECT_TRUE(saved) << std::hex << type;
        // Stays empty when the cartridge has no battery file to save; the loop below then uses
        // random bytes only.
        std::vector<u8> validBattery;
        if (gbSaveBatteryFile(path.c_str())) {
            validBattery = readFile(path);
            std::remove(path.c_str());
        }
        for (int i = 0; i < 40; i++) {
            // Mutations of a real state when one can be made, random bytes otherwise.
            std::vector<u8> mutated = state;
            if (!saved)
                for (size_t b = 0; b < 4096; b++)
                    mutated[b] = rng.byte();
            for (int n = rng.below(64) + 1; n > 0; n--)
                mutated[size_t(rng.below(int(mutated.size())))] = rng.byte();
            const int length =
                rng.chance(20) ? rng.below(int(mutated.size())) : int(mutated.size());
            if (gbLoadStateFromMemory(mutated.data(), length)) {
                statesLoaded++;
                expectPagesInside();
                // Wrong values that the loader let through may do harm only once the machine runs,
                // so a frame follows each accepted state.
                gbRunFrame(gbMachineOps.ticksPerCall);
            }

            // Mostly a real battery file with bytes changed (clock blocks included), now and
            // then one byte short or long, or random bytes of any length.
            std::vector<u8> battery = validBattery;
            if (battery.empty() || rng.chance(20)) {
                battery.resize(size_t(rng.below(40000)));
                for (u8& b : battery)
                    b = rng.byte();
            } else {
                // The battery is not empty in this branch, so the index has a valid range and
                // pop_back has a byte to take. When both the cut and the addition happen, the
                // length is unchanged and the last byte is new.
                for (int n = rng.below(16) + 1; n > 0; n--)
                    battery[size_t(rng.below(int(battery.size())))] = rng.byte();
                if (rng.chance(10)) battery.pop_back();
                if (rng.chance(10)) battery.push_back(rng.byte());
            }
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(battery.data(), 1, battery.size(), f);
            std::fclose(f);
            if (gbLoadBatteryFile(path.c_str())) batteriesLoaded++;
            expectPagesInside();
            if (HasFatalFailure()) return;
        }
        gbShutDown();
    }
    std::remove(path.c_str());
    // Some mutations must get past the checks, or the loaders' insides go untested.
    EXPECT_GT(statesLoaded, 20);
    // Both counts go into the test report, so a seed or format change that makes the loaders
    // refuse more can be noticed. Only the number of states has a required minimum.
    RecordProperty("statesLoaded", statesLoaded);
    RecordProperty("batteriesLoaded", batteriesLoaded);
}

namespace {

int appendToVector(void* handle, const void* data, int count) {
    auto* bytes = static_cast<std::vector<u8>*>(handle);
    bytes->insert(bytes->end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + count);
    return count;
}
// The stream is only written to, so a read reports failure.
int readNothing(void*, void*, int) {
    return -1;
}
int closeNothing(void*) {
    return 0;
}
long vectorSize(void* handle) {
    return long(static_cast<std::vector<u8>*>(handle)->size());
}
constexpr StateStreamOps kVectorStream = {appendToVector, readNothing, closeNothing, nullptr,
                                          vectorSize};

// Writes the state through a custom stream straight into a vector, so that its fields can be found
// and patched by searching the bytes. The stream holds the vector's address and is therefore
// closed before the vector is returned.
std::vector<u8> plainState() {
    std::vector<u8> bytes;
    StateStream s = openCustomStateStream(&kVectorStream, &bytes, "wb");
    EXPECT_TRUE(gbWriteState(s));
    streamClose(s);
    return bytes;
}

// Stores the low byte first, to match readLe32: 0x13572468 becomes 68 24 57 13.
void putLe32(std::vector<u8>& bytes, size_t at, u32 v) {
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = u8(v >> (8 * i));
}

} // namespace

// The frame and lag counters of a state at their extremes, and damage to the count and
// length fields near them: a state that loads runs on without overflowing.
TEST_F(GbFuzz, CountersAndLengthsInStates) {
    Rng rng{0x5EED0C0C};
    // The counters draw from the first five values only, which lie at the signed and unsigned
    // limits and at zero. Damage near the end of the state draws from all nine, including small
    // counts and sizes around 64 KB.
    const u32 extremes[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFE, 0,
                            1,          0xFFFF,     0x10000,    0x20000};
    int loads = 0;
    for (int type : {0x03, 0x10, 0x22, 0xFD}) {
        ASSERT_TRUE(loadImage(makeGbImage(type, 2, 3)));
        for (int r = 0; r < 10; r++)
            gbRunFrame(gbMachineOps.ticksPerCall);
        // Two distinctive values mark where the counters are stored, so the test need not know the
        // layout of a state.
        emulatedFrameCount = 0x13572468;
        lagFrameCount = 0x24681357;
        const std::vector<u8> good = plainState();
        ASSERT_FALSE(good.empty());
        // Zero stands for not found, which works as long as neither counter is the first field. If
        // a marker occurs twice, the last place wins.
        size_t frameAt = 0, lagAt = 0;
        for (size_t at = 0; at + 4 <= good.size(); at++) {
            const u32 v = readLe32(good.data() + at);
            if (v == 0x13572468) frameAt = at;
            if (v == 0x24681357) lagAt = at;
        }
        ASSERT_NE(frameAt, 0u);
        ASSERT_NE(lagAt, 0u);
        for (int round = 0; round < 30; round++) {
            std::vector<u8> bad = good;
            putLe32(bad, frameAt, extremes[rng.below(5)]);
            putLe32(bad, lagAt, extremes[rng.below(5)]);
            if (rng.chance(50)) {
                // The position is 8 to 607 bytes before the end, so the four bytes written stay
                // inside the vector. A state shorter than 607 bytes could make the unsigned
                // subtraction wrap.
                const size_t at = bad.size() - 8 - size_t(rng.below(600));
                putLe32(bad, at, extremes[rng.below(int(std::size(extremes)))]);
            }
            StateStream in = openPlainStateStream(bad.data(), int(bad.size()));
            const bool loaded = gbReadState(in);
            streamClose(in);
            if (!loaded) continue;
            loads++;
            expectPagesInside();
            // Two frames matter for 0x7FFFFFFE: a counter that grows by one per frame reaches the
            // signed maximum in the first and would overflow in the second.
            for (int f = 0; f < 2; f++)
                gbRunFrame(gbMachineOps.ticksPerCall);
            if (HasFatalFailure()) return;
        }
        gbShutDown();
    }
    EXPECT_GT(loads, 40);
}

// Battery files of every size near each layout of each kind of cartridge, and past the
// largest: each is taken whole or refused, and nothing reads past the file.
TEST_F(GbFuzz, BatteryFilesOfEverySize) {
    Rng rng{0x5EEDBA77};
    const std::string path =
        testing::TempDir() + "zub_gb_fuzz_sizes_" + std::to_string(getpid()) + ".sav";
    // The list comes to 122 sizes: 9 tiny ones, 6 * 5 * 3 = 90 around the layouts, such as 8235,
    // 8236 and 8237 for 8192 + 44, and 23 spread evenly up to 136022, past the largest layout.
    std::vector<int> sizes;
    for (int size = 0; size <= 8; size++)
        sizes.push_back(size);
    for (int layout : {256, 512, 8192, 32768, 65536, 131072})
        for (int extra : {0, 44, 48, 60, 256 + 60})
            for (int d = -1; d <= 1; d++)
                sizes.push_back(layout + extra + d);
    for (int size = 700; size < 140000; size += 6151)
        sizes.push_back(size);
    for (int type : {0x03, 0x06, 0x10, 0x13, 0x1B, 0x22, 0xFD, 0xFE}) {
        // Type 0x1B gets RAM code 4, which is 128 KB, so that the 131072-byte layout has a
        // cartridge it fits; the others get 32 KB.
        ASSERT_TRUE(loadImage(makeGbImage(type, 2, type == 0x1B ? 4 : 3)));
        for (int size : sizes) {
            std::vector<u8> data(static_cast<size_t>(size));
            for (u8& b : data)
                b = rng.byte();
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            // An empty vector may have a null data pointer, so nothing is written for size 0;
            // fopen has already created the empty file.
            if (size) std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
            // The result is ignored because taking and refusing the file are both allowed; what
            // counts is where the pages point afterwards.
            gbLoadBatteryFile(path.c_str());
            expectPagesInside();
            if (HasFatalFailure()) return;
        }
        gbRunFrame(gbMachineOps.ticksPerCall);
        gbShutDown();
    }
    std::remove(path.c_str());
}

// Packets over P1 as the Super Game Boy takes them: a reset pulse, 128 bits (P14 low for
// 0, P15 low for 1) and a stop bit, with noise between them.
void sendSgbPacket(Rng& rng, const u8* fixed = nullptr) {
    u8 packet[16];
    for (u8& b : packet)
        b = rng.byte();
    // The first byte holds the command in its upper five bits and the number of packets in the
    // lower three, so this gives commands 0 to 0x19 with 1 to 7 packets. Purely random bytes would
    // often name no command or a count of 0.
    if (rng.chance(70)) packet[0] = u8((rng.below(0x1A) << 3) | (rng.below(7) + 1));
    if (fixed) std::memcpy(packet, fixed, sizeof packet);
    gbWriteByte(0xFF00, 0x00);
    gbWriteByte(0xFF00, 0x30);
    for (int bit = 0; bit < 128; bit++) {
        // Bits go out lowest first: 0x89 is sent as 1, 0, 0, 1, 0, 0, 0, 1.
        const bool one = (packet[bit / 8] >> (bit % 8)) & 1;
        gbWriteByte(0xFF00, one ? 0x10 : 0x20);
        // Both lines go high again after each bit; without that, two equal bits in a row could not
        // be told apart.
        gbWriteByte(0xFF00, 0x30);
        // A stray write in the middle of a packet can look like an extra bit or a reset, which
        // tests how reception recovers.
        if (rng.chance(1)) gbWriteByte(0xFF00, rng.byte());
    }
    gbWriteByte(0xFF00, 0x20);
    gbWriteByte(0xFF00, 0x30);
    if (rng.chance(30)) (void)gbReadByte(0xFF00);
}

TEST_F(GbFuzz, SuperGameBoyPackets) {
    Rng rng{0x5EED0004};
    gbEmulatorType = 2;
    ASSERT_TRUE(loadImage(makeGbImage(0x00, 0, 0, 0, 3)));
    ASSERT_TRUE(gbSgbActive);
    for (int i = 0; i < 400; i++) {
        if (i % 25 == 0) {
            // Transfers copy from video RAM: give them random tiles and maps.
            for (u32 a = 0x8000; a < 0xA000; a++)
                gbBusMemory[a] = rng.byte();
            gbWriteByte(0xFF40, rng.chance(80) ? 0x91 : rng.byte());
        }
        sendSgbPacket(rng);
        // Running a frame only after every fourth packet lets several commands arrive within one
        // frame.
        if (i % 4 == 0) gbRunFrame(gbMachineOps.ticksPerCall);
    }
    for (int f = 0; f < 10; f++)
        gbRunFrame(gbMachineOps.ticksPerCall);
    // The framing reaches the commands: a two-player request after all that noise.
    const u8 multiplayer[16] = {0x89, 0x01};
    // The request is sent twice because noise may have left a longer command unfinished, which
    // would take the first packet as its continuation.
    for (int i = 0; i < 2; i++) {
        gbRunFrame(gbMachineOps.ticksPerCall);
        sendSgbPacket(rng, multiplayer);
    }
    EXPECT_EQ(sgbMultiplayerOn, 1);
}

TEST_F(GbFuzz, PrinterBytes) {
    Rng rng{0x5EED0005};
    gbPrinterClear();
    long long bytes = 0;
    while (bytes < 400000) {
        std::vector<u8> chunk;
        if (rng.chance(70)) {
            // Command 4 fills three of the six places, so data packets are frequent enough to
            // build up pages before a print command comes.
            const u8 commands[] = {1, 2, 4, 4, 4, 0x0F};
            // Most lengths stay below 700; the rest use the full 16-bit range, up to 65535 bytes
            // in one packet.
            const int length = rng.chance(90) ? rng.below(700) : rng.below(0x10000);
            chunk = {0x88,
                     0x33,
                     rng.chance(90) ? commands[rng.below(6)] : rng.byte(),
                     u8(rng.chance(50) ? 0 : 1),
                     u8(length),
                     u8(length >> 8)};
            // The checksum starts at the command byte and leaves out the two sync bytes. Command 1
            // without compression or data sums to 1, so the packet is 88 33 01 00 00 00 01 00 00
            // 00.
            u32 sum = 0;
            for (size_t i = 2; i < chunk.size(); i++)
                sum += chunk[i];
            for (int i = 0; i < length; i++) {
                // Bytes with bit 7 set introduce repeated runs in compressed data, so they are
                // made more frequent to exercise the expansion near the end of the page buffer.
                chunk.push_back(rng.chance(20) ? u8(0x80 | rng.below(128)) : rng.byte());
                sum += chunk.back();
            }
            // A sum that is off by one checks the path for damaged packets.
            if (rng.chance(10)) sum += 1;
            // The two zeros after the checksum clock out the printer's reply.
            chunk.insert(chunk.end(), {u8(sum), u8(sum >> 8), 0, 0});
        } else {
            // Loose bytes without a packet around them, often 0x88, give the receiver false starts
            // to recover from.
            for (int n = rng.below(16); n > 0; n--)
                chunk.push_back(rng.chance(30) ? 0x88 : rng.byte());
        }
        for (size_t i = 0; i < chunk.size(); i++) {
            (void)gbPrinterSerialByte(chunk[i]);
            // Checked after every byte, not after every packet, so a failure points to the exact
            // byte that pushed the length or the state out of range.
            ASSERT_GE(gbPrinterPageLength, 0);
            ASSERT_LE(gbPrinterPageLength, kGbPrinterPageBytes);
            ASSERT_GE(gbPrinterState, 0);
            ASSERT_LE(gbPrinterState, 7);
        }
        bytes += (long long)chunk.size();
    }
    // At least one page must come out, or the packets above never got as far as printing.
    EXPECT_GT(headlessShell.printerPages, 0);
}

} // namespace
