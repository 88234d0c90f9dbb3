// HDR10+ auxiliary arithmetic: the software number, the anchor store of the
// working record and the luminance record conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "examples/hdr10plus_host.h"
#include "test_support.h"
#include "vistune/hdr.h"

using vt_test::LogCapture;

namespace {

std::unique_ptr<CPQHDR10PLUSFW> make_object() {
    std::unique_ptr<CPQHDR10PLUSFW> o(new CPQHDR10PLUSFW());
    hdr10plus_attach_storage(o.get());
    o->initReg();
    o->initHDR10plusRegEntry();
    return o;
}

__Double_Type__ num(uint64_t mantissa, int32_t exponent, int32_t msb) {
    __Double_Type__ d{};
    d.exponent = exponent;
    d.mantissa = mantissa;
    d.msb = msb;
    return d;
}

int msb_of(uint64_t v) { return v <= 1 ? 0 : 63 - __builtin_clzll(v); }

void expect_num(const __Double_Type__& d, uint64_t mantissa, int32_t exponent, int32_t msb, const char* what) {
    EXPECT_EQ(d.mantissa, mantissa) << what;
    EXPECT_EQ(d.exponent, exponent) << what;
    EXPECT_EQ(d.msb, msb) << what;
}

long double value(const __Double_Type__& d) { return std::ldexp(static_cast<long double>(d.mantissa), d.exponent); }

}  // namespace

TEST(Hdr10PlusArith, BitTable) {
    for (int i = 0; i < 63; ++i) EXPECT_EQ(bit_table[i], uint64_t{1} << (i + 1)) << i;
}

TEST(Hdr10PlusArith, QuotedExamples) {
    auto o = make_object();
    expect_num(o->double_mul_compute(num(uint64_t{1} << 40, 0, 40), uint64_t{1} << 30), uint64_t{1} << 60, 10, 60,
               "2^40 x 2^30");
    expect_num(o->double_div_compute(num(1, 0, 0), 3), 1, -2, 0, "1 / 3");
    expect_num(o->double_add_compute(num(1, -30, 0), num(2, -33, 1)), 5, -32, 2, "add");
}

TEST(Hdr10PlusArith, MultiplyShiftsTheLargerOperandAndBOnATie) {
    auto o = make_object();
    // Equal msb 40 and 40: s = 80, b gives up 20 bits.
    const uint64_t a = (uint64_t{1} << 40) + 1, b = (uint64_t{1} << 40) + (uint64_t{1} << 19);
    expect_num(o->double_mul_compute(num(a, 0, 40), b), a * (b >> 20), 20, 60, "tie");
    expect_num(o->double_mul_compute_simplify(num(a, 0, 40), b, 40), a * (b >> 20), 20, 60, "tie, simplified");
    // a's msb the larger: a gives up the bits.
    expect_num(o->double_mul_compute(num(uint64_t{3} << 50, 0, 51), uint64_t{1} << 20), (uint64_t{3} << 39) << 20,
               11, 60, "a larger");
    // Below 61 nothing is shifted.
    expect_num(o->double_mul_compute(num(1000, 5, 9), 1000), 1000000, 5, 19, "small");
}

TEST(Hdr10PlusArith, DivideCountsTheBitLength) {
    auto o = make_object();
    // b = 4: bit length 3 (the multiply would count msb 2).
    expect_num(o->double_div_compute(num(5, 0, 2), 4), (5u << 3) / 4, -3, 3, "5 / 4");
    // No room: a plain quotient.
    expect_num(o->double_div_compute(num(uint64_t{1} << 60, 0, 60), 3), (uint64_t{1} << 60) / 3, 0, 58, "no room");
    expect_num(o->double_div_compute(num(7, 0, 2), 0), 0, 0, 0, "by 0");
    // The simplified divide takes the caller's pre-shift.
    expect_num(o->double_div_compute_simplify(num(5, 0, 2), 4, 10), (5u << 10) / 4, -10, 10, "pre-shift 10");
}

TEST(Hdr10PlusArith, TableMsbKeepsItsValueFrom2To63) {
    auto o = make_object();
    // (2^62 + 1) x 2 = 2^63 + 2: at or above 2^63 the msb stays.
    __Double_Type__ d = o->double_mul_compute_simplify(num((uint64_t{1} << 62) + 1, 0, 33), 2, 0);
    EXPECT_EQ(d.mantissa, (uint64_t{1} << 63) + 2);
    EXPECT_EQ(d.msb, 33);
    d = o->double_mul_compute_simplify(num(3, 0, 1), 5, 2);
    EXPECT_EQ(d.msb, 3);
    EXPECT_EQ(o->double_mul_compute_simplify(num(1, 0, 0), 1, 0).msb, 0);
    EXPECT_EQ(o->double_mul_compute_simplify(num(0, 0, 7), 1, 0).msb, 0);
}

TEST(Hdr10PlusArith, MultiplyDivideBothBranches) {
    auto o = make_object();
    // Product 6 <= 2^(60 - 4): shifted by nc = 4 before the quotient.
    expect_num(o->double_mul_div_compute_simplify(num(2, 0, 1), 3, 1, 5, 4), (6u << 4) / 5, -4, 4, "shifted");
    // Product 2^50 > 2^(60 - 20): a plain quotient.
    const uint64_t p = uint64_t{1} << 50;
    expect_num(o->double_mul_div_compute_simplify(num(uint64_t{1} << 25, 0, 25), uint64_t{1} << 25, 25, 3, 20), p / 3,
               0, msb_of(p / 3), "plain");
    // The msb is not updated between the multiply and the divide.
    expect_num(o->double_mul_div_compute_simplify(num(1, 0, 0), 1, 0, 1, 0), 1, 0, 0, "ones");
}

// Mends: shifts of 64 or more yield 0, negative nb or nc count as 0, nc stops at 59.
TEST(Hdr10PlusArith, OutOfRangeShiftsAndCounts) {
    auto o = make_object();
    // a.msb 100 from a host: s = 163, a shifted right by 103.
    expect_num(o->double_mul_compute(num(12345, 0, 100), uint64_t{1} << 63), 0, 103, 0, "mul shift 103");
    // An exponent of 40 asks for a left shift of 72 in the add.
    expect_num(o->double_add_compute(num(1, 40, 0), num(9, -32, 3)), 9, -32, 3, "add shift 72");
    expect_num(o->double_add_compute(num(1, 31, 0), num(0, -200, 0)), uint64_t{1} << 63, -32, 63, "add shift 63");
    // A negative msb with a full-width divisor: left shift by 64.
    expect_num(o->double_div_compute(num(3, 0, -10), uint64_t{1} << 63), 0, -64, 0, "div shift 64");
    // Negative nb and nc count as 0.
    expect_num(o->double_mul_compute_simplify(num(3, 0, 1), 5, -7), 15, 0, 3, "nb < 0");
    expect_num(o->double_div_compute_simplify(num(12, 0, 3), 4, -7), 3, 0, 1, "div nb < 0");
    expect_num(o->double_mul_div_compute_simplify(num(3, 0, 1), 5, 2, 4, -3), 15 / 4, 0, 1, "nc < 0");
    // nc 80 is taken as 59: 1 <= 2^1, shifted by 59.
    expect_num(o->double_mul_div_compute_simplify(num(1, 0, 0), 1, 0, 1, 80), uint64_t{1} << 59, -59, 59, "nc 80");
}

// Beside an exact product and quotient in long double: the results stay
// within 2^62 and keep their value to the bits the shifts drop.
TEST(Hdr10PlusArith, RandomOperandsAgainstExactValues) {
    auto o = make_object();
    std::mt19937_64 rng(20261226);
    for (int n = 0; n < 20000; ++n) {
        const int ba = 1 + static_cast<int>(rng() % 61), bb = 1 + static_cast<int>(rng() % 63);
        const uint64_t am = (rng() >> (64 - ba)) | (uint64_t{1} << (ba - 1));
        const uint64_t b = (rng() >> (64 - bb)) | (uint64_t{1} << (bb - 1));
        const int32_t e = static_cast<int32_t>(rng() % 64) - 32;
        const __Double_Type__ a = num(am, e, msb_of(am));
        const long double va = value(a);

        const __Double_Type__ m = o->double_mul_compute(a, b);
        ASSERT_LT(m.mantissa, uint64_t{1} << 62);
        ASSERT_EQ(m.msb, msb_of(m.mantissa));
        const long double exact = va * static_cast<long double>(b);
        ASSERT_LE(value(m), exact);
        // At most one operand lost low bits, and it kept 61 minus the other's msb.
        const int kept = 61 - std::min(a.msb, msb_of(b));
        ASSERT_GE(value(m), exact * (1.0L - std::ldexp(1.0L, 1 - kept))) << am << " x " << b;

        const __Double_Type__ s = o->double_mul_compute_simplify(a, b, msb_of(b));
        ASSERT_EQ(s.mantissa, m.mantissa);
        ASSERT_EQ(s.exponent, m.exponent);
        ASSERT_EQ(s.msb, m.msb);

        const __Double_Type__ q = o->double_div_compute(a, b);
        ASSERT_EQ(q.msb, msb_of(q.mantissa));
        const long double vq = va / static_cast<long double>(b);
        ASSERT_LE(value(q), vq);
        ASSERT_GT(value(q) + std::ldexp(1.0L, q.exponent), vq);
    }
}

// --- Anchor store -----------------------------------------------------------

TEST(Hdr10PlusArith, SetValueOrders) {
    auto o = make_object();
    std::memset(&o->HDR10PLUS_Frame_Info, 0xEE, sizeof o->HDR10PLUS_Frame_Info);
    uint32_t coeff[9] = {400, 803, 1201, 1603, 2001, 2403, 2801, 3203, 4095};
    o->HDR10plus_EBZCurveParameters_SetValue(0, 0, coeff, 10);
    const __Dynamic_MetaData__& m = o->HDR10PLUS_Frame_Info;
    EXPECT_EQ(m.knee_point_x, 0u);
    EXPECT_EQ(m.knee_point_y, 0u);
    EXPECT_EQ(m.num_bezier_curve_anchors, 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.bezier_curve_anchors[i], coeff[i] >> 2) << i;
    EXPECT_EQ(m.bezier_curve_anchors[9], 0xEEEEEEEEu);

    // Order 1: the knee and a count of 0, no anchor copied (the coefficients are not read).
    o->HDR10plus_EBZCurveParameters_SetValue(100, 200, nullptr, 1);
    EXPECT_EQ(m.knee_point_x, 100u);
    EXPECT_EQ(m.knee_point_y, 200u);
    EXPECT_EQ(m.num_bezier_curve_anchors, 0u);
    EXPECT_EQ(m.bezier_curve_anchors[0], 100u);
}

// Mend: order 0 (which would write about 4e9 words), orders above 16 and a
// null coefficient pointer are refused.
TEST(Hdr10PlusArith, SetValueRefusals) {
    auto o = make_object();
    uint32_t coeff[20] = {};
    for (uint32_t& c : coeff) c = 4000;
    std::memset(&o->HDR10PLUS_Frame_Info, 0x5A, sizeof o->HDR10PLUS_Frame_Info);
    const __Dynamic_MetaData__ before = o->HDR10PLUS_Frame_Info;
    LogCapture log;
    o->HDR10plus_EBZCurveParameters_SetValue(1, 2, coeff, 0);
    o->HDR10plus_EBZCurveParameters_SetValue(1, 2, coeff, 17);
    o->HDR10plus_EBZCurveParameters_SetValue(1, 2, nullptr, 10);
    EXPECT_EQ(log.count_tag("PQ_HDR"), 3);
    EXPECT_EQ(std::memcmp(&before, &o->HDR10PLUS_Frame_Info, sizeof before), 0);
    // Order 16 fills all 15 anchors and nothing beyond.
    o->HDR10plus_EBZCurveParameters_SetValue(1, 2, coeff, 16);
    EXPECT_EQ(o->HDR10PLUS_Frame_Info.bezier_curve_anchors[14], 1000u);
    EXPECT_EQ(o->HDR10PLUS_Frame_Info.color_saturation_mapping_flag, before.color_saturation_mapping_flag);
}

TEST(Hdr10PlusArith, SetValueEntryLine) {
    auto o = make_object();
    o->pHDR10PLUS_FWReg->DebugFlags = 1;
    uint32_t coeff[1] = {8};
    LogCapture log;
    o->HDR10plus_EBZCurveParameters_SetValue(0, 0, coeff, 2);
    EXPECT_EQ(log.count("PQ_HDR", "HDR10plus_EBZCurveParameters_SetValue: ** [INFO] [Entry_Flag] [HDR10plus] "
                                  "HDR10plus_EBZCurveParameters_SetValue **"),
              1);
}

// --- Luminance record -----------------------------------------------------------

TEST(Hdr10PlusArith, LumSetValueExample) {
    ST2094_40_FrameLuminance& f = ST2094_40_Frame_Info;
    std::memset(&f, 0x77, sizeof f);
    f.maxscl[0] = 10000.0;
    f.maxscl[1] = 5000.0;
    f.maxscl[2] = 25.0;
    f.average_maxrgb = 1234.0;
    f.num_distribution_maxrgb_percentiles = 3;
    f.distribution_maxrgb_percentiles[0] = 100.0;
    f.distribution_maxrgb_percentiles[1] = 0.0;
    f.distribution_maxrgb_percentiles[2] = 500.0;
    f.distribution_maxrgb_percentages[0] = 10;
    f.distribution_maxrgb_percentages[1] = 50;
    f.distribution_maxrgb_percentages[2] = 99;
    LumSetValue();
    EXPECT_EQ(f.maxscl[0], 1000.0);
    EXPECT_EQ(f.maxscl[1], 500.0);
    EXPECT_EQ(f.maxscl[2], 2.5);
    EXPECT_EQ(f.average_maxrgb, 123.4);
    EXPECT_EQ(f.num_distribution_maxrgb_percentiles, 2);
    EXPECT_EQ(f.distribution_maxrgb_percentiles[0], 10.0);
    EXPECT_EQ(f.distribution_maxrgb_percentiles[1], 50.0);
    EXPECT_EQ(f.distribution_maxrgb_percentages[0], 10u);
    EXPECT_EQ(f.distribution_maxrgb_percentages[1], 99u);
    // Entries from the new count on keep their old values.
    EXPECT_EQ(f.distribution_maxrgb_percentiles[2], 500.0);
    EXPECT_EQ(f.leading[0], 0x77);
    EXPECT_EQ(f.trailing[139], 0x77);
    // A second call divides again.
    LumSetValue();
    EXPECT_EQ(f.maxscl[0], 100.0);
    EXPECT_EQ(f.distribution_maxrgb_percentiles[0], 1.0);
}

// Mend: a count above 15 walks at most the 15 entries the record holds.
TEST(Hdr10PlusArith, LumSetValueStopsAtFifteenEntries) {
    ST2094_40_FrameLuminance& f = ST2094_40_Frame_Info;
    std::memset(&f, 0x77, sizeof f);
    f.num_distribution_maxrgb_percentiles = 40;
    for (int i = 0; i < 15; ++i) {
        f.distribution_maxrgb_percentiles[i] = i == 4 ? 0.0 : 10.0 * (i + 1);
        f.distribution_maxrgb_percentages[i] = static_cast<uint32_t>(i);
    }
    ST2094_40_FrameLuminance before = f;
    LumSetValue();
    EXPECT_EQ(f.num_distribution_maxrgb_percentiles, 39);
    EXPECT_EQ(f.distribution_maxrgb_percentiles[4], 6.0);
    EXPECT_EQ(f.distribution_maxrgb_percentages[4], 5u);
    EXPECT_EQ(f.distribution_maxrgb_percentiles[13], 15.0);
    EXPECT_EQ(std::memcmp(f.trailing, before.trailing, sizeof f.trailing), 0);
    // A count below 1 only divides the peaks.
    f.num_distribution_maxrgb_percentiles = -3;
    before = f;
    LumSetValue();
    EXPECT_EQ(f.num_distribution_maxrgb_percentiles, -3);
    EXPECT_EQ(std::memcmp(f.distribution_maxrgb_percentiles, before.distribution_maxrgb_percentiles,
                          sizeof f.distribution_maxrgb_percentiles),
              0);
}
