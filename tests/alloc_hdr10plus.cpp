// HDR10+ frames allocate nothing on the heap: a moving curve, a Profile B
// knee, steady frames, the linear cache, a profile change inside a frame and
// every dump bit.
#include <gtest/gtest.h>

#include "alloc_support.h"
#include "examples/hdr10plus_host.h"
#include "vistune_host.h"
#include "vistune/hdr.h"

namespace {

using vt_test::allocations_in;

TEST(Hdr10PlusFrameAllocations, FramesAllocateNothing) {
    const uint32_t debug_flags[] = {0u, 0x5Fu};
    for (const uint32_t dbg : debug_flags) {
        // Log lines are formatted but dropped.
        vistune_host_set_log_sink([](int, const char*, const char*, void*) {}, nullptr);
        Hdr10PlusHost h;
        for (int b = 0; b < 57; ++b) h.in->RGBmaxHistogram_1[b] = (100000u + 1000u * static_cast<uint32_t>(b)) << 10;
        h.fw->pHDR10PLUS_FWReg->DebugFlags = dbg;
        long allocs = 0;
        for (int f = 0; f < 24; ++f) {
            h.meta.distribution_maxrgb_percentiles[4] = (f / 3) % 2 ? 1000 : 136;  // moving and steady frames
            if (f == 8) h.fw->pHDR10PLUS_FWReg->panel_nits = 1000;                // toward the linear curve
            if (f == 14) {                                                          // Profile B with a knee
                h.meta.tone_mapping_flag = 1;
                h.meta.targeted_system_display_maximum_luminance = 600;
                h.meta.num_bezier_curve_anchors = 9;
                h.meta.knee_point_x = 1500 + 40 * static_cast<uint32_t>(f);
                h.meta.knee_point_y = 1200;
            }
            allocs += allocations_in([&] { h.frame(); });
        }
        vistune_host_set_log_sink(nullptr, nullptr);
        EXPECT_EQ(allocs, 0) << "DebugFlags " << dbg;
    }
}

}  // namespace
