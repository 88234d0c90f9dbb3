// Internal pieces of the resizer (CPQRszFW) shared by its units: the log
// tag and level tests, the built-in tuning and the member-name tables.
#ifndef VISTUNE_RESIZER_INTERNAL_H
#define VISTUNE_RESIZER_INTERNAL_H

#include <cstdint>

#include "platform/vistune_platform.h"
#include "vistune/sharpness.h"

namespace vt {
namespace rsz {

constexpr char const kTag[] = "PQ_RSZ";

// Words 0-50 of RszReg carry built-in values; 51-55 come with whole sets.
constexpr int kSwTunedWords = 51;
constexpr int kSwWords = 56;
constexpr int kHwWords = 65;
constexpr int kEntries = 11;
constexpr int kScenarios = 13;
// The ISP scenario whose tuning sets carry their own tables and ratios.
constexpr uint32_t kIspRfScenario = 12;

// Units of the scaler: FIR steps and phases in 2^-15 pixel, accumulation
// steps and phases in 2^-20, crop fractions in 2^-20.
constexpr int32_t kFirOne = 32768;
constexpr int32_t kAccOne = 1048576;
constexpr double kFrac = 1.0 / 1048576.0;

// Built-in tuning (initialize).
extern const int32_t kSwDefaults[kSwTunedWords];
extern const int32_t kHwDefaults[kHwWords];

// Member names of RszReg words 0-50 and of the 65 RszRegClearZoom words,
// as the debug prints show them.
extern char const* const kSwNames[kSwTunedWords];
extern char const* const kHwNames[kHwWords];

// Word of the luma-level point 16*p (p = 0..16) in RszRegClearZoom: four
// points per group in descending order, p256 after alpha.
constexpr int ylevel_word(int p) { return p == 16 ? 24 : 7 + 4 * (p / 4) + (3 - p % 4); }
constexpr int kYlevelAlphaWord = 23;

// Word k of a register record.
inline int32_t* words(RszReg* r) { return reinterpret_cast<int32_t*>(r); }
inline int32_t const* words(RszReg const* r) { return reinterpret_cast<int32_t const*>(r); }
inline int32_t* words(RszRegClearZoom* r) { return reinterpret_cast<int32_t*>(r); }
inline int32_t const* words(RszRegClearZoom const* r) {
    return reinterpret_cast<int32_t const*>(r);
}

// A category prints while its level is at most 3.
inline bool first_on(CPQRszFW const* fw) { return fw->m_logLevels[0] <= 3; }
inline bool second_on(CPQRszFW const* fw) { return fw->m_logLevels[1] <= 3; }
inline bool both_on(CPQRszFW const* fw) { return first_on(fw) && second_on(fw); }

// Refreshes the levels through the host's logger; skipped while the host
// has not set the logger or its names.
void refresh_levels(CPQRszFW* fw);

// The ISP scenario whose tuning sets override tables, ratios and gain.
inline bool isp_rf(RszInput const* in) {
    return in->is_ispscenario == 1 && in->ispscenario == kIspRfScenario;
}

}  // namespace rsz
}  // namespace vt

// One DEBUG line under "PQ_RSZ" beginning "<fn>: ", by default the calling
// function's name.
#define VT_RSZ_LOGF(fn, fmt, ...) \
    __android_log_print(ANDROID_LOG_DEBUG, ::vt::rsz::kTag, "%s: " fmt, fn, ##__VA_ARGS__)
#define VT_RSZ_LOG(fmt, ...) VT_RSZ_LOGF(__func__, fmt, ##__VA_ARGS__)

#endif
