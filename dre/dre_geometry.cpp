// Block grid and hardware geometry registers of both engines.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "dre/dre_internal.h"

namespace vt::dre {

namespace {

// Largest deviation of the hardware ramp at shift s from the ideal 1/size
// ramp on the 10-bit scale; the walk stops once the deviation reaches
// `limit` (the shift has lost by then).
int64_t ramp_error(int size, int64_t base, int s, int64_t limit) {
    const float inv = 1.0f / static_cast<float>(size);
    int64_t worst = 0;
    for (int i = 0; i <= size; ++i) {
        const int64_t acc = static_cast<int64_t>(i) * base;
        const int64_t a = s == 0 ? acc << 1 : (s == 1 ? acc : (acc + (1ll << (s - 2))) >> (s - 1));
        const int64_t h = ((a < 1024 ? a : 1024) * 1023 + 512) >> 10;
        const float ideal = inv * static_cast<float>(i) * 1023.0f + 0.5f;
        const int64_t r = static_cast<int64_t>(ideal);
        const int64_t e = h > r ? h - r : r - h;
        if (e > worst) {
            worst = e;
            if (worst >= limit) break;
        }
    }
    return worst;
}

}  // namespace

void block_hw_reg(int n, int length, int& size, int& base, int& shift) {
    const int64_t sz = n == 0 ? 0 : (static_cast<int64_t>(n) + length - 1) / n;
    size = sat32(sz);
    base = 0;
    shift = 0;
    if (sz <= 0 || sz > (1 << 20)) return;  // no ramp for an empty or absurd block
    // Shifts qualify while the base stays within 9 bits: 0 .. last.
    int last = -1;
    while (last + 1 < 16 && ((512ll << (last + 1)) + (sz + 1) / 2) / sz <= 511) ++last;
    // The smallest error wins, the smaller shift on a tie. Larger shifts
    // tend to fit better, so trying them first lets the walks of the others
    // stop as soon as they exceed the best error.
    int64_t best_err = INT64_MAX;
    for (int s = last; s >= 0; --s) {
        const int64_t b = ((512ll << s) + (sz + 1) / 2) / sz;
        const int64_t e = ramp_error(static_cast<int>(sz), b, s, best_err == INT64_MAX ? INT64_MAX : best_err + 1);
        if (e <= best_err) {
            best_err = e;
            base = static_cast<int>(b);
            shift = s;
        }
    }
}

TileAxis tile_axis(int start, int end, int blk, int win_start, int win_end) {
    TileAxis a{};
    a.size = sat32(static_cast<int64_t>(end) - start + 1);
    a.num_start = vt::div0(start, blk);
    a.num_end = vt::div0(end, blk);
    a.cnt_start = sat32(static_cast<int64_t>(start) - static_cast<int64_t>(blk) * a.num_start);
    a.cnt_end = sat32(static_cast<int64_t>(end) - static_cast<int64_t>(blk) * a.num_end);
    const int64_t rel_end = static_cast<int64_t>(win_end) - start;
    if (rel_end >= 0) {
        const int64_t rel_start = static_cast<int64_t>(win_start) - start;
        a.win_start = sat32(std::min<int64_t>(std::max<int64_t>(rel_start, 0), a.size));
        a.win_end = sat32(std::min<int64_t>(a.size, rel_end));
    } else {
        a.win_start = a.size;
        a.win_end = a.size;
    }
    return a;
}

int display_block_cols(int width) { return width > 479 ? std::min(width / 120, 16) : 1; }

int display_block_rows(int cols, int height) {
    if (cols == 1) return 1;
    for (int d = 8; d >= 2; --d)
        if (height % d == 0 && height / d > 79) return d;
    return 1;
}

}  // namespace vt::dre

using vt::dre::frame_hw_reg;
using vt::dre::tile_hw_reg;

void CDREVPTopFW::DREBlkNumCal(DREVPInitParam const&, int width, int height) {
    pDREInitReg->dre_blk_x_num = vt::dre::display_block_cols(width);
    pDREInitReg->dre_blk_y_num = vt::dre::display_block_rows(pDREInitReg->dre_blk_x_num, height);
    if (vt::dre::level_on(*this, 1)) {
        __android_log_print(ANDROID_LOG_DEBUG, vt::dre::kDisplayTag,
                            "%s: DREBlkNumCal wid: %d xblknum: %d ", __func__, width,
                            pDREInitReg->dre_blk_x_num);
        __android_log_print(ANDROID_LOG_DEBUG, vt::dre::kDisplayTag,
                            "%s: DREBlkNumCal hei: %d yblknum: %d ", __func__, height,
                            pDREInitReg->dre_blk_y_num);
    }
}

void CDREVPTopFW::DREBlkHWRegCal(int n, int length, int& size, int& base, int& shift) {
    vt::dre::block_hw_reg(n, length, size, base, shift);
}
void CDREVPTopFW::DREFrameHWRegCal(DREVPInitParam const& p) { frame_hw_reg(*pDREInitReg, p, *pDREReg); }
void CDREVPTopFW::DRETileHWRegCal(DREVPInitParam const& p) { tile_hw_reg(*pDREInitReg, p); }

void CDRETopFW::DREBlkHWRegCal(int n, int length, int& size, int& base, int& shift) {
    vt::dre::block_hw_reg(n, length, size, base, shift);
}
void CDRETopFW::DREFrameHWRegCal(DREInitParam const& p) { frame_hw_reg(*pDREInitReg, p, *pDREReg); }
void CDRETopFW::DRETileHWRegCal(DREInitParam const& p) { tile_hw_reg(*pDREInitReg, p); }
