// Every quotient kernel this processor runs against the plain loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "hdr/hdr_quotients.h"
#include "hdr/hdr_target_nits.h"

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

// The estimate's statistics and percentile kernels against the plain code on
// 10,000 random frames: sources over the whole range the kernels serve (and
// beyond it for the percentiles, whose kernel serves every rising table),
// histograms that fill every bin, a few bins, one bin, the darkest bin or
// none, limits above, at and below the percentiles. Every output is
// compared, and the frames must reach every path: levels left to the caller
// (outside the own bin or past the exact bound), unreached percentiles and
// percentiles in bin 0. Neither kernel may raise an invalid, divide-by-zero
// or overflow flag, in the lanes past the tables either: the plain code
// raises none, and a host may trap them.
TEST(HdrEstimateKernels, MatchThePlainCodeOnRandomFrames) {
    using vt::hdr::kBins;
    using vt::hdr::kPercentiles;
    const vt::hdr::BinStatistics statistics = vt::hdr::statistics_kernel();
    const vt::hdr::PercentileLevels percentiles = vt::hdr::percentile_kernel();
#if defined(VISTUNE_HAVE_QUOTIENT_KERNELS)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")) {
        EXPECT_NE(statistics, nullptr);
        EXPECT_NE(percentiles, nullptr);
    }
#endif
    if (statistics == nullptr || percentiles == nullptr) GTEST_SKIP() << "no estimate kernels on this processor";
    constexpr int kRaised = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    std::mt19937 rng(2512);
    int left = 0, unreached = 0, first_bin = 0, inexact = 0, small = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        // Sources: mostly real ones, then up to the kernel's bound (brightest
        // bin 2^18), then the wide tables up to 2^31.
        const int kind = frame % 10;
        const int32_t S = kind < 6   ? static_cast<int32_t>(64 + rng() % 10000)
                          : kind < 8 ? static_cast<int32_t>(64 + rng() % 266216)
                          : kind < 9 ? static_cast<int32_t>(64 + rng() % (1 << 23))
                                     : static_cast<int32_t>(rng() % 0x7FFFFFFFu);
        int32_t N[kBins];
        if (!vt::hdr::bin_nits(S, N)) continue;
        uint32_t count[kBins] = {};
        switch (rng() % 6) {
            case 0: for (uint32_t& c : count) c = rng() & 0x3FFFFF; break;         // every bin
            case 1: for (int b = 0; b < 4; ++b) count[rng() % kBins] = rng() & 0x3FFFFF; break;
            case 2: count[rng() % kBins] = 1 + (rng() & 0x3FFFFF); break;          // one bin
            case 3: count[0] = rng() & 0x3FFFFF; count[rng() % kBins] = rng() & 0xFFF; break;  // dark
            case 4: {
                // Totals dividing 10^6 or 10^7: shares and levels land on whole
                // numbers, where the order of product and quotient shows.
                const uint32_t totals[] = {100, 125, 160, 250, 625, 2000, 3125};
                for (uint32_t remaining = totals[rng() % 7], c; remaining != 0; remaining -= c) {
                    c = 1 + rng() % remaining;
                    count[rng() % kBins] += c;
                }
                break;
            }
            default: break;                                                       // none
        }
        uint32_t total = 0;
        for (uint32_t c : count) total += c;
        int32_t pdf[2][kBins], cdf[2][kBins], A[2][kBins], sdr[2][kBins];
        if (N[kBins - 1] <= vt::hdr::kNarrowBinMax) {
            ++small;
            vt::hdr::plain_bin_statistics_small(N, count, total, pdf[0], cdf[0], A[0], sdr[0]);
            std::feclearexcept(FE_ALL_EXCEPT);
            statistics(N, count, total, pdf[1], cdf[1], A[1], sdr[1]);
            ASSERT_EQ(std::fetestexcept(kRaised), 0) << "frame " << frame << " source " << S;
            for (int b = 0; b < kBins; ++b) {
                ASSERT_EQ(pdf[1][b], pdf[0][b]) << "frame " << frame << " bin " << b;
                ASSERT_EQ(cdf[1][b], cdf[0][b]) << "frame " << frame << " bin " << b;
                ASSERT_EQ(A[1][b], A[0][b]) << "frame " << frame << " bin " << b;
                ASSERT_EQ(sdr[1][b], sdr[0][b]) << "frame " << frame << " bin " << b;
            }
        } else {
            vt::hdr::bin_statistics_wide(N, count, total, pdf[0], cdf[0], A[0], sdr[0]);
        }
        if (frame % 50 == 49) {
            // Tables no frame makes: levels of any size, so that the product
            // of a level step and a brightness offset passes 2^52.
            for (int b = 0; b < kBins; ++b) {
                N[b] = static_cast<int32_t>(1 + rng() % 0x7FFFFFFEu);
                cdf[0][b] = static_cast<int32_t>(rng() % 10001);
                pdf[0][b] = static_cast<int32_t>(rng() % 10001);
                sdr[0][b] = static_cast<int32_t>(rng());
            }
            std::sort(N, N + kBins);
            std::sort(cdf[0], cdf[0] + kBins);
        }
        const int32_t caps[] = {INT32_MAX, S, static_cast<int32_t>(rng() % 3000) - 5, -7};
        const int32_t cap = caps[rng() % 4];
        int32_t H[2][kPercentiles], SP[2][kPercentiles], bin[kPercentiles + 1];
        for (int k = 0; k < kPercentiles; ++k) SP[0][k] = SP[1][k] = static_cast<int32_t>(rng());
        vt::hdr::walk_percentile_levels(N, pdf[0], cdf[0], sdr[0], cap, H[0], SP[0]);
        vt::hdr::rising_percentile_levels(N, pdf[0], cdf[0], sdr[0], cap, H[1], SP[1]);
        for (int k = 0; k < kPercentiles; ++k) {
            ASSERT_EQ(H[1][k], H[0][k]) << "frame " << frame << " source " << S << " k " << k;
            ASSERT_EQ(SP[1][k], SP[0][k]) << "frame " << frame << " source " << S << " k " << k;
        }
        // The kernel alone on the first n percentiles (every lane count):
        // the walk's brightness, its level wherever the kernel does not
        // leave one, nothing touched past n. And which paths the frame took.
        const int n = 1 + frame % kPercentiles;
        int32_t KH[kPercentiles + 1], KSP[kPercentiles + 1];
        for (int k = 0; k <= kPercentiles; ++k) KH[k] = KSP[k] = -99;
        std::feclearexcept(FE_ALL_EXCEPT);
        const uint64_t rest = percentiles(N, pdf[0], cdf[0], sdr[0], vt::hdr::kPercentileShares, n, cap, KH, KSP, bin);
        ASSERT_EQ(std::fetestexcept(kRaised), 0) << "frame " << frame;
        ASSERT_EQ(rest >> n, 0u) << "frame " << frame;
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(KH[k], H[0][k]) << "frame " << frame << " n " << n << " k " << k;
            if (!(rest >> k & 1) && bin[k] < kBins) {
                ASSERT_EQ(KSP[k], SP[0][k]) << "frame " << frame << " n " << n << " k " << k;
            }
            left += rest >> k & 1;
            unreached += bin[k] == kBins;
            first_bin += bin[k] == 0;
            if (bin[k] > 0 && bin[k] < kBins && KH[k] >= N[bin[k] - 1] && KH[k] < N[bin[k]]) {
                const double r = (static_cast<double>(sdr[0][bin[k]]) - sdr[0][bin[k] - 1]) * (KH[k] - N[bin[k] - 1]);
                inexact += std::fabs(r) >= 4503599627370496.0;
            }
        }
        for (int k = n; k <= kPercentiles; ++k) ASSERT_TRUE(KH[k] == -99 && KSP[k] == -99) << "frame " << frame;
    }
    EXPECT_GT(small, 5000);
    EXPECT_GT(left, 100);
    EXPECT_GT(unreached, 100);
    EXPECT_GT(first_bin, 100);
    EXPECT_GT(inexact, 0);
}
