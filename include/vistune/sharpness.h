// Sharpness and scaling: the dynamic sharpness engine CPQDSFW with its
// transitions and scene selectors, the resizer's scaler registers CPQRszFW,
// the clear-zoom tuning the two share, and the camera grain registers with
// their ISO-adaptive wrapper TAdaptiveHFG.
#ifndef VISTUNE_SHARPNESS_H
#define VISTUNE_SHARPNESS_H

#include <cstddef>
#include <cstdint>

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

// ===========================================================================
// Clear zoom
// ===========================================================================

// ===========================================================================
// Grain registers and camera grain wrapper
// ===========================================================================

#endif
