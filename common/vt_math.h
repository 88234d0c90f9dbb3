// Integer helpers shared by the algorithm families: clamps, the division
// convention (a divisor of 0 yields 0), saturating float-to-integer
// conversion and two's-complement packing.
#ifndef VT_MATH_H
#define VT_MATH_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace vt {

template <typename T>
constexpr T clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Integer quotient truncated toward zero; a divisor of 0 yields 0. The
// arguments are promoted to a common type first, so mixing signed and
// unsigned follows the usual C++ conversions (callers cast deliberately).
template <typename A, typename B>
constexpr auto div0(A a, B b) -> std::common_type_t<A, B> {
    using C = std::common_type_t<A, B>;
    static_assert(std::is_integral<C>::value, "div0 is for integers");
    if (static_cast<C>(b) == 0) return 0;
    if constexpr (std::is_signed<C>::value) {
        // The one signed quotient that overflows.
        if (static_cast<C>(b) == static_cast<C>(-1) &&
            static_cast<C>(a) == std::numeric_limits<C>::min())
            return std::numeric_limits<C>::min();
    }
    return static_cast<C>(a) / static_cast<C>(b);
}

// div0 for signed 64-bit operands, taking the cheaper 32-bit unsigned
// division when both are non-negative and fit 32 bits (same quotient).
inline int64_t div0_narrow(int64_t a, int64_t b) {
    if ((static_cast<uint64_t>(a) | static_cast<uint64_t>(b)) >> 32 == 0)
        return b == 0 ? 0 : static_cast<uint32_t>(a) / static_cast<uint32_t>(b);
    return div0(a, b);
}

// Integer quotients in double precision, for loops that divide many pairs:
// the divisions vectorise, and a double division is far cheaper than a
// 64-bit integer one.
//
// For integers a, b with |a| < 2^52 and 0 < |b| < 2^53, trunc(a / b) formed
// in double equals the integer quotient truncated toward zero, under every
// IEEE rounding mode. Both operands are exact in double. Let q = |a| / |b|
// and n = floor(q) < 2^52, itself a double. If q is an integer it is exact
// and the division returns it. Otherwise q = n + r / |b| with 1 <= r < |b|,
// so n + 1 - q >= 1 / |b|. One rounding moves q by less than
// q * 2^-52 = |a| / (|b| 2^52) < 1 / |b|, so the rounded quotient is below
// n + 1, and not below n (rounding is monotone and n is a double): it
// truncates to n. A negative quotient is the mirror case under the same
// error bound and truncates to -n.
// In particular every quotient of 32-bit unsigned operands is exact.
constexpr int64_t kExactQuotientBound = int64_t{1} << 52;

constexpr bool quotient_exact_in_double(int64_t a) {
    return a > -kExactQuotientBound && a < kExactQuotientBound;
}

// q[i] = a[i] / b[i] for i < n (truncate each with a cast). Every b[i]
// must be nonzero; a divisor-0 entry is given as 0 / 1.
inline void divide_pairs(const double* __restrict a, const double* __restrict b, double* __restrict q, int n) {
    for (int i = 0; i < n; ++i) q[i] = a[i] / b[i];
}

// Unsigned division of many numerators by one divisor d. With
// m = floor((2^64 - 1) / d) the deficit 2^64 - m * d lies in 1..d, so the
// multiply-high n * m / 2^64 undershoots n / d by
// n * (2^64 - m * d) / (d * 2^64) <= n / 2^64 < 1: its floor is the quotient
// or one less, and one correction step makes it exact for every 64-bit n.
// A divisor of 0 yields 0, as div0.
class SharedDivisor {
public:
    explicit SharedDivisor(uint64_t d) : d_(d), m_(d == 0 ? 0 : UINT64_MAX / d) {}

    uint64_t div(uint64_t n) const {
        uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(n) * m_) >> 64);
        if (d_ != 0 && n - q * d_ >= d_) ++q;
        return q;
    }

    uint64_t multiplier() const { return m_; }

private:
    uint64_t d_, m_;
};

// Float to integer with saturation: NaN gives 0, values beyond the target's
// range give its limits, everything else truncates toward zero.
template <typename I, typename F>
inline I sat_cast(F v) {
    static_assert(std::is_integral<I>::value && std::is_floating_point<F>::value, "float to int");
    if (std::isnan(v)) return 0;
    if constexpr (sizeof(I) <= 4 && !std::is_same<F, long double>::value) {
        // The limits of 32-bit types are exact in double, and float and
        // double values convert to it exactly: the fast form of the compare.
        const double x = static_cast<double>(v);
        if (x <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
        if (x >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
        return static_cast<I>(v);
    }
    // Compare in long double: the limits of 64-bit types are exact there on
    // the targets we build for, and (lo - 1, hi + 1) bounds the truncation.
    const long double x = static_cast<long double>(v);
    const long double lo = static_cast<long double>(std::numeric_limits<I>::min());
    const long double hi = static_cast<long double>(std::numeric_limits<I>::max());
    if (x <= lo) return std::numeric_limits<I>::min();
    if (x >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// sat_cast<int32_t> of a float in a branch-free form that vectorises in
// loops over arrays: the same result for every input.
inline int32_t sat_cast_i32(float v) {
    constexpr float kLo = -2147483648.0f;
    constexpr float kBelowHi = 2147483520.0f;  // the largest float below 2^31
    const float c = v != v ? 0.0f : (v < kLo ? kLo : (v > kBelowHi ? kBelowHi : v));
    const int32_t t = static_cast<int32_t>(c);
    return v >= 2147483648.0f ? std::numeric_limits<int32_t>::max() : t;
}

// Rounds half away from zero, then converts with saturation.
template <typename I, typename F>
inline I sat_round(F v) {
    return sat_cast<I>(std::round(v));
}

// Product of two 64-bit values saturated to the int64 range.
inline int64_t sat_mul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return ((a < 0) != (b < 0)) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

// A 64-bit integer narrowed to 32 bits with saturation.
constexpr int32_t sat32(int64_t v) {
    return v > std::numeric_limits<int32_t>::max()
               ? std::numeric_limits<int32_t>::max()
               : (v < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                          : static_cast<int32_t>(v));
}

// Register words reinterpreted between unsigned and signed 32 bits.
constexpr int32_t i32(uint32_t v) { return static_cast<int32_t>(v); }
constexpr int32_t i32(int32_t v) { return v; }
constexpr uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }
constexpr uint32_t u32(uint32_t v) { return v; }

// A signed value as the two's complement of a register `bits` wide (1..32).
constexpr uint32_t pack_twos(int64_t v, unsigned bits) {
    const uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1ull);
    return static_cast<uint32_t>(static_cast<uint64_t>(v) & mask);
}

// The signed value of a `bits`-wide two's-complement register word.
constexpr int32_t unpack_twos(uint32_t v, unsigned bits) {
    if (bits >= 32) return static_cast<int32_t>(v);
    const uint32_t mask = (1u << bits) - 1u;
    const uint32_t sign = 1u << (bits - 1);
    v &= mask;
    return (v & sign) ? static_cast<int32_t>(static_cast<int64_t>(v) - (1ll << bits))
                      : static_cast<int32_t>(v);
}

}  // namespace vt

#endif
