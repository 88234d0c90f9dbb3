// Internal helpers shared by the HDR10+ units.
#ifndef VISTUNE_HDR10PLUS_INTERNAL_H
#define VISTUNE_HDR10PLUS_INTERNAL_H

#include <cstdint>

#include "hdr/hdr10_internal.h"
#include "vistune/hdr.h"

namespace vt {
namespace hdr10plus {

using hdr10::kTag;
using hdr10::kDbgDetail;
using hdr10::kDbgEntry;
using hdr10::kDbgGain;
using hdr10::kDbgInput;
using hdr10::kDbgMember;
using hdr10::kDbgOutput;

// The feedback block's country code that marks a block no frame has written.
constexpr uint32_t kFreshCountryCode = 0x4A;
// The country code of the default metadata record.
constexpr uint32_t kDefaultCountryCode = 181;

// Anchors of a straight line as a ten-point curve, 12 bits.
constexpr uint32_t kLinearAnchors[10] = {409, 819, 1228, 1638, 2047, 2457, 2866, 3276, 3685, 4095};

// Anchors the curve operations work with.
constexpr uint32_t kAnchors = 9;

inline uint32_t debug_flags(HDR10PLUS_FWReg const* reg) { return reg != nullptr ? reg->DebugFlags : 0u; }

// "<fn>: ** [INFO] [Entry_Flag] [HDR10plus] <label> **" under bit 0.
inline bool enter(HDR10PLUS_FWReg const* reg, char const* fn, char const* label, bool args_ok = true) {
    return hdr10::enter(debug_flags(reg), "[HDR10plus]", fn, label, args_ok);
}

// Logs "<fn>: <what> == NULL" when ok is false. Returns ok.
bool present(bool ok, char const* fn, char const* what);

// Profile B: the record carries a targeted luminance or a tone-mapping flag.
inline bool profile_b(__Dynamic_MetaData__ const& m) {
    return m.targeted_system_display_maximum_luminance != 0 || m.tone_mapping_flag != 0;
}

// The last percentile index a record's count allows: counts above 10 are
// read as 10; -1 when the record has no percentile.
inline int last_percentile(__Dynamic_MetaData__ const& m) {
    const uint32_t n = m.num_distribution_maxrgb_percentiles;
    return n == 0 ? -1 : static_cast<int>(n > 10 ? 10 : n) - 1;
}

// Source peak (0.1 nit): the largest maxscl, at most 100000.
uint32_t source_peak(__Dynamic_MetaData__ const& m);

// The device curve for the panel into the working record (knee 0, nine
// anchors), updating the carried 50 % and 99 % percentiles.
void generate_device_curve(CPQHDR10PLUSFW* fw, HDR10PLUS_FWReg const* reg);

// Log lines of a metadata record, one per field group, each beginning
// "<fn>: <prefix>".
void log_record(char const* fn, char const* prefix, __Dynamic_MetaData__ const& m);

// One log line "<fn>: <label>" followed by the 1024 gains, ", " between them.
void log_gain_line(char const* fn, char const* label, uint32_t const* gains);

// The frame's tone-mapping scale, normalisation value and slope.
struct ToneScale {
    uint32_t last_nits;  // the last percentile in nits
    uint32_t coeff;      // 256 = 1.0
    uint32_t norm;
    int32_t slope;
};

// Detail lines (bit 6) of the tone registers, the knee smoothing and the
// final gains.
void log_tone_scale(char const* fn, HDR10PLUS_FWMemberVariable const* mv, HDR10PLUS_FWReg const* reg,
                    ToneScale const& t);
void log_knee_smoothing(char const* fn, __Dynamic_MetaData__ const& w, float count, float ratio);
void log_final_gains(char const* fn, __Dynamic_MetaData__ const& w, uint32_t const* gains);

// Dumps of the frame driver, each under its DebugFlags bit: 1 inputs, 2
// member variables, 3 output, 4 gain curve, 6 end-of-frame summary.
void dump_input(CPQHDR10PLUSFW const* fw, DHDRINPUT const* in, __Dynamic_MetaData__ const* m,
                HDR10PLUS_FWReg const* reg);
void dump_members(CPQHDR10PLUSFW const* fw);
void dump_output(DHDROUTPUT const* out);
void dump_gain_curve(DHDROUTPUT const* out);
void dump_summary(CPQHDR10PLUSFW const* fw, DHDROUTPUT const* out);

}  // namespace hdr10plus
}  // namespace vt

#endif
