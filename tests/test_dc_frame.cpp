// Dynamic contrast frame driver: the statistics steps and the frame's order.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>

#include "dc_support.h"
#include "test_support.h"
#include "vistune/dc.h"

namespace {

using namespace vt_test;

TEST(DcFrame, PictureLevelAndSkinRatio) {
    CPQDCFW fw;
    unsigned apl = 7, skin = 7;
    // The sum is 1000.5 times the area, a tie that goes up to 1001. The skin ratio is in 1/256 of
    // the area: 1024 * 256 / 4096 = 64.
    fw.BasicInfoCal(1000 * 4096 + 2048, 4096, 1024, &apl, &skin);
    EXPECT_EQ(apl, 1001u);  // rounded to the nearest
    EXPECT_EQ(skin, 64u);
    // With no area nothing is divided, and both results are written as 0 over the values of the
    // call before.
    fw.BasicInfoCal(1000, 0, 1024, &apl, &skin);
    EXPECT_EQ(apl, 0u);
    EXPECT_EQ(skin, 0u);
}

TEST(DcFrame, RangeConversion) {
    CPQDCFW fw;
    unsigned h[17], full[17];
    for (int i = 0; i < 17; ++i) h[i] = 1000u * i + static_cast<unsigned>(i * i * 37);
    // 262144 is the largest area whose counts pass unchanged. One pixel more and they are divided
    // by 256, rounded: 1037 in bin 1 becomes 4.
    fw.HistLmt2Full(1, 262144, h, full);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(full[i], h[i]);
    fw.HistLmt2Full(1, 262145, h, full);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(full[i], (h[i] + 128) >> 8);
    // Limited range: the bin pairs and fractions of the resampling.
    const int pairs[17][3] = {{1, 2, 0},     {1, 2, 219},   {2, 3, 183},   {3, 4, 147},  {4, 5, 111},  {5, 6, 75},
                              {6, 7, 39},    {7, 8, 3},     {7, 8, 222},   {8, 9, 186},  {9, 10, 150}, {10, 11, 114},
                              {11, 12, 78},  {12, 13, 42},  {13, 14, 6},   {13, 14, 225}, {14, 15, 189}};
    unsigned wave[17];
    for (int i = 0; i < 17; ++i) wave[i] = i % 2 ? 5000u : 1000u + 100u * i;  // differences of both signs
    fw.HistLmt2Full(0, 4096, wave, full);
    for (int i = 0; i < 17; ++i) {
        // Signed on purpose, as the second bin is often the smaller. For i = 1, 5000 and 1200 give
        // (-3800 * 219 + 128) / 255 = -3263, truncated toward zero, and so 1737.
        const int a = wave[pairs[i][0]], b = wave[pairs[i][1]];
        EXPECT_EQ(full[i], static_cast<unsigned>(a + ((b - a) * pairs[i][2] + 128) / 255)) << i;
    }
    EXPECT_EQ(full[0], wave[1]);
    // Saturated bins do not overflow the interpolation.
    unsigned big[17] = {0};
    // This count times 219 is about 2.9e10, far beyond 32 bits, so the product has to be formed in
    // 64.
    big[2] = 0x7FFFFFF;
    fw.HistLmt2Full(0, 4096, big, full);
    EXPECT_EQ(full[1], static_cast<unsigned>((int64_t{0x7FFFFFF} * 219 + 128) / 255));
    EXPECT_EQ(full[2], static_cast<unsigned>(int64_t{0x7FFFFFF} + (-int64_t{0x7FFFFFF} * 183 + 128) / 255));
}

TEST(DcFrame, ContourCountsAboveLumaCountsGiveZero) {
    CPQDCFW fw;
    ADLOutput out{};
    unsigned luma[17], contour[17];
    for (int i = 0; i < 17; ++i) {
        luma[i] = 100;
        // Bin 4 has more contour than luma counts. The difference is held at 0, since 100 - 150
        // would wrap to a huge unsigned count; the other bins keep 100 - 30 = 70.
        contour[i] = i == 4 ? 150 : 30;
    }
    fw.LmtFullSettings1(1, 4096, luma, contour, &out);
    EXPECT_EQ(out.dync_cboost_yoffset, 0u);
    EXPECT_EQ(fw.dwFullHist[4], 0u);
    EXPECT_EQ(fw.dwFullHist[5], 70u);
    // The same counts marked as limited range change the offset from 0 to 16.
    fw.LmtFullSettings1(0, 4096, luma, contour, &out);
    EXPECT_EQ(out.dync_cboost_yoffset, 16u);
    // With the difference switched off the contour counts are not subtracted, so bin 4 keeps its
    // 100.
    fw.pADLReg->bHistDiffEn = 0;
    fw.LmtFullSettings1(1, 4096, luma, contour, &out);
    EXPECT_EQ(fw.dwFullHist[4], 100u);
}

TEST(DcFrame, ContourStatistics) {
    CPQDCFW fw;
    unsigned luma[17], contour[17];
    for (int i = 0; i < 17; ++i) {
        // In units of 2048 a bin holds 100 luma counts and an interval, made of two neighbouring
        // bins, holds 200; the sums worked out below use this unit.
        luma[i] = 2048u * 100;
        contour[i] = 2048u * (i < 8 ? 40u : 10u);  // 40 % and 10 %
    }
    fw.vContourStatistics(1, luma, contour);
    // Cpercent 40: (40 - 24) * 8 = 128 -> 8; 10 %: 0; the mixed interval 7: 25 % -> 8 -> 1.
    for (int j = 0; j < 7; ++j) EXPECT_EQ(fw.wContourConf[j], 8) << j;
    EXPECT_EQ(fw.wContourConf[7], 1);
    for (int j = 8; j < 16; ++j) EXPECT_EQ(fw.wContourConf[j], 0) << j;
    // Seven intervals of 8 and the mixed one with 1.
    EXPECT_EQ(fw.ContourConfSum, 57u);
    // Interval sums: luma 16 * 200, contour 7 * 80 + 50 + 8 * 20.
    EXPECT_EQ(fw.ContourRatio, (770u * 256 + 1600) / 3200);
    // Limited range: intervals 0 and 15 stay 0.
    for (int i = 0; i < 17; ++i) contour[i] = 2048u * 90;
    fw.vContourStatistics(0, luma, contour);
    EXPECT_EQ(fw.wContourConf[0], 0);
    EXPECT_EQ(fw.wContourConf[15], 0);
    for (int j = 1; j < 15; ++j) EXPECT_EQ(fw.wContourConf[j], 32) << j;  // (90-24)*8 = 528 > 519
    EXPECT_EQ(fw.ContourConfSum, 14u * 32);
    // No luma: ratio 255. Huge counts: the ratio is formed without overflow.
    std::memset(luma, 0, sizeof luma);
    fw.vContourStatistics(1, luma, contour);
    EXPECT_EQ(fw.ContourRatio, 255u);
    for (int i = 0; i < 17; ++i) {
        luma[i] = 0xFFFFFFFFu;
        contour[i] = 0x7FFFFFFFu;
    }
    fw.vContourStatistics(1, luma, contour);
    EXPECT_EQ(fw.ContourRatio, 128u);
    // Switched off, both results are cleared; the 128 of the previous call must not linger.
    fw.pADLReg->bContourHistEn = 0;
    fw.vContourStatistics(1, luma, contour);
    EXPECT_EQ(fw.ContourRatio, 0u);
    EXPECT_EQ(fw.ContourConfSum, 0u);
}

TEST(DcFrame, ChromaBoostGain) {
    CPQDCFW fw;
    ADLOutput out{};
    fw.vControlHWSettings(&out);  // SDR: not controlled
    EXPECT_EQ(out.cboost_gain, 128u);
    // Eight consecutive output words from contour_eds_slope on, compared as one block, so the
    // order of the members matters.
    const uint32_t fixed[8] = {8, 8, 16, 0, 47, 0, 47, 31};
    EXPECT_EQ(std::memcmp(&out.contour_eds_slope, fixed, sizeof fixed), 0);
    EXPECT_EQ(out.skin_conf_en, 1u);
    EXPECT_EQ(out.w1_skin_bright_wgt, 16u);
    EXPECT_EQ(out.w1_skin_dark_wgt, 63u);

    *fw.pADLReg = *fw.pADLRegHDR;  // adaptive: 128 at confidence 128, 64 from 192
    ADLReg& r = *fw.pADLReg;
    EXPECT_EQ(std::memcmp(&out.contour_eds_slope, fixed, sizeof fixed), 0);
    struct Case {
        uint32_t sum, target;
    };
    // Between the thresholds the gain falls by 1 per step of confidence. 160 lies 32 past the
    // lower one: 6176 / 64 = 96, rounded down.
    const Case cases[] = {{0, 128}, {128, 128}, {160, (128 * 64 + 32 - 64 * 32) / 64}, {192, 64}, {400, 64}};
    for (const Case& c : cases) {
        fw.ContourConfSum = c.sum;
        r.bADLSceneChange = 1;  // the previous frame was a cut: jump to the target
        fw.vControlHWSettings(&out);
        EXPECT_EQ(out.cboost_gain, c.target) << c.sum;
        EXPECT_EQ(fw.u4CboostGainPre, c.target * 64) << c.sum;
    }
    EXPECT_EQ(out.contour_eds_slope, 4u);  // register words 73..80
    // Without a cut: k = strength + 1 of 64.
    r.bADLSceneChange = 0;
    fw.ContourConfSum = 0;
    fw.vControlHWSettings(&out);
    // The last case left the state at 64 * 64. An eighth of the way to 128 gives 1024 + 3584 =
    // 4608, a gain of 72.
    EXPECT_EQ(fw.u4CboostGainPre, 8u * 128 + ((56u * 64 * 64 + 32) >> 6));
    // The share k stops at 63. The limit must apply before 1 is added, or 0xFFFFFFFF would wrap to
    // a share of 0 and the gain would not move.
    for (uint32_t s : {62u, 63u, 1000u, 0xFFFFFFFFu}) {
        r.bIIRStrengthCboost = s;
        fw.u4CboostGainPre = 0;
        fw.vControlHWSettings(&out);
        EXPECT_EQ(fw.u4CboostGainPre, 63u * 128) << s;
    }
    r.bCboostContourThL = r.bCboostContourThH = 150;  // equal thresholds never divide
    r.bADLSceneChange = 1;
    fw.ContourConfSum = 150;
    fw.vControlHWSettings(&out);
    EXPECT_EQ(out.cboost_gain, 128u);
    r.bEnforceIIRCboostEn = 1;  // filtered also after a cut
    fw.ContourConfSum = 400;
    fw.vControlHWSettings(&out);
    // The strength is still the huge one from the loop above, so k is 63: 63 * 64 + 128 = 4160, a
    // gain of 65. A jump to the target would give exactly 64.
    EXPECT_NE(out.cboost_gain, 64u);
}

TEST(DcFrame, NormalisationTotals512) {
    CPQDCFW fw;
    unsigned flat[17];
    for (auto& v : flat) v = 1000;
    uint16_t out[17];
    fw.bHistogramNormalization(flat, out, 17, 512);
    // Reciprocal of the total with 22 fraction bits, rounded. 512 << 22 is 2^31 and still fits an
    // unsigned.
    const unsigned div = (8500u + (512u << 22)) / 17000u;
    unsigned prev = 0;
    for (int i = 0; i < 17; ++i) {
        // The running sum is rounded and each bin gets the difference from the one before, so
        // rounding errors do not pile up and the bins add up to exactly 512.
        const unsigned c = static_cast<unsigned>((uint64_t{1000u} * (i + 1) * div + (1u << 21)) >> 22);
        EXPECT_EQ(out[i], c - prev) << i;
        prev = c;
    }
    std::mt19937 rng(9);
    for (int n = 0; n < 300; ++n) {
        unsigned h[17];
        // The scale runs from 1 to 2^17. The two smallest leave every bin at 0, which is why empty
        // histograms are skipped below.
        const unsigned top = 1u << (n % 18);
        for (auto& v : h) v = rng() % (top / 4 + 1);
        if (std::accumulate(h, h + 17, 0u) == 0) continue;
        fw.bHistogramNormalization(h, out, 17, 512);
        EXPECT_EQ(std::accumulate(out, out + 17, 0), 512);
    }
    // An empty histogram leaves the output alone.
    unsigned zero[17] = {0};
    out[3] = 77;
    fw.bHistogramNormalization(zero, out, 17, 512);
    EXPECT_EQ(out[3], 77);
}

TEST(DcFrame, BlackAndWhiteIndices) {
    CPQDCFW fw;
    uint16_t h[17] = {0};
    h[0] = 512;
    fw.vDrvGetBlackWhiteIndex(h);
    // All pixels in one end bin give 255, the largest value a byte holds, and the opposite index
    // 0.
    EXPECT_EQ(fw.bBlackIndex, 255);
    EXPECT_EQ(fw.bWhiteIndex, 0);
    h[0] = 0;
    h[16] = 512;
    fw.vDrvGetBlackWhiteIndex(h);
    EXPECT_EQ(fw.bBlackIndex, 0);
    EXPECT_EQ(fw.bWhiteIndex, 255);
    for (auto& v : h) v = 30;
    fw.vDrvGetBlackWhiteIndex(h);
    // The added constants are half the divisors, so both indices round to the nearest: 56 here and
    // 66 for white.
    EXPECT_EQ(fw.bBlackIndex, (30u * 179 * 256 + 12288) / 24576);
    EXPECT_EQ(fw.bWhiteIndex, (30u * 136 * 256 + 7936) / 15872);
}

TEST(DcFrame, SwitchedOffLeavesTheIdentity) {
    CPQDCFW fw;
    fw.pADLReg->bALOnOff = 0;
    ADLInput in = make_frame(dark_shape(), 40);
    in.dync_cboost_yoffset = 9;
    ADLOutput out;
    // A pattern in every byte shows which output words the switched-off path leaves untouched.
    std::memset(&out, 0xAB, sizeof out);
    fw.onCalculate(in, &out);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(out.LumaCurve[i], i == 16 ? 511u : 32u * i);
    EXPECT_EQ(out.dync_cboost_yoffset, 9u);
    for (int w = 18; w < 34; ++w) EXPECT_EQ(reinterpret_cast<uint32_t*>(&out)[w], 0xABABABABu) << w;
    // A frame passed through with the switch off is not counted.
    EXPECT_EQ(fw.u4FrameCnt, 0u);
}

TEST(DcFrame, EmptyHistograms) {
    CPQDCFW fw;
    ADLInput in = make_frame(Curve16{}, 0);
    ADLOutput out{};
    fw.onCalculate(in, &out);  // never filled: ends with the identity
    EXPECT_EQ(fw.u4FrameCnt, 1u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(out.LumaCurve[i], i == 16 ? 511u : 32u * i);
    EXPECT_EQ(out.cboost_gain, 128u);
    // Later, a limited-range frame with all pixels in bins 0 and 16 reuses
    // the previous normalised histogram.
    fw.onCalculate(make_frame(dark_shape(), 30), &out);
    uint16_t kept[17];
    std::memcpy(kept, fw.waHistWeight, sizeof kept);
    Curve16 ends{};
    // The limited-range resampling reads bins 1 to 15, so these pixels vanish and the histogram to
    // be normalised is empty.
    ends[0] = ends[16] = 100;
    ADLInput lim = make_frame(ends, 30);
    lim.LmtFullSwitch = 0;
    lim.ContourHist[0] = 0;
    fw.onCalculate(lim, &out);
    EXPECT_EQ(std::memcmp(kept, fw.waHistWeight, sizeof kept), 0);
    // Point 4 of the identity is 128; anything else shows that the kept histogram still shapes the
    // curve.
    EXPECT_NE(out.LumaCurve[4], 128u);
}

TEST(DcFrame, NullOutputIsLoggedAndIgnored) {
    LogCapture log;
    CPQDCFW fw;
    fw.onCalculate(make_frame(dark_shape(), 30), nullptr);
    // The frame is dropped before it is counted, so a null output leaves the counter where it was.
    EXPECT_EQ(fw.u4FrameCnt, 0u);
    EXPECT_EQ(log.count("PQ_ADL", "null output"), 1);
}

TEST(DcFrame, DumpsNameEveryRegisterWord) {
    LogCapture log;
    CPQDCFW fw;
    fw.u4LogMask = kDcLogFrameDump | kDcLogFinalDump;
    ADLOutput out{};
    fw.onCalculate(make_frame(mid_shape(), 100), &out);
    std::vector<std::string> regs;
    for (const auto& l : log.lines())
        if (l.text.find("pADLReg->") != std::string::npos) regs.push_back(l.text);
    ASSERT_EQ(regs.size(), 87u);
    EXPECT_EQ(regs[0], "onCalculate: [INFO] [Initial_Input] pADLReg->bALOnOff = 1");
    EXPECT_EQ(regs[19], "onCalculate: [INFO] [Initial_Input] pADLReg->bMIDACGain = 128");
    EXPECT_EQ(regs[39], "onCalculate: [INFO] [Initial_Input] pADLReg->bIIRStrength = 1");
    EXPECT_EQ(regs[86], "onCalculate: [INFO] [Initial_Input] pADLReg->bMaxCurveDiffAllowed = 4");
    EXPECT_EQ(log.count("PQ_ADL", "onCalculate: [INFO] ADL On"), 1);
    EXPECT_EQ(log.count("PQ_ADL", "onCalculate: [INFO] Frame Number = 0"), 1);
    EXPECT_EQ(log.count("PQ_ADL", "[Initial_Input] ADLInput &input.LumaSum = 409600"), 1);
    // The dump is taken before the statistics update the history, so the first frame still shows
    // the initial 0.
    EXPECT_EQ(log.count("PQ_ADL", "[Initial_Input] u4PreAPL = 0"), 1);
    EXPECT_EQ(log.count("PQ_ADL", "[Initial_Input] pDCsharedata->preFinalCurve[17] =   0,  32,  64,"), 1);
    EXPECT_EQ(log.count("PQ_ADL", "[Final_Output] ADLOutput &output->cboost_gain = 128"), 1);
    EXPECT_EQ(log.count("PQ_ADL", "[Final_Output]"), 3 + 17);
    EXPECT_EQ(log.count("PQ_ADL", "[Initial_Output] ADLOutput &output->LumaCurve[17] = "), 1);
    log.clear();
    uint32_t* w = reinterpret_cast<uint32_t*>(fw.pADLReg);
    // Every word gets its own number, so a name printed with a neighbour's value is caught. Word 0
    // is the on/off switch and is set separately.
    for (int i = 1; i < 87; ++i) w[i] = 1000u + i;
    fw.pADLReg->bALOnOff = 0;
    fw.onCalculate(make_frame(mid_shape(), 100), &out);
    regs.clear();
    for (const auto& l : log.lines())
        if (l.text.find("pADLReg->") != std::string::npos) regs.push_back(l.text);
    ASSERT_EQ(regs.size(), 87u);
    for (int i = 1; i < 87; ++i) EXPECT_NE(regs[i].find(" = " + std::to_string(1000 + i)), std::string::npos) << i;
    EXPECT_NE(regs[85].find("pADLReg->bSmoothSceneChangeEn = "), std::string::npos);
    EXPECT_EQ(log.count("PQ_ADL", "onCalculate: [INFO] ADL Off"), 1);
    // The input dump also appears with the switch off and shows the level carried over from the
    // first frame; the final dump does not appear.
    EXPECT_EQ(log.count("PQ_ADL", "[Initial_Input] [DCPreTempData] u4PreAPL = 100"), 1);
    EXPECT_EQ(log.count("PQ_ADL", "[Final_Output]"), 0);
}

}  // namespace
