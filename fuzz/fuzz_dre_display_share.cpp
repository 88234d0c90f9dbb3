// A hand-over record of any content taken into a running display engine,
// then frames: the record eases into the engine's own state without
// leaving the block arrays, the curves stay 8-bit, and the record handed
// out again holds curves and coefficients the frames wrote.
#include <cstring>

#include "fuzz_support.h"
#include "tests/dre_display_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    static vt_test::DreDisplay d;
    const uint8_t mode = r.byte();
    d.setup(1920, 1080);
    d.reg->initialTransitionPause = mode & 1;
    d.reg->initialTransitionFrame = (mode >> 1) & 7;
    d.levels(100, mode & 0x10 ? 3 : 100, 100, 100);
    static DREVPTopInput in;
    static DREVPTopOutput out;
    std::memset(&in, 0, sizeof in);
    r.fill(&in.DREMaxHisSet);
    r.fill(&in.DREChromaHist);
    in.dre_blk_x_num = 16;
    in.dre_blk_y_num = 8;
    in.CurWidth = 1920;
    in.CurHeight = 1080;
    for (auto& row : in.PreFloatCurve)
        for (auto& blk : row)
            for (int i = 0; i < 17; ++i) blk[i] = (i < 16 ? 16 * i : 255) << 7;
    // Two frames of the engine's own, the hand-over, then frames from it.
    for (int f = 0; f < 2; ++f) {
        d.e->onCalculate(in, &out);
        std::memcpy(in.PreFloatCurve, out.CurFloatCurve, sizeof in.PreFloatCurve);
    }
    static DREsharedata rec;
    r.fill(&rec);
    d.e->setShareMemory(&rec);
    for (int f = 0; f < 3; ++f) {
        d.e->onCalculate(in, &out);
        std::memcpy(in.PreFloatCurve, out.CurFloatCurve, sizeof in.PreFloatCurve);
        for (const auto& row : out.DRECurveSet)
            for (const auto& blk : row)
                for (int v : blk) vt_fuzz::expect_in("curve point", v, 0, 255);
    }
    d.e->getShareMemory(&rec);
    return 0;
}
