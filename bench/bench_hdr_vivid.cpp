// Cost of one HDR Vivid frame with the default dynamic metadata, beside a
// copy of the class's per-frame input, output and metadata record.
#include "bench_support.h"
#include "examples/hdr_vivid_host.h"

namespace {

void BM_HdrVividFrame(benchmark::State& state) {
    HdrVividHost h(1000);
    for (auto _ : state) {
        h.frame();
        benchmark::DoNotOptimize(h.out.get());
        benchmark::ClobberMemory();
    }
}

void BM_HdrVividFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(DHDRINPUT) + sizeof(DHDROUTPUT) +
                                       sizeof(__HDRVIVID_Dynamic_MetaData__));
}

}  // namespace

BENCHMARK(BM_HdrVividFrame);
BENCHMARK(BM_HdrVividFrame_copy);
