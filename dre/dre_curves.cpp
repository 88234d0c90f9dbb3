// Per-block target curves of both engines: the frame's block statistics run
// through the block core once for the global curve and once per block, and
// each local curve is pulled toward the identity by its local weight and by
// the frame's mean-level weight.
#include <algorithm>
#include <cstring>

#include "dre/dre_internal.h"

namespace vt::dre {
namespace {

// Compile-time traits that let one set of templates serve both engines. Code under if constexpr on
// kDisplay is not instantiated for the other engine, so it may name members that only one of the
// two classes has.
template <class E>
struct Engine;
template <>
struct Engine<CDREVPTopFW> {
    static constexpr bool kDisplay = true;
    static constexpr const char* kTag = kDisplayTag;
    static bool log_on(const CDREVPTopFW& e) { return level_on(e, 1); }
};
template <>
struct Engine<CDRETopFW> {
    static constexpr bool kDisplay = false;
    static constexpr const char* kTag = kCameraTag;
    static bool log_on(const CDRETopFW& e) { return (e.DebugFlags & kDebugStageBit) != 0; }
};

#define VT_DRE_LOG(E, ...) __android_log_print(ANDROID_LOG_DEBUG, Engine<E>::kTag, __VA_ARGS__)

struct Grid {
    int rows, cols;
};
// The display engine sizes its grid from the init registers and the camera engine from each input.
// gradient_pattern is the exception: it walks the input's grid even for the display engine.
inline Grid engine_grid(const CDREVPTopFW& e) {
    return {grid_rows(e.pDREInitReg->dre_blk_y_num), grid_cols(e.pDREInitReg->dre_blk_x_num)};
}
template <class In>
inline Grid input_grid(const In& in) {
    return {grid_rows(in.dre_blk_y_num), grid_cols(in.dre_blk_x_num)};
}

// Working tables of one call, rebuilt every frame.
struct Tables {
    // Indexed by block row, block column and histogram bin or curve point, so a grid may not
    // exceed 8 rows by 16 columns.
    int hist[8][16][17];
    int apl[8][16], skin[8][16], green[8][16], flat[8][16];
    int local[8][16][17];
    // The weights are in 1/256 units, with 256 as full weight. Entries of blocks that are not
    // computed keep the zero from the value initialisation in curve_calculation, and the logs
    // print that zero.
    int weight1[8][16], bin_idx_diff[8][16], weight2[8][16], local_wgt[8][16];
};

// Sums over all blocks, saturated to int because the block core's entry takes int arguments.
struct FrameSums {
    int hist[17];
    int apl, skin, green;
};

template <class In>
void copy_statistics(Tables& t, const In& in, Grid g) {
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) {
            // The size comes from the destination, so an input row has to hold 17 bins of int
            // width.
            std::memcpy(t.hist[y][x], in.DREMaxHisSet[y][x], sizeof t.hist[y][x]);
            t.apl[y][x] = in.DRERGBMaxSum[y][x];
            t.skin[y][x] = in.DREChromaHist[y][x];
            t.green[y][x] = in.DREChromaHist2[y][x];
            t.flat[y][x] = in.DREFlatLineCountSet[y][x];
        }
}

// A partial block's value scaled to a whole block: min((size v + rem/2) / rem, 255).
inline int rescale(int v, int64_t size, int64_t rem) {
    // Adding rem / 2 rounds to nearest. With size 120 and rem 40, 50 becomes 6020 / 40 = 150,
    // while 100 becomes 300 and is cut to 255. There is no lower bound, so a negative value stays
    // negative. Callers must ensure rem >= 1, since it is the divisor.
    return static_cast<int>(std::min<int64_t>((size * v + rem / 2) / rem, 255));
}

// Rescales block (y, x) from the input's values. A skin confidence that was
// negative ends as 0.
void rescale_block(Tables& t, const DREVPTopInput& in, int y, int x, int64_t size, int64_t rem) {
    // Values are read from the input and not from the tables, so a second call on a block replaces
    // the first result instead of compounding it. The corner block is visited by both passes and
    // ends with the row pass's scale.
    for (int b = 0; b < 17; ++b) t.hist[y][x][b] = rescale(in.DREMaxHisSet[y][x][b], size, rem);
    t.apl[y][x] = rescale(in.DRERGBMaxSum[y][x], size, rem);
    t.skin[y][x] = in.DREChromaHist[y][x] < 0 ? 0 : rescale(in.DREChromaHist[y][x], size, rem);
    t.green[y][x] = rescale(in.DREChromaHist2[y][x], size, rem);
    t.flat[y][x] = rescale(in.DREFlatLineCountSet[y][x], size, rem);
}

const char kCurveFn[] = "DRECurveCalculation";

void rescale_last_column(const CDREVPTopFW& e, const DREVPTopInput& in, Tables& t, Grid g) {
    const DREVPInitReg& r = *e.pDREInitReg;
    const int64_t w = r.dre_blk_width;
    // A picture that fills the grid exactly has no partial column, so the copied values stand.
    if (g.cols == 0 || g.rows == 0 || in.CurWidth == w * g.cols) return;
    const int64_t start = (g.cols - 1) * w, last_pxl = static_cast<int64_t>(in.CurWidth) - 1;
    // Counts the active window's length back from the last pixel. The later of this start and the
    // block's own start bounds the measured pixels: with blocks of 120, 16 columns, CurWidth 1900
    // and a window of 0..1899, start is 1800, act_start is 0 and rem is 100, so a value of 50
    // becomes 60.
    const int64_t act_start = static_cast<int64_t>(r.act_win_x_start) - r.act_win_x_end + last_pxl;
    const int64_t rem = last_pxl - std::max(start, act_start) + 1;
    // The picture ends before the last column begins. Leaving here also keeps rescale from
    // dividing by zero or a negative width.
    if (rem < 1) return;
    const int x = g.cols - 1;
    for (int y = 0; y < g.rows; ++y) {
        rescale_block(t, in, y, x, w, rem);
        // rescale has no lower bound, so a negative sum in the input is still negative here and is
        // reported with the geometry that produced it.
        if (t.apl[y][x] < 0) {
            VT_DRE_LOG(CDREVPTopFW,
                       "%s: [Negative value] DRERGBMaxSum[blk_y_idx][last_blk_x_idx] = %d, "
                       "DRERGBMaxSum[ blk_y_idx ][ last_blk_x_idx ](Norm) = %d",
                       kCurveFn, in.DRERGBMaxSum[y][x], t.apl[y][x]);
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] DREChromaHist[blk_y_idx][last_blk_x_idx] = %d",
                       kCurveFn, in.DREChromaHist[y][x]);
            VT_DRE_LOG(CDREVPTopFW,
                       "%s: [Negative value] lastBlkXStart = %d, lastBlkXEnd = %d, lastPxl = %d, "
                       "lastActWinXStart = %d, last_blk_x_idx = %d",
                       kCurveFn, sat32(start), sat32(w * g.cols - 1), sat32(last_pxl), sat32(act_start), x);
            VT_DRE_LOG(CDREVPTopFW,
                       "%s: [Negative value] pDREInitReg->dre_blk_x_num = %d, pDREInitReg->dre_blk_width = %d, "
                       "input.CurWidth = %d",
                       kCurveFn, r.dre_blk_x_num, r.dre_blk_width, in.CurWidth);
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] lastBlkRemainWidth = %d", kCurveFn, sat32(rem));
        }
        if (in.DREChromaHist[y][x] < 0) {
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] DREChromaHist[blk_y_idx][last_blk_x_idx] = %d",
                       kCurveFn, in.DREChromaHist[y][x]);
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] DREChromaHist[blk_y_idx][last_blk_x_idx] = %d (clip)",
                       kCurveFn, 0);
        }
    }
}

// Same scheme as the column pass, but vertical and without an active window. With blocks of 135, 8
// rows and CurHeight 1000, the last row starts at 945 and rem is 55, so a value of 11 becomes
// (1485 + 27) / 55 = 27.
void rescale_last_row(const CDREVPTopFW& e, const DREVPTopInput& in, Tables& t, Grid g) {
    const DREVPInitReg& r = *e.pDREInitReg;
    const int64_t h = r.dre_blk_height;
    if (g.cols == 0 || g.rows == 0 || in.CurHeight == h * g.rows) return;
    const int y = g.rows < 2 ? 0 : g.rows - 1;
    const int64_t last_pxl = static_cast<int64_t>(in.CurHeight) - 1;
    const int64_t rem = last_pxl - y * h + 1;
    if (rem < 1) return;
    for (int x = 0; x < g.cols; ++x) {
        rescale_block(t, in, y, x, h, rem);
        if (t.apl[y][x] < 0) {
            VT_DRE_LOG(CDREVPTopFW,
                       "%s: [Negative value] DRERGBMaxSum[last_blk_y_idx][blk_x_idx] = %d, "
                       "DRERGBMaxSum[last_blk_y_idx][blk_x_idx](Norm) = %d",
                       kCurveFn, in.DRERGBMaxSum[y][x], t.apl[y][x]);
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] DREChromaHist[last_blk_y_idx][blk_x_idx] = %d",
                       kCurveFn, in.DREChromaHist[y][x]);
            VT_DRE_LOG(CDREVPTopFW,
                       "%s: [Negative value] lastBlkYStart = %d, lastBlkYEnd = %d, lastPxl = %d, last_blk_y_idx = %d",
                       kCurveFn, sat32(y * h), sat32(h * g.rows - 1), sat32(last_pxl), y);
            VT_DRE_LOG(CDREVPTopFW,
                       "%s: [Negative value] pDREInitReg->dre_blk_y_num = %d, pDREInitReg->dre_blk_height = %d, "
                       "input.CurHeight = %d",
                       kCurveFn, r.dre_blk_y_num, r.dre_blk_height, in.CurHeight);
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] lastBlkRemainHeight = %d", kCurveFn, sat32(rem));
        }
        if (in.DREChromaHist[y][x] < 0) {
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] DREChromaHist[last_blk_y_idx][blk_x_idx] = %d",
                       kCurveFn, in.DREChromaHist[y][x]);
            VT_DRE_LOG(CDREVPTopFW, "%s: [Negative value] DREChromaHist[last_blk_y_idx][blk_x_idx] = %d (clip)",
                       kCurveFn, 0);
        }
    }
}

// Has to run after the rescaling passes, so that partial blocks count as whole ones. Adding in 64
// bits and saturating once at the end keeps the intermediate sums from overflowing.
FrameSums frame_sums(const Tables& t, Grid g) {
    int64_t hist[17] = {}, apl = 0, skin = 0, green = 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) {
            for (int b = 0; b < 17; ++b) hist[b] += t.hist[y][x][b];
            apl += t.apl[y][x];
            skin += t.skin[y][x];
            green += t.green[y][x];
        }
    FrameSums s{};
    for (int b = 0; b < 17; ++b) s.hist[b] = sat32(hist[b]);
    s.apl = sat32(apl);
    s.skin = sat32(skin);
    s.green = sat32(green);
    return s;
}

// Mean block level rounded to nearest: a sum of 10 over 4 blocks gives (10 + 2) / 4 = 3. An empty
// grid gives 0 instead of a division by zero.
int mean_apl(const FrameSums& s, Grid g) {
    const int64_t n = static_cast<int64_t>(g.rows) * g.cols;
    return n == 0 ? 0 : sat32((static_cast<int64_t>(s.apl) + n / 2) / n);
}

// The frame histogram, or the one block ColorDummy1 names, for the host.
void hand_out_histogram(CDREVPTopFW& e, const Tables& t, const FrameSums& s, Grid g) {
    const uint32_t sel = static_cast<uint32_t>(e.pDREReg->ColorDummy1);
    // Row in the low byte and column in the next, both counted from 1: 0x0302 picks row 2, column
    // 3, which is t.hist[1][2]. Zero or a position outside the grid falls through to the frame
    // histogram.
    const int r = static_cast<int>(sel & 0xFF), c = static_cast<int>((sel >> 8) & 0xFF);
    if (sel != 0 && r >= 1 && r <= g.rows && c >= 1 && c <= g.cols) {
        // Only entries 0..16 are filled here; global_curve writes the curve into 17..33, so the
        // host buffer needs 34 ints. On this path pGlobalVHist is left as it was.
        if (e.GlobalHistCurve != nullptr) std::memcpy(e.GlobalHistCurve, t.hist[r - 1][c - 1], 17 * sizeof(int));
        return;
    }
    if (e.GlobalHistCurve != nullptr) std::memcpy(e.GlobalHistCurve, s.hist, 17 * sizeof(int));
    if (e.pGlobalVHist != nullptr) std::memset(e.pGlobalVHist, 0, 17 * sizeof(int));
}

template <class E>
void global_curve(E& e, FrameSums& s, Grid g) {
    // The work area is shared with the per-block calls, so the flag is raised just around this
    // call and must be back at 0 before local_curves runs.
    e.pWorkData->bGlobalCurve = 1;
    int curve[17];
    // The whole grid goes in as one block: summed statistics, the block count as size, and
    // normalisation on. The resulting curve serves the host buffer and the log; target_curves does
    // not read it.
    e.G_AdaptiveLuma_Block(g.cols, g.rows, 1, s.hist, s.apl, s.skin, s.green, curve);
    if constexpr (Engine<E>::kDisplay) {
        if (e.GlobalHistCurve != nullptr)
            for (int k = 0; k < 17; ++k) e.GlobalHistCurve[17 + k] = std::min(curve[k], 255);
        if (level_on(e, 1)) {
            static const char* const kLines[5] = {
                "%s: g_hist_set01 = %d, g_vhist_set01 = %d, g_curve_set01 = %d ",
                "%s: g_hist_set03 = %d, g_vhist_set03 = %d, g_curve_set01 = %d ",
                "%s: g_hist_set05 = %d, g_vhist_set05 = %d, g_curve_set01 = %d ",
                "%s: g_hist_set07 = %d, g_vhist_set07 = %d, g_curve_set01 = %d ",
                "%s: g_hist_set09 = %d, g_vhist_set09 = %d, g_curve_set01 = %d "};
            for (int n = 0; n < 5; ++n) {
                // Every second entry is printed and the labels count from 1, so the line for set03
                // shows index 2.
                const int i = 2 * n;
                const int* hc = e.GlobalHistCurve;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                VT_DRE_LOG(E, kLines[n], kCurveFn, hc ? hc[i] : 0, e.pGlobalVHist ? e.pGlobalVHist[i] : 0,
                           hc ? hc[17 + i] : 0);
#pragma GCC diagnostic pop
            }
        }
    }
    e.pWorkData->bGlobalCurve = 0;
}

// In the display engine a nonzero EarlyTerm entry means that the block is computed and zero that
// it is skipped. The camera engine computes every block. The later steps use this same test, so
// they agree on which blocks hold real curves.
template <class E>
bool block_computed(const E& e, int y, int x) {
    if constexpr (Engine<E>::kDisplay) return e.pWorkData->EarlyTerm[y][x] != 0;
    return true;
}

template <class E>
void local_curves(E& e, Tables& t, Grid g) {
    DREVPWorkData& wd = *e.pWorkData;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) {
            if (!block_computed(e, y, x)) {
                // The work area is not rebuilt per call as the tables are, so a skipped block's
                // curves are cleared to keep old values out of the log. The arrays decay to row
                // pointers, but c[y][x] is still a full curve array and sizeof covers all of it.
                for (auto* c : {wd.HECurve, wd.SpikeCurve, wd.CompactCurve, wd.SkinCurve, wd.LLPCurve,
                                wd.APLCompCurve, wd.BlendedCurve})
                    std::memset(c[y][x], 0, sizeof c[y][x]);
                std::memset(t.local[y][x], 0, sizeof t.local[y][x]);
                continue;
            }
            // run_core passes no position, so the indices must be in place before the call for the
            // core to know which block it is working on.
            wd.blk_y_idx = static_cast<uint32_t>(y);
            wd.blk_x_idx = static_cast<uint32_t>(x);
            int curve[17];
            // A single block with normalisation off. Mind the argument order: here the curve comes
            // before the green sum, while G_AdaptiveLuma_Block takes the green sum first.
            e.L_AdaptiveLuma_Block(1, 1, 0, t.hist[y][x], t.apl[y][x], t.skin[y][x], curve, t.green[y][x]);
            for (int k = 0; k < 17; ++k) t.local[y][x][k] = std::min(curve[k], 255);
            // Read at once, because the next block's call goes through the same output structure.
            if constexpr (!Engine<E>::kDisplay) e.RawSkinWgtSet[y][x] = e.pDRECoreOutput->SkinWgt;
        }
}

// Spread of the histogram between the bins where th pixels are passed from
// either end, scaled by the pixel total.
int bin_index_diff(const int* h, int64_t ratio) {
    // Example with 256 pixels, 100 in bin 4, 100 in bin 5 and 56 in bin 10, and a ratio of 16: th
    // is 16, the upward scan stops at bin 4, the downward scan at bin 10, and the result is (6 *
    // 256 + 128) >> 8 = 6.
    int64_t total = 0;
    for (int i = 0; i < 17; ++i) total += h[i];
    // |ratio| < 2^31 and |total| < 2^36: the product fits 67 bits.
    const int64_t th = narrow((static_cast<wide>(ratio) * total + 128) >> 8);
    // The low index is held negated so that low + high is the distance. If no bin passes th, as
    // with an empty histogram, the sum is -17 - 1 and the clamp below turns it into 0.
    int low = -17;
    int64_t cum = 0;
    for (int i = 0; i < 17; ++i) {
        cum += h[i];
        if (th < cum) {
            low = -i;
            break;
        }
    }
    // The downward loop stops at bin 1. If th is below the total and no higher bin passed it, bin
    // 0 must be the one, hence the starting value 0.
    int high = th < total ? 0 : -1;
    cum = 0;
    for (int j = 16; j >= 1; --j) {
        cum += h[j];
        if (th < cum) {
            high = j;
            break;
        }
    }
    return sat32((std::max(low + high, 0) * total + 128) >> 8);
}

template <class Reg>
int bin_weight(const Reg& r, int64_t diff) {
    if (diff <= r.BinIdxDiffTh) return r.BinIdxDiffWgtOft;
    // The slope is in eighths, rounded, and the weight is capped at 256. With offset 64, threshold
    // 2, slope 40 and diff 6 the weight is 64 + (164 >> 3) = 84. At or below the threshold the
    // offset is returned as it stands, without the cap.
    const int64_t w = narrow(r.BinIdxDiffWgtOft + ((static_cast<wide>(r.BinIdxDiffSlope) * (diff - r.BinIdxDiffTh) + 4) >> 3));
    return w > 255 ? 256 : sat32(w);
}

template <class Reg>
int apl_weight(const Reg& r, int64_t apl) {
    if (apl <= r.APLTh) return r.APLWgtOft;
    // Brighter blocks lose weight, down to 0. With offset 256, threshold 128 and slope 8, a level
    // of 160 gives 256 - (260 >> 3) = 224.
    return sat32(std::max<int64_t>(narrow(r.APLWgtOft - ((static_cast<wide>(r.APLSlope) * (apl - r.APLTh) + 4) >> 3)), 0));
}

// Blends points 1..15 toward the identity: w = 256 keeps the curve.
inline int toward_identity(int v, int k, int64_t w) {
    // 16 * k is the identity value of point k. For v = 200, k = 8 and w = 64 the result is (12800
    // + 24576 + 128) >> 8 = 146; w = 0 gives exactly 128.
    return sat32((v * w + (256 - w) * 16 * k + 128) >> 8);
}

template <class E>
int local_weights(E& e, Tables& t, Grid g) {
    const auto& r = *e.pDREReg;
    int flat_blocks = 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) {
            // Counted before the skip test, so skipped blocks also take part in the frame's flat
            // count that flat_rule uses.
            if (t.flat[y][x] > 250) ++flat_blocks;
            if (!block_computed(e, y, x)) continue;
            t.bin_idx_diff[y][x] = bin_index_diff(t.hist[y][x], r.BlkHistCountRatio);
            const int64_t wb = bin_weight(r, t.bin_idx_diff[y][x]);
            const int64_t wa = apl_weight(r, t.apl[y][x]);
            // Either weight can keep the curve: wa = 256 gives 256 whatever wb is, and wa = 0
            // gives wb. The low byte of wa * 256 is zero, so the OR adds the rounding half. For wa
            // = 224 and wb = 84 this is (57472 + 2688) >> 8 = 235.
            t.weight2[y][x] = sat32(((wa * 256) | 128) + (256 - wa) * wb) >> 8;
            if constexpr (Engine<E>::kDisplay) {
                t.weight1[y][x] = e.pWorkData->FlatWgt[y][x];
                // The skin weight can only rise here: a flat weight of 100 lifts it to at least
                // 156.
                e.RawSkinWgtSet[y][x] = sat32(std::max<int64_t>(e.RawSkinWgtSet[y][x], 256 - static_cast<int64_t>(t.weight1[y][x])));
            } else {
                t.weight1[y][x] = flat_weight(r, t.flat[y][x]);
            }
            // Both weights must be high for the curve to survive: 235 with a flat weight of 128
            // gives (30080 + 128) >> 8 = 118.
            const int64_t lw = sat32((static_cast<int64_t>(t.weight2[y][x]) * t.weight1[y][x] + 128) >> 8);
            t.local_wgt[y][x] = static_cast<int>(lw);
            // Done in place, so running it twice on a frame would pull the curve twice. Points 0
            // and 16 keep the core's values.
            for (int k = 1; k < 16; ++k) t.local[y][x][k] = toward_identity(t.local[y][x][k], k, lw);
        }
    return flat_blocks;
}

// Mostly flat frames strengthen the temporal filter: the raise accumulates
// from frame to frame (saturating) until the register set is reloaded.
void flat_rule(CDREVPTopFW& e, int flat_blocks, Grid g) {
    DREVPReg& r = *e.pDREReg;
    // Saved before the raise below, so the values in force on entry remain available after the
    // registers change.
    e.BaseFltCoefMin = r.dre_dync_flt_coef_min;
    e.BaseFltOvrPxlSlope = r.dre_dync_flt_ovr_pxl_slope;
    // The share is in 1/256 of the blocks, rounded up: 120 blocks at ratio 200 need 94 flat ones.
    // A ratio of 0 needs none, so the raise then applies on every call.
    const int64_t need = (static_cast<int64_t>(g.rows) * g.cols * r.flatblknum_ratio + 255) >> 8;
    if (flat_blocks < need) return;
    r.dre_dync_flt_coef_min = sat32(static_cast<int64_t>(r.dre_dync_flt_coef_min) + r.dre_dync_flt_coef_increase);
    // Uses the coefficient just raised, so the order of these two lines matters. A minimum of 20
    // gives a slope of 20, and a minimum of 160 gives 0.
    r.dre_dync_flt_ovr_pxl_slope = vt::sat_cast<int32_t>((160.0 - r.dre_dync_flt_coef_min) / 7.0);
}

// One weight for the whole frame, growing with its mean level. With offset 0, threshold 100 and
// slope 16, a mean of 140 gives 644 >> 3 = 80, or APL2WgtMax if that is smaller. At or below the
// threshold the offset is returned without that cap.
template <class Reg>
int frame_weight(const Reg& r, int64_t frame_apl) {
    if (frame_apl <= r.APL2Th) return r.APL2WgtOft;
    return sat32(std::min<int64_t>(
        narrow(r.APL2WgtOft + ((static_cast<wide>(r.APL2Slope) * (frame_apl - r.APL2Th) + 4) >> 3)), r.APL2WgtMax));
}

template <class E>
void target_curves(E& e, const Tables& t, Grid g, int64_t w2) {
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x) {
            int* c = e.CurTgtCurve[y][x];
            if (!block_computed(e, y, x)) {
                // The local curve of a skipped block is all zeros, so the identity is written
                // instead of blending it.
                for (int k = 0; k < 17; ++k) c[k] = identity_point(k);
                continue;
            }
            const int* l = t.local[y][x];
            c[0] = l[0];
            c[16] = l[16];
            // Second pull toward the identity, on top of the one in local_weights. With w2 = 80, k
            // = 8 and a local value of 146 the target is (22528 + 128 + 11680) >> 8 = 134. The end
            // points are copied unblended above.
            for (int k = 1; k < 16; ++k) c[k] = sat32(((256 - w2) * 16 * k + 128 + w2 * l[k]) >> 8);
        }
}

// --- Logs ----------------------------------------------------------------

template <class E>
void print_line(E& e) {
    VT_DRE_LOG(E, "%s: %s", kCurveFn, e.m_logLine);
}
template <class E>
void close_table(E&) {
    VT_DRE_LOG(E, "%s: ", kCurveFn);
}

// One line of "%3d " (or fmt) items per block row of the region.
template <class E, class V, size_t R>
void log_block_table(E& e, const char* title, const V (&v)[R][16], Region rg, bool skipped_zero,
                     const char* fmt = "%3d ") {
    VT_DRE_LOG(E, "%s", title);
    for (int y = rg.y0; y < rg.y1; ++y) {
        line_clear(e.m_logLine);
        for (int x = rg.x0; x < rg.x1; ++x) {
            // The statistics tables hold copied input even for skipped blocks, so those tables ask
            // for zeros in their place. The test is against the block's own state, not its value.
            const int value = (skipped_zero && !block_computed(e, y, x)) ? 0 : static_cast<int>(v[y][x]);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            item(e, fmt, value);
#pragma GCC diagnostic pop
        }
        print_line(e);
    }
    close_table(e);
}

template <class E, class In>
void log_tables(E& e, const In& in, const Tables& t, Grid g, int flat_blocks) {
    const Region rg = log_region(e, g.rows, g.cols);
    constexpr bool disp = Engine<E>::kDisplay;
    const DREVPWorkData& wd = *e.pWorkData;
    VT_DRE_LOG(E, "%s: ** [ Block Info ] Histogram **", kCurveFn);
    for (int y = rg.y0; y < rg.y1; ++y) {
        for (int b = 0; b < 17; ++b) {
            line_clear(e.m_logLine);
            // Printed from the input, so partial blocks show their histogram before rescaling,
            // while the skin, green, level and flat tables below show the rescaled values.
            for (int x = rg.x0; x < rg.x1; ++x) item(e, "[%2d][%2d][%2d] %3d ", y, x, b, in.DREMaxHisSet[y][x][b]);
            print_line(e);
        }
        close_table(e);
    }
    log_block_table(e, "DRECurveCalculation: ** [ Block Info ] SkinConf **", t.skin, rg, disp);
    log_block_table(e, "DRECurveCalculation: ** [ Block Info ] GreenConf **", t.green, rg, disp);
    log_block_table(e, "DRECurveCalculation: ** [ Block Info ] APL **", t.apl, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [ Fallback Info ] SpikeWgt **", wd.SpikeWgt, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [ Fallback Info ] CompactWgt **", wd.CompactWgt, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [ Fallback Info ] GreenWgt **", wd.GreenWgt, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [ Fallback Info ] SkinWgt **", wd.SkinWgt, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [Blending Info] LargeDiffCount **", in.DRELargeDiffCountSet, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [Blending Info] FlatLineCount **", t.flat, rg, disp);
    if constexpr (disp) {
        VT_DRE_LOG(E, "%s: ** [Blending Info]  flatblknum UICombined FilterFlat in frame **", kCurveFn);
        line_clear(e.m_logLine);
        item(e, "( %3d, %2d )", flat_blocks, static_cast<int>(e.isLimitedRange));
        print_line(e);
        close_table(e);
    }
    log_block_table(e, "DRECurveCalculation: ** [Blending Info] Weight1 **", t.weight1, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [Blending Info] BinIdxDiff **", t.bin_idx_diff, rg, false, "%2d ");
    log_block_table(e, "DRECurveCalculation: ** [Blending Info] Weight2 **", t.weight2, rg, false);
    log_block_table(e, "DRECurveCalculation: ** [Blending Info] Final LocalWgt **", t.local_wgt, rg, false);
    VT_DRE_LOG(E, "%s: ** (SpikeWgt, SkinWgt, APL, LocalWgt) **", kCurveFn);
    VT_DRE_LOG(E, "%s: ** (HECurve, SpikeCurve, CompactCurve, SkinCurve, LLPCurve, APLCompCurve, BlendedCurve) **",
               kCurveFn);
    for (int y = rg.y0; y < rg.y1; ++y) {
        line_clear(e.m_logLine);
        for (int x = rg.x0; x < rg.x1; ++x)
            item(e, "[%2d][%2d][--][---] (---, %3d, %3d, %3d, ---, %3d, %3d) ", y, x, wd.SpikeWgt[y][x],
                 static_cast<int>(wd.CompactWgt[y][x]), wd.SkinWgt[y][x], t.apl[y][x], t.local_wgt[y][x]);
        print_line(e);
        for (int k = 0; k < 17; ++k) {
            line_clear(e.m_logLine);
            // The last column, titled BlendedCurve, comes from t.local and so already includes the
            // local weight; it is not the work area's BlendedCurve.
            for (int x = rg.x0; x < rg.x1; ++x)
                item(e, "[%2d][%2d][%2d][%3d] (%3d, %3d, %3d, %3d, %3d, %3d, %3d) ", y, x, k, 16 * k,
                     static_cast<int>(wd.HECurve[y][x][k]), static_cast<int>(wd.SpikeCurve[y][x][k]),
                     static_cast<int>(wd.CompactCurve[y][x][k]), static_cast<int>(wd.SkinCurve[y][x][k]),
                     static_cast<int>(wd.LLPCurve[y][x][k]), static_cast<int>(wd.APLCompCurve[y][x][k]),
                     t.local[y][x][k]);
            print_line(e);
        }
        close_table(e);
    }
}

// --- The two entries -----------------------------------------------------

template <class E, class In>
void curve_calculation(E& e, const In& in) {
    Tables t{};  // about 20 KB, rebuilt every call
    // The core reads the engine's live registers and the block indices the
    // engine writes into its work area.
    e.pDRECore->pDREReg = e.pDREReg;
    e.pDRECore->pWorkData = e.pWorkData;
    Grid g;
    if constexpr (Engine<E>::kDisplay)
        g = engine_grid(e);
    else
        g = input_grid(in);
    // The order from here on is fixed: copy, rescale, sum, then the core calls, the local weights
    // and last the targets. Each step reads tables that the one before has filled or changed in
    // place.
    copy_statistics(t, in, g);
    if constexpr (Engine<E>::kDisplay) {
        rescale_last_column(e, in, t, g);
        rescale_last_row(e, in, t, g);
    }
    FrameSums sums = frame_sums(t, g);
    const int frame_apl = mean_apl(sums, g);
    if constexpr (Engine<E>::kDisplay) {
        e.FrameAPL = frame_apl;
        // Goes before global_curve, whose log prints the histogram half of the host buffer.
        hand_out_histogram(e, t, sums, g);
    }
    global_curve(e, sums, g);
    local_curves(e, t, g);
    const int flat_blocks = local_weights(e, t, g);
    if constexpr (Engine<E>::kDisplay) flat_rule(e, flat_blocks, g);
    // By now t.local holds locally weighted curves, so the frame weight acts on those and not on
    // the core's raw output.
    target_curves(e, t, g, frame_weight(*e.pDREReg, frame_apl));
    if (Engine<E>::log_on(e)) log_tables(e, in, t, g, flat_blocks);
}

template <class E>
void identity_targets(E& e, Grid g) {
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.cols; ++x)
            for (int k = 0; k < 17; ++k) e.CurTgtCurve[y][x][k] = identity_point(k);
}

// A left-to-right gradient (APL monotone along every row, with flat lines
// in every block past the first column) gets identity curves.
bool gradient_pattern(const CDREVPTopFW& e, const DREVPTopInput& in) {
    const Grid g = input_grid(in);
    // Both directions start open, and the first real change in level closes one. They are not
    // reset per row, so every row must run the same way. Equal neighbours fit both, and a grid
    // with fewer than two columns has nothing to reject and returns true.
    bool rising = true, falling = true;
    const bool log = (e.DebugFlags & kDebugStageBit) != 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 1; x < g.cols; ++x) {
            const int c = in.DRERGBMaxSum[y][x], p = in.DRERGBMaxSum[y][x - 1];
            // Column 0 has no left neighbour, so neither its level step nor its flat line count is
            // tested.
            if (in.DREFlatLineCountSet[y][x] < 100 || !((rising && c >= p) || (falling && c <= p))) {
                if (log) {
                    VT_DRE_LOG(CDREVPTopFW, "%s: [%d][%d] not fit gradient cond", "DREGainIdxCal", y, x);
                    VT_DRE_LOG(CDREVPTopFW, "%s: Gradient pattern: %d", "DREGainIdxCal", 0);
                }
                return false;
            }
            rising = rising && c >= p;
            falling = falling && c <= p;
        }
    if (log) VT_DRE_LOG(CDREVPTopFW, "%s: Gradient pattern: %d", "DREGainIdxCal", 1);
    return true;
}

template <class E, class In>
int run_core(E& e, int cols, int rows, int normalize, const int* hist, int apl, int skin, int green, int* curve) {
    // Every field this function uses is set again on each call, because global and local calls
    // share the one input structure.
    auto& ci = *e.pDRECoreInput;
    for (int k = 0; k < 17; ++k) ci.LumaHist[k] = static_cast<uint32_t>(hist[k]);
    ci.RGBMaxSum = static_cast<uint32_t>(apl);
    ci.SkinConfSum = static_cast<uint32_t>(skin);
    ci.GreenConfSum = static_cast<uint32_t>(green);
    // Counts blocks, not picture pixels: the grid size for the global curve and 1 for a local one.
    ci.PixelCount = static_cast<uint32_t>(cols) * static_cast<uint32_t>(rows);
    ci.NormalizeEn = static_cast<uint32_t>(normalize);
    e.pDRECore->vDrvADLProc_int(ci, e.pDRECoreOutput);
    for (int k = 0; k < 17; ++k) curve[k] = e.pDRECoreOutput->LumaCurve[k];
    return 0;
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

void CDREVPTopFW::DREGainIdxCal(DREVPTopInput const& in) {
    // Only the value 1 enables the computation; any other setting gives identity targets.
    const bool on = pDREReg->dre_curve_en == 1;
    if (level_on(*this, 1))
        __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag,
                            on ? "%s: [ Curve Computation Enable ]" : "%s: [ Curve Computation Disable ]",
                            "DREGainIdxCal");
    if (!on) {
        identity_targets(*this, engine_grid(*this));
        return;
    }
    DRECurveCalculation(in);
    // Tested after the calculation, so FrameAPL, the host histogram and the temporal filter
    // registers are updated even for a gradient. Only CurTgtCurve is replaced.
    if (gradient_pattern(*this, in)) identity_targets(*this, engine_grid(*this));
}

void CDREVPTopFW::DRECurveCalculation(DREVPTopInput const& in) { curve_calculation(*this, in); }

int CDREVPTopFW::G_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum, int skinSum,
                                      int greenSum, int* curve) {
    return run_core<CDREVPTopFW, DREVPTopInput>(*this, cols, rows, normalize, hist, aplSum, skinSum, greenSum, curve);
}

int CDREVPTopFW::L_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum, int skinSum,
                                      int* curve, int greenSum) {
    return run_core<CDREVPTopFW, DREVPTopInput>(*this, cols, rows, normalize, hist, aplSum, skinSum, greenSum, curve);
}

int CDREVPTopFW::vAdapSecondLumaWeight(int num, int den) {
    const uint32_t q = static_cast<uint32_t>(vt::div0(num, den));
    // The slope is in sixteenths, rounded, and the weight is capped at 256. With slope 40 and a
    // quotient of 3 the weight is (120 + 8) >> 4 = 8.
    const uint32_t w = (static_cast<uint32_t>(pDREReg->bSkinWgtSlope) * q + 8) >> 4;
    return w >= 256 ? 256 : static_cast<int>(w);
}

void CDRETopFW::DREGainIdxCal(DRETopInput const& in) {
    const bool on = pDREReg->dre_curve_en == 1;
    if (DebugFlags & kDebugStageBit)
        __android_log_print(ANDROID_LOG_DEBUG, kCameraTag,
                            on ? "%s: [ Curve Computation Enable ]" : "%s: [ Curve Computation Disable ]",
                            "DREGainIdxCal");
    if (!on) {
        // The camera engine takes its grid from the input here as well, so the identity covers the
        // same blocks the calculation would have filled. It has no gradient test.
        identity_targets(*this, input_grid(in));
        return;
    }
    DRECurveCalculation(in);
}

void CDRETopFW::DRECurveCalculation(DRETopInput const& in) { curve_calculation(*this, in); }

int CDRETopFW::G_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum, int skinSum,
                                    int greenSum, int* curve) {
    return run_core<CDRETopFW, DRETopInput>(*this, cols, rows, normalize, hist, aplSum, skinSum, greenSum, curve);
}

int CDRETopFW::L_AdaptiveLuma_Block(int cols, int rows, int normalize, int* hist, int aplSum, int skinSum,
                                    int* curve, int greenSum) {
    // The curve and the green sum change places between this signature and run_core; both are
    // passed by position, so keep the swap when editing.
    return run_core<CDRETopFW, DRETopInput>(*this, cols, rows, normalize, hist, aplSum, skinSum, greenSum, curve);
}
