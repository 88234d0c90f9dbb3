// Dynamic contrast: hand-over of the temporal history between instances and
// the merge of two pipes' statistics into one full-frame input.
#include <cstdio>
#include <cstring>

#include "dc/dc_internal.h"

using namespace dc;

namespace {

constexpr uint32_t kBinMarker = 0x7FFFFFF;     // a saturated histogram bin (27 bits)
constexpr uint32_t kSumMarker = 0xFFFFFFFF;    // an overflowed luma sum or skin count
constexpr uint32_t kSkinMarker = 0x7FFFFF;     // a merged overflowed skin count

// Returns true when the caller has to stop. Callers ask before they touch any state, so a null
// record leaves the instance as it was. The error is logged whatever the log mask says.
bool null_record(const void* p, const char* func) {
    if (p != nullptr) return false;
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: [ERROR] null record: ignored\n", func);
    return true;
}

// Half of a sum taken as signed 32 bits, truncated toward zero.
int64_t half(uint32_t a, uint32_t b) { return static_cast<int32_t>(a + b) / 2; }

// A merged bin: the marker when either pipe saturated or the difference
// falls outside 0..marker.
uint32_t merge_bin(uint32_t p0, uint32_t p1, uint32_t o0, uint32_t o1) {
    // A saturated count is no longer a usable number, so the marker is passed on instead of being
    // added up.
    if (p0 >= kBinMarker || p1 >= kBinMarker) return kBinMarker;
    // The mean of the two overlap counts is taken off once, as both pipes contain the overlap:
    // 1000 + 1200 with overlaps of 200 and 210 gives 2200 - 205 = 1995. In signed 64 bits an
    // overlap larger than the bins shows up as a negative value, which then becomes the marker.
    const int64_t v = static_cast<int64_t>(p0) + p1 - half(o0, o1);
    return v < 0 || v > kBinMarker ? kBinMarker : static_cast<uint32_t>(v);
}

// Whether two 32-bit counts overflow when added: either is the marker or
// their sum reaches it. Added in 64 bits, so a sum that carries out of 32
// bits is caught too.
bool sum_overflows(uint32_t a, uint32_t b) {
    return a == kSumMarker || b == kSumMarker || static_cast<uint64_t>(a) + b >= kSumMarker;
}

void log_share_curves(uint32_t mask, const char* func, const char* tag, const char* owner, const DCsharedata& d) {
    if ((mask & kDcLogDetail) == 0) return;
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "[INFO] [%s] %s->preFinalCurve", tag, owner);
    log_points(func, prefix, d.preFinalCurve, "%3d");
    std::snprintf(prefix, sizeof prefix, "[INFO] [%s] %s->preTargetCurve", tag, owner);
    log_points(func, prefix, d.preTargetCurve, "%3d");
}

}  // namespace

// Puts the shared curves back to the identity. The instance's other history, such as waTCurvePre
// and the filter states, is not reset, and neither is session_switch.
void CPQDCFW::initDCShareMemory() {
    write_identity(pDCsharedata);
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ initDCShareMemory ] **\n", "initDCShareMemory");
    const char* f = "initDCShareMemory";
    DC_LOG(kDcLogDetail, "%s: [INFO] [initDCShareMemory]  [bin]   pDCsharedata->preTargetCurve     pDCsharedata->preFinalCurve    \n", f);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s: [INFO] [initDCShareMemory]    %d                          %d                                 %d    \n",
               f, i, pDCsharedata->preTargetCurve[i], pDCsharedata->preFinalCurve[i]);
}

// Adopts the curves of another instance as a full copy; the caller keeps its record.
// session_switch is loaded with kHoldFrames here and cleared again by refreshOutput.
void CPQDCFW::setShareMemory(DCsharedata* p) {
    if (null_record(p, "setShareMemory")) return;
    *pDCsharedata = *p;
    session_switch = kHoldFrames;
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ setShareMemory ] **\n", "setShareMemory");
    log_share_curves(u4LogMask, "setShareMemory", "setShareMemory", "pDCsharedata", *pDCsharedata);
}

// Copies the shared record out in the form that setShareMemory and refreshOutput accept, without
// changing this instance.
void CPQDCFW::getShareMemory(DCsharedata* p) {
    if (null_record(p, "getShareMemory")) return;
    *p = *pDCsharedata;
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ getShareMemory ] **\n", "getShareMemory");
    log_share_curves(u4LogMask, "getShareMemory", "getShareMemory", "sharedata", *p);
}

// Outputs the final curve of the given record as it stands, without computing a new one, and
// adopts the record as this instance's shared history. Both pointers are checked before the first
// write, so a null in either leaves output and history untouched.
void CPQDCFW::refreshOutput(ADLOutput* out, DCsharedata* p) {
    if (null_record(out, "refreshOutput") || null_record(p, "refreshOutput")) return;
    // Copies raw bytes by the size of the output array, so preFinalCurve must have the same
    // element type and at least as many points.
    std::memcpy(out->LumaCurve, p->preFinalCurve, sizeof out->LumaCurve);
    *pDCsharedata = *p;
    session_switch = 0;
    const char* f = "refreshOutput";
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ refreshOutput ] **\n", f);
    DC_LOG(kDcLogDetail, "%s: session_switch = %d\n", f, session_switch);
    DC_LOG(kDcLogDetail, "%s: [INFO] refreshOutput  [bin]   sharedata->preTargetCurve     sharedata->preFinalCurve    \n", f);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s:                         %d                          %d                                 %d    \n", f,
               i, p->preTargetCurve[i], p->preFinalCurve[i]);
    DC_LOG(kDcLogDetail, "%s: [INFO] refreshOutput  [bin]   output->LumaCurve    \n", f);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s:                         %d                          %d\n", f, i, out->LumaCurve[i]);
}

// Restores the history saved by getDCPreTempData. u4CboostGainPre and the frame counters are not
// in the record and keep their values; the shared curves travel separately through setShareMemory.
void CPQDCFW::setDCPreTempData(DCPreTempData* p) {
    if (null_record(p, "setDCPreTempData")) return;
    std::memcpy(waTCurvePre, p->waTCurvePre, sizeof waTCurvePre);
    // Bins are cut to 16 bits, so 70000 would arrive as 4464. Values written by getDCPreTempData
    // fit and survive the round trip.
    for (int i = 0; i < kPoints; ++i) wHistPre[i] = static_cast<uint16_t>(p->wHistPre[i]);
    u4PreAPL = p->u4PreAPL;
    // This and the next value are weight_filter states scaled by 2^k, not plain weights. They
    // carry over correctly when both instances use the same strength: 1600 means 100 at strength 1
    // but 50 at strength 2.
    u4SkinRatioPre = p->u4SkinRatioPre;
    u4SpikeWeightPre = p->u4SpikeWeightPre;
    const char* f = "setDCPreTempData";
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ setDCPreTempData ] **\n", f);
    if ((u4LogMask & kDcLogDetail) == 0) return;
    for (int i = 0; i < kPoints; ++i) DC_LOG(kDcLogDetail, "%s: [INFO] waTCurvePre[%d] = %d\n", f, i, waTCurvePre[i]);
    for (int i = 0; i < kPoints; ++i) DC_LOG(kDcLogDetail, "%s: [INFO] wHistPre[%d] = %d\n", f, i, wHistPre[i]);
    log_points(f, "[INFO] waTCurvePre", waTCurvePre, "%d");
    log_points16(f, "[INFO] wHistPre", wHistPre, "%d");
    DC_LOG(kDcLogDetail, "%s: [INFO] u4PreAPL = %d\n", f, u4PreAPL);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SkinRatioPre = %d\n", f, u4SkinRatioPre);
    DC_LOG(kDcLogDetail, "%s: [INFO] u4SpikeWeightPre = %d\n", f, u4SpikeWeightPre);
}

void CPQDCFW::getDCPreTempData(DCPreTempData* p) {
    if (null_record(p, "getDCPreTempData")) return;
    std::memcpy(p->waTCurvePre, waTCurvePre, sizeof waTCurvePre);
    for (int i = 0; i < kPoints; ++i) p->wHistPre[i] = wHistPre[i];
    p->u4PreAPL = u4PreAPL;
    p->u4SkinRatioPre = u4SkinRatioPre;
    p->u4SpikeWeightPre = u4SpikeWeightPre;
    const char* f = "getDCPreTempData";
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ getDCPreTempData ] **\n", f);
    if ((u4LogMask & kDcLogDetail) == 0) return;
    log_points(f, "[INFO] previousTempData->waTCurvePre", p->waTCurvePre, "%15d");
    log_points(f, "[INFO] previousTempData->wHistPre", p->wHistPre, "%15d");
    DC_LOG(kDcLogDetail, "%s: [INFO] previousTempData->u4PreAPL = %d\n", f, p->u4PreAPL);
    DC_LOG(kDcLogDetail, "%s: [INFO] previousTempData->u4SkinRatioPre = %d\n", f, p->u4SkinRatioPre);
    DC_LOG(kDcLogDetail, "%s: [INFO] previousTempData->u4SpikeWeightPre = %d\n", f, p->u4SpikeWeightPre);
}

// Builds one full-frame input from two pipes whose statistics overlap. The result depends on the
// records passed in, not on the instance's history; the four unnamed integers have no effect.
void CPQDCFW::combineDyncDualPipeInput(ADLInput& pipe0, ADLInput& pipe1, ADLInput& full, DualInfoDync& info,
                                       int, int, int, int) {
    const char* f = "combineDyncDualPipeInput";
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ combineDyncDualPipeInput ] **\n", f);
    for (int i = 0; i < kPoints; ++i) {
        full.LumaHist[i] = merge_bin(pipe0.LumaHist[i], pipe1.LumaHist[i], info.OverlapLumaHist[0][i],
                                     info.OverlapLumaHist[1][i]);
        full.ContourHist[i] = merge_bin(pipe0.ContourHist[i], pipe1.ContourHist[i], info.OverlapContourHist[0][i],
                                        info.OverlapContourHist[1][i]);
    }
    // Overflow is tested first, so the 32-bit addition in the other branch cannot wrap. The mean
    // overlap is taken off as for the bins: 5000 + 6000 with overlaps of 800 and 900 gives 10150.
    full.LumaSum = sum_overflows(pipe0.LumaSum, pipe1.LumaSum)
                       ? kSumMarker
                       : static_cast<uint32_t>(pipe0.LumaSum + pipe1.LumaSum -
                                               half(info.OverlapLumaSum[0], info.OverlapLumaSum[1]));
    // Unlike the luma sum, the skin count has no overlap subtracted. Overflow is reported with the
    // shorter 23-bit marker, so a reader of the merged input has to test for kSkinMarker, not
    // kSumMarker.
    full.ColorHist = sum_overflows(pipe0.ColorHist, pipe1.ColorHist) ? kSkinMarker : pipe0.ColorHist + pipe1.ColorHist;
    DC_LOG(kDcLogDetail, "%s: pipe0.LumaSum: %d, pipe1.LumaSum: %d, full.LumaSum: %d", f, pipe0.LumaSum,
           pipe1.LumaSum, full.LumaSum);
    DC_LOG(kDcLogDetail, "%s: pipe0.ColorHist: %d, pipe1.ColorHist: %d, full.ColorHist: %d", f, pipe0.ColorHist,
           pipe1.ColorHist, full.ColorHist);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s: bin: %d, pipe0.LumaHist: %d, pipe1.LumaHist: %d, full.LumaHist: %d", f, i,
               pipe0.LumaHist[i], pipe1.LumaHist[i], full.LumaHist[i]);
    for (int i = 0; i < kPoints; ++i)
        DC_LOG(kDcLogDetail, "%s: bin: %d, pipe0.ContourHist: %d, pipe1.ContourHist: %d, full.ContourHist: %d", f, i,
               pipe0.ContourHist[i], pipe1.ContourHist[i], full.ContourHist[i]);
}
