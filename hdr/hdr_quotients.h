// Truncated double-precision quotient passes of the HDR target estimate,
// run by the widest kernel this processor has (chosen once, at load).
#ifndef VISTUNE_HDR_QUOTIENTS_H
#define VISTUNE_HDR_QUOTIENTS_H

#include <cstdint>

#include "hdr/divide/quotients.h"

namespace vt {
namespace hdr {

// q[i] = trunc(double(a[i]) * s / d), each within int32.
void share_quotients(const int32_t* a, double s, double d, int32_t* q, int n);
// q[i] = trunc(double(a[i]) * s / double(b[i])), b[i] != 0, each within int32.
void pair_quotients(const int32_t* a, double s, const int32_t* b, int32_t* q, int n);

// The plain loops, and every kernel this processor runs (widest first;
// none where the build has no vector kernels). Returns the count.
constexpr int kMaxQuotientKernels = 2;
void share_quotients_scalar(const int32_t* a, double s, double d, int32_t* q, int n);
void pair_quotients_scalar(const int32_t* a, double s, const int32_t* b, int32_t* q, int n);
int quotient_kernels(ShareQuotients share[kMaxQuotientKernels], PairQuotients pair[kMaxQuotientKernels]);

// The estimate's kernels this processor runs (see BinStatistics and
// PercentileLevels), or null: the caller then runs its plain code.
BinStatistics statistics_kernel();
PercentileLevels percentile_kernel();

}  // namespace hdr
}  // namespace vt

#endif
