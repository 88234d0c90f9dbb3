// Dynamic contrast: the histogram equalisation curve. The normalised
// histogram is smoothed into 16 segment values; black, mid and white regions
// turn them into per-segment steps, which are moved to the limited range when
// needed, redistributed under contour protection and accumulated into the
// 17-point curve.
//
// This engine has its own smoothing-kernel cache, shared by every CPQDCFW.
#include <cstdlib>
#include <cstring>

#include "common/vt_math.h"
#include "dc/dc_internal.h"

namespace {

using namespace dc;

// Process-wide smoothing kernel of CPQDCFW: nine words (the last unused), its
// normaliser and the weights it was built from. Starts at zero.
struct KernelCache {
    // HistFIR reads words 0 to 7. The zero start agrees with zero weights, which would build an
    // all-zero kernel anyway.
    uint32_t u4FIR[9];
    uint32_t u4FIRNorm;
    uint32_t u4LastWeight[3];
};
KernelCache g_kernel;

// Ascending order for qsort, so SceneHistProc finds the eight largest segments at indices 8 to 15.
int CompareInt(void const* a, void const* b) {
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return x - y;  // values are 16-bit sums: the difference cannot overflow
}

uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }
int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// `v` moved toward `target` by (ratio * |target - v| + 128) >> 8, as a 16-bit
// step. Tuning may make the product exceed 64 bits; the 16-bit result only
// depends on its low 24 bits, so it is formed in wrapping unsigned arithmetic.
uint16_t move_toward(int64_t v, int64_t target, uint32_t ratio) {
    // The ratio is in 256ths: from 100 toward 60 with ratio 64 the move is (64 * 40 + 128) >> 8 =
    // 10, giving 90. Ratio 0 stays at v and ratio 256 lands on the target.
    const uint64_t d = (static_cast<uint64_t>(ratio) * static_cast<uint64_t>(abs64(target - v)) + 128) >> 8;
    const uint64_t u = static_cast<uint64_t>(v);
    return static_cast<uint16_t>(target >= v ? u + d : u - d);
}

// The eight working gains of the region steps.
struct Gains {
    // Copied from the registers for each curve, so that SceneSettings can alter them without
    // touching the tuning itself.
    uint32_t bsDC, bsAC, wsDC, wsAC, midDC, midAC, bsRatio, wsRatio;
};

// One stretch region (black or white): the register DC gain is the base the
// steps are pulled toward; the residue of the dynamic offset is taken out of
// it first, or with a strong offset the offset eats 32 levels per segment.
struct Region {
    const char* tag;     // "BS" or "WS"
    // Kept apart from `dc` because scene processing changes only the working gain, while the base
    // keeps the register value.
    uint32_t regDC;      // register DC gain
    uint32_t dc, ac;     // working gains
    uint32_t ratio;      // blend toward the base
    uint8_t strong;      // strong offset switch, read as 8 bits
    uint8_t offset;      // dynamic offset
};

// Index 127 leaves the ratio as it is, since 255 - 127 = 128 and the shift divides by 128. A lower
// index strengthens the pull toward the base and a higher one weakens it: ratio 128 becomes 200 at
// index 55 and 0 at index 255. The cap keeps the result within 255.
uint32_t adaptive_ratio(uint32_t ratio, uint32_t adaptive, uint8_t index) {
    if (adaptive != 1) return ratio;
    return min_u32(static_cast<uint32_t>((static_cast<uint64_t>(ratio) * (255u - index)) >> 7), 255u);
}

// The residue shown is the starting amount, before the segments use it up. Column titles here must
// stay in step with the values stretch_region prints.
void log_region_head(uint32_t mask, const Region& r, uint32_t level, uint32_t residue) {
    const char* f = "LocalHistEqualized";
    if (r.strong != 0) {
        DC_LOG_IF(mask, kDcLogDetail, "%s: \n** %sStrongOft On **\n\n", f, r.tag);
    } else {
        DC_LOG_IF(mask, kDcLogDetail, "%s: \n** %sStrongOft Off **\n\n", f, r.tag);
        DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4%sAdjustOffset = %d\n", f, r.tag, residue);
    }
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4%sLevel = %d\n", f, r.tag, level);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4%sOffset = %d\n", f, r.tag, r.offset);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4%sGain = %d\n", f, r.tag, r.regDC);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4%sBlending = %d\n", f, r.tag, r.ratio);
    if (r.strong != 0)
        DC_LOG_IF(mask, kDcLogDetail,
                  "%s: [INFO] <HistIdx> <LumaPoint> <u4%sStep1> <u4%sStep2> <PreBlend> <PostBlend>\n", f,
                  r.tag, r.tag);
    else
        DC_LOG_IF(mask, kDcLogDetail,
                  "%s: [INFO] <HistIdx> <LumaPoint> <Pre%sStep1> <Post%sStep1> <u4%sStep2> <PreBlend>\n", f,
                  r.tag, r.tag, r.tag);
}

// Steps of the region's segments, visited in the order given.
void stretch_region(uint32_t mask, const Region& r, const int* segs, int n, uint32_t level,
                    const uint16_t* fir, uint16_t* s) {
    const char* f = "LocalHistEqualized";
    // An offset of 128 stands for one whole base step. With regDC 100 and offset 192 the residue
    // is 150: the first segment's base drops to 0, the second's to 50, and later ones keep 100.
    // What is left passes from segment to segment, so the order in segs decides which segments are
    // darkened or flattened first.
    int64_t residue = r.strong != 0 ? 0 : (static_cast<int64_t>(r.regDC) * r.offset) >> 7;
    int64_t offset = r.offset;
    log_region_head(mask, r, level, static_cast<uint32_t>(residue));
    for (int k = 0; k < n; ++k) {
        const int i = segs[k];
        const int64_t base0 = r.regDC;
        int64_t base = base0;
        if (r.strong == 0) {
            if (base > residue) {
                base -= residue;
                residue = 0;
            } else {
                residue -= base;
                base = 0;
            }
        }
        // The smoothed histogram scales the AC gain in 128ths on top of the DC gain; move_toward
        // then pulls this step toward the base by the region's ratio.
        const int64_t t = static_cast<int64_t>(r.dc) + ((static_cast<int64_t>(r.ac) * fir[i]) >> 7);
        s[i] = move_toward(t, base, r.ratio);
        if (r.strong == 1) {
            const uint16_t before = s[i];
            // Each whole 32 of offset empties one segment, and the rest shrinks the next in
            // proportion. Offset 40 clears the first segment and leaves 8; a following step of 60
            // loses (8 * 60 + 16) >> 5 = 15 and becomes 45. Later segments are unchanged.
            if (offset >= 32) {
                s[i] = 0;
                offset -= 32;
            } else {
                s[i] = static_cast<uint16_t>(s[i] - ((offset * s[i] + 16) >> 5));
                offset = 0;
                residue = 0;
            }
            DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] [%d] %20d %20d %20d %20d ", f, i, 32 * (i + 1),
                      static_cast<int>(base), static_cast<int>(t), before);
            DC_LOG_IF(mask, kDcLogDetail, "%s: %20d\n", f, s[i]);
        } else {
            DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] [%d] %20d %20d ", f, i, 32 * (i + 1),
                      static_cast<int>(base0));
            DC_LOG_IF(mask, kDcLogDetail, "%s: %20d %20d %20d\n", f, static_cast<int>(base),
                      static_cast<int>(t), s[i]);
        }
    }
}

// The offset of a dynamic black or white stretch: oMax up to index lo, oMin
// from hi, a rounded straight line between.
uint8_t dynamic_offset(uint32_t thL, uint32_t thH, uint32_t oL, uint32_t oH, uint8_t x) {
    // Only the low 8 bits of the thresholds count, and both pairs are sorted, so registers given
    // in reverse order yield the same line.
    const int64_t a = thL & 0xFFu, b = thH & 0xFFu;
    const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    const int64_t oMin = oL < oH ? oL : oH, oMax = oL < oH ? oH : oL;
    // With equal thresholds one of these two returns is taken for any x, so the division below
    // cannot meet a zero range.
    if (x <= lo) return static_cast<uint8_t>(oMax);
    if (x >= hi) return static_cast<uint8_t>(oMin);
    const int64_t r = hi - lo;
    // Thresholds 10 and 20 with offsets 64 and 0 give (640 - 320 + 5) / 10 = 32 at x = 15.
    return static_cast<uint8_t>((r * oMax + (x - lo) * (oMin - oMax) + r / 2) / r);
}

// Clamps a working gain after a scene blend.
void blend_gain(uint32_t* g, uint32_t toward, uint32_t w) {
    *g = static_cast<uint32_t>(((256ull - w) * *g + static_cast<uint64_t>(toward) * w + 128) >> 8);
}
// The same blend with a target of 0. The weight must lie in 0..256, or 256 - w would wrap; 0 keeps
// the gain and 256 clears it.
void fade_gain(uint32_t* g, uint32_t w) { *g = static_cast<uint32_t>(((256ull - w) * *g + 128) >> 8); }
void cap255(uint32_t* g) { *g = min_u32(*g, 255u); }

}  // namespace

// Sets bBSOffset and bWSOffset, which LocalHistEqualized copies into its two regions, so this has
// to run before they are built.
void CPQDCFW::vDrvDynamicADLPara() {
    DC_ENTRY(vDrvDynamicADLPara);
    DC_LOG(kDcLogDetail, "%s: \n** Dynamic B/W Stretch **\n\n", "vDrvDynamicADLPara");
    vDrvDynamicBSOffset();
    vDrvDynamicWSOffset();
}

void CPQDCFW::vDrvDynamicBSOffset() {
    DC_ENTRY(vDrvDynamicBSOffset);
    const ADLReg& r = *pADLReg;
    // The offset falls from the larger to the smaller register value as bBlackIndex rises through
    // the thresholds.
    bBSOffset = dynamic_offset(r.bBSOffsetThL, r.bBSOffsetThH, r.bBSOffsetL, r.bBSOffsetH, bBlackIndex);
    DC_LOG(kDcLogDetail, "%s: [INFO] bBlackIndex = %d\n", "vDrvDynamicBSOffset", bBlackIndex);
    DC_LOG(kDcLogDetail, "%s: [INFO] bBSOffset = %d\n", "vDrvDynamicBSOffset", bBSOffset);
}

void CPQDCFW::vDrvDynamicWSOffset() {
    DC_ENTRY(vDrvDynamicWSOffset);
    const ADLReg& r = *pADLReg;
    bWSOffset = dynamic_offset(r.bWSOffsetThL, r.bWSOffsetThH, r.bWSOffsetL, r.bWSOffsetH, bWhiteIndex);
    DC_LOG(kDcLogDetail, "%s: [INFO] bWhiteIndex = %d\n", "vDrvDynamicWSOffset", bWhiteIndex);
    DC_LOG(kDcLogDetail, "%s: [INFO] bWSOffset = %d\n", "vDrvDynamicWSOffset", bWSOffset);
}

void CPQDCFW::vDrvADLBuildDefault(unsigned short* curve) {
    DC_ENTRY(vDrvADLBuildDefault);
    // Points that accumulate_curve does not write keep these identity values.
    for (int i = 0; i < kPoints; ++i) curve[i] = static_cast<uint16_t>(identity_point(i));
}

void CPQDCFW::LowPassFilter(unsigned int* kernel) {
    const uint32_t w1 = pADLReg->bADLWeight1, w2 = pADLReg->bADLWeight2, w3 = pADLReg->bADLWeight3;
    uint32_t* last = g_kernel.u4LastWeight;
    // HistFIR reads this flag to decide whether the normaliser must be rebuilt, so LowPassFilter
    // has to run first on each pass.
    bParamChange = w1 == last[0] && w2 == last[1] && w3 == last[2] ? 0 : 1;
    if (bParamChange == 1) {
        last[0] = w1;
        last[1] = w2;
        last[2] = w3;
        // The taps add up windows of 2, 4 and 8 bins that share w1, w2 and w3. Weights 64, 32 and
        // 16 give outer 2, mid 10 and centre 42, and the eight taps total 112, the sum of the
        // weights. Integer division can lose a little for weights that are not multiples of 2, 4
        // and 8.
        const uint32_t outer = w3 / 8, mid = w2 / 4 + w3 / 8, centre = w1 / 2 + w2 / 4 + w3 / 8;
        const uint32_t k[9] = {outer, outer, mid, centre, centre, mid, outer, outer, 0};
        std::memcpy(g_kernel.u4FIR, k, sizeof k);
    }
    // The shared kernel is the one in force; a caller's own array gets a copy.
    if (kernel != g_kernel.u4FIR) std::memcpy(kernel, g_kernel.u4FIR, sizeof g_kernel.u4FIR);
    // The kernel is logged only when the weights have changed.
    if (bParamChange == 0) return;
    const char* f = "LowPassFilter";
    DC_LOG(kDcLogDetail, "%s: \n** LowPassFilter **\n\n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] Weighting1/2/3 = (%d,%d,%d)\n", f, w1, w2, w3);
    DC_LOG(kDcLogDetail, "%s: [INFO] bParamChange = %d\n", f, bParamChange);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4FIR\n", f);
    for (int t = 0; t < 9; ++t) DC_LOG(kDcLogDetail, "%s: [%d] ", f, t);
    for (int t = 0; t < 9; ++t) DC_LOG(kDcLogDetail, "%s: %3d ", f, g_kernel.u4FIR[t]);
}

void CPQDCFW::HistFIR(unsigned short const* hist, unsigned short* fir, unsigned int* kernel) {
    // With only the first weight left, smoothing is skipped: the first 16 bins are copied as they
    // are and the normaliser is left alone. It is not needed until another weight becomes nonzero,
    // which itself counts as a change.
    if (pADLReg->bADLWeight2 == 0 && pADLReg->bADLWeight3 == 0) {
        for (int n = 0; n < kSegments; ++n) fir[n] = hist[n];
    } else {
        if (bParamChange == 1) {
            uint32_t K = 0;
            for (int t = 0; t < 8; ++t) K += kernel[t];
            // A rounded 16-bit fixed-point reciprocal replaces a division per segment: K = 112
            // gives 585, and a flat histogram of 100 comes back as (585 * 11200 + 32768) >> 16 =
            // 100. A zero K yields 0.
            g_kernel.u4FIRNorm = vt::div0((K >> 1) + 65536u, K);
        }
        for (int n = 0; n < kSegments; ++n) {
            uint64_t acc = 0;
            // The window covers bins n - 3 to n + 4, so its two centre taps fall on the bins at
            // either end of segment n. This is how 17 bins become 16 values. Past the ends the
            // edge bin is repeated: segment 0 reads bin 0 four times.
            for (int t = 0; t < 8; ++t) acc += static_cast<uint64_t>(kernel[t]) * hist[vt::clamp(n - 3 + t, 0, 16)];
            fir[n] = static_cast<uint16_t>((g_kernel.u4FIRNorm * acc + 32768u) >> 16);
        }
    }
    const char* f = "HistFIR";
    DC_LOG(kDcLogDetail, "%s: \n** HistFIR **\n\n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] waHistCur vs. waLowPass\n", f);
    for (int n = 0; n < kSegments; ++n) DC_LOG(kDcLogDetail, "%s: [INFO] [%d] %3d %3d\n", f, n, hist[n], fir[n]);
}

// Derives two scene weights from the histogram's mean luma M and mean absolute deviation D, with
// bin i standing at luma 32 * i. The shifts by 9 divide by 512, so M and D are true averages only
// for a histogram that sums to 512.
void CPQDCFW::ComputeSceneIdx(unsigned short const* h) {
    int64_t sum = 0;
    for (int i = 1; i < kPoints; ++i) sum += 32 * i * static_cast<int64_t>(h[i]);
    const int64_t M = (sum + 256) >> 9;
    // Bin 0 lies at luma 0, so its distance from the mean is M itself.
    int64_t dev = M * h[0];
    for (int i = 1; i < kPoints; ++i) dev += abs64(32 * i - M) * h[i];
    const int64_t D = (dev + 256) >> 9;
    const ADLReg& r = *pADLReg;
    // Slopes are signed customer values: the products are formed in 64 bits
    // and both indices kept in 0..256.
    const int64_t darkBase = (M > D ? M : D) - static_cast<int64_t>(r.DarkSceneTh);
    // The larger of M and D is compared, so a scene counts as dark only when both are low.
    // Threshold 100, slope 4 and a larger value of 120 give X = 80 and an index of 176; at or
    // below the threshold the index is the full 256.
    const int64_t X = (darkBase > 0 ? darkBase : 0) * vt::i32(r.DarkSceneSlope);
    DarkSceneIdx = static_cast<uint16_t>(X > 256 ? 0 : (X < 0 ? 256 : 256 - X));
    const int64_t binBase = D - static_cast<int64_t>(r.BinomialTh);
    const int64_t Y = (binBase > 0 ? binBase : 0) * vt::i32(r.BinomialSlope);
    // Rises with the spread: D 20 above the threshold with slope 8 gives 160.
    BinomialIdx = static_cast<uint16_t>(vt::clamp<int64_t>(Y, 0, 256));
}

void CPQDCFW::SceneSettings(unsigned int* bsDC, unsigned int* bsAC, unsigned int* wsDC, unsigned int* wsAC,
                            unsigned int* midDC, unsigned int* midAC, unsigned int* bsRatio,
                            unsigned int* wsRatio) {
    DC_ENTRY(SceneSettings);
    const ADLReg& r = *pADLReg;
    unsigned int* dcs[3] = {bsDC, wsDC, midDC};
    unsigned int* acs[3] = {bsAC, wsAC, midAC};
    // Both are blend weights in 256ths, so ComputeSceneIdx must have run for this histogram first.
    const uint32_t d = DarkSceneIdx, b = BinomialIdx;
    // The dark blend comes first and the binomial one works on its result, so swapping them
    // changes the gains. A gain of 100 with a dark gain of 60 and weight 128 becomes 80.
    for (auto* g : dcs) blend_gain(g, r.DarkDCGain, d);
    for (auto* g : acs) blend_gain(g, r.DarkACGain, d);
    // A dark scene fades only the black ratio; the binomial weight below fades both the black and
    // the white one.
    fade_gain(bsRatio, d);
    for (auto* g : dcs) cap255(g);
    for (auto* g : acs) cap255(g);
    cap255(bsRatio);
    for (auto* g : dcs) blend_gain(g, r.BinomialDCGain, b);
    for (auto* g : acs) blend_gain(g, r.BinomialACGain, b);
    fade_gain(bsRatio, b);
    fade_gain(wsRatio, b);
    for (auto* g : dcs) cap255(g);
    for (auto* g : acs) cap255(g);
    cap255(bsRatio);
    cap255(wsRatio);
    const char* f = "SceneSettings";
    DC_LOG(kDcLogDetail, "%s: [INFO] DarkSceneIdx = %d\n", f, DarkSceneIdx);
    DC_LOG(kDcLogDetail, "%s: [INFO] BinomialIdx = %d\n", f, BinomialIdx);
    DC_LOG(kDcLogDetail, "%s: [INFO] BSDCGain = %d, BSACGain = %d\n", f, *bsDC, *bsAC);
    DC_LOG(kDcLogDetail, "%s: [INFO] WSDCGain = %d, WSACGain = %d\n", f, *wsDC, *wsAC);
    DC_LOG(kDcLogDetail, "%s: [INFO] MIDDCGain = %d, MIDACGain = %d\n", f, *midDC, *midAC);
    DC_LOG(kDcLogDetail, "%s: [INFO] BSRatio = %d\n", f, *bsRatio);
    DC_LOG(kDcLogDetail, "%s: [INFO] WSRatio = %d\n", f, *wsRatio);
}

void CPQDCFW::SceneHistProc(unsigned short const* h, unsigned short* fir) {
    DC_ENTRY(SceneHistProc);
    const char* f = "SceneHistProc";
    int g[kSegments];
    for (int k = 0; k < kSegments; ++k) g[k] = 0;
    // The 17 bins are folded into 16 segments without losing any count. End bins go whole to the
    // end segments, and an inner bin is split between its neighbours, with the odd unit going to
    // the lower one: 5 becomes 3 and 2.
    g[0] += h[0];
    g[kSegments - 1] += h[kSegments];
    for (int i = 1; i < kSegments; ++i) {
        g[i - 1] += (h[i] + 1) / 2;
        g[i] += h[i] / 2;
    }
    int sorted[kSegments];
    std::memcpy(sorted, g, sizeof g);
    std::qsort(sorted, kSegments, sizeof sorted[0], CompareInt);
    int64_t top = 0;
    for (int k = 8; k < kSegments; ++k) top += sorted[k];
    // L, the rounded mean of the eight largest segments, is the ceiling for clipping; Q, the
    // smallest of those eight, is the level a dark segment must reach to be stretched.
    const int64_t L = static_cast<uint16_t>((top + 4) >> 3);
    const int Q = sorted[8];

    int64_t clip[kSegments];
    for (int k = 0; k < kSegments; ++k) clip[k] = L < g[k] ? L : g[k];
    // If none of the five darkest segments reaches Q, these starting values leave mx below mn and
    // the stretch is skipped. The same test keeps the divisor mx - mn above zero.
    int64_t mn = 512, mx = 0;
    for (int k = 0; k < 5; ++k) {
        if (clip[k] < Q) continue;
        if (clip[k] < mn) mn = clip[k];
        if (clip[k] > mx) mx = clip[k];
    }
    if (mx > mn) {
        // Spread the qualifying dark segments over lo..L; formed in 64 bits,
        // never by shifting a negative value left.
        const int64_t lo = mn <= 32 ? 32 : mn;
        // G is a gain in 1024ths. With L = 100, mn = 40 and mx = 80 it is 1536, so a segment of 60
        // moves to 70 and the one at 80 reaches 100.
        const int64_t G = ((L - lo) * 1024 + (mx - mn) / 2) / (mx - mn);
        for (int k = 0; k < 5; ++k)
            if (clip[k] >= Q) clip[k] = lo + (((clip[k] - mn) * G + 512) >> 10);
    }
    for (int k = 0; k < kSegments; ++k)
        DC_LOG(kDcLogDetail, "%s: [INFO] waHistClip[%2d] = %4d  waLowPass[%2d] = %4d\n", f, k,
               static_cast<int>(clip[k]), k, fir[k]);
    const int64_t b = BinomialIdx;
    uint32_t T = 0;
    for (int k = 0; k < kSegments; ++k) {
        // BinomialIdx 0 keeps the low-pass value and 256 replaces it with the clipped histogram.
        fir[k] = static_cast<uint16_t>(((256 - b) * fir[k] + clip[k] * b + 128) >> 8);
        T += fir[k];
        DC_LOG(kDcLogDetail, "%s: [INFO] BlendedHist[%2d] = %4d\n", f, k, fir[k]);
    }
    // Scales the blend back to a total of about 512, the level the step gains work from; an empty
    // histogram gives zeros.
    for (int k = 0; k < kSegments; ++k) fir[k] = static_cast<uint16_t>(vt::div0(T / 2 + 512u * fir[k], T));
}

void CPQDCFW::StepFull2Lmt(unsigned int lmtFull, unsigned short* s) {
    DC_ENTRY(StepFull2Lmt);
    // A nonzero lmtFull means full range, where the steps need no conversion.
    if (lmtFull != 0) return;
    const char* f = "StepFull2Lmt";
    DC_LOG(kDcLogDetail, "%s: \n** Step Full to Limited **\n\n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] [idx] full step\n", f);
    for (int k = 0; k < kSegments; ++k) DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %10d\n", f, k, s[k]);
    uint16_t C[kPoints];
    C[0] = 0;
    // The steps are summed into a curve first, because the limited segments start and end between
    // full-range points.
    for (int k = 0; k < kSegments; ++k) C[k + 1] = static_cast<uint16_t>(C[k] + s[k]);
    // Limited range uses segments 1 to 14 only, so the two end steps are emptied.
    s[0] = 0;
    s[15] = 0;
    int32_t prev = 0;
    for (int k = 0; k <= 12; ++k) {
        // One limited segment spans 255/219 of a full one, so x counts in 219ths of a segment. For
        // k = 0, x = 255 gives j = 1 and r = 36: the point lies 36/219 of the way from C[1] to
        // C[2]. Subtracting the previous point turns the curve back into steps.
        const int32_t x = 255 * (k + 1);
        const int32_t j = x / 219 < 15 ? x / 219 : 15;
        const int32_t r = x - 219 * j;
        const int32_t P = C[j] + ((C[j + 1] - C[j]) * r + 110) / 219;
        s[k + 1] = static_cast<uint16_t>(P - prev);
        prev = P;
    }
    // The last used segment takes whatever remains, so the steps still total C[16].
    s[14] = static_cast<uint16_t>(C[16] - prev);
    DC_LOG(kDcLogDetail, "%s: [INFO] [idx] limited step\n", f);
    for (int k = 0; k < kSegments; ++k) DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %10d\n", f, k, s[k]);
}

void CPQDCFW::vContourStepProc(unsigned int lmtFull, unsigned short* s) {
    DC_ENTRY(vContourStepProc);
    const bool full = lmtFull != 0;
    const int first = full ? 0 : 1, last = full ? 15 : 14;
    // The budget is 32 per segment: 16 segments make 512, and 14 make 448. In limited range the
    // two end steps are fixed at 32 each, which brings the total to 512 again.
    const int64_t N = full ? 512 : 448;
    uint16_t R[kSegments] = {0};
    if (!full) R[0] = R[15] = 32;

    // Steps are 16-bit and the budget at most 512: the normalised steps and
    // shares fit 32-bit arithmetic (cheaper divisions than 64-bit ones).
    int32_t T = 0;
    for (int i = first; i <= last; ++i) T += s[i];
    int64_t W[kSegments] = {0};
    // Rescales the steps to the budget with rounding: a step of 100 out of 2000 becomes 26 of 512.
    // When all steps are zero, each gets an even 32.
    for (int i = first; i <= last; ++i) W[i] = T == 0 ? 32 : (s[i] * static_cast<int32_t>(N) + T / 2) / T;
    if (pADLReg->bContourHistEn != 1) {
        for (int i = first; i <= last; ++i) R[i] = static_cast<uint16_t>(W[i]);
        std::memcpy(s, R, sizeof R);
        return;
    }

    const int64_t U = pADLReg->bCStepUpperBnd;
    int64_t A[kSegments] = {0}, B[kSegments] = {0}, Cap[kSegments] = {0};
    int64_t P = N, Q = 0;
    for (int i = first; i <= last; ++i) {
        const int64_t c = wContourConf[i];
        // Splits a step into a kept part A, a claim B on the remaining budget and a ceiling Cap. W
        // = 48, c = 16 and U = 64 give A = 16, B = 24 and Cap = 40. At c = 32 the claim is zero
        // and the step stays at min(W, 32); at c = 0 nothing is reserved and the ceiling is U.
        A[i] = ((W[i] < 32 ? W[i] : 32) * c + 16) >> 5;
        B[i] = ((32 - c) * W[i] + 16) >> 5;
        Cap[i] = A[i] + (((U - A[i]) * (32 - c) + 16) >> 5);
        P -= A[i];
        Q += B[i];
        R[i] = static_cast<uint16_t>(A[i]);
    }
    // The rounded part of budget p due to claim b out of total q; without claims it is 0. The
    // 32-bit branch gives the same quotient at less cost.
    auto share_of = [](int64_t b, int64_t p, int64_t q) -> int64_t {
        if (q < 1) return 0;
        const int64_t num = b * p + (q >> 1);
        if (num >= INT32_MIN && num <= INT32_MAX && q <= INT32_MAX)
            return static_cast<int32_t>(num) / static_cast<int32_t>(q);
        return num / q;
    };
    // Cap a segment at most once: a capped segment's share is 0 and a bound
    // below its kept part would otherwise cap it again on every pass.
    bool capped[kSegments] = {false};
    // Capping a segment changes the budget and claims left for the others, so passes repeat until
    // no further segment exceeds its ceiling. Each repeat has capped at least one more, which
    // bounds the loop.
    for (bool again = true; again;) {
        again = false;
        // Shares within a pass use these frozen totals, so the outcome does not depend on the
        // order of the segments.
        const int64_t p0 = P, q0 = Q;
        for (int i = first; i <= last; ++i) {
            if (capped[i] || share_of(B[i], p0, q0) <= Cap[i] - A[i]) continue;
            R[i] = static_cast<uint16_t>(Cap[i]);
            Q -= B[i];
            P -= Cap[i] - A[i];
            B[i] = 0;
            capped[i] = again = true;
        }
    }
    int64_t sumR = 0;
    // Capped segments have a zero claim and gain nothing here; the rest divide what is left.
    for (int i = first; i <= last; ++i) R[i] = static_cast<uint16_t>(R[i] + share_of(B[i], P, Q));
    for (int i = first; i <= last; ++i) sumR += R[i];
    const int64_t m = N - sumR;
    // Caps and rounding can leave budget unspent. It goes to segments below 32 in proportion to
    // their shortfall: with m = 10, a step of 24 short by 8 of a total 40 becomes 26. Ds is
    // positive whenever some D[i] is, so the division is defined.
    if (m >= 1) {
        int64_t D[kSegments] = {0}, Ds = 0;
        for (int i = first; i <= last; ++i) {
            D[i] = R[i] <= 32 ? 32 - R[i] : 0;
            Ds += D[i];
        }
        for (int i = first; i <= last; ++i)
            if (D[i] >= 1) R[i] = static_cast<uint16_t>((D[i] * m + Ds * R[i] + Ds / 2) / Ds);
    }
    const char* f = "vContourStepProc";
    DC_LOG(kDcLogDetail, "%s: \n** vContourHist **\n", f);
    DC_LOG(kDcLogDetail, "%s: \n[INFO] [idx] ContourConf  wBase\n", f);
    for (int i = first; i <= last; ++i)
        DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %11d  %5d\n", f, i, wContourConf[i], static_cast<int>(A[i]));
    DC_LOG(kDcLogDetail, "%s: \n[INFO] [idx] UpperBound  FinalStep\n", f);
    for (int i = first; i <= last; ++i)
        DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %10d  %9d\n", f, i, static_cast<int>(Cap[i]), R[i]);
    // Copies all 16 steps, including the fixed end steps of limited range.
    std::memcpy(s, R, sizeof R);
}

namespace {

// Running sums of the steps over lo..hi-1, scaled to 512, become the curve
// points lo+1..hi-1. Leaves the identity when there is nothing to sum.
void accumulate_curve(uint32_t mask, const uint16_t* s, int lo, int hi, uint16_t* c) {
    const char* f = "LocalHistEqualized";
    uint32_t T = 0;
    uint16_t a[kSegments] = {0};
    for (int i = lo; i < hi; ++i) {
        T += s[i];
        a[i] = static_cast<uint16_t>(T);
    }
    // The caller must already have filled the curve with the identity, since this return leaves it
    // as it is.
    if (lo >= hi || T == 0) return;
    c[0] = 0;
    c[16] = kCurveMax;
    // A fixed-point factor for 512 / T in 1024ths: T = 500 gives 1049, and a running sum of 250
    // becomes (1049 * 250 + 512) >> 10 = 256.
    const uint64_t N = ((T >> 1) + (1u << 19)) / T;
    for (int i = lo; i < hi; ++i) a[i] = static_cast<uint16_t>((N * a[i] + 512) >> 10);
    // Sums start from the curve's own value at lo, so the new part joins the points below it. The
    // point at hi is not written here and keeps its identity value, or kCurveMax when hi is 16.
    for (int k = lo; k <= hi - 2; ++k) c[k + 1] = static_cast<uint16_t>(min_u32(a[k] + c[lo], kCurveMax));
    DC_LOG_IF(mask, kDcLogDetail, "%s: \n** Luma Curve Accumulate **\n\n", f);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] TotalSum = %d\n", f, T);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] LUMA_MAX = %d\n", f, kCurveMax);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4Normization = %d\n", f, static_cast<int>(N));
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] <Idx> <u1Offset> <u1OffsetAcc> <waLumaCurve>\n", f);
    for (int i = lo; i < hi; ++i)
        DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] [%d] %20d %20d %20d\n", f, i, s[i], a[i], c[i]);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] [%d] %s %s %d\n", f, hi, "---------------     ",
              "---------------     ", c[hi]);
}

}  // namespace

// Builds the whole curve: offsets and bounds first, then the smoothed histogram, optional scene
// changes, steps for the black, white and mid regions, range conversion, contour redistribution
// and the final accumulation. The order matters, as each stage rewrites the arrays or members the
// next one reads.
void CPQDCFW::LocalHistEqualized(unsigned short const* hist, unsigned int lmtFull, unsigned short* curve) {
    const char* f = "LocalHistEqualized";
    vDrvDynamicADLPara();
    ADLReg& r = *pADLReg;
    const int BL = static_cast<int>(min_u32(r.bBSLevel, 16u));
    const int WL = static_cast<int>(min_u32(r.bWSLevel, 16u));
    const uint32_t lo0 = min_u32(r.bLevelLowBnd, 16u), hi0 = min_u32(r.bLevelHighBnd, 16u);
    // The sorted and capped bounds are written back to the register block, so later readers of
    // these two registers see them in order and within 16.
    r.bLevelLowBnd = min_u32(lo0, hi0);
    r.bLevelHighBnd = lo0 < hi0 ? hi0 : lo0;
    const int lo = static_cast<int>(r.bLevelLowBnd), hi = static_cast<int>(r.bLevelHighBnd);

    DC_ENTRY(LocalHistEqualized);
    DC_LOG(kDcLogDetail, "%s: [INFO] bBSAdaptiveLmt = %d\n", f, r.bBSAdaptiveLmt);
    DC_LOG(kDcLogDetail, "%s: [INFO] bBlackIndex = %d\n", f, bBlackIndex);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4BSLimit = %d\n", f, r.bBSRatio);
    DC_LOG(kDcLogDetail, "%s: [INFO] bWSAdaptiveLmt = %d\n", f, r.bWSAdaptiveLmt);
    DC_LOG(kDcLogDetail, "%s: [INFO] bWhiteIndex = %d\n", f, bWhiteIndex);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4WSLimit = %d\n", f, r.bWSRatio);
    vDrvADLBuildDefault(curve);

    uint16_t fir[kSegments] = {0};
    // Passing the shared kernel itself avoids a copy, and the call sets bParamChange for the
    // HistFIR call after it.
    LowPassFilter(g_kernel.u4FIR);
    HistFIR(hist, fir, g_kernel.u4FIR);
    Gains g = {r.bBSDCGain, r.bBSACGain, r.bWSDCGain, r.bWSACGain, r.bMIDDCGain, r.bMIDACGain, r.bBSRatio, r.bWSRatio};
    if (r.SceneProcEn == 1) {
        // The indices come first because both following calls blend by them.
        ComputeSceneIdx(hist);
        SceneSettings(&g.bsDC, &g.bsAC, &g.wsDC, &g.wsAC, &g.midDC, &g.midAC, &g.bsRatio, &g.wsRatio);
        SceneHistProc(hist, fir);
    }

    uint16_t s[kSegments] = {0};
    int segs[kSegments];
    const int LB = r.bBSOnOff != 0 ? BL : 0;
    const Region black = {"BS", r.bBSDCGain, g.bsDC, g.bsAC, adaptive_ratio(g.bsRatio, r.bBSAdaptiveLmt, bBlackIndex),
                          static_cast<uint8_t>(r.bStrongBSOffset), bBSOffset};
    int n = 0;
    // Black segments run upward from the low bound, so the dynamic offset is spent on the darkest
    // ones first.
    for (int i = lo; i < LB; ++i) segs[n++] = i;
    stretch_region(u4LogMask, black, segs, n, static_cast<uint32_t>(BL), fir, s);

    const int LW = r.bWSOnOff != 0 ? WL : 0;
    const Region white = {"WS", r.bWSDCGain, g.wsDC, g.wsAC, adaptive_ratio(g.wsRatio, r.bWSAdaptiveLmt, bWhiteIndex),
                          static_cast<uint8_t>(r.bStrongWSOffset), bWSOffset};
    n = 0;
    // White segments run downward, mirroring the low bound at the top: lo = 2 and LW = 5 visit 13,
    // 12 and 11. Where the regions overlap, these later steps replace the black ones.
    for (int k = 0; k < LW - lo; ++k) segs[n++] = 15 - lo - k;
    stretch_region(u4LogMask, white, segs, n, static_cast<uint32_t>(WL), fir, s);

    DC_LOG(kDcLogDetail, "%s: \n** MID Region **\n\n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4MIDEqOffset = %d\n", f, g.midDC);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4MIDEqGain = %d\n", f, g.midAC);
    DC_LOG(kDcLogDetail, "%s: [INFO] <HistIdx> <LumaPoint> <u1Offset>\n", f);
    const int m1 = LW < lo ? 16 : 16 - LW;
    // The mid region fills the gap between black and white and is empty when they meet. With lo =
    // 2 and LW = 5 it stops after segment 10.
    for (int i = LB > lo ? LB : lo; i < m1; ++i) {
        // Mid steps have no base or offset: a DC gain of 16, an AC gain of 128 and a smoothed
        // value of 20 give 36.
        s[i] = static_cast<uint16_t>(g.midDC + ((static_cast<uint64_t>(g.midAC) * fir[i]) >> 7));
        DC_LOG(kDcLogDetail, "%s: [INFO] [%d] %20d %20d\n", f, i, 32 * (i + 1), s[i]);
    }

    // Conversion must precede the contour step, which in limited range reads segments 1 to 14 only
    // and fixes the two ends itself.
    StepFull2Lmt(lmtFull, s);
    vContourStepProc(lmtFull, s);
    accumulate_curve(u4LogMask, s, lo, hi, curve);
}
