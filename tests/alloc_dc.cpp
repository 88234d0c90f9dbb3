// Per-frame work of the dynamic contrast allocates nothing on the heap: the
// frame (including the library sort), the record operations, the merge and
// the statistics model.
#include <gtest/gtest.h>

#include <vector>

#include "alloc_support.h"
#include "dc_support.h"
#include "vistune/dc.h"

namespace {

using namespace vt_test;

// One object per HDR mode lives through 40 frames, so its temporal state develops as in a running
// stream. The count is checked once per mode.
TEST(DcAllocations, FramesAndRecordsAllocateNothing) {
    const Curve16 shapes[3] = {dark_shape(), mid_shape(), bright_shape()};
    for (uint32_t hdr : {0u, 1u}) {
        CPQDCFW fw;
        ADLOutput out{};
        DCPreTempData carried{};
        DCsharedata shared{};
        DualInfoDync info{};
        ADLInput merged{};
        long allocs = 0;
        for (int f = 0; f < 40; ++f) {
            // The shape changes every seven frames and the second argument rises by 5 per frame,
            // which mixes slow drift with scene cuts.
            ADLInput in = make_frame(shapes[(f / 7) % 3], 30 + 5 * f, hdr);
            for (int i = 0; i < 17; ++i) in.ContourHist[i] = in.LumaHist[i] / 5;
            allocs += allocations_in([&] {
                // The frame serves as both halves of the merge. The merged record is not used
                // afterwards; onCalculate still takes the original frame.
                fw.combineDyncDualPipeInput(in, in, merged, info, 0, 0, 0, 0);
                fw.onCalculate(in, &out);
                fw.getDCPreTempData(&carried);
                fw.getShareMemory(&shared);
                // The records written back are the ones fetched just above, so the setters run on
                // valid data in mid-stream.
                if (f == 20) {
                    fw.setDCPreTempData(&carried);
                    fw.setShareMemory(&shared);
                }
                if (f == 30) fw.refreshOutput(&out, &shared);
            });
        }
        EXPECT_EQ(allocs, 0) << "HDR mode " << hdr;
    }
}

TEST(DcAllocations, StatisticsModelAllocatesNothing) {
    // Four bytes for each of the 32 x 16 pixels; the vector allocates here, before the counted
    // call.
    std::vector<uint8_t> px(32 * 16 * 4, 90);
    CPQDCHistogram model;
    model.bDebugLog = 0;
    DynCOutput out;
    EXPECT_EQ(allocations_in([&] { model.Main(DynCInput{px.data(), 32, 16}, &out); }), 0);
}

}  // namespace
