// HDR10/HLG frame driver: restores the history from the host's feedback
// record, picks the tone and gain curves by transfer and mode, and writes
// the next record into the output.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr10_internal.h"
#include "hdr/hdr_shared.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10;

namespace {

// Works out one frame's tone and gain curves and carries state from frame to frame. onCalculate
// fills the member variables from the input's record, lets the register block override them, runs
// one of three curve paths into the output and stores the advanced state in the output's record,
// which has to come back with the next input for the history to continue. Application 3 bypasses
// all of that except the tone curve. onInitCommon has to run before the first frame, since it sets
// the register and state pointers used here. The logging helpers depend on debug flags and change
// neither state nor output.
constexpr int kRegNames = 162;
constexpr int kInputNames = 287;
// These counts double as offsets into the name table: the input's names take 162..448 and the
// output's 449..1758. A word added to one block shifts the names of the blocks after it.
constexpr int kOutputNames = 1310;

// A table name without its block marker ("DHDRINPUT_[start]_") or the
// output block's "_out" suffix, into buf.
char const* plain_name(char const* name, char* buf, size_t n) {
    // The marker is eight characters long, so adding 8 lands on the first character of the field's
    // own name; whatever stands before the marker is dropped with it.
    char const* marker = std::strstr(name, "[start]_");
    if (marker) name = marker + 8;
    size_t len = std::strlen(name);
    // The length test keeps the comparison from starting before the name when it has fewer than
    // four characters. A name such as "c00_out" comes out as "c00".
    if (len >= 4 && std::strcmp(name + len - 4, "_out") == 0) len -= 4;
    // A longer name is cut to n - 1 characters to leave room for the terminator, so n has to be at
    // least 1.
    if (len >= n) len = n - 1;
    std::memcpy(buf, name, len);
    buf[len] = '\0';
    return buf;
}

// i counts 32-bit words, not bytes: word 3 is read at byte 12. Copying the bytes lets any block be
// read this way without alignment or aliasing trouble.
uint32_t word_at(void const* base, int i) {
    uint32_t w;
    std::memcpy(&w, static_cast<uint8_t const*>(base) + 4 * i, 4);
    return w;
}

// Words of a block, one log line each, named from the dump table.
void log_words(char const* fn, char const* prefix, void const* block, int first_name, int count,
               int float_from, int skip_from, int skip_to) {
    char name[96];
    for (int i = 0; i < count; ++i) {
        // The skipped range is half-open, so 0, 0 skips nothing. Names are looked up by the same
        // i, so a skipped stretch doesn't shift the names after it.
        if (i >= skip_from && i < skip_to) continue;
        plain_name(HDRInternalReg_Dump_cmparam[first_name + i], name, sizeof name);
        const uint32_t w = word_at(block, i);
        // From this index on the word's bits are a float and are copied over unchanged, not
        // converted. Passing the word count as float_from prints the whole block as integers.
        if (i >= float_from) {
            float f;
            std::memcpy(&f, &w, 4);
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s%s = %f\n", fn, prefix, name, static_cast<double>(f));
        } else {
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s%s = %d\n", fn, prefix, name, static_cast<int>(w));
        }
    }
}

// A 33-entry percentile array on one line.
void log_array33(char const* fn, char const* prefix, char const* name, uint32_t const* a) {
    // Each entry is padded to seven characters, so 33 values of up to seven digits take 231 of the
    // 265 bytes.
    char line[33 * 8 + 1];
    size_t off = 0;
    for (int i = 0; i < 33; ++i)
        off += static_cast<size_t>(std::snprintf(line + off, sizeof line - off, "%7d", static_cast<int>(a[i])));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s%s = %s\n", fn, prefix, name, line);
}

// A gain curve in rows of 50 labelled "[0~49]" .. "[1000~1049]".
void log_gain_rows(char const* fn, char const* prefix, uint32_t const* g) {
    // Twelve characters are the longest an entry can get: a space, a sign and ten digits. Fifty of
    // them and the terminator fill the line exactly.
    char line[50 * 12 + 1];
    for (int row = 0; row < 1024; row += 50) {
        size_t off = 0;
        // The curve has 1024 entries, so the 21st row stops at 1023 and holds 24 values, although
        // its label still runs to 1049.
        const int end = row + 50 < 1024 ? row + 50 : 1024;
        for (int i = row; i < end; ++i)
            off += static_cast<size_t>(std::snprintf(line + off, sizeof line - off, " %d", static_cast<int>(g[i])));
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %sGainCurve[%d~%d] =%s\n", fn, prefix, row, row + 49, line);
    }
}

// onCalculate calls this before it restores the history, so the values are those the previous call
// or onInitCommon left, not those of the frame about to run.
void log_member_variables(char const* fn, HDRFWMemberVariable const* mv) {
    char const* p = "[INFO] [Initial_Input] HDRFWMemberVariable pHDRFWMV->";
    struct Field {
        char const* name;
        uint32_t value;
    };
    const Field scalars[] = {
        {"gain_curve_idx_1", mv->gain_curve_idx_1}, {"tgt_nits", mv->tgt_nits},
        {"tgt_nits_1", mv->tgt_nits_1},             {"tgt_nits_2", mv->tgt_nits_2},
        {"fw_tgt_nits", mv->fw_tgt_nits},           {"fw_tgt_nits_1", mv->fw_tgt_nits_1},
        {"panel_sdr_nits", mv->panel_sdr_nits},     {"panel_sdr_nits_1", mv->panel_sdr_nits_1},
        {"width", mv->width},                       {"height", mv->height},
        {"panel_nits", mv->panel_nits},             {"hw_src_nits", mv->hw_src_nits},
        {"hw_src_nits_1", mv->hw_src_nits_1},       {"hw_src_nits_2", mv->hw_src_nits_2},
        {"scene_change_flag", mv->scene_change_flag}, {"scene_change_flag_1", mv->scene_change_flag_1},
        {"maxFCLL", mv->maxFCLL},                   {"maxFCLL_1", mv->maxFCLL_1},
        {"reference_maxCLL", mv->reference_maxCLL}, {"idx", mv->idx},
        {"iCurrFrmNum_Fw", mv->iCurrFrmNum_Fw},
    };
    for (const Field& f : scalars)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s%s = %d\n", fn, p, f.name, static_cast<int>(f.value));
    // The four percentile members are pointers that onInitCommon aims at their buffers, so they
    // can't be read before that has run.
    log_array33(fn, p, "sdr_avg_70_100_percent_nits", mv->sdr_avg_70_100_percent_nits);
    log_array33(fn, p, "sdr_avg_70_100_percent_nits_1", mv->sdr_avg_70_100_percent_nits_1);
    log_array33(fn, p, "hist_70_100_percent_nits", mv->hist_70_100_percent_nits);
    log_array33(fn, p, "hist_70_100_percent_nits_1", mv->hist_70_100_percent_nits_1);
    for (int i = 0; i < 32; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %smaxFCLL_Queue[%d] = %d\n", fn, p, i,
                            static_cast<int>(mv->maxFCLL_Queue[i]));
    for (int k = 0; k < 17; ++k)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %sreg_p[%d] = %d\n", fn, p, k, static_cast<int>(mv->reg_p[k]));
    for (int k = 0; k < 16; ++k)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %sreg_slope[%d] = %d\n", fn, p, k,
                            static_cast<int>(mv->reg_slope[k]));
    log_gain_rows(fn, p, mv->GainCurve);
}

// Knee 0 is left alone; onInitCommon clears it. All sixteen slopes are written, so no slope of an
// earlier PQ frame survives a change of transfer.
void set_identity_curve(HDRFWMemberVariable* mv) {
    for (int k = 1; k < 17; ++k) mv->reg_p[k] = 65535;
    for (int k = 0; k < 16; ++k) mv->reg_slope[k] = 4096;
}

}  // namespace

void CPQHDRFW::setting_by_feedbackMV(DHDRINPUT* input, HDRFWMemberVariable* mv) {
    // The null test is passed to enter, and a false result ends the method before anything is
    // written. The other setting methods here use the same gate.
    if (!enter(pHDRFWReg, "setting_by_feedbackMV", "setting_by_feedbackMV", input && mv)) return;
    mv_from_record(mv, &input->HDRFW_FBMV);
}

void CPQHDRFW::feedbackMV_setting(HDRFWMemberVariable* mv, DHDROUTPUT* output) {
    // Counterpart of setting_by_feedbackMV: what is stored here is what that method reads back on
    // the next frame.
    if (!enter(pHDRFWReg, "feedbackMV_setting", "feedbackMV_setting", mv && output)) return;
    record_from_mv(&output->HDRFW_FBMV, mv);
}

void CPQHDRFW::setting_by_SWreg(DHDRINPUT* input, DHDROUTPUT* output, HDRFWMemberVariable* mv, HDRFWReg* reg) {
    if (!enter(pHDRFWReg, "setting_by_SWreg", "setting_by_SWreg", input && output && mv && reg)) return;
    // onInitCommon sets this switch to 1, so the branch is the normal path unless the host clears
    // it. An undefined transfer is only logged, and the rest of the method still runs.
    if (reg->source_VUI_debug_en == 1) {
        // Re-derive the stream's format from the register block's signal description.
        if (!vt::hdr::set_from_signal_description(output, mv, reg) && (reg->DebugFlags & kDbgDetail))
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: input gamma type is undefined...\n",
                                "setting_by_SWreg");
        // Runs after the signal description has been applied, so for applications 4 and 5 the
        // BT.2020 conversion has the last word on whatever both of them set.
        if (input->application == 4 || input->application == 5) set_y2r_bt2020(output, input->application);
    }
    // The gamut matrix comes from the register block on each call, whether or not the signal
    // description was used.
    output->c00 = reg->c00;
    output->c01 = reg->c01;
    output->c02 = reg->c02;
    output->c10 = reg->c10;
    output->c11 = reg->c11;
    output->c12 = reg->c12;
    output->c20 = reg->c20;
    output->c21 = reg->c21;
    output->c22 = reg->c22;
    output->gamut_matrix_en = reg->gamut_matrix_en;
    // onInitCommon leaves panel_nits at 0, and static_pq_curves takes it as the target, so this
    // has to happen before the curves are built. With the register defaults it becomes 300, or 400
    // once a built-in entry has been mapped.
    mv->panel_nits = reg->panel_spec.panel_nits;
}

void CPQHDRFW::histogram_window_fw(DHDRINPUT* input, DHDROUTPUT* output, HDRFWReg* reg) {
    if (!enter(pHDRFWReg, "histogram_window_fw", "histogram_window_fw", input && output && reg)) return;
    vt::hdr::histogram_window(input, output, reg, false);
}

namespace {

// Frame stages of onCalculate, in the order it runs them.

// Every input word, the percentile arrays of the record on one line each
// and the network outputs as floats; then the register block.
void log_input_and_registers(char const* fn, DHDRINPUT const* input, HDRFWReg const* reg) {
    char const* pi = "[INFO] [Initial_Input] DHDRINPUT input->";
    // Word 89 starts the feedback record. Its first eight words are logged singly; words 97..228
    // are the four arrays of 33 entries, 132 words in all, which log_array33 prints instead. Words
    // 272..286 are the floats. A change to DHDRINPUT has to be carried into these numbers by hand.
    constexpr int rec = 89, sdr0 = rec + 8, arrays_end = rec + 140, nn = 272;
    log_words(fn, pi, input, kRegNames, kInputNames, nn, sdr0, arrays_end);
    HDRFWFeedbackMemberVariable const& r = input->HDRFW_FBMV;
    log_array33(fn, pi, "sdr_avg_70_100_percent_nits", r.sdr_avg_70_100_percent_nits);
    log_array33(fn, pi, "sdr_avg_70_100_percent_nits_1", r.sdr_avg_70_100_percent_nits_1);
    log_array33(fn, pi, "hist_70_100_percent_nits", r.hist_70_100_percent_nits);
    log_array33(fn, pi, "hist_70_100_percent_nits_1", r.hist_70_100_percent_nits_1);
    // Passing kRegNames as the float start keeps all register words integers.
    log_words(fn, "[INFO] [Initial_Input] HDRFWReg pHDRFWReg->", reg, 0, kRegNames, kRegNames, 0, 0);
}

// History from the host's record, the register block's overrides and the
// histogram window.
void restore_frame_state(CPQHDRFW& fw, DHDRINPUT* input, DHDROUTPUT* output, HDRFWMemberVariable* mv,
                         HDRFWReg* reg) {
    // The copy has to come first, because the bins in the input are rewritten into counts during
    // the frame. DumpRegToFile later puts this copy back.
    std::memcpy(fw.RGBmaxHistogram, input->RGBmaxHistogram_1, sizeof fw.RGBmaxHistogram);
    // The record goes in before the registers, so that a register value wins where both set the
    // same member.
    fw.setting_by_feedbackMV(input, mv);
    fw.setting_by_SWreg(input, output, mv, reg);
    fw.histogram_window_fw(input, output, reg);
}

void log_frame_settings(char const* fn, DHDRINPUT const* input, HDRFWMemberVariable const* mv,
                        HDRFWReg const* reg) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [Setting]\n", fn);
    // The primaries and the transfer printed here are the input's, while onCalculate branches on
    // the transfer held in the register block.
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: dynamic_rendering(%d), u4ColorPrimaries(%d), u4TransformCharacter(%d), "
                        "hdrframe(%d)\n",
                        fn, static_cast<int>(reg->dynamic_rendering),
                        static_cast<int>(input->HDR2SDR_STMDInfo.u4ColorPrimaries),
                        static_cast<int>(input->HDR2SDR_STMDInfo.u4TransformCharacter),
                        static_cast<int>(mv->iCurrFrmNum_Fw));
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: static_mode_gain_curve_idx(%d), dynamic_mode_fix_gain_curve_en(%d), "
                        "dynamic_mode_fixed_gain_curve_idx(%d)\n",
                        fn, static_cast<int>(reg->static_mode_gain_curve_idx),
                        static_cast<int>(reg->dynamic_mode_fix_gain_curve_en),
                        static_cast<int>(reg->dynamic_mode_fixed_gain_curve_idx));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: tgt_hist_idx_array[10] = [", fn);
    for (int i = 0; i < 10; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %3d,", fn, static_cast<int>(reg->tgt_hist_idx_array[i]));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: ]\n", fn);
}

// Dynamic PQ: target nits, tone curve and gain curve follow the content.
void dynamic_pq_curves(CPQHDRFW& fw, DHDRINPUT* input, DHDROUTPUT* output, HDRFWMemberVariable* mv,
                       HDRFWReg* reg) {
    // The oldest value moves first. With 1000 current and 800 before it, the history becomes 1000
    // and 800; in the opposite order both slots would end up as 1000.
    mv->hw_src_nits_2 = mv->hw_src_nits_1;
    mv->hw_src_nits_1 = mv->hw_src_nits;
    // Kept before push_max_fcll takes in this frame, so that maxFCLL_1 still holds the previous
    // value when the gain step and the frame log print it.
    mv->maxFCLL_1 = mv->maxFCLL;
    vt::hdr::push_max_fcll(mv, reg);

    // The curve is built and refined in mv and only then passed to the output; the hardware
    // setting step has to come last or the output would miss the refinement.
    fw.tone_mapping_fw(input, mv, reg);
    fw.tone_mapping_fw_refine(mv, reg);
    fw.tone_mapping_hw_setting(output, mv);
    // gain_curve_gen_fw fills mv->GainCurve and the next call copies it out. Swapped, the output
    // would get the gain curve of an earlier frame.
    fw.gain_curve_gen_fw(input, mv, reg);
    fw.gain_curve_hw_setting(output, mv);
}

// Static PQ: the template curve scaled to the panel, the static pool gain curve.
void static_pq_curves(CPQHDRFW& fw, DHDROUTPUT* output, HDRFWMemberVariable* mv, HDRFWReg* reg) {
    // The panel's own nits are the target here, whatever the content, and they are in place before
    // the template is scaled and refined.
    mv->tgt_nits = mv->panel_nits;
    vt::hdr::scale_template_curve(mv, reg);
    fw.tone_mapping_fw_refine(mv, reg);
    fw.tone_mapping_hw_setting(output, mv);
    // The gain curve goes straight to the output, so mv->GainCurve and gain_curve_idx_1 keep what
    // the last dynamic frame chose.
    std::memcpy(output->GainCurve, pool_curve(reg->static_mode_gain_curve_idx), sizeof output->GainCurve);
}

// Other transfers: identity tone curve, the HLG system gamma or unity gain.
void fixed_curves(CPQHDRFW& fw, uint32_t transfer, DHDROUTPUT* output, HDRFWMemberVariable* mv,
                  HDRFWReg const* reg) {
    set_identity_curve(mv);
    fw.tone_mapping_hw_setting(output, mv);
    // Only HLG looks at hlg_gain_curve_idx, which defaults to 2; any other transfer that isn't PQ
    // gets entry 0 of the ordinary pool. As on the static path, mv->GainCurve isn't touched.
    std::memcpy(output->GainCurve, transfer == kTransferHlg ? hlg_pool_curve(reg->hlg_gain_curve_idx) : pool_curve(0),
                sizeof output->GainCurve);
}

void log_frame_result(char const* fn, DHDROUTPUT const* output, HDRFWMemberVariable const* mv) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: hdrframe = %d, pre-frame 99.5%% = %4d nits, pre-frame pHDRFWMV->maxFCLL = %4d, "
                        "current hw_src_nits = %d\n",
                        fn, static_cast<int>(mv->iCurrFrmNum_Fw), static_cast<int>(mv->hist_70_100_percent_nits[30]),
                        static_cast<int>(mv->maxFCLL_1), static_cast<int>(mv->hw_src_nits));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: P1-P5: %d, %d, %d, %d, %d\n", fn,
                        static_cast<int>(output->reg_p1), static_cast<int>(output->reg_p2),
                        static_cast<int>(output->reg_p3), static_cast<int>(output->reg_p4),
                        static_cast<int>(output->reg_p5));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: S0-S4: %d, %d, %d, %d, %d\n", fn,
                        static_cast<int>(output->reg_slope0), static_cast<int>(output->reg_slope1),
                        static_cast<int>(output->reg_slope2), static_cast<int>(output->reg_slope3),
                        static_cast<int>(output->reg_slope4));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: GainCurve: %d, %d, %d\n", fn,
                        static_cast<int>(output->GainCurve[0]), static_cast<int>(output->GainCurve[1]),
                        static_cast<int>(output->GainCurve[2]));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: output->reg_NR_en = %d\n", fn,
                        static_cast<int>(output->reg_NR_en));
}

// The first ten gain entries on one line, then every output word but the
// gain curve.
void log_output_words(char const* fn, DHDROUTPUT const* output) {
    char const* po = "[INFO] [Final_Output] DHDROUTPUT output->";
    char line[10 * 12 + 1];
    size_t off = 0;
    for (int i = 0; i < 10; ++i)
        off += static_cast<size_t>(
            std::snprintf(line + off, sizeof line - off, " %d", static_cast<int>(output->GainCurve[i])));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %sGainCurve[0~9] =%s\n", fn, po, line);
    // Skipping words 0..1023 relies on GainCurve being the first member of DHDROUTPUT. The other
    // 286 words, 1024..1309, are logged as integers.
    log_words(fn, po, output, kRegNames + kInputNames, kOutputNames, kOutputNames, 0, 1024);
}

}  // namespace

void CPQHDRFW::onCalculate(DHDRINPUT* input, DHDROUTPUT* output) {
    HDRFWReg* reg = pHDRFWReg;
    HDRFWMemberVariable* mv = pHDRFWMV;
    // Read ahead of the pointer checks, so onInitCommon must have set pHDRFWReg. One copy of the
    // flags serves the whole frame.
    const uint32_t dbg = reg->DebugFlags;
    char const* fn = "onCalculate";
    enter(reg, fn, "[ onCalculate ]");
    if (!input) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: input is NULL", fn);
        return;
    }
    if (!output) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: output is NULL", fn);
        return;
    }

    if (dbg & kDbgInput) log_input_and_registers(fn, input, reg);
    if (dbg & kDbgMember) log_member_variables(fn, mv);

    // This path runs neither setting_by_SWreg nor a gain step, so it supplies no gain curve or
    // gamut matrix. The curve still passes through mv, which means reg_p and reg_slope change
    // here.
    if (input->application == 3) {
        // The network's curve only: the history and the record stay as they are.
        aiToneCurveRemap(input, mv);
        tone_mapping_hw_setting(output, mv);
    } else {
        restore_frame_state(*this, input, output, mv, reg);
        if (dbg & kDbgSettings) log_frame_settings(fn, input, mv, reg);

        // The choice follows the register block's transfer, not the input's own field.
        const uint32_t transfer = reg->HDR2SDR_STMDInfo.u4TransformCharacter;
        // Only the exact value 1 selects the dynamic path; PQ with any other setting falls to the
        // static one.
        if (transfer == kTransferPq && reg->dynamic_rendering == 1)
            dynamic_pq_curves(*this, input, output, mv, reg);
        else if (transfer == kTransferPq)
            static_pq_curves(*this, output, mv, reg);
        else
            fixed_curves(*this, transfer, output, mv, reg);

        // Logged ahead of advance_frame, while mv still holds the values this frame worked with.
        if (dbg & kDbgDetail) log_frame_result(fn, output, mv);
        // Has to come before feedbackMV_setting: the record must carry the advanced state, or the
        // next frame would restore this frame's starting point.
        vt::hdr::advance_frame(mv);
        feedbackMV_setting(mv, output);
    }

    // The output logs sit after both branches, so they cover application 3 too.
    if (dbg & kDbgOutput) log_output_words(fn, output);
    if (dbg & kDbgGain) log_gain_rows(fn, "[INFO] [Final_Output] DHDROUTPUT output->", output->GainCurve);
}
