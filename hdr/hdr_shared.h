// Pieces of the HDR10/HLG class that the SDR-to-HDR class shares: both keep
// the carried state and the gain-curve inputs under the same field names, so
// each piece is written once over those names.
#ifndef VT_HDR_SHARED_H
#define VT_HDR_SHARED_H

#include <cstdint>

#include "hdr/hdr10_internal.h"
#include "vt_math.h"

namespace vt {
namespace hdr {

// The HDR10 record's carried fields, one direction or the other: the record
// holds arrays where the working state holds pointers to its buffers,
// indexed alike. Knee 0 is not carried.
template <typename Dst, typename Src>
void copy_carried(Dst* d, Src const* s) {
    d->gain_curve_idx_1 = s->gain_curve_idx_1;
    d->tgt_nits = s->tgt_nits;
    d->tgt_nits_1 = s->tgt_nits_1;
    d->tgt_nits_2 = s->tgt_nits_2;
    d->fw_tgt_nits = s->fw_tgt_nits;
    d->fw_tgt_nits_1 = s->fw_tgt_nits_1;
    d->panel_sdr_nits = s->panel_sdr_nits;
    d->panel_sdr_nits_1 = s->panel_sdr_nits_1;
    for (int i = 0; i < 33; ++i) {
        d->sdr_avg_70_100_percent_nits[i] = s->sdr_avg_70_100_percent_nits[i];
        d->sdr_avg_70_100_percent_nits_1[i] = s->sdr_avg_70_100_percent_nits_1[i];
        d->hist_70_100_percent_nits[i] = s->hist_70_100_percent_nits[i];
        d->hist_70_100_percent_nits_1[i] = s->hist_70_100_percent_nits_1[i];
    }
    d->hw_src_nits = s->hw_src_nits;
    d->hw_src_nits_1 = s->hw_src_nits_1;
    d->hw_src_nits_2 = s->hw_src_nits_2;
    d->scene_change_flag = s->scene_change_flag;
    d->scene_change_flag_1 = s->scene_change_flag_1;
    d->maxFCLL = s->maxFCLL;
    d->maxFCLL_1 = s->maxFCLL_1;
    d->reference_maxCLL = s->reference_maxCLL;
    d->idx = s->idx;
    d->iCurrFrmNum_Fw = s->iCurrFrmNum_Fw;
    for (int k = 1; k < 17; ++k) d->reg_p[k] = s->reg_p[k];
    for (int k = 0; k < 16; ++k) d->reg_slope[k] = s->reg_slope[k];
}

// Index into GainCurve_pool for this frame. Static rendering takes the
// static index; dynamic rendering steps the previous index by at most one
// toward (L - P) * speed / P, except that a darker new scene jumps to it.
// A fixed index from tuning replaces either; the result lies in the pool.
template <class MV, class Reg>
uint32_t gain_curve_index(MV const* mv, Reg const* reg) {
    int64_t idx;
    if (reg->dynamic_rendering == 0) {
        idx = reg->static_mode_gain_curve_idx;
    } else {
        // A source below the panel gives a negative numerator, which as an
        // unsigned quotient lies far above the pool and rules out a jump.
        const int32_t tgt = vt::i32(mv->tgt_nits), tgt1 = vt::i32(mv->tgt_nits_1);
        const int32_t src1 = vt::i32(mv->hw_src_nits_1);
        const int32_t L = src1 < (tgt > 0 ? tgt : 0) ? src1 : (tgt > 0 ? tgt : 0);
        const int32_t P = vt::i32(mv->panel_nits);
        const uint32_t n = static_cast<uint32_t>(static_cast<uint64_t>(
            (static_cast<int64_t>(L) - P) * static_cast<int64_t>(reg->gain_curve_boost_speed) +
            P / 2));
        const int64_t target = vt::div0(n, static_cast<uint32_t>(P));
        const int64_t prev = vt::i32(mv->gain_curve_idx_1);
        const int64_t diff =
            tgt > tgt1 ? static_cast<int64_t>(tgt) - tgt1 : static_cast<int64_t>(tgt1) - tgt;
        const int32_t larger = tgt > tgt1 ? tgt : tgt1;
        if (mv->scene_change_flag == 1 && tgt < tgt1 && prev > target && diff > larger / 16) {
            idx = target;
        } else if (L < P || prev > target) {
            idx = prev - 1;
        } else if (prev < target) {
            idx = prev + 1;
        } else {
            idx = prev;
        }
        idx = vt::clamp<int64_t>(idx, 0, vt::hdr10::kPoolCurves - 1);
    }
    if (reg->dynamic_mode_fix_gain_curve_en == 1) idx = reg->dynamic_mode_fixed_gain_curve_idx;
    // Tuning indices reach here unchecked; keep them inside the pool.
    return vt::hdr10::pool_index(static_cast<uint32_t>(idx));
}

// Tuning defaults of the target-brightness estimate, the same in the
// HDR10/HLG and the SDR-to-HDR register blocks.
template <class Reg>
void write_estimate_defaults(Reg* r) {
    r->high_bright = 80000;
    r->dark_scene_slope1 = 256;
    r->dark_scene_slope2 = 128;
    r->dark_scene_darken_rate = 128;
    r->dark_scene_p1 = 50000;
    r->dark_scene_p2 = 80000;
    r->normal_scene_slope1 = 128;
    r->normal_scene_slope2 = 51;
    r->normal_scene_darken_rate = 128;
    r->normal_scene_p1 = 200000;
    r->normal_scene_p2 = 350000;
    r->bright_scene_slope1 = 256;
    r->bright_scene_slope2 = 154;
    r->bright_scene_p1 = r->high_bright;
    r->bright_scene_p2 = 200000;
    r->non_bright_scene_slope = 128;
    r->non_bright_scene_lighten_rate = 512;
    r->non_bright_scene_p1 = 20000;
    r->non_bright_scene_p2 = 45000;

    r->panel_nits_change_rate = 32;
    r->tgt_nits_change_step = 3;
    r->fade_hist_change_rate = 31;
    r->fade_tgt_nits_change_rate = 51;
    r->tgt_nits_assign_factor = 12;
    r->fade_tgt_nits_assign_factor = 8;
    r->tgt_nits_upper_limit = 4000;
    r->nr_strength_b = 4;
    r->mode_weight = 4;

    r->low_flicker_mode_en = 1;
    r->low_flicker_mode_scene_change_nits_diff = 1000;
    r->low_flicker_mode_different_scene_light_decrease = 160;
    r->low_flicker_mode_different_scene_light_increase = 60;
    r->low_flicker_mode_fade_decrease = 15;
    r->low_flicker_mode_fade_increase = 15;
    r->low_flicker_mode_same_scene_chase_gap = 35;
    r->low_flicker_mode_same_scene_chase_converge_period = 150;
    r->low_flicker_mode_same_scene_chase_max_speed = 5;
    r->low_flicker_mode_different_scene_nits_diff = 216;
    r->xpercent_histogram_tuning_en = 1;
    r->max_hist_70_100_percent_nits = 2500;
    r->approach_saturate_region = 3;
    r->protect_rate_256 = 8;
    r->protect_rate_512 = 8;
    r->protect_rate_1024 = 8;
    r->protect_rate_2048 = 9;
    r->maxFCLL_Queue_size = 20;
    r->curve_blending_low_ratio = 230;
    r->curve_blending_high_ratio = 282;
    r->sdr_nits_factor_4000 = 64;
    r->sdr_nits_factor_2048 = 45;
    r->sdr_nits_factor_1024 = 31;
    r->sdr_nits_factor_512 = 22;
}

}  // namespace hdr
}  // namespace vt

#endif
