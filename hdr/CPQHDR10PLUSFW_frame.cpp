// HDR10+ frame driver: the feedback hand-over, a forced Profile A and a
// change of profile, then the curve, the registers and the gain curve; the
// Profile B generator for hosts and the metadata comparison.
#include <cstring>

#include "hdr/hdr10plus_internal.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10plus;

namespace {

// The mark serves as the format string itself, so it has to take one %s for fn and then one %d for
// the flag, in that order.
void log_init_flag(char const* fn, char const* mark, uint32_t flag) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, mark, fn, static_cast<int>(flag));
}

constexpr char kInitFlagLine[] = "%s: ** [INFO] [Entry_Flag] [HDR10plus] [ init_HDR10PLUS_FBMV ] initFlag = %d **\n";
constexpr char kEndFlagLine[] = "%s: ** [INFO] [End_Flag] [HDR10plus] initFlag = %d **\n";

}  // namespace

// Each step here feeds the next through members: the previous record and carried anchors come out
// of the feedback block, the curve is built in HDR10PLUS_Frame_Info, the gains are sampled from
// it, and the finished record goes back into the block for the next frame. A null pointer ends the
// call before anything is written, and initFlag then stays as it was.
void CPQHDR10PLUSFW::DrvHDR10Plus_onCalculate(DHDRINPUT* input, DHDROUTPUT* output, __Dynamic_MetaData__* metadata,
                                              HDR10PLUS_FWReg* reg, HDR10PLUS_FWFeedbackMemberVariable* feedback) {
    static const char fn[] = "DrvHDR10Plus_onCalculate";
    enter(reg, fn, "[ DrvHDR10Plus_onCalculate ]");
    if (!present(input != nullptr, fn, "input") || !present(output != nullptr, fn, "output") ||
        !present(metadata != nullptr, fn, "metadata") || !present(reg != nullptr, fn, "reg") ||
        !present(feedback != nullptr, fn, "feedback") || !present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg") ||
        !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV") || !present(pHDRFWMV != nullptr, fn, "pHDRFWMV") ||
        !present(pPreDynamicMetadta != nullptr, fn, "pPreDynamicMetadta") ||
        !present(pHDR10PLUS_FBMV != nullptr, fn, "pHDR10PLUS_FBMV"))
        return;
    const uint32_t dbg = reg->DebugFlags;

    // DrvHDR10Plus_onInitCommon raised this flag and reset the member block only; the host may
    // hand in another block here, so that one gets the same start.
    if (initFlag == 1) {
        // First frame after a set-up: the feedback block starts from this record.
        init_HDR10PLUS_FBMV(metadata, feedback);
        log_init_flag(fn, kInitFlagLine, initFlag);
    }
    // The length is that of the member array, so the input's histogram must hold at least as many
    // bytes.
    std::memcpy(RGBmaxHistogram, input->RGBmaxHistogram_1, sizeof RGBmaxHistogram);
    if (dbg & kDbgInput) dump_input(this, input, metadata, reg);
    if (dbg & kDbgMember) dump_members(this);

    // Later steps such as the knee smoothing change this copy and not the caller's record. It is
    // taken before the Profile A override below, which edits only the caller's record.
    std::memmove(&HDR10PLUS_Frame_Info, metadata, sizeof HDR10PLUS_Frame_Info);
    // This has to come before the curve work, because the knee smoothing compares the working
    // record with the previous one loaded here.
    setting_by_feedback_10plus(pPreDynamicMetadta, feedback, metadata);
    uint32_t flag = metadata->tone_mapping_flag;
    // The override is written into the caller's record, so a host that reuses the record finds
    // both fields at 0 afterwards. The local flag is cleared too, so that the comparison below
    // sees Profile A.
    if (reg->ForceProfileA == 1) {
        metadata->targeted_system_display_maximum_luminance = 0;
        metadata->tone_mapping_flag = 0;
        flag = 0;
    }
    // The set-up stores the new flag, so a change is acted on once: with 0 stored and 1 arriving
    // it runs, and the next frame with 1 passes by. It also puts the linear anchors and a Norm of
    // 0 over the values just loaded from the feedback block.
    if (pHDR10PLUS_FWMV->temp_tone_mapping_flag != flag) {
        DrvHDR10Plus_onInitCommon(metadata);
        if (dbg & kDbgDetail) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Tone Mapping Flag Change !!", fn);
    }

    tone_mapping_curve_adjust(input, metadata, reg, feedback);
    set_tone_mapping(input, output, feedback);
    // Storing the record after set_tone_mapping keeps the smoothed knee. If the knee goes from 0
    // to 1000, this frame stores 50, and the next one moves on from 50 instead of finding the
    // target already reached.
    feedback_10plus_setting(&HDR10PLUS_Frame_Info, feedback);

    if (dbg & kDbgOutput) dump_output(output);
    if (dbg & kDbgGain) dump_gain_curve(output);
    if (dbg & kDbgDetail) dump_summary(this, output);
    // Cleared last, so that it also covers a set-up made by a change of profile within this frame.
    // From the next frame on the block's contents are carried instead of reset.
    if (initFlag == 1) {
        initFlag = 0;
        log_init_flag(fn, kEndFlagLine, initFlag);
    }
}

void CPQHDR10PLUSFW::setting_by_feedback_10plus(__Dynamic_MetaData__* previous,
                                                HDR10PLUS_FWFeedbackMemberVariable* feedback,
                                                __Dynamic_MetaData__* metadata) {
    static const char fn[] = "setting_by_feedback_10plus";
    enter(pHDR10PLUS_FWReg, fn, "[ setting_by_feedback_10plus ]");
    if (!present(previous != nullptr, fn, "previous") || !present(feedback != nullptr, fn, "feedback") ||
        !present(metadata != nullptr, fn, "metadata") || !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV"))
        return;
    HDR10PLUS_FWMemberVariable* mv = pHDR10PLUS_FWMV;
    // write_fresh_block leaves this code as a marker. The first completed frame replaces it with
    // the code of its own record through feedback_10plus_setting.
    const bool fresh = feedback->preDynamicMetadata.country_code == kFreshCountryCode;
    if (fresh) {
        // A block no frame has written: the record's anchors are the previous ones.
        std::memmove(mv->preBezierOrder, metadata->bezier_curve_anchors, sizeof mv->preBezierOrder);
        std::memmove(feedback->preBezierOrder, metadata->bezier_curve_anchors, sizeof feedback->preBezierOrder);
    } else {
        std::memmove(mv->preBezierOrder, feedback->preBezierOrder, sizeof mv->preBezierOrder);
    }
    // Taken in both cases; a block from write_fresh_block supplies 0.
    mv->Norm = feedback->Norm;
    std::memmove(previous, &feedback->preDynamicMetadata, sizeof *previous);
    // The whole-record copy above brought in the zero anchors of the fresh block, so this patch
    // must follow it. The marker country code stays in the previous record, and smooth_knee_point
    // leaves the knee alone when it sees it.
    if (fresh)
        std::memmove(previous->bezier_curve_anchors, metadata->bezier_curve_anchors,
                     sizeof previous->bezier_curve_anchors);
}

// Saves the record only. The block's Norm is written by set_tone_mapping earlier in the same
// frame.
void CPQHDR10PLUSFW::feedback_10plus_setting(__Dynamic_MetaData__* working,
                                             HDR10PLUS_FWFeedbackMemberVariable* feedback) {
    static const char fn[] = "feedback_10plus_setting";
    enter(pHDR10PLUS_FWReg, fn, "[ feedback_10plus_setting ]");
    if (!present(working != nullptr, fn, "working") || !present(feedback != nullptr, fn, "feedback")) return;
    std::memmove(&feedback->preDynamicMetadata, working, sizeof *working);
}

// Source comes first and target second, the reverse of the memmove below.
void CPQHDR10PLUSFW::setHDR10PLUS_FWFeedbackMemberVariable(HDR10PLUS_FWFeedbackMemberVariable* source,
                                                           HDR10PLUS_FWFeedbackMemberVariable* target) {
    static const char fn[] = "setHDR10PLUS_FWFeedbackMemberVariable";
    enter(pHDR10PLUS_FWReg, fn, "[ setHDR10PLUS_FWFeedbackMemberVariable ]");
    if (!present(source != nullptr, fn, "source") || !present(target != nullptr, fn, "target")) return;
    std::memmove(target, source, sizeof *target);
}

// Turns the caller's record into a Profile B record in place. The set-up it runs also resets the
// carried state and leaves initFlag at 1, so the next DrvHDR10Plus_onCalculate starts its feedback
// block afresh.
void CPQHDR10PLUSFW::MetadataDynamic(__Dynamic_MetaData__* metadata_array, int panel_nit) {
    static const char fn[] = "MetadataDynamic";
    if (!present(metadata_array != nullptr, fn, "metadata_array") ||
        !present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg") ||
        !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV") ||
        !present(pHDR10PLUS_FBMV != nullptr, fn, "pHDR10PLUS_FBMV"))
        return;
    DrvHDR10Plus_onInitCommon(metadata_array);
    HDR10PLUS_FWReg* reg = pHDR10PLUS_FWReg;
    HDR10PLUS_FWMemberVariable* mv = pHDR10PLUS_FWMV;
    // Must follow the set-up, which writes its own panel_nits of 400.
    reg->panel_nits = static_cast<uint32_t>(panel_nit);
    if (reg->DebugFlags & kDbgEntry)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: ** [INFO] [Profile B Generation] [Entry_Flag] [HDR10plus] MetadataDynamic **\n", fn);
    const bool detail = (reg->DebugFlags & kDbgDetail) != 0;

    __Dynamic_MetaData__& w = HDR10PLUS_Frame_Info;
    std::memmove(&w, metadata_array, sizeof w);
    if (detail) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [INFO] [Profile B Generation] [Initial_Input] Panel_Nit = %d \n",
                            fn, panel_nit);
        log_record(fn, "[INFO] [Profile B Generation] [Initial_Input] __Dynamic_MetaData__ pHDR10PLUS_Frame_Info->", w);
    }
    mv->srcMaxL = source_peak(w);
    const int j = last_percentile(w);
    // The last percentile replaces the peak only when its percentage is exactly 99; otherwise the
    // peak itself is the target.
    if (j >= 0 && w.distribution_maxrgb_percentages[j] == 99) {
        const uint32_t p = w.distribution_maxrgb_percentiles[j];
        // A peak of 0 cannot serve as a limit, so 100000 takes its place, which is 10000 nits at
        // ten units per nit.
        const uint32_t cap = mv->srcMaxL == 0 ? 100000u : mv->srcMaxL;
        mv->srcTgtMaxL = p < cap ? p : cap;
    } else {
        mv->srcTgtMaxL = mv->srcMaxL;
    }
    // The largest of panel, content and targeted display wins. With srcTgtMaxL 7514, a 500 nit
    // panel and a targeted luminance of 0, the content gives 7514 / 10 = 751, so norm is 751.
    uint32_t norm = reg->panel_nits > mv->srcTgtMaxL / 10 ? reg->panel_nits : mv->srcTgtMaxL / 10;
    if (w.targeted_system_display_maximum_luminance > norm) norm = w.targeted_system_display_maximum_luminance;
    mv->normMaxL = norm;

    // Takes no arguments, so the luminances and the working record must be in place by now; the
    // anchors are picked up from HDR10PLUS_Frame_Info.
    HDR10plus_BezierCurveCoeff_Gen();
    std::memcpy(metadata_array->bezier_curve_anchors, w.bezier_curve_anchors, sizeof w.bezier_curve_anchors);
    metadata_array->tone_mapping_flag = 1;
    // With the knee at 0 the anchors describe the curve over the whole range, and no straight part
    // is left below it.
    metadata_array->knee_point_x = 0;
    metadata_array->knee_point_y = 0;
    metadata_array->num_bezier_curve_anchors = kAnchors;
    metadata_array->targeted_system_display_maximum_luminance = static_cast<uint32_t>(panel_nit);
    if (detail)
        log_record(fn, "[INFO] [Profile B Generation] [Final_Output] __Dynamic_MetaData__ metadata_array->",
                   *metadata_array);
}

// Returns 1 when a peak or the last percentile differs from the previous record, and 0 when they
// match or there is no previous record. It does not stop at the first difference, so the log shows
// every compared pair.
int CPQHDR10PLUSFW::MetadataAnalysis() {
    static const char fn[] = "MetadataAnalysis";
    enter(pHDR10PLUS_FWReg, fn, "[ MetadataAnalysis ]");
    if (!present(pPreDynamicMetadta != nullptr, fn, "pPreDynamicMetadta")) return 0;
    const __Dynamic_MetaData__& pre = *pPreDynamicMetadta;
    const __Dynamic_MetaData__& w = HDR10PLUS_Frame_Info;
    int result = 0;
    for (int k = 0; k < 3; ++k) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: pPreDynamicMetadta->maxscl[%d] = %d, HDR10PLUS_Frame_Info.maxscl[%d] = %d\n", fn, k,
                            static_cast<int>(pre.maxscl[k]), k, static_cast<int>(w.maxscl[k]));
        if (pre.maxscl[k] != w.maxscl[k]) result = 1;
    }
    // A record without a percentile compares its peaks only.
    const int n = last_percentile(w);
    // The index comes from the working record and is used on both, so the values at one position
    // are compared without checking that their percentages agree.
    if (n >= 0) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: pPreDynamicMetadta->distribution_maxrgb_percentiles[%d] = %d, "
                            "HDR10PLUS_Frame_Info.distribution_maxrgb_percentiles[%d] = %d\n",
                            fn, n, static_cast<int>(pre.distribution_maxrgb_percentiles[n]), n,
                            static_cast<int>(w.distribution_maxrgb_percentiles[n]));
        if (pre.distribution_maxrgb_percentiles[n] != w.distribution_maxrgb_percentiles[n]) result = 1;
    }
    __android_log_print(ANDROID_LOG_DEBUG, kTag, result ? "%s: [Return 1]\n" : "%s: [Return 0]\n", fn);
    return result;
}
