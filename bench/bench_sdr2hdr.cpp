// Cost of one SDR-to-HDR frame, dynamic and static, on a stream with every
// histogram bin populated and a scene change every 12 frames, beside a copy
// of the class's per-frame input and output.
#include "bench_support.h"
#include "examples/sdr2hdr_host.h"

namespace {

void BM_Sdr2HdrDynamicFrame(benchmark::State& state) {
    Sdr2HdrHost h(500);
    for (auto _ : state) {
        h.frame();
        benchmark::DoNotOptimize(h.out.get());
        benchmark::ClobberMemory();
    }
}

void BM_Sdr2HdrStaticFrame(benchmark::State& state) {
    Sdr2HdrHost h(500);
    for (int f = 0; f < 4; ++f) h.frame();
    for (auto _ : state) {
        h.static_frame();
        benchmark::DoNotOptimize(h.out.get());
        benchmark::ClobberMemory();
    }
}

void BM_Sdr2HdrFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(SDR2HDRINPUT) + sizeof(SDR2HDROUTPUT));
}

}  // namespace

BENCHMARK(BM_Sdr2HdrDynamicFrame);
BENCHMARK(BM_Sdr2HdrStaticFrame);
BENCHMARK(BM_Sdr2HdrFrame_copy);
