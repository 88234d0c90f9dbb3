// Quotient passes built for AVX2 (no FMA); the loops vectorise at its width.
#include "hdr/divide/quotients.h"

#define VT_QUOTIENT_KERNEL(name) name##_avx2
#include "hdr/divide/quotients_body.inc"
