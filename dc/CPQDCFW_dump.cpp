// Dynamic contrast: the per-frame dumps of onCalculate (log mask bits 1 and
// 2) and the one-line curve prints shared by the hand-over operations.
#include <cstdio>

#include "dc/dc_internal.h"

namespace dc {

namespace {

// Printed by the helpers below in place of their own names, because their lines belong to the
// onCalculate dump.
const char kFunc[] = "onCalculate";

// "<prefix>[17] = v, v, ..." with each value printed by `item`.
template <typename T>
void log_points_of(const char* func, const char* prefix, const T* v, const char* item) {
    // Room for the widest line log_array builds: a prefix of up to 127 characters, 7 for "[17] =
    // ", 17 values of 15 and 16 separators of 2 make 421, plus the NUL.
    char line[512];
    int n = std::snprintf(line, sizeof line, "%s[17] = ", prefix);
    // snprintf returns the length it wanted, so n can pass the end of the line; testing n before
    // each print keeps the remaining size from wrapping, and an overlong line is cut short.
    for (int i = 0; i < kPoints && n > 0 && n < static_cast<int>(sizeof line); ++i) {
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), item, static_cast<int>(v[i]));
        if (i + 1 < kPoints && n < static_cast<int>(sizeof line))
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ", ");
    }
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s\n", func, line);
}

// Values go through a signed %d, so a word of 0x80000000 or more prints as a negative number.
void log_scalar(const char* tag, const char* owner, const char* name, uint32_t v) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [INFO] %s %s%s = %d\n", kFunc, tag, owner, name,
                        static_cast<int>(v));
}

void log_array(const char* tag, const char* owner, const char* name, const uint32_t* v, const char* item) {
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, "[INFO] %s %s%s", tag, owner, name);
    log_points(kFunc, prefix, v, item);
}

void dump_input(const ADLInput& in) {
    const char* t = "[Initial_Input]";
    const char* o = "ADLInput &input.";
    log_array(t, o, "LumaHist", in.LumaHist, "%15d");
    log_scalar(t, o, "LumaSum", in.LumaSum);
    log_scalar(t, o, "ColorHist", in.ColorHist);
    log_scalar(t, o, "ImgArea", in.ImgArea);
    log_scalar(t, o, "LmtFullSwitch", in.LmtFullSwitch);
    log_scalar(t, o, "VideoImgSwitch", in.VideoImgSwitch);
    log_scalar(t, o, "dync_cboost_yoffset", in.dync_cboost_yoffset);
    log_array(t, o, "ContourHist", in.ContourHist, "%15d");
    log_scalar(t, o, "HDR_Mode", in.HDR_Mode);
}

// Scalar fields of ADLOutput from word 17 on, in field order.
const char* const kOutputScalars[] = {
    "dync_cboost_yoffset", "dync_bypass",      "new_boost_lmt_l",    "cboost_gain",
    "contour_eds_slope",   "contour_eds_th",   "diffcount_slope",    "diffcount_th",
    "noise_eds_slope",     "noise_eds_th",     "signchange_slope",   "signchange_th",
    "skin_conf_en",        "w1_skin_bright_wgt", "w1_skin_dark_wgt", "dync_cboost_yoffset_sel",
    "dync_cboost_yconst",
};
// 17 curve words plus 17 names make 34 words. A field added to ADLOutput without a name here stops
// the build, but the check covers the count only: the order of the names must be kept by hand.
static_assert(sizeof kOutputScalars / sizeof kOutputScalars[0] + 17 == sizeof(ADLOutput) / 4,
              "one name per scalar output word");

}  // namespace

// These two plain functions let other code print 32-bit and 16-bit curves while the template stays
// local to this file.
void log_points(const char* func, const char* prefix, const uint32_t* v, const char* item) {
    log_points_of(func, prefix, v, item);
}

void log_points16(const char* func, const char* prefix, const uint16_t* v, const char* item) {
    log_points_of(func, prefix, v, item);
}

// Prints without testing the log mask, so the caller decides when to dump. pADLReg and
// pDCsharedata must be set, since both are read here. The flag `on` changes the first line and the
// label of the three carried-over values, not which fields are printed.
void dump_frame(const CPQDCFW& fw, const ADLInput& in, const ADLOutput& out, bool on) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, on ? "%s: [INFO] ADL On\n" : "%s: [INFO] ADL Off\n", kFunc);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [INFO] Frame Number = %d\n", kFunc,
                        static_cast<int>(fw.u4FrameCnt));
    dump_input(in);
    // The register block is read as an array of words, so entry i of kRegTable must name word i.
    const uint32_t* reg = words(fw.pADLReg);
    for (int i = 0; i < kRegWords; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [INFO] [Initial_Input] pADLReg->%s = %d\n", kFunc,
                            kRegTable[i].name, static_cast<int>(reg[i]));
    const char* t = "[Initial_Input]";
    log_array(t, "pDCsharedata->", "preFinalCurve", fw.pDCsharedata->preFinalCurve, "%3d");
    log_array(t, "pDCsharedata->", "preTargetCurve", fw.pDCsharedata->preTargetCurve, "%3d");
    log_array("[Initial_Input] [DCPreTempData]", "", "waTCurvePre", fw.waTCurvePre, "%15d");
    log_points16(kFunc, "[INFO] [Initial_Input] [DCPreTempData] wHistPre", fw.wHistPre, "%15d");
    const char* carried = on ? "[Initial_Input]" : "[Initial_Input] [DCPreTempData]";
    log_scalar(carried, "", "u4PreAPL", fw.u4PreAPL);
    log_scalar(carried, "", "u4SkinRatioPre", fw.u4SkinRatioPre);
    log_scalar(carried, "", "u4SpikeWeightPre", fw.u4SpikeWeightPre);
    const char* o = "ADLOutput &output->";
    log_array("[Initial_Output]", o, "LumaCurve", out.LumaCurve, "%15d");
    log_scalar("[Initial_Output]", o, "dync_cboost_yoffset", out.dync_cboost_yoffset);
    log_scalar("[Initial_Output]", o, "dync_bypass", out.dync_bypass);
    log_scalar("[Initial_Output]", o, "new_boost_lmt_l", out.new_boost_lmt_l);
}

void dump_final(const CPQDCFW& fw, const ADLOutput& out) {
    const char* t = "[Final_Output]";
    log_array(t, "pDCsharedata->", "preFinalCurve", fw.pDCsharedata->preFinalCurve, "%3d");
    log_array(t, "pDCsharedata->", "preTargetCurve", fw.pDCsharedata->preTargetCurve, "%3d");
    log_array(t, "ADLOutput &output->", "LumaCurve", out.LumaCurve, "%3d");
    // Views the whole output as 32-bit words: the curve fills words 0 to 16, so name k belongs to
    // word 17 + k, and the last name, k = 16, to word 33.
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&out);
    for (size_t k = 0; k < sizeof kOutputScalars / sizeof kOutputScalars[0]; ++k)
        log_scalar(t, "ADLOutput &output->", kOutputScalars[k], w[17 + k]);
}

}  // namespace dc
