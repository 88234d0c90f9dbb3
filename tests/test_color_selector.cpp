// Colour parameter-set selector.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "test_support.h"
#include "vistune/color.h"

namespace {

ColorAISelector selector() {
    ColorAISelector s;
    std::memset(&s, 0, sizeof s);
    const int32_t th[6] = {500, 510, 520, 530, 540, 550};  // portrait, food, sky, green, arch, lab
    std::memcpy(s.aiThreshold, th, sizeof th);
    return s;
}

// A full-frame scene with the given luminance measure m (sum of cdf - 175 i).
std::unique_ptr<PQSelectorInput> scene(int64_t m = 100000) {
    std::unique_ptr<PQSelectorInput> in(new PQSelectorInput());
    in->wholefbwidth = 1080, in->wholefbheight = 2400;
    in->cwidth = 1080, in->cheight = 2400;
    for (int i = 0; i < 57; ++i) in->LumParam.Hist_cdf[i] = 175 * i;
    in->LumParam.Hist_cdf[0] = static_cast<int32_t>(m);
    return in;
}

// Scores on the input's scale (the selector compares 4 x score).
void score(PQSelectorInput& in, int portrait, int sky, int green, int food, int arch, int lab) {
    int32_t* s = in.NNSceneScore;
    s[0] = portrait, s[1] = sky, s[2] = green, s[3] = food, s[4] = arch, s[8] = lab;
}

TEST(ColorSelector, SceneChoices) {
    struct Row {
        int portrait, sky, green, food, arch, lab;
        int64_t m;
        int sel;
    };
    // Thresholds / 4: portrait 125, food 127.5, sky 130, green 132.5, arch 135, lab 137.5.
    const Row rows[] = {
        {200, 200, 200, 200, 200, 138, 100000, 7},  // lab wins over everything
        {126, 131, 0, 200, 0, 0, 100000, 1},        // portrait with sky
        {126, 0, 133, 0, 0, 0, 100000, 1},          // portrait with green
        {126, 0, 0, 200, 0, 0, 100000, 0},          // portrait, normal brightness
        {126, 0, 0, 0, 0, 0, 20000, 9},             // m exactly 20000: general
        {126, 0, 0, 0, 0, 0, 20001, 0},
        {126, 0, 0, 0, 0, 0, 180000, 0},
        {126, 0, 0, 0, 0, 0, 180001, 6},            // dark
        {126, 0, 0, 0, 0, 0, 19999, 8},             // bright
        {125, 0, 0, 128, 0, 0, 100000, 2},          // portrait at its threshold does not count
        {0, 200, 133, 0, 136, 0, 100000, 10},       // green and architecture
        {0, 200, 133, 0, 135, 0, 100000, 4},        // green alone (architecture at threshold)
        {0, 131, 0, 0, 136, 0, 100000, 3},          // sky before architecture
        {0, 0, 0, 0, 136, 0, 100000, 5},
        {0, 0, 0, 0, 0, 0, 100000, 9},
    };
    for (const Row& r : rows) {
        ColorAISelector s = selector();
        auto in = scene(r.m);
        score(*in, r.portrait, r.sky, r.green, r.food, r.arch, r.lab);
        int sel = 4;
        s.PQ_selector(*in, sel);
        EXPECT_EQ(sel, r.sel) << r.portrait << "/" << r.m;
        in->specialOutputColorFormat = 1;
        sel = 4;
        s.PQ_selector(*in, sel);
        EXPECT_EQ(sel, r.sel + 11);
    }
}

TEST(ColorSelector, AreaRuleKeepsTheSelection) {
    struct Row {
        int cw, ch, special, sel_in, sel_out;
    };
    // 1000 x 900 content in a 1000 x 1000 frame buffer is exactly 90 %.
    const Row rows[] = {{1000, 900, 0, 3, 3},   {1000, 900, 1, 3, 14},   {1000, 900, 1, -1, 0},
                        {1000, 900, 0, -1, 0},  {1000, 900, 1, 14, 14},  {1000, 900, 1, 10, 21},
                        {1000, 901, 0, 3, 9}};
    for (const Row& r : rows) {
        ColorAISelector s = selector();
        auto in = scene();
        in->wholefbwidth = 1000, in->wholefbheight = 1000;
        in->cwidth = r.cw, in->cheight = r.ch;
        in->specialOutputColorFormat = r.special;
        int sel = r.sel_in;
        vt_test::LogCapture log;
        s.PQ_selector(*in, sel);
        EXPECT_EQ(sel, r.sel_out) << r.ch << " " << r.special << " " << r.sel_in;
        EXPECT_EQ(log.count("ColorAIselector", "PQ_selector: Color PQ_Selector is working..."), 1);
        EXPECT_EQ(log.count("ColorAIselector", "Color PQ Selector Status-PSGFAL-SN-R"), 1);
    }
    // A host passing back what it got keeps it.
    ColorAISelector s = selector();
    auto in = scene();
    in->cwidth = 100, in->cheight = 100;
    in->specialOutputColorFormat = 1;
    int sel = 3;
    for (int f = 0; f < 4; ++f) s.PQ_selector(*in, sel);
    EXPECT_EQ(sel, 14);
}

TEST(ColorSelector, Probabilities) {
    struct Row {
        float portrait, sky, green, food, arch;
        int sel;
    };
    const Row rows[] = {{0.6f, 0.6f, 0.0f, 0.9f, 0.0f, 1}, {0.6f, 0.0f, 0.0f, 0.9f, 0.0f, 0},
                        {0.0f, 0.6f, 0.6f, 0.6f, 0.0f, 2}, {0.0f, 0.6f, 0.6f, 0.0f, 0.0f, 4},
                        {0.0f, 0.6f, 0.0f, 0.0f, 0.6f, 3}, {0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 5},
                        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9}};
    for (const Row& r : rows) {
        ColorAISelector s = selector();
        const float prob[5] = {r.portrait, r.sky, r.green, r.food, r.arch};
        const float sn[2] = {0.5f, 0.25f};
        int sel = -7;
        s.AIPQ_selector(prob, sn, 1080, 2400, 1920, 1080, 0, sel);
        EXPECT_EQ(sel, r.sel) << r.portrait << r.sky << r.green << r.food << r.arch;
    }
    ColorAISelector s = selector();
    s.setWhoSelector(true);
    const float prob[5] = {0.9f, 0, 0, 0, 0};
    int sel = 0;
    s.AIPQ_selector(prob, prob, 0, 0, 0, 0, 0, sel);
    EXPECT_EQ(sel, 2);
    // The scene-record selector ignores the flag.
    auto in = scene();
    score(*in, 0, 0, 0, 0, 0, 0);
    s.PQ_selector(*in, sel);
    EXPECT_EQ(sel, 9);
}

}  // namespace
