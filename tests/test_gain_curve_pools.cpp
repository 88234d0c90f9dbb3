// The constant gain-curve pools against their defining formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "vistune/hdr.h"

namespace {

// Q16 gain x^exponent with 65536 as 1.0, rounded to nearest by floor(v + 0.5). Index 0 is read as
// 1: under a negative exponent pow(0) would be infinite, so entries 0 and 1 must be equal.
int32_t gain_entry(double exponent, int i) {
    const double x = (i < 1 ? 1 : i) / 1023.0;
    return static_cast<int32_t>(std::floor(65536.0 * std::pow(x, exponent) + 0.5));
}

// Curve 0 gives exponent 0, a gain of 1.0 throughout; curve 24 gives 1 / 1.24 - 1, about -0.194,
// the strongest lift of dark inputs.
double pool_exponent(int c) { return 1.0 / (1.0 + c / 100.0) - 1.0; }

// lw runs from 100 to 1000. At k = 0 the log is -1, so gamma is 0.78 and the exponent -0.22; at k
// = 9 it is +0.2. The sign changes between k = 2 (about -0.02) and k = 3 (about +0.03).
double hlg_exponent(int k) {
    const double lw = 100.0 * (k + 1);
    const double gamma = 1.2 + 0.42 * std::log10(lw / 1000.0);
    return gamma - 1.0;
}

TEST(GainCurvePools, EveryEntryMatchesTheFormula) {
    for (int c = 0; c < 25; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(GainCurve_pool[c][i], gain_entry(pool_exponent(c), i)) << "curve " << c << " entry " << i;
    for (int k = 0; k < 10; ++k)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(GainCurve_pool_hlg[k][i], gain_entry(hlg_exponent(k), i)) << "hlg curve " << k << " entry " << i;
}

// Literal values that do not pass through gain_entry, so an error shared by the helpers and the
// tables still shows.
TEST(GainCurvePools, TellingValues) {
    struct Row {
        bool hlg;
        int curve;
        int32_t v[6];
    };
    const int at[6] = {0, 2, 100, 600, 1000, 1022};
    const Row rows[] = {
        {false, 1, {70191, 69711, 67062, 65883, 65551, 65537}},
        {false, 10, {123057, 115542, 80963, 68793, 65672, 65542}},
        {false, 24, {250632, 219166, 102787, 72666, 65825, 65548}},
        {true, 0, {301060, 258479, 109308, 73699, 65865, 65550}},
        {true, 3, {52187, 53389, 60714, 64397, 65487, 65534}},
        {true, 9, {16387, 18824, 41163, 58903, 65239, 65523}},
    };
    for (const Row& r : rows) {
        const int32_t* curve = r.hlg ? GainCurve_pool_hlg[r.curve] : GainCurve_pool[r.curve];
        for (int j = 0; j < 6; ++j) EXPECT_EQ(curve[at[j]], r.v[j]) << (r.hlg ? "hlg " : "") << r.curve << "@" << at[j];
    }
}

// Shape checks that need no formula: x is 1 at index 1023, so every curve must end at exactly
// 65536.
TEST(GainCurvePools, UnityCurveAndFullScaleEnd) {
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(GainCurve_pool[0][i], 65536);
    for (int c = 0; c < 25; ++c) {
        EXPECT_EQ(GainCurve_pool[c][1023], 65536);
        EXPECT_EQ(GainCurve_pool[c][0], GainCurve_pool[c][1]);
        for (int i = 1; i < 1024; ++i) ASSERT_GE(GainCurve_pool[c][i - 1], GainCurve_pool[c][i]);  // lift falls toward 1.0
    }
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(GainCurve_pool_hlg[k][1023], 65536);
        EXPECT_EQ(GainCurve_pool_hlg[k][0], GainCurve_pool_hlg[k][1]);
        // Curves 0..2 are gains above 1.0, curves 3..9 below.
        if (k <= 2)
            EXPECT_GT(GainCurve_pool_hlg[k][500], 65536) << k;
        else
            EXPECT_LT(GainCurve_pool_hlg[k][500], 65536) << k;
    }
}

}  // namespace
