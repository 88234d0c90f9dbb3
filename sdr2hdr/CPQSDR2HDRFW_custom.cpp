// CPQSDR2HDRFW: the histogram-driven custom curve (the shared target
// estimate on this class's fields, the template curve at that target, then
// re-expressed on the network curve's knots) and the network curve's refine.
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr_target_nits.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/sdr2hdr.h"

using namespace vt::sdr2hdr;
using vt::i32;

namespace {

// Builds a custom tone curve from the frame's histogram and adjusts the network curve it is
// aligned to. Both curves sit in the SDR2HDRFWMemberVariable as 17 knees and 16 slopes, a slope of
// 4096 meaning a rise of one per unit. cust_tone_mapping_fw estimates a target, scales the
// register template to it and resamples the result on aihdr_reg_p, so the network knees must be in
// place before it runs. aihdr_tone_mapping_fw_refine touches only the network curve: it replaces
// the last knee or rescales the slopes from a chosen index on.
constexpr int64_t kFullRise = 65535LL * 4096LL;
constexpr int32_t kKneeMax = 65535;
// With slopes in 1/4096 units this caps a stored slope just under 128, as 524287 / 4096 =
// 127.9998.
constexpr int32_t kSlopeMax = 0x7FFFF;

// Log texts of this class around the shared estimate.
struct CustomLog {
    const char* name;
    bool stream;
    bool frame;
    static constexpr bool kPercentileHeader = true;

    // Samples four bins of the two histogram arrays rather than all of them. R must hold at least
    // four values; the fifth one printed is a constant 0.
    void scene_test(const SDR2HDRFWMemberVariable* mv, const int32_t* R) const {
        for (int k : {0, 20, 30, 31})
            VT_HDR_LOG(frame,
                       "%s: pSDR2HDRFWMV->hist_70_100_percent_nits_1[%d] = %d, "
                       "pSDR2HDRFWMV->hist_70_100_percent_nits[%d] = %d\n",
                       name, k, mv->hist_70_100_percent_nits_1[k], k, mv->hist_70_100_percent_nits[k]);
        VT_HDR_LOG(frame,
                   "%s: R1= %d, R2= %d, R3= %d, R4= %d, R5= %d, pSDR2HDRFWMV->hw_src_nits_1 = %d, "
                   "pSDR2HDRFWMV->hw_src_nits_2 = %d\n",
                   name, R[0], R[1], R[2], R[3], 0, i32(mv->hw_src_nits_1), i32(mv->hw_src_nits_2));
    }

    void own_target(const SDR2HDRFWMemberVariable* mv, const int32_t* R, int32_t xh, int32_t xs,
                    int32_t fw_avg) const {
        VT_HDR_LOG(frame,
                   "%s: scene_change_flag = %d, tgt_nits_1 = %d, R1= %d, R2= %d, R3= %d, R4= %d, R5= %d, "
                   "pSDR2HDRFWMV->hw_src_nits_1 = %d, pSDR2HDRFWMV->hw_src_nits_2 = %d\n",
                   name, i32(mv->scene_change_flag), i32(mv->tgt_nits_1), R[0], R[1], R[2], R[3], 0,
                   i32(mv->hw_src_nits_1), i32(mv->hw_src_nits_2));
        VT_HDR_LOG(frame,
                   "%s: new Xpercent_hist_nits = %6d, new Xpercent_sdr_nits = %6d, "
                   "pSDR2HDRFWMV->fw_tgt_nits = %6d, fw_tgt_avg_nits = %6d\n",
                   name, xh, xs, i32(mv->fw_tgt_nits), fw_avg);
    }

    // The scene change rule and the two chase rules have a text; other rules print nothing. step
    // and extra are used by the chase text alone.
    void low_flicker(const SDR2HDRFWMemberVariable* mv, int32_t rule, int32_t step, int32_t extra) const {
        if (rule == vt::hdr::kLowFlickerSceneChange)
            VT_HDR_LOG(frame,
                       "%s: low_flicker_mode.scene change: tgt_nits (%d) = pSDR2HDRFWMV->fw_tgt_nits (%d), "
                       "pSDR2HDRFWMV->iCurrFrmNum_Fw (%d)\n",
                       name, i32(mv->tgt_nits), i32(mv->fw_tgt_nits), i32(mv->iCurrFrmNum_Fw));
        if (rule == vt::hdr::kLowFlickerChase || rule == vt::hdr::kLowFlickerChaseFast)
            VT_HDR_LOG(frame,
                       "%s: low_flicker_mode: pSDR2HDRFWMV->tgt_nits (%d) = pSDR2HDRFWMV->tgt_nits_1 +- "
                       "(%d +- %d)\n",
                       name, i32(mv->tgt_nits), step, extra);
    }

    // The meaning of v depends on kind: for the panel change and fade rules it is a weight out of
    // 16, so v = 4 prints a blend of 4 and 12, while for the chase rule it is the step itself.
    void filter_off(const SDR2HDRFWMemberVariable*, vt::hdr::FilterOffRule kind, int32_t v) const {
        switch (kind) {
            case vt::hdr::kFilterOffPanelChange:
                VT_HDR_LOG(frame,
                           "%s: \npSDR2HDRFWMV->tgt_nits = (%d*pSDR2HDRFWMV->fw_tgt_nits + "
                           "%d*pSDR2HDRFWMV->tgt_nits_1)/16\n",
                           name, v, 16 - v);
                break;
            case vt::hdr::kFilterOffFade:
                VT_HDR_LOG(frame, "%s: \npSDR2HDRFWMV->tgt_nits = (%d*fw_tgt_nits + %d*tgt_nits_1)/16\n",
                           name, v, 16 - v);
                break;
            case vt::hdr::kFilterOffChase:
                VT_HDR_LOG(frame, "%s: \npSDR2HDRFWMV->tgt_nits = pSDR2HDRFWMV->tgt_nits_1 +- %d\n", name, v);
                break;
        }
    }
};

// Puts a whole curve on one log line, so v must have 17 readable entries; log_curve16 is the same
// for slopes, which number one fewer than the knees.
template <class T>
void log_curve17(bool on, const char* fn, const char* title, const T* v) {
    VT_HDR_LOG(on, "%s: %s[0~16] = %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", fn,
               title, i32(v[0]), i32(v[1]), i32(v[2]), i32(v[3]), i32(v[4]), i32(v[5]), i32(v[6]), i32(v[7]),
               i32(v[8]), i32(v[9]), i32(v[10]), i32(v[11]), i32(v[12]), i32(v[13]), i32(v[14]), i32(v[15]),
               i32(v[16]));
}

template <class T>
void log_curve16(bool on, const char* fn, const char* title, const T* v) {
    VT_HDR_LOG(on, "%s: %s[0~15] = %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", fn, title,
               i32(v[0]), i32(v[1]), i32(v[2]), i32(v[3]), i32(v[4]), i32(v[5]), i32(v[6]), i32(v[7]),
               i32(v[8]), i32(v[9]), i32(v[10]), i32(v[11]), i32(v[12]), i32(v[13]), i32(v[14]), i32(v[15]));
}

// The template curve at the custom target: knees by target over source,
// slopes by source over 16 x target and by 400 over the panel (unsigned).
void scale_custom_curve(SDR2HDRFWMemberVariable* mv, const SDR2HDRFWReg* reg) {
    // Held as unsigned 32-bit values so that the products and quotients below are unsigned too.
    // cust_tgt_nits must already be set for this frame.
    const uint32_t tgt = mv->cust_tgt_nits, src = mv->hw_src_nits, panel = mv->panel_nits;
    // Multiplies before dividing to keep precision: a template knee of 1000 with target 600 and
    // source 400 becomes 1500. Knee 0 is not written, and the alignment takes it as 0 anyway.
    for (int k = 1; k < 17; ++k) mv->cust_reg_p[k] = vt::div0(reg->sw_p[k] * tgt, src);
    for (int k = 0; k < 16; ++k)
        mv->cust_reg_slope[k] = vt::div0(vt::div0(reg->sw_slope[k] * src, 16u * tgt) * 400u, panel);
}

// Keeps a width from going negative, so a part of a segment that lies outside the range adds
// nothing to the rise.
inline int64_t pos(int64_t v) { return v > 0 ? v : 0; }
// A slope index outside 0..15 (taken unsigned) reads slope 15.
inline int slope_index(int j) { return static_cast<unsigned>(j) > 15u ? 15 : j; }

// Custom segments around the network segment (lo, hi]: u, the highest
// custom knee below hi (0 for none), and l, one above the highest knee 1..15
// below lo (0 for none, and always 0 on the first segment).
struct Span {
    int u, l;
};

// Both searches run downward and stop at the first knee strictly below the bound. With custom
// knees 100, 200, 300, 400 and the network segment (150, 350], u is 3 and l is 2. A knee equal to
// lo is not below it, so l then names that very knee.
Span custom_span(const int64_t* c, int64_t lo, int64_t hi, bool first) {
    Span sp{0, 0};
    for (int j = 16; j >= 1; --j)
        if (c[j] < hi) {
            sp.u = j;
            break;
        }
    // Knee 16 is left out of this search, so l is at most 16 even when lo lies beyond the last
    // custom knee.
    if (!first)
        for (int m = 15; m >= 1; --m)
            if (c[m] < lo) {
                sp.l = m + 1;
                break;
            }
    return sp;
}

// The custom curve's rise (x 4096) over the network segment (lo, hi], with
// custom knees c (c[0] = 0) and slopes s. Summed in 64 bits.
int64_t custom_rise(const int64_t* c, const int64_t* s, int64_t lo, int64_t hi, Span sp) {
    const int u = sp.u, l = sp.l;
    // No custom knee falls inside the segment, so one slope covers all of it. For knees 200 and
    // 300 and the segment (210, 290], u is 2, l is 3 and the rise is 80 * s[2].
    if (u < l) return pos(hi - lo) * s[slope_index(l - 1)];
    // The part from lo up to the first custom knee inside. When l is 0 the index -1 maps to slope
    // 15, which does no harm because c[0] is 0 and the width is then 0 for any lo of 0 or more.
    int64_t rise = pos(c[l] - lo) * s[slope_index(l - 1)];
    // One knee inside splits the segment in two. The larger of lo and c[u] matters when l is 0 or
    // 16, where c[u] can lie below lo; past knee 16 the curve goes on with slope 15.
    if (u == l) return rise + pos(hi - (lo > c[u] ? lo : c[u])) * s[slope_index(u)];
    // Adds the whole custom segments between knees l and u. For knees 100, 200, 300, 400 and (150,
    // 350], the full sum is 50 * s[1] + 100 * s[2] + 50 * s[3].
    for (int j = l; j < u; ++j) rise += pos(c[j + 1] - (c[j] > lo ? c[j] : lo)) * s[slope_index(j)];
    return rise + pos(hi - c[u]) * s[slope_index(u)];
}

// The detail lines of one network knot i: the knees tried for u, the span,
// and each term of the rise.
void log_rise_terms(const char* fn, int i, const int64_t* a, const int64_t* c, const int64_t* s, Span sp) {
    // The texts print with %d, so 64-bit terms are narrowed to 32 bits here; a large rise can
    // therefore read differently in the log than in the calculation.
    auto d = [](int64_t v) { return static_cast<int32_t>(v); };
    const int u = sp.u, l = sp.l;
    const int64_t lo = a[i - 1], hi = a[i];
    // Repeats the downward search for u in custom_span, printing each knee it tries.
    for (int j = 16; j >= 1; --j) {
        VT_HDR_LOG(true, "%s: [Align_cust_to_AI_x] pSDR2HDRFWMV->aihdr_reg_p[%d] = %d, pSDR2HDRFWMV->cust_reg_p[%d] = %d\n",
                   fn, i, d(hi), j, d(c[j]));
        if (c[j] < hi) break;
    }
    VT_HDR_LOG(true, "%s: [Align_cust_to_AI_x] cust_reg_p_index_diff = %d, lower_cust_reg_p_index = %d, "
                     "upper_cust_reg_p_index = %d\n",
               fn, u - l, l, u);
    const int sl = slope_index(l - 1), su = slope_index(u);
    // These branches mirror the cases of custom_rise and recompute its terms, so a change to the
    // formula there has to be made here as well.
    if (u < l) {
        VT_HDR_LOG(true,
                   "%s: [Align_cust_to_AI_x] [%d] cust_reg_p_index_diff < 0, step_cust_curve_align_AI_x_curve = %d = "
                   "MAX(0, (pSDR2HDRFWMV->aihdr_reg_p[%d] (%d) - pSDR2HDRFWMV->aihdr_reg_p[%d] (%d))) * "
                   "pSDR2HDRFWMV->cust_reg_slope[MAX(0,%d)] (%d)\n",
                   fn, i, d(pos(hi - lo) * s[sl]), i, d(hi), i - 1, d(lo), l - 1, d(s[sl]));
        return;
    }
    const char* kind = u == l ? "= 0" : "> 0";
    VT_HDR_LOG(true,
               "%s: [Align_cust_to_AI_x] [%d] cust_reg_p_index_diff %s, Part 1: step_cust_curve_align_AI_x_curve = %d = "
               "MAX(0, (pSDR2HDRFWMV->cust_reg_p[%d] (%d) - pSDR2HDRFWMV->aihdr_reg_p[%d] (%d))) * "
               "pSDR2HDRFWMV->cust_reg_slope[MAX(0,%d)] (%d)\n",
               fn, i, kind, d(pos(c[l] - lo) * s[sl]), l, d(c[l]), i - 1, d(lo), l - 1, d(s[sl]));
    if (u == l) {
        const int64_t from = lo > c[u] ? lo : c[u];
        VT_HDR_LOG(true,
                   "%s: [Align_cust_to_AI_x] [%d] cust_reg_p_index_diff = 0, Part 2: step_cust_curve_align_AI_x_curve = %d = "
                   "MAX(0, (pSDR2HDRFWMV->aihdr_reg_p[%d] (%d) - MAX(pSDR2HDRFWMV->aihdr_reg_p[%d] (%d), "
                   "pSDR2HDRFWMV->cust_reg_p[%d] (%d)))) * pSDR2HDRFWMV->cust_reg_slope[MAX(0,%d)] (%d)\n",
                   fn, i, d(pos(hi - from) * s[su]), i, d(hi), i - 1, d(lo), u, d(c[u]), u, d(s[su]));
        return;
    }
    for (int j = l; j < u; ++j)
        VT_HDR_LOG(true,
                   "%s: [Align_cust_to_AI_x] [%d] cust_reg_p_index_diff > 0, Part 2-%d: step_cust_curve_align_AI_x_curve = %d = "
                   "MAX(0, (pSDR2HDRFWMV->cust_reg_p[%d] (%d) - MAX(pSDR2HDRFWMV->cust_reg_p[%d] (%d), "
                   "pSDR2HDRFWMV->aihdr_reg_p[%d] (%d)) )) * pSDR2HDRFWMV->cust_reg_slope[MAX(0,%d)] (%d)\n",
                   fn, i, j, d(pos(c[j + 1] - (c[j] > lo ? c[j] : lo)) * s[slope_index(j)]), j + 1, d(c[j + 1]), j,
                   d(c[j]), i - 1, d(lo), j, d(s[slope_index(j)]));
    VT_HDR_LOG(true,
               "%s: [Align_cust_to_AI_x] [%d] cust_reg_p_index_diff > 0, Part 3: step_cust_curve_align_AI_x_curve = %d = "
               "MAX(0, (pSDR2HDRFWMV->aihdr_reg_p[%d] (%d) - pSDR2HDRFWMV->cust_reg_p[%d] (%d))) * "
               "pSDR2HDRFWMV->cust_reg_slope[MAX(0,%d)] (%d)\n",
               fn, i, d(pos(hi - c[u]) * s[su]), i, d(hi), u, d(c[u]), u, d(s[su]));
}

// Re-expresses the custom curve on the network curve's knots, keeping its
// values at those knots.
void align_to_network_knots(SDR2HDRFWMemberVariable* mv, bool log, const char* fn) {
    // Working copies in 64 bits, because a width times a slope can pass 32 bits: 65535 * 524287 is
    // about 3.4e10. They also keep the source curve intact until the results are stored.
    int64_t a[17], c[17], s[16];
    // Both curves are taken to start at 0 whatever the fields hold at index 0; custom_rise depends
    // on c[0] being 0.
    a[0] = 0;
    c[0] = 0;
    for (int k = 1; k < 17; ++k) {
        a[k] = i32(mv->aihdr_reg_p[k]);
        c[k] = i32(mv->cust_reg_p[k]);
    }
    for (int k = 0; k < 16; ++k) s[k] = i32(mv->cust_reg_slope[k]);
    int64_t knee[17], slope[16], total = 0;
    for (int i = 1; i < 17; ++i) {
        const Span sp = custom_span(c, a[i - 1], a[i], i == 1);
        if (log) log_rise_terms(fn, i, a, c, s, sp);
        // The rise divided by the network width gives the average slope that reaches the same
        // value at the next knot. With custom slopes 4096, 2048 and 1024 over widths 50, 100 and
        // 50 the rise is 460800, and 460800 / 200 = 2304.
        const int64_t rise = custom_rise(c, s, a[i - 1], a[i], sp);
        // The running total feeds the log lines only; each slope comes from its own segment's
        // rise, so rounding is not carried over to the next one.
        total += rise;
        const uint32_t width = static_cast<uint32_t>(a[i] - a[i - 1]);
        // An unsigned quotient as the 32-bit form has it; the rise is exact.
        slope[i - 1] = rise >= 0 ? static_cast<int64_t>(vt::div0(static_cast<uint64_t>(rise), uint64_t{width}))
                                 : static_cast<int64_t>(vt::div0(static_cast<uint32_t>(rise), width));
        knee[i] = a[i];
        VT_HDR_LOG(log, "%s: [Align_cust_to_AI_x] sum_cust_curve_align_AI_x_curve = %d\n", fn,
                   static_cast<int32_t>(total));
        VT_HDR_LOG(log,
                   "%s: [Align_cust_to_AI_x] [%d], pSDR2HDRFWMV->aihdr_reg_p = %d, pSDR2HDRFWMV->cust_reg_p = %d, "
                   "step_cust_curve_align_AI_x_curve = %d, sum_cust_curve_align_AI_x_curve = %d, "
                   "cust_reg_slope_align_ai_x = %d\n",
                   fn, i, static_cast<int32_t>(a[i]), static_cast<int32_t>(c[i]), static_cast<int32_t>(rise),
                   static_cast<int32_t>(total), static_cast<int32_t>(slope[i - 1]));
    }
    // From here cust_reg_p holds the network knots, capped at 65535, and no longer the scaled
    // template's knees. Index 0 is left as it was.
    for (int k = 1; k < 17; ++k)
        mv->cust_reg_p[k] = vt::u32(static_cast<int32_t>(knee[k] < kKneeMax ? knee[k] : kKneeMax));
    for (int k = 0; k < 16; ++k)
        mv->cust_reg_slope[k] = vt::u32(static_cast<int32_t>(slope[k] < kSlopeMax ? slope[k] : kSlopeMax));
    log_curve17(log, fn, "[Align_cust_to_AI_x] pSDR2HDRFWMV->cust_reg_p", mv->cust_reg_p);
    log_curve16(log, fn, "[Align_cust_to_AI_x] pSDR2HDRFWMV->cust_reg_slope", mv->cust_reg_slope);
}

}  // namespace

// Recomputes the target and the custom curve only when the histogram is enabled, but aligns in
// either case. The alignment uses the network knees as they stand at the call, so later changes to
// aihdr_reg_p are not reflected in the custom curve.
void CPQSDR2HDRFW::cust_tone_mapping_fw(SDR2HDRINPUT* input, SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg) {
    static const char fn[] = "cust_tone_mapping_fw";
    log_entry(log_state_list, fn);
    const bool frame = log_on(log_state_list, kFrame);

    if (input->iHWReg.reg_hist_en == 1) {
        // The estimate normalises its histogram in place: the input stays
        // as the host gave it.
        uint32_t hist[57];
        // Copies 57 32-bit words, so the source must hold at least that many.
        std::memcpy(hist, input->RGBmaxHistogram_1, sizeof hist);
        const CustomLog log{fn, log_on(log_state_list, kStream), frame};
        const vt::hdr::TargetNitsTrace trace = vt::hdr::estimate_target_nits(hist, mv, reg, log);
        // When no low flicker rule applied, low_flicker_mode_case_flag keeps its earlier value.
        if (trace.lf_rule != vt::hdr::kLowFlickerNone) {
            mv->low_flicker_mode_case_flag = vt::u32(trace.lf_rule);
            VT_HDR_LOG(frame,
                       "%s: pSDR2HDRFWMV->low_flicker_mode_case_flag = %d, pSDR2HDRFWMV->tgt_nits = %d, "
                       "pSDR2HDRFWMV->panel_sdr_nits_1 = %d,  pSDR2HDRFWMV->panel_sdr_nits = %d, "
                       "pSDR2HDRFWMV->hw_src_nits_1 = %d, pSDR2HDRFWMV->hw_src_nits_2 = %d\n",
                       fn, i32(mv->low_flicker_mode_case_flag), i32(mv->tgt_nits), i32(mv->panel_sdr_nits_1),
                       i32(mv->panel_sdr_nits), i32(mv->hw_src_nits_1), i32(mv->hw_src_nits_2));
        }
        // Taken after the estimate has run and before scale_custom_curve, which reads
        // cust_tgt_nits.
        mv->cust_tgt_nits = mv->tgt_nits;
        VT_HDR_LOG(frame, "%s: pSDR2HDRFWMV->cust_tgt_nits = %8d, pSDR2HDRFWMV->hw_src_nits = %d\n", fn,
                   i32(mv->cust_tgt_nits), i32(mv->hw_src_nits));
        scale_custom_curve(mv, reg);
        const uint32_t* w = reg->sw_slope;
        VT_HDR_LOG(frame,
                   "%s: pSDR2HDRFWReg->sw_slope[0~15] = %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
                   "%d, %d, pSDR2HDRFWMV->hw_src_nits = %d, pSDR2HDRFWMV->cust_tgt_nits = %d, "
                   "pSDR2HDRFWMV->panel_nits = %d\n",
                   fn, i32(w[0]), i32(w[1]), i32(w[2]), i32(w[3]), i32(w[4]), i32(w[5]), i32(w[6]), i32(w[7]),
                   i32(w[8]), i32(w[9]), i32(w[10]), i32(w[11]), i32(w[12]), i32(w[13]), i32(w[14]), i32(w[15]),
                   i32(mv->hw_src_nits), i32(mv->cust_tgt_nits), i32(mv->panel_nits));
        // Logged before the alignment, which overwrites both arrays.
        log_curve17(frame, fn, "pSDR2HDRFWMV->cust_reg_p", mv->cust_reg_p);
        log_curve16(frame, fn, "pSDR2HDRFWMV->cust_reg_slope", mv->cust_reg_slope);
    }
    // Outside the histogram branch on purpose of the flow: with the histogram off, the curve
    // already in the fields is put on the current network knots.
    align_to_network_knots(mv, frame, fn);
}

// Takes one of three ways: replace the end knee, leave the curve alone, or rescale its slopes from
// index n so that the total rise becomes kFullRise.
void CPQSDR2HDRFW::aihdr_tone_mapping_fw_refine(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg) {
    static const char fn[] = "aihdr_tone_mapping_fw_refine";
    log_entry(log_state_list, fn);
    const bool frame = log_on(log_state_list, kFrame);
    uint32_t* a = mv->aihdr_reg_p;
    int32_t* s = mv->aihdr_reg_slope;
    // Sums width times slope from segment n to the last, in 64 bits. It reads the live arrays, so
    // both sums must be taken before the slopes are changed.
    auto rise_from = [&](int n) {
        int64_t g = 0;
        for (int k = n; k < 16; ++k) g += (static_cast<int64_t>(i32(a[k + 1])) - i32(a[k])) * s[k];
        return g;
    };
    const int64_t G = rise_from(0);

    const uint32_t dyn = reg->dynamic_rendering;
    // Mode 1 counts as static when entry 32 of the histogram array is -1. Only the last knee
    // changes here; the slopes stay, and the refine below is skipped.
    if (dyn == 0 || (dyn == 1 && mv->hist_70_100_percent_nits[32] == -1)) {
        a[16] = vt::u32(vt::hdr::end_knee(a, s));
        VT_HDR_LOG(frame, "%s: static mode or no histogram dynanic, reg_p%d' = %d\n", fn, 16, i32(a[16]));
        return;
    }
    if (reg->tone_mapping_fw_refine_test_en != 1) return;

    // A negative first slope would index before the knots; it counts as 0.
    int32_t n = i32(reg->tone_mapping_fw_refine_slope_n);
    if (n < 0) n = 0;
    // Slope 15 is the last one, so a larger start leaves nothing to rescale.
    if (n > 15) return;
    if (frame) {
        VT_HDR_LOG(true, "%s: original   slope[%d] = [", fn, 16);
        for (int k = 0; k < 16; ++k) VT_HDR_LOG(true, "%s: %6d,", fn, s[k]);
        VT_HDR_LOG(true, "%s: ], p[%d] = [", fn, 17);
        for (int k = 0; k < 17; ++k) VT_HDR_LOG(true, "%s: %6d,", fn, i32(a[k]));
        VT_HDR_LOG(true, "%s: ]\n", fn);
    }
    const int64_t Gn = rise_from(n);
    // Segments before n keep their rise G - Gn, so the rest must supply kFullRise minus that. With
    // G = 200000000 and Gn = 100000000, f is 168431360 / 100000000, about 1.684. A zero Gn cannot
    // be scaled to anything, so f stays 1 and the division is avoided.
    const float f = Gn == 0 ? 1.0f : static_cast<float>(Gn - G + kFullRise) / static_cast<float>(Gn);
    // The knees stay put. Each slope goes back to an integer, so the new total meets kFullRise
    // only up to rounding.
    for (int k = n; k < 16; ++k) s[k] = vt::sat_cast<int32_t>(f * static_cast<float>(s[k]));
    for (int k = 0; k < 16; ++k) VT_HDR_LOG(frame, "%s: pSDR2HDRFWMV->aihdr_reg_slope[%d] = %6d,", fn, k, s[k]);
    for (int k = 0; k < 17; ++k) VT_HDR_LOG(frame, "%s: pSDR2HDRFWMV->aihdr_reg_p[%d] = %6d,", fn, k, i32(a[k]));
}
