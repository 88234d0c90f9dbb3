// The two measures every scene selector (display dynamic range, sharpness,
// colour) takes from PQSelectorInput: the area rule that keeps a selection
// while the content covers at most 90 % of the frame buffer, and the
// cumulative histogram measured against a uniform one (175 per bin, 9800 at
// bin 56). Both in exact integer arithmetic, so host sizes and histogram
// sums cannot overflow. Header-only, so every family and its tests share it.
#ifndef VT_SELECTOR_H
#define VT_SELECTOR_H

#include <cstdint>

#include "vistune/dre.h"

namespace vt {

constexpr int kLumBins = 57;     // bins of the luminance histograms
constexpr int kLumLowBins = 28;  // bins 0-27 form the low region, 28-56 the high one
constexpr int64_t kLumUniformStep = 175;

// True when cwidth x cheight <= 0.9 x wholefbwidth x wholefbheight: the
// content is small enough for the previous selection to stay. Compared
// exactly as 10 x content <= 9 x frame: in double the products lose their
// low bits beyond 2^53 and exactly 90 % could be refused.
inline bool selector_area_keeps(int32_t cwidth, int32_t cheight, int32_t fbwidth,
                                int32_t fbheight) {
    const __int128 content = static_cast<int64_t>(cwidth) * cheight;
    const __int128 frame = static_cast<int64_t>(fbwidth) * fbheight;
    return 10 * content <= 9 * frame;
}
inline bool selector_area_keeps(const PQSelectorInput& in) {
    return selector_area_keeps(in.cwidth, in.cheight, in.wholefbwidth, in.wholefbheight);
}

// Deviation of cumulative bin i from the uniform histogram: cdf - 175 i.
constexpr int64_t lum_cdf_deviation(int32_t cdf, int i) {
    return static_cast<int64_t>(cdf) - kLumUniformStep * i;
}

// Sums of the deviations over the low (0-27) and high (28-56) bins.
struct LumMeasure {
    int64_t low;
    int64_t high;
    int64_t diff() const { return low - high; }
    int64_t add() const { return low + high; }
};
inline LumMeasure lum_measure(const int32_t (&hist_cdf)[kLumBins]) {
    LumMeasure m{0, 0};
    for (int i = 0; i < kLumBins; ++i)
        (i < kLumLowBins ? m.low : m.high) += lum_cdf_deviation(hist_cdf[i], i);
    return m;
}
inline LumMeasure lum_measure(const PQSelectorInput& in) { return lum_measure(in.LumParam.Hist_cdf); }

}  // namespace vt

#endif
