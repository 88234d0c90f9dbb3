// Dynamic contrast scene-change detection, temporal filter and streams
// through the frame driver, including hand-over of the history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dc_support.h"
#include "vistune/dc.h"

namespace {

using namespace vt_test;

// Takes a copy, so that a curve can be compared with the one a later frame writes into the same
// output.
std::array<uint32_t, 17> curve_of(const ADLOutput& o) {
    std::array<uint32_t, 17> c{};
    std::memcpy(c.data(), o.LumaCurve, sizeof o.LumaCurve);
    return c;
}

// The strength rule computed independently: single-precision quotients,
// double products, the running sum rounded to single after each term.
uint32_t reference_strength(const uint32_t q[4], const uint32_t th[4]) {
    // The terms are, in order, the largest bin change, the total change, the picture level change
    // and the distance from the previous target. With all four full the sum is 0.11, and 16 * 0.11
    // = 1.76 gives 1, so the strength is 0 or 1. Two full terms give 0.88 and thus 0; three give
    // 1.32 and thus 1.
    float sum = 0.0f;
    for (int t = 0; t < 4; ++t) {
        double term;
        // A quotient above 1 is capped, so one large change cannot make up for small ones. A zero
        // threshold with a zero quantity ends the whole rule with 0, not just its own term,
        // because 0/0 would be NaN.
        if (q[t] > th[t]) term = 0.0275;
        else if (th[t] == 0) return 0;
        else term = 0.0275 * static_cast<double>(static_cast<float>(q[t]) / static_cast<float>(th[t]));
        // The place of the rounding matters: a sum close to a step of the floor below can land on
        // either side of it if the terms are added in double and rounded once.
        sum = t == 0 ? static_cast<float>(term) : static_cast<float>(sum + term);
    }
    return static_cast<uint32_t>(std::floor(16.0 * sum));
}

TEST(DcScene, RulesInOrder) {
    Curve16 a = mid_shape(), b = bright_shape();
    struct Case {
        const char* name;
        uint32_t force, force2En, force2, still;
        const Curve16* next;
        uint32_t nextApl;
        uint32_t want;
        uint32_t strength;  // 99: unchanged
    };
    // The rows follow the precedence. "forced" also carries an override to 0 and still returns 1;
    // "override to 0" carries a cut and a still image and still returns 0. An override is passed
    // on as it is, hence 5 and not 1.
    const Case cases[] = {
        {"forced", 1, 1, 0, 1, &a, 100, 1, 99},
        {"override to 0", 0, 1, 0, 1, &b, 200, 0, 99},
        {"override to 5", 0, 1, 5, 0, &a, 100, 5, 99},
        {"still image", 0, 0, 0, 1, &a, 100, 1, 99},
        {"cut", 0, 0, 0, 0, &b, 200, 1, 1},
        {"static", 0, 0, 0, 0, &a, 100, 0, 0},
    };
    for (const Case& c : cases) {
        CPQDCFW fw;
        // Has to precede the register writes below: this call compares against an empty history,
        // may set the strength itself and clears the force flag.
        fw.bDrvADLDetectSceneChanged(a.data(), 100, 0);  // previous frame
        ADLReg& r = *fw.pADLReg;
        // A marker no rule produces, so that a path which leaves the strength alone can be told
        // from one that writes it.
        r.bIIRStrength = 99;
        r.bForceScenceChangeEn = c.force;
        r.bForceScenceChange2En = c.force2En;
        r.bForceScenceChange2 = c.force2;
        EXPECT_EQ(fw.bDrvADLDetectSceneChanged(c.next->data(), c.nextApl, c.still), c.want) << c.name;
        // A forced cut lasts one call; left set, it would turn each following frame into a cut.
        EXPECT_EQ(r.bForceScenceChangeEn, 0u) << c.name;
        EXPECT_EQ(r.bIIRStrength, c.strength) << c.name;
        // The history moves on whichever rule decided, so the next frame is compared with this one
        // and not with an older picture.
        EXPECT_EQ(fw.u4PreAPL, c.nextApl) << c.name;
        EXPECT_EQ(fw.wHistPre[8], (*c.next)[8]) << c.name;
    }
}

TEST(DcScene, StrengthMatchesTheRuleOnRandomChanges) {
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> small(0, 12), th(0, 70);
    for (int n = 0; n < 2000; ++n) {
        CPQDCFW fw;
        ADLReg& r = *fw.pADLReg;
        // Gives 0 to 17, on the scale of single bin changes; zero thresholds are included on
        // purpose for the 0/0 rule.
        r.bMaxDiffThreshold = th(rng) / 4;
        r.bTotalDiffThreshold = th(rng);
        r.bAPLDiffThreshold = th(rng);
        Curve16 prev = random_hist(rng), cur = prev;
        for (int k = 0; k < 3; ++k) {  // small moves between bins
            // The move is limited to what the source bin holds, so no bin goes below zero and the
            // total stays the same. When both bins are the same one, nothing changes.
            const int from = rng() % 17, to = rng() % 17, m = std::min<int>(small(rng), cur[from]);
            cur[from] = static_cast<uint16_t>(cur[from] - m);
            cur[to] = static_cast<uint16_t>(cur[to] + m);
        }
        for (int i = 0; i < 17; ++i) fw.pDCsharedata->preTargetCurve[i] = prev[i] + small(rng);
        // The level never falls here, so the unsigned difference apl1 - apl0 used below cannot
        // wrap.
        const uint32_t apl0 = 100, apl1 = 100 + small(rng);
        fw.wHistPre[0] = 0;
        std::memcpy(fw.wHistPre, prev.data(), sizeof fw.wHistPre);
        fw.u4PreAPL = apl0;
        uint32_t maxd = 0, total = 0, target = 0;
        for (int i = 0; i < 17; ++i) {
            const uint32_t d = static_cast<uint32_t>(std::abs(cur[i] - prev[i]));
            maxd = std::max(maxd, d);
            total += d;
            // The fourth quantity sets the previous target curve against the current histogram
            // counts, index by index, and not against another curve.
            target += static_cast<uint32_t>(std::abs(static_cast<int>(fw.pDCsharedata->preTargetCurve[i]) - cur[i]));
        }
        // A cut needs all four quantities strictly above their thresholds; equality is not enough.
        // The two sums are compared after a division by 4 that rounds down, so a total of 23
        // counts as 5.
        const bool cut = maxd > r.bMaxDiffThreshold && (total >> 2) > r.bTotalDiffThreshold &&
                         apl1 - apl0 > r.bAPLDiffThreshold && (target >> 2) > r.bTotalDiffThreshold;
        const uint32_t got = fw.bDrvADLDetectSceneChanged(cur.data(), apl1, 0);
        EXPECT_EQ(got, cut ? 1u : 0u) << n;
        // The summed rule holds for frames without a cut; a cut sets its own strength.
        if (cut) continue;
        const uint32_t q[4] = {maxd, total >> 2, apl1 - apl0, target >> 2};
        const uint32_t t[4] = {r.bMaxDiffThreshold, r.bTotalDiffThreshold, r.bAPLDiffThreshold, r.bTotalDiffThreshold};
        EXPECT_EQ(r.bIIRStrength, reference_strength(q, t)) << n;
    }
}

TEST(DcScene, ZeroOverZeroGivesStrengthZero) {
    CPQDCFW fw;
    ADLReg& r = *fw.pADLReg;
    // Converting a NaN to an unsigned integer is undefined, so the 0/0 needs a rule of its own.
    r.bMaxDiffThreshold = 0;  // 0/0 for the largest bin change
    const Curve16 h = mid_shape();
    fw.bDrvADLDetectSceneChanged(h.data(), 100, 0);
    // The level change of 5 exceeds this threshold, but the unchanged histogram makes 0 > 0 false
    // for the largest bin change, so there is no cut and the strength rule is reached.
    r.bAPLDiffThreshold = 1;
    r.bTotalDiffThreshold = 0;
    EXPECT_EQ(fw.bDrvADLDetectSceneChanged(h.data(), 105, 0), 0u);
    EXPECT_EQ(r.bIIRStrength, 0u);
}

// The filter run directly from a known state.
struct FilterRun {
    CPQDCFW fw;
    Curve16 target = identity16();
    ADLOutput out{};
    FilterRun() {
        // The starting curve is the identity, 32 units a point, with the last point at 511 and not
        // 512.
        for (int i = 0; i < 17; ++i) out.LumaCurve[i] = i == 16 ? 511 : 32 * i;
    }
    // Sets the scene-change flag by hand in place of the detection, then filters. The filter's
    // state, its hold counter and the output carry over from call to call.
    void frame(uint32_t cut) {
        fw.pADLReg->bADLSceneChange = cut;
        fw.vDrvADLLumaCurveLowPass(target.data(), out.LumaCurve);
    }
};

TEST(DcFilter, RateLimitedChangeMovesFourUnitsAFrame) {
    FilterRun run;
    ADLReg& r = *run.fw.pADLReg;
    r.bSmoothSceneChangeEn = 1;
    r.bMaxCurveDiffAllowed = 4;
    // The point with the longest way sets the pace: 40 units at 4 a frame take 10 frames. Point 9
    // has 20 units to go and so moves 2 a frame, which brings both to their targets together.
    run.target[8] = 256 + 40;
    run.target[9] = 288 + 20;
    for (int n = 1; n <= 10; ++n) {
        run.frame(1);
        EXPECT_EQ(run.out.LumaCurve[8], 256u + 4u * n) << n;
        EXPECT_NEAR(run.out.LumaCurve[9], 288 + 2.0 * n, 1.0) << n;
        // Until the target is reached the filter asks for a forced cut in the next frame, which
        // keeps the move going. The test clears the request below, as the detection does in a full
        // frame.
        EXPECT_EQ(r.bForceScenceChangeEn, n < 10 ? 1u : 0u) << n;
        EXPECT_EQ(run.fw.SceneChangeProcFrmCnt, n < 10 ? static_cast<uint32_t>(n) : 0u) << n;
        r.bForceScenceChangeEn = 0;
    }
    // The state is kept in 1/64 units. It must end exactly on the target, with no remainder from
    // the ten steps.
    EXPECT_EQ(run.fw.waTCurvePre[8], (256u + 40) * 64);
    EXPECT_EQ(run.fw.waTCurvePre[9], (288u + 20) * 64);
    EXPECT_EQ(run.fw.pDCsharedata->preFinalCurve[8], 296u);
    // No step allowed and the target within half a unit: no division, no move.
    r.bMaxCurveDiffAllowed = 0;
    // 20/64 is about 0.31 of a unit, so the output still rounds to 296.
    run.fw.waTCurvePre[8] += 20;
    run.frame(1);
    EXPECT_EQ(run.fw.waTCurvePre[8], 296u * 64 + 20);
    EXPECT_EQ(run.out.LumaCurve[8], 296u);
}

TEST(DcFilter, FilteredChangeHoldsItsTargetTenFrames) {
    FilterRun run;
    run.target[4] = 200;
    run.frame(1);  // strength 1 on all points, then a 10-frame hold
    EXPECT_EQ(run.fw.session_switch, 10u);
    // Strength 1 takes 1/64 of the target and 63/64 of the old state: 200 + 8064 = 8264, or 129.1
    // units on the way from 128 to 200.
    EXPECT_EQ(run.fw.waTCurvePre[4], 200u + ((63u * 128 * 64 + 32) >> 6));
    const uint32_t first = run.out.LumaCurve[4];
    run.target[4] = 40;  // ignored while the hold lasts
    // A quarter of the remaining way each frame. Even the tenth step is still about 1.3 units, so
    // the rounded curve rises strictly in every frame of the hold.
    run.fw.pADLReg->bIIRStrength = 16;
    uint32_t prev = first;
    for (int n = 1; n <= 10; ++n) {
        // A cut flagged during the hold must neither restart the count nor take over the new
        // target of 40.
        run.frame(1);  // the hold clears the flag
        EXPECT_EQ(run.fw.pADLReg->bADLSceneChange, 0u);
        EXPECT_EQ(run.fw.pDCsharedata->preTargetCurve[4], 200u);
        EXPECT_GT(run.out.LumaCurve[4], prev) << n;
        prev = run.out.LumaCurve[4];
        EXPECT_EQ(run.fw.session_switch, 10u - n);
    }
    run.frame(0);
    EXPECT_LT(run.out.LumaCurve[4], prev);  // the frame's own target again
}

TEST(DcFilter, BoundsAndStrengthLimits) {
    FilterRun run;
    run.fw.pADLReg->bLevelLowBnd = 3;
    run.fw.pADLReg->bIIRStrength = 64;
    // Strength 64 gives the old state no weight, so a point either reaches its target in this one
    // frame or is shown to be held back by the bound.
    for (int i = 1; i < 16; ++i) run.target[i] = static_cast<uint16_t>(run.target[i] + 10);
    run.frame(0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(run.out.LumaCurve[i], 32u * i) << i;
    for (int i = 4; i < 16; ++i) EXPECT_EQ(run.out.LumaCurve[i], 32u * i + 10) << i;
    EXPECT_EQ(run.out.LumaCurve[0], 0u);
    EXPECT_EQ(run.out.LumaCurve[16], 511u);
    // A tuned strength above 64 is used as 64, never wrapping 64 - k.
    run.fw.pADLReg->bIIRStrength = 200;
    run.target[5] = 100;
    run.frame(0);
    EXPECT_EQ(run.out.LumaCurve[5], 100u);
    // The state is the target times 64, with nothing left of the old value.
    EXPECT_EQ(run.fw.waTCurvePre[5], 6400u);
}

// --- Streams through onCalculate -------------------------------------------------

TEST(DcStream, StillImageStartsHoldsEveryEleventhFrame) {
    CPQDCFW fw;
    ADLInput in = make_frame(mid_shape(), 90);
    in.VideoImgSwitch = 1;
    ADLOutput out{};
    std::vector<int> starts;
    for (int f = 1; f <= 30; ++f) {
        fw.onCalculate(in, &out);
        // The counter reads 10 just on the frame that starts a hold. The next ten frames count it
        // down to 0, and the still image then starts another: 1, 12, 23, with 34 beyond the loop.
        if (fw.session_switch == 10) starts.push_back(f);
    }
    EXPECT_EQ(starts, (std::vector<int>{1, 12, 23}));
}

TEST(DcStream, HdrCutIsRateLimitedAndRestsOnItsTarget) {
    CPQDCFW fw;
    ADLOutput out{};
    for (int f = 0; f < 5; ++f) fw.onCalculate(make_frame(dark_shape(), 20, 1), &out);
    // Read after the HDR frames, so that it is the limit those frames ran with.
    const uint32_t a = fw.pADLReg->bMaxCurveDiffAllowed;
    auto prev = curve_of(out);
    const ADLInput bright = make_frame(bright_shape(), 200, 1);
    int frames = 0;
    for (int f = 0; f < 60; ++f) {
        fw.onCalculate(bright, &out);
        const auto cur = curve_of(out);
        // The extra unit allows for rounding, as both curves are rounded separately from finer
        // state. The casts keep a falling point from wrapping.
        for (int i = 0; i < 17; ++i) EXPECT_LE(std::abs(int(cur[i]) - int(prev[i])), int(a) + 1) << f << " " << i;
        prev = cur;
        // Ends up as the number of the last frame that still carried the scene-change flag, which
        // is the length of the transition.
        if (fw.pADLReg->bADLSceneChange) frames = f + 1;
    }
    EXPECT_GT(frames, 5);  // the cut took several frames
    for (int i = 1; i < 16; ++i) EXPECT_EQ(out.LumaCurve[i], fw.waSkinCurve[i]) << i;
    EXPECT_EQ(fw.pADLReg->bIIRStrength, 0u);  // and now the picture is static
}

TEST(DcStream, SetShareMemoryShowsTheRecordOnAStaticPicture) {
    CPQDCFW fw;
    ADLOutput out{};
    const ADLInput in = make_frame(mid_shape(), 120);
    for (int f = 0; f < 20; ++f) fw.onCalculate(in, &out);
    DCsharedata rec;
    for (int i = 0; i < 17; ++i) {
        // Slopes of 30 and 31 differ from each other and from the identity's 32, so swapped or
        // ignored curves would show.
        rec.preFinalCurve[i] = i == 16 ? 511 : 30 * i;
        rec.preTargetCurve[i] = i == 16 ? 511 : 31 * i;
    }
    fw.setShareMemory(&rec);
    for (int f = 1; f <= 10; ++f) {
        fw.onCalculate(in, &out);
        for (int i = 0; i < 17; ++i) {
            // The picture is static, so the strength is 0 and the planted curve stays put instead
            // of drifting to the planted target. That target moves one of the four cut conditions,
            // which cannot start a cut alone.
            EXPECT_EQ(out.LumaCurve[i], rec.preFinalCurve[i]) << f << " " << i;
            EXPECT_EQ(fw.pDCsharedata->preTargetCurve[i], rec.preTargetCurve[i]) << f << " " << i;
        }
    }
    EXPECT_EQ(fw.session_switch, 0u);
}

// A fresh object given the carried data and the record at a frame without a
// hold continues the stream bit for bit.
TEST(DcStream, HandOverContinuesBitIdentically) {
    std::vector<ADLInput> stream;
    std::mt19937 rng(17);
    for (int f = 0; f < 60; ++f) {
        Curve16 shape = f < 20 ? dark_shape() : (f < 40 ? mid_shape() : bright_shape());
        // Noise of 0 to 5 per bin keeps the frames within a scene from being identical, so the
        // filter has something to do on both objects.
        for (auto& v : shape) v = static_cast<uint16_t>(v + rng() % 6);  // noise
        stream.push_back(make_frame(shape, f < 20 ? 20 + f : (f < 40 ? 110 : 200)));
    }
    // Runs both ways of handling a cut: the filtered change with its hold, and the rate-limited
    // one.
    for (int smooth = 0; smooth < 2; ++smooth) {
        CPQDCFW a;
        a.pADLReg->bSmoothSceneChangeEn = static_cast<uint32_t>(smooth);
        ADLOutput oa{}, ob{};
        size_t f = 0;
        // Stops five frames after the second scene change, where a hold or a rate-limited move may
        // still be running. The loop below goes on until neither is pending, as the hand-over is
        // exact from such a frame.
        for (; f < 45; ++f) a.onCalculate(stream[f], &oa);
        while (a.session_switch != 0 || a.pADLReg->bForceScenceChangeEn != 0) a.onCalculate(stream[f++], &oa);
        CPQDCFW b;
        b.pADLReg->bSmoothSceneChangeEn = static_cast<uint32_t>(smooth);
        DCPreTempData carried;
        DCsharedata shared;
        a.getDCPreTempData(&carried);
        a.getShareMemory(&shared);
        b.setDCPreTempData(&carried);
        // Gives ob the curve that oa holds, so the first frame on b starts from the same previous
        // output.
        b.refreshOutput(&ob, &shared);
        EXPECT_EQ(curve_of(ob), curve_of(oa));
        for (; f < stream.size(); ++f) {
            a.onCalculate(stream[f], &oa);
            b.onCalculate(stream[f], &ob);
            // Compares the whole output and stops at the first difference, since later frames
            // depend on the earlier ones.
            ASSERT_EQ(std::memcmp(&oa, &ob, sizeof oa), 0) << "frame " << f << " smooth " << smooth;
        }
    }
}

}  // namespace

namespace {

TEST(DcStream, StaticPictureFreezesTheCurve) {
    CPQDCFW fw;
    ADLOutput out{};
    const ADLInput in = make_frame(mid_shape(), 120);
    // The first frame counts as a cut and its hold lasts ten more, so by the fifteenth the filter
    // follows the detection again.
    for (int f = 0; f < 15; ++f) fw.onCalculate(in, &out);  // past the first cut's hold
    const auto frozen = curve_of(out);
    uint32_t state[17];
    std::memcpy(state, fw.waTCurvePre, sizeof state);
    for (int f = 0; f < 20; ++f) {
        fw.onCalculate(in, &out);
        EXPECT_EQ(fw.pADLReg->bIIRStrength, 0u);
        EXPECT_EQ(curve_of(out), frozen) << f;
        // The state is finer than the output, so a slow drift that rounding would hide in the
        // curve shows here.
        EXPECT_EQ(std::memcmp(state, fw.waTCurvePre, sizeof state), 0) << f;
    }
}

// Any register words and statistics: the frame stays defined (the sanitizer
// build checks the arithmetic) and the curve keeps its end points.
TEST(DcStream, AnyTuningWordsAndStatistics) {
    std::mt19937 rng(99);
    auto word = [&]() -> uint32_t {
        switch (rng() % 4) {
            case 0: return rng();
            case 1: return rng() % 300;
            case 2: return 0xFFFFFFFFu - rng() % 4;
            default: return 0x80000000u + rng() % 4;
        }
    };
    for (int n = 0; n < 400; ++n) {
        CPQDCFW fw;
        uint32_t* w = reinterpret_cast<uint32_t*>(fw.pADLReg);
        for (int i = 0; i < 87; ++i) w[i] = word();
        // With the switch off the curve would be the identity, and the end points below would pass
        // without any of the arithmetic having run.
        fw.pADLReg->bALOnOff = 1;
        // The filter's history is arbitrary too, so the end points cannot depend on a sensible
        // previous curve.
        for (int i = 0; i < 17; ++i) fw.waTCurvePre[i] = word();
        ADLOutput out{};
        for (int f = 0; f < 3; ++f) {
            ADLInput in;
            uint32_t* iw = reinterpret_cast<uint32_t*>(&in);
            for (int i = 0; i < 41; ++i) iw[i] = word();
            in.HDR_Mode = 0;
            fw.onCalculate(in, &out);
            EXPECT_EQ(out.LumaCurve[0], 0u);
            EXPECT_EQ(out.LumaCurve[16], 511u);
        }
    }
}

}  // namespace
