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

// SMPTE ST 2084 constants.
constexpr double kPqM1 = 0.1593017578125;
constexpr double kPqM2 = 78.84375;
constexpr double kPqC1 = 0.8359375;
constexpr double kPqC2 = 18.8515625;
constexpr double kPqC3 = 18.6875;

// A double rounded to single precision and widened again.
inline double to_single(double v) { return static_cast<double>(static_cast<float>(v)); }

// A category prints while its level is below 4.
inline bool log_on(const int32_t* levels, int category) { return levels[category] < 4; }

// The entry line of operation `op`, logged from function `func`.
void log_entry(const int32_t* levels, const char* func, const char* op);
// The fields of a curve under a title (category 2).
void log_curve(const int32_t* levels, const char* func, const char* title, const CuvaCurve& c);
// The active tuning's luminance and gain words (category 2).
void log_tuning(const int32_t* levels, const char* func, const HDRVIVID_FWReg& r);
// The raw metadata fields by name (category 6).
void log_metadata(const int32_t* levels, const char* func, const __HDRVIVID_Dynamic_MetaData__& m);

}  // namespace hdrvivid

// DEBUG line under "PQ_HDRVivid" while the category of `levels` prints. The
// format starts with "%s: " and the caller passes its function name first.
#define VIVID_LOG_AT(levels, cat, ...)                                           \
    do {                                                                         \
        if (hdrvivid::log_on(levels, cat))                                       \
            __android_log_print(ANDROID_LOG_DEBUG, hdrvivid::kTag, __VA_ARGS__); \
    } while (0)

// The same inside CPQHDRVIVIDFW members, with the object's levels.
#define VIVID_LOG(cat, ...) VIVID_LOG_AT(log_state_list, cat, __VA_ARGS__)

#endif
