// HDR10+ tone-curve registers and gain-curve sampling: fixed knees with
// slopes from the source brightness over the normalisation value, the
// frame-to-frame knee-point smoothing, and the 1024 gains sampled from the
// basic tone-mapping function (a line up to the knee point, a Bernstein
// polynomial of the anchors above it).
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr10plus_internal.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10plus;

namespace {

constexpr int kSamples = 1024;
constexpr int kMaxAnchors = 14;

// Row r: C(r, 1) .. C(r, r - 1) in columns 0..r - 2, zeros after.
struct BinomialTable {
    float c[16][kMaxAnchors];
};
constexpr BinomialTable make_binomials() {
    BinomialTable t{};
    for (int r = 2; r < 16; ++r) {
        long long v = 1;
        for (int k = 1; k < r; ++k) {
            v = v * (r - k + 1) / k;
            t.c[r][k - 1] = static_cast<float>(v);
        }
    }
    return t;
}
constexpr BinomialTable kBezierBinomialCoeff = make_binomials();

// Sample i lies at x = (i + 1) / 1024, exact in single precision.
constexpr float sample_x(int i) { return static_cast<float>(i + 1) * (1.0f / 1024.0f); }

// The frame's tone-mapping function: knee and anchors as the evaluation uses
// them (a_j already divided by 1023).
struct ToneCurve {
    float kx, ky;
    int n;
    float a[kMaxAnchors];
};

ToneCurve tone_curve(__Dynamic_MetaData__ const& w) {
    ToneCurve c{};
    c.kx = static_cast<float>(w.knee_point_x) / 4095.0f;
    c.ky = static_cast<float>(w.knee_point_y) / 4095.0f;
    // The coefficient table and the power arrays hold 14 anchors.
    c.n = static_cast<int>(w.num_bezier_curve_anchors > kMaxAnchors ? kMaxAnchors : w.num_bezier_curve_anchors);
    for (int j = 0; j < c.n; ++j) c.a[j] = static_cast<float>(w.bezier_curve_anchors[j]) / 1023.0f;
    return c;
}

float clamp01(float y) { return y > 1.0f ? 1.0f : (y < 0.0f ? 0.0f : y); }

// The line through (0, 0) and the knee point.
float below_knee(ToneCurve const& c, float x) { return clamp01((c.kx > 0.0f ? c.ky / c.kx : 0.0f) * x); }

// Above the knee: the Bezier curve of order n + 1 with control points 0,
// a_0 .. a_(n-1), 1 at t, scaled into the range above the knee point.
// Powers by repeated multiplication, terms summed in order.
template <int N>
float above_knee(ToneCurve const& c, int n_runtime, float x) {
    const int n = N > 0 ? N : n_runtime;
    const float t = (x - c.kx) / (1.0f - c.kx);
    float b = t;
    if (n > 0) {
        float tp[kMaxAnchors], up[kMaxAnchors];
        tp[0] = t;
        up[0] = 1.0f - t;
        for (int j = 1; j < n; ++j) {
            tp[j] = t * tp[j - 1];
            up[j] = (1.0f - t) * up[j - 1];
        }
        float sum = 0.0f;
        for (int j = 0; j < n; ++j) sum = sum + c.a[j] * ((kBezierBinomialCoeff.c[n + 1][j] * tp[j]) * up[n - 1 - j]);
        b = sum + t * tp[n - 1];
    }
    const float y = c.ky + (1.0f - c.ky) * b;
    return y > 1.0f ? 1.0f : (y < 0.0f ? 0.0f : y);
}

float evaluate(ToneCurve const& c, float x) { return c.kx >= x ? below_knee(c, x) : above_knee<0>(c, c.n, x); }

// At knee 0 (t = x) with nine anchors the products C(10, j+1) t^(j+1)
// (1-t)^(9-j) and t^10 depend on the sample only: computed once, with the
// evaluation's own single-precision operations, anchor-major so that the
// per-frame sums vectorise across samples.
struct KneeZeroTerms {
    float p[kAnchors][kSamples];
    float end[kSamples];
};
constexpr KneeZeroTerms make_knee_zero_terms() {
    KneeZeroTerms k{};
    constexpr int n = static_cast<int>(kAnchors);
    for (int i = 0; i < kSamples; ++i) {
        const float t = sample_x(i);
        float tp[n] = {}, up[n] = {};
        tp[0] = t;
        up[0] = 1.0f - t;
        for (int j = 1; j < n; ++j) {
            tp[j] = t * tp[j - 1];
            up[j] = (1.0f - t) * up[j - 1];
        }
        for (int j = 0; j < n; ++j) k.p[j][i] = (kBezierBinomialCoeff.c[n + 1][j] * tp[j]) * up[n - 1 - j];
        k.end[i] = t * tp[n - 1];
    }
    return k;
}
constexpr KneeZeroTerms kKneeZero = make_knee_zero_terms();

// The curve at every sample, bit for bit what evaluate() gives.
void sample_curve(ToneCurve const& c, float (&y)[kSamples]) {
    constexpr int n9 = static_cast<int>(kAnchors);
    if (c.n == n9 && c.kx == 0.0f) {
        float sum[kSamples];
        for (int i = 0; i < kSamples; ++i) sum[i] = 0.0f;
        for (int j = 0; j < n9; ++j) {
            const float a = c.a[j];
            for (int i = 0; i < kSamples; ++i) sum[i] = sum[i] + a * kKneeZero.p[j][i];
        }
        const float ky = c.ky, span = 1.0f - c.ky;
        for (int i = 0; i < kSamples; ++i) {
            const float v = ky + span * (sum[i] + kKneeZero.end[i]);
            y[i] = v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
        }
        return;
    }
    // Samples at or below the knee follow the line; the rest the curve.
    int i0 = 0;
    while (i0 < kSamples && sample_x(i0) <= c.kx) ++i0;
    for (int i = 0; i < i0; ++i) y[i] = below_knee(c, sample_x(i));
    if (c.n == n9) {
        for (int i = i0; i < kSamples; ++i) y[i] = above_knee<n9>(c, n9, sample_x(i));
    } else {
        for (int i = i0; i < kSamples; ++i) y[i] = above_knee<0>(c, c.n, sample_x(i));
    }
}

// Gains: y / x scaled by 131071 x 4096 over the gain limit, step by step.
void sample_gains(ToneCurve const& c, uint32_t gcl, int32_t (&gains)[kSamples]) {
    float y[kSamples];
    sample_curve(c, y);
    const float limit = static_cast<float>(gcl);
    for (int i = 0; i < kSamples; ++i) {
        float q = y[i] / sample_x(i);
        q = q * 131071.0f;
        q = q * 4096.0f;
        q = q / limit;
        gains[i] = vt::sat_cast_i32(q);
    }
}

// Moves one knee coordinate the smoothing ratio of the way from the
// previous frame's value.
uint32_t smooth_knee(uint32_t c, uint32_t p, float ratio) {
    if (c > p) return static_cast<uint32_t>(vt::sat_cast<int32_t>(ratio * static_cast<float>(c - p) + static_cast<float>(p)));
    if (c < p) return static_cast<uint32_t>(vt::sat_cast<int32_t>(static_cast<float>(p) - ratio * static_cast<float>(p - c)));
    return c;
}

// The knee moves a twentieth of the way from the previous frame's each
// frame; a change of target restarts the count of 20.
void smooth_knee_point(__Dynamic_MetaData__* w, __Dynamic_MetaData__ const& pre, float* count, float* ratio) {
    if (w->knee_point_x != pre.knee_point_x || w->knee_point_y != pre.knee_point_y) {
        *count = 20.0f;
        *ratio = 0.05f;
    }
    if (*count != 0.0f && pre.country_code != kFreshCountryCode) {
        w->knee_point_x = smooth_knee(w->knee_point_x, pre.knee_point_x, *ratio);
        w->knee_point_y = smooth_knee(w->knee_point_y, pre.knee_point_y, *ratio);
        *count -= 1.0f;
    }
}

}  // namespace

void CPQHDR10PLUSFW::set_tone_mapping(DHDRINPUT* /*input*/, DHDROUTPUT* output,
                                      HDR10PLUS_FWFeedbackMemberVariable* feedback) {
    static const char fn[] = "set_tone_mapping";
    enter(pHDR10PLUS_FWReg, fn, "set_tone_mapping");
    if (!present(output != nullptr, fn, "output") || !present(feedback != nullptr, fn, "feedback") ||
        !present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg") ||
        !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV") || !present(pHDRFWMV != nullptr, fn, "pHDRFWMV") ||
        !present(pPreDynamicMetadta != nullptr, fn, "pPreDynamicMetadta"))
        return;
    HDR10PLUS_FWReg* reg = pHDR10PLUS_FWReg;
    HDR10PLUS_FWMemberVariable* mv = pHDR10PLUS_FWMV;
    __Dynamic_MetaData__& w = HDR10PLUS_Frame_Info;
    const bool detail = (reg->DebugFlags & kDbgDetail) != 0;

    pHDRFWMV->iCurrFrmNum_Fw += 1;
    if (reg->Norm_Coeff_Multi == 0) reg->Norm_Coeff_Multi = 1;
    if (reg->Norm_Coeff_Divide == 0) reg->Norm_Coeff_Divide = 1;
    vt::hdr10::set_fixed_knees(output);

    // Scale 1.0 (256) while the last percentile stays at the panel's peak,
    // rising to the normalisation coefficient at TMS_UB.
    mv->TMS_LB = reg->panel_nits;
    mv->TMS_UB = reg->TMS_UB;
    mv->TMS_MAX = (reg->Norm_Coeff_Multi << 8) / reg->Norm_Coeff_Divide;
    mv->TMS_MIN = 256;
    const int last = last_percentile(w);
    ToneScale t{};
    t.last_nits = last < 0 ? 0 : w.distribution_maxrgb_percentiles[last] / 10;
    t.coeff = HDR10plus_rampWeight(mv->TMS_MIN, mv->TMS_MAX, mv->TMS_LB, mv->TMS_UB, t.last_nits);
    t.norm = (mv->normMaxL * t.coeff) >> 8;
    mv->Norm = t.norm;
    feedback->Norm = t.norm;
    t.slope = vt::div0(vt::i32(pHDRFWMV->hw_src_nits << 12), vt::i32(t.norm));
    vt::hdr10::set_equal_slopes(output, vt::u32(t.slope));
    if (detail) log_tone_scale(fn, mv, reg, t);

    smooth_knee_point(&w, *pPreDynamicMetadta, &Knee_point_smoothFrameCnt, &Knee_point_smoothingRatio);
    if (detail) log_knee_smoothing(fn, w, Knee_point_smoothFrameCnt, Knee_point_smoothingRatio);

    st2094_40_setToneMappingCurve(output);
    if (detail) log_final_gains(fn, w, output->GainCurve);
}

void CPQHDR10PLUSFW::st2094_40_setToneMappingCurve(DHDROUTPUT* output) {
    static const char fn[] = "st2094_40_setToneMappingCurve";
    if (!present(output != nullptr, fn, "output") || !present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg") ||
        !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV"))
        return;
    HDR10PLUS_FWReg const* reg = pHDR10PLUS_FWReg;
    HDR10PLUS_FWMemberVariable* mv = pHDR10PLUS_FWMV;
    const uint32_t gcl = HDR10plus_rampWeight(reg->GCL_MIN, reg->GCL_MAX, reg->GCL_LB, reg->GCL_UB, reg->BlendingRatio);
    const bool linear = mv->linear_mapping_flag == 1;

    // The linear curve, once cached, is served from the cache whatever the
    // frame's gain limit or knee.
    if (mv->linear_curve_cached_flag == 1 && linear) {
        std::memcpy(output->GainCurve, mv->NormalGainCurveCache, sizeof output->GainCurve);
        return;
    }
    if (mv->current_curve_update_flag == 1 || linear) {
        sample_gains(tone_curve(HDR10PLUS_Frame_Info), gcl, mv->LastGainCurveCache);
    }
    // The output always holds this frame's curve, also for a host that
    // alternates output blocks.
    std::memcpy(output->GainCurve, mv->LastGainCurveCache, sizeof output->GainCurve);
    mv->previous_curve_linear_flag = 0;
    if (linear && mv->linear_curve_cached_flag == 0) {
        std::memcpy(mv->NormalGainCurveCache, output->GainCurve, sizeof mv->NormalGainCurveCache);
        mv->linear_curve_cached_flag = 1;
        mv->previous_curve_linear_flag = 1;
    }
}

float CPQHDR10PLUSFW::st2094_40_ToneMappingCurveGen(float x) {
    const ToneCurve c = tone_curve(HDR10PLUS_Frame_Info);
    return evaluate(c, x);
}
