// Per-frame work of the HDR classes allocates nothing on the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "alloc_support.h"
#include "examples/hdr_vivid_host.h"
#include "hdr_stream_support.h"
#include "vistune_host.h"
#include "vistune/hdr.h"

namespace {

using namespace vt_test;

TEST(HdrFrameAllocations, FramesAllocateNothing) {
    // The counter sees an allocation made from the test itself.
    std::unique_ptr<int> probe;
    ASSERT_GE(allocations_in([&] { probe.reset(new int(1)); }), 1);

    struct Case {
        StreamSetup setup;
        Tune tune;
    };
    StreamSetup hlg;
    hlg.transfer = kHlg;
    hlg.panel_nits = 600;
    StreamSetup ai;
    ai.app = 3;
    const Case cases[] = {{StreamSetup(), nullptr}, {StreamSetup(), static_mode}, {hlg, nullptr}, {ai, nullptr}};
    const Histogram scenes[3] = {dark_scene(), bright_scene(), mid_scene(40)};
    for (const Case& c : cases) {
        auto fw = make_object(c.setup.app, c.tune);
        DHDRINPUT in = make_input(c.setup);
        std::unique_ptr<DHDROUTPUT> out(new DHDROUTPUT());
        fw->onInitPlatform(&in, out.get());
        long allocs = 0;
        for (int f = 0; f < 12; ++f) {
            std::memcpy(in.RGBmaxHistogram_1, scenes[f % 3].w, sizeof in.RGBmaxHistogram_1);
            allocs += allocations_in([&] { fw->onCalculate(&in, out.get()); });
            in.HDRFW_FBMV = out->HDRFW_FBMV;
        }
        EXPECT_EQ(allocs, 0) << "application " << c.setup.app << ", transfer " << c.setup.transfer;
    }
}

// An HDR Vivid frame refreshes its log levels first; with the master log
// tag quiet that is one loggability query, which must not allocate either.
TEST(HdrFrameAllocations, HdrVividFramesAllocateNothing) {
    vistune_host_clear_properties();
    HdrVividHost host(1000);
    host.frame();
    long allocs = 0;
    for (int f = 0; f < 4; ++f) allocs += allocations_in([&] { host.frame(); });
    EXPECT_EQ(allocs, 0);
}

}  // namespace
