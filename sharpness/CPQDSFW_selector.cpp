// The sharpness parameter-set selectors: from the scene record (area rule,
// luminance measure, scene scores) or from the five scene probabilities,
// with the ultra-resolution gain clips by the video's quantisation.
#include "common/vt_selector.h"
#include "sharpness/ds_blend.h"
#include "sharpness/ds_internal.h"

using namespace vt::ds;

namespace {

// The scene order is shared: the same index reads the score, the probability and the row of
// kScenesTable.
constexpr int kScenes = 5;  // portrait, sky, green, food, architecture
// Lies outside the five scenes, so the class loop never sees it and the special set tests it
// separately.
constexpr int kLabScore = 8;
constexpr int kSelDefault = 14;       // scene record: no class
constexpr int kSelSpecial = 18;       // lab, or portrait on a dark picture
constexpr int kAISelDefault = 1;      // probabilities: no class
// The test is strict: a score of 187 gives 748 and fails, 188 gives 752 and passes.
constexpr uint32_t kScoreLimit = 750;  // on 4 x score
// Also strict, so a probability of exactly 0.75 does not select its scene.
constexpr float kProbLimit = 75.0f;    // on 100 x probability
constexpr int64_t kDarkPortraitSum = 20000;

struct SceneClass {
    int set;     // chosen by PQ_selector
    int aiSet;   // chosen by AIPQ_selector
    char const* message;
};
// Row order is priority: both selectors run through all rows without stopping, so the last scene
// above the limit wins. With portrait and food both above it, PQ_selector ends on 17 and
// AIPQ_selector on 13.
SceneClass const kScenesTable[kScenes] = {
    {16, 12, "Select TDSHP Paras. of portrait"},
    {15, 10, "Select TDSHP Paras. of sky"},
    {15, 10, "Select TDSHP Paras. of green"},
    {17, 13, "choose TDSHP Paras. of food"},
    {15, 10, "choose TDSHP Paras. of architecture"},
};

// 4 x score in unsigned 32 bits: a negative score counts as above any limit.
uint32_t score4(int32_t score) { return 4u * static_cast<uint32_t>(score); }

// Ultra-resolution gain clip by the summed quantisation parameter.
enum class QPBand { Low, Mid, High };
// Upper bounds are inclusive: 20 is Low, 21 and 25 are Mid, 26 is High. A negative sum counts as
// Low.
QPBand qp_band(int qp) { return qp <= 20 ? QPBand::Low : (qp <= 25 ? QPBand::Mid : QPBand::High); }
// Indexed by QPBand, so the enumerators must keep this order. A higher sum gets a smaller clip: 30
// gives 5.
constexpr int32_t kQPClip[3] = {15, 10, 5};

// Overwrites the four clips in the tuning set itself, so values from the customer library or the
// blob are lost until the set is loaded again.
void write_clips(DSReg& t, QPBand band) {
    const int32_t c = kQPClip[static_cast<int>(band)];
    t.iUltraRes_gain_mid_clip1 = t.iUltraRes_gain_mid_clip0 = c;
    t.iUltraRes_gain_high_clip1 = t.iUltraRes_gain_high_clip0 = c;
}

void log_deviations(PQSelectorInput const& in) {
    static char const fn[] = "PQ_selector";
    for (int i = 0; i < vt::kLumBins; ++i)
        VT_DS_LOG(fn, "diff_Hist_cdf_bin[%d] = %d  = pqSelectorInput.LumParam.Hist_cdf (%d) - %d\n", i,
                  vt::sat32(vt::lum_cdf_deviation(in.LumParam.Hist_cdf[i], i)), in.LumParam.Hist_cdf[i],
                  static_cast<int>(vt::kLumUniformStep * i));
}

void log_sizes(char const* how, int sel, PQSelectorInput const& in) {
    VT_DS_LOG("PQ_selector", "Final TDSHP_sel: %d, %s, cwidth = %d, cheight = %d, wholefbwidth = %d, wholefbheight = %d\n",
              sel, how, in.cwidth, in.cheight, in.wholefbwidth, in.wholefbheight);
}

// Scores are shown times four, ready to compare with 750. A negative one prints as negative
// although the selector treats it as very large.
void log_status(PQSelectorInput const& in, int sel) {
    VT_DS_LOG("PQ_selector", "DS PQ Selector Status-PSGFAL-SN-R: [%d][%d][%d][%d][%d][%d]-[%d][%d] - %d\n",
              static_cast<int>(score4(in.NNSceneScore[0])), static_cast<int>(score4(in.NNSceneScore[1])),
              static_cast<int>(score4(in.NNSceneScore[2])), static_cast<int>(score4(in.NNSceneScore[3])),
              static_cast<int>(score4(in.NNSceneScore[4])), static_cast<int>(score4(in.NNSceneScore[kLabScore])),
              in.ZIZSceneProbability[0], in.ZIZSceneProbability[1], sel);
}

}  // namespace

// sel is both input and output: it brings the previous choice, or -1 if there is none, and leaves
// with the new one. The record is a copy, so the caller's stays unchanged.
void CPQDSFW::PQ_selector(PQSelectorInput in, int& sel) {
    const bool info = log_on(*this, kDSInfo, 5);
    if (info) VT_DS_LOG(__func__, "TDSHP PQ selector is working...");
    const vt::LumMeasure lum = vt::lum_measure(in);
    if (info) log_deviations(in);

    // When the area rule holds, the earlier choice stands and the method returns before the clips
    // are written, so the tuning set is untouched too.
    if (vt::selector_area_keeps(in)) {
        if (sel == -1) {
            sel = kSelDefault;
            log_sizes("Keep with default", sel, in);
        } else {
            log_sizes("Keep", sel, in);
        }
        log_status(in, sel);
        return;
    }

    sel = kSelDefault;
    mTdshpSel = kSelDefault;
    for (int k = 0; k < kScenes; ++k) {
        const uint32_t s = score4(in.NNSceneScore[k]);
        if (info) VT_DS_LOG(__func__, "i = %d, probability = %.2f", k, static_cast<double>(static_cast<int32_t>(s)));
        if (s > kScoreLimit) {
            if (info) VT_DS_LOG(__func__, "%s", kScenesTable[k].message);
            sel = kScenesTable[k].set;
        }
    }
    // Comes after the loop so that it overrides any scene. A portrait score of 200 gives 800,
    // which selects 16, but with a luminance sum of 15000 the result becomes 18.
    if (score4(in.NNSceneScore[kLabScore]) > kScoreLimit ||
        (lum.add() < kDarkPortraitSum && score4(in.NNSceneScore[0]) > kScoreLimit))
        sel = kSelSpecial;

    // Runs for whichever set was chosen; the clips depend on the quantisation sum alone.
    if (pDSReg->iUltraRes_en != 0) {
        const QPBand band = qp_band(in.QPsum);
        if (info) {
            char const* const text[3] = {"QPSum <= 20", "20 < QPSum <= 25", "QPSum > 25"};
            VT_DS_LOG_AT(ANDROID_LOG_INFO, __func__, "%s", text[static_cast<int>(band)]);
        }
        write_clips(*pDSReg, band);
    }

    if (log_on(*this, kDSInfo)) {
        VT_DS_LOG(__func__, "TDSHP_sel = %d", sel);
        log_lum_param(in.LumParam);
    }
    log_sizes("Updated", sel, in);
    log_status(in, sel);
}

// Uses only the probabilities, QPSum and sel; the unnamed parameters are ignored. prob must hold
// five values. The earlier sel is overwritten, as there is no area rule here.
void CPQDSFW::AIPQ_selector(float const* prob, float (&)[5], int, int, int, int, int QPSum, int& sel) {
    const bool info = log_on(*this, kDSInfo);
    if (info) VT_DS_LOG(__func__, "TDSHP AI selector is working... \n");
    sel = kAISelDefault;
    mTdshpSel = kAISelDefault;
    // A null pointer keeps the default set 1, and the clips below are still updated.
    if (prob == nullptr) {
        VT_DS_LOG(__func__, "prob is NULL: no scene class \n");
    } else {
        for (int k = 0; k < kScenes; ++k) {
            if (prob[k] * 100.0f > kProbLimit) {
                if (info) VT_DS_LOG(__func__, "%s \n", kScenesTable[k].message);
                sel = kScenesTable[k].aiSet;
            }
        }
    }
    if (pDSReg->iUltraRes_en != 0) {
        const QPBand band = qp_band(QPSum);
        if (log_on(*this, kURInfo)) {
            switch (band) {
                case QPBand::Low: VT_DS_LOG(__func__, "QPSum <= 20 \n"); break;
                case QPBand::Mid: VT_DS_LOG(__func__, "20 < QPSum <= 25 \n"); break;
                case QPBand::High: VT_DS_LOG(__func__, "QPSum > 25 \n"); break;
            }
        }
        write_clips(*pDSReg, band);
    }
}
