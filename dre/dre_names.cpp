// Field-name tables of the dynamic range records, one name per 32-bit word
// (the input table one per field), for the register dumps.
#include "vistune/dre.h"

#define VT_DRE_NAME(name) #name,
#define VT_DRE_NAME_DEF(name, def) #name,

const char* const DRETopInput_Dump_cmparam[17] = {
    "eventFlags",   "DREMaxHisSet",  "DRERGBMaxSum",  "DREChromaHist",  "DREChromaHist2",
    "DREFlatLineCountSet", "DRELargeDiffCountSet", "DREMaxDiffSet", "dre_blk_x_num",
    "dre_blk_y_num", "IspScenario",  "PreWidth",      "PreHeight",      "CurWidth",
    "CurHeight",    "PreFloatCurve", "DREChromaHist3",
};

const char* const DRETopOutput_Dump_cmparam[2] = {"DRECurveSet", "CurFloatCurve"};

const char* const DREInitReg_cmparam[89] = {
    VT_DRE_GEOMETRY_WORDS(VT_DRE_NAME)
    "save_first_blk_col_flag", "save_last_blk_col_flag",
    VT_DRE_INIT_HW_WORDS(VT_DRE_NAME_DEF)
};

const char* const DREReg_cmparam[76] = {
    VT_DRE_REG_WORDS(VT_DRE_NAME_DEF)
    "face_brightness_compensation_th", "face_brightness_compensation_slope",
    "face_brightness_compensation_min", "face_brightness_compensation_max",
    "face_contrast_enhance_th", "face_contrast_enhance_slope", "face_contrast_enhance_min",
    "face_contrast_enhance_max",
};
