// ===========================================================================
// HDR Vivid: tone mapping of PQ streams with CUVA dynamic metadata.
// ===========================================================================
#ifndef VISTUNE_HDR_VIVID_SECTION
#define VISTUNE_HDR_VIVID_SECTION

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vistune/common.h"
#include "vistune/export.h"

// One frame's CUVA dynamic metadata as the host extracted it from the
// stream: 106 words, each the coded integer value of one syntax element.
// Arrays are [parameter set] or [parameter set][spline entry].
struct __HDRVIVID_Dynamic_MetaData__ {
    uint32_t country_code;                                    // 0
    uint32_t terminal_provider_code;                          // 1
    uint32_t terminal_provider_oriented_code;                 // 2
    uint32_t system_start_code;                               // 3
    uint32_t minimum_maxrgb;                                  // 4, 12-bit PQ code
    uint32_t average_maxrgb;                                  // 5
    uint32_t variance_maxrgb;                                 // 6
    uint32_t maximum_maxrgb;                                  // 7
    uint32_t tone_mapping_mode;                               // 8
    uint32_t tone_mapping_param_num;                          // 9
    uint32_t targeted_system_display_maximum_luminance[2];    // 10-11
    uint32_t Base_flag[4];                                    // 12-15
    uint32_t Base_param_m_p[2];                               // 16-17
    uint32_t Base_param_m_m[2];                               // 18-19
    uint32_t Base_param_m_a[2];                               // 20-21
    uint32_t Base_param_m_b[2];                               // 22-23
    uint32_t Base_param_m_n[2];                               // 24-25
    uint32_t Base_param_K1[2];                                // 26-27
    uint32_t Base_param_K2[2];                                // 28-29
    uint32_t Base_param_K3[2];                                // 30-31
    uint32_t base_param_Delta_mode[2];                        // 32-33
    uint32_t base_param_Delta[2];                             // 34-35
    uint32_t P3Spline_flag[2];                                // 36-37
    uint32_t P3Spline_num[2];                                 // 38-39
    uint32_t P3Spline_TH_mode[2][4];                          // 40-47
    uint32_t P3Spline_TH_MB[2][4];                            // 48-55
    uint32_t P3Spline_TH[2][4][3];                            // 56-79
    uint32_t P3Spline_Strength[2][4];                         // 80-87
    uint32_t color_saturation_mapping_flag;                   // 88
    uint32_t color_saturation_num;                            // 89
    uint32_t color_saturation_gain[16];                       // 90-105
};
static_assert(sizeof(__HDRVIVID_Dynamic_MetaData__) == 106 * 4, "HDR Vivid metadata is 106 words");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, minimum_maxrgb) == 4 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, targeted_system_display_maximum_luminance) == 10 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, Base_param_m_p) == 16 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, base_param_Delta_mode) == 32 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, P3Spline_flag) == 36 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, P3Spline_TH_mode) == 40 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, P3Spline_TH_MB) == 48 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, P3Spline_TH) == 56 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, P3Spline_Strength) == 80 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, color_saturation_mapping_flag) == 88 * 4, "layout");
static_assert(offsetof(__HDRVIVID_Dynamic_MetaData__, color_saturation_gain) == 90 * 4, "layout");

// The same fields converted to real values by parse_dynamic_metadata.
struct __HDRVIVID_Dynamic_MetaData_Parsed__ {
    double country_code;
    double terminal_provider_code;
    double terminal_provider_oriented_code;
    double system_start_code;
    double minimum_maxrgb;
    double average_maxrgb;
    double variance_maxrgb;
    double maximum_maxrgb;
    double tone_mapping_mode;
    double tone_mapping_param_num;
    double targeted_system_display_maximum_luminance[2];
    double Base_flag[4];
    double Base_param_m_p[2];
    double Base_param_m_m[2];
    double Base_param_m_a[2];
    double Base_param_m_b[2];
    double Base_param_m_n[2];
    double Base_param_K1[2];
    double Base_param_K2[2];
    double Base_param_K3[2];
    double base_param_Delta_mode[2];
    double base_param_Delta[2];
    double P3Spline_flag[2];
    double P3Spline_num[2];
    double P3Spline_TH_mode[2][4];
    double P3Spline_TH_MB[2][4];
    double P3Spline_TH[2][4][3];
    double P3Spline_Strength[2][4];
    double color_saturation_mapping_flag;
    double color_saturation_num;
    double color_saturation_gain[16];
};
static_assert(sizeof(__HDRVIVID_Dynamic_MetaData_Parsed__) == 106 * 8, "one double per metadata word");

// Panel tuning of the HDR Vivid class (one tuning entry).
struct HDRVIVID_FWReg {
    uint32_t max_display_luminance;    // panel peak the curve maps to (nits)
    uint32_t output_luminance_norm;    // luminance the gain output is normalised to (nits)
    uint32_t global_gain_numerator;
    uint32_t global_gain_denominator;
};
static_assert(sizeof(HDRVIVID_FWReg) == 16, "HDRVIVID_FWReg is 4 words");
static_assert(offsetof(HDRVIVID_FWReg, global_gain_denominator) == 12, "layout");

// Feedback record of the HDR Vivid class. It is part of the per-frame
// signature only; the class reads and writes none of its fields.
struct HDRVIVID_FWFeedbackMemberVariable {
    uint32_t reserved;
};
static_assert(sizeof(HDRVIVID_FWFeedbackMemberVariable) == 4, "one word");

// One complete tone curve from source PQ codes to display PQ codes (both in
// [0, 1]): the base curve
//   F(E) = m_a * (m_p*E^m_n / ((K1*m_p - K2)*E^m_n + K3))^m_m + m_b,
// a low-area spline (dark line up to TH1, two cubics up to TH3) and an
// optional high-area spline (two cubics from TH1_HIGH to TH3_HIGH).
struct CuvaCurve {
    double m_p, m_m, m_a, m_b, m_n, K1, K2, K3;
    int32_t curve_mintiao;             // non-zero: low-area spline in force
    double TH1, TH2, TH3;
    double md1, mc1, mb1, ma1;         // segment on (TH1, TH2], t = E - TH1
    double md2, mc2, mb2, ma2;         // segment on (TH2, TH3], t = E - TH2
    double DARKcurble_S1, DARKcurble_offset;  // dark line up to TH1
    int32_t curve_mintiao_high;        // non-zero: high-area spline in force
    double TH1_HIGH, TH2_HIGH, TH3_HIGH;
    double md1_high, mc1_high, mb1_high, ma1_high;
    double md2_high, mc2_high, mb2_high, ma2_high;
    int32_t high_area_flag;            // non-zero: base curve again beyond TH3_HIGH
    double curve_adjust;               // 1.0 when the m_a limit lowered m_a
    double m_p_T;                      // never set; logged only
    double m_a_T;                      // the limit that replaced m_a
};
static_assert(sizeof(CuvaCurve) == 304, "CuvaCurve layout");
static_assert(offsetof(CuvaCurve, curve_mintiao) == 64, "layout");
static_assert(offsetof(CuvaCurve, TH1) == 72, "layout");
static_assert(offsetof(CuvaCurve, DARKcurble_S1) == 160, "layout");
static_assert(offsetof(CuvaCurve, curve_mintiao_high) == 176, "layout");
static_assert(offsetof(CuvaCurve, high_area_flag) == 272, "layout");
static_assert(offsetof(CuvaCurve, m_a_T) == 296, "layout");

// Largest m_a allowed at a given m_p: pairs (m_p, m_a limit), interpolated
// linearly and held at the end values outside [2.5, 7.5].
extern VISTUNE_API const double TPA[4][2];

// Diagnostic streams of the HDR Vivid and HDR10+ units. They are exported
// for hosts that expect them, stay null and are never written by the library.
extern VISTUNE_API FILE* out_fp_hdrvivid;
extern VISTUNE_API FILE* out_fp_hdr10p;

// HDR Vivid frame algorithm. The host provides the object (the library has
// no constructor for it), then:
//   1. creates the log-level service with `new PQLoggingMechanism(8)` and a
//      name array with `new char*[8]` holding the eight category names, sets
//      pPQLoggingMechanism, log_tag and log_state_list, and sets
//      pHDRVIVID_Dynamic_MetaData, pHDRVIVID_FWReg and pHDRVIVID_FWMV;
//   2. initReg, initHDRVividRegEntry, optionally onInitPlatform(name);
//   3. per stream onInitCommon (optionally after initDynamicMetadata);
//   4. per frame onCalculate.
// Ownership: the destructor deletes pPQLoggingMechanism (delete) and the
// name array log_tag (delete[]) when they are not null, and nothing else;
// the strings the array points to and every other pointed-to record stay
// the host's.
//
// Log categories (tag "PQ_HDRVivid", a category prints while its level in
// log_state_list is below 4): 0 HDRVividEntryFlag, 1
// HDRVividInputHDRVIVIDFWReg, 2 HDRVividInputFirewareMemberVariable, 3
// HDRVividOutputHDRVIVIDINPUT, 4 HDRVividOutputHDRVIVIDOUTPUT, 5
// HDRVividOutputGainCurve, 6 HDRVividContentFrame, 7 HDRVividContentStream.
class VISTUNE_API CPQHDRVIVIDFW {
public:
    // PQ (SMPTE ST 2084) conversions in double precision: nits to code value
    // and code value to nits, each clamping its argument to the valid range.
    static double PQ_encode(double nits);
    static double PQ_decode(double code);

    ~CPQHDRVIVIDFW();

    // Set-up.
    void initReg();
    void initHDRVividRegEntry();
    void onInitPlatform(char* name);
    void initDynamicMetadata(__HDRVIVID_Dynamic_MetaData__* meta);
    void parse_dynamic_metadata(__HDRVIVID_Dynamic_MetaData__* raw,
                                __HDRVIVID_Dynamic_MetaData_Parsed__* parsed);
    void onInitCommon(__HDRVIVID_Dynamic_MetaData__* meta, DHDRINPUT* in, DHDROUTPUT* out);
    void logMechanism();
    void setHDRVIVID_FWMemberVariable(HDRFWMemberVariable* mv);
    void Application_Selector(APPLICATION_E app, __HDRVIVID_Dynamic_MetaData__* meta, int* sel);
    void custParamMapping(int* sel);
    void initHDRVIVIDShareMemory(HDRVIVID_FWFeedbackMemberVariable* fbmv);

    // Per frame. in, reg and fbmv are not used and may be null.
    void onCalculate(DHDRINPUT* in, DHDROUTPUT* out, __HDRVIVID_Dynamic_MetaData__* meta,
                     HDRVIVID_FWReg* reg, HDRVIVID_FWFeedbackMemberVariable* fbmv);
    int calculateCUVACurve(DHDRINPUT const* in, DHDROUTPUT* out,
                           __HDRVIVID_Dynamic_MetaData__ const* meta);
    void calculateToneMappingParams(DHDRINPUT const* in, DHDROUTPUT* out);
    void calculateLuminanceGainParams(DHDRINPUT const* in, DHDROUTPUT* out);
    double calc_curve(double E, CuvaCurve* curve);

    // CUVA curve construction.
    int InitCUVAParams(double maxDisplayLuminance, __HDRVIVID_Dynamic_MetaData__ const* meta,
                       double MasterDisplay);
    double getCuvaBaseParameter(__HDRVIVID_Dynamic_MetaData__ const* meta, double MasterDisplay,
                                double MaxDisplay, double MinDisplay, CuvaCurve* curve,
                                double* outDisplay, double* outSource);
    double getCuvaBaseParameterAdjust(CuvaCurve* curve);
    void AdjustCuvaParameter(double a, double b, CuvaCurve* curve);
    void cuva_hdr_get_3spline(__HDRVIVID_Dynamic_MetaData__ const* meta, double maxDisplay,
                              double sourceMax, CuvaCurve* curve);
    double low_area_spline(double, double avg, double p_m_p, double p_m_m, double p_m_a,
                           double p_m_b, double p_m_n, double p_K1, double p_K2, double p_K3,
                           double, double* knots, double, double, double* p_md1, double* p_mc1,
                           double* p_mb1, double* p_ma1, double* p_md2, double* p_mc2,
                           double* p_mb2, double* p_ma2, double* p_S1, double* p_offset,
                           int* p_mintiao, double*, unsigned deltaMode, unsigned baseFlag);
    double spline_area_spec(double, double, double p_m_p, double p_m_m, double p_m_a,
                            double* p_m_b, double p_m_n, double p_K1, double p_K2, double p_K3,
                            double slope, double* knots, double strength, double, double* p_md1,
                            double* p_mc1, double* p_mb1, double* p_ma1, double* p_md2,
                            double* p_mc2, double* p_mb2, double* p_ma2, double* p_S1,
                            double* p_offset, int* p_mintiao, unsigned deltaMode);
    double spline_higharea_spec(double, double, double p_m_p, double p_m_m, double p_m_a,
                                double p_m_b, double p_m_n, double p_K1, double p_K2,
                                double p_K3, int mode, double slope, double* knots,
                                double strength, double maxDisplay, double* p_md1,
                                double* p_mc1, double* p_mb1, double* p_ma1, double* p_md2,
                                double* p_mc2, double* p_mb2, double* p_ma2, double*,
                                int* p_mintiao_high, double target, unsigned deltaMode);

    // Members, in the order the host's definition of the object has them.
    double dGainCurve[1024];  // last frame's gain x normalisation factor
    double m_p, m_m, m_a, m_b, m_n, K1, K2, K3, DARKcurble_S1, DARKcurble_offset;
    double m_maxEtemp, m_inputMaxEtemp;
    double MaxDisplay, SourceMax, MinDisplay, SourceMin;
    double maximum_maxrgb_pq, minimum_maxrgb_pq, average_maxrgb_pq, variance_maxrgb_pq;
    double TH1, TH2, TH3, TH1_HIGH, TH2_HIGH, TH3_HIGH;
    double md1, mc1, mb1, ma1;
    double md1_high, mc1_high, mb1_high, ma1_high;
    double md2, mc2, mb2, ma2;
    double md2_high, mc2_high, mb2_high, ma2_high;
    uint8_t curve_mintiao, curve_mintiao_high;
    int32_t high_area_flag;
    double masterDisplaySet;  // PQ code of the mastering maximum, float-rounded
    __HDRVIVID_Dynamic_MetaData__ HDRVividMetadata;
    HDRStaticMetadataInfo HDR2SDR_STMDInfo;
    double TML, TML_linear, RML, RML_linear;
    PQLoggingMechanism* pPQLoggingMechanism;
    char** log_tag;
    int32_t log_state_list[8];
    HDRVIVID_FWReg iHDRVividRegEntry[2];
    __HDRVIVID_Dynamic_MetaData__ HDRVividStreamMetadata;
    __HDRVIVID_Dynamic_MetaData__* pHDRVIVID_Dynamic_MetaData;
    HDRVIVID_FWReg* pHDRVIVID_FWReg;
    uint32_t reserved0[4];       // unused by the library
    void* pReserved;             // unused by the library, kept by initReg
    uint32_t reserved1[216];     // unused by the library
    HDRFWMemberVariable* pHDRVIVID_FWMV;
    HDRFWMemberVariable HDRVIVID_FWMV;

private:
    bool logOn(int category) const;
    void entryLine(const char* func, const char* op) const;
    void logCurve(const char* func, const char* title, const CuvaCurve& c) const;
    void logMetadata(const char* func, const __HDRVIVID_Dynamic_MetaData__& m) const;
};

#endif  // VISTUNE_HDR_VIVID_SECTION
