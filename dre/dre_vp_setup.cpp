// Display engine set-up: defaults and geometry, customer tuning entries, the
// built-in entries, the per-stream reset, the tuning blob and table entries.
#include <cstring>

#include "common/vt_blob.h"
#include "common/vt_cust.h"
#include "dre/dre_defaults.h"
#include "dre/dre_vp_internal.h"

namespace vt::dre {
namespace {

// Selections 0 to 35 each pick their own table entry; onLoadTable sends any other number to entry
// 0.
constexpr int kEntries = 36;
constexpr int kHDREntries = 10;  // entries 0-9 are HDR entries
constexpr int kLevelOff = 100;
// Twelve bytes more than the 1600 of the register set it carries; onLoadXML asserts that relation
// at build time.
constexpr uint32_t kBlobSize = 1612;
constexpr uint32_t kBlobCode = 0x31411100;  // also 0x31410100: bit 12 is OR'ed in

// Describes to blob_load what a valid blob looks like: its exact size, its one code word and the
// message for each way a check can fail.
constexpr BlobLayout blob_layout() {
    BlobLayout l{};
    l.size = kBlobSize;
    l.code_or_mask = 0x1000u;
    // Points at a namespace-scope constant, so the pointer outlives this function; the address of
    // a local would dangle once the layout is returned.
    l.codes = &kBlobCode;
    l.code_count = 1;
    l.tag = kDisplayTag;
    l.func = "onLoadXML";
    l.size_msg = "%s: onLoadXML: Size Error!";
    l.code_msg = "%s: onLoadXML: CheckCode Error!";
    l.sum_msg = "%s: onLoadXML: Checksum Error!";
    l.null_msg = "%s: onLoadXML: blob is NULL";
    return l;
}

// Colour conversion words and the limited-range flag of a colour standard.
void apply_color_standard(CDREVPTopFW& e, int color_standard) {
    e.isLimitedRange = write_color_conversion(*e.pDREInitReg, color_standard) ? 1 : 0;
}

// Block grid, sizes, ramps, flat-length words (from the live register set as
// it is now) and the tile registers.
void setup_geometry(CDREVPTopFW& e, const DREVPInitParam& param, int width, int height) {
    e.pDREInitReg->dre_blk_x_num = kCols;
    e.pDREInitReg->dre_blk_y_num = kRows;
    e.DREBlkNumCal(param, width, height);
    e.DREFrameHWRegCal(param);
    e.DRETileHWRegCal(param);
}

// Curves and the flicker history of a fresh stream.
void reset_curves_and_flicker(CDREVPTopFW& e) {
    fill_identity(e.CurTgtCurve);
    fill_identity(e.CurFltCurve);
    // The ring index and both rings are cleared together, so the new stream starts writing at slot
    // 0 with nothing left over from the previous one.
    std::memset(e.flickerAreaWgt, 0, sizeof e.flickerAreaWgt);
    e.flickerRingIdx = 0;
    std::memset(e.flickerZoneRing, 0, sizeof e.flickerZoneRing);
    std::memset(e.flickerFlatRing, 0, sizeof e.flickerFlatRing);
}

// The full restart used by onInitCommon. onInitPart repeats only part of it: it leaves PreSkinWgt,
// the two BaseFlt values, isSecondFrame and the forced IIR range as they are.
void reset_frame_state(CDREVPTopFW& e) {
    std::memset(e.PreSkinWgt, 0, sizeof e.PreSkinWgt);
    reset_curves_and_flicker(e);
    e.BaseFltCoefMin = 3;
    e.BaseFltOvrPxlSlope = 21;
    e.isFirstFrame = 1;
    e.isSecondFrame = 0;
    e.FrameCount = 1;
    // Both switches start at 32 for a fresh stream; setShareMemory drops them to 0 when a record
    // is handed over.
    e.session_switch = 32;
    e.session_switch_skin = 32;
    e.calIIRForceRange();
}

void reset_debug_window(CDREVPTopFW& e) {
    e.roi_x = e.roi_y = e.roi_w = e.roi_h = 0;
    e.roi_blk_x_start = e.roi_blk_y_start = e.roi_blk_x_end = e.roi_blk_y_end = 0;
    e.m_debugPropertyCount = 0;  // empty until InitialDebugProperty
}

// A missing core is logged but not fatal: callers skip ADLInitialize and carry on with the rest of
// their set-up.
bool has_core(const CDREVPTopFW& e, const char* func) {
    if (e.pDRECore != nullptr) return true;
    VT_KELDA_LOG("%s: block core is null", func);
    return false;
}

// Entry 0 of the built-in table: the set-up defaults with a gentler second
// APL weight, a flatter flat-length slope and a one-frame start-up pause.
void write_builtin_entry(DREVPReg& r, int32_t apl2_oft) {
    // The defaults go in first and the lines below replace single values, so the order must stay
    // or the defaults could overwrite them.
    write_reg_defaults(r);
    r.APL2WgtOft = apl2_oft;
    r.Flat_Length_Slope_Base = 200;
    r.initialTransitionPause = 1;
    r.initialTransitionFrame = 0;
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

// Brings the engine from any state to its start-up defaults. Both register blocks are required,
// and without either one nothing is changed; a missing histogram buffer or core skips only its own
// step.
void CDREVPTopFW::onInitCommon(DREVPInitParam const& param, int width, int height) {
    if (pDREReg == nullptr || pDREInitReg == nullptr) {
        VT_KELDA_LOG("%s: register blocks are null", __func__);
        return;
    }
    reset_debug_window(*this);
    // Has to precede write_reg_defaults: the flat-length words are derived from what pDREReg holds
    // on entry, and moving this call below would derive them from the defaults instead.
    setup_geometry(*this, param, width, height);
    apply_color_standard(*this, param.color_standard);
    // Comes after the geometry and colour conversion words, so widening the listed word ranges to
    // cover any of those would overwrite results computed just above.
    write_init_reg_defaults(*pDREInitReg);  // words 32-55, 59-60, 85-115
    if (pGlobalVHist != nullptr) std::memset(pGlobalVHist, 0, kPoints * sizeof(int));
    write_reg_defaults(*pDREReg);
    calBlkSpaFltParam();
    if (has_core(*this, __func__)) pDRECore->ADLInitialize();
    reset_frame_state(*this);
    if (level_on(*this, 1))
        for (int i = 0; i < 3; ++i) VT_KELDA_LOG("%s: [ onInitCommon ]", __func__);
    for (int& level : log_state_list) level = kLevelOff;
}

// If the customer store is not ready, m_regEntry keeps its contents. The load is given the whole
// table, so running initDRERegEntry after it would replace entries 0, 5 and 10 again.
void CDREVPTopFW::onInitPlatform() {
    if (!vt::cust_ready("MDPAAL")) return;
    vt::cust_load_block("iDRERegEntry", m_regEntry, sizeof m_regEntry);
}

// Writes entries 0, 5 and 10 only; the others keep whatever they hold. Entries 0 and 5 fall in the
// HDR range, while 10 is the first entry beyond it and takes 256 instead of 128 as its second APL
// offset.
void CDREVPTopFW::initDRERegEntry() {
    write_builtin_entry(m_regEntry[0], 128);
    write_builtin_entry(m_regEntry[5], 128);  // entry 0 with the engine off
    m_regEntry[5].dre_fw_en = 0;
    m_regEntry[5].dre_curve_en = 0;
    write_builtin_entry(m_regEntry[10], 256);
}

// A lighter restart than onInitCommon: it refreshes colour conversion, curves and frame counters
// but leaves the geometry and the tuning in pDREReg alone, so a loaded blob or table entry
// survives it. Only pDREInitReg is required.
void CDREVPTopFW::onInitPart(DREVPInitParam const& param, DREVPTopOutput* out) {
    if (pDREInitReg == nullptr) {
        VT_KELDA_LOG("%s: hardware block is null", __func__);
        return;
    }
    apply_color_standard(*this, param.color_standard);
    if (has_core(*this, __func__)) pDRECore->ADLInitialize();
    reset_curves_and_flicker(*this);
    // The output is optional; when given, its integer and float curves both become identity, so it
    // holds a neutral result before any frame has been calculated.
    if (out != nullptr) {
        fill_identity(out->DRECurveSet);
        fill_identity_float(out->CurFloatCurve);
    }
    isFirstFrame = 1;
    FrameCount = 1;
    session_switch = 32;
    session_switch_skin = 32;
    if (level_on(*this, 1)) {
        VT_KELDA_LOG("%s: [ onInitPart ]", __func__);
        VT_KELDA_LOG("%s: [ onInitPart ] mdpDREVP_BLK_NUM_X=%d, mdpDREVP_BLK_NUM_Y=%d ", __func__,
                     mdpDREVP_BLK_NUM_X, mdpDREVP_BLK_NUM_Y);
        VT_KELDA_LOG("%s: [ onInitPart ] dre_blk_x_num=%d, dre_blk_y_num=%d ", __func__,
                     pDREInitReg->dre_blk_x_num, pDREInitReg->dre_blk_y_num);
    }
}

void CDREVPTopFW::onLoadXML(unsigned char* blob) {
    if (level_on(*this, 0)) VT_KELDA_LOG("%s: [ onLoadXML ]", __func__);
    if (pDREReg == nullptr) {
        VT_KELDA_LOG("%s: register set is null", __func__);
        return;
    }
    // 1612 - 12 = 1600 bytes. Adding or removing a register field without adjusting the blob size
    // stops the build here rather than shifting every later value in the blob.
    static_assert(sizeof(DREVPReg) == kBlobSize - 12, "the blob carries one register set");
    vt::blob_load(blob, blob_layout(), pDREReg, sizeof(DREVPReg));
}

void CDREVPTopFW::onLoadTable(int selection) {
    // A negative selection counts as HDR and also lands on entry 0, which is an HDR entry: -1
    // gives m_isHDR 1 and entry 0, while 12 gives 0 and entry 12. The flag is updated even when
    // there is no register set to fill.
    m_isHDR = selection < kHDREntries ? 1 : 0;
    const int entry = (selection >= 0 && selection < kEntries) ? selection : 0;
    // The whole register set is replaced, so values loaded earlier by onLoadXML are lost; of the
    // two loaders, the one called last decides.
    if (pDREReg != nullptr)
        *pDREReg = m_regEntry[entry];
    else
        VT_KELDA_LOG("%s: register set is null", __func__);
    if (level_on(*this, 1)) {
        for (int i = 0; i < 3; ++i) VT_KELDA_LOG("%s: [ onLoadTable ]", __func__);
        VT_KELDA_LOG("%s: selection = %d, m_isHDR = %d", __func__, selection, m_isHDR);
    }
}
