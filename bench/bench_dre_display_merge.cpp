// Per-frame operations of the display dynamic range engine besides its frame
// entry: the dual-pipe merge (beside a copy of its three inputs) and the
// scene selector (beside a copy of its scene record).
#include <cstring>
#include <random>

#include "bench_support.h"
#include "tests/dre_display_support.h"

namespace {

// Writes the 8 x 16 blocks of three statistics and leaves the rest of the record as the caller
// zeroed it. Histogram counts run from 1 to 4000, so no bin is empty; the fixed seed makes runs
// repeatable.
void fill_stats(DREVPTopInput& in, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            for (int i = 0; i < 17; ++i) in.DREMaxHisSet[y][x][i] = 1 + static_cast<int>(rng() % 4000);
            in.DRERGBMaxSum[y][x] = static_cast<int>(rng() % 4000000);
            in.DREMaxDiffSet[y][x] = static_cast<int>(rng() % 255);
        }
}

void BM_DreDualPipeMerge(benchmark::State& state) {
    vt_test::DreDisplay d;
    d.setup(1920, 1080);
    std::unique_ptr<DREVPTopInput> l(new DREVPTopInput{}), r(new DREVPTopInput{}), out(new DREVPTopInput{});
    fill_stats(*l, 1);
    fill_stats(*r, 2);
    DualInfoMDP info{};
    for (int y = 0; y < 16; ++y) {
        // A block is 1920 / 16 = 120 pixels wide and 1080 / 8 = 135 high. A cut at column 250
        // falls in the block spanning 240 to 359, with 11 columns up to and including the cut and
        // 109 after it. The two weights are those column counts times the height, and together
        // make the block's 16200 pixels. They stay the same when the cut moves.
        info.leftWeight[y] = 11 * 135;
        info.rightWeight[y] = 109 * 135;
    }
    DREVPInitParam p = vt_test::DreDisplay::param(1920, 1080);
    int cut = 250;
    for (auto _ : state) {
        d.e->DualPipeVPBlockStatistics(*l, *r, *out, p, info, 0, 0, cut);
        // Changed after the merge, so the first iteration uses 250. Column 959 is the last one of
        // the eighth block, since 8 * 120 = 960.
        cut = cut == 250 ? 959 : 250;  // off and on a block border
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
}

void BM_DreDualPipeMerge_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, 3 * sizeof(DREVPTopInput));
}

void BM_DrePQSelector(benchmark::State& state) {
    vt_test::DreDisplay d;
    d.setup();
    std::unique_ptr<PQSelectorInput> scenes[2] = {std::unique_ptr<PQSelectorInput>(new PQSelectorInput{}),
                                                  std::unique_ptr<PQSelectorInput>(new PQSelectorInput{})};
    for (int s = 0; s < 2; ++s) {
        PQSelectorInput& in = *scenes[s];
        in.wholefbwidth = in.cwidth = 1080;
        in.wholefbheight = in.cheight = 2400;
        for (int i = 0; i < 57; ++i) {
            in.LumParam.RGBmaxHistogram_1_ori[i] = 1000 + 10 * i;
            // Over the 57 entries the dark scene climbs from 4000 to 13800 and the linear one from
            // 0 to 9800. The scene score below differs too, so the alternating records are
            // distinct in both inputs.
            in.LumParam.Hist_cdf[i] = s == 0 ? 175 * i + 4000 : 175 * i;  // dark, then linear
        }
        in.NNSceneScore[0] = s == 0 ? 200 : 0;
    }
    int f = 0;
    for (auto _ : state) {
        // Reset every time, so a choice made for the previous scene cannot pass for this one's.
        int sel = -1;
        d.e->PQ_selector(*scenes[f++ & 1], sel);
        benchmark::DoNotOptimize(sel);
    }
}

void BM_DrePQSelector_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(PQSelectorInput));
}

}  // namespace

BENCHMARK(BM_DreDualPipeMerge);
BENCHMARK(BM_DreDualPipeMerge_copy);
BENCHMARK(BM_DrePQSelector);
BENCHMARK(BM_DrePQSelector_copy);
