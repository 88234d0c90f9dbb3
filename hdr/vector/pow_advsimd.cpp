// 2-wide power with Advanced SIMD.
#include <arm_neon.h>
#include <sleef.h>

#include "hdr/vector/vector_pow.h"

namespace hdrvivid {

void pow_advsimd(const double* x, double e, double* out, int n) {
    const float64x2_t ve = vdupq_n_f64(e);
    int i = 0;
    for (; i + 2 <= n; i += 2) vst1q_f64(out + i, Sleef_powd2_u10advsimd(vld1q_f64(x + i), ve));
    // With n = 5 the loop stops at i = 4; copying x[4] into both lanes avoids reading x[5], and
    // only lane 0 is stored.
    if (i < n) out[i] = vgetq_lane_f64(Sleef_powd2_u10advsimd(vdupq_n_f64(x[i]), ve), 0);
}

}  // namespace hdrvivid
