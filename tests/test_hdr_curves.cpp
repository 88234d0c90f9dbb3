// HDR10 target brightness, tone curve, refinement, register write and the
// choice of the pool gain curve.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/vt_math.h"
#include "hdr/hdr_target_nits.h"
#include "test_support.h"
#include "vistune/hdr.h"

namespace {

constexpr uint32_t kEntryBit = 1u << 0;
constexpr uint32_t kDetailBit = 1u << 6;

int32_t i32(uint32_t v) { return static_cast<int32_t>(v); }
uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

// Reproducible random words: a 32-bit linear congruential generator whose
// state is returned shifted right by `shift`.
struct Lcg {
    uint32_t state;
    int shift;
    uint32_t operator()() {
        state = state * 1103515245u + 12345u;
        return state >> shift;
    }
};

// One CPQHDRFW brought up with its defaults and the default tuning entry,
// then a PQ stream of 4096 nits on a 400-nit panel with a valid histogram.
struct Hdr {
    std::unique_ptr<CPQHDRFW> obj{new CPQHDRFW()};
    std::unique_ptr<DHDRINPUT> in{new DHDRINPUT()};
    std::unique_ptr<DHDROUTPUT> out{new DHDROUTPUT()};
    HDRFWMemberVariable* mv = nullptr;
    HDRFWReg* reg = nullptr;

    explicit Hdr(uint32_t src = 4096, uint32_t panel = 400) {
        obj->onInitCommon();
        obj->initHDRRegEntry();
        int sel = 0;
        obj->Application_Selector(static_cast<APPLICATION_E>(0), &sel);
        mv = obj->pHDRFWMV;
        reg = obj->pHDRFWReg;
        mv->hw_src_nits = mv->hw_src_nits_1 = mv->hw_src_nits_2 = src;
        mv->panel_nits = panel;
        in->iHWReg.reg_hist_en = 1;
    }
    void count(int bin, uint32_t pixels) { in->RGBmaxHistogram_1[bin] = pixels << 10; }
    void tone() { obj->tone_mapping_fw(in.get(), mv, reg); }
    int32_t H(int k) const { return i32(mv->hist_70_100_percent_nits[k]); }
    int32_t SP(int k) const { return i32(mv->sdr_avg_70_100_percent_nits[k]); }
    // Makes this frame's percentiles the previous frame's.
    void previous_from_current() {
        for (int k = 0; k < 33; ++k) {
            mv->hist_70_100_percent_nits_1[k] = mv->hist_70_100_percent_nits[k];
            mv->sdr_avg_70_100_percent_nits_1[k] = mv->sdr_avg_70_100_percent_nits[k];
        }
    }
};

// ---------------------------------------------------------------------------
// Statistics

TEST(HdrToneStats, BinTableForA4096NitSource) {
    Hdr h;
    h.count(10, 1000);
    h.tone();
    const uint32_t* N = h.mv->Hist_nits;
    EXPECT_EQ(N[0], 16u);
    EXPECT_EQ(N[1], 32u);
    EXPECT_EQ(N[2], 65u);
    EXPECT_EQ(N[3], 97u);
    EXPECT_EQ(N[31], 1007u);
    EXPECT_EQ(N[32], 1063u);
    EXPECT_EQ(N[33], 1168u);
    EXPECT_EQ(N[54], 3867u);
    EXPECT_EQ(N[55], 3995u);
    EXPECT_EQ(N[56], 4059u);
    for (int i = 1; i < 57; ++i) EXPECT_GT(N[i], N[i - 1]) << i;
}

// Every pixel in bin 10 (N = 325, the bin below N = 292), worked by hand.
TEST(HdrToneStats, SingleBinStatisticsWorkedByHand) {
    Hdr h;
    h.count(10, 5000);
    h.in->RGBmaxHistogram_1[20] = 0x3FF;  // below one pixel: no count, but the highest non-empty word
    h.tone();
    const HDRFWMemberVariable* mv = h.mv;
    // Normalised in place.
    EXPECT_EQ(h.in->RGBmaxHistogram_1[10], 5000u);
    EXPECT_EQ(h.in->RGBmaxHistogram_1[20], 0u);
    EXPECT_EQ(mv->maxFCLL, mv->Hist_nits[20]);
    EXPECT_EQ(mv->Hist_pdf[10], 10000u);
    EXPECT_EQ(mv->Hist_pdf[9], 0u);
    EXPECT_EQ(mv->Hist_cdf[9], 0u);
    EXPECT_EQ(mv->Hist_cdf[10], 10000u);
    EXPECT_EQ(mv->Hist_cdf[56], 10000u);
    // Below the bin: everything clipped to N[i] (100 x N[i]); from the bin
    // on: the mean 325 x 100. Bin 10 sums bin 9 before bin 9's correction.
    EXPECT_EQ(mv->Hist_avg_nits[9], 29200u);
    EXPECT_EQ(mv->Hist_avg_nits[10], 32500u);
    EXPECT_EQ(mv->Hist_avg_nits[56], 32500u);
    EXPECT_EQ(mv->Hist_sdr_avg_nits[0], 400000u);
    EXPECT_EQ(mv->Hist_sdr_avg_nits[10], 400000u);
    EXPECT_EQ(mv->Hist_sdr_avg_nits[11], 364145u);  // 32500 x 4000 / 357
    // Percentiles inside bin 10: 292 + share x 33 / 10000.
    EXPECT_EQ(h.H(0), 315);
    EXPECT_EQ(h.H(20), 321);
    EXPECT_EQ(h.H(30), 324);
    EXPECT_EQ(h.H(32), 324);
    for (int k = 0; k < 33; ++k) EXPECT_EQ(h.SP(k), 400000) << k;
}

// The percentiles and their SDR levels against the plain scans over the
// frame's own statistics: every bin for every percentile, then the first
// bin from below that holds each brightness. Random frames, sources from
// 1 nit (bin brightness not rising) to 10000 nits; in some the stream's
// peak lies above the frame's, so the percentiles are limited to it, and
// in some a few tiny bins sit above the bulk (a share reached by a bin
// whose own share rounds to 0).
TEST(HdrToneStats, PercentilesMatchPlainScans) {
    Lcg next{12345, 8};
    for (int frame = 0; frame < 800; ++frame) {
        const uint32_t src = frame % 4 == 0 ? 1 + next() % 80 : 64 + next() % 9937;
        Hdr h(src, 100 + next() % 1500);
        if (frame % 3 == 1) h.mv->hw_src_nits = src + 1 + next() % 5000;
        const int used = 1 + static_cast<int>(next() % 57);
        for (int b = 0; b < used; ++b) h.count(static_cast<int>(next() % 57), next() % 300000);
        if (frame % 5 == 2) {
            h.count(static_cast<int>(next() % 20), 2000000 + next() % 2000000);
            for (int b = 0; b < 4; ++b) h.count(40 + static_cast<int>(next() % 17), 1 + next() % 300);
        }
        uint32_t before[33];
        for (int k = 0; k < 33; ++k) before[k] = h.mv->sdr_avg_70_100_percent_nits[k] = next() % 500000;
        h.tone();
        const HDRFWMemberVariable* mv = h.mv;
        auto N = [mv](int i) { return static_cast<int64_t>(i32(mv->Hist_nits[i])); };
        int32_t H[33];
        for (int k = 0; k < 33; ++k) H[k] = -1;
        for (int i = 0; i < 57; ++i) {
            const int q = i == 0 ? 0 : i - 1;
            const int64_t d = mv->Hist_pdf[i] == 0 ? 1 : i32(mv->Hist_pdf[i]);
            for (int k = 0; k < 33; ++k) {
                const int32_t share = k < 30 ? 7000 + 100 * k : (k == 30 ? 9950 : (k == 31 ? 9995 : 9999));
                if (H[k] == -1 && share <= i32(mv->Hist_cdf[i]))
                    H[k] = static_cast<int32_t>(N(q) + (share - static_cast<int64_t>(i32(mv->Hist_cdf[q]))) *
                                                           (N(i) - N(q)) / d);
            }
        }
        for (int k = 0; k < 33; ++k) {
            if (static_cast<int32_t>(src) < i32(mv->hw_src_nits) && H[k] > static_cast<int32_t>(src))
                H[k] = static_cast<int32_t>(src);
            ASSERT_EQ(h.H(k), H[k]) << "frame " << frame << " percentile " << k;
            int64_t sp = before[k];
            for (int j = 0; j < 56; ++j) {
                if (N(j) > H[k]) break;
                if (H[k] < N(j + 1)) {
                    const int64_t s0 = i32(mv->Hist_sdr_avg_nits[j]), s1 = i32(mv->Hist_sdr_avg_nits[j + 1]);
                    const int64_t dn = N(j + 1) - N(j);
                    sp = s0 + (dn == 0 ? 0 : (s1 - s0) * (H[k] - N(j)) / dn);
                    break;
                }
            }
            ASSERT_EQ(h.SP(k), static_cast<int32_t>(sp)) << "frame " << frame << " percentile " << k;
        }
    }
}

// The search for the frame's own target against the plain loop over knots
// 3..56: the point of each segment at the brightness xh when it lies
// inside, else at the level xs when that lies inside, else the knot; the
// least cost |level - xs| + 200 |nits - xh| below 10^9, the first of equal
// ones, none at the limit. Bin tables of rising and falling sources, falling SDR levels with
// flat stretches or random ones, targets on a knot, inside a segment or
// anywhere.
TEST(HdrToneStats, NearestPointMatchesPlainSearch) {
    using vt::hdr::kBins;
    Lcg next{4242, 4};
    int found = 0;
    for (int frame = 0; frame < 4000; ++frame) {
        const int32_t S = frame % 5 == 0 ? static_cast<int32_t>(next() % 400) - 200
                                         : static_cast<int32_t>(64 + next() % 20000);
        int32_t N[kBins], sdr[kBins];
        vt::hdr::bin_nits(S, N);
        int32_t level = static_cast<int32_t>(400000 + next() % 400000);
        for (int i = 0; i < kBins; ++i) {
            if (frame % 7 == 3) {
                sdr[i] = static_cast<int32_t>(next() % 1000000) - 100000;
            } else {
                sdr[i] = level;
                level -= next() % 3 == 0 ? 0 : static_cast<int32_t>(next() % 20000);
            }
        }
        const int k = 3 + static_cast<int>(next() % (kBins - 3));
        // A point from lo up to one past hi (lo alone when hi < lo).
        auto from = [&next](int32_t lo, int32_t hi) {
            return hi < lo ? lo : lo + static_cast<int32_t>(next() % (static_cast<uint32_t>(hi - lo) + 2));
        };
        int32_t xh, xs;
        switch (frame % 3) {
            case 0:  // on knot k, the level inside its segment
                xh = N[k];
                xs = from(sdr[k], sdr[k - 1]);
                break;
            case 1:  // the brightness inside segment k
                xh = from(N[k - 1], N[k]);
                xs = static_cast<int32_t>(next() % 900000);
                break;
            default:
                xh = static_cast<int32_t>(next() % 30000) - 1000;
                xs = static_cast<int32_t>(next() % 900000) - 50000;
                break;
        }
        if (frame % 10 == 9 && S > 0) {  // every point near the cost limit
            xh = N[kBins - 1] + 4999990 + static_cast<int32_t>(next() % 20);
            xs = sdr[kBins - 1];
        }
        int64_t best = 1000000000, want_nits = 0, want_level = 0;
        bool want = false;
        for (int i = 3; i < kBins; ++i) {
            const int64_t n0 = N[i - 1], n1 = N[i], s0 = sdr[i - 1], s1 = sdr[i];
            int64_t cost, nits, lv;
            if (n0 < xh && xh < n1) {
                lv = s1 - (s1 - s0) * (n1 - xh) / (n1 - n0);
                nits = xh;
                cost = std::llabs(lv - xs);
            } else if (s1 < xs && xs < s0) {
                nits = n1 - (n1 - n0) * (s1 - xs) / (s1 - s0);
                lv = xs;
                cost = 200 * std::llabs(nits - xh);
            } else {
                nits = n1;
                lv = s1;
                cost = std::llabs(s1 - xs) + 200 * std::llabs(n1 - xh);
            }
            if (cost < best) {
                best = cost;
                want_nits = nits;
                want_level = lv;
                want = true;
            }
        }
        int64_t nits = -1, lv = -1;
        const bool got = vt::hdr::nearest_point(N, sdr, xh, xs, &nits, &lv);
        ASSERT_EQ(got, want) << "frame " << frame;
        if (!want) continue;
        ++found;
        ASSERT_EQ(nits, want_nits) << "frame " << frame;
        ASSERT_EQ(lv, want_level) << "frame " << frame;
    }
    EXPECT_GT(found, 3000);
}

// The per-bin statistics against plain 64-bit divisions, on random frames
// over the whole 22-bit count range and sources from 1 to 10000 nits
// (negative carried sources too): every share, average and SDR level.
TEST(HdrToneStats, BinStatisticsMatchPlainDivisions) {
    Lcg next{777, 4};
    for (int frame = 0; frame < 10000; ++frame) {
        const int32_t src = frame % 50 == 0 ? -static_cast<int32_t>(next() % 5000)
                                            : static_cast<int32_t>(1 + next() % 10000);
        Hdr h(static_cast<uint32_t>(src), 100 + next() % 1500);
        const int used = frame % 3 == 0 ? 57 : 1 + static_cast<int>(next() % 57);
        for (int b = 0; b < used; ++b)
            h.count(frame % 3 == 0 ? b : static_cast<int>(next() % 57), next() & 0x3FFFFF);
        uint64_t counts[57], total = 0;
        for (int i = 0; i < 57; ++i) total += counts[i] = h.in->RGBmaxHistogram_1[i] >> 10;
        h.tone();
        const HDRFWMemberVariable* mv = h.mv;
        int64_t running = 0, avg_prev = 0, cdf_prev = 0, n_prev = 0;
        for (int i = 0; i < 57; ++i) {
            running += static_cast<int64_t>(counts[i]);
            const int64_t n = i32(mv->Hist_nits[i]);
            const int64_t pdf = total == 0 ? 0 : static_cast<int64_t>(counts[i] * 10000 / total);
            const int64_t cdf = total == 0 ? 0 : running * 10000 / static_cast<int64_t>(total);
            // The average accumulates from the previous bin before its correction.
            const int64_t avg = static_cast<int32_t>(n * pdf / 100 + avg_prev);
            const int64_t sdr = static_cast<int32_t>((n == 0 ? 0 : avg * 4000 / n) + (10000 - cdf) * 40);
            ASSERT_EQ(i32(mv->Hist_pdf[i]), pdf) << "frame " << frame << " bin " << i;
            ASSERT_EQ(i32(mv->Hist_cdf[i]), static_cast<int32_t>(i == 0 ? pdf : cdf)) << "frame " << frame << " bin " << i;
            ASSERT_EQ(i32(mv->Hist_sdr_avg_nits[i]), sdr) << "frame " << frame << " bin " << i;
            if (i > 0) {
                ASSERT_EQ(i32(mv->Hist_avg_nits[i - 1]), static_cast<int32_t>(avg_prev + (10000 - cdf_prev) * n_prev / 100))
                    << "frame " << frame << " bin " << i - 1;
            }
            avg_prev = avg;
            cdf_prev = i == 0 ? pdf : cdf;
            n_prev = n;
        }
    }
}

// The reciprocal division is exact for every 64-bit numerator when the
// multiplier's deficit 2^64 - m * d is at most d (the undershoot is then at
// most n / 2^64): checked for every total a 57-bin histogram of 22-bit
// counts can have, with the quotients at the range's ends.
TEST(HdrToneStats, SharedDivisorExactForEveryTotal) {
    constexpr uint64_t kMaxTotal = 57ull * 0x3FFFFF;
    constexpr uint64_t kMaxNumerator = kMaxTotal * 10000;
    for (uint64_t d = 1; d <= kMaxTotal; ++d) {
        const vt::SharedDivisor by(d);
        const unsigned __int128 deficit = (static_cast<unsigned __int128>(1) << 64) -
                                          static_cast<unsigned __int128>(by.multiplier()) * d;
        if (deficit > d) FAIL() << "divisor " << d;
    }
    const uint64_t divisors[] = {1, 2, 3, 7, 10000, 65536, 8294400, 0x3FFFFF, kMaxTotal - 1, kMaxTotal};
    for (uint64_t d : divisors) {
        const vt::SharedDivisor by(d);
        for (uint64_t n : {uint64_t{0}, d - 1, d, kMaxNumerator / d * d - 1, kMaxNumerator / d * d, kMaxNumerator,
                           UINT64_MAX / d * d - 1, UINT64_MAX / d * d, UINT64_MAX})
            EXPECT_EQ(by.div(n), n / d) << n << " / " << d;
    }
    EXPECT_EQ(vt::SharedDivisor(0).div(12345), 0u);
}

// The bin brightness has a 32-bit form for small sources and the bin
// statistics a vectorised form for small rising tables: the brightness
// against the plain 64-bit formulas, the statistics as chosen against the
// wide form, across the boundaries between the forms (sources 63/64,
// kSmallSourceMax, brightness 2^24) and beyond.
TEST(HdrToneStats, ShortFormsMatchTheWideForms) {
    using vt::hdr::kBins;
    auto narrow = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    std::vector<int32_t> sources = {-100000, -64, 0, 1, 63, 64, 65, 127, 128, 1000, 4000, 10000,
                                    vt::hdr::kSmallSourceMax - 1, vt::hdr::kSmallSourceMax,
                                    vt::hdr::kSmallSourceMax + 1, (1 << 24) - 29, (1 << 24) - 28,
                                    (1 << 24) + 1000, 1 << 30, 0x7FFFFFFF};
    Lcg next{2521, 4};
    for (int i = 0; i < 300; ++i) sources.push_back(static_cast<int32_t>(next() % (1 << 25)));
    // Brightest bin just at and just past the 32-bit product bound.
    for (int32_t S : {266278, 266279, 266280}) sources.push_back(S);
    int small_forms = 0;
    for (int32_t S : sources) {
        int64_t ref[kBins];
        for (int k = 1; k <= 32; ++k) ref[k] = narrow((static_cast<int64_t>(S) + 64) * k / 128);
        for (int j = 1; j <= 24; ++j) ref[32 + j] = narrow((3LL * S + 48) * j / 96 + (32LL * S + 2048) / 128);
        ref[0] = narrow((static_cast<int64_t>(S) + 64) / 256);
        if (ref[0] < 1) ref[0] = 1;
        ref[32] = narrow((ref[31] + 2 * ref[32] + ref[33]) / 4);
        ref[56] = narrow((ref[55] + ref[56]) / 2);
        int32_t N[kBins];
        const bool rising = vt::hdr::bin_nits(S, N);
        bool ref_rising = true;
        for (int k = 0; k < kBins; ++k) {
            ASSERT_EQ(N[k], ref[k]) << "source " << S << " bin " << k;
            if (k > 0 && ref[k] < ref[k - 1]) ref_rising = false;
        }
        ASSERT_EQ(rising, ref_rising) << "source " << S;
        for (int frame = 0; frame < 20; ++frame) {
            uint32_t count[kBins] = {};
            uint32_t total = 0;
            // Empty, every bin, random bins, all in one of the top bins.
            const int used = frame == 0 ? 0 : (frame % 2 ? kBins : 1 + static_cast<int>(next() % kBins));
            for (int b = 0; b < used; ++b) count[frame % 2 ? b : next() % kBins] = next() & 0x3FFFFF;
            if (frame % 4 == 2) {
                std::memset(count, 0, sizeof count);
                count[kBins - 1 - frame / 4 % 3] = 1 + (next() & 0x3FFFFF);
            }
            for (uint32_t c : count) total += c;
            int32_t pdf[2][kBins], cdf[2][kBins], A[2][kBins], sdr[2][kBins];
            const bool falling = vt::hdr::bin_statistics(N, rising, count, total, pdf[0], cdf[0], A[0], sdr[0]);
            vt::hdr::bin_statistics_wide(N, count, total, pdf[1], cdf[1], A[1], sdr[1]);
            if (falling) {
                // Levels that do not rise; the binary search finds the scan's
                // segment for every level, its neighbours and beyond both ends.
                for (int k = 1; k < kBins; ++k) ASSERT_LE(sdr[0][k], sdr[0][k - 1]) << "source " << S << " bin " << k;
                for (int k = 0; k < kBins; ++k)
                    for (int32_t x : {sdr[0][k] - 1, sdr[0][k], sdr[0][k] + 1, INT32_MIN, INT32_MAX})
                        ASSERT_EQ(vt::hdr::detail::sdr_to_nits(N, sdr[0], S, x, true),
                                  vt::hdr::detail::sdr_to_nits(N, sdr[0], S, x, false))
                            << "source " << S << " frame " << frame << " level " << x;
            }
            for (int k = 0; k < kBins; ++k) {
                ASSERT_EQ(pdf[0][k], pdf[1][k]) << "source " << S << " frame " << frame << " bin " << k;
                ASSERT_EQ(cdf[0][k], cdf[1][k]) << "source " << S << " frame " << frame << " bin " << k;
                ASSERT_EQ(A[0][k], A[1][k]) << "source " << S << " frame " << frame << " bin " << k;
                ASSERT_EQ(sdr[0][k], sdr[1][k]) << "source " << S << " frame " << frame << " bin " << k;
            }
            if (!rising) continue;
            // The one-walk percentiles and levels against the general scans,
            // with no limit, the source as the limit and a limit below zero.
            const int32_t caps[3] = {INT32_MAX, S, frame % 3 == 0 ? -5 : static_cast<int32_t>(next() % 3000)};
            for (int32_t cap : caps) {
                int32_t H[2][vt::hdr::kPercentiles], SP[2][vt::hdr::kPercentiles];
                for (int k = 0; k < vt::hdr::kPercentiles; ++k) SP[0][k] = SP[1][k] = 7 * k - 40;
                vt::hdr::rising_percentile_levels(N, pdf[1], cdf[1], sdr[1], cap, H[0], SP[0]);
                vt::hdr::upper_percentiles(N, pdf[1], cdf[1], H[1]);
                for (int32_t& h : H[1]) h = h > cap ? cap : h;
                vt::hdr::percentile_sdr_levels(N, sdr[1], H[1], SP[1]);
                for (int k = 0; k < vt::hdr::kPercentiles; ++k) {
                    ASSERT_EQ(H[0][k], H[1][k]) << "source " << S << " frame " << frame << " cap " << cap << " k " << k;
                    ASSERT_EQ(SP[0][k], SP[1][k]) << "source " << S << " frame " << frame << " cap " << cap << " k " << k;
                }
            }
        }
        small_forms += rising && N[kBins - 1] <= (1 << 24);
    }
    EXPECT_GT(small_forms, 50);
}

// The outward search of a rising table finds the full scan's point: random
// rising tables with flat runs, SDR levels that fall, rise or repeat, and
// targets on knots, inside segments, beyond both ends and at equal costs.
TEST(HdrToneStats, OutwardSearchFindsTheFullScansPoint) {
    using vt::hdr::kBins;
    Lcg next{977, 4};
    int found = 0;
    for (int t = 0; t < 4000; ++t) {
        int32_t N[kBins], sdr[kBins];
        N[0] = 1 + static_cast<int32_t>(next() % 4);
        const uint32_t step = 1 + next() % (t % 3 == 0 ? 4 : 400);
        for (int i = 1; i < kBins; ++i) N[i] = N[i - 1] + static_cast<int32_t>(next() % 4 == 0 ? 0 : next() % step);
        sdr[0] = 400000;
        for (int i = 1; i < kBins; ++i) {
            const int32_t d = static_cast<int32_t>(next() % 9000);
            sdr[i] = t % 4 == 0 ? sdr[i - 1] + d - 3000 : (next() % 5 == 0 ? sdr[i - 1] : sdr[i - 1] - d);
        }
        for (int q = 0; q < 8; ++q) {
            const int i = 1 + static_cast<int>(next() % (kBins - 1));
            int32_t xh = q % 3 == 0 ? N[i] : N[i - 1] + static_cast<int32_t>(next() % (N[i] - N[i - 1] + 1));
            int32_t xs = q % 2 ? sdr[i] : sdr[i] + static_cast<int32_t>(next() % 20000) - 10000;
            if (q == 7) xh = N[kBins - 1] + 1 + static_cast<int32_t>(next() % 5000);
            if (q == 6) xh = -static_cast<int32_t>(next() % 100);
            int64_t n[2] = {-1, -1}, l[2] = {-1, -1};
            const bool a = vt::hdr::rising_nearest_point(N, sdr, xh, xs, &n[0], &l[0]);
            const bool b = vt::hdr::nearest_point(N, sdr, xh, xs, &n[1], &l[1]);
            ASSERT_EQ(a, b) << "table " << t << " query " << q;
            ASSERT_EQ(n[0], n[1]) << "table " << t << " query " << q;
            ASSERT_EQ(l[0], l[1]) << "table " << t << " query " << q;
            found += a;
        }
    }
    EXPECT_GT(found, 10000);
}

// The rest of that frame: panel bin 13 (422 nits), the bright class and the
// search; the previous frame is empty, so the different-scene rule limits
// the rise to 60 nits.
TEST(HdrToneStats, SingleBinFrameTargetWorkedByHand) {
    Hdr h;
    h.count(10, 5000);
    h.tone();
    EXPECT_EQ(h.mv->panel_sdr_nits, 308056u);  // 32500 x 4000 / 422
    EXPECT_EQ(h.mv->scene_change_flag, 1u);
    EXPECT_EQ(h.mv->fw_tgt_nits, 598u);
    EXPECT_EQ(h.mv->tgt_nits, 60u);
    EXPECT_EQ(h.reg->target_nits, 60u);
    EXPECT_EQ(h.mv->reg_p[1], 55u);         // 3807 x 60 / 4096
    EXPECT_EQ(h.mv->reg_slope[0], 106666u);  // 25000 x 4096 / (16 x 60)
}

TEST(HdrToneStats, CountsAboveFourHundredThousandKeepTheirShares) {
    Hdr h;
    h.count(5, 3000000);  // x 10000 passes 32 bits
    h.count(40, 1000000);
    h.tone();
    EXPECT_EQ(h.mv->Hist_pdf[5], 7500u);
    EXPECT_EQ(h.mv->Hist_pdf[40], 2500u);
    EXPECT_EQ(h.mv->Hist_cdf[39], 7500u);
    EXPECT_EQ(h.mv->Hist_cdf[40], 10000u);
}

// The panel's bin: 128 x P / S up to N[32], then the wide bins; a panel
// brighter than the top bin (or a small source peak) stays on bin 56.
TEST(HdrToneStats, PanelBinAndItsUpperLimit) {
    struct Case {
        uint32_t src, panel;
        int bin;
    };
    const Case cases[] = {
        {4096, 400, 13},   // (3584 + 51200) / 4096
        {4096, 1063, 34},  // P = N[32]: still the first formula
        {4096, 4000, 54},  // 96 x 2937 / 12288 + 32
        {4096, 5000, 56},  // 62 without the limit
        {1000, 1100, 56},  // 58 without the limit
    };
    for (const Case& c : cases) {
        Hdr h(c.src, c.panel);
        for (int i = 0; i < 57; ++i) h.count(i, 100 + 10 * i);
        h.tone();
        const uint32_t* sdr = h.mv->Hist_sdr_avg_nits;
        ASSERT_NE(sdr[c.bin], sdr[c.bin == 56 ? 55 : c.bin + 1]);
        EXPECT_EQ(h.mv->panel_sdr_nits, sdr[c.bin]) << c.src << "/" << c.panel;
    }
}

TEST(HdrToneStats, EmptyHistogramGivesNoPercentiles) {
    Hdr h;
    for (int k = 0; k < 33; ++k) h.mv->sdr_avg_70_100_percent_nits[k] = 1234;
    h.reg->low_flicker_mode_en = 0;
    h.mv->tgt_nits_1 = 777;
    h.tone();
    for (int k = 0; k < 33; ++k) {
        EXPECT_EQ(h.H(k), -1) << k;
        EXPECT_EQ(h.SP(k), 1234) << k;
    }
    EXPECT_EQ(h.mv->maxFCLL, h.mv->Hist_nits[0]);
    EXPECT_EQ(h.mv->Hist_pdf[3], 0u);
    EXPECT_EQ(h.mv->tgt_nits, 777u);
}

TEST(HdrToneStats, InvalidHistogramOnlyLimitsTheCurve) {
    Hdr h;
    h.in->iHWReg.reg_hist_en = 0;
    h.count(10, 5000);
    h.mv->tgt_nits = 321;
    h.mv->Hist_nits[5] = 99;
    h.mv->reg_p[3] = 70000;
    h.mv->reg_p[4] = u32(-5);
    h.mv->reg_slope[2] = 0x90000;
    h.tone();
    EXPECT_EQ(h.in->RGBmaxHistogram_1[10], 5000u << 10);
    EXPECT_EQ(h.mv->tgt_nits, 321u);
    EXPECT_EQ(h.mv->Hist_nits[5], 99u);
    EXPECT_EQ(h.mv->reg_p[3], 65535u);
    EXPECT_EQ(i32(h.mv->reg_p[4]), -5);  // left for the register write
    EXPECT_EQ(h.mv->reg_slope[2], 0x7FFFFu);
}

// ---------------------------------------------------------------------------
// Characteristic percentile

// The Xpercent line printed before any step-down: "\nXpercent_hist_nits = ".
int logged_xpercent_nits(const vt_test::LogCapture& cap) {
    for (const auto& l : cap.lines()) {
        const size_t at = l.text.find("\nXpercent_hist_nits = ");
        if (at != std::string::npos) return std::atoi(l.text.c_str() + at + 22);
    }
    return -1000;
}

TEST(HdrTonePercentile, ChosenByPanelBrightness) {
    struct Case {
        uint32_t panel;
        int table9;  // entry 9 of the table
        int expect_x;
    };
    // Table 0, 3, 6, ..., 27 (entry 9 replaced per case).
    const Case cases[] = {
        {1100, 27, 27}, {5000, 27, 27}, {550, 27, 13}, {500, 27, 12}, {150, 27, 1},
        {1049, 27, 27}, {1060, 25, 25}, {0, 27, 0},    {1100, 40, 32},
        // 1060 nits averages entries 9 and 9; 960 averages entries 8 (24)
        // and 9: an entry above 32 counts as 32 before the average.
        {1060, 100, 32}, {960, 100, 28}, {960, -1, 28},
    };
    for (const Case& c : cases) {
        Hdr h(4096, c.panel);
        for (int i = 0; i < 10; ++i) h.reg->tgt_hist_idx_array[i] = 3 * i;
        h.reg->tgt_hist_idx_array[9] = c.table9;
        h.reg->xpercent_histogram_tuning_en = 0;
        h.reg->DebugFlags = kDetailBit;
        for (int i = 0; i < 57; ++i) h.count(i, 100);
        vt_test::LogCapture cap;
        h.tone();
        EXPECT_EQ(logged_xpercent_nits(cap), h.H(c.expect_x)) << "panel " << c.panel;
        EXPECT_NE(h.H(c.expect_x), h.H(c.expect_x == 0 ? 1 : c.expect_x - 1)) << "percentiles must differ";
    }
}

// S = 1000: 80 % of the pixels at bin 10, 20 % in the top bin (996..1012),
// so the upper percentiles reach the source peak.
TEST(HdrTonePercentile, StepsDownNearTheSourcePeak) {
    struct Case {
        uint32_t chosen;
        uint32_t enable;
        bool steps;
    };
    const Case cases[] = {{25, 1, true}, {25, 0, false}, {32, 1, false}};
    for (const Case& c : cases) {
        Hdr h(1000, 1100);
        h.reg->tgt_hist_idx_array[9] = c.chosen;
        h.reg->xpercent_histogram_tuning_en = c.enable;
        h.reg->approach_saturate_region = 3;
        h.reg->max_hist_70_100_percent_nits = 1005;
        h.reg->DebugFlags = kDetailBit;
        h.count(10, 8000);
        h.count(56, 2000);
        vt_test::LogCapture cap;
        h.tone();
        EXPECT_EQ(h.H(20), 1004);
        EXPECT_EQ(h.H(26), 1008);
        EXPECT_EQ(cap.count("PQ_HDR", "new xpercent = 92"), c.steps ? 1 : 0) << c.chosen << "/" << c.enable;
        EXPECT_EQ(cap.count("PQ_HDR", "new xpercent"), c.steps ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Scene change and the temporal filter

// A frame whose own target is known; each case then sets the history.
struct FilterRig {
    Hdr h;
    HDRFWMemberVariable start;
    DHDRINPUT start_in;
    int32_t fw = 0, PS = 0, H[33] = {}, SP[33] = {};

    FilterRig() {
        h.count(40, 6000);
        h.count(20, 3000);
        h.count(5, 1000);
        start = *h.mv;
        start_in = *h.in;
        h.tone();
        fw = i32(h.mv->fw_tgt_nits);
        PS = i32(h.mv->panel_sdr_nits);
        for (int k = 0; k < 33; ++k) {
            H[k] = h.H(k);
            SP[k] = h.SP(k);
        }
    }
    // Restores the frame with a calm history: same percentiles, same panel
    // level, same own target, previous target t1.
    void calm(int32_t t1) {
        *h.mv = start;
        *h.in = start_in;
        for (int k = 0; k < 33; ++k) {
            h.mv->hist_70_100_percent_nits_1[k] = u32(H[k]);
            h.mv->sdr_avg_70_100_percent_nits_1[k] = u32(SP[k]);
        }
        h.mv->panel_sdr_nits_1 = u32(PS);
        h.mv->fw_tgt_nits_1 = u32(fw);
        h.mv->tgt_nits_1 = u32(t1);
    }
    void scene_cut() { h.mv->hist_70_100_percent_nits_1[0] = u32(3 * H[0] + 100); }
    void panel_jump() { h.mv->panel_sdr_nits_1 = 0; }
    void fade() {
        h.mv->fw_tgt_nits_1 = u32(2 * fw);
        h.mv->hist_70_100_percent_nits_1[25] = u32(2 * H[25]);
    }
};

TEST(HdrToneFilter, SceneChangeTests) {
    FilterRig r;
    ASSERT_GT(r.H[0], 100);
    struct Case {
        const char* what;
        void (*apply)(FilterRig&);
        uint32_t expect;
    };
    const Case cases[] = {
        {"calm", [](FilterRig&) {}, 0},
        {"R1 ratio 2", [](FilterRig& x) { x.h.mv->hist_70_100_percent_nits_1[0] = u32(2 * x.H[0]); }, 1},
        {"R1 +51 but ratio below 1.5", [](FilterRig& x) { x.h.mv->hist_70_100_percent_nits_1[0] = u32(x.H[0] + 51); }, 0},
        {"R2 ratio 1.9", [](FilterRig& x) { x.h.mv->hist_70_100_percent_nits_1[20] = u32(x.H[20] * 19 / 10); }, 1},
        {"R2 ratio 1.7", [](FilterRig& x) { x.h.mv->hist_70_100_percent_nits_1[20] = u32(x.H[20] * 17 / 10); }, 0},
        {"R3", [](FilterRig& x) {
             x.h.mv->hist_70_100_percent_nits_1[31] = u32(2 * x.H[31]);
             x.h.mv->sdr_avg_70_100_percent_nits_1[20] = u32(2 * x.SP[20]);
         }, 1},
        {"R3 half", [](FilterRig& x) { x.h.mv->hist_70_100_percent_nits_1[31] = u32(2 * x.H[31]); }, 0},
        {"R4", [](FilterRig& x) {
             x.h.mv->sdr_avg_70_100_percent_nits_1[20] = u32(2 * x.SP[20]);
             x.h.mv->sdr_avg_70_100_percent_nits_1[30] = u32(2 * x.SP[30]);
         }, 1},
        {"R1 with a source change", [](FilterRig& x) {
             x.h.mv->hist_70_100_percent_nits_1[0] = u32(2 * x.H[0]);
             x.h.mv->hw_src_nits_2 = 1000;
         }, 0},
    };
    for (const Case& c : cases) {
        r.calm(r.fw);
        c.apply(r);
        r.h.tone();
        EXPECT_EQ(r.h.mv->scene_change_flag, c.expect) << c.what;
        EXPECT_EQ(i32(r.h.mv->fw_tgt_nits), r.fw) << c.what;
    }
}

TEST(HdrToneFilter, LowFlickerRulesAndBounds) {
    FilterRig r;
    const int32_t fw = r.fw;
    ASSERT_GT(fw, 1100) << "the rig needs a bright own target";
    struct Case {
        const char* what;
        uint32_t low_flicker;
        int32_t t1_offset;  // t1 = fw + offset
        void (*apply)(FilterRig&);
        int32_t expect_offset;  // tgt = fw + offset
    };
    auto none = [](FilterRig&) {};
    auto cut = [](FilterRig& x) { x.scene_cut(); };
    auto jump = [](FilterRig& x) { x.panel_jump(); };
    auto fade = [](FilterRig& x) { x.fade(); };
    const Case cases[] = {
        // Low flicker on (defaults: scene 1000; different scene +60/-160 over
        // 216; fade +15/-15; chase 3 + min(d / 150, 5) beyond 35).
        {"scene change up", 1, -1001, cut, 0},
        {"scene change up within 1000 chases", 1, -1000, cut, -1000 + 8},
        {"scene change down chases", 1, +2000, cut, 2000 - 8},
        {"different scene up", 1, -1000, jump, -1000 + 60},
        {"different scene down", 1, +1000, jump, 1000 - 160},
        {"different scene within 216 chases", 1, -216, jump, -216 + 4},
        {"fade up", 1, -1000, fade, -1000 + 15},
        {"fade down", 1, +1000, fade, 1000 - 15},
        {"chase at the gap", 1, -35, none, -35 + 3},
        {"chase at the gap, down", 1, +35, none, 35 - 3},
        {"chase 300", 1, -300, none, -300 + 5},
        {"chase 2000 down", 1, +2000, none, 2000 - 8},
        {"chase closes in", 1, -2, none, 0},
        // Low flicker off.
        {"off: scene change", 0, -5, cut, 0},
        {"off: panel change blends 12/16", 0, -1000, jump, -250},
        {"off: fade blends 8/16 unbounded", 0, -1000, fade, -500},
        {"off: chase by 3", 0, -1000, none, -1000 + 3},
    };
    for (const Case& c : cases) {
        r.calm(fw + c.t1_offset);
        r.h.reg->low_flicker_mode_en = c.low_flicker;
        c.apply(r);
        r.h.tone();
        ASSERT_EQ(i32(r.h.mv->fw_tgt_nits), fw) << c.what;
        EXPECT_EQ(i32(r.h.mv->tgt_nits), fw + c.expect_offset) << c.what;
        EXPECT_EQ(r.h.reg->target_nits, r.h.mv->tgt_nits) << c.what;
    }
}

TEST(HdrToneFilter, SourceChangeSkipsTheBlendingRules) {
    FilterRig r;
    for (auto apply : {+[](FilterRig& x) { x.panel_jump(); }, +[](FilterRig& x) { x.fade(); }}) {
        r.calm(r.fw - 1000);
        apply(r);
        r.h.mv->hw_src_nits_2 = 1000;
        r.h.tone();
        EXPECT_EQ(i32(r.h.mv->tgt_nits), r.fw - 1000 + 8);  // chase
    }
}

TEST(HdrToneFilter, UpperLimitReachesTargetNitsAndTheCurve) {
    FilterRig r;
    r.calm(r.fw);
    r.h.reg->tgt_nits_upper_limit = 400;
    r.h.tone();
    EXPECT_EQ(r.h.mv->tgt_nits, 400u);
    EXPECT_EQ(r.h.reg->target_nits, 400u);
    EXPECT_EQ(r.h.mv->reg_p[1], 371u);      // 3807 x 400 / 4096
    EXPECT_EQ(r.h.mv->reg_p[9], 51199u);    // 524284 x 400 / 4096
    EXPECT_EQ(r.h.mv->reg_slope[0], 16000u);  // 25000 x 4096 / 6400
    EXPECT_EQ(r.h.mv->reg_slope[15], 6409u);  // 10015 x 4096 / 6400
}

TEST(HdrToneFilter, TemplateKneesAboveFullScaleAreLimited) {
    FilterRig r;
    r.calm(4000);
    r.h.tone();
    ASSERT_GT(r.h.mv->tgt_nits, 3000u);
    for (int k = 9; k <= 16; ++k) EXPECT_EQ(r.h.mv->reg_p[k], 65535u) << k;
}

// ---------------------------------------------------------------------------
// Multi-frame run: moves the histories between frames as the frame driver
// does and checks the curve and target invariants.

void next_frame(HDRFWMemberVariable* mv) {
    std::swap(mv->hist_70_100_percent_nits, mv->hist_70_100_percent_nits_1);
    std::swap(mv->sdr_avg_70_100_percent_nits, mv->sdr_avg_70_100_percent_nits_1);
    mv->fw_tgt_nits_1 = mv->fw_tgt_nits;
    mv->tgt_nits_2 = mv->tgt_nits_1;
    mv->tgt_nits_1 = mv->tgt_nits;
    mv->panel_sdr_nits_1 = mv->panel_sdr_nits;
    mv->hw_src_nits_2 = mv->hw_src_nits_1;
    mv->hw_src_nits_1 = mv->hw_src_nits;
}

TEST(HdrToneRun, CurveInvariantsOverChangingScenes) {
    Hdr h;
    h.reg->tone_mapping_fw_refine_test_en = 1;
    Lcg rnd{12345, 8};
    for (int frame = 0; frame < 120; ++frame) {
        // A new scene every 20 frames, a slow fade within.
        const int centre = 5 + (frame / 20) * 9 % 50;
        for (int i = 0; i < 57; ++i) {
            const int d = i > centre ? i - centre : centre - i;
            const uint32_t pixels =
                d < 6 ? (6 - d) * 20000u + (rnd() & 0xFFFF) % 500 + uint32_t(frame % 20) * 100 : (rnd() & 0xFFFF) % 50;
            h.count(i, pixels);
        }
        const int32_t t1 = i32(h.mv->tgt_nits_1);
        h.tone();
        const int32_t tgt = i32(h.mv->tgt_nits);
        if (h.mv->scene_change_flag == 0 || tgt <= t1) {
            // Only a scene change may jump up; other moves are bounded.
            EXPECT_LE(tgt - t1, 60) << frame;
            EXPECT_GE(tgt - t1, -160) << frame;
        }
        EXPECT_LE(tgt, 4000) << frame;
        int32_t p[17], s[16];
        for (int k = 0; k < 17; ++k) p[k] = i32(h.mv->reg_p[k]);
        for (int k = 0; k < 16; ++k) s[k] = i32(h.mv->reg_slope[k]);
        h.obj->tone_mapping_fw_refine(h.mv, h.reg);
        EXPECT_EQ(i32(h.mv->reg_p[16]), vt::hdr::end_knee(p, s)) << frame;
        h.obj->tone_mapping_hw_setting(h.out.get(), h.mv);
        for (int k = 1; k <= 16; ++k) {
            EXPECT_LE(h.mv->reg_p[k], 65535u);
            if (k <= 15) {
                EXPECT_LE(h.mv->reg_p[k - 1], h.mv->reg_p[k]) << frame << " knee " << k;
            }
        }
        for (int k = 0; k < 16; ++k) EXPECT_LE(h.mv->reg_slope[k], 0x7FFFFu);
        next_frame(h.mv);
    }
}

// ---------------------------------------------------------------------------
// Refinement

struct Curve {
    int32_t p[17];
    int32_t s[16];
};

Curve straight(int32_t slope) {
    Curve c{};
    for (int k = 0; k < 17; ++k) c.p[k] = 4096 * k;
    for (int k = 0; k < 16; ++k) c.s[k] = slope;
    return c;
}

void load(Hdr& h, const Curve& c) {
    for (int k = 0; k < 17; ++k) h.mv->reg_p[k] = u32(c.p[k]);
    for (int k = 0; k < 16; ++k) h.mv->reg_slope[k] = u32(c.s[k]);
}

TEST(HdrToneRefine, LastKneeRule) {
    struct Case {
        int32_t slope, slope15;
        int32_t expect;
    };
    // Knees 4096 apart; segments 0..14 rise 15 x 4096 x slope.
    const Case cases[] = {
        {4096, 4096, 65535},    // exactly full scale
        {4096, 8192, 63487},    // 61440 + 16773120 / 8192
        {4096, 0, 65535},       // divisor taken as 1, limited
        // Full output reached before knee 15: knee 16 stays at knee 15
        // rather than running backwards (61440 - 57344, 512, or below 0).
        {0x7FFFF, 0x7FFFF, 61440},  // rise far above full scale (64-bit sum)
        {65536, 65536, 61440},
        {0x7FFFF, 1000, 61440},
        {4096, 0x7FFFF, 61471},     // steep last segment: 61440 + 16773120 / 524287
    };
    for (const Case& c : cases) {
        Curve cv = straight(c.slope);
        cv.s[15] = c.slope15;
        EXPECT_EQ(vt::hdr::end_knee(cv.p, cv.s), c.expect) << c.slope << "/" << c.slope15;
        // Static mode without metadata: the refine computes only this knee.
        Hdr h;
        h.reg->dynamic_rendering = 0;
        load(h, cv);
        h.obj->tone_mapping_fw_refine(h.mv, h.reg);
        EXPECT_EQ(i32(h.mv->reg_p[16]), c.expect);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(i32(h.mv->reg_slope[k]), cv.s[k]);
    }
}

// Knees 4096 apart, slope 1.0 except a steep segment 10 (4.0); the content
// ends at 3072 of 4096 nits, so p_end = 49151 inside segment 11.
TEST(HdrToneRefine, TestModeSolvesTheSegmentOfTheContentPeak) {
    Hdr h;
    Curve cv = straight(4096);
    cv.s[10] = 16384;
    load(h, cv);
    h.mv->hist_70_100_percent_nits[32] = 3072;
    h.reg->tone_mapping_fw_refine_test_en = 1;
    h.reg->tone_mapping_fw_refine_slope_n = 1;
    h.obj->tone_mapping_fw_refine(h.mv, h.reg);
    // The curve before the change is past full output at knee 15, so its
    // end knee stays at knee 15.
    EXPECT_EQ(h.mv->reg_p[16], 61440u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(h.mv->reg_slope[k], 4096u) << k;
    EXPECT_EQ(h.mv->reg_slope[10], 16384u);
    // (65535 x 4096 - rise of segments 0..10) / (49151 - 45056)
    for (int k = 11; k < 16; ++k) EXPECT_EQ(h.mv->reg_slope[k], 8193u) << k;
}

TEST(HdrToneRefine, TestModeEdgeCases) {
    // p_end exactly on the first knee of the walk: copy the slope below.
    {
        Hdr h;
        Curve cv = straight(4096);
        cv.p[8] = 32767;
        cv.s[7] = 3000;
        load(h, cv);
        h.mv->hist_70_100_percent_nits[32] = 2048;  // p_end = 2048 x 65535 / 4096 = 32767
        h.reg->tone_mapping_fw_refine_test_en = 1;
        h.reg->tone_mapping_fw_refine_slope_n = 8;
        h.obj->tone_mapping_fw_refine(h.mv, h.reg);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(h.mv->reg_slope[k], 4096u) << k;
        for (int k = 7; k < 16; ++k) EXPECT_EQ(h.mv->reg_slope[k], 3000u) << k;
    }
    // A first knee of 16 or more changes no slope; a histogram without
    // percentiles (H[32] = -1) in dynamic mode only places the end knee.
    for (int variant = 0; variant < 2; ++variant) {
        Hdr h;
        Curve cv = straight(5000);
        load(h, cv);
        h.mv->hist_70_100_percent_nits[32] = variant == 0 ? 3000 : u32(-1);
        h.reg->tone_mapping_fw_refine_test_en = 1;
        h.reg->tone_mapping_fw_refine_slope_n = variant == 0 ? 16 : 2;
        h.obj->tone_mapping_fw_refine(h.mv, h.reg);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(h.mv->reg_slope[k], 5000u) << variant << " " << k;
        EXPECT_EQ(i32(h.mv->reg_p[16]), vt::hdr::end_knee(cv.p, cv.s));
    }
}

// ---------------------------------------------------------------------------
// Register write

TEST(HdrToneRegisters, LimitsAndEngineOrder) {
    Hdr h;
    for (int k = 0; k < 17; ++k) h.mv->reg_p[k] = 100 + k;
    for (int k = 0; k < 16; ++k) h.mv->reg_slope[k] = 1000 + k;
    h.mv->reg_p[3] = u32(-5);
    h.mv->reg_p[4] = 70000;
    h.mv->reg_slope[2] = 0x80000;
    h.mv->reg_slope[6] = u32(-1);
    h.obj->tone_mapping_hw_setting(h.out.get(), h.mv);
    const uint32_t* w = reinterpret_cast<const uint32_t*>(h.out.get());
    const uint32_t expect_p[17] = {0, 101, 102, 0, 65535, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116};
    uint32_t expect_s[16];
    for (int k = 0; k < 16; ++k) expect_s[k] = 1000 + k;
    expect_s[2] = 0x7FFFF;
    expect_s[6] = 0;
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(w[1024 + k - 1], expect_p[k]) << "p" << k;
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(w[1029 + k], expect_s[k]) << "slope" << k;
    for (int k = 6; k <= 16; ++k) EXPECT_EQ(w[1034 + k - 6], expect_p[k]) << "p" << k;
    for (int k = 5; k <= 15; ++k) EXPECT_EQ(w[1045 + k - 5], expect_s[k]) << "slope" << k;
    // The member curve is limited in place.
    EXPECT_EQ(h.mv->reg_p[3], 0u);
    EXPECT_EQ(h.mv->reg_slope[2], 0x7FFFFu);
}

// ---------------------------------------------------------------------------
// Gain-curve choice

struct GainRun {
    Hdr h{4096, 400};
    void frame() { h.obj->gain_curve_gen_fw(h.in.get(), h.mv, h.reg); }
    // Runs frames with a fixed source level L (tgt_nits) and panel P.
    std::vector<uint32_t> steps(uint32_t prev, uint32_t L, uint32_t P, int n) {
        h.mv->gain_curve_idx_1 = prev;
        h.mv->tgt_nits = h.mv->tgt_nits_1 = L;
        h.mv->hw_src_nits_1 = 4096;
        h.mv->panel_nits = P;
        std::vector<uint32_t> seq;
        for (int i = 0; i < n; ++i) {
            frame();
            seq.push_back(h.mv->gain_curve_idx_1);
        }
        return seq;
    }
};

TEST(HdrGainCurve, StepsOnePerFrame) {
    using V = std::vector<uint32_t>;
    {
        GainRun g;  // half the panel's brightness
        EXPECT_EQ(g.steps(5, 200, 400, 6), (V{4, 3, 2, 1, 0, 0}));
    }
    {
        GainRun g;  // ... also after a scene change to a darker frame
        g.h.mv->scene_change_flag = 1;
        g.h.mv->gain_curve_idx_1 = 5;
        g.h.mv->tgt_nits_1 = 400;
        g.h.mv->tgt_nits = 200;
        g.h.mv->hw_src_nits_1 = 4096;
        g.frame();
        EXPECT_EQ(g.h.mv->gain_curve_idx_1, 4u);
    }
    {
        GainRun g;  // at the panel's brightness: target 0
        EXPECT_EQ(g.steps(3, 400, 400, 4), (V{2, 1, 0, 0}));
    }
    {
        GainRun g;  // 1.5 x the panel: target 14 (13.5 rounded up)
        EXPECT_EQ(g.steps(10, 600, 400, 5), (V{11, 12, 13, 14, 14}));
    }
    {
        GainRun g;  // twice the panel or more: climbs to 24 and stays
        const V seq = g.steps(20, 800, 400, 6);
        EXPECT_EQ(seq, (V{21, 22, 23, 24, 24, 24}));
    }
    {
        GainRun g;  // the source level is the smaller of target and previous source
        g.h.mv->gain_curve_idx_1 = 10;
        g.h.mv->tgt_nits = g.h.mv->tgt_nits_1 = 4000;
        g.h.mv->hw_src_nits_1 = 300;
        g.h.mv->panel_nits = 400;
        g.frame();
        EXPECT_EQ(g.h.mv->gain_curve_idx_1, 9u);
    }
}

TEST(HdrGainCurve, DarkerSceneJumps) {
    struct Case {
        uint32_t tgt, tgt1, scene;
        uint32_t expect;
    };
    // Panel 185, previous index 20: a level of 200 asks for index 2, 390 for 30.
    const Case cases[] = {
        {200, 400, 1, 2},   // darker by more than 1/16: jump
        {390, 400, 1, 21},  // darker by 10 (not above 400/16): one step
        {200, 400, 0, 19},  // no scene change: one step toward 2
        {400, 200, 1, 21},  // brighter: one step toward 30
    };
    for (const Case& c : cases) {
        GainRun g;
        g.h.mv->gain_curve_idx_1 = 20;
        g.h.mv->tgt_nits = c.tgt;
        g.h.mv->tgt_nits_1 = c.tgt1;
        g.h.mv->hw_src_nits_1 = 1000;
        g.h.mv->panel_nits = 185;
        g.h.mv->scene_change_flag = c.scene;
        g.frame();
        EXPECT_EQ(g.h.mv->gain_curve_idx_1, c.expect) << c.tgt << " after " << c.tgt1;
    }
}

TEST(HdrGainCurve, StaticAndFixedIndices) {
    struct Case {
        uint32_t dynamic, static_idx, fix_en, fixed_idx;
        uint32_t expect;
    };
    const Case cases[] = {
        {0, 7, 0, 0, 7},
        {0, 7, 1, 3, 3},
        {1, 0, 1, 3, 3},
        {0, 40, 0, 0, 24},         // out of the pool: limited
        {1, 0, 1, 0xFFFFFFFFu, 24},  // likewise
    };
    for (const Case& c : cases) {
        GainRun g;
        g.h.reg->dynamic_rendering = c.dynamic;
        g.h.reg->static_mode_gain_curve_idx = c.static_idx;
        g.h.reg->dynamic_mode_fix_gain_curve_en = c.fix_en;
        g.h.reg->dynamic_mode_fixed_gain_curve_idx = c.fixed_idx;
        g.h.mv->gain_curve_idx_1 = 12;
        for (int frame = 0; frame < 2; ++frame) {
            g.frame();
            EXPECT_EQ(g.h.mv->gain_curve_idx_1, c.expect);
            EXPECT_EQ(std::memcmp(g.h.mv->GainCurve, GainCurve_pool[c.expect], 4096), 0);
        }
        g.h.obj->gain_curve_hw_setting(g.h.out.get(), g.h.mv);
        EXPECT_EQ(std::memcmp(g.h.out->GainCurve, GainCurve_pool[c.expect], 4096), 0);
    }
}

TEST(HdrGainCurve, ZeroPanelGivesTargetZero) {
    GainRun g;
    EXPECT_EQ(g.steps(2, 500, 0, 3), (std::vector<uint32_t>{1, 0, 0}));
}

// ---------------------------------------------------------------------------
// Log lines

TEST(HdrCurveLog, EntryLinesAndGates) {
    Hdr h;
    auto all_five = [&h]() {
        h.count(10, 5000);
        h.tone();
        h.obj->tone_mapping_fw_refine(h.mv, h.reg);
        h.obj->tone_mapping_hw_setting(h.out.get(), h.mv);
        h.obj->gain_curve_gen_fw(h.in.get(), h.mv, h.reg);
        h.obj->gain_curve_hw_setting(h.out.get(), h.mv);
    };
    {
        vt_test::LogCapture cap;
        all_five();
        EXPECT_EQ(cap.count_tag("PQ_HDR"), 0);
    }
    h.reg->DebugFlags = kEntryBit;
    vt_test::LogCapture cap;
    all_five();
    EXPECT_EQ(cap.count_tag("PQ_HDR"), 5);
    EXPECT_EQ(cap.count("PQ_HDR", "tone_mapping_fw: ** [INFO] [Entry_Flag] [HDR10] tone_mapping_fw **"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "tone_mapping_fw_refine: ** [INFO] [Entry_Flag] [HDR10] tone_mapping_fw_refine **"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "tone_mapping_hw_setting: ** [INFO] [Entry_Flag] [HDR10] tone_mapping_hw_setting **"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "gain_curve_gen_fw: ** [INFO] [Entry_Flag] [HDR10] gain_curve_gen_fw **"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "gain_curve_hw_setting: ** [INFO] [Entry_Flag] [HDR10] gain_curve_hw_setting **"), 1);
}

TEST(HdrCurveLog, DetailAndSettingsLines) {
    Hdr h;
    h.count(10, 5000);
    h.reg->DebugFlags = kDetailBit | (1u << 7);
    vt_test::LogCapture cap;
    h.tone();
    h.obj->gain_curve_gen_fw(h.in.get(), h.mv, h.reg);
    EXPECT_EQ(cap.count("PQ_HDR", "tone_mapping_fw: panel_sdr_nits = 308056"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "tone_mapping_fw: scene_change_flag = 1, tgt_nits_1 = 0"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "R1= 1, R2= "), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "pHDRFWMV->fw_tgt_nits =    598"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "low_flicker_mode.different scene: tgt_nits (60) = max(-160, min(60, (12*fw_tgt_nits + 4*tgt_nits_1)/16))"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "pHDRFWMV->tgt_nits = 60, pHDRFWReg->tgt_nits_upper_limit= 4000"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "pHDRFWMV->reg_p["), 15);
    EXPECT_EQ(cap.count("PQ_HDR", "pHDRFWReg->sw_p["), 15);
    EXPECT_EQ(cap.count("PQ_HDR", "tone_mapping_fw: * "), 1);  // settings row of a scene change
    EXPECT_EQ(cap.count("PQ_HDR", "pHDRFWMV->tgt_nits_1 =        0"), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "gain_curve_gen_fw: gain_curve_idx = "), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "HDR_BRIGHT_SCENE_: Recommend to tune software register [bright_scene_slope2] if need."), 1);
    EXPECT_EQ(cap.count("PQ_HDR", "[Entry_Flag]"), 0);
}

}  // namespace
