// Fixtures of the dynamic-contrast tests: histograms and curves.
#ifndef VT_TEST_DC_SUPPORT_H
#define VT_TEST_DC_SUPPORT_H

#include <array>
#include <cstdint>
#include <random>

#include "vistune/dc.h"

namespace vt_test {

using Curve16 = std::array<uint16_t, 17>;

inline Curve16 identity16() {
    Curve16 c{};
    for (int i = 0; i < 17; ++i) c[i] = static_cast<uint16_t>(i == 16 ? 511 : 32 * i);
    return c;
}

// A normalised histogram (total 512) drawn at random, with `spread` bins
// around a random centre carrying most of the weight.
inline Curve16 random_hist(std::mt19937& rng) {
    Curve16 h{};
    std::uniform_int_distribution<int> bin(0, 16), w(0, 60);
    int left = 512;
    while (left > 0) {
        const int b = bin(rng);
        const int take = std::min(left, w(rng) + 1);
        h[b] = static_cast<uint16_t>(h[b] + take);
        left -= take;
    }
    return h;
}

}  // namespace vt_test

#endif
