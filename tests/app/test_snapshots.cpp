// The in-memory states of a running game: the rewind ring and the Rewind command, the frame
// search's three states and commands, and the rewind settings, over real machines.
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/accelerator_keys.h"
#include "app/command_ids.h"
#include "app/frame_services.h"
#include "app/preferences.h"
#include "app/rom_session.h"
#include "app/snapshots.h"
#include "app/state_slots.h"
#include "debug/tool_memory.h"
#include "gb/gb_memory_bus.h"
#include "gba/flash.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/state_files.h"
#include "gba/state_stream.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/lua/lua_host.h"
#include "services/movie/movie_engine.h"
#include "services/script_host.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

namespace {

// What a program shows of its progress: the GBA program's VBlank count in its first pixel,
// the Game Boy program's counter that its VBlank handler raises by 3.
struct Program {
    const char* name;
    u32 (*probe)();
};
const Program kPrograms[] = {
    {"video_counter.gba", [] { return u32(vramBuffer[0] | vramBuffer[1] << 8); }},
    {"cheat_counter.gb", [] { return u32(gbPageMap[0xC][0x010]); }},
};

// Where a game stood when a state was taken.
struct Mark {
    u32 frame, probe;
    bool operator==(const Mark&) const = default;
};

class Snapshots : public ScratchShellTest {
protected:
    void SetUp() override {
        ScratchShellTest::SetUp();
        appCore.frameSearchBuffer.assign(3 * size_t(kStateImageBytes), 0);
    }
    void open(const char* program) {
        appCore.romFileName = testProgramPath(program);
        ASSERT_TRUE(openRomFile(false)) << program;
    }
    // An empty ring of slots states.
    static void emptyRing(int slots) {
        appCore.rewindSlots = slots;
        appCore.rewindRing.assign(size_t(slots) * size_t(kStateImageBytes), 0);
        appCore.rewindWritePos = appCore.rewindStoredCount = 0;
    }
    // One pass of the idle loop; true when a rewind state was due after it.
    bool frame() {
        activeMachine.runFrame(activeMachine.ticksPerCall);
        const bool due = appCore.rewindSnapshotRequest;
        takePostFrameSnapshots();
        appCore.rewindSnapshotRequest = false;
        return due;
    }
    Mark mark(const Program& p) const { return {emulatedFrameCount, p.probe()}; }
    // What an immediate save of the machine writes, as plain bytes.
    static std::vector<u8> plainState() {
        static constexpr StateStreamOps kOps = {
            [](void* h, const void* d, int n) {
                auto* v = static_cast<std::vector<u8>*>(h);
                v->insert(v->end(), static_cast<const u8*>(d), static_cast<const u8*>(d) + n);
                return n;
            },
            [](void*, void*, int) { return -1; }, [](void*) { return 0; }, nullptr,
            [](void* h) { return long(static_cast<std::vector<u8>*>(h)->size()); }};
        std::vector<u8> bytes;
        StateStream stream = openCustomStateStream(&kOps, &bytes, "wb");
        const bool ok = activeMachine.saveStateToStream(stream);
        streamClose(stream);
        return ok ? bytes : std::vector<u8>{};
    }
};

} // namespace

// A 3-slot ring with a state every 10 frames, after 5 states: the last 3 are kept and Rewind
// walks back through them; with one state left it is stored again, so Rewind stays at it.
TEST_F(Snapshots, RewindRingKeepsTheNewestStatesAndRewindWalksBack) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        open(p.name);
        AppCore& a = appCore;
        a.rewindTimer = 1;
        emptyRing(3);
        a.rewindFrameCounter = 0;
        std::vector<Mark> taken;
        for (int i = 0; taken.size() < 5 && i < 100; i++)
            if (frame()) taken.push_back(mark(p));
        ASSERT_EQ(taken.size(), 5u);
        EXPECT_NE(taken[3].probe, taken[4].probe) << "the program shows its progress";
        settleRewindRing(); // the newest state is packed while the next frames run
        EXPECT_EQ(a.rewindStoredCount, 3);
        EXPECT_EQ(a.rewindWritePos, 2);
        for (int i = 0; i < 7; i++)
            frame();

        for (int back : {4, 3, 2}) {
            ASSERT_TRUE(canRewind());
            rewindOneState();
            EXPECT_EQ(mark(p), taken[size_t(back)]) << "back to state " << back;
        }
        // The last state was stored again: Rewind stays enabled and returns to it.
        EXPECT_EQ(a.rewindStoredCount, 1);
        EXPECT_FALSE(a.rewindSnapshotRequest);
        EXPECT_EQ(a.rewindFrameCounter, a.rewindTimer);
        for (int i = 0; i < 5; i++)
            frame();
        ASSERT_TRUE(canRewind());
        rewindOneState();
        EXPECT_EQ(mark(p), taken[2]);
        closeRomFile(false);
        EXPECT_FALSE(canRewind());
    }
}

// States taken at every frame while the packers work, some pieces kept from the state before,
// some after a pause long enough for the packers to have gone to sleep, and the last ones a
// few hundred ticks apart, faster than they are packed: each slot holds exactly the bytes an
// immediate save at its frame writes, and loading the newest gives the machine that state back.
TEST_F(Snapshots, RewindStatesPackedWhileFramesRunAreImmediateSaves) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        open(p.name);
        AppCore& a = appCore;
        emptyRing(8);
        std::vector<std::vector<u8>> saved;
        for (int i = 0; i < 20; i++) {
            activeMachine.runFrame(i < 12 ? activeMachine.ticksPerCall : 300);
            if (i % 7 == 6) ::usleep(20000); // a slow game's states, each needing a wake
            a.rewindSnapshotRequest = true;
            takePostFrameSnapshots();
            saved.push_back(plainState());
        }
        a.rewindSnapshotRequest = false;
        settleRewindRing();
        ASSERT_EQ(a.rewindStoredCount, 8);
        for (int back = 1; back <= 8; back++) {
            const int slot = (a.rewindWritePos - back + 8) % 8;
            ByteBuffer bytes;
            ASSERT_EQ(readRamImageWhole(a.rewindRing.data() + size_t(slot) * kStateImageBytes,
                                        kStateImageBytes, bytes, 1 << 24),
                      WholeRead::Complete);
            const std::vector<u8>& want = saved[saved.size() - size_t(back)];
            if (back < 8) {
                EXPECT_FALSE(want == saved[saved.size() - size_t(back) - 1]) << "a state apart";
            }
            EXPECT_TRUE(std::vector<u8>(bytes.data, bytes.data + bytes.size) == want)
                << back << " states back";
        }
        rewindOneState();
        EXPECT_TRUE(plainState() == saved.back());
    }
}

// A state whose memory holds one incompressible piece over and over is too big for a slot
// packed in pieces, each on its own, yet small packed whole: the ring keeps it so.
TEST_F(Snapshots, AStateTooBigInPiecesGoesIntoTheRingPackedWhole) {
    open("video_counter.gba");
    std::vector<u8> piece(4096);
    u32 seed = 12345;
    for (u8& b : piece) {
        seed = seed * 1103515245u + 12345u;
        b = u8(seed >> 16);
    }
    const auto fill = [&](u8* block, u32 from, u32 to) {
        for (u32 at = from; at + piece.size() <= to; at += u32(piece.size()))
            std::memcpy(block + at, piece.data(), piece.size());
    };
    fill(wramBuffer, 0, kWramSize);
    fill(flashBuffer, 0, kFlashBufferSize);
    fill(iramBuffer, 0x1000, 0x7000); // below the program's stack
    const std::vector<u8> want = plainState();
    std::vector<u8> image(static_cast<size_t>(kStateImageBytes));
    StateImagePacker packer;
    ASSERT_FALSE(packer.pack(want.data(), int(want.size()), image.data(), kStateImageBytes));
    ASSERT_TRUE(packStateImage(want.data(), int(want.size()), image.data(), kStateImageBytes));

    AppCore& a = appCore;
    emptyRing(2);
    a.rewindSnapshotRequest = true;
    takePostFrameSnapshots();
    a.rewindSnapshotRequest = false;
    settleRewindRing();
    ASSERT_EQ(a.rewindStoredCount, 1);
    ByteBuffer bytes;
    ASSERT_EQ(readRamImageWhole(a.rewindRing.data(), kStateImageBytes, bytes, 1 << 24),
              WholeRead::Complete);
    EXPECT_TRUE(std::vector<u8>(bytes.data, bytes.data + bytes.size) == want);
}

// Rewind states are written over older ones, copying of the marked memories only the blocks
// written since. With every state also written whole and compared, nothing differs over
// programs that write memory every way (GBA: stores and block transfers of both processor
// states, DMA, BIOS calls, flash, SRAM and EEPROM saves, a program running from work RAM;
// Game Boy: HDMA, the MBC7 EEPROM, banked colour memories, double speed), the homebrew games
// of both machines, and the debugger's and a script's writes between states (video RAM's
// unused upper part, save memory, cartridge RAM and high RAM included), from machine to
// machine. A write that marks nothing is seen by the comparison.
TEST_F(Snapshots, RewindStatesCopiedByDifferenceAreWholeStates) {
    checkRewindDifferences = true;
    rewindDifferenceFaults = 0;
    struct CheckOff {
        ~CheckOff() {
            checkRewindDifferences = false;
            rewindDifferenceFaults = 0;
        }
    } checkOff; // also when an assertion ends the test early
    const std::string scriptPath = (dir / "writes.lua").string();
    {
        std::FILE* f = std::fopen(scriptPath.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("while true do emu.frameadvance() end\n", f);
        std::fclose(f);
    }
    const std::string cases[] = {
        testProgramPath("backup_memory.gba"),
        testProgramPath("backup_sram.gba"),
        testProgramPath("arm_bios_calls.gba"),
        testProgramPath("thumb_bios_calls.gba"),
        testProgramPath("dma_capture.gba"),
        testProgramPath("multiboot.mb"),
        testProgramPath("arm_suite.gba"),
        testProgramPath("thumb_suite.gba"),
        testRomPath("gba/jsmolka/save/flash128.gba"),
        testRomPath("gba/jsmolka/save/flash64.gba"),
        testRomPath("gba/jsmolka/save/sram.gba"),
        testRomPath("gba/jsmolka/memory/memory.gba"),
        testRomPath("gba/jsmolka/bios/bios.gba"),
        testRomPath("gba/tonc/dma_demo.gba"),
        testRomPath("gba/tonc/m7_demo_mb.gba"),
        testRomPath("gba/tonc/swi_demo.gba"),
        testRomPath("homebrew/gba/meteorain-gba-jam-2021/MeteoRain.gba"),
        testRomPath("homebrew/gba/minicraft-gba/minicraft.gba"),
        testProgramPath("cheat_counter.gb"),
        testProgramPath("hdma_general.gbc"),
        testProgramPath("mbc7_eeprom.gb"),
        testProgramPath("state_workout.gb"),
        testProgramPath("speed_switch.gbc"),
        testRomPath("homebrew/gb/tobutobugirl/tobu.gb"),
        testRomPath("homebrew/gb/ucity/ucity.gbc"),
        testProgramPath("video_counter.gba"),
    };
    AppCore& a = appCore;
    int frame = 0;
    headlessShell.joypad = [&frame](int) { return (frame / 20) % 2 ? 0x8u : 0u; }; // Start
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(fs::exists(path));
        a.romFileName = path;
        ASSERT_TRUE(openRomFile(false));
        emptyRing(4);
        ASSERT_TRUE(startLuaScript(scriptPath.c_str()));
        for (frame = 0; frame < 160; frame++) {
            activeMachine.runFrame(activeMachine.ticksPerCall);
            if (frame % 9 == 4 && machineKind == 0) {
                const u32 at = u32(frame) * 40u;
                for (const u32 base :
                     {0x02038000u, 0x03007000u, 0x06010000u, 0x0601C000u, 0x0E008000u})
                    gbaToolWriteByte(base + at, u8(frame));
                const std::string chunk = "memory.writedword(" + std::to_string(0x0203C000 + at) +
                                          ", " + std::to_string(frame) + ")";
                ASSERT_NE(luaState, nullptr);
                ASSERT_EQ(luaL_dostring(luaState, chunk.c_str()), 0);
            }
            if (frame % 9 == 4 && machineKind != 0) {
                for (const u16 base : {0x8000, 0xA000, 0xC800, 0xD800, 0xFF80})
                    gbToolWriteByte(u16(base + frame % 64), u8(frame));
                const std::string chunk = "memory.writebyte(" + std::to_string(0xDC00 + frame) +
                                          ", " + std::to_string(frame) + ")";
                ASSERT_NE(luaState, nullptr);
                ASSERT_EQ(luaL_dostring(luaState, chunk.c_str()), 0);
            }
            if (frame % 2 == 0) {
                a.rewindSnapshotRequest = true;
                takePostFrameSnapshots();
                a.rewindSnapshotRequest = false;
            }
        }
        if (machineKind == 0) {
            // A byte programmed into the flash chip (stored, on an SRAM game) between two
            // states, each packed before the next so that both go over buffers of this game.
            settleRewindRing();
            for (const auto& [address, value] : {std::pair{0x0E005555u, 0xAA},
                                                 {0x0E002AAAu, 0x55},
                                                 {0x0E005555u, 0xA0},
                                                 {0x0E00F123u, 0x5A}})
                gbaWriteByte(address, u8(value));
            a.rewindSnapshotRequest = true;
            takePostFrameSnapshots();
            a.rewindSnapshotRequest = false;
        }
        stopLuaScript();
        settleRewindRing();
        EXPECT_GT(a.rewindStoredCount, 0);
        EXPECT_EQ(rewindDifferenceFaults, 0);
        rewindDifferenceFaults = 0;
    }

    // The check sees a write that marks nothing, in a block the program never writes. Each
    // state is packed before the next, so the same two buffers take turns (a buffer from
    // before the ROM was opened would be copied whole).
    open("video_counter.gba");
    emptyRing(4);
    for (int i = 0; i < 3; i++) {
        activeMachine.runFrame(activeMachine.ticksPerCall);
        a.rewindSnapshotRequest = true;
        takePostFrameSnapshots();
        settleRewindRing();
    }
    EXPECT_EQ(rewindDifferenceFaults, 0);
    wramBuffer[0x3FC00] ^= 0xFF;
    takePostFrameSnapshots();
    a.rewindSnapshotRequest = false;
    EXPECT_EQ(rewindDifferenceFaults, 1);
    settleRewindRing();
}

// One packer over states that change, grow, shrink and stop fitting: every image reads back as
// the bytes given, whatever pieces it kept from the state before.
TEST(StateImagePacker, ImagesReadBackAsGivenAcrossChangingStates) {
    std::vector<u8> state(100000);
    u32 x = 7;
    for (size_t i = 0; i < state.size(); i++)
        state[i] = i % 3 ? u8(i / 64) : u8((x = x * 1103515245 + 12345) >> 24);
    std::vector<u8> noise(kStateImageBytes);
    for (u8& b : noise)
        b = u8((x = x * 1103515245 + 12345) >> 16);
    std::vector<u8> grown = state;
    grown.resize(100000 + 16384 + 5, 0x5A);
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        bool fits;
    };
    std::vector<Case> cases = {
        {"first", state, true},
        {"the same again", state, true},
        {"a byte changed in the first and the last piece", state, true},
        {"grown by more than a piece", grown, true},
        {"shrunk", std::vector<u8>(state.begin(), state.begin() + 20000), true},
        {"empty", {}, true},
        {"whole pieces only", std::vector<u8>(16384, 0x11), true},
        {"too big for the image", noise, false},
        {"after one that did not fit", state, true},
    };
    cases[2].bytes[5] ^= 0x80;
    cases[2].bytes[99999] ^= 1;
    StateImagePacker packer;
    std::vector<u8> image(kStateImageBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool packed =
            packer.pack(c.bytes.data(), int(c.bytes.size()), image.data(), int(image.size()));
        ASSERT_EQ(packed, c.fits);
        if (!packed) continue;
        ByteBuffer bytes;
        ASSERT_EQ(readRamImageWhole(image.data(), int(image.size()), bytes, 1 << 24),
                  WholeRead::Complete);
        EXPECT_TRUE(std::vector<u8>(bytes.data, bytes.data + bytes.size) == c.bytes);
    }
}

// A state that does not fit or cannot be written leaves the ring as it was; a state file
// loaded and a ROM opened forget the states from before.
TEST_F(Snapshots, FailedSaveAndNewGameLeaveNothingToRewind) {
    open("video_counter.gba");
    AppCore& a = appCore;
    a.rewindSlots = 2;
    a.rewindTimer = 1;
    a.rewindRing.assign(2 * size_t(kStateImageBytes), 0);
    a.rewindSnapshotRequest = true;
    takePostFrameSnapshots();
    settleRewindRing();
    ASSERT_EQ(a.rewindStoredCount, 1);
    ASSERT_EQ(a.rewindWritePos, 1);

    const MachineOps machine = activeMachine;
    // A state that cannot be written, then one that packs to more than a slot holds.
    activeMachine.saveStateToStream = [](StateStream) { return false; };
    activeMachine.saveStateToMemory = [](u8*, int) { return false; };
    a.rewindSnapshotRequest = true;
    takePostFrameSnapshots();
    activeMachine.saveStateToStream = [](StateStream stream) {
        std::vector<u8> noise(kStateImageBytes);
        u32 x = 1;
        for (u8& b : noise)
            b = u8((x = x * 1103515245 + 12345) >> 16);
        return streamWrite(stream, noise.data(), int(noise.size())) == int(noise.size());
    };
    a.rewindSnapshotRequest = true;
    takePostFrameSnapshots();
    settleRewindRing();
    activeMachine = machine;
    EXPECT_EQ(a.rewindStoredCount, 1);
    EXPECT_EQ(a.rewindWritePos, 1);

    // A state loaded from a chosen file empties the ring.
    const std::string file = (dir / "chosen.sgm").string();
    ASSERT_TRUE(saveStateToChosenFile(file));
    EXPECT_TRUE(canRewind());
    ASSERT_TRUE(loadStateFromChosenFile(file));
    EXPECT_FALSE(canRewind());

    a.rewindSnapshotRequest = true;
    takePostFrameSnapshots();
    ASSERT_TRUE(canRewind());
    open("cheat_counter.gb");
    EXPECT_FALSE(canRewind()) << "a Game Boy game must not load the GBA game's state";
}

// Search from frame 100, lengthened to 5: nothing drawn before 105, the state at 105 and at
// 106 kept (the load-valid flag only with the second), End returns to 106 paused; Next
// after that tries 106 from the state at 105.
TEST_F(Snapshots, FrameSearchKeepsTheTriedFrameAndTheOneAfter) {
    const Program& p = kPrograms[0];
    open(p.name);
    AppCore& a = appCore;
    while (emulatedFrameCount < 100)
        frame();
    frameSearchNext();
    EXPECT_TRUE(a.frameSearchActive);
    EXPECT_EQ(a.frameSearchStart, 100);
    for (int i = 0; i < 5; i++)
        frameSearchNext();
    EXPECT_EQ(a.frameSearchLength, 5);
    EXPECT_EQ(emulatedFrameCount, 100u) << "each step starts again from the start state";
    EXPECT_EQ(headlessShell.messages.back().second, "5 frame search");
    EXPECT_EQ(computeFrameSkip(), 9) << "no frame is drawn while the search runs ahead";

    Mark at105{}, at106{};
    while (emulatedFrameCount < 110) {
        frame();
        const u32 f = emulatedFrameCount;
        EXPECT_EQ(a.frameSearchInRange, f < 105) << f;
        EXPECT_EQ(a.frameSearchLoadValid, f >= 106) << f;
        if (f == 105) at105 = mark(p);
        if (f == 106) at106 = mark(p);
    }
    EXPECT_NE(at105.probe, at106.probe);
    frameSearchEnd();
    EXPECT_EQ(mark(p), at106);
    EXPECT_TRUE(emulationPaused);
    EXPECT_FALSE(a.frameSearchActive);
    EXPECT_EQ(headlessShell.messages.back().second, "end frame search");
    // With no search running, End still restores the frame found.
    frame();
    frameSearchEnd();
    EXPECT_EQ(mark(p), at106);
    EXPECT_EQ(headlessShell.messages.back().second, "restore search end");

    // A new search from 106 lengthened once tries 107 from the state at 106.
    emulationPaused = 0;
    frameSearchNext();
    EXPECT_FALSE(a.frameSearchLoadValid);
    frame();
    frameSearchNext();
    EXPECT_EQ(mark(p), at106);
    EXPECT_EQ(a.frameSearchLength, 1);
}

// Prev at length 0 keeps 0 and starts again from the start state; End before the frame after
// the tried one only ends the search.
TEST_F(Snapshots, FrameSearchPrevAndEarlyEnd) {
    const Program& p = kPrograms[1];
    open(p.name);
    AppCore& a = appCore;
    EXPECT_TRUE(canFrameSearch());
    frameSearchPrevious(); // nothing without a search
    EXPECT_FALSE(a.frameSearchActive);
    for (int i = 0; i < 20; i++)
        frame();
    const Mark start = mark(p);
    frameSearchNext();
    for (int i = 0; i < 4; i++)
        frame();
    frameSearchPrevious();
    EXPECT_EQ(a.frameSearchLength, 0);
    EXPECT_EQ(mark(p), start);
    frameSearchEnd();
    EXPECT_EQ(mark(p).frame, start.frame + 1);

    emulationPaused = 0;
    frameSearchNext();
    frameSearchNext(); // length 1: the frame after it is not reached yet
    frame();
    EXPECT_FALSE(a.frameSearchLoadValid);
    const Mark now = mark(p);
    frameSearchEnd();
    EXPECT_EQ(mark(p), now);
    EXPECT_FALSE(emulationPaused);
    EXPECT_FALSE(a.frameSearchActive || a.frameSearchInRange);
    frame();
    EXPECT_FALSE(a.frameSearchSkipping);
    // Any change of the movie's mode ends a search.
    frameSearchNext();
    setMovieMode(MOVIE_INACTIVE);
    EXPECT_FALSE(a.frameSearchActive || a.frameSearchInRange);
    closeRomFile(false);
    EXPECT_FALSE(canFrameSearch());
}

// The dialog's boxes: intervals in sixths of a second, never 0 for a positive one; numbers
// out of range are refused.
TEST(RewindSettingsDialog, ChecksAndPacksTheBoxes) {
    struct Case {
        const char *interval, *slots;
        RewindSettingsError error;
        int units, slotCount;
    };
    const Case cases[] = {
        {"0.1", "64", RewindSettingsError::None, 1, 64},
        {"0.2", "64", RewindSettingsError::None, 1, 64},
        {"0.05", "8", RewindSettingsError::None, 1, 8},
        {"10", "256", RewindSettingsError::None, 60, 256},
        {"600.9", "1", RewindSettingsError::None, 3605, 1},
        {"abc", "12", RewindSettingsError::None, 0, 12},
        {" 1.5x", "0", RewindSettingsError::None, 9, 0},
        {"0,5", "4", RewindSettingsError::None, 3, 4},
        {"601", "64", RewindSettingsError::Interval, 0, 0},
        {"-1", "64", RewindSettingsError::Interval, 0, 0},
        {"nan", "64", RewindSettingsError::Interval, 0, 0},
        {"5", "257", RewindSettingsError::Slots, 0, 0},
        {"5", "-1", RewindSettingsError::Slots, 0, 0},
    };
    for (const Case& c : cases) {
        const RewindSettingsCheck r = checkRewindSettings(c.interval, c.slots);
        EXPECT_EQ(r.error, c.error) << c.interval << " " << c.slots;
        if (c.error == RewindSettingsError::None) {
            EXPECT_EQ(r.result, c.units | c.slotCount << 16) << c.interval << " " << c.slots;
        }
    }
    // What the dialog shows reads back as the same interval.
    EXPECT_EQ(formatRewindInterval(2.0), "2.0");
    EXPECT_EQ(checkRewindSettings(formatRewindInterval(5 / 6.0), "8").result, 5 | 8 << 16);
}

// Applying the dialog: both keys written at once, the ring sized to the slots (kept when only
// the interval changes, its states counted as none), and off with either value 0.
TEST_F(Snapshots, RewindSettingsResizeTheRingAndWriteTheKeys) {
    AppCore& a = appCore;
    applyRewindSettings(6 | 3 << 16);
    EXPECT_EQ(a.rewindTimer, 6);
    EXPECT_EQ(a.rewindSlots, 3);
    EXPECT_EQ(a.rewindRing.size(), 3 * size_t(kStateImageBytes));
    EXPECT_TRUE(a.rewindSnapshotRequest);
    EXPECT_EQ(readIntPreference("rewindTimer", -1), 6);
    EXPECT_EQ(readIntPreference("rewindSlots", -1), 3);

    const u8* ring = a.rewindRing.data();
    a.rewindStoredCount = 2;
    a.rewindWritePos = 2;
    applyRewindSettings(12 | 3 << 16);
    EXPECT_EQ(a.rewindRing.data(), ring);
    EXPECT_EQ(a.rewindStoredCount, 0);
    EXPECT_EQ(a.rewindWritePos, 2);

    applyRewindSettings(12 | 2 << 16);
    EXPECT_EQ(a.rewindRing.size(), 2 * size_t(kStateImageBytes));
    EXPECT_EQ(a.rewindWritePos, 0);

    applyRewindSettings(-1);
    EXPECT_EQ(a.rewindSlots, 2);

    applyRewindSettings(6 | 0 << 16);
    EXPECT_EQ(a.rewindTimer, 0);
    EXPECT_EQ(a.rewindSlots, 0);
    EXPECT_TRUE(a.rewindRing.empty());
    EXPECT_FALSE(a.rewindSnapshotRequest);
    EXPECT_EQ(readIntPreference("rewindTimer", -1), 6) << "the keys keep what was entered";
    EXPECT_EQ(readIntPreference("rewindSlots", -1), 0);
}

// The built-in keys of the commands here.
TEST(RewindKeys, BoundAsBuilt) {
    EXPECT_EQ(findAcceleratorCommand('B', kModCtrl), cmd::Rewind);
    EXPECT_EQ(findAcceleratorCommand(221, 0), cmd::FrameSearch);
    EXPECT_EQ(findAcceleratorCommand(219, 0), cmd::FrameSearchPrevious);
    EXPECT_EQ(findAcceleratorCommand('L', 0), cmd::FrameSearchEnd);
    EXPECT_EQ(acceleratorText(cmd::Rewind), "Ctrl+B");
    EXPECT_EQ(acceleratorText(cmd::FrameSearchPrevious), "[");
}
