// SDR-to-HDR frames, dynamic and static, allocate nothing on the heap.
#include <gtest/gtest.h>

#include "alloc_support.h"
#include "examples/sdr2hdr_host.h"
#include "vistune_host.h"

namespace {

TEST(Sdr2HdrAllocations, FramesAllocateNothing) {
    vistune_host_clear_properties();
    for (int use_case : {0, 2}) {  // full chain, network curve only
        Sdr2HdrHost h(500, use_case);
        long allocs = 0;
        for (int f = 0; f < 30; ++f) allocs += vt_test::allocations_in([&] { h.frame(); });
        for (int f = 0; f < 3; ++f) allocs += vt_test::allocations_in([&] { h.static_frame(); });
        EXPECT_EQ(allocs, 0) << "use case " << use_case;
    }
}

}  // namespace
