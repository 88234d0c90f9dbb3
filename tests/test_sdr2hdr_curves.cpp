// SDR-to-HDR curve steps on the object's state: the network curve, the
// custom curve and refine, the target mapping and gain table, smoothing
// and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "sdr2hdr_support.h"
#include "test_support.h"
#include "vistune/sdr2hdr.h"

namespace {

using vt_test::LogCapture;

// Everything one curve step needs. The pointers mv and reg lead into memory that o owns, so o has
// to be declared first, because members are initialised in that order. Input and output are
// value-initialised, and tests that fill in a single histogram bin or score rely on the others
// being zero.
struct Obj {
    vt_test::Sdr2HdrPtr o = vt_test::make_sdr2hdr();
    SDR2HDRFWMemberVariable* mv = o->pSDR2HDRFWMV;
    SDR2HDRFWReg* reg = o->pSDR2HDRFWReg;
    std::unique_ptr<SDR2HDRINPUT> in{new SDR2HDRINPUT()};
    std::unique_ptr<SDR2HDROUTPUT> out{new SDR2HDROUTPUT()};
};

// Network slopes for a slope byte of 162 in all 16 segments. They are fixed point with 4096 for
// 1.0, so 4134 is about 1.009.
const int32_t kNeutral[16] = {4134, 4069, 4091, 4129, 4063, 4091, 4091, 4091,
                              4091, 4091, 4091, 4091, 4091, 4091, 4091, 4106};
// Seventeen knots bound 16 segments, and slope k belongs to the span from knot k to knot k + 1.
// The spans widen from 335 levels at the dark end to 9436 at the bright end.
const uint32_t kKnots[17] = {0,     335,   941,   1924,  3323,  5218,  7607,  10536, 14035,
                             17857, 22538, 27867, 33865, 40556, 47961, 56099, 65535};

// Gives all 16 segments the same slope byte and runs the network step. Frame 10 is the default
// because frames 0 to 2 replace the proposal with the neutral one.
void remap(Obj& h, uint8_t slope, uint32_t frame = 10) {
    std::memset(h.in->outAIHDR.Slope, slope, 16);
    h.mv->iCurrFrmNum_Fw = frame;
    h.o->aiHDRToneCurveRemap(h.in.get());
}

}  // namespace

// --- Network curve ----------------------------------------------------------

TEST(Sdr2HdrNetwork, NeutralSlopesAndFixedKnots) {
    Obj h;
    remap(h, 162);
    // No scene score is set, so nothing pulls the curve towards neutral and the byte 162 is used
    // as given.
    EXPECT_EQ(h.mv->fallback_ratio_NNSceneCGPatternSet, 0.0f);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(h.mv->aihdr_reg_slope[k], kNeutral[k]) << k;
    for (int k = 0; k < 17; ++k) EXPECT_EQ(h.mv->aihdr_reg_p[k], kKnots[k]) << k;
}

// Slopes above 1.0 pass through this step unchanged. Limiting the curve to full output is left to
// the refine step, tested further down.
TEST(Sdr2HdrNetwork, SteepProposalIsNotClamped) {
    Obj h;
    remap(h, 255);
    EXPECT_EQ(h.mv->aihdr_reg_slope[0], 7836);
    EXPECT_EQ(h.mv->aihdr_reg_slope[15], 11865);
    for (int k = 0; k < 16; ++k) EXPECT_GT(h.mv->aihdr_reg_slope[k], 4095) << k;
}

// The scores give a ratio r that pulls each slope byte towards 162. Scores p0 and p8 count fully,
// p1 and p2 by 0.75. For p0 = 125, r is 125 / 255 = 0.490, and 100 + 0.490 x 62 = 130.4 is stored
// as 130. For p2 = 170, r is 0.75 x 170 / 255 = 0.5, which gives 131. Below the threshold the byte
// stays at 100.
TEST(Sdr2HdrNetwork, FallbackThresholds) {
    const struct {
        uint32_t p0, p1, p2, p8;
        uint8_t slope, expect;
    } cases[] = {
        {124, 0, 0, 0, 100, 100}, {125, 0, 0, 0, 100, 130},  // 124/255 x 1023 = 497.5; 125 -> 501.5
        {0, 166, 0, 0, 100, 100}, {0, 167, 0, 0, 100, 130},  // 0.75 x 166 -> 499.5; 167 -> 502.5
        {0, 0, 170, 0, 100, 131},                            // r = 0.5
        {0, 0, 0, 125, 100, 130}, {255, 0, 0, 0, 17, 162},   // r = 1: all neutral
        {300, 0, 0, 0, 17, 162}, {0, 0, 0, 0xFFFFFFFFu, 255, 162},  // scores above 255: r stays 1
    };
    for (const auto& c : cases) {
        Obj h;
        uint32_t* p = h.in->outAISCENE.Scene_Probability;
        p[0] = c.p0;
        p[1] = c.p1;
        p[2] = c.p2;
        p[8] = c.p8;
        remap(h, c.slope);
        // The blended byte is written back into the caller's input, so later users of that input
        // see the fallback as well.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(h.in->outAIHDR.Slope[k], c.expect) << c.p0 << "/" << c.p1 << "/" << c.p2;
        EXPECT_LE(h.mv->fallback_ratio_NNSceneCGPatternSet, 1.0f);
    }
}

TEST(Sdr2HdrNetwork, StartUpFramesWriteTheNeutralSlopeBack) {
    for (uint32_t frame : {0u, 1u, 2u, 3u}) {
        Obj h;
        remap(h, 200, frame);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(h.in->outAIHDR.Slope[k], frame <= 2 ? 162 : 200) << frame;
        // Compares two conditions: the first slope has to be neutral on exactly the frames 0, 1
        // and 2, and must differ from it on frame 3.
        EXPECT_EQ(h.mv->aihdr_reg_slope[0] == kNeutral[0], frame <= 2) << frame;
    }
}

// Each 3-byte pixel becomes 4 bytes with the channel order reversed. The fourth byte is the low
// byte of the parameter: 500 is 0x1F4, which leaves 0xF4 = 244. The image is always 65536 pixels,
// so both buffers must have room for that many.
TEST(Sdr2HdrNetwork, PreRemappingPacksTheImage) {
    Obj h;
    // The 0xEE fill makes an output byte that was never written stand out, as 244 is expected in
    // each fourth place.
    std::vector<unsigned char> src(65536 * 3), dst(65536 * 4, 0xEE);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7);
    src[0] = 1;
    src[1] = 2;
    src[2] = 3;
    AIHDR_INPUT params{500};
    h.o->aiHDRpreRemapping(src.data(), params, dst.data());
    EXPECT_EQ(dst[0], 3);
    EXPECT_EQ(dst[1], 2);
    EXPECT_EQ(dst[2], 1);
    EXPECT_EQ(dst[3], 244);
    for (int n = 0; n < 65536; ++n) {
        ASSERT_EQ(dst[4 * n], src[3 * n + 2]);
        ASSERT_EQ(dst[4 * n + 1], src[3 * n + 1]);
        ASSERT_EQ(dst[4 * n + 2], src[3 * n]);
        ASSERT_EQ(dst[4 * n + 3], 244);
    }
    LogCapture log;
    // A null pointer on either side gives one log line naming that side, and the call returns
    // without touching the image.
    h.o->aiHDRpreRemapping(nullptr, params, dst.data());
    h.o->aiHDRpreRemapping(src.data(), params, nullptr);
    EXPECT_EQ(log.count("PQ_HDR", "aiHDRpreRemapping: src is NULL"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "aiHDRpreRemapping: dst is NULL"), 1);
}

// Linear ramp from low to high while x goes from lo_th to hi_th, flat outside. It may also fall:
// from 700 to 250 over 800 to 4000, x = 2400 is halfway and gives 475. Equal thresholds make a
// step, with x = 4 still low and x = 5 already high, so there is no division by a zero width.
TEST(Sdr2HdrNetwork, RampWeight) {
    const struct {
        unsigned low, high, lo_th, hi_th, x, expect;
    } cases[] = {
        {10, 20, 5, 5, 4, 10}, {10, 20, 5, 5, 5, 20}, {100, 50, 0, 10, 5, 75}, {0, 1000, 100, 200, 150, 500},
        {0, 1000, 100, 200, 100, 0}, {0, 1000, 100, 200, 200, 1000}, {0, 1000, 100, 200, 99, 0},
        {0, 1000, 100, 200, 4000, 1000}, {700, 250, 800, 4000, 2400, 475},
    };
    Obj h;
    for (const auto& c : cases)
        EXPECT_EQ(h.o->rampWeight(c.low, c.high, c.lo_th, c.hi_th, c.x), c.expect)
            << c.low << " " << c.high << " " << c.lo_th << " " << c.hi_th << " " << c.x;
}

// --- Refine -----------------------------------------------------------------

TEST(Sdr2HdrRefine, TestModeScalesUpperSlopesToFullOutput) {
    Obj h;
    remap(h, 162);
    // A value of 0 or more in the last entry stands for a usable histogram. The static-mode test
    // below uses -1 for the opposite.
    h.mv->hist_70_100_percent_nits[32] = 500;
    h.reg->tone_mapping_fw_refine_slope_n = 12;
    h.o->aihdr_tone_mapping_fw_refine(h.mv, h.reg);
    // The neutral curve ends about 45 levels below 65535. Slopes 12 to 15 share one factor of
    // about 1.0014 that makes up for it, so 4091 becomes 4096 and 4106 becomes 4111, both cut to
    // whole numbers.
    const int32_t expect[4] = {4096, 4096, 4096, 4111};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(h.mv->aihdr_reg_slope[k], kNeutral[k]) << k;
    for (int k = 12; k < 16; ++k) EXPECT_EQ(h.mv->aihdr_reg_slope[k], expect[k - 12]) << k;
    EXPECT_EQ(h.mv->aihdr_reg_p[16], 65535u);
}

// The register is unsigned but read as signed: -3 works like 0 and scales the whole curve. From 16
// upwards there is no slope left to scale.
TEST(Sdr2HdrRefine, FirstScaledSlope) {
    const struct {
        int32_t n;
        int first_changed;  // 16: none
    } cases[] = {{0, 0}, {-3, 0}, {15, 15}, {16, 16}, {100, 16}};
    for (const auto& c : cases) {
        Obj h;
        // Byte 150 lies below the neutral 162, so the curve ends short of full output and scaling
        // has to raise each slope it touches.
        remap(h, 150);
        int32_t before[16];
        std::memcpy(before, h.mv->aihdr_reg_slope, sizeof before);
        h.mv->hist_70_100_percent_nits[32] = 500;
        h.reg->tone_mapping_fw_refine_slope_n = static_cast<uint32_t>(c.n);
        h.o->aihdr_tone_mapping_fw_refine(h.mv, h.reg);
        // One factor for every scaled slope, and the curve then ends at full output.
        int64_t rise = 0;
        for (int k = 0; k < 16; ++k) {
            rise += static_cast<int64_t>(kKnots[k + 1] - kKnots[k]) * h.mv->aihdr_reg_slope[k];
            if (k < c.first_changed) {
                EXPECT_EQ(h.mv->aihdr_reg_slope[k], before[k]) << c.n << " " << k;
            } else {
                EXPECT_GT(h.mv->aihdr_reg_slope[k], before[k]) << c.n << " " << k;
            }
        }
        if (c.first_changed < 16) {
            // Cutting each slope to a whole number loses less than 1 per input level, so less than
            // 65535 over the whole range. The tolerance is twice that.
            EXPECT_NEAR(static_cast<double>(rise), 65535.0 * 4096, 65535.0 * 2);
        }
        EXPECT_EQ(h.mv->aihdr_reg_p[16], 65535u);
    }
}

TEST(Sdr2HdrRefine, StaticModeOrNoHistogramMovesOnlyTheEndKnee) {
    // Mode 0 is static rendering, mode 1 is dynamic without a histogram, and mode 2 is dynamic
    // with a histogram but with the test switch off. The first two move the end knee, the third
    // leaves everything alone.
    for (int mode = 0; mode < 3; ++mode) {
        Obj h;
        remap(h, 200);
        int32_t before[16];
        std::memcpy(before, h.mv->aihdr_reg_slope, sizeof before);
        h.reg->dynamic_rendering = mode == 0 ? 0 : 1;
        h.mv->hist_70_100_percent_nits[32] = mode == 1 ? -1 : 500;
        h.reg->tone_mapping_fw_refine_test_en = 0;
        h.o->aihdr_tone_mapping_fw_refine(h.mv, h.reg);
        EXPECT_EQ(std::memcmp(before, h.mv->aihdr_reg_slope, sizeof before), 0);
        // Slope byte 200 reaches full output before knee 15: the end knee
        // stays there. In the dynamic mode without the test switch nothing moves.
        EXPECT_EQ(h.mv->aihdr_reg_p[16], mode == 2 ? 65535u : 56099u) << mode;
    }
    Obj h;
    remap(h, 140);  // below full output: knee 16 beyond knee 15 where the last slope arrives
    h.reg->dynamic_rendering = 0;
    h.o->aihdr_tone_mapping_fw_refine(h.mv, h.reg);
    int64_t rise = 0;
    for (int k = 0; k < 15; ++k) rise += static_cast<int64_t>(kKnots[k + 1] - kKnots[k]) * h.mv->aihdr_reg_slope[k];
    // The output still missing at knee 15, divided by the last slope, is the distance to the point
    // where the curve reaches full output. Both terms carry the factor 4096, so it cancels. The
    // result is limited to 65535, the end of the input range.
    const int64_t want = 56099 + (65535LL * 4096 - rise) / h.mv->aihdr_reg_slope[15];
    EXPECT_EQ(h.mv->aihdr_reg_p[16], static_cast<uint32_t>(std::min<int64_t>(want, 65535)));
}

// --- Custom curve -----------------------------------------------------------

namespace {

// A steady stream: the current source brightness and both earlier values agree, so no source
// change gets in the way. The histogram is switched on and the network curve is neutral.
void stream_state(Obj& h) {
    h.mv->hw_src_nits = h.mv->hw_src_nits_1 = h.mv->hw_src_nits_2 = 4096;
    h.mv->panel_nits = 400;
    h.in->iHWReg.reg_hist_en = 1;
    remap(h, 162);
}

// Custom curve's output (x 4096) at x: knees c (c[0] = 0), slopes s, slope
// 15 continuing beyond knee 16.
int64_t custom_output(const int64_t* c, const int64_t* s, int64_t x) {
    int64_t y = 0;
    for (int j = 0; j < 16; ++j) {
        const int64_t hi = j == 15 ? INT64_MAX : c[j + 1];
        if (x <= c[j]) break;
        y += ((x < hi ? x : hi) - c[j]) * s[j];
    }
    return y;
}

}  // namespace

TEST(Sdr2HdrCustom, BinBrightnessOfA4096NitSource) {
    Obj h;
    stream_state(h);
    for (int i = 0; i < 57; ++i) h.in->RGBmaxHistogram_1[i] = 1024u * (i + 1);
    h.o->cust_tone_mapping_fw(h.in.get(), h.mv, h.reg);
    int32_t N[57];
    // The first 32 bins are spaced evenly, 32.5 apart for this source: bin 1 is 32 and bin 10 is
    // 325 after the fraction is dropped.
    for (int k = 1; k <= 32; ++k) N[k] = (4096 + 64) * k / 128;
    // The upper 24 bins are four times as wide, 128.5 each, and continue from 1040, the unsmoothed
    // value of bin 32. Bin 33 is therefore 1168.
    for (int j = 1; j <= 24; ++j) N[32 + j] = (3 * 4096 + 48) * j / 96 + (32 * 4096 + 2048) / 128;
    N[0] = (4096 + 64) / 256;
    // The joint between the two spacings is smoothed after both loops, since it needs its raw
    // neighbours: (1007 + 2 x 1040 + 1168) / 4 = 1063. The last bin is then averaged with the one
    // before it, (3995 + 4124) / 2 = 4059.
    N[32] = (N[31] + 2 * N[32] + N[33]) / 4;
    N[56] = (N[55] + N[56]) / 2;
    for (int i = 0; i < 57; ++i) EXPECT_EQ(h.mv->Hist_nits[i], static_cast<uint32_t>(N[i])) << i;
    EXPECT_EQ(h.mv->Hist_nits[1], 32u);
    EXPECT_EQ(h.mv->Hist_nits[10], 325u);
}

TEST(Sdr2HdrCustom, SingleBinHistogramLeavesTheInputAlone) {
    Obj h;
    stream_state(h);
    h.in->RGBmaxHistogram_1[10] = 2000u << 10;
    // A copy of the whole input, taken before the call, shows that the step only reads it.
    const SDR2HDRINPUT before = *h.in;
    h.o->cust_tone_mapping_fw(h.in.get(), h.mv, h.reg);
    EXPECT_EQ(std::memcmp(&before, h.in.get(), sizeof before), 0);
    // With one filled bin the maximum is that bin's brightness, 325. Bin 9 stands at 292, so 315
    // lies 70 percent of the way from bin 9 to bin 10, and the last entry, 324, sits just below
    // the top.
    EXPECT_EQ(h.mv->maxFCLL, 325u);
    EXPECT_EQ(h.mv->hist_70_100_percent_nits[0], 315);
    EXPECT_EQ(h.mv->hist_70_100_percent_nits[32], 324);
    EXPECT_EQ(h.mv->cust_tgt_nits, h.mv->tgt_nits);
    EXPECT_GE(h.mv->low_flicker_mode_case_flag, 1u);
    EXPECT_LE(h.mv->low_flicker_mode_case_flag, 5u);
}

TEST(Sdr2HdrCustom, LowFlickerCodeOnEveryFrameWithAHistogram) {
    std::mt19937 rng(7);
    for (uint32_t lf : {1u, 0u}) {
        Obj h;
        stream_state(h);
        h.reg->low_flicker_mode_en = lf;
        for (int f = 0; f < 30; ++f) {
            for (int i = 0; i < 57; ++i) h.in->RGBmaxHistogram_1[i] = (rng() % 4000u) << 10;
            // On frames 3, 10, 17 and 24 the 40 darkest bins are emptied, which leaves only the 17
            // bright ones.
            if (f % 7 == 3) std::memset(h.in->RGBmaxHistogram_1, 0, 40 * 4);  // a scene change
            // 77 is no valid code. With the mode on it must be replaced by 1 to 5 on each frame,
            // and with the mode off it must survive.
            h.mv->low_flicker_mode_case_flag = 77;
            h.o->cust_tone_mapping_fw(h.in.get(), h.mv, h.reg);
            if (lf) {
                EXPECT_GE(h.mv->low_flicker_mode_case_flag, 1u) << f;
                EXPECT_LE(h.mv->low_flicker_mode_case_flag, 5u) << f;
            } else {
                EXPECT_EQ(h.mv->low_flicker_mode_case_flag, 77u) << f;
            }
            // The test passes this frame's results on to the next one by hand. The older target
            // has to be saved before the newer one overwrites it, and the swaps put the current
            // histogram levels where the previous ones are expected.
            h.mv->tgt_nits_2 = h.mv->tgt_nits_1;
            h.mv->tgt_nits_1 = h.mv->tgt_nits;
            h.mv->fw_tgt_nits_1 = h.mv->fw_tgt_nits;
            h.mv->panel_sdr_nits_1 = h.mv->panel_sdr_nits;
            std::swap(h.mv->hist_70_100_percent_nits, h.mv->hist_70_100_percent_nits_1);
            std::swap(h.mv->sdr_avg_70_100_percent_nits, h.mv->sdr_avg_70_100_percent_nits_1);
        }
    }
}

TEST(Sdr2HdrCustom, TemplateAtTheCustomTarget) {
    Obj h;
    stream_state(h);
    h.in->RGBmaxHistogram_1[20] = 5000u << 10;
    h.o->cust_tone_mapping_fw(h.in.get(), h.mv, h.reg);
    const uint32_t tgt = h.mv->cust_tgt_nits;
    ASSERT_GT(tgt, 0u);
    // Re-derive the aligned curve from the scaled template.
    int64_t c[17], s[16];
    c[0] = 0;
    // The template is made for 4096 nits. Its knees shrink by tgt / 4096 while its slopes grow in
    // inverse proportion, with a further 1 / 16: at a target of 512 the knees are an eighth and
    // the slopes are halved. Multiplying before dividing matters, because the division drops the
    // fraction.
    for (int k = 1; k < 17; ++k) c[k] = static_cast<int32_t>(h.reg->sw_p[k] * tgt / 4096u);
    for (int k = 0; k < 16; ++k) s[k] = static_cast<int32_t>(h.reg->sw_slope[k] * 4096u / (16u * tgt) * 400u / 400u);
    for (int i = 1; i < 17; ++i) {
        // An aligned slope is the custom curve's mean slope between two network knots, its rise
        // over the width, cut to a whole number and limited to 0x7FFFF.
        const int64_t rise = custom_output(c, s, kKnots[i]) - custom_output(c, s, kKnots[i - 1]);
        EXPECT_EQ(h.mv->cust_reg_slope[i - 1], static_cast<uint32_t>(std::min<int64_t>(rise / (kKnots[i] - kKnots[i - 1]), 0x7FFFF))) << i;
        EXPECT_EQ(h.mv->cust_reg_p[i], kKnots[i]);
    }
}

// The alignment against the custom curve's exact rise, on random rising
// knots: beyond custom knee 16 the curve goes on with slope 15.
TEST(Sdr2HdrCustom, AlignmentKeepsTheCustomCurveAtTheNetworkKnots) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        Obj h;
        // With the histogram off the step keeps the custom curve written below, instead of
        // building one from the template, and only aligns it.
        h.in->iHWReg.reg_hist_en = 0;
        int64_t a[17], c[17], s[16];
        a[0] = c[0] = 0;
        // Sorting allows equal values, and adding k to the k-th one separates them. No segment
        // then has zero width, which the division by a[i] - a[i - 1] needs. The largest possible
        // knot is top + 16.
        auto rising = [&](int64_t* v, int64_t top) {
            std::vector<int64_t> x(16);
            for (auto& e : x) e = 1 + static_cast<int64_t>(rng() % top);
            std::sort(x.begin(), x.end());
            for (int k = 1; k < 17; ++k) v[k] = x[k - 1] + k;  // strictly rising
        };
        rising(a, 65000);
        // In each third trial the custom knees end by 40016 while the network knots may go on to
        // 65016, so the stretch beyond custom knee 16 is covered.
        rising(c, trial % 3 == 0 ? 40000 : 65000);
        for (int k = 0; k < 16; ++k) s[k] = static_cast<int64_t>(rng() % 0x7FFFF);
        for (int k = 1; k < 17; ++k) {
            h.mv->aihdr_reg_p[k] = static_cast<uint32_t>(a[k]);
            h.mv->cust_reg_p[k] = static_cast<uint32_t>(c[k]);
        }
        for (int k = 0; k < 16; ++k) h.mv->cust_reg_slope[k] = static_cast<uint32_t>(s[k]);
        h.o->cust_tone_mapping_fw(h.in.get(), h.mv, h.reg);
        for (int i = 1; i < 17; ++i) {
            const int64_t rise = custom_output(c, s, a[i]) - custom_output(c, s, a[i - 1]);
            const int64_t want = std::min<int64_t>(rise / (a[i] - a[i - 1]), 0x7FFFF);
            ASSERT_EQ(h.mv->cust_reg_slope[i - 1], static_cast<uint32_t>(want)) << trial << " knot " << i;
            ASSERT_EQ(h.mv->cust_reg_p[i], static_cast<uint32_t>(a[i]));
        }
    }
}

// When both curves share their knots, each network segment covers exactly one custom segment. The
// rise is then width times slope, the division leaves no remainder, and the slopes come back
// unchanged even though they are all different.
TEST(Sdr2HdrCustom, CoincidingKnotsKeepTheirSlopes) {
    Obj h;
    h.in->iHWReg.reg_hist_en = 0;
    for (int k = 1; k < 17; ++k) h.mv->cust_reg_p[k] = h.mv->aihdr_reg_p[k];
    for (int k = 0; k < 16; ++k) h.mv->cust_reg_slope[k] = 1000u + 37u * k;
    h.o->cust_tone_mapping_fw(h.in.get(), h.mv, h.reg);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(h.mv->cust_reg_slope[k], 1000u + 37u * k) << k;
}

// --- Target mapping ---------------------------------------------------------

namespace {

// Hist_cdf on the linear reference except bin 0, which sets add_sum_diff.
void cdf_with_sum(SDR2HDRFWMemberVariable* mv, int32_t sum) {
    for (int i = 0; i < 57; ++i) mv->Hist_cdf[i] = 175 * i;
    mv->Hist_cdf[0] = sum;
}

}  // namespace

TEST(Sdr2HdrMapping, KneeTables) {
    const struct {
        uint32_t knees[6];  // min, middle, max, p0, p1, p2
        std::vector<std::pair<uint32_t, uint32_t>> cases;
    } tables[] = {
        {{200, 400, 600, 100, 200, 300}, {{100, 200}, {150, 300}, {250, 500}, {1000, 600}, {0, 200}}},
        {{250, 300, 700, 800, 2300, 4000},
         {{800, 250}, {1550, 275}, {2300, 300}, {3150, 500}, {4000, 700}, {9000, 700}}},
        // Equal knee inputs: that segment is flat instead of a division by 0.
        // The second segment rises by max - min - (its first segment's rise, 0)
        // from middle, as it does whenever middle - min differs from that rise.
        {{200, 400, 600, 100, 100, 300}, {{100, 200}, {101, 402}, {200, 600}, {300, 800}}},
        {{200, 400, 600, 100, 300, 300}, {{300, 400}, {301, 600}}},
    };
    for (const auto& t : tables) {
        // Halfway between two knees gives the middle of their outputs: 1550 between 800 and 2300
        // gives 275. In the third table the second segment rises by 600 - 200 - 0 = 400 over 200
        // levels, so 101 gives 400 + 2 and 300 gives 800.
        for (const auto& c : t.cases) {
            Obj h;
            // Six registers are written in one copy. This depends on them lying side by side in
            // the struct, in the order given for knees.
            std::memcpy(&h.reg->min_aihdr_tgt_nits, t.knees, sizeof t.knees);
            cdf_with_sum(h.mv, 0);
            h.mv->tgt_nits = c.first;
            h.o->aihdr_cust_tgt_nits_mapping(h.mv, h.reg);
            EXPECT_EQ(h.mv->aihdr_tgt_nits, c.second) << t.knees[0] << " tgt " << c.first;
            EXPECT_EQ(h.reg->aihdr_target_nits, c.second);
            // Both of these registers report the target before the mapping, while
            // aihdr_target_nits reports the mapped one.
            EXPECT_EQ(h.reg->tgt_nits, c.first);
            EXPECT_EQ(h.reg->target_nits, c.first);
            EXPECT_EQ(h.mv->add_sum_diff, 0);
        }
    }
}

// The mapped target is multiplied by a gain that grows with the deviation, from 1 at 200000 to its
// full size at 248500. The full gain fits 250 / min: 1.25 for 200, 1 for 250 and 0.5 for 500. For
// min 200 and the midpoint 224250 it is 1.125, and 250 x 1.125 = 281.25 is stored as 281. A larger
// deviation adds nothing more.
TEST(Sdr2HdrMapping, DarkestCaseGain) {
    const struct {
        uint32_t min;
        int32_t sum;
        uint32_t expect;  // target 150 maps to min + 50 on knees (min, min+100, min+200) at 100, 200, 300
    } cases[] = {
        {200, 200000, 250}, {200, 224250, 281}, {200, 248500, 312}, {200, 1000000, 312},
        {250, 1000000, 300},  // gain 1
        {0, 1000000, 50},     // no minimum: no gain instead of a division by 0
        {500, 1000000, 275},  // dims: 550 x 0.5
    };
    for (const auto& c : cases) {
        Obj h;
        const uint32_t knees[6] = {c.min, c.min + 100, c.min + 200, 100, 200, 300};
        std::memcpy(&h.reg->min_aihdr_tgt_nits, knees, sizeof knees);
        cdf_with_sum(h.mv, c.sum);
        h.mv->tgt_nits = 150;
        h.o->aihdr_cust_tgt_nits_mapping(h.mv, h.reg);
        EXPECT_EQ(h.mv->add_sum_diff, c.sum);
        EXPECT_EQ(h.mv->sum_diff_low_region, c.sum);
        EXPECT_EQ(h.mv->sum_diff_high_region, 0);
        EXPECT_EQ(h.mv->aihdr_tgt_nits, c.expect) << c.min << " " << c.sum;
    }
}

TEST(Sdr2HdrMapping, CustomTargetAndSwitches) {
    Obj h;
    // Equal lower and upper bounds make the mapping a step at 300, so 299 gives the minimum value
    // and 300 the maximum.
    h.reg->cust_tgt_nit_LB = h.reg->cust_tgt_nit_UB = 300;
    h.reg->cust_tgt_nit_MinMappingValue = 111;
    h.reg->cust_tgt_nit_MaxMappingValue = 999;
    for (const auto& c : std::vector<std::pair<uint32_t, uint32_t>>{{299, 111}, {300, 999}}) {
        h.mv->tgt_nits = c.first;
        h.o->aihdr_cust_tgt_nits_mapping(h.mv, h.reg);
        EXPECT_EQ(h.mv->cust_tgt_nits, c.second);
        EXPECT_EQ(h.reg->cust_target_nits, c.second);
    }
    // Static frames and a switch off take the panel.
    h.mv->static_calculate_flag = 1;
    h.o->aihdr_cust_tgt_nits_mapping(h.mv, h.reg);
    EXPECT_EQ(h.mv->cust_tgt_nits, 400u);
    h.mv->static_calculate_flag = 0;
    h.reg->aihdr_dynamic_rendering = 0;
    // 12345 and 77 are markers. With dynamic rendering off the step takes the panel's 400 and must
    // leave both as they are, yet target_nits still follows the new target of 3000.
    h.mv->add_sum_diff = 12345;
    h.reg->tgt_nits = 77;
    h.mv->tgt_nits = 3000;
    h.o->aihdr_cust_tgt_nits_mapping(h.mv, h.reg);
    EXPECT_EQ(h.mv->aihdr_tgt_nits, 400u);
    EXPECT_EQ(h.reg->aihdr_target_nits, 400u);
    EXPECT_EQ(h.reg->tgt_nits, 77u);
    EXPECT_EQ(h.mv->add_sum_diff, 12345);
    EXPECT_EQ(h.reg->target_nits, 3000u);
}

// --- Gain table -------------------------------------------------------------

TEST(Sdr2HdrGainTable, UnitySlopesAndTheLastKnot) {
    // Each entry is output divided by input, with 65536 for a gain of 1. Under a uniform slope
    // that is slope x 16 in every entry but the first: 4134 gives 66144. Entry 0 has no input
    // level to divide by and is set to 0.
    const struct {
        uint32_t slope;
        uint32_t p16;
        uint32_t expect;
    } cases[] = {{4096, 65535, 65536}, {4095, 65535, 65520}, {4134, 65535, 66144}, {4096, 60000, 65536}};
    for (const auto& c : cases) {
        Obj h;
        for (int k = 0; k < 17; ++k) h.mv->aihdr_reg_p[k] = kKnots[k];
        h.mv->aihdr_reg_p[16] = c.p16;
        for (int k = 0; k < 16; ++k) h.mv->reg_slope[k] = c.slope;
        for (uint32_t& g : h.out->GainCurve) g = 0xBADu;
        // With the last knot at 60000 the entries above it are not written. They are filled from a
        // pool curve first, so the check for 65536 over the whole table also covers the values
        // that were kept.
        if (c.p16 != 65535) std::memcpy(h.out->GainCurve, GainCurve_pool[0], sizeof h.out->GainCurve);
        h.o->aihdr_gain_table_fw(h.mv, h.reg, h.out.get());
        EXPECT_EQ(h.out->GainCurve[0], 0u);
        for (int i = 1; i < 1024; ++i) ASSERT_EQ(h.out->GainCurve[i], c.expect) << c.slope << " entry " << i;
    }
    // 60000: entries 938..1023 (levels 60032 and up) keep what they held.
    Obj h;
    for (int k = 0; k < 17; ++k) h.mv->aihdr_reg_p[k] = kKnots[k];
    h.mv->aihdr_reg_p[16] = 60000;
    for (int k = 0; k < 16; ++k) h.mv->reg_slope[k] = 5000;
    for (uint32_t& g : h.out->GainCurve) g = 0xBADu;
    h.o->aihdr_gain_table_fw(h.mv, h.reg, h.out.get());
    // Entry 937 stands for level 59968, the last multiple of 64 that is not above 60000, so it is
    // still computed.
    EXPECT_NE(h.out->GainCurve[937], 0xBADu);
    for (int i = 938; i < 1024; ++i) EXPECT_EQ(h.out->GainCurve[i], 0xBADu) << i;
}

// The table beside a direct evaluation that searches from segment 0.
TEST(Sdr2HdrGainTable, MatchesADirectEvaluation) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 50; ++trial) {
        Obj h;
        uint32_t P[17], S[16];
        P[0] = 0;
        // Knots may be out of order, and some lie above 65472, the highest level in the table. The
        // segment search must give the same answer for such input as for a sorted curve.
        for (int k = 1; k < 17; ++k) P[k] = rng() % 70000u;  // not even sorted
        for (int k = 0; k < 16; ++k) S[k] = rng() % 0x7FFFFu;
        std::memcpy(h.mv->aihdr_reg_p, P, sizeof P);
        std::memcpy(h.mv->reg_slope, S, sizeof S);
        for (uint32_t& g : h.out->GainCurve) g = 7;
        h.o->aihdr_gain_table_fw(h.mv, h.reg, h.out.get());
        uint32_t Y[17] = {0};
        // Unsigned 32-bit arithmetic on purpose: differences of unsorted knots and the large
        // products wrap around, and the tested code has to wrap in the same way to match.
        for (int k = 1; k < 17; ++k) Y[k] = Y[k - 1] + (P[k] - P[k - 1]) * S[k - 1];
        for (uint32_t i = 1; i < 1024; ++i) {
            const uint32_t x = 64 * i;
            // If no segment reaches the level, the entry must keep the 7 it was filled with.
            uint32_t want = 7;
            for (int k = 0; k < 16; ++k)
                if (static_cast<int32_t>(x) <= static_cast<int32_t>(P[k + 1])) {
                    const uint32_t v = Y[k] + (x - P[k]) * S[k];
                    // The sum carries a factor of 4096, and x 16 raises that to the table's 65536.
                    // Level 64 at slope 4096 gives 64 x 4096 x 16 / 64 = 65536.
                    want = static_cast<uint32_t>(static_cast<double>(v) * 16.0 / (64.0 * i));
                    break;
                }
            ASSERT_EQ(h.out->GainCurve[i], want) << trial << " " << i;
        }
    }
}

// --- Smoothing --------------------------------------------------------------

namespace {

// Previous slopes 4096, new 5000; previous target 400, new 500; the tool's
// registers as they were.
void smoothing_state(Obj& h, uint32_t fc, uint32_t code) {
    for (int k = 0; k < 16; ++k) {
        h.mv->aihdr_reg_slope_FB[k] = 4096;
        h.mv->aihdr_reg_slope[k] = 5000;
    }
    h.mv->aihdr_tgt_nits_1 = 400;
    h.mv->aihdr_tgt_nits = 500;
    h.mv->iCurrFrmNum_Fw = fc;
    h.mv->low_flicker_mode_case_flag = code;
    h.mv->min_aihdr_tgt_nits_FB = h.reg->min_aihdr_tgt_nits;
    h.mv->middle_aihdr_tgt_nits_FB = h.reg->middle_aihdr_tgt_nits;
    h.mv->max_aihdr_tgt_nits_FB = h.reg->max_aihdr_tgt_nits;
    h.mv->clip_p0_FB = h.reg->clip_p0;
    h.mv->clip_p1_FB = h.reg->clip_p1;
    h.mv->clip_p2_FB = h.reg->clip_p2;
}

}  // namespace

TEST(Sdr2HdrSmoothing, FramesAndCodes) {
    // Chase moves 1/256 of the way: 904 / 256 = 3.5, so 4096 becomes 4099. The ramp-in covers 90
    // frames from frame 3 on: 1/90 gives 4106, and frame 92 reaches 5000. With a deviation of
    // 140000 it takes two frames, so frame 3 is already halfway at 4548. A first or static frame
    // takes the new values as they are and sets the code to 0.
    const struct {
        const char* what;
        uint32_t fc, code;
        int32_t add_sum_diff;
        uint32_t tgt, statik;
        uint32_t code_after;
        int32_t slope;
        uint32_t target;
    } cases[] = {
        {"first frame", 1, 5, 0, 500, 0, 0, 5000, 500},
        {"static frame", 50, 5, 0, 500, 1, 0, 5000, 500},
        {"chase", 2, 5, 0, 500, 0, 5, 4099, 403},
        {"keep", 2, 1, 0, 500, 0, 1, 5000, 500},
        {"different scene", 2, 2, 0, 500, 0, 2, 4156, 460},
        {"fade", 2, 3, 0, 500, 0, 3, 4111, 415},
        {"chase with speed", 2, 4, 0, 500, 0, 4, 4104, 403},
        {"ramp-in start", 3, 5, 0, 500, 0, 6, 4106, 403},
        {"ramp-in end", 92, 5, 0, 500, 0, 6, 5000, 403},
        {"short ramp", 3, 5, 140000, 500, 0, 6, 4548, 403},
        {"after the short ramp", 5, 5, 140000, 500, 0, 5, 4099, 403},
        {"hold", 93, 5, 0, 400, 0, 8, 4096, 400},
        {"ramp code standing late", 93, 6, 0, 500, 0, 6, 4096, 403},
        {"ramp code standing at 0", 200, 6, 140000, 500, 0, 6, 4096, 403},
    };
    for (const auto& c : cases) {
        Obj h;
        smoothing_state(h, c.fc, c.code);
        h.mv->add_sum_diff = c.add_sum_diff;
        h.mv->aihdr_tgt_nits = c.tgt;
        h.mv->static_calculate_flag = c.statik;
        h.o->aihdr_curve_smoothing(h.mv, h.reg);
        EXPECT_EQ(h.mv->low_flicker_mode_case_flag, c.code_after) << c.what;
        for (int k = 0; k < 16; ++k) EXPECT_EQ(h.mv->aihdr_reg_slope[k], c.slope) << c.what << " " << k;
        EXPECT_EQ(h.mv->aihdr_tgt_nits, c.target) << c.what;
    }
    // Without a previous curve nothing changes, not even the code.
    Obj h;
    smoothing_state(h, 50, 5);
    // All-zero previous slopes mean that there is no earlier curve to start from.
    std::memset(h.mv->aihdr_reg_slope_FB, 0, sizeof h.mv->aihdr_reg_slope_FB);
    h.o->aihdr_curve_smoothing(h.mv, h.reg);
    EXPECT_EQ(h.mv->aihdr_reg_slope[0], 5000);
    EXPECT_EQ(h.mv->aihdr_tgt_nits, 500u);
    EXPECT_EQ(h.mv->low_flicker_mode_case_flag, 5u);
}

// A jump in the fallback ratio starts a run of faster steps. From 0.75 on it is six frames at the
// different-scene speed and nine at the fade speed, at 0.5 three fade frames, and below that none.
// After the run the normal chase takes over.
TEST(Sdr2HdrSmoothing, FallbackSequences) {
    const struct {
        float jump;
        std::vector<int32_t> slopes;  // D 4156, F 4111, C 4099
    } cases[] = {
        {0.75f, {4156, 4156, 4156, 4156, 4156, 4156, 4111, 4111, 4111, 4111, 4111, 4111, 4111, 4111, 4111, 4099}},
        {1.0f, {4156, 4156, 4156, 4156, 4156, 4156, 4111, 4111, 4111, 4111, 4111, 4111, 4111, 4111, 4111, 4099}},
        {0.5f, {4111, 4111, 4111, 4099}},
        {0.49f, {4099}},
    };
    for (const auto& c : cases) {
        Obj h;
        for (size_t f = 0; f < c.slopes.size(); ++f) {
            smoothing_state(h, 200, 5);
            // Only the first frame sees the jump, and from then on both ratios are 0. The
            // remaining frames of the run depend on the counter kept in the object, so the same
            // object is used throughout. The counter has to end at 0.
            h.mv->fallback_ratio_NNSceneCGPatternSet = f == 0 ? c.jump : 0.0f;
            h.mv->fallback_ratio_NNSceneCGPatternSet_1 = 0.0f;
            h.o->aihdr_curve_smoothing(h.mv, h.reg);
            EXPECT_EQ(h.mv->aihdr_reg_slope[0], c.slopes[f]) << c.jump << " frame " << f;
        }
        EXPECT_EQ(h.mv->fallback_frame_cnt, 0u);
    }
}

TEST(Sdr2HdrSmoothing, ToolChangeSuspendsTenFrames) {
    Obj h;
    smoothing_state(h, 200, 5);
    // One register that differs from its previous value is enough to count as a tool change.
    h.mv->clip_p1_FB = h.reg->clip_p1 + 1;
    LogCapture log;
    h.o->aihdr_curve_smoothing(h.mv, h.reg);
    EXPECT_EQ(h.mv->flag_tool_update, 10u);
    EXPECT_EQ(h.mv->aihdr_reg_slope[0], 5000);
    // The frame with the change and the ten after it use the new slopes directly while the counter
    // runs from 10 down to 0. Only the next frame is smoothed again and gives 4099.
    for (int f = 0; f < 11; ++f) {
        smoothing_state(h, 200, 5);
        h.o->aihdr_curve_smoothing(h.mv, h.reg);
        EXPECT_EQ(h.mv->aihdr_reg_slope[0], f < 10 ? 5000 : 4099) << f;
        EXPECT_EQ(h.mv->flag_tool_update, f < 10 ? 9u - f : 0u);
    }
}

// --- Blending ---------------------------------------------------------------

namespace {

// Each source has its own values: network knees 4000 apart with slope 5000, custom knees 3000
// apart with slope 3000, previous slopes 4000. A result therefore shows where it came from. Slope
// 1 and knee 0xAA are markers for output that was not written.
void blend_state(Obj& h, uint32_t type) {
    for (int k = 1; k < 17; ++k) {
        h.mv->aihdr_reg_p[k] = 4000u * k;
        h.mv->cust_reg_p[k] = 3000u * k;
    }
    for (int k = 0; k < 16; ++k) {
        h.mv->aihdr_reg_slope[k] = 5000;
        h.mv->cust_reg_slope[k] = 3000;
        h.mv->aihdr_reg_slope_FB[k] = 4000;
        h.mv->reg_slope[k] = 1;
    }
    h.mv->reg_p[0] = 0xAAu;
    h.reg->tone_mapping_curve_type = type;
    h.reg->TMcurve_dynamic_rendering = 0;
}

}  // namespace

TEST(Sdr2HdrBlending, TypesWeightsAndZeroSlopes) {
    // The weight is the network's share in thousandths: 250 puts the first knee at 3000 + 0.25 x
    // 1000 = 3250. A single zero slope rejects that curve's slopes as a whole, which is why
    // segment 0 is checked although the zero lies elsewhere. A rejected single curve gives way to
    // the previous slopes. In the blend a rejected custom curve gives way to the network, and if
    // both are rejected the previous slopes are used. The knees are not affected.
    const struct {
        const char* what;
        uint32_t type, weight;
        int zero_ai, zero_cust;  // segment given slope 0, or -1
        uint32_t knee1, slope0;
    } cases[] = {
        {"custom", 2, 500, -1, -1, 3000, 3000},
        {"custom with a zero slope", 2, 500, -1, 4, 3000, 4000},
        {"network", 1, 500, -1, -1, 4000, 5000},
        {"network with a zero slope", 1, 500, 9, -1, 4000, 4000},
        {"blend 0", 0, 0, -1, -1, 3000, 3000},
        {"blend 1000", 0, 1000, -1, -1, 4000, 5000},
        {"blend above 1000", 0, 1700, -1, -1, 4000, 5000},
        {"blend half", 0, 500, -1, -1, 3500, 4000},
        {"blend, network zero", 0, 250, 3, 7, 3250, 4000},
        {"blend, custom zero", 0, 250, -1, 7, 3250, 5000},
    };
    for (const auto& c : cases) {
        Obj h;
        blend_state(h, c.type);
        h.reg->fixed_TMcurve_BlendingWeight = c.weight;
        if (c.zero_ai >= 0) h.mv->aihdr_reg_slope[c.zero_ai] = -20;  // limited to 0
        if (c.zero_cust >= 0) h.mv->cust_reg_slope[c.zero_cust] = 0;
        h.o->curve_blending(nullptr, h.mv, h.reg);
        EXPECT_EQ(h.mv->reg_p[1], c.knee1) << c.what;
        EXPECT_EQ(h.mv->reg_slope[0], c.slope0) << c.what;
        EXPECT_EQ(h.mv->reg_p[0], 0xAAu) << c.what;
        if (c.type == 0) {
            // The weight is recorded as it was given: 1700 is kept although the blend itself stops
            // at the network curve.
            EXPECT_EQ(h.mv->TMcurve_BlendingWeight, c.weight) << c.what;
        }
    }
    Obj h;
    // Type 3 is none of the three known types, so neither knees nor slopes may be written.
    blend_state(h, 3);
    const uint32_t knee1 = h.mv->reg_p[1];
    h.o->curve_blending(nullptr, h.mv, h.reg);
    EXPECT_EQ(h.mv->reg_slope[0], 1u);
    EXPECT_EQ(h.mv->reg_p[1], knee1);
}

TEST(Sdr2HdrBlending, RampWeightFromTheTarget) {
    for (const auto& c : std::vector<std::pair<uint32_t, uint32_t>>{{299, 3000}, {300, 5000}}) {
        Obj h;
        blend_state(h, 0);
        h.reg->TMcurve_dynamic_rendering = 1;
        // Equal bounds turn the weight into a step at target 300: below it the weight is 0 and the
        // custom slope 3000 results, from there on it is 1000 and the network's 5000 results.
        h.reg->TMcurve_BlendingWeight_LB = h.reg->TMcurve_BlendingWeight_UB = 300;
        h.reg->TMcurve_BlendingWeight_MinMappingValue = 0;
        h.reg->TMcurve_BlendingWeight_MaxMappingValue = 1000;
        h.mv->tgt_nits = c.first;
        h.o->curve_blending(nullptr, h.mv, h.reg);
        EXPECT_EQ(h.mv->reg_slope[5], c.second) << c.first;
    }
}

TEST(Sdr2HdrBlending, CandidatesLimitedInPlace) {
    Obj h;
    blend_state(h, 2);
    // Knees are limited to 0 to 65535 and slopes to at most 0x7FFFF, in the candidates themselves
    // and not just in the result. 0xFFFFFFFF is read as -1 and becomes 0. The network curve is
    // limited too, although type 2 uses only the custom one.
    h.mv->cust_reg_p[16] = 90000;
    h.mv->cust_reg_slope[2] = 0x900000;
    h.mv->aihdr_reg_p[3] = 0xFFFFFFFFu;
    h.o->curve_blending(nullptr, h.mv, h.reg);
    EXPECT_EQ(h.mv->cust_reg_p[16], 65535u);
    EXPECT_EQ(h.mv->reg_p[16], 65535u);
    EXPECT_EQ(h.mv->cust_reg_slope[2], 0x7FFFFu);
    EXPECT_EQ(h.mv->aihdr_reg_p[3], 0u);
}
