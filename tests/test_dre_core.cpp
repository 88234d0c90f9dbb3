// Block luma-curve cores of both engines.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "dre_support.h"
#include "test_support.h"

namespace {

// A display core ready to run. The register defaults and both pointers must be in place before
// ADLInitialize. The core keeps pointers to reg and work, so a test can change either afterwards
// and the next call sees it.
struct Core {
    DREVPReg reg{};
    std::unique_ptr<DREVPWorkData> work{new DREVPWorkData()};
    CDREVPCoreFW c;
    Core() {
        vt::dre::write_reg_defaults(reg);
        c.pDREReg = &reg;
        c.pWorkData = work.get();
        c.ADLInitialize();
    }
};

// Builds the statistics of one block. The sum is the average times the pixel count, so the core's
// division returns apl. With the default single pixel and no normalisation, the histogram values
// act directly as weights.
DREVPCoreInput block_input(const uint32_t (&hist)[17], uint32_t apl, uint32_t pixels = 1,
                           uint32_t normalize = 0) {
    DREVPCoreInput in{};
    for (int i = 0; i < 17; ++i) in.LumaHist[i] = hist[i];
    in.RGBMaxSum = apl * pixels;
    in.PixelCount = pixels;
    in.NormalizeEn = normalize;
    return in;
}

// The block cores end their curve at 256, not at the 255 used by the engine's stored camera
// curves.
void expect_identity(const uint16_t* c) {
    for (int i = 0; i < 17; ++i) EXPECT_EQ(c[i], 16 * i) << i;
}

TEST(DreCore, EqualisationOffKeepsIdentity) {
    Core k;
    k.c.bALOnOff = 0;
    // Non-zero weights make sure that the later blends cannot bend the curve either: moving the
    // identity toward itself changes nothing. The skin weight must still reach the output.
    k.work->SpikeWgt[0][0] = 200;
    k.work->SkinWgt[0][0] = 100;
    const uint32_t h[17] = {0, 0, 50, 90, 10, 0, 300, 20, 0, 0, 0, 5, 0, 0, 0, 0, 1};
    DREVPCoreOutput out{};
    k.c.vDrvADLProc_int(block_input(h, 100), &out);
    expect_identity(out.LumaCurve);
    EXPECT_EQ(out.SkinWgt, 100);
}

TEST(DreCore, NormalisedWeightsAddUp) {
    Core k;
    std::mt19937 rng(5);
    for (int n = 0; n < 200; ++n) {
        uint32_t h[17];
        // Every third round draws counts from 0 to 4, where rounding errors are large compared
        // with the bins.
        for (uint32_t& v : h) v = rng() % (n % 3 == 0 ? 5 : 100000);
        if (std::accumulate(h, h + 17, 0u) == 0) continue;
        uint16_t w[17];
        k.c.u1DrvGetLumaHistWeight(h, w, 256, 1, 1);
        // The sum must be exactly 256. Rounding each bin alone would fail: three equal bins of
        // 85.33 would give 85 each, or 255 in all.
        EXPECT_EQ(std::accumulate(w, w + 17, 0), 256);
    }
    const uint32_t one[17] = {0, 0, 0, 0, 0, 0, 0, 1000};
    uint16_t w[17];
    k.c.u1DrvGetLumaHistWeight(one, w, 256, 1, 1);
    EXPECT_EQ(w[7], 256);
    k.c.vSpikeLumaWeight(w);
    EXPECT_EQ(k.c.MaxBinSum, 256u);  // the peak plus an empty neighbour
    // An empty histogram with normalisation on has a sum of zero to divide by, and must give zero
    // weights instead.
    const uint32_t zero[17] = {};
    k.c.u1DrvGetLumaHistWeight(zero, w, 256, 1, 1);
    for (uint16_t v : w) EXPECT_EQ(v, 0);
    k.c.u1DrvGetLumaHistWeight(one, w, 256, 0, 0);  // no pixels: zero weights
    for (uint16_t v : w) EXPECT_EQ(v, 0);
}

TEST(DreCore, DefaultOffsets) {
    Core k;
    // Each offset falls linearly between two thresholds and stays flat outside them. Black goes
    // from 52 at index 96 to 16 at 128, so 112 lies halfway at 34; white goes from 32 at index 10
    // to 0 at 25.
    const struct {
        int index, offset;
    } black[] = {{0, 52}, {96, 52}, {112, 34}, {128, 16}, {255, 16}},
      white[] = {{0, 32}, {10, 32}, {25, 0}, {200, 0}};
    for (auto c : black) {
        k.c.bBlackIndex = static_cast<uint8_t>(c.index);
        k.c.vDrvDynamicBSOffset();
        EXPECT_EQ(k.c.bBSOffset, c.offset) << c.index;
    }
    for (auto c : white) {
        k.c.bWhiteIndex = static_cast<uint8_t>(c.index);
        k.c.vDrvDynamicWSOffset();
        EXPECT_EQ(k.c.bWSOffset, c.offset) << c.index;
    }
}

TEST(DreCore, NoSmoothingWithoutSecondAndThirdWeights) {
    Core k;
    // The first weight alone must not smooth. If the kernel were applied, it would average each
    // bin with the next one, and bin 2 would become about (3 + 40) / 2 instead of 3.
    k.reg.bADLWeight1 = 77;
    k.reg.bADLWeight2 = 0;
    k.reg.bADLWeight3 = 0;
    const uint16_t w[17] = {1, 2, 3, 40, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99};
    uint16_t fir[16];
    // The kernel has to be built before HistFIR reads it. The result has 16 entries, one for each
    // curve step, so the 99 in bin 16 must not appear.
    k.c.LowPassFilter(CDREVPCoreFW::u4FIR);
    k.c.HistFIR(w, fir, CDREVPCoreFW::u4FIR);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fir[i], w[i]);
}

TEST(DreCore, SharedKernelAcrossInstances) {
    Core a, b;
    // Different smoothing weights give the two cores different kernels, while the class has one
    // kernel buffer for all instances.
    b.reg.bADLWeight1 = 8;
    b.reg.bADLWeight2 = 16;
    b.reg.bADLWeight3 = 64;
    const uint32_t h[17] = {5, 9, 30, 80, 120, 60, 40, 30, 20, 10, 8, 6, 4, 3, 2, 1, 1};
    DREVPCoreOutput alone_a{}, alone_b{};
    a.c.vDrvADLProc_int(block_input(h, 60), &alone_a);
    b.c.vDrvADLProc_int(block_input(h, 60), &alone_b);
    // The two tunings must produce different curves, otherwise using the wrong kernel would go
    // unnoticed below.
    ASSERT_NE(0, std::memcmp(alone_a.LumaCurve, alone_b.LumaCurve, sizeof alone_a.LumaCurve));
    for (int n = 0; n < 4; ++n) {
        DREVPCoreOutput oa{}, ob{};
        a.c.vDrvADLProc_int(block_input(h, 60), &oa);
        // The other core ran last and left its own kernel in the shared buffer, so this one must
        // detect that and rebuild, although its registers have not changed.
        EXPECT_EQ(a.c.bParamChange, 1);
        b.c.vDrvADLProc_int(block_input(h, 60), &ob);
        EXPECT_EQ(0, std::memcmp(oa.LumaCurve, alone_a.LumaCurve, sizeof oa.LumaCurve));
        EXPECT_EQ(0, std::memcmp(ob.LumaCurve, alone_b.LumaCurve, sizeof ob.LumaCurve));
    }
    DREVPCoreOutput again{};
    // The same core runs twice in a row here, so the kernel in the buffer is already its own and
    // no rebuild is reported.
    b.c.vDrvADLProc_int(block_input(h, 60), &again);
    EXPECT_EQ(b.c.bParamChange, 0);
}

TEST(DreCore, BlackRegionOffAndStrongOffset) {
    Core k;
    k.reg.bBSLevel = 3;
    k.c.bBSOnOff = 0;
    const uint32_t flat[17] = {};
    uint16_t w[17] = {};
    uint16_t curve[17];
    // LocalHistEqualized is called directly, without the step that computes the content indices,
    // so the test supplies the index itself.
    k.c.bBlackIndex = 0;
    k.c.LocalHistEqualized(w, curve);
    // With the black region off, its three bins contribute no step, which keeps points 0 to 3 at
    // zero. The first rise comes from bin 3 and shows at point 4.
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(curve[i], 0) << i;  // levels up to 48 stay black
    EXPECT_GT(curve[4], 0);
    (void)flat;

    // A strong black offset of 40 zeroes two black steps and halves the third.
    Core s;
    s.reg.bBSLevel = 4;
    s.c.bStrongBSOffset = 1;
    // Equal low and high offsets give 40 whatever the black index is.
    s.c.bBSOffsetL = s.c.bBSOffsetH = 40;
    uint16_t cs[17];
    s.c.LocalHistEqualized(w, cs);
    // Zero weights: every step is its DC gain / 4 = 4; the third black step
    // becomes 4 - ((8*4 + 8) >> 4) = 2, the fourth keeps 4.
    const int steps[16] = {0, 0, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    const int total = std::accumulate(steps, steps + 16, 0);
    // The steps add up to 54, so the scale is (27 + 262144) / 54 = 4855. Point 3 has accumulated 2
    // and becomes (9710 + 512) >> 10 = 9; point 4 has accumulated 6 and becomes 28.
    const uint32_t norm = ((total >> 1) + (1u << 18)) / total;
    int acc = 0;
    for (int i = 0; i < 15; ++i) {
        acc += steps[i];
        EXPECT_EQ(cs[i + 1], std::min<uint32_t>((norm * acc + 512) >> 10, 256)) << i;
    }
    EXPECT_EQ(cs[16], 256);
}

TEST(DreCore, ZeroHistogramUsesDcGains) {
    Core k;
    const uint32_t zero[17] = {};
    DREVPCoreOutput out{};
    // With a pixel count of zero, the averages must come out as 0 instead of dividing by it.
    k.c.vDrvADLProc_int(block_input(zero, 0, 0), &out);
    EXPECT_EQ(k.c.u4APL, 0u);
    EXPECT_EQ(k.c.u4SkinConf, 0u);
    // Equal DC steps in every bin: the equalisation is the identity.
    expect_identity(k.c.waHECurve);
}

TEST(DreCore, DisplaySpikeStage) {
    Core k;
    const uint16_t above[17] = {0, 30, 50, 70, 90, 110, 130, 150, 170, 190, 210, 220, 230, 240, 248, 252, 256};
    uint16_t out[17];
    k.work->SpikeWgt[0][0] = 0;
    k.c.vSpikeLumaCurve(above, out, nullptr);
    EXPECT_EQ(0, std::memcmp(above, out, sizeof out));
    k.work->SpikeWgt[0][0] = 255;
    k.reg.bSpikeBlendmethod = 3;
    k.c.vSpikeLumaCurve(above, out, nullptr);
    EXPECT_EQ(0, std::memcmp(above, out, sizeof out));  // method 3 only raises
    // Every inner point lies below the identity. Weight 255 brings it all the way there: point 4
    // is 14 short of 64, and (14 * 255 + 128) >> 8 = 14.
    const uint16_t below[17] = {0, 8, 20, 40, 50, 60, 80, 100, 120, 140, 150, 170, 180, 200, 220, 230, 256};
    k.c.vSpikeLumaCurve(below, out, nullptr);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(out[i], below[i] + (((16 * i - below[i]) * 255 + 128) >> 8)) << i;
}

TEST(DreCore, CameraSpikeStagePullsDownToo) {
    DREReg reg{};
    vt::dre::write_reg_defaults(reg);
    std::unique_ptr<DREVPWorkData> work(new DREVPWorkData());
    CDRECoreFW c;
    c.pDREReg = &reg;
    c.pWorkData = work.get();
    c.ADLInitialize();
    // The same method as in the display test, but the camera stage also lowers points above the
    // identity. It takes its weight from the histogram weights passed in, not from the stored
    // spike weight.
    reg.bSpikeBlendmethod = 3;
    const uint16_t above[17] = {0, 30, 50, 70, 90, 110, 130, 150, 170, 190, 210, 220, 230, 240, 248, 252, 256};
    uint16_t weights[17] = {};
    weights[4] = 256;  // spike measure 256 -> weight min(0 + ((64*(256-144)+8)>>4), 255) = 255
    uint16_t out[17];
    c.vSpikeLumaCurve(above, out, weights);
    // Point 4 is 26 above 64, and (26 * 255 + 128) >> 8 = 26, so it lands on the identity.
    for (int i = 1; i < 16; ++i) EXPECT_EQ(out[i], above[i] - (((above[i] - 16 * i) * 255 + 128) >> 8)) << i;
    // Measure 256: A = min((64 * 128 + 8) >> 4, max), bin factor 640 (peak below bin 5).
    EXPECT_EQ(c.vCompactLumaWeight(weights), 256);  // (640 * 255) >> 8 = 637, camera limit 256
    // A maximum of 100 separates the two limits: 250 is below the camera's fixed 256 but above the
    // register value, which the display core also applies to the final result.
    reg.dre_dync_compact_wgt_max = 100;
    EXPECT_EQ(c.vCompactLumaWeight(weights), 250);  // (640 * 100) >> 8
    Core d;
    d.reg.dre_dync_compact_wgt_max = 100;
    EXPECT_EQ(d.c.vCompactLumaWeight(weights), 100);  // the display limit is the register's
}

TEST(DreCore, CompactGainBeforePivot) {
    Core k;
    k.reg.bCompactBlendmethod = 4;
    k.reg.bGreenWgtSlope = 16 * 16;  // G = min((256 * 16 + 8) >> 4, 256) = 256 with green 16
    uint16_t weights[17] = {};
    weights[8] = 128;
    weights[9] = 128;  // compact measure 256 -> weight 255 (display limit), bin factor 256
    // The curve lies below the identity up to point 9 and crosses it at point 10, which fixes the
    // place from which the pivot is counted.
    const uint16_t in[17] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 100, 170, 190, 200, 220, 230, 245, 256};
    uint16_t out[17];
    k.c.vCompactLumaCurve(in, out, weights, 16);
    // First point above the identity is 10 (170 > 160); the pivot one after.
    const int pivot = 11;
    // The ratio is single precision and the blend double, as the expected result is truncated and
    // a different precision could shift it by one. Here w is 255, so the gain equals the ratio,
    // about 1.08, and point 10 goes from 170 to 183.
    const float r = 190.0f / 176.0f;
    const uint32_t w = (256 * 255) >> 8;
    const float g = static_cast<float>(1.0 + (static_cast<double>(r) - 1.0) * w / 255.0);
    uint16_t expect[17];
    std::memcpy(expect, in, sizeof expect);
    for (int i = 1; i < 16; ++i) {
        if (i < pivot) expect[i] = static_cast<uint16_t>(std::min(std::max(g * in[i], 0.0f), 256.0f));
        // If scaling leaves a point below its predecessor, the predecessor is replaced by the mean
        // of its two neighbours. The check runs inside the loop because it uses points that are
        // already final.
        if (i >= 2 && expect[i] < expect[i - 1]) expect[i - 1] = (expect[i - 2] + expect[i]) >> 1;
    }
    for (int i = 0; i < 17; ++i) EXPECT_EQ(out[i], expect[i]) << i;
}

TEST(DreCore, CompensationThroughTheAverage) {
    Core k;
    // A curve through (A, A): the compensation leaves it unchanged.
    uint16_t in[17];
    for (int i = 0; i < 17; ++i) in[i] = static_cast<uint16_t>(16 * i);
    in[3] = 40;
    in[12] = 200;
    // The curve maps 128 to 128, so the target equals the average and both gains are exactly one
    // (256). The bumps at points 3 and 12 must survive.
    k.c.u4APL = 128;  // point 8 = 128 on the identity
    uint16_t out[17];
    k.c.vAPLCompCurve(in, out);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(out[i], in[i]) << i;
}

TEST(DreCore, AverageLevelOutOfRange) {
    vt_test::LogCapture log;
    Core k;
    uint16_t in[17];
    for (int i = 0; i < 17; ++i) in[i] = static_cast<uint16_t>(16 * i);
    // The segment is the average divided by 16, here 6250, while the curve has only 16 segments.
    k.c.u4APL = 100000;  // from a host sum far beyond the 8-bit scale
    uint16_t out[17];
    k.c.vAPLCompCurve(in, out);
    EXPECT_EQ(log.count("KELDA", "[binnum out of range] binnum = 6250"), 1);
    EXPECT_EQ(log.count("KELDA", "[binnum out of range] RGBMaxIn = 100000"), 1);
    // M = 256, T = 256 + ((255 * (100000 - 256) + 128) >> 8), gLow = T: the
    // scaled points pass 16 bits from point 11 on and saturate.
    const int64_t t = 256 + ((255 * (100000 - 256) + 128) >> 8);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(out[i], std::min<int64_t>((t * 16 * i + 128) >> 8, 65535)) << i;
    EXPECT_EQ(out[15], 65535);
    unsigned int mapped = 0;
    // An input past the end of the curve returns the last point, through both the return value and
    // the reference.
    EXPECT_EQ(k.c.RGBMaxCurveMap(300, mapped, in), 256u);
    EXPECT_EQ(mapped, 256u);
}

TEST(DreCore, LevelsOutsideTheCurveStayInBounds) {
    // Stretch levels and bounds far outside 0..16 (ASan checks the accesses).
    Core k;
    std::mt19937 rng(9);
    const uint32_t h[17] = {5, 9, 30, 80, 120, 60, 40, 30, 20, 10, 8, 6, 4, 3, 2, 1, 1};
    for (int n = 0; n < 300; ++n) {
        // The draws run from -5 to 34, so the levels include negative values and values beyond the
        // 16 bins. The block indices below take any 32-bit value, although the weight tables are
        // only 8 x 16.
        k.reg.bBSLevel = static_cast<int32_t>(rng() % 40) - 5;
        k.reg.bWSLevel = static_cast<int32_t>(rng() % 40) - 5;
        k.c.bLevelLowBnd = rng() % 300;
        k.c.bLevelHighBnd = rng() % 40;
        k.work->blk_x_idx = rng();
        k.work->blk_y_idx = rng();
        k.c.DebugFlags = 64;
        DREVPCoreOutput out{};
        k.c.vDrvADLProc_int(block_input(h, rng() % 300), &out);
        // Whatever the tuning, the end points stay fixed at 0 and 256.
        EXPECT_EQ(out.LumaCurve[0], 0);
        EXPECT_EQ(out.LumaCurve[16], 256);
    }
    // Re-initialising restores the level bounds randomised above; the two stretch levels are
    // registers and are set by hand.
    k.c.ADLInitialize();
    k.reg.bBSLevel = 0;
    k.reg.bWSLevel = 200;  // white region off; the mid region spans 0..15
    uint16_t w[17] = {};
    uint16_t curve[17];
    // All 16 bins now belong to the mid region and have zero weight, so every step is the same and
    // the curve is the identity.
    k.c.LocalHistEqualized(w, curve);
    expect_identity(curve);
}

TEST(DreCore, SingleOperations) {
    Core k;
    unsigned int apl, skin, green;
    // The sums are divided by a count of 8: 1000 / 8 = 125, 90 / 8 gives 11 and 17 / 8 gives 2.
    k.c.BasicInfoCal(1000, 90, &apl, &skin, 8, 17, &green);
    EXPECT_EQ(apl, 125u);
    EXPECT_EQ(skin, 11u);
    EXPECT_EQ(green, 2u);
    // A zero count must write zeros; the outputs still hold 125, 11 and 2 from the call before.
    k.c.BasicInfoCal(1000, 90, &apl, &skin, 0, 17, &green);
    EXPECT_EQ(apl + skin + green, 0u);
    // The slope has four fractional bits: (1280 + 8) >> 4 = 80. An input of 1000 would give 8000
    // and is capped at 256.
    EXPECT_EQ(k.c.vAdapSecondLumaWeight(10), (128u * 10 + 8) >> 4);
    EXPECT_EQ(k.c.vAdapSecondLumaWeight(1000), 256u);
    EXPECT_EQ(k.c.vAdaptGreenWeight(3), 24u);
    uint16_t c[17];
    k.c.vDrvADLBuildDefault(c);
    expect_identity(c);
    const uint16_t w[17] = {10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    k.c.vDrvGetBlackWhiteIndex(w);
    // The two darkest bins count 24 each per unit of weight: 24 * 20 = 480, which scales to index
    // 20. No weight lies in the bright bins, so the white index is 0.
    EXPECT_EQ(k.c.bBlackIndex, (256 * 480 + 3072) / 6144);
    EXPECT_EQ(k.c.bWhiteIndex, 0);
    // The bin count is an argument, so the routine must also work on five bins: four equal ones
    // get 64 each.
    uint32_t hist[5] = {1, 1, 1, 1, 0};
    uint16_t out5[5];
    k.c.bHistogramNormalization(hist, out5, 5, 256, 1, 1);
    EXPECT_EQ(out5[0] + out5[1] + out5[2] + out5[3] + out5[4], 256);
}

}  // namespace
