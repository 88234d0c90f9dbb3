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

// The short form of the bin statistics (see bin_statistics_small): for a
// non-decreasing N within 1..2^18, counts below 2^22 and their total below
// 2^28, per-bin share pdf, cumulative share cdf, average brightness A and
// SDR level sdr of the 57 bins.
using BinStatistics = void (*)(const int32_t* N, const uint32_t* count, uint32_t total, int32_t* pdf, int32_t* cdf,
                               int32_t* A, int32_t* sdr);
void bin_statistics_avx512(const int32_t* N, const uint32_t* count, uint32_t total, int32_t* pdf, int32_t* cdf,
                           int32_t* A, int32_t* sdr);  // AVX-512F, DQ and BW

// Brightness H and SDR levels SP at the n <= 64 rising shares, for
// non-decreasing N and cdf of 57 bins: percentile k lies in bin i, the
// first whose cdf reaches shares[k] (bin[k] = i, 57 for none); p = max(i - 1, 0).
// A reached percentile gets H = min(narrow(N[p] + trunc(double(shares[k] -
// cdf[p]) x double(N[i] - N[p]) / max(pdf[i], 1))), cap), an unreached one
// min(-1, cap). Where N[p] <= H < N[i] and r = (sdr[i] - sdr[p]) x (H - N[p])
// has |r| < 2^52, SP = narrow(sdr[p] + trunc(double(r) / double(N[i] - N[p]))).
// Returns the reached percentiles whose SP was left (bit k): their level
// lies in another bin or needs the integer quotient. Other SP stay.
using PercentileLevels = uint64_t (*)(const int32_t* N, const int32_t* pdf, const int32_t* cdf, const int32_t* sdr,
                                      const int32_t* shares, int n, int32_t cap, int32_t* H, int32_t* SP,
                                      int32_t* bin);
uint64_t percentile_levels_avx512(const int32_t* N, const int32_t* pdf, const int32_t* cdf, const int32_t* sdr,
                                  const int32_t* shares, int n, int32_t cap, int32_t* H, int32_t* SP,
                                  int32_t* bin);  // AVX-512F, DQ and BW

}  // namespace hdr
}  // namespace vt

#endif
