// zub-bench: speed of the GBA machine (frames, instruction throughput, a heavy video
// frame, states in memory). Run through the `bench` target; not part of the tests.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/open_game.h"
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

std::vector<u8> readProgram(const char* name) {
    const std::string path = std::string(ZUB_BENCH_PROGRAMS) + "/" + name;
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

// The front end's road: load, init, built-in BIOS, reset; every frame drawn.
bool startMachine(const char* program) {
    resetHeadlessShell();
    buildColorLookup(32, 19, 11, 3);
    soundOutputOpen = 1;
    if (gbaLoadRom(nullptr) <= 0) return false;
    std::memset(romBuffer, 0, kRomSize);
    const std::vector<u8> image = program ? readProgram(program) : std::vector<u8>{};
    if (program && image.empty()) return false;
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
BENCHMARK(BM_SaveStateToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStateFromMemory)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
