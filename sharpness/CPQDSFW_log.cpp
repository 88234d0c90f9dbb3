// Debug prints of the sharpness frame: the host's input, the
// ultra-resolution stage's registers and the ISO tuning words. Kept apart
// from the arithmetic.
#include <cstddef>

#include "sharpness/ds_internal.h"

namespace vt::ds {

namespace {

// sizeof counts the terminating zero, so 10 - 1 = 9 characters are skipped. Each name in
// DSOutput_cmparam must therefore start with this prefix.
constexpr size_t kPrefix = sizeof "ds_input_" - 1;  // of the register dump names

// Register i's own field name.
char const* reg_name(int i) { return DSOutput_cmparam[i] + kPrefix; }

// Views the struct as an array of 32-bit words. This holds only while DSHWReg has nothing but
// 32-bit fields, in the same order as DSOutput_cmparam.
uint32_t reg_word(DSHWReg const& r, int i) { return reinterpret_cast<uint32_t const*>(&r)[i]; }
// The same view for the tuning set, with DSReg_cmparam as the matching list of names. The fixed
// word numbers below depend on the field order of DSReg.
int32_t tuning_word(DSReg const& t, int i) { return reinterpret_cast<int32_t const*>(&t)[i]; }

// Registers [from, to) two per line, each labelled with its name.
void log_reg_pairs(DSHWReg const& r, int from, int to) {
    static char const fn[] = "onCalculate";
    // An odd count leaves the last register on a line of its own: the range 0 to 19 gives nine
    // pairs and then word 18 alone.
    for (int i = from; i < to; i += 2) {
        if (i + 1 < to)
            VT_DS_LOG(fn, "[DS] %s : %d, %s : %d\n", reg_name(i), static_cast<int>(reg_word(r, i)), reg_name(i + 1),
                      static_cast<int>(reg_word(r, i + 1)));
        else
            VT_DS_LOG(fn, "[DS] %s : %d\n", reg_name(i), static_cast<int>(reg_word(r, i)));
    }
}

// The registers the ultra-resolution stage reads and writes.
struct URReg {
    // Spelled out by hand, so it must be kept in step with the member beside it.
    char const* label;
    uint32_t DSHWReg::*reg;
};
// One table serves the prints before and after the stage, so both list the same registers in the
// same order and can be compared line by line.
URReg const kURRegs[] = {
    {"tdshp_gain_mid", &DSHWReg::tdshp_gain_mid},
    {"tdshp_gain_high", &DSHWReg::tdshp_gain_high},
    {"edf_edge_gain", &DSHWReg::edf_edge_gain},
    {"edf_detail_gain", &DSHWReg::edf_detail_gain},
    {"edf_flat_gain", &DSHWReg::edf_flat_gain},
    {"tdshp_clip_thr", &DSHWReg::tdshp_clip_thr},
    {"tdshp_clip_ratio", &DSHWReg::tdshp_clip_ratio},
    {"tdshp_high_softcoring_gain", &DSHWReg::tdshp_high_softcoring_gain},
    {"tdshp_mid_softcoring_gain", &DSHWReg::tdshp_mid_softcoring_gain},
};

// Covers words 47 to 64. A field added to DSReg ahead of iUltraRes_en shifts the block, and this
// number must move with it.
constexpr int kURFirstWord = 47;  // iUltraRes_en .. iUltraRes_clip_ratio_clip0
constexpr int kURWords = 18;

// The ISO offset groups: label and word of clip2.
struct IsoGroup {
    char const* label;
    // clip1 and clip0 are read from the next two words, so the three must stay adjacent and in
    // falling order.
    int word;
};
// The groups lie three words apart from 11 to 46, right up to the ultra-resolution block at 47.
// For "Gain", clip2 is word 20, clip1 word 21 and clip0 word 22.
IsoGroup const kIsoGroups[] = {
    {"CorZero", 11},     {"CorThr", 14},     {"CorGain", 17},     {"Gain", 20},
    {"HighCorZero", 23}, {"HighCorThr", 26}, {"HighCorGain", 29}, {"MidCorZero", 32},
    {"MidCorThr", 35},   {"MidCorGain", 38}, {"flat_th", 41},     {"detail_rise_th", 44},
};

}  // namespace

// The input is read without a null test once a log is on, so the caller must pass a valid frame.
void log_frame_input(CPQDSFW const& e, DSInput const* in) {
    static char const fn[] = "onCalculate";
    if (log_on(e, kDSInfo, 5)) {
        VT_DS_LOG(fn, "[DS] SrcWidth      : %d\n", static_cast<int>(in->SrcWidth));
        VT_DS_LOG(fn, "[DS] SrcHeight     : %d\n", static_cast<int>(in->SrcHeight));
        VT_DS_LOG(fn, "[DS] DstWidth      : %d\n", static_cast<int>(in->DstWidth));
        VT_DS_LOG(fn, "[DS] DstHeight     : %d\n", static_cast<int>(in->DstHeight));
        VT_DS_LOG(fn, "[DS] VideoImgSwitch: %d\n", static_cast<int>(in->VideoImgSwitch));
        VT_DS_LOG(fn, "[DS] inISOSpeed    : %d\n", static_cast<int>(in->inISOSpeed));
        VT_DS_LOG(fn, "[DS] iIspScenario  : %d\n", static_cast<int>(in->iIspScenario));
        VT_DS_LOG(fn, "[DS] iIsIspScenario: %d\n", static_cast<int>(in->iIsIspScenario));
        VT_DS_LOG(fn, "[DS] DebugFlagsDS  : %d\n", static_cast<int>(in->DebugFlagsDS));
    }
    // Main band words 0-18 at level 4, the other groups from level 3 down.
    if (log_on(e, kDSRegDump, 5)) log_reg_pairs(in->iHWReg, 0, 19);
    // Starts where the main band ended, so no word is printed twice. The 127 words give 63 pairs
    // and word 145 alone.
    if (log_on(e, kDSRegDump)) log_reg_pairs(in->iHWReg, 19, 146);
}

// Takes the registers from the output, not from the host's input, so it shows the values as they
// stand when the stage is entered. The tuning words come from the current set.
void log_ultra_res_in(CPQDSFW const& e, DSOutput const* out) {
    static char const fn[] = "UltraResolution";
    if (!log_on(e, kURInfo)) return;
    VT_DS_LOG(fn, "[DS][UR][In] iUpScalingRatioHoriz   : %d\n", e.iUpScalingRatioHoriz);
    VT_DS_LOG(fn, "[DS][UR][In] iUpScalingRatioVert    : %d\n", e.iUpScalingRatioVert);
    for (URReg const& r : kURRegs)
        VT_DS_LOG(fn, "[DS][UR][In] iHWReg.%s : %d\n", r.label, static_cast<int>(out->iHWReg.*r.reg));
    for (int i = kURFirstWord; i < kURFirstWord + kURWords; ++i)
        VT_DS_LOG(fn, "[DS][UR][In] %s : %d\n", DSReg_cmparam[i], tuning_word(*e.pDSReg, i));
}

// Makes no level test of its own, unlike the print on entry; whether these lines appear is up to
// the caller.
void log_ultra_res_out(CPQDSFW const&, DSOutput const* out) {
    static char const fn[] = "UltraResolution";
    for (URReg const& r : kURRegs)
        VT_DS_LOG(fn, "[DS][UR][Out] iHWReg.%s : %d\n", r.label, static_cast<int>(out->iHWReg.*r.reg));
}

// Prints the set that pDSReg holds at the time of the call, so it reflects whatever onLoadTable or
// a selector wrote last.
void log_iso_tuning(CPQDSFW const& e) {
    static char const fn[] = "ISOAdaptive";
    if (!log_on(e, kDSRegDump)) return;
    DSReg const& t = *e.pDSReg;
    VT_DS_LOG(fn, "[DS] iISO_thr1 : %d, iISO_thr0 : %d\n", t.iISO_thr1, t.iISO_thr0);
    VT_DS_LOG(fn, "[DS] iISO_thr3 : %d, iISO_thr2 : %d\n", t.iISO_thr3, t.iISO_thr2);
    VT_DS_LOG(fn, "[DS] iISO_IIR_alpha : %d\n", t.iISO_IIR_alpha);
    for (IsoGroup const& g : kIsoGroups) {
        VT_DS_LOG(fn, "[DS] %s_clip2 : %d\n", g.label, tuning_word(t, g.word));
        VT_DS_LOG(fn, "[DS] %s_clip1 : %d, %s_clip0 : %d\n", g.label, tuning_word(t, g.word + 1), g.label,
                  tuning_word(t, g.word + 2));
    }
}

// Prints 322 lines: five arrays of 57, one of 33 and four single values. It tests no log level, so
// PQ_selector calls it only when the information log is on.
void log_lum_param(ImgLumParam const& p) {
    static char const fn[] = "PQ_selector";
    // The 57 here and in the next four loops is written out, so it must not exceed the length of
    // any of these arrays.
    for (int i = 0; i < 57; ++i)
        VT_DS_LOG(fn, "LumParam.RGBmaxHistogram_1_ori[%d] = %d\n", i, static_cast<int>(p.RGBmaxHistogram_1_ori[i]));
    for (int i = 0; i < 57; ++i) VT_DS_LOG(fn, "LumParam.Hist_nits[%d] = %d\n", i, static_cast<int>(p.Hist_nits[i]));
    for (int i = 0; i < 57; ++i) VT_DS_LOG(fn, "LumParam.Hist_pdf[%d] = %d\n", i, static_cast<int>(p.Hist_pdf[i]));
    for (int i = 0; i < 57; ++i) VT_DS_LOG(fn, "LumParam.Hist_cdf[%d] = %d\n", i, p.Hist_cdf[i]);
    for (int i = 0; i < 57; ++i)
        VT_DS_LOG(fn, "LumParam.Hist_avg_nits[%d] = %d\n", i, static_cast<int>(p.Hist_avg_nits[i]));
    for (int i = 0; i < 33; ++i)
        VT_DS_LOG(fn, "LumParam.hist_70_100_percent_nits[%d] = %d\n", i, p.hist_70_100_percent_nits[i]);
    VT_DS_LOG(fn, "LumParam.aihdr_tgt_nits = %d\n", static_cast<int>(p.aihdr_tgt_nits));
    VT_DS_LOG(fn, "LumParam.cust_tgt_nits = %d\n", static_cast<int>(p.cust_tgt_nits));
    VT_DS_LOG(fn, "LumParam.tgt_nits = %d\n", static_cast<int>(p.tgt_nits));
    VT_DS_LOG(fn, "LumParam.tgt_nits_1 = %d\n", static_cast<int>(p.tgt_nits_1));
}

}  // namespace vt::ds
