// HDR10+ set-up: register block and carried anchors, built-in tuning entries,
// customer block and tuning blob, selectors, profile defaults and the records
// that start a stream.
#include <cstring>

#include "common/vt_blob.h"
#include "common/vt_cust.h"
#include "hdr/hdr10plus_internal.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10plus;

namespace vt {
namespace hdr10plus {

// Hands the test result back so that callers can chain checks with ||; the chain stops at the
// first null pointer, and only that one is logged.
bool present(bool ok, char const* fn, char const* what) {
    if (!ok) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s == NULL\n", fn, what);
    return ok;
}

}  // namespace hdr10plus
}  // namespace vt

namespace {

constexpr uint32_t kBlobSize = 1420;
constexpr uint32_t kBlobCodes[] = {0x31411010u};
constexpr uint32_t kPanelNitsAtSetUp = 400;
constexpr uint32_t kProfileBRefWeight = 500;
// Two entries of 176 words of four bytes give 1408, which is why 175 is the last word index in the
// ranges below. A field added to HDR10PLUS_FWReg breaks this on purpose, since blob and ranges
// depend on the layout.
static_assert(sizeof(CPQHDR10PLUSFW::iHDR10plusRegEntry) == 1408, "both entries form 1408 bytes");
static_assert(sizeof(CPQHDR10PLUSFW::iHDR10plusRegEntry) == kBlobSize - 12, "the blob carries both entries");

// The four sets of register values: the built-in tuning entries and the
// profile defaults of DrvHDR10Plus_onInitCommon.
enum class Column { Entry0, Entry1, DefaultsA, DefaultsB };

// Every value of one column. Which words a column writes is told by the
// word ranges below; the others are 0 here.
HDR10PLUS_FWReg column_values(Column c) {
    // The two switches are independent: entry against defaults changes panel_nits and the two
    // chase speeds, while Profile B changes the two Pmin_T weights and refCurve_Weight.
    const bool entry = c == Column::Entry0 || c == Column::Entry1;
    const bool b = c == Column::Entry1 || c == Column::DefaultsB;
    HDR10PLUS_FWReg r;
    std::memset(&r, 0, sizeof r);
    r.Pmax = 1000;
    r.Pmin = 1;
    r.wa_T = 8;
    r.wb_T = 8;
    r.wa_Pmin_T = b ? 3 : 8;
    r.wb_Pmin_T = b ? 13 : 8;
    r.ForceProfileA = 0;
    // set_tone_mapping turns the pair into a scale with 256 as 1.0: (3 << 8) / 1 = 768, or three
    // times. It raises a 0 in either field to 1 before dividing.
    r.Norm_Coeff_Multi = 3;
    r.Norm_Coeff_Divide = 1;
    r.Gain_Curve_No = 0;
    r.BlendingRatio = 0;
    r.TMS_MIN = 1;
    r.TMS_MAX = 1;
    // set_tone_mapping takes panel_nits as the lower bound of its ramp and reads only TMS_UB and
    // the coefficients from the registers, so this value does not move that ramp.
    r.TMS_LB = 350;
    r.TMS_UB = 600;
    r.CB_MAX = 500;
    r.CB_MIN = 0;
    r.CB_LB = 596;
    r.CB_UB = 1024;
    // The gain limit divides the sampled gains: at 4096 an output equal to its input is stored as
    // 131071, at 8192 as about half of that.
    r.GCL_MIN = 4096;
    r.GCL_MAX = 8192;
    r.GCL_LB = 835;
    r.GCL_UB = 1024;
    r.P1_MAX1 = 4095;
    r.P1_MIN1 = 409;
    r.P1_MIN2 = 2252;
    r.P1_MAX2 = 2661;
    r.P1_LB = 245;
    r.P1_UB = 409;
    r.P2_MIN1 = 819;
    r.P2_MIN2 = 2866;
    r.P2_MAX2 = 3276;
    r.P2_LB = 245;
    r.P2_UB = 409;
    r.GGC_MIN = 1024;
    r.GGC_MAX = 1224;
    r.GGC_LB = 20;
    r.GGC_UB = 102;
    // Index 0 belongs to P2 and index 7 to P9. In each pair the minimum lies below the maximum,
    // and both rows rise.
    static const uint32_t kMax[8] = {2285, 2762, 3154, 3370, 3574, 3738, 3930, 4031};
    static const uint32_t kMin[8] = {1981, 2590, 2970, 3162, 3358, 3618, 3770, 3923};
    std::memcpy(r.P2toP9_MAX, kMax, sizeof kMax);
    std::memcpy(r.P2toP9_MIN, kMin, sizeof kMin);
    r.P2toP9_LB = 204;
    r.P2toP9_UB = 2252;
    static const uint32_t kLinear[9] = {100, 201, 302, 404, 507, 608, 710, 813, 916};
    std::memcpy(r.P1toP9_Linear, kLinear, sizeof kLinear);
    r.refCurve_Weight = b ? kProfileBRefWeight : 0;
    // Only the entries' 450 travels through copy_words. This is word 67, which no default range
    // covers, so the set-up assigns its 400 directly.
    r.panel_nits = entry ? 450 : kPanelNitsAtSetUp;
    r.low_flicker_mode_en = 1;
    r.Norm_Change_Step = 20;
    r.norm_chase_converge_period = 120;
    r.chase_gap = 0;
    r.chase_max_speed = entry ? 30 : 10;
    r.Curve_Change_Step = 2;
    r.curve_chase_converge_period = 12;
    r.curve_chase_max_speed = entry ? 10 : 5;
    return r;
}

// Positions count 32-bit words from the start of HDR10PLUS_FWReg, with DebugFlags as word 0.
// Moving a field changes what the ranges below cover.
struct WordRange {
    int first, last;  // inclusive
};

// Words a built-in entry sets: 0 and the linear anchors 57..65 stay as they were.
constexpr WordRange kEntryWords[] = {{1, 56}, {66, 175}};
// Words the profile defaults set (refCurve_Weight only in Profile B);
// DebugFlags, ForceProfileA, panel_nits (set apart) and the reserved words stay.
constexpr WordRange kDefaultWords[] = {{1, 6}, {8, 65}, {68, 75}};
constexpr WordRange kProfileBWords[] = {{66, 66}};
// Words a selector copies from an entry.
constexpr WordRange kSelectedWords[] = {{1, 75}};

// Copies by position and leaves every word outside the ranges as it was, which lets one full
// column serve several partial writes.
template <size_t N>
void copy_words(HDR10PLUS_FWReg* dst, HDR10PLUS_FWReg const& src, WordRange const (&ranges)[N]) {
    for (const WordRange& w : ranges) {
        // The range 66 to 175 starts at byte 264 and is 110 words or 440 bytes long, so it ends at
        // byte 704, exactly the end of the block.
        const size_t at = static_cast<size_t>(w.first) * 4u;
        const size_t n = static_cast<size_t>(w.last - w.first + 1) * 4u;
        std::memmove(reinterpret_cast<unsigned char*>(dst) + at,
                     reinterpret_cast<unsigned char const*>(&src) + at, n);
    }
}

// Copies words 1..75 of entry 0 or 1 into the register block; any other
// index copies nothing (the error line under bit 0).
void map_entry(HDR10PLUS_FWReg* reg, HDR10PLUS_FWReg const (&entries)[2], int index, char const* fn,
               char const* sel_line, char const* error_line) {
    if (reg->DebugFlags & kDbgDetail) __android_log_print(ANDROID_LOG_DEBUG, kTag, sel_line, fn, index);
    // The cast folds both bounds into one test: -1 becomes 4294967295 and is turned away like 2.
    if (static_cast<unsigned>(index) < 2u)
        copy_words(reg, entries[index], kSelectedWords);
    else if (reg->DebugFlags & kDbgEntry)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, error_line, fn);
}

// Row r of the table holds a straight line as a curve of order r, found by
// repeated degree elevation; elements right of [r][r] are not written.
void fill_bezier_linear(uint32_t (&t)[16][16]) {
    t[0][0] = 0;
    // Rows must be filled in rising order, since each inner element is made from two neighbours in
    // the row before.
    for (uint32_t r = 1; r < 16; ++r) {
        t[r][0] = 0;
        t[r][r] = 1023;
        // Each product is divided on its own, so remainders are dropped twice. Row 2 gets 0 + 1023
        // / 2 = 511; row 3 gets 0 + 1022 / 3 = 340 and then 340 + 341 = 681, where a single
        // division would give 681 from 2045 / 3 as well, but other rows can fall lower.
        for (uint32_t j = 0; r >= 2 && j + 2 <= r; ++j)
            t[r][j + 1] = (t[r - 1][j] * (j + 1)) / r + (t[r - 1][j + 1] * (r - 1 - j)) / r;
    }
}

// The default metadata record with the given country code. The tenth
// percentage and percentile and the last six anchors are left as they were.
void write_default_record(__Dynamic_MetaData__* m, uint32_t country_code) {
    m->country_code = country_code;
    m->terminal_provider_code = 60;
    m->terminal_provider_oriented_code = 1;
    m->application_identifier = 4;
    m->application_version = 0;
    m->num_windows = 0;
    m->targeted_system_display_maximum_luminance = 0;
    m->targeted_system_display_actual_peak_luminance_flag = 0;
    m->maxscl[0] = 8002;
    m->maxscl[1] = 8370;
    m->maxscl[2] = 7120;
    m->average_maxrgb = 1052;
    m->num_distribution_maxrgb_percentiles = 9;
    // Percentages and percentiles pair up by index. The last pair, 99 with 7514, comes to 751 nits
    // after the division by 10 in set_tone_mapping.
    static const uint32_t kPercentages[9] = {1, 5, 10, 25, 50, 75, 90, 95, 99};
    static const uint32_t kPercentiles[9] = {1, 0, 65536, 45, 136, 646, 4919, 7120, 7514};
    std::memcpy(m->distribution_maxrgb_percentages, kPercentages, sizeof kPercentages);
    std::memcpy(m->distribution_maxrgb_percentiles, kPercentiles, sizeof kPercentiles);
    m->fraction_bright_pixels = 0;
    m->mastering_display_actual_peak_luminance_flag = 0;
    m->tone_mapping_flag = 0;
    m->knee_point_x = 0;
    m->knee_point_y = 0;
    // No anchors and a knee at 0 describe the identity: tone_curve gets n = 0, above_knee keeps b
    // = t = x, and the output equals the input.
    m->num_bezier_curve_anchors = 0;
    for (uint32_t k = 0; k < kAnchors; ++k) m->bezier_curve_anchors[k] = 0;
    m->color_saturation_mapping_flag = 0;
    m->color_saturation_weight = 0;
}

// Marks the block as not yet written by a frame. setting_by_feedback_10plus recognises the country
// code and takes the first record's own anchors in place of these.
void write_fresh_block(HDR10PLUS_FWFeedbackMemberVariable* fb) {
    std::memcpy(fb->preBezierOrder, kLinearAnchors, sizeof fb->preBezierOrder);
    fb->Norm = 0;
    write_default_record(&fb->preDynamicMetadata, kFreshCountryCode);
}

}  // namespace

CPQHDR10PLUSFW::~CPQHDR10PLUSFW() {}

// Resets the carried state and two control words only; the tuning words keep their values until a
// set-up or a selector writes them.
void CPQHDR10PLUSFW::initReg() {
    static const char fn[] = "initReg";
    // Tested before enter, which is handed this register block.
    if (pHDR10PLUS_FWReg == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: initReg [Before DebugFlags] pHDR10PLUS_FWReg == NULL\n", fn);
        return;
    }
    enter(pHDR10PLUS_FWReg, fn, "[ initReg ]");
    if (!present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV") ||
        !present(pHDR10PLUS_FBMV != nullptr, fn, "pHDR10PLUS_FBMV"))
        return;
    pHDR10PLUS_FWReg->ForceProfileA = 0;
    // The flags are cleared after enter has seen them, so a host that wants debug output has to
    // set them again after this call.
    pHDR10PLUS_FWReg->DebugFlags = 0;
    pHDR10PLUS_FWMV->Norm = 0;
    pHDR10PLUS_FBMV->Norm = 0;
    std::memcpy(pHDR10PLUS_FWMV->preBezierOrder, kLinearAnchors, sizeof kLinearAnchors);
    std::memcpy(pHDR10PLUS_FBMV->preBezierOrder, kLinearAnchors, sizeof kLinearAnchors);
    std::memset(&pHDR10PLUS_FBMV->preDynamicMetadata, 0, sizeof pHDR10PLUS_FBMV->preDynamicMetadata);
    // No knee smoothing until the knee first changes (the frame reads both).
    Knee_point_smoothFrameCnt = 0.0f;
    Knee_point_smoothingRatio = 0.0f;
}

// Fills the two entries and not the active registers, so nothing takes effect until a selector
// copies one over. It belongs before onInitPlatform and onLoadXML: they load into the same array,
// and a later call here would put the built-in values back over theirs.
void CPQHDR10PLUSFW::initHDR10plusRegEntry() {
    static const char fn[] = "initHDR10plusRegEntry";
    enter(pHDR10PLUS_FWReg, fn, "[ initHDR10pludRegEntry ]");
    const bool detail = (debug_flags(pHDR10PLUS_FWReg) & kDbgDetail) != 0;
    if (detail) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Profile A\n", fn);
    copy_words(&iHDR10plusRegEntry[0], column_values(Column::Entry0), kEntryWords);
    if (detail) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Profile B\n", fn);
    copy_words(&iHDR10plusRegEntry[1], column_values(Column::Entry1), kEntryWords);
}

void CPQHDR10PLUSFW::onInitPlatform(char* name) {
    static const char fn[] = "onInitPlatform";
    enter(pHDR10PLUS_FWReg, fn, "[ onInitPlatform ]");
    // Without the customer library the entries keep what they held, and the name is not looked at.
    if (!vt::cust_ready("PQHDR")) return;
    if (!present(name != nullptr, fn, "customer symbol name")) return;
    vt::cust_load_block(name, iHDR10plusRegEntry, sizeof iHDR10plusRegEntry);
}

// Both profiles are replaced by one blob. The active registers change only when a selector runs
// afterwards.
void CPQHDR10PLUSFW::onLoadXML(unsigned char* blob) {
    enter(pHDR10PLUS_FWReg, "onLoadXML", "[ onLoadXML ]");
    vt::blob_load(blob, vt::hdr10::xml_blob_layout(kBlobSize, kBlobCodes[0]), iHDR10plusRegEntry, sizeof iHDR10plusRegEntry);
}

// Picks entry 1 for a Profile B record and entry 0 otherwise. The copy covers words 1 to 75, so
// ForceProfileA and panel_nits change with it and DebugFlags stays. A later
// DrvHDR10Plus_onInitCommon writes the profile defaults over much of this, so the selector has to
// run after the set-up for the entry to hold.
void CPQHDR10PLUSFW::Application_Selector(__Dynamic_MetaData__* metadata) {
    static const char fn[] = "Application_Selector";
    enter(pHDR10PLUS_FWReg, fn, "[ Application_Selector ]");
    if (!present(metadata != nullptr, fn, "metadata")) return;
    const int sel = profile_b(*metadata) ? 1 : 0;
    if (debug_flags(pHDR10PLUS_FWReg) & kDbgDetail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  HDR10plus_sel = %d\n", fn, sel);
    custParamMapping(sel);
}

// Needs no metadata, so a host can choose an entry by number.
void CPQHDR10PLUSFW::custParamMapping(int index) {
    static const char fn[] = "custParamMapping";
    enter(pHDR10PLUS_FWReg, fn, "[ custParamMapping ]");
    if (!present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg")) return;
    map_entry(pHDR10PLUS_FWReg, iHDR10plusRegEntry, index, fn, "%s:  HDR10plus_sel = %d\n",
              "%s:  [custParamMapping Error]\n");
}

// Makes the same choice as Application_Selector but also reports it through index; the application
// argument has no influence.
void CPQHDR10PLUSFW::XMLApplication_Selector(APPLICATION_E /*application*/, __Dynamic_MetaData__* metadata,
                                             int* index) {
    static const char fn[] = "XMLApplication_Selector";
    enter(pHDR10PLUS_FWReg, fn, "[ XMLApplication_Selector ]");
    if (!present(metadata != nullptr, fn, "metadata") || !present(index != nullptr, fn, "index")) return;
    *index = profile_b(*metadata) ? 1 : 0;
    if (debug_flags(pHDR10PLUS_FWReg) & kDbgDetail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  *HDR10plus_sel = %d\n", fn, *index);
    XMLCustParamMapping(index);
}

// Reads the index without changing it, so the caller's value survives even when it is out of range
// and nothing is copied.
void CPQHDR10PLUSFW::XMLCustParamMapping(int* index) {
    static const char fn[] = "XMLCustParamMapping";
    enter(pHDR10PLUS_FWReg, fn, "[ XMLCustParamMapping ]");
    if (!present(index != nullptr, fn, "index") || !present(pHDR10PLUS_FWReg != nullptr, fn, "pHDR10PLUS_FWReg"))
        return;
    map_entry(pHDR10PLUS_FWReg, iHDR10plusRegEntry, *index, fn, "%s:  *HDR10plus_sel = %d\n",
              "%s:  [XMLCustParamMapping Error]\n");
}

// Runs at the start of a stream, and again from DrvHDR10Plus_onCalculate when the tone-mapping
// flag changes. The flag and target in metadata must therefore be final before the call, because
// they settle which defaults are loaded.
void CPQHDR10PLUSFW::DrvHDR10Plus_onInitCommon(__Dynamic_MetaData__* metadata) {
    static const char fn[] = "DrvHDR10Plus_onInitCommon";
    if (pHDR10PLUS_FWMV == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: initReg [Before DebugFlags] pHDR10PLUS_FWMV == NULL\n", fn);
        return;
    }
    if (pHDR10PLUS_FWReg == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: initReg [Before DebugFlags] pHDR10PLUS_FWReg == NULL\n", fn);
        return;
    }
    enter(pHDR10PLUS_FWReg, fn, "[ DrvHDR10Plus_onInitCommon ]");
    if (!present(metadata != nullptr, fn, "metadata") ||
        !present(pHDR10PLUS_FBMV != nullptr, fn, "pHDR10PLUS_FBMV"))
        return;

    // Stays at 1 until the end of the next completed frame, which then resets the block its host
    // passes in as well.
    initFlag = 1;
    init_HDR10PLUS_FBMV(metadata, pHDR10PLUS_FBMV);
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: ** [INFO] [Entry_Flag] [HDR10plus] [ init_HDR10PLUS_FBMV ] initFlag = %d **\n", fn,
                        static_cast<int>(initFlag));

    HDR10PLUS_FWReg* reg = pHDR10PLUS_FWReg;
    reg->panel_nits = kPanelNitsAtSetUp;
    const bool b = profile_b(*metadata);
    if (reg->DebugFlags & kDbgDetail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: ** [INFO] [Entry_Flag] [HDR10plus] [ DrvHDR10Plus_onInitCommon ] [%s] **\n", fn,
                            b ? "Profile B" : "Profile A");
    const HDR10PLUS_FWReg defaults = column_values(b ? Column::DefaultsB : Column::DefaultsA);
    // Tuning set earlier by a selector or by the host is lost in these ranges, while DebugFlags
    // and ForceProfileA survive.
    copy_words(reg, defaults, kDefaultWords);
    if (b) copy_words(reg, defaults, kProfileBWords);

    HDR10PLUS_FWMemberVariable* mv = pHDR10PLUS_FWMV;
    std::memcpy(mv->BezierOrder_10, kLinearAnchors, sizeof kLinearAnchors);
    // DrvHDR10Plus_onCalculate compares each record's flag with this one to notice a change of
    // profile.
    mv->temp_tone_mapping_flag = metadata->tone_mapping_flag;
    mv->linear_mapping_flag = 0;
    // A cached linear curve is served whatever the gain limit, so it has to be dropped when the
    // registers it was sampled with are replaced.
    mv->linear_curve_cached_flag = 0;
    mv->previous_curve_linear_flag = 0;
    // Forces the next frame to sample its gains; otherwise it could repeat the curve left in
    // LastGainCurveCache.
    mv->current_curve_update_flag = 1;
    mv->normalGainCurve_init_flag = 0;
    fill_bezier_linear(mv->bezier_linear);
}

// Resets the block and the carried member state together, so that both start from the linear
// anchors and a Norm of 0.
void CPQHDR10PLUSFW::init_HDR10PLUS_FBMV(__Dynamic_MetaData__* metadata, HDR10PLUS_FWFeedbackMemberVariable* feedback) {
    static const char fn[] = "init_HDR10PLUS_FBMV";
    enter(pHDR10PLUS_FWReg, fn, "[ init_HDR10PLUS_FBMV ]");
    if (!present(metadata != nullptr, fn, "metadata") || !present(feedback != nullptr, fn, "feedback") ||
        !present(pHDR10PLUS_FWMV != nullptr, fn, "pHDR10PLUS_FWMV"))
        return;
    std::memcpy(feedback->preBezierOrder, kLinearAnchors, sizeof kLinearAnchors);
    feedback->Norm = 0;
    // The first carried anchor is set directly, the other nine from the block.
    pHDR10PLUS_FWMV->preBezierOrder[0] = kLinearAnchors[0];
    for (int k = 1; k < 10; ++k) pHDR10PLUS_FWMV->preBezierOrder[k] = feedback->preBezierOrder[k];
    pHDR10PLUS_FWMV->Norm = feedback->Norm;
    // The record becomes its own predecessor, so an unchanged knee on the first frame starts no
    // smoothing.
    std::memmove(&feedback->preDynamicMetadata, metadata, sizeof *metadata);
}

// Gives the same record as a fresh feedback block except for the country code, so it does not pass
// on that marker.
void CPQHDR10PLUSFW::initDynamicMetadata(__Dynamic_MetaData__* metadata) {
    static const char fn[] = "initDynamicMetadata";
    enter(pHDR10PLUS_FWReg, fn, "initDynamicMetadata");
    if (!present(metadata != nullptr, fn, "metadata")) return;
    write_default_record(metadata, kDefaultCountryCode);
}

// Prepares a block before any record is known. Unlike init_HDR10PLUS_FBMV it leaves the carried
// member state alone.
void CPQHDR10PLUSFW::initHDRShareMemory(HDR10PLUS_FWFeedbackMemberVariable* feedback) {
    static const char fn[] = "initHDRShareMemory";
    enter(pHDR10PLUS_FWReg, fn, "initHDRShareMemory");
    if (!present(feedback != nullptr, fn, "feedback")) return;
    write_fresh_block(feedback);
}

// Copies the whole block, including the frame counter that set_tone_mapping advances and the
// hw_src_nits it computes the slopes from.
void CPQHDR10PLUSFW::setHDR10plusFWFWMemberVariable(HDRFWMemberVariable* source) {
    static const char fn[] = "setHDR10plusFWFWMemberVariable";
    enter(pHDR10PLUS_FWReg, fn, "[ setHDR10plusFWFWMemberVariable ]");
    if (!present(source != nullptr, fn, "source") || !present(pHDRFWMV != nullptr, fn, "pHDRFWMV")) return;
    std::memmove(pHDRFWMV, source, sizeof *pHDRFWMV);
}
