// The sharpness parameter-set selectors: scene scores, the area rule, the
// luminance measure of portraits, the quantisation clips and the status line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support.h"
#include "vistune_host.h"
#include "vistune/sharpness.h"

namespace {

using vt_test::LogCapture;

// A full-screen scene whose cumulative histogram is uniform (low + high 0).
std::unique_ptr<PQSelectorInput> scene() {
    // The trailing () value-initialises the input, so the scene scores and probabilities a test
    // does not set start at 0.
    std::unique_ptr<PQSelectorInput> in(new PQSelectorInput());
    // The crop equals the whole frame, so the area rule sees 100 % and the selection is updated
    // unless a test shrinks it.
    in->wholefbwidth = in->cwidth = 1920;
    in->wholefbheight = in->cheight = 1080;
    // A step of 175 per bin gives 350 at bin 2 and 9800 at bin 56; the Messages test checks both
    // numbers in the log.
    for (int i = 0; i < 57; ++i) in->LumParam.Hist_cdf[i] = 175 * i;
    // Above 25, which gives clip 5, the same value the tuning defaults hold. A test that wants to
    // see the clips move must lower it.
    in->QPsum = 30;
    return in;
}

// Adds `sum` to the luminance measure (bin 0 carries it).
void set_lum_sum(PQSelectorInput& in, int sum) { in.LumParam.Hist_cdf[0] = sum; }

// Scores are multiplied by 4 before they meet the limit: 187 gives 748 and stays at 14, 188 gives
// 752 and selects sky. When sky and food both pass, food wins with 17. Portrait alone also looks
// at the luminance sum: below 20000 it gives 18, from 20000 on 16.
TEST(SharpnessSelector, SceneScores) {
    struct Case {
        char const* what;
        int scores[9];
        int lum;
        int want;
    };
    const Case cases[] = {
        {"none", {}, 50000, 14},
        {"sky 187", {0, 187}, 50000, 14},
        {"sky 188", {0, 188}, 50000, 15},
        {"green", {0, 0, 300}, 50000, 15},
        {"architecture", {0, 0, 0, 0, 300}, 50000, 15},
        {"sky and food", {0, 300, 0, 300}, 50000, 17},
        {"portrait, sum 19999", {300}, 19999, 18},
        {"portrait, sum 20000", {300}, 20000, 16},
        {"lab", {0, 0, 0, 0, 0, 0, 0, 0, 188}, 50000, 18},
        {"negative score", {-1}, 50000, 16},  // 4 x -1 compared unsigned: above the limit
        {"huge score", {0, 0, 0x40000000}, 50000, 14},  // 4 x 2^30 wraps to 0
    };
    for (Case const& c : cases) {
        CPQDSFW fw;
        auto in = scene();
        for (int k = 0; k < 9; ++k) in->NNSceneScore[k] = c.scores[k];
        // The uniform histogram adds nothing to the measure, so bin 0 alone decides it. It must be
        // set after scene(), which writes 0 there.
        set_lum_sum(*in, c.lum);
        // 3 is no expected result, so a selector that left the argument untouched would fail every
        // case.
        int sel = 3;
        fw.PQ_selector(*in, sel);
        EXPECT_EQ(sel, c.want) << c.what;
        // The set index is separate from the returned selection: it moves from its initial 10 to
        // 14 on an update, whichever class won.
        EXPECT_EQ(fw.mTdshpSel, 14) << c.what;
    }
}

// The selection changes only when the crop covers more than 90 % of the frame. Exactly 900000 of
// 1000000 still keeps the previous value, 900001 updates. A kept value of -1 means there is no
// earlier selection and becomes 14.
TEST(SharpnessSelector, AreaRule) {
    struct Case {
        int cw, ch;
        int prev;
        int want;
        char const* message;
    };
    // 90 % of 1000 x 1000 is 900000.
    const Case cases[] = {
        {1000, 900, 7, 7, "Final TDSHP_sel: 7, Keep, cwidth = 1000, cheight = 900"},
        {1000, 900, -1, 14, "Final TDSHP_sel: 14, Keep with default, cwidth = 1000, cheight = 900"},
        {900001, 1, 7, 15, "Final TDSHP_sel: 15, Updated, cwidth = 900001, cheight = 1"},
    };
    for (Case const& c : cases) {
        LogCapture log;
        CPQDSFW fw;
        auto in = scene();
        in->wholefbwidth = in->wholefbheight = 1000;
        in->cwidth = c.cw;
        in->cheight = c.ch;
        // 300 x 4 = 1200 passes the limit, so an update must return sky's 15, which differs from
        // both kept results, 7 and 14.
        in->NNSceneScore[1] = 300;
        // 10 would raise the clips to 15, so a clip still at 5 proves that the kept path skipped
        // the quantisation step too.
        in->QPsum = 10;
        int sel = c.prev;
        fw.PQ_selector(*in, sel);
        EXPECT_EQ(sel, c.want) << c.message;
        EXPECT_EQ(log.count("PQ_DS", c.message), 1) << c.message;
        // A kept selection leaves the set index and the clips alone.
        const bool kept = c.want != 15;
        EXPECT_EQ(fw.mTdshpSel, kept ? 10 : 14) << c.message;
        EXPECT_EQ(fw.pDSReg->iUltraRes_gain_mid_clip1, kept ? 5 : 15) << c.message;
    }
    // Frame-buffer products beyond 32 bits do not overflow.
    CPQDSFW fw;
    auto in = scene();
    // 100000 squared is 10^10 and 94000 squared is 8836000000, both above 2^32. The ratio of 88.36
    // % is under the limit, so the previous 2 must stay.
    in->wholefbwidth = in->wholefbheight = 100000;
    in->cwidth = in->cheight = 94000;  // 88 %
    int sel = 2;
    fw.PQ_selector(*in, sel);
    EXPECT_EQ(sel, 2);
}

TEST(SharpnessSelector, QuantisationClips) {
    struct Case {
        int qp;
        int clip;
        char const* message;
    };
    // The bands include their upper ends: 20 still gives 15 and 25 still gives 10. The -4 case
    // pins a signed comparison; read as unsigned it would be huge and give 5.
    const Case cases[] = {{20, 15, "QPSum <= 20"}, {21, 10, "20 < QPSum <= 25"}, {25, 10, "20 < QPSum <= 25"},
                          {26, 5, "QPSum > 25"}, {-4, 15, "QPSum <= 20"}};
    for (Case const& c : cases) {
        // Both selectors must apply the same bands. PQ_selector takes the value from QPsum,
        // AIPQ_selector as the argument before the selection.
        for (bool ai : {false, true}) {
            CPQDSFW fw;
            auto in = scene();
            in->QPsum = c.qp;
            int sel = 0;
            if (ai) {
                float sn[5] = {};
                const float prob[5] = {};
                fw.AIPQ_selector(prob, sn, 0, 0, 0, 0, c.qp, sel);
            } else {
                fw.PQ_selector(*in, sel);
            }
            DSReg const& t = *fw.pDSReg;
            EXPECT_EQ(t.iUltraRes_gain_mid_clip1, c.clip) << c.qp << ai;
            EXPECT_EQ(t.iUltraRes_gain_mid_clip0, c.clip) << c.qp << ai;
            EXPECT_EQ(t.iUltraRes_gain_high_clip1, c.clip) << c.qp << ai;
            EXPECT_EQ(t.iUltraRes_gain_high_clip0, c.clip) << c.qp << ai;
            // This neighbouring clip keeps its default of -2 in every band; only the four gain
            // clips follow the quantisation value.
            EXPECT_EQ(t.iUltraRes_edf_detail_gain_clip0, -2) << c.qp << ai;
        }
    }
    // Without ultra-resolution (the display-path instance) the clips stay.
    CPQDSFW display(true);
    auto in = scene();
    // 5 would give clip 15 on a general instance, so the 5 expected below can only be the
    // untouched default.
    in->QPsum = 5;
    int sel = 0;
    display.PQ_selector(*in, sel);
    float sn[5] = {};
    const float prob[5] = {};
    display.AIPQ_selector(prob, sn, 0, 0, 0, 0, 5, sel);
    EXPECT_EQ(display.pDSReg->iUltraRes_gain_mid_clip1, 5);
    EXPECT_EQ(display.pDSReg->iUltraRes_gain_high_clip0, 5);
}

// Sets a log property for one scope. The destructor clears it rather than restoring an earlier
// value, and key is kept as a bare pointer, so the string must outlive the object.
struct Props {
    Props(char const* k, char const* v) : key(k) { vistune_host_set_property(k, v); }
    ~Props() { vistune_host_set_property(key, nullptr); }
    char const* key;
};

TEST(SharpnessSelector, Messages) {
    auto in = scene();
    in->NNSceneScore[0] = 10;
    in->NNSceneScore[1] = 20;
    in->NNSceneScore[2] = 30;
    // 190 x 4 = 760 is the only score over the limit, so food wins and the status line ends in 17.
    // That line prints scores 0 to 4 and 8 times 4, but the two ZIZ values unscaled.
    in->NNSceneScore[3] = 190;
    in->NNSceneScore[4] = 50;
    in->NNSceneScore[8] = 60;
    in->ZIZSceneProbability[0] = 7;
    in->ZIZSceneProbability[1] = 9;
    in->QPsum = 22;
    const std::string status = "DS PQ Selector Status-PSGFAL-SN-R: [40][80][120][760][200][240]-[7][9] - 17";
    {
        // Quiet: the size line and the status line only.
        LogCapture log;
        CPQDSFW fw;
        int sel = 0;
        fw.PQ_selector(*in, sel);
        EXPECT_EQ(log.count("PQ_DS", status), 1);
        EXPECT_EQ(log.count_tag("PQ_DS"), 2);
        EXPECT_EQ(log.lines()[0].text.rfind("[PQ_selector][", 0), 0u);
    }
    {
        // Level 4 (INFO): the "below 5" lines and the INFO quantisation line.
        Props pq("log.tag.LIBPQ_LOG", "V");
        Props info("log.tag.DSInfo", "I");
        LogCapture log;
        CPQDSFW fw;
        // The log levels are taken from the properties here, so the Props objects must exist
        // before this call. The quiet block above skips it and keeps the initial levels.
        fw.logMechanism(nullptr);
        int sel = 0;
        fw.PQ_selector(*in, sel);
        EXPECT_EQ(log.count("PQ_DS", "TDSHP PQ selector is working..."), 1);
        EXPECT_EQ(log.count("PQ_DS", "diff_Hist_cdf_bin["), 57);
        EXPECT_EQ(log.count("PQ_DS", "diff_Hist_cdf_bin[2] = 0  = pqSelectorInput.LumParam.Hist_cdf (350) - 350"), 1);
        EXPECT_EQ(log.count("PQ_DS", "i = 3, probability = 760.00"), 1);
        EXPECT_EQ(log.count("PQ_DS", "choose TDSHP Paras. of food"), 1);
        int infoLines = 0;
        // Checks the priority as well as the text, so the same wording logged at another priority
        // is not counted.
        for (auto const& l : log.lines()) infoLines += l.prio == 4 && l.text.find("20 < QPSum <= 25") != std::string::npos;
        EXPECT_EQ(infoLines, 1);
        EXPECT_EQ(log.count("PQ_DS", "TDSHP_sel = "), 0);  // below 4 only
        EXPECT_EQ(log.count("PQ_DS", status), 1);

        // AI selector lines print below 4 only.
        log.clear();
        float sn[5] = {};
        const float prob[5] = {0.9f, 0, 0, 0, 0};
        fw.AIPQ_selector(prob, sn, 0, 0, 0, 0, 22, sel);
        EXPECT_EQ(log.count_tag("PQ_DS"), 0);
    }
    {
        Props pq("log.tag.LIBPQ_LOG", "V");
        Props info("log.tag.DSInfo", "D");
        Props ur("log.tag.URInfo", "D");
        LogCapture log;
        CPQDSFW fw;
        fw.logMechanism(nullptr);
        int sel = 0;
        fw.PQ_selector(*in, sel);
        EXPECT_EQ(log.count("PQ_DS", "TDSHP_sel = 17"), 1);
        EXPECT_EQ(log.count("PQ_DS", "LumParam.Hist_cdf[56] = 9800"), 1);
        EXPECT_EQ(log.count("PQ_DS", "LumParam.tgt_nits_1 = 0"), 1);
        log.clear();
        float sn[5] = {};
        const float prob[5] = {0.9f, 0, 0, 0, 0};
        fw.AIPQ_selector(prob, sn, 0, 0, 0, 0, 22, sel);
        EXPECT_EQ(log.count("PQ_DS", "TDSHP AI selector is working..."), 1);
        EXPECT_EQ(log.count("PQ_DS", "Select TDSHP Paras. of portrait "), 1);
        EXPECT_EQ(log.count("PQ_DS", "20 < QPSum <= 25 "), 1);
    }
}

TEST(SharpnessSelector, Probabilities) {
    struct Case {
        float prob[5];
        int want;
    };
    const Case cases[] = {
        {{0.75f, 0.75f, 0.75f, 0.75f, 0.75f}, 1},  // strictly greater
        {{0.76f, 0, 0, 0, 0}, 12},
        {{0, 0.8f, 0, 0, 0}, 10},
        {{0, 0, 0, 0.8f, 0.8f}, 10},  // architecture comes last
        {{0.9f, 0, 0, 0.9f, 0}, 13},
    };
    // Probabilities are compared unscaled with 0.75, which a float holds exactly, so equality is a
    // real test. With portrait and food both at 0.9, food's 13 replaces portrait's 12.
    for (Case const& c : cases) {
        CPQDSFW fw;
        float sn[5] = {};
        int sel = 5;
        fw.AIPQ_selector(c.prob, sn, 0, 0, 0, 0, 30, sel);
        EXPECT_EQ(sel, c.want);
        // The AI path sets the index to 1 whatever class it returns, where PQ_selector sets 14.
        EXPECT_EQ(fw.mTdshpSel, 1);
    }
    // No probabilities: no class, logged.
    LogCapture log;
    CPQDSFW fw;
    float sn[5] = {};
    int sel = 5;
    fw.AIPQ_selector(nullptr, sn, 0, 0, 0, 0, 30, sel);
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(log.count_tag("PQ_DS"), 1);
}

}  // namespace
