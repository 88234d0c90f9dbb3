// The block luma-curve core's arithmetic, written once for both core
// classes. Each class instantiates it with its own members and kernel cache;
// the few places where the camera core differs test kDisplay.
//
// Arithmetic is unsigned 32-bit as the registers are read, except where a
// step is signed; sums and products that a host value can push past 32 bits
// are formed in 64 bits (the results agree wherever 32 bits suffice).
#ifndef VT_DRE_CORE_IMPL_H
#define VT_DRE_CORE_IMPL_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dre/dre_internal.h"

namespace vt::dre::core {

// True for CDREVPCoreFW alone; a different core type takes the camera branches.
template <class Core>
constexpr bool kDisplay = std::is_same<Core, CDREVPCoreFW>::value;

// This bit of DebugFlags gates the copies of intermediate sums, weights and curves into the work
// area's diagnostic arrays.
constexpr uint32_t kDebugCopy = 64;

// A negative register value turns into a very large unsigned one. A level of -1, for instance,
// fails a "<= 16" test and so switches its region off.
inline uint32_t r32(int32_t v) { return static_cast<uint32_t>(v); }
inline uint32_t min_u(uint32_t a, uint32_t b) { return a < b ? a : b; }

// Points a curve stage computes: bLevelLowBnd + 1 .. bLevelHighBnd - 2,
// never outside 1..15.
struct Span {
    int first, last;  // inclusive; empty when first > last
};
template <class Core>
inline Span curve_span(const Core& c) {
    // With bounds 0 and 17 the span is 1..15, and with 2 and 10 it is 3..8. A high bound of 0
    // gives a last point of -2, so loops over the span do not run.
    const int lo = c.bLevelLowBnd & 0xFF;
    const int hi = static_cast<int>(min_u(c.bLevelHighBnd, 17u));
    return {lo + 1, std::min(hi - 2, 15)};
}

// The block's slot in the work area's diagnostic arrays.
template <class Core>
inline void slot(const Core& c, int& y, int& x) {
    // A global curve has no block position, so its diagnostics share slot 0,0. Otherwise the
    // indices are limited to 15 to stay inside the 16 by 16 arrays.
    if (c.pWorkData->bGlobalCurve != 0) {
        y = x = 0;
    } else {
        y = static_cast<int>(min_u(c.pWorkData->blk_y_idx, 15u));
        x = static_cast<int>(min_u(c.pWorkData->blk_x_idx, 15u));
    }
}
// The current block, as the display core reads its weights.
template <class Core>
inline void current_block(const Core& c, int& y, int& x) {
    y = static_cast<int>(min_u(c.pWorkData->blk_y_idx, 15u));
    x = static_cast<int>(min_u(c.pWorkData->blk_x_idx, 15u));
}

inline void identity(uint16_t* curve) {
    for (int i = 0; i < 17; ++i) curve[i] = static_cast<uint16_t>(16 * i);
}

// Moves point i of `in` toward the identity by weight w under method m.
inline uint16_t blend_point(uint32_t in, int i, uint32_t w, uint32_t m) {
    // Method 1 makes the weight grow with the level (i * w / 8), method 0 makes it shrink ((17 -
    // i) * w / 8), and other values apply w evenly. The point weight is limited to 255.
    uint32_t pw;
    if (m == 1) {
        pw = min_u((static_cast<uint32_t>(i) * w + 4) >> 3, 255);
    } else if (m == 0) {
        pw = min_u((static_cast<uint32_t>(17 - i) * w + 4) >> 3, 255);
    } else {
        pw = min_u(w, 255);
    }
    const uint32_t id = 16u * static_cast<uint32_t>(i);
    const uint32_t dist = id >= in ? id - in : in - id;
    // For in = 40 at i = 4 the identity is 64. A point weight of 64 gives d = (64 * 24 + 128) >> 8
    // = 6, so the result is 46. Taking the distance unsigned and choosing the sign afterwards
    // keeps the rounding alike in both directions.
    const uint32_t d = (pw * dist + 128) >> 8;
    return static_cast<uint16_t>(id >= in ? in + d : in - d);
}

// Starts a stage's output: points not computed keep the input, the ends
// are 0 and 256.
inline void begin_curve(const uint16_t* in, uint16_t* out) {
    // Input and output may be the same array, in which case just the two end points are set.
    if (out != in) std::memmove(out, in, 17 * sizeof(uint16_t));
    out[0] = 0;
    out[16] = 256;
}

// Turns bin counts into weights. With normalize set, the weights are scaled to add up to total;
// otherwise each bin is divided by count with rounding. A total of 0 leaves the weight array as it
// was, so the caller then keeps whatever it held.
template <class Core>
void hist_weight(Core&, const uint32_t* hist, uint16_t* weight, int bins, uint32_t total,
                 uint32_t count, uint32_t normalize) {
    if (total == 0) return;
    bins = std::clamp(bins, 0, 17);
    if (normalize != 0) {
        uint64_t s = 0;
        for (int j = 0; j < bins; ++j) s += hist[j];
        // An empty histogram has no scale factor, so the weights become 0 instead of dividing by
        // zero.
        if (s == 0) {
            for (int j = 0; j < bins; ++j) weight[j] = 0;
            return;
        }
        // The scale total / s is held with 23 fraction bits and rounded to nearest.
        const uint64_t k = ((s >> 1) + (static_cast<uint64_t>(total) << 23)) / s;
        uint64_t cum = 0, prev = 0;
        // Rounding the running sum and taking differences stops the errors from piling up: three
        // equal bins with total 256 give 85, 86 and 85. Rounding each bin alone would give 85
        // three times and lose a unit. The sum is exact while the histogram holds fewer than 2^23
        // counts.
        for (int j = 0; j < bins; ++j) {
            cum += hist[j];
            const uint64_t at = (cum * k + (1u << 22)) >> 23;
            weight[j] = static_cast<uint16_t>(at - prev);
            prev = at;
        }
    } else {
        for (int j = 0; j < bins; ++j) {
            const uint64_t v = static_cast<uint64_t>(hist[j]) + count / 2;
            // With a count of 1 the half-count term is 0, so v is the bin itself and the division
            // can be skipped.
            weight[j] = static_cast<uint16_t>(count == 1 ? v : vt::div0(v, static_cast<uint64_t>(count)));
        }
    }
}

// Measures how much weight sits near the dark and the bright end. Bins nearer an end count more,
// and the scaling expects weights that add up to 256, as proc asks for. The results drive the
// offsets and the adaptive ratios, so this has to run before local_hist_equalized.
template <class Core>
void black_white_index(Core& c, const uint16_t* w) {
    const uint32_t b = 24u * (w[0] + w[1]) + 16u * w[2] + 10u * w[3] + 8u * w[4] + 6u * w[5] +
                       4u * w[6] + 2u * w[7];
    // With the full 256 in bins 0 and 1, b is 6144, which would scale to 256 and not fit a byte,
    // so the top is limited to 255. All weight in bin 2 gives b = 4096 and an index of 171.
    c.bBlackIndex = static_cast<uint8_t>(b / 4 > 1526 ? 255 : (b < 12 ? 0 : (256 * b + 3072) / 6144));
    const uint32_t wt = 16u * w[16] + 14u * w[15] + 12u * w[14] + 10u * w[13] + 8u * w[12] +
                        6u * w[11] + 4u * w[10] + 2u * w[9];
    // The full weight in bin 16 gives 4096, which scales to 256, so values from 4072 up are set to
    // 255.
    c.bWhiteIndex = static_cast<uint8_t>(wt > 4071 ? 255 : (256 * wt + 2048) >> 12);
}

// A straight line from oMax at the low threshold to oMin at the high one.
inline uint8_t offset_line(uint32_t th_l, uint32_t th_h, uint32_t o_l, uint32_t o_h, uint32_t x) {
    // Both pairs are sorted, so the offset falls as the index rises even if the registers hold the
    // thresholds or offsets in reverse order.
    const int64_t lo = std::min(th_l & 0xFF, th_h & 0xFF), hi = std::max(th_l & 0xFF, th_h & 0xFF);
    const int64_t omin = std::min(o_l, o_h), omax = std::max(o_l, o_h);
    int64_t v;
    if (x <= lo) {
        v = omax;
    } else if (x >= hi) {
        v = omin;
    } else {
        const int64_t r = hi - lo;
        // With thresholds 96 and 128 and offsets 16 and 52, an index of 112 gives (32 * 52 - 16 *
        // 36 + 16) / 32 = 34. The range r is at least 2 here, because x lies strictly between the
        // thresholds.
        v = vt::div0_narrow(r * omax + (x - lo) * (omin - omax) + r / 2, r);
    }
    return static_cast<uint8_t>(v);
}

// Reads bBlackIndex, so black_white_index must have run for the same block.
template <class Core>
void bs_offset(Core& c) {
    c.bBSOffset = offset_line(c.bBSOffsetThL, c.bBSOffsetThH, c.bBSOffsetL, c.bBSOffsetH, c.bBlackIndex);
}
template <class Core>
void ws_offset(Core& c) {
    c.bWSOffset = offset_line(c.bWSOffsetThL, c.bWSOffsetThH, c.bWSOffsetL, c.bWSOffsetH, c.bWhiteIndex);
}

// Builds an 8-tap kernel as three nested boxes, 2, 4 and 8 taps wide, sharing out the three
// register weights. Weights 128, 64 and 32 give 84 for the two centre taps, 20 for the next two
// and 4 for the outer four, 224 in all.
template <class Core>
void low_pass_filter(Core& c, uint32_t* k) {
    const uint32_t w1 = r32(c.pDREReg->bADLWeight1), w2 = r32(c.pDREReg->bADLWeight2),
                   w3 = r32(c.pDREReg->bADLWeight3);
    // The last weights are static, so instances of one core class share them. On a match k is left
    // untouched, which means the caller must pass the buffer that was filled before, as
    // local_hist_equalized does with the static u4FIR.
    if (Core::u4LastWeight[0] == w1 && Core::u4LastWeight[1] == w2 && Core::u4LastWeight[2] == w3) {
        c.bParamChange = 0;
        return;
    }
    Core::u4LastWeight[0] = w1;
    Core::u4LastWeight[1] = w2;
    Core::u4LastWeight[2] = w3;
    k[3] = k[4] = w1 / 2 + w2 / 4 + w3 / 8;
    k[2] = k[5] = w2 / 4 + w3 / 8;
    k[0] = k[1] = k[6] = k[7] = w3 / 8;
    k[8] = 0;
    // Tells hist_fir that its normalizing factor belongs to the old kernel and has to be worked
    // out again.
    c.bParamChange = 1;
}

// Smooths 17 bins into 16 values. Taps 3 and 4 fall on bins n and n + 1, so output n is centred
// between these two bins. It relies on low_pass_filter having run just before, for both the kernel
// and bParamChange.
template <class Core>
void hist_fir(Core& c, const uint16_t* w, uint16_t* fir, const uint32_t* k) {
    // With both wider boxes at zero there is nothing to smooth, and the weights pass through
    // without use of the kernel or its factor.
    if (c.pDREReg->bADLWeight2 == 0 && c.pDREReg->bADLWeight3 == 0) {
        for (int n = 0; n < 16; ++n) fir[n] = w[n];
        return;
    }
    if (c.bParamChange == 1) {
        uint32_t sum = 0;
        for (int t = 0; t < 8; ++t) sum += k[t];
        // The reciprocal of the kernel sum with 16 fraction bits. A sum of 224 gives (112 + 65536)
        // / 224 = 293. It is static like the kernel, so it stays valid until the weights change.
        Core::u4FIRNorm = vt::div0((sum >> 1) + 65536u, sum);
    }
    // Weights with the end bins repeated: index n + t stands for bin n - 3 + t.
    uint32_t padded[24];
    padded[0] = padded[1] = padded[2] = w[0];
    for (int i = 0; i < 17; ++i) padded[i + 3] = w[i];
    padded[20] = padded[21] = padded[22] = padded[23] = w[16];
    // The sum is formed in 64 bits so that large register weights cannot wrap it and slip past the
    // tests below. Up to 65536, an accumulator over 16-bit bins reaches at most 65536 * 65535,
    // which still fits 32 bits.
    uint64_t ksum = 0;
    for (int t = 0; t < 8; ++t) ksum += k[t];
    // HistFIR accepts a kernel from its caller, so the symmetry that the three-multiply form needs
    // is tested and not assumed.
    const bool boxes = k[3] == k[4] && k[2] == k[5] && k[0] == k[1] && k[0] == k[6] && k[0] == k[7];
    if (ksum <= 65536 && boxes) {  // the kernel LowPassFilter builds: three weights
        const uint32_t a = k[3], b = k[2], c0 = k[0];
        for (int n = 0; n < 16; ++n) {
            const uint32_t acc = a * (padded[n + 3] + padded[n + 4]) + b * (padded[n + 2] + padded[n + 5]) +
                                 c0 * (padded[n] + padded[n + 1] + padded[n + 6] + padded[n + 7]);
            fir[n] = static_cast<uint16_t>((static_cast<uint64_t>(Core::u4FIRNorm) * acc + 32768) >> 16);
        }
        return;
    }
    if (ksum <= 65536) {  // 16-bit weights: the sums fit 32 bits
        for (int n = 0; n < 16; ++n) {
            uint32_t acc = 0;
            for (int t = 0; t < 8; ++t) acc += k[t] * padded[n + t];
            fir[n] = static_cast<uint16_t>((static_cast<uint64_t>(Core::u4FIRNorm) * acc + 32768) >> 16);
        }
        return;
    }
    // Larger kernels take 64-bit sums; apart from the width, the steps are those of the loop
    // above.
    for (int n = 0; n < 16; ++n) {
        uint64_t acc = 0;
        for (int t = 0; t < 8; ++t) acc += static_cast<uint64_t>(k[t]) * padded[n + t];
        fir[n] = static_cast<uint16_t>((Core::u4FIRNorm * acc + 32768) >> 16);
    }
}

// One stretch step: the AC-gained smoothed weight moved toward the DC base.
inline uint32_t stretch_step(uint32_t dc, uint32_t ac, uint16_t fir, uint32_t ratio, uint32_t base) {
    // For dc = 128, ac = 64 and fir = 40 this gives 148, then 37 after the shift. With base 32 and
    // ratio 128 the step moves by (128 * 5 + 128) >> 8 = 3, to 34. Sums from 4092 up saturate at
    // 1023, and the returned step is at most 255.
    uint32_t t = dc + ((ac * fir) >> 7);
    t = t > 4091 ? 1023 : t >> 2;
    const uint32_t dist = base > t ? base - t : t - base;
    const uint32_t d = (ratio * dist + 128) >> 8;
    return min_u(base > t ? t + d : t - d, 255);
}

// The settings of one end region. The offset is applied in one of two ways: strong 0 lowers the
// base that the steps move toward, strong 1 lowers the finished steps themselves.
struct Stretch {
    uint32_t dc, ac, ratio, offset;
    uint8_t strong;
};

// Steps of the black or white region over the given bins; the residue (or,
// with a strong offset, the whole offset) is consumed bin by bin.
inline void stretch_region(const Stretch& p, const uint16_t* fir, uint32_t* s, const int* bins, int n) {
    // This is the amount still to be taken from the base of the coming bins. With dc = 128 and
    // offset 40 it starts at 40 against a base of 32, so the first bin gets base 0, the second 24
    // and later ones 32. The base has no effect when the ratio is 0.
    uint32_t e = p.strong ? 0 : (p.dc * p.offset) >> 7;
    uint32_t o = p.offset;
    for (int b = 0; b < n; ++b) {
        const int i = bins[b];
        uint32_t base = p.dc >> 2;
        if (p.strong == 0) {
            if (base > e) {
                base -= e;
                e = 0;
            } else {
                e -= base;
                base = 0;
            }
        }
        s[i] = stretch_step(p.dc, p.ac, fir[i], p.ratio, base);
        // Each full 16 of offset clears one bin, and what remains shrinks the next bin in
        // proportion. With offset 20 the first step becomes 0 and a second step of 80 loses a
        // quarter, leaving 60. The order of bins therefore decides where the offset is spent.
        if (p.strong == 1) {
            if (o >= 16) {
                s[i] = 0;
                o -= 16;
            } else {
                s[i] -= (o * s[i] + 8) >> 4;
                o = 0;
            }
        }
    }
}

inline uint32_t adaptive_ratio(uint32_t ratio, uint32_t adaptive, uint8_t index) {
    // A high index weakens the pull toward the base. A ratio of 100 becomes 199 at index 0, stays
    // 100 at index 127 and drops to 0 at index 255.
    return adaptive == 1 ? min_u((ratio * (255u - index)) >> 7, 255) : ratio;
}

// Builds the curve by giving each bin a step height, summing the steps and scaling the sum to 256.
// The black, middle and white regions compute their steps by different rules, all from the
// smoothed weights. The offsets are refreshed even if the stage is switched off.
template <class Core>
void local_hist_equalized(Core& c, const uint16_t* w, uint16_t* curve) {
    bs_offset(c);
    ws_offset(c);
    // The identity goes in first, so the early returns leave a complete curve and points outside
    // the level bounds keep their identity value.
    identity(curve);
    if (c.bALOnOff == 0) return;
    low_pass_filter(c, Core::u4FIR);
    uint16_t fir[16];
    hist_fir(c, w, fir, Core::u4FIR);
    // Bins that no region fills stay at 0 and add no rise to the curve.
    uint32_t s[16] = {};
    const auto& reg = *c.pDREReg;
    const int lo = c.bLevelLowBnd & 0xFF;
    const uint32_t bs_level = r32(reg.bBSLevel), ws_level = r32(reg.bWSLevel);
    int bins[16];
    int n = 0;
    if (bs_level <= 16 && c.bBSOnOff == 1) {
        // Black bins run upward from the low bound, so the offset is spent on the darkest bins
        // first.
        for (int i = lo; i < static_cast<int>(bs_level) && i < 16; ++i) bins[n++] = i;
        stretch_region({r32(reg.bBSDCGain), r32(reg.bBSACGain),
                        adaptive_ratio(c.bBSRatio, c.bBSAdaptiveLmt, c.bBlackIndex), c.bBSOffset,
                        c.bStrongBSOffset},
                       fir, s, bins, n);
    }
    // White bins run downward from 15 - lo, the mirror of the black region. Where the two regions
    // overlap, the white steps replace the black ones because they are written later.
    if (ws_level <= 16 && c.bWSOnOff == 1) {
        n = 0;
        for (int k = 0; k < static_cast<int>(ws_level) - lo; ++k)
            if (15 - lo - k >= 0) bins[n++] = 15 - lo - k;
        stretch_region({r32(reg.bWSDCGain), r32(reg.bWSACGain),
                        adaptive_ratio(c.bWSRatio, c.bWSAdaptiveLmt, c.bWhiteIndex), c.bWSOffset,
                        c.bStrongWSOffset},
                       fir, s, bins, n);
    }
    // Mid region. A level above 16 switches its stretch region off and then
    // bounds the mid region as a level of 0 would.
    const int bs_eff = bs_level <= 16 ? static_cast<int>(bs_level) : 0;
    // The middle ends where the white region begins. With lo = 0, a black level of 4 and a white
    // level of 5, black covers bins 0-3, the middle 4-10 and white 11-15. The bounds come from the
    // levels and not from the on/off flags.
    const int m1 = ws_level > 16 ? 16 : (static_cast<int>(ws_level) < lo ? 16 : 16 - static_cast<int>(ws_level));
    for (int i = std::max(bs_eff, lo); i < m1; ++i) {
        const uint32_t v = r32(reg.bMIDDCGain) + ((r32(reg.bMIDACGain) * fir[i]) >> 7);
        s[i] = v > 1019 ? 255 : v >> 2;
    }
    const Span sp = curve_span(c);
    const int acc_last = sp.last;  // bins lo .. bLevelHighBnd - 2
    uint32_t total = 0;
    uint16_t a[16] = {};
    // A step is at most 255 and there are at most 16 bins, so the running total stays within 4080
    // and fits the 16-bit array.
    for (int i = lo; i <= acc_last; ++i) {
        total += s[i];
        a[i] = static_cast<uint16_t>(total);
    }
    // Without any rise there is nothing to scale, and the identity stands.
    if (total == 0) return;
    curve[0] = 0;
    curve[16] = 256;
    // The factor 256 / total with 10 fraction bits. Sixteen steps of 32 give total 512 and factor
    // 512, so a[i] becomes 16 * (i + 1): equal steps reproduce the identity.
    const uint32_t norm = ((total >> 1) + (1u << 18)) / total;
    for (int i = lo; i <= acc_last; ++i) a[i] = static_cast<uint16_t>((norm * a[i] + 512) >> 10);
    // Taken from the identity at the low bound, so the rise starts there and not at 0. With lo = 2
    // the base is 32, and the limit of 256 below stops the upper points from overshooting.
    const uint32_t base = curve[std::min(lo, 16)];
    // The sum through bin k is the curve's height at that bin's right edge, which is point k + 1.
    // The loop stops one short of acc_last, so with full bounds point 16 keeps its fixed 256.
    for (int k = lo; k <= acc_last - 1; ++k) curve[k + 1] = static_cast<uint16_t>(min_u(a[k] + base, 256));
}

// Peak bin (lowest of the largest) and its larger neighbour.
inline void peak(const uint16_t* w, int& p, int& nb) {
    // The strict comparison keeps the first of equal peaks. Between equal neighbours the upper one
    // is taken, and a peak at either end has one neighbour to choose from.
    p = 0;
    for (int i = 1; i < 17; ++i)
        if (w[i] > w[p]) p = i;
    nb = p == 0 ? 1 : (p == 16 ? 15 : (w[p - 1] > w[p + 1] ? p - 1 : p + 1));
}

// min + slope (x - th) / 16 above the threshold, limited to max (signed).
inline int64_t ramp_weight(int64_t x, int32_t th, int32_t slope, int32_t wmin, int32_t wmax) {
    // With threshold 100, slope 8 and minimum 10, x = 140 gives 10 + ((8 * 40 + 8) >> 4) = 30. At
    // or below the threshold the minimum is returned without being compared with the maximum.
    if (x <= th) return wmin;
    return std::min<int64_t>(narrow(wmin + ((static_cast<wide>(slope) * (x - th) + 8) >> 4)), wmax);
}

// Measures how strongly the histogram gathers in one place, as the sum of the peak bin and its
// larger neighbour, and turns that into a weight.
template <class Core>
int spike_weight(Core& c, const uint16_t* w) {
    int p, nb;
    peak(w, p, nb);
    const uint32_t m = static_cast<uint32_t>(w[p]) + w[nb];
    if constexpr (kDisplay<Core>) c.MaxBinSum = m;
    if (c.DebugFlags & kDebugCopy) {
        int y, x;
        slot(c, y, x);
        c.pWorkData->MaxBinSum[y][x] = m;
    }
    const auto& r = *c.pDREReg;
    return sat32(ramp_weight(m, r.dre_dync_spike_th, r.dre_dync_spike_slope, r.dre_dync_spike_wgt_min,
                             r.dre_dync_spike_wgt_max));
}

template <class Core>
void spike_curve(Core& c, const uint16_t* in, uint16_t* out, const uint16_t* weight) {
    uint32_t w;
    const uint32_t m = r32(c.pDREReg->bSpikeBlendmethod);
    // The display core takes the weight from the work area, so SpikeWgt for the current block must
    // be filled before the curve is built. The camera core works it out here from the histogram
    // weights.
    if constexpr (kDisplay<Core>) {
        (void)weight;
        int y, x;
        current_block(c, y, x);
        w = static_cast<uint32_t>(c.pWorkData->SpikeWgt[y][x]) & 0xFFFF;
    } else {
        const int sw = spike_weight(c, weight);
        if (c.DebugFlags & kDebugCopy) {
            int y, x;
            slot(c, y, x);
            c.pWorkData->SpikeWgt[y][x] = sw;
        }
        w = static_cast<uint32_t>(sw);
    }
    // The stage is built in a local array, so the input is read unchanged even when in and out are
    // the same array.
    uint16_t tmp[17];
    begin_curve(in, tmp);
    const Span sp = curve_span(c);
    for (int i = sp.first; i <= sp.last; ++i) {
        if (kDisplay<Core> && m == 3 && in[i] > 16 * i) continue;  // method 3 only raises
        tmp[i] = blend_point(in[i], i, w, m);
    }
    std::memcpy(out, tmp, sizeof tmp);
}

// Widens the spike measure to four bins around the peak, then scales the resulting weight by the
// peak's position, so a cluster at the dark end can count differently from one at the bright end.
template <class Core>
int compact_weight(Core& c, const uint16_t* w) {
    int p, a;
    peak(w, p, a);
    const int d = a > p ? 1 : -1;
    // Positions past either end stand for bin 16, as an unsigned limit would.
    auto lim = [](int i) { return (i < 0 || i > 16) ? 16 : i; };
    // A peak at 7 with neighbour 8 gives bins 6 to 9. A peak at 0 with neighbour 1 takes bins 0, 1
    // and 2 plus bin 16, and a peak at 16 counts bin 16 twice.
    const int b = lim(a + d), cc = lim(p - d);
    const int64_t m = static_cast<int64_t>(w[p]) + w[a] + w[b] + w[cc];
    if (c.DebugFlags & kDebugCopy) {
        int y, x;
        slot(c, y, x);
        c.pWorkData->CompactBinSum[y][x] = static_cast<uint32_t>(m);
    }
    const auto& r = *c.pDREReg;
    const int64_t aw = sat32(ramp_weight(m, r.dre_dync_compact_th, r.dre_dync_compact_slope,
                                         r.dre_dync_compact_wgt_min, r.dre_dync_compact_wgt_max));
    const int64_t lo = r.dre_dync_compact_LowBoundBin, hi = r.dre_dync_compact_HighBoundBin;
    const int64_t bmin = r.dre_dync_compact_BinMinWeight, bmax = r.dre_dync_compact_BinMaxWeight;
    int64_t bf;
    // The position factor has 256 as one and runs from bmax at the low bound to bmin at the high
    // bound. With bounds 4 and 12 and factors 64 and 256, a peak at bin 6 gives 64 + 192 * 6 / 8 =
    // 208. Equal bounds take bmin, which avoids a division by zero.
    if (p < lo) {
        bf = bmax;
    } else if (p > hi) {
        bf = bmin;
    } else {
        // Register extremes push the product past 64 bits.
        bf = hi == lo ? bmin
                      : sat32(bmin + static_cast<int64_t>(static_cast<__int128>(bmax - bmin) * (hi - p) / (hi - lo)));
    }
    const int64_t limit = kDisplay<Core> ? r.dre_dync_compact_wgt_max : 256;
    return sat32(std::min<int64_t>((bf * aw) >> 8, limit));
}

// Pulls the curve toward the identity by the compact weight, scaled by the green confidence. The
// display core adds methods 3 to 6, which scale the lower part of the curve by a gain where the
// other methods blend each point.
template <class Core>
void compact_curve(Core& c, const uint16_t* in, uint16_t* out, const uint16_t* weights, uint32_t green) {
    const int cw = compact_weight(c, weights);
    const uint32_t g = min_u((r32(c.pDREReg->bGreenWgtSlope) * green + 8) >> 4, 256);
    if (c.DebugFlags & kDebugCopy) {
        int y, x;
        slot(c, y, x);
        c.pWorkData->CompactWgt[y][x] = static_cast<uint32_t>(cw);
        c.pWorkData->GreenWgt[y][x] = g;
    }
    // With g = 64 and a compact weight of 128 the blend weight is 32. A green confidence of 0
    // gives g = 0, so the stage then leaves the computed points as they came in.
    const uint32_t w = static_cast<uint16_t>((g * static_cast<uint32_t>(cw)) >> 8);
    const uint32_t m = r32(c.pDREReg->bCompactBlendmethod);
    const Span sp = curve_span(c);
    const int hi = static_cast<int>(min_u(c.bLevelHighBnd, 17u));
    int k = 0;
    float gain = 1.0f;
    if (kDisplay<Core> && m >= 3 && m <= 6) {
        float r = 1.0f;
        // Looks for the first point above the identity and puts the pivot m - 3 points higher. If
        // the pivot would pass the upper bound, r stays 1 and the loop further down falls back to
        // blend_point.
        for (int i = sp.first; i <= sp.last; ++i) {
            const int piv = i + static_cast<int>(m - 3);
            if (in[i] > 16 * i && piv < hi - 1 && piv <= 16) {
                k = piv;
                r = static_cast<float>(in[k]) / static_cast<float>(16 * k);
                break;
            }
        }
        // Weight 0 gives a gain of 1 and weight 255 the full ratio. For a pivot at 4 with value 96
        // the ratio is 1.5, and a weight of 51 gives a gain of 1.1.
        gain = static_cast<float>(1.0 + (static_cast<double>(r) - 1.0) * w / 255.0);
    }
    uint16_t tmp[17];
    begin_curve(in, tmp);
    for (int i = sp.first; i <= sp.last; ++i) {
        if (gain == 1.0f || m <= 2) {
            tmp[i] = blend_point(in[i], i, w, m);
            continue;
        }
        // Points below the pivot are scaled and those from the pivot up are kept, which can leave
        // a drop where the two parts meet.
        if (i < k) {
            const float v = gain * static_cast<float>(in[i]);
            tmp[i] = static_cast<uint16_t>(v < 0.0f ? 0.0f : (v > 256.0f ? 256.0f : v));
        } else {
            tmp[i] = in[i];
        }
        // Such a drop is evened out by moving the previous point to the mean of its neighbours:
        // 60, 90, 80 becomes 60, 70, 80.
        if (i >= 2 && tmp[i] < tmp[i - 1]) tmp[i - 1] = static_cast<uint16_t>((tmp[i - 2] + tmp[i]) >> 1);
    }
    std::memcpy(out, tmp, sizeof tmp);
}

// Blends toward the identity by a skin weight and reports the weight through skin_wgt. The display
// core reads a weight stored earlier in the work area and ignores the confidence passed in; the
// camera core derives it from that confidence and the register slope.
template <class Core>
void skin_curve(Core& c, const uint16_t* in, uint16_t* out, uint32_t skin, uint16_t& skin_wgt) {
    uint32_t w;
    if constexpr (kDisplay<Core>) {
        (void)skin;
        int y, x;
        current_block(c, y, x);
        w = static_cast<uint32_t>(c.pWorkData->SkinWgt[y][x]);
        skin_wgt = static_cast<uint16_t>(w);
    } else {
        w = min_u((r32(c.pDREReg->bSkinWgtSlope) * skin + 8) >> 4, 256);
        skin_wgt = static_cast<uint16_t>(w);
        if (c.DebugFlags & kDebugCopy) {
            int y, x;
            slot(c, y, x);
            c.pWorkData->SkinWgt[y][x] = static_cast<int32_t>(w);
        }
    }
    const uint32_t m = r32(c.pDREReg->bSkinBlendmethod);
    uint16_t tmp[17];
    begin_curve(in, tmp);
    const Span sp = curve_span(c);
    for (int i = sp.first; i <= sp.last; ++i) tmp[i] = blend_point(in[i], i, w, m);
    std::memcpy(out, tmp, sizeof tmp);
}

// Limits how far the curve lifts dark levels. It works in place and touches points above the
// identity, with an effect that fades out over the 32 levels above LLPValue.
template <class Core>
void low_level_protect(Core& c, uint16_t* curve) {
    const int32_t llp = c.pDREReg->LLPValue;
    const uint32_t ratio = r32(c.pDREReg->LLPRatio);
    const Span sp = curve_span(c);
    for (int i = sp.first; i <= sp.last; ++i) {
        const uint32_t x = 16u * static_cast<uint32_t>(i), v = curve[i];
        if (!(x < v)) continue;
        // With LLPValue 32 and ratio 128, point 3 (level 48) at value 80 has e = 16 and pulled =
        // 64, and the even mix of both gives 72. At level 32 or lower the pull is complete, and
        // from 64 up the point is unchanged.
        const uint32_t e = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(x) - llp, 0, 32));
        const uint32_t pulled = v - ((ratio * (v - x) + 128) >> 8);
        curve[i] = static_cast<uint16_t>(((32 - e) * pulled + e * v + 16) >> 5);
    }
}

// The curve's value at a level (at most 256); levels of 256 or more take
// the last point. Sets `raw` to the interpolated value before the limit.
template <class Core>
uint32_t curve_map(Core&, uint32_t level, const uint16_t* curve, int64_t& raw) {
    if (level >= 256) {
        if constexpr (kDisplay<Core>) {
            __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: [binnum out of range] binnum = %d",
                                "RGBMaxCurveMap", static_cast<int>(level >> 4));
            __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: [binnum out of range] RGBMaxIn = %d",
                                "RGBMaxCurveMap", static_cast<int>(level));
        }
        raw = curve[16];
        return min_u(curve[16], 256);
    }
    // Interpolates linearly between two neighbouring points. Level 40 lies halfway from point 2 to
    // point 3, so values 32 and 64 give 48. Levels here are below 256, so b + 1 is at most 16.
    const uint32_t b = level >> 4;
    const int32_t diff = static_cast<int32_t>(curve[b + 1]) - static_cast<int32_t>(curve[b]);
    raw = curve[b] + ((diff * static_cast<int32_t>(level & 15) + 8) >> 4);
    return static_cast<uint32_t>(std::min<int64_t>(raw, 256));
}

// Brings the mean level back toward its input value. The mean a maps to m, a target t is chosen
// between them by the register ratio, and two gains bend the curve to pass near t: one scales
// values up from 0, the other scales their distance down from 256.
template <class Core>
void apl_comp_curve(Core& c, const uint16_t* in, uint16_t* out) {
    const int64_t a = c.u4APL;
    int64_t mraw;
    const int64_t m = curve_map(c, c.u4APL, in, mraw);
    const int64_t hi_ratio = r32(c.pDREReg->APLCompRatioHigh), lo_ratio = r32(c.pDREReg->APLCompRatioLow);
    // The target level; ratios and levels far beyond the 8-bit scale are
    // limited to +-2^32, where every point saturates anyway.
    const __int128 tw = m >= a ? m - ((static_cast<__int128>(hi_ratio) * (m - a) + 128) >> 8)
                               : m + ((static_cast<__int128>(lo_ratio) * (a - m) + 128) >> 8);
    const int64_t t = static_cast<int64_t>(tw < -(__int128{1} << 32) ? -(__int128{1} << 32)
                                                                     : (tw > (__int128{1} << 32) ? (__int128{1} << 32) : tw));
    // For m = 140 and t = 120 the gains are 219 and 300 with 256 as one, and both carry a value of
    // 140 to 120. A gain of 256 stands in where the divisor would be 0, at m = 0 and at a mapped
    // value above 255.
    const int64_t g_low = m == 0 ? 256 : vt::div0_narrow(t * 256 + (m + 1) / 2, m);
    const int64_t g_high = mraw > 255 ? 256 : vt::div0_narrow(65536 - t * 256 + (257 - m) / 2, 256 - m);
    uint16_t tmp[17];
    begin_curve(in, tmp);
    const Span sp = curve_span(c);
    bool narrow_ok = g_low >= 0 && g_low <= 65536 && g_high >= 0 && g_high <= 65536 && a >= 0 && a <= 512;
    for (int i = sp.first; i <= sp.last; ++i) narrow_ok = narrow_ok && in[i] <= 256;
    // Both paths carry out the same steps. In this one the largest product is 65536 * 256 = 2^24,
    // so 32-bit arithmetic gives the same points.
    if (narrow_ok) {  // gains near 1 on the 8-bit scale: 32 bits suffice
        const int32_t gl = static_cast<int32_t>(g_low), gh = static_cast<int32_t>(g_high), av = static_cast<int32_t>(a);
        for (int i = sp.first; i <= sp.last; ++i) {
            const int32_t v = in[i];
            // Up to the mean level the low gain applies alone, from 16 levels above it the high
            // gain does, and in between the two are mixed, so the curve has no sudden jump from
            // one to the other.
            const int32_t e = std::clamp(16 * i - av, 0, 16);
            const int32_t low = (gl * v + 128) >> 8;
            const int32_t high = 256 - (((256 - v) * gh + 128) >> 8);
            tmp[i] = static_cast<uint16_t>(std::clamp(((16 - e) * low + e * high + 8) >> 4, 0, 65535));
        }
        std::memcpy(out, tmp, sizeof tmp);
        return;
    }
    for (int i = sp.first; i <= sp.last; ++i) {
        const int64_t v = in[i];
        const int64_t e = std::clamp<int64_t>(16 * i - a, 0, 16);
        const int64_t low = (g_low * v + 128) >> 8;
        const int64_t high = 256 - (((256 - v) * g_high + 128) >> 8);
        tmp[i] = static_cast<uint16_t>(std::clamp<int64_t>(((16 - e) * low + e * high + 8) >> 4, 0, 65535));
    }
    std::memcpy(out, tmp, sizeof tmp);
}

// Copies the points between the level bounds into the block's slot; other points of that slot keep
// what an earlier call left there.
template <class Core>
void debug_copy(Core& c, uint32_t (*dst)[16][17], const uint16_t* curve) {
    int y, x;
    slot(c, y, x);
    const int lo = c.bLevelLowBnd & 0xFF;
    const int hi = static_cast<int>(min_u(c.bLevelHighBnd, 17u));
    for (int p = lo; p < hi; ++p) dst[y][x][p] = curve[p];
}

// Runs the stages for one block, each reading the curve the previous one wrote. The averages and
// weights come first because later stages depend on them. The output, the registers and, for some
// branches, the work area are used without a null check, so the caller has to supply them.
template <class Core, class In, class Out>
Out* proc(Core& c, const In& in, Out* out) {
    // The mean level is rounded by adding half the pixel count, while the two confidences below
    // are passed to the division without that term.
    c.u4APL = vt::div0(in.RGBMaxSum + in.PixelCount / 2, in.PixelCount);
    c.u4SkinConf = vt::div0(in.SkinConfSum, in.PixelCount);
    c.u4GreenConf = vt::div0(in.GreenConfSum, in.PixelCount);
    // The total of 256 matches the constants in black_white_index. The histogram step sees the low
    // 16 bits of the pixel count, whereas the averages above use all of it.
    hist_weight(c, in.LumaHist, c.waHistWeight, 17, 256, in.PixelCount & 0xFFFF, in.NormalizeEn & 0xFFFF);
    black_white_index(c, c.waHistWeight);
    local_hist_equalized(c, c.waHistWeight, c.waHECurve);
    spike_curve(c, c.waHECurve, c.waSpikeCurve, c.waHistWeight);
    compact_curve(c, c.waSpikeCurve, c.waCompactCurve, c.waHistWeight, c.u4GreenConf);
    skin_curve(c, c.waCompactCurve, c.waSkinCurve, c.u4SkinConf, out->SkinWgt);
    const bool copy = (c.DebugFlags & kDebugCopy) != 0;
    // The skin curve must be copied before low-level protection, which overwrites it in place.
    if (copy) {
        debug_copy(c, c.pWorkData->HECurve, c.waHECurve);
        debug_copy(c, c.pWorkData->SpikeCurve, c.waSpikeCurve);
        debug_copy(c, c.pWorkData->CompactCurve, c.waCompactCurve);
        debug_copy(c, c.pWorkData->SkinCurve, c.waSkinCurve);
    }
    low_level_protect(c, c.waSkinCurve);
    apl_comp_curve(c, c.waSkinCurve, c.waAPLCompCurve);
    std::memcpy(out->LumaCurve, c.waAPLCompCurve, sizeof out->LumaCurve);
    if (copy) {
        // By now waSkinCurve holds the protected curve, so this is the result of that stage and
        // not of the skin stage.
        debug_copy(c, c.pWorkData->LLPCurve, c.waSkinCurve);
        debug_copy(c, c.pWorkData->APLCompCurve, c.waAPLCompCurve);
        debug_copy(c, c.pWorkData->BlendedCurve, out->LumaCurve);
    }
    return out;
}

// Sets the switches, bounds and offset lines to their starting values; the registers and the
// static kernel cache are not touched. After the constructor's zeros alone, equalization is off
// and the span is empty, so proc would return the identity.
template <class Core>
void initialize(Core& c) {
    c.bALOnOff = 1;
    c.bBSOnOff = 1;
    c.bWSOnOff = 1;
    c.bStrongBSOffset = 0;
    c.bStrongWSOffset = 0;
    c.bBSAdaptiveLmt = 0;
    c.bWSAdaptiveLmt = 0;
    c.bLevelLowBnd = 0;
    // Together with a low bound of 0 this opens the whole curve: points 1 to 15 are computed.
    c.bLevelHighBnd = 17;
    // A ratio of 0 means the black steps are not drawn toward their base, so with the strong
    // offset also off, bBSOffset has no effect on the curve until a ratio is set.
    c.bBSRatio = 0;
    c.bBSOffsetThL = 96;
    c.bBSOffsetThH = 128;
    c.bBSOffsetL = 16;
    c.bBSOffsetH = 52;
    c.bWSRatio = 0;
    c.bWSOffsetThL = 10;
    c.bWSOffsetThH = 25;
    c.bWSOffsetL = 0;
    c.bWSOffsetH = 32;
}

}  // namespace vt::dre::core

// The operations of one core class, forwarding to the shared arithmetic.
#define VT_DRE_CORE_DEFINE(Core, In, Out)                                                        \
    namespace C = vt::dre::core;                                                                  \
    Core::Core() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }                    \
    void Core::ADLInitialize() { C::initialize(*this); }                                          \
    Out* Core::vDrvADLProc_int(In const& in, Out* out) { return C::proc(*this, in, out); }        \
    void Core::u1DrvGetLumaHistWeight(unsigned int const* hist, unsigned short* weight,           \
                                      unsigned short total, unsigned short count,                 \
                                      unsigned short normalize) {                                 \
        C::hist_weight(*this, hist, weight, 17, total, count, normalize);                         \
    }                                                                                             \
    void Core::bHistogramNormalization(unsigned int const* hist, unsigned short* out,             \
                                       unsigned char bins, unsigned short total,                  \
                                       unsigned short count, unsigned short normalize) {          \
        C::hist_weight(*this, hist, out, bins, total, count, normalize);                          \
    }                                                                                             \
    void Core::vDrvGetBlackWhiteIndex(unsigned short const* w) { C::black_white_index(*this, w); } \
    void Core::vDrvDynamicADLPara() {                                                             \
        C::bs_offset(*this);                                                                      \
        C::ws_offset(*this);                                                                      \
    }                                                                                             \
    void Core::vDrvDynamicBSOffset() { C::bs_offset(*this); }                                     \
    void Core::vDrvDynamicWSOffset() { C::ws_offset(*this); }                                     \
    void Core::LowPassFilter(unsigned int* k) { C::low_pass_filter(*this, k); }                   \
    void Core::HistFIR(unsigned short const* w, unsigned short* fir, unsigned int* k) {           \
        C::hist_fir(*this, w, fir, k);                                                            \
    }                                                                                             \
    void Core::LocalHistEqualized(unsigned short const* w, unsigned short* curve) {               \
        C::local_hist_equalized(*this, w, curve);                                                 \
    }                                                                                             \
    int Core::vSpikeLumaWeight(unsigned short const* w) { return C::spike_weight(*this, w); }     \
    void Core::vSpikeLumaCurve(unsigned short const* in, unsigned short* out,                     \
                               unsigned short const* w) {                                         \
        C::spike_curve(*this, in, out, w);                                                        \
    }                                                                                             \
    int Core::vCompactLumaWeight(unsigned short const* w) { return C::compact_weight(*this, w); } \
    void Core::vCompactLumaCurve(unsigned short const* in, unsigned short* out,                   \
                                 unsigned short const* w, unsigned int green) {                   \
        C::compact_curve(*this, in, out, w, green);                                               \
    }                                                                                             \
    void Core::vBuildSecondLumaCurve(unsigned short const* in, unsigned short* out,               \
                                     unsigned int skin, unsigned short& skinWgt) {                \
        C::skin_curve(*this, in, out, skin, skinWgt);                                             \
    }                                                                                             \
    void Core::vLowLvlProtCurve(unsigned short* curve) { C::low_level_protect(*this, curve); }    \
    void Core::vAPLCompCurve(unsigned short const* in, unsigned short* out) {                     \
        C::apl_comp_curve(*this, in, out);                                                        \
    }                                                                                             \
    unsigned int Core::RGBMaxCurveMap(unsigned int level, unsigned int& mapped,                   \
                                      unsigned short const* curve) {                              \
        int64_t raw;                                                                              \
        mapped = C::curve_map(*this, level, curve, raw);                                          \
        return mapped;                                                                            \
    }                                                                                             \
    void Core::BasicInfoCal(unsigned int rgbMaxSum, unsigned int skinSum, unsigned int* apl,      \
                            unsigned int* skin, unsigned int count, unsigned int greenSum,        \
                            unsigned int* green) {                                                \
        *apl = vt::div0(rgbMaxSum + count / 2, count);                                            \
        *skin = vt::div0(skinSum, count);                                                         \
        *green = vt::div0(greenSum, count);                                                       \
    }                                                                                             \
    unsigned int Core::vAdapSecondLumaWeight(unsigned int skin) {                                 \
        return C::min_u((C::r32(pDREReg->bSkinWgtSlope) * skin + 8) >> 4, 256);                   \
    }                                                                                             \
    unsigned int Core::vAdaptGreenWeight(unsigned int green) {                                    \
        return C::min_u((C::r32(pDREReg->bGreenWgtSlope) * green + 8) >> 4, 256);                 \
    }                                                                                             \
    void Core::vDrvADLBuildDefault(unsigned short* curve) { C::identity(curve); }                 \
    void Core::printSWRegVal() {}                                                                 \
    uint32_t Core::u4FIR[9];                                                                      \
    uint32_t Core::u4FIRNorm;                                                                     \
    uint32_t Core::u4LastWeight[3];

#endif
