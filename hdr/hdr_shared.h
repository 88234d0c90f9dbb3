// Pieces of the HDR10/HLG class that the SDR-to-HDR class shares: both keep
// the carried state and the gain-curve inputs under the same field names, so
// each piece is written once over those names.
#ifndef VT_HDR_SHARED_H
#define VT_HDR_SHARED_H

#include <climits>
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
    // One loop per array, so that each is a plain block copy (the record and
    // the buffers never overlap; two pointers to one buffer still end with
    // the last array's values).
    for (int i = 0; i < 33; ++i) d->sdr_avg_70_100_percent_nits[i] = s->sdr_avg_70_100_percent_nits[i];
    for (int i = 0; i < 33; ++i) d->sdr_avg_70_100_percent_nits_1[i] = s->sdr_avg_70_100_percent_nits_1[i];
    for (int i = 0; i < 33; ++i) d->hist_70_100_percent_nits[i] = s->hist_70_100_percent_nits[i];
    for (int i = 0; i < 33; ++i) d->hist_70_100_percent_nits_1[i] = s->hist_70_100_percent_nits_1[i];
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

// The engine's transfer settings: input transfer code (-1 keeps it),
// enables, and the source brightness assumed (-1 keeps it).
struct TransferSetting {
    int32_t input_gamma;
    uint32_t hdr_en, hdr_relay, hist_en, luma_gain_en;
    int32_t src_nits;
};

template <class Out, class MV>
void set_transfer(Out* out, MV* mv, TransferSetting const& t) {
    if (t.input_gamma >= 0) out->input_gamma = static_cast<uint32_t>(t.input_gamma);
    out->hdr_en = t.hdr_en;
    out->hdr_relay = t.hdr_relay;
    out->reg_hist_en = t.hist_en;
    out->reg_luma_gain_en = t.luma_gain_en;
    if (t.src_nits >= 0) mv->hw_src_nits = static_cast<uint32_t>(t.src_nits);
}

// YCbCr-to-RGB input format from the signal description.
template <class Out>
void set_y2r_format(Out* out, HDRStaticMetadataInfo const& stmd) {
    if (stmd.u4ColorPrimaries != vt::hdr10::kPrimariesBt2020)
        out->y2r_input_format = 2;
    else
        out->y2r_input_format = stmd.u4MatrixCoeffs == vt::hdr10::kMatrixBt2020Cl ? 1 : 0;
}

// Engine settings from the register block's signal description (the
// source-description override of setting_by_SWreg). False for a transfer
// the engine has no setting for; the caller logs that.
template <class Out, class MV, class Reg>
bool set_from_signal_description(Out* out, MV* mv, Reg* reg) {
    set_y2r_format(out, reg->HDR2SDR_STMDInfo);
    switch (reg->HDR2SDR_STMDInfo.u4TransformCharacter) {
        case 1:
            set_transfer(out, mv, {2, 0, 1, 0, 0, 100});
            return true;
        case vt::hdr10::kTransferBt2020:
            set_transfer(out, mv, {2, 1, 0, 0, 0, 100});
            return true;
        case vt::hdr10::kTransferPq:
            set_transfer(out, mv, {0, 1, 0, 1, 1, 4096});
            return true;
        case vt::hdr10::kTransferHlg:
            set_transfer(out, mv, {1, 1, 0, 0, 1, 1200});
            reg->mode_weight = 0;
            return true;
        default:
            set_transfer(out, mv, {-1, 1, 1, 0, 0, -1});
            reg->sw_eotf_table = 7;
            return false;
    }
}

// Scales the template curve (or builds the clipping curve in truncate mode)
// for the member target over the member source brightness. Knee 0 is the
// caller's.
template <class MV, class Reg>
void scale_template_curve(MV* mv, Reg const* reg) {
    const uint32_t tgt = mv->tgt_nits;
    const uint32_t src = mv->hw_src_nits;
    if (reg->tone_mapping_truncate_mode == 1) {
        // Clip at the target: one segment up to the target's level, flat
        // beyond. Formed in 64 bits so that no brightness overflows.
        const int64_t t = static_cast<int32_t>(tgt);
        const int64_t s = static_cast<int32_t>(src);
        const int64_t p1 = vt::clamp<int64_t>(vt::div0(t * 65535, s), INT32_MIN, INT32_MAX);
        const int64_t s0 = vt::clamp<int64_t>(vt::div0(s * 4096, t), INT32_MIN, INT32_MAX);
        mv->reg_p[1] = static_cast<uint32_t>(p1);
        for (int k = 2; k < 17; ++k) mv->reg_p[k] = 65535;
        for (int k = 0; k < 16; ++k) mv->reg_slope[k] = static_cast<uint32_t>(s0);
        return;
    }
    for (int k = 1; k < 17; ++k) mv->reg_p[k] = vt::div0(static_cast<uint32_t>(reg->sw_p[k]) * tgt, src);
    for (int k = 0; k < 16; ++k)
        mv->reg_slope[k] = vt::div0(static_cast<uint32_t>(reg->sw_slope[k]) * src, 16u * tgt);
}

// P3-D65 to BT.709, packed 17-bit, row-major, 8192 = 1.0.
constexpr int kP3ToBt709[9] = {10035, 129229, 0, 130727, 8537, 0, 130911, 130428, 8997};

// Gamut class 3: the panel's own matrix from the register block (BT.709
// registers for content that is not BT.2020, BT.2020 registers otherwise),
// and for BT.2020 constant luminance the BT.2020 matrix times the
// luminance transform whose middle row is (-0.387, 1.475, -0.087). `unpack`
// reads a 17-bit register (the class's _Get2sCompNum). m is not yet packed.
template <class Reg, class Unpack>
void gamut_class3(Reg const* reg, HDRStaticMetadataInfo const& stmd, int m[9], Unpack unpack) {
    const auto* b709 = &reg->BT709_c00;
    const auto* b2020 = &reg->BT2020_c00;
    if (stmd.u4ColorPrimaries != vt::hdr10::kPrimariesBt2020) {
        for (int i = 0; i < 9; ++i) m[i] = static_cast<int>(b709[i]);
    } else if (stmd.u4MatrixCoeffs != vt::hdr10::kMatrixBt2020Cl) {
        for (int i = 0; i < 9; ++i) m[i] = static_cast<int>(b2020[i]);
    } else {
        for (int r = 0; r < 3; ++r) {
            const int64_t b0 = unpack(static_cast<int>(b2020[3 * r + 0]), 17);
            const int64_t b1 = unpack(static_cast<int>(b2020[3 * r + 1]), 17);
            const int64_t b2 = unpack(static_cast<int>(b2020[3 * r + 2]), 17);
            m[3 * r + 0] = static_cast<int>(b0 - 387 * b1 / 1000);
            m[3 * r + 1] = static_cast<int>(1475 * b1 / 1000);
            m[3 * r + 2] = static_cast<int>(b2 - 87 * b1 / 1000);
        }
    }
}

// One step of the maxFCLL history: the previous maxFCLL into the queue at
// idx, idx advanced and wrapped. The size comes from tuning and the
// position from the host's record: both are kept inside the 32 slots.
template <class MV, class Reg>
void push_max_fcll(MV* mv, Reg const* reg) {
    const uint32_t size = vt::clamp<uint32_t>(reg->maxFCLL_Queue_size, 1u, 32u);
    if (mv->idx >= size) mv->idx = 0;
    mv->maxFCLL_Queue[mv->idx] = mv->maxFCLL_1;
    mv->idx = mv->idx + 1 > size - 1 ? 0 : mv->idx + 1;
}

// The histogram window: the whole height without a letterbox result, else
// the detector's active picture unless it is too small (a centred window
// of the minimum height) or implausibly short of the frame (a fixed central
// band). `end_in_frame` ends a tall letterbox at min(D, H - 1) rather than D.
// Set-up windows covering the whole picture: the letterbox search range and
// the histogram window.
template <class In, class Out>
void whole_picture_windows(In const* input, Out* output) {
    output->UPpos = 0;
    output->DNpos = input->cheight - 1;
    output->hist_begin_y = 0;
    output->hist_end_y = input->cheight - 1;
    output->hist_begin_x = 0;
    output->hist_end_x = input->cwidth - 1;
}

template <class In, class Out, class Reg>
void histogram_window(In const* input, Out* output, Reg const* reg, bool end_in_frame) {
    const uint32_t h = input->cheight;
    if (input->iHWReg.lbox_det_en != 1 || input->resolution_change != 0) {
        output->hist_begin_y = 0;
        output->hist_end_y = h - 1;
    } else {
        const int64_t up = static_cast<int32_t>(input->iHWReg.UPpos);
        const int64_t dn = static_cast<int32_t>(input->iHWReg.DNpos);
        const int64_t w = reg->min_histogram_window;
        const int64_t hh = h;
        const int64_t d = up > dn ? up - dn : dn - up;
        int64_t begin, end;
        if (d >= w) {
            if (d < static_cast<int64_t>(static_cast<double>(h) * 0.7)) {
                begin = static_cast<int64_t>(static_cast<double>(h) * 0.2);
                end = static_cast<int64_t>(static_cast<double>(h) * 0.97);
            } else {
                begin = up;
                end = end_in_frame && dn > hh - 1 ? hh - 1 : dn;
            }
        } else {
            const int64_t m = (up + dn) / 2;
            const int64_t half = w / 2;
            if (m - half < 0) {
                begin = 0;
                end = w - 1;
            } else if (m + half > hh - 1) {
                begin = hh - w;
                end = hh - 1;
            } else {
                begin = m - half;
                end = m + half;
            }
        }
        output->hist_begin_y = static_cast<uint32_t>(begin);
        output->hist_end_y = static_cast<uint32_t>(end);
    }
    output->hist_begin_x = input->hist_begin_x;
    output->hist_end_x = input->hist_end_x;
}

// End of a dynamic frame: the counter advances, the percentile buffers just
// filled become the previous frame's, and the target histories shift.
template <class MV>
void advance_frame(MV* mv) {
    mv->iCurrFrmNum_Fw += 1;
    mv->hist_70_100_percent_nits_tmp = mv->hist_70_100_percent_nits;
    mv->hist_70_100_percent_nits = mv->hist_70_100_percent_nits_1;
    mv->hist_70_100_percent_nits_1 = mv->hist_70_100_percent_nits_tmp;
    mv->sdr_avg_70_100_percent_nits_tmp = mv->sdr_avg_70_100_percent_nits;
    mv->sdr_avg_70_100_percent_nits = mv->sdr_avg_70_100_percent_nits_1;
    mv->sdr_avg_70_100_percent_nits_1 = mv->sdr_avg_70_100_percent_nits_tmp;
    mv->fw_tgt_nits_1 = mv->fw_tgt_nits;
    mv->tgt_nits_2 = mv->tgt_nits_1;
    mv->tgt_nits_1 = mv->tgt_nits;
    mv->panel_sdr_nits_1 = mv->panel_sdr_nits;
}

// merged = left + right per bin, wrapping; summed into a local array first
// so that the merged histogram may be one of the inputs.
inline void merge_histograms(unsigned int const* left, unsigned int const* right, unsigned int* merged) {
    unsigned int sum[57];
    for (int i = 0; i < 57; ++i) sum[i] = left[i] + right[i];
    for (int i = 0; i < 57; ++i) merged[i] = sum[i];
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
