// HDR10+ curve adjustment: the device curve for the panel, the blend with a
// Profile B record's own curve, the blend toward the linear curve, the
// frame-to-frame limit on the anchors and the flags that let the gain-curve
// sampling skip work.
#include <cstdlib>
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr10plus_internal.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10plus;

// One record for the process, whichever instance runs: tone_mapping_curve_adjust copies its frame
// record here after the linear blend and before the frame-to-frame limit, so these anchors can
// differ from the final ones.
__Dynamic_MetaData__ TempHDR10PLUS_Frame_Info = {};
__Dynamic_MetaData__* pTempHDR10PLUS_Frame_Info = &TempHDR10PLUS_Frame_Info;

namespace {

// Equals 10000 nits.
constexpr uint32_t kMaxSourcePeak = 100000;  // 0.1 nit
constexpr uint32_t kCurveOrder = kAnchors + 1;

// Curve points V[0..M]: 0, the anchors, 1023.
struct CurvePoints {
    int m;  // index of the end point, 0..15
    uint32_t v[16];
};

// The count is widened to 64 bits before the + 1 so that a huge value cannot wrap to 0. Nine
// anchors give m = 10 with v[10] = 1023; no anchors give m = 1 and just the two ends; twenty are
// cut to fourteen, since m stops at 15 to stay inside v.
CurvePoints curve_points(__Dynamic_MetaData__ const& w) {
    CurvePoints c{};
    const int64_t m = static_cast<int64_t>(w.num_bezier_curve_anchors) + 1;
    c.m = static_cast<int>(m > 15 ? 15 : m);
    c.v[0] = 0;
    for (int i = 1; i < c.m; ++i) c.v[i] = w.bezier_curve_anchors[i - 1];
    c.v[c.m] = 1023;
    return c;
}

// The linear anchor k of a curve with end point m.
uint32_t linear_anchor(HDR10PLUS_FWReg const* reg, HDR10PLUS_FWMemberVariable const* mv, int m, int k) {
    // The two tables start at different places: P1toP9_Linear begins with the first anchor, while
    // a row of bezier_linear is indexed one further on, hence k + 1.
    return m == static_cast<int>(kCurveOrder) ? reg->P1toP9_Linear[k] : mv->bezier_linear[m][k + 1];
}

// Source target peak: the last percentile when it is the 99th (a scene whose
// peaks did not change keeps the previous frame's), else the source peak.
uint32_t source_target_peak(__Dynamic_MetaData__* w, __Dynamic_MetaData__ const& pre, uint32_t src_max) {
    // A negative index means the record has no percentile, and it must be ruled out before the
    // arrays are read.
    const int j = last_percentile(*w);
    if (j < 0 || w->distribution_maxrgb_percentages[j] != 99) return src_max;
    // Without a source peak there is nothing to bound the percentile, so only the fixed ceiling
    // applies; the min at the end would return 0.
    if (src_max == 0) return w->distribution_maxrgb_percentiles[j] < kMaxSourcePeak ? w->distribution_maxrgb_percentiles[j]
                                                                                    : kMaxSourcePeak;
    // The carried-over percentile is written into the record itself, so the device curve,
    // generated later from the same record, sees the steadied value too. A fresh previous record
    // has nothing to carry over.
    if (pre.country_code != kFreshCountryCode && std::memcmp(pre.maxscl, w->maxscl, sizeof w->maxscl) == 0)
        w->distribution_maxrgb_percentiles[j] = pre.distribution_maxrgb_percentiles[j];
    const uint32_t p = w->distribution_maxrgb_percentiles[j];
    return p < src_max ? p : src_max;
}

uint32_t max3(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t m = a > b ? a : b;
    return m > c ? m : c;
}

// Profile B with both a targeted peak and a flag: the record's own knee and
// anchors blended with the device curve by the reference weight, adjusted
// by the panel's peak against the targeted one.
void blend_profile_b(__Dynamic_MetaData__* w, CurvePoints* c, __Dynamic_MetaData__ const& prof_a,
                     __Dynamic_MetaData__ const& prof_b, HDR10PLUS_FWReg const* reg, uint32_t src_tgt_max,
                     bool detail) {
    static const char fn[] = "tone_mapping_curve_adjust";
    // Weights are in thousandths, and refCurve_Weight must not exceed 1000 because 1000 - wt is
    // unsigned.
    const uint32_t p = reg->panel_nits;
    const uint32_t t = w->targeted_system_display_maximum_luminance;
    uint32_t wt = reg->refCurve_Weight;
    // A panel dimmer than the target trusts the record less, a brighter one more. With weight 500,
    // a 500-nit panel against a 1000-nit target gives 500 * 500 / 1000 = 250; a 2000-nit panel
    // gives 1000 - 500 * 1000 / 2000 = 750. Equal peaks leave the weight alone.
    if (p < t)
        wt = vt::div0(wt * p, t);
    else if (p > t)
        wt = 1000 - vt::div0((1000 - wt) * t, p);
    const uint32_t s = prof_b.knee_point_y * wt + prof_a.knee_point_y * (1000 - wt);
    const uint32_t ky = s / 1000 < 4095 ? s / 1000 : 4095;
    const uint32_t src_nits = src_tgt_max / 10;
    w->knee_point_y = ky;
    // The knee's x is its y scaled by panel over source: y = 2000 on a 500-nit panel with a
    // 1000-nit source gives x = 1000. The larger of the two peaks divides, so a panel brighter
    // than the source gets x = y and x never exceeds y.
    w->knee_point_x = vt::div0(ky * p, src_nits > p ? src_nits : p);
    // Results go to the curve points, not to the record; the caller writes the record's anchors
    // when it blends these points with the linear curve.
    for (int i = 1; i < c->m; ++i)
        c->v[i] = (prof_b.bezier_curve_anchors[i - 1] * wt + prof_a.bezier_curve_anchors[i - 1] * (1000 - wt)) / 1000;
    if (detail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: [Profile B blend] refCurve_Weight = %d, knee_point_x = %d, knee_point_y = %d\n", fn,
                            static_cast<int>(wt), static_cast<int>(w->knee_point_x), static_cast<int>(w->knee_point_y));
}

// Limits each anchor's move from the previous frame's to the step plus a
// speed that grows with the distance; first frames take the anchors as
// they are.
void temporal_limit(__Dynamic_MetaData__* w, int m, HDR10PLUS_FWReg const* reg, HDR10PLUS_FWMemberVariable* mv,
                    HDR10PLUS_FWFeedbackMemberVariable* fb, bool first_frame) {
    for (int k = 0; k + 1 < m; ++k) {
        if (!first_frame) {
            // Signed 64-bit arithmetic, because both operands are unsigned and an anchor may move
            // down.
            const int64_t d = static_cast<int64_t>(w->bezier_curve_anchors[k]) - mv->preBezierOrder[k];
            const int64_t mag = d < 0 ? -d : d;
            const int64_t speed_raw = vt::div0(mag, static_cast<int64_t>(reg->curve_chase_converge_period));
            const int64_t speed = speed_raw < reg->curve_chase_max_speed ? speed_raw : reg->curve_chase_max_speed;
            // From 100 toward 500 with period 20, maximum speed 10 and step 4: the distance 400
            // gives 20, capped to 10, so the limit is 14 and the anchor lands on 114. Close to the
            // goal the speed part shrinks to 0 and the step alone finishes the move.
            const int64_t limit = static_cast<int64_t>(reg->Curve_Change_Step) + speed;
            w->bezier_curve_anchors[k] =
                static_cast<uint32_t>(static_cast<int64_t>(mv->preBezierOrder[k]) + vt::clamp(d, -limit, limit));
        }
        // The limited value is stored, not the goal, so the next frame continues from where this
        // one ended. The feedback block receives the same history.
        mv->preBezierOrder[k] = w->bezier_curve_anchors[k];
        fb->preBezierOrder[k] = w->bezier_curve_anchors[k];
    }
}

// Linearity and change flags for the gain-curve sampling.
void set_curve_flags(__Dynamic_MetaData__ const& w, int m, HDR10PLUS_FWReg const* reg,
                     HDR10PLUS_FWMemberVariable* mv, __Dynamic_MetaData__ const& last) {
    // Starts as linear and is cleared by the first anchor that differs. The knee plays no part in
    // this flag, only in the change test below.
    mv->linear_mapping_flag = 1;
    bool changed = w.knee_point_x != last.knee_point_x || w.knee_point_y != last.knee_point_y;
    for (int k = 0; k + 1 < m; ++k) {
        if (w.bezier_curve_anchors[k] != linear_anchor(reg, mv, m, k)) mv->linear_mapping_flag = 0;
        changed = changed || w.bezier_curve_anchors[k] != last.bezier_curve_anchors[k];
    }
    // The first pass counts as a change even when the curve equals the last record, so the gain
    // curve is sampled at least once.
    if (changed || mv->normalGainCurve_init_flag == 0) {
        mv->current_curve_update_flag = 1;
        mv->normalGainCurve_init_flag = 1;
    } else {
        mv->current_curve_update_flag = 0;
    }
}

// Linear takes precedence: a linear curve is reported as such even if it also changed in this
// frame.
void log_outcome(char const* fn, HDR10PLUS_FWMemberVariable const* mv) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Early-Termination Case: [%s]", fn,
                        mv->linear_mapping_flag == 1         ? "Linear"
                        : mv->current_curve_update_flag == 1 ? "Normal"
                                                             : "NormalSkip");
}

}  // namespace

namespace vt {
namespace hdr10plus {

uint32_t source_peak(__Dynamic_MetaData__ const& m) {
    const uint32_t p = max3(m.maxscl[0], m.maxscl[1], m.maxscl[2]);
    return p < kMaxSourcePeak ? p : kMaxSourcePeak;
}

// Needs the frame record filled and srcMaxL already set, as the panel ratio divides by it. The
// anchors are handed over through HDR10plus_EBZCurveParameters_SetValue, and
// tone_mapping_curve_adjust then reads the result from the frame record.
void generate_device_curve(CPQHDR10PLUSFW* fw, HDR10PLUS_FWReg const* reg) {
    __Dynamic_MetaData__& w = fw->HDR10PLUS_Frame_Info;
    HDR10PLUS_FWMemberVariable* mv = fw->pHDR10PLUS_FWMV;
    auto ramp = [fw](uint32_t lo, uint32_t hi, uint32_t lb, uint32_t ub, uint32_t x) {
        return fw->HDR10plus_rampWeight(lo, hi, lb, ub, x);
    };
    const int n = last_percentile(w) + 1;
    for (int i = 0; i < n; ++i) {
        // A record lacking the 99 or the 50 entry leaves the earlier value of that percentile in
        // place.
        if (w.distribution_maxrgb_percentages[i] == 99) mv->percentile99 = w.distribution_maxrgb_percentiles[i] * 1023;
        if (w.distribution_maxrgb_percentages[i] == 50) mv->percentile50 = w.distribution_maxrgb_percentiles[i] * 1023;
    }
    // Panel peak against source peak, and median against 99th percentile, on 0..4095.
    const uint32_t r = vt::div0(reg->panel_nits * 40950u, mv->srcMaxL);
    // The product needs 64 bits, since a percentile is already scaled by 1023. A median of 2000
    // against a 99th percentile of 20000 gives q = 409. The divisor is at least 1, so a black
    // frame does not divide by zero.
    const uint32_t q = static_cast<uint32_t>(static_cast<uint64_t>(mv->percentile50) * 4095u /
                                             (mv->percentile99 > 1 ? mv->percentile99 : 1u));

    uint32_t coeff[kAnchors];
    // The first anchor follows the panel ratio: 500 nits against a source of 10000 (1000 nits)
    // gives r = 2047. The result is raised to P1_MIN1 first and cut to P1_MAX1 last, so the
    // maximum wins if the two conflict.
    const uint32_t r1 = ramp(reg->P1_MIN2, reg->P1_MAX2, reg->P1_LB, reg->P1_UB, r);
    const uint32_t a0_raw = (reg->P1_MAX1 * r1) >> 12;
    const uint32_t a0_low = a0_raw > reg->P1_MIN1 ? a0_raw : reg->P1_MIN1;
    coeff[0] = a0_low < reg->P1_MAX1 ? a0_low : reg->P1_MAX1;

    // The maximum is passed as the ramp's low end, so a dark median gets the larger gain. 1024 is
    // unity, because the product below is shifted right by 10.
    const uint32_t g = ramp(reg->GGC_MAX, reg->GGC_MIN, reg->GGC_LB, reg->GGC_UB, q);
    uint32_t c[kAnchors];
    // Fills c[1] to c[8]; c[0] is neither set nor read, as the first anchor is computed above.
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t wk = ramp(reg->P2toP9_MIN[k], reg->P2toP9_MAX[k], reg->P2toP9_LB, reg->P2toP9_UB, q);
        const uint32_t v = ((reg->P2toP9_MAX[k] * wk + reg->P2toP9_MIN[k] * (4095 - wk)) >> 12) * g >> 10;
        const uint32_t capped = v < 4095 ? v : 4095;
        // The BezierOrder_10 entry is a floor applied after the cap, so it holds even where it is
        // the larger.
        c[k + 1] = capped > mv->BezierOrder_10[k + 1] ? capped : mv->BezierOrder_10[k + 1];
    }
    const uint32_t r2 = ramp(reg->P2_MIN2, reg->P2_MAX2, reg->P2_LB, reg->P2_UB, r);
    const uint32_t c1r2 = c[1] * r2, a0_twice = coeff[0] * 8190;
    // Multiplying by 8190 and shifting by 12 caps the second anchor at just under twice the first:
    // a first anchor of 300 allows 599. P2_MIN1 is applied afterwards and can lift it above that
    // cap.
    const uint32_t a1 = (c1r2 < a0_twice ? c1r2 : a0_twice) >> 12;
    coeff[1] = a1 > reg->P2_MIN1 ? a1 : reg->P2_MIN1;
    for (uint32_t k = 2; k < kAnchors; ++k) coeff[k] = c[k];
    fw->HDR10plus_EBZCurveParameters_SetValue(0, 0, coeff, kCurveOrder);
}

}  // namespace hdr10plus
}  // namespace vt

// Linear interpolation from low at lower to high at upper, held flat outside. Equal bounds make a
// step that reaches high at x = upper.
uint32_t CPQHDR10PLUSFW::HDR10plus_rampWeight(uint32_t low, uint32_t high, uint32_t lower, uint32_t upper,
                                              uint32_t x) {
    enter(pHDR10PLUS_FWReg, "HDR10plus_rampWeight", "HDR10plus_rampWeight");
    if (upper == lower) return x < upper ? low : high;
    if (x <= lower) return low;
    if (x >= upper) return high;
    // The product wraps and reads as signed 32 bits; the quotient is formed
    // in 64 bits so that INT_MIN / -1 cannot trap.
    const int32_t num = static_cast<int32_t>((x - lower) * (high - low));
    const int32_t den = static_cast<int32_t>(upper - lower);
    // Falling ramps work through the wrap: from 1000 to 200 over 0..100, x = 25 gives -20000 / 100
    // = -200, and the unsigned addition yields 800.
    return low + static_cast<uint32_t>(static_cast<int64_t>(num) / den);
}

void CPQHDR10PLUSFW::HDR10plus_BezierCurveCoeff_Gen() {
    static const char fn[] = "HDR10plus_BezierCurveCoeff_Gen";
    enter(pHDR10PLUS_FWReg, fn, "HDR10plus_BezierCurveCoeff_Gen");
    if (!present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg") ||
        !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV"))
        return;
    generate_device_curve(this, pHDR10PLUS_FWReg);
}

// Later steps depend on earlier ones: peaks before the device curve, a copy of the record before
// that curve replaces it, the blends, the temporal limit, and the flags last.
void CPQHDR10PLUSFW::tone_mapping_curve_adjust(DHDRINPUT* /*input*/, __Dynamic_MetaData__* metadata,
                                               HDR10PLUS_FWReg* reg, HDR10PLUS_FWFeedbackMemberVariable* feedback) {
    static const char fn[] = "tone_mapping_curve_adjust";
    enter(reg, fn, "tone_mapping_curve_adjust");
    if (!present(metadata != nullptr, fn, "metadata") || !present(reg != nullptr, fn, "reg") ||
        !present(feedback != nullptr, fn, "feedback") || !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV") ||
        !present(pPreDynamicMetadta != nullptr, fn, "pPreDynamicMetadta"))
        return;
    const bool detail = (reg->DebugFlags & kDbgDetail) != 0;
    __Dynamic_MetaData__& w = HDR10PLUS_Frame_Info;
    __Dynamic_MetaData__& pre = *pPreDynamicMetadta;
    HDR10PLUS_FWMemberVariable* mv = pHDR10PLUS_FWMV;

    // memmove, because the host may pass the instance's own frame record as metadata.
    std::memmove(&w, metadata, sizeof w);
    if (detail) log_record(fn, "[Initial_Input] __Dynamic_MetaData__ metadata->", w);
    if (metadata->num_bezier_curve_anchors != kAnchors) {
        // No usable curve in the record: handled as Profile A.
        if (detail) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: num_bezier_curve_anchors != 9\n", fn);
        // Clearing both fields makes the tests below choose Profile A; the previous record is
        // reset alongside.
        w.targeted_system_display_maximum_luminance = pre.targeted_system_display_maximum_luminance = 0;
        w.tone_mapping_flag = pre.tone_mapping_flag = 0;
        w.num_bezier_curve_anchors = pre.num_bezier_curve_anchors = kAnchors;
    }
    mv->srcMaxL = source_peak(w);
    mv->srcTgtMaxL = source_target_peak(&w, pre, mv->srcMaxL);
    mv->normMaxL = max3(reg->panel_nits, mv->srcTgtMaxL / 10, w.targeted_system_display_maximum_luminance);

    const bool has_t = w.targeted_system_display_maximum_luminance != 0, has_f = w.tone_mapping_flag != 0;
    __Dynamic_MetaData__ prof_b;
    // Must be copied before generate_device_curve overwrites the record. It is read only under the
    // same condition, so it may stay unset for Profile A.
    if (has_t || has_f) std::memcpy(&prof_b, &w, sizeof w);
    if (detail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Profile %s: Bezier Curve Inilize...\n", fn,
                            has_t || has_f ? "B" : "A");
    // The generator's own entry line, as when the host calls it.
    enter(reg, "HDR10plus_BezierCurveCoeff_Gen", "HDR10plus_BezierCurveCoeff_Gen");
    generate_device_curve(this, reg);
    const __Dynamic_MetaData__ prof_a = w;
    if (detail) {
        log_record(fn, "[Profile A] __Dynamic_MetaData__ ", prof_a);
        if (has_t || has_f) log_record(fn, "[Profile B] __Dynamic_MetaData__ ", prof_b);
    }

    // These are the device curve's points. With just one of the peak and the flag set, neither
    // branch below runs and they go on unblended.
    CurvePoints c = curve_points(w);
    if (!has_t && !has_f) {
        w.knee_point_x = w.knee_point_y = 0;
    } else if (has_t && has_f) {
        blend_profile_b(&w, &c, prof_a, prof_b, reg, mv->srcTgtMaxL, detail);
    }

    // Toward the linear curve by a weight that falls as the panel nears the source.
    reg->BlendingRatio = vt::div0(reg->panel_nits << 10, mv->srcTgtMaxL / 10);
    // A 500-nit panel with a 1000-nit source peak has a ratio of 512. Low ratios give CB_MAX, the
    // most of the computed curve; high ratios give CB_MIN.
    const uint32_t bw = HDR10plus_rampWeight(reg->CB_MAX, reg->CB_MIN, reg->CB_LB, reg->CB_UB, reg->BlendingRatio);
    for (int k = 0; k + 1 < c.m; ++k)
        w.bezier_curve_anchors[k] = (c.v[k + 1] * bw + linear_anchor(reg, mv, c.m, k) * (1000 - bw)) / 1000;
    if (detail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: BlendingRatio = %d, Blending Weight = %d, Pmax = %d, Pmin = %d\n",
                            fn, static_cast<int>(reg->BlendingRatio), static_cast<int>(bw),
                            static_cast<int>(reg->Pmax), static_cast<int>(reg->Pmin));
    std::memcpy(&TempHDR10PLUS_Frame_Info, &w, sizeof w);

    // An anchor never ramps up from 0.
    for (int k = 0; k + 1 < c.m; ++k)
        if (mv->preBezierOrder[k] == 0) mv->preBezierOrder[k] = w.bezier_curve_anchors[k];
    if (reg->low_flicker_mode_en == 1)
        temporal_limit(&w, c.m, reg, mv, feedback, pre.country_code == kFreshCountryCode || initFlag == 1);

    // Runs after the limit because the flags must describe the anchors actually in force.
    set_curve_flags(w, c.m, reg, mv, feedback->preDynamicMetadata);
    if (detail) {
        log_record(fn, "[Final_Output] __Dynamic_MetaData__ pHDR10PLUS_Frame_Info->", w);
        log_outcome(fn, mv);
    }
}
