// CPQHDRFW: choice of the pool gain curve for dynamic HDR10 frames.
#include <cstdint>
#include <cstring>

#include "hdr/hdr_shared.h"
#include "hdr10_internal.h"
#include "vistune/hdr.h"
#include "vistune_platform.h"
#include "vt_math.h"

using vt::i32;
using namespace vt::hdr10;

// Picks a gain curve from the pool for a dynamic PQ frame and hands it to the output in two steps.
// gain_curve_gen_fw asks vt::hdr::gain_curve_index for the entry and copies it into mv->GainCurve.
// gain_curve_hw_setting then copies that array to the output, so it has to run second.
void CPQHDRFW::gain_curve_gen_fw(DHDRINPUT* /*input*/, HDRFWMemberVariable* mv, HDRFWReg* reg) {
    static const char fn[] = "gain_curve_gen_fw";
    const uint32_t dbg = reg->DebugFlags;
    enter(reg, fn, "gain_curve_gen_fw");

    const uint32_t idx = vt::hdr::gain_curve_index(mv, reg);

    std::memcpy(mv->GainCurve, GainCurve_pool[idx], sizeof mv->GainCurve);
    // Stored only after gain_curve_index has returned, so that call still finds the previous
    // frame's index in mv.
    mv->gain_curve_idx_1 = static_cast<uint32_t>(idx);

    if (dbg != 0 && reg->dynamic_rendering == 1) {
        if (dbg & kDbgDetail)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: gain_curve_idx = %d\n", fn, static_cast<int32_t>(idx));
        if (dbg & kDbgSettings)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %10d|%9d|%9d|%9d|%9d|%11d|%5d\n", fn,
                                static_cast<int32_t>(idx), i32(mv->hist_70_100_percent_nits[30]),
                                i32(mv->hist_70_100_percent_nits[32]), i32(mv->maxFCLL_1),
                                i32(mv->reference_maxCLL), i32(mv->hw_src_nits), i32(mv->iCurrFrmNum_Fw));
    }
}

// Neither pointer is tested here; onCalculate has already turned away a null output.
void CPQHDRFW::gain_curve_hw_setting(DHDROUTPUT* output, HDRFWMemberVariable* mv) {
    enter(pHDRFWReg, "gain_curve_hw_setting", "gain_curve_hw_setting");
    std::memcpy(output->GainCurve, mv->GainCurve, sizeof output->GainCurve);
}
