// HDR Vivid: PQ conversions, set-up, metadata defaults and parser, logging.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "common/vt_cust.h"
#include "hdr/CPQHDRVIVIDFW_internal.h"
#include "vistune/common.h"

namespace hdrvivid {

// Converts between nits and PQ codes, puts the object and its metadata into a starting state,
// turns raw metadata codes into doubles and prints the structures to the log. onInitCommon stores
// the caller's metadata and input in the object and derives the mastering peak through PQ_encode;
// the curve code later uses the same two conversions. The log levels in log_state_list are shared
// by the methods: logMechanism refreshes them and the log helpers test them before printing. The
// storage behind the metadata, register and member-variable pointers has to be attached before the
// methods that copy into it run.
const char kTag[] = "PQ_HDRVivid";

// Indexed by log category, in step with log_state_list: logMechanism prints name i beside level i,
// so a new category needs its name at the same position.
const char* const kCategoryNames[kCategoryCount] = {
    "HDRVividEntryFlag",
    "HDRVividInputHDRVIVIDFWReg",
    "HDRVividInputFirewareMemberVariable",
    "HDRVividOutputHDRVIVIDINPUT",
    "HDRVividOutputHDRVIVIDOUTPUT",
    "HDRVividOutputGainCurve",
    "HDRVividContentFrame",
    "HDRVividContentStream",
};

}  // namespace hdrvivid

using namespace hdrvivid;

// Column 0 is m_p in rising order, column 1 the largest m_a allowed there. limit_m_a interpolates
// between rows, which needs that order: m_p 3.0 lies midway between 2.5 and 3.5 and gives 0.9345.
const double TPA[4][2] = {
    {2.5, 0.99},
    {3.5, 0.879},
    {4.5, 0.777},
    {7.5, 0.54},
};

FILE* out_fp_hdrvivid = nullptr;

// Maps 0 to 10000 nits onto a PQ code of at most 1; 100 nits gives about 0.508. Input outside that
// range is clamped first, as a negative base with a fractional exponent would give NaN.
double CPQHDRVIVIDFW::PQ_encode(double nits) {
    double y = nits / 10000.0;
    if (!(y > 0.0)) y = 0.0;  // also maps NaN to 0
    if (y > 1.0) y = 1.0;
    const double p = std::pow(y, kPqM1);
    return std::pow((kPqC1 + kPqC2 * p) / (1.0 + kPqC3 * p), kPqM2);
}

// Inverse of PQ_encode, from code to nits, with the same clamping. The upper limit of 1 also keeps
// the denominator below positive.
double CPQHDRVIVIDFW::PQ_decode(double code) {
    double e = code;
    if (!(e > 0.0)) e = 0.0;
    if (e > 1.0) e = 1.0;
    const double t = std::pow(e, 1.0 / kPqM2);
    // Codes near 0 make t smaller than kPqC1. The difference is held at 0 so that the last power
    // gets no negative base and the result is 0 nits.
    const double num = t - kPqC1 > 0.0 ? t - kPqC1 : 0.0;
    return 10000.0 * std::pow(num / (kPqC2 - kPqC3 * t), 1.0 / kPqM1);
}

// The object owns the logging service and the log_tag array, so both must come from new and new[].
// The strings that log_tag points to are not freed here.
CPQHDRVIVIDFW::~CPQHDRVIVIDFW() {
    delete pPQLoggingMechanism;
    delete[] log_tag;
}

// Works on byte ranges between members, so the declaration order in the class decides what is
// cleared. Moving or adding a member can change whether it is zeroed or kept.
void CPQHDRVIVIDFW::initReg() {
    // Everything but the host-set pointers and the log levels becomes 0.
    uint8_t* base = reinterpret_cast<uint8_t*>(this);
    // The range is half open: the member named as its end is the first one to be kept.
    auto zero = [base](size_t from, size_t to) { std::memset(base + from, 0, to - from); };
    zero(0, offsetof(CPQHDRVIVIDFW, pPQLoggingMechanism));
    zero(offsetof(CPQHDRVIVIDFW, iHDRVividRegEntry),
         offsetof(CPQHDRVIVIDFW, pHDRVIVID_Dynamic_MetaData));
    zero(offsetof(CPQHDRVIVIDFW, reserved0), offsetof(CPQHDRVIVIDFW, pReserved));
    zero(offsetof(CPQHDRVIVIDFW, reserved1), offsetof(CPQHDRVIVIDFW, pHDRVIVID_FWMV));
    zero(offsetof(CPQHDRVIVIDFW, HDRVIVID_FWMV), sizeof(CPQHDRVIVIDFW));
}

// Fills the entries with the values that onInitCommon also writes to *pHDRVIVID_FWReg. Call it
// before onInitPlatform; afterwards it would overwrite the loaded block.
void CPQHDRVIVIDFW::initHDRVividRegEntry() {
    log_entry(log_state_list, __func__, "initHDRVividRegEntry");
    for (HDRVIVID_FWReg& e : iHDRVividRegEntry) e = HDRVIVID_FWReg{300, 300, 2048, 2048};
}

void CPQHDRVIVIDFW::onInitPlatform(char* name) {
    // When the service is not ready the entries keep their present contents, so defaults must
    // already be there.
    if (!vt::cust_ready("PQHDRVIVID")) return;
    // Entry 0 then entry 1, 16 bytes each.
    vt::cust_load_block(name, iHDRVividRegEntry, sizeof(iHDRVividRegEntry));
}

// Writes raw stream codes, not scaled values: the curve code later turns maximum_maxrgb 3750 into
// 3750 / 4095, about 0.916, and Base_param_m_p 7733 into about 4.72.
void CPQHDRVIVIDFW::initDynamicMetadata(__HDRVIVID_Dynamic_MetaData__* meta) {
    log_entry(log_state_list, __func__, "initDynamicMetadata");
    __HDRVIVID_Dynamic_MetaData__& m = *meta;
    m.country_code = 38;
    m.terminal_provider_code = 4;
    m.terminal_provider_oriented_code = 5;
    m.system_start_code = 1;
    m.minimum_maxrgb = 0;
    m.average_maxrgb = 2299;
    m.variance_maxrgb = 2895;
    m.maximum_maxrgb = 3750;
    m.tone_mapping_mode = 1;
    m.tone_mapping_param_num = 1;
    // As fractions of 4095 these are about 0.676 and 0.508, on either side of the 0.509 limit in
    // the curve code. Index 0 therefore serves displays above the limit and index 1 the others.
    // The flags follow this: the base set is enabled at index 0, the spline set at index 1.
    m.targeted_system_display_maximum_luminance[0] = 2770;
    m.targeted_system_display_maximum_luminance[1] = 2080;
    m.Base_flag[0] = 1;
    m.Base_flag[1] = m.Base_flag[2] = m.Base_flag[3] = 0;
    // Value k belongs to params[k], so both lists must keep the same order. Set 1 is filled with
    // zeros.
    const uint32_t set0[10] = {7733, 24, 727, 0, 10, 1, 1, 1, 1, 4};
    uint32_t* params[10] = {m.Base_param_m_p,  m.Base_param_m_m, m.Base_param_m_a,
                            m.Base_param_m_b,  m.Base_param_m_n, m.Base_param_K1,
                            m.Base_param_K2,   m.Base_param_K3,  m.base_param_Delta_mode,
                            m.base_param_Delta};
    for (int k = 0; k < 10; ++k) {
        params[k][0] = set0[k];
        params[k][1] = 0;
    }
    m.P3Spline_flag[0] = 0;
    m.P3Spline_flag[1] = 1;
    m.P3Spline_num[0] = 0;
    m.P3Spline_num[1] = 1;
    std::memset(m.P3Spline_TH_mode, 0, sizeof(m.P3Spline_TH_mode));
    std::memset(m.P3Spline_TH_MB, 0, sizeof(m.P3Spline_TH_MB));
    std::memset(m.P3Spline_TH, 0, sizeof(m.P3Spline_TH));
    std::memset(m.P3Spline_Strength, 0, sizeof(m.P3Spline_Strength));
    // The only enabled spline entry is a high-area one whose knots are all 0. cuva_hdr_get_3spline
    // then builds its own low spline and skips this entry, because it ends before that spline
    // does.
    m.P3Spline_TH_mode[1][0] = 1;
    m.P3Spline_Strength[1][0] = 127;
    m.color_saturation_mapping_flag = 1;
    m.color_saturation_num = 2;
    // Words 90 to 101; 102 to 105 keep what the record held.
    m.color_saturation_gain[0] = 38;
    m.color_saturation_gain[1] = 25;
    for (int k = 2; k < 12; ++k) m.color_saturation_gain[k] = 0;
}

// Treats the raw record as 106 consecutive 32-bit words and the parsed one as 106 doubles in the
// same order, so a change to either layout shifts the indices below. The curve code scales the raw
// record itself and does not read this result.
void CPQHDRVIVIDFW::parse_dynamic_metadata(__HDRVIVID_Dynamic_MetaData__* raw,
                                           __HDRVIVID_Dynamic_MetaData_Parsed__* parsed) {
    log_entry(log_state_list, __func__, "parse_dynamic_metadata");
    constexpr int kWords = 106;
    uint32_t w[kWords];
    double p[kWords];
    std::memcpy(w, raw, sizeof(w));
    std::memcpy(p, parsed, sizeof(p));  // words not converted keep their values

    auto range = [&](int from, int to, auto f) {
        for (int k = from; k <= to; ++k) p[k] = f(w[k]);
    };
    auto same = [](uint32_t c) { return static_cast<double>(c); };
    // The inner lambda captures d by value because it is used after the outer call has returned.
    auto by = [](double d) { return [d](uint32_t c) { return c / d; }; };

    // Of the four entries in each spline set only 0 and 1 are converted here and below; the words
    // of entries 2 and 3 keep what parsed held.
    for (int k : {0, 1, 2, 3, 8, 12, 13, 14, 15, 36, 37, 40, 41, 44, 45, 88, 89}) p[k] = same(w[k]);
    range(26, 33, same);
    range(4, 7, by(4095.0));
    range(56, 61, by(4095.0));
    range(68, 73, by(4095.0));
    for (int k : {9, 38, 39}) p[k] = w[k] + 1.0;
    // Code 2080 passes through as 2080.0 while others become fractions, such as 2770 to about
    // 0.676. A reader of these words has to handle both forms.
    range(10, 11, [](uint32_t c) { return c == 2080 ? 2080.0 : c / 4095.0; });
    range(16, 17, by(1638.0));
    range(18, 19, by(10.0));
    range(24, 25, by(10.0));
    range(20, 21, by(1023.0));
    range(22, 23, by(4092.0));
    range(34, 35, by(127.0));
    // Slope codes of spline entries 0 and 1; the mode word sits 8 words earlier.
    for (int k : {48, 49, 52, 53})
        p[k] = w[k - 8] == 0 ? (w[k] >> 2) / 63.0 : w[k] / 231.8181818181818;
    // Code 127 is neutral: 254 gives 1.0 and 1 gives about -0.992. Code 0 is a special case that
    // gives 0.0.
    for (int k : {80, 81, 84, 85})
        p[k] = w[k] == 0 ? 0.0 : (static_cast<double>(w[k]) - 127.0) / 127.0;
    range(90, 105, [](uint32_t c) { return static_cast<double>(c >> 7); });

    std::memcpy(parsed, p, sizeof(p));
}

// Both target pointers must be attached, and meta must not overlap the stored record because
// memcpy copies it. Each call also puts the registers back to their defaults, so other register
// values have to be written afterwards.
void CPQHDRVIVIDFW::onInitCommon(__HDRVIVID_Dynamic_MetaData__* meta, DHDRINPUT* in,
                                 DHDROUTPUT* /*out*/) {
    log_entry(log_state_list, __func__, "onInitCommon");
    std::memcpy(pHDRVIVID_Dynamic_MetaData, meta, sizeof(__HDRVIVID_Dynamic_MetaData__));
    *pHDRVIVID_FWReg = HDRVIVID_FWReg{300, 300, 2048, 2048};
    HDR2SDR_STMDInfo = in->HDR2SDR_STMDInfo;
    // Kept as a PQ code, the form InitCUVAParams expects for its MasterDisplay argument. 1000 nits
    // gives about 0.75, and anything above 10000 nits counts as 10000.
    masterDisplaySet =
        to_single(PQ_encode(static_cast<double>(HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance)));

    const HDRVIVID_FWReg& r = *pHDRVIVID_FWReg;
    hdrvivid::log_tuning(log_state_list, __func__, r);
    VIVID_LOG(kMemberVariable,
              "%s: ** MaxDisplayMasteringLuminance, masterDisplaySet: %d, %lf **\n", __func__,
              static_cast<int>(HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance), masterDisplaySet);
}

// The levels are refreshed first, so the output below already obeys the new ones.
void CPQHDRVIVIDFW::logMechanism() {
    log_entry(log_state_list, __func__, "logMechanism");
    // Without a log-level service the levels stay as they are.
    if (pPQLoggingMechanism != nullptr)
        pPQLoggingMechanism->logStateUpdate(log_tag, log_state_list);

    if (log_on(log_state_list, kEntry)) {
        VIVID_LOG(kEntry, "%s: ** LogStateUpdate **", __func__);
        for (int i = 0; i < kCategoryCount; ++i) {
            // Both the array and a single name may be null. A null must not reach %s, so a
            // placeholder is printed in its place.
            const char* name = log_tag != nullptr ? log_tag[i] : nullptr;
            VIVID_LOG(kEntry, "%s: log_tag: %s state: %d", __func__,
                      name != nullptr ? name : "(null)", log_state_list[i]);
        }
    }
    if (log_on(log_state_list, kOutputInput)) {
        for (int i = 0; i < kCategoryCount; ++i)
            VIVID_LOG(kOutputInput, "%s: log_state_list[%s] = %d\n", __func__, kCategoryNames[i],
                      log_state_list[i]);
        // Printing the priority numbers lets a reader of the log interpret the states listed just
        // before.
        VIVID_LOG(kOutputInput, "%s: ANDROID_LOG_WARN = %d\n", __func__, ANDROID_LOG_WARN);
        VIVID_LOG(kOutputInput, "%s: ANDROID_LOG_INFO = %d\n", __func__, ANDROID_LOG_INFO);
        VIVID_LOG(kOutputInput, "%s: ANDROID_LOG_DEBUG = %d\n", __func__, ANDROID_LOG_DEBUG);
        VIVID_LOG(kOutputInput, "%s: ANDROID_LOG_VERBOSE = %d\n", __func__, ANDROID_LOG_VERBOSE);
        VIVID_LOG(kOutputInput, "%s: ANDROID_LOG_DISABLE = %d\n", __func__, 100);
    }
}

// Copies the whole structure, so later changes to *mv have no effect here. pHDRVIVID_FWMV must
// already point to storage.
void CPQHDRVIVIDFW::setHDRVIVID_FWMemberVariable(HDRFWMemberVariable* mv) {
    log_entry(log_state_list, __func__, "setHDRVIVID_FWMemberVariable");
    std::memcpy(pHDRVIVID_FWMV, mv, sizeof(HDRFWMemberVariable));
}

void CPQHDRVIVIDFW::Application_Selector(APPLICATION_E /*app*/,
                                         __HDRVIVID_Dynamic_MetaData__* /*meta*/, int* sel) {
    // The selection in *sel stays as the caller set it, since custParamMapping only logs.
    log_entry(log_state_list, __func__, "Application_Selector");
    custParamMapping(sel);
}

void CPQHDRVIVIDFW::custParamMapping(int* /*sel*/) {
    log_entry(log_state_list, __func__, "custParamMapping");
}

void CPQHDRVIVIDFW::initHDRVIVIDShareMemory(HDRVIVID_FWFeedbackMemberVariable* /*fbmv*/) {
    log_entry(log_state_list, __func__, "initHDRVIVIDShareMemory");
}

namespace hdrvivid {

void log_entry(const int32_t* levels, const char* func, const char* op) {
    VIVID_LOG_AT(levels, kEntry, "%s: ** [INFO] [Entry_Flag] [HDRVivid] [ %s ] **\n", func, op);
}

// InitCUVAParams calls this before and after the spline step. In the first output the spline
// fields are still 0, so comparing the two shows what that step changed, m_b included.
void log_curve(const int32_t* levels, const char* func, const char* title, const CuvaCurve& c) {
    if (!log_on(levels, kMemberVariable)) return;
    VIVID_LOG_AT(levels, kMemberVariable, "%s: ** %s **\n", func, title);
    VIVID_LOG_AT(levels, kMemberVariable, "%s: m_p, m_m, m_a, m_b, m_n: %lf, %lf, %lf, %lf, %lf\n",
                 func, c.m_p, c.m_m, c.m_a, c.m_b, c.m_n);
    VIVID_LOG_AT(levels, kMemberVariable, "%s: K1, K2, K3: %lf, %lf, %lf\n", func, c.K1, c.K2,
                 c.K3);
    VIVID_LOG_AT(levels, kMemberVariable, "%s: curve_mintiao, TH1, TH2, TH3: %d, %lf, %lf, %lf\n",
                 func, c.curve_mintiao, c.TH1, c.TH2, c.TH3);
    VIVID_LOG_AT(levels, kMemberVariable, "%s: md1, mc1, mb1, ma1: %lf, %lf, %lf, %lf\n", func,
                 c.md1, c.mc1, c.mb1, c.ma1);
    VIVID_LOG_AT(levels, kMemberVariable, "%s: md2, mc2, mb2, ma2: %lf, %lf, %lf, %lf\n", func,
                 c.md2, c.mc2, c.mb2, c.ma2);
    VIVID_LOG_AT(levels, kMemberVariable, "%s: DARKcurble_S1, DARKcurble_offset: %lf, %lf\n", func,
                 c.DARKcurble_S1, c.DARKcurble_offset);
    VIVID_LOG_AT(levels, kMemberVariable,
                 "%s: curve_mintiao_high, TH1_HIGH, TH2_HIGH, TH3_HIGH: %d, %lf, %lf, %lf\n", func,
                 c.curve_mintiao_high, c.TH1_HIGH, c.TH2_HIGH, c.TH3_HIGH);
    VIVID_LOG_AT(levels, kMemberVariable,
                 "%s: md1_high, mc1_high, mb1_high, ma1_high: %lf, %lf, %lf, %lf\n", func,
                 c.md1_high, c.mc1_high, c.mb1_high, c.ma1_high);
    VIVID_LOG_AT(levels, kMemberVariable,
                 "%s: md2_high, mc2_high, mb2_high, ma2_high: %lf, %lf, %lf, %lf\n", func,
                 c.md2_high, c.mc2_high, c.mb2_high, c.ma2_high);
    VIVID_LOG_AT(levels, kMemberVariable,
                 "%s: high_area_flag, curve_adjust, m_p_T, m_a_T: %d, %lf, %lf, %lf\n", func,
                 c.high_area_flag, c.curve_adjust, c.m_p_T, c.m_a_T);
}

void log_tuning(const int32_t* levels, const char* func, const HDRVIVID_FWReg& r) {
    VIVID_LOG_AT(levels, kMemberVariable, "%s: ** max_display_luminance, output_luminance_norm: %d, %d **\n",
                 func, static_cast<int>(r.max_display_luminance), static_cast<int>(r.output_luminance_norm));
    VIVID_LOG_AT(levels, kMemberVariable,
                 "%s: ** global_gain_numerator, global_gain_denominator: %d, %d **\n", func,
                 static_cast<int>(r.global_gain_numerator), static_cast<int>(r.global_gain_denominator));
}

// Prints codes as stored, before scaling: a maximum_maxrgb of 3750 appears as 3750, not 0.916.
void log_metadata(const int32_t* levels, const char* func, const __HDRVIVID_Dynamic_MetaData__& m) {
    if (!log_on(levels, kContentFrame)) return;
    VIVID_LOG_AT(levels, kContentFrame,
                 "%s: country_code, terminal_provider_code, terminal_provider_oriented_code, "
                 "system_start_code: %u, %u, %u, %u\n",
                 func, m.country_code, m.terminal_provider_code, m.terminal_provider_oriented_code,
                 m.system_start_code);
    VIVID_LOG_AT(
        levels, kContentFrame,
        "%s: minimum_maxrgb, average_maxrgb, variance_maxrgb, maximum_maxrgb: %u, %u, %u, %u\n",
        func, m.minimum_maxrgb, m.average_maxrgb, m.variance_maxrgb, m.maximum_maxrgb);
    VIVID_LOG_AT(levels, kContentFrame,
                 "%s: tone_mapping_mode, tone_mapping_param_num, "
                 "targeted_system_display_maximum_luminance[0..1]: %u, %u, %u, %u\n",
                 func, m.tone_mapping_mode, m.tone_mapping_param_num,
                 m.targeted_system_display_maximum_luminance[0],
                 m.targeted_system_display_maximum_luminance[1]);
    VIVID_LOG_AT(levels, kContentFrame, "%s: Base_flag[0..3]: %u, %u, %u, %u\n", func,
                 m.Base_flag[0], m.Base_flag[1], m.Base_flag[2], m.Base_flag[3]);
    for (int i = 0; i < 2; ++i) {
        VIVID_LOG_AT(levels, kContentFrame,
                     "%s: [%d] Base_param_m_p, m_m, m_a, m_b, m_n, K1, K2, K3: "
                     "%u, %u, %u, %u, %u, %u, %u, %u\n",
                     func, i, m.Base_param_m_p[i], m.Base_param_m_m[i], m.Base_param_m_a[i],
                     m.Base_param_m_b[i], m.Base_param_m_n[i], m.Base_param_K1[i],
                     m.Base_param_K2[i], m.Base_param_K3[i]);
        VIVID_LOG_AT(levels, kContentFrame,
                     "%s: [%d] base_param_Delta_mode, base_param_Delta, P3Spline_flag, "
                     "P3Spline_num: %u, %u, %u, %u\n",
                     func, i, m.base_param_Delta_mode[i], m.base_param_Delta[i], m.P3Spline_flag[i],
                     m.P3Spline_num[i]);
        // All four entries are printed whatever P3Spline_num says, so unused ones show up too.
        for (int j = 0; j < 4; ++j)
            VIVID_LOG_AT(levels, kContentFrame,
                         "%s: [%d][%d] P3Spline_TH_mode, P3Spline_TH_MB, P3Spline_TH[0..2], "
                         "P3Spline_Strength: %u, %u, %u, %u, %u, %u\n",
                         func, i, j, m.P3Spline_TH_mode[i][j], m.P3Spline_TH_MB[i][j],
                         m.P3Spline_TH[i][j][0], m.P3Spline_TH[i][j][1], m.P3Spline_TH[i][j][2],
                         m.P3Spline_Strength[i][j]);
    }
    VIVID_LOG_AT(levels, kContentFrame,
                 "%s: color_saturation_mapping_flag, color_saturation_num: %u, %u\n", func,
                 m.color_saturation_mapping_flag, m.color_saturation_num);
    const uint32_t* g = m.color_saturation_gain;
    VIVID_LOG_AT(levels, kContentFrame,
                 "%s: color_saturation_gain[0..15]: %u, %u, %u, %u, %u, %u, %u, %u, "
                 "%u, %u, %u, %u, %u, %u, %u, %u\n",
                 func, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11],
                 g[12], g[13], g[14], g[15]);
}

}  // namespace hdrvivid
