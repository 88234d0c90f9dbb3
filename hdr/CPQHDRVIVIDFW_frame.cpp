// HDR Vivid frame driver: the fixed-knee tone registers carrying the global
// gain, and the 1024-entry gain curve sampled from the frame's CUVA curve.
#include <cmath>
#include <cstdio>

#include "common/vt_math.h"
#include "hdr/CPQHDRVIVIDFW_internal.h"
#include "hdr/hdr10_internal.h"
#include "hdr/vivid_gain_sampling.h"

using namespace hdrvivid;

namespace {

// Turns one frame's metadata and the active tuning into register output for HDR Vivid. onCalculate
// checks its pointers and then runs three steps in order: the curve parameters are set up on the
// object, the tone registers are written to the output, and the gain curve is sampled into it. The
// steps share the tuning behind pHDRVIVID_FWReg, which they dereference without a check of their
// own.
constexpr int kGainEntries = kGridEntries;
constexpr int kGainValuesPerLine = 50;

}  // namespace

void CPQHDRVIVIDFW::onCalculate(DHDRINPUT* in, DHDROUTPUT* out, __HDRVIVID_Dynamic_MetaData__* meta,
                                HDRVIVID_FWReg* /*reg*/,
                                HDRVIVID_FWFeedbackMemberVariable* /*fbmv*/) {
    logMechanism();
    // The input is not tested because no step reads it. An early return here leaves the output as
    // the caller passed it, and the warning names only the first null pointer in the order
    // metadata, output, tuning.
    if (meta == nullptr || out == nullptr || pHDRVIVID_FWReg == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [WARNING] null %s pointer, frame ignored",
                            __func__,
                            meta == nullptr  ? "metadata"
                            : out == nullptr ? "output"
                                             : "tuning");
        return;
    }
    // Must stay ahead of the gain step, which takes its curve from this object through
    // frame_curve. The returned status is not used here.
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
        // Dividing in float keeps the fraction: 3 / 2 gives 1.5 and a gain of 6144, where an
        // integer division would give 4096.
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
    const PieceValue p = curve_piece(c, E);
    // Outside the base piece, curve_piece has already computed the result, so the powers below are
    // skipped.
    if (p.piece != Piece::kBase) return p.y;
    // x^1 is x exactly: the usual exponent needs no power.
    const double en = c.m_n == 1.0 ? E : std::pow(E, c.m_n);
    return c.m_a * std::pow(base_ratio(c, en), c.m_m) + c.m_b;
}

void CPQHDRVIVIDFW::calculateLuminanceGainParams(DHDRINPUT const* /*in*/, DHDROUTPUT* out) {
    log_entry(log_state_list, __func__, "process");

    const CuvaCurve curve = frame_curve(*this);
    const uint32_t norm = pHDRVIVID_FWReg->output_luminance_norm;
    // This only warns. A norm of 0 still passes through gain_norm_factor and the sampling, so the
    // output curve is written for such a frame too.
    if (norm == 0)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: [WARNING] output_luminance_norm is 0, gain curve set to 0",
                            __func__);
    const int32_t factor = gain_norm_factor(norm);

    // The grid's levels and their PQ codes are constant data; per entry only
    // the curve and the decoding depend on the frame.
    sample_gain_curve(curve, factor, frame_pow_kernel(), dGainCurve, out->GainCurve);

    // Leaves before any text is formatted, since the snprintf calls below sit outside the level
    // test in VIVID_LOG.
    if (!log_on(log_state_list, kGainCurve)) return;
    VIVID_LOG(kGainCurve, "%s: ** [INFO] [Output_Gain_Curve] [HDRVivid] [ process ] **\n",
              __func__);
    // A value takes at most 13 characters, a comma, a space and an 11-character int32 such as
    // -2147483648. The other 96 bytes hold the heading and the terminator, so a longer heading
    // needs this sum checked again.
    char line[kGainValuesPerLine * 13 + 96];
    for (int first = 0; first < kGainEntries; first += kGainValuesPerLine) {
        int n =
            std::snprintf(line, sizeof(line),
                          "[INFO] [Final_Output] HDRVIVIDOUTPUT output->GainCurve[%d~%d] = ", first,
                          first + kGainValuesPerLine - 1);
        // The second bound ends the last row early: it starts at 1000 and holds 24 of the 1024
        // values. Each snprintf starts at n, over the previous terminator, so the pieces join into
        // one string.
        for (int i = first; i < first + kGainValuesPerLine && i < kGainEntries; ++i)
            n += std::snprintf(line + n, sizeof(line) - static_cast<size_t>(n),
                               i == first ? "%d" : ", %d", static_cast<int>(out->GainCurve[i]));
        VIVID_LOG(kGainCurve, "%s: %s", __func__, line);
    }
}
