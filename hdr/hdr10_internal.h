// Internal helpers shared by the HDR10/HLG set-up and frame driver sources.
#ifndef VISTUNE_HDR10_INTERNAL_H
#define VISTUNE_HDR10_INTERNAL_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/vt_blob.h"
#include "vistune/hdr.h"

namespace vt {
namespace hdr10 {

constexpr char const kTag[] = "PQ_HDR";

// DebugFlags bits.
constexpr uint32_t kDbgEntry = 1u << 0;
constexpr uint32_t kDbgInput = 1u << 1;
constexpr uint32_t kDbgMember = 1u << 2;
constexpr uint32_t kDbgOutput = 1u << 3;
constexpr uint32_t kDbgGain = 1u << 4;
constexpr uint32_t kDbgDetail = 1u << 6;
constexpr uint32_t kDbgSettings = 1u << 7;

// Transfer characteristics and primaries code points the class acts on.
constexpr uint32_t kTransferBt2020 = 14;
constexpr uint32_t kTransferPq = 16;
constexpr uint32_t kTransferHlg = 18;
constexpr uint32_t kPrimariesBt709 = 1;
constexpr uint32_t kPrimariesBt2020 = 9;
constexpr uint32_t kPrimariesP3 = 11;
constexpr uint32_t kMatrixBt2020Cl = 10;

// Number of curves in the two gain-curve pools.
constexpr uint32_t kPoolCurves = 25;
constexpr uint32_t kHlgPoolCurves = 10;

// The entry line "<fn>: ** [INFO] [Entry_Flag] <family> <label> **" when bit
// 0 of debug_flags is set; when args_ok is false also a line naming the null
// argument. Returns args_ok. The HDR classes share it with their own family
// label ("[HDR10]", "[HDR10plus]").
bool enter(uint32_t debug_flags, char const* family, char const* fn, char const* label,
           bool args_ok = true);
inline bool enter(HDRFWReg const* reg, char const* fn, char const* label, bool args_ok = true) {
    return enter(reg->DebugFlags, "[HDR10]", fn, label, args_ok);
}

// The onLoadXML blob layout of the HDR classes (tag "PQ_HDR", check code
// compared after OR 0x1000). `code` must outlive the layout.
BlobLayout xml_blob_layout(uint32_t size, uint32_t const& code);

// One "name = 0x%08X" line per word to the stream, each also to standard
// output when echo is set.
void dump_words(FILE* fp, char const* const* names, uint32_t const* words, int count, bool echo);

// The words of a host structure, copied out so that floats and bytes dump as raw words.
template <typename T>
struct Words {
    static_assert(sizeof(T) % 4 == 0, "blocks are whole words");
    static constexpr int kCount = static_cast<int>(sizeof(T) / 4);
    explicit Words(T const& block) { std::memcpy(w, &block, sizeof w); }
    uint32_t w[kCount];
};

// Copies of the carried fields between the working state and a feedback record.
void record_from_mv(HDRFWFeedbackMemberVariable* rec, HDRFWMemberVariable const* mv);
void mv_from_record(HDRFWMemberVariable* mv, HDRFWFeedbackMemberVariable const* rec);

// BT.2020 YCbCr-to-RGB block written for use cases 4 and 5.
void set_y2r_bt2020(DHDROUTPUT* out, uint32_t application);


// Curve registers of the output: knees 1..16 and slopes 0..15 (laid out
// p1..p5, slope0..4, p6..p16, slope5..15).
inline constexpr uint32_t DHDROUTPUT::* kKneeRegs[16] = {
    &DHDROUTPUT::reg_p1,  &DHDROUTPUT::reg_p2,  &DHDROUTPUT::reg_p3,  &DHDROUTPUT::reg_p4,
    &DHDROUTPUT::reg_p5,  &DHDROUTPUT::reg_p6,  &DHDROUTPUT::reg_p7,  &DHDROUTPUT::reg_p8,
    &DHDROUTPUT::reg_p9,  &DHDROUTPUT::reg_p10, &DHDROUTPUT::reg_p11, &DHDROUTPUT::reg_p12,
    &DHDROUTPUT::reg_p13, &DHDROUTPUT::reg_p14, &DHDROUTPUT::reg_p15, &DHDROUTPUT::reg_p16,
};
inline constexpr uint32_t DHDROUTPUT::* kSlopeRegs[16] = {
    &DHDROUTPUT::reg_slope0,  &DHDROUTPUT::reg_slope1,  &DHDROUTPUT::reg_slope2,  &DHDROUTPUT::reg_slope3,
    &DHDROUTPUT::reg_slope4,  &DHDROUTPUT::reg_slope5,  &DHDROUTPUT::reg_slope6,  &DHDROUTPUT::reg_slope7,
    &DHDROUTPUT::reg_slope8,  &DHDROUTPUT::reg_slope9,  &DHDROUTPUT::reg_slope10, &DHDROUTPUT::reg_slope11,
    &DHDROUTPUT::reg_slope12, &DHDROUTPUT::reg_slope13, &DHDROUTPUT::reg_slope14, &DHDROUTPUT::reg_slope15,
};

// The fixed knees of the dynamic-metadata classes: 15, 200, 900, 1800,
// 2300, 3000, then 65535.
inline void set_fixed_knees(DHDROUTPUT* out) {
    constexpr uint32_t kFixed[6] = {15, 200, 900, 1800, 2300, 3000};
    for (int k = 0; k < 16; ++k) out->*kKneeRegs[k] = k < 6 ? kFixed[k] : 65535u;
}

// Sixteen equal slopes.
inline void set_equal_slopes(DHDROUTPUT* out, uint32_t slope) {
    for (uint32_t DHDROUTPUT::* r : kSlopeRegs) out->*r = slope;
}

// Pool curves by index; an index beyond the pool selects its last curve.
constexpr uint32_t pool_index(uint32_t idx) { return idx < kPoolCurves ? idx : kPoolCurves - 1; }
int32_t const* pool_curve(uint32_t idx);
int32_t const* hlg_pool_curve(uint32_t idx);

}  // namespace hdr10
}  // namespace vt

#endif
