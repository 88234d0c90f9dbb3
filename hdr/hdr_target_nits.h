// Target brightness from one frame's 57-bin max(R,G,B) histogram, shared by
// the HDR10/HLG class and the SDR-to-HDR class: both keep the statistics,
// percentile buffers, histories and tuning words under the same field names,
// so the algorithm is written once over those names.
//
// estimate_target_nits() does: bin brightness table, normalisation,
// per-bin statistics, 33 upper percentiles and their SDR levels, the chosen
// percentile, the panel's SDR level, scene-change detection, the four scene
// classes, the search for the frame's own target (fw_tgt_nits) and the
// temporal filter into tgt_nits (with the low-flicker rules). What each class
// does before and after (upper limit, curve scaling, log texts of its own) is
// the caller's.
//
// Arithmetic is 32-bit: signed unless noted, divisions truncate toward zero
// and a zero divisor yields 0. Products that can pass 32 bits on real frames
// are formed in 64 bits and narrowed; where the algorithm relies on unsigned
// 32-bit wrap-around or an unsigned quotient it is kept.
//
// The Log policy carries the caller's log gating and texts:
//   const char* name;      first argument of every line
//   bool stream, frame;    gates of the percentile table / the detail lines
//   static constexpr bool kPercentileHeader;   print the 70..99.99 header row
//   void scene_test(const MV*, const int32_t R[4]) const;      after step 9
//   void own_target(const MV*, const int32_t R[4], int32_t xh, int32_t xs,
//                   int32_t fw_avg) const;                     after the search
//   void low_flicker(const MV*, int32_t rule, int32_t step, int32_t extra) const;
//                          after a low-flicker rule (1..5, see LowFlickerRule)
//   void filter_off(const MV*, FilterOffRule, int32_t g_or_step) const;
//                          the temporal filter with low flicker off
// Lines whose text is common to both classes are printed here.
#ifndef VT_HDR_TARGET_NITS_H
#define VT_HDR_TARGET_NITS_H

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "vistune_platform.h"
#include "vt_math.h"
#include "hdr/hdr_quotients.h"

namespace vt {
namespace hdr {

constexpr int kBins = 57;
constexpr int kPercentiles = 33;

// Which low-flicker rule set tgt_nits.
enum LowFlickerRule : int32_t {
    kLowFlickerNone = 0,  // low flicker off
    kLowFlickerSceneChange = 1,
    kLowFlickerDifferentScene = 2,
    kLowFlickerFade = 3,
    kLowFlickerChaseFast = 4,  // distance above the chase gap
    kLowFlickerChase = 5,      // within the gap, base step only
};

enum FilterOffRule : int32_t {
    kFilterOffPanelChange,
    kFilterOffFade,
    kFilterOffChase,
};

struct TargetNitsTrace {
    int32_t xh;       // blended characteristic brightness (XH')
    int32_t xs;       // its SDR level (XS')
    int32_t lf_rule;  // LowFlickerRule
};

// Cumulative share (1/10000) of each percentile step: 70..99 %, then
// 99.50, 99.95 and 99.99 %.
constexpr int32_t kPercentileShares[kPercentiles] = {
    7000, 7100, 7200, 7300, 7400, 7500, 7600, 7700, 7800, 7900, 8000, 8100, 8200, 8300, 8400, 8500, 8600,
    8700, 8800, 8900, 9000, 9100, 9200, 9300, 9400, 9500, 9600, 9700, 9800, 9900, 9950, 9995, 9999};

// Knee 16 where the last segment brings the output to full scale:
// p16 = p15 + (65535 * 4096 - rise of segments 0..14) / max(s15, 1), limited
// to 0..65535. The rise is summed in 64 bits. A curve that already reaches
// full output before knee 15 would get a knee 16 below knee 15, a knee list
// running backwards; knee 16 then stays at knee 15.
template <class P, class S>
inline int32_t end_knee(const P* p, const S* s) {
    int64_t rise = 0;
    for (int k = 0; k < 15; ++k)
        rise += (static_cast<int64_t>(static_cast<int32_t>(p[k + 1])) - static_cast<int32_t>(p[k])) *
                static_cast<int32_t>(s[k]);
    int64_t s15 = static_cast<int32_t>(s[15]);
    if (s15 < 1) s15 = 1;
    const int64_t p15 = static_cast<int32_t>(p[15]);
    int64_t v = p15 + (65535LL * 4096LL - rise) / s15;
    if (v < p15) v = p15;
    return static_cast<int32_t>(vt::clamp<int64_t>(v, 0, 65535));
}

// The per-stream set-up's own end knee: the rise of segments 0..14 summed
// in wrapping 32-bit arithmetic as the engine's firmware forms it, and a
// zero slope 15 gives quotient 0 (not the max(s15, 1) of end_knee). Like
// end_knee it never ends below knee 15.
template <class P, class S>
inline int32_t setup_end_knee(const P* p, const S* s) {
    uint32_t sum = 0;
    for (int k = 0; k < 15; ++k)
        sum += static_cast<uint32_t>(p[k] - p[k + 1]) * static_cast<uint32_t>(s[k]);
    const int32_t rise = static_cast<int32_t>(sum + 268431360u);  // 65535 * 4096 - rise
    const int64_t p15 = static_cast<int32_t>(p[15]);
    int64_t v = p15 + vt::div0(rise, static_cast<int32_t>(s[15]));
    if (v < p15) v = p15;
    return static_cast<int32_t>(vt::clamp<int64_t>(v, 0, 65535));
}
namespace detail {

using vt::i32;
using vt::u32;
inline int32_t narrow(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

template <class F, class V>
inline void put(F& field, V v) {
    field = static_cast<F>(v);
}

template <class F>
inline void put_all(F* fields, const int32_t* v, int n) {
    for (int i = 0; i < n; ++i) fields[i] = static_cast<F>(v[i]);
}

// Scene-class weight: slope1 below p1, slope2 from p2 on, linear between
// (unsigned quotient).
inline uint32_t class_weight(uint32_t ps, uint32_t slope1, uint32_t slope2, uint32_t p1, uint32_t p2) {
    if (static_cast<int64_t>(i32(ps)) < static_cast<int64_t>(p1)) return slope1;
    if (static_cast<int64_t>(i32(ps)) < static_cast<int64_t>(p2))
        return slope1 - vt::div0((slope1 - slope2) * (ps - p1), p2 - p1);
    return slope2;
}

// Brightness of SDR level x on the frame's (N, sdr) polyline: in the first
// segment j with sdr[j + 1] <= x < sdr[j]. For non-increasing levels
// (falling) that is b - 1 for the first b with sdr[b] <= x, found by
// binary search; there is none when b is 0 or past the end.
inline int32_t sdr_to_nits(const int32_t* N, const int32_t* sdr, int32_t S, int32_t x, bool falling) {
    int j = 0;
    if (falling) {
        j = static_cast<int>(std::partition_point(sdr, sdr + kBins, [x](int32_t v) { return v > x; }) - sdr) - 1;
        if (j < 0 || j == kBins - 1) return N[kBins - 1];
    } else {
        while (j < kBins - 1 && !(sdr[j + 1] <= x && x < sdr[j])) ++j;
        if (j == kBins - 1) return N[kBins - 1];
    }
    const int64_t w = j <= 30 ? (static_cast<int64_t>(S) + 64) / 128 : (3LL * S + 48) / 96;
    return narrow(N[j] + vt::div0(w * (static_cast<int64_t>(sdr[j]) - x), static_cast<int64_t>(sdr[j]) - sdr[j + 1]));
}

inline bool non_decreasing(const int32_t* v, int n) {
    for (int i = 1; i < n; ++i)
        if (v[i] < v[i - 1]) return false;
    return true;
}

inline bool ratio_above(int64_t a, int64_t b, int64_t num, int64_t den) {
    const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    return num * lo < den * hi;  // hi / lo > num / den
}

}  // namespace detail

#define VT_HDR_LOG(gate, ...)                                                           \
    do {                                                                                \
        if (gate) __android_log_print(ANDROID_LOG_DEBUG, "PQ_HDR", __VA_ARGS__);        \
    } while (0)

// --- Stages of the estimate: plain arrays in, plain arrays out ---

// Sources up to this peak keep every bin statistic within 32 bits (see
// bin_statistics); real sources are far below it.
constexpr int32_t kSmallSourceMax = 1 << 23;

// Bin brightness N for source peak S: 32 bins over the lowest quarter of
// the source range, 24 wider ones above; bins 0, 32 and 56 are then evened
// out. (3S + 48) j / 96 is formed as (S + 16) j / 32 and (32S + 2048) / 128
// as (S + 64) / 4: the same rationals, so the same truncated quotients.
// Returns whether N is non-decreasing. For 64 <= S <= kSmallSourceMax it
// is, without a scan: every term is non-negative, rises with k and j and
// stays below 2^30, so 32-bit shifts give the quotients (N[1] =
// (S + 64) / 128 >= max(1, N[0]); N[33] >= N[32] before the evening out,
// which keeps bins 32 and 56 between their neighbours).
inline bool bin_nits(int32_t S, int32_t* N) {
    using detail::narrow;
    if (S >= 64 && S <= kSmallSourceMax) {
        const int32_t lo = S + 64, hi = S + 16, base = lo >> 2;
        for (int k = 1; k <= 32; ++k) N[k] = (lo * k) >> 7;
        for (int j = 1; j <= 24; ++j) N[32 + j] = ((hi * j) >> 5) + base;
        N[0] = lo >> 8 < 1 ? 1 : lo >> 8;
        N[32] = (N[31] + 2 * N[32] + N[33]) >> 2;
        N[56] = (N[55] + N[56]) >> 1;
        return true;
    }
    const int64_t lo = static_cast<int64_t>(S) + 64, hi = static_cast<int64_t>(S) + 16;
    const int64_t base = lo / 4;
    for (int k = 1; k <= 32; ++k) N[k] = narrow(lo * k / 128);
    for (int j = 1; j <= 24; ++j) N[32 + j] = narrow(hi * j / 32 + base);
    N[0] = narrow(lo / 256);
    if (N[0] < 1) N[0] = 1;
    N[32] = narrow((static_cast<int64_t>(N[31]) + 2LL * N[32] + N[33]) / 4);
    N[56] = narrow((static_cast<int64_t>(N[55]) + N[56]) / 2);
    return detail::non_decreasing(N, kBins);
}

// Counts from the raw bin words, in place (count = word >> 10). Returns the
// total; *top is the last bin whose raw word was nonzero.
inline uint32_t normalise_counts(uint32_t* hist, int* top) {
    uint32_t total = 0;
    int t = 0;
    for (int i = 0; i < kBins; ++i) {
        if (hist[i] != 0) t = i;
        hist[i] >>= 10;
        total += hist[i];
    }
    *top = t;
    return total;
}

// Per-bin share pdf and cumulative share cdf (1/10000), average brightness
// A and SDR level of every bin. A[i] accumulates from the previous bin's
// sum before that bin's clipping correction is added; the SDR level takes
// the sum before the correction. Products are formed in 64 bits and
// narrowed to 32. Every share divides by the total: one exact reciprocal
// serves them all. The SDR levels divide A x 4000 (|A x 4000| < 2^43) by
// the bin brightness in one double-precision pass, exact by
// vt::kExactQuotientBound.
inline void bin_statistics_wide(const int32_t* N, const uint32_t* count, uint32_t total, int32_t* pdf,
                                int32_t* cdf, int32_t* A, int32_t* sdr) {
    using detail::narrow;
    const vt::SharedDivisor by_total(total);
    double num[kBins], den[kBins], q[kBins];
    uint32_t running = 0;
    int32_t sum = 0;
    for (int i = 0; i < kBins; ++i) {
        running += count[i];
        pdf[i] = static_cast<int32_t>(by_total.div(static_cast<uint64_t>(count[i]) * 10000u));
        cdf[i] = i == 0 ? pdf[0] : static_cast<int32_t>(by_total.div(static_cast<uint64_t>(running) * 10000u));
        sum = narrow(static_cast<int64_t>(N[i]) * pdf[i] / 100 + sum);
        A[i] = sum;
        num[i] = N[i] == 0 ? 0.0 : static_cast<double>(static_cast<int64_t>(sum) * 4000);
        den[i] = N[i] == 0 ? 1.0 : static_cast<double>(N[i]);
    }
    vt::divide_pairs(num, den, q, kBins);
    for (int i = 0; i < kBins; ++i) {
        sdr[i] = narrow(static_cast<int64_t>(q[i]) + (10000LL - cdf[i]) * 40);
        A[i] = narrow(A[i] + (10000LL - cdf[i]) * N[i] / 100);
    }
}

// Brightest bin up to which the per-bin products of bin_statistics_small
// fit 32 unsigned bits (about 26 times the brightest real source).
constexpr int32_t kNarrowBinMax = 1 << 18;

// The same statistics for a non-decreasing N within 1..2^24, in passes
// that vectorise. Counts are below 2^22 and the total below 2^28, so
// count x 10000 < 2^36 and every other numerator (N x pdf, A x 4000,
// (10000 - cdf) x N) is below 2^44, and each quotient fits 32 bits:
// N x pdf / 100 <= 100 N, so A[i] <= 100 N[i] before the correction (N
// does not fall) and A x 4000 / N <= 400000. The shares and the SDR levels
// are double divisions, exact by vt::kExactQuotientBound, in passes run at
// the processor's widest vector width (share_quotients, pair_quotients:
// IEEE division gives the same bits at every width); the divisions by
// 100 are 64-bit unsigned ones, which compile to a multiplication. Only the
// corrected average can pass 2^31; it wraps as the narrowing of the wide
// form does.
inline void plain_bin_statistics_small(const int32_t* N, const uint32_t* count, uint32_t total, int32_t* pdf,
                                       int32_t* cdf, int32_t* A, int32_t* sdr) {
    const double t = total == 0 ? 1.0 : static_cast<double>(total);  // a zero total has zero counts
    int32_t run[kBins];
    uint32_t running = 0;
    for (int i = 0; i < kBins; ++i) run[i] = static_cast<int32_t>(running += count[i]);
    share_quotients(reinterpret_cast<const int32_t*>(count), 10000.0, t, pdf, kBins);
    share_quotients(run, 10000.0, t, cdf, kBins);
    // Divisions by 100 as multiplications (N, pdf and 10000 - cdf are not
    // negative here). Up to kNarrowBinMax both products stay below 2^32
    // (2^18 x 10^4 < 2^32), so the quotients are 32-bit ones and vectorise;
    // the running sum is taken after them.
    int32_t clip[kBins];
    if (N[kBins - 1] <= kNarrowBinMax) {
        uint32_t part[kBins];
        for (int i = 0; i < kBins; ++i) {
            const uint32_t n = static_cast<uint32_t>(N[i]);
            part[i] = n * static_cast<uint32_t>(pdf[i]) / 100u;
            clip[i] = static_cast<int32_t>(n * static_cast<uint32_t>(10000 - cdf[i]) / 100u);
        }
        uint32_t sum = 0;
        for (int i = 0; i < kBins; ++i) A[i] = static_cast<int32_t>(sum += part[i]);
    } else {
        uint32_t sum = 0;
        for (int i = 0; i < kBins; ++i) {
            const uint64_t n = static_cast<uint32_t>(N[i]);
            A[i] = static_cast<int32_t>(sum += static_cast<uint32_t>(n * static_cast<uint32_t>(pdf[i]) / 100));
            clip[i] = static_cast<int32_t>(n * static_cast<uint32_t>(10000 - cdf[i]) / 100);
        }
    }
    pair_quotients(A, 4000.0, N, sdr, kBins);
    for (int i = 0; i < kBins; ++i) {
        sdr[i] += (10000 - cdf[i]) * 40;
        A[i] = static_cast<int32_t>(static_cast<uint32_t>(A[i]) + static_cast<uint32_t>(clip[i]));
    }
}

// The short form, by the processor's statistics kernel where it has one
// (for the bins up to kNarrowBinMax).
inline void bin_statistics_small(const int32_t* N, const uint32_t* count, uint32_t total, int32_t* pdf,
                                 int32_t* cdf, int32_t* A, int32_t* sdr) {
    const BinStatistics kernel = statistics_kernel();
    if (kernel != nullptr && N[kBins - 1] <= kNarrowBinMax) {
        kernel(N, count, total, pdf, cdf, A, sdr);
        return;
    }
    plain_bin_statistics_small(N, count, total, pdf, cdf, A, sdr);
}

// Returns whether the SDR levels are known not to rise. They do not in the
// small form: there A[i + 1] / N[i + 1] <= A[i] / N[i] + pdf[i + 1] / 100
// (N rises, A >= 0), so the level's first term grows by at most
// 40 pdf[i + 1] after truncation, while the second falls by
// 40 (cdf[i + 1] - cdf[i]) >= 40 pdf[i + 1].
inline bool bin_statistics(const int32_t* N, bool rising, const uint32_t* count, uint32_t total, int32_t* pdf,
                           int32_t* cdf, int32_t* A, int32_t* sdr) {
    if (rising && N[0] >= 1 && N[kBins - 1] <= (1 << 24)) {
        bin_statistics_small(N, count, total, pdf, cdf, A, sdr);
        return true;
    }
    bin_statistics_wide(N, count, total, pdf, cdf, A, sdr);
    return false;
}

// Brightness at the share of percentile bin i (the first whose cdf reaches
// it), interpolated from the previous bin.
inline int32_t interpolate_percentile(const int32_t* N, const int32_t* pdf, const int32_t* cdf, int i,
                                      int32_t share) {
    const int q = i == 0 ? 0 : i - 1;
    const int64_t d = pdf[i] == 0 ? 1 : pdf[i];
    return detail::narrow(N[q] + vt::div0_narrow((static_cast<int64_t>(share) - cdf[q]) * (N[i] - N[q]), d));
}

// Brightness H at the 33 percentiles, for any bin brightness table: the
// first bin whose cdf reaches a percentile's share gives it; a percentile
// the cdf does not reach stays -1.
inline void upper_percentiles(const int32_t* N, const int32_t* pdf, const int32_t* cdf, int32_t* H) {
    for (int k = 0; k < kPercentiles; ++k) H[k] = -1;
    for (int i = 0; i < kBins; ++i)
        for (int k = 0; k < kPercentiles; ++k)
            if (H[k] == -1 && kPercentileShares[k] <= cdf[i])
                H[k] = interpolate_percentile(N, pdf, cdf, i, kPercentileShares[k]);
}

// SDR level of brightness h in bin j (N[j] <= h < N[j + 1]) on the frame's
// (N, sdr) polyline. The interpolation divides in double (the width is
// positive and below 2^32); a numerator beyond vt::kExactQuotientBound
// divides as integers.
inline int32_t level_in_bin(const int32_t* N, const int32_t* sdr, int j, int32_t h) {
    const int64_t rise = (static_cast<int64_t>(sdr[j + 1]) - sdr[j]) * (h - N[j]);
    const int64_t width = static_cast<int64_t>(N[j + 1]) - N[j];
    const int64_t step = vt::quotient_exact_in_double(rise)
                             ? static_cast<int64_t>(static_cast<double>(rise) / static_cast<double>(width))
                             : vt::div0_narrow(rise, width);
    return detail::narrow(sdr[j] + step);
}

// SDR levels SP of the percentiles, for any bin brightness table: each lies
// in the first bin j from below with N[j] <= H < N[j + 1]; an entry in no
// bin keeps its value.
inline void percentile_sdr_levels(const int32_t* N, const int32_t* sdr, const int32_t* H, int32_t* SP) {
    for (int k = 0; k < kPercentiles; ++k) {
        for (int t = 0; t < kBins - 1; ++t) {
            if (N[t] > H[k]) break;
            if (H[k] < N[t + 1]) {
                SP[k] = level_in_bin(N, sdr, t, H[k]);
                break;
            }
        }
    }
}

// SDR level of brightness h found from bin p on: the bin j with N[j] <= h <
// N[j + 1] (the predicate N[j + 1] > h is monotone in j for a
// non-decreasing table, so the walk takes a step or two). An h outside
// N[0] .. N[56] keeps its level.
inline void level_near_bin(const int32_t* N, const int32_t* sdr, int p, int32_t h, int32_t* level) {
    if (N[0] <= h && h < N[kBins - 1]) {
        int j = p;
        while (j > 0 && N[j] > h) --j;
        while (N[j + 1] <= h) ++j;
        *level = level_in_bin(N, sdr, j, h);
    }
}

// Brightness H at the 33 percentiles, limited to cap, and their SDR levels
// SP, for a non-decreasing bin brightness table: the same values as
// upper_percentiles and percentile_sdr_levels, in one forward walk. Since
// the cdf and the shares both rise, each percentile's bin i follows the
// previous one's (the first by binary search). No interpolated value can
// be -1; the interpolation divides in double (|numerator| <= 10^4 x 2^31 <
// 2^52, exact by vt::kExactQuotientBound). The level lies in bin i - 1 in
// the normal case, else level_near_bin finds it. A percentile the cdf does
// not reach is min(-1, cap), below N[0] >= 1, and keeps its SDR level.
// Percentiles from `first` on (the lower ones are left as they are).
inline void walk_percentile_levels(const int32_t* N, const int32_t* pdf, const int32_t* cdf, const int32_t* sdr,
                                   int32_t cap, int32_t* H, int32_t* SP, int first = 0) {
    int k = first;
    // Bin by bin from the first one reaching the lowest share; each takes
    // the percentiles its cdf reaches.
    for (int i = static_cast<int>(std::lower_bound(cdf, cdf + kBins, kPercentileShares[first]) - cdf);
         i < kBins && k < kPercentiles; ++i) {
        const int p = i == 0 ? 0 : i - 1;
        const int32_t np = N[p], ni = N[i], cp = cdf[p];
        const double rise = static_cast<double>(ni - np);
        const double den = pdf[i] == 0 ? 1.0 : static_cast<double>(pdf[i]);
        const int64_t level_rise = static_cast<int64_t>(sdr[i]) - sdr[p];
        for (; k < kPercentiles && kPercentileShares[k] <= cdf[i]; ++k) {
            const double num = static_cast<double>(kPercentileShares[k] - cp) * rise;
            int32_t h = detail::narrow(np + static_cast<int64_t>(num / den));
            if (h > cap) h = cap;
            H[k] = h;
            if (np <= h && h < ni) {
                // Bin p itself (level_near_bin would stop there at once):
                // level_in_bin with its width ni - np.
                const int64_t r = level_rise * (h - np);
                const int64_t step = vt::quotient_exact_in_double(r) ? static_cast<int64_t>(static_cast<double>(r) / rise)
                                                                      : vt::div0_narrow(r, static_cast<int64_t>(ni) - np);
                SP[k] = detail::narrow(sdr[p] + step);
            } else {
                level_near_bin(N, sdr, p, h, &SP[k]);
            }
        }
    }
    for (; k < kPercentiles; ++k) H[k] = cap < -1 ? cap : -1;
}

// The same values by the processor's percentile kernel where it has one
// (its cdf is non-decreasing, as the statistics make it): the first 32
// percentiles at once (two full registers), the levels it leaves outside
// the own bin found here, and the last percentile by the walk. Without a
// kernel, the walk.
inline void rising_percentile_levels(const int32_t* N, const int32_t* pdf, const int32_t* cdf, const int32_t* sdr,
                                     int32_t cap, int32_t* H, int32_t* SP) {
    const PercentileLevels kernel = percentile_kernel();
    if (kernel == nullptr) {
        walk_percentile_levels(N, pdf, cdf, sdr, cap, H, SP);
        return;
    }
    constexpr int kByKernel = 32;
    int32_t bin[kByKernel];
    for (uint64_t rest = kernel(N, pdf, cdf, sdr, kPercentileShares, kByKernel, cap, H, SP, bin); rest != 0;
         rest &= rest - 1) {
        const int k = __builtin_ctzll(rest);
        level_near_bin(N, sdr, bin[k] == 0 ? 0 : bin[k] - 1, H[k], &SP[k]);
    }
    walk_percentile_levels(N, pdf, cdf, sdr, cap, H, SP, kByKernel);
}

// Characteristic percentile from the panel's brightness P: one table step
// per 100 nits, half a step per 50 nits. Entries above the last percentile
// are taken as the last one.
template <class Reg>
inline uint32_t characteristic_index(int32_t P, const Reg* reg) {
    const auto* a = reg->tgt_hist_idx_array;
    auto entry = [a](int i) { return vt::u32(a[i]) > 32u ? 32u : vt::u32(a[i]); };
    if (P >= 1100) return entry(9);
    // 64-bit: a panel brightness word of 2^31 or more reads as negative here.
    const int ia = static_cast<int>(vt::clamp<int64_t>((int64_t{P} - 100) / 100, 0, 9));
    const int ib = P <= 1049 ? static_cast<int>(vt::clamp<int64_t>((int64_t{P} - 50) / 100, 0, 9)) : 9;
    return (entry(ia) + entry(ib)) / 2;
}

// Near the source peak, step down to a lower percentile that is still
// within max_hist_70_100_percent_nits.
template <class Reg, class Log>
inline void step_down_near_peak(const int32_t* H, const int32_t* SP, uint32_t x, int32_t S, const Reg* reg,
                                const Log& log, int32_t* XH, int32_t* XS) {
    const int64_t last = vt::clamp<int64_t>(static_cast<int64_t>(x) + vt::u32(reg->approach_saturate_region), 0, 32);
    for (int64_t e = static_cast<int64_t>(x) + 1; e <= last; ++e) {
        if (H[e] < S) continue;
        VT_HDR_LOG(log.frame, "%s: new xpercent = %d\n", log.name, static_cast<int32_t>(e) + 66);
        for (int m = static_cast<int>(x) - 1; m >= 20; --m) {
            if (static_cast<int64_t>(H[m]) <= static_cast<int64_t>(vt::u32(reg->max_hist_70_100_percent_nits))) {
                *XH = H[m];
                *XS = SP[m];
                break;
            }
        }
        return;
    }
}

// The panel's SDR level.
inline int32_t panel_sdr_level(const int32_t* N, const int32_t* sdr, int32_t S, int32_t P) {
    int64_t r;
    if (P <= N[32])
        r = vt::div0((7LL * S) / 8 + 128LL * P, static_cast<int64_t>(S));
    else
        r = vt::div0(96LL * (int64_t{P} - N[32]), 3LL * S) + 32;
    return sdr[vt::clamp<int64_t>(r, 0, kBins - 1)];
}

// Scene change against the previous frame's percentiles H1, SP1: the four
// tests into R, and the flag (only while the source peak holds).
template <class MV>
inline int32_t scene_change(const MV* mv, const int32_t* H, const int32_t* SP, int32_t* R) {
    const auto* H1 = mv->hist_70_100_percent_nits_1;
    const auto* SP1 = mv->sdr_avg_70_100_percent_nits_1;
    auto h1 = [&](int k) { return static_cast<int64_t>(vt::i32(H1[k])); };
    auto sp1 = [&](int k) { return static_cast<int64_t>(vt::i32(SP1[k])); };
    R[0] = std::llabs(h1(0) - H[0]) > 50 && detail::ratio_above(h1(0), H[0], 3, 2);
    R[1] = std::llabs(h1(20) - H[20]) > 50 && detail::ratio_above(h1(20), H[20], 18, 10);
    R[2] = detail::ratio_above(h1(31), H[31], 3, 2) && detail::ratio_above(sp1(20), SP[20], 5, 4);
    R[3] = detail::ratio_above(sp1(20), SP[20], 3, 2) && detail::ratio_above(sp1(30), SP[30], 5, 4);
    return (R[0] || R[1] || R[2] || R[3]) && vt::u32(mv->hw_src_nits_1) == vt::u32(mv->hw_src_nits_2) ? 1 : 0;
}

// Dark-side weight: 256 while XS/PS is at most L/256, 0 above U/256.
inline int32_t dark_side_weight(int32_t XS, int32_t PS, uint32_t L, uint32_t U) {
    if (256LL * XS <= static_cast<int64_t>(L) * PS) return 256;
    if (256LL * XS > static_cast<int64_t>(U) * PS) return 0;
    return vt::i32(vt::div0(vt::div0(U * vt::u32(PS) - 256u * vt::u32(XS), vt::u32(PS)) << 8, U - L));
}

// Tuned SDR-level thresholds scale with the source peak by f / 64.
template <class Reg>
inline uint32_t sdr_level_factor(int32_t S, const Reg* reg) {
    if (S >= 4000) return vt::u32(reg->sdr_nits_factor_4000);
    if (S == 1024) return vt::u32(reg->sdr_nits_factor_1024);
    if (S == 2048) return vt::u32(reg->sdr_nits_factor_2048);
    return vt::u32(reg->sdr_nits_factor_512);
}

struct Candidate {
    int32_t xs;  // SDR level
    int32_t xh;  // its brightness
};

// Dark-side candidate: the dark set below the high-bright level, else the
// normal set; the characteristic level XS pulled toward the panel level PS,
// floored by darken_rate.
template <class Reg, class Log>
inline Candidate dark_candidate(const int32_t* N, const int32_t* sdr, bool falling, int32_t S, int32_t XS,
                                int32_t PS, uint32_t f, const Reg* reg, const Log& log) {
    using vt::u32;
    const char* const fn = log.name;
    auto th = [f](uint32_t t) { return (t * f) >> 6; };
    const int64_t ps64 = PS;
    const uint32_t ups = u32(PS);
    const bool dark = ps64 < static_cast<int64_t>(th(u32(reg->high_bright)));
    const uint32_t s1 = u32(dark ? reg->dark_scene_slope1 : reg->normal_scene_slope1);
    const uint32_t s2 = u32(dark ? reg->dark_scene_slope2 : reg->normal_scene_slope2);
    const uint32_t rate = u32(dark ? reg->dark_scene_darken_rate : reg->normal_scene_darken_rate);
    const uint32_t p1 = th(u32(dark ? reg->dark_scene_p1 : reg->normal_scene_p1));
    const uint32_t p2 = th(u32(dark ? reg->dark_scene_p2 : reg->normal_scene_p2));
    const int range = ps64 < static_cast<int64_t>(p1) ? 0 : (ps64 < static_cast<int64_t>(p2) ? 1 : 2);
    // The tuning hint of the class and the range the panel level falls in.
    static const char* const kHints[2][3] = {
        {"HDR_Normal_SCENE_: Recommend to tune software register [normal_scene_slope1 = dark_scene_slope2] if need.",
         "HDR_Normal_SCENE_: Recommend to tune software register [normal_scene_slope1 = dark_scene_slope2] & "
         "[normal_scene_slope2] if need.",
         "HDR_Normal_SCENE_: Recommend to tune software register [normal_scene_slope2] if need."},
        {"HDR_DARK_SCENE_: Recommend to tune software register [dark_scene_slope1] if need.",
         "HDR_DARK_SCENE_: Recommend to tune software register [dark_scene_slope1] & [ normal_scene_slope1 = "
         "dark_scene_slope2 ] if need.",
         "HDR_DARK_SCENE_: Recommend to tune software register [normal_scene_slope1 = dark_scene_slope2] if need."}};
    VT_HDR_LOG(log.frame, "%s: %s\n", fn, kHints[dark][range]);
    const uint32_t v = detail::class_weight(ups, s1, s2, p1, p2);
    const uint32_t pulled = (256u - v) * u32(XS) + v * ups;
    const uint32_t floor_ = rate * ups;
    // The comparison ignores the low 8 bits of the pulled level.
    const uint32_t hi = pulled & ~0xFFu;
    const bool take_pulled = dark ? hi >= floor_ : vt::i32(hi) >= vt::i32(floor_);
    Candidate c;
    c.xs = vt::i32((take_pulled ? pulled : floor_) >> 8);
    c.xh = detail::sdr_to_nits(N, sdr, S, c.xs, falling);
    if (dark)
        VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits <= panel_sdr_nits && panel_sdr_nits < high_bright. w = %d/256, temporal Xpercent_hist_nits_dark = %d, Xpercent_sdr_nits_dark = %d\n", fn, vt::i32(v), c.xh, c.xs);
    else
        VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits <= panel_sdr_nits && panel_sdr_nits >= high_bright. w = %d/256, temporal Xpercent_hist_nits_dark = %d, Xpercent_sdr_nits_dark = %d\n", fn, vt::i32(v), c.xh, c.xs);
    return c;
}

// Bright-side candidate: above the high-bright level the panel level pulled
// from it, else the characteristic level lifted toward the panel level.
template <class Reg, class Log>
inline Candidate bright_candidate(const int32_t* N, const int32_t* sdr, bool falling, int32_t S, int32_t P,
                                  int32_t XS, int32_t PS, int32_t H32, int32_t SP32, uint32_t f, const Reg* reg,
                                  const Log& log) {
    using vt::u32;
    const char* const fn = log.name;
    auto th = [f](uint32_t t) { return (t * f) >> 6; };
    const int64_t ps64 = PS;
    const uint32_t ups = u32(PS);
    Candidate c;
    if (ps64 > static_cast<int64_t>(th(u32(reg->high_bright)))) {
        const uint32_t p1 = th(u32(reg->bright_scene_p1)), p2 = th(u32(reg->bright_scene_p2));
        if (ps64 >= static_cast<int64_t>(p2))
            VT_HDR_LOG(log.frame, "%s: HDR_BRIGHT_SCENE_: Recommend to tune software register [bright_scene_slope2] if need.\n", fn);
        else if (ps64 >= static_cast<int64_t>(p1))
            VT_HDR_LOG(log.frame, "%s: HDR_BRIGHT_SCENE_: Recommend to tune software register [bright_scene_slope2]  if need.\n", fn);
        const uint32_t v = detail::class_weight(ups, u32(reg->bright_scene_slope1), u32(reg->bright_scene_slope2), p1, p2);
        // The panel level pulled from the high-bright level by v/256.
        const uint32_t B = u32(reg->high_bright) * f;
        c.xs = vt::i32(((ups * v - ((B * v) >> 6)) >> 8) + (B >> 6));
        c.xh = detail::sdr_to_nits(N, sdr, S, c.xs, falling);
        if (c.xh > H32 && H32 > P) {
            c.xh = H32;
            c.xs = SP32;
        }
        VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits > panel_sdr_nits && panel_sdr_nits > high_bright. w = %d/256, temporal Xpercent_hist_nits_bright = %d, Xpercent_sdr_nits_bright = %d\n", fn, vt::i32(v), c.xh, c.xs);
        return c;
    }
    const uint32_t p1 = th(u32(reg->non_bright_scene_p1)), p2 = th(u32(reg->non_bright_scene_p2));
    const uint32_t slope = u32(reg->non_bright_scene_slope);
    if (ps64 < static_cast<int64_t>(p2))
        VT_HDR_LOG(log.frame, "%s: HDR_NON_BRIGHT_SCENE_: Recommend to tune software register [non_bright_scene_slope] if need.\n", fn);
    uint32_t v;
    if (ps64 < static_cast<int64_t>(p1))
        v = slope;
    else if (ps64 < static_cast<int64_t>(p2))
        v = slope + vt::div0((256u - slope) * (ups - p1), p2 - p1);
    else
        v = 256;
    const uint32_t lifted = (256u - v) * u32(XS) + 256u * ups;
    const uint32_t ceil_ = u32(reg->non_bright_scene_lighten_rate) * ups;
    const bool take_lifted = (lifted & ~0xFFu) <= ceil_;
    c.xs = vt::i32((take_lifted ? lifted : ceil_) >> 8);
    c.xh = detail::sdr_to_nits(N, sdr, S, c.xs, falling);
    VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits > panel_sdr_nits && panel_sdr_nits <= high_bright. w = %d/256, temporal Xpercent_hist_nits_bright = %d, Xpercent_sdr_nits_bright = %d\n", fn, vt::i32(v), c.xh, c.xs);
    return c;
}

// Knot i of the search: the point of segment (i - 1, i) at brightness xh
// when xh lies inside it, else the point at SDR level xs when xs lies
// inside it, else the knot itself. Returns its cost; nits and level of the
// point into *nits, *level.
inline int64_t search_point(const int32_t* N, const int32_t* sdr, int32_t xh, int32_t xs, int i, int64_t* nits,
                            int64_t* level) {
    if (N[i - 1] < xh && xh < N[i]) {
        *level = sdr[i] - vt::div0((static_cast<int64_t>(sdr[i]) - sdr[i - 1]) * (N[i] - xh),
                                   static_cast<int64_t>(N[i]) - N[i - 1]);
        *nits = xh;
        return std::llabs(*level - xs);
    }
    if (sdr[i] < xs && xs < sdr[i - 1]) {
        *nits = N[i] - vt::div0((static_cast<int64_t>(N[i]) - N[i - 1]) * (sdr[i] - xs),
                                static_cast<int64_t>(sdr[i]) - sdr[i - 1]);
        *level = xs;
        return 200 * std::llabs(*nits - xh);
    }
    *nits = N[i];
    *level = sdr[i];
    return std::llabs(static_cast<int64_t>(sdr[i]) - xs) + 200 * std::llabs(static_cast<int64_t>(N[i]) - xh);
}

// The nearest point to (xh, xs) among knots 3..56 of the frame's own
// (N, sdr) polyline, cost |level - xs| + 200 |nits - xh|; the first of
// equally near points wins, and none at a cost of 10^9 or more. Every cost
// is an integer below 2^43, so it is exact in double: the knot costs are
// formed in one vectorised pass, and only the knots whose segment holds xh
// or xs are costed one by one. Returns false when no point is near enough.
inline bool nearest_point(const int32_t* N, const int32_t* sdr, int32_t xh, int32_t xs, int64_t* nits,
                          int64_t* level) {
    double cost[kBins];
    int32_t inside[kBins];
    const double dh = xh, ds = xs;
    for (int i = 3; i < kBins; ++i)
        cost[i] = std::fabs(static_cast<double>(sdr[i]) - ds) + 200.0 * std::fabs(static_cast<double>(N[i]) - dh);
    for (int i = 3; i < kBins; ++i)
        inside[i] = ((N[i - 1] < xh) & (xh < N[i])) | ((sdr[i] < xs) & (xs < sdr[i - 1]));
    double best = 1e9;
    int at = -1;
    for (int i = 3; i < kBins; ++i) {
        int64_t n, l;
        const double c = inside[i] ? static_cast<double>(search_point(N, sdr, xh, xs, i, &n, &l)) : cost[i];
        if (c < best) {
            best = c;
            at = i;
        }
    }
    if (at < 0) return false;
    search_point(N, sdr, xh, xs, at, nits, level);
    return true;
}

// nearest_point for a non-decreasing N: the same point, searched outward
// from the first knot c at or above xh. Every knot i costs at least 200
// times the distance from xh to its segment [N[i - 1], N[i]] (the segment
// point lies inside it, see search_point), which grows away from c: below
// c it is 200 (xh - N[i]), above c 200 (N[i - 1] - xh). So each side stops
// at the first knot whose bound is above the best cost so far, and a tie
// goes to the lower knot, as in the full scan.
inline bool rising_nearest_point(const int32_t* N, const int32_t* sdr, int32_t xh, int32_t xs, int64_t* nits,
                                 int64_t* level) {
    const double dh = xh, ds = xs;
    double best = 1e9;
    int at = -1;
    auto visit = [&](int i) {
        const bool inside = ((N[i - 1] < xh) & (xh < N[i])) | ((sdr[i] < xs) & (xs < sdr[i - 1]));
        int64_t n, l;
        const double c = inside ? static_cast<double>(search_point(N, sdr, xh, xs, i, &n, &l))
                                : std::fabs(static_cast<double>(sdr[i]) - ds) +
                                      200.0 * std::fabs(static_cast<double>(N[i]) - dh);
        if (c < best || (c == best && i < at)) {
            best = c;
            at = i;
        }
    };
    const int c = std::min(static_cast<int>(std::lower_bound(N + 3, N + kBins, xh) - N), kBins - 1);
    visit(c);
    for (int i = c - 1; i >= 3 && 200.0 * (dh - N[i]) <= best; --i) visit(i);
    for (int i = c + 1; i < kBins && 200.0 * (N[i - 1] - dh) <= best; ++i) visit(i);
    if (at < 0) return false;
    search_point(N, sdr, xh, xs, at, nits, level);
    return true;
}

// The temporal filter with low flicker on: which rule moves tgt_nits from
// the previous target t1 toward the frame's own target, and by how much.
template <class MV, class Reg, class Log>
inline int32_t low_flicker_target(MV* mv, const Reg* reg, const Log& log, int32_t scene, bool panel_change,
                                  bool fade) {
    using detail::narrow;
    using vt::u32;
    const char* const fn = log.name;
    const int32_t fw = vt::i32(mv->fw_tgt_nits), t1 = vt::i32(mv->tgt_nits_1);
    auto blend = [&](uint32_t g) { return vt::i32((g * u32(fw) + (16u - g) * u32(t1)) >> 4); };
    // g/16 of the own target, limited to t1 + inc and t1 - dec.
    auto bounded_blend = [&](uint32_t g, uint32_t inc, uint32_t dec, const char* which) {
        const int32_t up = narrow(static_cast<int64_t>(t1) + inc);
        const int32_t dn = narrow(static_cast<int64_t>(t1) - dec);
        int32_t v = blend(g);
        if (v > up) v = up;
        if (v < dn) v = dn;
        VT_HDR_LOG(log.frame,
                   "%s: low_flicker_mode.%s: tgt_nits (%d) = max(%d, min(%d, (%d*fw_tgt_nits + %d*tgt_nits_1)/16))\n",
                   fn, which, v, dn, up, vt::i32(g), vt::i32(16u - g));
        return v;
    };
    const bool same_source = u32(mv->hw_src_nits_1) == u32(mv->hw_src_nits_2);
    const int64_t dist = std::llabs(static_cast<int64_t>(fw) - t1);
    int64_t base = 0, extra = 0;
    int32_t tgt, rule;
    if (scene == 1 && fw > t1 && dist > u32(reg->low_flicker_mode_scene_change_nits_diff)) {
        tgt = fw;
        rule = kLowFlickerSceneChange;
    } else if (panel_change && dist > u32(reg->low_flicker_mode_different_scene_nits_diff) && same_source) {
        tgt = bounded_blend(u32(reg->tgt_nits_assign_factor), u32(reg->low_flicker_mode_different_scene_light_increase),
                            u32(reg->low_flicker_mode_different_scene_light_decrease), "different scene");
        rule = kLowFlickerDifferentScene;
    } else if (fade && same_source) {
        tgt = bounded_blend(u32(reg->fade_tgt_nits_assign_factor), u32(reg->low_flicker_mode_fade_increase),
                            u32(reg->low_flicker_mode_fade_decrease), "fade-in/out");
        rule = kLowFlickerFade;
    } else {
        // Same scene: chase the own target by a base step, faster the
        // farther it is.
        base = u32(reg->tgt_nits_change_step);
        if (dist <= u32(reg->low_flicker_mode_same_scene_chase_gap)) {
            rule = kLowFlickerChase;
        } else {
            extra = vt::div0(static_cast<uint32_t>(dist), u32(reg->low_flicker_mode_same_scene_chase_converge_period));
            const int64_t cap = u32(reg->low_flicker_mode_same_scene_chase_max_speed);
            if (extra > cap) extra = cap;
            rule = kLowFlickerChaseFast;
        }
        tgt = narrow(t1 + vt::clamp<int64_t>(static_cast<int64_t>(fw) - t1, -(base + extra), base + extra));
    }
    detail::put(mv->tgt_nits, tgt);
    log.low_flicker(mv, rule, narrow(base), narrow(extra));
    return rule;
}

// The temporal filter with low flicker off.
template <class MV, class Reg, class Log>
inline void plain_filter_target(MV* mv, const Reg* reg, const Log& log, uint32_t total, int32_t scene,
                                bool panel_change, bool fade) {
    using vt::u32;
    const int32_t fw = vt::i32(mv->fw_tgt_nits), t1 = vt::i32(mv->tgt_nits_1);
    auto blend = [&](uint32_t g) { return vt::i32((g * u32(fw) + (16u - g) * u32(t1)) >> 4); };
    int32_t tgt;
    if (total == 0) {
        tgt = t1;
    } else if (scene == 1) {
        tgt = fw;
    } else if (panel_change) {
        const uint32_t g = u32(reg->tgt_nits_assign_factor);
        tgt = blend(g);
        log.filter_off(mv, kFilterOffPanelChange, vt::i32(g));
    } else if (fade) {
        const uint32_t g = u32(reg->fade_tgt_nits_assign_factor);
        tgt = blend(g);
        log.filter_off(mv, kFilterOffFade, vt::i32(g));
    } else {
        const int64_t step = u32(reg->tgt_nits_change_step);
        tgt = detail::narrow(t1 + vt::clamp<int64_t>(static_cast<int64_t>(fw) - t1, -step, step));
        log.filter_off(mv, kFilterOffChase, detail::narrow(step));
    }
    detail::put(mv->tgt_nits, tgt);
}

// Temporal filter of the target into tgt_nits; returns the low-flicker
// rule (kLowFlickerNone with low flicker off).
template <class MV, class Reg, class Log>
inline int32_t temporal_target(MV* mv, const Reg* reg, const Log& log, const int32_t* H, int32_t PS,
                               int32_t scene, uint32_t total) {
    using detail::narrow;
    using vt::u32;
    const int32_t fw = vt::i32(mv->fw_tgt_nits), fw1 = vt::i32(mv->fw_tgt_nits_1);
    const int32_t PS1 = vt::i32(mv->panel_sdr_nits_1);
    const bool panel_change = u32(narrow(std::llabs(static_cast<int64_t>(PS1) - PS))) >=
                              ((u32(PS > PS1 ? PS : PS1) * u32(reg->panel_nits_change_rate)) >> 9);
    const int32_t h25 = H[25], h125 = vt::i32(mv->hist_70_100_percent_nits_1[25]);
    const bool fade =
        u32(narrow(std::llabs(static_cast<int64_t>(fw) - fw1))) >
            ((u32(fw > fw1 ? fw : fw1) * u32(reg->fade_tgt_nits_change_rate)) >> 9) &&
        std::llabs(static_cast<int64_t>(h125) - h25) >
            ((static_cast<int64_t>(h25 > h125 ? h25 : h125) * u32(reg->fade_hist_change_rate)) >> 9);
    if (u32(reg->low_flicker_mode_en) == 1) return low_flicker_target(mv, reg, log, scene, panel_change, fade);
    plain_filter_target(mv, reg, log, total, scene, panel_change, fade);
    return kLowFlickerNone;
}

// --- Log tables of the estimate, printed apart from the arithmetic ---

// The raw bin words, their counts and the total (before normalisation).
template <class Log>
void log_counts(const Log& log, const uint32_t* words) {
    using vt::i32;
    const char* const fn = log.name;
    VT_HDR_LOG(true, "%s:  bin  |  norm_hist_pixels  | RGBmaxHistogram_1[i] \n", fn);
    uint32_t total = 0;
    for (int i = 0; i < kBins; ++i) {
        total += words[i] >> 10;
        VT_HDR_LOG(true, "%s: %9d | %d | %d  \n", fn, i, i32(words[i] >> 10), i32(words[i]));
    }
    VT_HDR_LOG(true, "%s:  original RGBmaxHistogram_1[0] = %d, total count = %d\n", fn, i32(words[0]), i32(total));
    VT_HDR_LOG(true, "%s:  total count = norm_hist_pixels( %d )\n", fn, i32(total));
}

// The running counts and cdf, then the per-bin table in seven rows.
template <class Log>
void log_bin_statistics(const Log& log, int32_t frame_num, const uint32_t* count, const int32_t* N,
                        const int32_t* pdf, const int32_t* cdf, const int32_t* A, const int32_t* sdr) {
    using vt::i32;
    const char* const fn = log.name;
    uint32_t running = 0;
    for (int i = 0; i < kBins; ++i) {
        running += count[i];
        VT_HDR_LOG(true, "%s:  Hist_cdf[%d] = %d, count = %d, RGBmaxHistogram_1[%d] = %d \n", fn, i, cdf[i],
                   i32(running), i, i32(count[i]));
    }
    VT_HDR_LOG(true, "%s: frame num = %d\n", fn, frame_num);
    for (int row = 0; row < 7; ++row) {
        switch (row) {  // literal formats keep the format checks
            case 0: VT_HDR_LOG(true, "%s:  bin   ", fn); break;
            case 1: VT_HDR_LOG(true, "%s:  nits  ", fn); break;
            case 2: VT_HDR_LOG(true, "%s:  count ", fn); break;
            case 3: VT_HDR_LOG(true, "%s:  .2(%%) ", fn); break;
            case 4: VT_HDR_LOG(true, "%s: (cdf %%)", fn); break;
            case 5: VT_HDR_LOG(true, "%s: avg_nit", fn); break;
            default: VT_HDR_LOG(true, "%s: sdr_nit", fn); break;
        }
        for (int i = 0; i < kBins; ++i) {
            const int32_t v = row == 0   ? i
                              : row == 1 ? N[i]
                              : row == 2 ? i32(count[i])
                              : row == 3 ? pdf[i]
                              : row == 4 ? cdf[i]
                              : row == 5 ? A[i]
                                         : sdr[i];
            VT_HDR_LOG(true, "%s: %9d ", fn, v);
        }
    }
}

// The percentile table and the characteristic pair.
template <class Log>
void log_percentiles(const Log& log, const int32_t* H, const int32_t* SP, int32_t XH, int32_t XS) {
    const char* const fn = log.name;
    if (Log::kPercentileHeader) {
        VT_HDR_LOG(true, "%s: \n                 ", fn);
        for (int k = 0; k < 30; ++k) VT_HDR_LOG(true, "%s: %7d ", fn, 70 + k);
        VT_HDR_LOG(true, "%s:   99.50 ", fn);
        VT_HDR_LOG(true, "%s:   99.95 ", fn);
        VT_HDR_LOG(true, "%s:   99.99 ", fn);
    }
    VT_HDR_LOG(true, "%s: \nhist 70-100%% nits", fn);
    for (int k = 0; k < kPercentiles; ++k) VT_HDR_LOG(true, "%s: %7d ", fn, H[k]);
    VT_HDR_LOG(true, "%s: \n70-100%% sdr nits ", fn);
    for (int k = 0; k < kPercentiles; ++k) VT_HDR_LOG(true, "%s: %7d ", fn, SP[k]);
    if (Log::kPercentileHeader) VT_HDR_LOG(true, "%s: \n", fn);
    VT_HDR_LOG(true, "%s: \nXpercent_hist_nits = %6d, Xpercent_sdr_nits = %6d\n", fn, XH, XS);
}

// Runs the estimate on `hist` (57 raw bin words: normalised in place to
// count = word >> 10). Writes the statistics, the percentile arrays the
// current pointers designate, maxFCLL, panel_sdr_nits, scene_change_flag,
// fw_tgt_nits and tgt_nits of mv.
template <class MV, class Reg, class Log>
TargetNitsTrace estimate_target_nits(uint32_t* hist, MV* mv, const Reg* reg, const Log& log) {
    using detail::put;
    using detail::put_all;
    using vt::i32;
    using vt::u32;
    const int32_t S = i32(mv->hw_src_nits_1);
    const int32_t P = i32(mv->panel_nits);

    int32_t N[kBins], pdf[kBins], cdf[kBins], A[kBins], sdr[kBins];
    const bool rising = bin_nits(S, N);
    put_all(mv->Hist_nits, N, kBins);
    if (log.frame) log_counts(log, hist);
    int top;
    const uint32_t total = normalise_counts(hist, &top);
    put(mv->maxFCLL, N[top]);
    const bool falling = bin_statistics(N, rising, hist, total, pdf, cdf, A, sdr);
    put_all(mv->Hist_pdf, pdf, kBins);
    put_all(mv->Hist_cdf, cdf, kBins);
    put_all(mv->Hist_avg_nits, A, kBins);
    put_all(mv->Hist_sdr_avg_nits, sdr, kBins);
    if (log.frame) log_bin_statistics(log, i32(mv->iCurrFrmNum_Fw), hist, N, pdf, cdf, A, sdr);

    int32_t H[kPercentiles], SP[kPercentiles];
    for (int k = 0; k < kPercentiles; ++k) SP[k] = i32(mv->sdr_avg_70_100_percent_nits[k]);
    const int32_t cap = S < i32(mv->hw_src_nits) ? S : INT32_MAX;
    if (rising) {
        rising_percentile_levels(N, pdf, cdf, sdr, cap, H, SP);
    } else {
        upper_percentiles(N, pdf, cdf, H);
        for (int k = 0; k < kPercentiles; ++k)
            if (H[k] > cap) H[k] = cap;
        percentile_sdr_levels(N, sdr, H, SP);
    }
    put_all(mv->hist_70_100_percent_nits, H, kPercentiles);
    put_all(mv->sdr_avg_70_100_percent_nits, SP, kPercentiles);

    const uint32_t x = characteristic_index(P, reg);
    int32_t XH = H[x], XS = SP[x];
    if (log.stream) log_percentiles(log, H, SP, XH, XS);
    if (u32(reg->xpercent_histogram_tuning_en) == 1) step_down_near_peak(H, SP, x, S, reg, log, &XH, &XS);

    const int32_t PS = panel_sdr_level(N, sdr, S, P);
    put(mv->panel_sdr_nits, PS);
    VT_HDR_LOG(log.frame, "%s: panel_sdr_nits = %d\n", log.name, PS);
    int32_t R[4];
    const int32_t scene = scene_change(mv, H, SP, R);
    put(mv->scene_change_flag, scene);
    log.scene_test(mv, R);

    // Blend the dark- and bright-side candidates and look for the nearest
    // point of the frame's own polyline.
    const int32_t w = dark_side_weight(XS, PS, u32(reg->curve_blending_low_ratio), u32(reg->curve_blending_high_ratio));
    const uint32_t f = sdr_level_factor(S, reg);
    const Candidate d = dark_candidate(N, sdr, falling, S, XS, PS, f, reg, log);
    const Candidate b = bright_candidate(N, sdr, falling, S, P, XS, PS, H[32], SP[32], f, reg, log);
    const int32_t xs = detail::narrow((static_cast<int64_t>(d.xs) * w + static_cast<int64_t>(b.xs) * (256 - w)) / 256);
    const int32_t xh = detail::narrow((static_cast<int64_t>(d.xh) * w + static_cast<int64_t>(b.xh) * (256 - w)) / 256);
    VT_HDR_LOG(log.frame, "%s: dark_scene_curve_w = %d/256, blended Xpercent_hist_nits = %d, Xpercent_sdr_nits = %d\n",
               log.name, w, xh, xs);
    int64_t nits, level;
    int32_t fw_avg = -1;
    if (rising ? rising_nearest_point(N, sdr, xh, xs, &nits, &level) : nearest_point(N, sdr, xh, xs, &nits, &level)) {
        put(mv->fw_tgt_nits, detail::narrow(nits));
        fw_avg = detail::narrow(level);
    }
    log.own_target(mv, R, xh, xs, fw_avg);

    const int32_t rule = temporal_target(mv, reg, log, H, PS, scene, total);
    return TargetNitsTrace{xh, xs, rule};
}

}  // namespace hdr
}  // namespace vt

#endif
