// Display engine frame driver: log levels and debug window, identity
// output, then (with the firmware path on) events, early termination,
// curves, flicker fallback, temporal filter, final gain and preview zoom.
#include <cstring>

#include "dre/dre_internal.h"
#include "vistune/common.h"

namespace vt::dre {
namespace {

// Drives one frame of the display engine and classifies its blocks from their histograms. The
// curves start as the identity, so a frame that stops at the firmware switch still leaves a usable
// output. Per-block weights go to the shared work data, and the skin weight also to RawSkinWgtSet,
// which the final gain later spreads over neighbouring blocks. The frame counter and the first and
// second frame flags carry state between calls; they are updated after the stages have run,
// because stages read them.
const char kCalcFn[] = "onCalculate";

// The blocks a frame needs; without them the frame is refused.
bool frame_ready(const CDREVPTopFW& e, const DREVPTopOutput* out) {
    // Only the first null pointer in this order is reported. A refused frame leaves the output,
    // counter and flags untouched.
    const char* missing = nullptr;
    if (out == nullptr) missing = "output";
    else if (e.pDREReg == nullptr) missing = "pDREReg";
    else if (e.pDREInitReg == nullptr) missing = "pDREInitReg";
    else if (e.pDRECore == nullptr) missing = "pDRECore";
    else if (e.pDRECoreInput == nullptr) missing = "pDRECoreInput";
    else if (e.pDRECoreOutput == nullptr) missing = "pDRECoreOutput";
    else if (e.pWorkData == nullptr) missing = "pWorkData";
    else if (e.pShareData == nullptr) missing = "pShareData";
    if (missing == nullptr) return true;
    __android_log_print(ANDROID_LOG_ERROR, kDisplayTag, "%s: [ERROR] %s is null, frame skipped", kCalcFn, missing);
    return false;
}

void identity_output(const CDREVPTopFW& e, DREVPTopOutput& out) {
    const int rows = engine_rows(e), cols = engine_cols(e);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int i = 0; i < 17; ++i) {
                out.DRECurveSet[y][x][i] = identity_point(i);
                // The float curve carries 7 fraction bits: a point of 64 is stored as 8192.
                out.CurFloatCurve[y][x][i] = identity_point(i) << 7;
            }
}

// The order matters: events may rewrite registers that later stages read, and EarlyTermination
// must fill RawSkinWgtSet before DREFinalGainCal uses it. DREFinalGainCal also refills DRECurveSet
// from CurFltCurve, replacing what earlier stages left there for the active blocks.
void run_stages(CDREVPTopFW& e, const DREVPTopInput& in, DREVPTopOutput* out) {
    e.EventTriggerSetting(in, out);
    e.EarlyTermination(in);
    e.DREGainIdxCal(in);
    e.BlkFlickerFallback(in, out);
    e.DREGainIdxFlt(in, out);
    e.DREFinalGainCal(in, out);
    e.IspPreviewZoom(in, out);
}

// FrameCount advances to initialTransitionFrame + 11 and stays there.
void advance_frame(CDREVPTopFW& e) {
    // With initialTransitionFrame 32 the cap is 43: 42 becomes 43, and 43 stays. A count above a
    // lowered cap drops back to it.
    const int64_t cap = static_cast<int64_t>(e.pDREReg->initialTransitionFrame) + 11;
    e.FrameCount = sat32(e.FrameCount <= cap - 1 ? static_cast<int64_t>(e.FrameCount) + 1 : cap);
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

void CDREVPTopFW::onCalculate(DREVPTopInput const& in, DREVPTopOutput* out) {
    if (!frame_ready(*this, out)) return;
    logMechanism(in);
    UpdateDebugProperty();
    identity_output(*this, *out);
    if (FrameCount == 2) isSecondFrame = 1;
    const bool log = level_on(*this, 1);
    // Returning here skips the flag reset and the counter, so a pending first frame stays pending
    // until the firmware path is on.
    if (pDREReg->dre_fw_en == 0) {
        if (log) __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: [INFO] MDP ZIZ FW Off\n", kCalcFn);
        return;
    }
    if (log) __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: [INFO] MDP ZIZ FW On\n", kCalcFn);
    run_stages(*this, in, out);
    isFirstFrame = 0;
    isSecondFrame = 0;
    advance_frame(*this);
}

void CDREVPTopFW::EventTriggerSetting(DREVPTopInput const& in, DREVPTopOutput*) {
    const uint32_t f = in.eventFlags;
    const bool log = level_on(*this, 0);
    auto say = [&](const char* text) {
        if (log) __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: %s", "EventTriggerSetting", text);
    };
    if (f & 16) {
        say("[EvtTrigger] ConfigChanged");
        // DREFinalGainCal rebuilds the kernel only on the first frame or when the filter type or
        // block counts change, so other changes rely on this call.
        calBlkSpaFltParam();
        calIIRForceRange();
    }
    if (f & 32) {
        say("[EvtTrigger] FieldWritten");
        calBlkSpaFltParam();
        calIIRForceRange();
    }
    if (f & 64) say("[EvtTrigger] FieldRead");
    // A read event alone changes nothing; the other two switch both enables on in the register
    // block itself, where they persist.
    if (f & (16 | 32)) {
        say("[EvtTrigger] Intialize ZIZ");
        pDREReg->dre_curve_en = 1;
        pDREReg->dre_gain_flt_en = 1;
    }
}

void CDREVPTopFW::EarlyTermination(DREVPTopInput const& in) {
    const int rows = engine_rows(*this), cols = engine_cols(*this);
    DREVPWorkData& wd = *pWorkData;
    const bool log = level_on(*this, 1);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int spike = vSpikeLumaWeight(in.DREMaxHisSet[y][x]);
            // The slope is in sixteenths, rounded: slope 32 and count 50 give (1600 + 8) >> 4 =
            // 100. Results above 256 saturate.
            const uint32_t s = (static_cast<uint32_t>(pDREReg->bSkinWgtSlope) * static_cast<uint32_t>(in.DREChromaHist[y][x]) + 8) >> 4;
            const int skin = s > 256 ? 256 : static_cast<int>(s);
            const int flat = flat_weight(*pDREReg, in.DREFlatLineCountSet[y][x]);
            // Fixed limits; the early-termination register words are not read.
            const uint8_t flag = spike <= 244 && skin <= 244 && flat >= 5 ? 1 : 0;
            wd.SpikeWgt[y][x] = spike;
            wd.SkinWgt[y][x] = skin;
            wd.FlatWgt[y][x] = flat;
            wd.EarlyTerm[y][x] = flag;
            RawSkinWgtSet[y][x] = skin;
            if (log)
                __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag,
                                    "%s:  EarlyTermination (y,x,SpikeWgt,SkinWgt,FlatWgt,EarlyTerm) %2d, %2d, %3d, %3d, %3d, %1d ",
                                    "EarlyTermination", y, x, spike, skin, flat, flag);
        }
}

// Measures how much of the histogram sits in its highest bin plus the larger adjacent one, then
// maps that sum to a weight. Ties keep the lowest bin, and an all-zero histogram stays at bin 9.
int CDREVPTopFW::vSpikeLumaWeight(int const* h) {
    int k = 9;
    uint32_t best = 0;
    for (int i = 0; i < 17; ++i)
        if (static_cast<uint32_t>(h[i]) > best) {
            best = static_cast<uint32_t>(h[i]);
            k = i;
        }
    // The end bins have a single neighbour; elsewhere a tie takes the upper one.
    int j;
    if (k == 0)
        j = 1;
    else if (k == 16)
        j = 15;
    else
        j = static_cast<uint32_t>(h[k - 1]) > static_cast<uint32_t>(h[k + 1]) ? k - 1 : k + 1;
    const uint32_t s = static_cast<uint32_t>(h[k]) + static_cast<uint32_t>(h[j]);
    const DREVPReg& r = *pDREReg;
    if (static_cast<int32_t>(s) <= r.dre_dync_spike_th) return r.dre_dync_spike_wgt_min;
    // With threshold 100, slope 8, minimum 10 and sum 164, this gives 10 + ((8 * 64 + 8) >> 4) =
    // 42, before the upper cap.
    const uint32_t w = static_cast<uint32_t>(r.dre_dync_spike_wgt_min) +
                       ((static_cast<uint32_t>(r.dre_dync_spike_slope) * (s - static_cast<uint32_t>(r.dre_dync_spike_th)) + 8) >> 4);
    return std::min(static_cast<int32_t>(w), r.dre_dync_spike_wgt_max);
}

void CDREVPTopFW::setDebugFlags(unsigned int flags) {
    // The stage bit is added to the caller's flags when level 1 is on, and the core gets the same
    // combined value.
    DebugFlags = flags | (level_on(*this, 1) ? kDebugStageBit : 0u);
    if (pDRECore != nullptr) pDRECore->DebugFlags = DebugFlags;
}

void CDREVPTopFW::logMechanism(DREVPTopInput const& in) {
    if (pPQLoggingMechanism != nullptr) pPQLoggingMechanism->logStateUpdate(log_tag, log_state_list);
    UpdateRoIRange(in);
    // This runs ahead of the firmware switch, so registers can be logged even with the firmware
    // path off.
    if (level_on(*this, 0)) vt::dre::log_registers(*this);
}
