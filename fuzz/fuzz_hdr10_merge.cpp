// The dual-pipe histogram merge with any two halves, and with the merged
// histogram aliasing either input: every bin is the wrapped sum.
#include <cstring>

#include "fuzz_hdr10.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    auto fw = vt_fuzz::hdr10_object(0);
    fw->pHDRFWReg->DebugFlags = r.value<uint32_t>();
    unsigned int left[57], right[57], merged[57], expect[57];
    r.fill(&left);
    r.fill(&right);
    for (int i = 0; i < 57; ++i) expect[i] = left[i] + right[i];
    unsigned int* dst = mode % 3 == 0 ? merged : mode % 3 == 1 ? left : right;
    fw->onHistogramMerge(left, right, dst);
    if (std::memcmp(dst, expect, sizeof expect) != 0) vt_fuzz::fail("merged bins", mode);
    return 0;
}
