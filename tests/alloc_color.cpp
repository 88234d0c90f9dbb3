// Per-frame work of the colour classes allocates nothing on the heap.
#include <gtest/gtest.h>

#include "alloc_support.h"
#include "examples/color_host.h"
#include "vistune_host.h"

namespace {

using namespace vt_test;

TEST(ColorFrameAllocations, BlueLightFramesAllocateNothing) {
    vistune_host_clear_properties();
    for (int is13 : {0, 1}) {
        AmbreliteShield fixed, adaptive;
        color_host::set_up(fixed, false, is13);
        color_host::set_up(adaptive, true, is13);
        const ColorRegisters in = color_host::engine_image(is13);
        const color_host::Histogram16 scenes[2] = {color_host::dark_histogram(), color_host::bright_histogram()};
        ColorRegisters out;
        long allocs = 0;
        for (int f = 0; f < 6; ++f) {
            allocs += allocations_in([&] {
                fixed.setStrength(40 * f);
                fixed.onCalculate(in, &out);
            });
            adaptive.index = 0.05f + 0.08f * static_cast<float>(f);
            allocs += allocations_in([&] { adaptive.onCalculate_intelligent(in, &out, scenes[f & 1].bins); });
        }
        EXPECT_EQ(allocs, 0) << "format " << is13;
    }
}

}  // namespace
