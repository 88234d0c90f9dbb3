// CPQSDR2HDRFW steps shared by the set-up and both frame drivers: the log
// refresh, the register output with the network's brightness code, the
// feedback record and the two pool gain-curve members.
#include <cmath>
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr_shared.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/common.h"
#include "vistune/sdr2hdr.h"

using namespace vt::sdr2hdr;
using vt::i32;

namespace {

// Same limit as the last entry of kKnotRegs, so a knee at the top of the linear range passes
// unchanged.
constexpr int32_t kKneeMax = 65535;
// Slopes count 4095 as 1.0, so this cap of 524287 is a gain of about 128.
constexpr int32_t kSlopeMax = 0x7FFFF;

// Final curve into the engine's range, signed comparison.
void clamp_final_curve(SDR2HDRFWMemberVariable* mv) {
    // Knee 0 is left alone, since write_curve never sends it. The signed reading means a value
    // that wrapped below zero, such as 0xFFFFFFFF, becomes 0 and not the maximum.
    for (int k = 1; k < 17; ++k) mv->reg_p[k] = vt::u32(vt::clamp(i32(mv->reg_p[k]), 0, kKneeMax));
    for (int k = 0; k < 16; ++k)
        mv->reg_slope[k] = vt::u32(vt::clamp(i32(mv->reg_slope[k]), 0, kSlopeMax));
}

// Knees 1..16 and slopes 0..15 into the output's separate register runs.
template <class P, class S>
void write_curve(uint32_t* out_p, uint32_t* out_s, const P* p, const S* s) {
    // The two runs are offset by one: out_p[0] takes knee 1 and out_p[15] knee 16, while out_s[0]
    // takes slope 0. P and S are separate template types because the network slopes are signed and
    // the other arrays are not.
    for (int k = 0; k < 16; ++k) {
        out_p[k] = static_cast<uint32_t>(p[k + 1]);
        out_s[k] = static_cast<uint32_t>(s[k]);
    }
}

// Copies the frame's statistics and targets into the output. The byte counts come from the
// destination arrays, so the source arrays must be at least as large and have the same element
// layout.
void write_lum_info(ImgLumParam* info, const SDR2HDRFWMemberVariable* mv,
                    const unsigned int* histogram) {
    // The histogram arrives as a bare pointer and carries no size of its own; the destination
    // member has to supply it.
    std::memcpy(info->RGBmaxHistogram_1_ori, histogram, sizeof(info->RGBmaxHistogram_1_ori));
    std::memcpy(info->Hist_nits, mv->Hist_nits, sizeof(info->Hist_nits));
    std::memcpy(info->Hist_pdf, mv->Hist_pdf, sizeof(info->Hist_pdf));
    std::memcpy(info->Hist_cdf, mv->Hist_cdf, sizeof(info->Hist_cdf));
    std::memcpy(info->Hist_avg_nits, mv->Hist_avg_nits, sizeof(info->Hist_avg_nits));
    std::memcpy(info->hist_70_100_percent_nits, mv->hist_70_100_percent_nits,
                sizeof(info->hist_70_100_percent_nits));
    info->aihdr_tgt_nits = mv->aihdr_tgt_nits;
    info->cust_tgt_nits = mv->cust_tgt_nits;
    info->tgt_nits = mv->tgt_nits;
    info->tgt_nits_1 = mv->tgt_nits_1;
}

}  // namespace

namespace vt {
namespace sdr2hdr {

// The code falls as the target rises: 100 nits gives about 535 and 1000 nits about 25. The
// argument is a double so that callers can pass a signed or an unsigned target.
int32_t brightness_code(double nits) {
    // x^-1.322 * 924.24 * 255: 0 nits saturates, a negative target is NaN (0).
    return vt::sat_cast<int32_t>(std::pow(nits, -1.322) * 924.24 * 255.0);
}

// The weight is the network's share in thousandths: 1000 returns aihdr and 0 returns cust. With
// aihdr 600, cust 400 and weight 250 the result is (150000 + 300000) / 1000 = 450.
uint32_t blended_target(uint32_t aihdr, uint32_t cust, uint32_t weight) {
    // A weight above 1000 would wrap 1000 - w; it counts as 1000.
    const uint32_t w = weight > 1000u ? 1000u : weight;
    // The sum is formed in 32 bits and so holds for targets up to 4294967; the division drops the
    // fraction.
    return (aihdr * w + cust * (1000u - w)) / 1000u;
}

}  // namespace sdr2hdr
}  // namespace vt

// Hands the tag names and the level array to the logging service, then lists the resulting levels.
// The class's other methods test the same log_state_list, so a refresh affects the log lines that
// come after it.
void CPQSDR2HDRFW::logMechanism(SDR2HDRINPUT* /*input*/) {
    static const char fn[] = "logMechanism";
    log_entry(log_state_list, fn);
    // Without a service or a name array the levels stay as they are.
    if (pPQLoggingMechanism == nullptr || log_tag == nullptr) return;
    pPQLoggingMechanism->logStateUpdate(log_tag, log_state_list);
    // Tested after the update, so the new levels decide whether the list is printed.
    if (!log_on(log_state_list, kEntry)) return;
    S2H_LOG(kEntry, "%s: ** LogStateUpdate **", fn);
    for (int i = 0; i < kCategoryCount; ++i)
        S2H_LOG(kEntry, "%s: log_tag: %s state: %d", fn,
                log_tag[i] != nullptr ? log_tag[i] : "(null)", log_state_list[i]);
}

// Writes the final, custom and network curves, the luminance record and the brightness code to the
// output. The final curve must already be in mv, where curve_blending puts it.
void CPQSDR2HDRFW::tone_mapping_hw_setting(SDR2HDROUTPUT* output) {
    static const char fn[] = "tone_mapping_hw_setting";
    log_entry(log_state_list, fn);
    SDR2HDRFWMemberVariable* mv = pSDR2HDRFWMV;
    const SDR2HDRFWReg* reg = pSDR2HDRFWReg;

    // Has to come before write_curve, which copies without a range check. Just the final curve is
    // limited here; the custom and network curves go out as stored, and curve_blending limits
    // those.
    clamp_final_curve(mv);
    // The first member's address stands for the whole run: write_curve stores 16 consecutive
    // values from it, so the 16 knee fields and the 16 slope fields must each stay adjacent and in
    // order.
    write_curve(&output->reg_p1, &output->reg_slope0, mv->reg_p, mv->reg_slope);
    write_curve(&output->cust_reg_p1, &output->cust_reg_slope0, mv->cust_reg_p, mv->cust_reg_slope);
    write_curve(&output->aihdr_reg_p1, &output->aihdr_reg_slope0, mv->aihdr_reg_p,
                mv->aihdr_reg_slope);
    write_lum_info(&output->ImgLumInfo, mv, RGBmaxHistogram);

    // Uses the same type codes as curve_blending, so the brightness code follows the curve that
    // was chosen: 0 blends both targets, 1 takes the network's, 2 the custom one.
    switch (reg->tone_mapping_curve_type) {
        case 0:
            output->inAIHDR.tgt_nits = vt::u32(brightness_code(
                blended_target(mv->aihdr_tgt_nits, mv->cust_tgt_nits, mv->tgt_nits_BlendingWeight)));
            break;
        case 1:
            // The target is read as signed here, so one with its top bit set is negative, becomes
            // NaN in the power and ends as code 0.
            output->inAIHDR.tgt_nits = vt::u32(brightness_code(i32(mv->aihdr_tgt_nits)));
            break;
        case 2:
            output->inAIHDR.tgt_nits = vt::u32(brightness_code(i32(mv->cust_tgt_nits)));
            break;
        // For other types the brightness code already in the output stays as it was.
        default:
            break;
    }

    S2H_LOG(kFrame, "%s: pSDR2HDRFWReg->tone_mapping_curve_type = %d, pSDR2HDRFWMV->aihdr_tgt_nits = %d\n",
            fn, i32(reg->tone_mapping_curve_type), i32(mv->aihdr_tgt_nits));
    S2H_LOG(kFrame, "%s: output->ImgLumInfo.tgt_nits = %d, output->ImgLumInfo.tgt_nits_1 = %d\n", fn,
            i32(output->ImgLumInfo.tgt_nits), i32(output->ImgLumInfo.tgt_nits_1));
    S2H_LOG(kFrame,
            "%s: output->inAIHDR.tgt_nits(Config_value) = %d, pSDR2HDRFWMV->aihdr_tgt_nits = %d, "
            "pSDR2HDRFWReg->tone_mapping_curve_type = %d\n",
            fn, i32(output->inAIHDR.tgt_nits), i32(mv->aihdr_tgt_nits),
            i32(reg->tone_mapping_curve_type));
}

// Fills the feedback record with the values that aihdr_curve_smoothing treats as the previous
// frame's: slopes, targets, fallback ratio and the tool's registers. It must run after smoothing,
// or the unsmoothed slopes would be recorded.
void CPQSDR2HDRFW::feedbackMV_setting(SDR2HDRFWMemberVariable* mv, SDR2HDROUTPUT* output) {
    static const char fn[] = "feedbackMV_setting";
    log_entry(log_state_list, fn);
    SDR2HDRFWFeedbackMemberVariable* fb = &output->SDR2HDRFW_FBMV;
    const SDR2HDRFWReg* reg = pSDR2HDRFWReg;

    // Runs first, so the explicit assignments below win for any field that both of them set.
    vt::hdr::copy_carried(fb, mv);
    S2H_LOG(kFrame, "%s: [IN_OUT] output->SDR2HDRFW_FBMV.tgt_nits_1 = %d, pSDR2HDRFWMV->tgt_nits_1 = %d\n",
            fn, i32(fb->tgt_nits_1), i32(mv->tgt_nits_1));
    // Knees are stored at 1 to 16 and slopes at 0 to 15; this loop leaves knee 0 of the record
    // untouched.
    for (int k = 0; k < 16; ++k) {
        fb->cust_reg_p[k + 1] = mv->cust_reg_p[k + 1];
        fb->cust_reg_slope[k] = mv->cust_reg_slope[k];
        fb->aihdr_reg_p[k + 1] = mv->aihdr_reg_p[k + 1];
        // The signed slope is stored as its unsigned bit pattern; the smoothing reads it back
        // through i32, which restores negative values.
        fb->aihdr_reg_slope[k] = vt::u32(mv->aihdr_reg_slope[k]);
        S2H_LOG(kFrame,
                "%s: [CHECK] [%d] [Feedback] output->SDR2HDRFW_FBMV.cust_reg_slope (%d), "
                "output->SDR2HDRFW_FBMV.aihdr_reg_slope (%d), pSDR2HDRFWMV->reg_slope (%d)\n",
                fn, k, i32(fb->cust_reg_slope[k]), i32(fb->aihdr_reg_slope[k]), i32(mv->reg_slope[k]));
    }
    // The two _1 targets are passed on as they stand in mv. Nothing here moves the current target
    // into them, whereas the mapping type below is taken from its current value.
    fb->aihdr_tgt_nits_1 = mv->aihdr_tgt_nits_1;
    fb->cust_tgt_nits_1 = mv->cust_tgt_nits_1;
    fb->aihdr_tgt_mapping_range_type_1 = mv->aihdr_tgt_mapping_range_type;
    // The share is stored as an integer on a scale where 1.0 is 1023. The smoothing works on the
    // 0..1 form with thresholds 0.5 and 0.75, so the two scales must not be mixed.
    fb->fallback_ratio_NNSceneCGPatternSet_1 =
        vt::sat_cast<uint32_t>(mv->fallback_ratio_NNSceneCGPatternSet * 1023.0f);
    fb->fixed_aihdr_curve_flag_1 = mv->fixed_aihdr_curve_flag;
    fb->reInitFlag = mv->reInitFlag;

    // These are the same six registers that tool_changed_mapping compares. A register added there
    // also needs a row here, or its change cannot be detected properly.
    const struct {
        uint32_t* dst;
        uint32_t src;
        const char* name;
    } knees[6] = {{&fb->min_aihdr_tgt_nits_FB, reg->min_aihdr_tgt_nits, "min_aihdr_tgt_nits"},
                  {&fb->middle_aihdr_tgt_nits_FB, reg->middle_aihdr_tgt_nits, "middle_aihdr_tgt_nits"},
                  {&fb->max_aihdr_tgt_nits_FB, reg->max_aihdr_tgt_nits, "max_aihdr_tgt_nits"},
                  {&fb->clip_p0_FB, reg->clip_p0, "clip_p0"},
                  {&fb->clip_p1_FB, reg->clip_p1, "clip_p1"},
                  {&fb->clip_p2_FB, reg->clip_p2, "clip_p2"}};
    // The values come from the registers and not from mv, so the record shows what this frame was
    // set to and a later edit shows up as a difference.
    for (const auto& k : knees) {
        *k.dst = k.src;
        S2H_LOG(kEntry, "%s: [Feedback] output->SDR2HDRFW_FBMV.%s_FB = %d, pSDR2HDRFWReg->%s = %d\n",
                fn, k.name, i32(*k.dst), k.name, i32(k.src));
    }
}

// Selects one curve from GainCurve_pool and copies it into mv, from where gain_curve_hw_setting
// sends it on. The index is used unchecked, so gain_curve_index must return one that lies within
// the pool.
void CPQSDR2HDRFW::gain_curve_gen_fw(SDR2HDRINPUT* /*input*/, SDR2HDRFWMemberVariable* mv,
                                     SDR2HDRFWReg* reg) {
    static const char fn[] = "gain_curve_gen_fw";
    log_entry(log_state_list, fn);
    const uint32_t idx = vt::hdr::gain_curve_index(mv, reg);
    std::memcpy(mv->GainCurve, GainCurve_pool[idx], sizeof mv->GainCurve);
    // Stored after gain_curve_index has run, so that call still sees the earlier index in mv.
    mv->gain_curve_idx_1 = idx;
    if (reg->DebugFlags != 0 && reg->dynamic_rendering == 1)
        S2H_LOG(kFrame, "%s: gain_curve_idx = %d\n", fn, i32(idx));
}

// Needs gain_curve_gen_fw to have filled mv->GainCurve first. The size is the output array's, so
// both arrays must have the same length.
void CPQSDR2HDRFW::gain_curve_hw_setting(SDR2HDROUTPUT* output, SDR2HDRFWMemberVariable* mv) {
    log_entry(log_state_list, "gain_curve_hw_setting");
    std::memcpy(output->GainCurve, mv->GainCurve, sizeof output->GainCurve);
}
