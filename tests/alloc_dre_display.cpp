// Per-frame operations of the display dynamic range engine around its frame
// entry allocate nothing: the dual-pipe merge, both selectors, the hand-over
// records and the debug-window refresh with its properties set.
#include <gtest/gtest.h>

#include <cstring>

#include "alloc_support.h"
#include "dre_display_support.h"
#include "test_support.h"

namespace {

TEST(DreDisplayAllocations, PerFrameOperationsAllocateNothing) {
    vt_test::Properties props;
    props.set("vendor.debug.pq.dre.dbg.alg.update", "1");
    props.set("vendor.debug.pq.dre.dbg.alg.roi_x", "2");
    // A value that is not a number takes the property parsing through its non-numeric input.
    props.set("vendor.debug.pq.dre.dbg.alg.roi_w", "abc");
    vt_test::DreDisplay d;
    d.setup();
    d.levels(3, 3, 3, 3);  // every category prints: the log paths run too
    d.e->DebugFlags = 1 | 8 | 64;

    std::unique_ptr<DREVPTopInput> l(new DREVPTopInput{}), r(new DREVPTopInput{}), out(new DREVPTopInput{});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int i = 0; i < 17; ++i) {
                // The left bins vary along the histogram and the right ones across the columns, so
                // the two halves of the merge hold different data.
                l->DREMaxHisSet[y][x][i] = 100 + i;
                r->DREMaxHisSet[y][x][i] = 200 + x;
            }
    DualInfoMDP info{};
    for (int y = 0; y < 16; ++y) info.leftWeight[y] = info.rightWeight[y] = 60;
    DREVPInitParam p = vt_test::DreDisplay::param(1920, 1080);
    std::unique_ptr<PQSelectorInput> scene(new PQSelectorInput{});
    scene->wholefbwidth = scene->cwidth = 1080;
    scene->wholefbheight = scene->cheight = 2400;
    // The cumulative values rise steadily from 3000 to 175 * 56 + 3000 = 12800, as a cumulative
    // histogram must.
    for (int i = 0; i < 57; ++i) {
        scene->LumParam.Hist_cdf[i] = 175 * i + 3000;
        scene->LumParam.RGBmaxHistogram_1_ori[i] = 10;
    }
    scene->NNSceneScore[0] = 200;
    // The hand-over record is allocated once out here; the loop reuses it.
    std::unique_ptr<DREsharedata> rec(new DREsharedata);
    const float prob[5] = {0.1f, 0.9f, 0.2f, 0.3f, 0.4f};
    int hist[17];

    long allocs = 0;
    for (int f = 0; f < 6; ++f) {
        allocs += vt_test::allocations_in([&] {
            // The properties are read before the window range is updated, so the range can follow
            // the values of the same frame.
            d.e->UpdateDebugProperty();
            d.e->UpdateRoIRange(*l);
            d.e->DualPipeVPBlockStatistics(*l, *r, *out, p, info, 0, 0, 250 + f);
            // The selection starts from -1 on each frame, and both selectors are handed this one
            // variable.
            int sel = -1;
            d.e->PQ_selector(*scene, sel);
            float sn[5];
            d.e->AIPQ_selector(prob, sn, 1080, 2400, 1920, 1080, 20 + f, sel);
            // Reading the record out and writing it straight back exercises both directions
            // without bringing in foreign state.
            d.e->getShareMemory(rec.get());
            d.e->setShareMemory(rec.get());
            d.e->getGlobalVHist(hist, 17);
        });
    }
    EXPECT_EQ(allocs, 0);
    // Shows that the refresh really read the properties; without this, a refresh that did nothing
    // would pass the count as well.
    EXPECT_EQ(d.e->roi_x, 2);
}

}  // namespace
