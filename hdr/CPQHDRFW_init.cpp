// CPQHDRFW set-up before the first stream: register defaults and working
// state (onInitCommon), the built-in tuning entries, the customer block, the
// tuning blob and the selectors that copy one entry into the register block.
#include <cstring>

#include "common/vt_blob.h"
#include "common/vt_cust.h"
#include "hdr/hdr_shared.h"
#include "platform/vistune_platform.h"
#include "hdr/hdr10_internal.h"
#include "vistune/hdr.h"

namespace {

using vt::hdr10::kDbgDetail;
using vt::hdr10::kDbgEntry;
using vt::hdr10::kTag;

// The built-in tuning entry: percentile indices, static knees 1..16 and
// static slopes 0..15. onInitCommon starts the register block from the same
// curve.
const uint32_t kTgtHistIdx[10] = {21, 23, 25, 27, 28, 29, 30, 31, 32, 32};
// The first eight knees rise from 3807 to 169354 and the other eight repeat 524284. In the
// register block they sit one place higher, as sw_p[1..16].
const uint32_t kSwP[16] = {3807,   41182,  74444,  96619,  118793, 140968, 160746, 169354,
                           524284, 524284, 524284, 524284, 524284, 524284, 524284, 524284};
// Sixteen slopes go with seventeen knees once sw_p[0] is counted. From index 7 on the value stays
// at 10015.
const uint32_t kSwSlope[16] = {25000, 48454, 26839, 20670, 15233, 14233, 11975, 10015,
                               10015, 10015, 10015, 10015, 10015, 10015, 10015, 10015};

// Entries per use case 0..4; every other use case takes entry 0.
const int kSelectorTable[5] = {0, 0, 4, 0, 3};

// Has to equal the number of elements in iHDRRegEntry, since custParamMapping checks its index
// against this and not against the array.
constexpr int kEntryCount = 7;
// One 388-byte entry and 12 further bytes; the static_assert in onLoadXML ties the two sizes
// together.
constexpr uint32_t kBlobSize = 400;
const uint32_t kBlobCodes[] = {0x31411000u};  // after OR 0x1000: 0x31410000 and 0x31411000

void fill_default_entry(HDRRegEntry* e) {
    // Clearing the whole entry first gives the words not set below, including those map_entry
    // doesn't copy, a known value of 0.
    std::memset(e, 0, sizeof(*e));
    e->panel_nits = 400;
    e->dynamic_rendering = 1;
    e->static_mode_gain_curve_idx = 0;
    std::memcpy(e->tgt_hist_idx_array, kTgtHistIdx, sizeof(kTgtHistIdx));
    std::memcpy(e->sw_p, kSwP, sizeof(kSwP));
    std::memcpy(e->sw_slope, kSwSlope, sizeof(kSwSlope));
    e->dynamic_mode_fix_gain_curve_en = 0;
    e->dynamic_mode_fixed_gain_curve_idx = 0;
}

// Entry words 0..46 into the register block; sw_p[0] stays.
void map_entry(const HDRRegEntry& e, HDRFWReg* r) {
    r->panel_spec.panel_nits = e.panel_nits;
    r->dynamic_rendering = e.dynamic_rendering;
    r->static_mode_gain_curve_idx = e.static_mode_gain_curve_idx;
    std::memcpy(r->tgt_hist_idx_array, e.tgt_hist_idx_array, sizeof(e.tgt_hist_idx_array));
    // Shifted by one: the entry's first knee, 3807 in the built-in curve, lands in sw_p[1],
    // because sw_p[0] is the curve's start and stays at the 0 written by the defaults.
    std::memcpy(&r->sw_p[1], e.sw_p, sizeof(e.sw_p));
    std::memcpy(r->sw_slope, e.sw_slope, sizeof(e.sw_slope));
    r->dynamic_mode_fix_gain_curve_en = e.dynamic_mode_fix_gain_curve_en;
    r->dynamic_mode_fixed_gain_curve_idx = e.dynamic_mode_fixed_gain_curve_idx;
}

void write_register_defaults(HDRFWReg* r) {
    // Word 161 (ccorr_en) is the host's and is left as it is.
    const uint32_t ccorr_en = r->ccorr_en;
    std::memset(r, 0, sizeof(*r));
    r->ccorr_en = ccorr_en;

    r->DebugFlags = 0;
    r->dynamic_rendering = 1;
    r->static_mode_gain_curve_idx = 0;
    r->min_histogram_window = 100;
    r->gain_curve_boost_speed = 27;
    r->hlg_gain_curve_idx = 2;
    std::memcpy(r->tgt_hist_idx_array, kTgtHistIdx, sizeof(kTgtHistIdx));
    r->sw_p[0] = 0;
    std::memcpy(&r->sw_p[1], kSwP, sizeof(kSwP));
    std::memcpy(r->sw_slope, kSwSlope, sizeof(kSwSlope));

    // Has to follow the memset, which would otherwise wipe out these values again.
    vt::hdr::write_estimate_defaults(r);

    r->test_nits = 400;

    // 300 holds until a selector maps an entry over it; the built-in entries carry 400.
    r->panel_spec.panel_nits = 300;
    r->panel_spec.gamut = 0;
    r->panel_spec.Lb = 50;
    r->tone_mapping_truncate_mode = 0;
    r->min_p_end = 300;

    // Makes setting_by_SWreg derive the stream's format from the register block's signal
    // description by default.
    r->source_VUI_debug_en = 1;
    r->tone_mapping_fw_refine_slope_n = 2;
}

void write_start_state(HDRFWMemberVariable* mv) {
    mv->gain_curve_idx_1 = 0;
    mv->tgt_nits = mv->tgt_nits_1 = mv->tgt_nits_2 = 0;
    mv->fw_tgt_nits = mv->fw_tgt_nits_1 = 0;
    mv->panel_sdr_nits = mv->panel_sdr_nits_1;  // panel_sdr_nits_1 itself is kept
    // The queue starts full of the same 4096 that maxFCLL and reference_maxCLL get, so slots not
    // yet filled by a frame agree with the starting values instead of reading as 0.
    for (uint32_t& q : mv->maxFCLL_Queue) q = 4096;
    mv->maxFCLL = mv->maxFCLL_1 = mv->reference_maxCLL = 4096;
    mv->idx = 0;
    mv->iCurrFrmNum_Fw = 0;
    // Back to a fixed assignment, buf0 for the plain arrays and buf1 for the _1 arrays, whatever
    // the pointers held before. The frame code reads the arrays through these pointers.
    mv->sdr_avg_70_100_percent_nits = mv->sdr_avg_70_100_percent_nits_buf0;
    mv->sdr_avg_70_100_percent_nits_1 = mv->sdr_avg_70_100_percent_nits_buf1;
    mv->hist_70_100_percent_nits = mv->hist_70_100_percent_nits_buf0;
    mv->hist_70_100_percent_nits_1 = mv->hist_70_100_percent_nits_buf1;
    mv->sdr_avg_70_100_percent_nits_tmp = nullptr;
    mv->hist_70_100_percent_nits_tmp = nullptr;
    mv->width = mv->height = mv->panel_nits = 0;
    mv->hw_src_nits = 0;
    mv->scene_change_flag = mv->scene_change_flag_1 = 0;
    // This also sets knee 0, which set_identity_curve later leaves as it finds it.
    std::memset(mv->reg_p, 0, sizeof(mv->reg_p));
    std::memset(mv->reg_slope, 0, sizeof(mv->reg_slope));

    // The percentile buffers, the per-bin statistics, hw_src_nits_1/_2 and
    // GainCurve keep what they hold: onInitCommon may be called again
    // between streams, and the next set-up carries them on.
}

}  // namespace

void CPQHDRFW::onInitCommon() {
    static const char fn[] = "onInitCommon";
    // These pointers come first because the calls below, and the other methods of the class, reach
    // the registers and the state through them. No other method here may run before this one.
    pHDRFWReg = &iHDRFWReg;
    pHDRFWMV = &iHDRFWMV;

    // The flags as the host left them decide the entry lines; the defaults
    // then clear them.
    const uint32_t flags = pHDRFWReg->DebugFlags;
    vt::hdr10::enter(pHDRFWReg, fn, "[ onInitCommon ]");
    // Printed ahead of the defaults, so it shows the flags and test_nits as they were; afterwards
    // they read 0 and 400.
    if (flags & kDbgDetail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: onInitCommon [Before DebugFlags] pHDRFWReg->DebugFlags = %d, "
                            "pHDRFWReg->test_nits = %d\n",
                            fn, static_cast<int>(pHDRFWReg->DebugFlags),
                            static_cast<int>(pHDRFWReg->test_nits));

    write_register_defaults(pHDRFWReg);
    write_start_state(pHDRFWMV);
}

// Gives all entries the same built-in tuning, so a selector works even if no customer block or
// blob is ever loaded. It overwrites both kinds of entry, so it has to run before onInitPlatform
// and onLoadXML, not after them.
void CPQHDRFW::initHDRRegEntry() {
    vt::hdr10::enter(pHDRFWReg, "initHDRRegEntry", "[ initHDRRegEntry ]");
    for (HDRRegEntry& e : iHDRRegEntry) fill_default_entry(&e);
    fill_default_entry(&iHDRRegEntry_xml);
}

void CPQHDRFW::onInitPlatform(char* name) {
    // Leaving here, or on a null name, keeps the entries as initHDRRegEntry filled them. A null
    // name is reported only when the customer library is ready.
    if (!vt::cust_ready("PQHDR")) return;
    if (name == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: customer symbol name is NULL\n",
                            "onInitPlatform");
        return;
    }
    // The size covers the whole array, seven entries of 388 bytes or 2716 bytes, so the block is
    // handled as one piece rather than entry by entry.
    vt::cust_load_block(name, iHDRRegEntry, sizeof(iHDRRegEntry));
}

void CPQHDRFW::onLoadXML(unsigned char* blob) {
    static const char fn[] = "onLoadXML";
    vt::hdr10::enter(pHDRFWReg, fn, "[ onLoadXML ]");
    static_assert(sizeof(HDRRegEntry) == kBlobSize - 12, "the blob carries one entry");
    // Only iHDRRegEntry_xml is the target. The registers don't change until XMLCustParamMapping
    // copies that entry over.
    vt::blob_load(blob, vt::hdr10::xml_blob_layout(kBlobSize, kBlobCodes[0]), &iHDRRegEntry_xml,
                  sizeof(iHDRRegEntry_xml));
}

void CPQHDRFW::Application_Selector(APPLICATION_E application, int* HDR_sel) {
    static const char fn[] = "Application_Selector";
    vt::hdr10::enter(pHDRFWReg, fn, "[ Application_Selector ]");
    if (HDR_sel == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: HDR_sel is NULL\n", fn);
        return;
    }
    // As an unsigned number a negative use case becomes very large, so the single test against 5
    // catches it as well and it takes entry 0. Use case 2 gives entry 4 and use case 4 gives entry
    // 3.
    const uint32_t use_case = static_cast<uint32_t>(application);
    *HDR_sel = use_case < 5 ? kSelectorTable[use_case] : 0;
    if (pHDRFWReg->DebugFlags & kDbgDetail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  *HDR_sel = %d\n", fn, *HDR_sel);
    // Selecting also applies: the chosen entry is in the register block by the time this method
    // returns.
    custParamMapping(HDR_sel);
}

// Can also be called directly with an index of the caller's own, which is why it repeats the null
// test and checks the range itself.
void CPQHDRFW::custParamMapping(int* HDR_sel) {
    static const char fn[] = "custParamMapping";
    vt::hdr10::enter(pHDRFWReg, fn, "custParamMapping");
    if (HDR_sel == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: HDR_sel is NULL\n", fn);
        return;
    }
    // Only the seven entries exist; an index from elsewhere (the blob
    // selector's 100, a host's value) is refused rather than read past them.
    if (*HDR_sel < 0 || *HDR_sel >= kEntryCount) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: *HDR_sel = %d is not an entry (0..6), nothing copied\n", fn,
                            *HDR_sel);
        return;
    }
    const HDRRegEntry& e = iHDRRegEntry[*HDR_sel];
    // Read once for both sets of lines; map_entry doesn't touch DebugFlags, so the value holds
    // across the copy.
    const bool detail = (pHDRFWReg->DebugFlags & kDbgDetail) != 0;
    // The same three lines before and after the copy.
    auto lines = [&](const char* when) {
        if (!detail) return;
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  *HDR_sel = %d\n", fn, *HDR_sel);
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s:  iHDRRegEntry[*HDR_sel].panel_nits = %d\n", fn,
                            static_cast<int>(e.panel_nits));
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s:  [%s] pHDRFWReg->panel_spec.panel_nits = %d\n", fn, when,
                            static_cast<int>(pHDRFWReg->panel_spec.panel_nits));
    };
    lines("Before");
    map_entry(e, pHDRFWReg);
    lines("After");
}

// The use case plays no part, as there is just one blob entry. The 100 handed back lies outside
// 0..6 and marks that entry, so custParamMapping would refuse it; the mapping therefore goes
// through XMLCustParamMapping.
void CPQHDRFW::XMLApplication_Selector(APPLICATION_E /*application*/, int* HDR_sel) {
    static const char fn[] = "XMLApplication_Selector";
    if (pHDRFWReg->DebugFlags & kDbgEntry)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: ** [INFO] [Entry_Flag] [HBM HDR10] [ Application_Selector ] **\n",
                            fn);
    if (HDR_sel == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: HDR_sel is NULL\n", fn);
        return;
    }
    *HDR_sel = 100;
    if (pHDRFWReg->DebugFlags & kDbgDetail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  *HDR_sel = %d\n", fn, *HDR_sel);
    XMLCustParamMapping();
}

// Needs no index and so no range check. If no blob was loaded after initHDRRegEntry, the built-in
// tuning is what gets copied.
void CPQHDRFW::XMLCustParamMapping() {
    static const char fn[] = "XMLCustParamMapping";
    if (pHDRFWReg->DebugFlags & kDbgEntry)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: ** [INFO] [Entry_Flag] [HBM HDR10] custParamMapping **\n", fn);
    const bool detail = (pHDRFWReg->DebugFlags & kDbgDetail) != 0;
    auto lines = [&](const char* when) {
        if (!detail) return;
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  iHDRRegEntry_xml.panel_nits = %d\n",
                            fn, static_cast<int>(iHDRRegEntry_xml.panel_nits));
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s:  [%s] pHDRFWReg->panel_spec.panel_nits = %d\n", fn, when,
                            static_cast<int>(pHDRFWReg->panel_spec.panel_nits));
    };
    lines("Before");
    map_entry(iHDRRegEntry_xml, pHDRFWReg);
    lines("After");
}

namespace vt {
namespace hdr10 {

// The layout keeps the address of code, not its value, so the argument has to outlive the layout.
// onLoadXML passes an element of a constant at namespace scope; a temporary would leave the
// pointer dangling.
BlobLayout xml_blob_layout(uint32_t size, uint32_t const& code) {
    // The empty braces zero the members that aren't assigned below.
    BlobLayout layout{};
    layout.size = size;
    layout.code_or_mask = 0x1000u;
    layout.codes = &code;
    // Has to match the number of codes behind the pointer, which is one because a single reference
    // comes in.
    layout.code_count = 1;
    layout.tag = kTag;
    layout.func = "onLoadXML";
    layout.size_msg = "%s: onLoadXML Size Error\n";
    layout.code_msg = "%s: onLoadXML CheckCode Error\n";
    layout.sum_msg = "%s: onLoadXML Checksum Error\n";
    layout.null_msg = "%s: onLoadXML blob is NULL\n";
    return layout;
}

}  // namespace hdr10
}  // namespace vt
