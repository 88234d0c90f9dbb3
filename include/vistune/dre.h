// Dynamic range enhancement: per-block 17-point local tone curves for a grid
// of up to 8 x 16 blocks. The display-side engine (CDREVPTopFW, CDREVPCoreFW)
// and the camera-side engine (CDRETopFW, CDRECoreFW) with its ISO- and
// light-value-adaptive wrapper TAdaptiveCALTM; also the scene-selector input
// PQSelectorInput shared with the sharpness and colour selectors.
//
// Every host record is a plain sequence of 32-bit words, signed unless a
// field says otherwise; block arrays are [row][column] with room for 8 rows
// and 16 columns. Block curves are 17 points on an 8-bit scale (identity 0,
// 16, ..., 240, 255); float curves carry 7 more fraction bits (x 128).
#ifndef VISTUNE_DRE_H
#define VISTUNE_DRE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "vistune/export.h"
#include "vistune/sdr2hdr.h"  // ImgLumParam of the scene-selector input

class PQLoggingMechanism;
struct PQSelectorInput;

// ===========================================================================
// Block grid, statistics and registers
// ===========================================================================

constexpr int mdpDREVP_BLK_NUM_X = 16;  // block columns the arrays hold
constexpr int mdpDREVP_BLK_NUM_Y = 8;   // block rows the arrays hold
constexpr int kDREBins = 17;            // histogram bins and curve points

// Frame and tile geometry, handed to the set-up and to DREFrameHWRegCal.
// The camera record is the first 18 words of the display one.
#define VT_DRE_INIT_PARAM_WORDS                                                  \
    int32_t frame_width;                                                          \
    int32_t frame_height;                                                         \
    int32_t tile_x_start; /* tile columns and rows in frame coordinates, */       \
    int32_t tile_x_end;   /* ends inclusive */                                    \
    int32_t tile_y_start;                                                         \
    int32_t tile_y_end;                                                           \
    int32_t act_win_x_start;                                                      \
    int32_t act_win_x_end;                                                        \
    int32_t act_win_y_start;                                                      \
    int32_t act_win_y_end;                                                        \
    int32_t last_tile_x_flag;                                                     \
    int32_t last_tile_y_flag;                                                     \
    int32_t win_x_start; /* window in frame coordinates */                        \
    int32_t win_x_end;                                                            \
    int32_t win_y_start;                                                          \
    int32_t win_y_end;                                                            \
    int32_t save_first_blk_col_flag;                                              \
    int32_t save_last_blk_col_flag;

struct DREInitParam {
    VT_DRE_INIT_PARAM_WORDS
};
struct DREVPInitParam {
    VT_DRE_INIT_PARAM_WORDS
    // 0 BT.601 limited, 1 BT.709 limited, 2 BT.601 full, 4 BT.709 full;
    // 3 and every other value are taken as 1.
    int32_t color_standard;
};
static_assert(sizeof(DREInitParam) == 18 * 4, "DREInitParam is 18 words");
static_assert(sizeof(DREVPInitParam) == 19 * 4, "DREVPInitParam is 19 words");
VT_WORD_AT(DREInitParam, act_win_x_start, 6);
VT_WORD_AT(DREInitParam, win_x_start, 12);
VT_WORD_AT(DREInitParam, save_last_blk_col_flag, 17);
VT_WORD_AT(DREVPInitParam, color_standard, 18);

// One frame's block statistics (camera and display records are alike).
#define VT_DRE_TOP_INPUT_WORDS                                                   \
    uint32_t eventFlags; /* 16 configuration changed, 32 written, 64 read */     \
    int32_t DREMaxHisSet[8][16][17]; /* max(R,G,B) histogram per block */        \
    int32_t DRERGBMaxSum[8][16];                                                 \
    int32_t DREChromaHist[8][16];  /* skin confidence */                         \
    int32_t DREChromaHist2[8][16]; /* green confidence */                        \
    int32_t DREChromaHist3[8][16];                                               \
    int32_t DREFlatLineCountSet[8][16];                                          \
    int32_t DRELargeDiffCountSet[8][16];                                         \
    int32_t DREMaxDiffSet[8][16];                                                \
    int32_t dre_blk_x_num;                                                       \
    int32_t dre_blk_y_num;                                                       \
    int32_t IspScenario; /* 1 capture, 2 preview, otherwise none */              \
    int32_t PreWidth;                                                            \
    int32_t PreHeight;                                                           \
    int32_t CurWidth;                                                            \
    int32_t CurHeight;                                                           \
    int32_t PreFloatCurve[8][16][17]; /* last frame's CurFloatCurve */

struct DRETopInput {
    VT_DRE_TOP_INPUT_WORDS
};
struct DREVPTopInput {
    VT_DRE_TOP_INPUT_WORDS
};

// One frame's curves: 8-bit points for the hardware and the same curves
// x 128, which the host hands back as the next frame's PreFloatCurve.
#define VT_DRE_TOP_OUTPUT_WORDS   \
    int32_t DRECurveSet[8][16][17]; \
    int32_t CurFloatCurve[8][16][17];

struct DRETopOutput {
    VT_DRE_TOP_OUTPUT_WORDS
};
struct DREVPTopOutput {
    VT_DRE_TOP_OUTPUT_WORDS
};

#define VT_DRE_PIN_TOP(In, Out)                                 \
    static_assert(sizeof(In) == 21024, #In " is 21,024 bytes");  \
    static_assert(sizeof(Out) == 17408, #Out " is 17,408 bytes"); \
    VT_WORD_AT(In, DREMaxHisSet, 1);                            \
    VT_WORD_AT(In, DRERGBMaxSum, 2177);                         \
    VT_WORD_AT(In, DREChromaHist, 2305);                        \
    VT_WORD_AT(In, DREChromaHist2, 2433);                       \
    VT_WORD_AT(In, DREChromaHist3, 2561);                       \
    VT_WORD_AT(In, DREFlatLineCountSet, 2689);                  \
    VT_WORD_AT(In, DRELargeDiffCountSet, 2817);                 \
    VT_WORD_AT(In, DREMaxDiffSet, 2945);                        \
    VT_WORD_AT(In, dre_blk_x_num, 3073);                        \
    VT_WORD_AT(In, dre_blk_y_num, 3074);                        \
    VT_WORD_AT(In, IspScenario, 3075);                          \
    VT_WORD_AT(In, CurWidth, 3078);                             \
    VT_WORD_AT(In, CurHeight, 3079);                            \
    VT_WORD_AT(In, PreFloatCurve, 3080);                        \
    VT_WORD_AT(Out, CurFloatCurve, 2176)
VT_DRE_PIN_TOP(DRETopInput, DRETopOutput);
VT_DRE_PIN_TOP(DREVPTopInput, DREVPTopOutput);

// Block geometry words 0-31, alike in both hardware blocks.
#define VT_DRE_GEOMETRY_WORDS(X)                                                  \
    X(dre_blk_x_num) X(dre_blk_y_num) X(dre_blk_height) X(dre_blk_width)          \
    X(dre_blk_area) X(dre_x_alpha_base) X(dre_x_alpha_shift_bit)                  \
    X(dre_y_alpha_base) X(dre_y_alpha_shift_bit) X(dre_flat_length_th)            \
    X(dre_flat_length_slope) X(dre_blk_area_min) X(HSIZE) X(VSIZE)                \
    X(act_win_x_start) X(act_win_x_end) X(act_win_y_start) X(act_win_y_end)      \
    X(blk_num_x_start) X(blk_num_x_end) X(blk_cnt_x_start) X(blk_cnt_x_end)       \
    X(blk_num_y_start) X(blk_num_y_end) X(blk_cnt_y_start) X(blk_cnt_y_end)       \
    X(last_tile_x_flag) X(last_tile_y_flag) X(win_x_start) X(win_x_end)          \
    X(win_y_start) X(win_y_end)

// Camera hardware settings, words 34-88 of DREInitReg, with their defaults.
#define VT_DRE_INIT_HW_WORDS(X)                                                   \
    X(dre_s_lower, 24) X(dre_s_upper, 35) X(dre_y_lower, 70) X(dre_y_upper, 136)  \
    X(dre_h_lower, 85) X(dre_h_upper, 92)                                         \
    X(dre_bitplus_contour_range_th, 2) X(dre_bitplus_contour_range_slope, 64)     \
    X(dre_bitplus_diff_count_th, 3) X(dre_bitplus_diff_count_slope, 42)           \
    X(dre_bitplus_pxl_diff_th, 0) X(dre_bitplus_pxl_diff_slope, 64)               \
    X(dre_bitplus_noise_range_th, 10) X(dre_bitplus_noise_range_slope, 16)        \
    X(dre_bitplus_signchange_count_th, 8) X(dre_bitplus_signchange_count_slope, 32) \
    X(dre_bitplus_high_lvl_out_oft, 0) X(dre_bitplus_high_lvl_pxl_slope, 16)      \
    X(dre_bitplus_high_lvl_pxl_th, 6) X(dre_bitplus_high_lvl_out_oft2, 0)         \
    X(dre_bitplus_high_lvl_pxl_slope2, 16) X(dre_bitplus_high_lvl_pxl_th2, 20)    \
    X(dre_bitplus_to_ali_wgt, 8)                                                  \
    X(dre_pxl_diff_th_for_flat_pxl, 0) X(dre_pxl_diff_slope_for_flat_pxl, 32)     \
    X(dre_pxl_diff_th, 0) X(dre_pxl_diff_slope, 16)                               \
    X(dre_s_lower2, 8) X(dre_s_upper2, 20) X(dre_y_lower2, 70) X(dre_y_upper2, 176) \
    X(dre_h_lower2, 125) X(dre_h_upper2, 145)                                     \
    X(dre_s_lower3, 24) X(dre_s_upper3, 35) X(dre_y_lower3, 70) X(dre_y_upper3, 136) \
    X(dre_h_lower3, 85) X(dre_h_upper3, 92)                                       \
    X(dre_h_slope, 4) X(dre_s_slope, 4) X(dre_y_slope, 4) X(dre_h_slope2, 4)      \
    X(dre_s_slope2, 4) X(dre_y_slope2, 4) X(dre_h_slope3, 4) X(dre_s_slope3, 4)   \
    X(dre_y_slope3, 4)                                                            \
    X(bilateral_flt_en, 1) X(bilateral_impulse_noise_en, 1)                       \
    X(bilateral_range_flt_slope, 1) X(dre_bilateral_blending_wgt, 2)              \
    X(dre_bilateral_blending_en, 0) X(dre_bilateral_detect_en, 1)                 \
    X(have_bilateral_filter, 1)

// Software register words 0-67, alike in DREReg and DREVPReg, with the
// defaults both engines' onInitCommon write.
#define VT_DRE_REG_WORDS(X)                                                       \
    X(dre_fw_en, 1) X(dre_curve_en, 1) X(dre_gain_flt_en, 1)                      \
    X(bADLWeight1, 20) X(bADLWeight2, 44) X(bADLWeight3, 0)                       \
    X(bBSDCGain, 16) X(bBSACGain, 128) X(bBSLevel, 0) X(bMIDDCGain, 16)           \
    X(bMIDACGain, 128) X(bWSDCGain, 16) X(bWSACGain, 128) X(bWSLevel, 0)          \
    X(dre_dync_spike_wgt_min, 0) X(dre_dync_spike_wgt_max, 255)                   \
    X(dre_dync_spike_th, 144) X(dre_dync_spike_slope, 64)                         \
    X(bSpikeBlendmethod, 2) X(bSkinWgtSlope, 128) X(bSkinBlendmethod, 2)          \
    X(SkinDummy1, 0)                                                              \
    X(Layer0_Ratio, 128) X(Layer1_Ratio, 16) X(Layer2_Ratio, 0) X(Dark_Ratio, 256) \
    X(Bright_Ratio, 256)                                                          \
    X(dre_dync_flt_coef_min, 8) X(dre_dync_flt_coef_max, 32)                      \
    X(dre_dync_flt_ovr_pxl_th, 4) X(dre_dync_flt_ovr_pxl_slope, 50)               \
    X(dre_iir_force_range, 1)                                                     \
    X(LLPValue, 0) X(LLPRatio, 0) X(APLCompRatioLow, 255) X(APLCompRatioHigh, 255) \
    X(FltConfSlope, 300) X(FltConfTh, 0) X(BlkHistCountRatio, 3)                  \
    X(BinIdxDiffSlope, 224) X(BinIdxDiffTh, 0) X(BinIdxDiffWgtOft, 32)            \
    X(APLTh, 16) X(APLSlope, 128) X(APLWgtOft, 256)                               \
    X(APL2Th, 16) X(APL2Slope, 128) X(APL2WgtOft, 256) X(APL2WgtMax, 256)         \
    X(BlkSpaFltEn, 1) X(BlkSpaFltType, 1) X(LoadBlkCurveEn, 0) X(SaveBlkCurveEn, 0) \
    X(Flat_Length_Th_Base, 0) X(Flat_Length_Slope_Base, 384)                      \
    X(DZ_Fallback_En, 1) X(DZ_Size_Th, 50) X(DZ_Size_Slope, 64)                   \
    X(bGreenWgtSlope, 128)                                                        \
    X(dre_dync_compact_wgt_min, 0) X(dre_dync_compact_wgt_max, 255)               \
    X(dre_dync_compact_th, 128) X(dre_dync_compact_slope, 64)                     \
    X(bCompactBlendmethod, 2) X(dre_dync_compact_LowBoundBin, 5)                  \
    X(dre_dync_compact_HighBoundBin, 7) X(dre_dync_compact_BinMinWeight, 256)     \
    X(dre_dync_compact_BinMaxWeight, 640)

#define VT_DRE_FIELD(name) int32_t name;
#define VT_DRE_FIELD_DEF(name, def) int32_t name;

// Camera hardware register block (89 words).
struct DREInitReg {
    VT_DRE_GEOMETRY_WORDS(VT_DRE_FIELD)
    int32_t save_first_blk_col_flag;
    int32_t save_last_blk_col_flag;
    VT_DRE_INIT_HW_WORDS(VT_DRE_FIELD_DEF)
};
static_assert(sizeof(DREInitReg) == 89 * 4, "DREInitReg is 89 words");
VT_WORD_AT(DREInitReg, dre_blk_area, 4);
VT_WORD_AT(DREInitReg, dre_blk_area_min, 11);
VT_WORD_AT(DREInitReg, HSIZE, 12);
VT_WORD_AT(DREInitReg, blk_num_x_start, 18);
VT_WORD_AT(DREInitReg, win_x_start, 28);
VT_WORD_AT(DREInitReg, save_first_blk_col_flag, 32);
VT_WORD_AT(DREInitReg, dre_s_lower, 34);
VT_WORD_AT(DREInitReg, dre_bitplus_contour_range_th, 40);
VT_WORD_AT(DREInitReg, dre_bitplus_high_lvl_out_oft, 50);
VT_WORD_AT(DREInitReg, dre_pxl_diff_th_for_flat_pxl, 57);
VT_WORD_AT(DREInitReg, dre_s_lower2, 61);
VT_WORD_AT(DREInitReg, dre_s_lower3, 67);
VT_WORD_AT(DREInitReg, dre_h_slope, 73);
VT_WORD_AT(DREInitReg, bilateral_flt_en, 82);
VT_WORD_AT(DREInitReg, have_bilateral_filter, 88);

// Software register block of the camera engine (76 words); words 68-75 are
// only dumped.
struct DREReg {
    VT_DRE_REG_WORDS(VT_DRE_FIELD_DEF)
    int32_t face_brightness_compensation_th;
    int32_t face_brightness_compensation_slope;
    int32_t face_brightness_compensation_min;
    int32_t face_brightness_compensation_max;
    int32_t face_contrast_enhance_th;
    int32_t face_contrast_enhance_slope;
    int32_t face_contrast_enhance_min;
    int32_t face_contrast_enhance_max;
};

// Display register set (400 words): the unit of the tuning table, of
// onLoadTable and of the tuning blob. Words 125-399 are carried only.
struct DREVPReg {
    VT_DRE_REG_WORDS(VT_DRE_FIELD_DEF)
    int32_t dre_dync_flt_coef_increase;
    int32_t flatblknum_ratio;
    int32_t bColorWgtSlope;
    int32_t bColorBlendmethod;
    int32_t ColorDummy1;  // low byte row, second byte column (1-based) of the hand-out block
    int32_t initialTransitionPause;
    int32_t initialTransitionFrame;
    int32_t earlyTermSpikeWgtTh;
    int32_t earlyTermSkinWgtTh;
    int32_t earlyTermFlatWgtTh;
    int32_t deflickerEn;
    int32_t flickerColorRatioTh;
    int32_t flickerDetectTh;
    int32_t flickerAmplitudeTh;
    int32_t deflickerFallbackRatioTh;
    int32_t deflickerFallbackSlope;
    int32_t deflickerFallbackRatioMin;
    int32_t deflickerFallbackRatioMax;
    int32_t flickerDarkZoneDefine[17];
    int32_t fixedCurveEn;
    int32_t fixedCurveRoIX;
    int32_t fixedCurveRoIY;
    int32_t fixedCurveRoIW;
    int32_t fixedCurveRoIH;
    int32_t fixedCurve[17];
    int32_t reserved[275];
};

#define VT_DRE_PIN_REG(T)                          \
    VT_WORD_AT(T, bADLWeight1, 3);                 \
    VT_WORD_AT(T, bWSLevel, 13);                   \
    VT_WORD_AT(T, dre_dync_spike_wgt_min, 14);     \
    VT_WORD_AT(T, bSpikeBlendmethod, 18);          \
    VT_WORD_AT(T, Layer0_Ratio, 22);               \
    VT_WORD_AT(T, dre_dync_flt_coef_min, 27);      \
    VT_WORD_AT(T, dre_iir_force_range, 31);        \
    VT_WORD_AT(T, LLPValue, 32);                   \
    VT_WORD_AT(T, FltConfSlope, 36);               \
    VT_WORD_AT(T, BinIdxDiffSlope, 39);            \
    VT_WORD_AT(T, APLTh, 42);                      \
    VT_WORD_AT(T, APL2Th, 45);                     \
    VT_WORD_AT(T, BlkSpaFltEn, 49);                \
    VT_WORD_AT(T, Flat_Length_Th_Base, 53);        \
    VT_WORD_AT(T, DZ_Fallback_En, 55);             \
    VT_WORD_AT(T, bGreenWgtSlope, 58);             \
    VT_WORD_AT(T, dre_dync_compact_wgt_min, 59);   \
    VT_WORD_AT(T, bCompactBlendmethod, 63);        \
    VT_WORD_AT(T, dre_dync_compact_BinMaxWeight, 67)
VT_DRE_PIN_REG(DREReg);
VT_DRE_PIN_REG(DREVPReg);
static_assert(sizeof(DREReg) == 76 * 4, "DREReg is 76 words");
VT_WORD_AT(DREReg, face_brightness_compensation_th, 68);
VT_WORD_AT(DREReg, face_contrast_enhance_max, 75);
static_assert(sizeof(DREVPReg) == 1600, "DREVPReg is 400 words");
VT_WORD_AT(DREVPReg, dre_dync_flt_coef_increase, 68);
VT_WORD_AT(DREVPReg, ColorDummy1, 72);
VT_WORD_AT(DREVPReg, initialTransitionPause, 73);
VT_WORD_AT(DREVPReg, initialTransitionFrame, 74);
VT_WORD_AT(DREVPReg, earlyTermSpikeWgtTh, 75);
VT_WORD_AT(DREVPReg, deflickerEn, 78);
VT_WORD_AT(DREVPReg, deflickerFallbackRatioMax, 85);
VT_WORD_AT(DREVPReg, flickerDarkZoneDefine, 86);
VT_WORD_AT(DREVPReg, fixedCurveEn, 103);
VT_WORD_AT(DREVPReg, fixedCurve, 108);
VT_WORD_AT(DREVPReg, reserved, 125);

// Display hardware register block (words 0-115). Words 32-55, 58-60 and
// 85-115 carry hardware settings the library writes at set-up and never
// reads; 61-84 are the colour conversion of the stream's colour standard.
struct DREVPInitReg {
    VT_DRE_GEOMETRY_WORDS(VT_DRE_FIELD)
    int32_t hw_word32[24];       // words 32-55
    int32_t save_first_blk_col_flag;
    int32_t save_last_blk_col_flag;
    int32_t hw_word58;           // not written by the library
    int32_t hw_word59[2];        // words 59-60
    int32_t color_in_offset[3];  // 61-63, 9-bit two's complement
    int32_t color_yuv2rgb[9];    // 64-72, rows R, G, B; 13-bit two's complement, 1024 = 1.0
    int32_t color_out_offset[3]; // 73-75
    int32_t color_rgb2yuv[9];    // 76-84, rows Y, Cb, Cr; 11-bit two's complement
    int32_t hw_word85[31];       // words 85-115
};
static_assert(sizeof(DREVPInitReg) == 116 * 4, "DREVPInitReg is 116 words");
VT_WORD_AT(DREVPInitReg, dre_blk_width, 3);
VT_WORD_AT(DREVPInitReg, win_y_end, 31);
VT_WORD_AT(DREVPInitReg, hw_word32, 32);
VT_WORD_AT(DREVPInitReg, save_first_blk_col_flag, 56);
VT_WORD_AT(DREVPInitReg, save_last_blk_col_flag, 57);
VT_WORD_AT(DREVPInitReg, hw_word59, 59);
VT_WORD_AT(DREVPInitReg, color_in_offset, 61);
VT_WORD_AT(DREVPInitReg, color_yuv2rgb, 64);
VT_WORD_AT(DREVPInitReg, color_out_offset, 73);
VT_WORD_AT(DREVPInitReg, color_rgb2yuv, 76);
VT_WORD_AT(DREVPInitReg, hw_word85, 85);

// Temporal state the host can move between display engine instances.
struct DREsharedata {
    uint8_t shareFltCurve[8][16][17];  // filtered curves, 8-bit
    uint8_t shareTgtCurve[8][16][17];  // target curves, 8-bit
    uint8_t shareFltCoef[8][16];       // temporal filter coefficient
    uint16_t sharePreSkinWgt[8][16];   // previous skin weight
};
static_assert(sizeof(DREsharedata) == 4736, "DREsharedata is 4,736 bytes");
static_assert(offsetof(DREsharedata, shareTgtCurve) == 2176, "layout");
static_assert(offsetof(DREsharedata, shareFltCoef) == 4352, "layout");
static_assert(offsetof(DREsharedata, sharePreSkinWgt) == 4480, "layout");

// Work area shared by an engine and its block core (host-supplied). Arrays
// have rows of 16 blocks and room for 16 rows; the grid uses at most 8. The
// diagnostic arrays are written while the debug word's bit 6 is set.
struct DREVPWorkData {
    uint32_t bGlobalCurve;  // non-zero while the frame's global curve is computed
    uint32_t blk_y_idx;     // block being computed
    uint32_t blk_x_idx;
    int32_t SpikeWgt[16][16];         // early-termination spike weight
    uint32_t MaxBinSum[16][16];       // spike measure
    uint32_t CompactBinSum[16][16];   // compact measure
    int32_t FlatWgt[16][16];          // early-termination flat weight
    uint8_t EarlyTerm[16][16];        // 1: compute the block's curve
    int32_t SkinWgt[16][16];          // early-termination skin weight
    uint32_t HECurve[16][16][17];
    uint32_t SpikeCurve[16][16][17];
    uint32_t CompactCurve[16][16][17];
    uint32_t SkinCurve[16][16][17];
    uint32_t LLPCurve[16][16][17];
    uint32_t APLCompCurve[16][16][17];
    uint32_t BlendedCurve[16][16][17];
    uint32_t CompactWgt[16][16];
    uint32_t GreenWgt[16][16];
};
static_assert(offsetof(DREVPWorkData, SpikeWgt) == 12, "layout");
static_assert(offsetof(DREVPWorkData, FlatWgt) == 12 + 3 * 1024, "layout");
static_assert(offsetof(DREVPWorkData, EarlyTerm) == 12 + 4 * 1024, "layout");
static_assert(offsetof(DREVPWorkData, SkinWgt) == 12 + 4 * 1024 + 256, "layout");
static_assert(offsetof(DREVPWorkData, HECurve) == 12 + 5 * 1024 + 256, "layout");
static_assert(offsetof(DREVPWorkData, CompactWgt) == 12 + 5 * 1024 + 256 + 7 * 17408, "layout");
static_assert(sizeof(DREVPWorkData) == 12 + 7 * 1024 + 256 + 7 * 17408, "DREVPWorkData size");

// Field names, one per 32-bit word (the input table one per field, its last
// name standing for the sixth field), for the register dumps.
extern VISTUNE_API const char* const DRETopInput_Dump_cmparam[17];
extern VISTUNE_API const char* const DRETopOutput_Dump_cmparam[2];
extern VISTUNE_API const char* const DREInitReg_cmparam[89];
extern VISTUNE_API const char* const DREReg_cmparam[76];

// ===========================================================================
// Block luma-curve cores
// ===========================================================================

// One block's statistics for the core (23 words).
#define VT_DRE_CORE_INPUT_WORDS                                                  \
    uint32_t LumaHist[17];                                                       \
    uint32_t RGBMaxSum;    /* sum of max(R,G,B) over PixelCount pixels */        \
    uint32_t SkinConfSum;                                                        \
    uint32_t GreenConfSum;                                                       \
    uint32_t Reserved20;   /* not read */                                        \
    uint32_t PixelCount;                                                         \
    uint32_t NormalizeEn;  /* non-zero: histogram normalised to 256 */
#define VT_DRE_CORE_OUTPUT_WORDS                                                 \
    uint16_t LumaCurve[17]; /* scale 0..256 */                                   \
    uint16_t SkinWgt;       /* 0..256 */

struct DREVPCoreInput {
    VT_DRE_CORE_INPUT_WORDS
};
struct DRECoreInput {
    VT_DRE_CORE_INPUT_WORDS
};
struct DREVPCoreOutput {
    VT_DRE_CORE_OUTPUT_WORDS
};
struct DRECoreOutput {
    VT_DRE_CORE_OUTPUT_WORDS
};
static_assert(sizeof(DREVPCoreInput) == 23 * 4 && sizeof(DRECoreInput) == 23 * 4, "core input");
static_assert(sizeof(DREVPCoreOutput) == 36 && sizeof(DRECoreOutput) == 36, "core output");
VT_WORD_AT(DREVPCoreInput, PixelCount, 21);
VT_WORD_AT(DRECoreInput, NormalizeEn, 22);

// The core's tuning and working members, alike in both classes (the display
// class adds MaxBinSum after the pointers).
#define VT_DRE_CORE_PARAMS                                                       \
    uint32_t bALOnOff;        /* 0: the equalisation yields the identity */      \
    uint32_t bBSOnOff;                                                           \
    uint32_t bWSOnOff;                                                           \
    uint8_t bStrongBSOffset;  /* non-zero: offsets zero whole steps */           \
    uint8_t bStrongWSOffset;                                                     \
    uint32_t bBSAdaptiveLmt;                                                     \
    uint32_t bWSAdaptiveLmt;                                                     \
    uint32_t bLevelLowBnd;    /* first equalised bin */                          \
    uint32_t bLevelHighBnd;   /* number of curve points */                       \
    uint32_t bBSRatio;                                                           \
    uint32_t bBSOffsetThL;                                                       \
    uint32_t bBSOffsetThH;                                                       \
    uint32_t bBSOffsetL;                                                         \
    uint32_t bBSOffsetH;                                                         \
    uint32_t bWSRatio;                                                           \
    uint32_t bWSOffsetThL;                                                       \
    uint32_t bWSOffsetThH;                                                       \
    uint32_t bWSOffsetL;                                                         \
    uint32_t bWSOffsetH;                                                         \
    uint32_t DebugFlags;      /* bit 6: copy intermediates to the work area */   \
    uint16_t waHistWeight[17];                                                   \
    uint16_t waHECurve[17];                                                      \
    uint16_t waSpikeCurve[17];                                                   \
    uint16_t waCompactCurve[17];                                                 \
    uint16_t waSkinCurve[17];                                                    \
    uint16_t waAPLCompCurve[17];                                                 \
    uint32_t u4APL;                                                              \
    uint32_t u4SkinConf;                                                         \
    uint32_t u4GreenConf;                                                        \
    uint8_t bParamChange;     /* 1: this call rebuilt the smoothing kernel */    \
    uint8_t bBlackIndex;                                                         \
    uint8_t bWhiteIndex;                                                         \
    uint8_t bBSOffset;                                                           \
    uint8_t bWSOffset;

#define VT_DRE_CORE_OPERATIONS(In, Out)                                                      \
    void ADLInitialize();                                                                     \
    Out* vDrvADLProc_int(In const& in, Out* out);                                             \
    void u1DrvGetLumaHistWeight(unsigned int const* hist, unsigned short* weight,             \
                                unsigned short total, unsigned short count,                   \
                                unsigned short normalize);                                    \
    void vDrvGetBlackWhiteIndex(unsigned short const* weight);                                \
    void vDrvDynamicADLPara();                                                                \
    void vDrvDynamicBSOffset();                                                               \
    void vDrvDynamicWSOffset();                                                               \
    void LowPassFilter(unsigned int* kernel);                                                 \
    void HistFIR(unsigned short const* weight, unsigned short* fir, unsigned int* kernel);    \
    void LocalHistEqualized(unsigned short const* weight, unsigned short* curve);             \
    int vSpikeLumaWeight(unsigned short const* weight);                                       \
    void vSpikeLumaCurve(unsigned short const* in, unsigned short* out,                       \
                         unsigned short const* weight);                                       \
    int vCompactLumaWeight(unsigned short const* weight);                                     \
    void vCompactLumaCurve(unsigned short const* in, unsigned short* out,                     \
                           unsigned short const* weight, unsigned int green);                 \
    void vBuildSecondLumaCurve(unsigned short const* in, unsigned short* out,                 \
                               unsigned int skin, unsigned short& skinWgt);                   \
    void vLowLvlProtCurve(unsigned short* curve);                                             \
    void vAPLCompCurve(unsigned short const* in, unsigned short* out);                        \
    unsigned int RGBMaxCurveMap(unsigned int level, unsigned int& mapped,                     \
                                unsigned short const* curve);                                 \
    void bHistogramNormalization(unsigned int const* hist, unsigned short* out,               \
                                 unsigned char bins, unsigned short total,                    \
                                 unsigned short count, unsigned short normalize);             \
    void BasicInfoCal(unsigned int rgbMaxSum, unsigned int skinSum, unsigned int* apl,        \
                      unsigned int* skin, unsigned int count, unsigned int greenSum,          \
                      unsigned int* green);                                                   \
    unsigned int vAdapSecondLumaWeight(unsigned int skin);                                    \
    unsigned int vAdaptGreenWeight(unsigned int green);                                       \
    void vDrvADLBuildDefault(unsigned short* curve);                                          \
    void printSWRegVal();

// Block core of the display engine: one block's statistics to one 17-point
// curve on the scale 0..256. The smoothing-kernel cache is process-wide,
// shared by every instance of the class.
class VISTUNE_API CDREVPCoreFW {
public:
    CDREVPCoreFW();  // clears the whole object
    ~CDREVPCoreFW() {}
    VT_DRE_CORE_OPERATIONS(DREVPCoreInput, DREVPCoreOutput)

    DREVPReg* pDREReg;         // the engine's live register set, read only
    DREVPWorkData* pWorkData;  // per-block weights in, diagnostics out
    uint32_t MaxBinSum;        // spike measure of the last own vSpikeLumaWeight call
    VT_DRE_CORE_PARAMS

    static uint32_t u4FIR[9];  // smoothing kernel (entry 8 unused)
    static uint32_t u4FIRNorm;
    static uint32_t u4LastWeight[3];  // weights the kernel was built from
};

// Block core of the camera engine: the display core's arithmetic with its
// own weights (computed here, not taken from the work area), its own limits
// and its own kernel cache.
class VISTUNE_API CDRECoreFW {
public:
    CDRECoreFW();
    ~CDRECoreFW() {}
    VT_DRE_CORE_OPERATIONS(DRECoreInput, DRECoreOutput)

    DREReg* pDREReg;
    DREVPWorkData* pWorkData;
    VT_DRE_CORE_PARAMS

    static uint32_t u4FIR[9];
    static uint32_t u4FIRNorm;
    static uint32_t u4LastWeight[3];
};

// ===========================================================================
// Display engine
// ===========================================================================

// Dual-pipe merge weights: per block row, the pixel counts with which the
// left and the right pipe contributed to the block the cut passes through.
struct DualInfoMDP {
    int32_t leftWeight[16];
    int32_t rightWeight[16];
};
static_assert(sizeof(DualInfoMDP) == 32 * 4, "DualInfoMDP is 32 words");

// One registered debug-window property: its name after the common prefix,
// the int it sets and the bounds the value is clamped to.
struct DebugPropertyField {
    char const* name;
    int* target;
    int max;
    int min;
};

// Display-side engine. It has no constructor: the host allocates it, sets
// the pointer members and the debug word, then runs the set-up.
class VISTUNE_API CDREVPTopFW {
public:
    // --- Block grid and hardware registers ---
    void DREBlkNumCal(DREVPInitParam const& param, int width, int height);
    void DREBlkHWRegCal(int blockCount, int length, int& blockSize, int& alphaBase,
                        int& alphaShift);
    void DREFrameHWRegCal(DREVPInitParam const& param);
    void DRETileHWRegCal(DREVPInitParam const& param);

    // --- Set-up and tuning ---
    // Grid, hardware registers, register defaults and every piece of
    // frame-to-frame state; the four log levels start at 100.
    void onInitCommon(DREVPInitParam const& param, int width, int height);
    void onInitPlatform();    // the 36 tuning entries from "iDRERegEntry"
    void initDRERegEntry();   // built-in entries 0, 5 and 10
    // Per-stream reset and colour standard; identity curves into out.
    void onInitPart(DREVPInitParam const& param, DREVPTopOutput* out);
    void onLoadXML(unsigned char* blob);  // 1612-byte tuning blob
    void onLoadTable(int selection);      // entry 0-35 (else 0); 0-9 are HDR
    void calBlkSpaFltParam();             // spatial kernel of BlkSpaFltType

    // --- Hand-over and dual pipe ---
    void setShareMemory(DREsharedata* p);   // take a record in: a session switch
    void getShareMemory(DREsharedata* p);   // hand the engine's record out
    void initShareMemory(DREsharedata* p);  // reset the record, then hand it out
    void getGlobalVHist(int* buf, int size);  // 17 ints of the global histogram
    // Merges two pipes' statistics into out (bins, sums and counts only);
    // cut is the last frame column of the left pipe.
    void DualPipeVPBlockStatistics(DREVPTopInput& left, DREVPTopInput& right,
                                   DREVPTopInput& out, DREVPInitParam& param,
                                   DualInfoMDP const& info, int, int, int cut);

    // --- Scene selectors ---
    // sel: the previous selection in (-1 for none), the new one out.
    void PQ_selector(PQSelectorInput in, int& sel);
    // prob: portrait, sky, green, food, architecture; sn gets FrameAPL and
    // the block core's spike weight MaxBinSum.
    void AIPQ_selector(float const* prob, float (&sn)[5], int fbWidth, int fbHeight,
                       int srcWidth, int srcHeight, int QPSum, int& sel);
    void setWhoSelector(bool custom);

    // --- Debug window ---
    void InitialDebugProperty();  // registers roi_x, roi_y, roi_w, roi_h
    // 1 and *value set when the property holds a decimal number, else 0.
    int ReadDebugProperty(std::string name, int* value);
    void UpdateDebugProperty();   // re-reads the window while "update" is 1
    void UpdateRoIRange(DREVPTopInput const& in);

    // --- Per-block curves ---
    void DREGainIdxCal(DREVPTopInput const& in);
    void DRECurveCalculation(DREVPTopInput const& in);
    int G_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum,
                             int skinSum, int greenSum, int* curve);
    int L_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum,
                             int skinSum, int* curve, int greenSum);
    int vAdapSecondLumaWeight(int num, int den);

    // --- Frame stages ---
    void onCalculate(DREVPTopInput const& in, DREVPTopOutput* out);
    void logMechanism(DREVPTopInput const& in);
    void EventTriggerSetting(DREVPTopInput const& in, DREVPTopOutput* out);
    void EarlyTermination(DREVPTopInput const& in);
    int vSpikeLumaWeight(int const* hist);
    // Debug word of the engine and its core; bit 6 is added while the
    // second log level is below 4.
    void setDebugFlags(unsigned int flags);
    void BlkFlickerFallback(DREVPTopInput const& in, DREVPTopOutput* out);
    // Temporal filter: 7-fraction-bit float curves carried by the host.
    void DREGainIdxFlt(DREVPTopInput const& in, DREVPTopOutput* out);
    int DynCAdaptCoef(int const* hist, int const* preFloat, int* tgt, int fracBits);
    int IIR(int tgt, int preFloat, int& curFloat, int fracBits, int coef);
    void calIIRForceRange();
    void DREFinalGainCal(DREVPTopInput const& in, DREVPTopOutput* out);
    void BlkSPF(DREVPTopInput const& in, DREVPTopOutput* out);
    void BlkSTFP(DREVPTopInput const& in, DREVPTopOutput* out);
    void BlkFFP(DREVPTopInput const& in, DREVPTopOutput* out);
    void LimitedRangeFallback(DREVPTopInput const& in, DREVPTopOutput* out);
    void IspPreviewZoom(DREVPTopInput const& in, DREVPTopOutput* out);

    // --- Data, in the host's layout ---
    uint32_t DebugFlags;  // log switches: bit 0, 3 selectors, bit 6 stage and read-out messages
    DREVPReg* pDREReg;            // live register set
    DREVPInitReg* pDREInitReg;    // hardware block
    CDREVPCoreFW* pDRECore;       // block core and its one-block input and output
    DREVPCoreInput* pDRECoreInput;
    DREVPCoreOutput* pDRECoreOutput;
    DREVPWorkData* pWorkData;     // per-block weights shared with the core
    DREsharedata* pShareData;     // hand-over record
    int* pGlobalVHist;            // 17 ints: the read-out global histogram
    int* GlobalHistCurve;         // 34 ints: frame histogram, then global curve
    PQLoggingMechanism* pPQLoggingMechanism;
    char* log_tag[4];             // the four log categories' names
    int log_state_list[4];        // and their levels (a category prints below 4)
    DREVPReg m_regEntry[36];      // tuning entries; 0-9 are HDR entries

    int CurTgtCurve[8][16][17];   // target curves of this frame
    int CurFltCurve[8][16][17];   // filtered curves
    int iirForceRange;            // dre_iir_force_range << 7
    int RawSkinWgtSet[8][16];     // per-block skin weight for the skin fallback
    int PreSkinWgt[8][16];        // propagated skin weight of the last frame
    int FrameAPL;                 // mean block APL of the frame
    int BaseFltCoefMin;           // the two filter words before the flat rule
    int BaseFltOvrPxlSlope;

    uint8_t isFirstFrame;
    uint8_t isSecondFrame;
    uint8_t isLimitedRange;       // output colour range is limited
    uint8_t m_isHDR;              // an HDR tuning entry is loaded
    uint8_t isCustomSelector;
    int FrameCount;               // 1 after set-up, saturates at initialTransitionFrame + 11
    int session_switch;           // frames since a hand-over, capped at 32
    int session_switch_skin;
    int aiThreshold[5];           // AI selector: portrait, food, sky, green, architecture

    // Spatial-filter kernel, row stride 7, and the key it was prepared for.
    int BlkSpaFltKernel[7][7];
    int BlkSpaFltWidth;
    int BlkSpaFltHeight;
    int BlkSpaFltColRadius;
    int BlkSpaFltRowRadius;
    int BlkSpaFltKeyType;
    int BlkSpaFltKeyXNum;
    int BlkSpaFltKeyYNum;

    // Flicker history: ring slot of the next frame, per-slot zone sums and
    // flat counts, per-block flicker weight 0..256.
    int flickerRingIdx;
    int flickerZoneRing[16][8][16];
    int flickerFlatRing[16][8][16];
    int flickerAreaWgt[8][16];

    // Debug window in blocks and the block range the logs show (ends
    // exclusive); the registered window properties.
    int roi_x;
    int roi_y;
    int roi_w;
    int roi_h;
    int roi_blk_x_start;
    int roi_blk_y_start;
    int roi_blk_x_end;
    int roi_blk_y_end;
    DebugPropertyField m_debugProperty[4];
    int m_debugPropertyCount;

    char m_logLine[1000];  // log line under construction
    char m_logItem[100];   // one formatted item
};

// ===========================================================================
// Scene-selector input
// ===========================================================================

// The scene record the host passes by value to the parameter-set selectors
// of the display dynamic range, sharpness and colour families (1,912 bytes).
struct PQSelectorInput {
    int32_t LeadingWord;             // the host's; no selector reads it
    // Display engine scene values: element 0 is the frame APL and element 1
    // the display block core's most recent spike weight (CDREVPCoreFW::
    // MaxBinSum), the two values AIPQ_selector hands out as sn[0] and
    // sn[1]; shown as S and N in the status lines. Elements 2-4 are unread.
    int32_t ZIZSceneProbability[5];
    int32_t wholefbwidth;            // frame-buffer size
    int32_t wholefbheight;
    int32_t cwidth;                  // content size
    int32_t cheight;
    int32_t QPsum;                   // summed quantisation parameter of the frame
    int32_t specialOutputColorFormat;  // 1: the colour selector's second bank
    ImgLumParam LumParam;            // the SDR-to-HDR output's luminance statistics
    // Scene scores: 0 portrait, 1 sky, 2 green, 3 food, 4 architecture, 8 lab;
    // the selectors compare 4 x score on a 10-bit scale.
    int32_t NNSceneScore[16];
    int32_t DREChromaHist[8][16];    // block skin confidence
};
static_assert(sizeof(PQSelectorInput) == 1912, "PQSelectorInput is 1,912 bytes");
VT_WORD_AT(PQSelectorInput, ZIZSceneProbability, 1);
VT_WORD_AT(PQSelectorInput, wholefbwidth, 6);
VT_WORD_AT(PQSelectorInput, cwidth, 8);
VT_WORD_AT(PQSelectorInput, QPsum, 10);
VT_WORD_AT(PQSelectorInput, specialOutputColorFormat, 11);
VT_WORD_AT(PQSelectorInput, LumParam, 12);
VT_WORD_AT(PQSelectorInput, NNSceneScore, 334);
VT_WORD_AT(PQSelectorInput, DREChromaHist, 350);

// ===========================================================================
// Camera engine and its ISO / light-value wrapper
// ===========================================================================

// Second copy of the camera engine's tunable register words (125 words,
// host-supplied); LoadFWRegSettings copies it into the registers. Each group
// names the register words it feeds.
struct DREFWSettings {
    int32_t Reg0[3];          // DREReg 0-2: dre_fw_en, dre_curve_en, dre_gain_flt_en
    int32_t InitReg34[6];     // DREInitReg 34-39: dre_s_lower .. dre_h_upper
    int32_t InitReg40[19];    // DREInitReg 40-58: dre_bitplus_* .. dre_pxl_diff_slope_for_flat_pxl
    int32_t FlatLengthThBase;     // not copied (default 0)
    int32_t FlatLengthSlopeBase;  // not copied (default 384)
    int32_t InitReg59[2];     // DREInitReg 59-60: dre_pxl_diff_th, dre_pxl_diff_slope
    int32_t BlkAreaMin;       // not copied (default 3 x dre_blk_area)
    int32_t Reg3[65];         // DREReg 3-67: bADLWeight1 .. dre_dync_compact_BinMaxWeight
    int32_t InitReg61[12];    // DREInitReg 61-72: dre_s_lower2 .. dre_h_upper3
    int32_t InitReg82[4];     // DREInitReg 82-85: bilateral_flt_en .. dre_bilateral_blending_wgt
    int32_t InitReg73[9];     // DREInitReg 73-81: dre_h_slope .. dre_y_slope3 (no default)
    int32_t InitReg86[2];     // DREInitReg 86-87: dre_bilateral_blending_en, _detect_en (no default)
};
static_assert(sizeof(DREFWSettings) == 125 * 4, "DREFWSettings is 125 words");
VT_WORD_AT(DREFWSettings, InitReg34, 3);
VT_WORD_AT(DREFWSettings, InitReg40, 9);
VT_WORD_AT(DREFWSettings, FlatLengthThBase, 28);
VT_WORD_AT(DREFWSettings, InitReg59, 30);
VT_WORD_AT(DREFWSettings, BlkAreaMin, 32);
VT_WORD_AT(DREFWSettings, Reg3, 33);
VT_WORD_AT(DREFWSettings, InitReg61, 98);
VT_WORD_AT(DREFWSettings, InitReg82, 110);
VT_WORD_AT(DREFWSettings, InitReg73, 114);
VT_WORD_AT(DREFWSettings, InitReg86, 123);

// Camera-side engine over a fixed 16 x 8 grid. No constructor: the host
// allocates it and sets its pointers and debug word.
class VISTUNE_API CDRETopFW {
public:
    // --- Block grid and hardware registers ---
    void DREBlkHWRegCal(int blockCount, int length, int& blockSize, int& alphaBase,
                        int& alphaShift);
    void DREFrameHWRegCal(DREInitParam const& param);
    void DRETileHWRegCal(DREInitParam const& param);

    // --- Set-up ---
    // Grid, hardware and software register defaults, kernel, core, curves
    // and the settings block's defaults (words 0-113).
    void onInitCommon(DREInitParam const& param);
    void LoadFWRegSettings();  // settings block into the registers
    void calBlkSpaFltParam();  // spatial kernel: type 0 3x3, 1 5x5, any other 7x7

    // --- Dual pipe ---
    // Merges two pipes' statistics into out; cut is the first frame column
    // of the right pipe, the weights one per block row.
    void DualPipeBlockStatistics(DRETopInput left, DRETopInput right, int const* leftWeight,
                                 int const* rightWeight, int cut, DRETopInput& out);

    // --- Per-block curves ---
    void DREGainIdxCal(DRETopInput const& in);
    void DRECurveCalculation(DRETopInput const& in);
    int G_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum,
                             int skinSum, int greenSum, int* curve);
    int L_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum,
                             int skinSum, int* curve, int greenSum);

    // --- Frame ---
    // Identity curves for the input's grid, then (dre_fw_en) events, curves,
    // temporal filter, final gain and preview zoom.
    void onCalculate(DRETopInput const& in, DRETopOutput* out);
    void EventTriggerSetting(DRETopInput const& in, DRETopOutput* out);

    // --- Frame stages ---
    void DREGainIdxFlt(DRETopInput const& in, DRETopOutput* out);
    int DynCAdaptCoef(int const* hist, int const* preFloat, int* tgt, int fracBits);
    int IIR(int tgt, int preFloat, int& curFloat, int fracBits, int coef);
    void calIIRForceRange();
    void DREFinalGainCal(DRETopInput const& in, DRETopOutput* out);
    void BlkSPF(DRETopInput const& in, DRETopOutput* out);
    void BlkSTFP(DRETopInput const& in, DRETopOutput* out);
    void IspPreviewZoom(DRETopInput const& in, DRETopOutput* out);

    // --- Data, in the host's layout ---
    uint32_t DebugFlags;  // bit 0 events, bit 6 stage messages
    DREReg* pDREReg;
    DREInitReg* pDREInitReg;
    CDRECoreFW* pDRECore;
    DRECoreInput* pDRECoreInput;
    DRECoreOutput* pDRECoreOutput;
    DREVPWorkData* pWorkData;
    DREFWSettings* pDREFWSettings;

    int CurTgtCurve[8][16][17];
    int CurFltCurve[8][16][17];
    int iirForceRange;
    int RawSkinWgtSet[8][16];  // the core's skin weight per block

    int BlkSpaFltKernel[7][7];
    int BlkSpaFltWidth;
    int BlkSpaFltHeight;
    int BlkSpaFltColRadius;
    int BlkSpaFltRowRadius;

    char m_logLine[1000];
    char m_logItem[100];
};

// --- ISO and light-value wrapper of the camera engine ---------------------

// Wrapper registers (11 words). Words 0-4 are tuned from the grid; 5
// (DebugFlag) becomes the process-wide debug mask at every calculation.
struct TAdaptiveCALTMReg {
    int32_t Enabled;
    int32_t Strength;      // copied into AdSkinWgt by each face calculation
    int32_t AdaptiveMethod;
    int32_t AdaptiveType;  // copied into AdFaceU by each face calculation
    int32_t CustomParametersSearchMode;
    int32_t DebugFlag;
    int32_t DebugTrace;
    int32_t AdFaceL;    // face-coverage ramp, percent of a block
    int32_t AdFaceU;
    int32_t AdSkinWgt;  // mix weights of skin and face confidence, /255
    int32_t AdFaceWgt;
};
static_assert(sizeof(TAdaptiveCALTMReg) == 11 * 4, "TAdaptiveCALTMReg is 11 words");
VT_WORD_AT(TAdaptiveCALTMReg, DebugFlag, 5);
VT_WORD_AT(TAdaptiveCALTMReg, AdFaceWgt, 10);

// The camera's face-detection record (8192 bytes). The wrapper reads the
// face count and the rectangle of each of the first 15 faces.
struct ZyxCameraFace {
    int32_t rect[4];    // left, top, right, bottom in ISP frame pixels
    int32_t other[8];   // not read
};
struct ZyxCameraFaceMetadata {
    int32_t number_of_faces;
    ZyxCameraFace faces[15];
    uint8_t carried[8192 - 4 - 15 * 48];  // carried unchanged
};
static_assert(sizeof(ZyxCameraFaceMetadata) == 8192, "ZyxCameraFaceMetadata is 8192 bytes");
VT_WORD_AT(ZyxCameraFaceMetadata, faces, 1);

// Side information of a camera frame; the calculations work on a copy.
struct TAdaptiveCALTM_ExtraInfo {
    int32_t ISO;
    int32_t LV;          // the ISP's light value in tenths; converted on the copy
    int32_t Scenario;    // 0 video, 1 picture
    int32_t Reserved[13];
    ZyxCameraFaceMetadata* FaceMetadata;  // null: no face record this frame
};
static_assert(offsetof(TAdaptiveCALTM_ExtraInfo, FaceMetadata) == 64, "face pointer at byte 64");
static_assert(sizeof(void*) != 8 || sizeof(TAdaptiveCALTM_ExtraInfo) == 72,
              "TAdaptiveCALTM_ExtraInfo is 72 bytes on 64-bit");

// One tuning set of the camera grid (107 words). Each group names the
// register words it feeds; words 102-106 pack up to three 8-bit values in
// bits 0-23.
struct FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T {
    int32_t InitReg34[6];   // DREInitReg 34-39
    int32_t Unused6;
    int32_t InitReg40[6];   // DREInitReg 40-45
    int32_t InitReg57[4];   // DREInitReg 57-60
    int32_t InitReg61[28];  // DREInitReg 61-88
    int32_t Reg0[3];        // DREReg 0-2
    int32_t Reg31;          // DREReg 31 (dre_iir_force_range)
    int32_t Reg3[18];       // DREReg 3-20
    int32_t Reg27[4];       // DREReg 27-30
    int32_t Reg32[21];      // DREReg 32-52
    int32_t Reg58[10];      // DREReg 58-67
    int32_t Packed[5];      // TAdaptiveCALTMReg 0-4
};
static_assert(sizeof(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T) == 428, "a tuning set is 428 bytes");
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, InitReg61, 17);
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, Reg0, 45);
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, Reg31, 48);
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, Reg3, 49);
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, Reg27, 67);
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, Reg32, 71);
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, Reg58, 92);
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T, Packed, 102);

// Head of the camera's tuning grid by ISO and light value (128 bytes). The
// sets follow it in host memory, LV-major: set l x c + i at byte
// 128 + 428 (l x c + i), c the ISO count limited to 0..15 (1 when 0).
struct FEATURE_NVRAM_CA_LTM_T {
    int32_t ISONum;   // used as min(max(count, 0), 15)
    int32_t ISO[15];  // ascending
    int32_t LVNum;
    int32_t LV[15];   // ascending
};
static_assert(sizeof(FEATURE_NVRAM_CA_LTM_T) == 128, "the grid head is 128 bytes");
VT_WORD_AT(FEATURE_NVRAM_CA_LTM_T, LVNum, 16);

// The frame's face record as the wrapper keeps it (191 words), and the
// same with the measured skin confidence for the debug dump (319 words).
#define VT_CALTM_FACE_EXIF_WORDS            \
    int32_t CALTM_ISO;                       \
    int32_t CALTM_LV;                        \
    int32_t CALTM_face_num; /* -1: no face record */ \
    int32_t AdaptiveFaceConf[8][16];         \
    int32_t face_rect[15][4];
struct TAdaptiveCALTMFace_Exif {
    VT_CALTM_FACE_EXIF_WORDS
};
struct TAdaptiveCALTMFace_Dump {
    VT_CALTM_FACE_EXIF_WORDS
    int32_t DRESkinConf[8][16];
};
static_assert(sizeof(TAdaptiveCALTMFace_Exif) == 191 * 4, "TAdaptiveCALTMFace_Exif is 191 words");
static_assert(sizeof(TAdaptiveCALTMFace_Dump) == 319 * 4, "TAdaptiveCALTMFace_Dump is 319 words");
VT_WORD_AT(TAdaptiveCALTMFace_Exif, AdaptiveFaceConf, 3);
VT_WORD_AT(TAdaptiveCALTMFace_Exif, face_rect, 131);
VT_WORD_AT(TAdaptiveCALTMFace_Dump, DRESkinConf, 191);

extern VISTUNE_API const char* const TAdaptiveCALTMReg_cmparam[11];
extern VISTUNE_API const char* const TAdaptiveCALTMFace_Exif_cmparam[5];
extern VISTUNE_API const char* const TAdaptiveCALTMFace_Dump_cmparam[6];

// Process-wide state of every wrapper instance (drive them from one thread):
// the raw frame size of the last onCalculateSW and the face geometry of the
// last face calculation.
extern VISTUNE_API int rawWidth;
extern VISTUNE_API int rawHeight;
extern VISTUNE_API int imgWidth;
extern VISTUNE_API int imgHeight;
extern VISTUNE_API int blkXnum;
extern VISTUNE_API int blkYnum;
extern VISTUNE_API int blkWidth;
extern VISTUNE_API int blkHeight;
extern VISTUNE_API int FDWidthmin;
extern VISTUNE_API int FDWidthmax;
extern VISTUNE_API int FDHeightmin;
extern VISTUNE_API int FDHeightmax;

// The camera wrapper: per frame it interpolates the grid's tuning at the
// frame's ISO and light value into the engine, weights the block skin
// confidence by the detected faces and runs the engine.
class VISTUNE_API TAdaptiveCALTM {
public:
    explicit TAdaptiveCALTM(CDRETopFW* engine);  // the engine is not owned
    ~TAdaptiveCALTM();
    TAdaptiveCALTM(const TAdaptiveCALTM&) = delete;
    TAdaptiveCALTM& operator=(const TAdaptiveCALTM&) = delete;

    // Tuning (unless online tuning) and the engine's frame registers.
    int onCalculateHW(DREInitParam const& init, TAdaptiveCALTM_ExtraInfo const& info,
                      void const* nvram, unsigned int onlineTuning);
    // Tuning or EXIF replay, face weighting into in.DREChromaHist, frame
    // registers and the engine's frame. Keeps pointers to in and out for
    // DumpReg: they must outlive every later DumpReg call.
    int onCalculateSW(DREInitParam const& init, DRETopInput& in, DRETopOutput* out,
                      TAdaptiveCALTM_ExtraInfo const& info, void const* nvram,
                      unsigned int onlineTuning, int rawW, int rawH);
    int GetCustomParameters(TAdaptiveCALTM_ExtraInfo const& info, void const* nvram);  // -1: no grid
    int ApplyNvramAllTuningRegisterToSWRegister(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T* set);
    int ComposeNvramAllTuningRegister(int n, FEATURE_NVRAM_CA_LTM_T const* grid,
                                      FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T* out);
    int AdaptiveSWRegister(TAdaptiveCALTM_ExtraInfo const& info);  // temporal filter by scenario
    // 1 when the frame had a face record (AdaptiveFaceConf filled), else 0.
    int onCalculateFaceConf(DRETopInput& in, TAdaptiveCALTM_ExtraInfo const& info);
    int ImportFDInfoFromEXIF(TAdaptiveCALTM_ExtraInfo* info);  // online-tuning replay
    // Registers, face records and the last input and output as text.
    int DumpReg(char* exifBuf, char* debugBuf, int& exifOffset, int& debugOffset, int exifSize,
                int debugSize);

    CDRETopFW* pDRETopFW;
    DRETopInput* pLastInput;    // of the last onCalculateSW, null before
    DRETopOutput* pLastOutput;
    int AdaptiveFaceConf[8][16];
    TAdaptiveCALTMReg* pCALTMReg;         // owned
    TAdaptiveCALTMFace_Exif* pFaceExif;   // owned
    TAdaptiveCALTMFace_Dump* pFaceDump;   // owned
    ZyxCameraFaceMetadata* pReplayFaces;  // owned: the online-tuning face record
};

VISTUNE_API int InitTAdaptiveCALTMReg(TAdaptiveCALTMReg& reg);
// Grid bracket of a value: table is a count followed by up to 15 values.
VISTUNE_API int SearchUpperBoundAndLowerBoundIndex(int value, int const* table, int* lower,
                                                   int* upper);
// Interpolates two tuning sets of `size` bytes at value between lo and hi;
// words from byte packStart on are three packed 8-bit values. out may be
// one of the inputs.
VISTUNE_API void RegInterpolation(int lo, int hi, int value, void* setLo, void* setHi, int size,
                                  int packStart, void* out);
VISTUNE_API void AdaptiveExtraInfo(TAdaptiveCALTM_ExtraInfo& info);  // light value to LV
VISTUNE_API int CheckInitSetting(ZyxCameraFaceMetadata* faces, TAdaptiveCALTMReg* reg);
VISTUNE_API void Log_Face_Input(DRETopInput& in, ZyxCameraFaceMetadata* faces);
VISTUNE_API void Log_Face_Output(int (*conf)[16], int (*face)[16]);

#undef VT_DRE_FIELD
#undef VT_DRE_FIELD_DEF

#endif
