// Built-in register defaults of both dynamic range engines, one writer per
// block. Header-only so that tests can set an engine up by hand.
#ifndef VT_DRE_DEFAULTS_H
#define VT_DRE_DEFAULTS_H

#include <cstdint>

#include "vistune/dre.h"

namespace vt::dre {

// Words 0-67 of either software register block.
template <class Reg>
inline void write_shared_reg_defaults(Reg& r) {
#define VT_DRE_SET(name, def) r.name = (def);
    VT_DRE_REG_WORDS(VT_DRE_SET)
#undef VT_DRE_SET
}

// Camera software registers: words 0-67 (68-75 have no default).
inline void write_reg_defaults(DREReg& r) { write_shared_reg_defaults(r); }

// Display register set: words 0-72 and 75-124 (73, 74 and the reserved
// words are left as they are).
inline void write_reg_defaults(DREVPReg& r) {
    write_shared_reg_defaults(r);
    r.dre_dync_flt_coef_increase = 30;
    r.flatblknum_ratio = 205;
    r.bColorWgtSlope = 128;
    r.bColorBlendmethod = 2;
    r.ColorDummy1 = 0;
    r.earlyTermSpikeWgtTh = 244;
    r.earlyTermSkinWgtTh = 244;
    r.earlyTermFlatWgtTh = 5;
    r.deflickerEn = 0;
    r.flickerColorRatioTh = 179;
    r.flickerDetectTh = 32;
    r.flickerAmplitudeTh = 6;
    r.deflickerFallbackRatioTh = 48;
    r.deflickerFallbackSlope = 640;
    r.deflickerFallbackRatioMin = 0;
    r.deflickerFallbackRatioMax = 256;
    for (int i = 0; i < 17; ++i) r.flickerDarkZoneDefine[i] = (i >= 2 && i <= 5) ? 1 : 0;
    r.fixedCurveEn = 0;
    r.fixedCurveRoIX = 0;
    r.fixedCurveRoIY = 0;
    r.fixedCurveRoIW = 0;
    r.fixedCurveRoIH = 0;
    for (int i = 0; i < 17; ++i) r.fixedCurve[i] = i < 16 ? 16 * i : 255;
}

// Camera hardware settings, words 34-88.
inline void write_init_reg_defaults(DREInitReg& r) {
#define VT_DRE_SET(name, def) r.name = (def);
    VT_DRE_INIT_HW_WORDS(VT_DRE_SET)
#undef VT_DRE_SET
}

// Display hardware settings the library writes and never reads: words
// 32-55, 59-60 and 85-115 (58 is not written).
inline void write_init_reg_defaults(DREVPInitReg& r) {
    static constexpr int32_t kWords32[24] = {27, 64, 48, 176, 140, 141, 8, 4, 4,
                                             24, 35, 70, 136, 85, 92, 4, 4, 4,
                                             0, 1, 1, 1, 0, 2};
    static constexpr int32_t kWords85[31] = {24, 35, 70, 136, 85, 92, 4, 4, 4,
                                             2, 64, 3, 42, 0, 64, 10, 16, 8, 32, 0,
                                             16, 6, 0, 16, 20, 8, 0, 128, 0, 16, 1};
    for (int i = 0; i < 24; ++i) r.hw_word32[i] = kWords32[i];
    r.hw_word59[0] = 1;
    r.hw_word59[1] = 1;
    for (int i = 0; i < 31; ++i) r.hw_word85[i] = kWords85[i];
}

// Colour conversion of a stream's colour standard into words 61-84; returns
// whether the output range is limited (standards 0, 1, 3 and every value
// other than 2 and 4).
inline bool write_color_conversion(DREVPInitReg& r, int color_standard) {
    struct Set {
        int32_t yuv2rgb[9];
        int32_t rgb2yuv[9];
    };
    static constexpr Set kBT601 = {{1024, 0, 1404, 1024, 7848, 7477, 1024, 1774, 0},
                                   {306, 601, 117, 1872, 1701, 523, 523, 1610, 1963}};
    static constexpr Set kBT709 = {{1024, 0, 1577, 1024, 8005, 7722, 1024, 1860, 0},
                                   {218, 732, 74, 1928, 1645, 523, 523, 1573, 2000}};
    const bool bt601 = color_standard == 0 || color_standard == 2;
    const bool limited = color_standard != 2 && color_standard != 4;
    const Set& s = bt601 ? kBT601 : kBT709;
    r.color_in_offset[0] = limited ? 496 : 0;
    r.color_in_offset[1] = 384;
    r.color_in_offset[2] = 384;
    r.color_out_offset[0] = limited ? 16 : 0;
    r.color_out_offset[1] = 128;
    r.color_out_offset[2] = 128;
    for (int i = 0; i < 9; ++i) {
        r.color_yuv2rgb[i] = s.yuv2rgb[i];
        r.color_rgb2yuv[i] = s.rgb2yuv[i];
    }
    return limited;
}

}  // namespace vt::dre

#endif
