// Colour parameter-set selector: by the scene record (scores, area rule,
// luminance measure) or by five scene probabilities.
#include "common/vt_math.h"
#include "common/vt_selector.h"
#include "vistune/color.h"
#include "vistune_platform.h"

namespace {

// Picks a colour parameter set from scene scores, with one set of thresholds shared by both entry
// points. PQ_selector first asks the area rule whether to keep the previous set, otherwise it
// ranks the scenes, and it can move the result to a second bank. AIPQ_selector ranks five
// probabilities without an area rule or a bank, or returns a fixed set when the custom flag is on.
// In both, sel carries the result, and in PQ_selector it is also the previous choice.
constexpr char const kTag[] = "ColorAIselector";
// The second bank repeats the numbering 11 higher, so sets 0-10 become 11-21.
constexpr int kSecondBank = 11;
constexpr int kBankSets = 11;  // sets 0..10 of a bank

// The thresholds are ordered differently from the scores: food is threshold 1 but score 3. Always
// pair them by name.
enum Threshold { kPortrait = 0, kFood = 1, kSky = 2, kGreen = 3, kArchitecture = 4, kLab = 5 };

struct Choice {
    int sel;
    char const* what;  // null: no message
};

// Portrait alone: by the luminance measure of the picture.
Choice portrait_by_brightness(int64_t m) {
    // A larger measure means a darker picture, as the messages show. 180000 still gives set 0,
    // 180001 gives 6 and 19999 gives 8; exactly 20000 matches no range and gives 9.
    if (m > 20000 && m <= 180000) return {0, "[NNScenePortraitSet]"};
    if (m > 180000) return {6, "[NNScenePortraitSet in dark]"};
    if (m < 20000) return {8, "[NNScenePortraitSet in bright]"};
    return {9, nullptr};
}

// Scores s[0..4] portrait, sky, green, food, architecture; s[5] lab.
Choice choose(int32_t const* th, int64_t const* s, PQSelectorInput const& in) {
    // A score equal to its threshold does not count as detected.
    const bool lab = s[5] > th[kLab], portrait = s[0] > th[kPortrait], sky = s[1] > th[kSky],
               green = s[2] > th[kGreen], food = s[3] > th[kFood], arch = s[4] > th[kArchitecture];
    // The order of the tests is the priority: lab beats everything, and a portrait hides food and
    // architecture.
    if (lab) return {7, "[NNSceneLabSet]"};
    if (portrait) {
        if (sky || green) return {1, "[NNScenePortraitSet && (NNSceneGreenSet || NNSceneSkySet) ]"};
        return portrait_by_brightness(vt::lum_measure(in).add());
    }
    if (food) return {2, "[NNSceneFoodSet]"};
    // Has to come before the single tests, or green alone would take this case.
    if (green && arch) return {10, "[NNSceneArchitectureSet && NNSceneGreenSet]"};
    if (green) return {4, "[NNSceneGreenSet]"};
    if (sky) return {3, "[NNSceneSkySet]"};
    if (arch) return {5, "[NNSceneArchitectureSet]"};
    return {9, nullptr};
}

void log_final(char const* how, int sel, PQSelectorInput const& in) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: Final color_sel: %d, %s, specialOutputColorFormat = %d, cwidth = %d, cheight = %d, "
                        "wholefbwidth = %d, wholefbheight = %d\n",
                        "PQ_selector", sel, how, in.specialOutputColorFormat, in.cwidth, in.cheight, in.wholefbwidth,
                        in.wholefbheight);
}

}  // namespace

// Affects AIPQ_selector only; PQ_selector does not read the flag.
void ColorAISelector::setWhoSelector(bool custom) { isCustomSelector = (static_cast<unsigned>(custom) & 1u) != 0; }

void ColorAISelector::PQ_selector(PQSelectorInput in, int& sel) {
    const char* fn = "PQ_selector";
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Color PQ_Selector is working... \n", fn);
    const bool special = in.specialOutputColorFormat == 1;
    const int32_t* nn = in.NNSceneScore;
    // The scores are scaled by 4 in 64 bits, so a large score cannot overflow. The lab score is
    // taken from entry 8, not from the one after architecture.
    const int64_t s[6] = {4ll * nn[0], 4ll * nn[1], 4ll * nn[2], 4ll * nn[3], 4ll * nn[4], 4ll * nn[8]};
    if (vt::selector_area_keeps(in)) {
        // -1 means there is no earlier choice to keep, so set 0 is used.
        if (sel == -1) {
            sel = 0;
            log_final("Keep with default", sel, in);
        } else {
            // The host passes back its base-bank selection; one it already
            // offset (or any other value) is kept as it is.
            if (special && sel >= 0 && sel < kBankSets) sel += kSecondBank;
            log_final("Keep", sel, in);
        }
    } else {
        const Choice c = choose(aiThreshold, s, in);
        if (c.what != nullptr)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s color_sel = %d\n", fn, c.what, c.sel);
        // Set 9 in the special format becomes 20.
        sel = c.sel + (special ? kSecondBank : 0);
        log_final("Updated", sel, in);
    }
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: Color PQ Selector Status-PSGFAL-SN-R: [%d][%d][%d][%d][%d][%d]-[%d][%d] - %d\n", fn,
                        static_cast<int>(s[0]), static_cast<int>(s[1]), static_cast<int>(s[2]), static_cast<int>(s[3]),
                        static_cast<int>(s[4]), static_cast<int>(s[5]), in.ZIZSceneProbability[0],
                        in.ZIZSceneProbability[1], sel);
}

void ColorAISelector::AIPQ_selector(float const* prob, float const* sn, int fbWidth, int fbHeight, int srcWidth,
                                    int srcHeight, int, int& sel) {
    const char* fn = "AIPQ_selector";
    // Tested before the pointers, so custom mode returns set 2 even when they are null.
    if (isCustomSelector) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Custom Color AI Selector is working...", fn);
        sel = 2;
        return;
    }
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Color AI Selector is working...", fn);
    // sel keeps the caller's value here. sn is required as well, although it is only logged.
    if (prob == nullptr || sn == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null probabilities ignored", fn);
        return;
    }
    int p[5];
    // Brings probabilities to a 0-1023 scale for the integer thresholds: 0.5 becomes 511.
    for (int k = 0; k < 5; ++k) p[k] = vt::sat_cast<int>(prob[k] * 1023.0f);
    const int* th = aiThreshold;
    int column;
    // Green is tested before sky, so a scene with both gets 4. Unlike choose, there is no lab case
    // and no pairing of green with architecture.
    if (p[0] > th[kPortrait])
        column = (p[1] > th[kSky] || p[2] > th[kGreen]) ? 1 : 0;
    else if (p[3] > th[kFood])
        column = 2;
    else if (p[2] > th[kGreen])
        column = 4;
    else if (p[1] > th[kSky])
        column = 3;
    else if (p[4] > th[kArchitecture])
        column = 5;
    else
        column = 9;
    static const unsigned char kSets[10] = {0, 1, 2, 3, 4, 5, 5, 0, 0, 9};
    sel = kSets[column];
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Color AI Selector Status-PSGFA-SN-R: [%d][%d][%d][%d][%d]-[%d][%d] - %d\n",
                        fn, p[0], p[1], p[2], p[3], p[4], vt::sat_cast<int>(sn[0] * 1023.0f),
                        vt::sat_cast<int>(sn[1] * 1023.0f), sel);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Color AI Selector Size: fb[%d][%d]-src[%d][%d]\n", fn, fbWidth,
                        fbHeight, srcWidth, srcHeight);
}
