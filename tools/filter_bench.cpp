// Filter speed: megapixels of source per second for every filter, screen format and
// machine screen size, one core. Real time is 60 frames a second: 2.3 MP/s at 240 x 160.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filters/filter_framework.h"
#include "filters/filter_test_card.h"
#include "headless_shell.h"

namespace {

// Times one filter on a still test card. The setup stays outside the timed loop, and the two
// 16-bit formats would share the 16-bit form of the filter.
void runFilter(benchmark::State& state, int kind, int format, int width, int height) {
    useScreenFormat(format);
    ScreenPicture picture = makeScreenPicture(format, width, height);
    drawTestCard(picture);
    const int scale = imageFilterScale(kind);
    FilterOutput out = makeFilterOutput(format, width * scale, height * scale);
    std::vector<u8> delta(kFilterDeltaBytes);
    const ImageFilterProc fn = imageFilterFunction(kind, format == 32 ? 32 : 16);
    for (auto _ : state) {
        // The delta-skipping forms would skip a still picture: measure a full redraw.
        fillFilterDeltaBuffer(delta.data());
        fn(picture.firstRow(), picture.pitch, delta.data(), out.pixels.data(), out.pitch, width,
           height);
        // These two calls make the compiler treat the output as used, so the filter's writes
        // cannot be optimised away.
        benchmark::DoNotOptimize(out.pixels.data());
        benchmark::ClobberMemory();
    }
    // The value is for one iteration, and the library multiplies it by the iterations and divides
    // by the time. A 240 x 160 frame is 0.0384 MP, so 1000 frames a second show as 38.4.
    state.counters["MP/s"] = benchmark::Counter(double(width) * height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    // One iteration stands for 1/60 second of play, so 600 frames a second show as 10.
    state.counters["x_realtime"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The blender gets no separate output buffer, just the picture, which is drawn once before timing
// starts.
void runBlend(benchmark::State& state, int kind, int format, int width, int height) {
    useScreenFormat(format);
    ScreenPicture picture = makeScreenPicture(format, width, height);
    drawTestCard(picture);
    const FrameBlendProc fn = frameBlendFunction(kind, format == 32 ? 32 : 16);
    for (auto _ : state) {
        fn(picture.firstRow(), picture.pitch, width, height);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(width) * height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv) {
    // The fill of the delta buffer is part of every iteration; measured alone here.
    benchmark::RegisterBenchmark("deltaFill", [](benchmark::State& state) {
        std::vector<u8> delta(kFilterDeltaBytes);
        for (auto _ : state) {
            fillFilterDeltaBuffer(delta.data());
            benchmark::ClobberMemory();
        }
    });
    const struct { int width, height; } sizes[] = {{240, 160}, {160, 144}};
    for (int format : {565, 32})
        for (const auto& size : sizes) {
            // Gives names such as key/565/240x160, so a benchmark filter can pick out one format
            // or size.
            const std::string tail = "/" + std::to_string(format) + "/" +
                                     std::to_string(size.width) + "x" + std::to_string(size.height);
            // Kind 0 is left out here and in the blender loop below.
            for (int kind = 1; kind < kImageFilterKinds; kind++)
                benchmark::RegisterBenchmark(
                    (std::string(imageFilterInfo(kind).key) + tail).c_str(),
                    [=](benchmark::State& s) {
                        // The benchmarks run long after these loops have ended, so the lambda
                        // holds copies of kind, format and size.
                        runFilter(s, kind, format, size.width, size.height);
                    });
            // The vector forms are measured for these three filters in the 16-bit format, under a
            // name of their own.
            for (int mmx = 0; mmx < 2 && format != 32; mmx++)
                for (int kind : {FILTER_2XSAI, FILTER_SUPER_2XSAI, FILTER_SUPER_EAGLE})
                    if (mmx)
                        benchmark::RegisterBenchmark(
                            (std::string(imageFilterInfo(kind).key) + "-vector" + tail).c_str(),
                            [=](benchmark::State& s) {
                                // The flag is global and must be set before runFilter looks up the
                                // function. It is cleared afterwards so that the benchmarks that
                                // follow measure the plain forms.
                                mmxPathsEnabled = 1;
                                runFilter(s, kind, format, size.width, size.height);
                                mmxPathsEnabled = 0;
                            });
            for (int kind = 1; kind < kFrameBlendKinds; kind++)
                benchmark::RegisterBenchmark(
                    (std::string("blend-") + frameBlendInfo(kind).key + tail).c_str(),
                    [=](benchmark::State& s) {
                        runBlend(s, kind, format, size.width, size.height);
                    });
        }
    resetHeadlessShell(); // the core beneath the filters reports through it
    // Takes the library's own options out of the command line; the benchmarks are already
    // registered by then, so name filters apply to them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
