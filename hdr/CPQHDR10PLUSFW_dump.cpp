// HDR10+ text output: the register dump to a host stream and the frame
// driver's log dumps (inputs, member variables, output, gain curve, summary).
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hdr/hdr10plus_internal.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10plus;

namespace {

// Log tag text of the frame driver, under which its dumps print; the record and curve helpers take
// the caller's name instead.
constexpr char kDriver[] = "DrvHDR10Plus_onCalculate";
constexpr int kGains = 1024;

// One log line assembled in place: "<fn>: <prefix>" and appended parts,
// cut at the buffer's end.
class Line {
public:
    // The prefix goes through "%s" so that a percent sign in it is not read as a format.
    Line(char const* prefix) { add("%s", prefix); }
    // The format attribute counts the implicit this as argument 1, which makes fmt number 2 and
    // the first variable argument number 3.
    __attribute__((format(printf, 2, 3))) void add(char const* fmt, ...) {
        if (len_ >= sizeof buf_ - 1) return;
        va_list ap;
        va_start(ap, fmt);
        const int n = std::vsnprintf(buf_ + len_, sizeof buf_ - len_, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length the full text would have had, not what was stored. With 10
        // bytes left, a 25-character part would push len_ past the buffer, so it is pinned to the
        // last byte and later calls return at once. An error result leaves the length as it was.
        if (n > 0) len_ = len_ + static_cast<size_t>(n) < sizeof buf_ ? len_ + static_cast<size_t>(n) : sizeof buf_ - 1;
    }
    void log(char const* fn) const { __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s\n", fn, buf_); }

private:
    // Sized for a whole gain curve: 1024 values of up to ten digits plus ", " make 12 bytes each,
    // with 160 left for the prefix. That is 12448 bytes on the stack for each Line, which matters
    // to callers on small thread stacks.
    char buf_[12 * kGains + 160] = {};
    // Stays at or below sizeof buf_ - 1, the position of the terminating zero, so the next part
    // overwrites that zero and the text remains one string.
    size_t len_ = 0;
};

// A field name of a dump table without its block marker or output suffix.
void base_name(char const* name, char* out, size_t n) {
    // The marker is eight characters long, hence the + 8. "[start]_foo_out" becomes "foo".
    char const* start = std::strstr(name, "[start]_");
    start = start ? start + 8 : name;
    std::snprintf(out, n, "%s", start);
    const size_t len = std::strlen(out);
    // A name that is nothing but "_out" is kept, since stripping it would leave an empty string.
    if (len > 4 && std::strcmp(out + len - 4, "_out") == 0) out[len - 4] = '\0';
}

// The length of a name's field part (before any "[index]").
size_t field_len(char const* name) {
    // Expects a name already passed through base_name; otherwise the bracket of "[start]_" would
    // be taken for an index. "maxscl[2]" gives 6, a plain name its full length.
    char const* b = std::strchr(name, '[');
    return b ? static_cast<size_t>(b - name) : std::strlen(name);
}

// Words with their table names, one line per field (array elements joined
// with ", "); words from float_from on are floats.
void log_words(char const* fn, char const* prefix, char const* const* names, uint32_t const* words, int count,
               int float_from = -1) {
    // No increment here: the inner loop consumes one or more words and i jumps to where it
    // stopped. names and words are parallel, so both must hold count entries.
    for (int i = 0; i < count;) {
        char first[96];
        base_name(names[i], first, sizeof first);
        const size_t flen = field_len(first);
        const bool array = first[flen] == '[';
        Line line(prefix);
        int j = i;
        do {
            char name[96];
            base_name(names[j], name, sizeof name);
            if (j > i) line.add(", ");
            // The test uses j, the index within the words passed in, so a caller that passes a
            // slice must give float_from relative to the slice. The bits are copied into a float,
            // not converted.
            if (float_from >= 0 && j >= float_from) {
                float f;
                std::memcpy(&f, &words[j], sizeof f);
                line.add("%s = %f", name, static_cast<double>(f));
            } else {
                line.add("%s = %d", name, static_cast<int>(words[j]));
            }
            // j is advanced before the loop condition, which looks at the next name. The
            // comparison covers the opening bracket too, so after "foo[0]" the name "foo[1]" joins
            // the line while "foobar[0]" starts a new one. The count is checked first so that the
            // table is not read past its end.
            ++j;
        } while (array && j < count && std::strncmp(names[j], first, flen + 1) == 0);
        line.log(fn);
        i = j;
    }
}

// "<prefix><name> = v, v, ..." for an array.
void log_array(char const* fn, char const* prefix, char const* name, uint32_t const* v, int n, char const* fmt = "%d") {
    // fmt is used once for each value and must consume exactly one int; "%7d" pads the entries
    // into columns.
    Line line(prefix);
    line.add("%s = ", name);
    for (int i = 0; i < n; ++i) {
        if (i) line.add(", ");
        line.add(fmt, static_cast<int>(v[i]));
    }
    line.log(fn);
}

// A gain curve in lines of 50: "<prefix>GainCurve[0~49]: ..." to "[1000~1049]".
void log_gain_blocks(char const* prefix, uint32_t const* g) {
    // Makes 21 lines. The label of the last one still runs to 1049, but the inner bound stops at
    // 1023, so it carries 24 values.
    for (int s = 0; s < kGains; s += 50) {
        Line line(prefix);
        line.add("GainCurve[%d~%d]: ", s, s + 49);
        for (int i = s; i < s + 50 && i < kGains; ++i) line.add(i > s ? ", %d" : "%d", static_cast<int>(g[i]));
        line.log(kDriver);
    }
}

// The knees and slopes are separate fields of the output block, so they are gathered through
// tables of member pointers. Taking the arrays by reference fixes their size at 16 at compile
// time.
void curve_registers(DHDROUTPUT const* out, uint32_t (&knees)[16], uint32_t (&slopes)[16]) {
    for (int k = 0; k < 16; ++k) {
        knees[k] = out->*vt::hdr10::kKneeRegs[k];
        slopes[k] = out->*vt::hdr10::kSlopeRegs[k];
    }
}

// The HDR member variables' entry of a percentile buffer, only when the
// pointer designates one of the block's own buffers.
uint32_t own_buffer_entry(HDRFWMemberVariable const* mv, uint32_t const* p, int k) {
    uint32_t const* own[] = {mv->sdr_avg_70_100_percent_nits_buf0, mv->sdr_avg_70_100_percent_nits_buf1,
                             mv->hist_70_100_percent_nits_buf0, mv->hist_70_100_percent_nits_buf1};
    // The pointer is only compared, and the read goes through the matching buffer. A null or
    // foreign pointer therefore yields 0 without being dereferenced.
    for (uint32_t const* b : own)
        if (p == b) return b[k];
    return 0;
}

}  // namespace

namespace vt {
namespace hdr10plus {

// The name table holds the register names first and the metadata names directly after them, so the
// register word count is the offset of the first metadata name. A field added to either structure
// needs its name at the same place in the table.
void log_record(char const* fn, char const* prefix, __Dynamic_MetaData__ const& m) {
    const hdr10::Words<__Dynamic_MetaData__> w(m);
    log_words(fn, prefix, HDR10pInternalReg_Dump_cmparam + hdr10::Words<HDR10PLUS_FWReg>::kCount, w.w, w.kCount);
}

// Puts all 1024 gains on a single line, unlike log_gain_blocks, which splits them.
void log_gain_line(char const* fn, char const* label, uint32_t const* gains) {
    Line line(label);
    for (int i = 0; i < kGains; ++i) line.add(i ? ", %d" : "%d", static_cast<int>(gains[i]));
    line.log(fn);
}

void log_tone_scale(char const* fn, HDR10PLUS_FWMemberVariable const* mv, HDR10PLUS_FWReg const* reg,
                    ToneScale const& t) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  [Tone_Mapping_Curve_Calculation]\n", fn);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  TMS_LB(%d), TMS_UB(%d), TMS_MIN(%d), TMS_MAX(%d) \n", fn,
                        static_cast<int>(mv->TMS_LB), static_cast<int>(mv->TMS_UB), static_cast<int>(mv->TMS_MIN),
                        static_cast<int>(mv->TMS_MAX));
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s:  TMS_Coeff(%d), normMaxL(%d), Norm(%d),Norm_Coeff_Multi(%d), Norm_Coeff_Divide(%d)  \n",
                        fn, static_cast<int>(t.coeff), static_cast<int>(mv->normMaxL), static_cast<int>(t.norm),
                        static_cast<int>(reg->Norm_Coeff_Multi), static_cast<int>(reg->Norm_Coeff_Divide));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  99 percent nits = %d, output->reg_slope0 = %d\n", fn,
                        static_cast<int>(t.last_nits), static_cast<int>(t.slope));
    // The tone scale has a single slope, so the same value is printed for each of the sixteen
    // segments.
    for (int k = 0; k < 16; ++k)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  output->reg_slope%d = %d\n", fn, k, static_cast<int>(t.slope));
}

void log_knee_smoothing(char const* fn, __Dynamic_MetaData__ const& w, float count, float ratio) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s:  knee_point_x = %d, knee_point_y = %d, Knee_point_smoothFrameCnt = %f, "
                        "Knee_point_smoothingRatio = %f\n",
                        fn, static_cast<int>(w.knee_point_x), static_cast<int>(w.knee_point_y),
                        static_cast<double>(count), static_cast<double>(ratio));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [st2094_40_setToneMappingCurve\n", fn);
}

// Prints the record's three maxscl values ahead of the curve so that the gains can be read against
// the frame's peaks.
void log_final_gains(char const* fn, __Dynamic_MetaData__ const& w, uint32_t const* gains) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [End of set_tone_mapping] Final Gain Value....", fn);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: maxscl[0] = %d, maxscl[1] = %d, maxscl[2] = %d\n", fn,
                        static_cast<int>(w.maxscl[0]), static_cast<int>(w.maxscl[1]), static_cast<int>(w.maxscl[2]));
    log_gain_line(fn, "GainCurve output 0-1023: ", gains);
}

// Prints the input block in three pieces around the histogram, then the metadata record and the
// first 76 register words. All four pointers must be valid, as none is checked here.
void dump_input(CPQHDR10PLUSFW const* fw, DHDRINPUT const* in, __Dynamic_MetaData__ const* m,
                HDR10PLUS_FWReg const* reg) {
    static const char p[] = "[INFO] [Initial_Input] DHDRINPUT input->";
    // This table lists the HDRFWReg names first, then those of DHDRINPUT, then those of
    // DHDROUTPUT; dump_output skips both earlier groups in the same way.
    char const* const* names = HDRInternalReg_Dump_cmparam + hdr10::Words<HDRFWReg>::kCount;
    hdr10::Words<DHDRINPUT> w(*in);
    // Overwrites the copied word with the field's own value, so the line prints exactly that value
    // as a full word.
    w.w[offsetof(DHDRINPUT, ccorr_en) / 4] = in->ccorr_en;
    // Byte offset over 4 is the word index, which holds as long as the structure is made of 32-bit
    // words. The histogram takes 57 of them, so printing resumes at hist + 57.
    constexpr int hist = offsetof(DHDRINPUT, RGBmaxHistogram_1) / 4;
    constexpr int after_hist = hist + 57;
    constexpr int nn = offsetof(DHDRINPUT, NNSceneProbability) / 4;
    log_words(kDriver, p, names, w.w, hist);
    // The bins come from the instance's RGBmaxHistogram, not from the input block, although the
    // label names the input; the block's own 57 words are skipped.
    for (int b = 0; b < 57; ++b)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [INFO] [Initial_Input] DHDRINPUT input->RGBmaxHistogram_1[%d] = %d\n",
                            kDriver, b, static_cast<int>(fw->RGBmaxHistogram[b]));
    // Names and words both start at after_hist, so the float boundary is shifted by the same
    // amount: the first float word nn has index nn - after_hist within this slice.
    log_words(kDriver, p, names + after_hist, w.w + after_hist, w.kCount - after_hist, nn - after_hist);
    log_record(kDriver, "[INFO] [Initial_Input] __Dynamic_MetaData__ HDR10PLUS_Frame_Info->", *m);
    const hdr10::Words<HDR10PLUS_FWReg> r(*reg);
    log_words(kDriver, "[INFO] [Initial_Input] HDR10PLUS_FWReg pHDR10PLUS_FWReg->", HDR10pInternalReg_Dump_cmparam, r.w, 76);
}

// Reads through both pHDR10PLUS_FWMV and pHDRFWMV without a check, so the caller must have set
// them.
void dump_members(CPQHDR10PLUSFW const* fw) {
    HDR10PLUS_FWMemberVariable const* mv = fw->pHDR10PLUS_FWMV;
    static const char p[] = "[INFO] [Initial_Input] HDR10PLUS_FWMemberVariable pHDR10PLUS_FWMV->";
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: %ssrcMaxL = %d, srcTgtMaxL = %d, normMaxL = %d, percentile50 = %d, percentile99 = %d, "
                        "tgtL = %d\n",
                        kDriver, p, static_cast<int>(mv->srcMaxL), static_cast<int>(mv->srcTgtMaxL),
                        static_cast<int>(mv->normMaxL), static_cast<int>(mv->percentile50),
                        static_cast<int>(mv->percentile99), static_cast<int>(mv->tgtL));
    log_array(kDriver, p, "BezierOrder_10", mv->BezierOrder_10, 10);
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: %sTMS_MIN = %d, TMS_MAX = %d, TMS_LB = %d, TMS_UB = %d, temp_tone_mapping_flag = %d\n",
                        kDriver, p, static_cast<int>(mv->TMS_MIN), static_cast<int>(mv->TMS_MAX),
                        static_cast<int>(mv->TMS_LB), static_cast<int>(mv->TMS_UB),
                        static_cast<int>(mv->temp_tone_mapping_flag));

    HDRFWMemberVariable const* h = fw->pHDRFWMV;
    static const char q[] = "[INFO] [Initial_Input] HDRFWMemberVariable pHDRFWMV->";
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: %sgain_curve_idx_1 = %d, tgt_nits = %d, tgt_nits_1 = %d, tgt_nits_2 = %d, fw_tgt_nits = %d, "
                        "fw_tgt_nits_1 = %d, panel_sdr_nits = %d, panel_sdr_nits_1 = %d\n",
                        kDriver, q, static_cast<int>(h->gain_curve_idx_1), static_cast<int>(h->tgt_nits),
                        static_cast<int>(h->tgt_nits_1), static_cast<int>(h->tgt_nits_2),
                        static_cast<int>(h->fw_tgt_nits), static_cast<int>(h->fw_tgt_nits_1),
                        static_cast<int>(h->panel_sdr_nits), static_cast<int>(h->panel_sdr_nits_1));
    // The buffers themselves: the pointers beside them are host memory.
    log_array(kDriver, q, "sdr_avg_70_100_percent_nits_buf0", h->sdr_avg_70_100_percent_nits_buf0, 33, "%7d");
    // Each percentile buffer has 33 entries, and both of a pair are printed because either may be
    // the current one.
    log_array(kDriver, q, "sdr_avg_70_100_percent_nits_buf1", h->sdr_avg_70_100_percent_nits_buf1, 33, "%7d");
    log_array(kDriver, q, "hist_70_100_percent_nits_buf0", h->hist_70_100_percent_nits_buf0, 33, "%7d");
    log_array(kDriver, q, "hist_70_100_percent_nits_buf1", h->hist_70_100_percent_nits_buf1, 33, "%7d");
    log_array(kDriver, q, "Hist_nits", h->Hist_nits, 57);
    log_array(kDriver, q, "Hist_pdf", h->Hist_pdf, 57);
    log_array(kDriver, q, "Hist_cdf", h->Hist_cdf, 57);
    log_array(kDriver, q, "Hist_avg_nits", h->Hist_avg_nits, 57);
    log_array(kDriver, q, "Hist_sdr_avg_nits", h->Hist_sdr_avg_nits, 57);
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: %swidth = %d, height = %d, panel_nits = %d, hw_src_nits = %d, hw_src_nits_1 = %d, "
                        "hw_src_nits_2 = %d, scene_change_flag = %d, scene_change_flag_1 = %d\n",
                        kDriver, q, static_cast<int>(h->width), static_cast<int>(h->height),
                        static_cast<int>(h->panel_nits), static_cast<int>(h->hw_src_nits),
                        static_cast<int>(h->hw_src_nits_1), static_cast<int>(h->hw_src_nits_2),
                        static_cast<int>(h->scene_change_flag), static_cast<int>(h->scene_change_flag_1));
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: %smaxFCLL = %d, maxFCLL_1 = %d, reference_maxCLL = %d, idx = %d, iCurrFrmNum_Fw = %d\n",
                        kDriver, q, static_cast<int>(h->maxFCLL), static_cast<int>(h->maxFCLL_1),
                        static_cast<int>(h->reference_maxCLL), static_cast<int>(h->idx),
                        static_cast<int>(h->iCurrFrmNum_Fw));
    log_array(kDriver, q, "maxFCLL_Queue", h->maxFCLL_Queue, 32);
    // Split into blocks here, while the shorter tables around it fit on one line each.
    log_gain_blocks(q, h->GainCurve);
    log_array(kDriver, q, "reg_p", h->reg_p, 17);
    log_array(kDriver, q, "reg_slope", h->reg_slope, 16);
}

// Prints the first ten gains as a quick check, then the knees and slopes, then the remaining words
// by name. The full gain curve is left to dump_gain_curve.
void dump_output(DHDROUTPUT const* out) {
    static const char p[] = "[INFO] [Final_Output] DHDROUTPUT output->";
    uint32_t const* g = out->GainCurve;
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: [INFO] [Final_Output] DHDROUTPUT output->GainCurve[0~9]: %d, %d, %d, %d, %d, %d, %d, %d, "
                        "%d, %d\n",
                        kDriver, static_cast<int>(g[0]), static_cast<int>(g[1]), static_cast<int>(g[2]),
                        static_cast<int>(g[3]), static_cast<int>(g[4]), static_cast<int>(g[5]), static_cast<int>(g[6]),
                        static_cast<int>(g[7]), static_cast<int>(g[8]), static_cast<int>(g[9]));
    char const* const* names =
        HDRInternalReg_Dump_cmparam + hdr10::Words<HDRFWReg>::kCount + hdr10::Words<DHDRINPUT>::kCount;
    const hdr10::Words<DHDROUTPUT> w(*out);
    uint32_t knees[16], slopes[16];
    curve_registers(out, knees, slopes);
    log_array(kDriver, p, "reg_p1..reg_p16", knees, 16);
    log_array(kDriver, p, "reg_slope0..reg_slope15", slopes, 16);
    // Named printing starts at hist_begin_y, so the gain curve does not appear again word by word.
    constexpr int rest = offsetof(DHDROUTPUT, hist_begin_y) / 4;
    log_words(kDriver, p, names + rest, w.w + rest, w.kCount - rest);
}

void dump_gain_curve(DHDROUTPUT const* out) { log_gain_blocks("[INFO] [Final_Output] DHDROUTPUT output->", out->GainCurve); }

// Closing lines of a frame: the frame number and peak figures, then the curve registers and the
// complete gain curve. The percentile figure is entry 30 of the current histogram buffer, and it
// prints as 0 when the pointer matches none of the block's own buffers.
void dump_summary(CPQHDR10PLUSFW const* fw, DHDROUTPUT const* out) {
    HDRFWMemberVariable const* h = fw->pHDRFWMV;
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: [End of onCalculate] hdrframe = %d, pre-frame 99.5%% = %4d nits, pre-frame "
                        "pHDRFWMV->maxFCLL = %4d, current hw_src_nits = %d\n",
                        kDriver, static_cast<int>(h->iCurrFrmNum_Fw),
                        static_cast<int>(own_buffer_entry(h, h->hist_70_100_percent_nits, 30)),
                        static_cast<int>(h->maxFCLL_1), static_cast<int>(h->hw_src_nits));
    // Read again from the output block, so the summary shows the registers as they stand at this
    // call.
    uint32_t knees[16], slopes[16];
    curve_registers(out, knees, slopes);
    Line kl("[End of onCalculate] P1-P5: ");
    for (int i = 0; i < 16; ++i) kl.add(i ? ", %d" : "%d", static_cast<int>(knees[i]));
    kl.log(kDriver);
    Line sl("[End of onCalculate] S0-S15: ");
    for (int i = 0; i < 16; ++i) sl.add(i ? ", %d" : "%d", static_cast<int>(slopes[i]));
    sl.log(kDriver);
    log_gain_line(kDriver, "[End of onCalculate] GainCurve output 0-1023: ", out->GainCurve);
}

}  // namespace hdr10plus
}  // namespace vt

// Writes the registers and then the given metadata as text between two section markers. The stream
// belongs to the caller: it is neither opened nor closed here.
void CPQHDR10PLUSFW::DumpRegToFile(FILE* stream, __Dynamic_MetaData__* metadata) {
    static const char fn[] = "DumpRegToFile";
    enter(pHDR10PLUS_FWReg, fn, "[ DumpRegToFile ]");
    // Tested before the other pointers, and reported on stdout because there is no stream to write
    // to.
    if (stream == nullptr) {
        std::fputs("Couldn't open HDR10+ DumpRegFile fb\n", stdout);
        return;
    }
    // Both checks come before the start marker, so a refused call leaves the stream untouched and
    // no half-open section behind.
    if (!present(metadata != nullptr, fn, "metadata") || !present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg"))
        return;
    std::fputs("____mdp_section_start____\n", stream);
    const vt::hdr10::Words<HDR10PLUS_FWReg> reg(*pHDR10PLUS_FWReg);
    vt::hdr10::dump_words(stream, HDR10pInternalReg_Dump_cmparam, reg.w, reg.kCount, false);
    const vt::hdr10::Words<__Dynamic_MetaData__> meta(*metadata);
    // The same name offset as in log_record: the metadata names follow the reg.kCount register
    // names.
    vt::hdr10::dump_words(stream, HDR10pInternalReg_Dump_cmparam + reg.kCount, meta.w, meta.kCount, false);
    // Unlike the start marker, this one ends without a newline, so text the caller appends
    // continues on the same line.
    std::fputs("____mdp_section_end____", stream);
}
