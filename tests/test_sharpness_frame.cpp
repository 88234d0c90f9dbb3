// Sharpness frames in the host's order: gains by scaling ratio and user
// strength, the ultra-resolution boost, ISO-adaptive coring, the early exit,
// and random streams beside an independent reading of the rules.
#include <gtest/gtest.h>

#include <algorithm>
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
    // A coring value is zero + ((k*(thr - zero) + 8) >> 4), with k = 16 - soft*16/gain. In the
    // high band, gain 42 and soft-coring 16 give k = 16 - 6 = 10, and with zero 2 and threshold 4
    // the result is 2 + (28 >> 4) = 3.
    EXPECT_EQ(o.tdshp_coring_value, 3u);
    EXPECT_EQ(o.tdshp_high_coring_value, 3u);
    EXPECT_EQ(o.tdshp_mid_coring_value, 3u);
    EXPECT_EQ(o.tdshp_coring_zero, 2u);
    EXPECT_EQ(o.tdshp_softcoring_gain, 16u);
    // Ratios are fixed point with 1024 for equal sizes, so 2048 is twice as large. An axis that
    // grows leaves its down ratio at 1024, and the other way round.
    EXPECT_EQ(h.fw->iUpScalingRatioHoriz, 2048);
    EXPECT_EQ(h.fw->iDownScalingRatioVert, 1024);
}

TEST(SharpnessFrame, UpscaleAtHighIso) {
    SharpnessHost h = builtin(false, 3200);
    DSHWReg const& o = h.frame().iHWReg;
    EXPECT_EQ(o.tdshp_coring_zero, 20u);
    EXPECT_EQ(o.tdshp_coring_thr, 40u);
    // This 59 is where the factor -13 below comes from: 16 - 59*16/32 = 16 - 29. Soft-coring above
    // the gain makes the factor negative and pulls the coring value below its zero point.
    EXPECT_EQ(o.tdshp_softcoring_gain, 59u);
    // (-13·20 + 8) >> 4 is -16 with the arithmetic shift: 20 - 16.
    EXPECT_EQ(o.tdshp_coring_value, 4u);
    EXPECT_EQ(o.tdshp_high_coring_zero, 11u);
    EXPECT_EQ(o.tdshp_high_coring_thr, 16u);
    EXPECT_EQ(o.tdshp_high_softcoring_gain, 109u);
    // The same rule in the high band: 109*16/42 is 41, so k is -25. (-25*5 + 8) >> 4 is -8 because
    // the shift rounds down, and 11 - 8 leaves 3. Rounding toward zero would give 4.
    EXPECT_EQ(o.tdshp_high_coring_value, 3u);
    EXPECT_EQ(o.edf_flat_th, 40u);  // 16 + 12 + 4 + 8
}

TEST(SharpnessFrame, FilteredIso) {
    SharpnessHost h = builtin(false, 1000);
    // Value 0 turns on the ISO filter, which mixes the new ISO with the one kept from the frame
    // before.
    h.in.VideoImgSwitch = 0;
    // Both shares are equal here and the history starts at 0, so an ISO of 1000 is approached by
    // halves: 500, then 750, then 875. The three frames must run on the same object, which holds
    // the history.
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
    // 9 differs from all three expected results, so a coring value that was merely kept would be
    // noticed.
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
    // The factors 8, 10 and 7 in the sums above are 16 minus 256/gain, for soft-coring 16 and the
    // gains 32, 42 and 26. The last two gains already include the ultra-resolution offsets.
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
        // The boost is slope*(ratio - threshold - 1024)/16. Here that is 16*(4096 - 2048)/16 =
        // 2048, or twice the gain on top of itself: 32 becomes 96, and 100 would become 300 but
        // stops at 255.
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
    // A source is small when its height is below 361 or its width at most 480; one of the two is
    // enough. That is why 481x360 counts as small through its height and 480x720 through its
    // width.
    for (Case c : {Case{480, 360, true}, Case{720, 480, false}, Case{481, 360, true}, Case{480, 720, true}}) {
        SharpnessHost h = builtin();
        // With this slope the normal path raises the gains above the host's 40 and 20. The quarter
        // values 10 and 5 can thus only come from the small-source rule, which discards the boost
        // and also skips the ultra-resolution stage.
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
        // Equal sides give both axes the same ratio, which keeps the result independent of the
        // stage's choice of the smaller one. At 1024 the host's 16, 32 and 64 stay, at 1332 the
        // full offsets of +10, +10 and -3 apply, and the two sizes between expect part of them.
        h.in.SrcWidth = h.in.SrcHeight = 1024;
        h.in.DstWidth = h.in.DstHeight = c.dst;
        DSHWReg const& o = h.frame().iHWReg;
        EXPECT_EQ(o.tdshp_gain_mid, c.mid) << c.dst;
        EXPECT_EQ(o.tdshp_gain_high, c.high) << c.dst;
        EXPECT_EQ(o.edf_detail_gain, c.detail) << c.dst;
    }
}

// Ties a host property to a scope: the destructor passes null for the same key. The key is kept as
// a pointer, so the string must outlive the object, as the literals used here do.
struct Props {
    Props(char const* k, char const* v) : key(k) { vistune_host_set_property(k, v); }
    ~Props() { vistune_host_set_property(key, nullptr); }
    char const* key;
};

TEST(SharpnessFrame, UserStrength) {
    Props strength("persist.vendor.sys.pq.shp.strength", "3");
    Props display("persist.vendor.sys.pq.dispshp.strength", "3");
    // Runs the same frames with and without logging, so that the log level can change the number
    // of messages but not the gains.
    for (bool logging : {false, true}) {
        Props pq("log.tag.LIBPQ_LOG", logging ? "V" : nullptr);
        Props info("log.tag.DISP_DSInfo", logging ? "D" : nullptr);
        LogCapture log;
        SharpnessHost h = builtin(true);
        // A different ISO in each frame keeps the input from matching the last one, so no frame
        // takes the early exit. The gains must stay at 64, since strength level 3 replaces them
        // whatever the ISO.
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
    // Level 2 sets the offsets to 2*20 = 40. They are written to the working tuning set, where the
    // ratio stage then reads them.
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
    // A copy is needed, because the output record is cleared and filled again for the second
    // frame.
    const DSOutput first = h.frame();
    // With the output cleared, the comparison shows that an early exit still delivers the whole
    // earlier result and does not just leave the record alone.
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
    // With the filter on, each frame moves the ISO history, so even an unchanged input must be
    // calculated. The count therefore stays at the one early exit seen above.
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
    // Starts from the host's complete record and changes one word, so the comparison also proves
    // that no other register moved. The transition gives 18, half of the host's 36.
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
    // Each of the seven calls above logs exactly one line, so a call added to this list must raise
    // the count.
    EXPECT_EQ(log.count_tag("PQ_DS"), 7);
    // The call with a good input but no output must not record that input either.
    EXPECT_EQ(h.fw->mLastInput.SrcWidth, 0u);
}

// --- Independent reading of the arithmetic rules ----------------------------

long long ref_clamp(long long v, long long lo, long long hi) { return v >= hi ? hi : (v > lo ? v : lo); }
// Mixes two values in 256ths and rounds down. Weights 0 and 255 return an end value exactly, so
// 255 counts as full. The last line imitates an arithmetic shift for negative sums: -300 gives -2,
// where plain division would give -1.
long long ref_blend(long long hi, long long lo, long long w) {
    if (w == 0) return lo;
    if (w == 255) return hi;
    const long long m = w * hi + (256 - w) * lo;
    return m >= 0 ? m / 256 : -((-m + 255) / 256);
}
// Position of x between two thresholds in 256ths: 300 between 200 and 600 gives 64. Equal
// thresholds give 0 and avoid the division.
long long ref_weight(long long x, long long a, long long b) { return a == b ? 0 : ((x - a) * 256) / (b - a); }
// The offsets add up from one threshold to the next, and each sum is clamped from the starting
// value. With 16 and offsets 12, 4 and 8 the levels are 28, 32 and 40, and an ISO between two
// thresholds blends the neighbouring levels. An ISO exactly on the first threshold still returns
// the value unchanged, even one outside 0 to 255.
long long ref_iso(long long iso, long long v, const long long t[4], const long long c[3]) {
    const long long p1 = ref_clamp(v + c[0], 0, 255), p2 = ref_clamp(v + c[0] + c[1], 0, 255),
                    p3 = ref_clamp(v + c[0] + c[1] + c[2], 0, 255);
    if (iso <= t[0]) return v;
    if (iso <= t[1]) return ref_blend(p1, v, ref_weight(iso, t[0], t[1]));
    if (iso <= t[2]) return ref_blend(p2, p1, ref_weight(iso, t[1], t[2]));
    if (iso <= t[3]) return ref_blend(p3, p2, ref_weight(iso, t[2], t[3]));
    return p3;
}
// Finds the slope through the coring value: zero 20, threshold 40, coring value 3 and gain 32 give
// 37*32/20 = 59. cg is the share of this result in 16ths, capped at 16, with 0 keeping the old
// soft-coring. The result is capped at 255 but can be negative when the coring value lies above
// the threshold, so callers clamp it before storing.
long long ref_cor_gain(long long gain, long long soft, long long zero, long long thr, long long cv, long long cg) {
    if (thr <= zero) return 0;
    long long t = (thr - cv) * gain / (thr - zero);
    if (t > 255) t = 255;
    const long long g = cg < 16 ? cg : 16;
    if (g == 0) return soft;
    if (cg >= 16) return t;
    return ((16 - g) * soft + g * t) / 16;
}
// Inverse step of the one above: it turns a soft-coring gain into a coring value. A gain of 0
// counts as a quotient of 0 to avoid the division, 8 is added for rounding, and negative sums
// round down as a shift would. The result never falls below 0 unless zero itself does.
long long ref_cor_value(long long zero, long long thr, long long gain, long long soft) {
    if (thr < zero) return zero;
    const long long k = 16 - (gain != 0 ? soft * 16 / gain : 0);
    const long long m = k * (thr - zero) + 8;
    const long long v = zero + (m >= 0 ? m / 16 : -((-m + 15) / 16));
    return v < 0 ? 0 : v;
}

TEST(SharpnessFrame, ArithmeticMatchesPlainRules) {
    std::mt19937 rng(20);
    // Both ends are included, and hi must not be below lo. The seed is fixed, so a failing round
    // comes back on the next run.
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    CPQDSFW fw;
    for (int i = 0; i < 20000; ++i) {
        long long t[4];
        t[0] = pick(0, 1000);
        // Thresholds never fall here, but steps of 0 are possible, which covers ranges of no
        // width.
        for (int k = 1; k < 4; ++k) t[k] = t[k - 1] + pick(0, 800);
        const long long c[3] = {pick(-30, 30), pick(-30, 30), pick(-30, 30)};
        const int iso = pick(0, 4000), v = pick(0, 255);
        ASSERT_EQ(fw.IsoAdpGetReg(iso, v, int(t[0]), int(t[1]), int(t[2]), int(t[3]), int(c[0]), int(c[1]),
                                  int(c[2]), 0, 255),
                  ref_iso(iso, v, t, c));
        // The ranges are chosen to reach the special branches: a gain of 0, a threshold at or
        // below zero, and weights under 0 and over 16.
        const int gain = pick(0, 255), soft = pick(0, 255), zero = pick(0, 60), thr = pick(0, 80),
                  cv = pick(0, 255), cg = pick(-4, 20);
        ASSERT_EQ(fw.IsoAdpGetCorGain(gain, soft, zero, thr, cv, cg), ref_cor_gain(gain, soft, zero, thr, cv, cg));
        ASSERT_EQ(fw.IsoAdpGetCorValue(zero, thr, gain, soft), ref_cor_value(zero, thr, gain, soft));
    }
    EXPECT_EQ(fw.AlphaBlend(10, 20, 0, 4), 20);
    EXPECT_EQ(fw.AlphaBlend(10, 20, 4, 4), 10);
    // The third argument over the fourth is the share of the first value: (10*1 + 20*3)/4 = 17.5,
    // cut to 17.
    EXPECT_EQ(fw.AlphaBlend(10, 20, 1, 4), 17);
    EXPECT_EQ(fw.AlphaBlend(10, 20, 1, 0), 0);  // a zero divisor yields 0
    EXPECT_EQ(fw.DSSyncCorGain(99, 7, 3), 3);
    // 255 counts as full weight. Computed plainly, 100*255/256 would give 99.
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
    // Adding 1024 to this threshold does not fit in 32 bits. A wrapped sum would turn the boost
    // on, whereas the expected gain is the host's unchanged 32.
    h.fw->pDSRegPlatform->iUpThreshold = 0x7FFFFFFF;
    EXPECT_EQ(h.frame().iHWReg.tdshp_gain_high, 32u);
    // A host coring value above the new threshold gives soft-coring 0, not a
    // wrapped word.
    SharpnessHost c = builtin(false, 100);
    // At ISO 3200 the threshold is 40 and zero is 20, so a coring value of 200 gives (40 -
    // 200)*32/20 = -256, which must be stored as 0. The clip of 16 below adds a full share, so the
    // old soft-coring does not hide the result.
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
    // With gain 1 the quotient soft*16/gain is enormous. A negative soft-coring pushes the value
    // up to the 32-bit maximum, and in the next line a positive one pushes it down to the floor of
    // 0.
    EXPECT_EQ(fw.IsoAdpGetCorValue(0, kMax, 1, kMin), kMax);
    EXPECT_EQ(fw.IsoAdpGetCorValue(0, kMax, 1, kMax), 0);
    // The coring value equals the zero point, so the slope is the gain itself, and the share 8/16
    // halves it. In the next line the slope is capped at 255 first, and half of that is 127.
    EXPECT_EQ(fw.IsoAdpGetCorGain(kMin, 0, kMin, kMax, kMin, 8), kMin / 2);
    EXPECT_EQ(fw.IsoAdpGetCorGain(kMax, 0, 0, kMax, kMin, 8), 127);
    EXPECT_EQ(fw.AlphaBlend(kMax, kMin, kMin, kMax), kMin);
    EXPECT_EQ(fw.IsoAdpAlphaBlending(kMax, kMax, kMin, 31), kMax);
    // A mix that saturates at the 64-bit minimum still shifts toward minus
    // infinity.
    EXPECT_EQ(fw.IsoAdpAlphaBlending(1, kMin, kMin, 31), kMin);
    // -1/256 rounds down to -1. Division that cuts toward zero would return 0.
    EXPECT_EQ(fw.IsoAdpAlphaBlending(-1, 0, 1, 8), -1);
    EXPECT_EQ(fw.UltraResGetReg(kMax, 0, kMin, 0, kMax, kMax, kMax, 0, 255), 255);
    EXPECT_EQ(fw.IsoAdpGetReg(kMax, kMax, kMin, kMin, kMin, kMin, kMax, kMax, kMax, 0, 255), 255);
    // A step outside 1..n has no meaning; it only must not overflow.
    (void)fw.ModeInterpolation(0xFFFFFFFFu, 0xFFFFFFFFu, kMin, kMax);
    EXPECT_EQ(fw.ModeInterpolation(0xFFFFFFFFu, 0xFFFFFFFFu, kMax, kMax), 0xFFFFFFFFu);
}

// --- The whole frame read independently, beside the library ------------------

long long ref_ratio(long long r, long long v, long long t0, long long t1, long long t2, long long c0, long long c1) {
    // Same scheme as ref_iso, with three thresholds and two offsets that add up.
    const long long p1 = ref_clamp(v + c0, 0, 255), p2 = ref_clamp(v + c0 + c1, 0, 255);
    if (r <= t0) return v;
    if (r <= t1) return ref_blend(p1, v, ref_weight(r, t0, t1));
    if (r <= t2) return ref_blend(p2, p1, ref_weight(r, t1, t2));
    return p2;
}
// The threshold counts from 1024, the ratio of equal sizes, and the slope is in 16ths. The result
// is in 1024ths of the gain: the lower limit -1024 cancels the gain completely, and the upper
// limit 4096 makes it five times as large.
long long ref_boost(long long ratio, long long thr, long long slope) {
    const long long d = ratio - (thr + 1024);
    return d <= 0 ? 0 : ref_clamp(slope * d / 16, -1024, 4096);
}
// The shift is done in 32 bits, so the numerator must stay below 2^22. A zero denominator gives
// the ratio 0.
long long ref_len_ratio(uint32_t num, uint32_t den) { return den == 0 ? 0 : static_cast<int>((num << 10) / den); }

// One frame with the transition idle: the stages on the host's registers.
// `t` is the frame's tuning set (the strength may rewrite four clips).
DSHWReg ref_frame(DSInput const& in, DSReg& t, long long& prevIso, int strength, int urStrength) {
    // Works on a copy of the host's registers, so a word that no stage touches passes through
    // unchanged.
    DSHWReg o = in.iHWReg;
    if (t.DS_en == 0) return o;
    long long upH = 1024, downH = 1024, upV = 1024, downV = 1024;
    // Equal sizes take this branch and give 1024 as well. Exactly one of the two ratios is
    // computed per axis.
    if (in.SrcWidth >= in.DstWidth) downH = ref_len_ratio(in.SrcWidth, in.DstWidth);
    else upH = ref_len_ratio(in.DstWidth, in.SrcWidth);
    if (in.SrcHeight >= in.DstHeight) downV = ref_len_ratio(in.SrcHeight, in.DstHeight);
    else upV = ref_len_ratio(in.DstHeight, in.SrcHeight);

    // Gains by ratio, small source, user strength.
    const long long bu = ref_boost(std::max(upH, upV), t.iUpThreshold, t.iUpSlope);
    // The larger ratio of the two axes decides. The high band follows the upscaling boost alone,
    // while the mid band also adds the downscaling one.
    const long long bt = bu + ref_boost(std::max(downH, downV), t.iDownThreshold, t.iDownSlope);
    long long high = ref_clamp(o.tdshp_gain_high + o.tdshp_gain_high * bu / 1024, 0, 255);
    long long mid = ref_clamp(o.tdshp_gain_mid + o.tdshp_gain_mid * bt / 1024, 0, 255);
    // The cap uses the gains before the small-source and strength rules replace them. Moving it
    // below those rules would change the soft-coring for small sources.
    long long highSoft = std::min<long long>(o.tdshp_high_softcoring_gain, high);
    long long midSoft = std::min<long long>(o.tdshp_mid_softcoring_gain, mid);
    // Goes back to the host's own gains and drops the boosts. The strength check comes afterwards,
    // so a user level from 1 to 5 wins over this rule.
    if (in.SrcHeight < 361 || in.SrcWidth <= 480) {
        high = in.iHWReg.tdshp_gain_high >> 2;
        mid = in.iHWReg.tdshp_gain_mid >> 2;
    }
    static const long long kStrengths[5] = {8, 32, 64, 96, 128};
    if (strength >= 1 && strength <= 5) high = mid = kStrengths[strength - 1];

    // Ultra-resolution.
    if (t.iUltraRes_en != 0 && in.SrcHeight >= 361 && in.SrcWidth >= 481) {
        // Here the smaller ratio counts, so both axes must grow before the stage changes anything.
        const long long r = std::min(upH, upV);
        // Writes to the caller's tuning set on purpose: the stream test compares that set with the
        // library's own after each frame.
        if (urStrength == 1 || urStrength == 2)
            t.iUltraRes_gain_mid_clip0 = t.iUltraRes_gain_mid_clip1 = t.iUltraRes_gain_high_clip0 =
                t.iUltraRes_gain_high_clip1 = urStrength * 20;
        auto ur = [&](long long v, int c0, int c1) {
            return ref_ratio(r, v, t.iUltraRes_ratio_thr0, t.iUltraRes_ratio_thr1, t.iUltraRes_ratio_thr2, c0, c1);
        };
        mid = ur(mid, t.iUltraRes_gain_mid_clip0, t.iUltraRes_gain_mid_clip1);
        high = ur(high, t.iUltraRes_gain_high_clip0, t.iUltraRes_gain_high_clip1);
        o.edf_edge_gain = ur(o.edf_edge_gain, t.iUltraRes_edf_edge_gain_clip0, t.iUltraRes_edf_edge_gain_clip1);
        o.edf_detail_gain = ur(o.edf_detail_gain, t.iUltraRes_edf_detail_gain_clip0, t.iUltraRes_edf_detail_gain_clip1);
        o.edf_flat_gain = ur(o.edf_flat_gain, t.iUltraRes_edf_flat_gain_clip0, t.iUltraRes_edf_flat_gain_clip1);
        o.tdshp_clip_thr = ur(o.tdshp_clip_thr, t.iUltraRes_clip_thr_clip0, t.iUltraRes_clip_thr_clip1);
        o.tdshp_clip_ratio = ur(o.tdshp_clip_ratio, t.iUltraRes_clip_ratio_clip0, t.iUltraRes_clip_ratio_clip1);
        // The offsets can be negative and lower a gain, so soft-coring has to be capped a second
        // time.
        highSoft = std::min(highSoft, high);
        midSoft = std::min(midSoft, mid);
    }
    o.tdshp_gain_high = static_cast<uint32_t>(high);
    o.tdshp_gain_mid = static_cast<uint32_t>(mid);
    o.tdshp_high_softcoring_gain = static_cast<uint32_t>(highSoft);
    o.tdshp_mid_softcoring_gain = static_cast<uint32_t>(midSoft);

    // ISO-adaptive coring.
    if (t.iISO_en == 0) return o;
    // Alpha is the share of the old ISO in 256ths. The line after it stores the result in either
    // mode, so an unfiltered frame also becomes the history for a later filtered one. Frames that
    // return earlier leave the history alone.
    const long long iso = in.VideoImgSwitch != 0 ? in.inISOSpeed
                                                 : (t.iISO_IIR_alpha * prevIso + in.inISOSpeed * (256 - t.iISO_IIR_alpha)) / 256;
    prevIso = iso;
    const long long th[4] = {t.iISO_thr0, t.iISO_thr1, t.iISO_thr2, t.iISO_thr3};
    // Takes the offsets from last to first, in the order clip2, clip1, clip0, and turns them round
    // for ref_iso. Passing them the other way would apply the largest ISO step first.
    auto adapt = [&](long long v, int c2, int c1, int c0) {
        const long long c[3] = {c0, c1, c2};
        return ref_iso(iso, v, th, c);
    };
    const long long zero = adapt(o.tdshp_coring_zero, t.iCorZero_clip2, t.iCorZero_clip1, t.iCorZero_clip0);
    const long long thr = adapt(o.tdshp_coring_thr, t.iCorThr_clip2, t.iCorThr_clip1, t.iCorThr_clip0);
    const long long gain = adapt(o.tdshp_gain, t.iGain_clip2, t.iGain_clip1, t.iGain_clip0);
    const long long hZero = adapt(o.tdshp_high_coring_zero, t.iHighCorZero_clip2, t.iHighCorZero_clip1, t.iHighCorZero_clip0);
    const long long hThr = adapt(o.tdshp_high_coring_thr, t.iHighCorThr_clip2, t.iHighCorThr_clip1, t.iHighCorThr_clip0);
    const long long mZero = adapt(o.tdshp_mid_coring_zero, t.iMidCorZero_clip2, t.iMidCorZero_clip1, t.iMidCorZero_clip0);
    const long long mThr = adapt(o.tdshp_mid_coring_thr, t.iMidCorThr_clip2, t.iMidCorThr_clip1, t.iMidCorThr_clip0);
    // The three shares start from 0 and not from a register, so they depend on the ISO and the
    // tuning set alone.
    const long long cg = adapt(0, t.iCorGain_clip2, t.iCorGain_clip1, t.iCorGain_clip0);
    const long long hCg = adapt(0, t.iHighCorGain_clip2, t.iHighCorGain_clip1, t.iHighCorGain_clip0);
    const long long mCg = adapt(0, t.iMidCorGain_clip2, t.iMidCorGain_clip1, t.iMidCorGain_clip0);
    o.edf_flat_th = adapt(o.edf_flat_th, t.i_edf_flat_th_clip2, t.i_edf_flat_th_clip1, t.i_edf_flat_th_clip0);
    o.edf_detail_rise_th = adapt(o.edf_detail_rise_th, t.i_edf_detail_rise_th_clip2, t.i_edf_detail_rise_th_clip1,
                                 t.i_edf_detail_rise_th_clip0);
    // Must run before the coring values are replaced below, because the slope is derived from the
    // host's coring value. The new coring value is then computed from the new soft-coring.
    const long long soft = ref_cor_gain(gain, o.tdshp_softcoring_gain, zero, thr, o.tdshp_coring_value, cg);
    const long long hSoft = ref_cor_gain(high, highSoft, hZero, hThr, o.tdshp_high_coring_value, hCg);
    const long long mSoft = ref_cor_gain(mid, midSoft, mZero, mThr, o.tdshp_mid_coring_value, mCg);
    auto reg = [](long long v) { return static_cast<uint32_t>(ref_clamp(v, 0, 255)); };
    // The unclamped soft-coring goes into the calculation, and the limit 0 to 255 applies only
    // when a result is stored. Clamping earlier would change the coring value whenever soft-coring
    // is negative.
    o.tdshp_coring_value = reg(ref_cor_value(zero, thr, gain, soft));
    o.tdshp_high_coring_value = reg(ref_cor_value(hZero, hThr, high, hSoft));
    o.tdshp_mid_coring_value = reg(ref_cor_value(mZero, mThr, mid, mSoft));
    o.tdshp_softcoring_gain = reg(soft);
    o.tdshp_high_softcoring_gain = reg(hSoft);
    o.tdshp_mid_softcoring_gain = reg(mSoft);
    o.tdshp_coring_zero = zero;
    o.tdshp_coring_thr = thr;
    o.tdshp_gain = gain;
    o.tdshp_high_coring_zero = hZero;
    o.tdshp_high_coring_thr = hThr;
    o.tdshp_mid_coring_zero = mZero;
    o.tdshp_mid_coring_thr = mThr;
    return o;
}

// A random frame: sizes, ISO mode and value, and host registers in 0..255.
template <typename Pick>
void random_frame(DSInput& in, Pick& pick, int maxIso) {
    // Sizes include 0, which reaches the zero denominators and the small-source rule.
    in.SrcWidth = static_cast<uint32_t>(pick(0, 4096));
    in.SrcHeight = static_cast<uint32_t>(pick(0, 2400));
    in.DstWidth = static_cast<uint32_t>(pick(0, 4096));
    in.DstHeight = static_cast<uint32_t>(pick(0, 2400));
    in.VideoImgSwitch = static_cast<uint32_t>(pick(0, 1));
    in.inISOSpeed = static_cast<uint32_t>(pick(0, maxIso));
    // Fills the register block as 146 plain words, so the count has to follow the record if
    // registers are added.
    uint32_t* r = reinterpret_cast<uint32_t*>(&in.iHWReg);
    for (int i = 0; i < 146; ++i) r[i] = static_cast<uint32_t>(pick(0, 255));
}

TEST(SharpnessFrame, StreamsMatchAnIndependentReading) {
    std::mt19937 rng(6102);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    for (int stream = 0; stream < 300; ++stream) {
        CPQDSFW fw(stream % 5 == 4);
        DSReg tuning = *fw.pDSReg;
        int32_t* w = reinterpret_cast<int32_t*>(&tuning);
        // Addresses the offsets by word position in the tuning set. A field inserted ahead of them
        // would shift both ranges.
        for (int i = 11; i <= 46; ++i) w[i] = pick(-40, 40);  // the ISO offsets
        for (int i = 51; i <= 64; ++i) w[i] = pick(-40, 40);  // the ultra-resolution offsets
        tuning.DS_en = pick(0, 9) != 0;
        tuning.iUpSlope = pick(-64, 64);
        tuning.iDownSlope = pick(-64, 64);
        tuning.iUpThreshold = pick(-512, 2048);
        tuning.iDownThreshold = pick(-512, 2048);
        tuning.iISO_en = pick(0, 5) != 0;
        tuning.iUltraRes_en = pick(0, 5) != 0;
        // These thresholds are not sorted, unlike those in the arithmetic test. The library must
        // then pick the same range as the reading above, which takes the first threshold that is
        // not exceeded.
        for (int32_t* th : {&tuning.iISO_thr0, &tuning.iISO_thr1, &tuning.iISO_thr2, &tuning.iISO_thr3}) *th = pick(0, 3000);
        tuning.iISO_IIR_alpha = pick(0, 256);
        for (int32_t* th : {&tuning.iUltraRes_ratio_thr0, &tuning.iUltraRes_ratio_thr1, &tuning.iUltraRes_ratio_thr2})
            *th = pick(900, 2200);
        *fw.pDSRegPlatform = tuning;
        // Includes 0 and 6, which are no levels and must leave the gains as they are. The next
        // line does the same with 0 and 3.
        fw.mShpStrength = pick(0, 6);
        fw.mURStrength = pick(0, 3);
        // Lives as long as the stream, because the object also carries its ISO history from frame
        // to frame.
        long long prevIso = 0;
        for (int f = 0; f < 8; ++f) {
            DSInput in{};
            random_frame(in, pick, 4000);
            DSOutput out{};
            // Loading comes first, so that the frame works on the tuning set stored in
            // pDSRegPlatform and not on offsets rewritten in the frame before.
            fw.onLoadTable(&in);
            fw.onCalculate(&in, &out);
            // A fresh copy for each frame, since ref_frame may overwrite four of its offsets.
            DSReg t = tuning;
            const DSHWReg want = ref_frame(in, t, prevIso, fw.mShpStrength, fw.mURStrength);
            for (int i = 0; i < 146; ++i)
                ASSERT_EQ(reinterpret_cast<uint32_t const*>(&out.iHWReg)[i], reinterpret_cast<uint32_t const*>(&want)[i])
                    << DSOutput_cmparam[i] << " stream " << stream << " frame " << f;
            // Checks the side effect too: the rewritten offsets must match, and nothing else in
            // the working set may have moved.
            ASSERT_EQ(std::memcmp(fw.pDSReg, &t, sizeof t), 0) << stream << ":" << f;
        }
    }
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
            // Starts from the host's input, so fields that random_frame does not set keep their
            // values.
            DSInput in = a.in;
            random_frame(in, pick, 6400);
            // Restarts the transition every seventh frame, on both objects alike, so that it also
            // begins in the middle of a stream.
            if (f % 7 == 0)
                for (SharpnessHost* h : {&a, &b}) h->fw->EnableDSHPTransition(true);
            a.in = b.in = in;
            DSOutput const& oa = a.frame();
            DSOutput const& ob = b.frame();
            // Two objects with the same history must agree in every byte, which would fail if a
            // result depended on leftover memory or on state shared between them.
            ASSERT_EQ(std::memcmp(&oa, &ob, sizeof oa), 0) << stream << ":" << f;
            // The registers are unsigned, so a negative result would appear as a huge number. The
            // one upper limit therefore covers both ends.
            for (auto m : computed) ASSERT_LE(oa.iHWReg.*m, 255u) << stream << ":" << f;
        }
    }
}

}  // namespace
