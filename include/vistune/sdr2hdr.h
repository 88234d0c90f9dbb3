// SDR-to-HDR conversion: the class CPQSDR2HDRFW, its host records and the
// image luminance statistics ImgLumParam that the display, sharpness and
// colour scene selectors read.
//
// Every host record is a plain sequence of 32-bit little-endian words:
// unsigned unless the field says int32_t or float. The host compiles against
// these definitions, so the static_asserts below pin every size and the
// offsets that the layout depends on.
#ifndef VISTUNE_SDR2HDR_H
#define VISTUNE_SDR2HDR_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vistune/export.h"
#include "vistune/hdr.h"

// Fixes the binary contract through which a host passes SDR frames to the converter and gets
// register values back. For each frame the host fills SDR2HDRINPUT, a frame driver of CPQSDR2HDRFW
// works on the state and register block held inside the object, and the results land in
// SDR2HDROUTPUT. History lives in two places: the working state in the object, and a feedback
// record that leaves with the output and returns in the next input. Tuning comes from seven
// entries, through a selector, into the register block, and must be in place before the first
// frame.
class PQLoggingMechanism;

// ===========================================================================
// Image luminance statistics (shared with the scene selectors)
// ===========================================================================

// One frame's luminance statistics, written by every SDR-to-HDR frame into
// SDR2HDROUTPUT.ImgLumInfo. The host hands the record unchanged to the scene
// selectors (PQSelectorInput.LumParam).
struct ImgLumParam {
    // The five 57-element arrays share one bin index: bin i has its pixel count here, its
    // brightness in Hist_nits[i], its share in Hist_pdf[i] and its running totals in the next two.
    // Changing the bin count means changing all of them, the histograms in the input and the
    // tables in the working state together.
    uint32_t RGBmaxHistogram_1_ori[57];     // the frame's histogram (pixel counts)
    uint32_t Hist_nits[57];                 // brightness each bin stands for (nits)
    // A bin that holds one pixel in eight reads 1250.
    uint32_t Hist_pdf[57];                  // share per bin, 1/10000
    // Summed from bin 0, shares of 2500, 5000 and 2500 give 2500, 7500 and 10000. The type is
    // signed while the shares are unsigned, so a direct comparison of the two converts this side
    // to unsigned.
    int32_t Hist_cdf[57];                   // cumulative share, 1/10000
    uint32_t Hist_avg_nits[57];             // cumulative brightness sums
    // Slots 0..29 are percent minus 70, so 95 % is slot 25; slots 30, 31 and 32 break that rule
    // and hold 99.5, 99.95 and 99.99 %. Test for -1 before any unsigned use, where it would turn
    // into 4294967295 nits.
    int32_t hist_70_100_percent_nits[33];   // nits at 70..99, 99.5, 99.95, 99.99 %; -1 none
    uint32_t aihdr_tgt_nits;
    uint32_t cust_tgt_nits;
    uint32_t tgt_nits;
    uint32_t tgt_nits_1;
};
// 5 x 57 + 33 + 4 = 322. The record is embedded by value in SDR2HDROUTPUT, so a change of size
// here also moves the custom and network curves that follow it there.
static_assert(sizeof(ImgLumParam) == 322 * 4, "ImgLumParam is 322 words");
VT_WORD_AT(ImgLumParam, Hist_nits, 57);
// Offsets in these checks count 32-bit words, not bytes: word 114 is byte 456, just past two
// arrays of 57.
VT_WORD_AT(ImgLumParam, Hist_pdf, 114);
VT_WORD_AT(ImgLumParam, Hist_cdf, 171);
VT_WORD_AT(ImgLumParam, Hist_avg_nits, 228);
VT_WORD_AT(ImgLumParam, hist_70_100_percent_nits, 285);
VT_WORD_AT(ImgLumParam, aihdr_tgt_nits, 318);
VT_WORD_AT(ImgLumParam, tgt_nits_1, 321);

// ===========================================================================
// SDR-to-HDR host records
// ===========================================================================

// Parameters for the tone-curve network's next run.
struct AIHDR_INPUT {
    // Brightness code ("Config_value"): trunc(x^-1.322 * 924.24 * 255) of the
    // blended target x in nits; its low byte goes into the network's image.
    uint32_t tgt_nits;
};
// Worked through the formula above, a 500-nit target gives 63 and a 1000-nit target gives 25, so a
// brighter target has a smaller code. From about 175 nits upward the code fits in the low byte.
static_assert(sizeof(AIHDR_INPUT) == 4, "AIHDR_INPUT is 1 word");

// Records of the host's networks and scene selectors carried in the input.
struct AIPQSelectorInfo {
    uint32_t ZIZSceneProbability[5];
    // The whole-frame size comes before cwidth and cheight here, while SDR2HDRINPUT has the two
    // pairs the other way round. Copy them by name, not as a block of four words.
    uint32_t wholefbwidth;
    uint32_t wholefbheight;
    uint32_t cwidth;
    uint32_t cheight;
    uint32_t QPsum;
    uint32_t specialOutputColorFormat;
};
static_assert(sizeof(AIPQSelectorInfo) == 11 * 4, "AIPQSelectorInfo is 11 words");

struct AICCORR_OUTPUT {
    uint32_t CT_Info[5];
};
static_assert(sizeof(AICCORR_OUTPUT) == 5 * 4, "AICCORR_OUTPUT is 5 words");

struct AISCENE_OUTPUT {
    // The working state's NNScene_Probability also has fifteen slots, but they are float, so
    // moving values between the two takes a conversion per element and not a memory copy.
    uint32_t Scene_Probability[15];  // 0..255
};
static_assert(sizeof(AISCENE_OUTPUT) == 15 * 4, "AISCENE_OUTPUT is 15 words");

struct AIHDR_OUTPUT {
    // Four slopes share each 32-bit word, lowest index in the lowest byte: Slope[5] is the second
    // byte of the second word. A host that fills the record by words has to pack them in that
    // order.
    uint8_t Slope[16];  // network slope per segment; 162 is neutral
};
static_assert(sizeof(AIHDR_OUTPUT) == 4 * 4, "AIHDR_OUTPUT is 4 words");

struct AIUI_OUTPUT {
    uint32_t UI_Probability;
};
static_assert(sizeof(AIUI_OUTPUT) == 4, "AIUI_OUTPUT is 1 word");

// The feedback record: written into each frame's output and, at set-up, into
// both records; handed back by the host unchanged with the next input.
// Knee 0 of the three curves is neither written nor read.
struct SDR2HDRFWFeedbackMemberVariable {
    // Field order and some types differ from SDR2HDRFWMemberVariable even where the names agree,
    // so the two can't be block-copied; each field has to be moved by name.
    uint32_t gain_curve_idx_1;
    uint32_t tgt_nits;
    uint32_t tgt_nits_1;
    uint32_t tgt_nits_2;
    uint32_t fw_tgt_nits;
    uint32_t fw_tgt_nits_1;
    uint32_t panel_sdr_nits;
    uint32_t panel_sdr_nits_1;
    // The percentile lists are held by value, since a pointer into the object's buffers would be
    // useless in a record that the host stores. Fill them from wherever the working state's
    // pointers lead in this frame, not from buf0 and buf1 by name, because those two change roles.
    uint32_t sdr_avg_70_100_percent_nits[33];
    uint32_t sdr_avg_70_100_percent_nits_1[33];
    // Signed so that the -1 marker for an absent percentile survives the trip through the host.
    int32_t hist_70_100_percent_nits[33];
    int32_t hist_70_100_percent_nits_1[33];
    uint32_t hw_src_nits;
    uint32_t hw_src_nits_1;
    uint32_t hw_src_nits_2;
    uint32_t scene_change_flag;
    uint32_t scene_change_flag_1;
    // These maxFCLL values travel with the frame, but the entries of the working state's
    // maxFCLL_Queue have no place in this record and live only in the object.
    uint32_t maxFCLL;
    uint32_t maxFCLL_1;
    uint32_t reference_maxCLL;
    uint32_t idx;
    uint32_t iCurrFrmNum_Fw;
    // Seventeen slots keep the index equal to the knee number, so reg_p[k] matches output register
    // reg_p followed by k. Slot 0 keeps whatever was there, which means a byte comparison of two
    // records can differ although their curves are equal.
    uint32_t reg_p[17];
    uint32_t reg_slope[16];
    uint32_t aihdr_reg_p[17];
    // Unsigned here but int32_t in the working state. The bit pattern survives both ways: a slope
    // of -1 is carried as 4294967295 and has to be read back as signed.
    uint32_t aihdr_reg_slope[16];
    uint32_t aihdr_tgt_nits_1;
    uint32_t cust_reg_p[17];
    uint32_t cust_reg_slope[16];
    uint32_t cust_tgt_nits_1;
    uint32_t aihdr_tgt_mapping_range_type_1;
    // Carries a float in an integer word: a ratio of 0.5 gives 511.5 and is stored as 511, and 1.0
    // is stored as 1023. Rounding down means that a ratio can come back slightly smaller than it
    // left.
    uint32_t fallback_ratio_NNSceneCGPatternSet_1;  // ratio x 1023, truncated
    uint32_t fixed_aihdr_curve_flag_1;
    uint32_t min_aihdr_tgt_nits_FB;
    uint32_t middle_aihdr_tgt_nits_FB;
    uint32_t max_aihdr_tgt_nits_FB;
    uint32_t clip_p0_FB;
    uint32_t clip_p1_FB;
    uint32_t clip_p2_FB;
    uint32_t reInitFlag;
};
// The same 261 words sit inside the input at word 205 and inside the output at word 1124. One
// added field therefore shifts everything behind it in both records.
static_assert(sizeof(SDR2HDRFWFeedbackMemberVariable) == 261 * 4, "feedback record is 261 words");
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, sdr_avg_70_100_percent_nits, 8);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, sdr_avg_70_100_percent_nits_1, 41);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, hist_70_100_percent_nits, 74);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, hist_70_100_percent_nits_1, 107);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, hw_src_nits, 140);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, scene_change_flag, 143);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, maxFCLL, 145);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, idx, 148);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, iCurrFrmNum_Fw, 149);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, reg_p, 150);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, reg_slope, 167);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, aihdr_reg_p, 183);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, aihdr_reg_slope, 200);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, aihdr_tgt_nits_1, 216);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, cust_reg_p, 217);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, cust_reg_slope, 234);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, cust_tgt_nits_1, 250);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, aihdr_tgt_mapping_range_type_1, 251);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, fallback_ratio_NNSceneCGPatternSet_1, 252);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, fixed_aihdr_curve_flag_1, 253);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, min_aihdr_tgt_nits_FB, 254);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, clip_p0_FB, 257);
VT_WORD_AT(SDR2HDRFWFeedbackMemberVariable, reInitFlag, 260);

// Per-frame input, filled by the host.
struct SDR2HDRINPUT {
    HDRInputHWReg iHWReg;
    uint32_t cwidth;
    uint32_t cheight;
    uint32_t wholefbwidth;
    uint32_t wholefbheight;
    uint32_t resolution_change;
    uint32_t RGBmaxHistogram_Left[57];
    uint32_t RGBmaxHistogram_Right[57];
    // A one-byte bool in the host's layout. Read it as a byte (any non-zero
    // value is "on"), never as bool: a host may leave other values in it.
    uint8_t dual_pipe_en;
    // Names the filler that alignment would add anyway, so that the next histogram starts on word
    // 125. Don't test the flag by loading the whole word, as these bytes may hold anything.
    uint8_t dual_pipe_en_pad[3];
    uint32_t RGBmaxHistogram_1[57];
    // This record and panel_spec are defined in hdr.h, yet their sizes matter here: the layout
    // holds only while they take 15 and 3 words.
    HDRStaticMetadataInfo HDR2SDR_STMDInfo;
    HDRPanelSpec panel_spec;
    // The window is stored here as x begin, x end, y begin, y end. SDR2HDROUTPUT puts the y pair
    // first, so copying four words across would swap the axes.
    uint32_t hist_begin_x;
    uint32_t hist_end_x;
    uint32_t hist_begin_y;
    uint32_t hist_end_y;
    APPLICATION_E application;
    // Must be the record from the previous output, or the one written at set-up for the first
    // frame. The smoothing history depends on it arriving unaltered.
    SDR2HDRFWFeedbackMemberVariable SDR2HDRFW_FBMV;
    AIPQSelectorInfo pqSelectorInfo;
    AICCORR_OUTPUT outAICCORR;
    AISCENE_OUTPUT outAISCENE;
    AIHDR_OUTPUT outAIHDR;
    AIUI_OUTPUT outAIUI;
};
static_assert(sizeof(SDR2HDRINPUT) == 502 * 4, "SDR2HDRINPUT is 502 words");
// Also pins HDRInputHWReg from the outside: cwidth can start at word 5 only while that record is
// exactly five words long.
VT_WORD_AT(SDR2HDRINPUT, cwidth, 5);
VT_WORD_AT(SDR2HDRINPUT, wholefbwidth, 7);
VT_WORD_AT(SDR2HDRINPUT, resolution_change, 9);
VT_WORD_AT(SDR2HDRINPUT, RGBmaxHistogram_Left, 10);
VT_WORD_AT(SDR2HDRINPUT, RGBmaxHistogram_Right, 67);
VT_WORD_AT(SDR2HDRINPUT, dual_pipe_en, 124);
VT_WORD_AT(SDR2HDRINPUT, RGBmaxHistogram_1, 125);
VT_WORD_AT(SDR2HDRINPUT, HDR2SDR_STMDInfo, 182);
VT_WORD_AT(SDR2HDRINPUT, panel_spec, 197);
VT_WORD_AT(SDR2HDRINPUT, hist_begin_x, 200);
VT_WORD_AT(SDR2HDRINPUT, hist_end_y, 203);
VT_WORD_AT(SDR2HDRINPUT, application, 204);
VT_WORD_AT(SDR2HDRINPUT, SDR2HDRFW_FBMV, 205);
VT_WORD_AT(SDR2HDRINPUT, pqSelectorInfo, 466);
VT_WORD_AT(SDR2HDRINPUT, outAICCORR, 477);
VT_WORD_AT(SDR2HDRINPUT, outAISCENE, 482);
VT_WORD_AT(SDR2HDRINPUT, outAIHDR, 497);
// Closes the record: outAIUI is word 501, the last of 502. A new input field placed before it
// would break the offsets that follow the insertion point.
VT_WORD_AT(SDR2HDRINPUT, outAIUI, 501);

// Per-frame output: the HDR engine's register values, then statistics and
// the three curves for the host. Curve registers are not interleaved.
// Fields no operation writes keep what the host put there.
struct SDR2HDROUTPUT {
    // In 16.16 form 65536 is a gain of 1.0 and 98304 is 1.5. The working state holds a table of
    // the same 1024 entries.
    uint32_t GainCurve[1024];  // 16.16
    // Knee 0 has no register, so the knees start at 1: knee k is word 1023 + k, which puts knee 5
    // at word 1028. These are separate fields and not an array, though the asserts below hold the
    // first and last in place.
    uint32_t reg_p1, reg_p2, reg_p3, reg_p4, reg_p5, reg_p6, reg_p7, reg_p8, reg_p9, reg_p10,
        reg_p11, reg_p12, reg_p13, reg_p14, reg_p15, reg_p16;
    // Slopes do start at 0: sixteen of them cover the segments between seventeen knees, and slope
    // n is word 1040 + n.
    uint32_t reg_slope0, reg_slope1, reg_slope2, reg_slope3, reg_slope4, reg_slope5, reg_slope6,
        reg_slope7, reg_slope8, reg_slope9, reg_slope10, reg_slope11, reg_slope12, reg_slope13,
        reg_slope14, reg_slope15;
    // The y pair precedes the x pair, unlike in SDR2HDRINPUT.
    uint32_t hist_begin_y;
    uint32_t hist_end_y;
    uint32_t hist_begin_x;
    uint32_t hist_end_x;
    uint32_t in_hsize;
    uint32_t in_vsize;
    uint32_t y2r_en;
    uint32_t y2r_input_format;
    uint32_t y2r_c00, y2r_c01, y2r_c02, y2r_c10, y2r_c11, y2r_c12, y2r_c20, y2r_c21, y2r_c22;
    uint32_t y2r_pre_add_0, y2r_pre_add_1, y2r_pre_add_2;
    uint32_t y2r_post_add_0, y2r_post_add_1, y2r_post_add_2;
    uint32_t input_gamma_en;
    // The sign is bit 16, so -1 is stored as 131071 (0x1FFFF). A plain cast of a negative int
    // would also set bits 17 to 31; the value has to be cut to 17 bits first.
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
    uint32_t hlg_beta;
    APPLICATION_E application;
    // Written for the host to keep and hand back with the next input. It follows the register
    // values, so a host that programs hardware from this struct has to stop before it.
    SDR2HDRFWFeedbackMemberVariable SDR2HDRFW_FBMV;
    // Starts a loop that closes in a later frame: these parameters go into the network's next run,
    // and the slopes from a run reach the converter through SDR2HDRINPUT.outAIHDR.
    AIHDR_INPUT inAIHDR;
    ImgLumParam ImgLumInfo;
    // Custom curve, in the pattern of the register curve: knee k is word 1707 + k and slope n is
    // word 1724 + n, again with no knee 0.
    uint32_t cust_reg_p1, cust_reg_p2, cust_reg_p3, cust_reg_p4, cust_reg_p5, cust_reg_p6,
        cust_reg_p7, cust_reg_p8, cust_reg_p9, cust_reg_p10, cust_reg_p11, cust_reg_p12,
        cust_reg_p13, cust_reg_p14, cust_reg_p15, cust_reg_p16;
    uint32_t cust_reg_slope0, cust_reg_slope1, cust_reg_slope2, cust_reg_slope3,
        cust_reg_slope4, cust_reg_slope5, cust_reg_slope6, cust_reg_slope7, cust_reg_slope8,
        cust_reg_slope9, cust_reg_slope10, cust_reg_slope11, cust_reg_slope12, cust_reg_slope13,
        cust_reg_slope14, cust_reg_slope15;
    // Network curve, same pattern: knee k is word 1739 + k and slope n is word 1756 + n.
    uint32_t aihdr_reg_p1, aihdr_reg_p2, aihdr_reg_p3, aihdr_reg_p4, aihdr_reg_p5, aihdr_reg_p6,
        aihdr_reg_p7, aihdr_reg_p8, aihdr_reg_p9, aihdr_reg_p10, aihdr_reg_p11, aihdr_reg_p12,
        aihdr_reg_p13, aihdr_reg_p14, aihdr_reg_p15, aihdr_reg_p16;
    uint32_t aihdr_reg_slope0, aihdr_reg_slope1, aihdr_reg_slope2, aihdr_reg_slope3,
        aihdr_reg_slope4, aihdr_reg_slope5, aihdr_reg_slope6, aihdr_reg_slope7,
        aihdr_reg_slope8, aihdr_reg_slope9, aihdr_reg_slope10, aihdr_reg_slope11,
        aihdr_reg_slope12, aihdr_reg_slope13, aihdr_reg_slope14, aihdr_reg_slope15;
};
// Most of the size is the gain table (1024 words), the statistics (322) and the feedback record
// (261); the remaining 165 words are single registers and curve values.
static_assert(sizeof(SDR2HDROUTPUT) == 1772 * 4, "SDR2HDROUTPUT is 1772 words");
VT_WORD_AT(SDR2HDROUTPUT, reg_p1, 1024);
VT_WORD_AT(SDR2HDROUTPUT, reg_p16, 1039);
VT_WORD_AT(SDR2HDROUTPUT, reg_slope0, 1040);
VT_WORD_AT(SDR2HDROUTPUT, reg_slope15, 1055);
VT_WORD_AT(SDR2HDROUTPUT, hist_begin_y, 1056);
VT_WORD_AT(SDR2HDROUTPUT, in_hsize, 1060);
VT_WORD_AT(SDR2HDROUTPUT, y2r_en, 1062);
VT_WORD_AT(SDR2HDROUTPUT, y2r_input_format, 1063);
VT_WORD_AT(SDR2HDROUTPUT, y2r_c00, 1064);
VT_WORD_AT(SDR2HDROUTPUT, y2r_pre_add_0, 1073);
VT_WORD_AT(SDR2HDROUTPUT, y2r_post_add_0, 1076);
VT_WORD_AT(SDR2HDROUTPUT, input_gamma_en, 1079);
VT_WORD_AT(SDR2HDROUTPUT, c00, 1080);
VT_WORD_AT(SDR2HDROUTPUT, gamut_matrix_en, 1089);
VT_WORD_AT(SDR2HDROUTPUT, UPpos, 1090);
VT_WORD_AT(SDR2HDROUTPUT, reg_hist_en, 1092);
VT_WORD_AT(SDR2HDROUTPUT, lbox_det_en, 1095);
VT_WORD_AT(SDR2HDROUTPUT, reg_NR_en, 1098);
VT_WORD_AT(SDR2HDROUTPUT, reg_maxRGB_weight, 1099);
VT_WORD_AT(SDR2HDROUTPUT, r2y_en, 1100);
VT_WORD_AT(SDR2HDROUTPUT, r2y_c00, 1102);
VT_WORD_AT(SDR2HDROUTPUT, r2y_post_add_2, 1116);
VT_WORD_AT(SDR2HDROUTPUT, output_gamma_en, 1117);
VT_WORD_AT(SDR2HDROUTPUT, hdr_en, 1118);
VT_WORD_AT(SDR2HDROUTPUT, input_gamma, 1120);
VT_WORD_AT(SDR2HDROUTPUT, hlg_beta, 1122);
VT_WORD_AT(SDR2HDROUTPUT, application, 1123);
VT_WORD_AT(SDR2HDROUTPUT, SDR2HDRFW_FBMV, 1124);
VT_WORD_AT(SDR2HDROUTPUT, inAIHDR, 1385);
VT_WORD_AT(SDR2HDROUTPUT, ImgLumInfo, 1386);
VT_WORD_AT(SDR2HDROUTPUT, cust_reg_p1, 1708);
VT_WORD_AT(SDR2HDROUTPUT, cust_reg_slope0, 1724);
VT_WORD_AT(SDR2HDROUTPUT, aihdr_reg_p1, 1740);
VT_WORD_AT(SDR2HDROUTPUT, aihdr_reg_slope0, 1756);
VT_WORD_AT(SDR2HDROUTPUT, aihdr_reg_slope15, 1771);

// Register and tuning block of CPQSDR2HDRFW. Words 0..144 carry the names
// of HDRFWReg; from word 145 on the two blocks differ.
struct SDR2HDRFWReg {
    uint32_t DebugFlags;
    uint32_t dynamic_rendering;  // 1: full histogram chain; else network curve only
    uint32_t static_mode_gain_curve_idx;
    uint32_t min_histogram_window;
    uint32_t gain_curve_boost_speed;
    uint32_t hlg_gain_curve_idx;
    uint32_t tgt_hist_idx_array[10];
    // Holds all seventeen knees, knee 0 included, so index k is knee k and lines up with the
    // tuning entry's array of the same name.
    uint32_t sw_p[17];
    uint32_t sw_slope[16];  // 16 x 4096 = 1.0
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
    // Same nine names, order and 17-bit format as the matrix in SDR2HDROUTPUT, so a value must
    // already be encoded when it is stored here.
    uint32_t c00, c01, c02, c10, c11, c12, c20, c21, c22;  // 17-bit two's complement
    uint32_t gamut_matrix_en;
    uint32_t dynamic_mode_fix_gain_curve_en;
    uint32_t dynamic_mode_fixed_gain_curve_idx;
    uint32_t sw_eotf_table;
    uint32_t sw_oetf_table;
    uint32_t hlg_no_system_gamma;
    // Panel matrices for gamut class 3; 8192 = 1.0, 17-bit two's complement.
    uint32_t BT709_c00, BT709_c01, BT709_c02, BT709_c10, BT709_c11, BT709_c12, BT709_c20,
        BT709_c21, BT709_c22;
    // With 8192 as 1.0, a coefficient of 0.5 is 4096 and -0.25 is 131072 - 2048 = 129024.
    // Seventeen bits reach from -8.0 to just under +8.0.
    uint32_t BT2020_c00, BT2020_c01, BT2020_c02, BT2020_c10, BT2020_c11, BT2020_c12,
        BT2020_c20, BT2020_c21, BT2020_c22;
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
    // This word and the next two are results rather than settings; a value put here by tuning is
    // gone after the next frame.
    uint32_t aihdr_target_nits;  // written each frame
    uint32_t cust_target_nits;   // written each frame
    uint32_t target_nits;        // written each frame
    uint32_t tone_mapping_fw_refine_test_en;
    uint32_t source_VUI_debug_en;
    uint32_t eotf_accuracy_control_en;
    uint32_t protect_rate_256;
    uint32_t protect_rate_512;
    uint32_t protect_rate_1024;
    uint32_t protect_rate_2048;
    // The upper bound is the length of maxFCLL_Queue in the working state. A larger limit needs a
    // longer array there, which moves each field behind it and breaks the layout asserts.
    uint32_t maxFCLL_Queue_size;  // 1..32
    uint32_t tone_mapping_fw_refine_slope_n;
    uint32_t curve_blending_low_ratio;
    uint32_t curve_blending_high_ratio;
    uint32_t sdr_nits_factor_4000;
    uint32_t sdr_nits_factor_2048;
    uint32_t sdr_nits_factor_1024;
    uint32_t sdr_nits_factor_512;
    // Four groups of four words start here, each in the order LB, UB, maximum, minimum. The
    // maximum comes before the minimum, which is easy to get wrong in a positional initialiser.
    uint32_t aihdr_tgt_nit_LB;
    uint32_t aihdr_tgt_nit_UB;
    uint32_t aihdr_tgt_nit_MaxMappingValue;
    uint32_t aihdr_tgt_nit_MinMappingValue;
    uint32_t cust_tgt_nit_LB;
    uint32_t cust_tgt_nit_UB;
    uint32_t cust_tgt_nit_MaxMappingValue;
    uint32_t cust_tgt_nit_MinMappingValue;
    uint32_t tgt_nit_blending_weight_LB;
    uint32_t tgt_nit_blending_weight_UB;
    uint32_t tgt_nit_blending_weight_MaxMappingValue;
    uint32_t tgt_nit_blending_weight_MinMappingValue;
    uint32_t TMcurve_BlendingWeight_LB;
    uint32_t TMcurve_BlendingWeight_UB;
    uint32_t TMcurve_BlendingWeight_MaxMappingValue;
    uint32_t TMcurve_BlendingWeight_MinMappingValue;
    uint32_t tone_mapping_curve_type;  // 0 blend, 1 network curve, 2 custom curve
    uint32_t aihdr_dynamic_rendering;
    uint32_t cust_dynamic_rendering;
    uint32_t tgt_nits_dynamic_rendering;
    uint32_t TMcurve_dynamic_rendering;
    uint32_t fixed_tgt_nits_BlendingWeight;
    uint32_t fixed_TMcurve_BlendingWeight;
    uint32_t tgt_nits;  // written each frame
    uint32_t cust_tgt_nits;
    // These three targets and the three clip values stay together in the same order in the tuning
    // entry and, with the suffix _FB, in the working state and the feedback record. A change to
    // the set has to be made in all four places.
    uint32_t min_aihdr_tgt_nits;
    uint32_t middle_aihdr_tgt_nits;
    uint32_t max_aihdr_tgt_nits;
    uint32_t clip_p0;
    uint32_t clip_p1;
    uint32_t clip_p2;
    // A second 57-bin histogram, apart from the object's own RGBmaxHistogram, which keeps the bins
    // as they arrived.
    uint32_t RGBmaxHistogram_1[57];
};
static_assert(sizeof(SDR2HDRFWReg) == 251 * 4, "SDR2HDRFWReg is 251 words");
VT_WORD_AT(SDR2HDRFWReg, tgt_hist_idx_array, 6);
VT_WORD_AT(SDR2HDRFWReg, sw_p, 16);
VT_WORD_AT(SDR2HDRFWReg, sw_slope, 33);
VT_WORD_AT(SDR2HDRFWReg, high_bright, 49);
VT_WORD_AT(SDR2HDRFWReg, panel_nits_change_rate, 68);
VT_WORD_AT(SDR2HDRFWReg, mode_weight, 76);
VT_WORD_AT(SDR2HDRFWReg, HDR2SDR_STMDInfo, 78);
VT_WORD_AT(SDR2HDRFWReg, panel_spec, 93);
VT_WORD_AT(SDR2HDRFWReg, tone_mapping_truncate_mode, 96);
VT_WORD_AT(SDR2HDRFWReg, c00, 98);
VT_WORD_AT(SDR2HDRFWReg, gamut_matrix_en, 107);
VT_WORD_AT(SDR2HDRFWReg, dynamic_mode_fix_gain_curve_en, 108);
VT_WORD_AT(SDR2HDRFWReg, sw_eotf_table, 110);
VT_WORD_AT(SDR2HDRFWReg, BT709_c00, 113);
VT_WORD_AT(SDR2HDRFWReg, BT2020_c00, 122);
VT_WORD_AT(SDR2HDRFWReg, low_flicker_mode_en, 131);
VT_WORD_AT(SDR2HDRFWReg, xpercent_histogram_tuning_en, 141);
VT_WORD_AT(SDR2HDRFWReg, sce_HDR2SDR, 144);
VT_WORD_AT(SDR2HDRFWReg, aihdr_target_nits, 145);
VT_WORD_AT(SDR2HDRFWReg, target_nits, 147);
VT_WORD_AT(SDR2HDRFWReg, tone_mapping_fw_refine_test_en, 148);
VT_WORD_AT(SDR2HDRFWReg, source_VUI_debug_en, 149);
VT_WORD_AT(SDR2HDRFWReg, protect_rate_256, 151);
VT_WORD_AT(SDR2HDRFWReg, maxFCLL_Queue_size, 155);
VT_WORD_AT(SDR2HDRFWReg, tone_mapping_fw_refine_slope_n, 156);
VT_WORD_AT(SDR2HDRFWReg, curve_blending_low_ratio, 157);
VT_WORD_AT(SDR2HDRFWReg, sdr_nits_factor_4000, 159);
VT_WORD_AT(SDR2HDRFWReg, sdr_nits_factor_512, 162);
VT_WORD_AT(SDR2HDRFWReg, aihdr_tgt_nit_LB, 163);
VT_WORD_AT(SDR2HDRFWReg, cust_tgt_nit_LB, 167);
VT_WORD_AT(SDR2HDRFWReg, tgt_nit_blending_weight_LB, 171);
VT_WORD_AT(SDR2HDRFWReg, TMcurve_BlendingWeight_LB, 175);
VT_WORD_AT(SDR2HDRFWReg, tone_mapping_curve_type, 179);
VT_WORD_AT(SDR2HDRFWReg, aihdr_dynamic_rendering, 180);
VT_WORD_AT(SDR2HDRFWReg, TMcurve_dynamic_rendering, 183);
VT_WORD_AT(SDR2HDRFWReg, fixed_tgt_nits_BlendingWeight, 184);
VT_WORD_AT(SDR2HDRFWReg, tgt_nits, 186);
VT_WORD_AT(SDR2HDRFWReg, min_aihdr_tgt_nits, 188);
VT_WORD_AT(SDR2HDRFWReg, clip_p0, 191);
VT_WORD_AT(SDR2HDRFWReg, clip_p2, 193);
VT_WORD_AT(SDR2HDRFWReg, RGBmaxHistogram_1, 194);

// One tuning entry; seven form the customer block (2072 bytes). Each word
// feeds the register of the same name through a selector.
struct SDR2HDRRegEntry {
    // The one entry word whose register lies inside a nested record, so code that pairs entry and
    // register by plain name has to treat it separately.
    uint32_t panel_nits;  // -> panel_spec.panel_nits
    uint32_t dynamic_rendering;
    uint32_t static_mode_gain_curve_idx;
    uint32_t tgt_hist_idx_array[10];
    uint32_t sw_p[17];  // all 17 knees, knee 0 included
    uint32_t sw_slope[16];
    uint32_t dynamic_mode_fix_gain_curve_en;
    uint32_t dynamic_mode_fixed_gain_curve_idx;
    uint32_t tone_mapping_fw_refine_test_en;
    uint32_t aihdr_tgt_nit_LB;
    uint32_t aihdr_tgt_nit_UB;
    uint32_t aihdr_tgt_nit_MaxMappingValue;
    uint32_t aihdr_tgt_nit_MinMappingValue;
    uint32_t cust_tgt_nit_LB;
    uint32_t cust_tgt_nit_UB;
    uint32_t cust_tgt_nit_MaxMappingValue;
    uint32_t cust_tgt_nit_MinMappingValue;
    uint32_t tgt_nit_blending_weight_LB;
    uint32_t tgt_nit_blending_weight_UB;
    uint32_t tgt_nit_blending_weight_MaxMappingValue;
    uint32_t tgt_nit_blending_weight_MinMappingValue;
    uint32_t TMcurve_BlendingWeight_LB;
    uint32_t TMcurve_BlendingWeight_UB;
    uint32_t TMcurve_BlendingWeight_MaxMappingValue;
    uint32_t TMcurve_BlendingWeight_MinMappingValue;
    uint32_t tone_mapping_curve_type;
    uint32_t fixed_tgt_nits_BlendingWeight;
    uint32_t fixed_TMcurve_BlendingWeight;
    uint32_t min_aihdr_tgt_nits;
    uint32_t middle_aihdr_tgt_nits;
    uint32_t max_aihdr_tgt_nits;
    uint32_t clip_p0;
    uint32_t clip_p1;
    uint32_t clip_p2;
};
static_assert(sizeof(SDR2HDRRegEntry) == 74 * 4, "SDR2HDRRegEntry is 74 words");
// The customer block is copied as raw bytes, so its entries must be 296 bytes apart: entry 2
// starts at byte 592. A field added to the entry would misplace each later entry of an existing
// block.
static_assert(7 * sizeof(SDR2HDRRegEntry) == 2072, "seven entries form the 2072-byte block");
VT_WORD_AT(SDR2HDRRegEntry, tgt_hist_idx_array, 3);
VT_WORD_AT(SDR2HDRRegEntry, sw_p, 13);
VT_WORD_AT(SDR2HDRRegEntry, sw_slope, 30);
VT_WORD_AT(SDR2HDRRegEntry, dynamic_mode_fix_gain_curve_en, 46);
VT_WORD_AT(SDR2HDRRegEntry, tone_mapping_fw_refine_test_en, 48);
VT_WORD_AT(SDR2HDRRegEntry, aihdr_tgt_nit_LB, 49);
VT_WORD_AT(SDR2HDRRegEntry, TMcurve_BlendingWeight_MinMappingValue, 64);
VT_WORD_AT(SDR2HDRRegEntry, tone_mapping_curve_type, 65);
VT_WORD_AT(SDR2HDRRegEntry, fixed_TMcurve_BlendingWeight, 67);
VT_WORD_AT(SDR2HDRRegEntry, min_aihdr_tgt_nits, 68);
VT_WORD_AT(SDR2HDRRegEntry, clip_p2, 73);

// Per-stream working state of CPQSDR2HDRFW (natural alignment, never
// packed). The percentile pointer pairs designate the double buffers; each
// frame swaps them through the *_tmp slots.
struct SDR2HDRFWMemberVariable {
    uint32_t gain_curve_idx_1;
    uint32_t aihdr_tgt_nits;
    uint32_t aihdr_tgt_nits_1;
    uint32_t cust_tgt_nits;
    uint32_t cust_tgt_nits_1;
    uint32_t tgt_nits;
    uint32_t tgt_nits_1;
    uint32_t tgt_nits_2;
    uint32_t fw_tgt_nits;
    uint32_t fw_tgt_nits_1;
    uint32_t panel_sdr_nits;
    uint32_t panel_sdr_nits_1;
    // Storage for the pointer pairs below. Which buffer belongs to the current frame changes with
    // each swap, so go through the pointers and not through these names.
    uint32_t sdr_avg_70_100_percent_nits_buf0[33];
    uint32_t sdr_avg_70_100_percent_nits_buf1[33];
    int32_t hist_70_100_percent_nits_buf0[33];
    int32_t hist_70_100_percent_nits_buf1[33];
    // These pointers lead into this same struct. A plain copy of the struct would leave the copy
    // pointing at the original's buffers, so they have to be set again after copying.
    uint32_t* sdr_avg_70_100_percent_nits;
    uint32_t* sdr_avg_70_100_percent_nits_1;
    int32_t* hist_70_100_percent_nits;
    int32_t* hist_70_100_percent_nits_1;
    uint32_t Hist_nits[57];
    uint32_t Hist_pdf[57];
    int32_t Hist_cdf[57];
    uint32_t Hist_avg_nits[57];
    uint32_t Hist_sdr_avg_nits[57];
    // Holds one pointer of a pair while the two are exchanged. Swapping pointers moves no list
    // data, but both must designate different buffers beforehand, or the current list would
    // overwrite the earlier one.
    uint32_t* sdr_avg_70_100_percent_nits_tmp;
    int32_t* hist_70_100_percent_nits_tmp;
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
    // The 32 slots bound the register maxFCLL_Queue_size.
    uint32_t maxFCLL_Queue[32];
    uint32_t iCurrFrmNum_Fw;
    uint32_t GainCurve[1024];
    uint32_t reg_p[17];
    uint32_t reg_slope[16];
    uint32_t cust_reg_p[17];
    uint32_t cust_reg_slope[16];
    uint32_t cust_reg_slope_FB[16];
    uint32_t aihdr_reg_p[17];
    // Signed, unlike reg_slope and cust_reg_slope, so shared slope code needs care with negative
    // values and with right shifts.
    int32_t aihdr_reg_slope[16];
    uint32_t aihdr_reg_slope_FB[16];
    float NNScene_Probability[15];
    uint32_t low_flicker_mode_case_flag;
    uint32_t application;
    // A weight of 250 means one quarter. Products with this weight are to be divided by 1000, not
    // shifted.
    uint32_t tgt_nits_BlendingWeight;  // per mille
    uint32_t TMcurve_BlendingWeight;
    uint32_t static_calculate_flag;
    uint32_t aihdr_tgt_mapping_range_type;
    uint32_t aihdr_tgt_mapping_range_type_1;
    // Kept as float here but as a truncated integer scaled by 1023 in the feedback record, so the
    // two need a conversion and not a copy.
    float fallback_ratio_NNSceneCGPatternSet;  // 0..1
    float fallback_ratio_NNSceneCGPatternSet_1;
    uint32_t fallback_frame_cnt;
    int32_t sum_diff_low_region;
    int32_t sum_diff_high_region;
    int32_t diff_sum_diff;
    int32_t add_sum_diff;
    uint32_t fixed_aihdr_curve_flag;
    uint32_t fixed_aihdr_curve_flag_1;
    uint32_t reInitFlag;
    uint32_t min_aihdr_tgt_nits_FB;
    uint32_t middle_aihdr_tgt_nits_FB;
    uint32_t max_aihdr_tgt_nits_FB;
    uint32_t clip_p0_FB;
    uint32_t clip_p1_FB;
    uint32_t clip_p2_FB;
    uint32_t flag_tool_update;
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// The last field ends at byte 6724; the extra four bytes are tail padding, since the pointers give
// the struct an alignment of eight.
static_assert(sizeof(SDR2HDRFWMemberVariable) == 6728, "SDR2HDRFWMemberVariable is 6728 bytes on 64-bit");
static_assert(offsetof(SDR2HDRFWMemberVariable, sdr_avg_70_100_percent_nits_buf0) == 48, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, sdr_avg_70_100_percent_nits) == 576, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, Hist_nits) == 608, "layout");
// The five 57-bin tables end at byte 1748, so four padding bytes come before this pointer. The
// check applies only to 64-bit builds, because pointer size changes the offsets.
static_assert(offsetof(SDR2HDRFWMemberVariable, sdr_avg_70_100_percent_nits_tmp) == 1752, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, width) == 1768, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, maxFCLL_Queue) == 1816, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, iCurrFrmNum_Fw) == 1944, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, GainCurve) == 1948, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, reg_p) == 6044, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, cust_reg_p) == 6176, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, aihdr_reg_p) == 6372, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, NNScene_Probability) == 6568, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, low_flicker_mode_case_flag) == 6628, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, fallback_ratio_NNSceneCGPatternSet) == 6656, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, sum_diff_low_region) == 6668, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, min_aihdr_tgt_nits_FB) == 6696, "layout");
static_assert(offsetof(SDR2HDRFWMemberVariable, flag_tool_update) == 6720, "layout");
#endif

// Diagnostic stream of the SDR-to-HDR unit; exported for hosts that expect
// it, stays null and is never written by the library.
extern VISTUNE_API FILE* out_fp_sdr2hdr;

// SDR-to-HDR conversion. The host provides the object (the library has no
// constructor for it), creates the log-level service with
// `new PQLoggingMechanism(8)` and a name array with `new char*[8]` holding
// the eight category names and sets pPQLoggingMechanism and log_tag; then
//   1. onInitCommon, initSDR2HDRRegEntry, optionally onInitPlatform(name),
//      then Application_Selector;
//   2. per stream onInitPlatform(input, output);
//   3. per frame onDynamicCalculate or onStaticCalculate.
// The destructor deletes pPQLoggingMechanism (delete) and log_tag (delete[])
// when they are not null; the strings stay the host's.
//
// Log categories (tag "PQ_HDR"; a category prints while its level in
// log_state_list is below 4): 0 SDR2HDREntryFlag, 1
// SDR2HDRInputSDR2HDRINPUTSDR2HDRFWReg, 2 member variables and dual pipe,
// 3 SDR2HDROutputSDR2HDROUTPUT, 4 SDR2HDROutputGainCurve, 5 SDR2HDRTime,
// 6 SDR2HDRContentFrame, 7 SDR2HDRContentStream.
class VISTUNE_API CPQSDR2HDRFW {
public:
    // Both pointers must be valid or null by the time this runs, as no constructor clears them.
    // The header only forward-declares PQLoggingMechanism, so the source file with this body needs
    // its full definition for the delete to run the right destructor.
    ~CPQSDR2HDRFW();

    // --- Initialisation and tuning entries ---
    void onInitCommon();
    // Comes before onInitPlatform(name) in the order above, so that the customer block is what
    // remains in iSDR2HDRRegEntry; the reverse order would put the built-in entries on top.
    void initSDR2HDRRegEntry();
    // Copies the customer block (7 entries, 2072 bytes) of the named symbol.
    void onInitPlatform(char* name);
    // The selector pointer carries no length, so the caller has to supply an array large enough
    // for the selectors used. A value that picks a tuning entry must lie in 0..6.
    void Application_Selector(APPLICATION_E application, int* SDR2HDR_sel);
    void custParamMapping(int* SDR2HDR_sel);

    // --- Register output, feedback record and log levels ---
    void logMechanism(SDR2HDRINPUT* input);
    // Takes no state argument, so what it writes comes from the object itself, unlike
    // feedbackMV_setting, which is told which working state to use.
    void tone_mapping_hw_setting(SDR2HDROUTPUT* output);
    void feedbackMV_setting(SDR2HDRFWMemberVariable* mv, SDR2HDROUTPUT* output);
    void gain_curve_gen_fw(SDR2HDRINPUT* input, SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg);
    void gain_curve_hw_setting(SDR2HDROUTPUT* output, SDR2HDRFWMemberVariable* mv);

    // --- Network curve ---
    void aiHDRToneCurveRemap(SDR2HDRINPUT* input);
    // src: 65536 pixels of 3 bytes; dst: 65536 pixels of 4 bytes.
    void aiHDRpreRemapping(unsigned char* src, AIHDR_INPUT params, unsigned char* dst);
    // The two output levels come before the two thresholds, and x comes last. All five arguments
    // have the same type, so a wrong order compiles without a warning.
    unsigned int rampWeight(unsigned int low, unsigned int high, unsigned int lower_th,
                            unsigned int upper_th, unsigned int x);

    // --- Custom curve and refine ---
    void cust_tone_mapping_fw(SDR2HDRINPUT* input, SDR2HDRFWMemberVariable* mv,
                              SDR2HDRFWReg* reg);
    void aihdr_tone_mapping_fw_refine(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg);

    // --- Target mapping and gain table ---
    void aihdr_cust_tgt_nits_mapping(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg);
    void aihdr_gain_table_fw(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg,
                             SDR2HDROUTPUT* output);

    // --- Smoothing and blending ---
    void aihdr_curve_smoothing(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg);
    void curve_blending(SDR2HDRINPUT* input, SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg);

    // --- Per-stream set-up ---
    void onInitPlatform(SDR2HDRINPUT* input, SDR2HDROUTPUT* output);
    // Value first, then width, here and in the next method. Both are plain int, so swapped
    // arguments go unnoticed; the matrix registers use a width of 17.
    int _set2sCompNum(int value, int bits);
    int _Get2sCompNum(int value, int bits);
    void tone_mapping_sw_InitSetting(SDR2HDRINPUT* input, SDR2HDROUTPUT* output,
                                     SDR2HDRFWMemberVariable* mv);
    void setting_by_SWreg(SDR2HDRINPUT* input, SDR2HDROUTPUT* output,
                          SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg);

    // --- Frame drivers ---
    void onDynamicCalculate(SDR2HDRINPUT* input, SDR2HDROUTPUT* output);
    void onStaticCalculate(SDR2HDRINPUT* input, SDR2HDROUTPUT* output);
    // The bare pointers lose the array length: the histograms in this header all have 57 bins, and
    // each of the three arguments needs that much room.
    void onHistogramMerge(unsigned int* left, unsigned int* right, unsigned int* merged);
    // Opposite direction to feedbackMV_setting: there the record lies in the output, here it
    // arrives in the input and goes into the working state.
    void setting_by_feedbackMV(SDR2HDRINPUT* input, SDR2HDRFWMemberVariable* mv);
    void histogram_window_fw(SDR2HDRINPUT* input, SDR2HDROUTPUT* output, SDR2HDRFWReg* reg);

    // --- Data, in the host's layout ---
    PQLoggingMechanism* pPQLoggingMechanism;  // owned
    // Indexed like log_state_list, by the category numbers 0..7 above. It has to come from new[],
    // because the destructor releases it with delete[].
    char** log_tag;                           // owned array of 8 category names
    // One level per category: with level 3 a category still prints, with level 4 it is silent.
    int32_t log_state_list[8];
    SDR2HDRRegEntry iSDR2HDRRegEntry[7];
    // Points into this same object, as pSDR2HDRFWReg does, so nothing may use it before
    // onInitCommon. A copied object would still refer to the original's state and would also share
    // the owned logging pointers, so pass the object by address.
    SDR2HDRFWMemberVariable* pSDR2HDRFWMV;  // -> iSDR2HDRFWMV (set by onInitCommon)
    SDR2HDRFWMemberVariable iSDR2HDRFWMV;
    SDR2HDRFWReg* pSDR2HDRFWReg;  // -> iSDR2HDRFWReg (set by onInitCommon)
    SDR2HDRFWReg iSDR2HDRFWReg;
    unsigned int RGBmaxHistogram[57];  // the frame's histogram as it came in
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// Two pointers fill the first 16 bytes, which leaves no room for a virtual table pointer. Making
// any method virtual would shift all the data and fail this check.
static_assert(offsetof(CPQSDR2HDRFW, log_state_list) == 16, "layout");
static_assert(offsetof(CPQSDR2HDRFW, iSDR2HDRRegEntry) == 48, "layout");
static_assert(offsetof(CPQSDR2HDRFW, pSDR2HDRFWMV) == 2120, "layout");
static_assert(offsetof(CPQSDR2HDRFW, iSDR2HDRFWMV) == 2128, "layout");
static_assert(offsetof(CPQSDR2HDRFW, pSDR2HDRFWReg) == 8856, "layout");
static_assert(offsetof(CPQSDR2HDRFW, iSDR2HDRFWReg) == 8864, "layout");
static_assert(offsetof(CPQSDR2HDRFW, RGBmaxHistogram) == 9868, "layout");
// The host allocates the object, so the library must never need more than these 10096 bytes. A
// member added even at the end would lie outside the memory that an already built host reserves.
static_assert(sizeof(CPQSDR2HDRFW) == 10096, "CPQSDR2HDRFW is 10096 bytes on 64-bit");
#endif

#endif
