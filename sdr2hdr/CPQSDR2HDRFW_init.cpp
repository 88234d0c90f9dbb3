// CPQSDR2HDRFW set-up before the first stream: register defaults and start
// state (onInitCommon), the built-in tuning entries, the customer block and
// the selector that copies one entry into the register block.
#include <cstring>

#include "common/vt_cust.h"
#include "hdr/hdr_shared.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/common.h"
#include "vistune/sdr2hdr.h"

// Prepares the two state blocks and the table of tuning entries that the frame drivers depend on.
// onInitCommon has to come first: it points the object at its own register and member blocks and
// fills both. initSDR2HDRRegEntry then fills the entry table, onInitPlatform may load a customer
// block over it, and Application_Selector turns a use case into an entry index that
// custParamMapping copies into the registers. Running the table fill after the customer load would
// overwrite the loaded entries, and running onInitCommon again would drop the selected ones.
FILE* out_fp_sdr2hdr = nullptr;

using namespace vt::sdr2hdr;

namespace {

// Reference curve the register block starts from.
const uint32_t kRegSwP[17] = {0,      2680,   7528,   15392,  26584,  41744,
                              60856,  84288,  112280, 142856, 180304, 222936,
                              270920, 324448, 383688, 448792, 524280};
// Slope k belongs to the segment from knee k to knee k + 1, hence 17 knees and 16 slopes.
const uint32_t kRegSwSlope[16] = {3102,  3456,  5314,  7484,  11692, 17850, 18500, 17676,
                                  13516, 11074, 8558,  7166,  5856,  4636,  4408,  4220};

// The built-in tuning entry.
const uint32_t kTgtHistIdx[10] = {21, 23, 25, 27, 28, 29, 30, 31, 32, 32};
// The knees stop rising at index 9: the segments from there on have no length, so their repeated
// slope of 10015 has no effect on the curve.
const uint32_t kEntrySwP[17] = {0,      3807,   41182,  74444,  96619,  118793,
                                140968, 160746, 169354, 524284, 524284, 524284,
                                524284, 524284, 524284, 524284, 524284};
const uint32_t kEntrySwSlope[16] = {25000, 48454, 26839, 20670, 15233, 14233, 11975, 10015,
                                    10015, 10015, 10015, 10015, 10015, 10015, 10015, 10015};

// Entries per use case 0..4; every other use case takes entry 0.
const int kSelectorTable[5] = {0, 0, 4, 1, 3};

// The ramp, curve-type, weight and target-mapping words shared by the
// register defaults and the built-in entry.
struct MappingDefaults {
    // Copied as one block onto the 16 words that start at aihdr_tgt_nit_LB, so the order of these
    // values must match the field order in both records.
    uint32_t ramps[16];
    uint32_t curve_type, fixed_tgt_weight, fixed_curve_weight;
    uint32_t mapping[6];  // min/middle/max network target, clip_p0..2
};
constexpr MappingDefaults kMapping = {
    {300, 500, 500, 300, 800, 4000, 250, 700, 300, 500, 500, 500, 300, 500, 500, 500},
    1,
    1000,
    500,
    {250, 300, 700, 800, 2300, 4000}};

void fill_default_entry(SDR2HDRRegEntry* e, uint32_t dynamic_rendering) {
    // Entries ask for a 400 nit panel while the register defaults say 300, so panel_nits changes
    // once an entry is mapped.
    e->panel_nits = 400;
    e->dynamic_rendering = dynamic_rendering;
    e->static_mode_gain_curve_idx = 0;
    std::memcpy(e->tgt_hist_idx_array, kTgtHistIdx, sizeof(kTgtHistIdx));
    std::memcpy(e->sw_p, kEntrySwP, sizeof(kEntrySwP));
    std::memcpy(e->sw_slope, kEntrySwSlope, sizeof(kEntrySwSlope));
    e->dynamic_mode_fix_gain_curve_en = 0;
    e->dynamic_mode_fixed_gain_curve_idx = 0;
    e->tone_mapping_fw_refine_test_en = 1;
    // Writes 16 words through the address of the first field; the static_asserts below check that
    // the span is right.
    std::memcpy(&e->aihdr_tgt_nit_LB, kMapping.ramps, sizeof(kMapping.ramps));
    e->tone_mapping_curve_type = kMapping.curve_type;
    e->fixed_tgt_nits_BlendingWeight = kMapping.fixed_tgt_weight;
    e->fixed_TMcurve_BlendingWeight = kMapping.fixed_curve_weight;
    std::memcpy(&e->min_aihdr_tgt_nits, kMapping.mapping, sizeof(kMapping.mapping));
}

// The 16 ramp words and the 6 mapping words are contiguous in both records.
static_assert(offsetof(SDR2HDRRegEntry, TMcurve_BlendingWeight_MinMappingValue) -
                      offsetof(SDR2HDRRegEntry, aihdr_tgt_nit_LB) == 15 * 4, "ramps");
// Sixteen words put 15 * 4 = 60 bytes between the first and the last. A field added or removed in
// between stops the build, but two fields changing places would not, and the block copies would
// then fill the wrong ones.
static_assert(offsetof(SDR2HDRFWReg, TMcurve_BlendingWeight_MinMappingValue) -
                      offsetof(SDR2HDRFWReg, aihdr_tgt_nit_LB) == 15 * 4, "ramps");
static_assert(offsetof(SDR2HDRRegEntry, clip_p2) - offsetof(SDR2HDRRegEntry, min_aihdr_tgt_nits) ==
                      5 * 4, "mapping");
// The six mapping words span 5 * 4 = 20 bytes in both records, which is what lets map_entry move
// them with one memcpy.
static_assert(offsetof(SDR2HDRFWReg, clip_p2) - offsetof(SDR2HDRFWReg, min_aihdr_tgt_nits) == 5 * 4,
              "mapping");

// Every entry word into the register it feeds.
void map_entry(const SDR2HDRRegEntry& e, SDR2HDRFWReg* r) {
    // Registers with no matching entry word, such as min_histogram_window and
    // cust_dynamic_rendering, keep what write_register_defaults gave them.
    r->panel_spec.panel_nits = e.panel_nits;
    r->dynamic_rendering = e.dynamic_rendering;
    r->static_mode_gain_curve_idx = e.static_mode_gain_curve_idx;
    std::memcpy(r->tgt_hist_idx_array, e.tgt_hist_idx_array, sizeof(e.tgt_hist_idx_array));
    std::memcpy(r->sw_p, e.sw_p, sizeof(e.sw_p));
    std::memcpy(r->sw_slope, e.sw_slope, sizeof(e.sw_slope));
    r->dynamic_mode_fix_gain_curve_en = e.dynamic_mode_fix_gain_curve_en;
    r->dynamic_mode_fixed_gain_curve_idx = e.dynamic_mode_fixed_gain_curve_idx;
    r->tone_mapping_fw_refine_test_en = e.tone_mapping_fw_refine_test_en;
    std::memcpy(&r->aihdr_tgt_nit_LB, &e.aihdr_tgt_nit_LB, 16 * sizeof(uint32_t));
    r->tone_mapping_curve_type = e.tone_mapping_curve_type;
    r->fixed_tgt_nits_BlendingWeight = e.fixed_tgt_nits_BlendingWeight;
    r->fixed_TMcurve_BlendingWeight = e.fixed_TMcurve_BlendingWeight;
    std::memcpy(&r->min_aihdr_tgt_nits, &e.min_aihdr_tgt_nits, 6 * sizeof(uint32_t));
}

void write_register_defaults(SDR2HDRFWReg* r) {
    // target_nits is the one word the defaults leave as it is.
    const uint32_t target_nits = r->target_nits;
    // Clears the block first, so registers not named below start at 0; anything set earlier would
    // be wiped.
    std::memset(r, 0, sizeof(*r));
    r->target_nits = target_nits;

    r->dynamic_rendering = 1;
    r->min_histogram_window = 100;
    r->gain_curve_boost_speed = 27;
    r->hlg_gain_curve_idx = 2;
    std::memcpy(r->tgt_hist_idx_array, kTgtHistIdx, sizeof(kTgtHistIdx));
    std::memcpy(r->sw_p, kRegSwP, sizeof(kRegSwP));
    std::memcpy(r->sw_slope, kRegSwSlope, sizeof(kRegSwSlope));

    // Has to follow the memset for the same reason.
    vt::hdr::write_estimate_defaults(r);

    r->test_nits = 250;

    r->panel_spec.panel_nits = 300;
    r->min_p_end = 300;

    r->tone_mapping_fw_refine_test_en = 1;
    r->tone_mapping_fw_refine_slope_n = 12;

    std::memcpy(&r->aihdr_tgt_nit_LB, kMapping.ramps, sizeof(kMapping.ramps));
    r->tone_mapping_curve_type = kMapping.curve_type;
    // The value 1 makes aihdr_cust_tgt_nits_mapping derive the network target from the knee
    // mapping; any other value uses the panel level.
    r->aihdr_dynamic_rendering = 1;
    // Likewise for the custom target: 1 selects the ramp, except during a static frame.
    r->cust_dynamic_rendering = 1;
    r->tgt_nits_dynamic_rendering = 1;
    r->TMcurve_dynamic_rendering = 0;
    r->fixed_tgt_nits_BlendingWeight = kMapping.fixed_tgt_weight;
    r->fixed_TMcurve_BlendingWeight = kMapping.fixed_curve_weight;
    // A starting value only; aihdr_cust_tgt_nits_mapping replaces it with the measured target when
    // the network target is dynamic.
    r->tgt_nits = 2500;
    r->cust_tgt_nits = 250;
    std::memcpy(&r->min_aihdr_tgt_nits, kMapping.mapping, sizeof(kMapping.mapping));
}

// Start state of a new object. The block is cleared first so that every
// field the set-up and the frames read before writing (knee 0 of the three
// curves, the percentile buffers, the per-bin statistics) starts at 0.
void write_start_state(SDR2HDRFWMemberVariable* mv, const SDR2HDRFWReg* r) {
    std::memset(mv, 0, sizeof(*mv));
    // Every slot gets the same 4096 as maxFCLL and its history, so the first frames find a full
    // queue rather than zeros.
    for (uint32_t& q : mv->maxFCLL_Queue) q = 4096;
    mv->maxFCLL = mv->maxFCLL_1 = mv->reference_maxCLL = 4096;
    // The percentile pointers refer to buffers inside the same block, current to buf0 and previous
    // to buf1, so frames can exchange them without copying. They must be set after the memset, and
    // a bytewise copy of the block would still point into the original.
    mv->sdr_avg_70_100_percent_nits = mv->sdr_avg_70_100_percent_nits_buf0;
    mv->sdr_avg_70_100_percent_nits_1 = mv->sdr_avg_70_100_percent_nits_buf1;
    mv->hist_70_100_percent_nits = mv->hist_70_100_percent_nits_buf0;
    mv->hist_70_100_percent_nits_1 = mv->hist_70_100_percent_nits_buf1;
    mv->sdr_avg_70_100_percent_nits_tmp = nullptr;
    mv->hist_70_100_percent_nits_tmp = nullptr;

    // Starts at 1 because knee 0 keeps the 0 from the memset. All three curves begin identical, so
    // blending them at the start gives the register curve.
    for (int k = 1; k < 17; ++k) mv->reg_p[k] = mv->cust_reg_p[k] = mv->aihdr_reg_p[k] = r->sw_p[k];
    for (int k = 0; k < 16; ++k) {
        mv->reg_slope[k] = mv->cust_reg_slope[k] = mv->cust_reg_slope_FB[k] = r->sw_slope[k];
        // Only the working network slopes are signed; their feedback copy and the other slopes are
        // unsigned.
        mv->aihdr_reg_slope[k] = static_cast<int32_t>(r->sw_slope[k]);
        mv->aihdr_reg_slope_FB[k] = r->sw_slope[k];
    }
    mv->tgt_nits_BlendingWeight = r->fixed_tgt_nits_BlendingWeight;
    mv->TMcurve_BlendingWeight = r->fixed_TMcurve_BlendingWeight;
}

}  // namespace

namespace vt {
namespace sdr2hdr {

void log_entry(const int32_t* levels, const char* fn, bool ungated) {
    // An ungated call never reads levels, which lets onInitCommon log before it has set them.
    if (ungated || log_on(levels, kEntry))
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: ** [INFO] [Entry_Flag] [SDR2HDR] [ %s ] **\n", fn, fn);
}

}  // namespace sdr2hdr
}  // namespace vt

CPQSDR2HDRFW::~CPQSDR2HDRFW() {
    delete pPQLoggingMechanism;
    // Frees the array of tag pointers; the strings they point to are not freed here.
    delete[] log_tag;
}

void CPQSDR2HDRFW::onInitCommon() {
    log_entry(log_state_list, __func__, true);
    // Both pointers refer to members of this object, so they live as long as it does and need no
    // release.
    pSDR2HDRFWMV = &iSDR2HDRFWMV;
    pSDR2HDRFWReg = &iSDR2HDRFWReg;
    // Every category starts switched off; the gated log calls depend on these values.
    for (int32_t& level : log_state_list) level = kLevelOff;
    write_register_defaults(pSDR2HDRFWReg);
    // Needs the register defaults in place, since the starting knees, slopes and blending weights
    // are copied from them.
    write_start_state(pSDR2HDRFWMV, pSDR2HDRFWReg);
    std::memset(RGBmaxHistogram, 0, sizeof(RGBmaxHistogram));
}

void CPQSDR2HDRFW::initSDR2HDRRegEntry() {
    log_entry(log_state_list, __func__);
    // Entry 4 alone gets dynamic_rendering 0. The selector maps use case 2 to it, so with the
    // built-in entries that use case takes the network-only branch of onDynamicCalculate.
    for (int i = 0; i < kEntryCount; ++i) fill_default_entry(&iSDR2HDRRegEntry[i], i == 4 ? 0 : 1);
}

void CPQSDR2HDRFW::onInitPlatform(char* name) {
    // Without the customer side ready, the table keeps the entries it has.
    if (!vt::cust_ready("PQHDR")) return;
    if (name == nullptr) {
        S2H_LOG_ALWAYS("%s: customer symbol name is NULL\n", "onInitPlatform");
        return;
    }
    // The whole table is the destination, so the named block has to follow the layout of the
    // SDR2HDRRegEntry array.
    vt::cust_load_block(name, iSDR2HDRRegEntry, sizeof(iSDR2HDRRegEntry));
}

void CPQSDR2HDRFW::Application_Selector(APPLICATION_E application, int* SDR2HDR_sel) {
    static const char fn[] = "Application_Selector";
    log_entry(log_state_list, fn, true);
    if (SDR2HDR_sel == nullptr) {
        S2H_LOG_ALWAYS("%s: SDR2HDR_sel is NULL\n", fn);
        return;
    }
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295, fails the test
    // against 5 and takes entry 0, while 2 gives entry 4.
    const uint32_t use_case = static_cast<uint32_t>(application);
    *SDR2HDR_sel = use_case < 5 ? kSelectorTable[use_case] : 0;
    S2H_LOG_ALWAYS("%s:  *SDR2HDR_sel = %d\n", fn, *SDR2HDR_sel);
    // The index goes back to the caller and the entry is applied in the same call, so no separate
    // custParamMapping is needed.
    custParamMapping(SDR2HDR_sel);
}

void CPQSDR2HDRFW::custParamMapping(int* SDR2HDR_sel) {
    static const char fn[] = "custParamMapping";
    log_entry(log_state_list, fn, true);
    if (SDR2HDR_sel == nullptr) {
        S2H_LOG_ALWAYS("%s: SDR2HDR_sel is NULL\n", fn);
        return;
    }
    // Only the seven entries exist; any other index is refused rather than
    // read past them.
    const int sel = *SDR2HDR_sel;
    if (sel < 0 || sel >= kEntryCount) {
        S2H_LOG_ALWAYS("%s: *SDR2HDR_sel = %d is not an entry (0..6), nothing copied\n", fn, sel);
        return;
    }
    const SDR2HDRRegEntry& e = iSDR2HDRRegEntry[sel];
    S2H_LOG_ALWAYS("%s:  *SDR2HDR_sel = %d\n", fn, sel);
    S2H_LOG_ALWAYS("%s:  iSDR2HDRRegEntry[*SDR2HDR_sel].panel_nits = %d\n", fn,
                   static_cast<int>(e.panel_nits));
    S2H_LOG_ALWAYS("%s:  [Before] pSDR2HDRFWReg->panel_spec.panel_nits = %d\n", fn,
                   static_cast<int>(pSDR2HDRFWReg->panel_spec.panel_nits));
    // Only the register block changes. The curves in the member block stay as they are until the
    // frames recompute them.
    map_entry(e, pSDR2HDRFWReg);
    S2H_LOG_ALWAYS("%s:  *SDR2HDR_sel = %d\n", fn, sel);
    S2H_LOG_ALWAYS("%s:  iSDR2HDRRegEntry[*SDR2HDRHDR_sel].panel_nits = %d\n", fn,
                   static_cast<int>(e.panel_nits));
    S2H_LOG_ALWAYS("%s:  [After] pSDR2HDRFWReg->panel_spec.panel_nits = %d\n", fn,
                   static_cast<int>(pSDR2HDRFWReg->panel_spec.panel_nits));
}
