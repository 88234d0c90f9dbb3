// Transitions of the three main gains between register sets, frame by frame
// through onCalculate with the tuning set disabled (so the output carries
// the transition alone).
#include <gtest/gtest.h>

#include <vector>

#include "examples/sharpness_host.h"
#include "vistune/sharpness.h"
#include "vistune_host.h"

namespace {

// A host whose frames stop after the transition step.
SharpnessHost transition_host(bool display = false) {
    SharpnessHost h(display, 100, false);
    h.fw->pDSRegPlatform->DS_en = 0;
    h.frame();  // idle: the tracked target follows the host
    return h;
}

TEST(SharpnessTransition, StepsToAHeavierSet) {
    SharpnessHost h = transition_host();
    h.fw->EnableDSHPTransition(true);
    h.in.iHWReg.tdshp_gain_mid = 36;
    std::vector<uint32_t> mids;
    int finishedAt = -1;
    for (int f = 1; f <= 12 && finishedAt < 0; ++f) {
        mids.push_back(h.frame().iHWReg.tdshp_gain_mid);
        EXPECT_EQ(h.out.iHWReg.tdshp_gain_high, 32u);
        EXPECT_EQ(h.out.iHWReg.tdshp_gain, 32u);
        if (!h.fw->mTransitionEnable) finishedAt = f;
    }
    const std::vector<uint32_t> want = {18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 36};
    EXPECT_EQ(mids, want);
    EXPECT_EQ(finishedAt, 11);
    EXPECT_EQ(h.fw->mTransitionDirection, 1);
    EXPECT_EQ(h.fw->mTransitionCount, 0);
}

TEST(SharpnessTransition, DirectionChoosesTheStepCount) {
    struct Case {
        char const* what;
        uint32_t mid, high;
        int direction;
        int frames;  // frames until the target is reached
    };
    const Case cases[] = {
        {"lighter", 10, 32, 0, 4},
        {"heavier", 30, 32, 1, 2},
        {"equal weight", 16, 34, 1, 2},  // 10 + 10 + 3 either way
    };
    for (Case const& c : cases) {
        SharpnessHost h = transition_host();
        h.fw->SetSmoothToSharpStep(2);
        h.fw->SetSharpToSmoothStep(4);
        h.fw->EnableDSHPTransition(true);
        h.in.iHWReg.tdshp_gain_mid = c.mid;
        h.in.iHWReg.tdshp_gain_high = c.high;
        int frames = 0;
        while (frames < 10) {
            ++frames;
            DSHWReg const& o = h.frame().iHWReg;
            if (o.tdshp_gain_mid == c.mid && o.tdshp_gain_high == c.high) break;
        }
        EXPECT_EQ(h.fw->mTransitionDirection, c.direction) << c.what;
        EXPECT_EQ(frames, c.frames) << c.what;
    }
}

TEST(SharpnessTransition, ImmediateFinishes) {
    // Step count 0, the display-path instance (step override 0) and the step
    // property: the target is reached in the frame that starts the move, or
    // after the property's count.
    struct Case {
        char const* what;
        bool display;
        char const* stepProperty;
        int steps;
        int frames;
    };
    const Case cases[] = {
        {"step 0", false, nullptr, 0, 1},
        {"display", true, nullptr, 10, 1},
        {"property 3", false, "3", 10, 3},
    };
    for (Case const& c : cases) {
        vistune_host_set_property("persist.vendor.sys.pq.shp.step", c.stepProperty);
        SharpnessHost h = transition_host(c.display);
        h.fw->SetSmoothToSharpStep(c.steps);
        h.fw->EnableDSHPTransition(true);
        h.in.iHWReg.tdshp_gain = 64;
        int frames = 0;
        while (frames < 12 && h.frame().iHWReg.tdshp_gain != 64) ++frames;
        EXPECT_EQ(frames + 1, c.frames) << c.what;
        EXPECT_TRUE(h.fw->mTransitionEnable) << c.what;
        h.frame();  // the next frame finds target and current equal
        EXPECT_FALSE(h.fw->mTransitionEnable) << c.what;
        if (c.stepProperty != nullptr) {
            EXPECT_EQ(h.fw->GetSharpToSmoothStep(), 3) << c.what;
        }
    }
    vistune_host_set_property("persist.vendor.sys.pq.shp.step", nullptr);

    // Enabled while the host's registers equal the tracked target: the
    // request ends in the first frame.
    SharpnessHost h = transition_host();
    h.fw->EnableDSHPTransition(true);
    h.frame();
    EXPECT_FALSE(h.fw->mTransitionEnable);
}

TEST(SharpnessTransition, RestartsTowardANewTarget) {
    SharpnessHost h = transition_host();
    h.fw->EnableDSHPTransition(true);
    h.in.iHWReg.tdshp_gain_mid = 36;
    h.frame();
    h.frame();  // 18, 20
    h.in.iHWReg.tdshp_gain_mid = 10;
    // From 20 toward 10 over ten lighter steps: (10 + 5 + 9·20) / 10 = 19.
    EXPECT_EQ(h.frame().iHWReg.tdshp_gain_mid, 19u);
    EXPECT_EQ(h.fw->mTransitionDirection, 0);
    EXPECT_EQ(h.fw->mStartRegs.tdshp_gain_mid, 20u);
}

TEST(SharpnessTransition, Operations) {
    CPQDSFW fw;
    DSTransitionRegs a{16, 32, 32}, b{16, 32, 32}, c{10, 90, 32};
    EXPECT_EQ(fw.ComparedDSTransitionRegs(nullptr, &a), 0);
    EXPECT_EQ(fw.ComparedDSTransitionRegs(&a, &b), 0);
    EXPECT_EQ(fw.GetTransitionRegWeight(&a), 23);
    EXPECT_EQ(fw.GetTransitionRegWeight(&c), 6 + 10 + 9);
    EXPECT_EQ(fw.ComparedDSTransitionRegs(&a, &c), -1);
    EXPECT_EQ(fw.ComparedDSTransitionRegs(&c, &a), 1);
    EXPECT_EQ(fw.ModeInterpolation(36, 16, 1, 10), 18u);
    EXPECT_EQ(fw.ModeInterpolation(36, 16, 10, 10), 36u);
    EXPECT_EQ(fw.ModeInterpolation(36, 16, 1, 0), 0u);
    // Register words beyond 2^31 step without overflow.
    EXPECT_EQ(fw.ModeInterpolation(0xFFFFFFFFu, 0xFFFFFFF0u, 1, 2), 0xFFFFFFF8u);

    DSInput in{};
    in.iHWReg.tdshp_gain_mid = 16;
    in.iHWReg.tdshp_gain_high = 32;
    in.iHWReg.tdshp_gain = 32;
    EXPECT_FALSE(fw.IfDiffDSTransitionRegs(&a, &c, &in));  // the input wins over b
    EXPECT_TRUE(fw.IfDiffDSTransitionRegs(&a, &c, nullptr));
    EXPECT_FALSE(fw.IfDiffDSTransitionRegs(nullptr, &c, &in));

    DSOutput out{};
    DSTransitionRegs d{};
    fw.AssignDSTransitionRegs(&d, &c, nullptr, &out);
    EXPECT_EQ(d.tdshp_gain_high, 0u);  // the output comes before src
    fw.AssignDSTransitionRegs(&d, &c, nullptr, nullptr);
    EXPECT_EQ(d.tdshp_gain_high, 90u);
    fw.AssignDSTransitionRegs(&d, &c, &in, &out);
    EXPECT_EQ(d.tdshp_gain_high, 32u);
    fw.TransitionRegsToOutput(&out, c);
    EXPECT_EQ(out.iHWReg.tdshp_gain_mid, 10u);
    EXPECT_EQ(out.iHWReg.tdshp_gain_high, 90u);

    DSTransitionSettings s{};
    fw.InitialDSTransitionSettings(s, 7, 42);
    EXPECT_EQ(s.iStep, 7);
    EXPECT_EQ(s.iParam, 42);
    fw.mTargetRegs = {100, 100, 100};
    fw.mStartRegs = {0, 0, 0};
    fw.mTransitionCount = 0;
    fw.onTransition(s);
    EXPECT_EQ(fw.mCurrentRegs.tdshp_gain, 14u);  // (100 + 3) / 7
    fw.mTransitionCount = 7;
    fw.onTransition(s);
    EXPECT_EQ(fw.mCurrentRegs.tdshp_gain, 100u);
    EXPECT_EQ(fw.mTransitionCount, 8);
}

}  // namespace
