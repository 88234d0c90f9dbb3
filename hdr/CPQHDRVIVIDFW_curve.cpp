// HDR Vivid: the CUVA tone curve (base curve, m_a limit, knot adjustment
// and the low- and high-area splines) built once per frame from the metadata.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/vt_math.h"
#include "hdr/CPQHDRVIVIDFW_internal.h"

using namespace hdrvivid;

namespace {

// Spline entries per parameter set; the stream's count is limited to it.
constexpr uint32_t kSplineEntries = 4;

// PQ codes above this are displays or sources of the HDR class.
constexpr double kHdrClass = 0.509;

// True when both codes lie above the limit or neither does; exactly 0.509 counts as not above.
// With targets 2770 / 4095 and 2080 / 4095, a display at 0.6 matches the first and one at 0.5 the
// second.
bool same_class(double a, double b) { return (a > kHdrClass) == (b > kHdrClass); }

// Filled by position in the spline methods, so reordering the fields would silently swap
// parameters.
struct Base {
    double m_p, m_m, m_a, m_b, m_n, K1, K2, K3;
};

// F(E) = m_a * (m_p*E^m_n / ((K1*m_p - K2)*E^m_n + K3))^m_m + m_b
double base_value(const Base& b, double e) {
    // With a positive m_n and a nonzero K3, e = 0 gives m_b. With K1, K2 and K3 all 1, e = 1 gives
    // m_a + m_b.
    const double en = std::pow(e, b.m_n);
    return b.m_a * std::pow(b.m_p * en / ((b.K1 * b.m_p - b.K2) * en + b.K3), b.m_m) + b.m_b;
}

// F'(x) for x > 0 in the grouping m_m*m_a*m_p*K3*m_n*x^(m_n-1)*r^(m_m+1)/g^2.
double base_slope(const Base& b, double x) {
    // Since r is g / d, r^(m_m+1) / g^2 equals the r^(m_m-1) / d^2 of the chain rule. At x = 0 g
    // is 0 and the division fails. Check: x = 1, all K at 1, m_m 2.4, m_a 1 and m_p 6 give a slope
    // of 0.4.
    const double xn = std::pow(x, b.m_n);
    const double g = b.m_p * xn;
    const double d = (b.K1 * b.m_p - b.K2) * xn + b.K3;
    const double r = g / d;
    return b.m_m * b.m_a * b.m_p * b.K3 * b.m_n * std::pow(x, b.m_n - 1.0) *
           std::pow(r, b.m_m + 1.0) / (g * g);
}

// Two cubics through (x1, y1), (x2, y2), (x3, y3) with slopes s1 at x1 and
// s3 at x3, continuous in value, slope and curvature at x2. out receives
// (cubic, quadratic, linear, constant) of segment 1 and then of segment 2.
void two_segment_cubic(double x1, double x2, double x3, double y1, double y2, double y3, double s1,
                       double s3, double* const out[8]) {
    // The knots must rise strictly, x1 < x2 < x3, because both widths are divisors.
    const double h1 = x2 - x1;
    const double h2 = x3 - x2;
    // Slope at the middle knot, solved from the condition that both cubics have the same curvature
    // there. Points on a straight line with matching end slopes give that line: x and y at 0, 1, 2
    // with slopes 1 yield m2 = 1 and no quadratic or cubic part.
    const double m2 = (3.0 * h2 * h2 * (y2 - y1) + 3.0 * h1 * h1 * (y3 - y2) - s1 * h1 * h2 * h2 -
                       s3 * h1 * h1 * h2) /
                      (2.0 * h1 * h2 * (h1 + h2));
    // Coefficients are in the distance from the segment's own left knot, not in x itself. An
    // evaluator must subtract x1 or x2 first.
    const double c1 = (3.0 * (y2 - y1) - 2.0 * s1 * h1 - m2 * h1) / (h1 * h1);
    const double d1 = (2.0 * (y1 - y2) + h1 * (s1 + m2)) / (h1 * h1 * h1);
    // Half the second derivative at the end of segment 1, which carries the curvature over into
    // segment 2.
    const double c2 = c1 + 3.0 * d1 * h1;
    // Combines the end value and end slope of segment 2 so that m2 cancels out.
    const double d2 = (s3 * h2 - (y3 - y2) - c2 * h2 * h2) / (2.0 * h2 * h2 * h2);
    *out[0] = d1;
    *out[1] = c1;
    *out[2] = s1;
    *out[3] = y1;
    *out[4] = d2;
    *out[5] = c2;
    *out[6] = m2;
    *out[7] = y2;
}

// m_a is limited to the TPA value at m_p; a lowered m_a drops m_b to 0.
void limit_m_a(CuvaCurve& c) {
    // At or below the first m_p in the table the first limit holds, above the last one the last
    // limit.
    const double p = c.m_p;
    double limit = 0.0;
    bool found = true;
    if (p <= TPA[0][0]) {
        limit = TPA[0][1];
    } else if (p > TPA[3][0]) {
        limit = TPA[3][1];
    } else {
        found = false;  // stays so for a NaN m_p: then nothing is limited
        for (int k = 1; k < 4; ++k) {
            const double x0 = TPA[k - 1][0], y0 = TPA[k - 1][1];
            const double x1 = TPA[k][0], y1 = TPA[k][1];
            if (x0 < p && p <= x1) {
                // Linear interpolation: m_p 4.0 lies midway between 3.5 and 4.5 and gives (0.879 +
                // 0.777) / 2 = 0.828.
                limit = ((p - x0) * y1 + (x1 - p) * y0) / ((x1 - p) + (p - x0));
                found = true;
                break;
            }
        }
    }
    // Cleared on every call, so a flag from an earlier call or a copied curve cannot survive.
    // AdjustCuvaParameter does nothing while it is 0.
    c.curve_adjust = 0.0;
    if (found && limit < c.m_a) {
        c.m_a_T = limit;
        c.m_a = limit;
        c.curve_adjust = 1.0;
        c.m_b = 0.0;
    }
}

// A Delta mode "clamps" spline values to the diagonal unless it is 2, 3 or 6.
bool mode_clamps(unsigned d) { return d > 6 || (d != 2 && d != 3 && d != 6); }

}  // namespace

// Builds the curve for one frame. The display peak comes in as nits but MasterDisplay as a PQ
// code. getCuvaBaseParameter must run first, because it fills the base parameters, m_maxEtemp,
// m_inputMaxEtemp and the members the fallback spline reads; cuva_hdr_get_3spline then adds the
// splines and may change m_b. Only the finished curve is copied to the members.
int CPQHDRVIVIDFW::InitCUVAParams(double maxDisplayLuminance,
                                  __HDRVIVID_Dynamic_MetaData__ const* meta, double MasterDisplay) {
    std::memcpy(&HDRVividMetadata, meta, sizeof(HDRVividMetadata));
    const double maxDisplay = to_single(PQ_encode(maxDisplayLuminance));

    log_entry(log_state_list, __func__, "InitCUVAParams");
    VIVID_LOG(kInputFWReg, "%s: ** [INFO] [Input_FWReg] [HDRVivid] [ InitCUVAParams ] **\n",
              __func__);
    VIVID_LOG(kInputFWReg, "%s: MasterDisplay, MaxDisplay, MinDisplay: %lf, %lf, %lf **\n",
              __func__, MasterDisplay, maxDisplay, 0.0);
    log_metadata(log_state_list, __func__, *meta);

    CuvaCurve curve;
    // The spline step sets the curve_mintiao flags and high_area_flag but does not clear them, and
    // it tests curve_mintiao. Without this zeroing, a frame with no high-area entry would publish
    // stack contents.
    std::memset(&curve, 0, sizeof(curve));
    getCuvaBaseParameter(meta, MasterDisplay, maxDisplay, 0.0, &curve, &m_maxEtemp,
                         &m_inputMaxEtemp);
    log_curve(log_state_list, __func__, "Base Curve Parameter", curve);
    cuva_hdr_get_3spline(meta, m_maxEtemp, m_inputMaxEtemp, &curve);

    m_p = curve.m_p;
    m_m = curve.m_m;
    m_a = curve.m_a;
    m_b = curve.m_b;
    m_n = curve.m_n;
    K1 = curve.K1;
    K2 = curve.K2;
    K3 = curve.K3;
    DARKcurble_S1 = curve.DARKcurble_S1;
    DARKcurble_offset = curve.DARKcurble_offset;
    TH1 = curve.TH1;
    TH2 = curve.TH2;
    TH3 = curve.TH3;
    TH1_HIGH = curve.TH1_HIGH;
    TH2_HIGH = curve.TH2_HIGH;
    TH3_HIGH = curve.TH3_HIGH;
    md1 = curve.md1, mc1 = curve.mc1, mb1 = curve.mb1, ma1 = curve.ma1;
    md2 = curve.md2, mc2 = curve.mc2, mb2 = curve.mb2, ma2 = curve.ma2;
    md1_high = curve.md1_high, mc1_high = curve.mc1_high;
    mb1_high = curve.mb1_high, ma1_high = curve.ma1_high;
    md2_high = curve.md2_high, mc2_high = curve.mc2_high;
    mb2_high = curve.mb2_high, ma2_high = curve.ma2_high;
    curve_mintiao = curve.curve_mintiao != 0 ? 1 : 0;
    curve_mintiao_high = curve.curve_mintiao_high != 0 ? 1 : 0;
    high_area_flag = curve.high_area_flag;

    TML = m_maxEtemp;
    TML_linear = to_single(PQ_decode(TML));
    RML = MasterDisplay;
    // The reference peak may not lie below the display peak, so the larger is taken here in nits
    // and just below for the PQ code. Display 0.68 with mastering 0.60 gives RML 0.68.
    RML_linear = std::max(TML_linear, to_single(PQ_decode(MasterDisplay)));
    if (TML > MasterDisplay) RML = TML;

    log_curve(log_state_list, __func__, "3 Spline Curve Parameter", curve);
    VIVID_LOG(kMemberVariable, "%s: TML, TML_linear: %lf, %lf", __func__, TML, TML_linear);
    VIVID_LOG(kMemberVariable, "%s: RML, RML_linear: %lf, %lf", __func__, RML, RML_linear);
    return 1;
}

// First derives a complete curve from the frame statistics, then lets a matching parameter set
// from the metadata replace, shift or blend it. The built-in curve thus remains when no set is
// enabled for this class of display.
double CPQHDRVIVIDFW::getCuvaBaseParameter(__HDRVIVID_Dynamic_MetaData__ const* meta,
                                           double MasterDisplay, double maxDisplay,
                                           double minDisplay, CuvaCurve* curve, double* outDisplay,
                                           double* outSource) {
    log_entry(log_state_list, __func__, "getCuvaBaseParameter");
    const __HDRVIVID_Dynamic_MetaData__& m = *meta;
    CuvaCurve& c = *curve;

    maximum_maxrgb_pq = m.maximum_maxrgb / 4095.0;
    minimum_maxrgb_pq = m.minimum_maxrgb / 4095.0;
    average_maxrgb_pq = m.average_maxrgb / 4095.0;
    variance_maxrgb_pq = m.variance_maxrgb / 4095.0;
    const double avg = average_maxrgb_pq;

    // Built-in base curve.
    c.m_m = 2.4;
    c.m_b = 0.0;
    c.m_n = 1.0;
    c.K1 = c.K2 = c.K3 = 1.0;
    // Brighter content gets a smaller m_p. The middle branch meets both ends: average 0.1 gives
    // 6.0, 0.35 gives 4.75 and 0.6 gives 3.5.
    if (avg > 0.6)
        c.m_p = 3.5;
    else if (avg <= 0.1)
        c.m_p = 6.0;
    else
        c.m_p = (avg - 0.1 + avg - 0.1) * -2.5 + 6.0;

    // Source maximum estimate.
    double s = 0.8 * (avg + 0.5 * variance_maxrgb_pq) + 0.2 * maximum_maxrgb_pq;
    // The estimate is capped at the mastering peak or else raised to 0.5081. The default metadata
    // gives about 0.915, so a mastering code of 0.75 would cap it there.
    if (s > MasterDisplay)
        s = MasterDisplay;
    else if (s < 0.5081)
        s = 0.5081;
    // Comes last and so overrides the cap: the source peak is never below the display peak, even
    // when the display outshines the mastering display.
    if (s < maxDisplay) s = maxDisplay;
    // Kept in members because low_area_spline reads MaxDisplay and SourceMax from there, not from
    // its arguments.
    MaxDisplay = maxDisplay;
    SourceMax = s;
    MinDisplay = minDisplay;
    SourceMin = 0.0;

    // The addition to m_p grows from 0.3 at s = 0.67 to 0.6 at s = 0.75; s = 0.71 adds 0.45.
    if (s > 0.75) {
        c.m_p += 0.6;
    } else {
        c.m_p += 0.3;
        if (s > 0.67) c.m_p += (s - 0.67) / 0.07999999999999996 * 0.3;
    }
    // Saved before a metadata set overwrites them, as the blend target for modes 1 and 5.
    double defaultP = c.m_p;
    double defaultM = c.m_m;

    auto g = [&c](double x) { return std::pow(c.m_p * x / ((c.m_p - 1.0) * x + 1.0), c.m_m); };
    // Scales the curve so that the source peak s lands on the display peak: F(s) = maxDisplay when
    // minDisplay is 0.
    c.m_a = (maxDisplay - minDisplay) / (g(s) - g(SourceMin));
    c.m_b = 0.0;

    // Captures the curve by reference, so it uses the parameters as they are at the time of the
    // call, here after blending.
    auto h = [&c](double x) {
        const double xn = std::pow(x, c.m_n);
        return std::pow(c.m_p * xn / ((c.K1 * c.m_p - c.K2) * xn + c.K3), c.m_m);
    };

    for (int i = 0; i < 2; ++i) {
        // The division is done in float and then widened. The exact comparison with maxDisplay
        // below depends on this precision.
        const double t = static_cast<double>(
            static_cast<float>(m.targeted_system_display_maximum_luminance[i]) / 4095.0f);
        if (m.Base_flag[i] == 0 || !same_class(t, maxDisplay)) continue;

        // On the first pass these are the built-in values; after a set that was kept without
        // leaving the loop, they are that set's values.
        const double prevN = c.m_n, prevK1 = c.K1, prevK2 = c.K2, prevK3 = c.K3;
        c.m_p = m.Base_param_m_p[i] * 10.0 / 16383.0;
        c.m_m = m.Base_param_m_m[i] / 10.0;
        c.m_a = m.Base_param_m_a[i] / 1023.0;
        c.m_b = m.Base_param_m_b[i] / 4092.0;
        c.m_n = m.Base_param_m_n[i] / 10.0;
        c.K1 = m.Base_param_K1[i];
        c.K2 = m.Base_param_K2[i];
        // Code 2 is not a number here but selects the frame's own maximum; other codes are used as
        // they are.
        c.K3 = m.Base_param_K3[i] == 2 ? maximum_maxrgb_pq : m.Base_param_K3[i];

        // A display exactly at the target takes the set unchanged, with no correction for
        // distance.
        if (t == maxDisplay) break;

        const unsigned mode = m.base_param_Delta_mode[i];
        const double dn = to_single(PQ_decode(maxDisplay));
        const double tn = to_single(PQ_decode(t));
        // Distance between display and target in light, not in PQ codes: 600 against 500 nits
        // gives 1.0.
        const double root = std::sqrt(std::fabs(dn - tn) / 100.0);
        // These modes move m_p by the distance times Delta, upwards for 0 and 4 and downwards for
        // 2 and 6. With root 1.0 and Delta 127, m_p 4.7 becomes 5.7 or 3.7. m_a is then scaled by
        // display over target.
        if (mode == 0 || mode == 2 || mode == 4 || mode == 6) {
            double delta = m.base_param_Delta[i] / 127.0;
            if (mode == 2 || mode == 6) delta = -delta;
            c.m_p = vt::clamp(c.m_p + std::fabs(root) * delta, 3.0, 7.5);
            c.m_a = ((maxDisplay - minDisplay) / t) * c.m_a;
            break;
        }
        // Blends the set back towards the earlier parameters as the display moves away from the
        // target. Weight 0 keeps the set and 1 drops it; root 1.0 with Delta 4 gives about 0.03.
        // The limit of 1 prevents extrapolation. m_b stays that of the set.
        if (mode == 1 || mode == 5) {
            const double w = std::min(std::fabs(root * m.base_param_Delta[i] / 127.0), 1.0);
            c.m_p = defaultP * w + c.m_p * (1.0 - w);
            c.m_m = defaultM * w + c.m_m * (1.0 - w);
            c.m_n = prevN * w + c.m_n * (1.0 - w);
            c.K1 = prevK1 * w + c.K1 * (1.0 - w);
            c.K2 = prevK2 * w + c.K2 * (1.0 - w);
            c.K3 = prevK3 * w + c.K3 * (1.0 - w);
            // Recomputed, not blended, because m_a has to fit the new shape for s to span the
            // display range. It must follow the other blends.
            c.m_a = (maxDisplay - minDisplay) / (h(s) - h(SourceMin));
            break;
        }
        // Mode 3 and modes above 6 keep the set; it becomes the blend target.
        defaultP = c.m_p;
        defaultM = c.m_m;
    }

    *outDisplay = maxDisplay;
    *outSource = s;
    return 1.0;
}

// Changes the curve in place and returns 1.0 if m_a was lowered, otherwise 0.0.
double CPQHDRVIVIDFW::getCuvaBaseParameterAdjust(CuvaCurve* curve) {
    log_entry(log_state_list, __func__, "getCuvaBaseParameterAdjust");
    limit_m_a(*curve);
    return curve->curve_adjust;
}

// Compensates a lowered m_a by moving the low spline towards the diagonal. It needs limit_m_a to
// have run on the same curve, curve_mintiao set, and m_m and m_n near 2.4 and 1.0; otherwise the
// curve stays as it was.
void CPQHDRVIVIDFW::AdjustCuvaParameter(double a, double b, CuvaCurve* curve) {
    log_entry(log_state_list, __func__, "AdjustCuvaParameter");
    CuvaCurve& c = *curve;
    if (c.curve_adjust == 0.0 || !(c.m_m >= 2.35 && c.m_m <= 2.45) ||
        !(c.m_n >= 0.95 && c.m_n <= 1.05))
        return;

    const double l = a > b ? a : b;
    const double t = std::pow(l, c.m_n);
    const double d = c.K3 + t * (c.m_p * c.K1 - c.K2);
    const double r = d != 0.0 ? t * c.m_p / d : t * c.m_p;
    const double v = std::pow(r, c.m_m);
    if (c.curve_mintiao == 0) return;

    const double q = (c.m_b + c.m_a_T * v) / l;
    // Share of the gap between the curve and the diagonal at l that the display can fill. For q
    // below 1, a display at or above the source gives 1: TH1 moves to l, the dark slope becomes 1
    // and m_b 0.
    const double w = std::max(a / l - q, 0.0) / (1.0 - q);
    const double th1 = c.TH1 + w * (l - c.TH1);
    // TH2 and TH3 move by the same amount as TH1, so the knot spacing is kept. TH1 0.1, l 0.7 and
    // w 0.1 shift all three by 0.06.
    const double th2 = c.TH2 + (th1 - c.TH1);
    const double th3 = c.TH3 + (th2 - c.TH2);
    c.TH1 = th1;
    c.TH2 = th2;
    c.TH3 = th3;
    c.DARKcurble_S1 += w * (1.0 - c.DARKcurble_S1);
    c.m_b = c.m_b * (1.0 - w);
}

// Builds the low spline when the metadata offers none. A straight line of slope k runs up to the
// first knot, and two cubics lead from it to the base curve, meeting its value and slope at the
// third. knots is output only, while *p_offset is read and must be set before.
double CPQHDRVIVIDFW::low_area_spline(double, double avg, double p_m_p, double p_m_m, double p_m_a,
                                      double p_m_b, double p_m_n, double p_K1, double p_K2,
                                      double p_K3, double, double* knots, double, double,
                                      double* p_md1, double* p_mc1, double* p_mb1, double* p_ma1,
                                      double* p_md2, double* p_mc2, double* p_mb2, double* p_ma2,
                                      double* p_S1, double* p_offset, int* p_mintiao, double*,
                                      unsigned deltaMode, unsigned baseFlag) {
    log_entry(log_state_list, __func__, "low_area_spline");
    const Base b{p_m_p, p_m_m, p_m_a, p_m_b, p_m_n, p_K1, p_K2, p_K3};

    // The dark slope falls from 1.0 to 0.9 as the average rises from 0.3 to 0.6; 0.45 gives 0.95.
    double k;
    if (avg <= 0.3)
        k = 1.0;
    else if (avg > 0.6)
        k = 0.9;
    else
        k = 1.0 + ((avg - 0.3) / -0.3) * 0.09999999999999998;

    double x1 = 0.0;
    if (deltaMode < 3 && baseFlag == 1) {
        // Works on a copy so that the m_a limit and the changed m_b do not reach the real curve;
        // only TH1 is taken. It remains 0 unless m_a was lowered.
        CuvaCurve copy;
        std::memset(&copy, 0, sizeof(copy));
        copy.m_p = b.m_p, copy.m_m = b.m_m, copy.m_a = b.m_a, copy.m_b = b.m_b;
        copy.m_n = b.m_n, copy.K1 = b.K1, copy.K2 = b.K2, copy.K3 = b.K3;
        // Without this flag AdjustCuvaParameter would return before moving TH1.
        copy.curve_mintiao = 1;
        copy.TH1 = 0.0;
        limit_m_a(copy);
        AdjustCuvaParameter(MaxDisplay, SourceMax, &copy);
        x1 = copy.TH1;
    }
    // Fixed spacing keeps the knots strictly rising: x1 = 0 gives 0.15 and 0.225.
    const double x2 = x1 + 0.15;
    const double x3 = x2 + 0.5 * (x2 - x1);

    const double y1 = k * x1 + *p_offset;
    const double y2 = base_value(b, x2);
    const double y3 = base_value(b, x3);
    double* const out[8] = {p_md1, p_mc1, p_mb1, p_ma1, p_md2, p_mc2, p_mb2, p_ma2};
    two_segment_cubic(x1, x2, x3, y1, y2, y3, k, base_slope(b, x3), out);

    knots[0] = x1;
    knots[1] = x2;
    knots[2] = x3;
    *p_S1 = k;
    *p_mintiao = 1;
    return 1.0;
}

// Builds the low spline from a metadata entry. The knots are taken as given, but *p_m_b may be
// lowered, which shifts the whole base curve and not just this part.
double CPQHDRVIVIDFW::spline_area_spec(double, double, double p_m_p, double p_m_m, double p_m_a,
                                       double* p_m_b, double p_m_n, double p_K1, double p_K2,
                                       double p_K3, double slope, double* knots, double strength,
                                       double, double* p_md1, double* p_mc1, double* p_mb1,
                                       double* p_ma1, double* p_md2, double* p_mc2, double* p_mb2,
                                       double* p_ma2, double* p_S1, double* p_offset,
                                       int* p_mintiao, unsigned deltaMode) {
    log_entry(log_state_list, __func__, "spline_area_spec");
    const bool clamps = mode_clamps(deltaMode);
    const double x1 = knots[0], x2 = knots[1], x3 = knots[2];
    Base b{p_m_p, p_m_m, p_m_a, *p_m_b, p_m_n, p_K1, p_K2, p_K3};

    const double y1 = slope * x1 + *p_offset;
    double y3 = base_value(b, x3);
    // A curve above the diagonal at x3 is lowered until it touches it: y3 0.32 at x3 0.30 takes
    // 0.02 off m_b.
    if (y3 > x3 && clamps) {
        *p_m_b -= (y3 - x3);
        b.m_b = *p_m_b;
        y3 = x3;
    }
    // The middle point is on the chord, moved by half the strength times the rise. From 0 to 0.2
    // with x2 midway, strength 0.5 gives 0.15.
    double y2 = y1 + (y3 - y1) * (x2 - x1) / (x3 - x1) + 0.5 * strength * (y3 - y1);
    if (y2 > x2 && clamps) y2 = x2;

    double* const out[8] = {p_md1, p_mc1, p_mb1, p_ma1, p_md2, p_mc2, p_mb2, p_ma2};
    two_segment_cubic(x1, x2, x3, y1, y2, y3, slope, base_slope(b, x3), out);
    *p_S1 = slope;
    *p_mintiao = 1;
    return 1.0;
}

// Leaves the base curve at the first knot with its value and slope, then ends as the mode says:
// modes 1 and 2 aim at a peak, mode 3 returns to the base curve. The second and third knots may be
// moved and are handed back through knots.
double CPQHDRVIVIDFW::spline_higharea_spec(double, double, double p_m_p, double p_m_m, double p_m_a,
                                           double p_m_b, double p_m_n, double p_K1, double p_K2,
                                           double p_K3, int mode, double slope, double* knots,
                                           double strength, double maxDisplay, double* p_md1,
                                           double* p_mc1, double* p_mb1, double* p_ma1,
                                           double* p_md2, double* p_mc2, double* p_mb2,
                                           double* p_ma2, double*, int* p_mintiao_high,
                                           double target, unsigned deltaMode) {
    log_entry(log_state_list, __func__, "spline_higharea_spec");
    const bool clamps = mode_clamps(deltaMode);
    const Base b{p_m_p, p_m_m, p_m_a, p_m_b, p_m_n, p_K1, p_K2, p_K3};
    const double x1 = knots[0];
    double x2 = knots[1], x3 = knots[2];

    const double y1 = base_value(b, x1);
    const double s1 = base_slope(b, x1);

    double y;
    if (mode == 3) {
        y = base_value(b, x3);
    } else {
        y = deltaMode == 3 ? target : maxDisplay;
        // An end point above the diagonal is pushed right until it lies on it, and the middle knot
        // is centred again: x1 0.4, x3 0.6 and y 0.7 give knots 0.4, 0.55, 0.7.
        if (y > x3 && clamps) {
            x3 = y;
            x2 = x1 + 0.5 * (y - x1);
        }
    }
    double y2 = y1 + (y - y1) * (x2 - x1) / (x3 - x1) + 0.5 * strength * (y - y1);
    if ((mode == 1 || mode == 2) && y2 > x2 && clamps) y2 = x2;

    const double a = (y - y1) / (x3 - x1);
    double s3;
    if (mode == 1) {
        // Strength 0 ends with the average slope a. Towards 1 the end gets steeper, towards -1 it
        // goes to the larger of 0.1 * a and s1. The result is capped at 1.
        if (strength >= 0.0)
            s3 = (1.0 - strength) * a + strength * std::max((y - y1) / (x3 - x2), s1);
        else
            s3 = (1.0 + strength) * a - strength * std::max(0.1 * a, s1);
        s3 = std::min(s3, 1.0);
    } else if (mode == 2) {
        s3 = base_slope(b, x3) - slope;
    } else {
        s3 = base_slope(b, x3);
    }
    // The exact comparison is intended for the case where x3 was set to y above: the spline then
    // meets the diagonal and takes its slope.
    if (x3 == y && (mode == 1 || mode == 2) && clamps) s3 = 1.0;

    double* const out[8] = {p_md1, p_mc1, p_mb1, p_ma1, p_md2, p_mc2, p_mb2, p_ma2};
    two_segment_cubic(x1, x2, x3, y1, y2, y, s1, s3, out);
    knots[1] = x2;
    knots[2] = x3;
    *p_mintiao_high = 1;
    return 1.0;
}

// Picks the first enabled spline set of the display's class and handles its entries in stream
// order. Mode 0 entries shape the low area, modes 1 to 3 the high area; a later entry of the same
// area overwrites an earlier one.
void CPQHDRVIVIDFW::cuva_hdr_get_3spline(__HDRVIVID_Dynamic_MetaData__ const* meta,
                                         double maxDisplay, double sourceMax, CuvaCurve* curve) {
    log_entry(log_state_list, __func__, "cuva_hdr_get_3spline");
    const __HDRVIVID_Dynamic_MetaData__& m = *meta;
    CuvaCurve& c = *curve;

    int set = -1;
    double target = 0.0;
    for (int i = 0; i < 2 && set < 0; ++i) {
        const double t = m.targeted_system_display_maximum_luminance[i] / 4095.0;
        if (m.P3Spline_flag[i] != 0 && same_class(t, maxDisplay)) {
            set = i;
            target = t;
        }
    }
    // The arrays hold four entries per set: a larger count is limited to them.
    const uint32_t count = set < 0 ? 0 : std::min(m.P3Spline_num[set], kSplineEntries);
    bool hasLowEntry = false;
    for (uint32_t j = 0; j < count; ++j) hasLowEntry |= m.P3Spline_TH_mode[set][j] == 0;

    // Without a usable low entry the built-in low spline is made first, so that high entries below
    // are trimmed against it. The offset is cleared before the call because low_area_spline reads
    // it.
    if (set < 0 || count < 1 || !hasLowEntry) {
        c.DARKcurble_offset = 0.0;
        double knots[3];
        low_area_spline(0.0, m.average_maxrgb / 4095.0, c.m_p, c.m_m, c.m_a, c.m_b, c.m_n, c.K1,
                        c.K2, c.K3, 0.0, knots, 0.0, 0.0, &c.md1, &c.mc1, &c.mb1, &c.ma1, &c.md2,
                        &c.mc2, &c.mb2, &c.ma2, &c.DARKcurble_S1, &c.DARKcurble_offset,
                        &c.curve_mintiao, nullptr, m.base_param_Delta_mode[0], m.Base_flag[0]);
        c.TH1 = knots[0];
        c.TH2 = knots[1];
        c.TH3 = knots[2];
    }
    if (set < 0) return;

    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t mb = m.P3Spline_TH_MB[set][j];
        const uint32_t mode = m.P3Spline_TH_mode[set][j];
        if (mode > 3) continue;

        double slope;
        // For mode 0 the code holds two values: the low two bits give an offset of up to 0.1, the
        // rest a slope of up to 1 for 8-bit codes. Code 202 gives offset 0.067 and slope 50 / 63,
        // about 0.794.
        if (mode == 0) {
            c.DARKcurble_offset = (mb & 3) * 0.1 / 3.0;
            slope = (mb >> 2) / 63.0;
        } else {
            const float scaled = static_cast<float>(mb * 1.1);
            slope = static_cast<double>(scaled / 255.0f);
        }
        const uint32_t* th = m.P3Spline_TH[set][j];
        double knots[3];
        // The first threshold is a position, the other two are distances from the knot before.
        // Codes 0, 1023, 1023 give 0, 0.25 and 0.5.
        knots[0] = th[0] / 4095.0;
        knots[1] = knots[0] + th[1] / 4092.0;
        knots[2] = knots[1] + th[2] / 4092.0;
        // Maps codes 0 to 255 onto -1 to 1; 127 is almost neutral at about -0.004.
        const double strength = 2.0 * m.P3Spline_Strength[set][j] / 255.0 - 1.0;

        if (mode != 0) {
            // Keeps the high spline clear of the low one: it is dropped if it ends inside and
            // shortened if it starts inside. With TH3 0.3, knots 0.2, 0.4, 0.6 become 0.3, 0.45,
            // 0.6. This works only against a low spline built earlier, so the entry order matters.
            if (c.curve_mintiao != 0) {
                if (knots[2] <= c.TH3) continue;
                if (knots[0] < c.TH3) {
                    knots[1] = (knots[2] + c.TH3) * 0.5;
                    knots[0] = c.TH3;
                }
            }
            spline_higharea_spec(0.0, 0.0, c.m_p, c.m_m, c.m_a, c.m_b, c.m_n, c.K1, c.K2, c.K3,
                                 static_cast<int>(mode), slope, knots, strength, maxDisplay,
                                 &c.md1_high, &c.mc1_high, &c.mb1_high, &c.ma1_high, &c.md2_high,
                                 &c.mc2_high, &c.mb2_high, &c.ma2_high, nullptr,
                                 &c.curve_mintiao_high, target, m.base_param_Delta_mode[0]);
            // Stored after the call, since the call may have moved the knots.
            c.TH1_HIGH = knots[0];
            c.TH2_HIGH = knots[1];
            c.TH3_HIGH = knots[2];
            if (mode == 3) c.high_area_flag = 1;
            continue;
        }

        // The limit and adjustment run on a copy. Knots, slope and m_b are taken from it, but the
        // real curve keeps its m_a.
        CuvaCurve copy = c;
        if (m.base_param_Delta_mode[0] <= 2 && m.Base_flag[0] == 1) {
            limit_m_a(copy);
            copy.TH1 = knots[0];
            copy.TH2 = knots[1];
            copy.TH3 = knots[2];
            copy.DARKcurble_S1 = slope;
            copy.curve_mintiao = 1;
            AdjustCuvaParameter(maxDisplay, sourceMax, &copy);
            knots[0] = copy.TH1;
            knots[1] = copy.TH2;
            knots[2] = copy.TH3;
            slope = copy.DARKcurble_S1;
        }
        // Must precede the call, which evaluates the base curve with this m_b and may lower it
        // further.
        c.m_b = copy.m_b;
        spline_area_spec(0.0, 0.0, c.m_p, c.m_m, c.m_a, &c.m_b, c.m_n, c.K1, c.K2, c.K3, slope,
                         knots, strength, 0.0, &c.md1, &c.mc1, &c.mb1, &c.ma1, &c.md2, &c.mc2,
                         &c.mb2, &c.ma2, &c.DARKcurble_S1, &c.DARKcurble_offset, &c.curve_mintiao,
                         m.base_param_Delta_mode[0]);
        c.TH1 = knots[0];
        c.TH2 = knots[1];
        c.TH3 = knots[2];
    }
}
