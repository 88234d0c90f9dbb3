// HDR10+ auxiliary arithmetic for hosts: a software number with a 64-bit
// mantissa, the anchor store of the working record and the luminance record
// conversion. Nothing in the frame calls these.
#include <cstring>

#include "hdr/hdr10plus_internal.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10plus;

const uint64_t bit_table[63] = {
#define P(i) (uint64_t{1} << ((i) + 1))
    P(0),  P(1),  P(2),  P(3),  P(4),  P(5),  P(6),  P(7),  P(8),  P(9),  P(10), P(11), P(12),
    P(13), P(14), P(15), P(16), P(17), P(18), P(19), P(20), P(21), P(22), P(23), P(24), P(25),
    P(26), P(27), P(28), P(29), P(30), P(31), P(32), P(33), P(34), P(35), P(36), P(37), P(38),
    P(39), P(40), P(41), P(42), P(43), P(44), P(45), P(46), P(47), P(48), P(49), P(50), P(51),
    P(52), P(53), P(54), P(55), P(56), P(57), P(58), P(59), P(60), P(61), P(62),
#undef P
};

ST2094_40_FrameLuminance ST2094_40_Frame_Info = {};

namespace {

// Shifts by 64 bits or more yield 0 (a plain shift would be undefined).
uint64_t shl(uint64_t v, int64_t n) { return n >= 64 ? 0 : v << n; }
uint64_t shr(uint64_t v, int64_t n) { return n >= 64 ? 0 : v >> n; }

// Index of the highest set bit; 0 for 0 and 1.
int32_t msb(uint64_t v) {
    int32_t i = 0;
    while (v > 1) {
        v >>= 1;
        ++i;
    }
    return i;
}

// Bit length: 64 minus the leading zero bits, 0 for 0.
int32_t bit_length(uint64_t v) { return v == 0 ? 0 : msb(v) + 1; }

// The table form of msb: the smallest i with v < 2^(i + 1); v >= 2^63
// keeps the previous value.
int32_t msb_from_table(uint64_t v, int32_t previous) {
    for (int32_t i = 0; i < 63; ++i)
        if (v < bit_table[i]) return i;
    return previous;
}

// Exponents move modulo 2^32, as the 32-bit field holds them.
int32_t exp_add(int32_t e, int64_t d) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(e) + d));
}

uint64_t quot(uint64_t a, uint64_t b) { return b == 0 ? 0 : a / b; }

// The multiply step of both multiplies: the operand with the larger msb
// gives up low bits so that the product stays within about 61 bits; b on a
// tie. Does not update msb.
__Double_Type__ multiply(__Double_Type__ a, uint64_t b, int64_t nb) {
    const int64_t s = static_cast<int64_t>(a.msb) + nb;
    if (s >= 61) {
        const int64_t sh = s - 60;
        if (nb >= a.msb)
            b = shr(b, sh);
        else
            a.mantissa = shr(a.mantissa, sh);
        a.exponent = exp_add(a.exponent, sh);
    }
    a.mantissa *= b;
    return a;
}

// a / b with a pre-shift of nb bits where the mantissa has room.
__Double_Type__ divide(__Double_Type__ a, uint64_t b, int64_t nb) {
    if (static_cast<int64_t>(a.msb) + nb < 61) {
        a.mantissa = quot(shl(a.mantissa, nb), b);
        a.exponent = exp_add(a.exponent, -nb);
    } else {
        a.mantissa = quot(a.mantissa, b);
    }
    return a;
}

// Brings an operand to exponent -32.
__Double_Type__ to_exponent_m32(__Double_Type__ a) {
    if (a.exponent == -32) return a;
    if (a.exponent > -32)
        a.mantissa = shl(a.mantissa, static_cast<int64_t>(a.exponent) + 32);
    else if (a.exponent < -95)
        a.mantissa = 0;
    else
        a.mantissa >>= (-32 - a.exponent);
    a.exponent = -32;
    a.msb = msb(a.mantissa);
    return a;
}

int64_t non_negative(int n) { return n < 0 ? 0 : n; }

}  // namespace

__Double_Type__ CPQHDR10PLUSFW::double_mul_compute(__Double_Type__ a, uint64_t b) {
    a = multiply(a, b, msb(b));
    a.msb = msb(a.mantissa);
    return a;
}

__Double_Type__ CPQHDR10PLUSFW::double_div_compute(__Double_Type__ a, uint64_t b) {
    a = divide(a, b, bit_length(b));
    a.msb = msb(a.mantissa);
    return a;
}

__Double_Type__ CPQHDR10PLUSFW::double_add_compute(__Double_Type__ a, __Double_Type__ b) {
    a = to_exponent_m32(a);
    b = to_exponent_m32(b);
    a.mantissa += b.mantissa;
    a.msb = msb(a.mantissa);
    return a;
}

__Double_Type__ CPQHDR10PLUSFW::double_mul_compute_simplify(__Double_Type__ a, uint64_t b, int nb) {
    a = multiply(a, b, non_negative(nb));
    a.msb = msb_from_table(a.mantissa, a.msb);
    return a;
}

__Double_Type__ CPQHDR10PLUSFW::double_div_compute_simplify(__Double_Type__ a, uint64_t b, int nb) {
    a = divide(a, b, non_negative(nb));
    a.msb = msb_from_table(a.mantissa, a.msb);
    return a;
}

__Double_Type__ CPQHDR10PLUSFW::double_mul_div_compute_simplify(__Double_Type__ a, uint64_t b, int nb, uint64_t c,
                                                                int nc) {
    a = multiply(a, b, non_negative(nb));
    // nc beyond 59 would index outside the table.
    const int64_t n = non_negative(nc) > 59 ? 59 : non_negative(nc);
    if (a.mantissa > bit_table[59 - n]) {
        a.mantissa = quot(a.mantissa, c);
    } else {
        a.mantissa = quot(a.mantissa << n, c);
        a.exponent = exp_add(a.exponent, -n);
    }
    a.msb = msb_from_table(a.mantissa, a.msb);
    return a;
}

void CPQHDR10PLUSFW::HDR10plus_EBZCurveParameters_SetValue(uint32_t knee_x, uint32_t knee_y, uint32_t* coeff,
                                                           uint32_t order) {
    static const char fn[] = "HDR10plus_EBZCurveParameters_SetValue";
    enter(pHDR10PLUS_FWReg, fn, "HDR10plus_EBZCurveParameters_SetValue");
    // The record holds 15 anchors: orders 1..16.
    if (order == 0 || order > 16) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: order %u is outside 1..16, nothing set\n", fn, order);
        return;
    }
    if (!present(coeff != nullptr || order == 1, fn, "coeff")) return;
    __Dynamic_MetaData__& m = HDR10PLUS_Frame_Info;
    m.knee_point_x = knee_x;
    m.knee_point_y = knee_y;
    m.num_bezier_curve_anchors = order - 1;
    for (uint32_t i = 0; i + 1 < order; ++i) m.bezier_curve_anchors[i] = coeff[i] >> 2;
}

void LumSetValue() {
    ST2094_40_FrameLuminance& f = ST2094_40_Frame_Info;
    for (double& v : f.maxscl) v /= 10.0;
    f.average_maxrgb /= 10.0;
    // At most the 15 entries the record holds.
    const int32_t n = f.num_distribution_maxrgb_percentiles > 15 ? 15 : f.num_distribution_maxrgb_percentiles;
    int32_t j = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (f.distribution_maxrgb_percentiles[i] != 0.0) {
            f.distribution_maxrgb_percentiles[j] = f.distribution_maxrgb_percentiles[i] / 10.0;
            f.distribution_maxrgb_percentages[j] = f.distribution_maxrgb_percentages[i];
            ++j;
        } else {
            --f.num_distribution_maxrgb_percentiles;
        }
    }
}
