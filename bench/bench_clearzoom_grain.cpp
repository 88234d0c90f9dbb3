// Cost of the clear-zoom tuning-set choice (the resizer's and the
// sharpness form, each interpolating 3 x 55 words) and of one camera grain
// frame with its ISO interpolation, each beside a copy of its own inputs
// and outputs.
#include <memory>

#include "bench_support.h"
#include "examples/grain_host.h"
#include "examples/resizer_host.h"
#include "examples/sharpness_host.h"

namespace {

// A full 5 x 10 grid with every word of every set populated.
std::unique_ptr<ClzTuningTable> full_table() {
    std::unique_ptr<ClzTuningTable> t(new ClzTuningTable());
    t->ratioCount = 5;
    t->isoCount = 10;
    for (int r = 0; r < 5; ++r) t->ratioLevels[r] = 100 + 100 * r;
    for (int i = 0; i < 10; ++i) t->isoLevels[i] = 100 * (1 << (i / 2)) * (1 + i % 2);
    for (int s = 0; s < 50; ++s) {
        int32_t* w = reinterpret_cast<int32_t*>(&t->sets[s]);
        for (int k = 0; k < 55; ++k) w[k] = (s * 7 + k * 13) % 256;
    }
    return t;
}

void BM_ClearZoomLoad(benchmark::State& state) {
    auto table = full_table();
    ResizerHost rsz;
    rsz.geometry(1920, 1080, 2880, 1620);
    rsz.in->is_ispscenario = 1;
    SharpnessHost shp(false, 100, false);
    shp.in.iIsIspScenario = 1;
    shp.in.DstWidth = 2880;
    shp.in.DstHeight = 1620;
    unsigned n = 0;
    for (auto _ : state) {
        // ISO moving between levels, as a camera's does.
        const unsigned iso = 150 + (n++ & 1023u) * 3u;
        rsz.in->inisospeed = iso;
        shp.in.inISOSpeed = iso;
        rsz.fw->onLoadTable(rsz.in.get(), table.get());
        shp.fw->onLoadTable(&shp.in, table.get());
        benchmark::DoNotOptimize(rsz.in.get());
        benchmark::DoNotOptimize(&shp.in);
        benchmark::ClobberMemory();
    }
}

void BM_ClearZoomLoad_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(ClzTuningTable) + sizeof(RszInput) + sizeof(DSInput));
}

void BM_GrainFrame(benchmark::State& state) {
    GrainHost host;
    unsigned n = 0;
    for (auto _ : state) {
        host.frame(400 + (n++ & 1023u));
        benchmark::DoNotOptimize(&host.out);
        benchmark::ClobberMemory();
    }
}

void BM_GrainFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(HFGInput_frame) + sizeof(HFGOutput_frame) +
                                       2 * sizeof(FEATURE_NVRAM_HFG_TUNINGREG_T));
}

}  // namespace

BENCHMARK(BM_ClearZoomLoad);
BENCHMARK(BM_ClearZoomLoad_copy);
BENCHMARK(BM_GrainFrame);
BENCHMARK(BM_GrainFrame_copy);
