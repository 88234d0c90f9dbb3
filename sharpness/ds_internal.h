// Helpers shared by the units of the sharpness engine: the log tag, the
// message form "[function][line]: text", the log categories and the
// built-in tuning.
#ifndef VT_SHARPNESS_DS_INTERNAL_H
#define VT_SHARPNESS_DS_INTERNAL_H

#include <cstdint>

#include "vistune/sharpness.h"
#include "vistune_platform.h"

namespace vt::ds {

constexpr char kTag[] = "PQ_DS";

// Log categories of the engine (indices of mLogLevels).
enum LogCategory { kDSInfo = 0, kDSRegDump = 1, kURInfo = 2 };

// A category prints while its level is below `bound` (4 unless a line says
// otherwise).
inline bool log_on(CPQDSFW const& e, int category, int bound = 4) {
    return e.mLogLevels[category] < bound;
}

// Built-in tuning: the register set, and the tuning set of the general and of
// the display-path instance.
extern DSHWReg const kHWRegDefaults;
extern DSReg const kRegDefaults;
extern DSReg const kRegDefaultsDisplay;

// Step counts of a new object and the set index before any selector ran.
constexpr int kDefaultSteps = 10;
constexpr int kInitialSel = 10;

// The transition step of a frame: copies the host's registers to the output
// with the three main gains on their way toward the host's values.
void transition_step(CPQDSFW& e, DSInput const* input, DSOutput* output);

// Debug prints of the frame (each checks its own category).
void log_frame_input(CPQDSFW const& e, DSInput const* input);
void log_ultra_res_in(CPQDSFW const& e, DSOutput const* output);
void log_ultra_res_out(CPQDSFW const& e, DSOutput const* output);
void log_iso_tuning(CPQDSFW const& e);
// Every element of the scene record's luminance statistics.
void log_lum_param(ImgLumParam const& p);

}  // namespace vt::ds

// One message of the engine under "PQ_DS": "[fn][line]: " and the text.
#define VT_DS_LOG_AT(prio, fn, fmt, ...) \
    __android_log_print(prio, vt::ds::kTag, "[%s][%d]: " fmt, fn, __LINE__, ##__VA_ARGS__)
#define VT_DS_LOG(fn, fmt, ...) VT_DS_LOG_AT(ANDROID_LOG_DEBUG, fn, fmt, ##__VA_ARGS__)

#endif
