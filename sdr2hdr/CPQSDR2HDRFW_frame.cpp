// CPQSDR2HDRFW frame drivers: the dynamic frame (merge, restore from the
// carried record, window, full or network-only chain, histories, next
// record) and the static frame (the network chain on the held state).
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr_shared.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/sdr2hdr.h"

using namespace vt::sdr2hdr;
using vt::i32;

namespace {

// Runs one frame through the tone-curve steps, with the register block and the member block as the
// shared state that the steps read and write in place. A dynamic frame first restores what the
// previous frame left in the input's feedback record, then builds the curve and gain table, then
// advances the histories and writes the next record to the output. The caller therefore has to
// hand that record back with the next frame. A static frame skips the restore and the histories
// and works on what the member block already holds. Both need onInitCommon to have set the block
// pointers.
const char* const kLevelNames[8] = {"SDR2HDREntryFlag",
                                    "SDR2HDRInputSDR2HDRINPUTSDR2HDRFWReg",
                                    nullptr,
                                    "SDR2HDROutputSDR2HDROUTPUT",
                                    "SDR2HDROutputGainCurve",
                                    "SDR2HDRTime",
                                    "SDR2HDRContentFrame",
                                    "SDR2HDRContentStream"};

void log_levels(const CPQSDR2HDRFW& o, const char* fn) {
    if (!log_on(o.log_state_list, kEntry)) return;
    log_entry(o.log_state_list, fn);
    for (int i = 0; i < kCategoryCount; ++i)
        S2H_LOG_ALWAYS("%s: log_tag: %s state: %d", fn,
                       o.log_tag != nullptr && o.log_tag[i] != nullptr ? o.log_tag[i] : "(null)",
                       o.log_state_list[i]);
    // Only levels with a name are listed, so the null at index 2 is passed over. kCategoryCount
    // must not exceed the eight names in kLevelNames.
    for (int i = 0; i < kCategoryCount; ++i)
        if (kLevelNames[i] != nullptr)
            S2H_LOG_ALWAYS("%s: log_state_list[%s] = %d\n", fn, kLevelNames[i], o.log_state_list[i]);
    S2H_LOG_ALWAYS("%s: ANDROID_LOG_WARN = %d\n", fn, ANDROID_LOG_WARN);
    S2H_LOG_ALWAYS("%s: ANDROID_LOG_INFO = %d\n", fn, ANDROID_LOG_INFO);
    S2H_LOG_ALWAYS("%s: ANDROID_LOG_DEBUG = %d\n", fn, ANDROID_LOG_DEBUG);
    S2H_LOG_ALWAYS("%s: ANDROID_LOG_VERBOSE = %d\n", fn, ANDROID_LOG_VERBOSE);
    S2H_LOG_ALWAYS("%s: ANDROID_LOG_DISABLE = %d\n", fn, 100);
}

void log_settings(const int32_t* levels, const char* fn, const SDR2HDRINPUT* in, const SDR2HDRFWReg* reg,
                  const SDR2HDRFWMemberVariable* mv) {
    if (!log_on(levels, kFrame)) return;
    S2H_LOG_ALWAYS("%s: [Setting]\n", fn);
    S2H_LOG_ALWAYS("%s: dynamic_rendering(%d), u4ColorPrimaries(%d), u4TransformCharacter(%d), hdrframe(%d)\n", fn,
                   i32(reg->dynamic_rendering), i32(in->HDR2SDR_STMDInfo.u4ColorPrimaries),
                   i32(in->HDR2SDR_STMDInfo.u4TransformCharacter), i32(mv->iCurrFrmNum_Fw));
    S2H_LOG_ALWAYS("%s: static_mode_gain_curve_idx(%d), dynamic_mode_fix_gain_curve_en(%d), "
                   "dynamic_mode_fixed_gain_curve_idx(%d)\n",
                   fn, i32(reg->static_mode_gain_curve_idx), i32(reg->dynamic_mode_fix_gain_curve_en),
                   i32(reg->dynamic_mode_fixed_gain_curve_idx));
    S2H_LOG_ALWAYS("%s: tgt_hist_idx_array[10] = [", fn);
    for (int i = 0; i < 10; ++i) S2H_LOG_ALWAYS("%s: %3d,", fn, i32(reg->tgt_hist_idx_array[i]));
    S2H_LOG_ALWAYS("%s: ]\n", fn);
}

// Source and peak histories, then the maxFCLL queue.
void advance_histories(SDR2HDRFWMemberVariable* mv, const SDR2HDRFWReg* reg) {
    // Oldest first: with hw_src_nits at 300 and hw_src_nits_1 at 200, this leaves 200 in
    // hw_src_nits_2 and 300 in hw_src_nits_1. Reversing the two lines would put 300 in both.
    mv->hw_src_nits_2 = mv->hw_src_nits_1;
    mv->hw_src_nits_1 = mv->hw_src_nits;
    // Taken before push_max_fcll runs, so maxFCLL_1 holds the value from before this frame's push.
    mv->maxFCLL_1 = mv->maxFCLL;
    vt::hdr::push_max_fcll(mv, reg);
}

// Video filling at most 90 % of the frame buffer keeps the previous slopes.
bool keep_previous_curve(const SDR2HDRINPUT* in) {
    // Both areas are 32-bit products and the comparison is done in double. In a 1920x1080 buffer
    // the limit is 0.9 * 2073600 = 1866240, so a 1920x800 video (1536000) keeps the slopes and a
    // full-size one updates them. A video area of 0 also keeps them.
    const uint32_t A = in->wholefbwidth * in->wholefbheight;
    const uint32_t C = in->cwidth * in->cheight;
    return 0.9 * static_cast<double>(A) >= static_cast<double>(C);
}

// The frame counter, the swapped percentile pairs and the target histories.
void end_of_frame(SDR2HDRFWMemberVariable* mv) {
    // The targets become the previous frame's targets here, so any step that compares the two has
    // to run before this call.
    vt::hdr::advance_frame(mv);
    mv->aihdr_tgt_nits_1 = mv->aihdr_tgt_nits;
    mv->cust_tgt_nits_1 = mv->cust_tgt_nits;
}

void log_frame_lines(const int32_t* levels, const char* fn, const SDR2HDRFWMemberVariable* mv) {
    if (!log_on(levels, kFrame)) return;
    S2H_LOG_ALWAYS("%s: hdrframe = %d, pre-frame 99.5%% = %4d nits, pre-frame pSDR2HDRFWMV->maxFCLL = %4d, "
                   "current hw_src_nits = %d\n",
                   fn, i32(mv->iCurrFrmNum_Fw), mv->hist_70_100_percent_nits[30], i32(mv->maxFCLL_1),
                   i32(mv->hw_src_nits));
}

}  // namespace

void CPQSDR2HDRFW::onDynamicCalculate(SDR2HDRINPUT* input, SDR2HDROUTPUT* output) {
    static const char fn[] = "onDynamicCalculate";
    // Checked before anything is touched: a null argument leaves the state, the histories and the
    // output as they were.
    if (input == nullptr || output == nullptr) {
        S2H_LOG_ALWAYS("%s: %s is NULL", fn, input == nullptr ? "input" : "output");
        return;
    }
    SDR2HDRFWMemberVariable* mv = pSDR2HDRFWMV;
    SDR2HDRFWReg* reg = pSDR2HDRFWReg;
    log_levels(*this, fn);
    logMechanism(input);
    log_entry(log_state_list, fn);
    S2H_LOG(kEntry, "%s: input->dual_pipe_en = %d", fn, input->dual_pipe_en);
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->static_calculate_flag = %d\n", fn, i32(mv->static_calculate_flag));
    // The merged bins are written into the input's own RGBmaxHistogram_1, so every later step
    // reads one histogram whether the frame came through one pipe or two.
    if (input->dual_pipe_en != 0) {
        S2H_LOG(kMember, "%s: input->dual_pipe_en ENABLE", fn);
        onHistogramMerge(input->RGBmaxHistogram_Left, input->RGBmaxHistogram_Right, input->RGBmaxHistogram_1);
        S2H_LOG(kMember, "%s: input->dual_pipe_en DONE", fn);
    }
    // Has to follow the merge, or the register block would hold the histogram from before it; done
    // ahead of dump_input so that the dump shows this frame's bins.
    std::memcpy(reg->RGBmaxHistogram_1, input->RGBmaxHistogram_1, sizeof reg->RGBmaxHistogram_1);
    dump_input(*this, input, output);
    // Scales the scene scores so that 255 becomes 1.0; a score of 51 gives 0.2.
    for (int k = 0; k < 15; ++k)
        mv->NNScene_Probability[k] = static_cast<float>(input->outAISCENE.Scene_Probability[k]) / 255.0f;
    // Reread on each dynamic frame, so a tuning entry selected between frames takes effect on the
    // next one.
    mv->panel_nits = reg->panel_spec.panel_nits;
    S2H_LOG(kEntry, "%s: [Before setting_by_feedbackMV] pSDR2HDRFWMV->panel_nits = %d\n", fn, i32(mv->panel_nits));
    // The restore has to come before the curve steps, which work from the previous frame's knees,
    // slopes and targets. Anything written earlier to a field it restores is lost.
    setting_by_feedbackMV(input, mv);
    // The object's own copy is taken before histogram_window_fw is given the input.
    std::memcpy(RGBmaxHistogram, input->RGBmaxHistogram_1, sizeof RGBmaxHistogram);
    histogram_window_fw(input, output, reg);
    log_settings(log_state_list, fn, input, reg, mv);

    // Only the value 1 selects the full chain; 0 and any other value take the network-only branch.
    if (reg->dynamic_rendering == 1) {
        // In this branch the histories move before the curve steps, so hw_src_nits_1 already
        // equals the held hw_src_nits when aiHDRToneCurveRemap starts.
        advance_histories(mv, reg);
        aiHDRToneCurveRemap(input);
        aihdr_tone_mapping_fw_refine(mv, reg);
        cust_tone_mapping_fw(input, mv, reg);
        aihdr_cust_tgt_nits_mapping(mv, reg);
        aihdr_curve_smoothing(mv, reg);
        // Blending comes last of the curve steps because it needs both candidates, their targets
        // and the smoothed network curve in place.
        curve_blending(input, mv, reg);
        const bool keep = keep_previous_curve(input);
        if (keep)
            for (int k = 0; k < 16; ++k) {
                // Overwrites the slopes just blended with those of the feedback record, before the
                // hardware settings and the gain table are made from them. Only slopes are put
                // back; the knees stay as the curve steps left them. The network slopes take the
                // same final slopes, as signed words.
                mv->reg_slope[k] = input->SDR2HDRFW_FBMV.reg_slope[k];
                mv->aihdr_reg_slope[k] = i32(input->SDR2HDRFW_FBMV.reg_slope[k]);
            }
        S2H_LOG(kEntry,
                "%s: %s: input->cwidth = %d, input->cheight = %d, input->wholefbwidth = %d, input->wholefbheight = %d\n",
                fn, keep ? "HDR_Keep_Previous_Curve" : "HDR_Update_Curve", i32(input->cwidth), i32(input->cheight),
                i32(input->wholefbwidth), i32(input->wholefbheight));
        tone_mapping_hw_setting(output);
        // Entries above the last knot stay unity rather than stale host data.
        std::memcpy(output->GainCurve, GainCurve_pool[0], sizeof output->GainCurve);
        // Must follow the copy of GainCurve_pool[0], since it fills entries only up to the last
        // knot.
        aihdr_gain_table_fw(mv, reg, output);
    } else {
        // Network-only branch: no custom curve, no target mapping, no smoothing and no blending.
        aiHDRToneCurveRemap(input);
        aihdr_tone_mapping_fw_refine(mv, reg);
        // With no mapping step here, the targets are all set to the panel's own level, so the
        // registers do not keep the values of an earlier full-chain frame.
        mv->tgt_nits = mv->panel_nits;
        reg->aihdr_target_nits = reg->cust_target_nits = reg->target_nits = mv->panel_nits;
        tone_mapping_hw_setting(output);
        std::memcpy(output->GainCurve, GainCurve_pool[0], sizeof output->GainCurve);
        // Here the histories move after the curve steps, the opposite order to the full chain.
        // aihdr_gain_table_fw is not called, so GainCurve stays a plain copy of the pool's first
        // curve.
        advance_histories(mv, reg);
    }

    // Logged ahead of end_of_frame, while the frame counter and the percentile pointers still
    // belong to this frame.
    log_frame_lines(log_state_list, fn, mv);
    S2H_LOG(kFrame, "%s: P1-P5: %d, %d, %d, %d, %d\n", fn, i32(output->reg_p1), i32(output->reg_p2),
            i32(output->reg_p3), i32(output->reg_p4), i32(output->reg_p5));
    S2H_LOG(kFrame, "%s: S0-S4: %d, %d, %d, %d, %d\n", fn, i32(output->reg_slope0), i32(output->reg_slope1),
            i32(output->reg_slope2), i32(output->reg_slope3), i32(output->reg_slope4));
    S2H_LOG(kFrame, "%s: GainCurve: %d, %d, %d\n", fn, i32(output->GainCurve[0]), i32(output->GainCurve[1]),
            i32(output->GainCurve[2]));
    // Comes before feedbackMV_setting, so the record is made from the advanced counter and
    // histories. Swapped, the next frame would restore this frame's state one step behind.
    end_of_frame(mv);
    feedbackMV_setting(mv, output);
    std::memcpy(output->ImgLumInfo.RGBmaxHistogram_1_ori, input->RGBmaxHistogram_1,
                sizeof output->ImgLumInfo.RGBmaxHistogram_1_ori);
    dump_output(*this, output);
}

void CPQSDR2HDRFW::onStaticCalculate(SDR2HDRINPUT* input, SDR2HDROUTPUT* output) {
    static const char fn[] = "onStaticCalculate";
    if (input == nullptr || output == nullptr) {
        S2H_LOG_ALWAYS("%s: %s is NULL", fn, input == nullptr ? "input" : "output");
        return;
    }
    SDR2HDRFWMemberVariable* mv = pSDR2HDRFWMV;
    SDR2HDRFWReg* reg = pSDR2HDRFWReg;
    log_entry(log_state_list, fn);
    logMechanism(input);
    // Read by aihdr_cust_tgt_nits_mapping, which then uses the panel level as the custom target
    // instead of the ramp.
    mv->static_calculate_flag = 1;
    S2H_LOG(kMember, "%s: [Start] pSDR2HDRFWMV->static_calculate_flag = %d\n", fn, i32(mv->static_calculate_flag));
    log_settings(log_state_list, fn, input, reg, mv);
    dump_input(*this, input, output);

    // Nothing is merged, restored or refreshed from the input first: scene probabilities,
    // panel_nits and percentiles are those the member block already holds. cust_tone_mapping_fw is
    // not run either, so curve_blending works with the custom curve as it was left.
    aiHDRToneCurveRemap(input);
    aihdr_tone_mapping_fw_refine(mv, reg);
    aihdr_cust_tgt_nits_mapping(mv, reg);
    aihdr_curve_smoothing(mv, reg);
    curve_blending(input, mv, reg);
    tone_mapping_hw_setting(output);
    // Base values for the entries that aihdr_gain_table_fw leaves alone above the last knot.
    std::memcpy(output->GainCurve, GainCurve_pool[0], sizeof output->GainCurve);
    aihdr_gain_table_fw(mv, reg, output);
    // Written without end_of_frame, so the record carries the counter and target histories without
    // advancing them.
    feedbackMV_setting(mv, output);

    log_frame_lines(log_state_list, fn, mv);
    S2H_LOG(kFrame, "%s: GainCurve: %d, %d, %d, %d, %d\n", fn, i32(output->GainCurve[0]), i32(output->GainCurve[1]),
            i32(output->GainCurve[2]), i32(output->GainCurve[3]), i32(output->GainCurve[4]));
    // Cleared before returning; left at 1, it would keep later dynamic frames on the panel level
    // for their custom target. The early return above happens before the flag is set.
    mv->static_calculate_flag = 0;
    S2H_LOG(kEntry, "%s: [End] pSDR2HDRFWMV->static_calculate_flag = %d\n", fn, i32(mv->static_calculate_flag));
    dump_output(*this, output);
}

void CPQSDR2HDRFW::onHistogramMerge(unsigned int* left, unsigned int* right, unsigned int* merged) {
    static const char fn[] = "onHistogramMerge";
    log_entry(log_state_list, fn);
    // One missing histogram abandons the merge and leaves the merged bins untouched.
    if (left == nullptr || right == nullptr || merged == nullptr) {
        S2H_LOG_ALWAYS("%s: NULL histogram\n", fn);
        return;
    }
    // The totals serve the log only and wrap modulo 2^32.
    uint32_t tl = 0, tr = 0;
    for (int i = 0; i < 57; ++i) {
        tl += left[i];
        tr += right[i];
    }
    const bool frame = log_on(log_state_list, kFrame);
    if (frame) {
        // Inputs that alias the merged histogram show the sums after the merge.
        S2H_LOG_ALWAYS("%s:  Total count : RGBmaxHistogram_Left(%u), RGBmaxHistogram_Right(%u), RGBmaxHistogram(%u)\n",
                       fn, tl, tr, tl + tr);
        S2H_LOG_ALWAYS("%s:  bin  |  RGBmaxHistogram_Left  | RGBmaxHistogram_Right | RGBmaxHistogram\n", fn);
    }
    // Working on copies lets merged be the same array as left or right: the merge and the per-bin
    // lines both read l and r, which writing merged cannot change.
    unsigned int l[57], r[57];
    std::memcpy(l, left, sizeof l);
    std::memcpy(r, right, sizeof r);
    vt::hdr::merge_histograms(l, r, merged);
    if (frame)
        for (int i = 0; i < 57; ++i) S2H_LOG_ALWAYS("%s: %9u | %u | %u | %u \n", fn, i, l[i], r[i], merged[i]);
}

void CPQSDR2HDRFW::setting_by_feedbackMV(SDR2HDRINPUT* input, SDR2HDRFWMemberVariable* mv) {
    static const char fn[] = "setting_by_feedbackMV";
    log_entry(log_state_list, fn);
    const SDR2HDRFWFeedbackMemberVariable& fb = input->SDR2HDRFW_FBMV;
    // The fields handled by copy_carried come first; the rest of this method restores those
    // specific to this class.
    vt::hdr::copy_carried(mv, &fb);
    // Both the current and the previous network target start from the carried value, so the
    // current one is defined even before the mapping step runs. For the custom target only the
    // previous value is restored.
    mv->aihdr_tgt_nits = mv->aihdr_tgt_nits_1 = fb.aihdr_tgt_nits_1;
    mv->aihdr_tgt_mapping_range_type_1 = fb.aihdr_tgt_mapping_range_type_1;
    mv->cust_tgt_nits_1 = fb.cust_tgt_nits_1;
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->cust_tgt_nits = %d\n", fn, i32(mv->cust_tgt_nits));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->iCurrFrmNum_Fw = %d\n", fn, i32(mv->iCurrFrmNum_Fw));
    S2H_LOG(kFrame, "%s: [IN_OUT] pSDR2HDRFWMV->tgt_nits_1 = %d, input->SDR2HDRFW_FBMV.tgt_nits_1 = %d\n", fn,
            i32(mv->tgt_nits_1), i32(fb.tgt_nits_1));
    // Knees 1 to 16 are restored and knee 0 is left alone. The slopes go to the _FB arrays, so the
    // previous frame's slopes stay available beside the cust_reg_slope and aihdr_reg_slope that
    // this frame computes.
    for (int i = 0; i < 16; ++i) {
        mv->cust_reg_p[i + 1] = fb.cust_reg_p[i + 1];
        mv->aihdr_reg_p[i + 1] = fb.aihdr_reg_p[i + 1];
        mv->cust_reg_slope_FB[i] = fb.cust_reg_slope[i];
        mv->aihdr_reg_slope_FB[i] = fb.aihdr_reg_slope[i];
        S2H_LOG(kFrame,
                "%s: [CHECK] [%d] [Feedback]  pSDR2HDRFWMV->cust_reg_slope_FB (%d), pSDR2HDRFWMV->aihdr_reg_slope_FB "
                "(%d), input->SDR2HDRFW_FBMV.reg_slope (%d)\n",
                fn, i, i32(mv->cust_reg_slope_FB[i]), i32(mv->aihdr_reg_slope_FB[i]), i32(fb.reg_slope[i]));
    }
    // The record carries this ratio as an integer with 1023 as 1.0, so 341 becomes about 0.333.
    mv->fallback_ratio_NNSceneCGPatternSet_1 =
        static_cast<float>(fb.fallback_ratio_NNSceneCGPatternSet_1) / 1023.0f;
    mv->fixed_aihdr_curve_flag_1 = fb.fixed_aihdr_curve_flag_1;
    mv->reInitFlag = fb.reInitFlag;
    // Each row pairs a member with its record field and name, so the copy and its log line cannot
    // drift apart.
    const struct {
        uint32_t* dst;
        uint32_t src;
        const char* name;
    } knees[6] = {{&mv->min_aihdr_tgt_nits_FB, fb.min_aihdr_tgt_nits_FB, "min_aihdr_tgt_nits_FB"},
                  {&mv->middle_aihdr_tgt_nits_FB, fb.middle_aihdr_tgt_nits_FB, "middle_aihdr_tgt_nits_FB"},
                  {&mv->max_aihdr_tgt_nits_FB, fb.max_aihdr_tgt_nits_FB, "max_aihdr_tgt_nits_FB"},
                  {&mv->clip_p0_FB, fb.clip_p0_FB, "clip_p0_FB"},
                  {&mv->clip_p1_FB, fb.clip_p1_FB, "clip_p1_FB"},
                  {&mv->clip_p2_FB, fb.clip_p2_FB, "clip_p2_FB"}};
    for (const auto& k : knees) {
        *k.dst = k.src;
        S2H_LOG(kEntry, "%s: [Feedback] pSDR2HDRFWMV->%s = %d, input->SDR2HDRFW_FBMV.%s = %d\n", fn, k.name,
                i32(*k.dst), k.name, i32(k.src));
    }
}

void CPQSDR2HDRFW::histogram_window_fw(SDR2HDRINPUT* input, SDR2HDROUTPUT* output, SDR2HDRFWReg* reg) {
    log_entry(log_state_list, "histogram_window_fw");
    vt::hdr::histogram_window(input, output, reg, true);
}
