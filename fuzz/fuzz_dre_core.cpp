// Both block cores with any block statistics, register words and core
// parameters: the curve must stay within its 17 points (0 first, 256 last)
// and every array access in bounds.
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vistune/dre.h"

namespace {

template <class Core, class Reg, class In, class Out>
void run(vt_fuzz::Reader& r, Core& c, Reg& reg, DREVPWorkData& work) {
    In in;
    r.fill(&in);
    r.patch_words(&reg, 10);
    c.pDREReg = &reg;
    c.pWorkData = &work;
    c.ADLInitialize();
    // Core parameters from bLevelLowBnd to bWSOffsetH, a few at a time.
    const uint8_t n = r.byte() & 7;
    for (int i = 0; i < n; ++i) {
        const size_t at = r.byte() % 16;
        const uint32_t v = r.value<uint32_t>();
        std::memcpy(reinterpret_cast<uint8_t*>(&c.bLevelLowBnd) + at * 4, &v, 4);
    }
    c.bStrongBSOffset = r.byte();
    c.bStrongWSOffset = r.byte();
    c.DebugFlags = r.byte() & 64;
    work.bGlobalCurve = r.byte() & 1;
    work.blk_y_idx = r.value<uint32_t>();
    work.blk_x_idx = r.value<uint32_t>();
    Out out;
    c.vDrvADLProc_int(in, &out);
    vt_fuzz::expect_in("first point", out.LumaCurve[0], 0, 0);
    vt_fuzz::expect_in("last point", out.LumaCurve[16], 256, 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    static auto* work = new DREVPWorkData();
    static auto* vp = new DREVPReg();
    static auto* cam = new DREReg();
    static CDREVPCoreFW display;
    static CDRECoreFW camera;
    std::memset(vp, 0, sizeof *vp);
    std::memset(cam, 0, sizeof *cam);
    if (r.byte() & 1)
        run<CDREVPCoreFW, DREVPReg, DREVPCoreInput, DREVPCoreOutput>(r, display, *vp, *work);
    else
        run<CDRECoreFW, DREReg, DRECoreInput, DRECoreOutput>(r, camera, *cam, *work);
    return 0;
}
