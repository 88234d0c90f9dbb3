// Cost of one dynamic HDR10 frame (all 57 histogram bins populated), beside a
// copy of the class's input and output structures.
#include <cstring>

#include "bench_support.h"
#include "examples/hdr10_host.h"
#include "vistune/hdr.h"

namespace {

void BM_Hdr10DynamicFrame(benchmark::State& state) {
    Hdr10Host host(16, 600);

    // Two scenes with every bin populated, alternating so that the
    // statistics, scene detection and target filter do real work.
    uint32_t hist[2][57];
    for (int b = 0; b < 57; ++b) {
        hist[0][b] = (150000u - 2000u * static_cast<uint32_t>(b)) << 10;
        hist[1][b] = (20000u + 3000u * static_cast<uint32_t>(b)) << 10;
    }
    int n = 0;
    for (auto _ : state) {
        std::memcpy(host.in->RGBmaxHistogram_1, hist[(n++ >> 3) & 1], sizeof host.in->RGBmaxHistogram_1);
        host.frame();
        benchmark::DoNotOptimize(host.out.get());
        benchmark::ClobberMemory();
    }
}

void BM_Hdr10DynamicFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(DHDRINPUT) + sizeof(DHDROUTPUT));
}

}  // namespace

BENCHMARK(BM_Hdr10DynamicFrame);
BENCHMARK(BM_Hdr10DynamicFrame_copy);
