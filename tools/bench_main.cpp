// zub-bench: speed of the GBA machine (frames, instruction throughput, a heavy video
// frame, states in memory). Run through the `bench` target; not part of the tests.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/AppCore.h"
#include "app/open_game.h"
#include "app/snapshots.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/video_line.h"
#include "headless_shell.h"
#include "services/lua/lua_host.h"
#include "services/system.h"

namespace {

std::vector<u8> readFile(const std::string& path) {
    std::vector<u8> data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    u8 chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    return data;
}

std::vector<u8> readProgram(const char* name) {
    return readFile(std::string(ZUB_BENCH_PROGRAMS) + "/" + name);
}

// The front end's road: load, init, built-in BIOS, reset; every frame drawn. A program
// name with a slash is a path; others are the benchmark's own programs.
bool startMachine(const char* program) {
    resetHeadlessShell();
    buildColorLookup(32, 19, 11, 3);
    soundOutputOpen = 1;
    if (gbaLoadRom(nullptr) <= 0) return false;
    std::memset(romBuffer, 0, kRomSize);
    std::vector<u8> image;
    if (program) image = std::strchr(program, '/') ? readFile(program) : readProgram(program);
    if (program && (image.empty() || image.size() > kRomSize)) return false;
    std::memcpy(romBuffer, image.data(), image.size());
    romSize = image.empty() ? 4 : int(image.size());
    startGbaGame();
    return true;
}

void stopMachine() {
    closeGame();
}

void runFrame() {
    activeMachine.runFrame(activeMachine.ticksPerCall);
}

void BM_BusyProgramFrames(benchmark::State& state) {
    if (!startMachine("busy_machine.gba")) {
        state.SkipWithError("busy_machine.gba missing");
        return;
    }
    for (auto _ : state)
        runFrame();
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    stopMachine();
}

// Instructions per second of a loop whose length is known, counted by its own counter.
void instructionThroughput(benchmark::State& state, const char* program, int perIteration) {
    if (!startMachine(program)) {
        state.SkipWithError("program missing");
        return;
    }
    runFrame();
    const u32 start = readLe32(iramBuffer);
    for (auto _ : state)
        runFrame();
    const double instructions = double(readLe32(iramBuffer) - start) * perIteration;
    state.counters["MIPS"] = benchmark::Counter(instructions / 1e6, benchmark::Counter::kIsRate);
    stopMachine();
}

void BM_ArmInstructions(benchmark::State& state) {
    instructionThroughput(state, "bench_arm_loop.gba", 7);
}

void BM_ThumbInstructions(benchmark::State& state) {
    instructionThroughput(state, "bench_thumb_loop.gba", 8);
}

// Mode 0 with all four backgrounds, 128 large sprites with alpha, two windows and an
// effect on every layer: the renderer's most expensive line, 160 times. The processor
// is halted so that the frame is all video.
void BM_HeavyVideoFrame(benchmark::State& state) {
    if (!startMachine(nullptr)) {
        state.SkipWithError("no machine");
        return;
    }
    u32 x = 12345;
    for (u32 i = 0; i < kVramSize; i += 2) {
        x = x * 1103515245u + 12345u;
        gbaWriteHalf(0x06000000 + i, u16(x >> 8));
    }
    for (u32 i = 0; i < kPramSize; i += 2)
        gbaWriteHalf(0x05000000 + i, u16(i * 37));
    for (int s = 0; s < 128; s++) {
        // 256 colours; every fourth sprite shapes the OBJ window, the others blend.
        const u16 kind = (s & 3) == 0 ? 0x0800 : 0x0400;
        gbaWriteHalf(0x07000000 + s * 8, u16(0x2000 | kind | (s & 0x7F)));
        gbaWriteHalf(0x07000000 + s * 8 + 2, u16(0xC000 | ((s * 13) & 0x1FF))); // 64x64
        gbaWriteHalf(0x07000000 + s * 8 + 4, u16(512 + (s & 7) * 16));
    }
    auto io = [](u32 offset, u16 value) { gbaWriteHalf(0x04000000 + offset, value); };
    io(0x08, 0x0080);
    io(0x0A, 0x4181);
    io(0x0C, 0x8282);
    io(0x0E, 0xC383);
    io(0x40, 0x10E0); // WIN0H
    io(0x44, 0x1090); // WIN0V
    io(0x42, 0x50C0);
    io(0x46, 0x2080);
    io(0x48, 0x3F3F);
    io(0x4A, 0x3F1F);
    io(0x4C, 0x2222); // mosaic
    io(0x50, 0x3FFF & 0x3F7F);
    io(0x52, 0x0808);
    io(0x00, 0xFF40); // mode 0, all layers, both windows and the OBJ window, 1D sprites
    io(0x208, 0);
    cpuHalted = 1;
    activeLayers = u16(DISPCNT & userLayerMask);
    gbaSelectLineRenderer();
    for (auto _ : state) {
        cpuHalted = 1;
        runFrame();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    stopMachine();
}

// The calling thread's own processor time: work of the rewind packers beside it is not in it.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double rewindStateSeconds = 0; // the game thread's time in taking rewind states
int rewindStatesTaken = 0;

// One frame of a homebrew game; with rewind on, every tenth frame takes a rewind state.
void runHomebrewFrame(int& frame, bool rewind) {
    runFrame();
    frame++;
    if (rewind && frame % 10 == 0) {
        const double start = threadSeconds();
        appCore.rewindSnapshotRequest = true;
        takePostFrameSnapshots();
        appCore.rewindSnapshotRequest = false;
        rewindStateSeconds += threadSeconds() - start;
        rewindStatesTaken++;
    }
}

// A homebrew game of the shared test folder (range 0: the two GBA games, then the two Game
// Boy games, opened as the front end opens them), Start held from frame 100 on (past the
// title screens), at frame 300; false when it is missing.
bool startHomebrewGame(benchmark::State& state, int& frame) {
    static const char* const kGames[] = {"meteorain-gba-jam-2021/MeteoRain.gba",
                                         "minicraft-gba/minicraft.gba",
                                         "../gb/tobutobugirl/tobu.gb", "../gb/ucity/ucity.gbc"};
    const std::string path = std::string(ZUB_GBA_HOMEBREW) + "/" + kGames[state.range(0)];
    state.SetLabel(kGames[state.range(0)]);
    bool started;
    if (state.range(0) < 2) {
        started = startMachine(path.c_str());
    } else {
        resetHeadlessShell();
        soundOutputOpen = 1;
        started = openGameFile(path.c_str());
    }
    if (!started) {
        state.SkipWithError("game missing");
        return false;
    }
    frame = 0;
    headlessShell.joypad = [&frame](int) { return frame >= 100 ? 0x8u : 0u; };
    for (; frame < 300; frame++)
        runFrame();
    return true;
}

// The homebrew games, every frame drawn.
void BM_HomebrewFrames(benchmark::State& state) {
    int frame = 0;
    if (!startHomebrewGame(state, frame)) return;
    // Range 1: rewind on at its shortest interval, a state every 10 frames into 8 slots.
    const bool rewind = state.range(1) != 0;
    AppCore& a = appCore;
    if (rewind) {
        a.rewindSlots = 8;
        a.rewindRing.assign(size_t(a.rewindSlots) * kStateImageBytes, 0);
        a.rewindWritePos = a.rewindStoredCount = 0;
    }
    for (auto _ : state)
        runHomebrewFrame(frame, rewind);
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (rewind) {
        settleRewindRing();
        if (state.iterations() >= 10 && a.rewindStoredCount == 0)
            state.SkipWithError("no rewind state was kept");
        a.rewindRing.clear();
    }
    stopMachine();
}

// What rewind at its shortest interval (a state every 10 frames into 8 slots) costs a
// homebrew game: ten frames without it and ten frames whose first takes a state, in turn, so
// that the two halves of a pair show nearly the same scenes and the load of a shared host
// weighs on both alike. Time is the game thread's own processor time (the packers run beside
// it). The loss is the median of a hundred pairs, in percent; "state us" is the game thread's
// time per state taken.
void BM_RewindLoss(benchmark::State& state) {
    int frame = 0;
    if (!startHomebrewGame(state, frame)) return;
    AppCore& a = appCore;
    a.rewindSlots = 8;
    a.rewindRing.assign(size_t(a.rewindSlots) * kStateImageBytes, 0);
    a.rewindWritePos = a.rewindStoredCount = 0;
    const auto run = [&](bool rewind) {
        const double start = threadSeconds();
        for (int i = 0; i < 10; i++)
            runHomebrewFrame(frame, rewind);
        return threadSeconds() - start;
    };
    // The first states allocate the buffers they are written into, once a game: they are not
    // measured.
    for (int i = 0; i < 40; i++)
        runHomebrewFrame(frame, true);
    // A state is taken when the frame count is a multiple of ten: this makes it the first
    // frame of each half with rewind, so the cost a state leaves in the caches falls in it too.
    while (frame % 10 != 9)
        runHomebrewFrame(frame, false);
    std::vector<double> ratios;
    rewindStateSeconds = 0;
    rewindStatesTaken = 0;
    for (auto _ : state)
        for (int pair = 0; pair < 100; pair++) {
            const double without = run(false);
            ratios.push_back(run(true) / without);
        }
    settleRewindRing();
    if (a.rewindStoredCount == 0) state.SkipWithError("no rewind state was kept");
    a.rewindRing.clear();
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["loss %"] = (ratios[ratios.size() / 2] - 1) * 100;
        state.counters["state us"] = rewindStateSeconds / std::max(rewindStatesTaken, 1) * 1e6;
    }
    stopMachine();
}

// One line of each mode (range 0) and renderer variant (range 1: plain, alpha blending,
// two windows and the OBJ window) over random tiles, maps and bitmaps with every layer
// of the mode and 128 sprites, 64 of them semi-transparent: the time per line.
void BM_RenderLine(benchmark::State& state) {
    if (!startMachine(nullptr)) {
        state.SkipWithError("no machine");
        return;
    }
    const int mode = int(state.range(0));
    const int variant = int(state.range(1));
    u32 x = 777;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    };
    for (u32 i = 0; i < kVramSize; i += 2)
        gbaWriteHalf(0x06000000 + i, (next() & 3) ? u16(next()) : 0);
    for (u32 i = 0; i < kPramSize; i += 2)
        gbaWriteHalf(0x05000000 + i, u16(next() & 0x7FFF));
    for (int s = 0; s < 128; s++) {
        // 16x16 to 32x32 sprites over the screen; the odd ones semi-transparent, every
        // eighth one shaping the OBJ window.
        const u16 kind = (s & 7) == 0 ? 0x0800 : (s & 1) ? 0x0400 : 0;
        gbaWriteHalf(0x07000000 + s * 8, u16(kind | (next() % 160)));
        gbaWriteHalf(0x07000000 + s * 8 + 2, u16((1 + (s & 1)) << 14 | (next() % 240)));
        gbaWriteHalf(0x07000000 + s * 8 + 4, u16(512 + (next() & 0x1FF)));
    }
    auto io = [](u32 offset, u16 value) { gbaWriteHalf(0x04000000 + offset, value); };
    io(0x08, 0x0800);
    io(0x0A, 0x0981);
    io(0x0C, 0x0A02);
    io(0x0E, 0x0B83);
    io(0x10, 3);
    io(0x14, 5);
    io(0x20, 0x100);
    io(0x26, 0x100);
    io(0x30, 0x100);
    io(0x36, 0x100);
    io(0x40, 0x10E0);
    io(0x44, 0x1090);
    io(0x42, 0x50C0);
    io(0x46, 0x2080);
    io(0x48, 0x3F1F);
    io(0x4A, 0x3F3B);
    io(0x50, variant == 0 ? 0 : 0x3E41);
    io(0x52, 0x0808);
    io(0x00, u16(mode | 0x1F40 | (variant == 2 ? 0xE000 : 0)));
    activeLayers = u16(DISPCNT & userLayerMask);
    gbaSelectLineRenderer();
    int line = 0;
    for (auto _ : state) {
        VCOUNT = u16(line);
        gbaLineRenderer();
        line = line == 159 ? 0 : line + 1;
    }
    state.SetLabel(std::string("mode ") + std::to_string(mode) +
                   (variant == 0   ? " plain"
                    : variant == 1 ? " alpha"
                                   : " windows"));
    stopMachine();
}

void BM_SaveStateToMemory(benchmark::State& state) {
    if (!startMachine("busy_machine.gba")) {
        state.SkipWithError("busy_machine.gba missing");
        return;
    }
    for (int i = 0; i < 100; i++)
        runFrame();
    std::vector<u8> image(400000);
    for (auto _ : state)
        if (!gbaSaveStateToMemory(image.data(), int(image.size())))
            state.SkipWithError("save failed");
    stopMachine();
}

// The main thread's part of a rewind state: one taken and handed to the packers, settled
// every 30 so that the packers keep up as they would over 10 frames each.
void BM_RewindStateTaken(benchmark::State& state) {
    if (!startMachine("busy_machine.gba")) {
        state.SkipWithError("busy_machine.gba missing");
        return;
    }
    for (int i = 0; i < 100; i++)
        runFrame();
    AppCore& a = appCore;
    a.rewindSlots = 8;
    a.rewindRing.assign(size_t(a.rewindSlots) * kStateImageBytes, 0);
    int n = 0;
    for (auto _ : state) {
        a.rewindSnapshotRequest = true;
        takePostFrameSnapshots();
        if (++n % 3 == 0) {
            state.PauseTiming();
            settleRewindRing();
            state.ResumeTiming();
        }
    }
    settleRewindRing();
    a.rewindSnapshotRequest = false;
    a.rewindRing.clear();
    stopMachine();
}

void BM_LoadStateFromMemory(benchmark::State& state) {
    if (!startMachine("busy_machine.gba")) {
        state.SkipWithError("busy_machine.gba missing");
        return;
    }
    for (int i = 0; i < 100; i++)
        runFrame();
    std::vector<u8> image(400000);
    if (!gbaSaveStateToMemory(image.data(), int(image.size()))) {
        state.SkipWithError("save failed");
        stopMachine();
        return;
    }
    for (auto _ : state)
        if (!gbaLoadStateFromMemory(image.data(), int(image.size())))
            state.SkipWithError("load failed");
    stopMachine();
}

// The busy program with no script (0), a script that only registers a frame callback (1),
// and one that also hooks an address the program never touches (2).
void BM_ScriptedFrames(benchmark::State& state) {
    if (!startMachine("busy_machine.gba")) {
        state.SkipWithError("busy_machine.gba missing");
        return;
    }
    romLoaded = 1;
    const char* scripts[] = {
        nullptr,
        "emu.registerafter(function() end) while true do emu.frameadvance() end",
        "emu.registerafter(function() end) memory.registerwrite(0x0203F000, 4, function() end) "
        "while true do emu.frameadvance() end",
    };
    const char* script = scripts[state.range(0)];
    if (script) {
        const std::string path = "/tmp/zub-bench-" + std::to_string(state.range(0)) + ".lua";
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            state.SkipWithError("cannot write the script");
            return;
        }
        std::fputs(script, f);
        std::fclose(f);
        startLuaScript(path.c_str());
        std::remove(path.c_str());
    }
    for (auto _ : state)
        runFrame();
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    stopLuaScript();
    romLoaded = 0;
    stopMachine();
}

} // namespace

BENCHMARK(BM_ScriptedFrames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyProgramFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmInstructions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbInstructions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeavyVideoFrame)->Unit(benchmark::kMillisecond);
// Real time: with rewind on, the frames the game waits for a packer count too.
BENCHMARK(BM_HomebrewFrames)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RewindLoss)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLine)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveStateToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStateFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewindStateTaken)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
