// Display engine parameter-set selectors: by scene record (luminance
// distribution and scene scores) and by the five scene probabilities.
#include <cinttypes>

#include "common/vt_selector.h"
#include "dre/dre_vp_internal.h"

namespace vt::dre {
namespace {

constexpr uint32_t kBitProgress = 1;  // debug word bit 0
// This dump is heavy: 8 grid rows, five 57-entry arrays, one 33-entry array, four targets, and a
// running sum and a deviation for each bin come to over 400 lines per full call.
constexpr uint32_t kBitDump = 8;      // debug word bit 3
// Scores are compared after scaling by 4, so with whole-number scores 125 gives 500 and does not
// count, while 126 gives 504 and does.
constexpr int64_t kSceneOn = 501;     // 4 x score at which a scene counts

// Selections of the display selector.
enum Sel : int {
    // These numbers leave the engine through sel, and kTable in AIPQ_selector repeats some of them
    // as bare digits, so renumbering here also means editing that table.
    kLinear = 0, kMiddleBright = 1, kBright = 2, kDark = 3, kDarkBright = 4, kPortrait = 5,
    kFood = 6, kArchitecture = 7, kGreenSky = 8, kPortraitDark = 9, kDarkest = 10, kLab = 11,
    kPortraitBright = 12, kPortraitDarkest = 13, kArchitectureGreen = 14,
};

// 64-bit fields keep the scaled scores from overflowing; they are saturated to 32 bits only when
// logged.
struct Scores {
    int64_t portrait, sky, green, food, architecture, lab;  // 4 x score
};

Scores scene_scores(const PQSelectorInput& in) {
    // Slots 5 to 7 of NNSceneScore are not read; the lab score comes from slot 8.
    const auto s = [&](int k) { return 4 * static_cast<int64_t>(in.NNSceneScore[k]); };
    return {s(0), s(1), s(2), s(3), s(4), s(8)};
}

void dump_skin(const PQSelectorInput& in) {
    char line[256];
    for (int y = 0; y < kRows; ++y) {
        int n = 0;
        // The size test keeps the remaining-space argument from wrapping, since snprintf returns
        // the length it wanted. Sixteen full-width ints with separators need at most 206
        // characters, so a row fits in 256.
        for (int x = 0; x < kCols && n < static_cast<int>(sizeof line); ++x)
            n += std::snprintf(line + n, sizeof line - n, x == 0 ? "%d" : ", %d",
                               in.DREChromaHist[y][x]);
        VT_KELDA_LOG("%s: ** [ Block Info ] SkinConf **: pqSelectorInput.DREChromaHist[%d][0~15] = %s",
                     "PQ_selector", y, line);
    }
}

void dump_lum_array(const char* name, const uint32_t* v, int n) {
    for (int i = 0; i < n; ++i)
        VT_KELDA_LOG("%s: pqSelectorInput.LumParam.%s[%d] = %d\n", "PQ_selector", name, i,
                     static_cast<int>(v[i]));
}

void dump_lum(const ImgLumParam& p) {
    dump_lum_array("RGBmaxHistogram_1_ori", p.RGBmaxHistogram_1_ori, 57);
    dump_lum_array("Hist_nits", p.Hist_nits, 57);
    dump_lum_array("Hist_pdf", p.Hist_pdf, 57);
    // Hist_cdf is signed and is viewed as unsigned only to share the helper, whose cast back to
    // int prints the original value.
    dump_lum_array("Hist_cdf", reinterpret_cast<const uint32_t*>(p.Hist_cdf), 57);
    dump_lum_array("Hist_avg_nits", p.Hist_avg_nits, 57);
    dump_lum_array("hist_70_100_percent_nits",
                   reinterpret_cast<const uint32_t*>(p.hist_70_100_percent_nits), 33);
    VT_KELDA_LOG("%s: pqSelectorInput.LumParam.aihdr_tgt_nits = %d\n", "PQ_selector",
                 static_cast<int>(p.aihdr_tgt_nits));
    VT_KELDA_LOG("%s: pqSelectorInput.LumParam.cust_tgt_nits = %d\n", "PQ_selector",
                 static_cast<int>(p.cust_tgt_nits));
    VT_KELDA_LOG("%s: pqSelectorInput.LumParam.tgt_nits = %d\n", "PQ_selector",
                 static_cast<int>(p.tgt_nits));
    VT_KELDA_LOG("%s: pqSelectorInput.LumParam.tgt_nits_1 = %d\n", "PQ_selector",
                 static_cast<int>(p.tgt_nits_1));
}

// Unsigned sum of the 57 histogram bins (logged step by step under bit 3).
uint32_t histogram_sum(const ImgLumParam& p, bool dump) {
    uint32_t sum = 0;
    for (int i = 0; i < kLumBins; ++i) {
        // The bin is added before the log line, so each printed sum already includes the bin shown
        // beside it.
        sum += p.RGBmaxHistogram_1_ori[i];
        if (dump)
            VT_KELDA_LOG("%s: [Calculating] sum_Of_RGBmaxHistogram_1_ori = %d, "
                         "pqSelectorInput.LumParam.RGBmaxHistogram_1_ori[%d] = %d\n",
                         "PQ_selector", static_cast<int>(sum), i,
                         static_cast<int>(p.RGBmaxHistogram_1_ori[i]));
    }
    return sum;
}

void dump_cdf_deviation(const ImgLumParam& p) {
    for (int i = 0; i < kLumBins; ++i)
        VT_KELDA_LOG("%s: diff_Hist_cdf_bin[%d] = %d  = pqSelectorInput.LumParam.Hist_cdf (%d) - %d\n",
                     "PQ_selector", i, sat32(lum_cdf_deviation(p.Hist_cdf[i], i)), p.Hist_cdf[i],
                     static_cast<int>(kLumUniformStep * i));
}

// Class of the luminance distribution.
int histogram_class(const LumMeasure& m, const char** text) {
    const int64_t diff = m.diff(), add = m.add();
    // The return lines use the comma operator: the text is stored first, then the selection is
    // returned. A diff within 10000 of zero is linear whatever add is.
    if (diff >= -10000 && diff <= 10000) return *text = "linear LCE setting", kLinear;
    if (diff < -10000) return *text = "middle-bright LCE setting", kMiddleBright;
    // Only diff above 10000 reaches these tests, which split add at 0, 180000 and 248500. For
    // example, diff 15000 with add 200000 passes the first three and ends as kDark, while add
    // 248500 is already kDarkest.
    if (add < 0) return *text = "bright LCE setting", kBright;
    if (add < 180000) return *text = "dark and bright LCE setting", kDarkBright;
    if (add >= 248500) return *text = "darkest LCE setting", kDarkest;
    return *text = "dark LCE setting", kDark;
}

// Scene override, first match wins; -1 keeps the histogram class.
int scene_override(const Scores& s, int64_t add, const char** text) {
    // Lab outranks every other scene, so it wins even when portrait or food also reaches the
    // threshold.
    if (s.lab >= kSceneOn) return *text = "[NNSceneLabSet]", kLab;
    if (s.portrait >= kSceneOn) {
        // The portrait bands start at 20000 rather than 0 but share the upper limits of
        // histogram_class. A portrait score of 130 scales to 520, and with add 190000 it selects
        // kPortraitDark.
        if (add < 20000) return *text = "[NNScenePortraitSet && bright LCE setting]", kPortraitBright;
        if (add < 180000) return *text = "[NNScenePortraitSet]", kPortrait;
        if (add < 248500) return *text = "[NNScenePortraitSet && dark LCE setting]", kPortraitDark;
        return *text = "[NNScenePortraitSet && darkest LCE setting]", kPortraitDarkest;
    }
    if (s.food >= kSceneOn) return *text = "[NNSceneFoodSet]", kFood;
    // The pair must be tested before architecture alone and green alone, or either single test
    // would take the frame first.
    if (s.green >= kSceneOn && s.architecture >= kSceneOn)
        return *text = "[NNSceneArchitectureSet]", kArchitectureGreen;
    if (s.architecture >= kSceneOn) return *text = "[NNSceneArchitectureSet]", kArchitecture;
    if (s.sky >= kSceneOn || s.green >= kSceneOn)
        return *text = "[NNSceneGreenSet || NNSceneSkySet]", kGreenSky;
    // The text is left untouched here, so the caller must not print it as a scene reason when the
    // result is negative.
    return -1;
}

void log_final(const char* how, int sel, int transition, const PQSelectorInput& in) {
    VT_KELDA_LOG("%s: Final KELDA_sel: %d, %s, pDREReg->initialTransitionFrame = %d, "
                 "specialOutputColorFormat = %d, cwidth = %d, cheight = %d, wholefbwidth = %d, "
                 "wholefbheight = %d\n",
                 "PQ_selector", sel, how, transition, in.specialOutputColorFormat, in.cwidth,
                 in.cheight, in.wholefbwidth, in.wholefbheight);
}

void log_status(const PQSelectorInput& in, int sel) {
    // The logged scores are the scaled ones, directly comparable with kSceneOn.
    const Scores s = scene_scores(in);
    VT_KELDA_LOG("%s: KELDA PQ Selector Status-PSGFAL-SNQ-R: [%d][%d][%d][%d][%d][%d]-[%d][%d][%d] - %d\n",
                 "PQ_selector", sat32(s.portrait), sat32(s.sky), sat32(s.green), sat32(s.food),
                 sat32(s.architecture), sat32(s.lab), in.ZIZSceneProbability[0],
                 in.ZIZSceneProbability[1], in.QPsum, sel);
}

void log_histogram(const char* what, int sel, uint32_t sum, const LumMeasure& m) {
    VT_KELDA_LOG("%s: [%s] KELDA_sel = %d, sum_Of_RGBmaxHistogram_1_ori = %d, diff_sum_diff (%d), "
                 "add_sum_diff (%d), sum_diff_low_region (%d), sum_diff_high_region (%d)\n",
                 "PQ_selector", what, sel, static_cast<int>(sum), sat32(m.diff()), sat32(m.add()),
                 sat32(m.low), sat32(m.high));
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

// sel is both input and output: its incoming value is the previous selection, and -1 means there
// is none yet. A histogram class is chosen first, then a scene may replace it.
void CDREVPTopFW::PQ_selector(PQSelectorInput in, int& sel) {
    const bool progress = (DebugFlags & kBitProgress) != 0;
    const bool dump = (DebugFlags & kBitDump) != 0;
    const int transition_now = pDREReg != nullptr ? pDREReg->initialTransitionFrame : 0;
    if (progress) VT_KELDA_LOG("%s: ** KELDA PQ_selector is working.....**\n", __func__);
    if (dump) dump_skin(in);
    // On this path neither the histogram nor the scenes are evaluated and the transition register
    // keeps its value, so the previous selection survives unchanged.
    if (vt::selector_area_keeps(in)) {
        const bool was_none = sel == -1;
        if (was_none) sel = kLinear;
        log_final(was_none ? "Keep with default" : "Keep", sel, transition_now, in);
        log_status(in, sel);
        return;
    }
    if (dump) dump_lum(in.LumParam);
    const uint32_t sum = histogram_sum(in.LumParam, dump);
    if (dump) dump_cdf_deviation(in.LumParam);
    const vt::LumMeasure m = vt::lum_measure(in);
    // This writes the live register before the empty-histogram test, so it also applies to an
    // all-zero histogram. An add of 139999 gives 89 and 140000 gives 1; without a register set,
    // selection still goes on.
    if (pDREReg != nullptr)
        pDREReg->initialTransitionFrame = m.add() < 140000 ? 89 : 1;
    else
        VT_KELDA_LOG("%s: register set is null", __func__);

    const char* text = nullptr;
    // An empty histogram has no distribution to classify and falls back to linear, though a scene
    // below can still override that.
    if (sum == 0) {
        sel = kLinear;
        log_histogram("Histogram All Zeros", sel, sum, m);
    } else {
        sel = histogram_class(m, &text);
        if (progress) VT_KELDA_LOG("%s: %s\n", __func__, text);
        log_histogram("Histogram correct", sel, sum, m);
    }
    if (progress) VT_KELDA_LOG("%s: KELDA AI Selector is working...", __func__);
    const int scene = scene_override(scene_scores(in), m.add(), &text);
    if (scene >= 0) {
        sel = scene;
        if (progress) VT_KELDA_LOG("%s: %s KELDA_sel = %d\n", __func__, text, sel);
    }
    // The register is read again because it may have changed since transition_now was taken.
    log_final("Updated", sel, pDREReg != nullptr ? pDREReg->initialTransitionFrame : 0, in);
    log_status(in, sel);
}

void CDREVPTopFW::AIPQ_selector(float const* prob, float (&sn)[5], int fbWidth, int fbHeight,
                                int srcWidth, int srcHeight, int QPSum, int& sel) {
    // Returning here leaves both sn and sel as the caller passed them.
    if (prob == nullptr) {
        VT_KELDA_LOG("%s: probabilities are null", __func__);
        return;
    }
    // Only the first two entries of sn are written, and this happens before the custom branch, so
    // they are filled in either mode.
    sn[0] = static_cast<float>(FrameAPL);
    sn[1] = pDRECore != nullptr ? static_cast<float>(pDRECore->MaxBinSum) : 0.0f;
    // In custom mode the probabilities and QPSum are ignored and the selection is fixed.
    if (isCustomSelector) {
        VT_KELDA_LOG("%s: Custom KELDA AI Selector is working...", __func__);
        sel = kBright;
        return;
    }
    VT_KELDA_LOG("%s: KELDA AI Selector is working...", __func__);
    // Probabilities in the order portrait, sky, green, food, architecture;
    // thresholds in the order portrait, food, sky, green, architecture.
    int p[5];
    // Scaling puts a probability of 1.0 at 1023, the scale on which the thresholds are compared;
    // the saturating cast bounds out-of-range products.
    for (int k = 0; k < 5; ++k) p[k] = vt::sat_cast<int>(prob[k] * 1023.0f);
    // Column 9 is the fallback when no threshold is passed, and it yields selection 9.
    int column = 9;
    // The first match wins and the comparison is strict, so a value equal to its threshold does
    // not count. If portrait fails and food passes, column 1 gives selection 6.
    if (p[0] > aiThreshold[0]) column = 0;
    else if (p[3] > aiThreshold[1]) column = 1;
    else if (p[4] > aiThreshold[4]) column = 2;
    else if (p[2] > aiThreshold[3] || p[1] > aiThreshold[2]) column = 3;
    // Rows by QPSum, columns by scene; columns 4-8 are never chosen.
    static constexpr uint8_t kTable[4][10] = {
        {5, 6, 7, 0, 0, 0, 0, 0, 0, 9}, {5, 6, 7, 0, 0, 0, 0, 0, 0, 9},
        {5, 6, 7, 0, 0, 0, 0, 0, 0, 9}, {5, 6, 7, 0, 0, 0, 0, 0, 0, 9}};
    // The rows cover QPSum 0-20, 21-25, 26-30 and the rest, with negative values also landing in
    // row 3. All four rows hold the same values, so the row does not affect sel.
    const int row = QPSum >= 0 && QPSum < 21 ? 0 : QPSum >= 0 && QPSum < 26 ? 1
                    : QPSum >= 0 && QPSum < 31 ? 2 : 3;
    sel = kTable[row][column];
    VT_KELDA_LOG("%s: KELDA AI Selector Status-PSGFA-SNQ-R: [%d][%d][%d][%d][%d]-[%d][%d][%d] - %d\n",
                 __func__, p[0], p[1], p[2], p[3], p[4], vt::sat_cast<int>(sn[0] * 1023.0f),
                 vt::sat_cast<int>(sn[1] * 1023.0f), QPSum, sel);
    VT_KELDA_LOG("%s: KELDA AI Selector Size: fb[%d][%d]-src[%d][%d]\n", __func__, fbWidth,
                 fbHeight, srcWidth, srcHeight);
}

// AIPQ_selector reads this flag on its next call; PQ_selector does not consult it.
void CDREVPTopFW::setWhoSelector(bool custom) { isCustomSelector = custom ? 1 : 0; }
