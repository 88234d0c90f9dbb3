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
#include <cstdlib>

#include "vistune_platform.h"
#include "vt_math.h"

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

// Cumulative share (1/10000) of percentile step k: 70..99 %, then 99.50,
// 99.95 and 99.99 %.
constexpr int32_t percentile_share(int k) {
    return k < 30 ? 7000 + 100 * k : (k == 30 ? 9950 : (k == 31 ? 9995 : 9999));
}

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

// Scene-class weight: slope1 below p1, slope2 from p2 on, linear between
// (unsigned quotient).
inline uint32_t class_weight(uint32_t ps, uint32_t slope1, uint32_t slope2, uint32_t p1, uint32_t p2) {
    if (static_cast<int64_t>(i32(ps)) < static_cast<int64_t>(p1)) return slope1;
    if (static_cast<int64_t>(i32(ps)) < static_cast<int64_t>(p2))
        return slope1 - vt::div0((slope1 - slope2) * (ps - p1), p2 - p1);
    return slope2;
}

// Brightness of SDR level x on the frame's (N, sdr) polyline.
inline int32_t sdr_to_nits(const int32_t* N, const int32_t* sdr, int32_t S, int32_t x) {
    for (int j = 0; j < kBins - 1; ++j) {
        if (sdr[j + 1] <= x && x < sdr[j]) {
            const int64_t w = j <= 30 ? (static_cast<int64_t>(S) + 64) / 128 : (3LL * S + 48) / 96;
            return narrow(N[j] + vt::div0(w * (static_cast<int64_t>(sdr[j]) - x),
                                          static_cast<int64_t>(sdr[j]) - sdr[j + 1]));
        }
    }
    return N[kBins - 1];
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

// Runs the estimate on `hist` (57 raw bin words: normalised in place to
// count = word >> 10). Writes the statistics, the percentile arrays the
// current pointers designate, maxFCLL, panel_sdr_nits, scene_change_flag,
// fw_tgt_nits and tgt_nits of mv.
template <class MV, class Reg, class Log>
TargetNitsTrace estimate_target_nits(uint32_t* hist, MV* mv, const Reg* reg, const Log& log) {
    using detail::i32;
    using detail::narrow;
    using detail::put;
    using detail::u32;
    const char* const fn = log.name;

    const int32_t S = i32(mv->hw_src_nits_1);
    const int32_t P = i32(mv->panel_nits);

    // Bin brightness: 32 bins over the lowest quarter of the source range,
    // 24 wider ones above; bins 0, 32 and 56 are then evened out.
    int32_t N[kBins];
    for (int k = 1; k <= 32; ++k) N[k] = narrow((static_cast<int64_t>(S) + 64) * k / 128);
    for (int j = 1; j <= 24; ++j)
        N[32 + j] = narrow((3LL * S + 48) * j / 96 + (32LL * S + 2048) / 128);
    N[0] = narrow((static_cast<int64_t>(S) + 64) / 256);
    if (N[0] < 1) N[0] = 1;
    N[32] = narrow((static_cast<int64_t>(N[31]) + 2LL * N[32] + N[33]) / 4);
    N[56] = narrow((static_cast<int64_t>(N[55]) + N[56]) / 2);
    for (int i = 0; i < kBins; ++i) put(mv->Hist_nits[i], N[i]);

    // Normalisation: count = word >> 10.
    const uint32_t raw0 = hist[0];
    int top = 0;
    uint32_t total = 0;
    VT_HDR_LOG(log.frame, "%s:  bin  |  norm_hist_pixels  | RGBmaxHistogram_1[i] \n", fn);
    for (int i = 0; i < kBins; ++i) {
        const uint32_t word = hist[i];
        if (word != 0) top = i;
        hist[i] = word >> 10;
        total += hist[i];
        VT_HDR_LOG(log.frame, "%s: %9d | %d | %d  \n", fn, i, i32(hist[i]), i32(word));
    }
    put(mv->maxFCLL, N[top]);
    VT_HDR_LOG(log.frame, "%s:  original RGBmaxHistogram_1[0] = %d, total count = %d\n", fn, i32(raw0),
               i32(total));
    VT_HDR_LOG(log.frame, "%s:  total count = norm_hist_pixels( %d )\n", fn, i32(total));

    // Per-bin statistics. A[i] accumulates from the previous bin's sum before
    // that bin's clipping correction is added.
    // Every share divides by the total: one exact reciprocal serves them all.
    int32_t pdf[kBins], cdf[kBins], A[kBins], sdr[kBins];
    const vt::SharedDivisor by_total(total);
    uint32_t running = 0;
    for (int i = 0; i < kBins; ++i) {
        running += hist[i];
        pdf[i] = static_cast<int32_t>(by_total.div(static_cast<uint64_t>(hist[i]) * 10000u));
        cdf[i] = i == 0 ? pdf[0] : static_cast<int32_t>(by_total.div(static_cast<uint64_t>(running) * 10000u));
        A[i] = narrow(static_cast<int64_t>(N[i]) * pdf[i] / 100 + (i > 0 ? A[i - 1] : 0));
        sdr[i] = narrow(vt::div0_narrow(static_cast<int64_t>(A[i]) * 4000, static_cast<int64_t>(N[i])) +
                        (10000LL - cdf[i]) * 40);
        if (i >= 1) A[i - 1] = narrow(A[i - 1] + (10000LL - cdf[i - 1]) * N[i - 1] / 100);
        VT_HDR_LOG(log.frame, "%s:  Hist_cdf[%d] = %d, count = %d, RGBmaxHistogram_1[%d] = %d \n", fn, i, cdf[i],
                   i32(running), i, i32(hist[i]));
    }
    A[kBins - 1] = narrow(A[kBins - 1] + (10000LL - cdf[kBins - 1]) * N[kBins - 1] / 100);
    for (int i = 0; i < kBins; ++i) {
        put(mv->Hist_pdf[i], pdf[i]);
        put(mv->Hist_cdf[i], cdf[i]);
        put(mv->Hist_avg_nits[i], A[i]);
        put(mv->Hist_sdr_avg_nits[i], sdr[i]);
    }
    if (log.frame) {
        VT_HDR_LOG(true, "%s: frame num = %d\n", fn, i32(mv->iCurrFrmNum_Fw));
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
                                  : row == 2 ? i32(hist[i])
                                  : row == 3 ? pdf[i]
                                  : row == 4 ? cdf[i]
                                  : row == 5 ? A[i]
                                             : sdr[i];
                VT_HDR_LOG(true, "%s: %9d ", fn, v);
            }
        }
    }

    // Brightness at the 33 percentiles, interpolated inside the bin that
    // reaches each share.
    // A percentile not reached by the cdf stays -1. With the bin brightness
    // non-decreasing (every source above 63 nits) no interpolated value can
    // be -1, and since the cdf and the shares both rise, each percentile's
    // bin is found by one forward walk; otherwise the full scan decides.
    const bool rising = detail::non_decreasing(N, kBins);
    auto interpolate = [&](int i, int32_t share) {
        const int q = i == 0 ? 0 : i - 1;
        const int64_t d = pdf[i] == 0 ? 1 : pdf[i];
        return narrow(N[q] + vt::div0_narrow((static_cast<int64_t>(share) - cdf[q]) * (N[i] - N[q]), d));
    };
    int32_t H[kPercentiles];
    for (int k = 0; k < kPercentiles; ++k) H[k] = -1;
    if (rising) {
        int i = 0;
        for (int k = 0; k < kPercentiles; ++k) {
            const int32_t share = percentile_share(k);
            while (i < kBins && cdf[i] < share) ++i;
            if (i == kBins) break;
            H[k] = interpolate(i, share);
        }
    } else {
        for (int i = 0; i < kBins; ++i)
            for (int k = 0; k < kPercentiles; ++k)
                if (H[k] == -1 && percentile_share(k) <= cdf[i]) H[k] = interpolate(i, percentile_share(k));
    }
    if (S < i32(mv->hw_src_nits))
        for (int k = 0; k < kPercentiles; ++k)
            if (H[k] > S) H[k] = S;

    // Their SDR levels; an entry outside the table keeps the buffer's value.
    // The bin j with N[j] <= H < N[j + 1], the first such from below; with
    // rising bin brightness that is a binary search.
    int32_t SP[kPercentiles];
    for (int k = 0; k < kPercentiles; ++k) {
        SP[k] = i32(mv->sdr_avg_70_100_percent_nits[k]);
        int j = -1;
        if (rising) {
            if (N[0] <= H[k] && H[k] < N[kBins - 1])
                j = static_cast<int>(std::upper_bound(N + 1, N + kBins, H[k]) - (N + 1));
        } else {
            for (int t = 0; t < kBins - 1; ++t) {
                if (N[t] > H[k]) break;
                if (H[k] < N[t + 1]) {
                    j = t;
                    break;
                }
            }
        }
        if (j >= 0)
            SP[k] = narrow(sdr[j] + vt::div0_narrow((static_cast<int64_t>(sdr[j + 1]) - sdr[j]) * (H[k] - N[j]),
                                             static_cast<int64_t>(N[j + 1]) - N[j]));
    }
    for (int k = 0; k < kPercentiles; ++k) {
        put(mv->hist_70_100_percent_nits[k], H[k]);
        put(mv->sdr_avg_70_100_percent_nits[k], SP[k]);
    }

    // Characteristic percentile from the panel's brightness: one table step
    // per 100 nits, half a step per 50 nits.
    // Entries above the last percentile are taken as the last one.
    const auto* a = reg->tgt_hist_idx_array;
    auto entry = [a](int i) { return u32(a[i]) > 32u ? 32u : u32(a[i]); };
    uint32_t x;
    if (P < 1100) {
        // 64-bit: a panel brightness word of 2^31 or more reads as negative here.
        const int ia = static_cast<int>(vt::clamp<int64_t>((int64_t{P} - 100) / 100, 0, 9));
        const int ib = P <= 1049 ? static_cast<int>(vt::clamp<int64_t>((int64_t{P} - 50) / 100, 0, 9)) : 9;
        x = (entry(ia) + entry(ib)) / 2;
    } else {
        x = entry(9);
    }
    int32_t XH = H[x], XS = SP[x];
    if (log.stream) {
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
    if (u32(reg->xpercent_histogram_tuning_en) == 1) {
        // Near the source peak, step down to a lower percentile that is still
        // within max_hist_70_100_percent_nits.
        const int64_t last = vt::clamp<int64_t>(static_cast<int64_t>(x) + u32(reg->approach_saturate_region), 0, 32);
        for (int64_t e = static_cast<int64_t>(x) + 1; e <= last; ++e) {
            if (H[e] >= S) {
                VT_HDR_LOG(log.frame, "%s: new xpercent = %d\n", fn, static_cast<int32_t>(e) + 66);
                for (int m = static_cast<int>(x) - 1; m >= 20; --m) {
                    if (static_cast<int64_t>(H[m]) <= static_cast<int64_t>(u32(reg->max_hist_70_100_percent_nits))) {
                        XH = H[m];
                        XS = SP[m];
                        break;
                    }
                }
                break;
            }
        }
    }

    // The panel's SDR level.
    int64_t r;
    if (P <= N[32])
        r = vt::div0((7LL * S) / 8 + 128LL * P, static_cast<int64_t>(S));
    else
        r = vt::div0(96LL * (int64_t{P} - N[32]), 3LL * S) + 32;
    const int32_t PS = sdr[vt::clamp<int64_t>(r, 0, kBins - 1)];
    put(mv->panel_sdr_nits, PS);
    VT_HDR_LOG(log.frame, "%s: panel_sdr_nits = %d\n", fn, PS);

    // Scene change against the previous frame's percentiles.
    const auto* H1 = mv->hist_70_100_percent_nits_1;
    const auto* SP1 = mv->sdr_avg_70_100_percent_nits_1;
    auto h1 = [&](int k) { return static_cast<int64_t>(i32(H1[k])); };
    auto sp1 = [&](int k) { return static_cast<int64_t>(i32(SP1[k])); };
    int32_t R[4];
    R[0] = std::llabs(h1(0) - H[0]) > 50 && detail::ratio_above(h1(0), H[0], 3, 2);
    R[1] = std::llabs(h1(20) - H[20]) > 50 && detail::ratio_above(h1(20), H[20], 18, 10);
    R[2] = detail::ratio_above(h1(31), H[31], 3, 2) && detail::ratio_above(sp1(20), SP[20], 5, 4);
    R[3] = detail::ratio_above(sp1(20), SP[20], 3, 2) && detail::ratio_above(sp1(30), SP[30], 5, 4);
    const int32_t scene_change =
        (R[0] || R[1] || R[2] || R[3]) && u32(mv->hw_src_nits_1) == u32(mv->hw_src_nits_2) ? 1 : 0;
    put(mv->scene_change_flag, scene_change);
    log.scene_test(mv, R);

    // Dark-side weight: 256 while XS/PS is at most L/256, 0 above U/256.
    const uint32_t L = u32(reg->curve_blending_low_ratio), U = u32(reg->curve_blending_high_ratio);
    int32_t w;
    if (256LL * XS <= static_cast<int64_t>(L) * PS)
        w = 256;
    else if (256LL * XS > static_cast<int64_t>(U) * PS)
        w = 0;
    else
        w = i32(vt::div0(vt::div0(U * u32(PS) - 256u * u32(XS), u32(PS)) << 8, U - L));

    // Tuned SDR-level thresholds scale with the source peak.
    uint32_t f;
    if (S >= 4000)
        f = u32(reg->sdr_nits_factor_4000);
    else if (S == 1024)
        f = u32(reg->sdr_nits_factor_1024);
    else if (S == 2048)
        f = u32(reg->sdr_nits_factor_2048);
    else
        f = u32(reg->sdr_nits_factor_512);
    auto th = [f](uint32_t t) { return (t * f) >> 6; };
    const uint32_t hb = th(u32(reg->high_bright));
    const int64_t ps64 = PS;
    const uint32_t ups = u32(PS);

    // Dark-side candidate: the dark set below the high-bright level, else
    // the normal set; pulled toward the panel level, floored by darken_rate.
    int32_t XSd, XHd;
    {
        const bool dark = ps64 < static_cast<int64_t>(hb);
        const uint32_t s1 = u32(dark ? reg->dark_scene_slope1 : reg->normal_scene_slope1);
        const uint32_t s2 = u32(dark ? reg->dark_scene_slope2 : reg->normal_scene_slope2);
        const uint32_t rate = u32(dark ? reg->dark_scene_darken_rate : reg->normal_scene_darken_rate);
        const uint32_t p1 = th(u32(dark ? reg->dark_scene_p1 : reg->normal_scene_p1));
        const uint32_t p2 = th(u32(dark ? reg->dark_scene_p2 : reg->normal_scene_p2));
        const int range = ps64 < static_cast<int64_t>(p1) ? 0 : (ps64 < static_cast<int64_t>(p2) ? 1 : 2);
        if (dark) {
            if (range == 0)
                VT_HDR_LOG(log.frame, "%s: HDR_DARK_SCENE_: Recommend to tune software register [dark_scene_slope1] if need.\n", fn);
            else if (range == 1)
                VT_HDR_LOG(log.frame, "%s: HDR_DARK_SCENE_: Recommend to tune software register [dark_scene_slope1] & [ normal_scene_slope1 = dark_scene_slope2 ] if need.\n", fn);
            else
                VT_HDR_LOG(log.frame, "%s: HDR_DARK_SCENE_: Recommend to tune software register [normal_scene_slope1 = dark_scene_slope2] if need.\n", fn);
        } else {
            if (range == 0)
                VT_HDR_LOG(log.frame, "%s: HDR_Normal_SCENE_: Recommend to tune software register [normal_scene_slope1 = dark_scene_slope2] if need.\n", fn);
            else if (range == 1)
                VT_HDR_LOG(log.frame, "%s: HDR_Normal_SCENE_: Recommend to tune software register [normal_scene_slope1 = dark_scene_slope2] & [normal_scene_slope2] if need.\n", fn);
            else
                VT_HDR_LOG(log.frame, "%s: HDR_Normal_SCENE_: Recommend to tune software register [normal_scene_slope2] if need.\n", fn);
        }
        const uint32_t v = detail::class_weight(ups, s1, s2, p1, p2);
        const uint32_t pulled = (256u - v) * u32(XS) + v * ups;
        const uint32_t floor_ = rate * ups;
        // The comparison ignores the low 8 bits of the pulled level.
        const uint32_t hi = pulled & ~0xFFu;
        const bool take_pulled = dark ? hi >= floor_ : i32(hi) >= i32(floor_);
        XSd = i32((take_pulled ? pulled : floor_) >> 8);
        XHd = detail::sdr_to_nits(N, sdr, S, XSd);
        if (dark)
            VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits <= panel_sdr_nits && panel_sdr_nits < high_bright. w = %d/256, temporal Xpercent_hist_nits_dark = %d, Xpercent_sdr_nits_dark = %d\n", fn, i32(v), XHd, XSd);
        else
            VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits <= panel_sdr_nits && panel_sdr_nits >= high_bright. w = %d/256, temporal Xpercent_hist_nits_dark = %d, Xpercent_sdr_nits_dark = %d\n", fn, i32(v), XHd, XSd);
    }

    // Bright-side candidate.
    int32_t XSb, XHb;
    if (ps64 > static_cast<int64_t>(hb)) {
        const uint32_t p1 = th(u32(reg->bright_scene_p1)), p2 = th(u32(reg->bright_scene_p2));
        if (ps64 >= static_cast<int64_t>(p2))
            VT_HDR_LOG(log.frame, "%s: HDR_BRIGHT_SCENE_: Recommend to tune software register [bright_scene_slope2] if need.\n", fn);
        else if (ps64 >= static_cast<int64_t>(p1))
            VT_HDR_LOG(log.frame, "%s: HDR_BRIGHT_SCENE_: Recommend to tune software register [bright_scene_slope2]  if need.\n", fn);
        const uint32_t v = detail::class_weight(ups, u32(reg->bright_scene_slope1), u32(reg->bright_scene_slope2), p1, p2);
        // The panel level pulled from the high-bright level by v/256.
        const uint32_t B = u32(reg->high_bright) * f;
        XSb = i32(((ups * v - ((B * v) >> 6)) >> 8) + (B >> 6));
        XHb = detail::sdr_to_nits(N, sdr, S, XSb);
        if (XHb > H[32] && H[32] > P) {
            XHb = H[32];
            XSb = SP[32];
        }
        VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits > panel_sdr_nits && panel_sdr_nits > high_bright. w = %d/256, temporal Xpercent_hist_nits_bright = %d, Xpercent_sdr_nits_bright = %d\n", fn, i32(v), XHb, XSb);
    } else {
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
        XSb = i32((take_lifted ? lifted : ceil_) >> 8);
        XHb = detail::sdr_to_nits(N, sdr, S, XSb);
        VT_HDR_LOG(log.frame, "%s: Xpercent_sdr_nits > panel_sdr_nits && panel_sdr_nits <= high_bright. w = %d/256, temporal Xpercent_hist_nits_bright = %d, Xpercent_sdr_nits_bright = %d\n", fn, i32(v), XHb, XSb);
    }

    // Blend the candidates and look for the nearest point of the frame's own
    // (N, sdr) polyline; the first of equally near points wins.
    const int32_t xs = narrow((static_cast<int64_t>(XSd) * w + static_cast<int64_t>(XSb) * (256 - w)) / 256);
    const int32_t xh = narrow((static_cast<int64_t>(XHd) * w + static_cast<int64_t>(XHb) * (256 - w)) / 256);
    VT_HDR_LOG(log.frame, "%s: dark_scene_curve_w = %d/256, blended Xpercent_hist_nits = %d, Xpercent_sdr_nits = %d\n", fn, w, xh, xs);
    int64_t best = 1000000000;
    int32_t fw_avg = -1;
    for (int i = 3; i < kBins; ++i) {
        int64_t cost, nits, level;
        if (N[i - 1] < xh && xh < N[i]) {
            level = sdr[i] - vt::div0((static_cast<int64_t>(sdr[i]) - sdr[i - 1]) * (N[i] - xh),
                                      static_cast<int64_t>(N[i]) - N[i - 1]);
            cost = std::llabs(level - xs);
            nits = xh;
        } else if (sdr[i] < xs && xs < sdr[i - 1]) {
            nits = N[i] - vt::div0((static_cast<int64_t>(N[i]) - N[i - 1]) * (sdr[i] - xs),
                                   static_cast<int64_t>(sdr[i]) - sdr[i - 1]);
            cost = 200 * std::llabs(nits - xh);
            level = xs;
        } else {
            cost = std::llabs(static_cast<int64_t>(sdr[i]) - xs) + 200 * std::llabs(static_cast<int64_t>(N[i]) - xh);
            nits = N[i];
            level = sdr[i];
        }
        if (cost < best) {
            best = cost;
            put(mv->fw_tgt_nits, narrow(nits));
            fw_avg = narrow(level);
        }
    }
    log.own_target(mv, R, xh, xs, fw_avg);

    // Temporal filter of the target.
    const int32_t fw = i32(mv->fw_tgt_nits), fw1 = i32(mv->fw_tgt_nits_1), t1 = i32(mv->tgt_nits_1);
    const int32_t PS1 = i32(mv->panel_sdr_nits_1);
    const bool panel_change = u32(narrow(std::llabs(static_cast<int64_t>(PS1) - PS))) >=
                              ((u32(PS > PS1 ? PS : PS1) * u32(reg->panel_nits_change_rate)) >> 9);
    const int32_t h25 = H[25], h125 = i32(H1[25]);
    const bool fade =
        u32(narrow(std::llabs(static_cast<int64_t>(fw) - fw1))) >
            ((u32(fw > fw1 ? fw : fw1) * u32(reg->fade_tgt_nits_change_rate)) >> 9) &&
        std::llabs(static_cast<int64_t>(h125) - h25) >
            ((static_cast<int64_t>(h25 > h125 ? h25 : h125) * u32(reg->fade_hist_change_rate)) >> 9);
    // g/16 of the frame's own target, the rest the previous target.
    auto blend = [&](uint32_t g) { return i32((g * u32(fw) + (16u - g) * u32(t1)) >> 4); };
    auto bounded = [&](int32_t v, uint32_t increase, uint32_t decrease) {
        const int32_t up = narrow(static_cast<int64_t>(t1) + increase);
        const int32_t dn = narrow(static_cast<int64_t>(t1) - decrease);
        if (v > up) v = up;
        if (v < dn) v = dn;
        return v;
    };
    auto chase = [&](int64_t step) {
        return narrow(t1 + vt::clamp<int64_t>(static_cast<int64_t>(fw) - t1, -step, step));
    };
    const bool same_source = u32(mv->hw_src_nits_1) == u32(mv->hw_src_nits_2);
    const int64_t dist = std::llabs(static_cast<int64_t>(fw) - t1);
    int32_t tgt;
    int32_t rule = kLowFlickerNone;
    if (u32(reg->low_flicker_mode_en) == 1) {
        int64_t base = 0, extra = 0;
        if (scene_change == 1 && fw > t1 && dist > u32(reg->low_flicker_mode_scene_change_nits_diff)) {
            tgt = fw;
            rule = kLowFlickerSceneChange;
        } else if (panel_change && dist > u32(reg->low_flicker_mode_different_scene_nits_diff) && same_source) {
            const uint32_t g = u32(reg->tgt_nits_assign_factor);
            const uint32_t inc = u32(reg->low_flicker_mode_different_scene_light_increase);
            const uint32_t dec = u32(reg->low_flicker_mode_different_scene_light_decrease);
            tgt = bounded(blend(g), inc, dec);
            rule = kLowFlickerDifferentScene;
            VT_HDR_LOG(log.frame, "%s: low_flicker_mode.different scene: tgt_nits (%d) = max(%d, min(%d, (%d*fw_tgt_nits + %d*tgt_nits_1)/16))\n", fn, tgt, narrow(static_cast<int64_t>(t1) - dec), narrow(static_cast<int64_t>(t1) + inc), i32(g), i32(16u - g));
        } else if (fade && same_source) {
            const uint32_t g = u32(reg->fade_tgt_nits_assign_factor);
            const uint32_t inc = u32(reg->low_flicker_mode_fade_increase);
            const uint32_t dec = u32(reg->low_flicker_mode_fade_decrease);
            tgt = bounded(blend(g), inc, dec);
            rule = kLowFlickerFade;
            VT_HDR_LOG(log.frame, "%s: low_flicker_mode.fade-in/out: tgt_nits (%d) = max(%d, min(%d, (%d*fw_tgt_nits + %d*tgt_nits_1)/16))\n", fn, tgt, narrow(static_cast<int64_t>(t1) - dec), narrow(static_cast<int64_t>(t1) + inc), i32(g), i32(16u - g));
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
            tgt = chase(base + extra);
        }
        put(mv->tgt_nits, tgt);
        log.low_flicker(mv, rule, narrow(base), narrow(extra));
        return TargetNitsTrace{xh, xs, rule};
    }
    if (total == 0) {
        tgt = t1;
    } else if (scene_change == 1) {
        tgt = fw;
    } else if (panel_change) {
        const uint32_t g = u32(reg->tgt_nits_assign_factor);
        tgt = blend(g);
        log.filter_off(mv, kFilterOffPanelChange, i32(g));
    } else if (fade) {
        const uint32_t g = u32(reg->fade_tgt_nits_assign_factor);
        tgt = blend(g);
        log.filter_off(mv, kFilterOffFade, i32(g));
    } else {
        const int64_t step = u32(reg->tgt_nits_change_step);
        tgt = chase(step);
        log.filter_off(mv, kFilterOffChase, narrow(step));
    }
    put(mv->tgt_nits, tgt);
    return TargetNitsTrace{xh, xs, rule};
}

}  // namespace hdr
}  // namespace vt

#endif
