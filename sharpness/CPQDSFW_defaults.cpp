// Built-in tuning of the sharpness engine.
#include "sharpness/ds_internal.h"

namespace vt::ds {

DSHWReg const kHWRegDefaults = {
    // main band, luma and clip words 0-18
    16, 32, 16, 0, 0, 0, 0, 8, 32, 2, 4, 3, 48, 24, 10, 8, 2, 8, 1,
    // luma levels 19-37
    72, 48, 24, 0, 120, 112, 104, 96, 112, 118, 123, 128, 91, 96, 102, 107, 1, 16, 86,
    // pbc1 38-52, pbc2 53-67, pbc3 68-82
    12, 12, 39, 48, 0, 1, 16, 85, 26, 127, 32, 12, 0, 1, 85,
    24, 24, 32, 16, 1, 1, 16, 43, 32, 96, 32, 12, 1, 5, 43,
    32, 16, 17, 36, 0, 1, 16, 64, 60, 224, 32, 12, 0, 1, 32,
    // mid band 83-89, high band 90-96
    8, 2, 4, 16, 3, 48, 24,
    8, 2, 4, 16, 3, 48, 24,
    // edge filter 97-119
    2, 16, 64, 0, 1, 240, 240, 16, 16, 10, 10, 5, 4, 7, 48, 8, 0, 8, 16, 32, 32, 32, 32,
    // colour boost 120-126
    255, 128, 1, 128, 16, 0, 0,
    // post luma levels 127-145
    72, 48, 24, 0, 120, 112, 104, 96, 112, 118, 123, 128, 91, 96, 102, 107, 0, 16, 86,
};

#define VT_DS_REG_DEFAULTS(iso_en, ur_en)                                                    \
    {                                                                                        \
        1, 0, 1024, 0, 1024,             /* DS_en, up and down slope and threshold */        \
        iso_en, 400, 200, 1600, 800, 128, /* ISO on, thr1, thr0, thr3, thr2, IIR alpha */   \
        4, 4, 10, 6, 6, 24, 0, 0, 16, 0, 0, 0, /* coring zero, thr, gain; gain */            \
        3, 3, 3, 4, 4, 4, 0, 0, 16,      /* high band */                                     \
        3, 3, 3, 4, 4, 4, 0, 0, 16,      /* mid band */                                      \
        8, 4, 12, 8, 4, 12,              /* edge flat and detail-rise thresholds */          \
        ur_en, 1332, 1178, 1024,         /* ultra-resolution on, thr2, thr1, thr0 */         \
        5, 5, 5, 5, 0, 0, -1, -2, 0, 0, 0, 0, 0, 0,                                          \
    }

DSReg const kRegDefaults = VT_DS_REG_DEFAULTS(1, 1);
DSReg const kRegDefaultsDisplay = VT_DS_REG_DEFAULTS(0, 0);

#undef VT_DS_REG_DEFAULTS

}  // namespace vt::ds
