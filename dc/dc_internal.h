// Private helpers shared by the dynamic-contrast sources.
#ifndef VISTUNE_DC_INTERNAL_H
#define VISTUNE_DC_INTERNAL_H

#include <cstdint>

#include "platform/vistune_platform.h"
#include "vistune/dc.h"

namespace dc {

extern const char kTag[];  // "PQ_ADL"

constexpr int kPoints = 17;    // curve points and histogram bins
constexpr int kSegments = 16;  // segments between the points
constexpr uint32_t kCurveMax = 511;
constexpr uint32_t kHistBase = 512;  // total of a normalised histogram
constexpr uint32_t kHoldFrames = 10;

// Identity point i of the 9-bit curve: 32*i, and 511 at the top.
constexpr uint32_t identity_point(int i) { return i >= kSegments ? kCurveMax : 32u * static_cast<uint32_t>(i); }

// One register word: its name, the customer symbol (null: none) and the
// built-in SDR and HDR values.
struct RegRow {
    const char* name;
    const char* cust;
    uint32_t sdr;
    uint32_t hdr;
};
constexpr int kRegWords = 87;
extern const RegRow kRegTable[kRegWords];
constexpr int kCustNames = 55;

// The register set as words.
inline uint32_t* words(ADLReg* r) { return reinterpret_cast<uint32_t*>(r); }
inline const uint32_t* words(const ADLReg* r) { return reinterpret_cast<const uint32_t*>(r); }

// Curve-point range a post-processing stage computes: lo+1 .. hi-1, each
// bound limited to 0..16 (the low bound read as 8 bits).
struct PointRange {
    int lo;
    int hi;
};
inline PointRange point_range(const ADLReg& r) {
    const uint32_t lo = r.bLevelLowBnd & 0xFFu;
    const uint32_t hi = r.bLevelHighBnd;
    return {static_cast<int>(lo > 16u ? 16u : lo), static_cast<int>(hi > 16u ? 16u : hi)};
}

// The first-order weight filter of the spike and skin stages: state holds
// the value times 2^(3+strength); strength 4 or more turns it off.
uint32_t weight_filter(uint32_t raw, uint32_t strength, bool scene_change, uint32_t* state);

// Hand-over helpers that also run at construction.
void write_identity(DCsharedata* p);

// Frame and hand-over dumps (dump unit).
void dump_frame(const CPQDCFW& fw, const ADLInput& in, const ADLOutput& out, bool on);
void dump_final(const CPQDCFW& fw, const ADLOutput& out);
// One line "<prefix>[17] = v0, v1, ..." of 17 words, each printed with `fmt`
// ("%3d" or "%15d" or "%d"); `prefix` is a printf-safe literal part.
void log_points(const char* func, const char* prefix, const uint32_t* v, const char* item);
void log_points16(const char* func, const char* prefix, const uint16_t* v, const char* item);

}  // namespace dc

// DEBUG line under "PQ_ADL" while `bit` of the object's log mask is set. The
// format starts with "%s: " and the caller passes the operation's name first.
#define DC_LOG_IF(mask, bit, ...)                                            \
    do {                                                                     \
        if (((mask) & (bit)) != 0u)                                          \
            __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, __VA_ARGS__);   \
    } while (0)
#define DC_LOG(bit, ...) DC_LOG_IF(u4LogMask, bit, __VA_ARGS__)
#define DC_ENTRY(name) DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] " #name " **\n", #name)

#endif
