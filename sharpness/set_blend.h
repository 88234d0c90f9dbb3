// Word-wise blend of two register sets, shared by the clear-zoom and the
// camera grain interpolations.
#ifndef VISTUNE_SET_BLEND_H
#define VISTUNE_SET_BLEND_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vt {
namespace sets {

// out[k] = trunc(w*a[k] + (1 - w)*b[k] + 0.5) limited to 0..limit, for n
// signed words read and written byte-wise (any alignment; out may be a or
// b). w lies in [0, 1], so each sum stays between the two words plus 0.5:
// finite and within range, which lets the limit come before a direct
// conversion (trunc then limit and limit then trunc agree there).
inline void blend(double w, void const* a, void const* b, size_t n, void* out, int32_t limit) {
    auto const* pa = static_cast<unsigned char const*>(a);
    auto const* pb = static_cast<unsigned char const*>(b);
    auto* po = static_cast<unsigned char*>(out);
    const double hi = static_cast<double>(limit);
    for (size_t k = 0; k < n; ++k) {
        int32_t av, bv;
        std::memcpy(&av, pa + 4 * k, 4);
        std::memcpy(&bv, pb + 4 * k, 4);
        const double v = w * av + (1.0 - w) * bv + 0.5;
        const int32_t r = static_cast<int32_t>(std::min(std::max(v, 0.0), hi));
        std::memcpy(po + 4 * k, &r, 4);
    }
}

}  // namespace sets
}  // namespace vt

#endif
