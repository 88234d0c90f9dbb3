// Colour-temperature maths, the panel matrices and the small clamps shared
// by the colour classes. Stateless.
#include <cmath>

#include "color/color_internal.h"
#include "common/vt_math.h"
#include "vistune_platform.h"

// Turns panel primaries given in XYZ, chromaticities and colour temperatures into one another and
// into 3x3 matrices, which are nine floats stored row by row. A white-point correction combines
// the steps: Cal_XYZ2RGB inverts a panel's primary matrix, Color_Temperature_to_xy supplies a
// target, and xy_to_CCORR turns both into diagonal gains. xy_cali_by_panel chains rgb_to_xyz,
// Inverse_3x3 and mul3 to carry a colour from a reference panel to another. No function here reads
// the flag below; Check_Color_Valid uses it to choose the matrix's unity value.
VISTUNE_API int m_is13Bit = 0;

using vt::color::kAshTag;

void RGBXYZ_to_Whitexy(RGB_XYZ p, float& x, float& y) {
    const float sx = p.RX + p.GX + p.BX;
    const float sy = p.RY + p.GY + p.BY;
    const float sz = p.RZ + p.GZ + p.BZ;
    x = sx / (sx + sy + sz);
    y = sy / (sx + sy + sz);
}

void xy_to_Color_Temperature(float x, float y, int& cct) {
    // A y of zero or below also lands here, so the caller gets a fixed, very high temperature
    // instead of the cubic's result.
    if (static_cast<double>(y) < 1e-9) {
        cct = 100000;
        return;
    }
    // McCamy's cubic approximation. For x = 0.3127, y = 0.3290, n is about 0.1348 and the terms
    // 1.1 + 65.4 + 920.7 + 5517 give about 6504 K.
    const double n = (static_cast<double>(x) - 0.332) / (0.1858 - static_cast<double>(y));
    cct = vt::sat_cast<int>(437.0 * n * n * n + 3601.0 * n * n + 6831.0 * n + 5517.0);
}

int Color_Temperature_to_xy(int cct, float& x, float& y) {
    // The fits below hold from 1667 K to 24999 K. Outside that range x and y are still written,
    // with a default white, and the 0 returned tells the caller so.
    if (cct < 1667 || cct > 24999) {
        x = 0.324f;
        y = 0.3336f;
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                            "%s: color temperature=%d out of range! use default target x,y",
                            "Color_Temperature_to_xy", cct);
        return 0;
    }
    const double t = cct;
    const double t2 = t * t, t3 = t2 * t;
    if (cct < 4000)
        x = static_cast<float>(-266123900.0 / t3 - 234358.0 / t2 + 877.6956 / t + 0.17991);
    else
        x = static_cast<float>(-3025846900.0 / t3 + 2107037.9 / t2 + 222.6347 / t + 0.24039);
    // y is a cubic in x, so x must be final first. 6500 K gives x of about 0.3135, then y of about
    // 0.3237.
    const double xd = x;
    const double x2 = xd * xd, x3 = x2 * xd;
    if (cct <= 2221)
        y = static_cast<float>(-1.1063814 * x3 - 1.3481102 * x2 + 2.18555832 * xd - 0.20219683);
    else if (cct <= 3999)
        y = static_cast<float>(-0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * xd - 0.16748867);
    else
        y = static_cast<float>(3.081758 * x3 - 5.8733867 * x2 + 3.75112997 * xd - 0.37001483);
    return 1;
}

void Strength_to_Color_Temperature(float maxPercentage, int level, float ct2, float ct1, float ct0,
                                   int& cct) {
    const float p = static_cast<float>(level) / 255.0f * maxPercentage;
    const double pd = p;
    // A quadratic in the scaled level; the 0.5 with the floor rounds to the nearest kelvin. Level
    // 51 with maxPercentage 0.5 evaluates it at 0.1, and level 0 leaves just ct0.
    const double v = static_cast<double>(ct2) * (pd * pd) + static_cast<double>(p * ct1) +
                     static_cast<double>(ct0) + 0.5;
    cct = vt::sat_cast<int>(std::floor(v));
}

void Inverse_3x3(float* in, float* out) {
    // All nine inputs are copied before anything is written, so in and out may be the same array.
    const float a = in[0], b = in[1], c = in[2];
    const float d = in[3], e = in[4], f = in[5];
    const float g = in[6], h = in[7], i = in[8];
    const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const float c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    const float c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    const double det = static_cast<double>(a) * c00 + static_cast<double>(b) * c01 +
                       static_cast<double>(c) * c02;
    if (det == 0.0) {
        // Indices 0, 4 and 8 are the diagonal: a determinant of exactly zero yields the identity,
        // so callers still get a usable matrix.
        for (int k = 0; k < 9; ++k) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Singular matrix!", "Inverse_3x3");
        return;
    }
    // The cofactors are listed transposed, since the inverse is the adjugate (not the cofactor
    // matrix) over the determinant.
    const float cof[9] = {c00, c10, c20, c01, c11, c21, c02, c12, c22};
    for (int k = 0; k < 9; ++k) out[k] = static_cast<float>(static_cast<double>(cof[k]) / det);
}

void Cal_XYZ2RGB(RGB_XYZ p, float* xyzToRgb) {
    // The summed Y of the three primaries is the white luminance. Dividing by it makes the Y row
    // add up to 1, so full drive on all channels means Y = 1.
    const float yw = p.RY + p.GY + p.BY;
    float n[9] = {p.RX / yw, p.GX / yw, p.BX / yw,
                  p.RY / yw, p.GY / yw, p.BY / yw,
                  p.RZ / yw, p.GZ / yw, p.BZ / yw};
    Inverse_3x3(n, xyzToRgb);
}

void Init_CCORR(float* m) {
    for (int k = 0; k < 9; ++k) m[k] = 0.0f;
}

void xy_to_CCORR(float* m, float x, float y, float* gains) {
    // The target is rebuilt as XYZ with Y = 1, which is why m[1], m[4] and m[7] are added without
    // a factor.
    const float X = x / y;
    const float Z = (1.0f - x - y) / y;
    const float r = m[0] * X + m[1] + m[2] * Z;
    const float g = m[3] * X + m[4] + m[5] * Z;
    const float b = m[6] * X + m[7] + m[8] * Z;
    float top = r > g ? r : g;
    top = top > b ? top : b;
    Init_CCORR(gains);
    // A target without a positive finite channel (far outside the gamut,
    // y of 0) has no white-point gains: leave the white alone.
    if (!(top > 0.0f) || !std::isfinite(top) || !std::isfinite(r) || !std::isfinite(g) ||
        !std::isfinite(b)) {
        gains[0] = gains[4] = gains[8] = 1.0f;
        return;
    }
    // Dividing by the largest channel keeps every gain at or below 1: the strongest channel stays
    // at full drive and the others are reduced. Channels 1.25, 1.0 and 0.5 become 1, 0.8 and 0.4.
    gains[0] = r / top;
    gains[4] = g / top;
    gains[8] = b / top;
}

namespace {
// Raised to lo (truncated to the value's width), then lowered to hi.
template <typename T>
int clip_value(unsigned int lo, unsigned int hi, T* v) {
    int code = 0;
    if (*v < lo) {
        *v = static_cast<T>(lo);
        code = 1;
    }
    if (*v > hi) {
        *v = static_cast<T>(hi);
        // The bits add up: 1 for raised, 2 for lowered. With lo 10, hi 5 and a value of 3, both
        // steps run, leaving 5 and returning 3.
        code |= 2;
    }
    return code;
}
}  // namespace

int clipVal(unsigned int lo, unsigned int hi, unsigned int* v) { return clip_value(lo, hi, v); }
int clipVal(unsigned int lo, unsigned int hi, unsigned char* v) { return clip_value(lo, hi, v); }
int clipVal(unsigned int lo, unsigned int hi, unsigned short* v) { return clip_value(lo, hi, v); }

int levelcurve(float x, float a, float b, float c) {
    float level = std::round(a * x * x + b * x + c);
    // The cap applies after rounding, and there is no lower cap, so a curve that dips below zero
    // returns a negative level.
    if (level > 128.0f) level = 128.0f;
    return vt::sat_cast<int>(level);
}

void xy_to_Color_Temperature_intelligent(float x, float y, int& cct) {
    if (static_cast<double>(y) < 1e-9) {
        cct = 100000;
        return;
    }
    // Points closer than 0.4 to the origin get a fixed 10000 K. For example, (0.25, 0.25) gives
    // 0.125 and stops here, without using the cubic.
    if (x * x + y * y < 0.16f) {
        cct = 10000;
        return;
    }
    xy_to_Color_Temperature(x, y, cct);
    // The cubic can go negative for strongly red points: (0.7, 0.24) gives about -11600, reported
    // as 0.
    if (cct < 0) cct = 0;
}

namespace {
// Columns: chromaticities of R, G, B; w: chromaticity of the white.
void primaries_and_white(RGB_XYZ const& p, float* m, float* w) {
    const float prim[3][3] = {{p.RX, p.RY, p.RZ}, {p.GX, p.GY, p.GZ}, {p.BX, p.BY, p.BZ}};
    for (int c = 0; c < 3; ++c) {
        const float s = prim[c][0] + prim[c][1] + prim[c][2];
        // Each primary fills a column, scaled to add up to 1; its luminance is dropped here and
        // recovered from the white in rgb_to_xyz.
        for (int r = 0; r < 3; ++r) m[3 * r + c] = prim[c][r] / s;
    }
    const float s = p.WX + p.WY + p.WZ;
    w[0] = p.WX / s;
    w[1] = p.WY / s;
    w[2] = p.WZ / s;
}

void mul3(float const* m, float const* v, float* out) {
    // Each row reads all of v after earlier rows have been stored, so out must not overlap v.
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

// RGB-to-XYZ matrix of a panel, white Y = 1.
void rgb_to_xyz(RGB_XYZ const& p, float* out) {
    float m[9], w[3], inv[9], s[3];
    primaries_and_white(p, m, w);
    Inverse_3x3(m, inv);
    // s holds the amount of each primary needed to mix the panel's white, found by solving m * s =
    // w.
    mul3(inv, w, s);
    for (float& v : s) v = 3.0f * v;
    // y is the white's Y under these amounts. Dividing by it sets white to Y = 1 and cancels the
    // common factor of 3.
    const float y = m[3] * s[0] + m[4] * s[1] + m[5] * s[2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[3 * r + c] = m[3 * r + c] * s[c] / y;
}
}  // namespace

void xy_cali_by_panel(RGB_XYZ ref, RGB_XYZ panel, float* xyz, float* out) {
    float a[9], b[9], ainv[9];
    rgb_to_xyz(ref, a);
    rgb_to_xyz(panel, b);
    Inverse_3x3(a, ainv);
    // The colour is scaled to Y = 100, so xyz[1] must not be zero. The scale drops out in the
    // final division by the sum.
    const float t[3] = {100.0f * xyz[0] / xyz[1], 100.0f, 100.0f * xyz[2] / xyz[1]};
    float drive[3], v[3];
    // First find the RGB drive that shows the colour on the reference panel, then the XYZ the
    // other panel emits for that same drive. Identical panels return the input's own chromaticity.
    mul3(ainv, t, drive);
    mul3(b, drive, v);
    const float sum = v[0] + v[1] + v[2];
    for (int k = 0; k < 3; ++k) out[k] = v[k] / sum;
}
