// Field names of the resizer's records: the exported dump tables and the
// member names the debug prints use.
#include "sharpness/resizer_internal.h"

// Holds the strings that label register words in dumps and debug prints, and from which the
// customer symbol names are built. The three dump tables are told apart by length alone: DumpReg
// takes 51, 56 or 68 entries and picks the table from that number. The two mixed-case tables are
// indexed by word number, so their order has to follow the record layout. A changed spelling in
// those two also changes which customer value is looked up during set-up.
char const* const RszReg_cmparam[56] = {
    "tablemode", "defaultuptable", "defaultdowntable", "autotableselection", "autoalignment",
    "autoalgselection", "ibseenable", "ultraresenable", "autocoeftrunc", "switchratio6tap6ntap",
    "switchratio6ntapacc", "dynibse_gain", "dynibse_gain_ratio_thr0", "dynibse_gain_ratio_thr1",
    "dynibse_gain_ratio_thr2", "dynibse_gain_clip1", "dynibse_gain_clip2", "dynibse_gain_min",
    "dynibse_gain_max", "tapadaptslope", "tapadapt_slope_ratio_thr0", "tapadapt_slope_ratio_thr1",
    "tapadapt_slope_ratio_thr2", "tapadapt_slope_clip1", "tapadapt_slope_clip2",
    "tapadapt_slope_min", "tapadapt_slope_max", "ibse_clip_thr", "ibse_clip_thr_ratio_thr0",
    "ibse_clip_thr_ratio_thr1", "ibse_clip_thr_ratio_thr2", "ibse_clip_thr_clip1",
    "ibse_clip_thr_clip2", "ibse_clip_thr_min", "ibse_clip_thr_max", "ibse_clip_ratio",
    "ibse_clip_ratio_ratio_thr0", "ibse_clip_ratio_ratio_thr1", "ibse_clip_ratio_ratio_thr2",
    "ibse_clip_ratio_clip1", "ibse_clip_ratio_clip2", "ibse_clip_ratio_min", "ibse_clip_ratio_max",
    "ibse_gaincontrol_gain", "ibse_gaincontrol_gain_ratio_thr0", "ibse_gaincontrol_gain_ratio_thr1",
    "ibse_gaincontrol_gain_ratio_thr2", "ibse_gaincontrol_gain_clip1", "ibse_gaincontrol_gain_clip2",
    "ibse_gaincontrol_gain_min", "ibse_gaincontrol_gain_max", "isp_rfuptable", "isp_rfdowntable",
    "isp_rf_ibse_gain", "isp_rf_switchratio6tap6ntap", "isp_rf_switchratio6ntapacc",
};

// The IBSE words 0-24 of the enhancement registers in lower case, as both
// the input and the output tables list them.
#define VT_RSZ_IBSE_NAMES                                                                      \
    "ibse_gaincontrol_coring_value", "ibse_gaincontrol_coring_thr",                            \
        "ibse_gaincontrol_coring_zero", "ibse_gaincontrol_softlimit_ratio",                    \
        "ibse_gaincontrol_bound", "ibse_gaincontrol_limit", "ibse_gaincontrol_softcoring_gain", \
        "ibse_ylevel_p48", "ibse_ylevel_p32", "ibse_ylevel_p16", "ibse_ylevel_p0",             \
        "ibse_ylevel_p112", "ibse_ylevel_p96", "ibse_ylevel_p80", "ibse_ylevel_p64",           \
        "ibse_ylevel_p176", "ibse_ylevel_p160", "ibse_ylevel_p144", "ibse_ylevel_p128",        \
        "ibse_ylevel_p240", "ibse_ylevel_p224", "ibse_ylevel_p208", "ibse_ylevel_p192",        \
        "ibse_ylevel_alpha", "ibse_ylevel_p256"

// Entries 0-20 name frame inputs, 21-45 the shared IBSE names and 46-50 the remaining inputs. Only
// the first 25 of the 65 enhancement words are listed, so the list is shorter than the register
// record. A change to the shared name macro shifts the later entries here and in the output table,
// and both lengths would have to change along with the cases in DumpReg.
char const* const RszInput_cmparam[51] = {
    "srcwidth", "srcheight", "dstwidth", "dstheight", "cropoffsetx", "cropsubpixx", "cropoffsety",
    "cropsubpixy", "cropwidth", "cropheight", "enable", "yuv422tyuv444", "demoenable",
    "demoouthstart", "demoouthend", "demooutvstart", "demooutvend", "powersavingmode",
    "ispscenario", "is_ispscenario", "debugflagsrsz", VT_RSZ_IBSE_NAMES, "inisospeed",
    "srcSubpixWidth", "srcSubpixHeight", "cropSubpixWidth", "cropSubpixHeight",
};

// Entries 0-38 name the computed settings, 39-63 the shared IBSE names and 64-67 the last four
// switches. The explicit bound guards one side only: an extra name fails to compile, while a
// missing one leaves a null pointer at the end. The same holds for the other tables with a written
// bound.
char const* const RszOutput_cmparam[68] = {
    "rszEnable", "horEnable", "verEnable", "verticalFirst", "horAlgo", "verAlgo", "horTable",
    "verTable", "precX", "precY", "coeffStepX", "coeffStepY", "IBSEEnable", "tapAdaptEnable",
    "demoInHStart", "demoInHEnd", "demoInVStart", "demoInVEnd", "horLumaIntOffset",
    "horLumaSubOffset", "horChromaIntOffset", "horChromaSubOffset", "verLumaIntOffset",
    "verLumaSubOffset", "verChromaIntOffset", "verChromaSubOffset", "horTruncBit", "verTruncBit",
    "verCubicTruncEn", "verLumaCubicTruncBit", "verChromaCubicTruncBit", "horCubicTruncEn",
    "horLumaCubicTruncBit", "horChromaCubicTruncBit", "IBSEGainMid", "ibse_clip_thr",
    "ibse_clip_ratio", "ibse_gaincontrol_gain", "TapAdaptSlope", VT_RSZ_IBSE_NAMES, "c24CropEn",
    "c42odd2evenMode", "c42LCropEn", "c42InterpEn",
};

#undef VT_RSZ_IBSE_NAMES

namespace vt {
namespace rsz {

// Entry k names word k of RszReg. After the eleven general words come five groups of eight,
// starting at words 11, 19, 27, 35 and 43. Set-up puts "rsz_" before the name, so word 0 is read
// from rsz_tableMode. For words 12-18 it first cuts off as many characters as "dynIBSE_gain_" has,
// so word 12 becomes rsz_IBSE_gain_ratio_thr0; these seven names must keep a prefix of that
// length. Word 11 is neither loaded by symbol nor printed.
char const* const kSwNames[kSwTunedWords] = {
    "tableMode", "defaultUpTable", "defaultDownTable", "autoTableSelection", "autoAlignment",
    "autoAlgSelection", "IBSEEnable", "ultraResEnable", "autoCoefTrunc", "switchRatio6Tap6nTap",
    "switchRatio6nTapAcc", "dynibse_gain", "dynIBSE_gain_ratio_thr0", "dynIBSE_gain_ratio_thr1",
    "dynIBSE_gain_ratio_thr2", "dynIBSE_gain_clip1", "dynIBSE_gain_clip2", "dynIBSE_gain_min",
    "dynIBSE_gain_max", "tapAdaptSlope", "tapAdapt_slope_ratio_thr0", "tapAdapt_slope_ratio_thr1",
    "tapAdapt_slope_ratio_thr2", "tapAdapt_slope_clip1", "tapAdapt_slope_clip2",
    "tapAdapt_slope_min", "tapAdapt_slope_max", "IBSE_clip_thr", "IBSE_clip_thr_ratio_thr0",
    "IBSE_clip_thr_ratio_thr1", "IBSE_clip_thr_ratio_thr2", "IBSE_clip_thr_clip1",
    "IBSE_clip_thr_clip2", "IBSE_clip_thr_min", "IBSE_clip_thr_max", "IBSE_clip_ratio",
    "IBSE_clip_ratio_ratio_thr0", "IBSE_clip_ratio_ratio_thr1", "IBSE_clip_ratio_ratio_thr2",
    "IBSE_clip_ratio_clip1", "IBSE_clip_ratio_clip2", "IBSE_clip_ratio_min", "IBSE_clip_ratio_max",
    "IBSE_gaincontrol_gain", "IBSE_gaincontrol_gain_ratio_thr0", "IBSE_gaincontrol_gain_ratio_thr1",
    "IBSE_gaincontrol_gain_ratio_thr2", "IBSE_gaincontrol_gain_clip1", "IBSE_gaincontrol_gain_clip2",
    "IBSE_gaincontrol_gain_min", "IBSE_gaincontrol_gain_max",
};

// Entry k names word k of RszRegClearZoom and must agree with ylevel_word, since the luma points
// descend within each group of four. Point 5 stands for level 80: 7 + 4 * 1 + (3 - 1) = 13, and
// entry 13 is IBSE_ylevel_p80. Words 0-24 are also read as single customer values under "rsz_hw_"
// plus the name. The names from word 25 on serve only the full print in rsz_hwReg_in2out, which
// walks all 65 words.
char const* const kHwNames[kHwWords] = {
    "IBSE_gaincontrol_coring_value", "IBSE_gaincontrol_coring_thr", "IBSE_gaincontrol_coring_zero",
    "IBSE_gaincontrol_softlimit_ratio", "IBSE_gaincontrol_bound", "IBSE_gaincontrol_limit",
    "IBSE_gaincontrol_softcoring_gain", "IBSE_ylevel_p48", "IBSE_ylevel_p32", "IBSE_ylevel_p16",
    "IBSE_ylevel_p0", "IBSE_ylevel_p112", "IBSE_ylevel_p96", "IBSE_ylevel_p80", "IBSE_ylevel_p64",
    "IBSE_ylevel_p176", "IBSE_ylevel_p160", "IBSE_ylevel_p144", "IBSE_ylevel_p128",
    "IBSE_ylevel_p240", "IBSE_ylevel_p224", "IBSE_ylevel_p208", "IBSE_ylevel_p192",
    "IBSE_ylevel_alpha", "IBSE_ylevel_p256", "signal_enhance_mod", "etc_chroma_en",
    "etc_switch_max_min_en", "etc_ring_ctrl_en", "etc_sim_prot_en", "etc_sim_prot_blend_mode",
    "etc_luma_curve_select", "etc_chroma_curve_select", "etc_switch_current_thr",
    "etc_switch_sim_value", "etc_switch_blend_w1", "etc_switch_blend_w2", "etc_switch_diff_zero",
    "etc_switch_diff_thr", "etc_switch_diff_bound", "etc_ring_ctrl_thr", "etc_ring_ctrl_bound",
    "etc_ring_ctrl_shift_max", "etc_ring_ctrl_shift_gain", "etc_ring_ctrl_gaincontrol_zero",
    "etc_ring_ctrl_gaincontrol_base", "etc_ring_ctrl_gaincontrol_thr",
    "etc_ring_ctrl_gaincontrol_softcoring_gain", "etc_ring_ctrl_gaincontrol_softcoring_value",
    "etc_ring_ctrl_gaincontrol_gain", "etc_ring_ctrl_gaincontrol_coring_value",
    "etc_ring_ctrl_gaincontrol_limit", "etc_ring_ctrl_gaincontrol_bound",
    "etc_ring_ctrl_gaincontrol_softratio", "etc_sim_prot_gaincontrol_zero",
    "etc_sim_prot_gaincontrol_base", "etc_sim_prot_gaincontrol_thr",
    "etc_sim_prot_gaincontrol_softcoring_gain", "etc_sim_prot_gaincontrol_softcoring_value",
    "etc_sim_prot_gaincontrol_gain", "etc_sim_prot_gaincontrol_coring_value",
    "etc_sim_prot_gaincontrol_limit", "etc_sim_prot_gaincontrol_bound",
    "etc_sim_prot_gaincontrol_softratio", "etc_blend",
};

}  // namespace rsz
}  // namespace vt
