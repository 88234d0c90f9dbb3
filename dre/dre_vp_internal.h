// Helpers of the display engine's set-up, hand-over, selector and debug
// units: the DEBUG log under the display tag and whole-grid curve fills.
#ifndef VT_DRE_VP_INTERNAL_H
#define VT_DRE_VP_INTERNAL_H

#include "dre/dre_internal.h"

namespace vt::dre {

// One DEBUG line under the display tag.
#define VT_KELDA_LOG(...) __android_log_print(ANDROID_LOG_DEBUG, ::vt::dre::kDisplayTag, __VA_ARGS__)

// Identity curves for all 8 x 16 blocks, 8-bit and x 128.
inline void fill_identity(int (&c)[kRows][kCols][kPoints]) {
    for (auto& row : c)
        for (auto& blk : row)
            for (int i = 0; i < kPoints; ++i) blk[i] = identity_point(i);
}
inline void fill_identity_float(int (&c)[kRows][kCols][kPoints]) {
    for (auto& row : c)
        for (auto& blk : row)
            for (int i = 0; i < kPoints; ++i) blk[i] = identity_point(i) << 7;
}

}  // namespace vt::dre

#endif
