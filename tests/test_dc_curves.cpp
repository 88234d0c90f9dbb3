// Dynamic contrast curve stages: the equalisation curve, the post-processing
// blends and the user curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "dc_support.h"
#include "vistune/dc.h"

namespace {

using vt_test::Curve16;
using vt_test::identity16;

// Runs the whole equalisation stage for a histogram and returns the 17-point curve. The default of
// 1 selects full range and 0 limited range. The object keeps what the stage computed, so a test
// can look at fields such as bBSOffset afterwards. The result starts zeroed, so a point that is
// not written reads as 0.
Curve16 equalize(CPQDCFW& fw, const Curve16& h, unsigned lmtFull = 1) {
    Curve16 c{};
    fw.LocalHistEqualized(h.data(), lmtFull, c.data());
    return c;
}

TEST(DcEqualize, DynamicOffsetsFollowTheIndices) {
    CPQDCFW fw;
    struct Case {
        uint8_t index;
        uint8_t bs, ws;
    };
    // Black: 52 up to 96, 16 from 128; white: 32 up to 10, 0 from 25.
    const Case cases[] = {{0, 52, 32}, {10, 52, 32}, {17, 52, 17}, {25, 52, 0}, {96, 52, 0},
                          {112, 34, 0}, {128, 16, 0}, {255, 16, 0}};
    for (const Case& c : cases) {
        fw.bBlackIndex = fw.bWhiteIndex = c.index;
        fw.vDrvDynamicBSOffset();
        fw.vDrvDynamicWSOffset();
        EXPECT_EQ(fw.bBSOffset, c.bs) << int(c.index);
        EXPECT_EQ(fw.bWSOffset, c.ws) << int(c.index);
    }
    // Equal thresholds never divide.
    fw.pADLReg->bBSOffsetThL = fw.pADLReg->bBSOffsetThH = 100;
    // An index equal to both thresholds counts as being on the low side, so the offset keeps its
    // full value of 52.
    fw.bBlackIndex = 100;
    fw.vDrvDynamicBSOffset();
    EXPECT_EQ(fw.bBSOffset, 52);
}

TEST(DcEqualize, KernelIsBuiltOncePerWeightChange) {
    CPQDCFW fw;
    unsigned k[9] = {0};
    fw.pADLReg->bADLWeight1 = 1;  // force a rebuild whatever ran before
    fw.LowPassFilter(k);
    fw.pADLReg->bADLWeight1 = 6;
    fw.LowPassFilter(k);
    // The flag tells whether the last call rebuilt the kernel: 1 after the weight changed from 1
    // to 6, and 0 for the repeated call below with the same weights.
    EXPECT_EQ(fw.bParamChange, 1);
    const unsigned want[9] = {5, 5, 9, 12, 12, 9, 5, 5, 0};
    for (int t = 0; t < 9; ++t) EXPECT_EQ(k[t], want[t]) << t;
    fw.LowPassFilter(k);
    EXPECT_EQ(fw.bParamChange, 0);

    // Flat histogram of 30: the kernel sum 62 gives the normaliser 1057.
    Curve16 h;
    h.fill(30);
    uint16_t fir[16];
    // Set by hand because the repeated LowPassFilter call left the flag at 0; HistFIR then runs in
    // the state that follows a rebuild.
    fw.bParamChange = 1;
    fw.HistFIR(h.data(), fir, k);
    // The normaliser is 65536 / 62 rounded down. 1057 * 30 * 62 + 32768 is 1998788, and shifting
    // by 16 gives 30, so a flat histogram passes through unchanged, including at the edge
    // segments.
    for (int n = 0; n < 16; ++n) EXPECT_EQ(fir[n], (1057u * 30 * 62 + 32768) >> 16);
    // Without weights 2 and 3 the segments are the bins.
    fw.pADLReg->bADLWeight2 = fw.pADLReg->bADLWeight3 = 0;
    h[3] = 99;
    fw.HistFIR(h.data(), fir, k);
    EXPECT_EQ(fir[3], 99);
}

TEST(DcEqualize, SceneIndices) {
    CPQDCFW fw;
    struct Case {
        const char* name;
        Curve16 h;
        uint16_t dark, binomial;
    };
    // All histograms hold 512 counts. M is their mean position on a scale of 32 per bin. The two
    // peaks and the single middle bin both have M = 256, so it is the spread D that must tell them
    // apart: just the two peaks give a binomial index of 256.
    Curve16 dark{}, bright{}, peaks{}, mid{};
    dark[0] = 512;
    bright[16] = 512;
    peaks[0] = peaks[16] = 256;
    mid[8] = 512;  // M = 256, D = 0
    const Case cases[] = {{"dark", dark, 256, 0}, {"bright", bright, 0, 0}, {"two peaks", peaks, 0, 256},
                          {"mid", mid, 0, 0}};
    for (const Case& c : cases) {
        fw.ComputeSceneIdx(c.h.data());
        EXPECT_EQ(fw.DarkSceneIdx, c.dark) << c.name;
        EXPECT_EQ(fw.BinomialIdx, c.binomial) << c.name;
    }
    // Slightly dark: M = 54 (all in bin 2 is 64; use bins 1 and 2), D small.
    Curve16 dim{};
    dim[1] = 160;
    dim[2] = 352;  // M = (32*160 + 64*352 + 256) >> 9 = 54
    fw.ComputeSceneIdx(dim.data());
    EXPECT_EQ(fw.DarkSceneIdx, 256 - (54 - 50) * 8);
    // Negative slopes from a customer library keep both indices in range.
    fw.pADLReg->DarkSceneSlope = static_cast<uint32_t>(-8);
    fw.pADLReg->BinomialSlope = static_cast<uint32_t>(-8);
    fw.ComputeSceneIdx(bright.data());
    EXPECT_EQ(fw.DarkSceneIdx, 256);
    fw.ComputeSceneIdx(peaks.data());
    EXPECT_EQ(fw.BinomialIdx, 0);
    // The product is 462 * 0x7FFFFFFF. Cut to 32 bits it would become -462 and push the index to
    // 256, so the expected 0 shows that the product is formed in a wider type.
    fw.pADLReg->DarkSceneSlope = 0x7FFFFFFF;  // huge product: no overflow
    fw.ComputeSceneIdx(bright.data());
    EXPECT_EQ(fw.DarkSceneIdx, 0);
}

TEST(DcEqualize, SceneGainsMoveToTheDarkGains) {
    CPQDCFW fw;
    fw.DarkSceneIdx = 256;
    fw.BinomialIdx = 0;
    // The eight gains are passed by pointer and changed in place. An index of 256 replaces a gain
    // by its dark value, such as 300 by 96. The dark index lowers the black ratio but leaves the
    // white ratio at 128.
    unsigned bsDC = 64, bsAC = 300, wsDC = 64, wsAC = 64, midDC = 64, midAC = 128, bsR = 128, wsR = 128;
    fw.SceneSettings(&bsDC, &bsAC, &wsDC, &wsAC, &midDC, &midAC, &bsR, &wsR);
    EXPECT_EQ(bsDC, 64u);
    EXPECT_EQ(bsAC, 96u);
    EXPECT_EQ(midAC, 96u);
    EXPECT_EQ(bsR, 0u);
    EXPECT_EQ(wsR, 128u);
    fw.DarkSceneIdx = 0;
    fw.BinomialIdx = 128;
    bsDC = 400;
    bsR = wsR = 128;
    // A binomial index of 128 is half weight. It moves both ratios from 128 to 64, unlike the dark
    // index above. The black DC gain of 400 is first cut to 255, and half way from there to 64
    // rounds to 160.
    fw.SceneSettings(&bsDC, &bsAC, &wsDC, &wsAC, &midDC, &midAC, &bsR, &wsR);
    EXPECT_EQ(bsDC, 160u);  // limited to 255 after the first blend, then half way to 64
    EXPECT_EQ(bsR, 64u);
    EXPECT_EQ(wsR, 64u);
}

TEST(DcEqualize, LimitedRangeStepsKeepTheirTotal) {
    CPQDCFW fw;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(0, 90);
    for (int n = 0; n < 200; ++n) {
        uint16_t s[16], orig[16];
        for (auto& v : s) v = static_cast<uint16_t>(step(rng));
        std::copy(s, s + 16, orig);
        // The full-range call must leave the steps alone, so the limited-range call that follows
        // still starts from the original values.
        fw.StepFull2Lmt(1, s);
        EXPECT_TRUE(std::equal(s, s + 16, orig));
        fw.StepFull2Lmt(0, s);
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(s[15], 0);
        // The total must match exactly, not just within rounding, although the first and last
        // segments are emptied.
        EXPECT_EQ(std::accumulate(s, s + 16, 0), std::accumulate(orig, orig + 16, 0));
    }
    // Uniform full-range steps of 32 become limited steps of about 37.
    uint16_t s[16];
    std::fill(s, s + 16, 32);
    fw.StepFull2Lmt(0, s);
    // Segment 14 is left out because it lies partly above the limited range. Thirteen steps of
    // about 37 use about 481 of the total of 512, which leaves it roughly 31.
    for (int k = 1; k < 14; ++k) EXPECT_NEAR(s[k], 32.0 * 255 / 219, 1.0) << k;
}

// One row of the contour table. The confidence is applied to all 16 segments: 0 leaves the result
// to the redistribution, 32 replaces it by the identity step of 32. The upper value bounds a
// single step.
struct ContourCase {
    const char* name;
    unsigned lmtFull;
    uint16_t conf;
    uint32_t upper;
    uint16_t steps[16];
    uint16_t want[16];
};

TEST(DcEqualize, ContourStepProcessing) {
    // In the capped case 512 - 64 = 448 is left over and shared by the other 15 segments, 29.9
    // each, rounded to 30. The result then adds up to 514, so the total is not kept exactly. An
    // input total of zero has to give the identity step, since there is nothing to scale.
    const ContourCase cases[] = {
        {"confidence 32 gives the identity step", 1, 32, 64,
         {90, 0, 5, 40, 17, 3, 60, 2, 8, 30, 30, 1, 0, 70, 12, 33},
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}},
        {"limited range, confidence 32", 0, 32, 64,
         {90, 0, 5, 40, 17, 3, 60, 2, 8, 30, 30, 1, 0, 70, 12, 33},
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}},
        {"a single step of 512 is capped at 64", 1, 0, 64,
         {0, 0, 0, 0, 0, 512, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {30, 30, 30, 30, 30, 64, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}},
        {"a bound below the kept part ends", 1, 20, 16,
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32},
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}},
        {"zero total gives the identity step", 1, 0, 64, {0},
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}},
    };
    for (const ContourCase& c : cases) {
        // A new object per case keeps the confidences and the bound of one row out of the next.
        CPQDCFW fw;
        std::fill(fw.wContourConf, fw.wContourConf + 16, c.conf);
        fw.pADLReg->bCStepUpperBnd = c.upper;
        uint16_t s[16];
        std::copy(c.steps, c.steps + 16, s);
        fw.vContourStepProc(c.lmtFull, s);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], c.want[i]) << c.name << " segment " << i;
    }
    // Without contour protection the steps are only rescaled to 512, or in
    // limited range to 448 over segments 1..14 plus 32 at each end.
    CPQDCFW fw;
    fw.pADLReg->bContourHistEn = 0;
    uint16_t s[16] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 0};
    fw.vContourStepProc(0, s);
    EXPECT_EQ(s[0], 32);
    EXPECT_EQ(s[15], 32);
    // The inner steps add up to 1050, and half of that is added for rounding: (4480 + 525) / 1050
    // gives 4 in whole numbers.
    EXPECT_EQ(s[1], (10 * 448 + 525) / 1050);
    // Each of the 14 inner steps may be off by half a unit through rounding, hence the tolerance
    // of 7.
    EXPECT_NEAR(std::accumulate(s, s + 16, 0), 512, 7);
}

// Stretch regions off, no mid AC gain, no scene or contour work: every
// segment gets the same step and the curve is the identity.
TEST(DcEqualize, FlatStepsGiveTheIdentityForAnyHistogram) {
    CPQDCFW fw;
    ADLReg& r = *fw.pADLReg;
    r.bBSOnOff = r.bWSOnOff = 0;
    r.bMIDACGain = 0;
    r.SceneProcEn = 0;
    r.bContourHistEn = 0;
    std::mt19937 rng(11);
    for (int n = 0; n < 100; ++n) {
        const Curve16 h = vt_test::random_hist(rng);
        // Sixteen equal steps scale to 32 each whatever their common size, so the histogram has no
        // influence.
        EXPECT_EQ(equalize(fw, h), identity16());
    }
}

TEST(DcEqualize, StrongBlackOffsetEatsWholeSegments) {
    CPQDCFW fw;
    ADLReg& r = *fw.pADLReg;
    r.bStrongBSOffset = 1;
    r.bBSLevel = 2;
    r.SceneProcEn = 0;
    r.bContourHistEn = 0;
    r.bBSRatio = 0;  // steps are the raw t values
    r.bBSACGain = 0;
    r.bMIDACGain = 0;
    fw.bBlackIndex = 0;  // offset 52: 32 eaten by segment 0, 20 left
    Curve16 h;
    h.fill(30);
    const Curve16 c = equalize(fw, h);
    EXPECT_EQ(fw.bBSOffset, 52);
    // Steps 0, 64 - ((20*64 + 16) >> 5) = 24, then 64 each: total 24 + 14*64.
    EXPECT_EQ(c[1], 0);
    // N is 512 / T with 10 fraction bits, rounded. With T = 920 it is 570, which places point 2 at
    // 13 and point 3 at 49. Point 1 stays at 0 because the offset consumed all of segment 0.
    const unsigned T = 24 + 14 * 64, N = ((T >> 1) + (1u << 19)) / T;
    EXPECT_EQ(c[2], (N * 24 + 512) >> 10);
    EXPECT_EQ(c[3], (N * 88 + 512) >> 10);
}

TEST(DcEqualize, BoundsAreLimitedAndOrdered) {
    CPQDCFW fw;
    // The bounds are limited to 16 first and then put in order: 40 and 5 become 16 and 5, and are
    // swapped to 5 and 16. The results are written back to the registers, so they can be checked
    // after the call.
    fw.pADLReg->bLevelLowBnd = 40;
    fw.pADLReg->bLevelHighBnd = 5;
    Curve16 h;
    h.fill(30);
    const Curve16 c = equalize(fw, h);
    EXPECT_EQ(fw.pADLReg->bLevelLowBnd, 5u);
    EXPECT_EQ(fw.pADLReg->bLevelHighBnd, 16u);
    // Points up to the low bound keep the identity. With both bounds at 9 in the second half of
    // the test, no point is left for the equalisation to change.
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(c[i], identity16()[i]);
    fw.pADLReg->bLevelLowBnd = 9;
    fw.pADLReg->bLevelHighBnd = 9;
    EXPECT_EQ(equalize(fw, h), identity16());
}

// The kernel cache is shared by every instance: instances with different
// weights called alternately rebuild it each call and get what they get alone.
TEST(DcEqualize, InstancesWithDifferentWeightsShareTheKernelCache) {
    std::mt19937 rng(3);
    std::vector<Curve16> hists;
    for (int n = 0; n < 8; ++n) hists.push_back(vt_test::random_hist(rng));
    auto tune = [](CPQDCFW& fw, uint32_t w1, uint32_t w2, uint32_t w3) {
        fw.pADLReg->bADLWeight1 = w1;
        fw.pADLReg->bADLWeight2 = w2;
        fw.pADLReg->bADLWeight3 = w3;
    };
    // The reference curves come from a0 and b0, the alternating ones from a and b. Separate
    // objects with equal weights keep per-instance state out of the comparison, so a difference
    // would point to the shared kernel.
    CPQDCFW a0, b0, a, b;
    tune(a0, 6, 18, 40);
    tune(a, 6, 18, 40);
    tune(b0, 30, 2, 90);
    tune(b, 30, 2, 90);
    std::vector<Curve16> alone_a, alone_b;
    for (const auto& h : hists) alone_a.push_back(equalize(a0, h));
    for (const auto& h : hists) alone_b.push_back(equalize(b0, h));
    // If the two sets of weights gave equal curves, a stale kernel would go unnoticed below.
    EXPECT_NE(alone_a, alone_b);
    for (size_t n = 0; n < hists.size(); ++n) {
        EXPECT_EQ(equalize(a, hists[n]), alone_a[n]) << n;
        // A rebuild is expected in every round, the first included, because b0 or b was the last
        // to use the cache.
        EXPECT_EQ(a.bParamChange, 1);
        EXPECT_EQ(equalize(b, hists[n]), alone_b[n]) << n;
    }
}

TEST(DcEqualize, CurvesAreMonotoneAndInRange) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<uint32_t> gain(0, 255), idx(0, 255), on(0, 1);
    for (int n = 0; n < 300; ++n) {
        // Each round needs a new object, since the stage writes limited bounds back to the
        // registers. The random levels stay within 0 to 4 and the confidences within 0 to 32.
        CPQDCFW fw;
        ADLReg& r = *fw.pADLReg;
        r.bBSACGain = gain(rng);
        r.bWSACGain = gain(rng);
        r.bMIDACGain = gain(rng);
        r.bBSLevel = idx(rng) % 5;
        r.bWSLevel = idx(rng) % 5;
        r.bStrongBSOffset = on(rng);
        r.bStrongWSOffset = on(rng);
        r.bBSAdaptiveLmt = on(rng);
        r.SceneProcEn = on(rng);
        fw.bBlackIndex = static_cast<uint8_t>(idx(rng));
        fw.bWhiteIndex = static_cast<uint8_t>(idx(rng));
        for (auto& c : fw.wContourConf) c = static_cast<uint16_t>(idx(rng) % 33);
        const Curve16 c = equalize(fw, vt_test::random_hist(rng), on(rng));
        EXPECT_EQ(c[0], 0);
        // The last point is 511 rather than 512, the largest value that fits in 9 bits. Equal
        // neighbours are allowed in the check below, since a strong offset can flatten whole
        // segments.
        EXPECT_EQ(c[16], 511);
        for (int i = 1; i < 17; ++i) EXPECT_LE(c[i - 1], c[i]) << n << " point " << i;
    }
}

// --- Post-processing --------------------------------------------------------

TEST(DcPost, ContourFallbackReachesTheIdentity) {
    CPQDCFW fw;
    const Curve16 in = {0, 80, 150, 200, 240, 270, 300, 320, 340, 360, 380, 400, 420, 440, 460, 480, 511};
    Curve16 out{};
    fw.ContourRatio = 224 + 16;  // (240 - 224) * 2 = 32
    fw.vContourLumaCurve(in.data(), out.data());
    EXPECT_EQ(out, identity16());
    fw.ContourRatio = 100;  // below the threshold: no fallback
    fw.vContourLumaCurve(in.data(), out.data());
    EXPECT_EQ(out, in);
    // (232 - 224) * 2 gives 16 out of 32. Point 1 lies 48 above its identity value of 32, and (16
    // * 48 + 16) >> 5 is 24, so 80 becomes 56.
    fw.ContourRatio = 232;  // weight 16: half way
    fw.vContourLumaCurve(in.data(), out.data());
    EXPECT_EQ(out[1], 80 - ((16 * 48 + 16) >> 5));
    // The slope is read as signed and the negative weight is limited to 0. Taken as unsigned it
    // would be huge and force the full identity.
    fw.pADLReg->bContourFallbackSlope = static_cast<uint32_t>(-2);  // negative: no fallback
    fw.vContourLumaCurve(in.data(), out.data());
    EXPECT_EQ(out, in);
}

// Builds a histogram with two chosen bins and puts the rest in bin 0, which keeps the total at 512
// and the filler in the dark half. The two counts together must not exceed 512, and neither bin
// may be 0, because bin 0 is written last.
Curve16 spike_hist(int peak, uint16_t v, int side, uint16_t w) {
    Curve16 h{};
    h[peak] = v;
    h[side] = w;
    h[0] = static_cast<uint16_t>(512 - v - w);
    return h;
}

TEST(DcPost, SpikeWeightAndItsFilter) {
    CPQDCFW fw;
    struct Case {
        Curve16 h;
        uint32_t raw;
    };
    // The two bright counts are added. Up to 180 the weight rises to 32, from there to 280 it
    // rises to 255, and then it stays there. For 150 + 80 = 230 the second row gives 14400 / 100 =
    // 144; the first gives 2970 / 180, cut to 16.
    const Case cases[] = {
        {spike_hist(12, 90, 3, 0), (90 * 32 + 90) / 180},              // below the low threshold
        {spike_hist(12, 150, 13, 80), (25500 + 50 * (32 - 255) + 50) / 100},  // between
        {spike_hist(16, 200, 15, 100), 255},                           // above the high threshold
        {Curve16{512}, 0},                                             // empty bright half
    };
    for (const Case& c : cases) {
        fw.pADLReg->bIIRStrengthSpike = 4;  // default: no smoothing, state cleared
        // A leftover value that must disappear: with smoothing off, the call returns the raw
        // weight and clears the state.
        fw.u4SpikeWeightPre = 77;
        EXPECT_EQ(fw.vSpikeLumaWeight(c.h.data()), c.raw);
        EXPECT_EQ(fw.u4SpikeWeightPre, 0u);
        // Strength 0: a scene change restarts the state at the raw value ...
        fw.pADLReg->bIIRStrengthSpike = 0;
        fw.pADLReg->bADLSceneChange = 1;
        EXPECT_EQ(fw.vSpikeLumaWeight(c.h.data()), c.raw);
        // The state holds the weight times 8. At this value the eighth that is removed equals the
        // raw weight that is added, so the next call changes nothing.
        EXPECT_EQ(fw.u4SpikeWeightPre, c.raw * 8);
        // ... which is the fixed point of the filter.
        fw.pADLReg->bADLSceneChange = 0;
        EXPECT_EQ(fw.vSpikeLumaWeight(c.h.data()), c.raw);
        EXPECT_EQ(fw.u4SpikeWeightPre, c.raw * 8);
    }
    // From a zero state the filter climbs toward the raw weight.
    fw.u4SpikeWeightPre = 0;
    // This relies on the loop having left the strength at 0 and the scene change flag off. One
    // step from 0 stores 255, and (255 + 4) >> 3 returns 32; the output needs further calls to
    // approach 255.
    EXPECT_EQ(fw.vSpikeLumaWeight(cases[2].h.data()), (255u + 4) >> 3);
    EXPECT_EQ(fw.u4SpikeWeightPre, 255u);
}

TEST(DcPost, SkinWeightAndItsFilter) {
    CPQDCFW fw;
    fw.u4SkinRatioPre = 5;
    EXPECT_EQ(fw.vAdapSecondLumaWeight(20), (80u * 20 + 8) >> 4);
    EXPECT_EQ(fw.u4SkinRatioPre, 0u);
    EXPECT_EQ(fw.vAdapSecondLumaWeight(200), 256u);  // limited
    fw.pADLReg->bIIRStrengthSkin = 0;
    fw.pADLReg->bADLSceneChange = 1;
    // Here the filter smooths the incoming ratio, not the finished weight. The restart stores 20 *
    // 8 = 160, and the slope of 80 then turns the ratio 20 into 100.
    EXPECT_EQ(fw.vAdapSecondLumaWeight(20), 100u);
    EXPECT_EQ(fw.u4SkinRatioPre, 160u);
    fw.pADLReg->bADLSceneChange = 0;
    // The old state loses an eighth, 160 - 20 = 140, and gains 52. The resulting 192 stands for a
    // ratio of 24, which gives a weight of 120 instead of the 260 that 52 alone would reach before
    // limiting.
    EXPECT_EQ(fw.vAdapSecondLumaWeight(52), (80u * 24 + 8) >> 4);  // state 52 + 140 = 192, ratio 24
    EXPECT_EQ(fw.u4SkinRatioPre, 192u);
}

TEST(DcPost, BlendsPullTowardTheIdentity) {
    CPQDCFW fw;
    const Curve16 in = {0, 80, 150, 200, 240, 270, 300, 320, 340, 360, 380, 400, 420, 440, 460, 480, 511};
    Curve16 out{};
    // Skin weight 256 with a flat method: every inner point is the identity.
    fw.pADLReg->bSkinWgtSlope = 16 * 16;
    fw.pADLReg->bSkinBlendmethod = 2;
    fw.vBuildSecondLumaCurve(in.data(), out.data(), 255);
    EXPECT_EQ(out, identity16());
    // Method 1 grows toward the bright end: point i weighs (i*w + 4) >> 3.
    fw.pADLReg->bSkinWgtSlope = 16;
    fw.pADLReg->bSkinBlendmethod = 1;
    fw.vBuildSecondLumaCurve(in.data(), out.data(), 16);
    for (int i = 1; i < 16; ++i) {
        const int pw = std::min((i * 16 + 4) >> 3, 255);
        const int ref = 32 * i, d = (pw * std::abs(ref - in[i]) + 128) >> 8;
        // The distance is rounded as a positive number and then given its direction, so points
        // above and below the identity move alike. Point 8 has weight 16 and lies 84 too high: (16
        // * 84 + 128) >> 8 is 5, and 340 becomes 335.
        EXPECT_EQ(out[i], ref >= in[i] ? in[i] + d : in[i] - d) << i;
    }
    // Method 0 grows toward the dark end.
    fw.pADLReg->bSkinBlendmethod = 0;
    fw.vBuildSecondLumaCurve(in.data(), out.data(), 16);
    // The same input now moves point 1 by 6, from 80 to 74. Under method 1 its weight is just 2
    // and the rounded shift is 0.
    EXPECT_EQ(out[1], 80 - ((std::min((16 * 16 + 4) >> 3, 255) * 48 + 128) >> 8));
}

TEST(DcPost, StagesLimitTheirOwnBounds) {
    CPQDCFW fw;
    const Curve16 in = {0, 80, 150, 200, 240, 270, 300, 320, 340, 360, 380, 400, 420, 440, 460, 480, 511};
    fw.pADLReg->bLevelLowBnd = 3;
    fw.pADLReg->bLevelHighBnd = 4000;  // the host wrote the working set
    // (255 - 224) * 2 is above 32 and is limited to it, so points inside the bounds become the
    // full identity and any point that keeps its input value must lie outside them.
    fw.ContourRatio = 255;
    Curve16 out{};
    fw.vContourLumaCurve(in.data(), out.data());
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(out[i], in[i]);
    for (int i = 4; i < 17; ++i) EXPECT_EQ(out[i], identity16()[i]);
    fw.pADLReg->bLevelLowBnd = 0x1FF;  // read as 8 bits: 255, limited to 16
    // With both bounds at 16 no inner point is processed, so the curve must come back unchanged.
    // That is also why the input curve can stand in for the histogram argument.
    fw.vSpikeLumaCurve(in.data(), out.data(), in.data());
    Curve16 ends = in;
    EXPECT_EQ(out, ends);
}

// --- User curves -------------------------------------------------------------

const uint16_t kAnchors1[10][13] = {
    {54, 80, 109, 139, 170, 202, 235, 268, 303, 338, 373, 409, 445},
    {57, 85, 115, 145, 177, 209, 242, 275, 308, 342, 377, 411, 446},
    {60, 90, 121, 153, 184, 216, 249, 281, 314, 347, 380, 414, 447},
    {64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {69, 103, 136, 168, 201, 232, 264, 295, 326, 357, 388, 419, 449},
    {71, 106, 140, 173, 205, 237, 268, 299, 329, 360, 390, 420, 450},
    {74, 110, 144, 177, 209, 241, 272, 302, 333, 362, 392, 421, 450},
    {77, 114, 148, 182, 214, 245, 276, 306, 336, 365, 394, 423, 451},
    {80, 118, 153, 186, 218, 250, 280, 310, 339, 368, 396, 424, 451},
    {83, 122, 157, 191, 223, 254, 284, 313, 342, 370, 398, 425, 452},
};
// The columns are points 2 to 14. Points 2 to 4 and 12 to 14 keep the identity in all rows. Rows 1
// to 4 lift the points between them, rows 5 to 8 lift just those above point 8, and rows 9 to 12
// lower points 5 to 7 and lift 9 to 11.
const uint16_t kAnchors2[12][13] = {
    {64, 96, 128, 164, 197, 229, 261, 292, 323, 354, 384, 416, 448},
    {64, 96, 128, 168, 202, 234, 265, 296, 326, 355, 384, 416, 448},
    {64, 96, 128, 172, 207, 239, 270, 300, 329, 357, 384, 416, 448},
    {64, 96, 128, 177, 213, 245, 275, 304, 332, 358, 384, 416, 448},
    {64, 96, 128, 160, 192, 224, 256, 291, 323, 354, 384, 416, 448},
    {64, 96, 128, 160, 192, 224, 256, 293, 325, 355, 384, 416, 448},
    {64, 96, 128, 160, 192, 224, 256, 296, 327, 356, 384, 416, 448},
    {64, 96, 128, 160, 192, 224, 256, 298, 330, 358, 384, 416, 448},
    {64, 96, 128, 158, 190, 223, 256, 291, 323, 354, 384, 416, 448},
    {64, 96, 128, 156, 188, 222, 256, 293, 325, 355, 384, 416, 448},
    {64, 96, 128, 154, 186, 220, 256, 296, 327, 356, 384, 416, 448},
    {64, 96, 128, 153, 184, 219, 256, 298, 330, 358, 384, 416, 448},
};

TEST(DcUserCurves, IdentityCurveGivesTheAnchors) {
    CPQDCFW fw;
    for (int t = 0; t < 2; ++t) {
        const int curves = t == 0 ? 10 : 12;
        for (int n = 1; n <= curves; ++n) {
            // A table is read at half the curve value, so the identity points 0, 32, 64 and so on
            // hit every 16th entry, which are the anchors. The curve is rebuilt for each run
            // because the functions change it in place.
            Curve16 c = identity16();
            if (t == 0) fw.vDrvApplyUserCurve1(c.data(), static_cast<unsigned char>(n));
            else fw.vDrvApplyUserCurve2(c.data(), static_cast<unsigned char>(n));
            const uint16_t* a = t == 0 ? kAnchors1[n - 1] : kAnchors2[n - 1];
            EXPECT_EQ(c[0], 0);
            EXPECT_EQ(c[1], 32);
            for (int i = 0; i < 13; ++i) EXPECT_EQ(c[i + 2], a[i]) << "table " << t + 1 << " curve " << n;
            EXPECT_EQ(c[15], 480);
            // The last point is odd: 511 / 2 is entry 255, which holds 510.
            EXPECT_EQ(c[16], 510);  // 511 reads entry 255
        }
    }
}

TEST(DcUserCurves, IndicesOutsideTheTablesChangeNothing) {
    CPQDCFW fw;
    const Curve16 in = {0, 81, 150, 200, 241, 270, 300, 320, 340, 361, 380, 400, 420, 440, 460, 480, 600};
    // Curve numbers start at 1, so 0 selects nothing. The number 11 is valid in the second table
    // but not in the first, and is therefore tried on the first alone.
    for (unsigned char idx : {0, 11, 13, 200, 255}) {
        Curve16 c = in;
        if (idx != 11) fw.vDrvApplyUserCurve2(c.data(), idx);
        fw.vDrvApplyUserCurve1(c.data(), idx == 11 ? 11 : idx);
        EXPECT_EQ(c, in) << int(idx);
    }
    // Curve 4 of table 1 clears the low bit; points of 512 or more read the
    // last entry, 512, limited to 511.
    Curve16 c = in;
    fw.vDrvApplyUserCurve1(c.data(), static_cast<unsigned char>(260));  // 260 mod 256
    // Entry e of this curve is 2 * e, and the index drops the low bit: 81 reads entry 40 and comes
    // back as 80.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c[i], in[i] & ~1u) << i;
    EXPECT_EQ(c[16], 511);
}

TEST(DcUserCurves, TablesAreGentleToneCurves) {
    // The parameter is a pointer to rows of 257 entries, so the same check serves both tables
    // although they have different numbers of curves.
    auto check = [](const uint16_t (*t)[257], int curves) {
        for (int n = 0; n < curves; ++n) {
            for (int e = 0; e <= 16; ++e) EXPECT_EQ(t[n][e], 2 * e);
            EXPECT_EQ(t[n][240], 480);
            EXPECT_EQ(t[n][255], 510);
            EXPECT_EQ(t[n][256], 512);
            for (int e = 1; e < 257; ++e) {
                // A rise of at least 1 per entry keeps a rising curve from turning downward after
                // the lookup. The upper limit of 6 compares with a rise of 2 in the identity.
                EXPECT_GE(t[n][e] - t[n][e - 1], 1) << n << " " << e;
                EXPECT_LE(t[n][e] - t[n][e - 1], 6) << n << " " << e;
            }
        }
    };
    check(UserCurve1Table, 10);
    check(UserCurve2Table, 12);
    // Row 3 is curve number 4, the plain identity that the test of the low bit relies on.
    for (int e = 0; e < 257; ++e) EXPECT_EQ(UserCurve1Table[3][e], 2 * e);
}

}  // namespace
