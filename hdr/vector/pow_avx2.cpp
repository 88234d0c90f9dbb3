// 4-wide power with AVX2 and FMA. This unit is compiled for those
// instructions, so it includes nothing with inline code other units share.
#include <immintrin.h>
#include <sleef.h>

#include "hdr/vector/vector_pow.h"

namespace hdrvivid {

void pow_avx2(const double* x, double e, double* out, int n) {
    const __m256d ve = _mm256_set1_pd(e);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(out + i, Sleef_powd4_u10avx2(_mm256_loadu_pd(x + i), ve));
    if (i == n) return;
    double tail[4] = {1.0, 1.0, 1.0, 1.0};
    for (int k = 0; i + k < n; ++k) tail[k] = x[i + k];
    _mm256_storeu_pd(tail, Sleef_powd4_u10avx2(_mm256_loadu_pd(tail), ve));
    for (int k = 0; i + k < n; ++k) out[i + k] = tail[k];
}

}  // namespace hdrvivid
