// Flicker fallback of the display engine (a 16-frame history of every
// block's target-zone pixels and flat lines) and the preview-zoom fallback
// of both engines.
#include <cstring>

#include "dre/dre_internal.h"

namespace vt::dre {
namespace {

// Both stages here weaken curves of 17 points per block when the picture makes them risky.
// BlkFlickerFallback stores the frame's counts in a ring, judges every block from that ring, eases
// a per-block weight toward the verdict and passes it with CurTgtCurve to blend_block_identity.
// Ring, write index and weights live in the engine object and have to survive from frame to frame.
// IspPreviewZoom keeps no such state: it rewrites DRECurveSet in place and derives CurFloatCurve
// from it, so DRECurveSet must already hold the frame's curves when it runs.
const char kFlickerFn[] = "BlkFlickerFallback";
const char kZoomFn[] = "IspPreviewZoom";

// Per-block findings of one frame, for the log.
struct FlickerTables {
    // Share of the block's pixels in the flagged bins; with flickerColorRatioTh at 179 it has to
    // exceed 179/256, about 0.70.
    float ratio[8][16];
    // zone keeps the ratio test and final_flick the swing test; current is 256 where both hold and
    // 0 elsewhere.
    int zone[8][16], final_flick[8][16], current[8][16];
    int abs_zone[8][16], abs_flat[8][16], zone_diff[8][16], flat_diff[8][16];
};

// A nonzero flag takes in the whole bin, whatever its value: it is a switch, not a weight. The sum
// is 64 bits wide because 17 large counts can pass 32.
int64_t zone_sum(const int* hist, const int* zone_define) {
    int64_t s = 0;
    for (int i = 0; i < 17; ++i)
        if (zone_define[i] != 0) s += hist[i];
    return s;
}

void record_ring(CDREVPTopFW& e, const DREVPTopInput& in, int rows, int cols) {
    // An index outside 0..15 would write past the 16 slots, so recording restarts at slot 0.
    if (e.flickerRingIdx < 0 || e.flickerRingIdx > 15) e.flickerRingIdx = 0;
    const int slot = e.flickerRingIdx;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // The ring holds 32-bit values, so a larger sum is stored as the limit; flicker_row
            // recognises the limit and sums again.
            e.flickerZoneRing[slot][y][x] = sat32(zone_sum(in.DREMaxHisSet[y][x], e.pDREReg->flickerDarkZoneDefine));
            e.flickerFlatRing[slot][y][x] = in.DREFlatLineCountSet[y][x];
        }
    // The index now names the oldest slot, the next to be overwritten. flicker_row depends on
    // this, so it has to run after the frame is recorded.
    e.flickerRingIdx = (slot + 1) % 16;
}

// Which blocks of row y flicker: their statistics swing without drifting
// while most of their pixels lie in the target zone. The net change over
// the window is the newest slot less the oldest; the swing sums the
// absolute frame-to-frame changes.
void flicker_row(const CDREVPTopFW& e, const DREVPTopInput& in, int y, int cols, FlickerTables& t) {
    const DREVPReg& r = *e.pDREReg;
    // With o = 0 the newest slot is 15, with o = 5 it is 4.
    const int o = e.flickerRingIdx, newest = (o + 15) & 15;
    // |a - b| of two 32-bit values is exact in 32 unsigned bits; 15 of them
    // sum in 64.
    auto absdiff = [](int a, int b) {
        return a >= b ? static_cast<uint32_t>(a) - static_cast<uint32_t>(b)
                      : static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    };
    uint64_t azd[16] = {}, afd[16] = {};
    // Starts at 1 because slot o has no predecessor in time: k = 0 would compare the oldest frame
    // with the newest. 16 slots give 15 changes.
    for (int k = 1; k < 16; ++k) {
        const int s = (o + k) & 15, q = (s + 15) & 15;
        const int* zs = e.flickerZoneRing[s][y];
        const int* zq = e.flickerZoneRing[q][y];
        const int* fs = e.flickerFlatRing[s][y];
        const int* fq = e.flickerFlatRing[q][y];
        for (int x = 0; x < cols; ++x) {
            azd[x] += absdiff(zs[x], zq[x]);
            afd[x] += absdiff(fs[x], fq[x]);
        }
    }
    const float th = static_cast<float>(r.flickerColorRatioTh) * (1.0f / 256.0f);
    for (int x = 0; x < cols; ++x) {
        int64_t total = 0;
        for (int i = 0; i < 17; ++i) total += in.DREMaxHisSet[y][x][i];
        // A block without pixels also avoids the division by zero below; its weight then falls
        // back toward 0 in steps of 4.
        t.current[y][x] = 0;
        if (total == 0) continue;  // no pixels: not flickering
        // This frame's zone sum is the newest slot, unless that was saturated.
        const int newest_zone = e.flickerZoneRing[newest][y][x];
        const int64_t zone = newest_zone != INT32_MAX && newest_zone != INT32_MIN
                                 ? newest_zone
                                 : zone_sum(in.DREMaxHisSet[y][x], r.flickerDarkZoneDefine);
        const float ratio = static_cast<float>(zone) / static_cast<float>(total);
        const int64_t zd = static_cast<int64_t>(e.flickerZoneRing[newest][y][x]) - e.flickerZoneRing[o][y][x];
        const int64_t fd = static_cast<int64_t>(e.flickerFlatRing[newest][y][x]) - e.flickerFlatRing[o][y][x];
        const bool in_zone = ratio > th;
        // With thresholds 32 and 6, a zone count alternating between 100 and 110 has net change 10
        // and swing 150, so it passes. A count rising by 10 each frame has the same swing but net
        // change 150, and is taken as drift.
        const bool swing = (zd < 0 ? -zd : zd) + (fd < 0 ? -fd : fd) <= r.flickerDetectTh &&
                           static_cast<int64_t>(azd[x] + afd[x]) >= r.flickerAmplitudeTh;
        t.ratio[y][x] = ratio;
        t.zone[y][x] = in_zone;
        t.final_flick[y][x] = swing;
        t.abs_zone[y][x] = sat32(static_cast<int64_t>(azd[x]));
        t.abs_flat[y][x] = sat32(static_cast<int64_t>(afd[x]));
        t.zone_diff[y][x] = sat32(zd);
        t.flat_diff[y][x] = sat32(fd);
        t.current[y][x] = swing && in_zone ? 256 : 0;
    }
}

void log_flicker_settings(const CDREVPTopFW& e) {
    const DREVPReg& r = *e.pDREReg;
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** DeflickerEn: %d **", kFlickerFn, r.deflickerEn);
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** ColorRatio-DetectTh-AmplitudeTh: %d-%d-%d **",
                        kFlickerFn, r.flickerColorRatioTh, r.flickerDetectTh, r.flickerAmplitudeTh);
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag,
                        "%s: ** Slope-FallbackMin-FallbackMax-FallbackRatioTh: %d-%d-%d-%d **", kFlickerFn,
                        r.deflickerFallbackSlope, r.deflickerFallbackRatioMin, r.deflickerFallbackRatioMax,
                        r.deflickerFallbackRatioTh);
    // A 32-bit number takes at most 11 characters and the comma one more; the last byte is the
    // terminator.
    char zones[17 * 12 + 1] = {};
    size_t n = 0;
    for (int v : r.flickerDarkZoneDefine) n += static_cast<size_t>(std::snprintf(zones + n, sizeof zones - n, "%d,", v));
    __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ** TargetZone: %s **", kFlickerFn, zones);
}

void log_flicker_tables(CDREVPTopFW& e, const FlickerTables& t, int rows, int cols) {
    const Region rg = log_region(e, rows, cols);
    auto title = [](const char* s) { __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: %s", kFlickerFn, s); };
    auto close = [] { __android_log_print(ANDROID_LOG_DEBUG, kDisplayTag, "%s: ", kFlickerFn); };
    title("** TargetZoneVal **");
    for (int y = rg.y0; y < rg.y1; ++y) {
        e.m_logLine[0] = '\0';
        for (int x = rg.x0; x < rg.x1; ++x) item(e, "%.2f ", static_cast<double>(t.ratio[y][x]));
        print_line(e, kFlickerFn);
    }
    close();
    // A null table is computed while printing, as the ratio and swing tests combined.
    const struct {
        const char* name;
        const int (*v)[16];
    } tables[] = {
        {"** TargetZone **", t.zone},           {"** isTargetZoneFlick **", t.final_flick},
        {"** FlatFlick **", t.final_flick},     {"** finalFlick **", nullptr},
        {"** currentFlickerAreaWgt **", t.current}, {"** flickerAreaWgt **", e.flickerAreaWgt},
        {"** absZoneDiff **", t.abs_zone},      {"** absFlatDiff **", t.abs_flat},
        {"** zoneDiff **", t.zone_diff},        {"** flatDiff **", t.flat_diff},
    };
    for (const auto& tb : tables) {
        title(tb.name);
        for (int y = rg.y0; y < rg.y1; ++y) {
            e.m_logLine[0] = '\0';
            for (int x = rg.x0; x < rg.x1; ++x)
                item(e, "%3d ", tb.v ? tb.v[y][x] : (t.final_flick[y][x] && t.zone[y][x]) ? 1 : 0);
            print_line(e, kFlickerFn);
        }
        close();
    }
}

// Size-dependent pull toward the identity while a camera preview is
// zoomed; the float curve handed back follows the final curve.
template <class E, class In, class Out>
void preview_zoom(E& e, const In& in, Out& out, int rows, int cols, int blk_x_num) {
    const bool log = stage_log_on(e);
    auto say = [&](const char* text) {
        if (log) __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: %s", kZoomFn, text);
    };
    // Scenarios other than 2 leave the curves and float values exactly as they came.
    if (in.IspScenario == 1) return say("IspScenario: Capture");
    if (in.IspScenario != 2) return say("IspScenario: None");
    say("IspScenario: Preview");
    const auto& r = *e.pDREReg;
    if (r.DZ_Fallback_En != 1) return;
    // Width of one block in source pixels, which shrinks as the zoom narrows CurWidth.
    const int64_t blk_w = vt::div0(in.CurWidth, blk_x_num);
    int64_t w = 256;
    // At or below the threshold w stays 256, a full return to the identity; wider blocks keep more
    // of their curve. With slope 16, threshold 100 and width 120, (16 * 20 + 8) >> 4 = 20 and w =
    // 236.
    if (blk_w > r.DZ_Size_Th)
        w = vt::clamp<int64_t>(narrow(256 - ((static_cast<wide>(r.DZ_Size_Slope) * (blk_w - r.DZ_Size_Th) + 8) >> 4)), 0, 256);
    const int w32 = static_cast<int>(w);  // 0..256
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            int* curve = out.DRECurveSet[y][x];
            int* flt = out.CurFloatCurve[y][x];
            // Points within +-2^20 keep every product below 2^30: 32 bits.
            uint32_t big = 0;
            // Adding 2^20 and comparing unsigned tests both ends of the range at once, since
            // values below -2^20 wrap to large ones.
            for (int i = 0; i < 17; ++i) big |= static_cast<uint32_t>(curve[i]) + (1u << 20) > (2u << 20);
            for (int i = 0; i < 17; ++i) {
                int v;
                if (big == 0) {
                    const int l = 16 * i, c = curve[i];
                    // For c = 100 at level 80 and w = 236 the step is (20 * 236 + 128) >> 8 = 18,
                    // giving 82. The last point has level 256, so even a full pull needs the clamp
                    // to 255.
                    const int step = ((c > l ? c - l : l - c) * w32 + 128) >> 8;
                    v = vt::clamp(c > l ? c - step : c + step, 0, 255);
                } else {
                    const int64_t l = 16 * i, c = curve[i];
                    const int64_t step = ((c > l ? c - l : l - c) * w + 128) >> 8;
                    v = static_cast<int>(vt::clamp<int64_t>(c > l ? c - step : c + step, 0, 255));
                }
                curve[i] = v;
                // Drops the filter's fraction so that the next frame starts from the curve really
                // used: 82 becomes 10496.
                flt[i] = v << 7;
            }
        }
    if (!log) return;
    say("** [ ISP Preview Zoom Fallback ] **");
    __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: cur_blk_width = %d", kZoomFn, sat32(blk_w));
    __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: SizeFallbackWgt = %d", kZoomFn, sat32(w));
    say("** Curves After Preview Zoom Fallback **");
    say("** (Curve, CurFloatCurve) **");
    const Region rg = log_region(e, rows, cols);
    for (int y = rg.y0; y < rg.y1; ++y) {
        for (int k = 0; k < 17; ++k) {
            e.m_logLine[0] = '\0';
            for (int x = rg.x0; x < rg.x1; ++x)
                item(e, "[%2d][%2d][%2d][%3d] (%3d, %5d) ", y, x, k, 16 * k, out.DRECurveSet[y][x][k],
                     out.CurFloatCurve[y][x][k]);
            print_line(e, kZoomFn);
        }
        __android_log_print(ANDROID_LOG_DEBUG, tag_of(e), "%s: ", kZoomFn);
    }
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

void CDREVPTopFW::BlkFlickerFallback(DREVPTopInput const& in, DREVPTopOutput*) {
    const int rows = engine_rows(*this), cols = engine_cols(*this);
    // Recorded before the enable test, so the history keeps filling while the fallback is off.
    record_ring(*this, in, rows, cols);
    const bool log = stage_log_on(*this);
    if (log) log_flicker_settings(*this);
    if (pDREReg->deflickerEn == 0) return;
    FlickerTables t;
    // flicker_row skips empty blocks, and the log still prints their entries.
    std::memset(&t, 0, sizeof t);
    for (int y = 0; y < rows; ++y) {
        flicker_row(*this, in, y, cols, t);
        for (int x = 0; x < cols; ++x) {
            // Four per frame makes the fallback fade in and out: from 0 to 256 takes 64 frames.
            // One misjudged frame moves the weight by 4 at most.
            const int64_t step = vt::clamp<int64_t>(static_cast<int64_t>(t.current[y][x]) - flickerAreaWgt[y][x], -4, 4);
            flickerAreaWgt[y][x] = sat32(flickerAreaWgt[y][x] + step);
            blend_block_identity(CurTgtCurve[y][x], flickerAreaWgt[y][x]);
        }
    }
    // Runs after the loop, so the logged flickerAreaWgt is the weight already applied to this
    // frame.
    if (log) log_flicker_tables(*this, t, rows, cols);
}

void CDREVPTopFW::IspPreviewZoom(DREVPTopInput const& in, DREVPTopOutput* out) {
    preview_zoom(*this, in, *out, engine_rows(*this), engine_cols(*this), pDREInitReg->dre_blk_x_num);
}

void CDRETopFW::IspPreviewZoom(DRETopInput const& in, DRETopOutput* out) {
    // The grid to walk comes from the input, while the block width is derived from the init
    // register's count.
    preview_zoom(*this, in, *out, grid_rows(in.dre_blk_y_num), grid_cols(in.dre_blk_x_num), pDREInitReg->dre_blk_x_num);
}
