// Dynamic contrast: the stages after the equalisation curve. Contour
// fallback, spike blend and skin blend pull the curve toward the identity;
// the user curves remap its output levels through fixed tone tables.
#include "common/vt_math.h"
#include "dc/dc_internal.h"

namespace dc {

// Recursive low-pass over frames. The state holds the smoothed value times 2^k, and the result is
// the state divided by 2^k, rounded. Strength 1 gives k = 4: with a state of 1600, meaning 100,
// and raw 200, the new state is 200 + 1500 = 1700 and the result 106. Strengths up to 3 react more
// and more slowly; from 4 on the filter is off and its state is cleared.
uint32_t weight_filter(uint32_t raw, uint32_t strength, bool scene_change, uint32_t* state) {
    if (strength >= 4) {
        *state = 0;
        return raw;
    }
    const unsigned k = 3 + strength;
    // A scene change takes the raw value at once and stores it at full scale, so the next frame
    // starts from a settled filter.
    if (scene_change) {
        *state = raw << k;
        return raw;
    }
    const uint64_t half = 1ull << (k - 1);
    *state = static_cast<uint32_t>(raw + ((static_cast<uint64_t>(*state) * ((1ull << k) - 1) + half) >> k));
    return static_cast<uint32_t>((*state + half) >> k);
}

}  // namespace dc

namespace {

using namespace dc;

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Point weight of a blend toward the identity: method 1 grows toward the
// bright end, 0 toward the dark end, any other method is flat.
uint32_t point_weight(uint32_t w, uint32_t method, int i) {
    // With w = 128, method 1 gives 64 at point 4 and 192 at point 12, while method 0 gives 80 at
    // point 12. The product is formed in 64 bits so that a large w cannot wrap and slip under the
    // cap.
    uint64_t pw;
    if (method == 1) pw = (static_cast<uint64_t>(i) * w + 4) >> 3;
    else if (method == 0) pw = (static_cast<uint64_t>(17 - i) * w + 4) >> 3;
    else pw = w;
    return static_cast<uint32_t>(pw < 255 ? pw : 255);
}

// `v` moved toward identity point i by (weight * |ref - v| + round) >> shift.
uint16_t toward_identity(uint16_t v, int i, uint32_t weight, unsigned shift) {
    const int64_t ref = identity_point(i);
    // The distance is taken without sign, so rounding is the same above and below the identity.
    // With ref 128, v 100, weight 64 and shift 8 the step is (1792 + 128) >> 8 = 7, giving 107. A
    // weight of 2^shift lands exactly on ref; a larger one would overshoot, so callers must stay
    // at or below it.
    const int64_t d = (static_cast<int64_t>(weight) * abs64(ref - v) + (1 << (shift - 1))) >> shift;
    return static_cast<uint16_t>(ref >= v ? v + d : v - d);
}

void copy_curve(const uint16_t* in, uint16_t* out) {
    for (int i = 0; i < kPoints; ++i) out[i] = in[i];
}

void set_ends(uint16_t* out) {
    out[0] = 0;
    out[16] = static_cast<uint16_t>(kCurveMax);
}

// The spike and skin blends: points lo+1..hi-1 toward the identity with the
// weight shaped by the method; the others keep the input.
void blend_identity(uint32_t mask, const char* f, const ADLReg& r, const uint16_t* in, uint16_t* out,
                    uint32_t w, uint32_t method) {
    copy_curve(in, out);
    const PointRange pr = point_range(r);
    for (int i = pr.lo + 1; i < pr.hi; ++i) {
        const uint32_t pw = point_weight(w, method, i);
        out[i] = toward_identity(in[i], i, pw, 8);
        DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] [%d] %10d %10d %10d %10d\n", f, i, w, pw, in[i], out[i]);
    }
    set_ends(out);
}

// The user-curve lookup of every point; index n selects curve n (1-based).
void apply_table(uint16_t* c, const uint16_t (*table)[257], int curves, unsigned char index) {
    // Index 0 wraps to 255 in 8 bits and fails the range check, so it leaves the curve unchanged,
    // as does an index above the number of curves.
    const unsigned n = static_cast<uint8_t>(index - 1u);
    if (n >= static_cast<unsigned>(curves)) return;
    for (int i = 0; i < kPoints; ++i) {
        // The tables hold one entry per two levels: 300 and 301 both read entry 150. Levels from
        // 512 on use the last entry, 256.
        const unsigned e = c[i] >> 1;
        const uint16_t v = table[n][e < 256 ? e : 256];
        c[i] = v < kCurveMax ? v : static_cast<uint16_t>(kCurveMax);
    }
}

}  // namespace

void CPQDCFW::vContourLumaCurve(unsigned short const* in, unsigned short* out) {
    const ADLReg& r = *pADLReg;
    // When switched off, the curve passes through as it is and its end points are not forced.
    if (r.bContourHistEn != 1) {
        copy_curve(in, out);
        return;
    }
    DC_ENTRY(vContourLumaCurve);
    const char* f = "vContourLumaCurve";
    // Tuning may make the product negative or large. Beyond 33 levels from
    // the threshold any non-zero slope saturates the weight, so the distance
    // is limited first and the product cannot overflow.
    const int64_t dist = vt::clamp<int64_t>(static_cast<int64_t>(ContourRatio) - r.bContourFallbackThL, -33, 33);
    // With the default threshold 224 and slope 2, a ratio of 230 gives 6 * 2 = 12, which moves a
    // point 12/32 of the way. From 240 on the weight is 32 and the points in the loop land on the
    // identity.
    const int64_t F = dist * vt::i32(r.bContourFallbackSlope);
    const uint32_t wgt = F <= 0 ? 0u : (F >= 32 ? 32u : static_cast<uint32_t>(F));
    DC_LOG(kDcLogDetail, "%s: [INFO] ContourRatio= %d\n", f, ContourRatio);
    DC_LOG(kDcLogDetail, "%s: [INFO] ContourFallbackWgt = %d\n", f, wgt);
    DC_LOG(kDcLogDetail, "%s: [INFO] Index   ContourFallbackWgt   LumaCurve   CurveContourFallback\n", f);
    copy_curve(in, out);
    const PointRange pr = point_range(r);
    for (int i = pr.lo + 1; i < pr.hi; ++i) {
        out[i] = toward_identity(in[i], i, wgt, 5);
        DC_LOG(kDcLogDetail, "%s: [INFO] [%d] %10d %10d %10d\n", f, i, wgt, in[i], out[i]);
    }
    set_ends(out);
}

// Takes the largest of the upper bins, 9 to 16, adds a neighbour and maps the sum S to a weight,
// which is then smoothed over frames. With the SDR defaults (thresholds 180 and 280, low weight
// 32), S = 90 gives 16, S = 230 gives 144, and 280 or more gives 255.
unsigned int CPQDCFW::vSpikeLumaWeight(unsigned short const* h) {
    DC_ENTRY(vSpikeLumaWeight);
    const char* f = "vSpikeLumaWeight";
    const ADLReg& r = *pADLReg;
    DC_LOG(kDcLogDetail, "%s: [INFO] bIIRStrengthSpike = %d\n", f, r.bIIRStrengthSpike);
    int p = 9;
    for (int i = 10; i < kPoints; ++i)
        if (h[i] > h[p]) p = i;
    // Picks the larger neighbour, or the upper one on a tie. Bins 9 and 16 have a fixed partner,
    // which keeps the index inside the searched range.
    const int q = p == 9 ? 10 : (p == 16 ? 15 : (h[p - 1] > h[p + 1] ? p - 1 : p + 1));
    const int64_t S = static_cast<int64_t>(h[p]) + h[q];
    const int64_t lowTh = r.bSpikeThLow, highTh = r.bSpikeThHigh, lowW = r.bSpikeWeightLowBnd;
    int64_t raw;
    if (S <= lowTh) {
        // A threshold of 0 gets here with S = 0, so the divisor can be zero and a plain division
        // is not possible.
        raw = vt::div0(S * lowW + lowTh / 2, lowTh);
    } else if (S >= highTh) {
        raw = 255;
    } else {
        // Positive whenever this branch runs, since lowTh < S < highTh. Equal or reversed
        // thresholds, such as 512 and 512 in the HDR defaults, end in the two branches above.
        const int64_t span = highTh - lowTh;
        // Up to 64 x 64 bits of tuning: formed in 128 bits, the result lies
        // between 255 and the low-bound weight.
        raw = static_cast<int64_t>((static_cast<__int128>(255) * span +
                                    static_cast<__int128>(highTh - S) * (lowW - 255) + span / 2) / span);
    }
    const uint32_t w = weight_filter(static_cast<uint32_t>(raw), r.bIIRStrengthSpike, r.bADLSceneChange != 0,
                                     &u4SpikeWeightPre);
    DC_LOG(kDcLogDetail, "%s: [INFO] MaxBinIdx = %d\n", f, p);
    DC_LOG(kDcLogDetail, "%s: [INFO] MaxBinVal = %d\n", f, h[p]);
    DC_LOG(kDcLogDetail, "%s: [INFO] MaxBinIdx2 = %d\n", f, q);
    DC_LOG(kDcLogDetail, "%s: [INFO] MaxBinSum = %d\n", f, static_cast<int>(S));
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SpikeWeight = %d\n", f, static_cast<int>(raw));
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SpikeWeightPre = %d\n", f, u4SpikeWeightPre);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SpikeWeightCur = %d (final weight)\n", f, w);
    return w;
}

void CPQDCFW::vSpikeLumaCurve(unsigned short const* in, unsigned short* out, unsigned short const* hist) {
    DC_ENTRY(vSpikeLumaCurve);
    const char* f = "vSpikeLumaCurve";
    // The call advances u4SpikeWeightPre, so a second call for the same frame would filter that
    // frame twice.
    const uint32_t w = vSpikeLumaWeight(hist);
    DC_ENTRY(vDrvADLBuildDefault);
    DC_LOG(kDcLogDetail, "%s: \n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] bSpikeBlendmethod = %d\n", f, pADLReg->bSpikeBlendmethod);
    DC_LOG(kDcLogDetail, "%s: [INFO] Index   bSpikeWeight   bSpikeBlending   LumaCurve   LumaCurveWithSpikeInfo\n", f);
    blend_identity(u4LogMask, f, *pADLReg, in, out, w, pADLReg->bSpikeBlendmethod);
}

unsigned int CPQDCFW::vAdapSecondLumaWeight(unsigned int skinRatio) {
    DC_ENTRY(vAdapSecondLumaWeight);
    const char* f = "vAdapSecondLumaWeight";
    const ADLReg& r = *pADLReg;
    DC_LOG(kDcLogDetail, "%s: [INFO] bIIRStrengthSkin = %d\n", f, r.bIIRStrengthSkin);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SkinRatioPre = %d\n", f, u4SkinRatioPre);
    const uint32_t c = weight_filter(skinRatio, r.bIIRStrengthSkin, r.bADLSceneChange != 0, &u4SkinRatioPre);
    // The slope has 4 fraction bits: 80 means 5.0, so a smoothed ratio of 20 gives 100, and the
    // cap of 256 is reached from 52 on. The HDR default slope of 0 gives weight 0, which leaves
    // the blended points unchanged.
    const unsigned __int128 wt = (static_cast<unsigned __int128>(r.bSkinWgtSlope) * c + 8) >> 4;
    const uint32_t w = wt < 256 ? static_cast<uint32_t>(wt) : 256u;
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SkinRatio = %d\n", f, skinRatio);
    DC_LOG(kDcLogDetail, "%s: [INFO] NewSkinRatioPre = %d\n", f, u4SkinRatioPre);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SkinRatioCur = %d\n", f, c);
    DC_LOG(kDcLogDetail, "%s: [INFO] bSkinWgtSlope = %.4f\n", f, r.bSkinWgtSlope / 16.0);
    DC_LOG(kDcLogDetail, "%s: [INFO] bSkinWeight = %d\n", f, w);
    return w;
}

void CPQDCFW::vBuildSecondLumaCurve(unsigned short const* in, unsigned short* out, unsigned int skinRatio) {
    DC_ENTRY(vBuildSecondLumaCurve);
    const char* f = "vBuildSecondLumaCurve";
    // The weight can be 256, but point_weight limits it to 255 per point, so the blend stops just
    // short of a full step.
    const uint32_t w = vAdapSecondLumaWeight(skinRatio);
    DC_ENTRY(vDrvADLBuildDefault);
    DC_LOG(kDcLogDetail, "%s: \n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] bSkinBlendmethod = %d\n", f, pADLReg->bSkinBlendmethod);
    DC_LOG(kDcLogDetail, "%s: [INFO] Index   bSkinWeight   bSkinBlending   LumaCurve   LumaCurveWithSkinInfo\n", f);
    blend_identity(u4LogMask, f, *pADLReg, in, out, w, pADLReg->bSkinBlendmethod);
}

// Remaps the curve in place, end points included, so the table also decides the values that
// set_ends had pinned. The count passed on must match the number of curves in the table.
void CPQDCFW::vDrvApplyUserCurve1(unsigned short* curve, unsigned char index) {
    DC_ENTRY(vDrvApplyUserCurve1);
    apply_table(curve, UserCurve1Table, 10, index);
}

void CPQDCFW::vDrvApplyUserCurve2(unsigned short* curve, unsigned char index) {
    DC_ENTRY(vDrvApplyUserCurve2);
    apply_table(curve, UserCurve2Table, 12, index);
}
