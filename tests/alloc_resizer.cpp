// Per-frame work of the resizer allocates nothing on the heap.
#include <gtest/gtest.h>

#include "alloc_support.h"
#include "examples/resizer_host.h"

TEST(ResizerAllocations, FramesAllocateNothing) {
    ResizerHost host;
    host.fw->m_logLevels[0] = host.fw->m_logLevels[1] = 3;  // every log line formats too
    host.geometry(1920, 1080, 3840, 2160);
    host.frame();
    long allocs = 0;
    for (int f = 0; f < 16; ++f) {
        const uint32_t dw = 640 + 320 * static_cast<uint32_t>(f);
        host.geometry(1920, 1080, dw, dw * 9 / 16);
        host.in->is_ispscenario = f & 1;
        host.in->debugflagsrsz = 1;
        allocs += vt_test::allocations_in([&] { host.frame(); });
    }
    EXPECT_EQ(allocs, 0);
}
