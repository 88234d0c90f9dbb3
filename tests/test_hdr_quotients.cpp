// Every quotient kernel this processor runs against the plain loops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "hdr/hdr_quotients.h"

namespace {

// Numerators, scales and divisors whose quotients lie within int32: random
// ones of both signs, the int32 ends, zero numerators, divisors of +-1 and
// quotients just below and at an integer.
struct Operands {
    std::vector<int32_t> a, b;
    double s = 1.0, d = 1.0;
};

bool in_range(double v) { return std::fabs(v) < 2147483647.0; }

Operands make_operands(std::mt19937& rng, int n) {
    static const double kScales[] = {1.0, 40.0, 4000.0, 10000.0, -3.0, 0.5};
    static const double kDivisors[] = {1.0, -1.0, 3.0, 7.0, 10000.0, 268435455.0, -12345.0, 0.25};
    Operands o;
    o.s = kScales[rng() % 6];
    o.d = kDivisors[rng() % 8];
    o.a.resize(static_cast<size_t>(n));
    o.b.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int32_t a = static_cast<int32_t>(rng());
        int32_t b = static_cast<int32_t>(rng());
        switch (rng() % 8) {
            case 0: a = 0; break;
            case 1: a = static_cast<int32_t>(rng() % 20001) - 10000; b = static_cast<int32_t>(rng() % 7) - 3; break;
            case 2: a = INT32_MIN; b = rng() % 2 ? 1 : -1; break;
            case 3: a = INT32_MAX; b = rng() % 2 ? 1 : -1; break;
            case 4: b = static_cast<int32_t>(rng() % 1000) + 1; a = b * static_cast<int32_t>(rng() % 1000) - 1; break;
            default: break;
        }
        if (b == 0) b = 1;
        // Keep every quotient within int32 (the passes' stated domain).
        while (!in_range(static_cast<double>(a) * o.s / o.d) || !in_range(static_cast<double>(a) * o.s / b)) a /= 2;
        o.a[static_cast<size_t>(i)] = a;
        o.b[static_cast<size_t>(i)] = b;
    }
    return o;
}

TEST(HdrQuotients, EveryKernelMatchesThePlainLoops) {
    vt::hdr::ShareQuotients share[vt::hdr::kMaxQuotientKernels];
    vt::hdr::PairQuotients pair[vt::hdr::kMaxQuotientKernels];
    const int nk = vt::hdr::quotient_kernels(share, pair);
#if defined(VISTUNE_HAVE_QUOTIENT_KERNELS)
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_GE(nk, 1);
    }
#endif
    std::mt19937 rng(25);
    for (int round = 0; round < 400; ++round) {
        const int n = round < 70 ? round : static_cast<int>(rng() % 300);  // every length up to 69
        const Operands o = make_operands(rng, n);
        std::vector<int32_t> want_share(static_cast<size_t>(n) + 1, -7), want_pair(want_share);
        vt::hdr::share_quotients_scalar(o.a.data(), o.s, o.d, want_share.data(), n);
        vt::hdr::pair_quotients_scalar(o.a.data(), o.s, o.b.data(), want_pair.data(), n);
        for (int k = 0; k < nk + 1; ++k) {
            // The last pass is the one the library chose.
            std::vector<int32_t> got_share(static_cast<size_t>(n) + 1, -7), got_pair(got_share);
            if (k < nk) {
                share[k](o.a.data(), o.s, o.d, got_share.data(), n);
                pair[k](o.a.data(), o.s, o.b.data(), got_pair.data(), n);
            } else {
                vt::hdr::share_quotients(o.a.data(), o.s, o.d, got_share.data(), n);
                vt::hdr::pair_quotients(o.a.data(), o.s, o.b.data(), got_pair.data(), n);
            }
            ASSERT_EQ(got_share, want_share) << "kernel " << k << " length " << n;  // one past the end untouched
            ASSERT_EQ(got_pair, want_pair) << "kernel " << k << " length " << n;
        }
    }
}

TEST(HdrQuotients, PlainLoopsTruncateTowardZero) {
    const int32_t a[] = {7, -7, 2147483, -1, 0, 9999};
    const int32_t b[] = {2, 2, -1000, 3, -5, 10000};
    int32_t q[6];
    vt::hdr::pair_quotients_scalar(a, 1000.0, b, q, 6);
    const int32_t want_pair[] = {3500, -3500, -2147483, -333, 0, 999};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q[i], want_pair[i]) << i;
    vt::hdr::share_quotients_scalar(b, 10000.0, -3.0, q, 6);
    const int32_t want_share[] = {-6666, -6666, 3333333, -10000, 16666, -33333333};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q[i], want_share[i]) << i;
}

}  // namespace
