// Per-block target curves of both engines.
#include <gtest/gtest.h>

#include "dre_support.h"
#include "test_support.h"

namespace {

using vt_test::DisplayRig;
using vt_test::identity_point;

// What early termination leaves when every block is computed.
void compute_all(DisplayRig& r, int flat_wgt = 256) {
    // The loops cover 16 by 16 entries although the grids in these tests have at most 8 rows, so
    // the same fill serves each grid size. Spike and skin weights of 0 leave the flat weight as
    // the one weight a test varies through flat_wgt.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            r.work->EarlyTerm[y][x] = 1;
            r.work->FlatWgt[y][x] = flat_wgt;
            r.work->SpikeWgt[y][x] = 0;
            r.work->SkinWgt[y][x] = 0;
        }
}

// Compares 17 points per block exactly and stops at the first difference. Only the given rows and
// columns are looked at, so entries beyond the grid cannot fail a test.
bool targets_are_identity(const CDREVPTopFW& e, int rows, int cols) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int k = 0; k < 17; ++k)
                if (e.CurTgtCurve[y][x][k] != identity_point(k)) return false;
    return true;
}

// With curve computation off the call still has to write identity targets, but must leave the
// frame measurements alone. 77 and 55 are planted so that any write to them shows.
TEST(DreCurves, CurveComputationOff) {
    DisplayRig r;
    auto in = std::make_unique<DREVPTopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
    compute_all(r);
    r.reg.dre_curve_en = 0;
    r->FrameAPL = 77;
    r.hist_curve[3] = 55;
    // One block starts away from the identity, so the check below proves that the call wrote the
    // targets and did not merely find them that way.
    for (int k = 0; k < 17; ++k) r->CurTgtCurve[2][2][k] = 9;
    r->DREGainIdxCal(*in);
    EXPECT_TRUE(targets_are_identity(*r.e, 8, 16));
    EXPECT_EQ(r->FrameAPL, 77);
    EXPECT_EQ(r.hist_curve[3], 55);
    EXPECT_EQ(r.reg.dre_dync_flt_coef_min, 8);
}

// Runs the same scene three times and changes only the work weights between runs, so a change in
// the targets comes from those weights.
TEST(DreCurves, SceneGivesLocalCurves) {
    DisplayRig r;
    auto in = std::make_unique<DREVPTopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
    compute_all(r);
    r->DREGainIdxCal(*in);
    EXPECT_FALSE(targets_are_identity(*r.e, 8, 16));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 17; ++k) {
                EXPECT_GE(r->CurTgtCurve[y][x][k], 0);
                EXPECT_LE(r->CurTgtCurve[y][x][k], 255);
            }
    int64_t apl = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) apl += in->DRERGBMaxSum[y][x];
    // The frame level is the rounded mean of the block sums: 8 x 16 = 128 blocks, and adding 64,
    // half the divisor, rounds to nearest.
    EXPECT_EQ(r->FrameAPL, (apl + 64) / 128);
    for (int k = 17; k < 34; ++k) EXPECT_LE(r.hist_curve[k], 255);

    // Flat weight 0 everywhere: local weight 0, so points 1..15 are the
    // identity and the ends are the local curve's 0 and 255.
    compute_all(r, 0);
    r->DREGainIdxCal(*in);
    EXPECT_TRUE(targets_are_identity(*r.e, 8, 16));
    EXPECT_EQ(r->RawSkinWgtSet[4][4], 256);  // raised to 256 - FlatWgt

    // A skipped block gets the identity.
    compute_all(r);
    // compute_all has just put the flat weight back to 256, so an identity in block [1][1] can
    // come only from its cleared EarlyTerm entry.
    r.work->EarlyTerm[1][1] = 0;
    r->DREGainIdxCal(*in);
    for (int k = 0; k < 17; ++k) EXPECT_EQ(r->CurTgtCurve[1][1][k], identity_point(k));
}

// A frame whose rows never fall from left to right and whose tested blocks have a flat line count
// of 100 is taken as a gradient and gets identity curves everywhere. Each later step breaks one of
// the two conditions alone.
TEST(DreCurves, GradientGuard) {
    DisplayRig r;
    auto in = std::make_unique<DREVPTopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
    compute_all(r);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            in->DRERGBMaxSum[y][x] = 10 * x;
            in->DREFlatLineCountSet[y][x] = x == 0 ? 0 : 100;  // column 0 is not tested
        }
    r->DREGainIdxCal(*in);
    EXPECT_TRUE(targets_are_identity(*r.e, 8, 16));
    // Block [5][7] held 70 between 60 and 80. At 0 the row drops by 60 from column 6 to column 7,
    // and this single drop brings local curves back for the frame.
    in->DRERGBMaxSum[5][7] = 0;  // one row falls once
    r->DREGainIdxCal(*in);
    EXPECT_FALSE(targets_are_identity(*r.e, 8, 16));
    // Row 5 rises again here, so the next run differs from the first one only in the flat line
    // count.
    for (int x = 0; x < 16; ++x) in->DRERGBMaxSum[5][x] = 10 * x;
    // 99 is one below the count that passed above, which pins the limit between 99 and 100.
    in->DREFlatLineCountSet[3][9] = 99;
    r->DREGainIdxCal(*in);
    EXPECT_FALSE(targets_are_identity(*r.e, 8, 16));
}

// With one column there is no left neighbour to compare and no column beyond 0 to test, so the
// gradient conditions hold without any data and the block gets the identity.
TEST(DreCurves, SingleColumnIsAGradient) {
    DisplayRig r(479, 1080);
    ASSERT_EQ(r.ireg.dre_blk_x_num, 1);
    auto in = std::make_unique<DREVPTopInput>();
    vt_test::fill_scene(*in, 1, 1, 479, 1080, 2);
    compute_all(r);
    r->DREGainIdxCal(*in);
    EXPECT_TRUE(targets_are_identity(*r.e, 1, 1));
}

// ColorDummy1 picks the block whose histogram is handed out: row in the low byte, column in the
// next, both counted from 1. 0x0302 therefore reads DREMaxHisSet[1][2].
TEST(DreCurves, HistogramHandOut) {
    DisplayRig r;
    auto in = std::make_unique<DREVPTopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 1);
    compute_all(r);
    // The 7s show which path ran: handing out one block leaves this array as it is, while the
    // frame histogram path clears it.
    for (int& v : r.vhist) v = 7;
    r.reg.ColorDummy1 = 0x0302;  // row 2, column 3
    r->DREGainIdxCal(*in);
    for (int b = 0; b < 17; ++b) EXPECT_EQ(r.hist_curve[b], in->DREMaxHisSet[1][2][b]);
    for (int v : r.vhist) EXPECT_EQ(v, 7);
    r.reg.ColorDummy1 = 0x1102;  // column 17 is outside the grid: the frame histogram
    r->DREGainIdxCal(*in);
    for (int b = 0; b < 17; ++b) {
        int64_t s = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) s += in->DREMaxHisSet[y][x][b];
        EXPECT_EQ(r.hist_curve[b], s);
    }
    for (int v : r.vhist) EXPECT_EQ(v, 0);
    r->GlobalHistCurve = nullptr;  // a host without the block: nothing written
    r->pGlobalVHist = nullptr;
    r->DREGainIdxCal(*in);
}

// Eight columns of 124 pixels need 992. At 990 the last column has 990 - 7 x 124 = 122 pixels, so
// its counts are scaled by 124 / 122 with rounding and capped at 255: 250 becomes (31000 + 61) /
// 122 = 254.
TEST(DreCurves, PartialLastColumn) {
    for (int width : {992, 990}) {
        DisplayRig r;
        r.ireg.dre_blk_x_num = 8;
        r.ireg.dre_blk_width = 124;
        // The window registers are the same in both turns, so the frame width passed to fill_scene
        // alone decides whether scaling happens.
        r.ireg.act_win_x_start = 0;
        r.ireg.act_win_x_end = 989;
        auto in = std::make_unique<DREVPTopInput>();
        vt_test::fill_scene(*in, 8, 8, width, 1080, 3);
        in->DREMaxHisSet[0][7][4] = 250;
        in->DREChromaHist[0][7] = -5;
        compute_all(r);
        r.reg.ColorDummy1 = 0x0801;  // hand out block [0][7]
        r->DREGainIdxCal(*in);
        for (int b = 0; b < 17; ++b) {
            const int v = in->DREMaxHisSet[0][7][b];
            EXPECT_EQ(r.hist_curve[b], width == 992 ? v : std::min((124 * v + 61) / 122, 255)) << width;
        }
    }
}

// When at least 103 of 128 blocks are flat, the coefficient grows by 30 and the slope follows from
// it: 8 gives 38, and (160 - 38) / 7 is 17 after truncation. With 102 flat blocks both stay.
TEST(DreCurves, FlatFramesStrengthenTheFilter) {
    struct Case {
        int flat_blocks, coef_before, coef_after, slope_after;
    } cases[] = {
        {103, 8, 38, 17},   // exactly at (128 * 205 + 255) >> 8 = 103
        {102, 8, 8, 50},
        {128, 2147483640, 2147483647, (int)((160.0 - 2147483647) / 7.0)},  // saturates
    };
    for (const Case& c : cases) {
        DisplayRig r;
        auto in = std::make_unique<DREVPTopInput>();
        vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
        // Blocks are filled row by row. A count of 251 makes a block flat and 250 does not, so
        // both sides of the limit are in use.
        for (int i = 0; i < 128; ++i) in->DREFlatLineCountSet[i / 16][i % 16] = i < c.flat_blocks ? 251 : 250;
        compute_all(r);
        r.reg.dre_dync_flt_coef_min = c.coef_before;
        r->DRECurveCalculation(*in);
        EXPECT_EQ(r.reg.dre_dync_flt_coef_min, c.coef_after) << c.flat_blocks;
        EXPECT_EQ(r.reg.dre_dync_flt_ovr_pxl_slope, c.slope_after);
        // The base values hold what was there before the increase, so the raised coefficient does
        // not become the new starting point.
        EXPECT_EQ(r->BaseFltCoefMin, c.coef_before);
        EXPECT_EQ(r->BaseFltOvrPxlSlope, 50);
    }
}

// The skin weight is (128 x count + 8) >> 4, or 8 per count, capped at 256. The count of 40 gives
// 320 and so reaches the cap.
TEST(DreCurves, CameraSkinWeightsAndGrid) {
    vt_test::CameraRig r;
    auto in = std::make_unique<DRETopInput>();
    vt_test::fill_scene(*in, 8, 16, 4000, 3000, 0);
    in->DREChromaHist[2][3] = 40;
    r->DREGainIdxCal(*in);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(r->RawSkinWgtSet[y][x], std::min((128 * in->DREChromaHist[y][x] + 8) >> 4, 256));
    // Host counts beyond the arrays act as the full grid.
    in->dre_blk_x_num = 40;
    in->dre_blk_y_num = 1000;
    r->DREGainIdxCal(*in);
    // A negative column count together with disabled curves has no expectation after it; the call
    // only has to return.
    in->dre_blk_x_num = -3;
    r.reg.dre_curve_en = 0;
    r->DREGainIdxCal(*in);
}

// The first argument is divided by the second before weighting: 30 / 3 = 10 gives 1288 >> 4 = 80.
// A zero divisor gives weight 0 instead of a division.
TEST(DreCurves, SkinWeightOfAQuotient) {
    DisplayRig r;
    EXPECT_EQ(r->vAdapSecondLumaWeight(30, 3), (128 * 10 + 8) >> 4);
    EXPECT_EQ(r->vAdapSecondLumaWeight(30, 0), 0);
    EXPECT_EQ(r->vAdapSecondLumaWeight(-30, 1), 256);  // a negative product gives 256
    EXPECT_EQ(r->vAdapSecondLumaWeight(1000, 1), 256);
}

// The block window ends are exclusive: columns 2 and 3 of row 1 are printed, and column 4 must not
// appear.
TEST(DreCurves, DebugWindowLogs) {
    vt_test::LogCapture log;
    DisplayRig r;
    auto in = std::make_unique<DREVPTopInput>();
    vt_test::fill_scene(*in, 8, 16, 1920, 1080, 0);
    compute_all(r);
    r->log_state_list[1] = 3;
    r->roi_blk_x_start = 2;
    r->roi_blk_x_end = 4;
    r->roi_blk_y_start = 1;
    r->roi_blk_y_end = 2;
    r->DREGainIdxCal(*in);
    EXPECT_EQ(log.count("KELDA", "[ Curve Computation Enable ]"), 1);
    EXPECT_EQ(log.count("KELDA", "g_hist_set0"), 5);
    EXPECT_EQ(log.count("KELDA", "** [Blending Info] Final LocalWgt **"), 1);
    // One row of two blocks: 17 histogram lines, each with two items.
    EXPECT_EQ(log.count("KELDA", "[ 1][ 2][ 4] "), 1);
    EXPECT_EQ(log.count("KELDA", "[ 1][ 4]"), 0);
    // Bounds the length of each captured line, whichever message it belongs to.
    for (const auto& l : log.lines()) EXPECT_LT(l.text.size(), 1100u);
}

}  // namespace
