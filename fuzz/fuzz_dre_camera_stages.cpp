// The camera engine's curve, filter, final-gain and zoom stages with any
// block statistics and grid counts of the input: bounded, 8-bit curves.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "vistune/dre.h"

namespace {

// Holds the engine with everything its pointers refer to, so one allocation kept across inputs
// serves every run.
struct Camera {
    CDRETopFW e;
    DREReg reg;
    DREInitReg hw;
    CDRECoreFW core;
    DRECoreInput core_in;
    DRECoreOutput core_out;
    DREVPWorkData work;
    DRETopInput in;
    DRETopOutput out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Camera* g = [] {
        vistune_host_set_log_sink([](int, const char*, const char*, void*) {}, nullptr);
        return new Camera();
    }();
    vt_fuzz::Reader r(data, size);
    // Clearing the engine also wipes its pointers, so this has to come before the wiring below.
    std::memset(static_cast<void*>(&g->e), 0, sizeof g->e);
    std::memset(&g->reg, 0, sizeof g->reg);
    std::memset(&g->hw, 0, sizeof g->hw);
    CDRETopFW& e = g->e;
    e.pDREReg = &g->reg;
    e.pDREInitReg = &g->hw;
    e.pDRECore = &g->core;
    e.pDRECoreInput = &g->core_in;
    e.pDRECoreOutput = &g->core_out;
    e.pWorkData = &g->work;
    g->core.pDREReg = &g->reg;
    g->core.pWorkData = &g->work;
    g->core.ADLInitialize();
    // Filled after the core has initialised on zeroed registers; the curve enable is set
    // afterwards because the fill would overwrite it.
    r.fill(&g->reg);
    g->reg.dre_curve_en = 1;
    g->hw.dre_blk_x_num = 16;
    g->hw.dre_blk_y_num = 8;
    // Patched after the 16x8 defaults, so input words can replace the grid counts too.
    r.patch_words(&g->hw, 2);
    e.DebugFlags = r.byte() & 64;
    // Taken before the bulk read below, which may use up the input; each count lies in -128..127.
    const int8_t in_cols = static_cast<int8_t>(r.byte()), in_rows = static_cast<int8_t>(r.byte());
    std::memset(&g->in, 0, sizeof g->in);
    // A short input leaves the tail of the frame zero.
    r.bytes(&g->in, std::min<size_t>(r.remaining(), sizeof g->in));
    g->in.dre_blk_x_num = in_cols;  // any count, negative and beyond the arrays too
    g->in.dre_blk_y_num = in_rows;
    e.calIIRForceRange();
    e.DREGainIdxCal(g->in);
    e.DREGainIdxFlt(g->in, &g->out);
    e.DREFinalGainCal(g->in, &g->out);
    e.IspPreviewZoom(g->in, &g->out);
    // Limits the check to the output array: 100 columns become 16, and -3 becomes 0, which checks
    // nothing.
    const int rows = std::clamp(g->in.dre_blk_y_num, 0, 8), cols = std::clamp(g->in.dre_blk_x_num, 0, 16);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int k = 0; k < 17; ++k) vt_fuzz::expect_in("curve point", g->out.DRECurveSet[y][x][k], 0, 255);
    return 0;
}
