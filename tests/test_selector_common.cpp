// The scene selectors' shared measures: the area rule and the cumulative
// histogram against a uniform one.
#include <gtest/gtest.h>

#include <random>

#include "common/vt_selector.h"

namespace {

TEST(SelectorCommon, AreaRule) {
    struct Case {
        int32_t cw, ch, fw, fh;
        bool keeps;
    } cases[] = {
        {900, 1000, 1000, 1000, true},        // exactly 90 %
        {900, 1001, 1000, 1000, false},       // one row more
        {1080, 2160, 1200, 2160, true},       // 1080 / 1200 = 90 %
        {1081, 2160, 1200, 2160, false},      // one column more
        {899, 1001, 1000, 1000, true},        // 899,899 pixels
        {901, 999, 1000, 1000, false},        // 900,099 pixels
        {1920, 1080, 1920, 1080, false},      // full screen updates
        {0, 0, 0, 0, true},                   // nothing at all keeps
        {65536, 65536, 65536, 65535, false},  // products beyond 32 bits
        {60000, 60000, 65536, 65536, true},
        {-100, 100, 100, 100, true},          // negative content area is small
        {900001, 1, 1000, 1000, false},       // one pixel more
        // Exactly 90 % and one column more with products beyond 2^53,
        // where a comparison in double loses the low bits.
        {1795135473, 812431914, 1994594970, 812431914, true},
        {1795135474, 812431914, 1994594970, 812431914, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vt::selector_area_keeps(c.cw, c.ch, c.fw, c.fh), c.keeps)
            << c.cw << "x" << c.ch << " in " << c.fw << "x" << c.fh;
}

TEST(SelectorCommon, UniformHistogramMeasuresZero) {
    int32_t cdf[57];
    for (int i = 0; i < 57; ++i) cdf[i] = 175 * i;
    const vt::LumMeasure m = vt::lum_measure(cdf);
    EXPECT_EQ(m.low, 0);
    EXPECT_EQ(m.high, 0);
    EXPECT_EQ(m.diff(), 0);
    EXPECT_EQ(m.add(), 0);
}

TEST(SelectorCommon, AllMassInFirstBin) {
    // A black frame: the cumulative histogram is 10000 everywhere.
    int32_t cdf[57];
    for (int i = 0; i < 57; ++i) cdf[i] = 10000;
    const vt::LumMeasure m = vt::lum_measure(cdf);
    EXPECT_EQ(m.low, 28 * 10000 - 175 * (27 * 28 / 2));
    EXPECT_EQ(m.high, 29 * 10000 - 175 * (56 * 57 / 2 - 27 * 28 / 2));
    EXPECT_EQ(m.add(), 57 * 10000 - 175 * (56 * 57 / 2));
}

TEST(SelectorCommon, MeasureMatchesPlainSumsAndDoesNotOverflow) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int round = 0; round < 200; ++round) {
        int32_t cdf[57];
        for (int32_t& v : cdf) v = round < 100 ? any(rng) % 10001 : any(rng);
        long double low = 0, high = 0;
        for (int i = 0; i < 57; ++i) (i <= 27 ? low : high) += (long double)cdf[i] - 175.0L * i;
        const vt::LumMeasure m = vt::lum_measure(cdf);
        EXPECT_EQ((long double)m.low, low);
        EXPECT_EQ((long double)m.high, high);
        EXPECT_EQ(vt::lum_cdf_deviation(cdf[56], 56), (int64_t)cdf[56] - 9800);
    }
}

}  // namespace
