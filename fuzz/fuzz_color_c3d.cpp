// 3D table transitions from host tables: a lattice size, words of the
// initial and target tables, the 3D settings and coefficient tuning. The
// output's size word is never written, a twin agrees frame by frame, and
// every word stays between the identity it started from and the target
// (no mode overshoots, extrapolates or wraps; the linear rounding may pass
// a negative word by one unit).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "fuzz_support.h"
#include "vistune/color.h"

namespace {

struct Setup {
    int32_t init_size;
    int32_t size;
    TTransitionSettings c3d;
    int32_t coef[4];  // min, max, threshold, slope
    uint8_t frames;
    uint8_t enable;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const Setup s = r.value<Setup>();
    std::unique_ptr<TPQTransition> init(new TPQTransition()), in(new TPQTransition());
    init->size = s.init_size;
    InitialTC3DReg(in->table, s.size == 9 ? 9 : 17);
    in->size = s.size;
    for (int i = 0; i < 24 && r.remaining() >= 6; ++i) {
        const size_t at = r.value<uint16_t>() % (17 * 17 * 17 * 3);
        (&in->table.lut[0][0])[at] = r.value<uint32_t>();
    }
    std::unique_ptr<TPQTransition> out_a(new TPQTransition()), out_b(new TPQTransition());
    out_a->size = out_b->size = 0x5A5A5A5A;
    std::unique_ptr<TPQTransitionProcess> a(new TPQTransitionProcess()), b(new TPQTransitionProcess());
    for (TPQTransitionProcess* p : {a.get(), b.get()}) {
        p->onInitCommon(*init);
        p->Reg->C3D = s.c3d;
        p->Reg->flt_coef_min2 = s.coef[0], p->Reg->flt_coef_max2 = s.coef[1];
        p->Reg->flt_ovr_bgain_th2 = s.coef[2], p->Reg->flt_ovr_bgain_slope2 = s.coef[3];
        p->setEnabled(s.enable & 1);
    }
    std::unique_ptr<TC3DReg> start(new TC3DReg());
    InitialTC3DReg(*start, s.init_size);
    const uint32_t* from = &start->lut[0][0];
    const uint32_t* to = &in->table.lut[0][0];
    for (int f = 0; f < s.frames % 24; ++f) {
        const int fa = a->onCalculate_C3D(*in, out_a.get());
        const int fb = b->onCalculate_C3D(*in, out_b.get());
        if (fa != fb || std::memcmp(out_a.get(), out_b.get(), sizeof *out_a) != 0) vt_fuzz::fail("twin tables differ", f);
        if (out_a->size != 0x5A5A5A5A) vt_fuzz::fail("size word written", out_a->size);
        const uint32_t* got = &out_a->table.lut[0][0];
        for (size_t i = 0; i < 17 * 17 * 17 * 3; ++i) {
            const int64_t p = static_cast<int32_t>(from[i]), t = static_cast<int32_t>(to[i]);
            const int64_t v = static_cast<int32_t>(got[i]);
            if (v < (p < t ? p : t) - 1 || v > (p < t ? t : p) + 1) vt_fuzz::fail("word outside start and target", v);
        }
    }
    return 0;
}
