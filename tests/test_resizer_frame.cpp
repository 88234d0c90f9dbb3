// Resizer frame calculation: quoted geometries, table and truncation rules,
// edge geometries, and the scaler arithmetic against an exact integer model
// on random geometries.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "examples/resizer_host.h"
#include "test_support.h"
#include "vistune/sharpness.h"

using vt_test::LogCapture;

namespace {

// Counting by tag keeps lines logged under other tags out of the totals; the checks for exactly 0
// or exactly 2 lines depend on that.
const char kTag[] = "PQ_RSZ";

// The five gain outputs side by side, so that a table row can state them as one group and the
// random test can range-check them together.
struct Gains {
    int mid, slope, clip_thr, clip_ratio, gc_gain;
};

// The braces fill Gains by position, so this order must follow the struct's. All five are ints,
// and a swapped pair would compile and compare one gain with another.
Gains gains_of(RszOutput const& o) {
    return {o.IBSEGainMid, o.TapAdaptSlope, o.ibse_clip_thr, o.ibse_clip_ratio, o.ibse_gaincontrol_gain};
}

}  // namespace

// Geometries with values worked out by hand from the rules; -1: not checked.
TEST(ResizerFrame, QuotedGeometries) {
    // Only step_x and g.mid are tested for -1: a negative step_x skips both steps, and a negative
    // mid skips all five gains. The other columns are compared in every row.
    struct Case {
        const char* name;
        uint32_t sw, sh, dw, dh;
        int alg_h, alg_v, step_x, step_y, table_h, table_v, sub_x, sub_y, ibse;
        Gains g;
    } const cases[] = {
        {"1080p to 4K", 1920, 1080, 3840, 2160, 0, 0, 16379, 16376, 9, 9, 1405, 444, 1, {0, 1, 5, 8, 74}},
        {"4K to 720p", 3840, 2160, 1280, 720, 2, 2, 349344, 349202, 17, 17, 1456, 487, 0, {0, 8, 3, 8, 64}},
        {"8K to 4K", 7680, 4320, 3840, 2160, 2, 2, -1, -1, 17, 17, 1058, 844, 0, {-1, -1, -1, -1, -1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each row, so no register or output word left by one geometry can satisfy
        // the checks of the next.
        ResizerHost host(false);
        host.geometry(c.sw, c.sh, c.dw, c.dh);
        host.frame();
        RszOutput const& o = *host.out;
        EXPECT_EQ(o.horAlgo, c.alg_h);
        EXPECT_EQ(o.verAlgo, c.alg_v);
        if (c.step_x >= 0) {
            // For FIR the step is (crop - 1) * 32768 / (dst - 1) rounded down: 1919 * 32768 / 3839
            // = 16379.7 gives 16379. For algorithm 2 it is the inverse ratio in units of 2^20,
            // rounded up: 1279 * 2^20 / 3839 gives 349344.
            EXPECT_EQ(o.coeffStepX, c.step_x);
            EXPECT_EQ(o.coeffStepY, c.step_y);
        }
        EXPECT_EQ(o.horTable, c.table_h);
        EXPECT_EQ(o.verTable, c.table_v);
        // Half of what rounding the step leaves over, which centres the error. For 1920 to 3840,
        // 1919 * 32768 - 3839 * 16379 = 2811, halved to 1405. Chroma has the same phase here
        // because these geometries do not ask for the 4:2:2 conversion.
        EXPECT_EQ(o.horLumaSubOffset, c.sub_x);
        EXPECT_EQ(o.horChromaSubOffset, c.sub_x);
        EXPECT_EQ(o.verLumaSubOffset, c.sub_y);
        EXPECT_EQ(o.horLumaIntOffset, 0);
        EXPECT_EQ(o.verLumaIntOffset, 0);
        EXPECT_EQ(o.horTruncBit, 0);
        // One decision shows up in three places: the active tuning set, the tap-adapt switch and
        // the hardware register. It is on for the enlargement and off for both reductions, and the
        // three must agree.
        EXPECT_EQ(host.fw->m_rszReg.IBSEEnable, c.ibse);
        EXPECT_EQ(o.tapAdaptEnable, c.ibse);
        EXPECT_EQ(o.hwReg.signal_enhance_mod, c.ibse);
        EXPECT_EQ(o.horEnable, 1);
        EXPECT_EQ(o.verEnable, 1);
        EXPECT_EQ(o.rszEnable, 1);
        if (c.g.mid >= 0) {
            const Gains g = gains_of(o);
            EXPECT_EQ(g.mid, c.g.mid);
            EXPECT_EQ(g.slope, c.g.slope);
            EXPECT_EQ(g.clip_thr, c.g.clip_thr);
            EXPECT_EQ(g.clip_ratio, c.g.clip_ratio);
            EXPECT_EQ(g.gc_gain, c.g.gc_gain);
        }
    }
}

TEST(ResizerFrame, TableRule) {
    ResizerHost host(false);
    CPQRszFW& fw = *host.fw;
    RszInput in{};
    struct Case {
        int table_mode, alg, step, table;
    } const cases[] = {
        {1, 0, 32768, 7}, {1, 0, 32769, 0}, {1, 0, 36408, 0}, {1, 0, 36409, 1}, {1, 0, 40960, 1},
        {1, 0, 40961, 2}, {1, 0, 46811, 2}, {1, 0, 46812, 3}, {1, 0, 54613, 3}, {1, 0, 54614, 4},
        {1, 0, 59578, 4}, {1, 0, 59579, 5}, {1, 0, 65536, 5}, {1, 0, 65537, 6}, {1, 0, -5, 7},
        {0, 0, 32768, 7}, {0, 0, 16379, 9}, {0, 1, 5, 17},    {0, 2, 5, 17},    {1, 2, 5, 18},
        {1, 3, 40000, 0}, {0, -1, 32768, 0},
    };
    for (Case const& c : cases) {
        fw.m_rszReg.tableMode = c.table_mode;
        EXPECT_EQ(fw.rsz_tbl_select(&in, c.alg, c.step), c.table)
            << "mode " << c.table_mode << " alg " << c.alg << " step " << c.step;
    }
    // ISP scenario 12 takes its own tables.
    fw.m_rszReg.isp_rfuptable = 3;
    // In this scenario the step and the table mode no longer matter: algorithm 0 takes the first
    // table, and the other values tried, even the unknown 7, take the second.
    fw.m_rszReg.isp_rfdowntable = 21;
    in.is_ispscenario = 1;
    in.ispscenario = 12;
    EXPECT_EQ(fw.rsz_tbl_select(&in, 0, 40000), 3);
    EXPECT_EQ(fw.rsz_tbl_select(&in, 2, 40000), 21);
    EXPECT_EQ(fw.rsz_tbl_select(&in, 7, 40000), 21);
}

// ISP scenario 12: switch ratios, tables and the IBSE mid gain of the set.
TEST(ResizerFrame, IspScenarioOverrides) {
    ResizerHost host(false);
    RszReg set = host.fw->m_rszRegPlatform;
    set.isp_rfuptable = 3;
    set.isp_rfdowntable = 19;
    set.isp_rf_ibse_gain = 13;
    set.isp_rf_switchratio6tap6ntap = 4;  // 4K -> 720p (3x) stays FIR
    set.isp_rf_switchratio6ntapacc = 24;
    // Every entry gets the same set, so the result does not depend on which entry the frame picks.
    for (auto& e : host.fw->RszEntrySWReg) e = set;
    for (auto& e : host.fw->RszEntryHWReg) e = host.fw->m_rszHWRegPlatform;
    host.in->is_ispscenario = 1;
    host.in->ispscenario = 12;
    host.geometry(1920, 1080, 3840, 2160);
    host.frame();
    EXPECT_EQ(host.out->horTable, 3);
    EXPECT_EQ(host.out->IBSEGainMid, 13);
    EXPECT_EQ(host.out->TapAdaptSlope, 1);  // the other groups still follow the zoom
    // The same geometry gives algorithm 2 under the default ratios. Here the 3x reduction stays
    // below the scenario's ratio of 4, and since the table follows the algorithm, the vertical
    // table is the FIR one, 3.
    host.geometry(3840, 2160, 1280, 720);
    host.frame();
    EXPECT_EQ(host.out->horAlgo, 0);
    EXPECT_EQ(host.out->verTable, 3);
}

// Each block builds its own host and covers one limit where a formula would divide by zero,
// overflow or lose its meaning. Some blocks run a whole frame, while others call rsz_config on
// bare records to reach values a frame would not pass on unchanged.
TEST(ResizerFrame, EdgeGeometries) {
    {
        SCOPED_TRACE("destination 2 pixels wide");
        ResizerHost host(false);
        // The two axes are judged separately. A destination of 2 is too short for algorithm 2, so
        // the width falls to 1, while the height, 64 to 32, keeps 2.
        host.geometry(64, 64, 2, 32);
        host.frame();
        EXPECT_EQ(host.out->horAlgo, 1);
        EXPECT_EQ(host.out->verAlgo, 2);
        EXPECT_EQ(host.out->horTruncBit, 0);  // source accumulation has none
        EXPECT_EQ(host.out->precX, 1048576);
    }
    {
        SCOPED_TRACE("length 1");
        ResizerHost host(false);
        RszInput in{};
        RszOutput out{};
        in.cropwidth = 1;
        in.cropSubpixWidth = 1u << 19;  // 1.5 pixels
        in.dstwidth = 1;
        // The last argument picks the axis: 1 fills the horizontal outputs, 0 the vertical ones.
        // With a destination of 1 the FIR divisor, dst - 1, is zero: a crop of 1.5 leaves 0.5 to
        // divide and the step saturates at INT_MAX, while a crop of exactly 1 leaves nothing and
        // the step is 0.
        host.fw->rsz_config(&in, &out, 0, 1);
        EXPECT_EQ(out.coeffStepX, INT_MAX);
        in.cropSubpixWidth = 0;
        host.fw->rsz_config(&in, &out, 0, 1);
        EXPECT_EQ(out.coeffStepX, 0);
        host.fw->rsz_config(&in, &out, 2, 1);  // L equals D
        EXPECT_EQ(out.coeffStepX, 1048576);
        // An algorithm number outside the known ones yields a zero step and a zero unit, and
        // nothing remains of the values written by the call before.
        host.fw->rsz_config(&in, &out, 9, 1);
        EXPECT_EQ(out.coeffStepX, 0);
        EXPECT_EQ(out.precX, 0);
    }
    {
        SCOPED_TRACE("truncation bound beyond 32 bits");
        ResizerHost host(false);
        RszInput in{};
        RszOutput out{};
        // The bits are the smallest n for which crop <= dst * 64 * 2^n. For 1280 to 20 the bound
        // is exactly 1280, so n is 0; one more line needs n = 1. For 4000000000 to 1000000, 2^5
        // reaches only 2048000000 and 2^6 is enough. In the first row a 32-bit product would wrap
        // to 185032704 and ask for bits that are not needed.
        struct {
            uint32_t crop, dst;
            int bits;
        } const cases[] = {{4000000000u, 70000000u, 0},  // 70e6 * 64 exceeds 2^32
                           {4000000000u, 40000000u, 1},
                           {4000000000u, 1000000u, 6},
                           {1280, 20, 0},
                           {1281, 20, 1}};
        for (auto const& c : cases) {
            in.cropheight = c.crop;
            in.dstheight = c.dst;
            host.fw->rsz_config(&in, &out, 2, 0);
            EXPECT_EQ(out.verTruncBit, c.bits) << c.crop << " -> " << c.dst;
        }
    }
    {
        SCOPED_TRACE("1:1");
        ResizerHost host(false);
        host.geometry(1280, 720, 1280, 720);
        host.frame();
        // At equal sizes the scaler as a whole is switched off, yet the per-axis enables stay 1
        // and the step is exactly one source pixel, 32768.
        EXPECT_EQ(host.out->rszEnable, 0);
        EXPECT_EQ(host.out->horEnable, 1);
        EXPECT_EQ(host.out->verEnable, 1);
        EXPECT_EQ(host.out->verticalFirst, 1);
        EXPECT_EQ(host.out->coeffStepX, 32768);
        EXPECT_EQ(host.out->horTable, 7);
        EXPECT_EQ(host.out->hwReg.signal_enhance_mod, 0);
    }
    {
        SCOPED_TRACE("zero sizes");
        ResizerHost host(false);
        host.geometry(0, 0, 0, 0);
        host.in->demoenable = 1;
        host.in->demoouthend = 100;
        host.frame();
        // The window end of 100 would be scaled by source over destination; with a zero
        // destination it becomes 0 instead of a division by zero.
        EXPECT_EQ(host.out->demoInHEnd, 0);
        EXPECT_EQ(host.out->horEnable, 1);
    }
}

// Fills the output with a fixed byte pattern first, so that any write by the disabled frame, even
// of a zero, shows up. The copy and the comparison work on raw bytes, which covers padding as well
// as fields.
TEST(ResizerFrame, DisabledFrameLeavesOutput) {
    ResizerHost host(false);
    host.geometry(1920, 1080, 3840, 2160);
    host.in->enable = 0;
    std::memset(host.out.get(), 0xC3, sizeof(RszOutput));
    RszOutput before;
    std::memcpy(&before, host.out.get(), sizeof before);
    host.frame();
    EXPECT_EQ(std::memcmp(&before, host.out.get(), sizeof before), 0);
}

// Vertical 6n-tap accumulation: bits by vertical ratio band, both tables.
TEST(ResizerFrame, CubicTruncation) {
    struct Case {
        uint32_t crop_h, dst_h, crop_w, dst_w, power_saving;
        int en, luma, chroma, alg;
    } const cases[] = {
        {100, 75, 100, 100, 0, 1, 4, 2, 2},  {100, 75, 100, 100, 1, 1, 2, 0, 2},
        {100, 50, 100, 100, 0, 1, 5, 3, 2},  {100, 50, 100, 100, 1, 1, 3, 1, 2},
        {100, 25, 100, 100, 0, 1, 6, 4, 2},  {100, 25, 100, 100, 1, 1, 4, 2, 2},
        {800, 100, 100, 100, 0, 1, 7, 5, 2}, {800, 100, 100, 100, 1, 1, 5, 3, 2},
        {1600, 100, 100, 100, 0, 1, 9, 9, 1}, {1600, 100, 100, 100, 1, 1, 6, 4, 2},
        {3200, 100, 100, 100, 1, 1, 6, 4, 2}, {3300, 100, 100, 100, 1, 1, 9, 9, 2},
        {100, 150, 100, 100, 0, 1, 9, 9, 2}, {100, 50, 100, 50, 0, 0, 9, 9, 2},
    };
    ResizerHost host(false);
    // rsz_auto_coefTrunc is called alone, with algorithm 2 preset and 9 in the fields it may
    // write. A 9 in the expected values therefore means the field was left untouched, as for an
    // enlargement or when the width is reduced too. Up to 8x, power saving takes two bits fewer:
    // at 2x, 5 and 3 become 3 and 1. At 16x without it, the axis moves to algorithm 1 instead.
    for (Case const& c : cases) {
        RszInput in{};
        in.cropheight = c.crop_h;
        in.dstheight = c.dst_h;
        in.cropwidth = c.crop_w;
        in.dstwidth = c.dst_w;
        in.powersavingmode = c.power_saving;
        RszOutput out{};
        out.verAlgo = 2;
        out.verLumaCubicTruncBit = out.verChromaCubicTruncBit = 9;
        out.horCubicTruncEn = out.horLumaCubicTruncBit = out.horChromaCubicTruncBit = 9;
        host.fw->rsz_auto_coefTrunc(&in, &out);
        SCOPED_TRACE(std::to_string(c.dst_h) + "/" + std::to_string(c.crop_h) + " ps " +
                     std::to_string(c.power_saving));
        EXPECT_EQ(out.verCubicTruncEn, c.en);
        EXPECT_EQ(out.verLumaCubicTruncBit, c.luma);
        EXPECT_EQ(out.verChromaCubicTruncBit, c.chroma);
        EXPECT_EQ(out.verAlgo, c.alg);
        // Or-ing the three values needs one check: it is 0 only if each preset 9 was cleared.
        EXPECT_EQ(out.horCubicTruncEn | out.horLumaCubicTruncBit | out.horChromaCubicTruncBit, 0);
    }
}

// Zero switch ratios are replaced and reported whatever the log levels.
TEST(ResizerFrame, ZeroSwitchRatios) {
    for (int table_mode : {0, 1}) {
        ResizerHost host(false);
        // The zeros go into the platform set, and the checks read m_rszReg, the active set that
        // the frame fills from it and corrects.
        host.fw->m_rszRegPlatform.switchRatio6Tap6nTap = 0;
        host.fw->m_rszRegPlatform.switchRatio6nTapAcc = 0;
        host.fw->m_rszRegPlatform.tableMode = table_mode;
        host.geometry(3840, 2160, 1280, 720);
        LogCapture log;
        host.frame();
        // The replacement for the 6-tap ratio depends on the table mode, 2 or 1, while the
        // accumulation ratio becomes 24 in both. The 3x reduction lies above either 6-tap value,
        // so algorithm 2 results both times.
        EXPECT_EQ(host.fw->m_rszReg.switchRatio6nTapAcc, 24);
        EXPECT_EQ(host.fw->m_rszReg.switchRatio6Tap6nTap, table_mode ? 2 : 1);
        EXPECT_EQ(log.count(kTag, "ERROR! m_rszReg.switchRatio6nTapAcc < 1, set to 24"), 1);
        EXPECT_EQ(log.count(kTag, table_mode ? "ERROR!m_rszReg.switchRatio6Tap6nTap < 1, set to 2"
                                             : "ERROR!m_rszReg.switchRatio6Tap6nTap < 1, set to 1"),
                  1);
        EXPECT_EQ(log.count_tag(kTag), 2);
        EXPECT_EQ(host.out->horAlgo, table_mode ? 2 : 2);
    }
}

// The crop covers the whole source, so the smallest shift pushes it over the edge. An oversized
// crop is reported, but the frame goes on and still computes the demo window, whose output
// positions are scaled back to the source: at 1920 to 960, 100 becomes 200 and 900 becomes 1800.
TEST(ResizerFrame, CropChecksAndDemoWindow) {
    ResizerHost host(false);
    host.geometry(1920, 1080, 960, 540);
    host.in->cropoffsetx = 10;  // ends 10 pixels beyond the source
    host.in->cropsubpixy = 1;   // starts inside the last pixel row's fraction
    host.in->demoenable = 1;
    host.in->demoouthstart = 100;
    host.in->demoouthend = 900;
    host.in->demooutvstart = 50;
    host.in->demooutvend = 500;
    LogCapture log;
    host.frame();
    EXPECT_EQ(log.count(kTag, "rsz_config_ctrlRegs: [RSZ INFO] Too large CropWidth! "), 1);
    EXPECT_EQ(log.count(kTag, "Too large CropHeight! "), 1);
    EXPECT_EQ(host.out->demoInHStart, 200);
    EXPECT_EQ(host.out->demoInHEnd, 1800);
    EXPECT_EQ(host.out->demoInVStart, 100);
    EXPECT_EQ(host.out->demoInVEnd, 1000);
    // With a zero destination width the window start falls to 0. The level is lowered to 3 so that
    // the info line is written, and the log is cleared so that the earlier frame's lines are not
    // counted.
    host.in->dstwidth = 0;
    host.fw->m_logLevels[1] = 3;
    log.clear();
    host.fw->rsz_config_demoWindow(host.in.get(), host.out.get());
    EXPECT_EQ(host.out->demoInHStart, 0);
    EXPECT_EQ(log.count(kTag, "rsz_config_demoWindow: [RSZ INFO] demoInHStart = 0, demoInHEnd = 0 "), 1);
}

// Tests the blend helpers with plain numbers. AlphaBlending gives b at weight 0 and a at the
// largest weight, 2^bits - 1: (100 * 255 + 20) / 256 is 99.7, and the result must be 100, not 99.
TEST(ResizerFrame, Blends) {
    CPQRszFW fw;
    struct {
        int a, b, w, bits, want;
    } const alpha[] = {{100, 20, 0, 8, 20}, {100, 20, 255, 8, 100}, {100, 0, 128, 8, 50},
                       {-100, 0, 64, 8, -25}, {7, 3, 15, 4, 7},     {8, 0, 8, 4, 4}};
    for (auto const& c : alpha) EXPECT_EQ(fw.AlphaBlending(c.a, c.b, c.w, c.bits), c.want);
    struct {
        int value, r, t0, t1, t2, clip1, clip2, min, max, want;
    } const ratio[] = {
        {10, 100, 100, 200, 300, 20, 20, 0, 255, 10},        // at t0: the base
        {10, 150, 100, 200, 300, 20, 20, 0, 255, 20},        // halfway to P1
        {10, 355, 100, 356, 400, 20, 20, 0, 255, 30},        // w 255: P1 exactly
        {10, 250, 100, 200, 300, 20, 20, 0, 255, 40},        // halfway P1 to P2
        {10, 301, 100, 200, 300, 20, 20, 0, 255, 50},        // beyond t2: P2
        {10, 301, 100, 200, 300, 20, 300, 0, 255, 255},      // P2 clamped to max
        {10, 301, 100, 200, 300, -50, 0, 0, 255, 0},         // and to min
        {10, 301, 100, 200, 300, 2147483647, 5, 0, 99, 99},  // offsets do not overflow
    };
    // P1 is the base plus clip1 and P2 is P1 plus clip2, so with base 10 and two offsets of 20
    // they are 30 and 50. A ratio of 250 lies halfway between 200 and 300 and gives 40.
    for (auto const& c : ratio)
        EXPECT_EQ(fw.UltraResGetRegWInit(c.value, c.r, c.t0, c.t1, c.t2, c.clip1, c.clip2, c.min, c.max),
                  c.want)
            << "r " << c.r;
    // The same curve with a base of 0: halfway to P1 = 20 gives 10, and beyond the last threshold
    // P2 = 40 is cut to the maximum of 30.
    EXPECT_EQ(fw.UltraResGetRegWOInit(150, 100, 200, 300, 20, 20, 0, 255), 10);
    EXPECT_EQ(fw.UltraResGetRegWOInit(400, 100, 200, 300, 20, 20, 0, 30), 30);

    RszOutput out{};
    out.hwReg.signal_enhance_mod = 1;
    out.tapAdaptEnable = 1;
    fw.m_rszReg.IBSEEnable = 1;
    fw.FirstRoundBypass(&out);
    EXPECT_EQ(out.hwReg.signal_enhance_mod | out.tapAdaptEnable | fw.m_rszReg.IBSEEnable, 0);
}

// Runs the same frame twice, first with quiet levels and then with level 3. The first must log
// nothing, so each count after it belongs to the second frame alone.
TEST(ResizerFrame, FrameLogs) {
    ResizerHost host(false);
    host.geometry(1920, 1080, 3840, 2160);
    LogCapture log;
    host.frame();
    EXPECT_EQ(log.count_tag(kTag), 0);  // quiet levels
    host.fw->m_logLevels[0] = host.fw->m_logLevels[1] = 3;
    host.frame();
    EXPECT_EQ(log.count(kTag, "onCalculate: [INFO] Enter Resizer Firmware... "), 1);
    EXPECT_EQ(log.count(kTag, "onCalculate: [RSZ INFO] srcWidth = 1920, srcHeight = 1080 "), 1);
    // The exact count pins the length of the register dump; adding a line to it or dropping one
    // means changing this number.
    EXPECT_EQ(log.count(kTag, "rsz_hwReg_in2out: [UR_RSZ][Out] "), 65);
    EXPECT_EQ(log.count(kTag, "rsz_alg_det: [RSZ INFO] Use 6-tap FIR in horizontal direction"), 1);
    EXPECT_EQ(log.count(kTag, "rsz_ultraRes: [UR_RSZ][SW][Out] ibse_gaincontrol_gain            : 74"), 1);
    EXPECT_EQ(log.count(kTag, "onCalculate: [RSZ INFO] CDRZ_Horizontal_Coeff_Step = 16379"), 1);
    EXPECT_EQ(log.count(kTag, "onCalculate: [RSZ INFO] CDRZ_Vertical_Table_Select = 9"), 1);
}

// The class keeps no history: a fresh object fed one frame of a zoom ramp,
// with the host's output record as it stood, gives the same registers as
// one that played the ramp up to it.
TEST(ResizerFrame, NoHistoryAcrossFrames) {
    // Scenario frames use a full tuning set with step-chosen tables.
    auto set_up = [](ResizerHost& h) {
        for (auto& e : h.fw->RszEntrySWReg) {
            e = h.fw->m_rszRegPlatform;
            e.tableMode = 1;
        }
        for (auto& e : h.fw->RszEntryHWReg) e = h.fw->m_rszHWRegPlatform;
    };
    ResizerHost played(false);
    set_up(played);
    // The width runs from 640 to 4320 against a source of 1920, so the ramp passes from reduction
    // through 1:1 at frame 8 to enlargement. The scenario flag flips on every frame, so a value
    // kept from the previous frame would be one made under the other setting.
    for (int f = 0; f < 24; ++f) {
        const uint32_t dw = 640 + 160 * static_cast<uint32_t>(f);
        played.geometry(1920, 1080, dw, dw * 9 / 16);
        played.in->is_ispscenario = f & 1;
        // Words a frame does not write keep what the host's record holds.
        ResizerHost fresh(false);
        set_up(fresh);
        *fresh.out = *played.out;
        // The fresh host must receive the output record before this frame runs. Copied afterwards,
        // it would already hold the right answers, and a register the fresh object failed to write
        // would go unnoticed.
        played.frame();
        *fresh.in = *played.in;
        fresh.frame();
        ASSERT_EQ(std::memcmp(fresh.out.get(), played.out.get(), sizeof(RszOutput)), 0) << "frame " << f;
    }
}

namespace {

// Exact integer model of one direction (no fractions): algorithm with the
// default switch ratios, step, and the aligned total phase int*one + sub.
struct AxisModel {
    // step and one share a unit: 32768 per source pixel for algorithm 0, 2^20 for the others. The
    // totals stay undivided, so they can be compared whatever way the code splits them into
    // integer and fraction.
    int alg;
    int64_t step, one, luma_total, chroma_total;
};

// Needs crop and dst of at least 2, since it divides by each minus one. The algorithm is chosen
// first because the unit, the rounding direction and the phase rule all follow from it.
AxisModel model_axis(int64_t crop, int64_t dst, int64_t off, bool vertical, bool yuv422) {
    AxisModel m{};
    if (crop <= dst || (crop == dst && off == 0))
        m.alg = 0;
    else if (dst >= 3 && crop <= 24 * dst && (!vertical || (crop - 1) / (dst - 1) <= 4096))
        m.alg = 2;
    else
        m.alg = 1;
    if (m.alg == 0) {
        m.one = 32768;
        // Rounding down makes the last output sample fall short of the last source sample by e,
        // and half of e is moved to the start. For 5 to 8, 4 * 32768 / 7 gives 18724, e is 4 and
        // the phase is 2.
        m.step = (crop - 1) * 32768 / (dst - 1);  // floor, both positive
        const int64_t e = (crop - 1) * 32768 - (dst - 1) * m.step;
        m.luma_total = off * 32768 + e / 2;
        // The chroma shift is a quarter of a pixel, and it can take the total below zero when the
        // crop offset is 0.
        m.chroma_total = m.luma_total - (yuv422 ? 8192 : 0);
    } else {
        m.one = 1 << 20;
        // Adding crop - 2 before dividing by crop - 1 rounds up, so the accumulated steps never
        // fall short of the destination. For 8 to 5, the step is 599187, seven steps exceed 4 *
        // 2^20 by 5, and algorithm 2 starts at half of that, 2.
        m.step = ((dst - 1) * (1 << 20) + (crop - 2)) / (crop - 1);  // ceil
        m.luma_total = off * m.step;
        if (m.alg == 2) m.luma_total += (m.step * (crop - 1) - (dst << 20) + (1 << 20)) / 2;
        m.chroma_total = m.luma_total;
    }
    return m;
}

}  // namespace

TEST(ResizerFrame, ScalerAgainstIntegerModel) {
    // The fixed seed makes a failure repeatable with the same standard library; another library
    // may map the same random words to different sizes.
    std::mt19937 rng(20261226);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    ResizerHost host(false);
    for (int n = 0; n < 3000; ++n) {
        RszInput& in = *host.in;
        in = RszInput{};
        in.enable = 1;
        in.cropwidth = pick(2, 8192);
        in.cropheight = pick(2, 8192);
        in.dstwidth = pick(2, 8192);
        in.dstheight = pick(2, 8192);
        in.cropoffsetx = pick(0, 3) == 0 ? 0 : pick(1, 200);
        in.cropoffsety = pick(0, 3) == 0 ? 0 : pick(1, 200);
        // The source ends exactly where the crop does, so an offset never pushes the crop outside
        // it.
        in.srcwidth = in.cropwidth + in.cropoffsetx;
        in.srcheight = in.cropheight + in.cropoffsety;
        in.yuv422tyuv444 = pick(0, 1);
        host.frame();
        RszOutput const& o = *host.out;
        const AxisModel h = model_axis(in.cropwidth, in.dstwidth, in.cropoffsetx, false, in.yuv422tyuv444 != 0);
        const AxisModel v = model_axis(in.cropheight, in.dstheight, in.cropoffsety, true, in.yuv422tyuv444 != 0);
        SCOPED_TRACE(std::to_string(in.cropwidth) + "x" + std::to_string(in.cropheight) + "+" +
                     std::to_string(in.cropoffsetx) + "," + std::to_string(in.cropoffsety) + " -> " +
                     std::to_string(in.dstwidth) + "x" + std::to_string(in.dstheight));
        // The vertical cubic-truncation rule may move a strong 6n-tap
        // reduction to source accumulation after the phases were set.
        ASSERT_EQ(o.horAlgo, h.alg);
        // When the rule has moved the axis to algorithm 1, only this comparison is dropped. The
        // vertical step, unit and phases were computed for algorithm 2 and are still held to the
        // model.
        if (!(v.alg == 2 && o.verAlgo == 1)) {
            ASSERT_EQ(o.verAlgo, v.alg);
        }
        ASSERT_EQ(o.coeffStepX, h.step);
        ASSERT_EQ(o.coeffStepY, v.step);
        ASSERT_EQ(o.precX, h.one);
        // Compares the recombined phase in 64 bits, so an integer part that is too large cannot
        // wrap.
        ASSERT_EQ(int64_t{o.horLumaIntOffset} * h.one + o.horLumaSubOffset, h.luma_total);
        ASSERT_EQ(int64_t{o.horChromaIntOffset} * h.one + o.horChromaSubOffset, h.chroma_total);
        ASSERT_EQ(int64_t{o.verLumaIntOffset} * v.one + o.verLumaSubOffset, v.luma_total);
        ASSERT_EQ(int64_t{o.verChromaIntOffset} * v.one + o.verChromaSubOffset, v.chroma_total);
        // The totals alone would also accept a negative fraction with a larger integer part. This
        // range leaves one valid split: a chroma total of 1405 - 8192 = -6787 must be -1 and
        // 25981.
        for (int32_t sub : {o.horLumaSubOffset, o.horChromaSubOffset})
            ASSERT_TRUE(sub >= 0 && sub < h.one) << sub;
        for (int32_t sub : {o.verLumaSubOffset, o.verChromaSubOffset})
            ASSERT_TRUE(sub >= 0 && sub < v.one) << sub;
        ASSERT_EQ(o.horEnable & o.verEnable, 1);
        const Gains g = gains_of(o);
        ASSERT_TRUE(g.mid >= 0 && g.mid <= 31 && g.slope >= 0 && g.slope <= 15 && g.clip_ratio >= 0 &&
                    g.clip_ratio <= 31 && g.clip_thr >= 0 && g.clip_thr <= 255 && g.gc_gain >= 0 &&
                    g.gc_gain <= 255);
    }
}

// The zoom factor x1024 of the larger step, taken unsigned; steps below
// 4096 count as 8x. A group with thresholds R-1, R, R+1 and offsets 50,
// 100 gives its P1 (base + 50) only when the factor is exactly R.
TEST(ResizerFrame, ZoomFactor) {
    struct Case {
        int32_t step_x, step_y;
        int factor;
    } const cases[] = {
        {16379, 16376, 2048},  // 1080p to 4K
        {32768, 16384, 1024},  {4095, 100, 8192}, {4096, 0, 8192},
        {65536, 65537, 511},   // trunc(32768 / 65537 * 1024)
        {-1, 16379, 0},        // 0xFFFFFFFF is the larger step
    };
    ResizerHost host(false);
    RszReg& r = host.fw->m_rszReg;
    for (Case const& c : cases) {
        r.IBSE_clip_thr = 10;
        // Three consecutive thresholds leave no room for a near miss: a factor one too low sits on
        // the first and gives the base, 10, while one beyond the third gives 160. Both lie inside
        // the limits 0 and 255, so clamping cannot hide the error.
        r.IBSE_clip_thr_ratio_thr0 = c.factor - 1;
        r.IBSE_clip_thr_ratio_thr1 = c.factor;
        r.IBSE_clip_thr_ratio_thr2 = c.factor + 1;
        r.IBSE_clip_thr_clip1 = 50;
        r.IBSE_clip_thr_clip2 = 100;
        r.IBSE_clip_thr_min = 0;
        r.IBSE_clip_thr_max = 255;
        RszOutput out{};
        out.coeffStepX = c.step_x;
        out.coeffStepY = c.step_y;
        // Called directly, because a frame would load the active set again and overwrite the
        // thresholds written above.
        host.fw->rsz_ultraRes(host.in.get(), &out);
        EXPECT_EQ(out.ibse_clip_thr, 60) << c.step_x << ", " << c.step_y;
    }
}
