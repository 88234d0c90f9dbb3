// Quotient passes built for AVX-512F; the loops vectorise at its width.
#include "hdr/divide/quotients.h"

#define VT_QUOTIENT_KERNEL(name) name##_avx512
#include "hdr/divide/quotients_body.inc"
