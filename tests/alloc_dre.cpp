// Per-frame work of the dynamic range engines allocates nothing on the heap.
#include <gtest/gtest.h>

#include "alloc_support.h"
#include "dre_support.h"

namespace {

TEST(DreAllocations, CurveCalculationAllocatesNothing) {
    vt_test::DisplayRig display;
    vt_test::CameraRig camera;
    auto in = std::make_unique<DREVPTopInput>();
    auto cin = std::make_unique<DRETopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
    vt_test::fill_scene(*cin, 8, 16, 4000, 3000, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            display.work->EarlyTerm[y][x] = 1;
            display.work->FlatWgt[y][x] = 256;
        }
    display->log_state_list[1] = 3;  // the block tables too
    display->roi_blk_x_end = 16;
    display->roi_blk_y_end = 8;
    camera->DebugFlags = 64;
    EXPECT_EQ(vt_test::allocations_in([&] {
                  for (int n = 0; n < 3; ++n) {
                      display->DREGainIdxCal(*in);
                      camera->DREGainIdxCal(*cin);
                  }
              }),
              0);
}

}  // namespace
