// The transition class's stepping arithmetic, written once over a span of
// words: colour register sets (with their two's-complement matrix words and
// the faster mode-0 step of the matrix and gain) and 3D tables.
#ifndef VISTUNE_TRANSITION_INTERNAL_H
#define VISTUNE_TRANSITION_INTERNAL_H

#include <cstddef>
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

// Colour set words: matrix words sign-extended from 12 or 13 bits and
// masked back; the matrix and the gain move four times as fast in mode 0.
struct ColorCodec {
    unsigned bits;
    bool matrix(size_t i) const { return i >= kMatrixFirst && i <= kMatrixLast; }
    int64_t decode(size_t i, uint32_t raw) const {
        return matrix(i) ? vt::unpack_twos(raw, bits) : static_cast<int64_t>(vt::i32(raw));
    }
    uint32_t encode(size_t i, int64_t v) const {
        return matrix(i) ? vt::pack_twos(v, bits) : vt::u32(store32(v));
    }
    int64_t mode0_scale(size_t i) const { return (matrix(i) || i == kGainWord) ? 4 : 1; }
};

// 3D table words: signed integers.
struct TableCodec {
    int64_t decode(size_t, uint32_t raw) const { return vt::i32(raw); }
    uint32_t encode(size_t, int64_t v) const { return vt::u32(store32(v)); }
    int64_t mode0_scale(size_t) const { return 1; }
};

// Mode 0: every word toward its target by at most step (scaled per word).
template <class Codec>
void step_fixed(Codec const& codec, uint32_t* cur, uint32_t const* tgt, size_t n, int32_t step) {
    const int64_t s = step < 0 ? 0 : step;
    for (size_t i = 0; i < n; ++i) {
        const int64_t c = codec.decode(i, cur[i]), t = codec.decode(i, tgt[i]);
        const int64_t d = s * codec.mode0_scale(i);
        cur[i] = codec.encode(i, t > c ? (c + d < t ? c + d : t) : (c - d > t ? c - d : t));
    }
}

// Mode 1: an exponential step of weight step / 256, at least one unit.
// Truncating toward zero, a negative word one unit above its target would
// come back to where it was and never finish: it then takes the unit step.
template <class Codec>
void step_exponential(Codec const& codec, uint32_t* cur, uint32_t const* tgt, size_t n, int32_t step) {
    const int64_t s = vt::clamp<int64_t>(step, 0, 256);
    for (size_t i = 0; i < n; ++i) {
        const int64_t c = codec.decode(i, cur[i]), t = codec.decode(i, tgt[i]);
        int64_t r = ((256 - s) * c + s * t + 128) / 256;
        if (r < t)
            ++r;
        else if (r > t)
            --r;
        if (r == c && c != t) r += t > c ? 1 : -1;
        cur[i] = codec.encode(i, r);
    }
}

// Mode 2 at step k of steps (1 <= k <= steps): linear from start to target.
template <class Codec>
void step_linear(Codec const& codec, uint32_t* cur, uint32_t const* tgt, uint32_t const* start, size_t n, int64_t k,
                 int64_t steps) {
    const int64_t half = steps >> 1;
    for (size_t i = 0; i < n; ++i) {
        const int64_t t = codec.decode(i, tgt[i]), p = codec.decode(i, start[i]);
        cur[i] = codec.encode(i, (k * t + half + (steps - k) * p) / steps);
    }
}

// Steps of mode 3: step x coefficient / 256, at least 1.
inline int64_t coefficient_steps(int32_t step, int32_t coefficient) {
    const int64_t n = (static_cast<int64_t>(step) * coefficient) >> 8;
    return n < 2 ? 1 : n;
}

// Intelligent coefficient from the over-blend strength.
inline int32_t blend_coefficient(int64_t strength, int32_t th, int32_t lo, int32_t hi, int32_t slope) {
    if (strength <= th) return hi;
    const int64_t c = static_cast<int64_t>(hi) - ((static_cast<int64_t>(slope) * (strength - th)) >> 6);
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
