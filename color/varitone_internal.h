// Shared pieces of the ambient colour-sensor adaptation units.
#ifndef VISTUNE_VARITONE_INTERNAL_H
#define VISTUNE_VARITONE_INTERNAL_H

#include <algorithm>
#include <cstdint>

#include "common/vt_math.h"
#include "vistune/color.h"

namespace vt {
namespace varitone {

constexpr char const kTag[] = "Varitone";
constexpr uint32_t kFactoryMark = 0x3355AACCu;
constexpr uint32_t kCalibrationMark = 0x2ACC3355u;
constexpr uint32_t kDebounceMark = 0x55AACC33u;

// DebugFlag bits.
constexpr int kDbgSamples = 0;
constexpr int kDbgWindow = 1;
constexpr int kDbgEvents = 2;
constexpr int kDbgDetail = 3;
constexpr int kDbgMatrices = 4;
constexpr int kDbgSettings = 5;

inline int32_t store32(int64_t v) { return static_cast<int32_t>(vt::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
inline int32_t sat_add(int32_t a, int32_t b) { return store32(static_cast<int64_t>(a) + b); }

}  // namespace varitone
}  // namespace vt

// Resets the state all instances share (debounce counter, last colour
// ratio, light type) to its load-time values. Exported only from builds for
// the library's tests and fuzz targets (VISTUNE_TEST_HOOKS), never from a
// production build.
VISTUNE_API void varitone_reset_shared_state();

#endif
