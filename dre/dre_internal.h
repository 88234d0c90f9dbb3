// Helpers shared by the units of both dynamic range engines: log tags and
// gates, the identity curve, grid limits and the bounded log-line buffer.
#ifndef VT_DRE_INTERNAL_H
#define VT_DRE_INTERNAL_H

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/vt_math.h"
#include "vistune/dre.h"
#include "vistune_platform.h"

namespace vt::dre {

constexpr char kDisplayTag[] = "KELDA";
constexpr char kCameraTag[] = "ZIZ";
constexpr uint32_t kDebugStageBit = 64;  // debug word bit 6

constexpr int kRows = mdpDREVP_BLK_NUM_Y;
constexpr int kCols = mdpDREVP_BLK_NUM_X;
constexpr int kPoints = kDREBins;

// Point i of the 8-bit identity curve: 16 i, and 255 for the last point.
constexpr int identity_point(int i) { return i < 16 ? 16 * i : 255; }

// Host grid counts used as loop bounds stay within the block arrays.
inline int grid_cols(int n) { return vt::clamp(n, 0, kCols); }
inline int grid_rows(int n) { return vt::clamp(n, 0, kRows); }

// 64-bit intermediates narrowed to a 32-bit word, saturating.
using vt::sat32;

// Products of register words and host values can pass 64 bits; they are
// formed in 128 bits and narrowed with saturation.
using wide = __int128;
inline int64_t narrow(wide v) {
    return v > INT64_MAX ? INT64_MAX : (v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v));
}


// a / 2^f truncated toward zero (f fixed at compile time: shifts only).
template <int F>
constexpr int64_t div_pow2(int64_t a) {
    return a >= 0 ? a >> F : -((-a) >> F);
}

// Flat weight of a block: 256 up to FltConfTh flat lines, then falling by
// FltConfSlope / 128 per line down to 0.
template <class Reg>
inline int flat_weight(const Reg& r, int count) {
    if (count <= r.FltConfTh) return 256;
    const int64_t t =
        narrow((static_cast<wide>(r.FltConfSlope) * (static_cast<int64_t>(count) - r.FltConfTh) + 64) >> 7);
    return t < 256 ? sat32(256 - t) : 0;
}

// Display categories: a category prints while its level is below 4.
inline bool level_on(const CDREVPTopFW& e, int category) {
    return e.log_state_list[category] < 4;
}

// The 1000-character log line of an engine: every append is cut so that the
// line stays within 999 characters.
template <size_t N>
inline void line_clear(char (&line)[N]) {
    line[0] = '\0';
}

template <size_t N>
__attribute__((format(printf, 2, 3))) inline void line_append(char (&line)[N], const char* fmt,
                                                                ...) {
    const size_t used = std::strlen(line);
    if (used + 1 >= N) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line + used, N - used, fmt, ap);
    va_end(ap);
}

// --- Geometry, one implementation for both hardware blocks ---------------

// Block size and interpolation ramp of one axis.
void block_hw_reg(int n, int length, int& size, int& base, int& shift);

// Block sizes, ramps, area and flat-length words from the frame size; the
// block counts are already in the block.
template <class InitReg, class Param, class Reg>
inline void frame_hw_reg(InitReg& r, const Param& p, const Reg& reg) {
    block_hw_reg(r.dre_blk_x_num, p.frame_width, r.dre_blk_width, r.dre_x_alpha_base,
                 r.dre_x_alpha_shift_bit);
    block_hw_reg(r.dre_blk_y_num, p.frame_height, r.dre_blk_height, r.dre_y_alpha_base,
                 r.dre_y_alpha_shift_bit);
    const int64_t h = r.dre_blk_height;
    r.dre_blk_area = sat32(static_cast<int64_t>(r.dre_blk_width) * h);
    r.dre_flat_length_th = sat32((h * reg.Flat_Length_Th_Base + 218) / 436);
    r.dre_flat_length_slope =
        h == 0 ? 0 : sat32((static_cast<int64_t>(reg.Flat_Length_Slope_Base) * 436 + (h + 1) / 2) / h);
    r.dre_blk_area_min = sat32(3 * static_cast<int64_t>(r.dre_blk_area));
}

// One axis of the tile: size, block position and the window in tile
// coordinates.
struct TileAxis {
    int size, num_start, num_end, cnt_start, cnt_end, win_start, win_end;
};
TileAxis tile_axis(int start, int end, int blk, int win_start, int win_end);

template <class InitReg, class Param>
inline void tile_hw_reg(InitReg& r, const Param& p) {
    const TileAxis x = tile_axis(p.tile_x_start, p.tile_x_end, r.dre_blk_width, p.win_x_start,
                                 p.win_x_end);
    const TileAxis y = tile_axis(p.tile_y_start, p.tile_y_end, r.dre_blk_height, p.win_y_start,
                                 p.win_y_end);
    r.HSIZE = x.size;
    r.VSIZE = y.size;
    r.act_win_x_start = p.act_win_x_start;
    r.act_win_x_end = p.act_win_x_end;
    r.act_win_y_start = p.act_win_y_start;
    r.act_win_y_end = p.act_win_y_end;
    r.blk_num_x_start = x.num_start;
    r.blk_num_x_end = x.num_end;
    r.blk_cnt_x_start = x.cnt_start;
    r.blk_cnt_x_end = x.cnt_end;
    r.blk_num_y_start = y.num_start;
    r.blk_num_y_end = y.num_end;
    r.blk_cnt_y_start = y.cnt_start;
    r.blk_cnt_y_end = y.cnt_end;
    r.last_tile_x_flag = p.last_tile_x_flag;
    r.last_tile_y_flag = p.last_tile_y_flag;
    r.save_first_blk_col_flag = p.save_first_blk_col_flag;
    r.save_last_blk_col_flag = p.save_last_blk_col_flag;
    r.win_x_start = x.win_start;
    r.win_x_end = x.win_end;
    r.win_y_start = y.win_start;
    r.win_y_end = y.win_end;
}

// Display block count from the frame size.
int display_block_cols(int width);
int display_block_rows(int cols, int height);

}  // namespace vt::dre

namespace vt::dre {

// Blocks a stage logs: rows [y0, y1) and columns [x0, x1).
struct Region {
    int y0, y1, x0, x1;
};

// The display engine logs the blocks of its debug window, the camera
// engine its whole grid.
inline Region log_region(const CDREVPTopFW& e, int rows, int cols) {
    const int y1 = std::clamp(e.roi_blk_y_end, 0, rows), x1 = std::clamp(e.roi_blk_x_end, 0, cols);
    return {std::clamp(e.roi_blk_y_start, 0, y1), y1, std::clamp(e.roi_blk_x_start, 0, x1), x1};
}
inline Region log_region(const CDRETopFW&, int rows, int cols) { return {0, rows, 0, cols}; }

// Appends one formatted item (at most 99 characters) to an engine's line.
template <class Engine>
__attribute__((format(printf, 2, 3))) inline void item(Engine& e, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(e.m_logItem, sizeof e.m_logItem, fmt, ap);
    va_end(ap);
    const size_t cap = sizeof e.m_logLine - 1;
    const size_t used = std::min(std::strlen(e.m_logLine), cap);
    const size_t n = std::min(std::strlen(e.m_logItem), cap - used);
    std::memcpy(e.m_logLine + used, e.m_logItem, n);
    e.m_logLine[used + n] = '\0';
}

}  // namespace vt::dre

namespace vt::dre {

// The engine's tag and stage-log gate: the display engine's second log
// level, the camera engine's debug bit 6.
inline const char* tag_of(const CDREVPTopFW&) { return kDisplayTag; }
inline const char* tag_of(const CDRETopFW&) { return kCameraTag; }
inline bool stage_log_on(const CDREVPTopFW& e) { return level_on(e, 1); }
inline bool stage_log_on(const CDRETopFW& e) { return (e.DebugFlags & kDebugStageBit) != 0; }

// The engine's line, printed as "<fn>: <line>".
template <class E>
inline void print_line(const E& e, const char* fn) {
    __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: %s", fn, e.m_logLine);
}

// Curve table: per block row of the region 17 lines, one per point, each
// with "[row][col][point][level] value" for every column; "<fn>: " closes
// each row.
template <class E>
void log_curve_rows(E& e, const char* fn, const int (&c)[8][16][17], Region rg) {
    for (int y = rg.y0; y < rg.y1; ++y) {
        for (int k = 0; k < 17; ++k) {
            e.m_logLine[0] = '\0';
            for (int x = rg.x0; x < rg.x1; ++x) item(e, "[%2d][%2d][%2d][%3d] %3d ", y, x, k, 16 * k, c[y][x][k]);
            print_line(e, fn);
        }
        __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: ", fn);
    }
}

// Per-block table: one line of "%3d " items per block row of the region.
template <class E, size_t R>
void log_block_rows(E& e, const char* fn, const int (&v)[R][16], Region rg) {
    for (int y = rg.y0; y < rg.y1; ++y) {
        e.m_logLine[0] = '\0';
        for (int x = rg.x0; x < rg.x1; ++x) item(e, "%3d ", v[y][x]);
        print_line(e, fn);
    }
}

// Display grid of the hardware block, limited to the block arrays.
inline int engine_rows(const CDREVPTopFW& e) { return grid_rows(e.pDREInitReg->dre_blk_y_num); }
inline int engine_cols(const CDREVPTopFW& e) { return grid_cols(e.pDREInitReg->dre_blk_x_num); }

// Blend of point i toward the identity (256 at the last point) by w/256,
// limited to 0..255.
inline int blend_identity(int c, int i, int64_t w) {
    const int64_t v = (16 * i * w + static_cast<int64_t>(c) * (256 - w)) >> 8;
    return static_cast<int>(vt::clamp<int64_t>(v, 0, 255));
}

// blend_identity over one block's 17 points; in 32 bits when the weight is
// within +-2^16 and the points within +-2^14 (the sums then stay below
// 2^31), which gives the same values.
inline void blend_block_identity(int* c, int64_t w) {
    uint32_t big = static_cast<uint64_t>(w) + (1u << 16) > (2u << 16);
    for (int i = 0; i < 17; ++i) big |= static_cast<uint32_t>(c[i]) + (1u << 14) > (2u << 14);
    if (big != 0) {
        for (int i = 0; i < 17; ++i) c[i] = blend_identity(c[i], i, w);
        return;
    }
    const int w32 = static_cast<int>(w), rest = 256 - w32;
    for (int i = 0; i < 17; ++i) c[i] = vt::clamp((16 * i * w32 + c[i] * rest) >> 8, 0, 255);
}

// Rounded 1/n scaled by `scale`: the quotient and its product in single
// precision, the half added in double.
inline int rounded_fraction(int64_t n, float scale) {
    const float q = 1.0f / static_cast<float>(n);
    const float p = q * scale;
    return static_cast<int>(static_cast<double>(p) + 0.5);
}

}  // namespace vt::dre

namespace vt::dre {
// The register log of the display engine's frame driver.
void log_registers(CDREVPTopFW& e);
}  // namespace vt::dre

#endif
