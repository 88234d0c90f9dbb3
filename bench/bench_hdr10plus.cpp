// Cost of HDR10+ frames beside a copy of the class's input, output,
// metadata record and feedback block: a new curve at knee 0 every frame, a
// Profile B stream whose knee point keeps moving, and a steady scene.
#include <cstring>

#include "bench_support.h"
#include "examples/hdr10plus_host.h"
#include "vistune/hdr.h"

namespace {

// Every histogram bin populated (the driver copies the histogram each frame).
void fill_histogram(DHDRINPUT* in) {
    for (int b = 0; b < 57; ++b) in->RGBmaxHistogram_1[b] = (150000u - 2000u * static_cast<uint32_t>(b)) << 10;
}

// The median alternates between two scenes, so the anchors move and the
// gain curve is sampled anew every frame.
void BM_Hdr10PlusFrame(benchmark::State& state) {
    Hdr10PlusHost h;
    fill_histogram(h.in.get());
    uint32_t n = 0;
    for (auto _ : state) {
        h.meta.distribution_maxrgb_percentiles[4] = (n++ & 1) ? 1000 : 136;
        h.frame();
        benchmark::DoNotOptimize(h.out.get());
        benchmark::ClobberMemory();
    }
    state.counters["sampled"] = h.fw->pHDR10PLUS_FWMV->current_curve_update_flag;
}

// Profile B with its own knee and anchors; the knee alternates between two
// targets, so it is smoothed and the curve with a knee is sampled every frame.
void BM_Hdr10PlusKneeFrame(benchmark::State& state) {
    Hdr10PlusHost h;
    fill_histogram(h.in.get());
    h.meta.targeted_system_display_maximum_luminance = 400;
    h.meta.tone_mapping_flag = 1;
    h.meta.num_bezier_curve_anchors = 9;
    for (uint32_t k = 0; k < 9; ++k) h.meta.bezier_curve_anchors[k] = 120 + 95 * k;
    h.fw->DrvHDR10Plus_onInitCommon(&h.meta);
    uint32_t n = 0;
    for (auto _ : state) {
        h.meta.knee_point_x = (n & 1) ? 1600 : 1200;
        h.meta.knee_point_y = (n++ & 1) ? 1400 : 1000;
        h.frame();
        benchmark::DoNotOptimize(h.out.get());
        benchmark::ClobberMemory();
    }
    state.counters["knee_x"] = h.fw->HDR10PLUS_Frame_Info.knee_point_x;
}

// The same record every frame: the curve is not sampled again.
void BM_Hdr10PlusSteadyFrame(benchmark::State& state) {
    Hdr10PlusHost h;
    fill_histogram(h.in.get());
    h.frame();
    h.frame();
    for (auto _ : state) {
        h.frame();
        benchmark::DoNotOptimize(h.out.get());
        benchmark::ClobberMemory();
    }
    state.counters["sampled"] = h.fw->pHDR10PLUS_FWMV->current_curve_update_flag;
}

void BM_Hdr10PlusFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(DHDRINPUT) + sizeof(DHDROUTPUT) + sizeof(__Dynamic_MetaData__) +
                                       sizeof(HDR10PLUS_FWFeedbackMemberVariable));
}

}  // namespace

BENCHMARK(BM_Hdr10PlusFrame);
BENCHMARK(BM_Hdr10PlusKneeFrame);
BENCHMARK(BM_Hdr10PlusSteadyFrame);
BENCHMARK(BM_Hdr10PlusFrame_copy);
