// The display engine's register log: log levels, then the live register
// words in lines of five.
#include <cstdio>

#include "dre/dre_internal.h"

namespace vt::dre {
namespace {

const char kLogFn[] = "logMechanism";

// Names of the display-only words 68-85.
const char* const kDisplayNames[18] = {
    "dre_dync_flt_coef_increase", "flatblknum_ratio", "bColorWgtSlope", "bColorBlendmethod", "ColorDummy1",
    "initialTransitionPause", "initialTransitionFrame", "earlyTermSpikeWgtTh", "earlyTermSkinWgtTh",
    "earlyTermFlatWgtTh", "deflickerEn", "flickerColorRatioTh", "flickerDetectTh", "flickerAmplitudeTh",
    "deflickerFallbackRatioTh", "deflickerFallbackSlope", "deflickerFallbackRatioMin", "deflickerFallbackRatioMax",
};

const char* word_name(int w) { return w < 68 ? DREReg_cmparam[w] : kDisplayNames[w - 68]; }

// One line of "name = value" items for words [first, last].
void log_words(CDREVPTopFW& e, const int32_t* words, int first, int last) {
    e.m_logLine[0] = '\0';
    for (int w = first; w <= last; ++w) item(e, w == first ? "%s = %d" : ", %s = %d", word_name(w), words[w]);
    print_line(e, kLogFn);
}

// 17 values, each followed by ",".
void log_list(const char* fmt, const int32_t* v) {
    char text[17 * 12 + 1] = {};
    size_t n = 0;
    for (int i = 0; i < 17; ++i) n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "%d,", v[i]));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, fmt, kLogFn, text);
#pragma GCC diagnostic pop
}

}  // namespace

void log_registers(CDREVPTopFW& e) {
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** LogStateUpdate **", kLogFn);
    for (int i = 0; i < 4; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: log_tag: %s state: %d", kLogFn,
                            e.log_tag[i] ? e.log_tag[i] : "", e.log_state_list[i]);
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** SW Registers **", kLogFn);
    const DREVPReg& r = *e.pDREReg;
    const int32_t* w = reinterpret_cast<const int32_t*>(&r);
    // Lines of five words, the zoom words 55-57 on a line of their own and
    // the last flicker line holding six.
    static const int kLines[][2] = {{0, 4},   {5, 9},   {10, 14}, {15, 19}, {20, 24}, {25, 29}, {30, 34},
                                    {35, 39}, {40, 44}, {45, 49}, {50, 54}, {55, 57}, {58, 62}, {63, 67},
                                    {68, 72}, {75, 79}, {80, 85}};
    for (const auto& l : kLines) log_words(e, w, l[0], l[1]);
    log_list("%s: ** flickerDarkZoneDefine: %s **", r.flickerDarkZoneDefine);
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag,
                        "%s: fixedCurveEn = %d, fixedCurveRoIX = %d, fixedCurveRoIY = %d, fixedCurveRoIW = %d, "
                        "fixedCurveRoIH = %d",
                        kLogFn, r.fixedCurveEn, r.fixedCurveRoIX, r.fixedCurveRoIY, r.fixedCurveRoIW, r.fixedCurveRoIH);
    log_list("%s: ** fixedCurve: %s **", r.fixedCurve);
}

}  // namespace vt::dre
