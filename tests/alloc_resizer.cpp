// Per-frame work of the resizer, the clear-zoom forms and the grain
// wrapper allocates nothing on the heap.
#include <gtest/gtest.h>

#include <memory>

#include "alloc_support.h"
#include "examples/grain_host.h"
#include "examples/resizer_host.h"
#include "examples/sharpness_host.h"
#include "vistune_host.h"

TEST(ResizerAllocations, FramesAllocateNothing) {
    ResizerHost host;
    host.fw->m_logLevels[0] = host.fw->m_logLevels[1] = 3;  // every log line formats too
    host.geometry(1920, 1080, 3840, 2160);
    // A first frame runs uncounted, so one-time work is not charged to the frames below.
    host.frame();
    long allocs = 0;
    for (int f = 0; f < 16; ++f) {
        // Widths run from 640 to 5440 against a source of 1920, so the loop covers reduction, the
        // 1:1 case at f = 4 (1920 x 1080) and enlargement.
        const uint32_t dw = 640 + 320 * static_cast<uint32_t>(f);
        host.geometry(1920, 1080, dw, dw * 9 / 16);
        // Odd frames take the ISP scenario, which alternates the two settings while the size
        // changes.
        host.in->is_ispscenario = f & 1;
        host.in->debugflagsrsz = 1;
        allocs += vt_test::allocations_in([&] { host.frame(); });
    }
    EXPECT_EQ(allocs, 0);
}

// With diagnostics switched on every frame refreshes its levels from the
// properties; that refresh allocates nothing either.
TEST(ResizerAllocations, LevelRefreshAllocatesNothing) {
    vistune_host_set_property("log.tag.LIBPQ_LOG", "V");
    vistune_host_set_property("log.tag.rsz_detail", "E");
    ResizerHost host;
    host.geometry(1920, 1080, 3840, 2160);
    host.frame();
    const long allocs = vt_test::allocations_in([&] { host.frame(); });
    // The level is saved before the properties are cleared, and the checks follow the clean-up so
    // that no setting leaks into later tests.
    const int level = host.fw->m_logLevels[1];
    vistune_host_set_property("log.tag.LIBPQ_LOG", nullptr);
    vistune_host_set_property("log.tag.rsz_detail", nullptr);
    // Without this check a frame that skipped the refresh would also count zero allocations.
    EXPECT_EQ(level, 6);  // refreshed
    EXPECT_EQ(allocs, 0);
}

// Both clear-zoom users load the same tuning table inside the counted block, so the table
// interpolation is measured along with the frames.
TEST(ResizerAllocations, ClearZoomAndGrainFramesAllocateNothing) {
    std::unique_ptr<ClzTuningTable> table(new ClzTuningTable());
    table->ratioCount = 2;
    table->ratioLevels[0] = 100, table->ratioLevels[1] = 300;
    table->isoCount = 2;
    table->isoLevels[0] = 100, table->isoLevels[1] = 800;
    ResizerHost rsz;
    rsz.geometry(1920, 1080, 3840, 2160);
    rsz.in->is_ispscenario = 1;
    rsz.in->debugflagsrsz = 3;
    rsz.fw->m_logLevels[1] = 3;
    SharpnessHost shp(false, 100, false);
    shp.in.iIsIspScenario = 1;
    GrainHost grain;
    grain.hfg->m_pReg->debugFlag = 1;  // gated lines format too
    grain.frame(500);
    long allocs = 0;
    for (unsigned f = 0; f < 8; ++f) {
        // The speeds run from 100 to 730, inside the table's ISO levels of 100 and 800, so after
        // the first frame they fall between two entries.
        rsz.in->inisospeed = 100 + 90 * f;
        shp.in.inISOSpeed = 100 + 90 * f;
        allocs += vt_test::allocations_in([&] {
            rsz.fw->onLoadTable(rsz.in.get(), table.get());
            rsz.fw->onCalculate(rsz.in.get(), rsz.out.get());
            shp.fw->onLoadTable(&shp.in, table.get());
            grain.frame(400 + 150 * f);
            // The third field advances by 37 per frame, from 0 to 259, so the tiles do not all
            // start on a round position.
            HFGInput_tile tile{512, 512, 37 * f, 0};
            HFGOutput_tile out{};
            grain.hfg->onCalculateTile(&tile, &out);
            // The dump text goes into a stack buffer, and the offset restarts at 0 on each frame
            // so that the output does not pile up.
            char buf[8192];
            int offset = 0;
            grain.hfg->DumpExif(buf, offset, sizeof buf);
        });
    }
    EXPECT_EQ(allocs, 0);
}
