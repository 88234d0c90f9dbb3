// Per-frame work of the dynamic range engines allocates nothing on the heap.
#include <gtest/gtest.h>

#include "alloc_support.h"
#include "dre_support.h"

namespace {

// Runs the gain index calculation of both engines three times inside one counted block, on rigs
// and inputs built beforehand.
TEST(DreAllocations, CurveCalculationAllocatesNothing) {
    vt_test::DisplayRig display;
    vt_test::CameraRig camera;
    auto in = std::make_unique<DREVPTopInput>();
    auto cin = std::make_unique<DRETopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
    vt_test::fill_scene(*cin, 8, 16, 4000, 3000, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Sets both work tables in all 16 rows, although the scenes are filled as 8 by 16
            // blocks.
            display.work->EarlyTerm[y][x] = 1;
            display.work->FlatWgt[y][x] = 256;
        }
    display->log_state_list[1] = 3;  // the block tables too
    // A window of 16 by 8 blocks spans the whole grid of the scene, so the window limits cut no
    // block off.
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

#include "dre_display_support.h"
#include "test_support.h"

namespace {

TEST(DreAllocations, DisplayFramesAllocateNothing) {
    // The second pass sets the debug properties before the engine is built, so frames are counted
    // with and without the update switch.
    for (bool update : {false, true}) {
        vt_test::Properties props;
        if (update) {
            props.set("vendor.debug.pq.dre.dbg.alg.update", "1");
            props.set("vendor.debug.pq.dre.dbg.alg.roi_w", "4");
            props.set("vendor.debug.pq.dre.dbg.alg.roi_h", "2");
        }
        vt_test::DreDisplay d(0xA5);
        d.e->initDRERegEntry();
        d.setup();
        d.e->onLoadTable(0);
        d.reg->deflickerEn = 1;
        d.levels(3, 3, 3, 3);  // every log line, built in the engine's buffers
        auto in = std::make_unique<DREVPTopInput>();
        auto out = std::make_unique<DREVPTopOutput>();
        // The first frame copies its previous curve out of this record before any calculation has
        // filled it, so it must start from zeros.
        std::memset(out.get(), 0, sizeof *out);
        vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
        in->IspScenario = 2;
        in->eventFlags = 48;
        EXPECT_EQ(vt_test::allocations_in([&] {
                      for (int n = 0; n < 4; ++n) {
                          // Feeds the curve of the last frame back as the previous one, as a
                          // caller would between frames. The copy sits inside the counted block
                          // but uses no heap.
                          std::memcpy(in->PreFloatCurve, out->CurFloatCurve, sizeof in->PreFloatCurve);
                          d.e->onCalculate(*in, out.get());
                      }
                  }),
                  0)
            << update;
    }
}

}  // namespace
