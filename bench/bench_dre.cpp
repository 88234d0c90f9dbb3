// Cost of the display engine's per-block curves on a full 16 x 8 frame,
// beside a copy of the frame's input record.
#include "bench_support.h"
#include "tests/dre_support.h"

namespace {

struct CurveBench {
    vt_test::DisplayRig rig;
    std::unique_ptr<DREVPTopInput> in[2]{std::make_unique<DREVPTopInput>(), std::make_unique<DREVPTopInput>()};
    CurveBench() {
        // Two scenes, alternated: every bin populated, a scene change each frame.
        vt_test::fill_scene(*in[0], 8, 16, 1920, 1080, 0);
        vt_test::fill_scene(*in[1], 8, 16, 1920, 1080, 9);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                rig.work->EarlyTerm[y][x] = 1;
                rig.work->FlatWgt[y][x] = 200;
                rig.work->SpikeWgt[y][x] = 40;
                rig.work->SkinWgt[y][x] = 10;
            }
    }
};

void BM_DreGainIdxCal(benchmark::State& state) {
    CurveBench b;
    int n = 0;
    for (auto _ : state) {
        b.rig->DREGainIdxCal(*b.in[n++ & 1]);
        benchmark::DoNotOptimize(b.rig->CurTgtCurve);
        benchmark::ClobberMemory();
    }
}

void BM_DreGainIdxCal_copy(benchmark::State& state) { vt_bench::copy_baseline(state, sizeof(DREVPTopInput)); }

}  // namespace

BENCHMARK(BM_DreGainIdxCal);
BENCHMARK(BM_DreGainIdxCal_copy);

#include "tests/dre_display_support.h"

namespace {

// One display frame through onCalculate: a stream of two alternating
// scenes, the float curves carried from one frame to the next.
struct FrameBench {
    vt_test::DreDisplay d{0};
    std::unique_ptr<DREVPTopInput> in[2]{std::make_unique<DREVPTopInput>(), std::make_unique<DREVPTopInput>()};
    std::unique_ptr<DREVPTopOutput> out{new DREVPTopOutput()};
    FrameBench() {
        d.e->initDRERegEntry();
        d.setup();
        d.e->onLoadTable(0);
        d.reg->initialTransitionPause = 1;
        d.reg->initialTransitionFrame = 0;
        d.reg->deflickerEn = 1;
        vt_test::fill_scene(*in[0], 8, 16, 1920, 1080, 0);
        vt_test::fill_scene(*in[1], 8, 16, 1920, 1080, 9);
        for (auto& i : in) i->IspScenario = 2;
        d.e->onCalculate(*in[0], out.get());
    }
    void frame(int n) {
        DREVPTopInput& i = *in[n & 1];
        std::memcpy(i.PreFloatCurve, out->CurFloatCurve, sizeof i.PreFloatCurve);
        d.e->onCalculate(i, out.get());
    }
};

void BM_DreDisplayFrame(benchmark::State& state) {
    FrameBench b;
    int n = 0;
    for (auto _ : state) {
        b.frame(n++);
        benchmark::DoNotOptimize(b.out.get());
        benchmark::ClobberMemory();
    }
}

void BM_DreDisplayFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(DREVPTopInput) + sizeof(DREVPTopOutput));
}

}  // namespace

BENCHMARK(BM_DreDisplayFrame);
BENCHMARK(BM_DreDisplayFrame_copy);
