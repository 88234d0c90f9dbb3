// Cost of one dynamic HDR10 frame (all 57 histogram bins populated), beside a
// copy of the class's input and output structures.
#include <cstring>
#include <memory>

#include "bench_support.h"
#include "vistune/hdr.h"

namespace {

void BM_Hdr10DynamicFrame(benchmark::State& state) {
    std::unique_ptr<CPQHDRFW> fw(new CPQHDRFW());
    std::unique_ptr<DHDRINPUT> in(new DHDRINPUT());
    std::unique_ptr<DHDROUTPUT> out(new DHDROUTPUT());
    fw->onInitCommon();
    fw->initHDRRegEntry();
    int sel = 0;
    fw->Application_Selector(static_cast<APPLICATION_E>(0), &sel);
    in->cwidth = 3840;
    in->cheight = 2160;
    in->hist_end_x = 3839;
    in->iHWReg.reg_hist_en = 1;
    in->HDR2SDR_STMDInfo.u4ColorPrimaries = 9;
    in->HDR2SDR_STMDInfo.u4TransformCharacter = 16;
    in->HDR2SDR_STMDInfo.u4MatrixCoeffs = 9;
    in->HDR2SDR_STMDInfo.u4MaxCLL = 4000;
    in->HDR2SDR_STMDInfo.u4MaxFALL = 400;
    in->panel_spec.panel_nits = 600;
    fw->onInitPlatform(in.get(), out.get());

    // Two scenes with every bin populated, alternating so that the
    // statistics, scene detection and target filter do real work.
    uint32_t hist[2][57];
    for (int b = 0; b < 57; ++b) {
        hist[0][b] = (150000u - 2000u * static_cast<uint32_t>(b)) << 10;
        hist[1][b] = (20000u + 3000u * static_cast<uint32_t>(b)) << 10;
    }
    int n = 0;
    for (auto _ : state) {
        std::memcpy(in->RGBmaxHistogram_1, hist[(n++ >> 3) & 1], sizeof in->RGBmaxHistogram_1);
        fw->onCalculate(in.get(), out.get());
        in->HDRFW_FBMV = out->HDRFW_FBMV;
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
}

void BM_Hdr10DynamicFrame_copy(benchmark::State& state) {
    vt_bench::copy_baseline(state, sizeof(DHDRINPUT) + sizeof(DHDROUTPUT));
}

}  // namespace

BENCHMARK(BM_Hdr10DynamicFrame);
BENCHMARK(BM_Hdr10DynamicFrame_copy);
