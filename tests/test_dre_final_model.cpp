// The spatial filter and the skin-tone fallback of both engines beside
// plain models, on random curves, grids, kernels and skin weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "dre_display_support.h"
#include "dre_support.h"

namespace {

using Curves = int[8][16][17];

// The kernels by type, written out in full (the camera takes 7 x 7 for any
// type above 1).
const int kKernels[4][7][7] = {
    {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}},
    {{1, 1, 1, 1, 1}, {1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1}, {1, 1, 1, 1, 1}},
    {{1, 1, 1, 1, 1, 1, 1},
     {1, 1, 1, 2, 1, 1, 1},
     {1, 1, 2, 2, 2, 1, 1},
     {1, 2, 2, 4, 2, 2, 1},
     {1, 1, 2, 2, 2, 1, 1},
     {1, 1, 1, 2, 1, 1, 1},
     {1, 1, 1, 1, 1, 1, 1}},
    {{0, 0, 1, 0, 0}, {0, 1, 2, 1, 0}, {1, 2, 4, 2, 1}, {0, 1, 2, 1, 0}, {0, 0, 1, 0, 0}},
};
// Side length by type. The smaller kernels fill the top left of their 7 x 7 table, and the rest is
// zero and not visited.
const int kSize[4] = {3, 5, 7, 5};

// Writes just the rows x cols blocks of out, so the caller must copy the other blocks first. c and
// out must be different arrays, or later blocks would average neighbours that are already
// filtered.
void model_spatial(int type, const Curves& c, Curves& out, int rows, int cols) {
    const int n = kSize[type], r = n / 2;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int i = 0; i < 17; ++i) {
                long sum = 0, wsum = 0;
                for (int ky = 0; ky < n; ++ky)
                    for (int kx = 0; kx < n; ++kx) {
                        const int ny = y + ky - r, nx = x + kx - r;
                        // Neighbours outside the grid drop out of both the sum and the weight. A
                        // corner block under the 3 x 3 kernel keeps 4 + 2 + 2 + 1 = 9 of the 16,
                        // so edges are not darkened.
                        if (ny < 0 || ny >= rows || nx < 0 || nx >= cols) continue;
                        sum += kKernels[type][ky][kx] * c[ny][nx][i];
                        wsum += kKernels[type][ky][kx];
                    }
                // Half the weight, itself rounded up, is added before the division. With an odd
                // weight this rounds up slightly early: a sum of 13 over 9 gives (13 + 5) / 9 = 2,
                // although 13 / 9 is 1.44. The engines must match this exactly.
                out[y][x][i] = wsum == 0 ? c[y][x][i] : std::clamp<long>((sum + (wsum + 1) / 2) / wsum, 0, 255);
            }
}

// Propagated skin weight and the curve pull of one block.
void model_skin(const DREReg& r, const int (&raw)[8][16], Curves& c, int rows, int cols) {
    // All propagated weights are worked out from the raw ones before any curve changes, so the
    // order of the blocks has no influence.
    int p[8][16] = {};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            int l1 = 0, l2 = 0;
            for (int ny = 0; ny < rows; ++ny)
                for (int nx = 0; nx < cols; ++nx) {
                    // The larger of the row and column distances, so d == 1 is the ring of 8
                    // blocks around this one and d == 2 the ring of 16 beyond it. Each ring counts
                    // with its strongest weight, not its mean.
                    const int d = std::max(std::abs(ny - y), std::abs(nx - x));
                    if (d == 1) l1 = std::max(l1, raw[ny][nx]);
                    if (d == 2) l2 = std::max(l2, raw[ny][nx]);
                }
            // Ratios are in 1/256 with rounding: a raw weight of 200 at ratio 128 gives (25600 +
            // 128) >> 8 = 100. The strongest of the three layers wins; they are not added.
            p[y][x] = std::max({(r.Layer0_Ratio * raw[y][x] + 128) >> 8, (r.Layer1_Ratio * l1 + 128) >> 8,
                                (r.Layer2_Ratio * l2 + 128) >> 8});
        }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // Bright_Ratio governs points above the identity line, Dark_Ratio those on or below
            // it.
            const int dark = (p[y][x] * r.Dark_Ratio + 128) >> 8, bright = (p[y][x] * r.Bright_Ratio + 128) >> 8;
            int* v = c[y][x];
            for (int i = 1; i < 16; ++i) {
                const int l = 16 * i;
                // Pulls the point toward the identity line. At i = 4 the line is 64; a point of
                // 100 with a bright weight of 128 moves by (36 * 128 + 128) >> 8 = 18, to 82.
                // Weights above 256 overshoot the line, which is why the clamp follows.
                const int n = v[i] > l ? v[i] - (((v[i] - l) * bright + 128) >> 8) : v[i] + (((l - v[i]) * dark + 128) >> 8);
                v[i] = std::clamp(n, 0, 255);
            }
            // The end points are fixed even in a block whose weight is 0, so random ends are
            // replaced in every block of the grid.
            v[0] = 0;
            v[16] = 255;
        }
}

// The points are independent, so the curves need not rise; the filters have to cope with any
// order.
void random_curves(std::mt19937& rng, Curves& c) {
    for (auto& row : c)
        for (auto& blk : row)
            for (int& v : blk) v = static_cast<int>(rng() % 256);
}

TEST(DreFinalModel, SpatialFilterOfEveryKernel) {
    std::mt19937 rng(21);
    auto in = std::make_unique<DREVPTopInput>();
    auto out = std::make_unique<DREVPTopOutput>();
    auto expect = std::make_unique<DREVPTopOutput>();
    vt_test::DisplayRig disp;
    vt_test::CameraRig cam;
    auto cin = std::make_unique<DRETopInput>();
    auto cout = std::make_unique<DRETopOutput>();
    for (int n = 0; n < 200; ++n) {
        // Grids go down to a single block, smaller than every kernel, so the handling of missing
        // neighbours is exercised on all sides at once.
        const int type = n % 4, rows = 1 + static_cast<int>(rng() % 8), cols = 1 + static_cast<int>(rng() % 16);
        // Display engine: its grid is the hardware block's.
        disp.reg.BlkSpaFltType = type;
        // The display engine reads its grid from the init registers, whereas the camera engine
        // below gets it with each input.
        disp->pDREInitReg->dre_blk_y_num = rows;
        disp->pDREInitReg->dre_blk_x_num = cols;
        // Has to follow every change of the filter type and come before BlkSPF, which would
        // otherwise work with the previous kernel.
        disp->calBlkSpaFltParam();
        random_curves(rng, out->DRECurveSet);
        *expect = *out;
        // The model must run first, because BlkSPF filters the curves in place.
        model_spatial(type, out->DRECurveSet, expect->DRECurveSet, rows, cols);
        disp->BlkSPF(*in, out.get());
        ASSERT_EQ(0, std::memcmp(out->DRECurveSet, expect->DRECurveSet, sizeof out->DRECurveSet))
            << "display type " << type << " grid " << rows << "x" << cols;
        // Camera engine: type 3 and above take the 7 x 7 kernel.
        cam.reg.BlkSpaFltType = type;
        cam->calBlkSpaFltParam();
        cin->dre_blk_y_num = rows;
        cin->dre_blk_x_num = cols;
        random_curves(rng, cout->DRECurveSet);
        std::memcpy(expect->DRECurveSet, cout->DRECurveSet, sizeof cout->DRECurveSet);
        model_spatial(type == 3 ? 2 : type, cout->DRECurveSet, expect->DRECurveSet, rows, cols);
        cam->BlkSPF(*cin, cout.get());
        ASSERT_EQ(0, std::memcmp(cout->DRECurveSet, expect->DRECurveSet, sizeof cout->DRECurveSet))
            << "camera type " << type << " grid " << rows << "x" << cols;
    }
}

TEST(DreFinalModel, SkinFallbackOfRandomWeights) {
    std::mt19937 rng(22);
    vt_test::CameraRig cam;
    auto in = std::make_unique<DRETopInput>();
    auto out = std::make_unique<DRETopOutput>();
    Curves expect;
    for (int n = 0; n < 300; ++n) {
        const int rows = 1 + static_cast<int>(rng() % 8), cols = 1 + static_cast<int>(rng() % 16);
        in->dre_blk_y_num = rows;
        in->dre_blk_x_num = cols;
        // Ratios up to 299 exceed 256, the value for one, so amplified weights and overshoot past
        // the identity line are covered too.
        cam.reg.Layer0_Ratio = static_cast<int>(rng() % 300);
        cam.reg.Layer1_Ratio = static_cast<int>(rng() % 300);
        cam.reg.Layer2_Ratio = static_cast<int>(rng() % 300);
        cam.reg.Dark_Ratio = static_cast<int>(rng() % 300);
        cam.reg.Bright_Ratio = static_cast<int>(rng() % 300);
        // About two blocks in three have no skin at all, which leaves room for weights that arrive
        // purely from a neighbouring ring.
        for (auto& row : cam->RawSkinWgtSet)
            for (int& w : row) w = rng() % 3 == 0 ? static_cast<int>(rng() % 257) : 0;
        random_curves(rng, out->DRECurveSet);
        std::memcpy(expect, out->DRECurveSet, sizeof expect);
        model_skin(cam.reg, cam->RawSkinWgtSet, expect, rows, cols);
        cam->BlkSTFP(*in, out.get());
        ASSERT_EQ(0, std::memcmp(out->DRECurveSet, expect, sizeof expect)) << rows << "x" << cols;
    }
}

TEST(DreFinalModel, FlickerZoneAndZoomBlendsOfAnyValues) {
    // Usual points and points far outside 0..255, weights inside and
    // outside 0..256: the plain 64-bit blends.
    std::mt19937 rng(23);
    vt_test::DisplayRig disp;
    auto in = std::make_unique<DREVPTopInput>();
    auto out = std::make_unique<DREVPTopOutput>();
    Curves expect, flt;
    disp.reg.deflickerEn = 1;
    disp.reg.deflickerFallbackRatioTh = -1000000;  // the weight is the clamped minimum..maximum
    in->IspScenario = 2;
    disp.reg.DZ_Fallback_En = 1;
    disp.reg.DZ_Size_Th = 0;
    disp.reg.DZ_Size_Slope = 1;
    // 0 keeps the curve, 256 gives the identity line, 56 lies between, and the last two
    // extrapolate: the weight itself is not limited to 0..256, just the blended point.
    for (int w : {0, 56, 256, -70000, 100000}) {
        disp.reg.deflickerFallbackRatioMin = w;
        disp.reg.deflickerFallbackRatioMax = w;
        for (auto& row : out->DRECurveSet)
            for (auto& blk : row)
                for (int& v : blk) v = rng() % 5 == 0 ? static_cast<int>(rng()) : static_cast<int>(rng() % 256);
        std::memcpy(expect, out->DRECurveSet, sizeof expect);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int i = 0; i < 17; ++i) {
                    // No rounding term here, unlike the zoom blend below. With i = 4, w = 56 and a
                    // point of 100 this is (3584 + 20000) >> 8 = 92. The products need 64 bits, as
                    // points may be any int and weights reach 100000.
                    const long v = (16L * i * w + static_cast<long>(expect[y][x][i]) * (256 - w)) >> 8;
                    expect[y][x][i] = static_cast<int>(std::clamp<long>(v, 0, 255));
                }
        disp->BlkFFP(*in, out.get());
        ASSERT_EQ(0, std::memcmp(out->DRECurveSet, expect, sizeof expect)) << w;
        // Preview zoom with a weight of 256 - (width - 0) / 16 per block.
        in->CurWidth = 16 * static_cast<int>(rng() % 4096);
        // A width of 1920 gives 120, then (120 + 8) >> 4 = 8 and a weight of 248; the largest
        // width gives 256 and so a weight of 0.
        const long zw = std::clamp<long>(256 - ((in->CurWidth / 16 + 8) >> 4), 0, 256);
        for (auto& row : out->DRECurveSet)
            for (auto& blk : row)
                for (int& v : blk) v = rng() % 5 == 0 ? static_cast<int>(rng()) : static_cast<int>(rng() % 256);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int i = 0; i < 17; ++i) {
                    const long l = 16 * i, c = out->DRECurveSet[y][x][i];
                    // The step is computed from the distance alone, so rounding is the same above
                    // and below the line. Rounding a signed difference would treat the two sides
                    // differently.
                    const long step = ((c > l ? c - l : l - c) * zw + 128) >> 8;
                    expect[y][x][i] = static_cast<int>(std::clamp<long>(c > l ? c - step : c + step, 0, 255));
                    // The second output holds the same clamped points with 7 fractional bits, so
                    // 255 becomes 32640.
                    flt[y][x][i] = expect[y][x][i] << 7;
                }
        disp->IspPreviewZoom(*in, out.get());
        ASSERT_EQ(0, std::memcmp(out->DRECurveSet, expect, sizeof expect)) << in->CurWidth;
        ASSERT_EQ(0, std::memcmp(out->CurFloatCurve, flt, sizeof flt)) << in->CurWidth;
    }
}

TEST(DreFinalModel, FlickerWeightsOfRandomHistories) {
    // Any ring contents (negative and near-limit values included): the
    // weight moves by at most 4 toward 256 where the block swings without
    // drifting and most of its pixels lie in the zone, else toward 0.
    std::mt19937 rng(24);
    vt_test::DisplayRig disp;
    auto in = std::make_unique<DREVPTopInput>();
    auto out = std::make_unique<DREVPTopOutput>();
    DREVPReg& r = disp.reg;
    r.deflickerEn = 1;
    // A block's history: small counts, or (one block in four) any values.
    auto value = [&](bool any) { return any ? static_cast<int>(rng()) : static_cast<int>(rng() % 20); };
    int flickering = 0;
    for (int n = 0; n < 40; ++n) {
        r.flickerDetectTh = static_cast<int>(rng() % 400);
        r.flickerAmplitudeTh = static_cast<int>(rng() % 300);
        r.flickerColorRatioTh = static_cast<int>(rng() % 256);
        for (int i = 0; i < 17; ++i) r.flickerDarkZoneDefine[i] = rng() % 3 == 0;
        // A random start makes the ring wrap at different places.
        disp->flickerRingIdx = static_cast<int>(rng() % 16);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool any = rng() % 4 == 0;
                for (int k = 0; k < 16; ++k) {
                    disp->flickerZoneRing[k][y][x] = value(any);
                    disp->flickerFlatRing[k][y][x] = value(any);
                }
            }
        int weight[8][16];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                // The old weight is kept aside, because the call overwrites it in the engine.
                weight[y][x] = disp->flickerAreaWgt[y][x] = static_cast<int>(rng() % 257);
                in->DREFlatLineCountSet[y][x] = static_cast<int>(rng() % 20);
                for (int b = 0; b < 17; ++b) in->DREMaxHisSet[y][x][b] = rng() % 6 == 0 ? 0 : static_cast<int>(rng() % 4);
                // A flat 128 differs from the identity value 64 at point 4, so the effect of the
                // weight can be read there.
                for (int k = 0; k < 17; ++k) disp->CurTgtCurve[y][x][k] = 128;
            }
        // Read before the call, since the checks below count from the slot that was current on
        // entry.
        const int slot = disp->flickerRingIdx;
        disp->BlkFlickerFallback(*in, out.get());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                long total = 0, zone = 0;
                for (int b = 0; b < 17; ++b) {
                    total += in->DREMaxHisSet[y][x][b];
                    if (r.flickerDarkZoneDefine[b]) zone += in->DREMaxHisSet[y][x][b];
                }
                // The slot this frame wrote, then the 15 pairs from the oldest.
                ASSERT_EQ(disp->flickerZoneRing[slot][y][x], zone);
                long zd = 0, fd = 0, azd = 0, afd = 0;
                for (int k = 1; k < 16; ++k) {
                    // With slot 5 the pairs run from 6 and 7 up to 4 and 5. The pair 5 and 6 joins
                    // the newest to the oldest entry and is left out. Adding 15 steps back by one
                    // without going negative.
                    const int s = (slot + 1 + k) % 16, q = (s + 15) % 16;
                    // Widened before subtracting, because two near-limit entries can differ by
                    // more than an int holds.
                    const long dz = long(disp->flickerZoneRing[s][y][x]) - disp->flickerZoneRing[q][y][x];
                    const long df = long(disp->flickerFlatRing[s][y][x]) - disp->flickerFlatRing[q][y][x];
                    zd += dz;
                    fd += df;
                    azd += std::abs(dz);
                    afd += std::abs(df);
                }
                // The signed sums collapse to newest minus oldest, the drift, while the absolute
                // sums measure the whole swing. A count going 3, 9, 3, 9 swings widely and hardly
                // drifts. Testing the total first avoids dividing by zero in an empty block.
                const bool flicker = total != 0 && std::abs(zd) + std::abs(fd) <= r.flickerDetectTh &&
                                     azd + afd >= r.flickerAmplitudeTh &&
                                     float(zone) / float(total) > float(r.flickerColorRatioTh) / 256.0f;
                flickering += flicker;
                // The last step is shortened to land exactly on the goal: 254 goes to 256 and 3
                // goes to 0.
                const int w = weight[y][x] + std::clamp((flicker ? 256 : 0) - weight[y][x], -4, 4);
                ASSERT_EQ(disp->flickerAreaWgt[y][x], w) << n << " " << y << " " << x;
                // The blend uses the weight just updated, not the old one. A weight of 128 gives
                // (8192 + 16384) >> 8 = 96.
                ASSERT_EQ(disp->CurTgtCurve[y][x][4], (64 * w + 128 * (256 - w)) >> 8);
            }
    }
    // Both outcomes have to occur often among the 5120 blocks, or the comparison above would prove
    // little about one of them.
    EXPECT_GT(flickering, 100);
    EXPECT_LT(flickering, 40 * 128 - 100);
}

}  // namespace
