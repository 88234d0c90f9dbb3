// Sharpness and scaling: the dynamic sharpness engine CPQDSFW with its
// transitions and scene selectors, the resizer's scaler registers CPQRszFW,
// the clear-zoom tuning the two share, and the camera grain registers with
// their ISO-adaptive wrapper TAdaptiveHFG.
#ifndef VISTUNE_SHARPNESS_H
#define VISTUNE_SHARPNESS_H

#include <cstddef>
#include <cstdint>

#include "vistune/dre.h"  // PQSelectorInput of the parameter-set selectors
#include "vistune/export.h"

// ===========================================================================
// Resizer
// ===========================================================================
//
// Host records of the resizer are plain sequences of 32-bit little-endian
// words; the static_asserts pin their sizes and the words other layouts
// depend on.

class PQLoggingMechanism;

// Resizer tuning set, 56 signed words. Ratio thresholds are zoom factors
// x1024; each ratio-adaptive group is a base, three thresholds, two offsets
// (clip1, clip2) and its limits.
struct RszReg {
    int32_t tableMode;             // 0: fixed tables; else chosen by step
    int32_t defaultUpTable;        // 6-tap FIR table when tableMode is 0
    int32_t defaultDownTable;      // accumulation table when tableMode is 0
    int32_t autoTableSelection;
    int32_t autoAlignment;
    int32_t autoAlgSelection;
    int32_t IBSEEnable;
    int32_t ultraResEnable;
    int32_t autoCoefTrunc;
    int32_t switchRatio6Tap6nTap;  // down ratio above which 6n-tap accumulation is used
    int32_t switchRatio6nTapAcc;   // down ratio above which source accumulation is used
    int32_t dynibse_gain;
    int32_t dynIBSE_gain_ratio_thr0, dynIBSE_gain_ratio_thr1, dynIBSE_gain_ratio_thr2;
    int32_t dynIBSE_gain_clip1, dynIBSE_gain_clip2;
    int32_t dynIBSE_gain_min, dynIBSE_gain_max;
    int32_t tapAdaptSlope;
    int32_t tapAdapt_slope_ratio_thr0, tapAdapt_slope_ratio_thr1, tapAdapt_slope_ratio_thr2;
    int32_t tapAdapt_slope_clip1, tapAdapt_slope_clip2;
    int32_t tapAdapt_slope_min, tapAdapt_slope_max;
    int32_t IBSE_clip_thr;
    int32_t IBSE_clip_thr_ratio_thr0, IBSE_clip_thr_ratio_thr1, IBSE_clip_thr_ratio_thr2;
    int32_t IBSE_clip_thr_clip1, IBSE_clip_thr_clip2;
    int32_t IBSE_clip_thr_min, IBSE_clip_thr_max;
    int32_t IBSE_clip_ratio;
    int32_t IBSE_clip_ratio_ratio_thr0, IBSE_clip_ratio_ratio_thr1, IBSE_clip_ratio_ratio_thr2;
    int32_t IBSE_clip_ratio_clip1, IBSE_clip_ratio_clip2;
    int32_t IBSE_clip_ratio_min, IBSE_clip_ratio_max;
    int32_t IBSE_gaincontrol_gain;
    int32_t IBSE_gaincontrol_gain_ratio_thr0, IBSE_gaincontrol_gain_ratio_thr1,
        IBSE_gaincontrol_gain_ratio_thr2;
    int32_t IBSE_gaincontrol_gain_clip1, IBSE_gaincontrol_gain_clip2;
    int32_t IBSE_gaincontrol_gain_min, IBSE_gaincontrol_gain_max;
    // ISP scenario 12 overrides; set only by whole tuning sets (RszEntrySWReg).
    int32_t isp_rfuptable;
    int32_t isp_rfdowntable;
    int32_t isp_rf_ibse_gain;
    int32_t isp_rf_switchratio6tap6ntap;
    int32_t isp_rf_switchratio6ntapacc;
};
static_assert(sizeof(RszReg) == 56 * 4, "RszReg is 56 words");
VT_WORD_AT(RszReg, dynibse_gain, 11);
VT_WORD_AT(RszReg, tapAdaptSlope, 19);
VT_WORD_AT(RszReg, IBSE_clip_thr, 27);
VT_WORD_AT(RszReg, IBSE_clip_ratio, 35);
VT_WORD_AT(RszReg, IBSE_gaincontrol_gain, 43);
VT_WORD_AT(RszReg, isp_rfuptable, 51);
VT_WORD_AT(RszReg, isp_rf_switchratio6ntapacc, 55);

// The resizer's enhancement registers (IBSE, signal_enhance_mod, etc_), 65
// words: the current and platform sets and the hwReg of input and output.
struct RszRegClearZoom {
    int32_t IBSE_gaincontrol_coring_value;
    int32_t IBSE_gaincontrol_coring_thr;
    int32_t IBSE_gaincontrol_coring_zero;
    int32_t IBSE_gaincontrol_softlimit_ratio;
    int32_t IBSE_gaincontrol_bound;
    int32_t IBSE_gaincontrol_limit;
    int32_t IBSE_gaincontrol_softcoring_gain;
    // Luma-level points, four per word group in descending order.
    int32_t IBSE_ylevel_p48, IBSE_ylevel_p32, IBSE_ylevel_p16, IBSE_ylevel_p0;
    int32_t IBSE_ylevel_p112, IBSE_ylevel_p96, IBSE_ylevel_p80, IBSE_ylevel_p64;
    int32_t IBSE_ylevel_p176, IBSE_ylevel_p160, IBSE_ylevel_p144, IBSE_ylevel_p128;
    int32_t IBSE_ylevel_p240, IBSE_ylevel_p224, IBSE_ylevel_p208, IBSE_ylevel_p192;
    int32_t IBSE_ylevel_alpha;
    int32_t IBSE_ylevel_p256;
    int32_t signal_enhance_mod;
    int32_t etc_chroma_en;
    int32_t etc_switch_max_min_en;
    int32_t etc_ring_ctrl_en;
    int32_t etc_sim_prot_en;
    int32_t etc_sim_prot_blend_mode;
    int32_t etc_luma_curve_select;
    int32_t etc_chroma_curve_select;
    int32_t etc_switch_current_thr;
    int32_t etc_switch_sim_value;
    int32_t etc_switch_blend_w1;
    int32_t etc_switch_blend_w2;
    int32_t etc_switch_diff_zero;
    int32_t etc_switch_diff_thr;
    int32_t etc_switch_diff_bound;
    int32_t etc_ring_ctrl_thr;
    int32_t etc_ring_ctrl_bound;
    int32_t etc_ring_ctrl_shift_max;
    int32_t etc_ring_ctrl_shift_gain;
    int32_t etc_ring_ctrl_gaincontrol_zero;
    int32_t etc_ring_ctrl_gaincontrol_base;
    int32_t etc_ring_ctrl_gaincontrol_thr;
    int32_t etc_ring_ctrl_gaincontrol_softcoring_gain;
    int32_t etc_ring_ctrl_gaincontrol_softcoring_value;
    int32_t etc_ring_ctrl_gaincontrol_gain;
    int32_t etc_ring_ctrl_gaincontrol_coring_value;
    int32_t etc_ring_ctrl_gaincontrol_limit;
    int32_t etc_ring_ctrl_gaincontrol_bound;
    int32_t etc_ring_ctrl_gaincontrol_softratio;
    int32_t etc_sim_prot_gaincontrol_zero;
    int32_t etc_sim_prot_gaincontrol_base;
    int32_t etc_sim_prot_gaincontrol_thr;
    int32_t etc_sim_prot_gaincontrol_softcoring_gain;
    int32_t etc_sim_prot_gaincontrol_softcoring_value;
    int32_t etc_sim_prot_gaincontrol_gain;
    int32_t etc_sim_prot_gaincontrol_coring_value;
    int32_t etc_sim_prot_gaincontrol_limit;
    int32_t etc_sim_prot_gaincontrol_bound;
    int32_t etc_sim_prot_gaincontrol_softratio;
    int32_t etc_blend;
};
static_assert(sizeof(RszRegClearZoom) == 65 * 4, "RszRegClearZoom is 65 words");
VT_WORD_AT(RszRegClearZoom, IBSE_ylevel_p48, 7);
VT_WORD_AT(RszRegClearZoom, IBSE_ylevel_alpha, 23);
VT_WORD_AT(RszRegClearZoom, signal_enhance_mod, 25);
VT_WORD_AT(RszRegClearZoom, etc_switch_current_thr, 33);
VT_WORD_AT(RszRegClearZoom, etc_ring_ctrl_gaincontrol_zero, 44);
VT_WORD_AT(RszRegClearZoom, etc_sim_prot_gaincontrol_zero, 54);
VT_WORD_AT(RszRegClearZoom, etc_blend, 64);

// One frame's scaling geometry, 91 words. Crop and source fractions are in
// units of 2^-20 pixel.
struct RszInput {
    uint32_t srcwidth, srcheight, dstwidth, dstheight;
    uint32_t cropoffsetx, cropsubpixx, cropoffsety, cropsubpixy;
    uint32_t cropwidth, cropheight;  // whole pixels
    uint32_t enable;                 // 0: onCalculate does nothing
    uint32_t yuv422tyuv444;
    uint32_t demoenable;
    uint32_t demoouthstart, demoouthend, demooutvstart, demooutvend;
    uint32_t powersavingmode;
    uint32_t ispscenario;     // 0..12; the whole word counts
    uint32_t is_ispscenario;  // 1: tuning set chosen by scenario
    uint32_t debugflagsrsz;   // bit 0: onLoadTable lines; bits 0+1: clear-zoom prints
    RszRegClearZoom hwReg;    // written by onLoadTable
    uint32_t inisospeed;
    uint32_t srcSubpixWidth, srcSubpixHeight;
    uint32_t cropSubpixWidth, cropSubpixHeight;
};
static_assert(sizeof(RszInput) == 91 * 4, "RszInput is 91 words");
VT_WORD_AT(RszInput, enable, 10);
VT_WORD_AT(RszInput, ispscenario, 18);
VT_WORD_AT(RszInput, debugflagsrsz, 20);
VT_WORD_AT(RszInput, hwReg, 21);
VT_WORD_AT(RszInput, inisospeed, 86);
VT_WORD_AT(RszInput, cropSubpixHeight, 90);

// The registers to program, 104 words. Algorithms: 0 6-tap FIR, 1 source
// accumulation, 2 6n-tap accumulation. FIR steps and phases are in 2^-15
// pixel, accumulation steps and phases in 2^-20.
struct RszOutput {
    int32_t rszEnable;
    int32_t horEnable;
    int32_t verEnable;
    int32_t verticalFirst;
    int32_t horAlgo, verAlgo;
    int32_t horTable, verTable;
    int32_t precX, precY;
    int32_t coeffStepX, coeffStepY;
    int32_t IBSEEnable;  // the host's; the library does not write it
    int32_t tapAdaptEnable;
    int32_t demoInHStart, demoInHEnd, demoInVStart, demoInVEnd;
    int32_t horLumaIntOffset, horLumaSubOffset, horChromaIntOffset, horChromaSubOffset;
    int32_t verLumaIntOffset, verLumaSubOffset, verChromaIntOffset, verChromaSubOffset;
    int32_t horTruncBit, verTruncBit;
    int32_t verCubicTruncEn, verLumaCubicTruncBit, verChromaCubicTruncBit;
    int32_t horCubicTruncEn, horLumaCubicTruncBit, horChromaCubicTruncBit;
    int32_t IBSEGainMid;
    int32_t ibse_clip_thr, ibse_clip_ratio, ibse_gaincontrol_gain;
    int32_t TapAdaptSlope;
    RszRegClearZoom hwReg;
};
static_assert(sizeof(RszOutput) == 104 * 4, "RszOutput is 104 words");
VT_WORD_AT(RszOutput, coeffStepX, 10);
VT_WORD_AT(RszOutput, IBSEEnable, 12);
VT_WORD_AT(RszOutput, horLumaIntOffset, 18);
VT_WORD_AT(RszOutput, horTruncBit, 26);
VT_WORD_AT(RszOutput, IBSEGainMid, 34);
VT_WORD_AT(RszOutput, TapAdaptSlope, 38);
VT_WORD_AT(RszOutput, hwReg, 39);

// Set-up arguments of onInitPlatform; the resizer reads neither.
struct RszInitParam {
    uint32_t reserved;
};
struct RszInitReg {
    uint32_t reserved;
};

// Dump name tables. They hold 51, 56 and 68 names: an RszInput dump labels
// its first 51 words and an RszOutput dump its first 68, so from input word
// 46 and output word 64 on the names follow an older, shorter layout.
extern VISTUNE_API char const* const RszInput_cmparam[51];
extern VISTUNE_API char const* const RszReg_cmparam[56];
extern VISTUNE_API char const* const RszOutput_cmparam[68];

// The resizer's scaler registers from one frame's geometry.
//
// The library has no constructor for this class. The host creates the
// object, points m_logger at a PQLoggingMechanism made for two names,
// m_logNames at those two names and sets m_logLevels (100 = quiet), then
// calls initialize() and onInitPlatform(). Per frame it calls one of the
// two onLoadTable forms, logMechanism() and onCalculate(). The default
// member initialisers give an object made without that set-up defined
// contents (zero tables, no logger, quiet levels); a null logger or name
// list skips the level refresh.
class VISTUNE_API CPQRszFW {
public:
    RszReg m_rszReg{};
    RszReg m_rszRegPlatform{};
    RszRegClearZoom m_rszHWReg{};
    RszRegClearZoom m_rszHWRegPlatform{};
    RszReg RszEntrySWReg[11]{};
    RszRegClearZoom RszEntryHWReg[11]{};
    int RszLevel[13]{};
    PQLoggingMechanism* m_logger = nullptr;
    char** m_logNames = nullptr;
    int m_logLevels[2] = {100, 100};

    // --- Tuning ---
    // Built-in defaults into m_rszReg (words 0-50) and m_rszHWReg, copied to
    // the platform sets. Leaves the entry tables, levels and logger alone.
    void initialize();
    // Customer values over the defaults; both arguments are ignored.
    void onInitPlatform(RszInitParam const& param, RszInitReg* reg);
    // Restores the platform sets, then for an ISP-scenario frame takes the
    // tuning set of the scenario's level and writes its registers into the
    // input's hwReg.
    void onLoadTable(RszInput* input);
    // The clear-zoom form: interpolates the customer clear-zoom table (an
    // 11,084-byte ClzTuningTable) for the frame's ISO and zoom.
    void onLoadTable(RszInput* input, void* table);
    void TuningReg2HWReg(RszInput* input);
    void logMechanism(RszInput const* input);
    // count 51: RszInput, 56: RszReg, 68: RszOutput; 1 for these counts,
    // 0 without writing for any other.
    int DumpReg(void* values, char* buf, int& offset, int bufSize, int count);
    void print_RszSWReg();
    void print_RszHWReg();

    // --- Frame ---
    void onCalculate(RszInput const* input, RszOutput* output);
    void rsz_hwReg_in2out(RszInput const* input, RszOutput* output);
    void rsz_alg_det(RszInput const* input, RszOutput* output);
    void rsz_config_ctrlRegs(RszInput const* input, RszOutput* output);
    void rsz_config_demoWindow(RszInput const* input, RszOutput* output);
    void rsz_config(RszInput const* input, RszOutput* output, int alg, int horizontal);
    int rsz_tbl_select(RszInput const* input, int alg, int step);
    void rsz_auto_align(RszInput const* input, RszOutput* output, int alg, int horizontal);
    void rsz_offset_check(RszInput const* input, RszOutput* output);
    void rsz_auto_coefTrunc(RszInput const* input, RszOutput* output);
    void rsz_ultraRes(RszInput const* input, RszOutput* output);
    void rsz_ultraRes_disabled(RszOutput* output);
    // Host operation: turns IBSE off for a first frame.
    void FirstRoundBypass(RszOutput* output);

    // --- Blends ---
    // b for w 0, a for w 2^bits - 1, else (w*a + (2^bits - w)*b) >> bits.
    int AlphaBlending(int a, int b, int w, int bits);
    // The ratio-adaptive value of a group at zoom factor r (x1024).
    int UltraResGetRegWInit(int value, int r, int t0, int t1, int t2, int clip1, int clip2,
                            int min, int max);
    int UltraResGetRegWOInit(int r, int t0, int t1, int t2, int clip1, int clip2, int min,
                             int max);
};

// ===========================================================================
// Sharpness engine
// ===========================================================================

class PQLoggingMechanism;
// Grain records, defined with the grain registers below.
struct HFGInput_frame;
struct HFGOutput_frame;
struct HFGInput_tile;
struct HFGOutput_tile;

// The TDSHP sharpness block's registers, 146 unsigned words in hardware
// order. The luma-level points come in groups of four, each group in
// descending order (p048, p032, p016, p000, then p112 .. p064, ...).
#define VT_DS_PBC_FIELDS(X, p)                                                     \
    X(p##radius_r) X(p##theta_r) X(p##rslope_1) X(p##gain) X(p##lpf_en) X(p##en)  \
    X(p##lpf_gain) X(p##tslope) X(p##radius_c) X(p##theta_c) X(p##edge_slope)     \
    X(p##edge_thr) X(p##edge_en) X(p##conf_gain) X(p##rslope)
#define VT_DS_YLEV_FIELDS(X, p)                                                    \
    X(p##p048) X(p##p032) X(p##p016) X(p##p000) X(p##p112) X(p##p096) X(p##p080)  \
    X(p##p064) X(p##p176) X(p##p160) X(p##p144) X(p##p128) X(p##p240) X(p##p224)  \
    X(p##p208) X(p##p192) X(p##en) X(p##alpha) X(p##256)
#define VT_DS_HWREG_FIELDS(X)                                                      \
    X(tdshp_softcoring_gain) X(tdshp_gain_high) X(tdshp_gain_mid) X(tdshp_ink_sel) \
    X(tdshp_bypass_high) X(tdshp_bypass_mid) X(tdshp_en) X(tdshp_limit_ratio)      \
    X(tdshp_gain) X(tdshp_coring_zero) X(tdshp_coring_thr) X(tdshp_coring_value)   \
    X(tdshp_bound) X(tdshp_limit) X(tdshp_sat_proc) X(tdshp_ac_lpf_coe)            \
    X(tdshp_clip_thr) X(tdshp_clip_ratio) X(tdshp_clip_en)                         \
    VT_DS_YLEV_FIELDS(X, tdshp_ylev_)                                              \
    VT_DS_PBC_FIELDS(X, pbc1_) VT_DS_PBC_FIELDS(X, pbc2_) VT_DS_PBC_FIELDS(X, pbc3_) \
    X(tdshp_mid_softlimit_ratio) X(tdshp_mid_coring_zero) X(tdshp_mid_coring_thr)  \
    X(tdshp_mid_softcoring_gain) X(tdshp_mid_coring_value) X(tdshp_mid_bound)      \
    X(tdshp_mid_limit)                                                             \
    X(tdshp_high_softlimit_ratio) X(tdshp_high_coring_zero) X(tdshp_high_coring_thr) \
    X(tdshp_high_softcoring_gain) X(tdshp_high_coring_value) X(tdshp_high_bound)   \
    X(tdshp_high_limit)                                                            \
    X(edf_clip_ratio_inc) X(edf_edge_gain) X(edf_detail_gain) X(edf_flat_gain)     \
    X(edf_gain_en) X(edf_edge_th) X(edf_detail_fall_th) X(edf_detail_rise_th)      \
    X(edf_flat_th) X(edf_edge_slope) X(edf_detail_fall_slope)                      \
    X(edf_detail_rise_slope) X(edf_flat_slope) X(edf_edge_mono_slope)              \
    X(edf_edge_mono_th) X(edf_edge_mag_slope) X(edf_edge_mag_th)                   \
    X(edf_edge_trend_flat_mag) X(edf_edge_trend_slope) X(edf_edge_trend_th)        \
    X(edf_bld_wgt_mag) X(edf_bld_wgt_mono) X(edf_bld_wgt_trend)                    \
    X(tdshp_cboost_lmt_u) X(tdshp_cboost_lmt_l) X(tdshp_cboost_en)                 \
    X(tdshp_cboost_gain) X(tdshp_cboost_yconst) X(tdshp_cboost_yoffset_sel)        \
    X(tdshp_cboost_yoffset)                                                        \
    VT_DS_YLEV_FIELDS(X, tdshp_post_ylev_)

#define VT_DS_U32_FIELD(f) uint32_t f;
#define VT_DS_I32_FIELD(f) int32_t f;

struct DSHWReg {
    VT_DS_HWREG_FIELDS(VT_DS_U32_FIELD)
};
static_assert(sizeof(DSHWReg) == 146 * 4, "DSHWReg is 146 words");
VT_WORD_AT(DSHWReg, tdshp_clip_en, 18);
VT_WORD_AT(DSHWReg, tdshp_ylev_p048, 19);
VT_WORD_AT(DSHWReg, tdshp_ylev_256, 37);
VT_WORD_AT(DSHWReg, pbc1_radius_r, 38);
VT_WORD_AT(DSHWReg, pbc2_radius_r, 53);
VT_WORD_AT(DSHWReg, pbc3_radius_r, 68);
VT_WORD_AT(DSHWReg, tdshp_mid_softlimit_ratio, 83);
VT_WORD_AT(DSHWReg, tdshp_high_softlimit_ratio, 90);
VT_WORD_AT(DSHWReg, edf_clip_ratio_inc, 97);
VT_WORD_AT(DSHWReg, tdshp_cboost_lmt_u, 120);
VT_WORD_AT(DSHWReg, tdshp_post_ylev_p048, 127);
VT_WORD_AT(DSHWReg, tdshp_post_ylev_256, 145);

// One frame as the host describes it.
struct DSInput {
    uint32_t SrcWidth;
    uint32_t SrcHeight;
    uint32_t DstWidth;
    uint32_t DstHeight;
    // 0: the ISO is filtered over frames and every frame is calculated;
    // otherwise the ISO is used as given and an unchanged frame reuses the
    // last output.
    uint32_t VideoImgSwitch;
    uint32_t inISOSpeed;
    DSHWReg iHWReg;          // the registers proposed for this frame
    uint32_t iIspScenario;   // 0..12 in the low 16 bits
    uint32_t iIsIspScenario; // 1: the tuning set follows iIspScenario
    uint32_t DebugFlagsDS;   // bit 0: print the tuning-set choice
};
static_assert(sizeof(DSInput) == 155 * 4, "DSInput is 155 words");
VT_WORD_AT(DSInput, inISOSpeed, 5);
VT_WORD_AT(DSInput, iHWReg, 6);
VT_WORD_AT(DSInput, iIspScenario, 152);
VT_WORD_AT(DSInput, iIsIspScenario, 153);
VT_WORD_AT(DSInput, DebugFlagsDS, 154);

struct DSOutput {
    DSHWReg iHWReg;  // the registers to program
};
static_assert(sizeof(DSOutput) == 146 * 4, "DSOutput is 146 words");

// The sharpness tuning set, 65 signed words. Ratios and ratio thresholds
// are x1024. ISO offsets come in threes (clip2, clip1, clip0), the
// ultra-resolution offsets in pairs (clip1, clip0).
#define VT_DS_ISO3(X, n) X(n##_clip2) X(n##_clip1) X(n##_clip0)
#define VT_DS_UR2(X, n) X(n##_clip1) X(n##_clip0)
#define VT_DS_REG_FIELDS(X)                                                        \
    X(DS_en) X(iUpSlope) X(iUpThreshold) X(iDownSlope) X(iDownThreshold)           \
    X(iISO_en) X(iISO_thr1) X(iISO_thr0) X(iISO_thr3) X(iISO_thr2) X(iISO_IIR_alpha) \
    VT_DS_ISO3(X, iCorZero) VT_DS_ISO3(X, iCorThr) VT_DS_ISO3(X, iCorGain)         \
    VT_DS_ISO3(X, iGain) VT_DS_ISO3(X, iHighCorZero) VT_DS_ISO3(X, iHighCorThr)    \
    VT_DS_ISO3(X, iHighCorGain) VT_DS_ISO3(X, iMidCorZero) VT_DS_ISO3(X, iMidCorThr) \
    VT_DS_ISO3(X, iMidCorGain) VT_DS_ISO3(X, i_edf_flat_th)                        \
    VT_DS_ISO3(X, i_edf_detail_rise_th)                                            \
    X(iUltraRes_en) X(iUltraRes_ratio_thr2) X(iUltraRes_ratio_thr1)                \
    X(iUltraRes_ratio_thr0) VT_DS_UR2(X, iUltraRes_gain_mid)                       \
    VT_DS_UR2(X, iUltraRes_gain_high) VT_DS_UR2(X, iUltraRes_edf_edge_gain)        \
    VT_DS_UR2(X, iUltraRes_edf_detail_gain) VT_DS_UR2(X, iUltraRes_edf_flat_gain)  \
    VT_DS_UR2(X, iUltraRes_clip_thr) VT_DS_UR2(X, iUltraRes_clip_ratio)

struct DSReg {
    VT_DS_REG_FIELDS(VT_DS_I32_FIELD)
};
static_assert(sizeof(DSReg) == 65 * 4, "DSReg is 65 words");
VT_WORD_AT(DSReg, iISO_en, 5);
VT_WORD_AT(DSReg, iISO_IIR_alpha, 10);
VT_WORD_AT(DSReg, iCorZero_clip2, 11);
VT_WORD_AT(DSReg, iHighCorZero_clip2, 23);
VT_WORD_AT(DSReg, iMidCorZero_clip2, 32);
VT_WORD_AT(DSReg, i_edf_flat_th_clip2, 41);
VT_WORD_AT(DSReg, iUltraRes_en, 47);
VT_WORD_AT(DSReg, iUltraRes_gain_mid_clip1, 51);
VT_WORD_AT(DSReg, iUltraRes_edf_detail_gain_clip1, 57);
VT_WORD_AT(DSReg, iUltraRes_clip_ratio_clip0, 64);

// The three gains that transitions move.
struct DSTransitionRegs {
    uint32_t tdshp_gain_mid;
    uint32_t tdshp_gain_high;
    uint32_t tdshp_gain;
};
static_assert(sizeof(DSTransitionRegs) == 3 * 4, "DSTransitionRegs is 3 words");

struct DSTransitionSettings {
    int32_t iStep;   // frames a transition takes
    int32_t iParam;  // stored as given; the library does not read it
};
static_assert(sizeof(DSTransitionSettings) == 2 * 4, "DSTransitionSettings is 2 words");

// Dump name tables, one C string per word.
VISTUNE_API extern char const* DSReg_cmparam[65];
VISTUNE_API extern char const* DSInput_cmparam[155];
VISTUNE_API extern char const* DSOutput_cmparam[146];

constexpr int kDSEntries = 11;         // tuning and register sets by level
constexpr int kDSScenarios = 13;       // ISP scenarios of the level table
constexpr int kDSLogNames = 3;         // DSInfo, DSRegDump, URInfo

// The dynamic sharpness engine. Host order: construct; onInitPlatform;
// optionally onLoadXML and the transition setters; then per frame
// onLoadTable, logMechanism, optionally a selector, and onCalculate.
class VISTUNE_API CPQDSFW {
public:
    CPQDSFW();
    explicit CPQDSFW(bool isDisplay);
    ~CPQDSFW();
    CPQDSFW(CPQDSFW const&) = delete;
    CPQDSFW& operator=(CPQDSFW const&) = delete;

    // --- Set-up and tuning ---------------------------------------------------
    // Built-in state: tuning sets, register sets, transitions and the
    // strength and step properties. Discards customer values. Returns 0.
    int DSInitialize();
    // Built-in tuning into reg, then copied into the platform copy.
    void DSRegInit(DSReg* reg);
    void DSHWRegInit(DSHWReg* reg);
    // Customer values over the current set, then the platform copy from it.
    void onInitPlatform();
    // A 272-byte tuning blob into the current set; a bad blob changes nothing.
    void onLoadXML(unsigned char* blob);
    // Before each frame: the platform copy, or with iIsIspScenario 1 the
    // tuning set and register set of the scenario's level (the registers go
    // into the host's input).
    void onLoadTable(DSInput* input);
    void logMechanism(DSInput const* input);
    // Dumps 65 words as a DSReg, 155 as a DSInput or 146 as a DSOutput and
    // returns 1; any other count writes nothing and returns 0.
    int DumpReg(void* values, char* buf, int& offset, int bufSize, int count);

    // --- Frame calculation ----------------------------------------------------
    // The frame: transition, then (with DS_en) ratios, DSCore,
    // UltraResolution and ISOAdaptive. With VideoImgSwitch set, an input and
    // tuning set equal to the last frame's reuse its output.
    void onCalculate(DSInput const* input, DSOutput* output);
    void DSGetScalingRatio(DSInput const* input);
    void DSCore(DSInput const* input, DSOutput* output);
    void UltraResolution(DSInput const* input, DSOutput* output);
    void ISOAdaptive(DSInput const* input, DSOutput* output);

    // Arithmetic of the stages; they use no state.
    int IsoAdpAlphaBlending(int a, int b, int w, int bits);
    int AlphaBlend(int a, int b, int w, int n);
    int min2(int a, int b);
    int max2(int a, int b);
    int DSSyncCorGain(int x, int a, int b);
    int UltraResGetReg(int r, int value, int t0, int t1, int t2, int c0, int c1, int lo, int hi);
    int IsoAdpGetReg(int iso, int value, int t0, int t1, int t2, int t3, int c0, int c1, int c2,
                     int lo, int hi);
    int IsoAdpGetCorGain(int gain, int softOld, int zero, int thr, int coringValue, int corGain);
    int IsoAdpGetCorValue(int zero, int thr, int gain, int soft);

    // --- Transitions ----------------------------------------------------------
    // Asks for the next register switch to be eased in; cleared when the
    // three gains reach the host's values.
    int EnableDSHPTransition(bool on);
    int InitialDSTransitionSettings(DSTransitionSettings& s, int steps, int second);
    void SetSmoothToSharpStep(int n);
    void SetSharpToSmoothStep(int n);
    int GetSmoothToSharpStep();
    int GetSharpToSmoothStep();
    int InitialDSTransitionRegs(DSTransitionRegs& r);
    bool IfDiffDSTransitionRegs(DSTransitionRegs const* a, DSTransitionRegs const* b,
                                DSInput const* in);
    int AssignDSTransitionRegs(DSTransitionRegs* dst, DSTransitionRegs* src, DSInput const* in,
                               DSOutput const* out);
    int TransitionRegsToOutput(DSOutput* out, DSTransitionRegs& r);
    int GetTransitionRegWeight(DSTransitionRegs* r);
    int ComparedDSTransitionRegs(DSTransitionRegs* a, DSTransitionRegs* b);
    unsigned ModeInterpolation(unsigned a, unsigned b, int k, int n);
    int onTransition(DSTransitionSettings const& s);
    int onTransition();

    // --- Parameter-set selectors ---------------------------------------------
    // Between onLoadTable and onCalculate: the set index for the scene (sel
    // in: the previous one, -1 for none), and with ultra-resolution on the
    // gain clips of this frame by the quantisation parameter.
    void PQ_selector(PQSelectorInput in, int& sel);
    void AIPQ_selector(float const* prob, float (&sn)[5], int fbWidth, int fbHeight, int srcWidth,
                       int srcHeight, int QPSum, int& sel);

    // --- Clear zoom and grain registers ----------------------------------------
    // The clear-zoom form of onLoadTable: for ISP-scenario frames, entry 0
    // with the sharpness stage off and the registers of the customer table
    // (a ClzTuningTable, may be null) interpolated for ISO and zoom.
    void onLoadTable(DSInput* input, void* table);
    // Grain registers of one frame; keeps the shading compensation for the
    // tiles that follow.
    void HFG_FW_compute_frame(HFGInput_frame const* input, HFGOutput_frame* output);
    void HFG_FW_compute_tile(HFGInput_tile const* input, HFGOutput_tile* output);

    // --- State, in this order ---------------------------------------------------
    uint32_t mHfgHrzComp = 0;  // shading compensation of the last grain frame
    uint32_t mHfgVrzComp = 0;
    DSReg* pDSReg = nullptr;          // the current tuning set
    DSReg* pDSRegPlatform = nullptr;  // defaults plus customer values
    DSReg iDSRegEntry[kDSEntries] = {};
    DSHWReg iDSHWRegEntry[kDSEntries] = {};
    int iTdshpLevel[kDSScenarios] = {};  // entry per ISP scenario
    DSInput mLastInput = {};             // of the last fully calculated frame
    DSOutput mLastOutput = {};
    DSReg* pDSRegLast = nullptr;         // tuning set of that frame
    DSTransitionSettings mSmoothToSharp = {};
    DSTransitionSettings mSharpToSmooth = {};
    DSTransitionRegs mTargetRegs = {};
    DSTransitionRegs mStartRegs = {};
    DSTransitionRegs mCurrentRegs = {};
    int mTransitionCount = 0;
    int mTransitionDirection = 0;  // 1 toward sharper
    bool mTransitionEnable = false;
    int mTdshpSel = 0;
    int mShpStrength = 0;  // user level 0..5, 0: tuning decides
    int mShpStep = 0;      // step override, negative: none
    int mURStrength = 0;   // user ultra-resolution level 0..2
    bool mIsDisplay = false;
    int mPrevISO = 0;      // filtered ISO of the previous frame
    int iUpScalingRatioHoriz = 0;  // x1024
    int iDownScalingRatioHoriz = 0;
    int iUpScalingRatioVert = 0;
    int iDownScalingRatioVert = 0;
    PQLoggingMechanism* mLogger = nullptr;
    char const** mLogNames = nullptr;
    int mLogLevels[kDSLogNames] = {};
};
VT_WORD_AT(CPQDSFW, mHfgVrzComp, 1);
static_assert(offsetof(CPQDSFW, pDSReg) == 8, "the tuning-set pointer follows the grain words");

// ===========================================================================
// Clear zoom
// ===========================================================================
//
// A customer table of register sets on a grid of zoom ratios and ISO
// levels, handed over by the host as a pointer, tunes the resizer and the
// sharpness block together for ISP-scenario frames.

// One interpolated register set, 55 signed words: the resizer's tuning
// words, parts of its enhancement registers, and 23 sharpness registers.
struct ClzTuningReg {
    int32_t ultraResEnable;
    int32_t IBSE_clip_ratio;
    int32_t IBSE_clip_thr;
    int32_t IBSE_gaincontrol_gain;
    int32_t tapAdaptSlope;
    int32_t dynibse_gain;
    int32_t etc[8];            // RszRegClearZoom words 25-32 (signal_enhance_mod ..)
    int32_t sim_prot[11];      // RszRegClearZoom words 54-64 (etc_sim_prot_gaincontrol_zero ..)
    int32_t ibse_gaincontrol[7];  // RszRegClearZoom words 0-6
    // Sharpness registers.
    int32_t tdshp_en, tdshp_gain_mid, tdshp_gain_high, tdshp_softcoring_gain, tdshp_coring_thr,
        tdshp_coring_zero, tdshp_gain, tdshp_limit_ratio, tdshp_limit, tdshp_bound,
        tdshp_coring_value, tdshp_clip_en, tdshp_clip_ratio, tdshp_clip_thr;
    int32_t pbc1_gain, pbc1_lpf_gain, pbc2_gain, pbc2_lpf_gain, pbc3_gain, pbc3_lpf_gain;
    int32_t edf_flat_gain, edf_detail_gain, edf_edge_gain;
};
static_assert(sizeof(ClzTuningReg) == 55 * 4, "ClzTuningReg is 55 words");
VT_WORD_AT(ClzTuningReg, etc, 6);
VT_WORD_AT(ClzTuningReg, sim_prot, 14);
VT_WORD_AT(ClzTuningReg, ibse_gaincontrol, 25);
VT_WORD_AT(ClzTuningReg, tdshp_en, 32);
VT_WORD_AT(ClzTuningReg, edf_edge_gain, 54);

// The customer clear-zoom table: exactly 11,084 bytes of little-endian
// signed words. It carries no size, check code or layout mark, so the host
// must hand over a block of this size. Set r*10 + i belongs to ratio level
// r and ISO level i; counts are used as 1..5 and 1..10.
struct ClzTuningTable {
    int32_t ratioCount;
    int32_t ratioLevels[5];  // zoom in percent, ascending (100: no zoom)
    int32_t isoCount;
    int32_t isoLevels[10];   // ascending
    int32_t defaultUpTable;
    int32_t defaultDownTable;
    int32_t switchRatio6Tap6nTap;
    int32_t switchRatio6nTapAcc;
    ClzTuningReg sets[50];
};
static_assert(sizeof(ClzTuningTable) == 11084, "the clear-zoom table is 11,084 bytes");
VT_WORD_AT(ClzTuningTable, isoCount, 6);
VT_WORD_AT(ClzTuningTable, defaultUpTable, 17);
VT_WORD_AT(ClzTuningTable, sets, 21);

// Interpolates `out` for the ISO and the zoom dstWidth/srcWidth (the
// smaller of the two directions) from `table` (a ClzTuningTable).
VISTUNE_API void CZTuning(unsigned iso, unsigned srcWidth, unsigned srcHeight, unsigned dstWidth,
                          unsigned dstHeight, void* table, ClzTuningReg* out);
// Bracket of `value` in `list` (a count >= 1, then the levels): ref gets the
// lower and upper level's index, then the lower and upper level.
VISTUNE_API void CZCalRegRef(int value, int* list, unsigned* ref);
// Word-wise interpolation of two sets of `bytes` bytes for `value` between
// the levels lo (set a) and hi (set b); each word rounded and limited to
// 0..255. Outside the bracket the nearer set is copied.
VISTUNE_API void CZRegInterpolation(int lo, int hi, int value, void* a, void* b, int bytes, void* out);
VISTUNE_API void CZtuningLog(void* reg, int flags);
// The resizer part of a ClzTuningReg into the tuning and enhancement
// registers; zeroes every ratio-group offset so that the zoom-adaptive
// stage passes the clear-zoom values through. Returns clz.
VISTUNE_API void* SetRszSWReg(void* clz, RszReg* reg, RszRegClearZoom* hw);
// The 23 sharpness words (from word 32 of a ClzTuningReg) into `hw`; with
// bit 0 of flags, ten "[DS][CZ]" lines on standard output.
VISTUNE_API void SetDSHWReg(void* part, DSHWReg* hw, int flags);

// ===========================================================================
// Grain registers and camera grain wrapper
// ===========================================================================

// The grain block's frame description, 52 unsigned words.
struct HFGInput_frame {
    uint32_t MDP_input_width, MDP_input_height, MDP_output_width, MDP_output_height;
    uint32_t MDP_crop_x, MDP_crop_y;
    uint32_t SLK_HRZ_COMP, SLK_VRZ_COMP;  // ISP shading compensation
    uint32_t SLK_CENTR_X, SLK_CENTR_Y;
    uint32_t SLK_R_0, SLK_R_1, SLK_R_2;
    uint32_t SLK_GAIN_0, SLK_GAIN_1, SLK_GAIN_2, SLK_GAIN_3, SLK_GAIN_4;
    uint32_t SLK_SLP_1, SLK_SLP_2, SLK_SLP_3, SLK_SLP_4;
    uint32_t SLK_SET_ZERO;
    uint32_t HFG_NOISE_GSEED;  // 0: seeded from the clock
    uint32_t HFG_IMAGE_WD;
    uint32_t HFG_NOISE_SEED0, HFG_NOISE_SEED1, HFG_NOISE_SEED2;
    uint32_t HFC_NOISE_STD;
    uint32_t HFC_SL2_LINK_EN;  // 0: default shading, 1: from the SLK words
    uint32_t HFC_LUMA_CPX1, HFC_LUMA_CPX2, HFC_LUMA_CPX3;
    uint32_t HFC_LUMA_CPY0, HFC_LUMA_CPY1, HFC_LUMA_CPY2, HFC_LUMA_CPY3;
    uint32_t HFC_LUMA_SP0, HFC_LUMA_SP1, HFC_LUMA_SP2, HFC_LUMA_SP3;
    uint32_t HFC_SL2_CPX1, HFC_SL2_CPX2, HFC_SL2_CPX3;
    uint32_t HFC_SL2_CPY0, HFC_SL2_CPY1, HFC_SL2_CPY2, HFC_SL2_CPY3;
    uint32_t HFC_SL2_SP0, HFC_SL2_SP1, HFC_SL2_SP2, HFC_SL2_SP3;
};
static_assert(sizeof(HFGInput_frame) == 52 * 4, "HFGInput_frame is 52 words");
VT_WORD_AT(HFGInput_frame, SLK_HRZ_COMP, 6);
VT_WORD_AT(HFGInput_frame, SLK_SET_ZERO, 22);
VT_WORD_AT(HFGInput_frame, HFG_NOISE_GSEED, 23);
VT_WORD_AT(HFGInput_frame, HFC_SL2_LINK_EN, 29);
VT_WORD_AT(HFGInput_frame, HFC_SL2_CPX1, 41);
VT_WORD_AT(HFGInput_frame, HFC_SL2_SP3, 51);

// The grain block's registers, 46 unsigned words.
struct HFGOutput_frame {
    uint32_t oSL2_HRZ_COMP, oSL2_VRZ_COMP;
    uint32_t oSL2_CENTR_X, oSL2_CENTR_Y;
    uint32_t oSL2_R_0, oSL2_R_1, oSL2_R_2;
    uint32_t oSL2_GAIN_0, oSL2_GAIN_1, oSL2_GAIN_2, oSL2_GAIN_3, oSL2_GAIN_4;
    uint32_t oSL2_SLP_1, oSL2_SLP_2, oSL2_SLP_3, oSL2_SLP_4;
    uint32_t oSL2_SET_ZERO;
    uint32_t oHFG_NOISE_GSEED, oHFG_IMAGE_WD;
    uint32_t oHFG_NOISE_SEED0, oHFG_NOISE_SEED1, oHFG_NOISE_SEED2;
    uint32_t oHFC_NOISE_STD, oHFC_SL2_LINK_EN;
    uint32_t oHFC_LUMA_CPX1, oHFC_LUMA_CPX2, oHFC_LUMA_CPX3;
    uint32_t oHFC_LUMA_CPY0, oHFC_LUMA_CPY1, oHFC_LUMA_CPY2, oHFC_LUMA_CPY3;
    uint32_t oHFC_LUMA_SP0, oHFC_LUMA_SP1, oHFC_LUMA_SP2, oHFC_LUMA_SP3;
    uint32_t oHFC_SL2_CPX1, oHFC_SL2_CPX2, oHFC_SL2_CPX3;
    uint32_t oHFC_SL2_CPY0, oHFC_SL2_CPY1, oHFC_SL2_CPY2, oHFC_SL2_CPY3;
    uint32_t oHFC_SL2_SP0, oHFC_SL2_SP1, oHFC_SL2_SP2, oHFC_SL2_SP3;
};
static_assert(sizeof(HFGOutput_frame) == 46 * 4, "HFGOutput_frame is 46 words");
VT_WORD_AT(HFGOutput_frame, oSL2_SET_ZERO, 16);
VT_WORD_AT(HFGOutput_frame, oHFG_NOISE_GSEED, 17);
VT_WORD_AT(HFGOutput_frame, oHFC_LUMA_CPX1, 24);
VT_WORD_AT(HFGOutput_frame, oHFC_SL2_CPX1, 35);

// One tile's size and position in the frame, pixels.
struct HFGInput_tile {
    uint32_t tile_width, tile_height, tile_x, tile_y;
};
static_assert(sizeof(HFGInput_tile) == 4 * 4, "HFGInput_tile is 4 words");

// Per-tile values: shading phases, the tile inside its 16-aligned window,
// and that window.
struct HFGOutput_tile {
    uint32_t hrz_phase, vrz_phase;  // compensation x tile position
    uint32_t tile_width, tile_height;
    uint32_t first_col, last_col, first_row, last_row;
    uint32_t win_x, win_y;
    uint32_t win_width, win_height;
};
static_assert(sizeof(HFGOutput_tile) == 12 * 4, "HFGOutput_tile is 12 words");

extern VISTUNE_API char const* const HFGInput_frame_cmparam[52];
extern VISTUNE_API char const* const HFGOutput_frame_cmparam[46];

// The camera's grain tuning for one ISO level, 29 words; word i feeds
// HFGInput_frame word 23 + i.
struct FEATURE_NVRAM_HFG_TUNINGREG_T {
    uint32_t HFG_NOISE_GSEED, HFG_IMAGE_WD;
    uint32_t HFG_NOISE_SEED0, HFG_NOISE_SEED1, HFG_NOISE_SEED2;
    uint32_t HFC_NOISE_STD, HFC_SL2_LINK_EN;
    uint32_t HFC_LUMA_CPX1, HFC_LUMA_CPX2, HFC_LUMA_CPX3;
    uint32_t HFC_LUMA_CPY0, HFC_LUMA_CPY1, HFC_LUMA_CPY2, HFC_LUMA_CPY3;
    uint32_t HFC_LUMA_SP0, HFC_LUMA_SP1, HFC_LUMA_SP2, HFC_LUMA_SP3;
    uint32_t HFC_SL2_CPX1, HFC_SL2_CPX2, HFC_SL2_CPX3;
    uint32_t HFC_SL2_CPY0, HFC_SL2_CPY1, HFC_SL2_CPY2, HFC_SL2_CPY3;
    uint32_t HFC_SL2_SP0, HFC_SL2_SP1, HFC_SL2_SP2, HFC_SL2_SP3;
};
static_assert(sizeof(FEATURE_NVRAM_HFG_TUNINGREG_T) == 116, "grain tuning set is 116 bytes");

// The wrapper's register block; only word 2 is read.
struct TAdaptiveHFGReg {
    uint32_t word0;      // 1
    uint32_t word1;      // 0
    uint32_t debugFlag;  // bit 0: every gated message of the wrapper
    uint32_t word3;      // 0
};
static_assert(sizeof(TAdaptiveHFGReg) == 4 * 4, "TAdaptiveHFGReg is 4 words");

// The wrapper's EXIF block; nothing fills it, it is dumped as zeros.
struct TAdaptiveHFGExif {
    uint32_t HFG_ISO, HFG_LV;
};
extern VISTUNE_API char const* const TAdaptiveHFG_Exif_cmparam[2];

VISTUNE_API int InitTAdaptiveHFGReg(TAdaptiveHFGReg& reg);

// Word-wise interpolation of two grain sets of `size` bytes for ISO `value`
// between lo (set a) and hi (set b), each word rounded and limited to
// 0..4095; outside the bracket the nearer set is copied unchanged. (The
// camera dynamic range family has a signed overload of this name.)
VISTUNE_API void RegInterpolation(unsigned int lo, unsigned int hi, unsigned int value, void* a, void* b,
                                  int size, void* out);

// Drives the grain block of a sharpness object for the camera: per frame
// the two tuning sets bracketing the ISO are interpolated into the frame
// input, the ISP's lens-shading registers unpacked into it, and the
// registers computed.
//
// Host duties: the ISP register image holds at least 4251 words (the
// shading block is words 4240-4250); the last frame's input and output stay
// valid until the dumps that follow it; the sharpness object outlives the
// wrapper. The debug mask is process-wide: all instances share it.
class VISTUNE_API TAdaptiveHFG {
public:
    explicit TAdaptiveHFG(CPQDSFW* sharpness);
    ~TAdaptiveHFG();
    TAdaptiveHFG(TAdaptiveHFG const&) = delete;
    TAdaptiveHFG& operator=(TAdaptiveHFG const&) = delete;

    // 1 in tuning mode, 0 after a normal frame, -1 when a tuning set is
    // missing or a required pointer is null.
    int onCalculateFrame(unsigned int iso, unsigned int isoUpper, unsigned int isoLower,
                         void const* nvramUpper, void const* nvramLower, void const* ispRegs,
                         HFGInput_frame* input, HFGOutput_frame* output, unsigned int tuningMode);
    int onCalculateTile(HFGInput_tile const* input, HFGOutput_tile* output);
    int GetCustomParameters(unsigned int iso, unsigned int isoUpper, unsigned int isoLower,
                            void const* nvramUpper, void const* nvramLower, HFGInput_frame* input);
    int AdaptiveRegister(void const* ispRegs, HFGInput_frame* input);
    int ApplyNvramTuningRegisterToHFGFrameInput(FEATURE_NVRAM_HFG_TUNINGREG_T* set, HFGInput_frame* input);

    // Dumps of the last frame: input (52 lines), output (46) and, for modes
    // 0 and 1, the EXIF block (2). 0 for a null buffer, else 1.
    int DumpInfo(int mode, char* buf, int& offset, int bufSize);
    int DumpExif(char* buf, int& offset, int bufSize);
    int DumpMDP(char* buf, int& offset, int bufSize);

    // The register block; the host sets its debug word here.
    TAdaptiveHFGReg* m_pReg = nullptr;

private:
    CPQDSFW* m_pDSFW = nullptr;
    HFGInput_frame* m_pLastInput = nullptr;
    HFGOutput_frame* m_pLastOutput = nullptr;
    TAdaptiveHFGExif* m_pExif = nullptr;
    uint32_t* m_pSpare = nullptr;
};

#endif
