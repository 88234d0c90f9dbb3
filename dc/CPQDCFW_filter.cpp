// Dynamic contrast: scene-change detection and the temporal curve filter.
// The filter state is the curve times 64; weights are out of 64.
#include <cmath>

#include "dc/dc_internal.h"

using namespace dc;

namespace {

// Decides for each frame whether the picture has cut to a new scene, then moves the luma curve
// toward its target at a pace that depends on the answer. Detection compares the new bins and
// level with those it stored last time; the frame driver puts its result in the register block,
// beside the filter strength. The low pass has to run afterwards, since it picks its branch from
// that flag and its weight from that strength. It advances waTCurvePre and records target and
// output in pDCsharedata, which later detections and hold frames read back.
constexpr double kTermMax = 0.0275;  // one term of the filter strength

uint32_t absdiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// The frame's change measures against the previous frame and the last target.
struct SceneMeasures {
    // maxDiff is the largest change of a single bin, while totalDiff and targetDiff are sums over
    // the bins. Both sums are divided by 4 before they meet bTotalDiffThreshold, so a threshold of
    // 50 is passed from a sum of 204 upward.
    uint32_t maxDiff, totalDiff, aplDiff, targetDiff;
};

// A strength term: at most kTermMax, in proportion below its threshold. The
// quotient is single precision, the product double. 0/0 reports `undefined`.
double strength_term(uint32_t q, uint32_t th, bool* undefined) {
    // Testing this first makes a change against a zero threshold count as a full term; only 0
    // against 0 gets as far as the next check. With q = 5 and th = 10 the term is 0.01375.
    if (q > th) return kTermMax;
    if (th == 0) {
        *undefined = true;  // q is 0 too
        return 0.0;
    }
    return kTermMax * static_cast<double>(static_cast<float>(q) / static_cast<float>(th));
}

// Has no check for a zero threshold, unlike strength_term; the results go to the log and not into
// the filter.
float quotient(uint32_t q, uint32_t th) { return static_cast<float>(q) / static_cast<float>(th); }

// Filter strength without a cut: the running sum of the four terms rounded
// to single precision after each, times 16, truncated.
uint32_t filter_strength(const SceneMeasures& m, const ADLReg& r) {
    bool undefined = false;
    const uint32_t q[4] = {m.maxDiff, m.totalDiff >> 2, m.aplDiff, m.targetDiff >> 2};
    const uint32_t th[4] = {r.bMaxDiffThreshold, r.bTotalDiffThreshold, r.bAPLDiffThreshold,
                            r.bTotalDiffThreshold};
    // Four full terms add up to 0.11, and 0.11 * 16 = 1.76 truncates to 1, so the strength is
    // either 0 or 1. Three full terms still give 1 (1.32), two alone give 0 (0.88). The step lies
    // at a sum of 0.0625, where the rounding after each addition can decide the result, so the
    // additions must not be merged or reordered.
    float sum = static_cast<float>(strength_term(q[0], th[0], &undefined));
    for (int t = 1; t < 4; ++t) sum = static_cast<float>(sum + strength_term(q[t], th[t], &undefined));
    // A single 0/0 term voids the whole sum, even when the others are full. Strength 0 makes
    // filter_step keep the state as it is.
    if (undefined) return 0;
    return static_cast<uint32_t>(std::floor(static_cast<double>(sum) * 0.25 * 64.0));
}

// The average logged as temp_bIIRStrength covers three of the four quotients and does not drive
// the filter. Callers store bIIRStrength first, so the last line shows this frame's value.
void log_strength(uint32_t mask, const SceneMeasures& m, const ADLReg& r) {
    const char* f = "bDrvADLDetectSceneChanged";
    const float q1 = quotient(m.maxDiff, r.bMaxDiffThreshold);
    const float q2 = quotient(m.totalDiff >> 2, r.bTotalDiffThreshold);
    const float q3 = quotient(m.aplDiff, r.bAPLDiffThreshold);
    const float q4 = quotient(m.targetDiff >> 2, r.bTotalDiffThreshold);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4MaxDiff / pADLReg->bMaxDiffThreshold = %f\n", f, q1);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] (u4TotalDiff >> 2) / pADLReg->bTotalDiffThreshold = %f\n", f, q2);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4AplDiff / pADLReg->bAPLDiffThreshold = %f\n", f, q3);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] (u4Diff_cur_PreTarget >> 2) / pADLReg->bTotalDiffThreshold = %f\n",
              f, q4);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] temp_bIIRStrength = %f\n", f, (q1 + q2 + q3) / 3.0);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] pADLReg->bIIRStrength = %f\n", f,
              static_cast<double>(r.bIIRStrength));
}

void log_measures(uint32_t mask, const SceneMeasures& m, const ADLReg& r, uint32_t still, uint32_t preApl) {
    const char* f = "bDrvADLDetectSceneChanged";
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] pADLReg->bForceScenceChangeEn = %d\n\n", f, r.bForceScenceChangeEn);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] pADLReg->bForceScenceChange2En = %d\n\n", f, r.bForceScenceChange2En);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] pADLReg->bForceScenceChange2 = %d\n\n", f, r.bForceScenceChange2);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] VideoImgSwitch = %d\n\n", f, still);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4PreAPL = %d\n\n", f, preApl);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4MaxDiff = %d\n", f, m.maxDiff);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] bMaxDiffThreshold = %d\n\n", f, r.bMaxDiffThreshold);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4TotalDiff = %d\n", f, m.totalDiff);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4TotalDiff >> 2 = %d\n", f, m.totalDiff >> 2);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4Diff_cur_PreTarget >> 2 = %d\n", f, m.targetDiff >> 2);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] bTotalDiffThreshold = %d\n\n", f, r.bTotalDiffThreshold);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] u4AplDiff = %d\n", f, m.aplDiff);
    DC_LOG_IF(mask, kDcLogDetail, "%s: [INFO] bAPLDiffThreshold = %d\n\n", f, r.bAPLDiffThreshold);
}

// One filter step: state = T*k + (((64 - k)*state + 32) >> 6), k at most 64.
uint32_t filter_step(uint32_t target, uint32_t state, uint32_t k) {
    // The cap keeps 64 - w from wrapping when the strength register holds more than 64. At w = 64
    // the state lands on target * 64 at once and at 0 it stays put. At w = 1, target 200 and state
    // 6400 give 200 + 6300 = 6500, which reads as point 102.
    const uint64_t w = k < 64 ? k : 64;
    return static_cast<uint32_t>(target * w + (((64 - w) * state + 32) >> 6));
}

// Rounds to nearest, halves upward; widening first keeps the added 32 from wrapping a state near
// the 32-bit limit.
uint32_t state_to_point(uint32_t state) { return static_cast<uint32_t>((static_cast<uint64_t>(state) + 32) >> 6); }

// Rate-limited change on a cut: every inner point moves toward its target by
// its difference times a/m, so the largest move is about `a` curve units.
void rate_limited_change(CPQDCFW& fw, const uint32_t* T, unsigned int* out) {
    const char* f = "vDrvADLLumaCurveLowPass";
    const uint32_t u4LogMask = fw.u4LogMask;
    ADLReg& r = *fw.pADLReg;
    uint32_t* waTCurvePre = fw.waTCurvePre;
    uint32_t& SceneChangeProcFrmCnt = fw.SceneChangeProcFrmCnt;
    const PointRange pr = point_range(r);
    int64_t d[kPoints] = {0};
    int64_t m = 0;
    // Finds the largest remaining distance m in whole curve units. The differences keep their
    // sign, so points can move down as well as up.
    for (int i = pr.lo + 1; i < pr.hi; ++i) {
        d[i] = static_cast<int64_t>(T[i]) * 64 - waTCurvePre[i];
        const int64_t units = ((d[i] < 0 ? -d[i] : d[i]) + 32) >> 6;
        m = units > m ? units : m;
    }
    DC_LOG(kDcLogDetail, "%s: [INFO] MaxCurveDiff = %d\n", f, static_cast<int>(m));
    SceneChangeProcFrmCnt += 1;
    const int64_t a = r.bMaxCurveDiffAllowed;
    // With state 6400, target 200 and a = 10, d is 6400 and m is 100, so the state becomes (6400 *
    // 100 + 10 * 6400) / 100 = 7040, point 110. The points share one ratio a/m, so they close
    // their gaps in the same proportion.
    if (m > a) {
        r.bForceScenceChangeEn = 1;  // not there yet: the next frame is a cut too
        DC_LOG(kDcLogDetail, "%s: [INFO] Have Not Reach Steady State. SceneChangeProcFrmCnt = %d\n", f,
               SceneChangeProcFrmCnt);
    } else {
        // Makes the ratio a/m equal to 1, so a nonzero allowance puts each inner state exactly on
        // target * 64 instead of overshooting when less than a is left.
        m = a;
        DC_LOG(kDcLogDetail, "%s: [INFO] Reach Steady State. SceneChangeProcFrmCnt = %d\n", f, SceneChangeProcFrmCnt);
        SceneChangeProcFrmCnt = 0;
    }
    for (int i = pr.lo + 1; i < pr.hi; ++i) {
        // With no step allowed and every difference under half a unit the
        // state is already within rounding of its target: keep it.
        // The numerator is state * (m - a) + a * 64 * target >= 0; carried
        // states and tuning can take it past 64 bits.
        if (m != 0)
            waTCurvePre[i] = static_cast<uint32_t>(
                (static_cast<__int128>(waTCurvePre[i]) * m + static_cast<__int128>(a) * d[i]) / m);
        out[i] = state_to_point(waTCurvePre[i]);
    }
}

}  // namespace

unsigned int CPQDCFW::bDrvADLDetectSceneChanged(unsigned short const* hist, unsigned int APL,
                                                unsigned int VideoImgSwitch) {
    // The level difference has to be taken before u4PreAPL is overwritten below.
    SceneMeasures m = {0, 0, absdiff(APL, u4PreAPL), 0};
    for (int i = 0; i < kPoints; ++i) {
        const uint32_t d = absdiff(hist[i], wHistPre[i]);
        m.maxDiff = d > m.maxDiff ? d : m.maxDiff;
        m.totalDiff += d;
        m.targetDiff += absdiff(pDCsharedata->preTargetCurve[i], hist[i]);
    }
    // The history is refreshed ahead of the returns, so after a forced cut the next frame is still
    // measured against this one and not against an older picture.
    u4PreAPL = APL;
    for (int i = 0; i < kPoints; ++i) wHistPre[i] = hist[i];

    ADLReg& r = *pADLReg;
    DC_ENTRY(bDrvADLDetectSceneChanged);
    log_measures(u4LogMask, m, r, VideoImgSwitch, u4PreAPL);
    // A one-shot request, cleared as it is used; rate_limited_change raises it again while its
    // move is unfinished. This exit and the next two leave bIIRStrength as it stood.
    if (r.bForceScenceChangeEn != 0) {
        r.bForceScenceChangeEn = 0;
        return 1;
    }
    // While this override is on, its value replaces the measurements; a 0 suppresses the cut even
    // when VideoImgSwitch is 1.
    if (r.bForceScenceChange2En != 0) return r.bForceScenceChange2;
    if (VideoImgSwitch == 1) return 1;
    // All four measures must be strictly above their thresholds, so a jump in level alone is no
    // cut. The strength of 1 matches what filter_strength yields for four full terms.
    if (m.maxDiff > r.bMaxDiffThreshold && (m.totalDiff >> 2) > r.bTotalDiffThreshold &&
        m.aplDiff > r.bAPLDiffThreshold && (m.targetDiff >> 2) > r.bTotalDiffThreshold) {
        r.bIIRStrength = 1;
        log_strength(u4LogMask, m, r);
        return 1;
    }
    r.bIIRStrength = filter_strength(m, r);
    log_strength(u4LogMask, m, r);
    return 0;
}

void CPQDCFW::vDrvADLLumaCurveLowPass(unsigned short const* curve, unsigned int* out) {
    DC_ENTRY(vDrvADLLumaCurveLowPass);
    const char* f = "vDrvADLLumaCurveLowPass";
    ADLReg& r = *pADLReg;
    uint32_t T[kPoints];
    for (int i = 0; i < kPoints; ++i) T[i] = curve[i];
    // Clearing bADLSceneChange sends hold frames through the ordinary filter branch even if
    // detection reported a cut. The state restarts from whole output points, so its fraction is
    // dropped each time.
    if (session_switch != 0) {
        // Hold: restart from the recorded curves and ignore this frame's own.
        r.bADLSceneChange = 0;
        DC_LOG(kDcLogDetail, "%s: \n** vDrvADLLumaCurveLowPass: user changed **\n\n", f);
        DC_LOG(kDcLogDetail, "%s: [INFO] session_switch = %d\n", f, session_switch);
        DC_LOG(kDcLogDetail, "%s: [INFO] [Index]  [Before]      waTCurvePre = (pDCsharedata->preFinalCurve << 6)    waCurCurve = pDCsharedata->preTargetCurve       waCurCurve_in\n", f);
        for (int i = 0; i < kPoints; ++i) {
            waTCurvePre[i] = pDCsharedata->preFinalCurve[i] * 64u;
            T[i] = pDCsharedata->preTargetCurve[i];
            DC_LOG(kDcLogDetail, "%s: [INFO] [%d]                             %10d                                               %10d                                         %10d ",
                   f, i, waTCurvePre[i], T[i], curve[i]);
        }
        // The recorded target is written back unchanged at the end of the call, so the same target
        // lasts through the whole hold.
        session_switch -= 1;
    }
    DC_LOG(kDcLogDetail, "%s: \n** vDrvADLLumaCurveLowPass **\n\n", f);
    DC_LOG(kDcLogDetail, "%s: [INFO] session_switch = %d\n", f, session_switch);
    DC_LOG(kDcLogDetail, "%s: [INFO] bADLSceneChange = %d\n", f, r.bADLSceneChange);
    DC_LOG(kDcLogDetail, "%s: [INFO] bIIRStrength = %d\n", f, r.bIIRStrength);
    DC_LOG(kDcLogDetail, "%s: [INFO] waTCurvePre[Before]    waCurCurve\n", f);
    for (int i = 0; i < kPoints; ++i) DC_LOG(kDcLogDetail, "%s: [INFO] [%d] %10d    %10d ", f, i, waTCurvePre[i], T[i]);

    const PointRange pr = point_range(r);
    const uint32_t k = r.bIIRStrength;
    // Without a cut only points strictly between pr.lo and pr.hi are written; the others keep what
    // the caller put in out, which in onCalculate is the identity curve.
    if (r.bADLSceneChange == 0) {
        for (int i = pr.lo + 1; i < pr.hi; ++i) {
            waTCurvePre[i] = filter_step(T[i], waTCurvePre[i], k);
            out[i] = state_to_point(waTCurvePre[i]);
        }
    } else if (r.bSmoothSceneChangeEn != 0) {
        rate_limited_change(*this, T, out);
    } else {
        // Covers every point, not just the inner range, and still weighs by bIIRStrength. The hold
        // started afterwards keeps steering to this target for kHoldFrames calls, whatever curves
        // arrive meanwhile.
        for (int i = 0; i < kPoints; ++i) {
            waTCurvePre[i] = filter_step(T[i], waTCurvePre[i], k);
            out[i] = state_to_point(waTCurvePre[i]);
        }
        session_switch = kHoldFrames;
    }
    // The ends are pinned after every branch and before recording, so a hold rebuilds its state
    // from the curve as delivered.
    out[0] = 0;
    out[16] = kCurveMax;
    for (int i = 0; i < kPoints; ++i) {
        pDCsharedata->preTargetCurve[i] = T[i];
        pDCsharedata->preFinalCurve[i] = out[i];
    }
    DC_LOG(kDcLogDetail, "%s: [INFO] [Index]  [After]  pDCsharedata->preTargetCurve = waCurCurve       pDCsharedata->preFinalCurve = waLumaCurve\n", f);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s: [INFO] [%d]                                       %10d                                                     %10d\n",
               f, i, pDCsharedata->preTargetCurve[i], pDCsharedata->preFinalCurve[i]);
    DC_LOG(kDcLogDetail, "%s: [INFO] [Index]   waTCurvePre[After]   waCurCurve   waLumaCurve\n", f);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s: [INFO] [%d]   %10d         %10d            %10d\n", f, i, waTCurvePre[i], T[i], out[i]);
}
