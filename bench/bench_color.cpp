// Cost of the blue-light filter's frames beside a copy of two register
// images (the frame's input and output).
#include "bench_support.h"
#include "examples/color_host.h"

namespace {


void BM_BlueLightFrame(benchmark::State& state) {
    vt_bench::discard_log_lines();  // ungated log lines every frame
    AmbreliteShield f;
    color_host::set_up(f, false);
    ColorRegisters in[2] = {color_host::engine_image(0, 1), color_host::engine_image(0, 2)};
    ColorRegisters out;
    int n = 0;
    f.setStrength(160);
    for (auto _ : state) {
        f.onCalculate(in[n & 1], &out);  // the host's image changes every frame
        ++n;
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}

void BM_BlueLightFrame_copy(benchmark::State& state) { vt_bench::copy_baseline(state, 2 * sizeof(ColorRegisters)); }

void BM_BlueLightAdaptiveFrame(benchmark::State& state) {
    vt_bench::discard_log_lines();  // ungated log lines every frame
    AmbreliteShield f;
    color_host::set_up(f, true);
    const ColorRegisters in = color_host::engine_image();
    const color_host::Histogram16 scenes[2] = {color_host::dark_histogram(), color_host::bright_histogram()};
    ColorRegisters out;
    int n = 0;
    for (auto _ : state) {
        f.index = 0.15f + 0.05f * static_cast<float>(n & 3);
        f.onCalculate_intelligent(in, &out, scenes[(n >> 2) & 1].bins);
        ++n;
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}

void BM_BlueLightAdaptiveFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, 2 * sizeof(ColorRegisters) + sizeof(color_host::Histogram16));
}

}  // namespace

BENCHMARK(BM_BlueLightFrame);
BENCHMARK(BM_BlueLightFrame_copy);
BENCHMARK(BM_BlueLightAdaptiveFrame);
BENCHMARK(BM_BlueLightAdaptiveFrame_copy);
