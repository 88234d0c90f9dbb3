// Camera engine frame: identity output, events and the stage pipeline.
#include "dre/dre_cam_internal.h"

namespace vt::dre {
namespace {

constexpr uint32_t kDebugEventBit = 1;
constexpr uint32_t kEventConfig = 16, kEventWritten = 32, kEventRead = 64;

bool ready(const CDRETopFW& e) {
    return e.pDREReg != nullptr && e.pDREInitReg != nullptr && e.pDRECore != nullptr &&
           e.pDRECoreInput != nullptr && e.pDRECoreOutput != nullptr && e.pWorkData != nullptr;
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

// The identity grid is written before the enable check, so a disabled engine still hands back a
// pass-through curve. With a null output or a missing block, nothing is written at all.
void CDRETopFW::onCalculate(DRETopInput const& in, DRETopOutput* out) {
    if (out == nullptr || !ready(*this)) {
        VT_ZIZ_LOG("%s: output or engine blocks are null", __func__);
        return;
    }
    const int rows = grid_rows(in.dre_blk_y_num), cols = grid_cols(in.dre_blk_x_num);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int i = 0; i < kPoints; ++i) {
                out->DRECurveSet[y][x][i] = identity_point(i);
                // The float curve holds the same point with seven fraction bits, so a point of 16
                // is stored as 2048.
                out->CurFloatCurve[y][x][i] = identity_point(i) << 7;
            }
    const bool on_off_log = (DebugFlags & kDebugStageBit) != 0;
    // Leaving here also skips the event handling below, so an event flagged on a frame with the
    // engine off triggers no recomputation.
    if (pDREReg->dre_fw_en == 0) {
        if (on_off_log) VT_ZIZ_LOG("%s: [INFO] MDP ZIZ FW Off\n", __func__);
        return;
    }
    if (on_off_log) VT_ZIZ_LOG("%s: [INFO] MDP ZIZ FW On\n", __func__);
    // Events go first so that the filter parameters and force ranges are recomputed before the
    // gain stages run.
    EventTriggerSetting(in, out);
    DREGainIdxCal(in);
    DREGainIdxFlt(in, out);
    DREFinalGainCal(in, out);
    IspPreviewZoom(in, out);
}

void CDRETopFW::EventTriggerSetting(DRETopInput const& in, DRETopOutput*) {
    if (pDREReg == nullptr) return;
    const uint32_t f = in.eventFlags;
    const bool log = (DebugFlags & kDebugEventBit) != 0;
    const auto recompute = [this] {
        calBlkSpaFltParam();
        calIIRForceRange();
    };
    if (f & kEventConfig) {
        if (log) VT_ZIZ_LOG("%s: [EvtTrigger] ConfigChanged", __func__);
        recompute();
    }
    if (f & kEventWritten) {
        if (log) VT_ZIZ_LOG("%s: [EvtTrigger] FieldWritten", __func__);
        recompute();
    }
    if ((f & kEventRead) && log) VT_ZIZ_LOG("%s: [EvtTrigger] FieldRead", __func__);
    // Either event sets both enables to 1, whatever the register block held before; a read event
    // alone changes no register.
    if (f & (kEventConfig | kEventWritten)) {
        if (log) VT_ZIZ_LOG("%s: [EvtTrigger] Intialize ZIZ", __func__);
        pDREReg->dre_curve_en = 1;
        pDREReg->dre_gain_flt_en = 1;
    }
}
