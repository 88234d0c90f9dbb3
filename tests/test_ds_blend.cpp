// The threshold blends shared by the sharpness engine and the resizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "sharpness/ds_blend.h"
#include "vistune/sharpness.h"

namespace {

using vt::shp::alpha_blend_bits;
using vt::shp::blend8;
using vt::shp::ratio_blend2;
using vt::shp::segment_weight;

TEST(DsBlend, WeightEndsAndEqualThresholds) {
    EXPECT_EQ(segment_weight(1178, 1024, 1178), 256);
    EXPECT_EQ(segment_weight(1025, 1024, 1178), 1);  // 256 / 154 truncated
    EXPECT_EQ(segment_weight(5, 5, 5), 0);
    // Thresholds near the 32-bit limits do not overflow the shifted span.
    EXPECT_EQ(segment_weight(INT32_MAX, 0, INT32_MAX), 256);
}

TEST(DsBlend, EightBitBlendEnds) {
    EXPECT_EQ(blend8(40, 10, 0), 10);
    EXPECT_EQ(blend8(40, 10, 255), 40);
    EXPECT_EQ(blend8(40, 10, 256), 40);
    EXPECT_EQ(blend8(40, 10, 128), 25);
    // The shift of a negative mix rounds toward minus infinity.
    EXPECT_EQ(blend8(-1, 0, 1), -1);
    EXPECT_EQ(alpha_blend_bits(7, 3, 3, 2), 7);  // w = 2^bits - 1
    EXPECT_EQ(alpha_blend_bits(7, 3, 2, 2), 5);
}

TEST(DsBlend, RatioBlendAtThresholds) {
    // Defaults of the ultra-resolution stage: 1024, 1178, 1332 with 5 and 5.
    EXPECT_EQ(ratio_blend2(1024, 20, 1024, 1178, 1332, 5, 5, 0, 255), 20);
    EXPECT_EQ(ratio_blend2(1178, 20, 1024, 1178, 1332, 5, 5, 0, 255), 25);
    EXPECT_EQ(ratio_blend2(1332, 20, 1024, 1178, 1332, 5, 5, 0, 255), 30);
    EXPECT_EQ(ratio_blend2(4096, 20, 1024, 1178, 1332, 5, 5, 0, 255), 30);
    EXPECT_EQ(ratio_blend2(4096, 250, 1024, 1178, 1332, 5, 5, 0, 255), 255);
    EXPECT_EQ(ratio_blend2(4096, 3, 1024, 1178, 1332, -2, -2, 0, 255), 0);
}

// Beside a plain 64-bit reading of the rule on random inputs whose 32-bit
// form would not overflow.
TEST(DsBlend, RatioBlendMatchesPlainRule) {
    std::mt19937 rng(7);
    auto clampv = [](long long v, long long lo, long long hi) { return v >= hi ? hi : (v > lo ? v : lo); };
    auto mix = [](long long hi, long long lo, long long w) {
        if (w == 0) return lo;
        if (w == 255) return hi;
        long long m = w * hi + (256 - w) * lo;
        return m >= 0 ? m / 256 : -((-m + 255) / 256);
    };
    for (int i = 0; i < 20000; ++i) {
        const int t0 = static_cast<int>(rng() % 3000), t1 = t0 + static_cast<int>(rng() % 500),
                  t2 = t1 + static_cast<int>(rng() % 500);
        const int r = static_cast<int>(rng() % 4500), v = static_cast<int>(rng() % 300) - 20;
        const int c0 = static_cast<int>(rng() % 81) - 40, c1 = static_cast<int>(rng() % 81) - 40;
        const long long p1 = clampv(v + c0, 0, 255), p2 = clampv(v + c0 + c1, 0, 255);
        long long want;
        if (r <= t0) want = v;
        else if (r <= t1) want = mix(p1, v, t1 == t0 ? 0 : ((r - t0) * 256LL) / (t1 - t0));
        else if (r <= t2) want = mix(p2, p1, t2 == t1 ? 0 : ((r - t1) * 256LL) / (t2 - t1));
        else want = p2;
        ASSERT_EQ(ratio_blend2(r, v, t0, t1, t2, c0, c1, 0, 255), want) << r << " " << v;
    }
}

}  // namespace
