// Both camera wrapper entries allocate nothing per frame, online-tuning
// replay included: its face record is allocated once with the wrapper. The
// engine's dual-pipe merge (inputs by value) allocates nothing either.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "alloc_support.h"
#include "examples/dre_camera_host.h"

namespace {

TEST(DreCameraAllocations, WrapperEntriesAllocateNothing) {
    DreCameraHost h(4000, 3000);
    CameraGrid grid({100, 400, 1600}, {2, 8, 14});
    const auto s = tuning_set_from(*h.blocks.reg, *h.blocks.ireg, *h.wrapper->pCALTMReg);
    for (int n = 0; n < grid.sets(); ++n) grid.put(n, s);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int i = 0; i < 17; ++i) h.in->DREMaxHisSet[y][x][i] = 50 + 3 * i + x;
    h.faces->number_of_faces = 2;
    h.faces->faces[0] = {{100, 100, 900, 900}, {}};
    h.faces->faces[1] = {{2000, 1000, 2600, 1900}, {}};
    TAdaptiveCALTM_ExtraInfo info{};
    info.LV = 70;
    info.FaceMetadata = h.faces.get();
    h.wrapper->pCALTMReg->DebugFlag = 0x9F;  // the log paths run too
    const DREInitParam p = dre_camera_param(4000, 3000);
    std::unique_ptr<DRETopInput> right(new DRETopInput(*h.in)), merged(new DRETopInput(*h.in));
    int left_weight[16], right_weight[16];
    for (int y = 0; y < 16; ++y) left_weight[y] = right_weight[y] = 60 + y;
    long allocs = 0;
    for (int f = 0; f < 6; ++f) {
        info.ISO = 100 + 250 * f;
        info.Scenario = f % 2;
        const unsigned online = f == 5 ? 1 : 0;
        allocs += vt_test::allocations_in([&] {
            h.e->DualPipeBlockStatistics(*h.in, *right, left_weight, right_weight, 2000 + f, *merged);
            h.wrapper->onCalculateHW(p, info, grid.data(), online);
            h.wrapper->onCalculateSW(p, *h.in, h.out.get(), info, grid.data(), online, 4000, 3000);
        });
        std::memcpy(h.in->PreFloatCurve, h.out->CurFloatCurve, sizeof h.in->PreFloatCurve);
    }
    EXPECT_EQ(allocs, 0);
}

}  // namespace
