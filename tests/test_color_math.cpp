// Colour-temperature maths, matrix format, sRGB table and the hue wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "color/color_internal.h"
#include "color_test_support.h"
#include "examples/color_host.h"
#include "test_support.h"
#include "vistune/color.h"

namespace {

using vt_test::LogCapture;

// Checks colour arithmetic against tabulated results, independently recomputed formulas and round
// trips through the register image. The register tests share one path: Input_Color_Struct_to_HSY
// unpacks an image into a Color_20, HSY_gain_to_HSY turns its gains into knots with the help of a
// default table, HSY_to_HSY_gain goes back, and Output_Color_Struct_from_HSY packs the words,
// which some tests then pass through Check_Color_Valid. Those calls depend on that order, because
// each step reads what the one before it left. The tests share the global m_is13Bit, which selects
// the matrix word format, so the fixture puts it back to 0 around each test.
class ColorMath : public ::testing::Test {
protected:
    void SetUp() override { m_is13Bit = 0; }
    void TearDown() override { m_is13Bit = 0; }
};

TEST_F(ColorMath, PlanckianLocusAndItsEdges) {
    struct Row {
        int cct;
        float x, y;
        int ret;
    };
    // The accepted range is 1667 to 24999 inclusive; 1666 and 25000 sit just outside it and get a
    // fixed fallback point with return value 0. The pairs 2221/2222 and 3999/4000 are neighbouring
    // inputs, so a boundary moved by one degree can show up in the sixth decimal.
    const Row rows[] = {
        {1666, 0.324f, 0.3336f, 0},      {25000, 0.324f, 0.3336f, 0},     {1667, 0.564639f, 0.402887f, 1},
        {2221, 0.0f, 0.415250f, 1},      {2222, 0.0f, 0.415256f, 1},      {3999, 0.380573f, 0.0f, 1},
        {4000, 0.380460f, 0.376685f, 1}, {24999, 0.252474f, 0.252256f, 1}, {6500, 0.313494f, 0.323663f, 1},
        {7831, 0.296878f, 0.306590f, 1},
    };
    for (const Row& r : rows) {
        // A fresh capture per row keeps the message counts from adding up across rows.
        LogCapture log;
        float x = 0, y = 0;
        EXPECT_EQ(Color_Temperature_to_xy(r.cct, x, y), r.ret) << r.cct;
        if (r.ret == 0) {
            // The fallback is a pair of constants, so it is compared exactly; computed points get
            // a tolerance of 1e-6.
            EXPECT_EQ(x, r.x);
            EXPECT_EQ(y, r.y);
            EXPECT_EQ(log.count("ASH", "color temperature=" + std::to_string(r.cct) + " out of range!"), 1);
            continue;
        }
        EXPECT_EQ(log.count_tag("ASH"), 0);
        // Reference x, y or both (0 where no reference is given).
        if (r.x != 0.0f) {
            EXPECT_NEAR(r.x, x, 1e-6) << r.cct;
        }
        if (r.y != 0.0f) {
            EXPECT_NEAR(r.y, y, 1e-6) << r.cct;
        }
    }
    // 2221 and 2222 share x's formula but not y's cubic.
    float x1, y1, x2, y2;
    Color_Temperature_to_xy(2221, x1, y1);
    Color_Temperature_to_xy(2222, x2, y2);
    // The cubic is evaluated at the x the function returned, not at an ideal x, so this checks
    // that y is derived from the same x the caller receives.
    const double xd = x2;
    EXPECT_NEAR(y2, -0.9549476 * xd * xd * xd - 1.37418593 * xd * xd + 2.09137015 * xd - 0.16748867, 1e-7);
    const double xe = x1;
    EXPECT_NEAR(y1, -1.1063814 * xe * xe * xe - 1.3481102 * xe * xe + 2.18555832 * xe - 0.20219683, 1e-7);
}

TEST_F(ColorMath, CorrelatedColourTemperature) {
    struct Row {
        float x, y;
        int plain, adaptive;
    };
    // A plain value of -1 means the row sets no expectation for the plain conversion, and the loop
    // skips that check. With y = 0 both variants are expected to return 100000.
    const Row rows[] = {
        {0.3127f, 0.3290f, 6504, 6504},
        {0.33f, 0.33f, 5612, 5612},
        {0.3f, 0.3f, 7723, 7723},
        {0.3f, 0.0f, 100000, 100000},
        {0.15f, 0.05f, -1, 10000},
    };
    for (const Row& r : rows) {
        int plain = 0, adaptive = 0;
        xy_to_Color_Temperature(r.x, r.y, plain);
        xy_to_Color_Temperature_intelligent(r.x, r.y, adaptive);
        if (r.plain >= 0) {
            EXPECT_EQ(plain, r.plain) << r.x << "," << r.y;
        }
        EXPECT_EQ(adaptive, r.adaptive) << r.x << "," << r.y;
    }
    // Near y = 0.1858 the cubic explodes: the conversion saturates, and the
    // adaptive variant never goes negative.
    int cct = 0;
    xy_to_Color_Temperature(0.9f, 0.1858f, cct);
    // The comparison with INT32_MIN has to come before std::abs, because the magnitude of
    // INT32_MIN does not fit in an int; short-circuiting keeps abs from seeing it.
    EXPECT_TRUE(cct == INT32_MAX || cct == INT32_MIN || std::abs(cct) > 1000000);
    xy_to_Color_Temperature_intelligent(0.1f, 0.5f, cct);
    EXPECT_GE(cct, 0);
}

// The expected values fit 661 s² - 5898 s + 7831 with s = 0.68 * level / 255, rounded to nearest.
// Level 128 gives s = 0.3413 and 77.0 - 2013.2 + 7831 = 5894.8, hence 5895; level 255 gives s =
// 0.68 and 4126.
TEST_F(ColorMath, StrengthToTemperatureOfTheBuiltInCurve) {
    const int levels[] = {0, 128, 255};
    const int ccts[] = {7831, 5895, 4126};
    for (int i = 0; i < 3; ++i) {
        int cct = 0;
        Strength_to_Color_Temperature(0.68f, levels[i], 661.0f, -5898.0f, 7831.0f, cct);
        EXPECT_EQ(cct, ccts[i]) << levels[i];
    }
}

TEST_F(ColorMath, ClipCodes) {
    struct Row {
        unsigned lo, hi, v, out;
        int code;
    };
    // The code adds 1 for a value raised to lo and 2 for one lowered to hi. With lo = 30 above hi
    // = 20 both happen: 5 becomes 30, then 20, and the code is 3, so hi wins when the limits are
    // reversed.
    const Row rows[] = {{10, 20, 5, 10, 1}, {10, 20, 25, 20, 2}, {10, 20, 15, 15, 0}, {30, 20, 5, 20, 3}};
    for (const Row& r : rows) {
        unsigned v32 = r.v;
        unsigned char v8 = static_cast<unsigned char>(r.v);
        unsigned short v16 = static_cast<unsigned short>(r.v);
        EXPECT_EQ(clipVal(r.lo, r.hi, &v32), r.code);
        EXPECT_EQ(clipVal(r.lo, r.hi, &v8), r.code);
        EXPECT_EQ(clipVal(r.lo, r.hi, &v16), r.code);
        EXPECT_EQ(v32, r.out);
        EXPECT_EQ(v8, r.out);
        EXPECT_EQ(v16, r.out);
    }
    // The narrow members compare hi with the truncated lo: 300 stores 44.
    unsigned char v8 = 5;
    // 5 is below 300, so lo is stored, but only its low 8 bits fit: 300 - 256 = 44. As 44 is not
    // above 50, the upper limit does not act and the code stays 1.
    EXPECT_EQ(clipVal(300, 50, &v8), 1);
    EXPECT_EQ(v8, 44);
    unsigned short v16 = 5;
    // 65543 is stored in 16 bits as 7, which is above 6, so both limits act and the code is 3.
    EXPECT_EQ(clipVal(65536 + 7, 6, &v16), 3);
    EXPECT_EQ(v16, 6);
}

TEST_F(ColorMath, LevelCurve) {
    // The line gives 750 - 38.364 = 711.6, which is capped at 128. There is no matching floor at
    // 0, as the -38 below shows; 0.1 gives 75 - 38.364 = 36.6, hence 37.
    EXPECT_EQ(levelcurve(1.0f, 0.0f, 750.0f, -38.364f), 128);
    EXPECT_EQ(levelcurve(0.1f, 0.0f, 750.0f, -38.364f), 37);
    EXPECT_EQ(levelcurve(0.0f, 0.0f, 750.0f, -38.364f), -38);
    EXPECT_EQ(levelcurve(0.0f, 0.0f, 0.0f, 2.5f), 3);  // halves away from zero
}

TEST_F(ColorMath, MatrixWordFormat) {
    struct Row {
        int is13;
        float word, coeff;
    };
    // Words are two's complement with two integer bits including the sign: 12 bits with 1.0 =
    // 1024, or 13 bits with 1.0 = 2048. So 3072 is (3072 - 4096) / 1024 = -1, and 7168 in 13 bits
    // is (7168 - 8192) / 2048 = -0.5.
    const Row decode[] = {{0, 3072, -1.0f}, {0, 2048, -2.0f}, {0, 2047, 1.9990234375f}, {0, 1024, 1.0f},
                          {1, 4096, -2.0f}, {1, 4095, 1.99951171875f}, {1, 7168, -0.5f}};
    for (const Row& r : decode) {
        m_is13Bit = r.is13;
        EXPECT_EQ(vt::color::matrix_decode(r.word, vt::color::matrix_one()), r.coeff) << r.word;
        // matrix_encode leaves rounding to its caller, so the test rounds here; negative
        // coefficients must come back as the wrapped, non-negative word.
        EXPECT_EQ(std::floor(vt::color::matrix_encode(r.coeff, vt::color::matrix_one()) + 0.5f), r.word);
    }
    // Only 1 selects 13 bits.
    m_is13Bit = 2;
    EXPECT_EQ(vt::color::matrix_one(), 1024.0f);
}

TEST_F(ColorMath, SrgbTableMatchesItsFormula) {
    using vt::color::kSrgbEncode10;
    for (int k = 0; k < vt::color::kSrgbTableSize; ++k) {
        const double g = k / 16383.0;
        const double e = g <= 0.0031308 ? 12.92 * g : 1.055 * std::pow(g, 1.0 / 2.4) - 0.055;
        // ASSERT stops at the first wrong entry, where EXPECT could report thousands. The linear
        // branch covers k up to 51, since 0.0031308 * 16383 is about 51.3.
        ASSERT_EQ(kSrgbEncode10[k], static_cast<uint16_t>(std::floor(1023.0 * e + 0.5))) << k;
    }
    EXPECT_EQ(kSrgbEncode10[0], 0);
    EXPECT_EQ(kSrgbEncode10[16383], 1023);
    // Shifting by 2 reduces the 10-bit entry to 8 bits: entry 16275 is 1020, and 1020 >> 2 = 255.
    EXPECT_EQ(kSrgbEncode10[16275] >> 2, 255);  // gain 1.0
    EXPECT_EQ(kSrgbEncode10[8138] >> 2, 187);   // gain 0.5
}

// The fields run X, Y, Z of red, then of green, then of blue. Only green has a Y here, so the
// white's Y is g alone, which is why g is the divisor.
RGB_XYZ diagonal_panel(float r, float g, float b) {
    // Primaries on the axes: N = diag(r, g, b) / g.
    return {r, 0, 0, 0, g, 0, 0, 0, b, 0, 0, 0};
}

TEST_F(ColorMath, PanelInverseAndSingularPanel) {
    float m[9];
    Cal_XYZ2RGB(diagonal_panel(2.0f, 4.0f, 8.0f), m);
    // N = diag(0.5, 1, 2) (Y of white 4): its inverse has the reciprocals.
    const float want[9] = {2.0f, 0, 0, 0, 1.0f, 0, 0, 0, 0.5f};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], want[i]) << i;

    LogCapture log;
    // Blue without any light makes the third row zero and the determinant 0; the result must then
    // be the identity, with one message, and not infinities.
    Cal_XYZ2RGB(diagonal_panel(1.0f, 1.0f, 0.0f), m);  // a zero row
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], i % 4 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(log.count("ASH", "Inverse_3x3: Singular matrix!"), 1);
}

TEST_F(ColorMath, WhitePointGainsAgainstDoublePrecision) {
    const RGB_XYZ panel = {205.3377f, 96.6295f, 0, 111.6184f, 290.629f, 18.9541f,
                           84.6642f,  33.8657f, 445.8984f, 0, 0, 0};
    float m[9];
    Cal_XYZ2RGB(panel, m);
    float wx, wy;
    RGBXYZ_to_Whitexy(panel, wx, wy);
    // White is the sum of the three primaries: X = 401.62, Y = 421.12, Z = 464.85, so x = 401.62 /
    // 1287.60 = 0.311915.
    EXPECT_NEAR(wx, 0.311915, 1e-6);
    EXPECT_NEAR(wy, 0.327062, 1e-6);
    // Independent: solve N rgb = XYZ in double precision.
    const double yw = 96.6295 + 290.629 + 33.8657;
    const double n[3][3] = {{205.3377 / yw, 111.6184 / yw, 84.6642 / yw},
                            {96.6295 / yw, 290.629 / yw, 33.8657 / yw},
                            {0.0, 18.9541 / yw, 445.8984 / yw}};
    // The fixed seed makes a failing point come up again on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ux(0.25f, 0.40f), uy(0.25f, 0.40f);
    for (int t = 0; t < 200; ++t) {
        const float x = ux(rng), y = uy(rng);
        float g[9];
        xy_to_CCORR(m, x, y, g);
        // The target is scaled to Y = 1, matching n, whose entries are divided by the white's Y.
        // For x = y = 0.3 it is (1, 1, 1.333).
        const double xyz[3] = {double(x) / y, 1.0, (1.0 - x - y) / y};
        double rgb[3];
        vt_test::solve3(n, xyz, rgb);
        // Gains are relative to the strongest channel, so none exceeds 1 and white is reached by
        // lowering the others.
        const double top = std::max(rgb[0], std::max(rgb[1], rgb[2]));
        int ones = 0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(g[4 * c], rgb[c] / top, 2e-5) << x << "," << y;
            ones += g[4 * c] == 1.0f;
        }
        // At least one gain must be exactly 1.0f, without tolerance; a tie may give more than one.
        EXPECT_GE(ones, 1);
        for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(g[i], 0.0f);
    }
    // No positive channel (y of 0 gives infinities): identity gains.
    float g[9];
    xy_to_CCORR(m, 0.3f, 0.0f, g);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g[i], i % 4 == 0 ? 1.0f : 0.0f);
    xy_to_CCORR(m, -5.0f, 0.3f, g);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(g[i]));
    // Init_CCORR clears all nine entries, the diagonal included, so its result is not an identity
    // matrix.
    Init_CCORR(g);
    for (float v : g) EXPECT_EQ(v, 0.0f);
}

TEST_F(ColorMath, ShapingCurves) {
    double out = 0;
    EXPECT_EQ(SCurve(0.25, 2, &out), 1);
    // Below the middle the curve is 0.5 * (2 * 0.25)² = 0.125, and above it the mirror image, 1 -
    // 0.125 = 0.875.
    EXPECT_DOUBLE_EQ(out, 0.125);
    EXPECT_EQ(SCurve(0.75, 2, &out), 1);
    EXPECT_DOUBLE_EQ(out, 0.875);
    EXPECT_EQ(SCurve(0.5, 2, &out), 1);
    EXPECT_DOUBLE_EQ(out, 0.5);
    EXPECT_EQ(BellCurve(0.5, 2, &out), 1);
    EXPECT_DOUBLE_EQ(out, 1.0);
    LogCapture log;
    EXPECT_EQ(SCurve(1.5, 2, &out), 0);
    // out held 1.0 from the bell curve before this call, so 0.5 proves that the failing call
    // writes its default; the bell curve's 1.0 below is proved the same way.
    EXPECT_DOUBLE_EQ(out, 0.5);
    EXPECT_EQ(BellCurve(-0.5, 2, &out), 0);
    EXPECT_DOUBLE_EQ(out, 1.0);
    EXPECT_EQ(log.count("ASH", "SCurve: in=1.500000 is not between 0~1, use default out"), 1);
    EXPECT_EQ(log.count("ASH", "BellCurve: in=-0.500000 is not between 0~1"), 1);
}

ColorRegisters neutral_image() {
    ColorRegisters r = color_host::neutral_image();
    // Distinct values make a lost or swapped global word visible in the comparison of whole
    // images.
    r.global[0] = 1, r.global[1] = 2, r.global[2] = 3;
    return r;
}

TEST_F(ColorMath, NeutralImageRoundTripsExactly) {
    const ColorRegisters in = neutral_image();
    Color_20 c;
    std::memset(&c, 0, sizeof c);
    float d[60][3];
    Init_Default_HSY(d);
    EXPECT_EQ(Input_Color_Struct_to_HSY(&in, &c), 1);
    HSY_gain_to_HSY(&c, d);
    // The knots sit at the default table's points.
    float ref[60][3];
    Init_Default_HSY(ref);
    // The 60 rows are three sets of 20 hue points, with point k of set s at row 20 * s + k. The
    // first two sets sit at saturation 120 and 240, the third at the default table's own
    // saturation.
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(c.hsy[k][0], ref[k][0]);
        EXPECT_EQ(c.hsy[k][1], 120.0f);
        EXPECT_EQ(c.hsy[20 + k][1], 240.0f);
        EXPECT_EQ(c.hsy[40 + k][1], ref[40 + k][1]);
        EXPECT_EQ(c.hsy[k][2], ref[k][2]);
    }
    HSY_to_HSY_gain(&c, d);
    ColorRegisters out = in;
    // Clearing words 3 to 147 means that a nonzero word there can match only if the output step
    // wrote it. The first three words keep their input values.
    std::memset(reinterpret_cast<uint32_t*>(&out) + 3, 0, (148 - 3) * 4);
    Output_Color_Struct_from_HSY(&out, &c);
    // Points 5, 7, 9, 11 have no luma word of their own: all the rest match.
    EXPECT_EQ(std::memcmp(&out, &in, sizeof in), 0);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(out.hue_offset[k], 128u);
}

TEST_F(ColorMath, LumaOfPointsWithoutAWordIsTheNeighboursAverage) {
    ColorRegisters in = neutral_image();
    // Words of points 4, 6 (luma_adj 4, 5) = 100, 101.
    in.luma_adj[4] = 100;
    in.luma_adj[5] = 101;
    in.luma_adj[6] = 50;   // point 8
    in.luma_adj[7] = 61;   // point 10
    in.luma_adj[8] = 70;   // point 12
    Color_20 c;
    Input_Color_Struct_to_HSY(&in, &c);
    // The average drops its fraction: (100 + 101) / 2 = 100.5 gives 100, and point 7 gets (101 +
    // 50) / 2 = 75.5, hence 75. All four neighbour sums are odd so that rounding up would fail.
    EXPECT_EQ(c.pointReg[5][4], 100.0f);
    EXPECT_EQ(c.pointReg[7][4], 75.0f);
    EXPECT_EQ(c.pointReg[9][4], 55.0f);
    EXPECT_EQ(c.pointReg[11][4], 65.0f);
    // Saturation words of a group land on their own points.
    in.sat_b[0][2] = 90;   // gain of point 5
    in.sat_c[2][5] = 77;   // third slope of point 16
    in.sat_d[4][0] = 61;   // second threshold of point 17
    Input_Color_Struct_to_HSY(&in, &c);
    EXPECT_EQ(c.pointReg[5][1], 90.0f);
    EXPECT_EQ(c.pointReg[16][3], 77.0f);
    EXPECT_EQ(c.satThr[17][1], 61.0f);
}

TEST_F(ColorMath, HueShiftBeyondTheRegistersReachSaturates) {
    const ColorRegisters in = neutral_image();
    struct Row {
        float shift;
        uint32_t word;
    };
    // -50 degrees would wrap to +45 degrees (255): it saturates at 0 instead.
    const Row rows[] = {{-50.0f, 0}, {-45.0f, 0}, {-10.546875f, 98}, {0.0f, 128}, {10.546875f, 158}, {50.0f, 255}};
    for (const Row& r : rows) {
        Color_20 c;
        float d[60][3];
        Init_Default_HSY(d);
        Input_Color_Struct_to_HSY(&in, &c);
        HSY_gain_to_HSY(&c, d);
        // A point has one hue word but a knot in each of the three sets, so all three move
        // together.
        for (int set = 0; set < 3; ++set) c.hsy[20 * set + 6][0] += r.shift;
        HSY_to_HSY_gain(&c, d);
        ColorRegisters out = in;
        Output_Color_Struct_from_HSY(&out, &c);
        // This pass caps large unsigned words at 255, so a negative shift must already be 0 when
        // it gets here; wrapped, it would end at the opposite extreme.
        Check_Color_Valid(&out, 0);
        EXPECT_EQ(out.hue_offset[6], r.word) << r.shift;
    }
}

TEST_F(ColorMath, ZeroThresholdsSaturateInsteadOfWrapping) {
    ColorRegisters in = neutral_image();
    for (int i = 0; i < 3; ++i) in.sat_a[3][i] = 0, in.sat_a[4][i] = 0;
    Color_20 c;
    float d[60][3];
    Init_Default_HSY(d);
    Input_Color_Struct_to_HSY(&in, &c);
    HSY_gain_to_HSY(&c, d);
    HSY_to_HSY_gain(&c, d);
    ColorRegisters out = in;
    Output_Color_Struct_from_HSY(&out, &c);
    Check_Color_Valid(&out, 0);
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&out);
    // The scan starts at word 3 because global words may exceed 255, up to 1023 or 2047 in the
    // validity test.
    for (int i = 3; i <= 138; ++i) EXPECT_LE(w[i], 255u) << i;
}

TEST_F(ColorMath, ValidityPass) {
    struct Row {
        int is13;
        bool zero_diag;
        uint32_t diag;
        int bypass_lines;
    };
    // A zero diagonal is replaced by 1.0 in the active word format, 1024 or 2048. A nonzero
    // diagonal of 777 stays and logs no bypass message.
    const Row rows[] = {{0, true, 1024, 1}, {1, true, 2048, 1}, {0, false, 777, 0}};
    for (const Row& r : rows) {
        m_is13Bit = r.is13;
        ColorRegisters img = neutral_image();
        img.global[0] = 5000, img.global[1] = 1023, img.global[2] = 5000;
        img.hue_offset[3] = 300;
        img.ccorr[1] = 9999;
        for (int i : {0, 4, 8}) img.ccorr[i] = r.zero_diag ? 0 : 777;
        LogCapture log;
        Check_Color_Valid(&img, 12345);
        EXPECT_EQ(img.global[0], 1023u);
        EXPECT_EQ(img.global[1], 1023u);
        EXPECT_EQ(img.global[2], 2047u);
        EXPECT_EQ(img.hue_offset[3], 255u);
        // Matrix words are not clipped: 9999 passes through, unlike the hue word, which drops from
        // 300 to 255.
        EXPECT_EQ(img.ccorr[1], 9999u);
        for (int i : {0, 4, 8}) EXPECT_EQ(img.ccorr[i], r.diag);
        EXPECT_EQ(log.count("ASH", "Check_Color_Valid: CCORR value is set from 0 to bypass."), r.bypass_lines);
        // Several words are out of range here, yet the message is expected once per call, not once
        // per word.
        EXPECT_EQ(log.count("ASH", "Check_Color_Valid: There are over scale tuning."), 1);
    }
    // Negative words count as negative in the diagonal sum.
    ColorRegisters img = neutral_image();
    // 0xFFFFFF00 is -256 as a signed word, so the sum is -256 + 100 + 100 = -56 and the bypass
    // applies. Added as unsigned it would look like a large positive number. The expected 1024
    // relies on the last row above leaving m_is13Bit at 0.
    img.ccorr[0] = 0xFFFFFF00u, img.ccorr[4] = 100, img.ccorr[8] = 100;
    Check_Color_Valid(&img, 0);
    EXPECT_EQ(img.ccorr[0], 1024u);
}

TEST_F(ColorMath, AnchorSpreading) {
    Color_Tuning t;
    std::memset(&t, 0, sizeof t);
    // Hidx holds the wheel positions of the seven anchors; Do_Tuning reads each anchor's value at
    // its position and fills the points between neighbouring anchors.
    const int32_t defaults[7] = {2, 4, 8, 11, 14, 17, 19};
    std::memcpy(t.Hidx, defaults, sizeof defaults);
    t.Hue[4] = 10.0f;  // red
    t.Hue[8] = 30.0f;  // skin
    t.Luma[8] = 8.0f;
    t.Do_Tuning();
    // Between red (4) and skin (8): S-curve 0, 0.125, 0.5, 0.875 of 20.
    EXPECT_FLOAT_EQ(t.Hue[4], 10.0f);
    // A quarter of the way along, the S-curve gives 0.125, so the hue is 10 + 0.125 * (30 - 10) =
    // 12.5.
    EXPECT_FLOAT_EQ(t.Hue[5], 12.5f);
    EXPECT_FLOAT_EQ(t.Hue[6], 20.0f);
    EXPECT_FLOAT_EQ(t.Hue[7], 27.5f);
    EXPECT_FLOAT_EQ(t.Hue[8], 30.0f);
    EXPECT_FLOAT_EQ(t.Luma[6], 4.0f);
    // Skin (8) to yellow (11): falls from 30 to 0 over three points.
    EXPECT_NEAR(t.Hue[9], 30.0f - 30.0f * 2.0f / 9.0f, 1e-5);
    EXPECT_FLOAT_EQ(t.Hue[3], 5.0f);  // magenta (2) to red (4): halfway

    // All anchors at one point: nothing written.
    Color_Tuning same;
    std::memset(&same, 0, sizeof same);
    for (int& h : same.Hidx) h = 5;
    same.Hue[5] = 9.0f;
    same.Do_Tuning();
    for (int k = 0; k < 20; ++k) EXPECT_EQ(same.Hue[k], k == 5 ? 9.0f : 0.0f);

    // An anchor off the wheel: its two slots are skipped.
    Color_Tuning off;
    std::memset(&off, 0, sizeof off);
    const int32_t bad[7] = {2, 4, 25, 11, 14, 17, 19};
    std::memcpy(off.Hidx, bad, sizeof bad);
    off.Hue[4] = 10.0f;
    off.Hue[11] = 20.0f;
    off.Do_Tuning();
    // Both stretches touching position 25, from 4 and to 11, stay at zero, although their valid
    // ends carry 10 and 20. The check at 12 shows that the stretches after them are still filled.
    for (int k = 5; k <= 10; ++k) EXPECT_EQ(off.Hue[k], 0.0f) << k;
    EXPECT_FLOAT_EQ(off.Hue[12], 20.0f - 20.0f * 2.0f / 9.0f);

    float reg[20][5] = {};
    t.Apply_Tuning(reg, 0.5f);
    // The strength scales the spread values: 20 * 0.5 = 10 for hue in column 0 and 4 * 0.5 = 2 for
    // luma in column 4. Because reg starts at zero, this does not tell adding from overwriting.
    EXPECT_FLOAT_EQ(reg[6][0], 10.0f);
    EXPECT_FLOAT_EQ(reg[6][4], 2.0f);
    EXPECT_EQ(reg[6][3], 0.0f);
}

}  // namespace
