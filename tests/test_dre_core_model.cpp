// The display block core against a plain model of its chain, written apart
// from the library, on random statistics and tuning.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "dre_support.h"

namespace {

using u32 = uint32_t;

// One random case. The registers reach the core through its pointer; the remaining values are
// fields of the core or cells of the work data, and the test writes them separately.
struct Tuning {
    DREVPReg reg;
    u32 bs_ratio, ws_ratio, bs_adapt, ws_adapt;
    uint8_t strong_bs, strong_ws;
    u32 bs_th_l, bs_th_h, bs_l, bs_h, ws_th_l, ws_th_h, ws_l, ws_h;
    int spike_wgt, skin_wgt;  // the engine's weights for the block
};

// Registers are signed, but the chain calculates in unsigned 32-bit arithmetic, so the model
// converts at each use.
u32 R(int32_t v) { return static_cast<u32>(v); }

// The identity blend of one point.
u32 toward(u32 v, int i, u32 w, u32 m) {
    // The weight depends on the method: 1 grows with the point index, 0 shrinks with it, and the
    // others are flat. With w = 64, method 1 gives 64 at point 8 and 8 at point 1. The cap is 255.
    u32 pw;
    if (m == 1)
        pw = std::min<u32>((i * w + 4) >> 3, 255);
    else if (m == 0)
        pw = std::min<u32>(((17 - i) * w + 4) >> 3, 255);
    else
        pw = std::min<u32>(w, 255);
    const u32 id = 16 * i;
    // Taking the distance as a magnitude avoids unsigned wrap-around and makes the rounding the
    // same in both directions.
    const u32 d = (pw * (id > v ? id - v : v - id) + 128) >> 8;
    return id >= v ? v + d : v - d;
}

u32 offset(u32 x, u32 a, u32 b, u32 oa, u32 ob) {
    // Both pairs are sorted, so the order of thresholds or offsets does not matter. The larger
    // offset belongs to the low threshold.
    const long lo = std::min(a & 255, b & 255), hi = std::max(a & 255, b & 255);
    const long omin = std::min(oa, ob), omax = std::max(oa, ob);
    if (x <= lo) return static_cast<u32>(omax) & 255;
    if (x >= hi) return static_cast<u32>(omin) & 255;
    const long r = hi - lo;
    // Equal thresholds never get here, as one of the returns above applies, so r is positive. For
    // x = 112 between 96 and 128 with offsets 52 and 16: (1664 - 576 + 16) / 32 = 34.
    return static_cast<u32>((r * omax + (long(x) - lo) * (omin - omax) + r / 2) / r) & 255;
}

// One block's curve as the chain computes it (default bounds 0 and 17).
void model(const Tuning& t, const u32 (&hist)[17], u32 rgb_sum, u32 green_sum, u32 count, u32 normalize,
           u32 (&curve)[17]) {
    const DREVPReg& r = t.reg;
    // The average level is rounded but the green level below is truncated; a zero pixel count
    // gives 0 for both.
    const u32 apl = count ? (rgb_sum + count / 2) / count : 0;
    const u32 green = count ? green_sum / count : 0;
    // Weights.
    u32 w[17] = {};
    if (normalize) {
        // 64-bit arithmetic is needed because 256 << 23 and the running products do not fit 32
        // bits.
        uint64_t s = 0;
        for (u32 h : hist) s += h;
        if (s) {
            const uint64_t k = ((s >> 1) + (256ull << 23)) / s;
            uint64_t c = 0, prev = 0;
            for (int j = 0; j < 17; ++j) {
                c += hist[j];
                // The running total is rounded and each weight is the difference of two
                // neighbouring totals, so rounding errors do not pile up. Three equal bins give
                // totals of 85, 171 and 256, hence weights of 85, 86 and 85.
                const uint64_t now = (c * k + (1 << 22)) >> 23;
                w[j] = static_cast<u32>(now - prev) & 0xFFFF;
                prev = now;
            }
        }
    } else {
        for (int j = 0; j < 17; ++j) w[j] = count ? ((hist[j] + count / 2) / count) & 0xFFFF : 0;
    }
    // Content indices and offsets.
    const u32 b = 24 * (w[0] + w[1]) + 16 * w[2] + 10 * w[3] + 8 * w[4] + 6 * w[5] + 4 * w[6] + 2 * w[7];
    // The index must fit 8 bits. The full weight of 256 in bin 0 gives b = 6144, and the scaling
    // alone would return 256, so large sums go straight to 255. White has the same kind of cap.
    const u32 black = b / 4 > 1526 ? 255 : (b < 12 ? 0 : (256 * b + 3072) / 6144);
    const u32 wt = 16 * w[16] + 14 * w[15] + 12 * w[14] + 10 * w[13] + 8 * w[12] + 6 * w[11] + 4 * w[10] + 2 * w[9];
    const u32 white = wt > 4071 ? 255 : (256 * wt + 2048) >> 12;
    const u32 bs_off = offset(black, t.bs_th_l, t.bs_th_h, t.bs_l, t.bs_h);
    const u32 ws_off = offset(white, t.ws_th_l, t.ws_th_h, t.ws_l, t.ws_h);
    // Smoothed weights.
    const u32 w1 = R(r.bADLWeight1), w2 = R(r.bADLWeight2), w3 = R(r.bADLWeight3);
    u32 k[8];
    // Eight symmetric taps: the first weight is spread over the middle two, the second over the
    // middle four and the third over all. Each division truncates on its own, so they cannot be
    // merged. Weights 8, 16 and 64 give 16, 12 and 8 from the middle outwards.
    k[3] = k[4] = w1 / 2 + w2 / 4 + w3 / 8;
    k[2] = k[5] = w2 / 4 + w3 / 8;
    k[0] = k[1] = k[6] = k[7] = w3 / 8;
    u32 ksum = 0;
    for (u32 v : k) ksum += v;
    // Small weights can truncate to an all-zero kernel, for example 0, 1 and 1. The scale is then
    // 0 and so are the smoothed weights.
    const u32 norm = ksum ? ((ksum >> 1) + 65536) / ksum : 0;
    u32 fir[16];
    for (int n = 0; n < 16; ++n) {
        if (w2 == 0 && w3 == 0) {
            fir[n] = w[n];
            continue;
        }
        uint64_t acc = 0;
        // The taps reach from n - 3 to n + 4, and positions outside the histogram repeat the edge
        // bin. For n = 0 the bins read are 0, 0, 0, 0, 1, 2, 3 and 4.
        for (int q = 0; q < 8; ++q) acc += uint64_t(k[q]) * w[std::clamp(n - 3 + q, 0, 16)];
        fir[n] = static_cast<u32>((norm * acc + 32768) >> 16) & 0xFFFF;
    }
    // Steps.
    u32 s[16] = {};
    auto stretch = [&](u32 dc, u32 ac, u32 ratio, u32 off, uint8_t strong, const int* bins, int nb) {
        // The normal offset is an amount taken from the DC steps, starting at the outermost bin
        // and carrying the rest inward. With gain 16 and offset 52 it is 6: the first step drops
        // from 4 to 0, the second to 2, and the third keeps 4.
        u32 e = strong ? 0 : (dc * off) >> 7;
        u32 o = off;
        for (int q = 0; q < nb; ++q) {
            const int i = bins[q];
            u32 base = dc >> 2;
            if (!strong) {
                if (base > e) {
                    base -= e;
                    e = 0;
                } else {
                    e -= base;
                    base = 0;
                }
            }
            u32 v = dc + ((ac * fir[i]) >> 7);
            v = v > 4091 ? 1023 : v >> 2;
            // The ratio pulls the weighted step toward the DC step: 0 keeps the weighted one and
            // 256 reaches the DC one.
            const u32 d = (ratio * (base > v ? base - v : v - base) + 128) >> 8;
            s[i] = std::min<u32>(base > v ? v + d : v - d, 255);
            if (strong == 1) {
                // The strong offset works on finished steps instead and uses up 16 per bin. What
                // is left below 16 shrinks one more step in proportion.
                if (o >= 16) {
                    s[i] = 0;
                    o -= 16;
                } else {
                    s[i] -= (o * s[i] + 8) >> 4;
                    o = 0;
                }
            }
        }
    };
    const u32 bs_level = R(r.bBSLevel), ws_level = R(r.bWSLevel);
    // In adaptive mode the ratio shrinks as the index rises: 128 at index 55 becomes (128 * 200)
    // >> 7 = 200, and index 255 gives 0.
    const u32 rb = t.bs_adapt == 1 ? std::min<u32>((t.bs_ratio * (255 - black)) >> 7, 255) : t.bs_ratio;
    const u32 rw = t.ws_adapt == 1 ? std::min<u32>((t.ws_ratio * (255 - white)) >> 7, 255) : t.ws_ratio;
    int bins[16], nb = 0;
    for (u32 i = 0; i < bs_level && i < 16; ++i) bins[nb++] = static_cast<int>(i);
    if (bs_level <= 16) stretch(R(r.bBSDCGain), R(r.bBSACGain), rb, bs_off, t.strong_bs, bins, nb);
    nb = 0;
    // White bins are listed from the brightest down, because the stretch spends its offset in list
    // order.
    for (u32 q = 0; q < ws_level && q < 16; ++q) bins[nb++] = 15 - static_cast<int>(q);
    // A level above 16 switches the region off entirely rather than being cut to 16.
    if (ws_level <= 16) stretch(R(r.bWSDCGain), R(r.bWSACGain), rw, ws_off, t.strong_ws, bins, nb);
    const u32 m1 = 16 - std::min<u32>(ws_level, 16);
    // The mid region takes the bins between the other two, with no offset or ratio.
    for (u32 i = std::min<u32>(bs_level, 16); i < m1; ++i) {
        const u32 v = R(r.bMIDDCGain) + ((R(r.bMIDACGain) * fir[i]) >> 7);
        s[i] = v > 1019 ? 255 : v >> 2;
    }
    // Equalisation.
    u32 he[17];
    for (int i = 0; i < 17; ++i) he[i] = 16 * i;
    u32 total = 0, a[16];
    for (int i = 0; i < 16; ++i) {
        total += s[i];
        a[i] = total & 0xFFFF;
    }
    if (total) {
        // The scale is 256 / total with ten fractional bits. Sixteen steps of 4 give 4096, and the
        // first point is (4 * 4096 + 512) >> 10 = 16, the identity. A zero total keeps the
        // identity set above.
        const u32 n = ((total >> 1) + (1 << 18)) / total;
        for (int i = 0; i < 15; ++i) he[i + 1] = std::min<u32>(((n * a[i] + 512) >> 10) & 0xFFFF, 256);
    }
    // Spike, compact and skin blends.
    u32 sp[17], co[17], sk[17];
    const u32 sm = R(r.bSpikeBlendmethod);
    for (int i = 0; i < 17; ++i) sp[i] = he[i];
    for (int i = 1; i < 16; ++i)
        if (!(sm == 3 && he[i] > u32(16 * i))) sp[i] = toward(he[i], i, u32(t.spike_wgt) & 0xFFFF, sm);
    int p = 0;
    // The strict comparison leaves a tie with the lower bin. For the neighbour chosen next, a tie
    // goes to the upper one.
    for (int i = 1; i < 17; ++i)
        if (w[i] > w[p]) p = i;
    const int an = p == 0 ? 1 : (p == 16 ? 15 : (w[p - 1] > w[p + 1] ? p - 1 : p + 1));
    const int dir = an > p ? 1 : -1;
    auto lim = [](int i) { return i < 0 || i > 16 ? 16 : i; };
    // The measure adds four bins: the peak, its larger neighbour, the one beyond that, and the one
    // on the peak's other side. An index off either end reads bin 16, so a peak in bin 0 adds bins
    // 0, 1, 2 and 16.
    const long cm = long(w[p]) + w[an] + w[lim(an + dir)] + w[lim(p - dir)];
    long aw = r.dre_dync_compact_wgt_min;
    if (cm > r.dre_dync_compact_th)
        aw = std::min<long>(aw + ((long(r.dre_dync_compact_slope) * (cm - r.dre_dync_compact_th) + 8) >> 4),
                            r.dre_dync_compact_wgt_max);
    const long lo = r.dre_dync_compact_LowBoundBin, hi = r.dre_dync_compact_HighBoundBin;
    const long bmin = r.dre_dync_compact_BinMinWeight, bmax = r.dre_dync_compact_BinMaxWeight;
    // The bin factor is largest for a peak below the low bound, smallest above the high bound, and
    // linear in between.
    const long bf = p < lo ? bmax : (p > hi ? bmin : bmin + (bmax - bmin) * (hi - p) / (hi - lo));
    const long cw = std::min<long>((bf * aw) >> 8, r.dre_dync_compact_wgt_max);
    const u32 g = std::min<u32>((R(r.bGreenWgtSlope) * green + 8) >> 4, 256);
    // Green scales the compact weight, so a block without green is not compacted at all; 256
    // passes the full weight.
    const u32 wc = ((g * u32(cw)) >> 8) & 0xFFFF;
    const u32 cmeth = R(r.bCompactBlendmethod);
    int piv = 0;
    float gain = 1.0f;
    if (cmeth >= 3 && cmeth <= 6) {
        float ratio = 1.0f;
        for (int i = 1; i < 16; ++i) {
            // Methods 3 to 6 place the pivot 0 to 3 points after the first one above the identity.
            // If that runs past point 15, no pivot is found and the gain stays 1.
            const int kk = i + int(cmeth) - 3;
            if (sp[i] > u32(16 * i) && kk < 16) {
                piv = kk;
                ratio = float(sp[kk]) / float(16 * kk);
                break;
            }
        }
        gain = float(1.0 + (double(ratio) - 1.0) * wc / 255.0);
    }
    for (int i = 0; i < 17; ++i) co[i] = sp[i];
    for (int i = 1; i < 16; ++i) {
        // A gain of exactly 1 falls back to the identity blend even for methods 3 to 6, which then
        // use the flat weight.
        if (gain == 1.0f || cmeth <= 2) {
            co[i] = toward(sp[i], i, wc, cmeth);
        } else {
            co[i] = i < piv ? u32(std::min(std::max(gain * float(sp[i]), 0.0f), 256.0f)) : sp[i];
            if (i >= 2 && co[i] < co[i - 1]) co[i - 1] = (co[i - 2] + co[i]) >> 1;
        }
    }
    for (int i = 0; i < 17; ++i) sk[i] = co[i];
    for (int i = 1; i < 16; ++i) sk[i] = toward(co[i], i, u32(t.skin_wgt), R(r.bSkinBlendmethod));
    // Low-level protection.
    for (int i = 1; i < 16; ++i) {
        const u32 x = 16 * i;
        if (x >= sk[i]) continue;
        // The protection is full up to LLPValue and fades out over the next 32 levels. With
        // LLPValue 64, full ratio, x = 80 and a curve value of 100, e is 16 and the result is (16
        // * 80 + 16 * 100 + 16) >> 5 = 90.
        const u32 e = u32(std::clamp<long>(long(x) - r.LLPValue, 0, 32));
        sk[i] = (((32 - e) * (sk[i] - ((R(r.LLPRatio) * (sk[i] - x) + 128) >> 8)) + e * sk[i] + 16) >> 5) & 0xFFFF;
    }
    // Average-level compensation (apl below 256).
    const u32 bi = apl >> 4;
    // Interpolates the curve at the average level: 100 lies in segment 6, at 4/16. The correction
    // at the end turns C++ division toward zero into rounding down when the curve falls.
    const int mraw = int(sk[bi]) + ((int(sk[bi + 1]) - int(sk[bi])) * int(apl & 15) + 8) / 16 -
                     (((int(sk[bi + 1]) - int(sk[bi])) * int(apl & 15) + 8) % 16 < 0 ? 1 : 0);
    const u32 m = u32(std::min(mraw, 256));
    // The target moves from the mapped average back toward the original one. For average 100,
    // mapped 120 and ratio 128 it is 120 - 10 = 110.
    const u32 tt = m >= apl ? m - ((R(r.APLCompRatioHigh) * (m - apl) + 128) >> 8)
                            : m + ((R(r.APLCompRatioLow) * (apl - m) + 128) >> 8);
    // The low gain scales 0..m onto 0..target and the high gain does the same measured down from
    // 256. A mapped average of 0 or 256 would divide by zero, so those cases use a gain of one.
    const u32 glow = m == 0 ? 256 : ((tt << 8) + (m + 1) / 2) / m;
    const u32 ghigh = mraw > 255 ? 256 : (65536 - (tt << 8) + (257 - m) / 2) / (256 - m);
    for (int i = 0; i < 17; ++i) curve[i] = sk[i];
    curve[0] = 0;
    curve[16] = 256;
    for (int i = 1; i < 16; ++i) {
        const int v = int(sk[i]);
        // Crosses over from the low to the high gain within the 16 levels above the average, so
        // the two scalings meet without a jump.
        const int e = std::clamp(16 * i - int(apl), 0, 16);
        const int low = int((glow * u32(v) + 128) >> 8);
        const int high = 256 - int(((256 - v) * int(ghigh) + 128) >> 8);
        curve[i] = u32(std::clamp(((16 - e) * low + e * high + 8) >> 4, 0, 65535));
    }
}

TEST(DreCoreModel, DisplayCoreMatchesThePlainChain) {
    std::mt19937 rng(2024);
    // One core and one work block serve all the cases, so anything left from an earlier case, such
    // as an outdated smoothing kernel, shows as a mismatch.
    auto work = std::make_unique<DREVPWorkData>();
    CDREVPCoreFW core;
    for (int n = 0; n < 4000; ++n) {
        Tuning t;
        vt::dre::write_reg_defaults(t.reg);
        DREVPReg& r = t.reg;
        // Both ends of the range are included. The order of the draws fixes the cases, so
        // inserting one changes all the later ones.
        auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<u32>(hi - lo + 1)); };
        r.bADLWeight1 = pick(0, 64);
        // The second weight is zero in every fifth case and the third in every seventh, so every
        // 35th case takes the path without smoothing.
        r.bADLWeight2 = n % 5 == 0 ? 0 : pick(0, 64);
        r.bADLWeight3 = n % 7 == 0 ? 0 : pick(0, 64);
        r.bBSDCGain = pick(0, 64);
        r.bBSACGain = pick(0, 255);
        // At most 6 bins at each end keeps the black and white regions apart within the 16 bins.
        r.bBSLevel = pick(0, 6);
        r.bMIDDCGain = pick(0, 64);
        r.bMIDACGain = pick(0, 255);
        r.bWSDCGain = pick(0, 64);
        r.bWSACGain = pick(0, 255);
        r.bWSLevel = pick(0, 6);
        r.bSpikeBlendmethod = pick(0, 3);
        r.bSkinBlendmethod = pick(0, 2);
        r.LLPValue = pick(0, 96);
        r.LLPRatio = pick(0, 256);
        r.APLCompRatioLow = pick(0, 255);
        r.APLCompRatioHigh = pick(0, 255);
        r.bGreenWgtSlope = pick(0, 255);
        r.dre_dync_compact_th = pick(0, 300);
        r.dre_dync_compact_slope = pick(0, 128);
        r.bCompactBlendmethod = pick(0, 6);
        t.bs_ratio = u32(pick(0, 256));
        t.ws_ratio = u32(pick(0, 256));
        t.bs_adapt = u32(pick(0, 1));
        t.ws_adapt = u32(pick(0, 1));
        t.strong_bs = uint8_t(pick(0, 1));
        t.strong_ws = uint8_t(pick(0, 1));
        // Only the upper offsets are random. The thresholds and lower offsets are never written to
        // the core, so these numbers must match what ADLInitialize sets.
        t.bs_th_l = 96, t.bs_th_h = 128, t.bs_l = 16, t.bs_h = u32(pick(0, 80));
        t.ws_th_l = 10, t.ws_th_h = 25, t.ws_l = 0, t.ws_h = u32(pick(0, 48));
        t.spike_wgt = pick(0, 256);
        t.skin_wgt = pick(0, 256);

        u32 hist[17];
        const int peak = pick(0, 16);
        for (int b = 0; b < 17; ++b) hist[b] = u32(pick(0, 12) + (std::abs(b - peak) < 2 ? pick(0, 60) : 0));
        // Every fourth case imitates statistics over 128 pixels with normalisation on; the others
        // use a single pixel and unscaled weights.
        const bool global = n % 4 == 0;
        const u32 count = global ? 128 : 1;
        DREVPCoreInput in{};
        for (int b = 0; b < 17; ++b) in.LumaHist[b] = global ? hist[b] * 128 : hist[b];
        in.RGBMaxSum = u32(pick(0, 255)) * count;
        in.GreenConfSum = u32(pick(0, 20)) * count;
        in.SkinConfSum = 0;
        in.PixelCount = count;
        in.NormalizeEn = global ? 1 : 0;

        core.pDREReg = &t.reg;
        core.pWorkData = work.get();
        // Initialising comes before the assignments, which would otherwise be overwritten by
        // defaults.
        core.ADLInitialize();
        core.bBSRatio = t.bs_ratio;
        core.bWSRatio = t.ws_ratio;
        core.bBSAdaptiveLmt = t.bs_adapt;
        core.bWSAdaptiveLmt = t.ws_adapt;
        core.bStrongBSOffset = t.strong_bs;
        core.bStrongWSOffset = t.strong_ws;
        core.bBSOffsetH = t.bs_h;
        core.bWSOffsetH = t.ws_h;
        work->blk_y_idx = u32(pick(0, 7));
        work->blk_x_idx = u32(pick(0, 15));
        // The weights go into a randomly chosen cell, so the core has to look them up by its
        // current block indices, row first.
        work->SpikeWgt[work->blk_y_idx][work->blk_x_idx] = t.spike_wgt;
        work->SkinWgt[work->blk_y_idx][work->blk_x_idx] = t.skin_wgt;
        DREVPCoreOutput out{};
        core.vDrvADLProc_int(in, &out);

        u32 expect[17];
        u32 h2[17];
        for (int b = 0; b < 17; ++b) h2[b] = in.LumaHist[b];
        model(t, h2, in.RGBMaxSum, in.GreenConfSum, count, in.NormalizeEn, expect);
        // The seed is fixed, so the printed case number is enough to reproduce a failure.
        for (int i = 0; i < 17; ++i) ASSERT_EQ(out.LumaCurve[i], expect[i]) << "case " << n << " point " << i;
        ASSERT_EQ(out.SkinWgt, t.skin_wgt);
    }
}

}  // namespace
