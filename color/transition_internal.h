// The transition class's stepping arithmetic, written once over a span of
// words: colour register sets (with their two's-complement matrix words and
// the faster mode-0 step of the matrix and gain) and 3D tables.
#ifndef VISTUNE_TRANSITION_INTERNAL_H
#define VISTUNE_TRANSITION_INTERNAL_H

#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "common/vt_math.h"
#include "vistune/color.h"

namespace vt {
namespace trs {

constexpr char const kTag[] = "TRS";
constexpr uint32_t kMark = 0x3355AACCu;
// Log levels: "at most 3" lines print below 4, "at most 4" lines below 5.
constexpr int kLevel3 = 4;
constexpr int kLevel4 = 5;

// Words of a colour set that are stepped (word 149 is the mark).
constexpr size_t kColorWords = 149;
constexpr size_t kMatrixFirst = 139, kMatrixLast = 147, kGainWord = 148;
constexpr size_t kTableWords = 17 * 17 * 17 * 3;

inline int32_t store32(int64_t v) {
    return static_cast<int32_t>(vt::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Words of a span: plain signed 32-bit words, or colour-matrix words in
// two's complement of `bits` (sign-extended, masked back). `scale` is the
// span's mode-0 step multiplier.
struct PlainCodec {
    int64_t scale;
    int64_t decode(uint32_t raw) const { return vt::i32(raw); }
    uint32_t encode(int64_t v) const { return vt::u32(store32(v)); }
    int32_t decode_narrow(uint32_t raw) const { return vt::i32(raw); }
    uint32_t encode_narrow(int32_t v) const { return vt::u32(v); }
};
struct MatrixCodec {
    unsigned bits;
    int64_t scale;
    int64_t decode(uint32_t raw) const { return vt::unpack_twos(raw, bits); }
    uint32_t encode(int64_t v) const { return vt::pack_twos(v, bits); }
    int32_t decode_narrow(uint32_t raw) const { return vt::unpack_twos(raw, bits); }
    uint32_t encode_narrow(int32_t v) const { return vt::pack_twos(v, bits); }
};

// Mode 0: every word toward its target by at most step x scale.
template <class Codec>
void step_fixed(Codec const& codec, uint32_t* cur, uint32_t const* tgt, size_t n, int32_t step) {
    const int64_t d = (step < 0 ? 0 : static_cast<int64_t>(step)) * codec.scale;
    for (size_t i = 0; i < n; ++i) {
        const int64_t c = codec.decode(cur[i]), t = codec.decode(tgt[i]);
        cur[i] = codec.encode(t > c ? (c + d < t ? c + d : t) : (c - d > t ? c - d : t));
    }
}

// Mode 1: an exponential step of weight step / 256, at least one unit.
// Truncating toward zero, a negative word one unit above its target would
// come back to where it was and never finish: it then takes the unit step.
template <class Codec>
void step_exponential(Codec const& codec, uint32_t* cur, uint32_t const* tgt, size_t n, int32_t step) {
    const int64_t s = vt::clamp<int64_t>(step, 0, 256);
    for (size_t i = 0; i < n; ++i) {
        const int64_t c = codec.decode(cur[i]), t = codec.decode(tgt[i]);
        int64_t r = ((256 - s) * c + s * t + 128) / 256;
        if (r < t)
            ++r;
        else if (r > t)
            --r;
        if (r == c && c != t) r += t > c ? 1 : -1;
        cur[i] = codec.encode(r);
    }
}

// Mode 2 at step k of steps: linear from start to target. A step counter
// below 0 (only a corrupted hand-over record has one) counts as 0, so the
// result never extrapolates past the start nor overflows.
// When the words and the step count have register size the quotient is
// taken in double precision: for |numerator| < 2^31 and a divisor below
// 2^15 its distance from the next integer (at least 1/divisor) exceeds the
// rounding, so truncating it gives the integer quotient exactly, and the
// divisions pipeline. Otherwise 64-bit integer division.
template <class Codec>
void step_linear(Codec const& codec, uint32_t* cur, uint32_t const* tgt, uint32_t const* start, size_t n, int64_t k,
                 int64_t steps) {
    k = vt::clamp<int64_t>(k, 0, steps);
    const int64_t half = steps >> 1;
    constexpr int64_t kNarrow = 1 << 15;
    int32_t lo = 0, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t t = codec.decode_narrow(tgt[i]), p = codec.decode_narrow(start[i]);
        lo = std::min(lo, std::min(t, p));
        hi = std::max(hi, std::max(t, p));
    }
    if (steps < kNarrow && lo > -kNarrow && hi < kNarrow) {
        const int32_t k32 = static_cast<int32_t>(k), rest = static_cast<int32_t>(steps - k),
                      h32 = static_cast<int32_t>(half);
        const double divisor = static_cast<double>(steps);
        for (size_t i = 0; i < n; ++i) {
            const int32_t num = k32 * codec.decode_narrow(tgt[i]) + h32 + rest * codec.decode_narrow(start[i]);
            cur[i] = codec.encode_narrow(static_cast<int32_t>(static_cast<double>(num) / divisor));
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const int64_t t = codec.decode(tgt[i]), p = codec.decode(start[i]);
        cur[i] = codec.encode((k * t + half + (steps - k) * p) / steps);
    }
}

// A colour set's spans: words 0-138 plain, 139-147 the matrix, 148 the
// gain; the matrix and the gain move four times as fast in mode 0.
template <class F>
void for_color_spans(unsigned bits, F&& f) {
    f(PlainCodec{1}, size_t{0}, kMatrixFirst);
    f(MatrixCodec{bits, 4}, kMatrixFirst, kMatrixLast + 1 - kMatrixFirst);
    f(PlainCodec{4}, kGainWord, size_t{1});
}

// Steps of mode 3: step x coefficient / 256, at least 1 and (so that the
// linear step's products fit 64 bits) at most 2^31 - 1.
inline int64_t coefficient_steps(int32_t step, int32_t coefficient) {
    const int64_t n = (static_cast<int64_t>(step) * coefficient) >> 8;
    return n < 2 ? 1 : (n > INT32_MAX ? INT32_MAX : n);
}

// Counters saturate instead of wrapping.
inline void count_up(int32_t& n) {
    if (n < INT32_MAX) ++n;
}

// Intelligent coefficient from the over-blend strength.
inline int32_t blend_coefficient(int64_t strength, int32_t th, int32_t lo, int32_t hi, int32_t slope) {
    if (strength <= th) return hi;
    const int64_t c = static_cast<int64_t>(hi) - (vt::sat_mul(slope, strength - th) >> 6);
    return store32(c > lo ? c : lo);
}

// Whether the frame counter's frame takes a step: frame mod (speed + 1) ==
// speed; a negative speed never steps.
inline bool step_due(int32_t frame, int32_t speed) {
    if (speed < 0) return false;
    return static_cast<int64_t>(frame) % (static_cast<int64_t>(speed) + 1) == speed;
}

inline uint32_t* words(TColorReg& r) { return reinterpret_cast<uint32_t*>(&r); }
inline uint32_t const* words(TColorReg const& r) { return reinterpret_cast<uint32_t const*>(&r); }
inline uint32_t* words(TC3DReg& r) { return &r.lut[0][0]; }
inline uint32_t const* words(TC3DReg const& r) { return &r.lut[0][0]; }

}  // namespace trs
}  // namespace vt

#endif
