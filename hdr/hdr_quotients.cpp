// The quotient passes' plain loops and this processor's choice of kernel.
#include "hdr/hdr_quotients.h"

namespace vt {
namespace hdr {

void share_quotients_scalar(const int32_t* a, double s, double d, int32_t* q, int n) {
    for (int i = 0; i < n; ++i) q[i] = static_cast<int32_t>(static_cast<double>(a[i]) * s / d);
}

void pair_quotients_scalar(const int32_t* a, double s, const int32_t* b, int32_t* q, int n) {
    for (int i = 0; i < n; ++i) q[i] = static_cast<int32_t>(static_cast<double>(a[i]) * s / static_cast<double>(b[i]));
}

int quotient_kernels(ShareQuotients share[kMaxQuotientKernels], PairQuotients pair[kMaxQuotientKernels]) {
    int n = 0;
#if defined(VISTUNE_HAVE_QUOTIENT_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        share[n] = share_quotients_avx512;
        pair[n++] = pair_quotients_avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        share[n] = share_quotients_avx2;
        pair[n++] = pair_quotients_avx2;
    }
#else
    (void)share;
    (void)pair;
#endif
    return n;
}

namespace {

struct Chosen {
    ShareQuotients share = share_quotients_scalar;
    PairQuotients pair = pair_quotients_scalar;
    Chosen() {
        ShareQuotients s[kMaxQuotientKernels];
        PairQuotients p[kMaxQuotientKernels];
        if (quotient_kernels(s, p) > 0) {
            share = s[0];
            pair = p[0];
        }
    }
};

const Chosen kChosen;

}  // namespace

void share_quotients(const int32_t* a, double s, double d, int32_t* q, int n) { kChosen.share(a, s, d, q, n); }

void pair_quotients(const int32_t* a, double s, const int32_t* b, int32_t* q, int n) { kChosen.pair(a, s, b, q, n); }

}  // namespace hdr
}  // namespace vt
