// Cost of one resizer frame (onLoadTable, log refresh, onCalculate) for
// 1080p to 4K, beside a copy of the class's input and output.
#include "bench_support.h"
#include "examples/resizer_host.h"

namespace {

void BM_ResizerFrame(benchmark::State& state) {
    ResizerHost host;
    host.geometry(1920, 1080, 3840, 2160);
    // A crop inside the source, starting at a fraction of a pixel.
    host.in->cropwidth = 1916;
    host.in->cropoffsetx = 2;
    host.in->cropsubpixx = 1u << 18;
    for (auto _ : state) {
        host.frame();
        benchmark::DoNotOptimize(host.out.get());
        benchmark::ClobberMemory();
    }
}

void BM_ResizerFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(RszInput) + sizeof(RszOutput));
}

}  // namespace

BENCHMARK(BM_ResizerFrame);
BENCHMARK(BM_ResizerFrame_copy);
