// Per-frame work of the sharpness engine allocates nothing on the heap.
#include <gtest/gtest.h>

#include <memory>

#include "alloc_support.h"
#include "examples/sharpness_host.h"

namespace {

using vt_test::allocations_in;

// Drives the sharpness engine through a host fixture and sums the heap allocations made inside its
// frame calls, expecting zero. Hosts and the scene are built outside the counted lambdas, so their
// own allocations stay out. The first frame is counted too, so a buffer created lazily on first
// use fails the test.
TEST(SharpnessAllocations, FramesAllocateNothing) {
    for (bool display : {false, true}) {
        SharpnessHost h(display, 100);
        h.in.VideoImgSwitch = 0;
        long allocs = 0;
        for (int f = 0; f < 12; ++f) {
            h.in.inISOSpeed = 100u + 300u * static_cast<uint32_t>(f);
            // A set switch with a transition every few frames.
            if (f % 4 == 0) {
                h.fw->EnableDSHPTransition(true);
                // The gain changes with each transition: 16, 32 and 48 at frames 0, 4 and 8.
                h.in.iHWReg.tdshp_gain_mid = 16u + 4u * static_cast<uint32_t>(f);
            }
            h.in.iIsIspScenario = f % 3 == 0 ? 1u : 0u;
            allocs += allocations_in([&] { h.frame(); });
        }
        EXPECT_EQ(allocs, 0) << (display ? "display" : "general");
    }
}

TEST(SharpnessAllocations, SelectorsAllocateNothing) {
    SharpnessHost h;
    std::unique_ptr<PQSelectorInput> scene(new PQSelectorInput());
    scene->wholefbwidth = scene->cwidth = 1920;
    scene->wholefbheight = scene->cheight = 1080;
    scene->NNSceneScore[3] = 200;
    scene->QPsum = 22;
    float sn[5] = {};
    const float prob[5] = {0.9f, 0, 0, 0, 0};
    int sel = -1;
    long allocs = 0;
    for (int f = 0; f < 6; ++f) {
        // One selector runs between loading and calculation: PQ_selector on even frames,
        // AIPQ_selector on odd ones, three times each.
        allocs += allocations_in([&] {
            h.fw->onLoadTable(&h.in);
            h.fw->logMechanism(&h.in);
            if (f % 2 == 0) {
                h.fw->PQ_selector(*scene, sel);
            } else {
                h.fw->AIPQ_selector(prob, sn, 1920, 1080, 1920, 1080, 22, sel);
            }
            h.fw->onCalculate(&h.in, &h.out);
        });
    }
    EXPECT_EQ(allocs, 0);
}

}  // namespace
