// The dual-pipe merges of both engines with any statistics, weights, cut
// and hardware geometry (block width and counts as a host may leave them),
// the debug-window block range over any window and block counts, and the
// window properties with any text. The merges write only bins, sums and
// counts, inside the arrays; the range stays inside the grid and the window
// inside its bounds.
#include <cstring>

#include "fuzz_support.h"
#include "vistune_platform.h"
#include "tests/dre_display_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    static vt_test::DreDisplay d;
    d.setup(1920, 1080);
    d.levels(100, 100, mode & 1 ? 3 : 100, 100);
    static DREVPTopInput left, right, out, before;
    r.fill(&left.DREMaxHisSet);
    r.fill(&right.DREMaxHisSet);
    r.patch_words(&left, 64);
    r.patch_words(&right, 64);
    DualInfoMDP info;
    r.fill(&info);
    const int cut = r.value<int32_t>();
    if (mode & 2) {  // hostile geometry
        d.ireg->dre_blk_width = r.value<int32_t>();
        d.ireg->dre_blk_x_num = r.value<int32_t>();
        d.ireg->dre_blk_y_num = r.value<int32_t>();
    }
    std::memset(&out, 0x5A, sizeof out);
    std::memcpy(&before, &out, sizeof out);
    DREVPInitParam p{};
    d.e->DualPipeVPBlockStatistics(left, right, out, p, info, 0, 0, cut);
    if (out.eventFlags != before.eventFlags || out.dre_blk_x_num != before.dre_blk_x_num ||
        std::memcmp(out.PreFloatCurve, before.PreFloatCurve, sizeof out.PreFloatCurve) != 0)
        vt_fuzz::fail("the merge wrote beyond the statistics", cut);

    static CDRETopFW cam;
    static DREInitReg cam_reg;
    std::memset(&cam_reg, 0, sizeof cam_reg);
    cam_reg.dre_blk_width = d.ireg->dre_blk_width;
    cam_reg.dre_blk_x_num = d.ireg->dre_blk_x_num;
    cam_reg.dre_blk_y_num = d.ireg->dre_blk_y_num;
    cam.pDREInitReg = &cam_reg;
    static DRETopInput cl, cr, co;
    std::memcpy(&cl, &left, sizeof cl);
    std::memcpy(&cr, &right, sizeof cr);
    cam.DualPipeBlockStatistics(cl, cr, info.leftWeight, info.rightWeight, cut, co);

    std::memcpy(&before, &left, sizeof before);
    r.fill(&d.e->roi_x);
    r.fill(&d.e->roi_y);
    r.fill(&d.e->roi_w);
    r.fill(&d.e->roi_h);
    before.dre_blk_x_num = r.value<int32_t>();
    before.dre_blk_y_num = r.value<int32_t>();
    d.e->UpdateRoIRange(before);
    vt_fuzz::expect_in("range x start", d.e->roi_blk_x_start, 0, 15);
    vt_fuzz::expect_in("range y start", d.e->roi_blk_y_start, 0, 7);
    vt_fuzz::expect_in("range x end", d.e->roi_blk_x_end, 0, 16);
    vt_fuzz::expect_in("range y end", d.e->roi_blk_y_end, 0, 8);

    // The window properties with any text: the window stays in its bounds.
    char text[PROPERTY_VALUE_MAX];
    r.bytes(text, 12);
    text[12] = '\0';
    vistune_host_set_property("vendor.debug.pq.dre.dbg.alg.update", mode & 4 ? "1" : text);
    vistune_host_set_property("vendor.debug.pq.dre.dbg.alg.roi_x", text);
    vistune_host_set_property("vendor.debug.pq.dre.dbg.alg.roi_h", text + 6);
    d.e->InitialDebugProperty();
    d.e->UpdateDebugProperty();
    if (mode & 4) {
        vt_fuzz::expect_in("window x", d.e->roi_x, 0, 16);
        vt_fuzz::expect_in("window h", d.e->roi_h, 0, 8);
    }
    return 0;
}
