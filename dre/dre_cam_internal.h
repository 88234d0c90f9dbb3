// Helpers of the camera engine and its wrapper: word-range copies between
// register blocks and the wrapper's process-wide debug mask.
#ifndef VT_DRE_CAM_INTERNAL_H
#define VT_DRE_CAM_INTERNAL_H

#include <cstring>

#include "dre/dre_vp_internal.h"

namespace vt::dre {

constexpr char kWrapperTag[] = "AdaptCALTM";

// Copies n 32-bit words from word s of src to word d of dst.
inline void copy_words(void* dst, int d, const void* src, int s, int n) {
    std::memmove(static_cast<char*>(dst) + 4 * d, static_cast<const char*>(src) + 4 * s, 4 * n);
}

// The camera wrapper's debug mask, shared by every instance.
extern uint32_t caltm_debug_mask;
inline bool caltm_bit(int bit) { return (caltm_debug_mask >> bit) & 1u; }

#define VT_CALTM_LOG(...) __android_log_print(ANDROID_LOG_DEBUG, ::vt::dre::kWrapperTag, __VA_ARGS__)
#define VT_ZIZ_LOG(...) __android_log_print(ANDROID_LOG_DEBUG, ::vt::dre::kCameraTag, __VA_ARGS__)

}  // namespace vt::dre

#endif
