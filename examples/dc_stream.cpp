// Plays a short synthetic stream through the dynamic contrast as a host
// does: each picture is measured by the statistics model, the host adds the
// luma sum it keeps itself, and the engine turns the statistics into the
// frame's luma curve. A dark fade is followed by a cut to a bright scene.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vistune/dc.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;

// A picture with a horizontal gradient from `lo` to `hi` and a warm tint.
std::vector<uint8_t> picture(int lo, int hi) {
    std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int v = lo + (hi - lo) * x / (kWidth - 1);
            uint8_t* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<uint8_t>(v + (255 - v) / 8);
            p[1] = static_cast<uint8_t>(v);
            p[2] = static_cast<uint8_t>(v - v / 8);
            p[3] = 0;
        }
    return px;
}

// The host's own luma sum (the model leaves it 0).
uint32_t luma_sum(const std::vector<uint8_t>& px) {
    uint32_t s = 0;
    for (size_t i = 0; i < px.size(); i += 4) s += (px[i] * 299u + px[i + 1] * 587u + px[i + 2] * 114u) / 1000u;
    return s;
}

}  // namespace

void play_dc_stream() {
    std::printf("Dynamic contrast (%dx%d pictures, full range):\n", kWidth, kHeight);
    CPQDCHistogram model;
    model.bDebugLog = 0;
    CPQDCFW fw;
    fw.onInitPlatform(ADLInitParam{}, nullptr);
    ADLInput in{};
    ADLOutput out{};
    for (int n = 0; n < 20; ++n) {
        const bool cut = n >= 12;  // after the hold that the first frame starts
        const int lo = cut ? 120 : 60 - 5 * n, hi = cut ? 250 : 140 - 8 * n;
        const std::vector<uint8_t> px = picture(lo, hi);
        DynCOutput stats;
        model.Main(DynCInput{px.data(), kWidth, kHeight}, &stats);
        std::memcpy(in.LumaHist, stats.LumaHist, sizeof in.LumaHist);
        in.LumaSum = luma_sum(px);
        in.ColorHist = stats.ColorHist;
        in.ImgArea = stats.ImgArea;
        in.LmtFullSwitch = 1;
        fw.onCalculate(in, &out);
        std::printf("  frame %2d  %-6s level %3u  scene change %u  strength %u  curve[4,8,12] %3u %3u %3u\n", n,
                    cut ? "bright" : "fade", fw.u4APL, fw.pADLReg->bADLSceneChange, fw.pADLReg->bIIRStrength,
                    out.LumaCurve[4], out.LumaCurve[8], out.LumaCurve[12]);
    }
}
