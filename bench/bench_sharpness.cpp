// Cost of one sharpness frame in the host's order (tuning-set choice, log
// levels, calculation) for 1080p shown at 4K at ISO 800 with the ISO filter
// on, beside a copy of the engine's input and output.
#include "bench_support.h"
#include "examples/sharpness_host.h"

namespace {

void BM_SharpnessFrame(benchmark::State& state) {
    SharpnessHost h(false, 800, false);
    h.in.VideoImgSwitch = 0;
    for (auto _ : state) {
        h.frame();
        benchmark::DoNotOptimize(&h.out);
        benchmark::ClobberMemory();
    }
}

void BM_SharpnessFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(DSInput) + sizeof(DSOutput));
}

}  // namespace

BENCHMARK(BM_SharpnessFrame);
BENCHMARK(BM_SharpnessFrame_copy);
