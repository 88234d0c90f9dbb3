// Truncated double-precision quotient passes, one unit per instruction set,
// each built with that set enabled. Declarations only: the kernel units
// include nothing with inline code shared with the rest of the library.
#ifndef VISTUNE_HDR_DIVIDE_QUOTIENTS_H
#define VISTUNE_HDR_DIVIDE_QUOTIENTS_H

#include <cstdint>

namespace vt {
namespace hdr {

// q[i] = trunc(double(a[i]) * s / d) for i < n. Conversion, one product and
// one IEEE division per entry, no fused operation: the same bits on every
// instruction set. Each quotient must lie within int32.
using ShareQuotients = void (*)(const int32_t* a, double s, double d, int32_t* q, int n);
// q[i] = trunc(double(a[i]) * s / double(b[i])) for i < n, b[i] != 0.
using PairQuotients = void (*)(const int32_t* a, double s, const int32_t* b, int32_t* q, int n);

void share_quotients_avx512(const int32_t* a, double s, double d, int32_t* q, int n);  // AVX-512F
void share_quotients_avx2(const int32_t* a, double s, double d, int32_t* q, int n);    // AVX2
void pair_quotients_avx512(const int32_t* a, double s, const int32_t* b, int32_t* q, int n);
void pair_quotients_avx2(const int32_t* a, double s, const int32_t* b, int32_t* q, int n);

}  // namespace hdr
}  // namespace vt

#endif
