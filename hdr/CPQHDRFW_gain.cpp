// CPQHDRFW: choice of the pool gain curve for dynamic HDR10 frames.
#include <cstdint>
#include <cstring>

#include "hdr10_internal.h"
#include "vistune/hdr.h"
#include "vistune_platform.h"
#include "vt_math.h"

using vt::i32;
using namespace vt::hdr10;

void CPQHDRFW::gain_curve_gen_fw(DHDRINPUT* /*input*/, HDRFWMemberVariable* mv, HDRFWReg* reg) {
    static const char fn[] = "gain_curve_gen_fw";
    const uint32_t dbg = reg->DebugFlags;
    enter(reg, fn, "gain_curve_gen_fw");

    int64_t idx;
    if (reg->dynamic_rendering == 0) {
        idx = reg->static_mode_gain_curve_idx;
    } else {
        // Index the brightness ratio asks for: (L - P) * speed / P, rounded.
        // A source below the panel gives a negative numerator, which as an
        // unsigned quotient lies far above the pool and rules out a jump.
        const int32_t tgt = i32(mv->tgt_nits), tgt1 = i32(mv->tgt_nits_1);
        const int32_t src1 = i32(mv->hw_src_nits_1);
        const int32_t L = src1 < (tgt > 0 ? tgt : 0) ? src1 : (tgt > 0 ? tgt : 0);
        const int32_t P = i32(mv->panel_nits);
        const uint32_t n = static_cast<uint32_t>(static_cast<uint64_t>(
            (static_cast<int64_t>(L) - P) * static_cast<int64_t>(reg->gain_curve_boost_speed) + P / 2));
        const int64_t target = vt::div0(n, static_cast<uint32_t>(P));
        const int64_t prev = i32(mv->gain_curve_idx_1);
        const int64_t diff = tgt > tgt1 ? static_cast<int64_t>(tgt) - tgt1 : static_cast<int64_t>(tgt1) - tgt;
        const int32_t larger = tgt > tgt1 ? tgt : tgt1;
        if (mv->scene_change_flag == 1 && tgt < tgt1 && prev > target && diff > larger / 16) {
            idx = target;  // darker new scene: follow at once
        } else if (L < P || prev > target) {
            idx = prev - 1;
        } else if (prev < target) {
            idx = prev + 1;
        } else {
            idx = prev;
        }
        idx = vt::clamp<int64_t>(idx, 0, kPoolCurves - 1);
    }
    if (reg->dynamic_mode_fix_gain_curve_en == 1) idx = reg->dynamic_mode_fixed_gain_curve_idx;
    // Tuning indices reach here unchecked; keep the copy inside the pool.
    idx = pool_index(static_cast<uint32_t>(idx));

    std::memcpy(mv->GainCurve, GainCurve_pool[idx], sizeof mv->GainCurve);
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

void CPQHDRFW::gain_curve_hw_setting(DHDROUTPUT* output, HDRFWMemberVariable* mv) {
    enter(pHDRFWReg, "gain_curve_hw_setting", "gain_curve_hw_setting");
    std::memcpy(output->GainCurve, mv->GainCurve, sizeof output->GainCurve);
}
