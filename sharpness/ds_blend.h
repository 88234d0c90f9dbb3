// Threshold blends shared by the sharpness engine and the resizer: the
// segment weight of a value between two thresholds, the 8-bit blend and the
// register clamp. Intermediates are 64-bit so that tuning words near the
// 32-bit limits cannot overflow; results equal the 32-bit forms whenever
// those fit.
#ifndef VT_SHARPNESS_DS_BLEND_H
#define VT_SHARPNESS_DS_BLEND_H

#include <cstddef>
#include <cstdint>

#include "common/vt_math.h"

namespace vt::shp {

using vt::sat32;
using vt::sat_mul;

// A 64-bit sum that saturates instead of overflowing (beside the shared
// saturating product).
inline int64_t add_sat(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return a < 0 ? INT64_MIN : INT64_MAX;
}

// hi when v >= hi, else the larger of v and lo (hi wins when lo > hi).
constexpr int32_t clamp_reg(int64_t v, int32_t lo, int32_t hi) {
    return v >= hi ? hi : (v > lo ? static_cast<int32_t>(v) : lo);
}

// Weight of x between ta < tb on 0..256: ((x - ta) << 8) / (tb - ta), and 0
// when the thresholds are equal. Callers pass ta < x <= tb.
constexpr int32_t segment_weight(int64_t x, int64_t ta, int64_t tb) {
    if (tb == ta) return 0;
    const int64_t num = (x - ta) * 256, den = tb - ta;
    // The usual case divides in 32 bits, which is several times cheaper.
    if (num >= 0 && den > 0 && num <= UINT32_MAX && den <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(num) / static_cast<uint32_t>(den));
    return sat32(num / den);
}

// Blend of a over b with a weight of `bits` bits: b for w = 0, a for
// w = 2^bits - 1, else (w·a + (2^bits - w)·b) >> bits, the shift arithmetic.
// bits is taken within 0..31.
inline int32_t alpha_blend_bits(int32_t a, int32_t b, int32_t w, int32_t bits) {
    const int32_t n = bits < 0 ? 0 : (bits > 31 ? 31 : bits);
    const int64_t one = int64_t{1} << n;
    if (w == 0) return b;
    if (w == one - 1) return a;
    const int64_t mix = add_sat(int64_t{w} * a, sat_mul(one - w, b));
    // Arithmetic shift of a negative value, written out for C++17: ~mix is
    // non-negative (also for the 64-bit minimum, which cannot be negated)
    // and ~(~mix >> n) rounds toward minus infinity.
    return sat32(mix >= 0 ? mix >> n : ~(~mix >> n));
}

// Blend of hi over lo with an 8-bit weight (w = 256 also yields hi).
inline int32_t blend8(int32_t hi, int32_t lo, int32_t w) { return alpha_blend_bits(hi, lo, w, 8); }

// Where x lies among N thresholds taken in order: segment 0 at or below t[0],
// k for t[k-1] < x <= t[k], N above them all; with the segment weight.
// Blends that share x and thresholds share one segment (one division).
struct Segment {
    int index;
    int32_t weight;
};
template <size_t N>
inline Segment locate(int32_t x, const int32_t (&t)[N]) {
    for (size_t k = 0; k < N; ++k)
        if (x <= t[k]) return {static_cast<int>(k), k == 0 ? 0 : segment_weight(x, t[k - 1], t[k])};
    return {static_cast<int>(N), 0};
}

// The threshold blend of a value at a located segment, over N thresholds
// and N - 1 offsets: points P0 = value, Pk = clamp(value + c[0] + .. +
// c[k-1]) within [lo, hi]; segment 0 gives value, segment k < N blends Pk
// over Pk-1, segment N gives the last point.
template <size_t M>
inline int32_t blend_at(Segment s, int32_t value, const int32_t (&c)[M], int32_t lo, int32_t hi) {
    if (s.index == 0) return value;
    const int top = s.index <= static_cast<int>(M) ? s.index : static_cast<int>(M);
    int64_t sum = value;
    int32_t prev = value, cur = value;
    for (int k = 0; k < top; ++k) {
        sum += c[k];
        prev = cur;
        cur = clamp_reg(sum, lo, hi);
    }
    return s.index > static_cast<int>(M) ? cur : blend8(cur, prev, s.weight);
}

// Two-step ratio blend: P1 = clamp(value + c1st), P2 = clamp(value + c1st +
// c2nd) within [lo, hi]; r <= t0 gives value, (t0, t1] blends P1 over
// value, (t1, t2] blends P2 over P1, above t2 gives P2.
inline int32_t ratio_blend2(int32_t r, int32_t value, int32_t t0, int32_t t1, int32_t t2, int32_t c1st,
                            int32_t c2nd, int32_t lo, int32_t hi) {
    const int32_t t[3] = {t0, t1, t2};
    const int32_t c[2] = {c1st, c2nd};
    return blend_at(locate(r, t), value, c, lo, hi);
}

// Three-step ISO blend: the same over four thresholds and three offsets.
inline int32_t iso_blend3(int32_t iso, int32_t value, int32_t t0, int32_t t1, int32_t t2, int32_t t3,
                          int32_t c0, int32_t c1, int32_t c2, int32_t lo, int32_t hi) {
    const int32_t t[4] = {t0, t1, t2, t3};
    const int32_t c[3] = {c0, c1, c2};
    return blend_at(locate(iso, t), value, c, lo, hi);
}

}  // namespace vt::shp

#endif
