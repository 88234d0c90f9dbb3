// HDR Vivid frame driver: the fixed-knee tone registers carrying the global
// gain, and the 1024-entry gain curve sampled from the frame's CUVA curve.
#include <cmath>
#include <cstdio>

#include "common/vt_math.h"
#include "hdr/CPQHDRVIVIDFW_internal.h"
#include "hdr/hdr10_internal.h"
#include "hdr/vivid_gain_grid.h"

using namespace hdrvivid;

namespace {

constexpr int kGainEntries = kGridEntries;
constexpr int kGainValuesPerLine = 50;

double segment(double d, double c, double b, double a, double t) {
    return d * t * t * t + c * t * t + b * t + a;
}

}  // namespace

void CPQHDRVIVIDFW::onCalculate(DHDRINPUT* in, DHDROUTPUT* out, __HDRVIVID_Dynamic_MetaData__* meta,
                                HDRVIVID_FWReg* /*reg*/,
                                HDRVIVID_FWFeedbackMemberVariable* /*fbmv*/) {
    logMechanism();
    if (meta == nullptr || out == nullptr || pHDRVIVID_FWReg == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [WARNING] null %s pointer, frame ignored",
                            __func__,
                            meta == nullptr  ? "metadata"
                            : out == nullptr ? "output"
                                             : "tuning");
        return;
    }
    calculateCUVACurve(in, out, meta);
    calculateToneMappingParams(in, out);
    calculateLuminanceGainParams(in, out);
}

int CPQHDRVIVIDFW::calculateCUVACurve(DHDRINPUT const* /*in*/, DHDROUTPUT* /*out*/,
                                      __HDRVIVID_Dynamic_MetaData__ const* meta) {
    log_entry(log_state_list, __func__, "calculateCUVACurve");
    const HDRVIVID_FWReg& r = *pHDRVIVID_FWReg;
    hdrvivid::log_tuning(log_state_list, __func__, r);
    VIVID_LOG(kMemberVariable, "%s: ** masterDisplaySet: %lf **\n", __func__, masterDisplaySet);
    return InitCUVAParams(static_cast<double>(r.max_display_luminance), meta, masterDisplaySet);
}

void CPQHDRVIVIDFW::calculateToneMappingParams(DHDRINPUT const* /*in*/, DHDROUTPUT* out) {
    log_entry(log_state_list, __func__, "calculateToneMappingParams");
    vt::hdr10::set_fixed_knees(out);

    const HDRVIVID_FWReg& r = *pHDRVIVID_FWReg;
    int32_t gain = 0;
    if (r.global_gain_denominator == 0) {
        // A divisor of 0 yields 0.
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: [WARNING] global_gain_denominator is 0, global gain set to 0",
                            __func__);
    } else {
        const float q = static_cast<float>(r.global_gain_numerator) /
                        static_cast<float>(r.global_gain_denominator);
        gain = vt::sat_cast<int32_t>(q * 4096.0f);
    }
    vt::hdr10::set_equal_slopes(out, static_cast<uint32_t>(gain));

    VIVID_LOG(kMemberVariable,
              "%s: ** [INFO] [Fireware_Member_Variable] [HDRVivid] [ calculateToneMappingParams ] "
              "**\n",
              __func__);
    VIVID_LOG(kMemberVariable, "%s: global_gain: 4096 * (%d / %d) = %d", __func__,
              static_cast<int>(r.global_gain_numerator),
              static_cast<int>(r.global_gain_denominator), gain);
}

double CPQHDRVIVIDFW::calc_curve(double E, CuvaCurve* curve) {
    const CuvaCurve& c = *curve;
    bool lowDone = false;
    double y = 0.0;
    if (c.curve_mintiao != 0) {
        if (E <= c.TH1) {
            y = c.DARKcurble_S1 * E + c.DARKcurble_offset;
            lowDone = true;
        } else if (E <= c.TH2) {
            y = segment(c.md1, c.mc1, c.mb1, c.ma1, E - c.TH1);
            lowDone = true;
        } else if (E <= c.TH3) {
            y = segment(c.md2, c.mc2, c.mb2, c.ma2, E - c.TH2);
            lowDone = true;
        }
    }
    if (lowDone) return y;

    if (c.curve_mintiao_high != 0) {
        if (E > c.TH1_HIGH && E <= c.TH2_HIGH)
            return segment(c.md1_high, c.mc1_high, c.mb1_high, c.ma1_high, E - c.TH1_HIGH);
        if (E > c.TH2_HIGH && E <= c.TH3_HIGH)
            return segment(c.md2_high, c.mc2_high, c.mb2_high, c.ma2_high, E - c.TH2_HIGH);
        if (E > c.TH3_HIGH && c.high_area_flag == 0) {
            // Straight continuation of the second high segment.
            const double d = c.TH3_HIGH - c.TH2_HIGH;
            return c.ma2_high + c.mb2_high * d + c.mc2_high * d * d + c.md2_high * d * d * d +
                   (E - c.TH3_HIGH) *
                       (c.mb2_high + 3.0 * c.md2_high * d * d + 2.0 * c.mc2_high * d);
        }
    }
    // x^1 is x exactly: the usual exponent needs no power.
    const double en = c.m_n == 1.0 ? E : std::pow(E, c.m_n);
    return c.m_a * std::pow(c.m_p * en / (c.K3 + en * (c.m_p * c.K1 - c.K2)), c.m_m) + c.m_b;
}

void CPQHDRVIVIDFW::calculateLuminanceGainParams(DHDRINPUT const* /*in*/, DHDROUTPUT* out) {
    log_entry(log_state_list, __func__, "process");

    CuvaCurve curve{};
    curve.m_p = m_p, curve.m_m = m_m, curve.m_a = m_a, curve.m_b = m_b, curve.m_n = m_n;
    curve.K1 = K1, curve.K2 = K2, curve.K3 = K3;
    curve.curve_mintiao = curve_mintiao != 0 ? 1 : 0;
    curve.TH1 = TH1, curve.TH2 = TH2, curve.TH3 = TH3;
    curve.md1 = md1, curve.mc1 = mc1, curve.mb1 = mb1, curve.ma1 = ma1;
    curve.md2 = md2, curve.mc2 = mc2, curve.mb2 = mb2, curve.ma2 = ma2;
    curve.DARKcurble_S1 = DARKcurble_S1, curve.DARKcurble_offset = DARKcurble_offset;
    curve.curve_mintiao_high = curve_mintiao_high != 0 ? 1 : 0;
    curve.TH1_HIGH = TH1_HIGH, curve.TH2_HIGH = TH2_HIGH, curve.TH3_HIGH = TH3_HIGH;
    curve.md1_high = md1_high, curve.mc1_high = mc1_high;
    curve.mb1_high = mb1_high, curve.ma1_high = ma1_high;
    curve.md2_high = md2_high, curve.mc2_high = mc2_high;
    curve.mb2_high = mb2_high, curve.ma2_high = ma2_high;
    curve.high_area_flag = high_area_flag;

    const uint32_t norm = pHDRVIVID_FWReg->output_luminance_norm;
    int32_t factor = 0;
    if (norm == 0) {
        // A divisor of 0 yields 0.
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: [WARNING] output_luminance_norm is 0, gain curve set to 0",
                            __func__);
    } else {
        factor = vt::sat_cast<int32_t>(4000.0f / static_cast<float>(norm) + 0.5f);
    }

    // The grid's levels and their PQ codes are constant data; per entry only
    // the curve and the decoding depend on the frame.
    for (int i = 0; i < kGainEntries; ++i) {
        const float l = kGridLevel[i];
        const double e = kGridPq[i];
        double y = calc_curve(e, &curve);
        // Degenerate metadata can leave the curve undefined; NaN is no level.
        if (std::isnan(y)) y = 0.0;
        y = vt::clamp(y, 0.0, 1.0);
        const double gain = l <= 0.0f ? 1.0 : PQ_decode(y) / static_cast<double>(l);
        dGainCurve[i] = gain * factor;
        out->GainCurve[i] = vt::sat_cast<uint32_t>(gain * factor * 65535.0);
    }

    if (!log_on(log_state_list, kGainCurve)) return;
    VIVID_LOG(kGainCurve, "%s: ** [INFO] [Output_Gain_Curve] [HDRVivid] [ process ] **\n",
              __func__);
    char line[kGainValuesPerLine * 13 + 96];
    for (int first = 0; first < kGainEntries; first += kGainValuesPerLine) {
        int n =
            std::snprintf(line, sizeof(line),
                          "[INFO] [Final_Output] HDRVIVIDOUTPUT output->GainCurve[%d~%d] = ", first,
                          first + kGainValuesPerLine - 1);
        for (int i = first; i < first + kGainValuesPerLine && i < kGainEntries; ++i)
            n += std::snprintf(line + n, sizeof(line) - static_cast<size_t>(n),
                               i == first ? "%d" : ", %d", static_cast<int>(out->GainCurve[i]));
        VIVID_LOG(kGainCurve, "%s: %s", __func__, line);
    }
}
