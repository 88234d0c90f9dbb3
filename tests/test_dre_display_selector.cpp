// Display dynamic range parameter-set selectors.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "dre_display_support.h"
#include "test_support.h"

namespace {

using vt_test::DreDisplay;

// A full-screen frame with a uniform cumulative histogram and a non-empty
// histogram: diff = add = 0.
std::unique_ptr<PQSelectorInput> scene() {
    // The memory is zeroed by hand because plain new leaves it unset. Zero scene scores mean no
    // scene override, so tests start from the histogram result alone.
    std::unique_ptr<PQSelectorInput> in(new PQSelectorInput);
    std::memset(in.get(), 0, sizeof *in);
    // The content covers the whole frame buffer, which passes the area rule; otherwise the
    // selector would keep the old selection and ignore the histogram.
    in->wholefbwidth = in->cwidth = 1080;
    in->wholefbheight = in->cheight = 2400;
    for (int i = 0; i < 57; ++i) {
        // Steps of 175 over 56 intervals reach 9800 in the last bin, the reference that the
        // deviations are taken from.
        in->LumParam.Hist_cdf[i] = 175 * i;
        in->LumParam.RGBmaxHistogram_1_ori[i] = 100;
    }
    return in;
}

// Deviation from the uniform histogram: `low` spread over bin 0, `high` over bin 56.
void measure(PQSelectorInput& in, int low, int high) {
    // The reference is 0 in bin 0 and 9800 in bin 56, so low and high are the deviations
    // themselves. The bins between stay on the reference and add nothing.
    in.LumParam.Hist_cdf[0] = low;
    in.LumParam.Hist_cdf[56] = 9800 + high;
}

struct Picked {
    int sel;
    int transition;
};

// The selection goes in and comes back through the same argument. The transition word is set to -7
// first, so a result of -7 means that the selector did not write it.
Picked run(DreDisplay& d, const PQSelectorInput& in, int sel) {
    d.reg->initialTransitionFrame = -7;
    d.e->PQ_selector(in, sel);
    return {sel, d.reg->initialTransitionFrame};
}

// The selection is updated only when the content covers more than 90 % of the frame buffer. 900 x
// 1000 of 1000 x 1000 is exactly 90 % and keeps it; 900 x 1001 is above and updates. A kept
// selection of -1 turns into 0.
TEST(DreDisplaySelector, AreaRuleKeepsSelection) {
    DreDisplay d;
    d.setup();
    vt_test::LogCapture log;
    auto in = scene();
    in->wholefbwidth = 1000;
    in->wholefbheight = 1000;
    in->cwidth = 900;
    in->cheight = 1000;  // exactly 90 %
    Picked r = run(d, *in, 3);
    EXPECT_EQ(r.sel, 3);
    EXPECT_EQ(r.transition, -7);  // untouched
    EXPECT_EQ(log.count("KELDA", "Final KELDA_sel: 3, Keep, pDREReg->initialTransitionFrame = -7"), 1);
    r = run(d, *in, -1);
    EXPECT_EQ(r.sel, 0);
    EXPECT_EQ(log.count("KELDA", "Final KELDA_sel: 0, Keep with default,"), 1);
    EXPECT_EQ(log.count("KELDA", "KELDA PQ Selector Status-PSGFAL-SNQ-R"), 2);
    in->cheight = 1001;  // one row more updates
    r = run(d, *in, 3);
    EXPECT_EQ(r.sel, 0);
    EXPECT_EQ(r.transition, 89);
    EXPECT_EQ(log.count("KELDA", "Final KELDA_sel: 0, Updated,"), 1);
}

// With low in the first bin and high in the last, diff is low - high and add is low + high: 0 and
// 10001 give diff -10001, while 20000 and -30000 give add -10000. The pairs on either side of
// 140000, 180000 and 248500 pin the limits, each of which belongs to the upper class.
TEST(DreDisplaySelector, HistogramClassesAndTransition) {
    struct Case {
        int low, high;
        int sel, transition;
        const char* text;
    } cases[] = {
        {0, 0, 0, 89, "linear LCE setting"},                 // uniform: diff = add = 0
        {10000, 0, 0, 89, "linear LCE setting"},             // |diff| = 10000
        {0, 10001, 1, 89, "middle-bright LCE setting"},      // diff < -10000
        {20000, -30000, 2, 89, "bright LCE setting"},        // add < 0
        {140000, 0, 4, 1, "dark and bright LCE setting"},    // add = 140000: transition 1
        {139999, 0, 4, 89, "dark and bright LCE setting"},
        {179999, 0, 4, 1, "dark and bright LCE setting"},
        {180000, 0, 3, 1, "dark LCE setting"},
        {248499, 0, 3, 1, "dark LCE setting"},
        {248500, 0, 10, 1, "darkest LCE setting"},
    };
    for (const Case& c : cases) {
        DreDisplay d;
        d.setup();
        d.e->DebugFlags = 1;
        vt_test::LogCapture log;
        auto in = scene();
        measure(*in, c.low, c.high);
        // 5 is not an expected result in the table, so a selection left unchanged would fail.
        const Picked r = run(d, *in, 5);
        EXPECT_EQ(r.sel, c.sel) << c.low << "/" << c.high;
        EXPECT_EQ(r.transition, c.transition) << c.low << "/" << c.high;
        EXPECT_EQ(log.count("KELDA", std::string("PQ_selector: ") + c.text), 1) << c.text;
        EXPECT_EQ(log.count("KELDA", "[Histogram correct] KELDA_sel = " + std::to_string(c.sel)), 1);
    }
}

// An all-zero histogram gives class 0 even though the cumulative curve alone would give 10. The
// scene scores are still looked at afterwards, so the food score turns the 0 into 6.
TEST(DreDisplaySelector, EmptyHistogramStillTakesSceneOverride) {
    DreDisplay d;
    d.setup();
    vt_test::LogCapture log;
    auto in = scene();
    measure(*in, 250000, 0);  // would be darkest
    for (auto& v : in->LumParam.RGBmaxHistogram_1_ori) v = 0;
    Picked r = run(d, *in, 4);
    EXPECT_EQ(r.sel, 0);
    EXPECT_EQ(log.count("KELDA", "[Histogram All Zeros] KELDA_sel = 0, sum_Of_RGBmaxHistogram_1_ori = 0"), 1);
    EXPECT_EQ(log.count("KELDA", "[Histogram correct]"), 0);
    in->NNSceneScore[3] = 200;  // food
    r = run(d, *in, 4);
    EXPECT_EQ(r.sel, 6);
}

// A scene counts when four times its score exceeds 500: 126 gives 504, 125 gives 500. A portrait
// is then split by the luminance measure at 20000, 180000 and 248500, and the rows with two scenes
// fix which one wins.
TEST(DreDisplaySelector, SceneOverrides) {
    struct Case {
        int portrait, sky, green, food, arch, lab;
        int add;  // luminance measure, all in the low region
        int sel;
    } cases[] = {
        {126, 0, 0, 0, 0, 126, 0, 11},         // lab wins over portrait
        {126, 0, 0, 0, 0, 0, 19999, 12},       // portrait, bright
        {126, 0, 0, 0, 0, 0, 20000, 5},        // portrait
        {126, 0, 0, 0, 0, 0, 180000, 9},       // portrait, dark
        {126, 0, 0, 0, 0, 0, 248500, 13},      // portrait, darkest
        {0, 0, 0, 126, 126, 0, 0, 6},          // food before architecture
        {0, 0, 126, 0, 126, 0, 0, 14},         // green and architecture
        {0, 0, 0, 0, 126, 0, 0, 7},            // architecture alone
        {0, 0, 126, 0, 0, 0, 0, 8},            // green alone
        {0, 126, 0, 0, 0, 0, 0, 8},            // sky alone
        {125, 125, 125, 125, 125, 125, 0, 0},  // 4 x 125 = 500 does not count
        {INT_MAX, 0, 0, 0, 0, 0, 0, 12},       // 4 x score formed without wrapping
        {INT_MIN, 0, 0, 0, 0, INT_MIN / 4 - 1, 0, 0},
    };
    // The extreme scores catch 32-bit wrapping. 4 x INT_MAX would wrap to -4 and lose the
    // portrait, and 4 x (INT_MIN / 4 - 1) would wrap to a large positive number and select lab.
    for (const Case& c : cases) {
        DreDisplay d;
        d.setup();
        auto in = scene();
        measure(*in, c.add, 0);
        in->NNSceneScore[0] = c.portrait;
        in->NNSceneScore[1] = c.sky;
        in->NNSceneScore[2] = c.green;
        in->NNSceneScore[3] = c.food;
        in->NNSceneScore[4] = c.arch;
        in->NNSceneScore[8] = c.lab;
        const Picked r = run(d, *in, -1);
        EXPECT_EQ(r.sel, c.sel) << c.portrait << " " << c.add;
    }
}

// The status line shows scores after the multiplication by four, so the green score of 130 appears
// as 520. The two probabilities and QPsum are printed as given, followed by the final selection.
TEST(DreDisplaySelector, StatusAndDumpLines) {
    DreDisplay d;
    d.setup();
    d.e->DebugFlags = 1 | 8;
    vt_test::LogCapture log;
    auto in = scene();
    in->NNSceneScore[2] = 130;
    in->ZIZSceneProbability[0] = 77;
    in->ZIZSceneProbability[1] = 88;
    in->QPsum = 24;
    // The last column is set so that the dump line proves that the whole row of 16 is printed, in
    // order.
    in->DREChromaHist[2][15] = 42;
    run(d, *in, -1);
    EXPECT_EQ(log.count("KELDA", "** KELDA PQ_selector is working.....**"), 1);
    EXPECT_EQ(log.count("KELDA", "[NNSceneGreenSet || NNSceneSkySet] KELDA_sel = 8"), 1);
    EXPECT_EQ(log.count("KELDA", "Status-PSGFAL-SNQ-R: [0][0][520][0][0][0]-[77][88][24] - 8"), 1);
    EXPECT_EQ(log.count("KELDA", "DREChromaHist[2][0~15] = 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 42"), 1);
    EXPECT_EQ(log.count("KELDA", "pqSelectorInput.LumParam.Hist_cdf[56] = 9800"), 1);
    EXPECT_EQ(log.count("KELDA", "diff_Hist_cdf_bin[56] = 0  = pqSelectorInput.LumParam.Hist_cdf (9800) - 9800"), 1);
    EXPECT_EQ(log.count("KELDA", "[Calculating] sum_Of_RGBmaxHistogram_1_ori = 5700,"), 1);
    EXPECT_EQ(log.count("KELDA", "KELDA AI Selector is working..."), 1);
    d.e->DebugFlags = 0;
    log.clear();
    run(d, *in, -1);
    EXPECT_EQ(log.count_tag("KELDA"), 3);  // histogram class, final and status lines
}

// The probabilities stand in the order in which they are passed to AIPQ_selector, which is not the
// order of the thresholds.
struct AiCase {
    float portrait, sky, green, food, arch;
    int qp;
    int sel;
};

// Probabilities are scaled by 1023 and truncated, then must be above the threshold: 0.6 gives 613
// and counts, 0.5 gives 511 and does not. When none counts the selection is 9.
TEST(DreDisplaySelector, AiColumnsAndRows) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and values far beyond the int range are included because converting them directly to int
    // is undefined in C++. NaN and -1e30 must not count, and 1e30 must.
    const AiCase cases[] = {
        {0.6f, 0, 0, 0, 0, 10, 5},     {0.5f, 0, 0, 0.6f, 0, 22, 6}, {0, 0, 0, 0, 0.6f, 27, 7},
        {0, 0, 0.6f, 0, 0, 40, 0},     {0, 0.6f, 0, 0, 0, -3, 0},    {0, 0, 0, 0, 0, 0, 9},
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 30, 9},  // 511 is not above 511
        {nan, 0, 0, 0, 0, 0, 9},       {1e30f, 0, 0, 0, 0, 0, 5},    {-1e30f, 0, 0, 0, 0, 0, 9},
    };
    for (const AiCase& c : cases) {
        DreDisplay d;
        d.setup();
        // Equal thresholds keep their order out of this test; the next test covers it.
        for (int& t : d.e->aiThreshold) t = 511;
        d.e->isCustomSelector = 0;
        const float prob[5] = {c.portrait, c.sky, c.green, c.food, c.arch};
        float sn[5] = {-1, -1, -1, -1, -1};
        int sel = -1;
        d.e->AIPQ_selector(prob, sn, 1080, 2400, 1920, 1080, c.qp, sel);
        EXPECT_EQ(sel, c.sel) << c.portrait << " " << c.qp;
    }
}

// Only the sky threshold is low, so sky at 0.2, scaled to 204, is the one scene that counts,
// although the other four reach 511.
TEST(DreDisplaySelector, AiThresholdOrderAndStatus) {
    DreDisplay d;
    d.setup();
    // Thresholds portrait, food, sky, green, architecture.
    d.e->aiThreshold[0] = 1000;
    d.e->aiThreshold[1] = 1000;
    d.e->aiThreshold[2] = 100;  // sky
    d.e->aiThreshold[3] = 1000;
    d.e->aiThreshold[4] = 1000;
    d.e->isCustomSelector = 0;
    // The selector hands these two back in sn unscaled, as 3 and 2, while the status line shows
    // them times 1023: 3069 and 2046.
    d.e->FrameAPL = 3;
    d.core->MaxBinSum = 2;
    vt_test::LogCapture log;
    const float prob[5] = {0.5f, 0.2f, 0.5f, 0.5f, 0.5f};
    float sn[5] = {};
    int sel = 4;
    d.e->AIPQ_selector(prob, sn, 1, 2, 3, 4, 31, sel);
    EXPECT_EQ(sel, 0);  // sky 204 > 100
    EXPECT_EQ(sn[0], 3.0f);
    EXPECT_EQ(sn[1], 2.0f);
    EXPECT_EQ(log.count("KELDA", "Status-PSGFA-SNQ-R: [511][204][511][511][511]-[3069][2046][31] - 0"), 1);
    EXPECT_EQ(log.count("KELDA", "KELDA AI Selector Size: fb[1][2]-src[3][4]"), 1);
}

// The custom selector gives 2 here with every probability at 1, and still returns the frame level
// and bin sum through sn.
TEST(DreDisplaySelector, CustomSelectorAndNullProbabilities) {
    DreDisplay d;
    d.setup();
    d.e->setWhoSelector(true);
    EXPECT_EQ(d.e->isCustomSelector, 1);
    d.e->FrameAPL = 120;
    d.core->MaxBinSum = 300;
    vt_test::LogCapture log;
    const float prob[5] = {1, 1, 1, 1, 1};
    float sn[5] = {};
    int sel = 9;
    d.e->AIPQ_selector(prob, sn, 0, 0, 0, 0, 0, sel);
    EXPECT_EQ(sel, 2);
    EXPECT_EQ(sn[0], 120.0f);
    EXPECT_EQ(sn[1], 300.0f);
    EXPECT_EQ(log.count("KELDA", "Custom KELDA AI Selector is working..."), 1);
    d.e->setWhoSelector(false);
    EXPECT_EQ(d.e->isCustomSelector, 0);
    sel = 9;
    sn[0] = -1;
    // Without probabilities the call leaves both outputs untouched, which the planted 9 and -1
    // show.
    d.e->AIPQ_selector(nullptr, sn, 0, 0, 0, 0, 0, sel);
    EXPECT_EQ(sel, 9);
    EXPECT_EQ(sn[0], -1.0f);
}

}  // namespace
