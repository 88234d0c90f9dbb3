// The 20-point HSY hue wheel: conversions between the register image, the
// knot-point model and RGB, the validity pass and the hue-anchor tuning.
#include <cmath>
#include <cstring>

#include "color/color_internal.h"
#include "common/vt_math.h"
#include "vistune_platform.h"

namespace vt {
namespace color {

// Moves colour settings from register words to editable hue, saturation and luma knots and back.
// Input_Color_Struct_to_HSY unpacks the words into a Color_20, HSY_gain_to_HSY expands them into
// 60 rows (three saturation knots for each of 20 hues), HSY_to_HSY_gain turns edited rows back
// into gains, and Output_Color_Struct_from_HSY packs them. The two gain conversions share a
// reference table: the first stores the current thresholds in it and the second divides by them,
// so both need the same table, in that order. Color_Tuning instead adds interpolated offsets
// straight to the register-scale values.
float const kWheelHue[kWheelPoints] = {0,      22.5f,  45,   67.5f, 90,     101.25f, 112.5f,
                                       123.75f, 135,   146.25f, 157.5f, 168.75f, 180,   202.5f,
                                       225,     247.5f, 270,  292.5f, 315,   337.5f};
float const kWheelLuma[kWheelPoints] = {165, 270, 381, 386, 343, 321, 349, 466, 569, 667,
                                        768, 881, 854, 750, 639, 633, 676, 670, 451, 251};
// Serves both as the third saturation knot of each hue and as the upper limit for edited
// saturations in HSY_to_HSY_gain.
float const kWheelMaxSat[kWheelPoints] = {483, 459, 511, 490, 483, 509, 518, 475, 456, 454,
                                          470, 508, 483, 459, 511, 490, 483, 518, 456, 470};

Ycc rgb_to_ycc(float const* rgb) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    // The luma weights add up to 1024 and each chroma row adds up to 0, so a grey input keeps its
    // value as y and has no chroma.
    return {(306.0f * r + 601.0f * g + 117.0f * b) / 1024.0f,
            (-173.0f * r - 339.0f * g + 512.0f * b) / 1024.0f,
            (512.0f * r - 429.0f * g - 83.0f * b) / 1024.0f};
}

void ycc_to_rgb(float y, float cb, float cr, float* rgb) {
    // Nothing is clamped: strongly saturated colours can leave the input range, and callers must
    // expect that.
    rgb[0] = (1024.0f * y - cb + 1436.0f * cr) / 1024.0f;
    rgb[1] = (1024.0f * y - 353.0f * cb - 731.0f * cr) / 1024.0f;
    rgb[2] = (1024.0f * y + 1814.0f * cb + cr) / 1024.0f;
}

float hue_of(float cb, float cr) {
    // The axes are settled first, which avoids dividing by a zero cb and gives grey a hue of 0.
    if (cb == 0.0f) return cr > 0.0f ? 90.0f : (cr < 0.0f ? 270.0f : 0.0f);
    if (cr == 0.0f) return cb > 0.0f ? 0.0f : 180.0f;
    const float deg = std::atan(cr / cb) * 180.0f;
    const float a = static_cast<float>(static_cast<double>(deg) / 3.14159265);
    // atan covers just the right half-plane, so the signs restore the quadrant. Cb -1 with cr 1
    // gives -45, then 135; cb 1 with cr -1 gives -45, then 315.
    if (cb < 0.0f) return a + 180.0f;
    return cr < 0.0f ? a + 360.0f : a;
}

float chroma_of(float cb, float cr) {
    const double s = static_cast<double>(cb) * cb + static_cast<double>(cr) * cr;
    return std::fabs(std::sqrt(static_cast<float>(s)));
}

void hsy_to_rgb(float const* hsy, float* rgb) {
    const float angle = static_cast<float>(static_cast<double>(hsy[0] / 180.0f) * 3.14159265);
    // Hue and saturation are polar coordinates of the chroma plane, with cb as the zero-degree
    // axis, matching hue_of and chroma_of.
    const float cb = hsy[1] * std::cos(angle);
    const float cr = hsy[1] * std::sin(angle);
    ycc_to_rgb(hsy[2], cb, cr, rgb);
}

namespace {

// Register words of a wheel point.
struct PointWords {
    int luma;      // word of its own luma, or -1 (points 5, 7, 9, 11)
    int gain;      // first word of its saturation arrays
    int stride;    // group size: distance between the five arrays
    int hue;
};

PointWords point_words(int k) {
    static constexpr int kLumaWord[kWheelPoints] = {3,  4,  5,  6,  7,  -1, 8,  -1, 9,  -1,
                                                    10, -1, 11, 12, 13, 14, 15, 16, 17, 18};
    // Points fall into four groups, each storing its five saturation arrays one after another, so
    // the stride equals the group size. Point 12 is second in the group at 74 with stride 6: gains
    // at 75, 81 and 87, thresholds at 93 and 99, hue at 131.
    int base, first, n;
    if (k < 3) {
        base = 19, first = 0, n = 3;
    } else if (k < 11) {
        base = 34, first = 3, n = 8;
    } else if (k < 17) {
        base = 74, first = 11, n = 6;
    } else {
        base = 104, first = 17, n = 3;
    }
    return {kLumaWord[k], base + (k - first), n, 119 + k};
}

// Word indices throughout rely on the register struct being a gapless run of 32-bit fields.
uint32_t const* words_of(ColorRegisters const* r) { return reinterpret_cast<uint32_t const*>(r); }
uint32_t* words_of(ColorRegisters* r) { return reinterpret_cast<uint32_t*>(r); }

// Float field to register word: truncation with saturation.
uint32_t to_word(float v) { return vt::sat_cast<uint32_t>(v); }

}  // namespace
}  // namespace color
}  // namespace vt

using namespace vt::color;

void RGB2HSY_ext(float const* rgb, float* hsy) {
    // The conversion finishes before hsy is written, so both pointers may name the same three
    // floats.
    const Ycc c = rgb_to_ycc(rgb);
    hsy[0] = hue_of(c.cb, c.cr);
    hsy[1] = chroma_of(c.cb, c.cr);
    hsy[2] = c.y;
}

void Init_Default_HSY(float (*table)[3]) {
    for (int k = 0; k < kWheelPoints; ++k) {
        // Rows are indexed 20 * set + k, so the caller's table needs 60 rows. The sets differ in
        // saturation alone; hue and luma repeat.
        const float sat[3] = {120.0f, 240.0f, kWheelMaxSat[k]};
        for (int set = 0; set < 3; ++set) {
            table[20 * set + k][0] = kWheelHue[k];
            table[20 * set + k][1] = sat[set];
            table[20 * set + k][2] = kWheelLuma[k];
        }
    }
}

int Input_Color_Struct_to_HSY(ColorRegisters const* in, Color_20* c) {
    const uint32_t* w = words_of(in);
    for (int i = 0; i < 9; ++i) c->ccorr[i] = static_cast<float>(w[139 + i]);
    uint32_t luma[kWheelPoints];
    for (int k = 0; k < kWheelPoints; ++k) {
        const PointWords p = point_words(k);
        if (p.luma >= 0) luma[k] = w[p.luma];
    }
    // These four points have no luma word and take the mean of their neighbours, rounded down: 128
    // and 131 give 129. The neighbours all have their own words, so this must follow the loop
    // above.
    for (int k = 5; k <= 11; k += 2) luma[k] = (luma[k - 1] + luma[k + 1]) >> 1;
    for (int k = 0; k < kWheelPoints; ++k) {
        const PointWords p = point_words(k);
        float* reg = c->pointReg[k];
        // The column order is hue, three saturation gains, luma. Both gain conversions, the packer
        // and Apply_Tuning depend on it.
        reg[0] = static_cast<float>(w[p.hue]);
        reg[1] = static_cast<float>(w[p.gain]);
        reg[2] = static_cast<float>(w[p.gain + p.stride]);
        reg[3] = static_cast<float>(w[p.gain + 2 * p.stride]);
        reg[4] = static_cast<float>(luma[k]);
        c->satThr[k][0] = static_cast<float>(w[p.gain + 3 * p.stride]);
        c->satThr[k][1] = static_cast<float>(w[p.gain + 4 * p.stride]);
    }
    return 1;
}

void HSY_gain_to_HSY(Color_20* c, float (*table)[3]) {
    for (int k = 0; k < kWheelPoints; ++k) {
        const float* reg = c->pointReg[k];
        // Threshold registers hold a quarter of the saturation: 30 stands for 120.
        const float s1 = 4.0f * c->satThr[k][0];
        const float s2 = 4.0f * c->satThr[k][1];
        const float s3 = table[40 + k][1];
        // 128 is neutral and one step is 360/1024 degree, so a register value of 192 turns the hue
        // by 22.5 degrees.
        const float h = table[k][0] + (reg[0] - 128.0f) * 0.3515625f;
        const float g1 = reg[1] / 128.0f, g2 = reg[2] / 128.0f, g3 = reg[3] / 128.0f;
        const float l = (reg[4] - 128.0f) / 128.0f;
        // Each gain is the slope of one segment, and each segment starts where the previous one
        // ended, so the curve stays continuous. With knots 120 and 240, a first gain of 160 moves
        // 120 to 150; a neutral second gain then puts 240 at 270.
        const float t1 = s1 * g1;
        const float t2 = t1 + (s2 - s1) * g2;
        const float t3 = t2 + (s3 - s2) * g3;
        const float y0 = table[k][2];
        const float knots[3] = {s1, s2, s3};
        const float sats[3] = {t1, t2, t3};
        for (int set = 0; set < 3; ++set) {
            float* row = c->hsy[20 * set + k];
            // The luma shift grows with the knot's saturation before gain, so colours near grey
            // hardly change. Register 136 at knot 120 adds 7.5.
            const float y = y0 + knots[set] * l;
            row[0] = h;
            row[1] = sats[set];
            row[2] = y < 1024.0f ? y : 1024.0f;
        }
        // Records the thresholds really in use, so HSY_to_HSY_gain measures edits against these
        // knots rather than the defaults. The third set keeps its saturation.
        table[k][1] = s1;
        table[20 + k][1] = s2;
    }
}

void HSY_to_HSY_gain(Color_20* c, float (*table)[3]) {
    for (int row = 0; row < 60; ++row) {
        float* p = c->hsy[row];
        // The limits are written back into the caller's rows. Luma is limited in the first two
        // sets, the ones the luma gain is computed from.
        p[1] = vt::clamp(p[1], 0.0f, kWheelMaxSat[row % 20]);
        if (row < 40) p[2] = vt::clamp(p[2], 0.0f, 1023.0f);
    }
    for (int k = 0; k < kWheelPoints; ++k) {
        const float* r1 = c->hsy[k];
        const float* r2 = c->hsy[20 + k];
        const float* r3 = c->hsy[40 + k];
        const float* d1 = table[k];
        const float* d2 = table[20 + k];
        const float* d3 = table[40 + k];
        float* reg = c->pointReg[k];

        // Hue is taken from the middle set. A difference across 0 degrees is folded to the short
        // way round: 350 against 10 gives 340, then -20, which becomes register 71.
        float dh = r2[0] - d2[0];
        if (dh > 128.0f)
            dh -= 360.0f;
        else if (dh < -128.0f)
            dh += 360.0f;
        // Beyond the register's reach below neutral the offset saturates at 0
        // (wrapping it would program the opposite shift).
        int64_t q = vt::sat_cast<int32_t>(std::floor(dh / 0.3515625f + 0.5f)) + int64_t{128};
        if (q < 0) q = 0;
        if (q >= 8192) q -= 8192;
        reg[0] = static_cast<float>(q);

        // Gains are the edited spans over the table's spans, with 128 as unity: 150 against 120
        // gives 160. The table's first saturation must be non-zero and its three saturations
        // distinct, since they form the divisors.
        reg[1] = std::floor(r1[1] / d1[1] * 128.0f + 0.5f);
        reg[2] = std::floor((r2[1] - r1[1]) / (d2[1] - d1[1]) * 128.0f);
        reg[3] = std::floor((r3[1] - r2[1]) / (d3[1] - d2[1]) * 128.0f + 0.5f);
        // Luma gain is the mean of two estimates, one per knot, each the relative luma change
        // times 512 over the knot's saturation. At saturation 128, a change from 500 to 525 gives
        // 0.2, or 153.6; with the other knot neutral the result is 141.
        const float u = (r1[2] - d1[2]) / d1[2] * 512.0f / d1[1];
        const float v = (r2[2] - d2[2]) / d2[2] * 512.0f / d2[1];
        reg[4] = std::floor(((128.0f * u + 128.0f) + (128.0f * v + 128.0f)) * 0.5f + 0.5f);
        c->satThr[k][0] = d1[1] * 0.25f;
        c->satThr[k][1] = d2[1] * 0.25f;
    }
}

void Output_Color_Struct_from_HSY(ColorRegisters* out, Color_20* c) {
    uint32_t* w = words_of(out);
    for (int i = 0; i < 9; ++i) w[139 + i] = to_word(std::floor(c->ccorr[i] + 0.5f));
    for (int k = 0; k < kWheelPoints; ++k) {
        const PointWords p = point_words(k);
        const float* reg = c->pointReg[k];
        // Values are truncated, so fractions left by Apply_Tuning are dropped here. The 8-bit
        // limits are applied separately by Check_Color_Valid.
        w[p.hue] = to_word(reg[0]);
        w[p.gain] = to_word(reg[1]);
        w[p.gain + p.stride] = to_word(reg[2]);
        w[p.gain + 2 * p.stride] = to_word(reg[3]);
        w[p.gain + 3 * p.stride] = to_word(c->satThr[k][0]);
        w[p.gain + 4 * p.stride] = to_word(c->satThr[k][1]);
        // Points without a luma word are skipped; reading the registers back derives them from
        // their neighbours again.
        if (p.luma >= 0) w[p.luma] = to_word(reg[4]);
    }
}

void Check_Color_Valid(ColorRegisters* r, unsigned int) {
    uint32_t* w = words_of(r);
    if (w[0] > 1023u) w[0] = 1023u;
    if (w[1] > 1023u) w[1] = 1023u;
    if (w[2] > 2047u) w[2] = 2047u;
    // Covers the luma, saturation and hue words together, stopping short of the matrix at 139.
    for (int i = 3; i <= 138; ++i)
        if (w[i] > 255u) w[i] = 255u;
    // Summed in 64 bits so that three large words cannot overflow. A zero or negative diagonal is
    // replaced by unity, while the off-diagonal words stay as they are.
    const int64_t diag = static_cast<int64_t>(vt::i32(w[139])) + vt::i32(w[143]) + vt::i32(w[147]);
    if (diag < 1) {
        const uint32_t one = m_is13Bit == 1 ? 2048u : 1024u;
        w[139] = w[143] = w[147] = one;
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: CCORR value is set from 0 to bypass.",
                            "Check_Color_Valid");
    }
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: There are over scale tuning.", "Check_Color_Valid");
}

int SCurve(double in, double power, double* out) {
    // Written as a negated range test so that NaN also takes the default.
    if (!(in >= 0.0 && in <= 1.0)) {
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: in=%f is not between 0~1, use default out",
                            "SCurve", in);
        *out = 0.5;
        return 0;
    }
    // Two mirrored halves meet at 0.5. With power 2, an input of 0.25 gives 0.125 and 0.75 gives
    // 0.875; power 1 returns the input.
    if (in < 0.5)
        *out = 0.5 * std::pow(2.0 * in, power);
    else if (in == 0.5)
        *out = 0.5;
    else
        *out = 1.0 - 0.5 * std::pow(2.0 * (1.0 - in), power);
    return 1;
}

int BellCurve(double in, double power, double* out) {
    // The fallback equals the value at the centre, which is 1 for a positive power. Below 0.5 the
    // base 2 * in - 1 is negative, so power must be a whole number there, or pow yields NaN.
    if (!(in >= 0.0 && in <= 1.0)) {
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: in=%f is not between 0~1, use default out",
                            "BellCurve", in);
        *out = 1.0 - std::fabs(std::pow(0.0, power));
        return 0;
    }
    *out = 1.0 - std::fabs(std::pow(2.0 * in - 1.0, power));
    return 1;
}

void Color_Tuning::Do_Tuning() {
    float* arrays[4] = {Hue, Sat1, Sat2, Luma};
    for (int k = 0; k < 7; ++k) {
        const int a = Hidx[k];
        // The modulo closes the ring, so the last anchor blends into the first. Anchors are
        // expected in wheel order: a pair running backwards spans most of the wheel and overwrites
        // the anchors between.
        const int b = Hidx[(k + 1) % 7];
        // Anchors off the wheel index nothing.
        if (a < 0 || a >= kWheelPoints || b < 0 || b >= kWheelPoints) continue;
        int d = b - a;
        // A segment may cross the end of the wheel: from 18 to 2 the distance becomes 4, covering
        // points 18, 19, 0 and 1.
        if (d < 0) d += kWheelPoints;
        if (d == 0) continue;
        float delta[4];
        for (int n = 0; n < 4; ++n) delta[n] = arrays[n][b] - arrays[n][a];
        for (int j = 0; j < d; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(d);
            double s = 0.0;
            // At j = 0 the curve gives 0, so the anchor is rewritten unchanged and stays a valid
            // base for the rest of the segment. A delta of 16 over four points adds 0, 2, 8 and
            // 14.
            SCurve(t, 2.0, &s);
            const int i = (a + j) % kWheelPoints;
            for (int n = 0; n < 4; ++n)
                arrays[n][i] = static_cast<float>(arrays[n][a] + s * delta[n]);
        }
    }
}

void Color_Tuning::Apply_Tuning(float (*pointReg)[5], float factor) {
    for (int k = 0; k < kWheelPoints; ++k) {
        // Offsets accumulate, so a second call on the same values applies the tuning twice. Column
        // 3, the third saturation gain, has no tuning array and is left alone.
        pointReg[k][0] += factor * Hue[k];
        pointReg[k][1] += factor * Sat1[k];
        pointReg[k][2] += factor * Sat2[k];
        pointReg[k][4] += factor * Luma[k];
    }
}
