// CPQSDR2HDRFW per-stream set-up: signal description and panel into the
// registers, engine enables, gamut matrix, start curve and unity gain, a new
// stream's state and the primed feedback records.
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr_shared.h"
#include "hdr/hdr_target_nits.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/sdr2hdr.h"

using namespace vt::sdr2hdr;
using vt::i32;

namespace {

// Gamut matrices, row-major, 8192 = 1.0 (signed; packed when written).
constexpr int kBt709ToP3[9] = {6738, 1454, 0, 272, 7920, 0, 140, 593, 7459};
// The first two rows sum to 8192 and the third to 8191, so equal R, G and B come out practically
// unchanged. An edited row has to keep that sum, or neutral greys pick up a tint.
constexpr int kBt2020ToP3[9] = {11007, -2312, -503, -535, 8813, -86, 23, -161, 8329};

// Target-mapping registers a new stream's record starts from.
constexpr uint32_t kMappingStart[6] = {250, 300, 700, 800, 2300, 4000};

// Callers index this pointer from 0 to 8, so the nine coefficients must stay adjacent 32-bit words
// in row order, starting at c00.
uint32_t* gamut_regs(SDR2HDROUTPUT* out) { return &out->c00; }

// Has to run before set_gamut: several branches there choose no matrix and leave gamut_matrix_en
// at the 0 written here.
void engine_settings(SDR2HDROUTPUT* out) {
    out->output_gamma = 1;
    out->input_gamma_en = 1;
    out->gamut_matrix_en = 0;
    out->reg_NR_en = 0;
    out->reg_hist_en = 1;
    out->reg_luma_gain_en = 1;
    out->tone_map_en = 0;
    out->output_gamma_en = 1;
    out->hdr_en = 1;
    out->hdr_relay = 0;
    out->input_gamma = 3;
    out->y2r_en = 1;
    out->y2r_input_format = 2;
    out->r2y_en = 1;
    out->r2y_output_format = 0;
}

// Each point after the first sits at the 16-bit maximum and the 16 slopes are equal, so nothing
// past index 0 bends the curve.
void identity_curve(SDR2HDRFWMemberVariable* mv) {
    mv->reg_p[0] = 0;
    for (int k = 1; k < 17; ++k) mv->reg_p[k] = 65535;
    for (int k = 0; k < 16; ++k) mv->reg_slope[k] = 4096;
}

// A new stream's targets, histories and network-curve state.
void new_stream_state(SDR2HDRFWMemberVariable* mv, const SDR2HDRINPUT* in) {
    // The frame number keeps counting across streams; it is the one value here that is advanced
    // instead of being set afresh.
    mv->iCurrFrmNum_Fw += 1;
    mv->width = in->cwidth;
    mv->height = in->cheight;
    mv->panel_nits = in->panel_spec.panel_nits;
    const uint32_t p = mv->panel_nits;
    // The current target and its earlier values start equal, so comparing them on the first frame
    // shows no jump from the previous stream's brightness.
    mv->tgt_nits = mv->tgt_nits_1 = mv->tgt_nits_2 = p;
    mv->aihdr_tgt_nits_1 = mv->cust_tgt_nits_1 = mv->panel_sdr_nits_1 = mv->fw_tgt_nits_1 = p;
    mv->aihdr_tgt_mapping_range_type = mv->aihdr_tgt_mapping_range_type_1 = 0;
    mv->fallback_ratio_NNSceneCGPatternSet = mv->fallback_ratio_NNSceneCGPatternSet_1 = 0.0f;
    mv->fallback_frame_cnt = 0;
    mv->sum_diff_low_region = mv->sum_diff_high_region = mv->diff_sum_diff = mv->add_sum_diff = 0;
    mv->fixed_aihdr_curve_flag = mv->fixed_aihdr_curve_flag_1 = 0;
    mv->reInitFlag = 0;
    // The order of kMappingStart matters: entries 0 to 2 are the minimum, middle and maximum
    // targets (250, 300, 700), entries 3 to 5 the clip points (800, 2300, 4000).
    mv->min_aihdr_tgt_nits_FB = kMappingStart[0];
    mv->middle_aihdr_tgt_nits_FB = kMappingStart[1];
    mv->max_aihdr_tgt_nits_FB = kMappingStart[2];
    mv->clip_p0_FB = kMappingStart[3];
    mv->clip_p1_FB = kMappingStart[4];
    mv->clip_p2_FB = kMappingStart[5];
    mv->flag_tool_update = 0;
}

// Gamut mapping by the panel's gamut class and the content's primaries.
void set_gamut(CPQSDR2HDRFW& o, const SDR2HDRINPUT* input, SDR2HDROUTPUT* output) {
    const uint32_t prim = input->HDR2SDR_STMDInfo.u4ColorPrimaries;
    int m[9];
    const int* fixed = nullptr;
    // Use case 3 goes without a matrix on any panel class; the coefficient words are left as they
    // were.
    if (static_cast<uint32_t>(input->application) == 3) {
        output->gamut_matrix_en = 0;
        return;
    }
    switch (input->panel_spec.gamut) {
        case 3:
            // m has no initial values, so the helper must fill all nine entries before fixed
            // points at them. The lambda lends it this object's decoder for packed negative
            // numbers.
            vt::hdr::gamut_class3(o.pSDR2HDRFWReg, input->HDR2SDR_STMDInfo, m,
                                  [&o](int v, int bits) { return o._Get2sCompNum(v, bits); });
            fixed = m;
            break;
        case 2:
            // P3 content already matches this panel class and needs no matrix. Other unlisted
            // primaries leave fixed null, so the enable stays at its earlier 0.
            if (prim == vt::hdr10::kPrimariesBt709) fixed = kBt709ToP3;
            else if (prim == vt::hdr10::kPrimariesBt2020) fixed = kBt2020ToP3;
            else if (prim == vt::hdr10::kPrimariesP3) output->gamut_matrix_en = 0;
            break;
        case 0:
            if (prim == vt::hdr10::kPrimariesBt709) output->gamut_matrix_en = 0;
            else if (prim == vt::hdr10::kPrimariesP3) fixed = vt::hdr::kP3ToBt709;
            break;
        default:
            S2H_LOG_AT(o.log_state_list, kFrame, "%s: Undefined gamut mapping...\n", "onInitPlatform");
            output->gamut_matrix_en = 0;
            break;
    }
    // Null means that no matrix was chosen; leaving here keeps the enable below from switching on
    // stale coefficients.
    if (fixed == nullptr) return;
    uint32_t* c = gamut_regs(output);
    // The registers hold 17-bit two's complement: -2312 is written as 131072 - 2312 = 128760,
    // while 11007 is written as it is.
    for (int i = 0; i < 9; ++i) c[i] = static_cast<uint32_t>(o._set2sCompNum(fixed[i], 17));
    output->gamut_matrix_en = 1;
}

// The start curve: the network curve's origin for use case 3, the identity
// for sources that are not ST 2084, else the template at the panel's
// brightness ended at full output and refined.
void start_curve(CPQSDR2HDRFW& o, const SDR2HDRINPUT* input) {
    SDR2HDRFWMemberVariable* mv = o.pSDR2HDRFWMV;
    SDR2HDRFWReg* reg = o.pSDR2HDRFWReg;
    if (static_cast<uint32_t>(input->application) == 3) {
        mv->aihdr_reg_p[0] = 0;
        return;
    }
    if (input->HDR2SDR_STMDInfo.u4TransformCharacter != vt::hdr10::kTransferPq) {
        identity_curve(mv);
        return;
    }
    mv->tgt_nits = input->panel_spec.panel_nits;
    // Truncate mode 1 keeps the scaled template as it is: no computed end knee and no refinement.
    if (reg->tone_mapping_truncate_mode == 1) {
        vt::hdr::scale_template_curve(mv, reg);
        return;
    }
    mv->reg_p[0] = 0;
    vt::hdr::scale_template_curve(mv, reg);
    // The end knee is worked out from the points and slopes that the scaling has just written, so
    // this cannot move above that call. Its result replaces the last of the 17 points.
    mv->reg_p[16] = vt::u32(vt::hdr::setup_end_knee(mv->reg_p, mv->reg_slope));
    S2H_LOG_AT(o.log_state_list, kFrame, "%s: initialize, reg_p%d' = %d\n", "onInitPlatform", 16, i32(mv->reg_p[16]));
    // No picture has been measured for the new stream yet, so this entry is seeded with 4095
    // before the refinement receives mv.
    mv->hist_70_100_percent_nits[32] = 4095;
    o.aihdr_tone_mapping_fw_refine(mv, reg);
}

}  // namespace

// Packs a signed value by adding 2^bits to negatives: with 17 bits, -503 becomes 130569. Nothing
// is masked or range-checked, so the caller must pass a value that fits. The shift is reduced
// modulo 32 to keep it defined.
int CPQSDR2HDRFW::_set2sCompNum(int value, int bits) {
    log_entry(log_state_list, "_set2sCompNum");
    const unsigned shift = static_cast<unsigned>(bits) & 31u;
    if (value >= 0) return value;
    return static_cast<int>(static_cast<uint32_t>(value) + (1u << shift));
}

// Reverses _set2sCompNum: values from half the range upward have 2^bits subtracted. With 17 bits,
// 65535 stays, 65536 becomes -65536 and 130569 becomes -503.
int CPQSDR2HDRFW::_Get2sCompNum(int value, int bits) {
    log_entry(log_state_list, "_Get2sCompNum");
    const unsigned shift = static_cast<unsigned>(bits) & 31u;
    const uint32_t full = 1u << shift;
    // Compared in 64 bits because a mixed signed and unsigned comparison would turn a negative
    // value into a huge one; negatives are returned unchanged.
    if (static_cast<int64_t>(value) < static_cast<int64_t>(full >> 1)) return value;
    return static_cast<int>(static_cast<uint32_t>(value) - full);
}

// Stores the stream description first, since later steps use it, then sets engine, gamut and
// curve, and only then resets the stream state and primes the feedback. A null input or output
// returns right after the entry line with nothing changed.
void CPQSDR2HDRFW::onInitPlatform(SDR2HDRINPUT* input, SDR2HDROUTPUT* output) {
    static const char fn[] = "onInitPlatform";
    log_entry(log_state_list, fn, true);
    if (input == nullptr || output == nullptr) return;
    SDR2HDRFWMemberVariable* mv = pSDR2HDRFWMV;
    SDR2HDRFWReg* reg = pSDR2HDRFWReg;
    const HDRStaticMetadataInfo& stmd = input->HDR2SDR_STMDInfo;
    const uint32_t app = static_cast<uint32_t>(input->application);

    reg->HDR2SDR_STMDInfo = stmd;
    reg->panel_spec.panel_nits = input->panel_spec.panel_nits;
    reg->panel_spec.gamut = input->panel_spec.gamut;
    output->application = input->application;
    mv->application = app;
    const uint32_t above100 = reg->panel_spec.panel_nits - 100u;
    // One index per 100 nits above 100, capped at 9: 100 nits gives 0, 600 gives 5, and 1100 or
    // more gives 9.
    reg->hlg_gain_curve_idx = above100 > 999u ? 9u : above100 / 100u;

    engine_settings(output);
    mv->hw_src_nits = mv->hw_src_nits_1 = mv->hw_src_nits_2 = 4096;
    set_gamut(*this, input, output);
    // The register block keeps the packed matrix and its enable because setting_by_SWreg later
    // writes them back to the output; without this copy it would restore old coefficients.
    for (int i = 0; i < 9; ++i) (&reg->c00)[i] = gamut_regs(output)[i];
    reg->gamut_matrix_en = output->gamut_matrix_en;

    vt::hdr::whole_picture_windows(input, output);
    output->reg_maxRGB_weight = reg->mode_weight;

    start_curve(*this, input);
    // Needs the finished start curve, and has to precede the log lines below, which print the
    // points and slopes from the output.
    tone_mapping_hw_setting(output);
    // The length comes from the output array, so a pool row must be at least that long.
    std::memcpy(output->GainCurve, GainCurve_pool[0], sizeof output->GainCurve);

    S2H_LOG(kFrame, "%s: u4ColorPrimaries = %d, u4TransformCharacter = %d\n", fn, i32(stmd.u4ColorPrimaries),
            i32(stmd.u4TransformCharacter));
    S2H_LOG(kFrame, "%s: P1-P5: %d, %d, %d, %d, %d, hdrframe = %d\n", fn, i32(output->reg_p1), i32(output->reg_p2),
            i32(output->reg_p3), i32(output->reg_p4), i32(output->reg_p5), i32(mv->iCurrFrmNum_Fw));
    S2H_LOG(kFrame, "%s: S0-S4: %d, %d, %d, %d, %d\n", fn, i32(output->reg_slope0), i32(output->reg_slope1),
            i32(output->reg_slope2), i32(output->reg_slope3), i32(output->reg_slope4));
    S2H_LOG(kFrame, "%s: GainCurve: %d, %d, %d\n", fn, i32(output->GainCurve[0]), i32(output->GainCurve[1]),
            i32(output->GainCurve[2]));

    // Runs after the logs, so the frame number printed above is the one before this stream's
    // increment.
    new_stream_state(mv, input);
    // Stays last, because it copies the state that the previous call has just reset.
    tone_mapping_sw_InitSetting(input, output, mv);
}

void CPQSDR2HDRFW::tone_mapping_sw_InitSetting(SDR2HDRINPUT* input, SDR2HDROUTPUT* output,
                                               SDR2HDRFWMemberVariable* mv) {
    if (input == nullptr || output == nullptr || mv == nullptr) return;
    // Both records receive the same start values, so the first frame does not pick up feedback
    // left over from an earlier stream.
    vt::hdr::copy_carried(&input->SDR2HDRFW_FBMV, mv);
    vt::hdr::copy_carried(&output->SDR2HDRFW_FBMV, mv);
}

// Makes the register block the source for the output's matrix and the panel brightness, so edits
// to that block take effect here. Any null among output, mv and reg returns before a write.
void CPQSDR2HDRFW::setting_by_SWreg(SDR2HDRINPUT* /*input*/, SDR2HDROUTPUT* output,
                                    SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg) {
    static const char fn[] = "setting_by_SWreg";
    log_entry(log_state_list, fn);
    if (output == nullptr || mv == nullptr || reg == nullptr) return;
    // The signal description is applied only while the debug switch is 1. A failure is merely
    // logged, and the copies below still run.
    if (reg->source_VUI_debug_en == 1 && !vt::hdr::set_from_signal_description(output, mv, reg))
        S2H_LOG(kFrame, "%s: input gamma type is undefined...\n", fn);
    for (int i = 0; i < 9; ++i) gamut_regs(output)[i] = (&reg->c00)[i];
    output->gamut_matrix_en = reg->gamut_matrix_en;
    mv->panel_nits = reg->panel_spec.panel_nits;
    // The custom target falls back to the panel's brightness on each call, replacing any value set
    // before.
    mv->cust_tgt_nits = reg->panel_spec.panel_nits;
    S2H_LOG_ALWAYS("%s: pSDR2HDRFWMV->cust_tgt_nits = %d\n", fn, i32(mv->cust_tgt_nits));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->cust_tgt_nits = %d, pSDR2HDRFWReg->panel_spec.panel_nits = %d\n", fn,
            i32(mv->cust_tgt_nits), i32(reg->panel_spec.panel_nits));
}
