// Hand-over of the display engine's temporal record, the global-histogram
// read-out and the dual-pipe merges of both engines.
#include <algorithm>
#include <cstring>

#include "dre/dre_vp_internal.h"

namespace vt::dre {
namespace {

// Tested directly against DebugFlags in getGlobalVHist, whereas the other methods here ask
// level_on.
constexpr uint32_t kDebugHistBit = 64;  // read-out messages

// Gives every block the state a fresh stream has: identity curves, filter coefficient 3 and no
// skin weight, matching the values reset_frame_state uses. The curve points are stored in 8 bits,
// so a point above 255 would wrap.
void init_share_record(DREsharedata& r) {
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            for (int i = 0; i < kPoints; ++i) {
                r.shareFltCurve[y][x][i] = static_cast<uint8_t>(identity_point(i));
                r.shareTgtCurve[y][x][i] = static_cast<uint8_t>(identity_point(i));
            }
            r.shareFltCoef[y][x] = 3;
            r.sharePreSkinWgt[y][x] = 0;
        }
}

void log_three(const char* func, const char* what) {
    for (int i = 0; i < 3; ++i) VT_KELDA_LOG("%s: [ %s ] ", func, what);
}

// Both ends of a copy must exist, the caller's record and the engine's own. On false the callers
// return before changing either record or any frame flag.
bool share_ready(const CDREVPTopFW& e, const DREsharedata* p, const char* func) {
    if (p != nullptr && e.pShareData != nullptr) return true;
    VT_KELDA_LOG("%s: share record is null", func);
    return false;
}

// The seven per-block values a merge carries besides the bins.
template <class In>
constexpr int32_t (In::*kBlockValues[])[kRows][kCols] = {
    &In::DRERGBMaxSum,        &In::DREChromaHist,        &In::DREChromaHist2, &In::DREChromaHist3,
    &In::DREFlatLineCountSet, &In::DRELargeDiffCountSet, &In::DREMaxDiffSet,
};
// This is a position in kBlockValues, so it must move if that list is reordered. The loops that
// count to 7 and the kValueLabels texts depend on the same order and length.
constexpr int kMaxDiffValue = 6;  // DREMaxDiffSet: the larger of the two, not the sum

// One block taken whole from one input.
template <class In>
void copy_block(const In& src, In& out, int y, int x) {
    std::memcpy(out.DREMaxHisSet[y][x], src.DREMaxHisSet[y][x], sizeof out.DREMaxHisSet[y][x]);
    // Going through member pointers lets one template serve the input types of both engines,
    // provided each has all seven fields under these names.
    for (auto field : kBlockValues<In>) (out.*field)[y][x] = (src.*field)[y][x];
}

// The cut block shared by both pipes: sums and counts add, the largest
// difference is the larger one, bins are the weighted mean (0 for zero
// weights), all formed in 64 bits.
template <class In>
void mix_block(const In& l, const In& r, In& out, int y, int x, int64_t wl, int64_t wr) {
    // Adding half the total weight rounds the mean to nearest. With weights 3 and 1 and bins 100
    // and 50, the sum is 300 + 50 + 2 = 352, and 352 / 4 gives 88 for an exact 87.5.
    const int64_t t = wl + wr;
    for (int i = 0; i < kPoints; ++i) {
        const int64_t sum = wl * l.DREMaxHisSet[y][x][i] + wr * r.DREMaxHisSet[y][x][i] + t / 2;
        out.DREMaxHisSet[y][x][i] = sat32(vt::div0(sum, t));
    }
    for (int k = 0; k < 7; ++k) {
        const auto field = kBlockValues<In>[k];
        // One operand is widened before the addition, so two large counts cannot overflow the
        // 32-bit sum before sat32 limits it.
        const int32_t a = (l.*field)[y][x], b = (r.*field)[y][x];
        (out.*field)[y][x] = k == kMaxDiffValue ? std::max(a, b) : sat32(int64_t{a} + b);
    }
}

// Display cut block on a border: values from the left, bins the left ones
// through the (w l + w / 2) / w form, 0 for a zero weight.
void left_border_block(const DREVPTopInput& l, DREVPTopInput& out, int y, int x, int64_t wl) {
    // The bins copied here are rewritten by the loop. A positive weight returns the left bin
    // unchanged, as with weight 4 and bin 10: (40 + 2) / 4 = 10. A zero weight gives 0, which a
    // plain copy would not.
    copy_block(l, out, y, x);
    for (int i = 0; i < kPoints; ++i)
        out.DREMaxHisSet[y][x][i] = sat32(vt::div0(wl * l.DREMaxHisSet[y][x][i] + wl / 2, wl));
}

const char* const kValueLabels[7] = {
    "DRERGBMaxSum :         ", "DREChromaHist :        ", "DREChromaHist2 :       ",
    "DREChromaHist3 :       ", "DREFlatLineCountSet :  ", "DRELargeDiffCountSet : ",
    "DREMaxDiffSet :        ",
};

// Prints each block as a triple of left, right and merged value, first the seven per-block values
// row by row with the row's weights, then the bins.
void log_merge(CDREVPTopFW& e, const DREVPTopInput& l, const DREVPTopInput& r,
               const DREVPTopInput& out, const DualInfoMDP& info, int cut, int c, int cols,
               int rows) {
    // Spelled out so the log lines carry the merge method's name; __func__ would give log_merge
    // here.
    static const char kFunc[] = "DualPipeVPBlockStatistics";
    VT_KELDA_LOG("%s: cuttingposition : %d", kFunc, cut);
    VT_KELDA_LOG("%s: pDREInitReg->dre_blk_width : %d", kFunc, e.pDREInitReg->dre_blk_width);
    VT_KELDA_LOG("%s: cutting_blk_x_direction : %d", kFunc, c);
    for (int y = 0; y < rows; ++y) {
        for (int k = 0; k < 7; ++k) {
            const auto field = kBlockValues<DREVPTopInput>[k];
            // A whole row is collected in the engine's m_logLine before it is logged, so the
            // buffer must be emptied first or the previous row's text would stay in front.
            line_clear(e.m_logLine);
            item(e, "%s", kValueLabels[k]);
            for (int x = 0; x < cols; ++x)
                item(e, "[%2d][%2d]( %4d, %4d, %4d) ", y, x, (l.*field)[y][x],
                            (r.*field)[y][x], (out.*field)[y][x]);
            VT_KELDA_LOG("%s: %s", kFunc, e.m_logLine);
        }
        VT_KELDA_LOG("%s: MaxHis_denominator :   [%2d]( %4d, %4d) ", kFunc, y,
                     info.leftWeight[y], info.rightWeight[y]);
    }
    VT_KELDA_LOG("%s: ** Dual DREMaxHisSet **", kFunc);
    for (int y = 0; y < rows; ++y) {
        for (int i = 0; i < kPoints; ++i) {
            line_clear(e.m_logLine);
            for (int x = 0; x < kCols; ++x)
                item(e, "[%2d][%2d][%2d] (%4d, %4d, %4d) ", y, x, i,
                            l.DREMaxHisSet[y][x][i], r.DREMaxHisSet[y][x][i],
                            out.DREMaxHisSet[y][x][i]);
            VT_KELDA_LOG("%s: %s", kFunc, e.m_logLine);
        }
        VT_KELDA_LOG("%s: ", kFunc);
    }
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

// Takes over another stream's temporal state. Clearing the first-frame and second-frame flags and
// both session switches ends the fresh-stream state, so a later onInitCommon or onInitPart would
// bring that state back.
void CDREVPTopFW::setShareMemory(DREsharedata* p) {
    if (!share_ready(*this, p, __func__)) return;
    *pShareData = *p;
    session_switch = 0;
    session_switch_skin = 0;
    isFirstFrame = 0;
    isSecondFrame = 0;
    if (level_on(*this, 1)) log_three(__func__, "setShareMemory");
}

// Copies the engine's record out without changing any engine state, so it can be called
// repeatedly; the result is what setShareMemory accepts.
void CDREVPTopFW::getShareMemory(DREsharedata* p) {
    if (!share_ready(*this, p, __func__)) return;
    *p = *pShareData;
    if (level_on(*this, 1)) log_three(__func__, "getShareMemory");
}

// Resets the engine's own record as well as the caller's: the defaults are built in pShareData and
// then copied to p, leaving the two equal. Unlike setShareMemory, it leaves the frame flags and
// session switches alone.
void CDREVPTopFW::initShareMemory(DREsharedata* p) {
    if (!share_ready(*this, p, __func__)) return;
    std::memset(p, 0, sizeof *p);
    init_share_record(*pShareData);
    *p = *pShareData;
    if (level_on(*this, 1)) log_three(__func__, "initShareMemory");
}

// The size counts ints, not bytes, and must equal kPoints exactly. On any other size the buffer is
// left untouched and only the debug bit makes that visible, while a null buffer is logged
// regardless.
void CDREVPTopFW::getGlobalVHist(int* buf, int size) {
    const bool debug = (DebugFlags & kDebugHistBit) != 0;
    if (buf == nullptr || pGlobalVHist == nullptr) {
        VT_KELDA_LOG("%s: [ Warning ] histogram buffer is null", __func__);
    } else if (size == kPoints) {
        std::memcpy(buf, pGlobalVHist, kPoints * sizeof(int));
        if (debug) VT_KELDA_LOG("%s: [ getGlobalVHist ] Data filled", __func__);
    } else if (debug) {
        VT_KELDA_LOG("%s: [ Warning ] buffer_size is not match", __func__);
    }
    if (debug) VT_KELDA_LOG("%s: [ getGlobalVHist ] ", __func__);
}

// Joins the block statistics of two pipes that each measured part of the frame. Columns before the
// cut block come from the left, later ones from the right, and the cut block itself is mixed with
// per-row weights unless the cut falls on a block border.
void CDREVPTopFW::DualPipeVPBlockStatistics(DREVPTopInput& left, DREVPTopInput& right,
                                            DREVPTopInput& out, DREVPInitParam&,
                                            DualInfoMDP const& info, int, int, int cut) {
    // The width is the divisor for finding the cut block, so zero has to be rejected; out is then
    // left as it was.
    if (pDREInitReg == nullptr || pDREInitReg->dre_blk_width == 0) {
        VT_KELDA_LOG("%s: no block width, nothing merged", __func__);
        return;
    }
    const int width = pDREInitReg->dre_blk_width;
    const int cols = grid_cols(pDREInitReg->dre_blk_x_num);
    const int rows = grid_rows(pDREInitReg->dre_blk_y_num);
    // The clamp keeps the cut block inside the grid. With 16 columns of 120 pixels, a cut at 1000
    // gives column 8, and a cut at 2000 gives 16, which becomes 15.
    const int c = static_cast<int>(vt::clamp<int64_t>(int64_t{cut} / width, 0, std::max(cols - 1, 0)));
    // Here the cut is treated as the left pipe's last pixel column. At width 120 a cut of 959 lies
    // in block 7 and ends it exactly, so that block belongs wholly to the left; a cut of 960
    // leaves block 8 shared.
    const bool border = (int64_t{cut} + 1) % width == 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (x != c)
                copy_block(x < c ? left : right, out, y, x);
            else if (border)
                left_border_block(left, out, y, x, info.leftWeight[y]);
            else
                mix_block(left, right, out, y, x, info.leftWeight[y], info.rightWeight[y]);
        }
    if (level_on(*this, 2)) log_merge(*this, left, right, out, info, cut, c, cols, rows);
}

// The same merge for the other engine's input type, with the weights as plain arrays that must
// hold one value for each grid row.
void CDRETopFW::DualPipeBlockStatistics(DRETopInput left, DRETopInput right,
                                        int const* leftWeight, int const* rightWeight, int cut,
                                        DRETopInput& out) {
    if (pDREInitReg == nullptr || pDREInitReg->dre_blk_width == 0 || leftWeight == nullptr ||
        rightWeight == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kCameraTag, "%s: no block width or weights",
                            __func__);
        return;
    }
    const int width = pDREInitReg->dre_blk_width;
    const int cols = grid_cols(pDREInitReg->dre_blk_x_num);
    const int rows = grid_rows(pDREInitReg->dre_blk_y_num);
    // With 16 columns of 120 pixels, a cut at 2400 gives block 20; no column reaches it, so every
    // block is copied from the left.
    const int64_t c = int64_t{cut} / width;  // not clamped: a cut outside the frame takes one side
    // This engine treats the cut as the right pipe's first pixel column, one off from
    // DualPipeVPBlockStatistics. At width 120 a cut of 960 starts block 8, which then comes whole
    // from the right, and the weights are not used at all.
    const bool border = int64_t{cut} % width == 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (x != c || border)
                copy_block(x < c ? left : right, out, y, x);
            else
                mix_block(left, right, out, y, x, leftWeight[y], rightWeight[y]);
        }
}
