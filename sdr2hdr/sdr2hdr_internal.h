// Private helpers shared by the SDR-to-HDR sources: log categories, the
// gated log line and the entry line every operation prints.
#ifndef VT_SDR2HDR_INTERNAL_H
#define VT_SDR2HDR_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "platform/vistune_platform.h"
#include "vistune/sdr2hdr.h"

namespace vt {
namespace sdr2hdr {

constexpr char const kTag[] = "PQ_HDR";

// Log categories, indices into log_state_list.
enum Category {
    kEntry = 0,
    kInputReg = 1,
    kMember = 2,
    kOutput = 3,
    kOutputGain = 4,
    kTime = 5,
    kFrame = 6,
    kStream = 7,
    kCategoryCount = 8,
};

// Level a category starts at: off.
constexpr int32_t kLevelOff = 100;

// A category prints while its level is below 4.
inline bool log_on(const int32_t* levels, int category) { return levels[category] < 4; }

// "<fn>: ** [INFO] [Entry_Flag] [SDR2HDR] [ <fn> ] **" while category 0 prints
// (always when `ungated`).
void log_entry(const int32_t* levels, const char* fn, bool ungated = false);

constexpr int kEntryCount = 7;

// The network's brightness code trunc(x^-1.322 * 924.24 * 255), saturated
// (0 nits gives INT32_MAX, a negative target 0).
int32_t brightness_code(double nits);
// (aihdr * w + cust * (1000 - w)) / 1000 in unsigned 32 bits, w at most 1000.
uint32_t blended_target(uint32_t aihdr, uint32_t cust, uint32_t weight);

// Diagnostic dumps of a frame, one line per field: the input, the register
// block and "output->output_gamma" under category 1, the member variables
// under category 2 (dump_input); the output under category 3 and its gain
// curve in groups of fifty under category 4 (dump_output).
void dump_input(const CPQSDR2HDRFW& o, const SDR2HDRINPUT* in, const SDR2HDROUTPUT* out);
void dump_output(const CPQSDR2HDRFW& o, const SDR2HDROUTPUT* out);

// One field of a host structure for the dumps: its path, byte offset,
// element count and kind. Generated from the structures.
struct DumpField {
    const char* name;
    size_t offset;
    int count;
    enum Kind { kWord, kFloat, kByte, kPercentiles } kind;  // kPercentiles: pointer to 33 words
};
extern const DumpField kInputFields[];
extern const int kInputFieldCount;
extern const DumpField kRegFields[];
extern const int kRegFieldCount;
extern const DumpField kMemberFields[];
extern const int kMemberFieldCount;
extern const DumpField kOutputFields[];
extern const int kOutputFieldCount;

}  // namespace sdr2hdr
}  // namespace vt

// DEBUG line under "PQ_HDR" while the category of `levels` prints. The format
// starts with "%s: " and the caller passes its function name first.
#define S2H_LOG_AT(levels, cat, ...)                                                 \
    do {                                                                             \
        if (vt::sdr2hdr::log_on(levels, cat))                                        \
            __android_log_print(ANDROID_LOG_DEBUG, vt::sdr2hdr::kTag, __VA_ARGS__);  \
    } while (0)

// The same inside CPQSDR2HDRFW members, with the object's levels.
#define S2H_LOG(cat, ...) S2H_LOG_AT(log_state_list, cat, __VA_ARGS__)

// A DEBUG line under "PQ_HDR" when `on`.
#define S2H_LOG_AT_IF(on, ...)                                                        \
    do {                                                                              \
        if (on) __android_log_print(ANDROID_LOG_DEBUG, vt::sdr2hdr::kTag, __VA_ARGS__); \
    } while (0)

// An ungated DEBUG line under "PQ_HDR".
#define S2H_LOG_ALWAYS(...) __android_log_print(ANDROID_LOG_DEBUG, vt::sdr2hdr::kTag, __VA_ARGS__)

#endif
