// HDR video tone mapping: the types shared by every HDR class and its host,
// the HDR10/HLG class CPQHDRFW, the HDR10+ class CPQHDR10PLUSFW, the HDR Vivid
// class CPQHDRVIVIDFW, and the exported gain-curve pools.
//
// Every host record is a plain sequence of 32-bit little-endian words:
// unsigned unless the field says int32_t or float. The host compiles against
// these definitions, so the static_asserts below pin every size and the
// offsets that the register layout depends on.
#ifndef VISTUNE_HDR_H
#define VISTUNE_HDR_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vistune/export.h"

#define VT_HDR_WORD_AT(T, field, word) VT_WORD_AT(T, field, word)

// ===========================================================================
// HDR10 / HLG
// ===========================================================================

// Use case set by the host in DHDRINPUT.application (a 32-bit code). The
// selectors map 0..4 to tuning entries and every other value to entry 0; the
// per-stream set-up treats each of 0..5 apart. The values have no names.
enum APPLICATION_E : int32_t {};
static_assert(sizeof(APPLICATION_E) == 4, "APPLICATION_E is one word");

// Engine register values passed in by the host (DHDRINPUT.iHWReg).
struct HDRInputHWReg {
    uint32_t input_gamma;
    uint32_t reg_hist_en;
    uint32_t lbox_det_en;  // 1: UPpos and DNpos are valid
    uint32_t UPpos;
    uint32_t DNpos;
};
static_assert(sizeof(HDRInputHWReg) == 5 * 4, "HDRInputHWReg is 5 words");

// Static metadata and signal description (ITU-T H.273 code points).
struct HDRStaticMetadataInfo {
    uint32_t u4ColorPrimaries;
    uint32_t u4TransformCharacter;
    uint32_t u4MatrixCoeffs;
    uint32_t u4DisplayPrimariesX[3];
    uint32_t u4DisplayPrimariesY[3];
    uint32_t u4WhitePointX;
    uint32_t u4WhitePointY;
    uint32_t u4MaxDisplayMasteringLuminance;
    uint32_t u4MinDisplayMasteringLuminance;
    uint32_t u4MaxCLL;
    uint32_t u4MaxFALL;
};
static_assert(sizeof(HDRStaticMetadataInfo) == 15 * 4, "HDRStaticMetadataInfo is 15 words");
VT_HDR_WORD_AT(HDRStaticMetadataInfo, u4DisplayPrimariesX, 3);
VT_HDR_WORD_AT(HDRStaticMetadataInfo, u4DisplayPrimariesY, 6);
VT_HDR_WORD_AT(HDRStaticMetadataInfo, u4WhitePointX, 9);
VT_HDR_WORD_AT(HDRStaticMetadataInfo, u4MaxDisplayMasteringLuminance, 11);
VT_HDR_WORD_AT(HDRStaticMetadataInfo, u4MaxCLL, 13);
VT_HDR_WORD_AT(HDRStaticMetadataInfo, u4MaxFALL, 14);

struct HDRPanelSpec {
    uint32_t panel_nits;  // peak brightness (nits)
    uint32_t gamut;       // 0, 1, 3 select a gamut mapping; others switch it off
    uint32_t Lb;          // black level in 0.0001 nit
};
static_assert(sizeof(HDRPanelSpec) == 3 * 4, "HDRPanelSpec is 3 words");

// The feedback record: written into each frame's output, handed back by the
// host unchanged in the next frame's input.
struct HDRFWFeedbackMemberVariable {
    uint32_t gain_curve_idx_1;
    uint32_t tgt_nits;
    uint32_t tgt_nits_1;
    uint32_t tgt_nits_2;
    uint32_t fw_tgt_nits;
    uint32_t fw_tgt_nits_1;
    uint32_t panel_sdr_nits;
    uint32_t panel_sdr_nits_1;
    uint32_t sdr_avg_70_100_percent_nits[33];
    uint32_t sdr_avg_70_100_percent_nits_1[33];
    uint32_t hist_70_100_percent_nits[33];
    uint32_t hist_70_100_percent_nits_1[33];
    uint32_t hw_src_nits;
    uint32_t hw_src_nits_1;
    uint32_t hw_src_nits_2;
    uint32_t scene_change_flag;
    uint32_t scene_change_flag_1;
    uint32_t maxFCLL;
    uint32_t maxFCLL_1;
    uint32_t reference_maxCLL;
    uint32_t idx;
    uint32_t iCurrFrmNum_Fw;
    uint32_t reg_p[17];
    uint32_t reg_slope[16];
};
static_assert(sizeof(HDRFWFeedbackMemberVariable) == 183 * 4, "feedback record is 183 words");
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, panel_sdr_nits_1, 7);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, sdr_avg_70_100_percent_nits, 8);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, sdr_avg_70_100_percent_nits_1, 41);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, hist_70_100_percent_nits, 74);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, hist_70_100_percent_nits_1, 107);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, hw_src_nits, 140);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, scene_change_flag, 143);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, maxFCLL, 145);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, reference_maxCLL, 147);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, idx, 148);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, iCurrFrmNum_Fw, 149);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, reg_p, 150);
VT_HDR_WORD_AT(HDRFWFeedbackMemberVariable, reg_slope, 167);

// Per-frame input.
struct DHDRINPUT {
    HDRInputHWReg iHWReg;
    uint32_t cwidth;
    uint32_t cheight;
    uint32_t resolution_change;
    // Bin word: pixel count in bits 10..31 (word >> 10, 22 bits).
    uint32_t RGBmaxHistogram_1[57];
    HDRStaticMetadataInfo HDR2SDR_STMDInfo;
    HDRPanelSpec panel_spec;
    uint32_t hist_begin_x;
    uint32_t hist_end_x;
    uint32_t hist_begin_y;
    uint32_t hist_end_y;
    APPLICATION_E application;
    // A one-byte bool in the host's layout. Read it as a byte (any non-zero
    // value is "on"), never as bool: a host may leave other values in it.
    uint8_t ccorr_en;
    uint8_t ccorr_en_pad[3];
    HDRFWFeedbackMemberVariable HDRFW_FBMV;
    float NNSceneProbability[15];
};
static_assert(sizeof(DHDRINPUT) == 287 * 4, "DHDRINPUT is 287 words");
VT_HDR_WORD_AT(DHDRINPUT, cwidth, 5);
VT_HDR_WORD_AT(DHDRINPUT, resolution_change, 7);
VT_HDR_WORD_AT(DHDRINPUT, RGBmaxHistogram_1, 8);
VT_HDR_WORD_AT(DHDRINPUT, HDR2SDR_STMDInfo, 65);
VT_HDR_WORD_AT(DHDRINPUT, panel_spec, 80);
VT_HDR_WORD_AT(DHDRINPUT, hist_begin_x, 83);
VT_HDR_WORD_AT(DHDRINPUT, hist_end_y, 86);
VT_HDR_WORD_AT(DHDRINPUT, application, 87);
VT_HDR_WORD_AT(DHDRINPUT, ccorr_en, 88);
VT_HDR_WORD_AT(DHDRINPUT, HDRFW_FBMV, 89);
VT_HDR_WORD_AT(DHDRINPUT, NNSceneProbability, 272);

// Per-frame output: the HDR engine's register values. The tone-curve
// registers interleave knee points and slopes in the engine's order.
struct DHDROUTPUT {
    uint32_t GainCurve[1024];  // 16.16
    uint32_t reg_p1, reg_p2, reg_p3, reg_p4, reg_p5;
    uint32_t reg_slope0, reg_slope1, reg_slope2, reg_slope3, reg_slope4;
    uint32_t reg_p6, reg_p7, reg_p8, reg_p9, reg_p10, reg_p11, reg_p12, reg_p13, reg_p14,
        reg_p15, reg_p16;
    uint32_t reg_slope5, reg_slope6, reg_slope7, reg_slope8, reg_slope9, reg_slope10,
        reg_slope11, reg_slope12, reg_slope13, reg_slope14, reg_slope15;
    uint32_t hist_begin_y;
    uint32_t hist_end_y;
    uint32_t hist_begin_x;
    uint32_t hist_end_x;
    uint32_t in_hsize;
    uint32_t in_vsize;
    uint32_t y2r_input_format;
    uint32_t y2r_c00, y2r_c01, y2r_c02, y2r_c10, y2r_c11, y2r_c12, y2r_c20, y2r_c21, y2r_c22;
    uint32_t y2r_pre_add_0, y2r_pre_add_1, y2r_pre_add_2;
    uint32_t y2r_post_add_0, y2r_post_add_1, y2r_post_add_2;
    uint32_t input_gamma_en;
    uint32_t c00, c01, c02, c10, c11, c12, c20, c21, c22;  // 17-bit two's complement
    uint32_t gamut_matrix_en;
    uint32_t UPpos;
    uint32_t DNpos;
    uint32_t reg_hist_en;
    uint32_t reg_luma_gain_en;
    uint32_t tone_map_en;
    uint32_t lbox_det_en;
    uint32_t reg_nr_strength;
    uint32_t reg_filter_no;
    uint32_t reg_NR_en;
    uint32_t reg_maxRGB_weight;
    uint32_t r2y_en;
    uint32_t r2y_output_format;
    uint32_t r2y_c00, r2y_c01, r2y_c02, r2y_c10, r2y_c11, r2y_c12, r2y_c20, r2y_c21, r2y_c22;
    uint32_t r2y_pre_add_0, r2y_pre_add_1, r2y_pre_add_2;
    uint32_t r2y_post_add_0, r2y_post_add_1, r2y_post_add_2;
    uint32_t output_gamma_en;
    uint32_t hdr_en;
    uint32_t hdr_relay;
    uint32_t input_gamma;
    uint32_t output_gamma;
    uint32_t hlg_beta;  // 16.16
    uint32_t ccorr_en;
    APPLICATION_E application;
    HDRFWFeedbackMemberVariable HDRFW_FBMV;
    uint32_t y2r_en;
    uint32_t GameHDR_LCE_Sel;
    uint32_t GameHDR_Color_Sel;
};
static_assert(sizeof(DHDROUTPUT) == 1310 * 4, "DHDROUTPUT is 1310 words");
VT_HDR_WORD_AT(DHDROUTPUT, reg_p1, 1024);
VT_HDR_WORD_AT(DHDROUTPUT, reg_slope0, 1029);
VT_HDR_WORD_AT(DHDROUTPUT, reg_p6, 1034);
VT_HDR_WORD_AT(DHDROUTPUT, reg_p16, 1044);
VT_HDR_WORD_AT(DHDROUTPUT, reg_slope5, 1045);
VT_HDR_WORD_AT(DHDROUTPUT, reg_slope15, 1055);
VT_HDR_WORD_AT(DHDROUTPUT, hist_begin_y, 1056);
VT_HDR_WORD_AT(DHDROUTPUT, in_hsize, 1060);
VT_HDR_WORD_AT(DHDROUTPUT, y2r_input_format, 1062);
VT_HDR_WORD_AT(DHDROUTPUT, y2r_c00, 1063);
VT_HDR_WORD_AT(DHDROUTPUT, y2r_pre_add_0, 1072);
VT_HDR_WORD_AT(DHDROUTPUT, y2r_post_add_0, 1075);
VT_HDR_WORD_AT(DHDROUTPUT, input_gamma_en, 1078);
VT_HDR_WORD_AT(DHDROUTPUT, c00, 1079);
VT_HDR_WORD_AT(DHDROUTPUT, gamut_matrix_en, 1088);
VT_HDR_WORD_AT(DHDROUTPUT, UPpos, 1089);
VT_HDR_WORD_AT(DHDROUTPUT, reg_hist_en, 1091);
VT_HDR_WORD_AT(DHDROUTPUT, reg_nr_strength, 1095);
VT_HDR_WORD_AT(DHDROUTPUT, reg_maxRGB_weight, 1098);
VT_HDR_WORD_AT(DHDROUTPUT, r2y_en, 1099);
VT_HDR_WORD_AT(DHDROUTPUT, r2y_c00, 1101);
VT_HDR_WORD_AT(DHDROUTPUT, r2y_pre_add_0, 1110);
VT_HDR_WORD_AT(DHDROUTPUT, r2y_post_add_0, 1113);
VT_HDR_WORD_AT(DHDROUTPUT, output_gamma_en, 1116);
VT_HDR_WORD_AT(DHDROUTPUT, hdr_en, 1117);
VT_HDR_WORD_AT(DHDROUTPUT, input_gamma, 1119);
VT_HDR_WORD_AT(DHDROUTPUT, hlg_beta, 1121);
VT_HDR_WORD_AT(DHDROUTPUT, ccorr_en, 1122);
VT_HDR_WORD_AT(DHDROUTPUT, application, 1123);
VT_HDR_WORD_AT(DHDROUTPUT, HDRFW_FBMV, 1124);
VT_HDR_WORD_AT(DHDROUTPUT, y2r_en, 1307);
VT_HDR_WORD_AT(DHDROUTPUT, GameHDR_LCE_Sel, 1308);
VT_HDR_WORD_AT(DHDROUTPUT, GameHDR_Color_Sel, 1309);

// Register and tuning block of CPQHDRFW.
struct HDRFWReg {
    // Log categories: bit 0 entry lines, 1 input/register dump at frame
    // start, 2 member-variable dump, 3 final output, 4 whole gain curve,
    // 6 detail lines, 7 settings lines.
    uint32_t DebugFlags;
    uint32_t dynamic_rendering;
    uint32_t static_mode_gain_curve_idx;
    uint32_t min_histogram_window;
    uint32_t gain_curve_boost_speed;
    uint32_t hlg_gain_curve_idx;
    uint32_t tgt_hist_idx_array[10];
    uint32_t sw_p[17];
    uint32_t sw_slope[16];  // 65536 = 1.0
    uint32_t high_bright;
    uint32_t dark_scene_slope1;
    uint32_t dark_scene_slope2;
    uint32_t dark_scene_darken_rate;
    uint32_t dark_scene_p1;
    uint32_t dark_scene_p2;
    uint32_t normal_scene_slope1;
    uint32_t normal_scene_slope2;
    uint32_t normal_scene_darken_rate;
    uint32_t normal_scene_p1;
    uint32_t normal_scene_p2;
    uint32_t bright_scene_slope1;
    uint32_t bright_scene_slope2;
    uint32_t bright_scene_p1;
    uint32_t bright_scene_p2;
    uint32_t non_bright_scene_slope;
    uint32_t non_bright_scene_lighten_rate;
    uint32_t non_bright_scene_p1;
    uint32_t non_bright_scene_p2;
    uint32_t panel_nits_change_rate;
    uint32_t tgt_nits_change_step;
    uint32_t fade_hist_change_rate;
    uint32_t fade_tgt_nits_change_rate;
    uint32_t tgt_nits_assign_factor;
    uint32_t fade_tgt_nits_assign_factor;
    uint32_t tgt_nits_upper_limit;
    uint32_t nr_strength_b;
    uint32_t mode_weight;
    uint32_t test_nits;
    HDRStaticMetadataInfo HDR2SDR_STMDInfo;
    HDRPanelSpec panel_spec;
    uint32_t tone_mapping_truncate_mode;
    uint32_t min_p_end;
    uint32_t c00, c01, c02, c10, c11, c12, c20, c21, c22;  // 17-bit two's complement
    uint32_t gamut_matrix_en;
    uint32_t dynamic_mode_fix_gain_curve_en;
    uint32_t dynamic_mode_fixed_gain_curve_idx;
    uint32_t sw_eotf_table;
    uint32_t sw_oetf_table;
    uint32_t hlg_no_system_gamma;
    // Panel matrices for gamut class 3; 8192 = 1.0. A negative value may
    // also be given as its 17-bit two's complement.
    int32_t BT709_c00, BT709_c01, BT709_c02, BT709_c10, BT709_c11, BT709_c12, BT709_c20,
        BT709_c21, BT709_c22;
    int32_t BT2020_c00, BT2020_c01, BT2020_c02, BT2020_c10, BT2020_c11, BT2020_c12, BT2020_c20,
        BT2020_c21, BT2020_c22;
    uint32_t low_flicker_mode_en;
    uint32_t low_flicker_mode_scene_change_nits_diff;
    uint32_t low_flicker_mode_different_scene_light_decrease;
    uint32_t low_flicker_mode_different_scene_light_increase;
    uint32_t low_flicker_mode_fade_decrease;
    uint32_t low_flicker_mode_fade_increase;
    uint32_t low_flicker_mode_same_scene_chase_gap;
    uint32_t low_flicker_mode_same_scene_chase_converge_period;
    uint32_t low_flicker_mode_same_scene_chase_max_speed;
    uint32_t low_flicker_mode_different_scene_nits_diff;
    uint32_t xpercent_histogram_tuning_en;
    uint32_t max_hist_70_100_percent_nits;
    uint32_t approach_saturate_region;
    uint32_t sce_HDR2SDR;
    uint32_t target_nits;
    uint32_t tone_mapping_fw_refine_test_en;
    uint32_t source_VUI_debug_en;
    uint32_t eotf_accuracy_control_en;
    uint32_t protect_rate_256;
    uint32_t protect_rate_512;
    uint32_t protect_rate_1024;
    uint32_t protect_rate_2048;
    uint32_t maxFCLL_Queue_size;  // 1..32
    uint32_t tone_mapping_fw_refine_slope_n;
    uint32_t curve_blending_low_ratio;
    uint32_t curve_blending_high_ratio;
    uint32_t sdr_nits_factor_4000;
    uint32_t sdr_nits_factor_2048;
    uint32_t sdr_nits_factor_1024;
    uint32_t sdr_nits_factor_512;
    uint32_t ccorr_en;
};
static_assert(sizeof(HDRFWReg) == 162 * 4, "HDRFWReg is 162 words");
VT_HDR_WORD_AT(HDRFWReg, hlg_gain_curve_idx, 5);
VT_HDR_WORD_AT(HDRFWReg, tgt_hist_idx_array, 6);
VT_HDR_WORD_AT(HDRFWReg, sw_p, 16);
VT_HDR_WORD_AT(HDRFWReg, sw_slope, 33);
VT_HDR_WORD_AT(HDRFWReg, high_bright, 49);
VT_HDR_WORD_AT(HDRFWReg, dark_scene_slope1, 50);
VT_HDR_WORD_AT(HDRFWReg, normal_scene_slope1, 55);
VT_HDR_WORD_AT(HDRFWReg, bright_scene_slope1, 60);
VT_HDR_WORD_AT(HDRFWReg, non_bright_scene_slope, 64);
VT_HDR_WORD_AT(HDRFWReg, panel_nits_change_rate, 68);
VT_HDR_WORD_AT(HDRFWReg, tgt_nits_upper_limit, 74);
VT_HDR_WORD_AT(HDRFWReg, nr_strength_b, 75);
VT_HDR_WORD_AT(HDRFWReg, test_nits, 77);
VT_HDR_WORD_AT(HDRFWReg, HDR2SDR_STMDInfo, 78);
VT_HDR_WORD_AT(HDRFWReg, panel_spec, 93);
VT_HDR_WORD_AT(HDRFWReg, tone_mapping_truncate_mode, 96);
VT_HDR_WORD_AT(HDRFWReg, min_p_end, 97);
VT_HDR_WORD_AT(HDRFWReg, c00, 98);
VT_HDR_WORD_AT(HDRFWReg, gamut_matrix_en, 107);
VT_HDR_WORD_AT(HDRFWReg, dynamic_mode_fix_gain_curve_en, 108);
VT_HDR_WORD_AT(HDRFWReg, dynamic_mode_fixed_gain_curve_idx, 109);
VT_HDR_WORD_AT(HDRFWReg, sw_eotf_table, 110);
VT_HDR_WORD_AT(HDRFWReg, hlg_no_system_gamma, 112);
VT_HDR_WORD_AT(HDRFWReg, BT709_c00, 113);
VT_HDR_WORD_AT(HDRFWReg, BT2020_c00, 122);
VT_HDR_WORD_AT(HDRFWReg, low_flicker_mode_en, 131);
VT_HDR_WORD_AT(HDRFWReg, low_flicker_mode_different_scene_nits_diff, 140);
VT_HDR_WORD_AT(HDRFWReg, xpercent_histogram_tuning_en, 141);
VT_HDR_WORD_AT(HDRFWReg, sce_HDR2SDR, 144);
VT_HDR_WORD_AT(HDRFWReg, target_nits, 145);
VT_HDR_WORD_AT(HDRFWReg, source_VUI_debug_en, 147);
VT_HDR_WORD_AT(HDRFWReg, protect_rate_256, 149);
VT_HDR_WORD_AT(HDRFWReg, maxFCLL_Queue_size, 153);
VT_HDR_WORD_AT(HDRFWReg, curve_blending_low_ratio, 155);
VT_HDR_WORD_AT(HDRFWReg, sdr_nits_factor_4000, 157);
VT_HDR_WORD_AT(HDRFWReg, sdr_nits_factor_512, 160);
VT_HDR_WORD_AT(HDRFWReg, ccorr_en, 161);

// One tuning entry. Words 0..46 feed HDRFWReg through a selector; the rest
// are reserved. Seven entries form the customer block (2716 bytes); one
// entry is the payload of a tuning blob (388 bytes).
struct HDRRegEntry {
    uint32_t panel_nits;                         // -> panel_spec.panel_nits
    uint32_t dynamic_rendering;                  // -> dynamic_rendering
    uint32_t static_mode_gain_curve_idx;         // -> static_mode_gain_curve_idx
    uint32_t tgt_hist_idx_array[10];             // -> tgt_hist_idx_array[0..9]
    uint32_t sw_p[16];                           // -> sw_p[1..16] (knee 0 is not stored)
    uint32_t sw_slope[16];                       // -> sw_slope[0..15]
    uint32_t dynamic_mode_fix_gain_curve_en;     // -> dynamic_mode_fix_gain_curve_en
    uint32_t dynamic_mode_fixed_gain_curve_idx;  // -> dynamic_mode_fixed_gain_curve_idx
    uint32_t reserved[50];
};
static_assert(sizeof(HDRRegEntry) == 97 * 4, "HDRRegEntry is 97 words");
static_assert(7 * sizeof(HDRRegEntry) == 2716, "seven entries form the 2716-byte customer block");
VT_HDR_WORD_AT(HDRRegEntry, tgt_hist_idx_array, 3);
VT_HDR_WORD_AT(HDRRegEntry, sw_p, 13);
VT_HDR_WORD_AT(HDRRegEntry, sw_slope, 29);
VT_HDR_WORD_AT(HDRRegEntry, dynamic_mode_fix_gain_curve_en, 45);
VT_HDR_WORD_AT(HDRRegEntry, dynamic_mode_fixed_gain_curve_idx, 46);
VT_HDR_WORD_AT(HDRRegEntry, reserved, 47);

// Per-stream working state of CPQHDRFW (natural alignment, never packed).
// The four percentile pointers designate the double buffers; each frame
// swaps the pairs through the *_tmp slots.
struct HDRFWMemberVariable {
    uint32_t gain_curve_idx_1;
    uint32_t tgt_nits;
    uint32_t tgt_nits_1;
    uint32_t tgt_nits_2;
    uint32_t fw_tgt_nits;
    uint32_t fw_tgt_nits_1;
    uint32_t panel_sdr_nits;
    uint32_t panel_sdr_nits_1;
    uint32_t sdr_avg_70_100_percent_nits_buf0[33];
    uint32_t sdr_avg_70_100_percent_nits_buf1[33];
    uint32_t hist_70_100_percent_nits_buf0[33];
    uint32_t hist_70_100_percent_nits_buf1[33];
    uint32_t* sdr_avg_70_100_percent_nits;
    uint32_t* sdr_avg_70_100_percent_nits_1;
    uint32_t* hist_70_100_percent_nits;
    uint32_t* hist_70_100_percent_nits_1;
    uint32_t Hist_nits[57];
    uint32_t Hist_pdf[57];
    uint32_t Hist_cdf[57];
    uint32_t Hist_avg_nits[57];
    uint32_t Hist_sdr_avg_nits[57];
    uint32_t* sdr_avg_70_100_percent_nits_tmp;
    uint32_t* hist_70_100_percent_nits_tmp;
    uint32_t width;
    uint32_t height;
    uint32_t panel_nits;
    uint32_t hw_src_nits;
    uint32_t hw_src_nits_1;
    uint32_t hw_src_nits_2;
    uint32_t scene_change_flag;
    uint32_t scene_change_flag_1;
    uint32_t maxFCLL;
    uint32_t maxFCLL_1;
    uint32_t reference_maxCLL;
    uint32_t idx;
    uint32_t maxFCLL_Queue[32];
    uint32_t iCurrFrmNum_Fw;
    uint32_t GainCurve[1024];
    uint32_t reg_p[17];
    uint32_t reg_slope[16];
    uint32_t reserved[364];
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(HDRFWMemberVariable) == 7616, "HDRFWMemberVariable is 7616 bytes on 64-bit");
static_assert(offsetof(HDRFWMemberVariable, sdr_avg_70_100_percent_nits) == 560, "layout");
static_assert(offsetof(HDRFWMemberVariable, Hist_nits) == 592, "layout");
static_assert(offsetof(HDRFWMemberVariable, sdr_avg_70_100_percent_nits_tmp) == 1736, "layout");
static_assert(offsetof(HDRFWMemberVariable, width) == 1752, "layout");
static_assert(offsetof(HDRFWMemberVariable, maxFCLL_Queue) == 1800, "layout");
static_assert(offsetof(HDRFWMemberVariable, iCurrFrmNum_Fw) == 1928, "layout");
static_assert(offsetof(HDRFWMemberVariable, GainCurve) == 1932, "layout");
static_assert(offsetof(HDRFWMemberVariable, reg_p) == 6028, "layout");
static_assert(offsetof(HDRFWMemberVariable, reg_slope) == 6096, "layout");
static_assert(offsetof(HDRFWMemberVariable, reserved) == 6160, "layout");
#endif

// HDR10/HLG tone mapping. The host provides the object (there is no
// constructor) and calls onInitCommon first, then initHDRRegEntry,
// optionally onInitPlatform(char*) and onLoadXML, then a selector; per
// stream onInitPlatform(DHDRINPUT*, DHDROUTPUT*); per frame optionally
// onHistogramMerge, then onCalculate, optionally DumpRegToFile.
// Log lines go to tag "PQ_HDR", gated by pHDRFWReg->DebugFlags.
class VISTUNE_API CPQHDRFW {
public:
    // --- Initialisation and tuning entries ---
    void onInitCommon();
    void initHDRRegEntry();
    // Copies the customer block (7 entries, 2716 bytes) of the named symbol.
    void onInitPlatform(char* name);
    // Accepts a 400-byte tuning blob into iHDRRegEntry_xml.
    void onLoadXML(unsigned char* blob);
    void Application_Selector(APPLICATION_E application, int* HDR_sel);
    void custParamMapping(int* HDR_sel);
    void XMLApplication_Selector(APPLICATION_E application, int* HDR_sel);
    void XMLCustParamMapping();

    // --- Per-stream set-up ---
    void onInitPlatform(DHDRINPUT* input, DHDROUTPUT* output);
    int _set2sCompNum(int value, int bits);
    int _Get2sCompNum(int value, int bits);
    void tone_mapping_sw_InitSetting(DHDRINPUT* input, DHDROUTPUT* output,
                                     HDRFWMemberVariable* mv);
    void aiToneCurveRemap(DHDRINPUT* input, HDRFWMemberVariable* mv);

    // --- Dual-pipe histogram merge and register dump ---
    void onHistogramMerge(unsigned int* left, unsigned int* right, unsigned int* merged);
    void DumpRegToFile(FILE* fp, DHDRINPUT* input, DHDROUTPUT* output);

    // --- Frame driver and feedback ---
    void onCalculate(DHDRINPUT* input, DHDROUTPUT* output);
    void setting_by_feedbackMV(DHDRINPUT* input, HDRFWMemberVariable* mv);
    void setting_by_SWreg(DHDRINPUT* input, DHDROUTPUT* output, HDRFWMemberVariable* mv,
                          HDRFWReg* reg);
    void histogram_window_fw(DHDRINPUT* input, DHDROUTPUT* output, HDRFWReg* reg);
    void feedbackMV_setting(HDRFWMemberVariable* mv, DHDROUTPUT* output);

    // --- Gain curves ---
    void gain_curve_gen_fw(DHDRINPUT* input, HDRFWMemberVariable* mv, HDRFWReg* reg);
    void gain_curve_hw_setting(DHDROUTPUT* output, HDRFWMemberVariable* mv);

    // --- Target nits and tone curve ---
    void tone_mapping_fw(DHDRINPUT* input, HDRFWMemberVariable* mv, HDRFWReg* reg);
    void tone_mapping_fw_refine(HDRFWMemberVariable* mv, HDRFWReg* reg);
    void tone_mapping_hw_setting(DHDROUTPUT* output, HDRFWMemberVariable* mv);

    // Does nothing: the object and its blocks belong to the host.
    ~CPQHDRFW() = default;

    // --- Data, in the host's layout ---
    HDRRegEntry iHDRRegEntry[7];     // built-in or customer entries
    HDRRegEntry iHDRRegEntry_xml;    // entry of the last accepted blob
    HDRFWMemberVariable* pHDRFWMV;   // -> iHDRFWMV (set by onInitCommon)
    HDRFWMemberVariable iHDRFWMV;
    HDRFWReg* pHDRFWReg;             // -> iHDRFWReg (set by onInitCommon)
    HDRFWReg iHDRFWReg;
    float aiToneCurveP[8];           // network curve knees (use case 3)
    float aiToneCurveSlope[8];       // network curve slopes (use case 3)
    unsigned int RGBmaxHistogram[57];  // the frame's histogram as it came in
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(CPQHDRFW, iHDRRegEntry_xml) == 2716, "layout");
static_assert(offsetof(CPQHDRFW, pHDRFWMV) == 3104, "layout");
static_assert(offsetof(CPQHDRFW, iHDRFWMV) == 3112, "layout");
static_assert(offsetof(CPQHDRFW, pHDRFWReg) == 10728, "layout");
static_assert(offsetof(CPQHDRFW, iHDRFWReg) == 10736, "layout");
static_assert(offsetof(CPQHDRFW, aiToneCurveP) == 11384, "layout");
static_assert(offsetof(CPQHDRFW, aiToneCurveSlope) == 11416, "layout");
static_assert(offsetof(CPQHDRFW, RGBmaxHistogram) == 11448, "layout");
static_assert(sizeof(CPQHDRFW) == 11680, "CPQHDRFW is 11680 bytes on 64-bit");
#endif

// Gain-curve pools, 16.16 (65536 = 1.0), curve-major. Curve 0 of
// GainCurve_pool is unity; GainCurve_pool_hlg holds the HLG system gamma
// for panels of 100, 200, ..., 1000 nits.
extern VISTUNE_API const int32_t GainCurve_pool[25][1024];
extern VISTUNE_API const int32_t GainCurve_pool_hlg[10][1024];
static_assert(sizeof(GainCurve_pool) == 102400, "GainCurve_pool is 25 x 1024 words");
static_assert(sizeof(GainCurve_pool_hlg) == 40960, "GainCurve_pool_hlg is 10 x 1024 words");

// Field names of HDRFWReg (162), DHDRINPUT (287) and DHDROUTPUT (1310), one
// per 32-bit word in field order, for the register dump.
constexpr int kHDRInternalRegDumpNameCount = 162 + 287 + 1310;
extern VISTUNE_API const char* const HDRInternalReg_Dump_cmparam[kHDRInternalRegDumpNameCount];

// ===========================================================================
// End of HDR10 / HLG. HDR10+ and HDR Vivid types follow below.
// ===========================================================================

// ===========================================================================
// HDR10+
// ===========================================================================

// One processing window of dynamic metadata as the host extracted it from the
// stream. Luminances in 0.1 nit unless noted; knee point in 12 bits (4095 =
// 1.0), Bezier anchors in 10 bits (1023 = 1.0).
struct __Dynamic_MetaData__ {
    uint32_t country_code;  // 0x4A in a feedback block's copy marks a fresh block
    uint32_t terminal_provider_code;
    uint32_t terminal_provider_oriented_code;
    uint32_t application_identifier;
    uint32_t application_version;
    uint32_t num_windows;
    uint32_t targeted_system_display_maximum_luminance;  // nits; non-zero: Profile B
    uint32_t targeted_system_display_actual_peak_luminance_flag;
    uint32_t maxscl[3];
    uint32_t average_maxrgb;
    uint32_t num_distribution_maxrgb_percentiles;  // 1..10
    uint32_t distribution_maxrgb_percentages[10];  // percent
    uint32_t distribution_maxrgb_percentiles[10];
    uint32_t fraction_bright_pixels;
    uint32_t mastering_display_actual_peak_luminance_flag;
    uint32_t tone_mapping_flag;  // non-zero: Profile B
    uint32_t knee_point_x;
    uint32_t knee_point_y;
    uint32_t num_bezier_curve_anchors;  // the curve operations use 9
    uint32_t bezier_curve_anchors[15];
    uint32_t color_saturation_mapping_flag;
    uint32_t color_saturation_weight;
};
static_assert(sizeof(__Dynamic_MetaData__) == 56 * 4, "__Dynamic_MetaData__ is 56 words");
VT_HDR_WORD_AT(__Dynamic_MetaData__, targeted_system_display_maximum_luminance, 6);
VT_HDR_WORD_AT(__Dynamic_MetaData__, maxscl, 8);
VT_HDR_WORD_AT(__Dynamic_MetaData__, average_maxrgb, 11);
VT_HDR_WORD_AT(__Dynamic_MetaData__, num_distribution_maxrgb_percentiles, 12);
VT_HDR_WORD_AT(__Dynamic_MetaData__, distribution_maxrgb_percentages, 13);
VT_HDR_WORD_AT(__Dynamic_MetaData__, distribution_maxrgb_percentiles, 23);
VT_HDR_WORD_AT(__Dynamic_MetaData__, fraction_bright_pixels, 33);
VT_HDR_WORD_AT(__Dynamic_MetaData__, tone_mapping_flag, 35);
VT_HDR_WORD_AT(__Dynamic_MetaData__, knee_point_x, 36);
VT_HDR_WORD_AT(__Dynamic_MetaData__, num_bezier_curve_anchors, 38);
VT_HDR_WORD_AT(__Dynamic_MetaData__, bezier_curve_anchors, 39);
VT_HDR_WORD_AT(__Dynamic_MetaData__, color_saturation_mapping_flag, 54);
VT_HDR_WORD_AT(__Dynamic_MetaData__, color_saturation_weight, 55);

// Register and tuning block of CPQHDR10PLUSFW; the two tuning entries have the
// same layout. Words marked "dumped only" are tuned and dumped but steer
// nothing.
struct HDR10PLUS_FWReg {
    // Log bits (tag "PQ_HDR"): 0 entry lines, 1 input dump, 2 member-variable
    // dump, 3 short output dump, 4 whole gain curve, 6 details.
    uint32_t DebugFlags;
    uint32_t Pmax;  // detail lines only
    uint32_t Pmin;  // detail lines only
    uint32_t wa_T;       // dumped only
    uint32_t wb_T;       // dumped only
    uint32_t wa_Pmin_T;  // dumped only
    uint32_t wb_Pmin_T;  // dumped only
    uint32_t ForceProfileA;  // 1: every record is handled as Profile A
    uint32_t Norm_Coeff_Multi;   // normalisation coefficient, numerator
    uint32_t Norm_Coeff_Divide;  // and denominator
    uint32_t Gain_Curve_No;  // dumped only
    uint32_t BlendingRatio;  // panel peak over source peak, 1024 = equal; set each frame
    uint32_t TMS_MIN;  // dumped only
    uint32_t TMS_MAX;  // dumped only
    uint32_t TMS_LB;   // dumped only
    uint32_t TMS_UB;   // upper bound of the tone-mapping scale ramp
    uint32_t CB_MAX, CB_MIN, CB_LB, CB_UB;      // curve-blending ramp
    uint32_t GCL_MIN, GCL_MAX, GCL_LB, GCL_UB;  // gain-curve level ramp
    uint32_t P1_MAX1, P1_MIN1, P1_MIN2, P1_MAX2, P1_LB, P1_UB;  // generated anchor P1
    uint32_t P2_MIN1, P2_MIN2, P2_MAX2, P2_LB, P2_UB;           // generated anchor P2
    uint32_t GGC_MIN, GGC_MAX, GGC_LB, GGC_UB;  // gain of generated anchors P2..P9
    uint32_t P2toP9_MAX[8];
    uint32_t P2toP9_MIN[8];
    uint32_t P2toP9_LB;
    uint32_t P2toP9_UB;
    // Linear anchors P1..P9 the curve is blended toward. The built-in
    // tuning entries do not set them: a selector over built-in entries copies
    // whatever those words of the entry held. DrvHDR10Plus_onInitCommon
    // writes the linear defaults.
    uint32_t P1toP9_Linear[9];
    uint32_t refCurve_Weight;  // thousandths: metadata curve against the class's own (Profile B)
    uint32_t panel_nits;       // panel peak (nits)
    uint32_t low_flicker_mode_en;  // 1: temporal limit on the anchors
    uint32_t Norm_Change_Step;            // dumped only
    uint32_t norm_chase_converge_period;  // dumped only
    uint32_t chase_gap;                   // dumped only
    uint32_t chase_max_speed;             // dumped only
    uint32_t Curve_Change_Step;            // anchor temporal limit
    uint32_t curve_chase_converge_period;  // in frames
    uint32_t curve_chase_max_speed;
    uint32_t Reserved_Array[100];
};
static_assert(sizeof(HDR10PLUS_FWReg) == 176 * 4, "HDR10PLUS_FWReg is 176 words");
VT_HDR_WORD_AT(HDR10PLUS_FWReg, ForceProfileA, 7);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, Norm_Coeff_Multi, 8);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, BlendingRatio, 11);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, TMS_UB, 15);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, CB_MAX, 16);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, GCL_MIN, 20);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, P1_MAX1, 24);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, P2_MIN1, 30);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, GGC_MIN, 35);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, P2toP9_MAX, 39);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, P2toP9_MIN, 47);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, P2toP9_LB, 55);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, P1toP9_Linear, 57);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, refCurve_Weight, 66);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, panel_nits, 67);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, low_flicker_mode_en, 68);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, chase_max_speed, 72);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, Curve_Change_Step, 73);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, curve_chase_max_speed, 75);
VT_HDR_WORD_AT(HDR10PLUS_FWReg, Reserved_Array, 76);

// Working state of one HDR10+ stream.
struct HDR10PLUS_FWMemberVariable {
    uint32_t srcMaxL;       // source peak, 0.1 nit (largest maxscl, at most 100000)
    uint32_t srcTgtMaxL;    // source target peak, 0.1 nit
    uint32_t normMaxL;      // normalisation peak (nits)
    uint32_t percentile50;  // 50 % percentile x 1023
    uint32_t percentile99;  // 99 % percentile x 1023
    // This instance's gain-curve caches: the linear curve's gains and the
    // gains last sampled.
    int32_t NormalGainCurveCache[1024];
    int32_t LastGainCurveCache[1024];
    uint32_t tgtL;  // dumped only
    uint32_t BezierOrder_10[10];  // linear ten-point anchor set, 12 bits
    uint32_t preBezierOrder[10];  // last frame's smoothed anchors
    uint32_t TMS_MIN, TMS_MAX, TMS_LB, TMS_UB;  // tone-mapping scale ramp of the frame
    uint32_t Norm;  // normalisation value of the frame
    uint32_t temp_tone_mapping_flag;  // tone_mapping_flag of the last set-up
    uint32_t bezier_linear[16][16];   // row r: the r + 1 anchors of a line as an order-r curve
    uint32_t linear_mapping_flag;
    uint32_t linear_curve_cached_flag;
    uint32_t previous_curve_linear_flag;
    uint32_t current_curve_update_flag;
    uint32_t normalGainCurve_init_flag;
};
static_assert(sizeof(HDR10PLUS_FWMemberVariable) == 2341 * 4, "HDR10PLUS_FWMemberVariable is 2341 words");
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, NormalGainCurveCache, 5);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, LastGainCurveCache, 1029);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, tgtL, 2053);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, BezierOrder_10, 2054);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, preBezierOrder, 2064);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, TMS_MIN, 2074);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, Norm, 2078);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, temp_tone_mapping_flag, 2079);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, bezier_linear, 2080);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, linear_mapping_flag, 2336);
VT_HDR_WORD_AT(HDR10PLUS_FWMemberVariable, normalGainCurve_init_flag, 2340);

// The state the host carries from one frame to the next and hands back with
// every frame.
struct HDR10PLUS_FWFeedbackMemberVariable {
    uint32_t preBezierOrder[10];  // last frame's smoothed anchors
    uint32_t Norm;                // last frame's normalisation value
    __Dynamic_MetaData__ preDynamicMetadata;  // last frame's working record
};
static_assert(sizeof(HDR10PLUS_FWFeedbackMemberVariable) == 67 * 4, "feedback block is 67 words");
VT_HDR_WORD_AT(HDR10PLUS_FWFeedbackMemberVariable, Norm, 10);
VT_HDR_WORD_AT(HDR10PLUS_FWFeedbackMemberVariable, preDynamicMetadata, 11);

// A software number: value = mantissa x 2^exponent; msb is the index of the
// mantissa's highest set bit (0 for 0 or 1). Passed by value.
struct __Double_Type__ {
    int32_t exponent;
    uint64_t mantissa;
    int32_t msb;
};
static_assert(sizeof(__Double_Type__) == 24, "__Double_Type__ is 24 bytes");
static_assert(offsetof(__Double_Type__, mantissa) == 8, "layout");
static_assert(offsetof(__Double_Type__, msb) == 16, "layout");

// Luminance statistics of one frame (the record behind ST2094_40_Frame_Info).
// LumSetValue converts them from 0.1 nit to nits in place.
struct ST2094_40_FrameLuminance {
    uint8_t leading[8];  // not touched by the library
    double maxscl[3];
    double average_maxrgb;
    int32_t num_distribution_maxrgb_percentiles;  // valid entries, at most 15
    uint8_t alignment[4];
    double distribution_maxrgb_percentiles[15];
    uint32_t distribution_maxrgb_percentages[15];
    uint8_t trailing[140];  // not touched by the library
};
static_assert(sizeof(ST2094_40_FrameLuminance) == 368, "ST2094_40_FrameLuminance is 368 bytes");
static_assert(offsetof(ST2094_40_FrameLuminance, maxscl) == 8, "layout");
static_assert(offsetof(ST2094_40_FrameLuminance, num_distribution_maxrgb_percentiles) == 40, "layout");
static_assert(offsetof(ST2094_40_FrameLuminance, distribution_maxrgb_percentiles) == 48, "layout");
static_assert(offsetof(ST2094_40_FrameLuminance, distribution_maxrgb_percentages) == 168, "layout");
static_assert(offsetof(ST2094_40_FrameLuminance, trailing) == 228, "layout");

// The working record of the last frame any instance calculated, before the
// anchors' frame-to-frame limit. Written every frame; the library never reads it.
extern VISTUNE_API __Dynamic_MetaData__ TempHDR10PLUS_Frame_Info;
extern VISTUNE_API __Dynamic_MetaData__* pTempHDR10PLUS_Frame_Info;

// Powers of two: entry i is 2^(i + 1).
extern VISTUNE_API const uint64_t bit_table[63];
// Process-wide luminance record that LumSetValue converts; no lock.
extern VISTUNE_API ST2094_40_FrameLuminance ST2094_40_Frame_Info;
// Converts ST2094_40_Frame_Info from 0.1 nit to nits and drops empty
// percentile entries. Each call divides again.
VISTUNE_API void LumSetValue();

// Field names of HDR10PLUS_FWReg (176) and __Dynamic_MetaData__ (56), one per
// 32-bit word in field order, for DumpRegToFile.
constexpr int kHDR10pInternalRegDumpNameCount = 176 + 56;
extern VISTUNE_API const char* const HDR10pInternalReg_Dump_cmparam[kHDR10pInternalRegDumpNameCount];

// HDR10+ tone mapping. The host provides the object (there is no
// constructor), sets the pointer members (pHDR10PLUS_Frame_Info must
// designate HDR10PLUS_Frame_Info of the same object; the others may
// designate the storage members beside them), then calls initReg,
// initHDR10plusRegEntry, optionally onInitPlatform(char*) and onLoadXML;
// initHDRShareMemory for the stream's feedback block;
// DrvHDR10Plus_onInitCommon before the first frame and a selector after it.
// Log lines go to tag "PQ_HDR", gated by DebugFlags of the register block.
// A null pointer argument or member an operation needs is logged and the
// operation changes nothing.
class VISTUNE_API CPQHDR10PLUSFW {
public:
    // --- Set-up and tuning ---
    void initReg();
    void initHDR10plusRegEntry();
    // Copies both tuning entries (1408 bytes) from the named customer symbol.
    void onInitPlatform(char* name);
    // Accepts a 1420-byte tuning blob over both tuning entries.
    void onLoadXML(unsigned char* blob);
    // Entry 1 (Profile B) when the record has a targeted luminance or a
    // tone_mapping_flag, else entry 0; words 1..75 go to the register block.
    void Application_Selector(__Dynamic_MetaData__* metadata);
    void custParamMapping(int index);
    void XMLApplication_Selector(APPLICATION_E application, __Dynamic_MetaData__* metadata,
                                 int* index);
    void XMLCustParamMapping(int* index);
    void DrvHDR10Plus_onInitCommon(__Dynamic_MetaData__* metadata);
    void init_HDR10PLUS_FBMV(__Dynamic_MetaData__* metadata,
                             HDR10PLUS_FWFeedbackMemberVariable* feedback);
    void initDynamicMetadata(__Dynamic_MetaData__* metadata);
    void initHDRShareMemory(HDR10PLUS_FWFeedbackMemberVariable* feedback);
    void setHDR10plusFWFWMemberVariable(HDRFWMemberVariable* source);

    // --- Per frame ---
    // input, output, metadata, reg (the block pHDR10PLUS_FWReg designates)
    // and feedback (the stream's block, the one pHDR10PLUS_FBMV designates)
    // must be valid; a null one is logged and the frame changes nothing.
    // With ForceProfileA the driver clears the record's targeted luminance
    // and tone_mapping_flag. Every frame writes the whole GainCurve.
    void DrvHDR10Plus_onCalculate(DHDRINPUT* input, DHDROUTPUT* output, __Dynamic_MetaData__* metadata,
                                  HDR10PLUS_FWReg* reg, HDR10PLUS_FWFeedbackMemberVariable* feedback);
    void setting_by_feedback_10plus(__Dynamic_MetaData__* previous, HDR10PLUS_FWFeedbackMemberVariable* feedback,
                                    __Dynamic_MetaData__* metadata);
    void feedback_10plus_setting(__Dynamic_MetaData__* working, HDR10PLUS_FWFeedbackMemberVariable* feedback);
    void setHDR10PLUS_FWFeedbackMemberVariable(HDR10PLUS_FWFeedbackMemberVariable* source,
                                               HDR10PLUS_FWFeedbackMemberVariable* target);
    // Re-initialises for the record and writes the class's own curve for a
    // panel of panel_nit nits into it as a Profile B record.
    void MetadataDynamic(__Dynamic_MetaData__* metadata_array, int panel_nit);
    // 1 when the working record's maxscl or last percentile differs from the
    // previous record's.
    int MetadataAnalysis();
    // The register block and the record as "name = 0x%08X" lines between two
    // section marks.
    void DumpRegToFile(FILE* stream, __Dynamic_MetaData__* metadata);

    // --- Curve adjustment, tone registers, gain curve ---
    void tone_mapping_curve_adjust(DHDRINPUT* input, __Dynamic_MetaData__* metadata, HDR10PLUS_FWReg* reg,
                                   HDR10PLUS_FWFeedbackMemberVariable* feedback);
    void HDR10plus_BezierCurveCoeff_Gen();
    // Clamped linear ramp from low to high as x goes from lower to upper.
    uint32_t HDR10plus_rampWeight(uint32_t low, uint32_t high, uint32_t lower, uint32_t upper, uint32_t x);
    void set_tone_mapping(DHDRINPUT* input, DHDROUTPUT* output, HDR10PLUS_FWFeedbackMemberVariable* feedback);
    void st2094_40_setToneMappingCurve(DHDROUTPUT* output);
    // The working record's tone-mapping function at x in (0, 1], in [0, 1].
    float st2094_40_ToneMappingCurveGen(float x);

    // --- Auxiliary arithmetic (not used by the frame) ---
    // Shifts of 64 bits or more yield 0; a negative nb or nc counts as 0 and
    // nc is limited to 59.
    __Double_Type__ double_mul_compute(__Double_Type__ a, uint64_t b);
    __Double_Type__ double_div_compute(__Double_Type__ a, uint64_t b);
    __Double_Type__ double_add_compute(__Double_Type__ a, __Double_Type__ b);
    __Double_Type__ double_mul_compute_simplify(__Double_Type__ a, uint64_t b, int nb);
    __Double_Type__ double_div_compute_simplify(__Double_Type__ a, uint64_t b, int nb);
    __Double_Type__ double_mul_div_compute_simplify(__Double_Type__ a, uint64_t b, int nb,
                                                    uint64_t c, int nc);
    // Knee point and order - 1 anchors (12-bit coefficients, stored >> 2)
    // into the working record; order 1..16.
    void HDR10plus_EBZCurveParameters_SetValue(uint32_t knee_x, uint32_t knee_y,
                                               uint32_t* coeff, uint32_t order);

    // The class owns no memory.
    ~CPQHDR10PLUSFW();

    // --- Data, in the host's layout ---
    uint32_t initFlag;  // 1 after DrvHDR10Plus_onInitCommon until the next frame ends
    HDR10PLUS_FWReg iHDR10plusRegEntry[2];  // entry 0 Profile A, entry 1 Profile B
    float Knee_point_smoothFrameCnt;  // frames of knee smoothing left
    float Knee_point_smoothingRatio;
    __Dynamic_MetaData__ HDR10PLUS_Frame_Info;  // working record of the frame
    __Dynamic_MetaData__* pHDR10PLUS_Frame_Info;  // must designate HDR10PLUS_Frame_Info
    HDR10PLUS_FWReg iHDR10PLUS_FWReg;
    HDR10PLUS_FWReg* pHDR10PLUS_FWReg;
    HDRFWMemberVariable* pHDRFWMV;
    HDRFWMemberVariable iHDRFWMV;
    HDR10PLUS_FWMemberVariable iHDR10PLUS_FWMV;
    HDR10PLUS_FWMemberVariable* pHDR10PLUS_FWMV;
    __Dynamic_MetaData__* pPreDynamicMetadta;  // previous frame's record
    __Dynamic_MetaData__ iPreDynamicMetadata;
    HDR10PLUS_FWFeedbackMemberVariable* pHDR10PLUS_FBMV;  // block of the set-up operations
    HDR10PLUS_FWFeedbackMemberVariable iHDR10PLUS_FBMV;
    uint32_t RGBmaxHistogram[57];  // the frame's histogram as it came in
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(CPQHDR10PLUSFW, iHDR10plusRegEntry) == 4, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, Knee_point_smoothFrameCnt) == 1412, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, HDR10PLUS_Frame_Info) == 1420, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, pHDR10PLUS_Frame_Info) == 1648, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, iHDR10PLUS_FWReg) == 1656, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, pHDR10PLUS_FWReg) == 2360, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, pHDRFWMV) == 2368, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, iHDRFWMV) == 2376, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, iHDR10PLUS_FWMV) == 9992, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, pHDR10PLUS_FWMV) == 19360, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, pPreDynamicMetadta) == 19368, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, iPreDynamicMetadata) == 19376, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, pHDR10PLUS_FBMV) == 19600, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, iHDR10PLUS_FBMV) == 19608, "layout");
static_assert(offsetof(CPQHDR10PLUSFW, RGBmaxHistogram) == 19876, "layout");
static_assert(sizeof(CPQHDR10PLUSFW) == 20104, "CPQHDR10PLUSFW is 20104 bytes on 64-bit");
#endif

// ===========================================================================
// HDR Vivid
// ===========================================================================

class PQLoggingMechanism;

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
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, minimum_maxrgb, 4);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, targeted_system_display_maximum_luminance, 10);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, Base_param_m_p, 16);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, base_param_Delta_mode, 32);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, P3Spline_flag, 36);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, P3Spline_TH_mode, 40);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, P3Spline_TH_MB, 48);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, P3Spline_TH, 56);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, P3Spline_Strength, 80);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, color_saturation_mapping_flag, 88);
VT_HDR_WORD_AT(__HDRVIVID_Dynamic_MetaData__, color_saturation_gain, 90);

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
VT_HDR_WORD_AT(HDRVIVID_FWReg, global_gain_denominator, 3);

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
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(CPQHDRVIVIDFW, m_p) == 8192, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, TH1) == 8352, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, curve_mintiao) == 8528, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, high_area_flag) == 8532, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, masterDisplaySet) == 8536, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, HDRVividMetadata) == 8544, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, HDR2SDR_STMDInfo) == 8968, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, TML) == 9032, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, pPQLoggingMechanism) == 9064, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, log_state_list) == 9080, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, iHDRVividRegEntry) == 9112, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, HDRVividStreamMetadata) == 9144, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, pHDRVIVID_Dynamic_MetaData) == 9568, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, pHDRVIVID_FWReg) == 9576, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, reserved0) == 9584, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, pReserved) == 9600, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, reserved1) == 9608, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, pHDRVIVID_FWMV) == 10472, "layout");
static_assert(offsetof(CPQHDRVIVIDFW, HDRVIVID_FWMV) == 10480, "layout");
static_assert(sizeof(CPQHDRVIVIDFW) == 18096, "CPQHDRVIVIDFW is 18096 bytes on 64-bit");
#endif

#undef VT_HDR_WORD_AT

#endif
