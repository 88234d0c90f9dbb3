// One camera frame through the ISO / light-value wrapper (grid tuning, one
// face, the engine's block curves and spatial filter), beside a copy of the
// engine's input and output records. Picture frames: a video frame would
// print its filter line to standard output every iteration.
#include <cstring>
#include <random>

#include "bench_support.h"
#include "examples/dre_camera_host.h"

namespace {

void fill_scene(DRETopInput& in, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            int total = 0;
            for (int i = 0; i < 17; ++i) total += in.DREMaxHisSet[y][x][i] = 1 + int(rng() % 4000);
            in.DRERGBMaxSum[y][x] = total * (30 + int(rng() % 180));
            in.DREChromaHist[y][x] = int(rng() % 128);
            in.DREChromaHist2[y][x] = int(rng() % 128);
            in.DREFlatLineCountSet[y][x] = int(rng() % 40);
        }
}

void BM_CameraFrame(benchmark::State& state) {
    DreCameraHost h(4000, 3000);
    CameraGrid grid({100, 400, 1600, 6400}, {2, 8, 14});
    const auto s = tuning_set_from(*h.blocks.reg, *h.blocks.ireg, *h.wrapper->pCALTMReg);
    for (int n = 0; n < grid.sets(); ++n) grid.put(n, s);
    std::unique_ptr<DRETopInput> scenes[2] = {std::unique_ptr<DRETopInput>(new DRETopInput(*h.in)),
                                              std::unique_ptr<DRETopInput>(new DRETopInput(*h.in))};
    fill_scene(*scenes[0], 1);
    fill_scene(*scenes[1], 2);  // a scene change every frame
    h.faces->number_of_faces = 1;
    h.faces->faces[0] = {{1000, 750, 1600, 1500}, {}};
    TAdaptiveCALTM_ExtraInfo info{};
    info.ISO = 900;
    info.LV = 95;
    info.Scenario = 1;
    info.FaceMetadata = h.faces.get();
    const DREInitParam p = dre_camera_param(4000, 3000);
    int f = 0;
    for (auto _ : state) {
        DRETopInput& in = *scenes[f++ & 1];
        h.wrapper->onCalculateSW(p, in, h.out.get(), info, grid.data(), 0, 4000, 3000);
        benchmark::DoNotOptimize(h.out.get());
        benchmark::ClobberMemory();
    }
}

void BM_CameraFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(DRETopInput) + sizeof(DRETopOutput));
}

}  // namespace

BENCHMARK(BM_CameraFrame);
BENCHMARK(BM_CameraFrame_copy);
