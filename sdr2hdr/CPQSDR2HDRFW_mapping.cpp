// CPQSDR2HDRFW: the two candidate curves' targets (a ramp for the custom
// curve, a three-range knee mapping with a darkest-case gain for the network
// curve) and the 1024-entry gain table of the final curve.
#include "common/vt_math.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/sdr2hdr.h"

using namespace vt::sdr2hdr;
using vt::i32;
using vt::u32;

namespace {

// Derives the custom and network targets from the measured target, then turns the final curve into
// a gain table. The network target passes through a piecewise-linear mapping and may then be
// scaled by how far the cumulative histogram lies above a straight line, a sign of a dark picture.
// Results go to the member block for the later curve steps and are mirrored into the registers.
// aihdr_gain_table_fw runs once the curve is final, and its caller must have filled GainCurve
// beforehand, because entries beyond the last knot are not written.
constexpr int32_t kCdfStep = 175;      // linear reference per bin, 1/10000
constexpr int kLowRegionLastBin = 27;
// Below this sum the network target is left alone; between it and kDarkestHigh the gain grows
// linearly, and above that it is at its full value.
constexpr int32_t kDarkestLow = 200000;
constexpr int32_t kDarkestHigh = 248500;
constexpr float kDarkestTarget = 250.0f;

struct DarkSums {
    int32_t low, high;
};

// Sums of Hist_cdf[i] - 175 i below and above bin 27.
DarkSums dark_sums(const SDR2HDRFWMemberVariable* mv, bool log, const char* fn) {
    DarkSums d{0, 0};
    for (int i = 0; i < 57; ++i) {
        // Subtraction and sums are done unsigned so that an overflow wraps instead of being
        // undefined. With Hist_cdf at 10000 in every bin, the low part is 280000 - 66150 = 213850
        // and the high part 290000 - 213150 = 76850, together 290700, which earns the full gain.
        const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(mv->Hist_cdf[i]) -
                                                  static_cast<uint32_t>(kCdfStep * i));
        if (i <= kLowRegionLastBin)
            d.low = static_cast<int32_t>(static_cast<uint32_t>(d.low) + static_cast<uint32_t>(diff));
        else
            d.high = static_cast<int32_t>(static_cast<uint32_t>(d.high) + static_cast<uint32_t>(diff));
        S2H_LOG_AT_IF(log, "%s: diff_Hist_cdf_bin[%d] = %d  = pSDR2HDRFWMV->Hist_cdf (%d) - %d\n", fn, i, diff,
                      mv->Hist_cdf[i], kCdfStep * i);
    }
    return d;
}

// Quotient of two unsigned differences in single precision; equal knee
// inputs give a flat segment rather than a division by zero.
float knee_slope(uint32_t rise, uint32_t run) {
    return run == 0 ? 0.0f : static_cast<float>(rise) / static_cast<float>(run);
}

struct KneeMapping {
    uint32_t min, middle, max, p0, p1, p2;
    float slope1, slope2;
    int32_t first_end;  // trunc(slope1 * (p1 - p0))
};

KneeMapping knee_mapping(const SDR2HDRFWReg* reg) {
    // The knees are expected in rising order, min to middle to max and clip_p0 to clip_p2; a
    // falling pair would wrap in the unsigned differences below.
    KneeMapping m{reg->min_aihdr_tgt_nits, reg->middle_aihdr_tgt_nits, reg->max_aihdr_tgt_nits,
                  reg->clip_p0, reg->clip_p1, reg->clip_p2, 0.0f, 0.0f, 0};
    // With the default words, slope1 is (300 - 250) / (2300 - 800) = 0.0333 and first_end is 50.
    m.slope1 = knee_slope(m.middle - m.min, m.p1 - m.p0);
    m.first_end = vt::sat_cast<int32_t>(m.slope1 * static_cast<float>(m.p1 - m.p0));
    // What the first segment has already risen is taken off the total, so the default slope2 is
    // (450 - 50) / (4000 - 2300) = 0.2353.
    m.slope2 = knee_slope((m.max - m.min) - u32(m.first_end), m.p2 - m.p1);
    return m;
}

uint32_t map_target(const KneeMapping& m, uint32_t t) {
    // The tests run upwards, so each difference below is taken only when t lies above the knee and
    // cannot wrap. With the defaults, 1500 gives 250 + trunc(23.3) = 273 and 3000 gives 300 +
    // trunc(164.7) = 464.
    if (t <= m.p0) return m.min;
    if (t <= m.p1) return m.min + u32(vt::sat_cast<int32_t>(m.slope1 * static_cast<float>(t - m.p0)));
    if (t <= m.p2) return m.middle + u32(vt::sat_cast<int32_t>(m.slope2 * static_cast<float>(t - m.p1)));
    return m.max;
}

}  // namespace

void CPQSDR2HDRFW::aihdr_cust_tgt_nits_mapping(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg) {
    static const char fn[] = "aihdr_cust_tgt_nits_mapping";
    log_entry(log_state_list, fn);
    const bool frame = log_on(log_state_list, kFrame);
    // Used only for the log line in this method; no target depends on it.
    const float portrait = mv->NNScene_Probability[0];
    S2H_LOG(kFrame, "%s: NNScenePortraitSet = %d, pSDR2HDRFWMV->NNScene_Probability[0] = %f, NNScenePortraitTh = %d\n",
            fn, portrait * 1023.0f > 500.0f ? 1 : 0, static_cast<double>(portrait), 500);
    S2H_LOG(kFrame,
            "%s: pSDR2HDRFWReg->cust_dynamic_rendering = %d, pSDR2HDRFWReg->aihdr_dynamic_rendering = %d, "
            "pSDR2HDRFWReg->tgt_nits_dynamic_rendering = %d\n",
            fn, i32(reg->cust_dynamic_rendering), i32(reg->aihdr_dynamic_rendering),
            i32(reg->tgt_nits_dynamic_rendering));

    // A static frame uses the panel level even when the ramp is enabled.
    if (reg->cust_dynamic_rendering == 1 && mv->static_calculate_flag == 0)
        mv->cust_tgt_nits = rampWeight(reg->cust_tgt_nit_MinMappingValue, reg->cust_tgt_nit_MaxMappingValue,
                                       reg->cust_tgt_nit_LB, reg->cust_tgt_nit_UB, mv->tgt_nits);
    else
        mv->cust_tgt_nits = reg->panel_spec.panel_nits;
    S2H_LOG(kFrame, "%s: [before aihdr_dynamic_rendering] pSDR2HDRFWMV->cust_tgt_nits = %d, pSDR2HDRFWMV->tgt_nits = %d\n",
            fn, i32(mv->cust_tgt_nits), i32(mv->tgt_nits));

    // With the mapping off, the dark-picture gain is skipped too and the difference sums keep
    // their earlier values.
    if (reg->aihdr_dynamic_rendering != 1) {
        mv->aihdr_tgt_nits = reg->panel_spec.panel_nits;
    } else {
        const DarkSums d = dark_sums(mv, frame, fn);
        mv->sum_diff_low_region = d.low;
        mv->sum_diff_high_region = d.high;
        mv->diff_sum_diff = static_cast<int32_t>(static_cast<uint32_t>(d.low) - static_cast<uint32_t>(d.high));
        mv->add_sum_diff = static_cast<int32_t>(static_cast<uint32_t>(d.low) + static_cast<uint32_t>(d.high));

        const KneeMapping m = knee_mapping(reg);
        S2H_LOG(kFrame,
                "%s: [before aihdr_dynamic_rendering] add_sum_diff = %d, min_aihdr_tgt_nits = %d, "
                "middle_aihdr_tgt_nits = %d, max_aihdr_tgt_nits = %d, clip_p0 = %d, clip_p1 = %d, clip_p2 = %d, "
                "clip_slope1 = %f, clip_slope2 = %f\n",
                fn, mv->add_sum_diff, i32(m.min), i32(m.middle), i32(m.max), i32(m.p0), i32(m.p1), i32(m.p2),
                static_cast<double>(m.slope1), static_cast<double>(m.slope2));
        S2H_LOG(kFrame, "%s: [before aihdr_dynamic_rendering] (int)((float)(clip_p1 - clip_p0) * clip_slope1) = %d\n",
                fn, m.first_end);
        S2H_LOG(kFrame,
                "%s: [before aihdr_dynamic_rendering] (min_aihdr_tgt_nits + (int)((float)(clip_p1 - clip_p0) * "
                "clip_slope1)) = %d\n",
                fn, i32(m.min + u32(m.first_end)));
        S2H_LOG(kFrame,
                "%s: [before aihdr_dynamic_rendering] pSDR2HDRFWMV->aihdr_tgt_mapping_range_type (%d), "
                "pSDR2HDRFWMV->aihdr_tgt_mapping_range_type_1 (%d)\n",
                fn, i32(mv->aihdr_tgt_mapping_range_type), i32(mv->aihdr_tgt_mapping_range_type_1));

        // Keeps the measured target the mapping started from visible in the register block.
        reg->tgt_nits = mv->tgt_nits;
        mv->aihdr_tgt_nits = map_target(m, mv->tgt_nits);
        S2H_LOG(kFrame, "%s: [Before aihdr_dynamic_rendering] pSDR2HDRFWMV->aihdr_tgt_nits = %d, pSDR2HDRFWReg->tgt_nits = %d\n",
                fn, i32(mv->aihdr_tgt_nits), i32(reg->tgt_nits));

        // Darkest-case gain 250 / min; without a minimum there is no gain.
        const float g = m.min == 0 ? 1.0f : kDarkestTarget / static_cast<float>(m.min);
        // The default minimum of 250 makes the gain exactly 1, so the darkest case changes nothing
        // until min is tuned. A minimum above 250 gives a gain below 1 and lowers the target.
        float ratio = 1.0f;
        if (mv->add_sum_diff > kDarkestHigh) {
            ratio = g;
        } else if (mv->add_sum_diff > kDarkestLow) {
            // Rises from 1 at 200000 to g at 248500, so the gain has no jump at either limit. With
            // min at 200, g is 1.25; a sum of 224250 is halfway and gives 1.125, turning a target
            // of 400 into 450.
            const float slope = (g - 1.0f) / static_cast<float>(kDarkestHigh - kDarkestLow);
            const float over = static_cast<float>(mv->add_sum_diff - kDarkestLow);
            ratio = slope * over + 1.0f;
            S2H_LOG(kFrame,
                    "%s: [Before aihdr_dynamic_rendering] range_gain_for_darkest_case = %f, (add_sum_diff - 200000) = "
                    "%f,  tgt_nits_enhance_slope = %f, ( (add_sum_diff - 200000) * "
                    "((range_gain_for_darkest_case-1)/(248500-200000)) ) = %f\n",
                    fn, static_cast<double>(g), static_cast<double>(over), static_cast<double>(slope),
                    static_cast<double>(over * slope));
        }
        if (mv->add_sum_diff > kDarkestLow)
            mv->aihdr_tgt_nits = u32(vt::sat_cast<int32_t>(ratio * static_cast<float>(i32(mv->aihdr_tgt_nits))));
        S2H_LOG(kFrame,
                "%s: [after aihdr_dynamic_rendering] pSDR2HDRFWMV->aihdr_tgt_nits = %d, tgt_nits_enhance_ratio = %f, "
                "range_gain_for_darkest_case = %f, pSDR2HDRFWMV->tgt_nits = %d, pSDR2HDRFWMV->Hist_avg_nits[56] = %d\n",
                fn, i32(mv->aihdr_tgt_nits), static_cast<double>(ratio), static_cast<double>(g), i32(mv->tgt_nits),
                i32(mv->Hist_avg_nits[56]));
    }

    // Done on every path, so the registers show the targets actually used, dynamic or not.
    reg->aihdr_target_nits = mv->aihdr_tgt_nits;
    reg->cust_target_nits = mv->cust_tgt_nits;
    reg->target_nits = mv->tgt_nits;
    S2H_LOG(kFrame, "%s: pSDR2HDRFWMV->tgt_nits = %d, pSDR2HDRFWMV->aihdr_tgt_nits = %d, pSDR2HDRFWMV->cust_tgt_nits = %d\n",
            fn, i32(mv->tgt_nits), i32(mv->aihdr_tgt_nits), i32(mv->cust_tgt_nits));
}

void CPQSDR2HDRFW::aihdr_gain_table_fw(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* /*reg*/,
                                       SDR2HDROUTPUT* output) {
    log_entry(log_state_list, "aihdr_gain_table_fw");
    // The knees are those of the network curve while the slopes are the blended ones, so both must
    // be final before this runs.
    const uint32_t* P = mv->aihdr_reg_p;
    const uint32_t* S = mv->reg_slope;
    // Output x 4096 at each knot, modulo 2^32.
    uint32_t Y[17];
    Y[0] = 0;
    // Each knot adds segment length times slope. From the register-default curve, Y[1] = 2680 *
    // 3102 = 8313360.
    for (int k = 1; k < 17; ++k) Y[k] = Y[k - 1] + (P[k] - P[k - 1]) * S[k - 1];

    uint32_t* gain = output->GainCurve;
    // Entry 0 stands for x = 0, where the division by x below has no meaning, so it is set
    // directly and the walk starts at 1.
    gain[0] = 0;
    // The first segment whose upper knot holds x never moves back as x
    // rises, so one walk over the segments gives each segment its run of
    // entries. Above the last knot the entries keep what they hold.
    uint32_t i = 1;
    // Entry j stands for x = 64 * j, so the table reaches 65472. With the default knees, segment 0
    // takes entries 1 to 41 (2624 is within 2680) and segment 1 takes 42 to 117. A segment without
    // length takes none.
    for (int k = 0; k < 16 && i < 1024; ++k) {
        uint32_t end = i;
        while (end < 1024 && i32(64u * end) <= i32(P[k + 1])) ++end;
        // v = Y[k] + (x - P[k]) * S[k] modulo 2^32; v * 16 / x lies below
        // 2^30, so it converts through int32 directly. v reaches double
        // through int32 plus 2^31 (exact), a form the compiler vectorises.
        const uint32_t base = Y[k] - P[k] * S[k];
        // For entry 100 on the default curve, x is 6400 in segment 1: v = 8313360 + 3720 * 3456 =
        // 21169680, and v * 16 / 6400 truncates to 52924. A slope of 4096 throughout would give
        // 65536 at every entry.
        for (uint32_t j = i; j < end; ++j) {
            const int32_t x = static_cast<int32_t>(64u * j);
            const uint32_t v = base + static_cast<uint32_t>(x) * S[k];
            // Flipping the top bit and reading the word as signed subtracts 2^31, which the
            // addition restores: 3000000000 becomes 852516352 and then 3000000000 again.
            const double dv = static_cast<double>(static_cast<int32_t>(v ^ 0x80000000u)) + 2147483648.0;
            gain[j] = static_cast<uint32_t>(static_cast<int32_t>(dv * 16.0 / static_cast<double>(x)));
        }
        // The next segment starts at the first entry this one did not hold.
        i = end;
    }
}
