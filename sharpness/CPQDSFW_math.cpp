// The engine's arithmetic members: blends, the ISO blend, the soft-coring
// gain and the coring value. Products are formed in 64 bits.
#include "sharpness/ds_blend.h"
#include "sharpness/ds_internal.h"

using vt::div0;
using vt::sat32;
using vt::sat_mul;
using vt::shp::add_sat;

namespace {

// An arithmetic right shift by 4 (rounds toward minus infinity).
constexpr int64_t asr4(int64_t v) { return v >= 0 ? v >> 4 : -((-v + 15) >> 4); }

}  // namespace

int CPQDSFW::IsoAdpAlphaBlending(int a, int b, int w, int bits) { return vt::shp::alpha_blend_bits(a, b, w, bits); }

int CPQDSFW::AlphaBlend(int a, int b, int w, int n) {
    if (w == 0) return b;
    if (w == n) return a;
    return sat32(div0(add_sat(int64_t{w} * a, sat_mul(int64_t{n} - w, b)), n));
}

int CPQDSFW::min2(int a, int b) { return a < b ? a : b; }
int CPQDSFW::max2(int a, int b) { return a > b ? a : b; }
int CPQDSFW::DSSyncCorGain(int, int a, int b) { return a < b ? a : b; }

int CPQDSFW::UltraResGetReg(int r, int value, int t0, int t1, int t2, int c0, int c1, int lo, int hi) {
    return vt::shp::ratio_blend2(r, value, t0, t1, t2, c0, c1, lo, hi);
}

int CPQDSFW::IsoAdpGetReg(int iso, int value, int t0, int t1, int t2, int t3, int c0, int c1, int c2, int lo,
                          int hi) {
    return vt::shp::iso_blend3(iso, value, t0, t1, t2, t3, c0, c1, c2, lo, hi);
}

int CPQDSFW::IsoAdpGetCorGain(int gain, int softOld, int zero, int thr, int coringValue, int corGain) {
    if (thr <= zero) return 0;
    // Beyond 32 bits the target is limited there: the blend below then
    // cannot overflow either.
    int64_t t = sat32((int64_t{thr} - coringValue) * gain / (int64_t{thr} - zero));
    if (t > 255) t = 255;
    const int64_t g = corGain < 16 ? corGain : 16;
    if (g == 0) return softOld;
    if (corGain >= 16) return static_cast<int32_t>(t);
    return sat32(((16 - g) * softOld + g * t) / 16);
}

int CPQDSFW::IsoAdpGetCorValue(int zero, int thr, int gain, int soft) {
    if (thr < zero) return zero;
    const int64_t k = sat32(16 - (gain != 0 ? int64_t{soft} * 16 / gain : 0));
    const int64_t v = zero + asr4(k * (int64_t{thr} - zero) + 8);
    return v < 0 ? 0 : sat32(v);
}
