// Private helpers shared by the HDR Vivid sources.
#ifndef VISTUNE_HDR_VIVID_INTERNAL_H
#define VISTUNE_HDR_VIVID_INTERNAL_H

#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

namespace hdrvivid {

extern const char kTag[];  // "PQ_HDRVivid"

// Log categories, indices into log_state_list.
enum Category {
    kEntry = 0,
    kInputFWReg = 1,
    kMemberVariable = 2,
    kOutputInput = 3,
    kOutputOutput = 4,
    kGainCurve = 5,
    kContentFrame = 6,
    kContentStream = 7,
    kCategoryCount = 8,
};

extern const char* const kCategoryNames[kCategoryCount];

// A double rounded to single precision and widened again.
inline double to_single(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace hdrvivid

// DEBUG line under "PQ_HDRVivid" while the category prints. The format
// starts with "%s: " and the caller passes its function name first.
#define VIVID_LOG(cat, ...)                                                        \
    do {                                                                           \
        if (logOn(cat)) __android_log_print(ANDROID_LOG_DEBUG, hdrvivid::kTag, __VA_ARGS__); \
    } while (0)

#endif
