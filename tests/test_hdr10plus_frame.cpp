// HDR10+ frames: the ramp, the device curve and its blends, the anchors'
// frame-to-frame limit, the tone registers, knee smoothing, the gain-curve
// sampling beside an independent evaluation, streams through the feedback
// block, and the register dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "examples/hdr10plus_host.h"
#include "test_support.h"
#include "vistune/hdr.h"

using vt_test::LogCapture;

namespace {

const char kTag[] = "PQ_HDR";

std::vector<uint32_t> anchors(const __Dynamic_MetaData__& m) {
    return std::vector<uint32_t>(m.bezier_curve_anchors, m.bezier_curve_anchors + 9);
}

std::vector<uint32_t> gains(const DHDROUTPUT& o) { return std::vector<uint32_t>(o.GainCurve, o.GainCurve + 1024); }

// The basic tone-mapping function written out on its own: a line to the
// knee, above it the Bernstein form of order n + 1 over 0, a_0..a_(n-1), 1,
// in single precision in the order the class evaluates it.
float reference_curve(const __Dynamic_MetaData__& m, float x) {
    const float kx = static_cast<float>(m.knee_point_x) / 4095.0f;
    const float ky = static_cast<float>(m.knee_point_y) / 4095.0f;
    if (kx >= x) {
        const float y = (kx > 0.0f ? ky / kx : 0.0f) * x;
        return y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
    }
    const int n = static_cast<int>(m.num_bezier_curve_anchors);
    const float t = (x - kx) / (1.0f - kx);
    float tpow[15], upow[15];
    tpow[0] = t;
    upow[0] = 1.0f - t;
    for (int j = 1; j < n; ++j) {
        tpow[j] = t * tpow[j - 1];
        upow[j] = (1.0f - t) * upow[j - 1];
    }
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) {
        double binom = 1;  // C(n + 1, j + 1)
        for (int q = 1; q <= j + 1; ++q) binom = binom * (n + 1 - q + 1) / q;
        const float a = static_cast<float>(m.bezier_curve_anchors[j]) / 1023.0f;
        sum = sum + a * ((static_cast<float>(binom) * tpow[j]) * upow[n - 1 - j]);
    }
    const float b = n > 0 ? sum + t * tpow[n - 1] : t;
    const float y = ky + (1.0f - ky) * b;
    return y > 1.0f ? 1.0f : (y < 0.0f ? 0.0f : y);
}

int32_t reference_gain(float y, float x, uint32_t gcl) {
    float q = y / x;
    q = q * 131071.0f;
    q = q * 4096.0f;
    q = q / static_cast<float>(gcl);
    if (std::isnan(q)) return 0;
    if (q >= 2147483648.0f) return 2147483647;
    if (q <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(q);
}

// A set-up object whose gain limit is `gcl` whatever the frame's ratio.
void fix_gain_limit(CPQHDR10PLUSFW* fw, uint32_t gcl) {
    fw->pHDR10PLUS_FWReg->GCL_MAX = gcl;
    fw->pHDR10PLUS_FWReg->GCL_LB = fw->pHDR10PLUS_FWReg->GCL_UB = 0;
}

// Samples the working record's curve as the frame does (a fresh curve).
void sample(CPQHDR10PLUSFW* fw, DHDROUTPUT* out) {
    fw->pHDR10PLUS_FWMV->current_curve_update_flag = 1;
    fw->pHDR10PLUS_FWMV->linear_mapping_flag = 0;
    fw->st2094_40_setToneMappingCurve(out);
}

}  // namespace

// --- Ramp ------------------------------------------------------------------------

TEST(Hdr10PlusRamp, Cases) {
    Hdr10PlusHost h;
    const struct {
        uint32_t lo, hi, lb, ub, x, want;
    } cases[] = {
        {1224, 1024, 20, 102, 74, 1093},  // falling: truncates toward low
        {0, 1000, 0, 1024, 512, 500},     {5, 9, 10, 10, 9, 5},  {5, 9, 10, 10, 10, 9},
        {5, 9, 10, 20, 10, 5},            {5, 9, 10, 20, 20, 9}, {5, 9, 10, 20, 25, 9},
        {500, 0, 596, 1024, 545, 500},    {4096, 8192, 835, 1024, 900, 4096 + 65 * 4096 / 189},
        // Bounds 0 and 0xFFFFFFFF: INT_MIN / -1 would trap in 32 bits.
        {0, 1, 0, 0xFFFFFFFFu, 0x80000000u, 0x80000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.fw->HDR10plus_rampWeight(c.lo, c.hi, c.lb, c.ub, c.x), c.want)
            << c.lo << " " << c.hi << " " << c.lb << " " << c.ub << " " << c.x;
}

// --- Worked stream: default record, 400-nit panel ---------------------------------

TEST(Hdr10PlusStream, DeviceCurveOfTheDefaultRecord) {
    Hdr10PlusHost h;
    __Dynamic_MetaData__ m = h.defaults;
    h.fw->MetadataDynamic(&m, 400);
    EXPECT_EQ(anchors(m), (std::vector<uint32_t>{665, 453, 719, 827, 886, 943, 993, 1023, 1023}));
    EXPECT_EQ(m.tone_mapping_flag, 1u);
    EXPECT_EQ(m.targeted_system_display_maximum_luminance, 400u);
    EXPECT_EQ(m.num_bezier_curve_anchors, 9u);
    EXPECT_EQ(m.maxscl[1], h.defaults.maxscl[1]);
    EXPECT_EQ(h.fw->initFlag, 1u);
}

TEST(Hdr10PlusStream, FirstFrameOfTheDefaultRecord) {
    Hdr10PlusHost h;
    h.frame();
    EXPECT_EQ(anchors(h.fw->HDR10PLUS_Frame_Info), (std::vector<uint32_t>{382, 327, 510, 615, 696, 775, 851, 918, 969}));
    EXPECT_EQ(h.fw->pHDR10PLUS_FWReg->BlendingRatio, 545u);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->Norm, 2253u);
    EXPECT_EQ(h.feedback()->Norm, 2253u);
    EXPECT_EQ(h.out->reg_slope0, 1818u);
    EXPECT_EQ(h.out->reg_slope15, 1818u);
    const uint32_t knees[16] = {h.out->reg_p1,  h.out->reg_p2,  h.out->reg_p3,  h.out->reg_p4,
                                h.out->reg_p5,  h.out->reg_p6,  h.out->reg_p7,  h.out->reg_p8,
                                h.out->reg_p9,  h.out->reg_p10, h.out->reg_p11, h.out->reg_p12,
                                h.out->reg_p13, h.out->reg_p14, h.out->reg_p15, h.out->reg_p16};
    const uint32_t want[16] = {15, 200, 900, 1800, 2300, 3000, 65535, 65535,
                               65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
    EXPECT_EQ(std::memcmp(knees, want, sizeof want), 0);
    EXPECT_EQ(h.fw->initFlag, 0u);
    EXPECT_EQ(h.fw->pHDRFWMV->iCurrFrmNum_Fw, 1u);
    // The feedback block holds the frame's record, no longer fresh.
    EXPECT_EQ(h.feedback()->preDynamicMetadata.country_code, 181u);
    EXPECT_EQ(std::memcmp(&h.feedback()->preDynamicMetadata, &h.fw->HDR10PLUS_Frame_Info, sizeof(__Dynamic_MetaData__)), 0);
}

TEST(Hdr10PlusStream, AnchorsSettleAfterAMedianChange) {
    Hdr10PlusHost h;
    h.frame();
    h.meta.distribution_maxrgb_percentiles[4] = 1000;  // the 50 % entry
    const std::vector<uint32_t> settled = {382, 313, 488, 590, 668, 746, 820, 896, 961};
    for (int f = 1; f <= 12; ++f) {
        const std::vector<uint32_t> before = anchors(h.fw->HDR10PLUS_Frame_Info);
        h.frame();
        const std::vector<uint32_t> now = anchors(h.fw->HDR10PLUS_Frame_Info);
        // Each anchor heads for the unlimited target by at most the limit.
        const std::vector<uint32_t> target = anchors(TempHDR10PLUS_Frame_Info);
        EXPECT_EQ(target, settled);
        for (int k = 0; k < 9; ++k) {
            const int d = static_cast<int>(target[k]) - static_cast<int>(before[k]);
            const int limit = 2 + std::min(std::abs(d) / 12, 5);
            EXPECT_EQ(static_cast<int>(now[k]) - static_cast<int>(before[k]), std::max(std::min(d, limit), -limit))
                << "frame " << f << " anchor " << k;
        }
        if (f < 12) {
            EXPECT_NE(now, settled) << f;
        }
    }
    EXPECT_EQ(anchors(h.fw->HDR10PLUS_Frame_Info), settled);
    h.frame();
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->current_curve_update_flag, 0u);
}

// --- Curve adjustment --------------------------------------------------------------

// With Curve_Change_Step 2, period 12 and speed 5: +-50 moves 6, +3 moves 2,
// an entry at 0 is seeded with the anchor; without the low-flicker mode the
// anchors follow at once and the feedback block's anchors stay.
TEST(Hdr10PlusCurve, TemporalLimitSteps) {
    Hdr10PlusHost h;
    h.frame();
    const std::vector<uint32_t> a = anchors(h.fw->HDR10PLUS_Frame_Info);
    HDR10PLUS_FWMemberVariable* mv = h.fw->pHDR10PLUS_FWMV;
    std::memcpy(mv->preBezierOrder, a.data(), 9 * 4);
    mv->preBezierOrder[1] = a[1] - 50;
    mv->preBezierOrder[2] = a[2] + 50;
    mv->preBezierOrder[3] = a[3] - 3;
    mv->preBezierOrder[4] = 0;
    h.fw->tone_mapping_curve_adjust(nullptr, &h.meta, h.fw->pHDR10PLUS_FWReg, h.feedback());
    const std::vector<uint32_t> got = anchors(h.fw->HDR10PLUS_Frame_Info);
    EXPECT_EQ(got[1], a[1] - 50 + 6);
    EXPECT_EQ(got[2], a[2] + 50 - 6);
    EXPECT_EQ(got[3], a[3] - 1);  // 3 above: moves the step, 2
    EXPECT_EQ(got[4], a[4]);
    EXPECT_EQ(got[0], a[0]);
    EXPECT_EQ(h.feedback()->preBezierOrder[1], a[1] - 44);
    EXPECT_EQ(mv->preBezierOrder[2], a[2] + 44);

    mv->preBezierOrder[3] = a[3] - 5;  // 5 below the target: moves the step, 2
    h.fw->tone_mapping_curve_adjust(nullptr, &h.meta, h.fw->pHDR10PLUS_FWReg, h.feedback());
    EXPECT_EQ(h.fw->HDR10PLUS_Frame_Info.bezier_curve_anchors[3], a[3] - 3);

    h.fw->pHDR10PLUS_FWReg->low_flicker_mode_en = 0;
    std::memset(h.feedback()->preBezierOrder, 0x5A, sizeof h.feedback()->preBezierOrder);
    mv->preBezierOrder[1] = a[1] - 50;
    h.fw->tone_mapping_curve_adjust(nullptr, &h.meta, h.fw->pHDR10PLUS_FWReg, h.feedback());
    EXPECT_EQ(anchors(h.fw->HDR10PLUS_Frame_Info), a);
    EXPECT_EQ(h.feedback()->preBezierOrder[1], 0x5A5A5A5Au);
}

// Profile B: the reference weight 500 becomes 250 for a panel at half the
// targeted peak and 750 at twice; the knee y follows it (the device knee is 0).
TEST(Hdr10PlusCurve, ProfileBWeights) {
    const struct {
        uint32_t panel, targeted, weight;
    } cases[] = {{500, 1000, 250}, {1000, 500, 750}, {800, 800, 500}};
    for (const auto& c : cases) {
        Hdr10PlusHost h;
        h.meta.targeted_system_display_maximum_luminance = c.targeted;
        h.meta.tone_mapping_flag = 1;
        h.meta.num_bezier_curve_anchors = 9;
        h.meta.knee_point_x = 3000;
        h.meta.knee_point_y = 1000;
        for (int k = 0; k < 9; ++k) h.meta.bezier_curve_anchors[k] = 100 * (k + 1);
        h.fw->DrvHDR10Plus_onInitCommon(&h.meta);
        h.fw->pHDR10PLUS_FWReg->panel_nits = c.panel;
        h.fw->tone_mapping_curve_adjust(nullptr, &h.meta, h.fw->pHDR10PLUS_FWReg, h.feedback());
        const __Dynamic_MetaData__& w = h.fw->HDR10PLUS_Frame_Info;
        EXPECT_EQ(w.knee_point_y, 1000 * c.weight / 1000) << c.panel;
        const uint32_t src = h.fw->pHDR10PLUS_FWMV->srcTgtMaxL / 10;
        EXPECT_EQ(w.knee_point_x, w.knee_point_y * c.panel / std::max(src, c.panel)) << c.panel;
    }
}

// One of the targeted peak and the flag alone: the device curve, knee (0, 0).
TEST(Hdr10PlusCurve, ProfileBNeedsBothForABlend) {
    for (const bool flag : {false, true}) {
        Hdr10PlusHost a, b;
        b.meta.targeted_system_display_maximum_luminance = flag ? 0 : 1000;
        b.meta.tone_mapping_flag = flag ? 1 : 0;
        b.meta.knee_point_x = b.meta.knee_point_y = 2000;
        b.meta.num_bezier_curve_anchors = 9;
        b.fw->DrvHDR10Plus_onInitCommon(&b.meta);
        a.fw->tone_mapping_curve_adjust(nullptr, &a.meta, a.fw->pHDR10PLUS_FWReg, a.feedback());
        b.fw->tone_mapping_curve_adjust(nullptr, &b.meta, b.fw->pHDR10PLUS_FWReg, b.feedback());
        EXPECT_EQ(b.fw->HDR10PLUS_Frame_Info.knee_point_x, 0u);
        EXPECT_EQ(b.fw->HDR10PLUS_Frame_Info.knee_point_y, 0u);
        EXPECT_EQ(anchors(b.fw->HDR10PLUS_Frame_Info), anchors(a.fw->HDR10PLUS_Frame_Info));
    }
}

TEST(Hdr10PlusCurve, SourcePeaks) {
    const struct {
        uint32_t m0, m1, m2, count, last_pct, last_val;
        uint32_t src, tgt;
    } cases[] = {
        {8002, 8370, 7120, 9, 99, 7514, 8370, 7514},       // the 99th below the peak
        {8002, 8370, 7120, 9, 99, 9000, 8370, 8370},       // capped at the peak
        {8002, 8370, 7120, 9, 95, 7514, 8370, 8370},       // last entry not the 99th
        {150000, 1, 1, 9, 50, 7514, 100000, 100000},       // peaks limited to 100000
        {99999, 1, 1, 9, 50, 7514, 99999, 99999},
        {0, 0, 0, 9, 99, 200000, 0, 100000},               // no peak: the 99th, limited
        {8002, 8370, 7120, 0, 99, 7514, 8370, 8370},       // no percentile at all
        {8002, 8370, 7120, 11, 99, 7514, 8370, 7514},      // count above 10 reads entry 9
    };
    for (const auto& c : cases) {
        Hdr10PlusHost h;
        h.meta.maxscl[0] = c.m0;
        h.meta.maxscl[1] = c.m1;
        h.meta.maxscl[2] = c.m2;
        h.meta.num_distribution_maxrgb_percentiles = c.count;
        const int j = c.count == 0 ? 8 : static_cast<int>(std::min(c.count, 10u)) - 1;
        h.meta.distribution_maxrgb_percentages[j] = c.last_pct;
        h.meta.distribution_maxrgb_percentiles[j] = c.last_val;
        h.frame();
        EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->srcMaxL, c.src) << c.m0 << " " << c.count;
        EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->srcTgtMaxL, c.tgt) << c.m0 << " " << c.count;
    }
}

// A source target below 1 nit (under 10 in 0.1 nit) gives a ratio of 0.
TEST(Hdr10PlusCurve, TinySourceGivesBlendingRatioZero) {
    Hdr10PlusHost h;
    h.meta.maxscl[0] = h.meta.maxscl[1] = h.meta.maxscl[2] = 9;
    h.frame();
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->srcTgtMaxL, 9u);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWReg->BlendingRatio, 0u);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->normMaxL, 400u);
}

// Unchanged peaks keep the previous frame's 99th percentile.
TEST(Hdr10PlusCurve, UnchangedPeaksKeepThe99th) {
    Hdr10PlusHost h;
    h.frame();
    h.meta.distribution_maxrgb_percentiles[8] = 5000;
    h.frame();
    EXPECT_EQ(h.fw->HDR10PLUS_Frame_Info.distribution_maxrgb_percentiles[8], 7514u);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->srcTgtMaxL, 7514u);
    h.meta.maxscl[0] += 1;
    h.frame();
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->srcTgtMaxL, 5000u);
}

TEST(Hdr10PlusCurve, OutcomeLines) {
    Hdr10PlusHost h;
    h.fw->pHDR10PLUS_FWReg->DebugFlags = 0x40;
    LogCapture log;
    h.frame();
    h.frame();
    EXPECT_EQ(log.count(kTag, "Early-Termination Case: [Normal]"), 1);
    EXPECT_EQ(log.count(kTag, "Early-Termination Case: [NormalSkip]"), 1);
    // A panel brighter than the source blends fully to the linear curve
    // (at once without the anchors' limit).
    h.fw->pHDR10PLUS_FWReg->panel_nits = 1000;
    h.fw->pHDR10PLUS_FWReg->low_flicker_mode_en = 0;
    log.clear();
    h.frame();
    EXPECT_EQ(log.count(kTag, "Early-Termination Case: [Linear]"), 1);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->linear_mapping_flag, 1u);
}

// --- Tone registers ----------------------------------------------------------------

TEST(Hdr10PlusTone, SlopesAndNorm) {
    const struct {
        uint32_t norm_max, last_pct_value, hw, norm, slope;
    } cases[] = {
        {1000, 3000, 1000, 1000, 4096},  // last percentile 300 nits, below the panel: scale 1.0
        {2000, 3000, 1000, 2000, 2048},
        {1000, 6000, 1000, 3000, 1365},  // at TMS_UB (600): three times
        {0, 3000, 1000, 0, 0},           // Norm 0: slopes 0
    };
    for (const auto& c : cases) {
        Hdr10PlusHost h(c.hw);
        h.fw->pHDR10PLUS_FWReg->Norm_Coeff_Divide = 0;  // read as 1
        h.fw->pHDR10PLUS_FWMV->normMaxL = c.norm_max;
        h.fw->HDR10PLUS_Frame_Info = h.meta;
        h.fw->HDR10PLUS_Frame_Info.distribution_maxrgb_percentiles[8] = c.last_pct_value;
        h.fw->set_tone_mapping(nullptr, h.out.get(), h.feedback());
        EXPECT_EQ(h.fw->pHDR10PLUS_FWReg->Norm_Coeff_Divide, 1u);
        EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->Norm, c.norm) << c.norm_max << " " << c.last_pct_value;
        EXPECT_EQ(h.feedback()->Norm, c.norm);
        EXPECT_EQ(h.out->reg_slope0, c.slope);
        EXPECT_EQ(h.out->reg_slope9, c.slope);
        EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->TMS_MAX, 768u);
    }
}

// Mend: a record without a percentile ramps at x = 0 (scale 1.0); a count
// above 10 reads entry 9.
TEST(Hdr10PlusTone, PercentileCountsOutsideOneToTen) {
    const struct {
        uint32_t count, norm;
    } cases[] = {{0, 1000}, {11, 3000}, {10, 3000}, {9, 1000}};
    for (const auto& c : cases) {
        Hdr10PlusHost h;
        h.fw->pHDR10PLUS_FWMV->normMaxL = 1000;
        h.fw->HDR10PLUS_Frame_Info = h.meta;
        h.fw->HDR10PLUS_Frame_Info.num_distribution_maxrgb_percentiles = c.count;
        h.fw->HDR10PLUS_Frame_Info.distribution_maxrgb_percentiles[8] = 3000;
        h.fw->HDR10PLUS_Frame_Info.distribution_maxrgb_percentiles[9] = 9000;
        h.fw->set_tone_mapping(nullptr, h.out.get(), h.feedback());
        EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->Norm, c.norm) << c.count;
    }
}

// The knee moves a twentieth of the way: 1000 -> 1100 gives 1005, then 1009;
// 1000 -> 900 gives 995.
TEST(Hdr10PlusTone, KneeSmoothing) {
    Hdr10PlusHost h;
    h.frame();
    const struct {
        uint32_t pre, target, want;
    } steps[] = {{1000, 1100, 1005}, {1005, 1100, 1009}, {1000, 900, 995}, {900, 900, 900},
                 // Kept: a rise below 20 truncates to no move, so the knee never arrives.
                 {1000, 1019, 1000}, {1000, 1019, 1000},
                 // A raw knee beyond the int32 range saturates.
                 {0xFFFFFFFFu, 0, 0x7FFFFFFFu}};
    for (const auto& s : steps) {
        h.fw->pPreDynamicMetadta->knee_point_x = s.pre;
        h.fw->pPreDynamicMetadta->knee_point_y = s.pre;
        h.fw->HDR10PLUS_Frame_Info.knee_point_x = s.target;
        h.fw->HDR10PLUS_Frame_Info.knee_point_y = s.target;
        h.fw->set_tone_mapping(nullptr, h.out.get(), h.feedback());
        EXPECT_EQ(h.fw->HDR10PLUS_Frame_Info.knee_point_x, s.want) << s.pre << " -> " << s.target;
        EXPECT_EQ(h.fw->HDR10PLUS_Frame_Info.knee_point_y, s.want);
    }
    // The counter counts down while the knee stays.
    EXPECT_EQ(h.fw->Knee_point_smoothFrameCnt, 19.0f);
    // A fresh previous record does not smooth.
    h.fw->pPreDynamicMetadta->country_code = 0x4A;
    h.fw->pPreDynamicMetadta->knee_point_x = 1000;
    h.fw->HDR10PLUS_Frame_Info.knee_point_x = 1100;
    h.fw->set_tone_mapping(nullptr, h.out.get(), h.feedback());
    EXPECT_EQ(h.fw->HDR10PLUS_Frame_Info.knee_point_x, 1100u);
}

// --- Gain curve ----------------------------------------------------------------------

TEST(Hdr10PlusGain, LinearAnchorsGiveTheIdentity) {
    Hdr10PlusHost h;
    __Dynamic_MetaData__& w = h.fw->HDR10PLUS_Frame_Info;
    w.knee_point_x = w.knee_point_y = 0;
    w.num_bezier_curve_anchors = 9;
    const uint32_t a[9] = {102, 205, 307, 409, 512, 614, 716, 818, 921};
    std::memcpy(w.bezier_curve_anchors, a, sizeof a);
    for (int i = 0; i < 1024; ++i) {
        const float x = static_cast<float>(i + 1) / 1024.0f;
        EXPECT_NEAR(h.fw->st2094_40_ToneMappingCurveGen(x), x, 0.0002) << i;
    }
}

// On the identity (a knee at (1, 1)) the gain is 65535 at a limit of 8192,
// 131071 at 4096 and saturates at 0.
TEST(Hdr10PlusGain, QuotedGains) {
    const struct {
        uint32_t gcl, want;
    } cases[] = {{8192, 65535}, {4096, 131071}, {0, 2147483647}};
    for (const auto& c : cases) {
        Hdr10PlusHost h;
        fix_gain_limit(h.fw.get(), c.gcl);
        h.fw->HDR10PLUS_Frame_Info.knee_point_x = h.fw->HDR10PLUS_Frame_Info.knee_point_y = 4095;
        sample(h.fw.get(), h.out.get());
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(h.out->GainCurve[i], c.want) << c.gcl << " " << i;
    }
    // y = 0 at a limit of 0: 0 / 0 gives 0.
    Hdr10PlusHost h;
    fix_gain_limit(h.fw.get(), 0);
    h.fw->HDR10PLUS_Frame_Info.knee_point_x = 4095;
    h.fw->HDR10PLUS_Frame_Info.knee_point_y = 0;
    sample(h.fw.get(), h.out.get());
    EXPECT_EQ(h.out->GainCurve[100], 0u);
}

// The sampled curve against the independent evaluation and the public
// one, bit for bit: knee 0 (the table path) and with a knee, nine anchors
// and other counts.
TEST(Hdr10PlusGain, SamplingMatchesIndependentEvaluation) {
    std::mt19937 rng(1226);
    Hdr10PlusHost h;
    for (int n = 0; n < 60; ++n) {
        __Dynamic_MetaData__& w = h.fw->HDR10PLUS_Frame_Info;
        const uint32_t counts[] = {9, 9, 9, 1, 5, 14};
        w.num_bezier_curve_anchors = counts[n % 6];
        w.knee_point_x = (n % 3 == 0) ? 0 : rng() % 4096;
        w.knee_point_y = rng() % 4096;
        for (uint32_t j = 0; j < 15; ++j) w.bezier_curve_anchors[j] = rng() % 1024;
        const uint32_t gcl = 4096 + rng() % 4097;
        fix_gain_limit(h.fw.get(), gcl);
        sample(h.fw.get(), h.out.get());
        for (int i = 0; i < 1024; ++i) {
            const float x = static_cast<float>(i + 1) / 1024.0f;
            const float y = reference_curve(w, x);
            ASSERT_EQ(h.fw->st2094_40_ToneMappingCurveGen(x), y) << n << " " << i;
            ASSERT_EQ(static_cast<int32_t>(h.out->GainCurve[i]), reference_gain(y, x, gcl)) << n << " " << i;
        }
    }
}

// Mend: the public function with no anchors takes B = t; more than 14 count as 14.
TEST(Hdr10PlusGain, PublicFunctionOutsideItsAnchorCounts) {
    Hdr10PlusHost h;
    __Dynamic_MetaData__& w = h.fw->HDR10PLUS_Frame_Info;
    w.knee_point_x = 1000;
    w.knee_point_y = 2000;
    w.num_bezier_curve_anchors = 0;
    const float kx = 1000.0f / 4095.0f, ky = 2000.0f / 4095.0f;
    const float x = 0.75f, t = (x - kx) / (1.0f - kx);
    EXPECT_EQ(h.fw->st2094_40_ToneMappingCurveGen(x), ky + (1.0f - ky) * t);
    for (uint32_t j = 0; j < 15; ++j) w.bezier_curve_anchors[j] = 70 * j;
    w.num_bezier_curve_anchors = 14;
    const float at14 = h.fw->st2094_40_ToneMappingCurveGen(x);
    w.num_bezier_curve_anchors = 1000;
    EXPECT_EQ(h.fw->st2094_40_ToneMappingCurveGen(x), at14);
}

// The caches: a repeated curve is not evaluated again, the linear curve is
// cached once, and every frame writes its whole curve.
TEST(Hdr10PlusGain, CachedCurvesReachEveryOutputBlock) {
    Hdr10PlusHost h;
    h.fw->pHDR10PLUS_FWReg->low_flicker_mode_en = 0;
    std::unique_ptr<DHDROUTPUT> outs[2] = {std::unique_ptr<DHDROUTPUT>(new DHDROUTPUT()),
                                           std::unique_ptr<DHDROUTPUT>(new DHDROUTPUT())};
    auto frame = [&](int k) {
        std::memset(outs[k]->GainCurve, 0x33, sizeof outs[k]->GainCurve);
        h.fw->DrvHDR10Plus_onCalculate(h.in.get(), outs[k].get(), &h.meta, h.fw->pHDR10PLUS_FWReg, h.feedback());
    };
    frame(0);
    const std::vector<uint32_t> first = gains(*outs[0]);
    frame(1);  // unchanged: not sampled, copied
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->current_curve_update_flag, 0u);
    EXPECT_EQ(gains(*outs[1]), first);
    // Linear frames: the first samples and caches, the rest copy the cache.
    h.fw->pHDR10PLUS_FWReg->panel_nits = 1000;
    frame(0);
    const std::vector<uint32_t> linear = gains(*outs[0]);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->linear_curve_cached_flag, 1u);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->previous_curve_linear_flag, 1u);
    EXPECT_NE(linear, first);
    frame(1);
    EXPECT_EQ(gains(*outs[1]), linear);
    frame(0);
    EXPECT_EQ(gains(*outs[0]), linear);
    // Back to the normal curve: sampled anew.
    h.fw->pHDR10PLUS_FWReg->panel_nits = 400;
    frame(1);
    EXPECT_EQ(gains(*outs[1]), first);
    frame(0);
    EXPECT_EQ(gains(*outs[0]), first);
}

// Mend: the caches are per instance; two streams interleaved give what each gives alone.
TEST(Hdr10PlusGain, InterleavedInstancesMatchEachAlone) {
    auto stream = [](Hdr10PlusHost& h, int f) {
        h.meta.maxscl[1] = 8370 + 400 * static_cast<uint32_t>((f / 4) % 3);
        if (f % 7 == 3) h.fw->pHDR10PLUS_FWReg->panel_nits = f % 2 ? 1000 : 400;
        h.frame();
    };
    std::vector<std::vector<uint32_t>> alone[2];
    for (int s = 0; s < 2; ++s) {
        Hdr10PlusHost h(s ? 800 : 1000);
        if (s) h.meta.distribution_maxrgb_percentiles[4] = 2000;
        for (int f = 0; f < 30; ++f) {
            stream(h, f + 3 * s);
            alone[s].push_back(gains(*h.out));
        }
    }
    Hdr10PlusHost a(1000), b(800);
    b.meta.distribution_maxrgb_percentiles[4] = 2000;
    for (int f = 0; f < 30; ++f) {
        stream(a, f);
        stream(b, f + 3);
        ASSERT_EQ(gains(*a.out), alone[0][f]) << f;
        ASSERT_EQ(gains(*b.out), alone[1][f]) << f;
    }
}

// --- Frame driver ----------------------------------------------------------------------

// A stream through the feedback block into two alternating output blocks:
// the output luminance gain x x rises along the curve; an unchanged frame
// writes the same curve as the one before; the same stream from two objects
// is bit-identical.
TEST(Hdr10PlusDriver, StreamThroughTheFeedbackBlock) {
    Hdr10PlusHost a, b;
    std::unique_ptr<DHDROUTPUT> alt(new DHDROUTPUT());
    const uint32_t peaks[] = {8370, 8370, 4000, 4000, 4000, 12000, 12000, 600, 600, 600};
    for (int f = 0; f < 40; ++f) {
        for (Hdr10PlusHost* h : {&a, &b}) {
            h->meta.maxscl[1] = peaks[(f / 4) % 10];
            h->meta.distribution_maxrgb_percentiles[4] = 100 + 40 * static_cast<uint32_t>((f / 4) % 10);
        }
        DHDROUTPUT* out = (f & 1) ? alt.get() : a.out.get();
        const std::vector<uint32_t> previous = gains(*((f & 1) ? a.out.get() : alt.get()));
        a.fw->DrvHDR10Plus_onCalculate(a.in.get(), out, &a.meta, a.fw->pHDR10PLUS_FWReg, a.feedback());
        b.frame();
        for (int i = 1; i < 1024; ++i)
            ASSERT_GE(static_cast<double>(out->GainCurve[i]) * (i + 1), static_cast<double>(out->GainCurve[i - 1]) * i)
                << f << " " << i;
        if (f > 0 && a.fw->pHDR10PLUS_FWMV->current_curve_update_flag == 0) {
            EXPECT_EQ(gains(*out), previous) << f;
        }
        ASSERT_EQ(gains(*out), gains(*b.out)) << f;
        ASSERT_EQ(std::memcmp(a.feedback(), b.feedback(), sizeof(HDR10PLUS_FWFeedbackMemberVariable)), 0) << f;
    }
}

TEST(Hdr10PlusDriver, FirstFrameAndFreshBlocks) {
    Hdr10PlusHost h;
    h.meta.bezier_curve_anchors[2] = 777;
    LogCapture log;
    h.frame();
    // initFlag: the block was rebuilt from the record, so the previous anchors are linear.
    EXPECT_EQ(log.count(kTag, "DrvHDR10Plus_onCalculate: ** [INFO] [Entry_Flag] [HDR10plus] [ init_HDR10PLUS_FBMV ] initFlag = 1 **"), 1);
    EXPECT_EQ(log.count(kTag, "DrvHDR10Plus_onCalculate: ** [INFO] [End_Flag] [HDR10plus] initFlag = 0 **"), 1);
    EXPECT_EQ(h.fw->pPreDynamicMetadta->country_code, 181u);
    // A fresh block handed to an object that has calculated: the record's
    // anchors become the previous ones, and the previous record is fresh.
    h.fw->initHDRShareMemory(h.feedback());
    log.clear();
    h.frame();
    EXPECT_EQ(log.count(kTag, "initFlag"), 0);
    EXPECT_EQ(h.fw->pPreDynamicMetadta->country_code, 0x4Au);
    EXPECT_EQ(h.fw->pPreDynamicMetadta->bezier_curve_anchors[2], 777u);
}

TEST(Hdr10PlusDriver, ForcedProfileAAndProfileChanges) {
    Hdr10PlusHost h;
    h.meta.tone_mapping_flag = 1;
    h.meta.targeted_system_display_maximum_luminance = 1000;
    h.meta.num_bezier_curve_anchors = 9;
    h.fw->DrvHDR10Plus_onInitCommon(&h.meta);
    h.frame();
    EXPECT_EQ(h.fw->pHDR10PLUS_FWReg->refCurve_Weight, 500u);
    h.fw->pHDR10PLUS_FWReg->ForceProfileA = 1;
    h.fw->pHDR10PLUS_FWReg->DebugFlags = 0x40;
    LogCapture log;
    h.frame();
    EXPECT_EQ(h.meta.tone_mapping_flag, 0u);
    EXPECT_EQ(h.meta.targeted_system_display_maximum_luminance, 0u);
    EXPECT_EQ(log.count(kTag, "DrvHDR10Plus_onCalculate: Tone Mapping Flag Change !!"), 1);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->temp_tone_mapping_flag, 0u);
    // A flag toggling every frame re-initialises every frame.
    h.fw->pHDR10PLUS_FWReg->ForceProfileA = 0;
    log.clear();
    for (int f = 0; f < 4; ++f) {
        h.meta.tone_mapping_flag = (f & 1) ? 0 : 1;
        h.frame();
    }
    EXPECT_EQ(log.count(kTag, "Tone Mapping Flag Change"), 4);
    EXPECT_EQ(log.count(kTag, "[End_Flag] [HDR10plus] initFlag = 0"), 4);
}

// Bit 0: each operation a frame runs prints its entry line, the ramp at each
// of its 14 uses (11 in the device curve, blend weight, scale, gain limit).
TEST(Hdr10PlusDriver, EntryLinesOfAFrame) {
    Hdr10PlusHost h;
    h.frame();
    h.fw->pHDR10PLUS_FWReg->DebugFlags = 1;
    LogCapture log;
    h.frame();
    const struct {
        const char* fn;
        const char* label;
        int count;
    } lines[] = {
        {"DrvHDR10Plus_onCalculate", "[ DrvHDR10Plus_onCalculate ]", 1},
        {"setting_by_feedback_10plus", "[ setting_by_feedback_10plus ]", 1},
        {"tone_mapping_curve_adjust", "tone_mapping_curve_adjust", 1},
        {"HDR10plus_BezierCurveCoeff_Gen", "HDR10plus_BezierCurveCoeff_Gen", 1},
        {"HDR10plus_EBZCurveParameters_SetValue", "HDR10plus_EBZCurveParameters_SetValue", 1},
        {"HDR10plus_rampWeight", "HDR10plus_rampWeight", 14},
        {"set_tone_mapping", "set_tone_mapping", 1},
        {"feedback_10plus_setting", "[ feedback_10plus_setting ]", 1},
    };
    for (const auto& l : lines) {
        const std::string text = std::string(l.fn) + ": ** [INFO] [Entry_Flag] [HDR10plus] " + l.label + " **";
        EXPECT_EQ(log.count(kTag, text), l.count) << text;
    }
    EXPECT_EQ(log.count(kTag, "[Entry_Flag]"), 21);
}

TEST(Hdr10PlusDriver, MetadataAnalysis) {
    Hdr10PlusHost h;
    h.frame();
    h.frame();
    LogCapture log;
    EXPECT_EQ(h.fw->MetadataAnalysis(), 0);
    EXPECT_EQ(log.count(kTag, "MetadataAnalysis: [Return 0]"), 1);
    EXPECT_EQ(log.count(kTag, "distribution_maxrgb_percentiles[8] = 7514"), 1);
    h.fw->HDR10PLUS_Frame_Info.distribution_maxrgb_percentiles[8] = 1;
    EXPECT_EQ(h.fw->MetadataAnalysis(), 1);
    // No percentile: the peaks only.
    h.fw->HDR10PLUS_Frame_Info.num_distribution_maxrgb_percentiles = 0;
    log.clear();
    EXPECT_EQ(h.fw->MetadataAnalysis(), 0);
    EXPECT_EQ(log.count(kTag, "distribution_maxrgb_percentiles"), 0);
    h.fw->HDR10PLUS_Frame_Info.maxscl[2] = 1;
    EXPECT_EQ(h.fw->MetadataAnalysis(), 1);
}

TEST(Hdr10PlusDriver, MetadataDynamicKeepsSourceTargetWithoutThe99th) {
    Hdr10PlusHost h;
    __Dynamic_MetaData__ m = h.defaults;
    m.distribution_maxrgb_percentages[8] = 50;
    h.fw->MetadataDynamic(&m, 500);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWMV->srcTgtMaxL, h.fw->pHDR10PLUS_FWMV->srcMaxL);
    EXPECT_EQ(h.fw->pHDR10PLUS_FWReg->panel_nits, 500u);
}

// Null arguments and members: logged, nothing written.
TEST(Hdr10PlusDriver, NullPointersChangeNothing) {
    Hdr10PlusHost h;
    h.frame();
    const std::vector<uint32_t> before = gains(*h.out);
    const __Dynamic_MetaData__ meta = h.meta;
    CPQHDR10PLUSFW* fw = h.fw.get();
    LogCapture log;
    fw->DrvHDR10Plus_onCalculate(nullptr, h.out.get(), &h.meta, fw->pHDR10PLUS_FWReg, h.feedback());
    fw->DrvHDR10Plus_onCalculate(h.in.get(), nullptr, &h.meta, fw->pHDR10PLUS_FWReg, h.feedback());
    fw->DrvHDR10Plus_onCalculate(h.in.get(), h.out.get(), nullptr, fw->pHDR10PLUS_FWReg, h.feedback());
    fw->DrvHDR10Plus_onCalculate(h.in.get(), h.out.get(), &h.meta, nullptr, h.feedback());
    fw->DrvHDR10Plus_onCalculate(h.in.get(), h.out.get(), &h.meta, fw->pHDR10PLUS_FWReg, nullptr);
    fw->tone_mapping_curve_adjust(nullptr, nullptr, fw->pHDR10PLUS_FWReg, h.feedback());
    fw->set_tone_mapping(nullptr, nullptr, h.feedback());
    fw->st2094_40_setToneMappingCurve(nullptr);
    fw->setting_by_feedback_10plus(nullptr, h.feedback(), &h.meta);
    fw->feedback_10plus_setting(nullptr, h.feedback());
    fw->setHDR10PLUS_FWFeedbackMemberVariable(nullptr, h.feedback());
    fw->MetadataDynamic(nullptr, 400);
    fw->DumpRegToFile(stdout, nullptr);
    HDRFWMemberVariable* saved = fw->pHDRFWMV;
    fw->pHDRFWMV = nullptr;
    h.frame();
    fw->pHDRFWMV = saved;
    EXPECT_EQ(log.count(kTag, "== NULL"), 14);
    EXPECT_EQ(gains(*h.out), before);
    EXPECT_EQ(std::memcmp(&meta, &h.meta, sizeof meta), 0);
    EXPECT_EQ(fw->pHDRFWMV->iCurrFrmNum_Fw, 1u);
}

// --- Dumps ----------------------------------------------------------------------------------

TEST(Hdr10PlusDump, RegisterDumpToStream) {
    Hdr10PlusHost h;
    h.frame();
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    h.fw->DumpRegToFile(f, &h.meta);
    const std::string echoed = testing::internal::GetCapturedStdout();
    std::fclose(f);
    const std::string s(text, len);
    std::free(text);
    EXPECT_EQ(echoed, "");
    ASSERT_EQ(s.rfind("____mdp_section_start____\n", 0), 0u);
    const std::string end = "____mdp_section_end____";
    ASSERT_EQ(s.substr(s.size() - end.size()), end);
    int lines = 0;
    for (char c : s) lines += c == '\n';
    EXPECT_EQ(lines, 1 + 232);
    EXPECT_NE(s.find("HDR10+_FW_Reg_[start]_DebugFlags = 0x00000000\n"), std::string::npos);
    EXPECT_NE(s.find("panel_nits = 0x00000190\n"), std::string::npos);
    EXPECT_NE(s.find("HDR10p_Metadata_[start]_country_code = 0x000000B5\n"), std::string::npos);
    EXPECT_NE(s.find("maxscl[1] = 0x000020B2\n"), std::string::npos);

    testing::internal::CaptureStdout();
    h.fw->DumpRegToFile(nullptr, &h.meta);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't open HDR10+ DumpRegFile fb\n");
}

// Every dump bit on one frame; the percentile pointers of the HDR member
// variables are host memory (here null and foreign) and are not followed.
TEST(Hdr10PlusDump, FrameDumps) {
    Hdr10PlusHost h;
    uint32_t foreign[33];
    for (uint32_t& v : foreign) v = 4242;
    HDRFWMemberVariable* hv = h.fw->pHDRFWMV;
    hv->sdr_avg_70_100_percent_nits = nullptr;
    hv->sdr_avg_70_100_percent_nits_1 = nullptr;
    hv->hist_70_100_percent_nits = foreign;
    hv->hist_70_100_percent_nits_1 = nullptr;
    h.fw->pHDR10PLUS_FWReg->DebugFlags = 0x5F;
    LogCapture log;
    h.frame();
    EXPECT_EQ(log.count(kTag, "[INFO] [Initial_Input] DHDRINPUT input->RGBmaxHistogram_1["), 57);
    EXPECT_GE(log.count(kTag, "[INFO] [Initial_Input] __Dynamic_MetaData__ HDR10PLUS_Frame_Info->"), 10);
    EXPECT_GE(log.count(kTag, "[INFO] [Initial_Input] HDR10PLUS_FWReg pHDR10PLUS_FWReg->"), 10);
    EXPECT_GE(log.count(kTag, "[INFO] [Initial_Input] HDR10PLUS_FWMemberVariable pHDR10PLUS_FWMV->"), 3);
    EXPECT_EQ(log.count(kTag, "[INFO] [Initial_Input] HDRFWMemberVariable pHDRFWMV->GainCurve["), 21);
    EXPECT_EQ(log.count(kTag, "DHDROUTPUT output->GainCurve[0~9]: "), 1);
    EXPECT_EQ(log.count(kTag, "[INFO] [Final_Output] DHDROUTPUT output->GainCurve["), 1 + 21);
    EXPECT_EQ(log.count(kTag, "hdrframe = 1, pre-frame 99.5% =    0 nits"), 1);
    EXPECT_EQ(log.count(kTag, "[End of onCalculate] GainCurve output 0-1023: "), 1);
    // The last gain block holds entries 1000..1023 only.
    int last_blocks = 0;
    for (const auto& l : log.lines()) {
        const size_t at = l.text.find("output->GainCurve[1000~1049]: ");
        if (at == std::string::npos) continue;
        ++last_blocks;
        const std::string values = l.text.substr(at + 30);
        EXPECT_EQ(std::count(values.begin(), values.end(), ','), 23);
    }
    EXPECT_EQ(last_blocks, 1);
    // A pointer into the block's own buffer is followed.
    hv->hist_70_100_percent_nits = hv->hist_70_100_percent_nits_buf1;
    hv->hist_70_100_percent_nits_buf1[30] = 321;
    log.clear();
    h.frame();
    EXPECT_EQ(log.count(kTag, "pre-frame 99.5% =  321 nits"), 1);
}
