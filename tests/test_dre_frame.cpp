// Display engine frames through onCalculate, the float curves carried by
// the host from one frame's output into the next frame's input; the
// temporal filter, final gain and fallbacks of both engines.
#include <gtest/gtest.h>

#include <random>

#include "dre_display_support.h"
#include "dre_support.h"
#include "test_support.h"

namespace {

using vt_test::identity_point;

// A display engine set up as a host does, playing a synthetic stream.
struct Stream {
    // The engine holds pointers into its rig, and the fill byte given to the constructor is what
    // its memory contains before set-up, so state that set-up misses shows up as a difference
    // between fills.
    vt_test::DreDisplay d;
    std::unique_ptr<DREVPTopInput> in{new DREVPTopInput()};  // zeroed: tests read words they do not set
    // Not zeroed by this new; the constructor body clears it before anything reads it.
    std::unique_ptr<DREVPTopOutput> out{new DREVPTopOutput};
    // Frames played so far; it selects the scene, so two streams with equal phase and step see
    // equal statistics.
    int phase = 0;

    // With the defaults one frame of pause gives identity and the next frame already filters
    // normally. A test that wants the engine past start-up therefore plays one frame first.
    explicit Stream(unsigned char fill = 0xA5, int pause = 1, int transition = 0) : d(fill) {
        d.e->initDRERegEntry();
        d.setup();
        d.e->onLoadTable(0);
        // Set after the table load, so that the first frame sees the values asked for here.
        d.reg->initialTransitionPause = pause;
        d.reg->initialTransitionFrame = transition;
        // The first call of frame() copies this output into the input as the previous curves, so
        // it must already hold a valid curve: the identity with 7 fractional bits, for example 16
        // stored as 2048.
        std::memset(out.get(), 0, sizeof *out);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 17; ++k) out->CurFloatCurve[y][x][k] = identity_point(k) << 7;
    }
    CDREVPTopFW& e() { return *d.e; }
    // Next frame: new statistics (a scene cut every 8 frames), last frame's
    // float curves handed back.
    void frame(int scene_step = 1) {
        // With step 1 the scene argument runs 0 to 7 and then drops to 5; with step 3 it runs 0 to
        // 21 and then drops to 5. Streams of different steps thus meet again on each eighth frame.
        vt_test::fill_scene(*in, 8, 16, 1920, 1080, (phase / 8) * 5 + (phase % 8) * scene_step);
        ++phase;
        // Must come before onCalculate, which overwrites the output being copied.
        std::memcpy(in->PreFloatCurve, out->CurFloatCurve, sizeof in->PreFloatCurve);
        d.e->onCalculate(*in, out.get());
    }
};

// Checks both forms of the curve, the 8-bit points and the float curve with its 7 fractional bits,
// over the full 8 by 16 grid, and stops at the first mismatch.
bool identity_everywhere(const DREVPTopOutput& o) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k)
                if (o.DRECurveSet[y][x][k] != identity_point(k) || o.CurFloatCurve[y][x][k] != identity_point(k) << 7)
                    return false;
    return true;
}

// A pause of 3 holds the identity for exactly three frames; the fourth must already show a
// computed curve.
TEST(DreFrame, StartupPauseGivesIdentity) {
    Stream s(0xA5, 3, 0);
    for (int f = 1; f <= 3; ++f) {
        s.frame();
        EXPECT_TRUE(identity_everywhere(*s.out)) << f;
        // The pause also writes a fixed coefficient of 3 into the shared record, the same value
        // the disabled filter leaves there.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) EXPECT_EQ(s.d.share->shareFltCoef[y][x], 3);
    }
    s.frame();
    EXPECT_FALSE(identity_everywhere(*s.out));
    s.d.reg->initialTransitionPause = 0;  // replaced by 1 in the live set
    s.frame();
    EXPECT_EQ(s.d.reg->initialTransitionPause, 1);
}

TEST(DreFrame, TransitionCoefficients) {
    Stream s(0xA5, 1, 5);
    s.frame();  // the pause
    // The first four are 128 / n rounded for n = 4 down to 1, so 128 / 3 = 42.67 gives 43. A
    // coefficient of 128 covers the whole distance to the target; 255 would pass it, but the
    // filter step stops there.
    const int expect[] = {32, 43, 64, 128, 255};
    for (int c : expect) {
        s.frame();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(s.d.share->shareFltCoef[y][x], c);
    }
    // The last transition frame lands on the targets.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k) ASSERT_EQ(s.out->CurFloatCurve[y][x][k], s.e().CurTgtCurve[y][x][k] << 7);
}

TEST(DreFrame, FilterOffPassesTargets) {
    Stream s;
    s.frame();
    // Switched off after the pause frame, because a paused frame would give the identity whatever
    // the filter setting.
    s.d.reg->dre_gain_flt_en = 0;
    s.frame();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            for (int k = 0; k < 17; ++k) {
                // With the filter off the previous curves have no influence: the target goes
                // unchanged into the float curve (shifted by 7), the filtered curve and the shared
                // record.
                ASSERT_EQ(s.out->CurFloatCurve[y][x][k], s.e().CurTgtCurve[y][x][k] << 7);
                ASSERT_EQ(s.e().CurFltCurve[y][x][k], s.e().CurTgtCurve[y][x][k]);
                ASSERT_EQ(s.d.share->shareTgtCurve[y][x][k], s.e().CurTgtCurve[y][x][k]);
            }
            ASSERT_EQ(s.d.share->shareFltCoef[y][x], 3);
        }
}

TEST(DreFrame, HandOverFramesFollowTheRecord) {
    // Two engines with different streams take in the same record: for 11
    // frames their float curves come from it alone.
    Stream a, b;
    // Twelve frames with different scene steps give the two engines different histories, so later
    // agreement can come from the record alone.
    for (int n = 0; n < 12; ++n) {
        a.frame();
        b.frame(3);
    }
    DREsharedata rec;
    a.e().getShareMemory(&rec);
    // The first engine takes back its own record too, which starts the hand-over count in both
    // engines at the same moment.
    a.e().setShareMemory(&rec);
    b.e().setShareMemory(&rec);
    for (int n = 0; n < 11; ++n) {
        a.frame();
        b.frame(3);
        ASSERT_EQ(0, std::memcmp(a.out->CurFloatCurve, b.out->CurFloatCurve, sizeof a.out->CurFloatCurve)) << n;
    }
    EXPECT_EQ(a.e().session_switch, 11);
    // First frame after the hand-over. Its phase is 23, where the scene arguments are 10 + 7 = 17
    // and 10 + 21 = 31, so the engines work on different pictures and must part again.
    a.frame();
    b.frame(3);
    EXPECT_NE(0, std::memcmp(a.out->CurFloatCurve, b.out->CurFloatCurve, sizeof a.out->CurFloatCurve));
}

TEST(DreFrame, FirmwareOff) {
    Stream s;
    s.frame();
    s.frame();
    const int count = s.e().FrameCount;
    s.d.reg->dre_fw_en = 0;
    // A grid smaller than the arrays shows that the bypass writes just the blocks in use.
    s.d.ireg->dre_blk_x_num = 4;
    s.d.ireg->dre_blk_y_num = 2;
    // Marks each output word, so that one the engine leaves alone reads 0x77777777. frame() also
    // feeds these marks back as previous curves, which the identity must not depend on.
    std::memset(s.out.get(), 0x77, sizeof *s.out);
    s.frame();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k) {
                const bool in_grid = y < 2 && x < 4;
                EXPECT_EQ(s.out->DRECurveSet[y][x][k], in_grid ? identity_point(k) : 0x77777777);
                EXPECT_EQ(s.out->CurFloatCurve[y][x][k], in_grid ? identity_point(k) << 7 : 0x77777777);
            }
    // A frame with the firmware off does not count towards the pause or the transition.
    EXPECT_EQ(s.e().FrameCount, count);
}

TEST(DreFrame, Events) {
    vt_test::LogCapture log;
    Stream s;
    s.d.levels(3, 100, 100, 100);
    // These three registers are moved away from the values expected below, so that a reload can be
    // told from no action.
    s.d.reg->dre_curve_en = 0;
    s.d.reg->dre_gain_flt_en = 0;
    s.d.reg->dre_iir_force_range = 3;
    s.in->eventFlags = 64;
    s.e().EventTriggerSetting(*s.in, s.out.get());
    EXPECT_EQ(log.count("KELDA", "[EvtTrigger] FieldRead"), 1);
    EXPECT_EQ(s.d.reg->dre_curve_en, 0);
    // The engine's working range still reads 128, one curve step in 7-bit fixed point, and has not
    // taken up the register value 3.
    EXPECT_EQ(s.e().iirForceRange, 128);
    // 48 sets two flag bits, 32 and 16, in one call; both messages must appear once.
    s.in->eventFlags = 48;
    s.e().EventTriggerSetting(*s.in, s.out.get());
    EXPECT_EQ(log.count("KELDA", "[EvtTrigger] ConfigChanged"), 1);
    EXPECT_EQ(log.count("KELDA", "[EvtTrigger] FieldWritten"), 1);
    EXPECT_EQ(log.count("KELDA", "[EvtTrigger] Intialize ZIZ"), 1);
    // This event brings the two enables back to 1, while the force range register keeps its 3 and
    // reaches the engine as 3 << 7 = 384.
    EXPECT_EQ(s.d.reg->dre_curve_en, 1);
    EXPECT_EQ(s.d.reg->dre_gain_flt_en, 1);
    EXPECT_EQ(s.e().iirForceRange, 3 << 7);
}

// The count stops at initialTransitionFrame + 11: 89 + 11 = 100 although 105 frames are played.
// Lowering the register to 1 pulls the count back to 1 + 11 = 12 on the next frame.
TEST(DreFrame, FrameCountSaturates) {
    Stream s(0xA5, 1, 89);
    for (int n = 0; n < 105; ++n) s.frame();
    EXPECT_EQ(s.e().FrameCount, 100);
    s.d.reg->initialTransitionFrame = 1;
    s.frame();
    EXPECT_EQ(s.e().FrameCount, 12);
}

TEST(DreFrame, EarlyTerminationLimits) {
    Stream s;
    DREVPReg& r = *s.d.reg;
    // These slopes and thresholds make each weight a plain function of one input, so that the
    // cases can sit exactly on the limits.
    r.bSkinWgtSlope = 16;        // skin weight = confidence
    r.dre_dync_spike_slope = 16;  // spike weight = measure - 144
    r.FltConfTh = 0;
    r.FltConfSlope = 128;  // flat weight = 256 - count
    struct Case {
        int spike_measure, skin, flat_count, flag;
    } cases[] = {
        {388, 244, 251, 1}, {389, 244, 251, 0}, {388, 245, 251, 0}, {388, 244, 252, 0}, {0, 0, 0, 1},
    };
    // The flag needs a spike weight of at most 244, a skin weight of at most 244 and a flat weight
    // of at least 5. The first case meets all three exactly (388 - 144 = 244, 244, 256 - 251 = 5);
    // the next three each miss one by a single step.
    for (const Case& c : cases) {
        std::memset(s.in.get(), 0, sizeof *s.in);
        // The other bins are zero, so the peak plus its neighbour is just this value.
        s.in->DREMaxHisSet[0][0][5] = c.spike_measure;
        s.in->DREChromaHist[0][0] = c.skin;
        s.in->DREFlatLineCountSet[0][0] = c.flat_count;
        s.e().EarlyTermination(*s.in);
        EXPECT_EQ(s.e().pWorkData->EarlyTerm[0][0], c.flag) << c.spike_measure << " " << c.skin << " " << c.flat_count;
        EXPECT_EQ(s.e().pWorkData->SkinWgt[0][0], c.skin);
        EXPECT_EQ(s.e().RawSkinWgtSet[0][0], c.skin);
        EXPECT_EQ(s.e().pWorkData->FlatWgt[0][0], 256 - c.flat_count);
    }
    // An empty histogram falls back to the register minimum instead of a negative weight.
    int zero[17] = {};
    EXPECT_EQ(s.e().vSpikeLumaWeight(zero), r.dre_dync_spike_wgt_min);
    int edge[17] = {};
    edge[0] = 100;
    edge[1] = 90;
    EXPECT_EQ(s.e().vSpikeLumaWeight(edge), 190 - 144);  // bin 0 pairs with bin 1
    // The last bin has no right neighbour and pairs with bin 15, giving 180 - 144 = 36.
    int top[17] = {};
    top[16] = 100;
    top[15] = 80;
    EXPECT_EQ(s.e().vSpikeLumaWeight(top), 180 - 144);
}

TEST(DreFrame, DebugFlags) {
    Stream s;
    s.d.levels(100, 3, 100, 100);
    // With the second level at 3, a request for 0 still ends as 64, and the core receives the same
    // flags.
    s.e().setDebugFlags(0);
    EXPECT_EQ(s.e().DebugFlags, 64u);
    EXPECT_EQ(s.d.core->DebugFlags, 64u);
    // With the levels back at 100 the result is exactly the requested 1; the earlier 64 does not
    // stick.
    s.d.levels(100, 100, 100, 100);
    s.e().setDebugFlags(1);
    EXPECT_EQ(s.e().DebugFlags, 1u);
}

// --- Stages on curves set by hand ----------------------------------------

TEST(DreFrame, CornerKernel) {
    Stream s;
    s.d.reg->BlkSpaFltType = 0;
    // The stage is called directly here, so the kernel has to be rebuilt by hand after the filter
    // type changes.
    s.e().calBlkSpaFltParam();
    std::mt19937 rng(3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k) s.out->DRECurveSet[y][x][k] = static_cast<int>(rng() % 256);
    // BlkSPF works in place, so the expected values need a copy of the curves from before the
    // call.
    auto before = std::make_unique<DREVPTopOutput>(*s.out);
    s.e().BlkSPF(*s.in, s.out.get());
    const auto& c = before->DRECurveSet;
    for (int k = 0; k < 17; ++k) {
        // At a corner just four blocks of the 3 by 3 kernel exist; their weights 4, 2, 2 and 1 sum
        // to 9, which replaces the full divisor. Adding 5 makes a remainder of 4 round up: a sum
        // of 13 gives 18 / 9 = 2.
        const int sum = 4 * c[0][0][k] + 2 * c[0][1][k] + 2 * c[1][0][k] + c[1][1][k];
        EXPECT_EQ(s.out->DRECurveSet[0][0][k], (sum + 5) / 9) << k;
    }
    s.d.reg->BlkSpaFltEn = 0;
    *s.out = *before;
    s.e().BlkSPF(*s.in, s.out.get());
    EXPECT_EQ(0, std::memcmp(s.out->DRECurveSet, before->DRECurveSet, sizeof before->DRECurveSet));
}

TEST(DreFrame, FlickerWeightRisesFromFrame16) {
    for (bool steady_rise : {false, true}) {
        Stream s;
        s.d.reg->deflickerEn = 1;
        for (int f = 1; f <= 20; ++f) {
            std::memset(s.in.get(), 0, sizeof *s.in);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) {
                    for (int b = 2; b <= 5; ++b) s.in->DREMaxHisSet[y][x][b] = 500;
                    // Either a small flutter, 505 on odd frames and 500 on even ones, or a steady
                    // climb of 10 a frame. The first counts as flicker, the second as a real
                    // change of the picture.
                    s.in->DREMaxHisSet[y][x][2] += steady_rise ? 10 * f : (f % 2) * 5;
                    s.in->DREMaxHisSet[y][x][10] = 100;
                }
            // The fallback blends the targets in place, so they are reset each frame; otherwise
            // the blends would pile up.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x)
                    for (int k = 0; k < 17; ++k) s.e().CurTgtCurve[y][x][k] = 100;
            s.e().BlkFlickerFallback(*s.in, s.out.get());
            // The weight is 4 at frame 16 and 20 at frame 20. Point 5 of the identity is 80, so
            // frame 16 gives (80 * 4 + 100 * 252) >> 8 = 99.
            const int w = steady_rise ? 0 : std::max(0, 4 * (f - 15));
            ASSERT_EQ(s.e().flickerAreaWgt[3][4], w) << f << " " << steady_rise;
            ASSERT_EQ(s.e().CurTgtCurve[3][4][5], (80 * w + 100 * (256 - w)) >> 8);
        }
    }
}

TEST(DreFrame, FlickerRingIndexOutOfRange) {
    Stream s;
    s.in->DREFlatLineCountSet[0][0] = 42;
    // An index outside the ring, negative or too large, restarts at slot 0: the flat count 42 is
    // stored there and the index moves on to 1.
    for (int idx : {-7, 16, 1000}) {
        s.e().flickerRingIdx = idx;
        s.e().BlkFlickerFallback(*s.in, s.out.get());
        EXPECT_EQ(s.e().flickerRingIdx, 1);
        EXPECT_EQ(s.e().flickerFlatRing[0][0][0], 42);
    }
}

TEST(DreFrame, FlickerZoneWeight) {
    Stream s;
    DREVPReg& r = *s.d.reg;
    r.deflickerEn = 1;
    r.deflickerFallbackRatioMin = 16;
    r.deflickerFallbackSlope = 640;
    r.deflickerFallbackRatioTh = 48;
    // An area weight of 64 lies 16 above the threshold 48, and the resulting blend weight 56 fits
    // 16 + (16 * 640 >> 8) = 16 + 40.
    for (auto& row : s.e().flickerAreaWgt)
        for (int& w : row) w = 64;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k) s.out->DRECurveSet[y][x][k] = 200;
    s.e().BlkFFP(*s.in, s.out.get());
    // The identity gets weight 56 and the curve 256 - 56 = 200, which happens to equal the curve
    // value as well. At k = 16 the sum gives 212, whether the end point counts as 256 or 255.
    for (int k = 0; k < 17; ++k) EXPECT_EQ(s.out->DRECurveSet[2][2][k], std::min((16 * k * 56 + 200 * 200) >> 8, 255));
    // With the stage off, the second call must leave the result of the first: point 3 stays at
    // 42688 >> 8 = 166, where a second blend would pull it down to 140.
    r.deflickerEn = 0;
    s.e().BlkFFP(*s.in, s.out.get());
    EXPECT_EQ(s.out->DRECurveSet[2][2][3], (48 * 56 + 200 * 200) >> 8);
}

TEST(DreFrame, LimitedRangeCapsTheTop) {
    Stream s;
    s.e().isLimitedRange = 1;
    // The input is zeroed, so the grid size has to be given before the stage has blocks to work
    // on.
    s.in->dre_blk_x_num = 16;
    s.in->dre_blk_y_num = 8;
    int* c = s.out->DRECurveSet[0][0];
    for (int k = 0; k < 17; ++k) c[k] = identity_point(k);
    // Raises points 8 to 12 above their bounds 196 + k - 1, which are 203 to 207; the stage must
    // cut each back to its own bound.
    for (int k = 8; k <= 12; ++k) c[k] = 250;
    c[7] = 202;  // at its bound 196 + 7 - 1: stays
    // The second block has point 12 one below the limit 208. Its lower points then stay at 255,
    // however far above their bounds they are.
    int* d = s.out->DRECurveSet[0][1];
    for (int k = 0; k < 17; ++k) d[k] = 255;
    d[12] = 207;
    s.e().LimitedRangeFallback(*s.in, s.out.get());
    const int expect[17] = {0, 16, 32, 48, 64, 80, 96, 202, 203, 204, 205, 206, 207, 208, 224, 240, 255};
    for (int k = 0; k < 17; ++k) EXPECT_EQ(c[k], expect[k]) << k;
    EXPECT_EQ(d[11], 255);  // point 12 below 208: only 13..15 change
    EXPECT_EQ(d[13], 208);
    EXPECT_EQ(d[16], 255);
}

TEST(DreFrame, PreviewZoom) {
    struct Case {
        // A weight of 256 means the identity replaces the curve, 0 that the curve is kept but
        // written to the float curve again, and -1 that the stage does nothing in this scenario.
        int scenario, width, expect_weight;
    } cases[] = {{2, 800, 256}, {2, 1920, 0}, {1, 800, -1}, {0, 800, -1}};
    for (const Case& c : cases) {
        Stream s;
        s.in->IspScenario = c.scenario;
        s.in->CurWidth = c.width;  // 16 blocks: 50 or 120 pixels each
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 17; ++k) {
                    s.out->DRECurveSet[y][x][k] = 100 + k;
                    // A marker no expected curve produces: if 7 survives, the stage has not
                    // written the float curve.
                    s.out->CurFloatCurve[y][x][k] = 7;
                }
        s.e().IspPreviewZoom(*s.in, s.out.get());
        for (int k = 0; k < 17; ++k) {
            const int v = c.expect_weight == 256 ? identity_point(k) : 100 + k;
            EXPECT_EQ(s.out->DRECurveSet[5][5][k], v) << c.width;
            EXPECT_EQ(s.out->CurFloatCurve[5][5][k], c.expect_weight < 0 ? 7 : v << 7);
        }
    }
}

// --- The filter step against a plain model --------------------------------

TEST(DreFrame, FilterStepModel) {
    Stream s;
    vt_test::CameraRig cam;
    std::mt19937 rng(11);
    for (int n = 0; n < 20000; ++n) {
        // The previous value carries 7 fractional bits and covers the full range of an 8-bit
        // curve, 0 to 32767. With coefficients below 300 the product stays under 10 million.
        const int tgt = static_cast<int>(rng() % 256), pre = static_cast<int>(rng() % 32768);
        const int c = static_cast<int>(rng() % 300);
        const int force = static_cast<int>(rng() % 512);
        s.e().iirForceRange = cam->iirForceRange = force;
        // Counts 0 to 2 around a pause of 1 and no transition exercise both sides of the condition
        // that permits the jump to the target.
        s.e().FrameCount = static_cast<int>(rng() % 3);
        s.d.reg->initialTransitionPause = 1;
        s.d.reg->initialTransitionFrame = 0;
        const bool force_ok = s.e().FrameCount >= 1;
        // Plain 32-bit model: the values here never overflow.
        const int t = tgt << 7, d = t - pre;
        int r, v;
        auto div = [](int a, int b) { return a / b; };
        if (force_ok && std::abs(d) <= force) {
            r = t;
            v = tgt;
        } else {
            const int p = d * c;
            // Half of the divisor is added away from zero, so rising and falling steps round
            // alike, and the result may not pass the target. From 0 towards 200 with c = 64: t =
            // 25600, r = 12800, v = 100.
            r = p < 0 ? std::max(pre + div(p - 64, 128), t) : std::min(pre + div(p + 64, 128), t);
            v = div(r + 64, 128);
        }
        int got = 0;
        ASSERT_EQ(s.e().IIR(tgt, pre, got, 7, c), v);
        ASSERT_EQ(got, r);
        // Camera: always forced within the range, never limited.
        int rc, vc;
        if (std::abs(d) <= force) {
            rc = t;
            vc = tgt;
        } else {
            const int p = d * c;
            // No limit at the target here: from 0 towards 100 with c = 256 the camera reaches 200,
            // where the display engine stops at 100.
            rc = p < 0 ? pre + div(p - 64, 128) : pre + div(p + 64, 128);
            vc = div(rc + 64, 128);
        }
        ASSERT_EQ(cam->IIR(tgt, pre, got, 7, c), vc);
        ASSERT_EQ(got, rc);
    }
    // A coefficient whose product passes 32 bits stops at the target.
    int got = 0;
    // A count before the end of the pause rules out the forced jump, so the result has to come
    // from the product, here 25600 * 5000000.
    s.e().FrameCount = 0;
    EXPECT_EQ(s.e().IIR(200, 0, got, 7, 5000000), 200);
    EXPECT_EQ(got, 200 << 7);
    EXPECT_EQ(s.e().IIR(0, 32640, got, 7, 5000000), 0);
    EXPECT_EQ(got, 0);
}

TEST(DreFrame, DynamicCoefficient) {
    Stream s;
    DREVPReg& r = *s.d.reg;
    int hist[17] = {}, pre[17], tgt[17];
    for (int i = 0; i < 17; ++i) pre[i] = tgt[i] = identity_point(i) << 7;
    // The targets are plain 8-bit points, whereas the previous curves carry 7 fractional bits; the
    // last argument tells the function that shift.
    for (int i = 0; i < 17; ++i) tgt[i] = identity_point(i);
    EXPECT_EQ(s.e().DynCAdaptCoef(hist, pre, tgt, 7), r.dre_dync_flt_coef_min);  // no pixels
    for (int& h : hist) h = 100000;
    for (int i = 0; i < 17; ++i) pre[i] = std::min(identity_point(i) + 60, 255) << 7;  // above the identity
    // The excess over the threshold is scaled by slope / 16 with rounding, added to the minimum
    // coefficient and then held at the maximum.
    EXPECT_EQ(s.e().DynCAdaptCoef(hist, pre, tgt, 7),
              std::min(r.dre_dync_flt_coef_min + ((r.dre_dync_flt_ovr_pxl_slope * (256 - r.dre_dync_flt_ovr_pxl_th) + 8) >> 4),
                       r.dre_dync_flt_coef_max));  // the measure capped at 256
}

TEST(DreFrame, CameraFilterAndSkin) {
    vt_test::CameraRig cam;
    auto in = std::make_unique<DRETopInput>();
    auto out = std::make_unique<DRETopOutput>();
    vt_test::fill_scene(*in, 8, 16, 4000, 3000, 0);
    cam.reg.dre_gain_flt_en = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k) cam->CurTgtCurve[y][x][k] = 3 * k;
    cam->DREGainIdxFlt(*in, out.get());
    // Point 9 of the target 3 * k is 27. The last block of the grid is checked, so a loop that
    // ends too early is caught.
    EXPECT_EQ(cam->CurFltCurve[7][15][9], 27);
    EXPECT_EQ(out->CurFloatCurve[7][15][9], 27 * 128);
    // A block without skin beside one of weight 200 gets Layer1_Ratio * 200.
    std::memset(cam->RawSkinWgtSet, 0, sizeof cam->RawSkinWgtSet);
    cam->RawSkinWgtSet[3][3] = 200;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k) out->DRECurveSet[y][x][k] = 100;
    cam->BlkSTFP(*in, out.get());
    // 3328 >> 8 = 13, and the next line keeps 13. Point 10 moves from 100 towards its identity 160
    // by (60 * 13 + 128) >> 8 = 3, which gives 103.
    const int p = (16 * 200 + 128) >> 8;  // 13
    const int dark = (p * 256 + 128) >> 8;
    EXPECT_EQ(out->DRECurveSet[3][4][10], 100 + (((160 - 100) * dark + 128) >> 8));
    // The end points are pinned to 0 and 255 although the curve held 100 there.
    EXPECT_EQ(out->DRECurveSet[3][4][0], 0);
    EXPECT_EQ(out->DRECurveSet[3][4][16], 255);
    EXPECT_EQ(out->DRECurveSet[0][15][10], 100);  // no skin within two blocks
}

TEST(DreFrame, IIREnableOnStandardOutput) {
    vt_test::CameraRig cam;
    auto in = std::make_unique<DRETopInput>();
    auto out = std::make_unique<DRETopOutput>();
    vt_test::fill_scene(*in, 8, 16, 4000, 3000, 0);
    testing::internal::CaptureStdout();
    cam->DREGainIdxFlt(*in, out.get());
    cam->DREGainIdxFlt(*in, out.get());
    cam.reg.dre_gain_flt_en = 0;
    cam->DREGainIdxFlt(*in, out.get());
    // One line for each of the two filtered calls; the third call, with the filter off, prints
    // nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "IIR enable\nIIR enable\n");
}

// --- Whole streams --------------------------------------------------------

TEST(DreFrame, SetUpForgetsNoState) {
    // Garbage and zeroed host memory, the same stream: bit-identical frames.
    Stream g(0xA5), z(0x00);
    for (int n = 0; n < 40; ++n) {
        g.frame();
        z.frame();
        // Compares the whole output structure, not just the curves. Both outputs were cleared by
        // the constructor, so words the engine leaves alone agree too.
        ASSERT_EQ(0, std::memcmp(g.out.get(), z.out.get(), sizeof *g.out)) << n;
    }
}

TEST(DreFrame, InstancesDoNotShareState) {
    // Two engines driven alternately give the frames of one engine alone.
    Stream a, b, alone;
    b.d.reg->bADLWeight3 = 16;  // a different kernel, rebuilt on every switch
    for (int n = 0; n < 30; ++n) {
        a.frame();
        b.frame(2);
        alone.frame();
        // A kernel or history kept outside the instance would pass from the second engine into the
        // first and break the match with the engine that runs undisturbed.
        ASSERT_EQ(0, std::memcmp(a.out.get(), alone.out.get(), sizeof *a.out)) << n;
    }
}

TEST(DreFrame, NullBlocksSkipTheFrame) {
    vt_test::LogCapture log;
    Stream s;
    s.frame();
    std::memset(s.out.get(), 0x11, sizeof *s.out);
    // Kept so that the block can be put back before the second half; otherwise the missing share
    // data might end the call before the output is looked at.
    auto saved = s.e().pShareData;
    s.e().pShareData = nullptr;
    s.frame();
    EXPECT_EQ(s.out->DRECurveSet[0][0][0], 0x11111111);
    EXPECT_EQ(log.count("KELDA", "pShareData is null"), 1);
    s.e().pShareData = saved;
    s.e().onCalculate(*s.in, nullptr);
    EXPECT_EQ(log.count("KELDA", "output is null"), 1);
}

TEST(DreFrame, LongFlatStreamStaysOnTarget) {
    // A still, flat picture raises the minimum coefficient every frame; the
    // filter keeps landing on the targets without overflowing.
    Stream s;
    s.frame();
    // The largest 32-bit value is passed after about 716 such steps, so 1000 frames reach the
    // saturation, and the minimum must stay there instead of wrapping.
    s.d.reg->dre_dync_flt_coef_increase = 3000000;
    for (int n = 0; n < 1000; ++n) {
        // The curves are carried by hand because frame() would also replace the still picture with
        // new statistics.
        std::memcpy(s.in->PreFloatCurve, s.out->CurFloatCurve, sizeof s.in->PreFloatCurve);
        for (auto& row : s.in->DREFlatLineCountSet)
            for (int& v : row) v = 300;
        s.e().onCalculate(*s.in, s.out.get());
    }
    EXPECT_EQ(s.d.reg->dre_dync_flt_coef_min, 2147483647);
    for (int k = 0; k < 17; ++k) {
        EXPECT_EQ(s.out->CurFloatCurve[2][3][k] >> 7, s.e().CurTgtCurve[2][3][k]);
        EXPECT_LE(s.d.share->shareFltCoef[2][3], 255);
    }
}

}  // namespace

namespace {

TEST(DreFrame, LongPauseStaysIdentity) {
    // A pause beyond initialTransitionFrame + 11: FrameCount never passes it.
    Stream s(0xA5, 20, 0);
    // Thirty frames are more than the pause of 20, so a count without its cap of 11 would have
    // ended the pause by now.
    for (int n = 0; n < 30; ++n) s.frame();
    EXPECT_EQ(s.e().FrameCount, 11);
    EXPECT_TRUE(identity_everywhere(*s.out));
}

TEST(DreFrame, SessionSwitchCoefficientsAndSkin) {
    Stream s;
    for (int n = 0; n < 6; ++n) s.frame();
    DREsharedata rec;
    s.e().getShareMemory(&rec);
    // 77 and 200 are markers: seeing them later proves that the values came from the record and
    // not from the engine's own statistics.
    for (auto& row : rec.sharePreSkinWgt)
        for (uint16_t& w : row) w = 77;
    for (auto& row : rec.shareFltCoef)
        for (uint8_t& c : row) c = 200;
    s.e().setShareMemory(&rec);
    EXPECT_EQ(s.e().session_switch_skin, 0);
    for (int n = 0; n < 2; ++n) {  // the skin weights of the record are adopted
        s.frame();
        EXPECT_EQ(s.e().PreSkinWgt[3][3], 77);
        EXPECT_EQ(s.e().session_switch_skin, n + 1);
    }
    // Hand-over frames keep the record's coefficients; then they decay by
    // two bits a frame down to the minimum, and from 25 on are dynamic.
    for (int n = 2; n < 11; ++n) s.frame();
    EXPECT_EQ(s.d.share->shareFltCoef[2][2], 200);
    // 200 >> 2 = 50, then 50 >> 2 = 12. The next step would give 3, which lies below the register
    // minimum, so the minimum is used.
    s.frame();  // session_switch 12
    EXPECT_EQ(s.d.share->shareFltCoef[2][2], 50);
    s.frame();
    EXPECT_EQ(s.d.share->shareFltCoef[2][2], 12);
    s.frame();
    EXPECT_EQ(s.d.share->shareFltCoef[2][2], s.d.reg->dre_dync_flt_coef_min);
    while (s.e().session_switch <= 24) s.frame();
    EXPECT_EQ(s.e().session_switch, 25);
}

TEST(DreFrame, FilterOffAdoptsSharedTargets) {
    Stream s;
    for (int n = 0; n < 4; ++n) s.frame();
    DREsharedata rec;
    s.e().getShareMemory(&rec);
    // A ramp of 15 per point, up to 240, differs from the identity and still fits the 8-bit
    // record.
    for (auto& blk : rec.shareTgtCurve)
        for (auto& c : blk)
            for (int k = 0; k < 17; ++k) c[k] = static_cast<uint8_t>(k * 15);
    s.e().setShareMemory(&rec);
    s.d.reg->dre_gain_flt_en = 0;
    // With the filter off, the two frames after a hand-over take the targets of the record instead
    // of computed ones.
    s.frame();
    s.frame();
    for (int k = 0; k < 17; ++k) EXPECT_EQ(s.out->CurFloatCurve[4][4][k], (k * 15) << 7);
    s.frame();  // from the third frame the engine's own targets
    EXPECT_EQ(s.out->CurFloatCurve[4][4][9], s.e().CurTgtCurve[4][4][9] << 7);
}

}  // namespace

namespace {

TEST(DreFrame, SkinWeightEasesDuringTheTransition) {
    struct Case {
        // Count 3 leaves n = 3 and 32 / 3 gives 11, so the result is (40 * 21 + 100 * 11) >> 5 =
        // 60. Count 6 leaves n = 0 and must not divide by it; that case and count 1 take the plain
        // weight 1.
        int frame_count, weight;  // 32/n rounded, n = pause + transition - FrameCount
    } cases[] = {{3, 11}, {4, 16}, {5, 32}, {6, 1}, {1, 1}};
    for (const Case& c : cases) {
        Stream s(0xA5, 1, 5);
        s.e().FrameCount = c.frame_count;
        // Beyond the two frames that adopt the weights of a record, so the easing itself is
        // tested.
        s.e().session_switch_skin = 5;
        for (auto& row : s.e().RawSkinWgtSet)
            for (int& w : row) w = 0;
        s.e().RawSkinWgtSet[3][3] = 200;  // own layer: (128 * 200 + 128) >> 8 = 100
        for (auto& row : s.e().PreSkinWgt)
            for (int& w : row) w = 40;
        s.e().BlkSTFP(*s.in, s.out.get());
        EXPECT_EQ(s.e().PreSkinWgt[3][3], (40 * (32 - c.weight) + 100 * c.weight) >> 5) << c.frame_count;
        EXPECT_EQ(s.d.share->sharePreSkinWgt[3][3], s.e().PreSkinWgt[3][3]);
        EXPECT_EQ(s.e().session_switch_skin, 6);
    }
}

TEST(DreCurvesLog, BinIndexSpread) {
    // First and last bins each above th: BinIdxDiff = ((0 + 16) * total + 128) >> 8.
    vt_test::LogCapture log;
    vt_test::DisplayRig r;
    auto in = std::make_unique<DREVPTopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
    // Empties all bins before the two ends are set, which makes the total 200 and the expected
    // value (16 * 200 + 128) >> 8 = 13.
    for (int b = 0; b < 17; ++b) in->DREMaxHisSet[0][0][b] = 0;
    in->DREMaxHisSet[0][0][0] = 100;
    in->DREMaxHisSet[0][0][16] = 100;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The curve calculation is called on its own, so the results of the earlier stage are
            // filled in by hand.
            r.work->EarlyTerm[y][x] = 1;
            r.work->FlatWgt[y][x] = 256;
        }
    // Level 3 opens this log, and the region ending at block 1 in both directions keeps it to a
    // single dump.
    r->log_state_list[1] = 3;
    r->roi_blk_x_end = 1;
    r->roi_blk_y_end = 1;
    r->DRECurveCalculation(*in);
    const auto& lines = log.lines();
    // The value stands on the line after its heading, hence the bound that leaves room for one
    // more line.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].text.find("** [Blending Info] BinIdxDiff **") != std::string::npos) {
            EXPECT_EQ(lines[i + 1].text, "DRECurveCalculation: 13 ");
        }
    // Without this count the loop above would pass unnoticed if the heading never appeared.
    EXPECT_EQ(log.count("KELDA", "** [Blending Info] BinIdxDiff **"), 1);
}

}  // namespace

namespace {

TEST(DreFrame, FilterPathMatchesTheStep) {
    // Every block of a decay frame steps as the single-point filter does,
    // whether its values are in the usual ranges or far outside them.
    std::mt19937 rng(31);
    Stream s;
    s.frame();
    // Otherwise the minimum would lift small decayed coefficients and they would no longer equal
    // the shared value >> 2.
    s.d.reg->dre_dync_flt_coef_min = 0;
    for (int n = 0; n < 20; ++n) {
        s.e().session_switch = 15;  // decay: the block's shared coefficient >> 2
        s.e().iirForceRange = static_cast<int>(rng() % 300);
        int coef[8][16], tgt[8][16][17], f_old[8][16][17];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                s.d.share->shareFltCoef[y][x] = static_cast<uint8_t>(rng());
                // Computed before the filter call, which writes the coefficient it used back into
                // the shared record.
                coef[y][x] = s.d.share->shareFltCoef[y][x] >> 2;
                const bool extreme = rng() % 8 == 0;
                for (int k = 0; k < 17; ++k) {
                    // The outliers sit at different points, 3 for the target and 5 for the
                    // previous curve, so each is met with an ordinary partner inside an otherwise
                    // ordinary block.
                    tgt[y][x][k] = extreme && k == 3 ? 40000 : static_cast<int>(rng() % 256);
                    s.in->PreFloatCurve[y][x][k] =
                        extreme && k == 5 ? -(1 << 23) : static_cast<int>(rng() % 32768) - 100;
                    f_old[y][x][k] = static_cast<int>(rng() % 256);
                }
            }
        std::memcpy(s.e().CurTgtCurve, tgt, sizeof tgt);
        std::memcpy(s.e().CurFltCurve, f_old, sizeof f_old);
        s.e().DREGainIdxFlt(*s.in, s.out.get());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 17; ++k) {
                    int r = 0;
                    const int v = s.e().IIR(tgt[y][x][k], s.in->PreFloatCurve[y][x][k], r, 7, coef[y][x]);
                    const int t = tgt[y][x][k];
                    ASSERT_EQ(s.out->CurFloatCurve[y][x][k], r) << y << " " << x << " " << k;
                    // The filtered curve may not pass the target, seen from its old value: with
                    // target 100 and step result 98 it becomes 100 coming from 120, but 98 coming
                    // from 90.
                    ASSERT_EQ(s.e().CurFltCurve[y][x][k], t < f_old[y][x][k] ? std::max(v, t) : std::min(v, t));
                    // Adding 8 before the shift rounds up just the top of the fraction: 12919
                    // gives 100 and 12920 gives 101. The clamp matters for the outliers, which lie
                    // far outside 8 bits.
                    ASSERT_EQ(s.d.share->shareFltCurve[y][x][k], std::clamp((r + 8) >> 7, 0, 255));
                }
    }
}

}  // namespace
