// Internal pieces of the grain registers and the camera grain wrapper.
#ifndef VISTUNE_HFG_INTERNAL_H
#define VISTUNE_HFG_INTERNAL_H

#include "platform/vistune_platform.h"
#include "vistune/sharpness.h"

namespace vt {
namespace hfg {

constexpr char const kTag[] = "AdaptHFG";

// Bit 0 of the process-wide debug mask the wrapper copies from its
// register block at every frame.
bool debug_on();

}  // namespace hfg
}  // namespace vt

// One DEBUG line under "AdaptHFG" beginning "<fn>: ".
#define VT_HFG_LOGF(fn, fmt, ...) \
    __android_log_print(ANDROID_LOG_DEBUG, ::vt::hfg::kTag, "%s: " fmt, fn, ##__VA_ARGS__)
#define VT_HFG_LOG(fmt, ...) VT_HFG_LOGF(__func__, fmt, ##__VA_ARGS__)

#endif
