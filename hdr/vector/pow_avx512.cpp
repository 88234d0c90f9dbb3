// 8-wide power with AVX-512F. This unit is compiled for those instructions,
// so it includes nothing with inline code other units share.
#include <immintrin.h>
#include <sleef.h>

#include "hdr/vector/vector_pow.h"

namespace hdrvivid {

void pow_avx512(const double* x, double e, double* out, int n) {
    const __m512d ve = _mm512_set1_pd(e);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(out + i, Sleef_powd8_u10avx512f(_mm512_loadu_pd(x + i), ve));
    if (i == n) return;
    const __mmask8 m = static_cast<__mmask8>((1u << (n - i)) - 1u);
    const __m512d v = _mm512_mask_loadu_pd(_mm512_set1_pd(1.0), m, x + i);
    _mm512_mask_storeu_pd(out + i, m, Sleef_powd8_u10avx512f(v, ve));
}

}  // namespace hdrvivid
