// The dynamic contrast's curve stages beside a plain reimplementation written
// from the algorithm's description, on random histograms and tuning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "dc_support.h"
#include "vistune/dc.h"

namespace {

using vt_test::Curve16;

// Recomputes the local histogram equalisation step by step and checks that
// CPQDCFW::LocalHistEqualized returns the same curve. equalize first derives the black and white
// offsets and a smoothed histogram, lets scene statistics reshape the gains and that histogram,
// turns both into 16 segment heights, passes these through contour, and sums them into the curve.
// The tuning, the two indices and conf must be filled before equalize runs. The test gives both
// sides the same random values and demands exact equality, so the order of steps, the rounding
// terms and the 16-bit casts all matter.
struct Ref {
    ADLReg r;
    uint8_t black, white;
    // One weight per segment, 0 to 32 in the test. In contour, 32 fixes a segment at its own
    // height, at most 32, while 0 lets it compete for height up to the upper bound.
    uint16_t conf[16];
    uint32_t contourRatio;

    static int cmp(const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); }

    // Falls linearly from the larger offset at the lower threshold to the smaller one at the
    // upper, whichever way round the tuning gives them. Thresholds 50 and 150 with offsets 10 and
    // 50 give 40 at x = 75: (5000 - 1000 + 50) / 100. Equal thresholds never reach the division,
    // since every x then meets one of the early returns.
    int offset(int thL, int thH, int oL, int oH, int x) const {
        const int lo = std::min(thL & 255, thH & 255), hi = std::max(thL & 255, thH & 255);
        const int oMin = std::min(oL, oH), oMax = std::max(oL, oH);
        if (x <= lo) return oMax;
        if (x >= hi) return oMin;
        const int rr = hi - lo;
        return (rr * oMax + (x - lo) * (oMin - oMax) + rr / 2) / rr;
    }

    void fir16(const Curve16& h, long fir[16]) const {
        // With both outer weights zero there is no smoothing: the first 16 bins pass through and
        // the last bin is dropped.
        if (r.bADLWeight2 == 0 && r.bADLWeight3 == 0) {
            for (int n = 0; n < 16; ++n) fir[n] = h[n];
            return;
        }
        const long w1 = r.bADLWeight1, w2 = r.bADLWeight2, w3 = r.bADLWeight3;
        // Each weight is divided on its own with truncation, so small weights can vanish: 1, 1 and
        // 0 make all eight taps zero. Weights 6, 0 and 40 give 5, 5, 5, 8, 8, 5, 5, 5.
        const long k[8] = {w3 / 8, w3 / 8, w2 / 4 + w3 / 8, w1 / 2 + w2 / 4 + w3 / 8,
                           w1 / 2 + w2 / 4 + w3 / 8, w2 / 4 + w3 / 8, w3 / 8, w3 / 8};
        long K = 0;
        for (long v : k) K += v;
        // A 16.16 reciprocal of the tap sum stands in for a division per bin. A zero sum gives a
        // zero factor, and so an all-zero result.
        const long norm = K ? ((K >> 1) + 65536) / K : 0;
        for (int n = 0; n < 16; ++n) {
            long acc = 0;
            // The two middle taps fall on bins n and n + 1, the ends of segment n. Clamping
            // repeats the first or last bin where the window runs past the 17 bins.
            for (int t = 0; t < 8; ++t) acc += k[t] * h[std::clamp(n - 3 + t, 0, 16)];
            fir[n] = static_cast<uint16_t>((norm * acc + 32768) >> 16);
        }
    }

    Curve16 equalize(const Curve16& h, bool full) {
        const int bso = offset(r.bBSOffsetThL, r.bBSOffsetThH, r.bBSOffsetL, r.bBSOffsetH, black);
        const int wso = offset(r.bWSOffsetThL, r.bWSOffsetThH, r.bWSOffsetL, r.bWSOffsetH, white);
        const int BL = std::min<int>(r.bBSLevel, 16), WL = std::min<int>(r.bWSLevel, 16);
        const int l0 = std::min<int>(r.bLevelLowBnd, 16), h0 = std::min<int>(r.bLevelHighBnd, 16);
        // The bounds may come swapped or above 16, so they are capped and then sorted.
        const int lo = std::min(l0, h0), hi = std::max(l0, h0);
        Curve16 c = vt_test::identity16();
        long fir[16];
        fir16(h, fir);
        long bsDC = r.bBSDCGain, bsAC = r.bBSACGain, wsDC = r.bWSDCGain, wsAC = r.bWSACGain;
        long midDC = r.bMIDDCGain, midAC = r.bMIDACGain, bsR = r.bBSRatio, wsR = r.bWSRatio;
        if (r.SceneProcEn == 1) {
            long M = 0, D = 0;
            // Bin i counts as level 32 * i, and the shift by 9 divides by 512, so M is the mean
            // level when the bins add up to 512.
            for (int i = 1; i < 17; ++i) M += 32 * i * h[i];
            M = (M + 256) >> 9;
            // Bin 0 lies at level 0, so its distance from the mean is M itself. D becomes the mean
            // absolute deviation.
            D = M * h[0];
            for (int i = 1; i < 17; ++i) D += std::abs(32 * i - M) * h[i];
            D = (D + 256) >> 9;
            // The dark weight is a full 256 while both M and D are at or below the threshold, then
            // drops by the slope per level. With the larger at 60, threshold 50 and slope 8, X is
            // 80 and the weight 176.
            long X = std::max(0L, std::max(M, D) - static_cast<long>(r.DarkSceneTh)) * static_cast<int>(r.DarkSceneSlope);
            const long dk = X > 256 ? 0 : 256 - X;
            const long bi = std::min(256L, std::max(0L, D - static_cast<long>(r.BinomialTh)) * static_cast<int>(r.BinomialSlope));
            // Blends in 256ths with rounding: 64 towards 128 at weight 64 gives 80.
            auto mix = [](long g, long to, long w) { return ((256 - w) * g + to * w + 128) >> 8; };
            bsDC = std::min(255L, mix(bsDC, r.DarkDCGain, dk));
            wsDC = std::min(255L, mix(wsDC, r.DarkDCGain, dk));
            midDC = std::min(255L, mix(midDC, r.DarkDCGain, dk));
            bsAC = std::min(255L, mix(bsAC, r.DarkACGain, dk));
            wsAC = std::min(255L, mix(wsAC, r.DarkACGain, dk));
            midAC = std::min(255L, mix(midAC, r.DarkACGain, dk));
            bsR = std::min(255L, mix(bsR, 0, dk));
            // The second blend starts from the results of the dark blend, so swapping the two
            // would change the gains.
            bsDC = std::min(255L, mix(bsDC, r.BinomialDCGain, bi));
            wsDC = std::min(255L, mix(wsDC, r.BinomialDCGain, bi));
            midDC = std::min(255L, mix(midDC, r.BinomialDCGain, bi));
            bsAC = std::min(255L, mix(bsAC, r.BinomialACGain, bi));
            wsAC = std::min(255L, mix(wsAC, r.BinomialACGain, bi));
            midAC = std::min(255L, mix(midAC, r.BinomialACGain, bi));
            bsR = std::min(255L, mix(bsR, 0, bi));
            wsR = std::min(255L, mix(wsR, 0, bi));
            // Scene histogram.
            int g[16] = {0};
            g[0] += h[0];
            g[15] += h[16];
            for (int i = 1; i < 16; ++i) {
                // Splits each inner bin between its two neighbouring segments without losing a
                // count; the odd one goes to the lower segment, so 5 becomes 3 and 2.
                g[i - 1] += (h[i] + 1) / 2;
                g[i] += h[i] / 2;
            }
            int srt[16];
            std::copy(g, g + 16, srt);
            std::qsort(srt, 16, sizeof(int), cmp);
            long top = 0;
            for (int k = 8; k < 16; ++k) top += srt[k];
            // L, the rounded mean of the eight largest segments, is the clipping limit. Q, the
            // smallest of those eight, decides which low segments may be stretched.
            const long L = static_cast<uint16_t>((top + 4) >> 3), Q = srt[8];
            long clip[16];
            for (int k = 0; k < 16; ++k) clip[k] = std::min<long>(L, g[k]);
            long mn = 512, mx = 0;
            for (int k = 0; k < 5; ++k)
                if (clip[k] >= Q) mn = std::min(mn, clip[k]), mx = std::max(mx, clip[k]);
            // Spreads the qualifying segments among the first five over the range from low to L.
            // With mn 10, mx 60 and L 60, low is 32 and G is 573, so 10 becomes 32 and 60 stays
            // 60. Equal or absent candidates skip this, which also avoids a zero divisor.
            if (mx > mn) {
                const long low = mn <= 32 ? 32 : mn;
                const long G = ((L - low) * 1024 + (mx - mn) / 2) / (mx - mn);
                for (int k = 0; k < 5; ++k)
                    if (clip[k] >= Q) clip[k] = low + (((clip[k] - mn) * G + 512) >> 10);
            }
            long T = 0;
            for (int k = 0; k < 16; ++k) {
                fir[k] = static_cast<uint16_t>(((256 - bi) * fir[k] + clip[k] * bi + 128) >> 8);
                T += fir[k];
            }
            // Scales the blended segments back to a total of about 512; an empty histogram stays
            // zero.
            for (int k = 0; k < 16; ++k) fir[k] = T ? static_cast<uint16_t>((T / 2 + 512 * fir[k]) / T) : 0;
        }
        uint16_t s[16] = {0};
        auto region = [&](std::vector<int> segs, long regDC, long dcG, long acG, long ratio, long adaptive,
                          int index, int strong, long off) {
            // A low index strengthens the pull towards the base height: ratio 100 becomes 199 at
            // index 0 and stays 100 at index 127.
            if (adaptive == 1) ratio = std::min(255L, (ratio * (255 - index)) >> 7);
            // In the plain mode the offset is a budget of height taken from the first segments of
            // the list: a gain of 64 with offset 40 removes 20. Any nonzero strong value turns
            // this off, but only the value 1 applies the offset the other way, so 2 applies none.
            long E = strong ? 0 : (regDC * off) >> 7, O = off;
            for (int i : segs) {
                long base = regDC;
                if (!strong) {
                    if (base > E) base -= E, E = 0;
                    else E -= base, base = 0;
                }
                const long t = dcG + ((acG * fir[i]) >> 7);
                // Moves the target t back towards the base by ratio / 256 of their distance: base
                // 64, target 40 and ratio 128 give 52.
                const long d = (ratio * std::abs(base - t) + 128) >> 8;
                s[i] = static_cast<uint16_t>(base >= t ? t + d : t - d);
                if (strong == 1) {
                    // Each 32 of offset wipes out one whole segment, and the rest trims the next
                    // in proportion. Offset 40 clears the first segment and takes 8/32 of the
                    // second, so 64 becomes 48.
                    if (O >= 32) s[i] = 0, O -= 32;
                    else s[i] = static_cast<uint16_t>(s[i] - ((O * s[i] + 16) >> 5)), O = 0, E = 0;
                }
            }
        };
        const int LB = r.bBSOnOff ? BL : 0, LW = r.bWSOnOff ? WL : 0;
        std::vector<int> bseg, wseg;
        for (int i = lo; i < LB; ++i) bseg.push_back(i);
        // Runs inward from the bright end, because region spends its offset in list order. The low
        // bound trims this end too: with LW 4 and lo 1 the segments are 14, 13, 12, and segment 15
        // stays zero.
        for (int j = 15 - lo; j >= 16 - LW && static_cast<int>(wseg.size()) < LW - lo; --j) wseg.push_back(j);
        region(bseg, r.bBSDCGain, bsDC, bsAC, bsR, r.bBSAdaptiveLmt, black, r.bStrongBSOffset & 255, bso);
        region(wseg, r.bWSDCGain, wsDC, wsAC, wsR, r.bWSAdaptiveLmt, white, r.bStrongWSOffset & 255, wso);
        const int m1 = LW < lo ? 16 : 16 - LW;
        for (int i = std::max(LB, lo); i < m1; ++i) s[i] = static_cast<uint16_t>(midDC + ((midAC * fir[i]) >> 7));
        if (!full) {
            uint16_t C[17] = {0};
            // The running sum has to be complete before the end segments are cleared below.
            for (int k = 0; k < 16; ++k) C[k + 1] = static_cast<uint16_t>(C[k] + s[k]);
            s[0] = s[15] = 0;
            int prev = 0;
            for (int k = 0; k <= 12; ++k) {
                // Resamples that sum so that each new segment spans 255/219 old ones. For k = 0, x
                // is 255, which is 36/219 of the way through old segment 1.
                const int x = 255 * (k + 1), j = std::min(x / 219, 15), rem = x - 219 * j;
                const int P = C[j] + ((C[j + 1] - C[j]) * rem + 110) / 219;
                s[k + 1] = static_cast<uint16_t>(P - prev);
                prev = P;
            }
            // The last inner segment takes whatever remains, so the total height is kept.
            s[14] = static_cast<uint16_t>(C[16] - prev);
        }
        contour(s, full);
        long T = 0, a[16] = {0};
        for (int i = lo; i < hi; ++i) T += s[i], a[i] = static_cast<uint16_t>(T);
        // An empty range or zero height leaves the identity curve as it is and avoids dividing by
        // zero.
        if (lo >= hi || T == 0) return c;
        // Scales the running sum to end near 512: a total of 256 gives N = 2048, and 256 then maps
        // to 512.
        const long N = ((T >> 1) + (1 << 19)) / T;
        for (int i = lo; i < hi; ++i) a[i] = static_cast<uint16_t>((N * a[i] + 512) >> 10);
        const long base = c[lo];
        // Stops at hi - 1, so the point at hi keeps its identity value. Adding the base can pass
        // the top of the scale, hence the cap at 511.
        for (int k = lo; k <= hi - 2; ++k) c[k + 1] = static_cast<uint16_t>(std::min(511L, a[k] + base));
        c[0] = 0;
        c[16] = 511;
        return c;
    }

    // Rewrites the 16 heights in place. In the limited range the two end segments are fixed at 32
    // and the inner 14 share 448, so both cases aim at 512 in all.
    void contour(uint16_t* s, bool full) {
        const int a0 = full ? 0 : 1, a1 = full ? 15 : 14;
        const long N = full ? 512 : 448;
        long R[16] = {0};
        if (!full) R[0] = R[15] = 32;
        long T = 0, W[16] = {0};
        for (int i = a0; i <= a1; ++i) T += s[i];
        for (int i = a0; i <= a1; ++i) W[i] = T ? (s[i] * N + T / 2) / T : 32;
        if (r.bContourHistEn != 1) {
            for (int i = a0; i <= a1; ++i) R[i] = W[i];
        } else {
            const long U = r.bCStepUpperBnd;
            long A[16] = {0}, B[16] = {0}, Cap[16] = {0}, P = N, Q = 0;
            for (int i = a0; i <= a1; ++i) {
                const long cf = conf[i];
                // A is the height a segment is sure of, B its claim on the shared rest, Cap its
                // ceiling. Height 80 with weight 16 and upper bound 64 gives 16, 40 and 40.
                A[i] = (std::min(W[i], 32L) * cf + 16) >> 5;
                B[i] = ((32 - cf) * W[i] + 16) >> 5;
                Cap[i] = A[i] + (((U - A[i]) * (32 - cf) + 16) >> 5);
                P -= A[i], Q += B[i], R[i] = A[i];
            }
            bool capped = true;
            while (capped) {  // bounds of 32 or more: a capped segment never caps again
                capped = false;
                // Shares within a pass use the totals from its start, so they don't depend on
                // segment order. Capping frees height for the others, which is why another pass
                // follows.
                const long p = P, q = Q;
                for (int i = a0; i <= a1; ++i) {
                    const long share = q >= 1 ? (B[i] * p + (q >> 1)) / q : 0;
                    if (share > Cap[i] - A[i]) {
                        R[i] = Cap[i], Q -= B[i], P -= Cap[i] - A[i], B[i] = 0, capped = true;
                    }
                }
            }
            long sum = 0;
            for (int i = a0; i <= a1; ++i) {
                R[i] = static_cast<uint16_t>(R[i] + (Q >= 1 ? (B[i] * P + (Q >> 1)) / Q : 0));
                sum += R[i];
            }
            const long m = N - sum;
            if (m >= 1) {
                // Height left by caps or rounding goes to segments under 32 in proportion to their
                // shortfall. With 6 left and a total shortfall of 24, a segment at 20 rises to 23.
                // Ds can't be zero where it divides, since D[i] is part of it.
                long D[16] = {0}, Ds = 0;
                for (int i = a0; i <= a1; ++i) D[i] = R[i] <= 32 ? 32 - R[i] : 0, Ds += D[i];
                for (int i = a0; i <= a1; ++i)
                    if (D[i] >= 1) R[i] = (D[i] * m + Ds * R[i] + Ds / 2) / Ds;
            }
        }
        for (int i = 0; i < 16; ++i) s[i] = static_cast<uint16_t>(R[i]);
    }
};

TEST(DcReference, EqualisationMatchesOnRandomTuning) {
    std::mt19937 rng(2024);
    auto U = [&](int lo, int hi) { return static_cast<uint32_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    for (int n = 0; n < 3000; ++n) {
        CPQDCFW fw;
        Ref ref;
        ADLReg& r = *fw.pADLReg;
        r.bBSOnOff = U(0, 1);
        r.bWSOnOff = U(0, 1);
        r.bStrongBSOffset = U(0, 2);
        r.bStrongWSOffset = U(0, 2);
        r.bBSAdaptiveLmt = U(0, 1);
        r.bWSAdaptiveLmt = U(0, 1);
        // Mostly the full range, but sometimes bounds above 16 or in reverse order, to reach the
        // capping and sorting.
        r.bLevelLowBnd = U(0, 3) == 0 ? U(0, 20) : 0;
        r.bLevelHighBnd = U(0, 3) == 0 ? U(0, 20) : 16;
        r.bADLWeight1 = U(0, 40);
        r.bADLWeight2 = U(0, 3) ? U(0, 40) : 0;
        r.bADLWeight3 = U(0, 3) ? U(0, 80) : 0;
        r.bMIDACGain = U(0, 255);
        r.bMIDDCGain = U(0, 128);
        r.bBSDCGain = U(0, 128);
        r.bBSACGain = U(0, 255);
        r.bWSDCGain = U(0, 128);
        r.bWSACGain = U(0, 255);
        // At most six segments at each end, so the black and white regions never overlap here.
        r.bBSLevel = U(0, 6);
        r.bWSLevel = U(0, 6);
        r.bBSRatio = U(0, 256);
        r.bWSRatio = U(0, 256);
        r.bBSOffsetThL = U(0, 255);
        r.bBSOffsetThH = U(0, 255);
        r.bBSOffsetL = U(0, 80);
        r.bBSOffsetH = U(0, 80);
        r.bWSOffsetThL = U(0, 255);
        r.bWSOffsetThH = U(0, 255);
        r.bWSOffsetL = U(0, 80);
        r.bWSOffsetH = U(0, 80);
        r.bContourHistEn = U(0, 3) ? 1 : 0;
        // Never below 32, the most contour can guarantee a segment. A lower bound could put a
        // ceiling under that height and break the rule that ends the capping loop.
        r.bCStepUpperBnd = U(32, 128);
        r.SceneProcEn = U(0, 1);
        r.DarkSceneTh = U(0, 200);
        r.DarkSceneSlope = U(0, 16);
        r.DarkDCGain = U(0, 255);
        r.DarkACGain = U(0, 255);
        r.BinomialTh = U(0, 200);
        r.BinomialSlope = U(0, 16);
        r.BinomialDCGain = U(0, 255);
        r.BinomialACGain = U(0, 255);
        // Copied only after the last register is drawn; a later write to r would not reach the
        // reference.
        ref.r = r;
        ref.black = fw.bBlackIndex = static_cast<uint8_t>(U(0, 255));
        ref.white = fw.bWhiteIndex = static_cast<uint8_t>(U(0, 255));
        for (int i = 0; i < 16; ++i) ref.conf[i] = fw.wContourConf[i] = static_cast<uint16_t>(U(0, 3) ? U(0, 32) : 0);
        const Curve16 h = vt_test::random_hist(rng);
        const bool full = U(0, 1) == 1;
        Curve16 got{};
        fw.LocalHistEqualized(h.data(), full ? 1 : 0, got.data());
        ASSERT_EQ(got, ref.equalize(h, full)) << "case " << n;
    }
}

}  // namespace
