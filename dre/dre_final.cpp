// Final gain of both engines: the filtered curves clamped to 8 bits,
// smoothed across neighbouring blocks and pulled back toward the identity
// around skin, on the display side also for flicker zones and for
// limited-range output.
#include <cstring>

#include "dre/dre_internal.h"

namespace vt::dre {
namespace {

const char kFinalFn[] = "DREFinalGainCal";
const char kSkinFn[] = "BlkSTFP";
const char kZoneFn[] = "BlkFFP";

template <class E>
void logd(const E& e, const char* fn, const char* text) {
    __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: %s", fn, text);
}

void clamp_curves(int (&dst)[8][16][17], const int (&src)[8][16][17], int rows, int cols) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int i = 0; i < 17; ++i) dst[y][x][i] = vt::clamp(src[y][x][i], 0, 255);
}

// Weighted mean of each point over the in-grid kernel cells, rounded; a
// block whose in-grid weights sum to 0 keeps its value. A block row is
// 16 x 17 contiguous points, so each kernel cell adds one shifted run of a
// neighbour row to the whole output row at once (integer sums: the order
// does not change them). With the prepared kernels (small weights) and
// 8-bit curves the sums fit 32 bits and the quotient is an exact multiply
// by the rounded-up reciprocal; anything else takes the plain 64-bit path.
template <class Acc, class E>
void filter_grid(const E& e, const int (&c)[8][16][17], int (&f)[8][16][17], int rows, int cols, int kh, int kw) {
    const int64_t rr = e.BlkSpaFltRowRadius, cr = e.BlkSpaFltColRadius;
    for (int y = 0; y < rows; ++y) {
        Acc acc[16 * 17] = {};
        int64_t wsum[16] = {};
        for (int ky = 0; ky < kh; ++ky) {
            const int64_t ny = y + ky - rr;
            if (ny < 0 || ny >= rows) continue;
            for (int kx = 0; kx < kw; ++kx) {
                const int w = e.BlkSpaFltKernel[ky][kx];
                if (w == 0) continue;
                // Output columns whose neighbour x + kx - cr lies in the grid.
                const int x0 = static_cast<int>(std::max<int64_t>(0, cr - kx));
                const int x1 = static_cast<int>(std::min<int64_t>(cols, cols + cr - kx));
                if (x0 >= x1) continue;
                const int* __restrict src = c[ny][x0 + kx - cr];
                Acc* __restrict dst = acc + x0 * 17;
                const int n = (x1 - x0) * 17;
                if (sizeof(Acc) == 4 && (w & (w - 1)) == 0) {  // 1, 2, 4, ...: points 0..255, a shift
                    const int sh = __builtin_ctz(static_cast<unsigned>(w));
                    for (int j = 0; j < n; ++j) dst[j] += static_cast<Acc>(src[j] << sh);
                } else {
                    for (int j = 0; j < n; ++j) dst[j] += static_cast<Acc>(w) * src[j];
                }
                for (int x = x0; x < x1; ++x) wsum[x] += w;
            }
        }
        for (int x = 0; x < cols; ++x) {
            const Acc* sum = acc + x * 17;
            int* out = f[y][x];
            if (wsum[x] == 0) {
                std::memcpy(out, c[y][x], sizeof f[y][x]);
            } else if (sizeof(Acc) == 4) {
                // At most 49 cells of weight <= 64 over values 0..255: exact.
                const uint64_t m = (0xFFFFFFFFull + static_cast<uint64_t>(wsum[x])) / static_cast<uint64_t>(wsum[x]);
                const uint32_t round = static_cast<uint32_t>((wsum[x] + 1) >> 1);
                for (int i = 0; i < 17; ++i)
                    out[i] = static_cast<int>((static_cast<uint64_t>(static_cast<uint32_t>(sum[i]) + round) * m) >> 32);
            } else {
                for (int i = 0; i < 17; ++i)
                    out[i] = static_cast<int>(vt::clamp<int64_t>((sum[i] + ((wsum[x] + 1) >> 1)) / wsum[x], 0, 255));
            }
        }
    }
}

template <class E>
void spatial_filter(const E& e, int (&c)[8][16][17], int rows, int cols) {
    if (e.pDREReg->BlkSpaFltEn != 1) return;
    const int kh = vt::clamp(e.BlkSpaFltHeight, 0, 7), kw = vt::clamp(e.BlkSpaFltWidth, 0, 7);
    // Kernel weights 0..64 and points 0..255 (unsigned compares, no early exit).
    uint32_t big = 0;
    for (int ky = 0; ky < kh; ++ky)
        for (int kx = 0; kx < kw; ++kx) big |= static_cast<uint32_t>(e.BlkSpaFltKernel[ky][kx]) > 64u;
    for (int y = 0; y < rows; ++y) {
        const int* row = c[y][0];
        for (int j = 0; j < cols * 17; ++j) big |= static_cast<uint32_t>(row[j]) > 255u;
    }
    int filtered[8][16][17];
    if (big == 0)
        filter_grid<int32_t>(e, c, filtered, rows, cols, kh, kw);
    else
        filter_grid<int64_t>(e, c, filtered, rows, cols, kh, kw);
    for (int y = 0; y < rows; ++y) std::memcpy(c[y], filtered[y], static_cast<size_t>(cols) * sizeof c[y][0]);
}

// Skin weight of each block propagated from its neighbours: the largest
// weight at Chebyshev distance 0, 1 and 2 (0 where no neighbour is in the
// grid), each scaled by its layer ratio. The rings come from per-row
// maxima: distance 1 is the 3-wide maxima of the rows above and below and
// the two side neighbours; distance 2 the 5-wide maxima two rows away and
// the blocks two columns aside in the three middle rows.
template <class Reg>
void propagate_skin(const Reg& r, const int (&raw)[8][16], int (&p)[8][16], int rows, int cols) {
    int wide3[8][16], wide5[8][16], side1[8][16], side2[8][16];
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int* v = raw[y];
            const int l1 = x >= 1 ? v[x - 1] : 0, r1 = x + 1 < cols ? v[x + 1] : 0;
            const int l2 = x >= 2 ? v[x - 2] : 0, r2 = x + 2 < cols ? v[x + 2] : 0;
            side1[y][x] = std::max(l1, r1);
            side2[y][x] = std::max(l2, r2);
            wide3[y][x] = std::max(v[x], side1[y][x]);
            wide5[y][x] = std::max(wide3[y][x], side2[y][x]);
        }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            int d1 = std::max(0, side1[y][x]), d2 = std::max(0, side2[y][x]);
            for (int ny : {y - 1, y + 1})
                if (ny >= 0 && ny < rows) {
                    d1 = std::max(d1, wide3[ny][x]);
                    d2 = std::max(d2, side2[ny][x]);
                }
            for (int ny : {y - 2, y + 2})
                if (ny >= 0 && ny < rows) d2 = std::max(d2, wide5[ny][x]);
            const int64_t a = (static_cast<int64_t>(r.Layer0_Ratio) * raw[y][x] + 128) >> 8;
            const int64_t b = (static_cast<int64_t>(r.Layer1_Ratio) * d1 + 128) >> 8;
            const int64_t c = (static_cast<int64_t>(r.Layer2_Ratio) * d2 + 128) >> 8;
            p[y][x] = sat32(std::max({a, b, c}));
        }
}

// Curves pulled toward the identity by the skin weight: points above it by
// Bright_Ratio, points below by Dark_Ratio; the ends become 0 and 255.
template <class Reg>
void skin_fallback(const Reg& r, const int (&p)[8][16], int (&c)[8][16][17], int rows, int cols) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int64_t dark = sat32((p[y][x] * static_cast<int64_t>(r.Dark_Ratio) + 128) >> 8);
            const int64_t bright = sat32((p[y][x] * static_cast<int64_t>(r.Bright_Ratio) + 128) >> 8);
            int* v = c[y][x];
            for (int i = 1; i < 16; ++i) {
                const int64_t l = 16 * i, ci = v[i];
                const int64_t n = ci > l ? ci - (((ci - l) * bright + 128) >> 8) : ci + (((l - ci) * dark + 128) >> 8);
                v[i] = static_cast<int>(vt::clamp<int64_t>(n, 0, 255));
            }
            v[0] = 0;
            v[16] = 255;
        }
}

// Skin weights eased over time, or adopted from the shared record during
// the first two frames after a hand-over.
void smooth_skin(CDREVPTopFW& e, int (&p)[8][16], int rows, int cols) {
    DREsharedata& sh = *e.pShareData;
    const DREVPReg& r = *e.pDREReg;
    if (e.session_switch_skin >= 32) e.session_switch_skin = 32;
    const bool adopt = e.session_switch_skin == 0 || e.session_switch_skin == 1;
    if (adopt && level_on(e, 1)) logd(e, kSkinFn, "[ session_switch_skin On ] ");
    int w = 1;
    const int64_t n = static_cast<int64_t>(r.initialTransitionPause) + r.initialTransitionFrame - e.FrameCount;
    if (e.FrameCount > r.initialTransitionPause && n > 0) w = rounded_fraction(n, 32.0f);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (adopt) {
                p[y][x] = e.PreSkinWgt[y][x] = sh.sharePreSkinWgt[y][x];
            } else {
                p[y][x] = sat32((static_cast<int64_t>(e.PreSkinWgt[y][x]) * (32 - w) + static_cast<int64_t>(p[y][x]) * w) >> 5);
            }
            e.PreSkinWgt[y][x] = p[y][x];
            sh.sharePreSkinWgt[y][x] = static_cast<uint16_t>(vt::clamp(p[y][x], 0, 65535));
        }
    e.session_switch_skin = sat32(static_cast<int64_t>(e.session_switch_skin) + 1);
}

template <class E>
void log_skin(E& e, const int (&p)[8][16], const int (&curves)[8][16][17], int rows, int cols) {
    logd(e, kSkinFn, "** [ Skin Tone Fallback Propagation ] **");
    const Region rg = log_region(e, rows, cols);
    if constexpr (std::is_same<E, CDREVPTopFW>::value) {
        // These two tables start at the window's own origin.
        const Region own{std::clamp(e.roi_y, 0, rg.y1), rg.y1, std::clamp(e.roi_x, 0, rg.x1), rg.x1};
        logd(e, kSkinFn, "** RawSkinWgtSet **");
        log_block_rows(e, kSkinFn, e.RawSkinWgtSet, own);
        logd(e, kSkinFn, "** PreSkinWgt **");
        log_block_rows(e, kSkinFn, e.PreSkinWgt, own);
    }
    logd(e, kSkinFn, "** PropagatedSkinWgt **");
    log_block_rows(e, kSkinFn, p, rg);
    __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: ", kSkinFn);
    logd(e, kSkinFn, "** Curves After Skin Tone Fallback Propagation **");
    log_curve_rows(e, kSkinFn, curves, rg);
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

void CDREVPTopFW::DREFinalGainCal(DREVPTopInput const& in, DREVPTopOutput* out) {
    const int rows = engine_rows(*this), cols = engine_cols(*this);
    clamp_curves(out->DRECurveSet, CurFltCurve, rows, cols);
    const DREVPInitReg& ir = *pDREInitReg;
    if (isFirstFrame || pDREReg->BlkSpaFltType != BlkSpaFltKeyType || ir.dre_blk_x_num != BlkSpaFltKeyXNum ||
        ir.dre_blk_y_num != BlkSpaFltKeyYNum) {
        calBlkSpaFltParam();
        BlkSpaFltKeyType = pDREReg->BlkSpaFltType;
        BlkSpaFltKeyXNum = ir.dre_blk_x_num;
        BlkSpaFltKeyYNum = ir.dre_blk_y_num;
    }
    BlkSPF(in, out);
    if (stage_log_on(*this)) {
        logd(*this, kFinalFn, "** [ Spatial Filter ] **");
        logd(*this, kFinalFn, "** Curves After Spatial Filter **");
        log_curve_rows(*this, kFinalFn, out->DRECurveSet, log_region(*this, rows, cols));
    }
    BlkSTFP(in, out);
    BlkFFP(in, out);
    LimitedRangeFallback(in, out);
}

void CDREVPTopFW::BlkSPF(DREVPTopInput const&, DREVPTopOutput* out) {
    spatial_filter(*this, out->DRECurveSet, engine_rows(*this), engine_cols(*this));
}

void CDREVPTopFW::BlkSTFP(DREVPTopInput const&, DREVPTopOutput* out) {
    const int rows = engine_rows(*this), cols = engine_cols(*this);
    int p[8][16] = {};
    propagate_skin(*pDREReg, RawSkinWgtSet, p, rows, cols);
    smooth_skin(*this, p, rows, cols);
    skin_fallback(*pDREReg, p, out->DRECurveSet, rows, cols);
    if (stage_log_on(*this)) log_skin(*this, p, out->DRECurveSet, rows, cols);
}

void CDREVPTopFW::BlkFFP(DREVPTopInput const&, DREVPTopOutput* out) {
    const DREVPReg& r = *pDREReg;
    if (r.deflickerEn == 0) return;
    const int rows = engine_rows(*this), cols = engine_cols(*this);
    int64_t s = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) s += flickerAreaWgt[y][x];
    const int64_t n = static_cast<int64_t>(rows) * cols;
    const int64_t ratio = n == 0 ? 0 : (s * 256 + n * 128) / (n * 256);
    int64_t w = r.deflickerFallbackRatioMin;
    if (ratio >= r.deflickerFallbackRatioTh) {
        w = narrow(r.deflickerFallbackRatioMin +
                   ((static_cast<wide>(r.deflickerFallbackSlope) * (ratio - r.deflickerFallbackRatioTh) + 128) >> 8));
        w = std::max<int64_t>(std::min<int64_t>(w, r.deflickerFallbackRatioMax), r.deflickerFallbackRatioMin);
    }
    const bool log = stage_log_on(*this);
    if (log) {
        __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** FlickerRatio/Float: %d/%f **", kZoneFn,
                            sat32(ratio), n == 0 ? 0.0 : static_cast<double>(s) / (256.0 * static_cast<double>(n)));
        __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** FlickerFallbackWgt: %d **", kZoneFn, sat32(w));
    }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            blend_block_identity(out->DRECurveSet[y][x], w);
    if (log) {
        logd(*this, kZoneFn, "** Curves After Flicker Zone Fallback Propagation **");
        log_curve_rows(*this, kZoneFn, out->DRECurveSet, log_region(*this, rows, cols));
    }
}

void CDREVPTopFW::LimitedRangeFallback(DREVPTopInput const& in, DREVPTopOutput* out) {
    if (!isLimitedRange) return;
    const int rows = grid_rows(in.dre_blk_y_num), cols = grid_cols(in.dre_blk_x_num);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            int* c = out->DRECurveSet[y][x];
            c[13] = 208;
            c[14] = 224;
            c[15] = 240;
            for (int k = 12; k >= 0 && c[k] >= 196 + k; --k) c[k] = 195 + k;
        }
}

void CDRETopFW::DREFinalGainCal(DRETopInput const& in, DRETopOutput* out) {
    const int rows = grid_rows(in.dre_blk_y_num), cols = grid_cols(in.dre_blk_x_num);
    clamp_curves(out->DRECurveSet, CurFltCurve, rows, cols);
    calBlkSpaFltParam();
    BlkSPF(in, out);
    if (stage_log_on(*this)) {
        logd(*this, kFinalFn, "** [ Spatial Filter ] **");
        logd(*this, kFinalFn, "** Curves After Spatial Filter **");
        log_curve_rows(*this, kFinalFn, out->DRECurveSet, log_region(*this, rows, cols));
    }
    BlkSTFP(in, out);
}

void CDRETopFW::BlkSPF(DRETopInput const& in, DRETopOutput* out) {
    spatial_filter(*this, out->DRECurveSet, grid_rows(in.dre_blk_y_num), grid_cols(in.dre_blk_x_num));
}

void CDRETopFW::BlkSTFP(DRETopInput const& in, DRETopOutput* out) {
    const int rows = grid_rows(in.dre_blk_y_num), cols = grid_cols(in.dre_blk_x_num);
    int p[8][16] = {};
    propagate_skin(*pDREReg, RawSkinWgtSet, p, rows, cols);
    skin_fallback(*pDREReg, p, out->DRECurveSet, rows, cols);
    if (stage_log_on(*this)) log_skin(*this, p, out->DRECurveSet, rows, cols);
}
