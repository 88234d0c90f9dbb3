// CPQRszFW ultra-resolution: IBSE strengths that follow the zoom factor,
// and the blends they are built from.
#include <cmath>

#include "common/vt_math.h"
#include "sharpness/ds_blend.h"
#include "sharpness/resizer_internal.h"

using namespace vt::rsz;

namespace {

// Zoom factor x1024 of the larger coefficient step; steps below 4096 count
// as 8x.
int zoom_factor(int32_t step_x, int32_t step_y) {
    // Compared as unsigned, a negative step counts as a very large one and so yields a tiny zoom
    // factor.
    const uint32_t sx = static_cast<uint32_t>(step_x), sy = static_cast<uint32_t>(step_y);
    const uint32_t s = sx > sy ? sx : sy;
    // This also keeps a zero step out of the division. Step 4096 itself computes to 8192, so the
    // result does not jump at the limit.
    if (s < 4096u) return 8192;
    // Step 32768 gives 1024 (1x) and step 16384 gives 2048 (2x).
    return vt::sat_cast<int>(32768.0 / s * 1024.0);
}

}  // namespace

int CPQRszFW::AlphaBlending(int a, int b, int w, int bits) { return vt::shp::alpha_blend_bits(a, b, w, bits); }

int CPQRszFW::UltraResGetRegWInit(int value, int r, int t0, int t1, int t2, int clip1, int clip2, int min,
                                  int max) {
    // The ratio goes first and the base value second, the reverse of this method's own parameters.
    return vt::shp::ratio_blend2(r, value, t0, t1, t2, clip1, clip2, min, max);
}

// The same blend from 0: P1 = clamp(clip1), P2 = clamp(clip1 + clip2).
int CPQRszFW::UltraResGetRegWOInit(int r, int t0, int t1, int t2, int clip1, int clip2, int min, int max) {
    return vt::shp::ratio_blend2(r, 0, t0, t1, t2, clip1, clip2, min, max);
}

void CPQRszFW::rsz_ultraRes(RszInput const* /*input*/, RszOutput* o) {
    // Both coefficient steps must already be in the output, so the scaler configuration comes
    // first.
    const int r = zoom_factor(o->coeffStepX, o->coeffStepY);
    // Each group: base, three thresholds, clip1, clip2, min, max.
    auto group = [&](int base_word) {
        // The register set is read as an array of 32-bit words, so the eight fields of a group
        // must stay adjacent and in this order in RszReg. Moving or inserting a field there would
        // still compile but feed wrong values to the blend.
        const int32_t* g = words(&m_rszReg) + base_word;
        return UltraResGetRegWInit(g[0], r, g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    };
    // Dividing by 4 turns the byte offset of the group's first field into a word index.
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

// Writes the same five outputs as rsz_ultraRes, but takes the unblended base word of each group,
// so no coefficient step is needed.
void CPQRszFW::rsz_ultraRes_disabled(RszOutput* o) {
    o->IBSEGainMid = m_rszReg.dynibse_gain;
    o->TapAdaptSlope = m_rszReg.tapAdaptSlope;
    o->ibse_clip_thr = m_rszReg.IBSE_clip_thr;
    o->ibse_clip_ratio = m_rszReg.IBSE_clip_ratio;
    o->ibse_gaincontrol_gain = m_rszReg.IBSE_gaincontrol_gain;
}

void CPQRszFW::FirstRoundBypass(RszOutput* output) {
    // A null output leaves the register set untouched too.
    if (output == nullptr) return;
    output->hwReg.signal_enhance_mod = 0;
    output->tapAdaptEnable = 0;
    // This changes the object's own register set rather than the output, so it outlasts the call
    // until something writes the field again.
    m_rszReg.IBSEEnable = 0;
}
