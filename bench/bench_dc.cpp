// Cost of one dynamic contrast frame, beside a copy of its input and output
// (300 bytes), over a stream with every bin populated and scene changes; and
// of measuring one 256x256 picture with the statistics model.
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "vistune/dc.h"

namespace {

// Builds 64 frames from a fixed seed. hdr goes into HDR_Mode alone and draws no random number, so
// the runs for both arguments see identical histograms.
std::vector<ADLInput> stream(uint32_t hdr) {
    std::mt19937 rng(1);
    std::vector<ADLInput> frames;
    for (int f = 0; f < 64; ++f) {
        ADLInput in{};
        const int centre = (f / 16) % 2 ? 12 : 4;  // a cut every 16 frames
        for (int i = 0; i < 17; ++i) {
            const int d = i - centre;
            // The peak bin gets 62000, its neighbours 32000 and a bin 12 away 2413, each plus up
            // to 499 of noise. The 2000 floor keeps every bin populated, and the 1 in the divisor
            // covers d = 0.
            in.LumaHist[i] = 2000u + 60000u / (1u + static_cast<unsigned>(d * d)) + rng() % 500;
            in.ContourHist[i] = in.LumaHist[i] / 6;
        }
        in.ImgArea = 1920 * 1080;
        // Makes the mean luma 64 or 192, in step with the histogram's peak. The larger sum,
        // 2073600 * 192 = 398131200, fits in 32 bits.
        in.LumaSum = static_cast<uint32_t>(in.ImgArea) * static_cast<uint32_t>(centre * 16);
        in.ColorHist = 50000 + rng() % 1000;
        // Off for frames 24 to 31 of each 32, the second half of the scene centred on bin 12, so
        // the switch also changes in mid-scene.
        in.LmtFullSwitch = f % 32 < 24 ? 1 : 0;
        in.HDR_Mode = hdr;
        frames.push_back(in);
    }
    return frames;
}

void BM_DcFrame(benchmark::State& state) {
    const std::vector<ADLInput> frames = stream(static_cast<uint32_t>(state.range(0)));
    CPQDCFW fw;
    ADLOutput out{};
    size_t n = 0;
    for (auto _ : state) {
        fw.onCalculate(frames[n++ % frames.size()], &out);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}

void BM_DcFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(ADLInput) + sizeof(ADLOutput));
}

void BM_DcHistogramMain(benchmark::State& state) {
    std::vector<uint8_t> px(256 * 256 * 4);
    std::mt19937 rng(2);
    for (auto& v : px) v = static_cast<uint8_t>(rng());
    CPQDCHistogram model;
    model.bDebugLog = 0;
    DynCOutput out;
    for (auto _ : state) {
        model.Main(DynCInput{px.data(), 256, 256}, &out);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}

void BM_DcHistogramMain_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, 256 * 256 * 4 + sizeof(DynCOutput));
}

}  // namespace

// The argument becomes hdr in stream(). The copy takes none, as its size does not depend on the
// mode.
BENCHMARK(BM_DcFrame)->Arg(0)->Arg(1);
BENCHMARK(BM_DcFrame_copy);
BENCHMARK(BM_DcHistogramMain);
BENCHMARK(BM_DcHistogramMain_copy);
