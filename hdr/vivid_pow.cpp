// The power kernels of the HDR Vivid gain curve and this build's choice.
#include <cmath>

#include "hdr/vivid_gain_sampling.h"
#include "hdr/vector/vector_pow.h"

namespace hdrvivid {

void pow_scalar(const double* x, double e, double* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = std::pow(x[i], e);
}

int vector_pow_kernels(PowKernel out[kMaxVectorKernels]) {
    int n = 0;
#if defined(VISTUNE_HAVE_VECTOR_POW) && defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) out[n++] = pow_avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) out[n++] = pow_avx2;
#elif defined(VISTUNE_HAVE_VECTOR_POW) && defined(__aarch64__)
    out[n++] = pow_advsimd;  // Advanced SIMD is part of every AArch64 processor
#else
    (void)out;
#endif
    return n;
}

namespace {

// The scalar kernel until the load-time check below upgrades it, so a frame
// run before it still has a kernel.
PowKernel g_frame_kernel = pow_scalar;

[[maybe_unused]] const bool kKernelChosen = [] {
    PowKernel k[kMaxVectorKernels];
    if (vector_pow_kernels(k) == 0) return false;
    g_frame_kernel = k[0];
    return true;
}();

}  // namespace

PowKernel frame_pow_kernel() { return g_frame_kernel; }

}  // namespace hdrvivid
