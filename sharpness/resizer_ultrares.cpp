// CPQRszFW ultra-resolution: IBSE strengths that follow the zoom factor,
// and the blends they are built from.
#include <cmath>

#include "common/vt_math.h"
#include "sharpness/resizer_internal.h"

using namespace vt::rsz;

namespace {

// max when v reaches max, else at least min (min wins when min > max).
int64_t clamp_reg(int64_t v, int64_t min, int64_t max) { return v >= max ? max : (v > min ? v : min); }

// Zoom factor x1024 of the larger coefficient step; steps below 4096 count
// as 8x.
int zoom_factor(int32_t step_x, int32_t step_y) {
    const uint32_t sx = static_cast<uint32_t>(step_x), sy = static_cast<uint32_t>(step_y);
    const uint32_t s = sx > sy ? sx : sy;
    if (s < 4096u) return 8192;
    return vt::sat_cast<int>(32768.0 / s * 1024.0);
}

// Ratio blend of one group, from its base through P1 to P2 over the three
// thresholds.
int ratio_blend(CPQRszFW* fw, int64_t value, int64_t p1, int64_t p2, int r, int t0, int t1, int t2) {
    auto weight = [](int64_t x, int64_t lo, int64_t hi) {
        return static_cast<int>(vt::div0((x - lo) * 256, hi - lo));
    };
    if (r <= t0) return static_cast<int>(value);
    if (r <= t1) return fw->AlphaBlending(static_cast<int>(p1), static_cast<int>(value), weight(r, t0, t1), 8);
    if (r <= t2) return fw->AlphaBlending(static_cast<int>(p2), static_cast<int>(p1), weight(r, t1, t2), 8);
    return static_cast<int>(p2);
}

}  // namespace

int CPQRszFW::AlphaBlending(int a, int b, int w, int bits) {
    const int64_t full = int64_t{1} << bits;
    if (w == 0) return b;
    if (w == full - 1) return a;
    return static_cast<int>((int64_t{w} * a + (full - w) * b) >> bits);
}

int CPQRszFW::UltraResGetRegWInit(int value, int r, int t0, int t1, int t2, int clip1, int clip2, int min,
                                  int max) {
    const int64_t p1 = clamp_reg(int64_t{value} + clip1, min, max);
    const int64_t p2 = clamp_reg(int64_t{value} + clip1 + clip2, min, max);
    return ratio_blend(this, value, p1, p2, r, t0, t1, t2);
}

int CPQRszFW::UltraResGetRegWOInit(int r, int t0, int t1, int t2, int clip1, int clip2, int min, int max) {
    const int64_t p1 = clamp_reg(clip1, min, max);
    const int64_t p2 = clamp_reg(int64_t{clip1} + clip2, min, max);
    return ratio_blend(this, 0, p1, p2, r, t0, t1, t2);
}

void CPQRszFW::rsz_ultraRes(RszInput const* /*input*/, RszOutput* o) {
    const int r = zoom_factor(o->coeffStepX, o->coeffStepY);
    // Each group: base, three thresholds, clip1, clip2, min, max.
    auto group = [&](int base_word) {
        const int32_t* g = words(&m_rszReg) + base_word;
        return UltraResGetRegWInit(g[0], r, g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    };
    o->IBSEGainMid = group(offsetof(RszReg, dynibse_gain) / 4);
    o->TapAdaptSlope = group(offsetof(RszReg, tapAdaptSlope) / 4);
    o->ibse_clip_thr = group(offsetof(RszReg, IBSE_clip_thr) / 4);
    o->ibse_clip_ratio = group(offsetof(RszReg, IBSE_clip_ratio) / 4);
    o->ibse_gaincontrol_gain = group(offsetof(RszReg, IBSE_gaincontrol_gain) / 4);
    if (second_on(this)) {
        VT_RSZ_LOG("[UR_RSZ][SW][Out] %-33s: %d\n", "IBSEGainMid", o->IBSEGainMid);
        VT_RSZ_LOG("[UR_RSZ][SW][Out] %-33s: %d\n", "TapAdaptSlope", o->TapAdaptSlope);
        VT_RSZ_LOG("[UR_RSZ][SW][Out] %-33s: %d\n", "ibse_clip_thr", o->ibse_clip_thr);
        VT_RSZ_LOG("[UR_RSZ][SW][Out] %-33s: %d\n", "ibse_clip_ratio", o->ibse_clip_ratio);
        VT_RSZ_LOG("[UR_RSZ][SW][Out] %-33s: %d\n", "ibse_gaincontrol_gain", o->ibse_gaincontrol_gain);
    }
}

void CPQRszFW::rsz_ultraRes_disabled(RszOutput* o) {
    o->IBSEGainMid = m_rszReg.dynibse_gain;
    o->TapAdaptSlope = m_rszReg.tapAdaptSlope;
    o->ibse_clip_thr = m_rszReg.IBSE_clip_thr;
    o->ibse_clip_ratio = m_rszReg.IBSE_clip_ratio;
    o->ibse_gaincontrol_gain = m_rszReg.IBSE_gaincontrol_gain;
}

void CPQRszFW::FirstRoundBypass(RszOutput* output) {
    if (output == nullptr) return;
    output->hwReg.signal_enhance_mod = 0;
    output->tapAdaptEnable = 0;
    m_rszReg.IBSEEnable = 0;
}
