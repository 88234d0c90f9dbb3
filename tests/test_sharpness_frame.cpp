// Sharpness frames in the host's order: gains by scaling ratio and user
// strength, the ultra-resolution boost, ISO-adaptive coring, the early exit,
// and random streams beside an independent reading of the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "examples/sharpness_host.h"
#include "test_support.h"
#include "vistune/sharpness.h"
#include "vistune_host.h"

namespace {

using vt_test::LogCapture;

// A host on the built-in tuning alone.
SharpnessHost builtin(bool display = false, uint32_t iso = 100) { return SharpnessHost(display, iso, false); }

TEST(SharpnessFrame, UpscaleAtLowIso) {
    SharpnessHost h = builtin(false, 100);
    DSHWReg const& o = h.frame().iHWReg;
    EXPECT_EQ(o.tdshp_gain_mid, 26u);
    EXPECT_EQ(o.tdshp_gain_high, 42u);
    EXPECT_EQ(o.edf_detail_gain, 61u);
    EXPECT_EQ(o.tdshp_coring_value, 3u);
    EXPECT_EQ(o.tdshp_high_coring_value, 3u);
    EXPECT_EQ(o.tdshp_mid_coring_value, 3u);
    EXPECT_EQ(o.tdshp_coring_zero, 2u);
    EXPECT_EQ(o.tdshp_softcoring_gain, 16u);
    EXPECT_EQ(h.fw->iUpScalingRatioHoriz, 2048);
    EXPECT_EQ(h.fw->iDownScalingRatioVert, 1024);
}

TEST(SharpnessFrame, UpscaleAtHighIso) {
    SharpnessHost h = builtin(false, 3200);
    DSHWReg const& o = h.frame().iHWReg;
    EXPECT_EQ(o.tdshp_coring_zero, 20u);
    EXPECT_EQ(o.tdshp_coring_thr, 40u);
    EXPECT_EQ(o.tdshp_softcoring_gain, 59u);
    // (-13·20 + 8) >> 4 is -16 with the arithmetic shift: 20 - 16.
    EXPECT_EQ(o.tdshp_coring_value, 4u);
    EXPECT_EQ(o.tdshp_high_coring_zero, 11u);
    EXPECT_EQ(o.tdshp_high_coring_thr, 16u);
    EXPECT_EQ(o.tdshp_high_softcoring_gain, 109u);
    EXPECT_EQ(o.tdshp_high_coring_value, 3u);
    EXPECT_EQ(o.edf_flat_th, 40u);  // 16 + 12 + 4 + 8
}

TEST(SharpnessFrame, FilteredIso) {
    SharpnessHost h = builtin(false, 1000);
    h.in.VideoImgSwitch = 0;
    const int iso[] = {500, 750, 875};
    const uint32_t zero[] = {13, 15, 16};
    for (int f = 0; f < 3; ++f) {
        DSHWReg const& o = h.frame().iHWReg;
        EXPECT_EQ(h.fw->mPrevISO, iso[f]) << f;
        EXPECT_EQ(o.tdshp_coring_zero, zero[f]) << f;
    }
}

TEST(SharpnessFrame, IsoAtTheFirstThreshold) {
    // At ISO thr0 the blended words keep the host's values (soft-coring
    // from a weight of 0), while the coring values are recomputed.
    SharpnessHost h = builtin(false, 200);
    h.in.iHWReg.tdshp_coring_value = h.in.iHWReg.tdshp_high_coring_value = h.in.iHWReg.tdshp_mid_coring_value = 9;
    h.in.iHWReg.tdshp_coring_zero = 3;
    h.in.iHWReg.tdshp_coring_thr = 7;
    h.in.iHWReg.edf_flat_th = 21;
    DSHWReg const& o = h.frame().iHWReg;
    const std::pair<uint32_t, uint32_t> same[] = {
        {o.tdshp_coring_zero, 3},      {o.tdshp_coring_thr, 7},       {o.tdshp_gain, 32},
        {o.tdshp_high_coring_zero, 2}, {o.tdshp_high_coring_thr, 4},  {o.tdshp_mid_coring_zero, 2},
        {o.tdshp_mid_coring_thr, 4},   {o.edf_flat_th, 21},           {o.edf_detail_rise_th, 16},
        {o.tdshp_softcoring_gain, 16}, {o.tdshp_high_softcoring_gain, 16}, {o.tdshp_mid_softcoring_gain, 16}};
    for (auto const& [got, want] : same) EXPECT_EQ(got, want);
    // 3 + ((8·4 + 8) >> 4), 2 + ((10·2 + 8) >> 4), 2 + ((7·2 + 8) >> 4).
    EXPECT_EQ(o.tdshp_coring_value, 5u);
    EXPECT_EQ(o.tdshp_high_coring_value, 3u);
    EXPECT_EQ(o.tdshp_mid_coring_value, 3u);
}

TEST(SharpnessFrame, UpSlopeBoost) {
    // 4x up with slope 16 over threshold 1024: the high gain triples. The
    // display-path instance has no ultra-resolution or ISO stage.
    struct Case {
        uint32_t hostHigh;
        uint32_t wantHigh;
    };
    for (Case c : {Case{32, 96}, Case{100, 255}}) {
        SharpnessHost h = builtin(true);
        h.fw->pDSRegPlatform->iUpSlope = 16;
        h.in.SrcWidth = 960;
        h.in.SrcHeight = 540;
        h.in.iHWReg.tdshp_gain_high = c.hostHigh;
        DSHWReg const& o = h.frame().iHWReg;
        EXPECT_EQ(o.tdshp_gain_high, c.wantHigh);
        EXPECT_EQ(o.tdshp_gain_mid, 48u);  // the mid band follows the same boost
        EXPECT_EQ(o.tdshp_high_softcoring_gain, 16u);
    }
}

TEST(SharpnessFrame, SmallSourceTakesHostGains) {
    struct Case {
        uint32_t w, h;
        bool small;
    };
    for (Case c : {Case{480, 360, true}, Case{720, 480, false}, Case{481, 360, true}, Case{480, 720, true}}) {
        SharpnessHost h = builtin();
        h.fw->pDSRegPlatform->iUpSlope = 16;
        h.in.SrcWidth = c.w;
        h.in.SrcHeight = c.h;
        h.in.iHWReg.tdshp_gain_high = 40;
        h.in.iHWReg.tdshp_gain_mid = 20;
        DSHWReg const& o = h.frame().iHWReg;
        if (c.small) {
            EXPECT_EQ(o.tdshp_gain_high, 10u) << c.w << "x" << c.h;
            EXPECT_EQ(o.tdshp_gain_mid, 5u) << c.w << "x" << c.h;
        } else {
            EXPECT_GT(o.tdshp_gain_high, 40u) << c.w << "x" << c.h;
            EXPECT_GT(o.tdshp_gain_mid, 20u) << c.w << "x" << c.h;
        }
    }
}

TEST(SharpnessFrame, UltraResolutionThresholds) {
    struct Case {
        uint32_t dst;
        uint32_t mid, high, detail;
    };
    // A 1024-pixel square source: the ratio is the destination size.
    for (Case c : {Case{1178, 21, 37, 62}, Case{1332, 26, 42, 61}, Case{1024, 16, 32, 64}, Case{1101, 18, 34, 63}}) {
        SharpnessHost h = builtin();
        h.in.SrcWidth = h.in.SrcHeight = 1024;
        h.in.DstWidth = h.in.DstHeight = c.dst;
        DSHWReg const& o = h.frame().iHWReg;
        EXPECT_EQ(o.tdshp_gain_mid, c.mid) << c.dst;
        EXPECT_EQ(o.tdshp_gain_high, c.high) << c.dst;
        EXPECT_EQ(o.edf_detail_gain, c.detail) << c.dst;
    }
}

struct Props {
    Props(char const* k, char const* v) : key(k) { vistune_host_set_property(k, v); }
    ~Props() { vistune_host_set_property(key, nullptr); }
    char const* key;
};

TEST(SharpnessFrame, UserStrength) {
    Props strength("persist.vendor.sys.pq.shp.strength", "3");
    Props display("persist.vendor.sys.pq.dispshp.strength", "3");
    for (bool logging : {false, true}) {
        Props pq("log.tag.LIBPQ_LOG", logging ? "V" : nullptr);
        Props info("log.tag.DISP_DSInfo", logging ? "D" : nullptr);
        LogCapture log;
        SharpnessHost h = builtin(true);
        for (uint32_t iso : {100u, 800u, 3200u}) {
            h.in.inISOSpeed = iso;
            DSHWReg const& o = h.frame().iHWReg;
            EXPECT_EQ(o.tdshp_gain_high, 64u);
            EXPECT_EQ(o.tdshp_gain_mid, 64u);
        }
        EXPECT_EQ(log.count("PQ_DS", "use SHP strength level 3 for tuning"), logging ? 3 : 0);
    }
    // The ultra-resolution strength widens the four gain offsets, which then
    // apply over the user strength: 64 + 40 + 40.
    Props ur("persist.vendor.sys.pq.ultrares.strength", "2");
    SharpnessHost h = builtin();
    DSHWReg const& o = h.frame().iHWReg;
    EXPECT_EQ(h.fw->pDSReg->iUltraRes_gain_high_clip1, 40);
    EXPECT_EQ(h.fw->pDSReg->iUltraRes_gain_mid_clip0, 40);
    EXPECT_EQ(o.tdshp_gain_high, 144u);
    EXPECT_EQ(o.tdshp_gain_mid, 144u);
}

TEST(SharpnessFrame, EarlyExitAndDisabledSet) {
    Props pq("log.tag.LIBPQ_LOG", "V");
    Props info("log.tag.DSInfo", "D");
    LogCapture log;
    SharpnessHost h = builtin();
    const DSOutput first = h.frame();
    h.out = DSOutput{};
    const DSOutput second = h.frame();
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    EXPECT_EQ(log.count("PQ_DS", "early jumpout from onCalculate"), 1);
    // Any change of the tuning set calculates again.
    h.fw->pDSRegPlatform->iUpSlope = 1;
    h.frame();
    EXPECT_EQ(log.count("PQ_DS", "early jumpout from onCalculate"), 1);
    // Filtered ISO: every frame is calculated.
    h.in.VideoImgSwitch = 0;
    h.frame();
    h.frame();
    EXPECT_EQ(log.count("PQ_DS", "early jumpout from onCalculate"), 1);

    // DS_en 0: the host's registers with only the transition registers set,
    // and nothing recorded.
    SharpnessHost d = builtin();
    d.fw->pDSRegPlatform->DS_en = 0;
    d.fw->EnableDSHPTransition(true);
    d.in.iHWReg.tdshp_gain_mid = 36;
    DSHWReg const& o = d.frame().iHWReg;
    DSHWReg want = d.in.iHWReg;
    want.tdshp_gain_mid = 18;
    EXPECT_EQ(std::memcmp(&o, &want, sizeof want), 0);
    EXPECT_EQ(d.fw->mLastInput.SrcWidth, 0u);
}

TEST(SharpnessFrame, NullArgumentsAreIgnored) {
    LogCapture log;
    SharpnessHost h = builtin();
    h.fw->onCalculate(nullptr, &h.out);
    h.fw->onCalculate(&h.in, nullptr);
    h.fw->onLoadTable(nullptr);
    h.fw->DSGetScalingRatio(nullptr);
    h.fw->DSCore(nullptr, nullptr);
    h.fw->UltraResolution(&h.in, nullptr);
    h.fw->ISOAdaptive(nullptr, &h.out);
    EXPECT_EQ(log.count_tag("PQ_DS"), 7);
    EXPECT_EQ(h.fw->mLastInput.SrcWidth, 0u);
}

// --- Independent reading of the arithmetic rules ----------------------------

long long ref_clamp(long long v, long long lo, long long hi) { return v >= hi ? hi : (v > lo ? v : lo); }
long long ref_blend(long long hi, long long lo, long long w) {
    if (w == 0) return lo;
    if (w == 255) return hi;
    const long long m = w * hi + (256 - w) * lo;
    return m >= 0 ? m / 256 : -((-m + 255) / 256);
}
long long ref_weight(long long x, long long a, long long b) { return a == b ? 0 : ((x - a) * 256) / (b - a); }
long long ref_iso(long long iso, long long v, const long long t[4], const long long c[3]) {
    const long long p1 = ref_clamp(v + c[0], 0, 255), p2 = ref_clamp(v + c[0] + c[1], 0, 255),
                    p3 = ref_clamp(v + c[0] + c[1] + c[2], 0, 255);
    if (iso <= t[0]) return v;
    if (iso <= t[1]) return ref_blend(p1, v, ref_weight(iso, t[0], t[1]));
    if (iso <= t[2]) return ref_blend(p2, p1, ref_weight(iso, t[1], t[2]));
    if (iso <= t[3]) return ref_blend(p3, p2, ref_weight(iso, t[2], t[3]));
    return p3;
}
long long ref_cor_gain(long long gain, long long soft, long long zero, long long thr, long long cv, long long cg) {
    if (thr <= zero) return 0;
    long long t = (thr - cv) * gain / (thr - zero);
    if (t > 255) t = 255;
    const long long g = cg < 16 ? cg : 16;
    if (g == 0) return soft;
    if (cg >= 16) return t;
    return ((16 - g) * soft + g * t) / 16;
}
long long ref_cor_value(long long zero, long long thr, long long gain, long long soft) {
    if (thr < zero) return zero;
    const long long k = 16 - (gain != 0 ? soft * 16 / gain : 0);
    const long long m = k * (thr - zero) + 8;
    const long long v = zero + (m >= 0 ? m / 16 : -((-m + 15) / 16));
    return v < 0 ? 0 : v;
}

TEST(SharpnessFrame, ArithmeticMatchesPlainRules) {
    std::mt19937 rng(20);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    CPQDSFW fw;
    for (int i = 0; i < 20000; ++i) {
        long long t[4];
        t[0] = pick(0, 1000);
        for (int k = 1; k < 4; ++k) t[k] = t[k - 1] + pick(0, 800);
        const long long c[3] = {pick(-30, 30), pick(-30, 30), pick(-30, 30)};
        const int iso = pick(0, 4000), v = pick(0, 255);
        ASSERT_EQ(fw.IsoAdpGetReg(iso, v, int(t[0]), int(t[1]), int(t[2]), int(t[3]), int(c[0]), int(c[1]),
                                  int(c[2]), 0, 255),
                  ref_iso(iso, v, t, c));
        const int gain = pick(0, 255), soft = pick(0, 255), zero = pick(0, 60), thr = pick(0, 80),
                  cv = pick(0, 255), cg = pick(-4, 20);
        ASSERT_EQ(fw.IsoAdpGetCorGain(gain, soft, zero, thr, cv, cg), ref_cor_gain(gain, soft, zero, thr, cv, cg));
        ASSERT_EQ(fw.IsoAdpGetCorValue(zero, thr, gain, soft), ref_cor_value(zero, thr, gain, soft));
    }
    EXPECT_EQ(fw.AlphaBlend(10, 20, 0, 4), 20);
    EXPECT_EQ(fw.AlphaBlend(10, 20, 4, 4), 10);
    EXPECT_EQ(fw.AlphaBlend(10, 20, 1, 4), 17);
    EXPECT_EQ(fw.AlphaBlend(10, 20, 1, 0), 0);  // a zero divisor yields 0
    EXPECT_EQ(fw.DSSyncCorGain(99, 7, 3), 3);
    EXPECT_EQ(fw.IsoAdpAlphaBlending(100, 0, 255, 8), 100);
}

TEST(SharpnessFrame, WideTuningWordsDoNotOverflow) {
    // Slopes and thresholds at the 32-bit limits: the boosts saturate.
    SharpnessHost h = builtin(true);
    h.fw->pDSRegPlatform->iUpSlope = 0x7FFFFFFF;
    h.fw->pDSRegPlatform->iDownSlope = 0x7FFFFFFF;
    h.in.SrcWidth = 960;
    h.in.SrcHeight = 540;
    EXPECT_EQ(h.frame().iHWReg.tdshp_gain_high, 160u);  // 32 · 5: the boost is 4096
    h.fw->pDSRegPlatform->iUpThreshold = 0x7FFFFFFF;
    EXPECT_EQ(h.frame().iHWReg.tdshp_gain_high, 32u);
    // A host coring value above the new threshold gives soft-coring 0, not a
    // wrapped word.
    SharpnessHost c = builtin(false, 100);
    c.in.iHWReg.tdshp_coring_value = 200;
    c.fw->pDSRegPlatform->iCorGain_clip0 = 16;
    c.in.inISOSpeed = 3200;
    DSHWReg const& o = c.frame().iHWReg;
    EXPECT_EQ(o.tdshp_softcoring_gain, 0u);
    EXPECT_LE(o.tdshp_coring_value, 255u);
    // The same with host words beyond 2^31.
    c.in.iHWReg.tdshp_coring_value = 0x90000000u;
    c.in.iHWReg.tdshp_gain_high = 0x80000001u;
    c.frame();
    for (uint32_t w : {c.out.iHWReg.tdshp_softcoring_gain, c.out.iHWReg.tdshp_coring_value,
                       c.out.iHWReg.tdshp_high_softcoring_gain, c.out.iHWReg.tdshp_high_coring_value,
                       c.out.iHWReg.tdshp_gain_high})
        EXPECT_LE(w, 255u);
}

TEST(SharpnessFrame, ExtremeArgumentsSaturate) {
    // Under the sanitizers these would report any overflow; the results
    // follow the limits.
    CPQDSFW fw;
    constexpr int kMax = INT32_MAX, kMin = INT32_MIN;
    EXPECT_EQ(fw.IsoAdpGetCorValue(0, kMax, 1, kMin), kMax);
    EXPECT_EQ(fw.IsoAdpGetCorValue(0, kMax, 1, kMax), 0);
    EXPECT_EQ(fw.IsoAdpGetCorGain(kMin, 0, kMin, kMax, kMin, 8), kMin / 2);
    EXPECT_EQ(fw.IsoAdpGetCorGain(kMax, 0, 0, kMax, kMin, 8), 127);
    EXPECT_EQ(fw.AlphaBlend(kMax, kMin, kMin, kMax), kMin);
    EXPECT_EQ(fw.IsoAdpAlphaBlending(kMax, kMax, kMin, 31), kMax);
    // A mix that saturates at the 64-bit minimum still shifts toward minus
    // infinity.
    EXPECT_EQ(fw.IsoAdpAlphaBlending(1, kMin, kMin, 31), kMin);
    EXPECT_EQ(fw.IsoAdpAlphaBlending(-1, 0, 1, 8), -1);
    EXPECT_EQ(fw.UltraResGetReg(kMax, 0, kMin, 0, kMax, kMax, kMax, 0, 255), 255);
    EXPECT_EQ(fw.IsoAdpGetReg(kMax, kMax, kMin, kMin, kMin, kMin, kMax, kMax, kMax, 0, 255), 255);
    // A step outside 1..n has no meaning; it only must not overflow.
    (void)fw.ModeInterpolation(0xFFFFFFFFu, 0xFFFFFFFFu, kMin, kMax);
    EXPECT_EQ(fw.ModeInterpolation(0xFFFFFFFFu, 0xFFFFFFFFu, kMax, kMax), 0xFFFFFFFFu);
}

// Random streams: every register the frame computes stays in 0..255, and a
// second object fed the same frames gives the same output bit for bit.
TEST(SharpnessFrame, RandomStreams) {
    std::mt19937 rng(2026);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    static const uint32_t DSHWReg::*const computed[] = {
        &DSHWReg::tdshp_gain_mid, &DSHWReg::tdshp_gain_high, &DSHWReg::tdshp_gain,
        &DSHWReg::tdshp_softcoring_gain, &DSHWReg::tdshp_high_softcoring_gain, &DSHWReg::tdshp_mid_softcoring_gain,
        &DSHWReg::tdshp_coring_value, &DSHWReg::tdshp_high_coring_value, &DSHWReg::tdshp_mid_coring_value,
        &DSHWReg::tdshp_coring_zero, &DSHWReg::tdshp_coring_thr, &DSHWReg::edf_detail_gain,
        &DSHWReg::edf_flat_th, &DSHWReg::edf_detail_rise_th, &DSHWReg::tdshp_clip_thr};
    for (int stream = 0; stream < 40; ++stream) {
        SharpnessHost a = builtin(stream % 4 == 3);
        SharpnessHost b = builtin(stream % 4 == 3);
        for (SharpnessHost* h : {&a, &b}) {
            h->fw->EnableDSHPTransition(true);
            h->fw->SetSmoothToSharpStep(3);
        }
        for (int f = 0; f < 30; ++f) {
            DSInput in = a.in;
            in.SrcWidth = static_cast<uint32_t>(pick(0, 4096));
            in.SrcHeight = static_cast<uint32_t>(pick(0, 2400));
            in.DstWidth = static_cast<uint32_t>(pick(0, 4096));
            in.DstHeight = static_cast<uint32_t>(pick(0, 2400));
            in.VideoImgSwitch = static_cast<uint32_t>(pick(0, 1));
            in.inISOSpeed = static_cast<uint32_t>(pick(0, 6400));
            uint32_t* w = reinterpret_cast<uint32_t*>(&in.iHWReg);
            for (int i = 0; i < 146; ++i) w[i] = static_cast<uint32_t>(pick(0, 255));
            if (f % 7 == 0)
                for (SharpnessHost* h : {&a, &b}) h->fw->EnableDSHPTransition(true);
            a.in = b.in = in;
            DSOutput const& oa = a.frame();
            DSOutput const& ob = b.frame();
            ASSERT_EQ(std::memcmp(&oa, &ob, sizeof oa), 0) << stream << ":" << f;
            for (auto m : computed) ASSERT_LE(oa.iHWReg.*m, 255u) << stream << ":" << f;
        }
    }
}

}  // namespace
