// The quotient passes' plain loops and this processor's choice of kernel.
#include "hdr/hdr_quotients.h"

// The plain loops: the kernels' own body, built for the baseline set.
#define VT_QUOTIENT_KERNEL(name) name##_scalar
#include "hdr/divide/quotients_body.inc"
#undef VT_QUOTIENT_KERNEL

namespace vt {
namespace hdr {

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

// The plain loops until the load-time check below upgrades them, so a call
// made before it still has a kernel.
ShareQuotients g_share = share_quotients_scalar;
PairQuotients g_pair = pair_quotients_scalar;

[[maybe_unused]] const bool kKernelChosen = [] {
    ShareQuotients s[kMaxQuotientKernels];
    PairQuotients p[kMaxQuotientKernels];
    if (quotient_kernels(s, p) == 0) return false;
    g_share = s[0];
    g_pair = p[0];
    return true;
}();

// None until the load-time check, then the processor's kernels if it has
// them (the caller then runs the plain code).
BinStatistics g_statistics = nullptr;
PercentileLevels g_percentiles = nullptr;

[[maybe_unused]] const bool kEstimateKernelsChosen = [] {
#if defined(VISTUNE_HAVE_QUOTIENT_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")) {
        g_statistics = bin_statistics_avx512;
        g_percentiles = percentile_levels_avx512;
    }
#endif
    return g_percentiles != nullptr;
}();

}  // namespace

BinStatistics statistics_kernel() { return g_statistics; }

PercentileLevels percentile_kernel() { return g_percentiles; }

void share_quotients(const int32_t* a, double s, double d, int32_t* q, int n) { g_share(a, s, d, q, n); }

void pair_quotients(const int32_t* a, double s, const int32_t* b, int32_t* q, int n) { g_pair(a, s, b, q, n); }

}  // namespace hdr
}  // namespace vt
