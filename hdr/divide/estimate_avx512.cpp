// Kernels of the HDR target estimate for AVX-512F, DQ and BW: the short
// form of the bin statistics, sixteen bins a register, and the percentile
// brightness and SDR levels, sixteen percentiles a register with the 57-bin
// tables looked up by permutation. Products and quotients are formed in
// double as the plain loops form them (one rounding each, no fused
// operation), so every value has the plain loops' bits.
#include <immintrin.h>

// GCC's AVX-512 intrinsics seed their results with self-initialised
// "undefined" vectors, which its uninitialised-use checks report.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "hdr/divide/quotients.h"

namespace vt {
namespace hdr {
namespace {

constexpr int kTableBins = 57;

__m256i low_half(__m512i v) { return _mm512_castsi512_si256(v); }
__m256i high_half(__m512i v) { return _mm512_extracti64x4_epi64(v, 1); }
__m512i join(__m256i lo, __m256i hi) { return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1); }

// A 57-entry table in four registers; entries 57..63 hold pad.
struct Table {
    __m512i r[4];
};

Table load_table(const int32_t* v, int32_t pad) {
    Table t;
    t.r[0] = _mm512_loadu_si512(v);
    t.r[1] = _mm512_loadu_si512(v + 16);
    t.r[2] = _mm512_loadu_si512(v + 32);
    t.r[3] = _mm512_mask_loadu_epi32(_mm512_set1_epi32(pad), 0x1FF, v + 48);  // 48..56
    return t;
}

// t[idx] for every lane, idx within 0..63.
__m512i lookup(const Table& t, __m512i idx) {
    const __m512i lo = _mm512_permutex2var_epi32(t.r[0], idx, t.r[1]);
    const __m512i hi = _mm512_permutex2var_epi32(t.r[2], idx, t.r[3]);
    return _mm512_mask_blend_epi32(_mm512_test_epi32_mask(idx, _mm512_set1_epi32(32)), lo, hi);
}

// The cdf as 64 saturated 16-bit entries in two registers: the order
// against shares of 0..10000 is kept.
struct Table16 {
    __m512i lo, hi;
};

Table16 narrow_table(const Table& t) {
    return Table16{join(_mm512_cvtsepi32_epi16(t.r[0]), _mm512_cvtsepi32_epi16(t.r[1])),
                   join(_mm512_cvtsepi32_epi16(t.r[2]), _mm512_cvtsepi32_epi16(t.r[3]))};
}

// First bin reaching each of 32 16-bit shares (57: none), for a
// non-decreasing cdf: the count of entries below the share, in two levels
// of independent comparisons. The block of eight bins is the number of
// block ends (bins 7, 15, .., 55) below the share; within it, the entries
// below the share are counted.
__m512i first_reaching16(const Table16& t, const int32_t* cdf, __m512i s) {
    const __m512i one = _mm512_set1_epi16(1);
    __m512i block = _mm512_setzero_si512();
    for (int m = 0; m < 7; ++m) {
        const int32_t end = cdf[8 * m + 7] > 32767 ? 32767 : cdf[8 * m + 7] < -32768 ? -32768 : cdf[8 * m + 7];
        block = _mm512_mask_add_epi16(block, _mm512_cmplt_epi16_mask(_mm512_set1_epi16(static_cast<short>(end)), s),
                                      block, one);
    }
    const __m512i base = _mm512_slli_epi16(block, 3);
    __m512i pos = base;
    for (int j = 0; j < 7; ++j) {
        const __m512i at = _mm512_add_epi16(base, _mm512_set1_epi16(static_cast<short>(j)));
        const __m512i v = _mm512_permutex2var_epi16(t.lo, at, t.hi);
        pos = _mm512_mask_add_epi16(pos, _mm512_cmplt_epi16_mask(v, s), pos, one);
    }
    return pos;
}

// Eight lanes of one group: the interpolated brightness before the limit,
// narrow(np + trunc(double(share - cp) x double(rise) / max(pdf, 1))).
// Every lane divides by at least 1 (a blend after the division, which a
// compiler may make of a blended divisor, would divide by zero).
__m256i brightness8(__m256i np, __m256i rise, __m256i dshare, __m256i pdf) {
    const __m512d den = _mm512_cvtepi32_pd(_mm256_max_epi32(pdf, _mm256_set1_epi32(1)));
    const __m512d num = _mm512_mul_pd(_mm512_cvtepi32_pd(dshare), _mm512_cvtepi32_pd(rise));
    const __m512i q = _mm512_cvttpd_epi64(_mm512_div_pd(num, den));
    return _mm512_cvtepi64_epi32(_mm512_add_epi64(_mm512_cvtepi32_epi64(np), q));
}

// Eight lanes: the SDR level inside the own bin, narrow(sp + trunc(double(r)
// / double(rise))) with r = (si - sp) x (h - np), for the lanes of `own`
// whose |r| is below 2^52 (exact in double); *exact gets those lanes.
__m256i level8(__mmask8 own, __m256i sp, __m256i si, __m256i offset, __m256i rise, __mmask8* exact) {
    // si - sp and the product below are exact in double whenever |r| < 2^52,
    // and a product of 2^52 or more cannot round below it.
    const __m512d lr = _mm512_sub_pd(_mm512_cvtepi32_pd(si), _mm512_cvtepi32_pd(sp));
    const __m512d r = _mm512_mul_pd(lr, _mm512_cvtepi32_pd(offset));
    *exact = _mm512_mask_cmp_pd_mask(own, _mm512_abs_pd(r), _mm512_set1_pd(4503599627370496.0), _CMP_LT_OQ);
    // A masked division may still be done in every lane (and blended
    // after), so each lane divides by at least 1: own lanes have rise >= 1,
    // and every |r| < 2^65 stays finite. The conversion is masked.
    const __m512d width = _mm512_cvtepi32_pd(_mm256_max_epi32(rise, _mm256_set1_epi32(1)));
    const __m512d step = _mm512_mask_div_pd(_mm512_setzero_pd(), *exact, r, width);
    const __m512i st = _mm512_maskz_cvttpd_epi64(*exact, step);
    return _mm512_cvtepi64_epi32(_mm512_add_epi64(_mm512_cvtepi32_epi64(sp), st));
}

// --- Bin statistics ---

// Four registers of 16 bins; bins 57..63 are zero on load and not stored.
struct Bins {
    __m512i r[4];
};

Bins load_bins(const void* v) {
    const int32_t* p = static_cast<const int32_t*>(v);
    return Bins{{_mm512_loadu_si512(p), _mm512_loadu_si512(p + 16), _mm512_loadu_si512(p + 32),
                 _mm512_maskz_loadu_epi32(0x1FF, p + 48)}};
}

void store_bins(int32_t* p, const Bins& b) {
    _mm512_storeu_si512(p, b.r[0]);
    _mm512_storeu_si512(p + 16, b.r[1]);
    _mm512_storeu_si512(p + 32, b.r[2]);
    _mm512_mask_storeu_epi32(p + 48, 0x1FF, b.r[3]);
}

// v moved up by s lanes, zeros shifted in.
template <int s>
__m512i lanes_up(__m512i v) {
    return _mm512_alignr_epi32(v, _mm512_setzero_si512(), 16 - s);
}

// Running sums in wrapping 32-bit arithmetic, as the plain loop adds.
Bins running_sums(const Bins& x) {
    Bins y;
    for (int k = 0; k < 4; ++k) {
        __m512i v = x.r[k];
        v = _mm512_add_epi32(v, lanes_up<1>(v));
        v = _mm512_add_epi32(v, lanes_up<2>(v));
        v = _mm512_add_epi32(v, lanes_up<4>(v));
        y.r[k] = _mm512_add_epi32(v, lanes_up<8>(v));
    }
    const __m512i last = _mm512_set1_epi32(15);
    for (int k = 1; k < 4; ++k) y.r[k] = _mm512_add_epi32(y.r[k], _mm512_permutexvar_epi32(last, y.r[k - 1]));
    return y;
}

// Per register of 16 bins, in two halves of eight doubles.
template <class F>
__m512i by_halves(F f, __m512i a, __m512i b) {
    return join(f(low_half(a), low_half(b)), f(high_half(a), high_half(b)));
}

// trunc(double(a) x s / d) per bin, signed 32-bit operands and quotient.
Bins share_quotients16(const Bins& a, double s, double d) {
    const __m512d vs = _mm512_set1_pd(s), vd = _mm512_set1_pd(d);
    Bins q;
    for (int k = 0; k < 4; ++k)
        q.r[k] = by_halves(
            [&](__m256i x, __m256i) {
                return _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(x), vs), vd));
            },
            a.r[k], a.r[k]);
    return q;
}

// n x w / 100 per bin in unsigned 32-bit arithmetic (the products fit: n
// <= 2^18, w <= 10^4): the quotient by 100 as the high part of the product
// with 0x51EB851F shifted by 37, exact for every 32-bit dividend.
Bins hundredths(const Bins& n, const Bins& w) {
    const __m512i magic = _mm512_set1_epi32(0x51EB851F);
    Bins q;
    for (int k = 0; k < 4; ++k) {
        const __m512i x = _mm512_mullo_epi32(n.r[k], w.r[k]);
        const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(x, magic), 37);
        const __m512i odd = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(x, 32), magic), 37);
        q.r[k] = _mm512_or_si512(even, _mm512_slli_epi64(odd, 32));
    }
    return q;
}

// The tables of the percentile kernel.
struct Tables {
    Table N, cdf, pdf, sdr;
};

// Up to 32 shares as 16-bit lanes (shares of 0..10000 fit); lanes past
// the count are 0.
__m512i shares16(const int32_t* shares, int count) {
    const uint32_t lanes = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    const __m512i lo = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(lanes), shares);
    const __m512i hi = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(lanes >> 16), shares + 16);
    return join(_mm512_cvtsepi32_epi16(lo), _mm512_cvtsepi32_epi16(hi));
}

// Percentiles g .. g + 15 (count of them left from g) at their bins i:
// brightness, bins and own-bin levels stored at H, SP and bin (offset to
// g). Returns the reached percentiles whose level was left (bit per lane).
uint32_t percentile_group(const Tables& t, const int32_t* shares, int count, __m512i i, int32_t cap, int32_t* H,
                          int32_t* SP, int32_t* bin) {
    const __mmask16 lanes = count >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << count) - 1);
    const bool high = count > 8;  // the upper eight lanes hold percentiles
    const __m512i s = _mm512_maskz_loadu_epi32(lanes, shares);
    const __mmask16 reached = _mm512_mask_cmplt_epi32_mask(lanes, i, _mm512_set1_epi32(kTableBins));
    const __m512i p = _mm512_max_epi32(_mm512_sub_epi32(i, _mm512_set1_epi32(1)), _mm512_setzero_si512());
    const __m512i np = lookup(t.N, p), ni = lookup(t.N, i);
    const __m512i rise = _mm512_sub_epi32(ni, np);
    const __m512i dshare = _mm512_sub_epi32(s, lookup(t.cdf, p));
    const __m512i pd = lookup(t.pdf, i);
    const __m256i h_lo = brightness8(low_half(np), low_half(rise), low_half(dshare), low_half(pd));
    const __m256i h_hi =
        high ? brightness8(high_half(np), high_half(rise), high_half(dshare), high_half(pd)) : h_lo;
    const __m512i h = _mm512_min_epi32(join(h_lo, h_hi), _mm512_set1_epi32(cap));
    _mm512_mask_storeu_epi32(H, reached, h);
    _mm512_mask_storeu_epi32(H, lanes & ~reached, _mm512_set1_epi32(cap < -1 ? cap : -1));
    _mm512_mask_storeu_epi32(bin, lanes, i);

    // Inside the own bin (np <= h < ni) the level follows from this bin's
    // pair; every other reached percentile is the caller's.
    const __mmask16 own = _mm512_mask_cmplt_epi32_mask(_mm512_mask_cmple_epi32_mask(reached, np, h), h, ni);
    const __m512i sp = lookup(t.sdr, p), si = lookup(t.sdr, i), offset = _mm512_sub_epi32(h, np);
    __mmask8 exact_lo = 0, exact_hi = 0;
    const __m256i lo = level8(static_cast<__mmask8>(own), low_half(sp), low_half(si), low_half(offset),
                              low_half(rise), &exact_lo);
    const __m256i hi = high ? level8(static_cast<__mmask8>(own >> 8), high_half(sp), high_half(si),
                                     high_half(offset), high_half(rise), &exact_hi)
                            : lo;
    const __mmask16 done = static_cast<__mmask16>(exact_lo | (static_cast<unsigned>(exact_hi) << 8));
    _mm512_mask_storeu_epi32(SP, done, join(lo, hi));
    return static_cast<uint32_t>(reached & ~done & 0xFFFFu);
}

}  // namespace

void bin_statistics_avx512(const int32_t* N, const uint32_t* count, uint32_t total, int32_t* pdf, int32_t* cdf,
                           int32_t* A, int32_t* sdr) {
    const double t = total == 0 ? 1.0 : static_cast<double>(total);
    const Bins n = load_bins(N), c = load_bins(count);
    const Bins run = running_sums(c);
    const Bins p = share_quotients16(c, 10000.0, t), cd = share_quotients16(run, 10000.0, t);
    const __m512i ten_thousand = _mm512_set1_epi32(10000);
    Bins rest;  // 10000 - cdf
    for (int k = 0; k < 4; ++k) rest.r[k] = _mm512_sub_epi32(ten_thousand, cd.r[k]);
    const Bins avg = running_sums(hundredths(n, p));
    const Bins clip = hundredths(n, rest);
    const __m512d four_thousand = _mm512_set1_pd(4000.0);
    Bins level, corrected;
    for (int k = 0; k < 4; ++k) {
        // A x 4000 / N (N >= 1 on loaded bins). The pad lanes carry the
        // running sum, whose A x 4000 can pass int32: they divide 0 by 1 so
        // nothing is raised (N pad 0 taken as 1 without a blend, which a
        // compiler may move after the division).
        const __mmask16 pad = k == 3 ? 0xFE00 : 0;
        const __m512i num = _mm512_mask_blend_epi32(pad, avg.r[k], _mm512_setzero_si512());
        const __m512i den = _mm512_max_epi32(n.r[k], _mm512_set1_epi32(1));
        const __m512i q = by_halves(
            [&](__m256i a, __m256i b) {
                return _mm512_cvttpd_epi32(
                    _mm512_div_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(a), four_thousand), _mm512_cvtepi32_pd(b)));
            },
            num, den);
        level.r[k] = _mm512_add_epi32(q, _mm512_mullo_epi32(rest.r[k], _mm512_set1_epi32(40)));
        corrected.r[k] = _mm512_add_epi32(avg.r[k], clip.r[k]);
    }
    store_bins(pdf, p);
    store_bins(cdf, cd);
    store_bins(A, corrected);
    store_bins(sdr, level);
}

uint64_t percentile_levels_avx512(const int32_t* N, const int32_t* pdf, const int32_t* cdf, const int32_t* sdr,
                                  const int32_t* shares, int n, int32_t cap, int32_t* H, int32_t* SP,
                                  int32_t* bin) {
    const Tables t{load_table(N, 0), load_table(cdf, INT32_MAX), load_table(pdf, 0), load_table(sdr, 0)};
    const Table16 cdf16 = narrow_table(t.cdf);
    __m512i bins[4];  // 16 percentiles each
    for (int g = 0; g < n; g += 32) {
        const __m512i found = first_reaching16(cdf16, cdf, shares16(shares + g, n - g));
        bins[g / 16] = _mm512_cvtepi16_epi32(low_half(found));
        if (g + 16 < n) bins[g / 16 + 1] = _mm512_cvtepi16_epi32(high_half(found));
    }
    uint64_t rest = 0;
    for (int g = 0; g < n; g += 16)
        rest |= static_cast<uint64_t>(percentile_group(t, shares + g, n - g, bins[g / 16], cap, H + g, SP + g, bin + g))
                << g;
    return rest;
}

}  // namespace hdr
}  // namespace vt
