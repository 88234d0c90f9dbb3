// Dynamic contrast: the frame driver and the statistics steps that run
// before the curve is built (picture level, full-range histogram, contour
// statistics, chroma-boost/contour/skin settings, normalisation, indices).
#include <cstddef>
#include <cstring>

#include "common/vt_math.h"
#include "dc/dc_internal.h"

using namespace dc;

namespace {

// Runs one frame of dynamic contrast: it gathers picture statistics, settles the chroma, contour
// and skin settings, then passes a luma curve from stage to stage until the temporal filter writes
// the result. The order matters because later steps read members that earlier ones fill:
// dwFullHist feeds the normalisation, ContourConfSum the chroma gain, and waHistWeight the
// detection, the black and white indices and some curve stages. The register block supplies the
// tuning and also carries the cut flag between steps. The output curve starts as the identity, so
// exits after that point still hand back a curve.
constexpr uint32_t kLargeArea = 0x40000;  // above it the bins are scaled down by 256
constexpr int kContourRegWord = offsetof(ADLReg, bContourEdsSlope) / 4;
constexpr int kContourOutWord = offsetof(ADLOutput, contour_eds_slope) / 4;
// vControlHWSettings copies these settings as eight consecutive words, so the first and last
// fields must be equally far apart in both structs. The order of the fields between them is not
// checked here and has to be kept in step by hand.
static_assert(offsetof(ADLReg, bSignChangeTh) / 4 == kContourRegWord + 7, "eight contour words");
static_assert(offsetof(ADLOutput, signchange_th) / 4 == kContourOutWord + 7, "eight contour words");

uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }
uint32_t max_u32(uint32_t a, uint32_t b) { return a < b ? b : a; }

uint32_t sum16(const uint16_t* v, int n) {
    uint32_t s = 0;
    for (int i = 0; i < n; ++i) s += v[i];
    return s;
}

// Chroma-boost target from the contour confidence: gMax up to thLo, gMin
// from thHi, a rounded straight line between.
uint32_t cboost_target(const ADLReg& r, uint32_t S) {
    // Sorting both pairs lets the registers be given in either order, and the gain never rises
    // with the confidence. With thresholds 10 and 20 and gains 200 and 100, S = 15 gives (2000 + 5
    // - 500) / 10 = 150.
    const uint64_t thLo = min_u32(r.bCboostContourThL, r.bCboostContourThH);
    const uint64_t thHi = max_u32(r.bCboostContourThL, r.bCboostContourThH);
    const uint64_t gMax = max_u32(r.bCboostGainL, r.bCboostGainH);
    const uint64_t gMin = min_u32(r.bCboostGainL, r.bCboostGainH);
    // These two tests also catch equal thresholds, so the divisor R below is never 0.
    if (S <= thLo) return static_cast<uint32_t>(gMax);
    if (S >= thHi) return static_cast<uint32_t>(gMin);
    // Formed in 128 bits: gains and thresholds are any 32-bit tuning words.
    using u128 = unsigned __int128;
    const u128 R = thHi - thLo;
    return static_cast<uint32_t>((gMax * R + R / 2 - static_cast<u128>(gMax - gMin) * (S - thLo)) / R);
}

}  // namespace

void CPQDCFW::onCalculate(ADLInput const& in, ADLOutput* out) {
    if (out == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: [ERROR] null output: frame ignored\n", "onCalculate");
        return;
    }
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ onCalculate ] **\n", "onCalculate");
    // Filled before any decision, so a frame with the feature off or with a zero histogram sum
    // returns the identity curve.
    for (int i = 0; i < kPoints; ++i) out->LumaCurve[i] = identity_point(i);
    out->dync_cboost_yoffset = in.dync_cboost_yoffset;
    vLoadFWSettings(in.HDR_Mode);
    if (pADLReg->bALOnOff == 0) {
        if (u4LogMask & kDcLogFrameDump) dump_frame(*this, in, *out, false);
        return;
    }
    if (u4LogMask & kDcLogFrameDump) dump_frame(*this, in, *out, true);
    u4FrameCnt += 1;

    BasicInfoCal(in.LumaSum, in.ImgArea, in.ColorHist, &u4APL, &u4SkinRatio);
    LmtFullSettings1(in.LmtFullSwitch, in.ImgArea, in.LumaHist, in.ContourHist, out);
    vContourStatistics(in.LmtFullSwitch, in.LumaHist, in.ContourHist);
    // Must follow vContourStatistics, whose ContourConfSum it reads, and precede the detection,
    // which overwrites bADLSceneChange. Moving it would change which frame's cut makes the chroma
    // gain jump.
    vControlHWSettings(out);
    u1DrvGetLumaHistWeight(dwFullHist, waHistWeight, static_cast<unsigned short>(kHistBase));
    pADLReg->bADLSceneChange = bDrvADLDetectSceneChanged(waHistWeight, u4APL, in.VideoImgSwitch);
    DC_LOG(kDcLogDetail, "%s: [INFO] bADLSceneChange = %d\n", "onCalculate", pADLReg->bADLSceneChange);
    // By now the detection has taken this frame into its history and the hardware settings are
    // written. Only the curve stages are skipped, and with them the recording of target and final
    // curve in pDCsharedata.
    if (sum16(waHistWeight, kPoints) == 0) {
        DC_LOG(kDcLogDetail, "%s: [INFO] Histogram Sum = 0 ---> exit\n", "onCalculate");
        return;
    }
    vDrvGetBlackWhiteIndex(waHistWeight);
    // Each stage takes the array handed to the one before it, so the calls cannot be reordered
    // freely. The two user curves work on waSkinCurve itself, which then becomes the low pass's
    // target.
    LocalHistEqualized(waHistWeight, in.LmtFullSwitch, waHECurve);
    vContourLumaCurve(waHECurve, waContourCurve);
    vSpikeLumaCurve(waContourCurve, waSpikeCurve, waHistWeight);
    vBuildSecondLumaCurve(waSpikeCurve, waSkinCurve, u4SkinRatio);
    vDrvApplyUserCurve1(waSkinCurve, static_cast<unsigned char>(pADLReg->bYGammaIdx1));
    vDrvApplyUserCurve2(waSkinCurve, static_cast<unsigned char>(pADLReg->bYGammaIdx2));
    vDrvADLLumaCurveLowPass(waSkinCurve, out->LumaCurve);
    if (u4LogMask & kDcLogFinalDump) dump_final(*this, *out);
}

// The level is rounded and the skin ratio truncated: LumaSum 1000 over area 300 gives 1150 / 300 =
// 3, and ColorHist 100 gives 25600 / 300 = 85, on a scale where 256 stands for the whole area. The
// frame driver passes u4APL and u4SkinRatio, so this call refreshes those members; if either
// pointer is null, neither is written.
void CPQDCFW::BasicInfoCal(unsigned int LumaSum, unsigned int ImgArea, unsigned int ColorHist,
                           unsigned int* apl, unsigned int* skinRatio) {
    if (apl == nullptr || skinRatio == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: [ERROR] null result\n", "BasicInfoCal");
        return;
    }
    // Unsigned 32-bit arithmetic: the sums wrap as the hardware's do.
    *apl = vt::div0(LumaSum + ImgArea / 2, ImgArea);
    *skinRatio = vt::div0(ColorHist * 256u, ImgArea);
    const char* f = "BasicInfoCal";
    DC_ENTRY(BasicInfoCal);
    DC_LOG(kDcLogDetail, "%s: [INFO] LumaSum = %d\n", f, LumaSum);
    DC_LOG(kDcLogDetail, "%s: [INFO] ImgArea = %d\n", f, ImgArea);
    DC_LOG(kDcLogDetail, "%s: [INFO] ColorHist = %d\n", f, ColorHist);
    DC_LOG(kDcLogDetail, "%s: [INFO] APL = %d\n", f, *apl);
    DC_LOG(kDcLogDetail, "%s: [INFO] SkinRatio = %d\n", f, *skinRatio);
}

void CPQDCFW::LmtFullSettings1(unsigned int LmtFullSwitch, unsigned int ImgArea, unsigned int const* LumaHist,
                               unsigned int const* ContourHist, ADLOutput* out) {
    DC_ENTRY(LmtFullSettings1);
    const char* f = "LmtFullSettings1";
    // Replaces the value that onCalculate copied from the input, so the input's offset survives
    // only when the feature is off.
    out->dync_cboost_yoffset = LmtFullSwitch != 0 ? 0u : 16u;
    if (LmtFullSwitch != 0) DC_LOG(kDcLogDetail, "%s: \n** Full Range **\n", f);
    else DC_LOG(kDcLogDetail, "%s: \n** Limited Range **\n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] DynC cboost_offset = %d\n\n", f, out->dync_cboost_yoffset);
    uint32_t h[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        // The counts are unsigned, so a contour bin larger than its luma bin is turned into 0
        // here; 30 - 50 would otherwise wrap to a huge count. Any bHistDiffEn other than 1 passes
        // the luma bins through.
        const bool diff = pADLReg->bHistDiffEn == 1;
        h[i] = !diff ? LumaHist[i] : (ContourHist[i] > LumaHist[i] ? 0u : LumaHist[i] - ContourHist[i]);
    }
    HistLmt2Full(LmtFullSwitch, ImgArea, h, dwFullHist);
}

void CPQDCFW::HistLmt2Full(unsigned int LmtFullSwitch, unsigned int ImgArea, unsigned int const* hist,
                           unsigned int* fullHist) {
    DC_ENTRY(HistLmt2Full);
    const char* f = "HistLmt2Full";
    // Signed, because the interpolation below subtracts neighbouring bins and a falling pair gives
    // a negative step. For large areas each bin is divided by 256 with rounding, so 1000 becomes
    // 1128 >> 8 = 4.
    int64_t h[kPoints];
    for (int i = 0; i < kPoints; ++i)
        h[i] = ImgArea > kLargeArea ? (static_cast<int64_t>(hist[i]) + 128) >> 8 : hist[i];
    if (LmtFullSwitch != 0) {
        for (int i = 0; i < kPoints; ++i) fullHist[i] = static_cast<uint32_t>(h[i]);
        DC_LOG(kDcLogDetail, "%s: [INFO] [ i ] Full Hist\n", f);
        for (int i = 0; i < kPoints; ++i) DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %9d\n", f, i, fullHist[i]);
        return;
    }
    // Bins 1..15 cover luma 16..240: resample them onto 17 full-range bins.
    // Host counts may be large, so the interpolation is formed in 64 bits.
    for (int i = 0; i < kPoints; ++i) {
        // Output bin i sits 219 * i / 255 bins past input bin 1. For i = 16, p is 3504, k is 13
        // and frac is 189, so the highest bin read is h[15], and h[0] and h[16] are left out. The
        // total is not preserved; the later normalisation rescales it.
        const int p = 219 * i, k = p / 255, frac = p % 255;
        fullHist[i] = static_cast<uint32_t>(h[k + 1] + ((h[k + 2] - h[k + 1]) * frac + 128) / 255);
    }
    DC_LOG(kDcLogDetail, "%s: [INFO] [ i ] Limited Hist vs. Full Hist\n", f);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %12d     %9d\n", f, i, static_cast<int>(h[i]), fullHist[i]);
}

void CPQDCFW::vContourStatistics(unsigned int LmtFullSwitch, unsigned int const* LumaHist,
                                 unsigned int const* ContourHist) {
    DC_ENTRY(vContourStatistics);
    // Cleared ahead of the enable test, so switching the contour histogram off leaves zeros and
    // not the last frame's figures. In limited range segments 0 and 15 are skipped below and stay
    // 0 for the same reason.
    std::memset(wContourConf, 0, sizeof wContourConf);
    ContourConfSum = 0;
    ContourRatio = 0;
    if (pADLReg->bContourHistEn != 1) return;
    const char* f = "vContourStatistics";
    uint32_t Y16[kSegments] = {0}, C16[kSegments] = {0};
    for (int i = 0; i < kPoints; ++i) {
        // An inner bin is added to the segments on both sides of it. The end bins border a single
        // segment and are added to it twice, so every bin has the same weight overall. Luma and
        // contour are treated alike, which keeps their ratios meaningful.
        const int a = i > 0 ? i - 1 : 0, b = i < 15 ? i : 15;
        Y16[a] += LumaHist[i] >> 11;
        Y16[b] += LumaHist[i] >> 11;
        C16[a] += ContourHist[i] >> 11;
        C16[b] += ContourHist[i] >> 11;
    }
    const int first = LmtFullSwitch != 0 ? 0 : 1, last = LmtFullSwitch != 0 ? 15 : 14;
    int64_t ySum = 0, cSum = 0;
    for (int j = first; j <= last; ++j) {
        ySum += Y16[j];
        cSum += C16[j];
    }
    // The contour share of the luma count, rounded and with 256 as the whole: 30 out of 120 gives
    // (7680 + 60) / 120 = 64. With no luma counted it reports 255 and avoids the division.
    ContourRatio = ySum < 1 ? 255u : static_cast<uint32_t>(vt::clamp<int64_t>((cSum * 256 + ySum / 2) / ySum, 0, 255));
    int64_t cp[kSegments] = {0};
    for (int j = first; j <= last; ++j) {
        // Interval sums are below 2^22, so the percentage fits 32 bits.
        cp[j] = Y16[j] == 0 ? 0 : vt::clamp<int64_t>(C16[j] * 100u / Y16[j], 0, 100);
        // The signed difference lets a share below the threshold end as 0 instead of wrapping. A
        // share of 40 with threshold 30 and slope 16 gives t = 160 and a confidence of 168 >> 4 =
        // 10. A t of 519 is the last that rounds to 32, so the cap keeps each confidence within 0
        // to 32.
        const int64_t over = cp[j] - static_cast<int64_t>(pADLReg->bCPercentTh);
        const int64_t t = (over > 0 ? over : 0) * static_cast<int64_t>(pADLReg->bCPercentSlope);
        wContourConf[j] = static_cast<uint16_t>(t > 519 ? 32 : (t + 8) >> 4);
        ContourConfSum += wContourConf[j];
    }
    DC_LOG(kDcLogDetail, "%s: \n** vContourStatistics **\n", f);
    DC_LOG(kDcLogDetail, "%s: \n[INFO] [idx]    YHist      CHist\n", f);
    for (int j = first; j <= last; ++j)
        DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %10d  %10d\n", f, j, LumaHist[j], ContourHist[j]);
    DC_LOG(kDcLogDetail, "%s: \n[INFO] [idx] YHist16bin  CHist16bin  Cpercent  ContourConf\n", f);
    for (int j = first; j <= last; ++j)
        DC_LOG(kDcLogDetail, "%s: [INFO] [ %2d] %10d  %10d  %8d  %11d\n", f, j, Y16[j], C16[j],
               static_cast<int>(cp[j]), wContourConf[j]);
    DC_LOG(kDcLogDetail, "%s: [INFO] ContourConfSum = %d\n", f, ContourConfSum);
    DC_LOG(kDcLogDetail, "%s: [INFO] CHistSum = %d\n", f, static_cast<int>(cSum));
    DC_LOG(kDcLogDetail, "%s: [INFO] YHistSum = %d\n", f, static_cast<int>(ySum));
    DC_LOG(kDcLogDetail, "%s: [INFO] ContourRatio = %d\n", f, ContourRatio);
}

void CPQDCFW::vControlHWSettings(ADLOutput* out) {
    DC_ENTRY(vControlHWSettings);
    const char* f = "vControlHWSettings";
    const ADLReg& r = *pADLReg;
    // An enable word counts as on only when it is exactly 1. The adaptive gain also needs the
    // contour histogram, because ContourConfSum is 0 without it; otherwise the gain is fixed at
    // bCboostGainH.
    if (r.bCtrlCboostGainEn != 1) {
        out->cboost_gain = 128;
    } else if (r.bAdapCboostGainEn != 1 || r.bContourHistEn != 1) {
        out->cboost_gain = r.bCboostGainH;
    } else {
        const uint32_t target = cboost_target(r, ContourConfSum);
        // The scene-change flag is the previous frame's: this frame's
        // detection runs later.
        if (r.bADLSceneChange != 0 && r.bEnforceIIRCboostEn != 1) {
            // Loads the filter state along with the output; otherwise the next filtered frame
            // would pull the gain back toward its old value.
            u4CboostGainPre = target * 64u;
            out->cboost_gain = target;
        } else {
            // k runs from 1 to 63: the added 1 gives the target some weight even at strength 0,
            // and the 64-bit sum stops the largest register value from wrapping to 0. With
            // strength 3, state 8192 and target 64, the state becomes 256 + 7680 = 7936, a gain of
            // 124.
            const uint64_t k = static_cast<uint64_t>(r.bIIRStrengthCboost) + 1 < 63 ? r.bIIRStrengthCboost + 1ull : 63;
            u4CboostGainPre = static_cast<uint32_t>(k * target + (((64 - k) * u4CboostGainPre + 32) >> 6));
            out->cboost_gain = static_cast<uint32_t>((static_cast<uint64_t>(u4CboostGainPre) + 32) >> 6);
        }
        DC_LOG(kDcLogDetail, "%s: Adjust Chroma Boost Gain Dynamically\n", f);
        DC_LOG(kDcLogDetail, "%s: [INFO] ContourConfSum = %d\n", f, ContourConfSum);
        DC_LOG(kDcLogDetail, "%s: [INFO] u4CboostGainTar = %d\n", f, target);
        DC_LOG(kDcLogDetail, "%s: [INFO] u4CboostGainPre = %d\n", f, u4CboostGainPre);
        DC_LOG(kDcLogDetail, "%s: [INFO] u4CboostGainCur = %d\n", f, out->cboost_gain);
    }
    // Contour settings: output words 21..28 from register words 73..80.
    static const uint32_t kFixedContour[8] = {8, 8, 16, 0, 47, 0, 47, 31};
    // Copying by word index relies on the layout that the static asserts at the top check. The
    // eight output words are written on every call, from the registers or from the fixed set.
    const uint32_t* src = r.bCtrlContourWgtEn == 1 ? words(&r) + kContourRegWord : kFixedContour;
    uint32_t* dst = reinterpret_cast<uint32_t*>(out) + kContourOutWord;
    for (int k = 0; k < 8; ++k) dst[k] = src[k];
    out->skin_conf_en = r.bCtrlPixelSkinEn == 1 ? r.bSkinConfEn : 0u;
    out->w1_skin_bright_wgt = r.bCtrlPixelSkinEn == 1 ? r.bSkinBrightWgt : 16u;
    out->w1_skin_dark_wgt = r.bCtrlPixelSkinEn == 1 ? r.bSkinDarkWgt : 63u;
}

// The reciprocal is formed in 32 bits. A base of 512 shifts to 2^31 and half the total adds at
// most 2^31 - 1, so it just fits; a larger base can overflow. The cum array is big enough because
// bins is an unsigned char, at most 255.
void CPQDCFW::bHistogramNormalization(unsigned int const* hist, unsigned short* out, unsigned char bins,
                                      unsigned short base) {
    const int n = bins;
    uint32_t cum[256];
    uint32_t total = 0;
    for (int i = 0; i < n; ++i) cum[i] = total += hist[i];
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag]                        bHistogramNormalization **\n",
           "bHistogramNormalization");
    if (n == 0 || total == 0) return;
    const char* f = "bHistogramNormalization";
    // One reciprocal with 22 fraction bits instead of a division per bin.
    const uint32_t div = ((total >> 1) + (static_cast<uint32_t>(base) << 22)) / total;
    DC_LOG(kDcLogDetail, "%s: [INFO] dwHistSum = %d\n", f, total);
    DC_LOG(kDcLogDetail, "%s: [INFO] wBase = %d\n", f, base);
    DC_LOG(kDcLogDetail, "%s: [INFO] dwDiv = %d\n", f, div);
    DC_LOG(kDcLogDetail, "%s: [INFO] (1<<ShiftBit) = %d\n", f, 1 << 22);
    DC_LOG(kDcLogDetail, "%s: [INFO] bin        Original_Histogram        Normalized_Histogram        Accumulated_Histogram\n", f);
    // Rounding the running total and taking differences keeps rounding errors from piling up.
    // Three bins of 1 with base 512 give running values 171, 341 and 512, hence bins 171, 170 and
    // 171; rounding each bin alone would give 171 three times, 513 in all.
    uint32_t prev = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>((static_cast<uint64_t>(cum[i]) * div + (1u << 21)) >> 22);
        out[i] = static_cast<uint16_t>(c - prev);
        prev = c;
        DC_LOG(kDcLogDetail, "%s: [INFO] [ %d ] %10d %10d %10d\n", f, i, hist[i], out[i], c);
    }
}

void CPQDCFW::u1DrvGetLumaHistWeight(unsigned int const* hist, unsigned short* out, unsigned short base) {
    DC_ENTRY(u1DrvGetLumaHistWeight);
    if (base != 0) bHistogramNormalization(hist, out, kPoints, base);
}

// Bins 0 to 7 count as dark and 9 to 16 as bright, with the weight greatest toward each end; bin 8
// counts for neither.
void CPQDCFW::vDrvGetBlackWhiteIndex(unsigned short const* h) {
    static const uint32_t kBlack[8] = {48, 48, 28, 19, 15, 11, 7, 3};
    static const uint32_t kWhite[8] = {3, 7, 11, 15, 19, 23, 27, 31};
    uint32_t black = 0, white = 0;
    // With all 512 in bin 0 the dark sum is 24576 and the index 256, which the cap lowers to 255;
    // without it the cast to eight bits would wrap to 0. With 256 in bin 0 and the rest in bin 8
    // the index is 128.
    for (int i = 0; i < 8; ++i) {
        black += kBlack[i] * h[i];
        white += kWhite[i] * h[9 + i];
    }
    // 24576 = 512 * 48 (all pixels in bin 0), 15872 = 512 * 31.
    bBlackIndex = static_cast<uint8_t>(min_u32((black * 256u + 12288u) / 24576u, 255u));
    bWhiteIndex = static_cast<uint8_t>(min_u32((white * 256u + 7936u) / 15872u, 255u));
    DC_ENTRY(vDrvGetBlackWhiteIndex);
    const char* f = "vDrvGetBlackWhiteIndex";
    DC_LOG(kDcLogDetail, "%s: [INFO] dwBlackPxlIdx = %d\n", f, black);
    DC_LOG(kDcLogDetail, "%s: [INFO] LUMA_HIST_NORM_BASE*wBlackWeighting[0] = %d\n", f, 24576);
    DC_LOG(kDcLogDetail, "%s: [INFO] bBlackIndex = %d\n", f, bBlackIndex);
    DC_LOG(kDcLogDetail, "%s: [INFO] dwWhitePxlIdx = %d\n", f, white);
    DC_LOG(kDcLogDetail, "%s: [INFO] LUMA_HIST_NORM_BASE*wWhiteWeighting[0] = %d\n", f, 15872);
    DC_LOG(kDcLogDetail, "%s: [INFO] bWhiteIndex = %d\n", f, bWhiteIndex);
}
