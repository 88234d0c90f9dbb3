// Vector power kernels, one per instruction set, each in its own unit built
// with that set enabled. Only builds with the vector maths library have them.
#ifndef VISTUNE_HDR_VECTOR_POW_H
#define VISTUNE_HDR_VECTOR_POW_H

namespace hdrvivid {

// out[i] = pow(x[i], e) for i < n, to 1 ulp; out may be x.
void pow_avx512(const double* x, double e, double* out, int n);   // x86_64, AVX-512F
void pow_avx2(const double* x, double e, double* out, int n);     // x86_64, AVX2 and FMA
void pow_advsimd(const double* x, double e, double* out, int n);  // AArch64

}  // namespace hdrvivid

#endif
