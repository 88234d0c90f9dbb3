// Blue-light filter frame: the white-point gains folded into the host's
// colour matrix and the hue wheel retuned so that its colours, seen through
// the warmer white, keep much of their appearance.
#include <cmath>
#include <cstring>

#include "color/color_internal.h"
#include "common/vt_math.h"
#include "vistune/common.h"
#include "vistune_platform.h"

namespace vt {
namespace color {
namespace {

constexpr int kKnots = 60;
// Tries of the colour recovery: 64 steps of 0.05 and the tries at both
// ends, so every start weight up to 3.2 runs to its floor unchanged.
constexpr int kRecoveryTries = 66;

void mat_mul(float const* a, float const* b, float* out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

void mat_vec(float const* m, float const* v, float* out) {
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

// Gain through the sRGB table, as the engine's nonlinear matrix sees it.
float nonlinear_gain(float g) {
    const int i = vt::clamp(vt::sat_round<int>(g * 1024.0f), 0, 1024);
    const int j = (i * 16274 + 1024) >> 10;
    return static_cast<float>(kSrgbEncode10[j] >> 2) / 255.0f;
}

// The host's matrix from register units to coefficients.
void decode_matrix(float const* words, float one, float* a) {
    for (int i = 0; i < 9; ++i) a[i] = matrix_decode(words[i], one);
}

// Into the format's range; above its largest value (2.0 included, which
// would encode as -2.0) to the largest word.
void clamp_matrix(float* k, bool log) {
    const float largest = matrix_largest();
    for (int i = 0; i < 9; ++i) {
        if (k[i] > largest) {
            if (k[i] > 2.0f && log)
                __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Combined CCORR exceed 2x.", "onCalculate");
            k[i] = largest;
        } else if (k[i] < -2.0f) {
            if (log)
                __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Combined CCORR exceed -2x.", "onCalculate");
            k[i] = -2.0f;
        }
    }
}

// The combined matrix K = F x A (or the nonlinear diagonal), in register units.
void combined_matrix(AmbreliteReg const& r, Color_20 const& cin, Color_20& cout, bool log) {
    const float one = matrix_one();
    float a[9], k[9];
    decode_matrix(cin.ccorr, one, a);
    mat_mul(r.CCORR, a, k);
    if (r.nonlinear_en == 1) {
        for (float& v : k) v = 0.0f;
        for (int i = 0; i < 3; ++i) k[4 * i] = nonlinear_gain(r.CCORR[4 * i]);
        if (log) {
            const float* f = r.CCORR;
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                                "%s: linear CCORR:%.5f,%.5f,%.5f, %.5f,%.5f,%.5f, %.5f,%.5f,%.5f", "onCalculate",
                                f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                                "%s: nonlinear CCORR:%.5f,%.5f,%.5f, %.5f,%.5f,%.5f, %.5f,%.5f,%.5f",
                                "onCalculate", k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8]);
        }
    }
    clamp_matrix(k, log);
    for (int i = 0; i < 9; ++i) cout.ccorr[i] = matrix_encode(k[i], one);
}

// Knot colours in RGB, their pre-compensation by InvCCORR, and the
// input's HSY recomputed from RGB.
void precompensate(float const* inv, Color_20& cin, Color_20& cout, float (*comp)[3]) {
    for (int j = 0; j < kKnots; ++j) hsy_to_rgb(cin.hsy[j], cin.rgb[j]);
    std::memcpy(cout.satThr, cin.satThr, sizeof cout.satThr);
    for (int j = 0; j < kKnots; ++j) {
        mat_vec(inv, cin.rgb[j], comp[j]);
        RGB2HSY_ext(cin.rgb[j], cin.hsy[j]);
    }
}

// Blend from the knot's colour toward its compensated colour, backing the
// weight off while a channel exceeds 1023. Returns false when the tries ran
// out (a weight too large, or infinite, to fall to its floor).
bool recover_knot(float const* orig, float const* comp, double w, float floor_w, float* rgb, float* hsy) {
    const Ycc a = rgb_to_ycc(orig);
    const Ycc b = rgb_to_ycc(comp);
    Ycc c{};
    bool bounded = false;
    for (int tries = 0; tries < kRecoveryTries; ++tries) {
        c.y = static_cast<float>(a.y + w * (b.y - a.y));
        c.cb = static_cast<float>(a.cb + w * (b.cb - a.cb));
        c.cr = static_cast<float>(a.cr + w * (b.cr - a.cr));
        ycc_to_rgb(c.y, c.cb, c.cr, rgb);
        if (rgb[0] <= 1023.0f && rgb[1] <= 1023.0f && rgb[2] <= 1023.0f) {
            bounded = true;
            break;
        }
        w -= 0.05;
        if (!(static_cast<double>(floor_w) < w)) {
            bounded = true;
            break;
        }
    }
    hsy[0] = hue_of(c.cb, c.cr);
    hsy[1] = chroma_of(c.cb, c.cr);
    hsy[2] = c.y;
    return bounded;
}

void recover(AmbreliteReg const& r, Color_20 const& cin, float (*comp)[3], Color_20& cout) {
    bool bounded = true;
    for (int j = 0; j < kKnots; ++j) {
        const bool first = j < 20;
        bounded &= recover_knot(cin.rgb[j], comp[j], first ? r.RecoverW1 : r.RecoverW2,
                                first ? r.RecoverWThr1 : r.RecoverWThr2, cout.rgb[j], cout.hsy[j]);
    }
    if (!bounded)
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: recovery stopped after %d tries", "onCalculate",
                            kRecoveryTries);
}

void weight_saturation(AmbreliteReg const& r, Color_20 const& cin, Color_20& cout) {
    for (int j = 0; j < kKnots; ++j) {
        const float s0 = cin.hsy[j][1];
        cout.hsy[j][1] = s0 + (cout.hsy[j][1] - s0) * r.BlueSatWeightF[j % 20];
    }
}

}  // namespace

Color_Tuning ash_tuning(AmbreliteReg const& r) {
    Color_Tuning t;
    std::memset(&t, 0, sizeof t);
    static constexpr int kSlotAnchor[7] = {6, 1, 0, 2, 3, 4, 5};  // magenta, red, skin, ...
    for (int k = 0; k < 7; ++k) t.Hidx[k] = ash_anchor(r, kSlotAnchor[k]).hidx;
    for (int a = 0; a < kAnchors; ++a) {
        const Anchor an = ash_anchor(r, a);
        if (an.hidx < 0 || an.hidx >= kWheelPoints) continue;
        t.Hue[an.hidx] = an.hue;
        t.Sat1[an.hidx] = an.sat1;
        t.Sat2[an.hidx] = an.sat2;
        t.Luma[an.hidx] = an.luma;
    }
    t.Do_Tuning();
    return t;
}

}  // namespace color
}  // namespace vt

using namespace vt::color;

void AmbreliteShield::onCalculate(ColorRegisters const& in, ColorRegisters* out) {
    LogService->logStateUpdate(LogNames, &LogLevel);
    if (out == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: null output ignored", "onCalculate");
        return;
    }
    const bool log = LogLevel < kLogPrint;
    if (log) log_frame_settings(*this);
    const AmbreliteReg& r = *Reg;
    Color_20 cin, cout;
    std::memset(&cin, 0, sizeof cin);
    std::memset(&cout, 0, sizeof cout);
    float knots[60][3];
    Init_Default_HSY(knots);

    Input_Color_Struct_to_HSY(&in, &cin);
    combined_matrix(r, cin, cout, log);
    HSY_gain_to_HSY(&cin, knots);
    float comp[60][3];
    precompensate(r.InvCCORR, cin, cout, comp);
    recover(r, cin, comp, cout);
    weight_saturation(r, cin, cout);
    HSY_to_HSY_gain(&cout, knots);

    Color_Tuning tuning = ash_tuning(r);
    tuning.Apply_Tuning(cout.pointReg, static_cast<float>(Level) / 255.0f);

    const uint32_t global[3] = {in.global[0], in.global[1], in.global[2]};
    Output_Color_Struct_from_HSY(out, &cout);
    std::memcpy(out->global, global, sizeof global);
    Check_Color_Valid(out, 0);
    if (log) log_tuning(tuning);
}
