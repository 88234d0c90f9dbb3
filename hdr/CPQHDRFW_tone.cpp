// CPQHDRFW: per-frame target brightness and the 16-segment tone curve
// (estimate, refinement, register write).
#include <cstdint>
#include <cstring>

#include "hdr10_internal.h"
#include "hdr_target_nits.h"
#include "vistune/hdr.h"
#include "vistune_platform.h"
#include "vt_math.h"

namespace {

using vt::i32;
using vt::hdr10::kDbgDetail;
using vt::hdr10::kDbgSettings;
using vt::hdr10::kTag;

// Knees use the full 16-bit range, so 65535 is the end of the axis for both input and output.
constexpr int32_t kMaxKnee = 65535;
// With 4096 as 1.0, 524287 allows a slope of just under 128.
constexpr int32_t kMaxSlope = 0x7FFFF;



// Log texts of this class around the shared estimate (detail lines, bit 6).
struct ToneLog {
    // The name of the calling function, put in front of each log line.
    const char* name;
    bool stream;
    // Gates all the lines of this type; with it false the hooks below print nothing.
    bool frame;
    static constexpr bool kPercentileHeader = false;

    // Left empty because this class prints no text for the scene test.
    void scene_test(const HDRFWMemberVariable*, const int32_t*) const {}

    // R must hold at least four values. The fifth one in the text is a constant 0, kept so that
    // the line has its five columns.
    void own_target(const HDRFWMemberVariable* mv, const int32_t* R, int32_t xh, int32_t xs, int32_t fw_avg) const {
        VT_HDR_LOG(frame, "%s: scene_change_flag = %d, tgt_nits_1 = %d\n", name, i32(mv->scene_change_flag),
                   i32(mv->tgt_nits_1));
        VT_HDR_LOG(frame && mv->scene_change_flag == 1, "%s: R1= %d, R2= %d, R3= %d, R4= %d, R5= %d\n", name, R[0],
                   R[1], R[2], R[3], 0);
        VT_HDR_LOG(frame,
                   "%s: new Xpercent_hist_nits = %6d, new Xpercent_sdr_nits = %6d, pHDRFWMV->fw_tgt_nits = %6d, "
                   "fw_tgt_avg_nits = %6d\n",
                   name, xh, xs, i32(mv->fw_tgt_nits), fw_avg);
    }

    // Prints for the two chase rules and stays silent for the others. step and extra are the parts
    // of the change against the previous target.
    void low_flicker(const HDRFWMemberVariable* mv, int32_t rule, int32_t step, int32_t extra) const {
        if (rule == vt::hdr::kLowFlickerChase || rule == vt::hdr::kLowFlickerChaseFast)
            VT_HDR_LOG(frame, "%s: low_flicker_mode: pHDRFWMV->tgt_nits (%d) = pHDRFWMV->tgt_nits_1 +- (%d +- %d)\n",
                       name, i32(mv->tgt_nits), step, extra);
    }

    // The meaning of v depends on the rule. For a panel change or a fade it is a weight in
    // sixteenths, so v = 4 means 4/16 of the new target and 12/16 of the previous one; for a chase
    // it is the step itself.
    void filter_off(const HDRFWMemberVariable*, vt::hdr::FilterOffRule kind, int32_t v) const {
        switch (kind) {
            case vt::hdr::kFilterOffPanelChange:
                VT_HDR_LOG(frame, "%s: \npHDRFWMV->tgt_nits = (%d*pHDRFWMV->fw_tgt_nits + %d*pHDRFWMV->tgt_nits_1)/16\n",
                           name, v, 16 - v);
                break;
            case vt::hdr::kFilterOffFade:
                VT_HDR_LOG(frame, "%s: \npHDRFWMV->tgt_nits = (%d*fw_tgt_nits + %d*tgt_nits_1)/16\n", name, v, 16 - v);
                break;
            case vt::hdr::kFilterOffChase:
                VT_HDR_LOG(frame, "%s: \npHDRFWMV->tgt_nits = pHDRFWMV->tgt_nits_1 +- %d\n", name, v);
                break;
        }
    }
};

// s must hold 16 slopes and p 17 knees. Only the first letter of which is tested, so a new opener
// needs its own letter; anything but 'd' or 'r' prints as "original".
void log_curve_array(const char* fn, const char* which, const int32_t* s, const int32_t* p) {
    // which is one of the three fixed openers below.
    if (which[0] == 'd')
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: default   slope[%d] = [", fn, 16);
    else if (which[0] == 'r')
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: refine   slope[%d] = [", fn, 16);
    else
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: original slope[%d] = [", fn, 16);
    for (int k = 0; k < 16; ++k) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %6d,", fn, s[k]);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: ], p[%d] = [", fn, 17);
    for (int k = 0; k < 17; ++k) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %6d,", fn, p[k]);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: ]\n", fn);
}

}  // namespace

// With the histogram on, it estimates the target brightness, caps it and scales the template curve
// to it. With the histogram off, the curve already in mv stays and just has its upper limits
// applied. The result remains in mv until tone_mapping_hw_setting writes it out.
void CPQHDRFW::tone_mapping_fw(DHDRINPUT* input, HDRFWMemberVariable* mv, HDRFWReg* reg) {
    static const char fn[] = "tone_mapping_fw";
    const uint32_t dbg = reg->DebugFlags;
    vt::hdr10::enter(reg, fn, "tone_mapping_fw");

    if (input->iHWReg.reg_hist_en == 1) {
        const ToneLog log{fn, (dbg & kDbgDetail) != 0, (dbg & kDbgDetail) != 0};
        // Updates mv, including tgt_nits, which the steps below cap and use. The returned trace
        // serves the log row alone.
        const vt::hdr::TargetNitsTrace trace = vt::hdr::estimate_target_nits(input->RGBmaxHistogram_1, mv, reg, log);

        if (dbg & kDbgSettings) {
            const uint32_t* H = mv->hist_70_100_percent_nits;
            const uint32_t* SP = mv->sdr_avg_70_100_percent_nits;
            // The mark in front of the row: "*" for a scene change, "_" for a resolution change. A
            // scene change wins when both happen in one frame.
            if (mv->scene_change_flag == 1)
                __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: * ", fn);
            else if (input->resolution_change != 0)
                __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: _ ", fn);
            else
                __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:   ", fn);
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:   %5d|", fn, i32(mv->iCurrFrmNum_Fw));
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  %4d| %4d|", fn, i32(input->iHWReg.UPpos),
                                i32(input->iHWReg.DNpos));
            // Entries 0 to 25 step by 1 % from 70 %, so index 10 is 80 % and 25 is 95 %; the last
            // two, 31 and 32, are 99.95 % and 99.99 %.
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %9d| %9d| %9d| %9d| %9d| %10d|", fn, i32(H[0]),
                                i32(H[10]), i32(H[20]), i32(H[25]), i32(H[31]), i32(H[32]));
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %16d|%18d|", fn, i32(SP[20]), i32(SP[30]));
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %16d|%16d|%11d|%8d|", fn, trace.xh,
                                i32(mv->panel_sdr_nits), i32(mv->fw_tgt_nits), i32(mv->tgt_nits));
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: pHDRFWMV->tgt_nits_1 = %8d\n", fn,
                                i32(mv->tgt_nits_1));
        }
        // Capped after the table row is logged, so that row can show a higher target than the one
        // used for the curve.
        if (mv->tgt_nits > reg->tgt_nits_upper_limit) mv->tgt_nits = reg->tgt_nits_upper_limit;
        reg->target_nits = mv->tgt_nits;
        VT_HDR_LOG(dbg & kDbgDetail, "%s: pHDRFWMV->tgt_nits = %d, pHDRFWReg->tgt_nits_upper_limit= %d\n", fn,
                   i32(mv->tgt_nits), i32(reg->tgt_nits_upper_limit));

        // Scale the template: knees by target over source, slopes by the
        // inverse (the template's slopes carry 16 x the register precision).
        // Each set shares its divisor: one exact reciprocal per set.
        const uint32_t tgt = mv->tgt_nits, src = mv->hw_src_nits;
        // For a source of 4096 and a target of 1024, a template knee of 8192 moves to 8192 * 1024
        // / 4096 = 2048, and a template slope of 65536 becomes 65536 * 4096 / (16 * 1024) = 16384,
        // or 4.0. Each segment gets narrower and steeper by the same factor, so its rise in output
        // is kept.
        const vt::SharedDivisor by_src(src), by_tgt(16u * tgt);
        // Starts at 1: knee 0 is the curve's origin and isn't scaled.
        for (int k = 1; k <= 16; ++k) mv->reg_p[k] = static_cast<uint32_t>(by_src.div(reg->sw_p[k] * tgt));
        for (int k = 0; k < 16; ++k) mv->reg_slope[k] = static_cast<uint32_t>(by_tgt.div(reg->sw_slope[k] * src));
        for (int k = 1; k < 16; ++k)
            VT_HDR_LOG(dbg & kDbgDetail, "%s: pHDRFWReg->sw_p[%d] = %d, pHDRFWReg->sw_slope[%d] = %d\n", fn, k,
                       i32(reg->sw_p[k]), k, i32(reg->sw_slope[k]));
    }

    // Upper limits of the registers; a negative value is left for the
    // register write to clear.
    for (int k = 1; k <= 16; ++k)
        if (i32(mv->reg_p[k]) > kMaxKnee) mv->reg_p[k] = kMaxKnee;
    for (int k = 0; k < 16; ++k)
        if (i32(mv->reg_slope[k]) > kMaxSlope) mv->reg_slope[k] = kMaxSlope;
    for (int k = 1; k < 16; ++k)
        VT_HDR_LOG(dbg & kDbgDetail, "%s: pHDRFWMV->reg_p[%d] = %d, pHDRFWMV->reg_slope[%d] = %d\n", fn, k,
                   i32(mv->reg_p[k]), k, i32(mv->reg_slope[k]));
}

// Recomputes the end knee from the curve in mv and, in test mode, also reshapes the curve near the
// content's peak. It expects reg_p and reg_slope to be filled, and for static mode the stream
// metadata in the register block.
void CPQHDRFW::tone_mapping_fw_refine(HDRFWMemberVariable* mv, HDRFWReg* reg) {
    static const char fn[] = "tone_mapping_fw_refine";
    const uint32_t dbg = reg->DebugFlags;
    const bool detail = (dbg & kDbgDetail) != 0;
    vt::hdr10::enter(reg, fn, "tone_mapping_fw_refine");
    const uint32_t max_cll = reg->HDR2SDR_STMDInfo.u4MaxCLL, max_fall = reg->HDR2SDR_STMDInfo.u4MaxFALL;
    VT_HDR_LOG(detail, "%s: u4MaxCLL = %d, u4MaxFALL = %d\n", fn, i32(max_cll), i32(max_fall));

    // Works on signed copies, because the differences between knees below can be negative and
    // would wrap in the unsigned fields.
    int32_t p[17], s[16];
    for (int k = 0; k < 17; ++k) p[k] = i32(mv->reg_p[k]);
    for (int k = 0; k < 16; ++k) s[k] = i32(mv->reg_slope[k]);
    const int32_t h32 = i32(mv->hist_70_100_percent_nits[32]);
    const uint32_t dyn = reg->dynamic_rendering;

    // Static mode needs both MaxCLL and MaxFALL; MaxCLL = 1000 with MaxFALL = 0 doesn't pass.
    // Dynamic mode 1 needs a measured percentile, where -1 means there is none. Other non-zero
    // modes pass without either check.
    const bool proper = ((max_cll != 0 && max_fall != 0) || dyn != 0) && !(dyn == 1 && h32 == -1);
    if (!proper) {
        mv->reg_p[16] = static_cast<uint32_t>(vt::hdr::end_knee(p, s));
        VT_HDR_LOG(detail, "%s: no metadata static mode or no histogram dynanic, reg_p%d' = %d\n", fn, 16,
                   i32(mv->reg_p[16]));
        return;
    }

    // Reference and end brightness: the content's peak (metadata in static
    // mode, the 99.99 % percentile otherwise), at least min_p_end.
    int64_t R, E;
    if (dyn == 0) {
        R = i32(mv->hw_src_nits_1);
        E = max_cll > reg->min_p_end ? max_cll : reg->min_p_end;
    } else {
        R = i32(mv->hw_src_nits);
        // Compared as signed 64-bit values, so a negative percentile falls back to min_p_end and
        // doesn't turn into a huge unsigned number.
        E = h32 > static_cast<int64_t>(reg->min_p_end) ? h32 : static_cast<int64_t>(reg->min_p_end);
    }
    // Keeps p_end below within the 0 to 65535 knee axis.
    if (E > R) E = R;
    p[16] = vt::hdr::end_knee(p, s);
    mv->reg_p[16] = static_cast<uint32_t>(p[16]);
    // Outside test mode the new end knee is the only change to the curve.
    if (reg->tone_mapping_fw_refine_test_en != 1) return;

    // Test mode: steepen the segment that holds the content's peak so that
    // the curve reaches full output there, and hold that slope above it.
    int32_t orig_p[17], orig_s[16];
    // Taken after the end knee was replaced, so the logged "original" curve already has the new
    // p[16].
    std::memcpy(orig_p, p, sizeof p);
    std::memcpy(orig_s, s, sizeof s);
    // Places the peak on the knee axis: E = 1000 and R = 4096 give 1000 * 65535 / 4096, about
    // 15999.
    const int64_t p_end = vt::div0(E * 65535, R);
    p[0] = 0;
    int64_t k = reg->tone_mapping_fw_refine_slope_n;
    // The loop reads p[k - 1] and s[k - 1], so k must not start below 1.
    if (k < 1) k = 1;
    int64_t G = 0;  // rise from knee slope_n - 1 on
    bool found = false;
    // Stops at k = 15, the last segment, so that p[k + 1] and s[k] stay inside their arrays. A
    // start above 15 skips the search and leaves the slopes as they are.
    while (k + 1 <= 16) {
        // Adds the rise of segment k - 1 as width times slope, where full output is 65535 * 4096.
        G += (static_cast<int64_t>(p[k]) - p[k - 1]) * s[k - 1];
        if (p[k + 1] >= p_end) {
            found = true;
            break;
        }
        ++k;
    }
    if (found) {
        // The peak sits exactly on the knee, so the distance used as divisor below would be 0; the
        // slope before it is carried on.
        if (p_end == p[k]) {
            s[k] = s[k - 1];
            VT_HDR_LOG(detail, "%s: reg_p[%2d] (%6d) == p_end (%6d), slope[%2d] = slope[%2d] = %6d\n", fn,
                       static_cast<int32_t>(k), p[k], static_cast<int32_t>(p_end), static_cast<int32_t>(k),
                       static_cast<int32_t>(k - 1), s[k]);
        } else if (p_end > p[k]) {
            // The rise still missing, spread over the distance left to the peak. With p[1] = 8000,
            // s[0] = 16384 and p_end = 15999, G is 131072000 and the quotient 137359360 / 7999 =
            // 17172. If G has already passed full output the result is negative and becomes 0.
            const int64_t tmp = vt::clamp<int64_t>((65535LL * 4096 - G) / (p_end - p[k]), 0, kMaxSlope);
            VT_HDR_LOG(detail, "%s: reg_p[%2d] (%6d) >= p_end (%6d), slope[%2d] = %6d, Tmp slope[%2d] = %6d, ", fn,
                       static_cast<int32_t>(k + 1), p[k + 1], static_cast<int32_t>(p_end),
                       static_cast<int32_t>(k - 1), s[k - 1], static_cast<int32_t>(k), static_cast<int32_t>(tmp));
            s[k] = static_cast<int32_t>(tmp);
        }
        // Keeps the curve from getting steeper past this knee: the 17172 of the example is cut to
        // s[0] = 16384. It also applies when p_end lies below p[k] and no new slope was worked
        // out.
        if (s[k] > s[k - 1]) s[k] = s[k - 1];
        VT_HDR_LOG(detail, "%s: slope[%2d]' = %6d\n", fn, static_cast<int32_t>(k), s[k]);
        for (int64_t j = k + 1; j < 16; ++j) s[j] = s[k];
    }
    // Also writes back p[0] = 0, and does so when no segment was found.
    for (int j = 0; j < 17; ++j) mv->reg_p[j] = static_cast<uint32_t>(p[j]);
    for (int j = 0; j < 16; ++j) mv->reg_slope[j] = static_cast<uint32_t>(s[j]);
    if (detail) {
        int32_t tp[17], ts[16];
        for (int j = 0; j < 17; ++j) tp[j] = i32(reg->sw_p[j]);
        for (int j = 0; j < 16; ++j) ts[j] = i32(reg->sw_slope[j]);
        log_curve_array(fn, "default", ts, tp);
        log_curve_array(fn, "refine", s, p);
        log_curve_array(fn, "original", orig_s, orig_p);
    }
}

// Clamps the curve in mv and copies it to the output registers, so mv and the registers agree
// afterwards. Values are read as signed: a slope stored as -2048 becomes 0 and not the upper
// limit. Code that changes the curve has to call it again for the change to reach the output.
void CPQHDRFW::tone_mapping_hw_setting(DHDROUTPUT* output, HDRFWMemberVariable* mv) {
    vt::hdr10::enter(pHDRFWReg, "tone_mapping_hw_setting", "tone_mapping_hw_setting");
    for (int k = 1; k <= 16; ++k) mv->reg_p[k] = static_cast<uint32_t>(vt::clamp(i32(mv->reg_p[k]), 0, kMaxKnee));
    for (int k = 0; k < 16; ++k)
        mv->reg_slope[k] = static_cast<uint32_t>(vt::clamp(i32(mv->reg_slope[k]), 0, kMaxSlope));
    for (int k = 0; k < 16; ++k) {
        // Knee registers start at knee 1, since knee 0 has none, while slope registers start at
        // slope 0. Entry k of the two tables therefore describes one segment: its slope and its
        // upper end.
        output->*vt::hdr10::kKneeRegs[k] = mv->reg_p[k + 1];
        output->*vt::hdr10::kSlopeRegs[k] = mv->reg_slope[k];
    }
}
