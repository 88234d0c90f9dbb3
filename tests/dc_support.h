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

// A full-range frame of 64x64 pixels whose luma histogram follows `shape`
// (any non-negative weights), with a given luma sum per pixel.
inline ADLInput make_frame(const Curve16& shape, uint32_t apl, uint32_t hdr = 0) {
    ADLInput in{};
    uint32_t total = 0;
    for (uint16_t v : shape) total += v;
    for (int i = 0; i < 17; ++i) in.LumaHist[i] = total ? shape[i] * 16u * 4096u / total : 0;
    in.ImgArea = 4096;
    in.LumaSum = apl * 4096;
    in.ColorHist = 200;
    in.LmtFullSwitch = 1;
    in.HDR_Mode = hdr;
    return in;
}

// Scene shapes: dark, bright and mid-grey pictures.
inline Curve16 dark_shape() { return {200, 150, 90, 40, 20, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
inline Curve16 bright_shape() { return {0, 0, 0, 0, 0, 0, 2, 4, 10, 20, 40, 60, 80, 110, 90, 60, 36}; }
inline Curve16 mid_shape() { return {2, 4, 8, 16, 30, 50, 70, 80, 80, 70, 50, 30, 16, 4, 2, 0, 0}; }

}  // namespace vt_test

#endif
