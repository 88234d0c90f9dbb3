// Dynamic range data model: block grid, hardware geometry, register
// defaults, colour conversion and the field-name tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "dre/dre_defaults.h"
#include "dre/dre_internal.h"
#include "vistune/dre.h"

namespace {

// An engine wired by hand to registers held in the same object. The engine keeps pointers to them,
// so a Display must stay where it was built.
struct Display {
    std::unique_ptr<CDREVPTopFW> e{new CDREVPTopFW()};
    DREVPReg reg{};
    DREVPInitReg ireg{};
    Display() {
        e->pDREReg = &reg;
        e->pDREInitReg = &ireg;
        for (int& l : e->log_state_list) l = 100;
        vt::dre::write_reg_defaults(reg);
    }
};

// The expected counts fit width / 120 up to 16 columns and height / 80 up to 8 rows: 1000 gives 8
// columns and 240 gives 3 rows. Below a width of 480 the grid collapses to a single block, and an
// empty picture still has one.
TEST(DreModel, DisplayBlockCounts) {
    struct Case {
        int width, height, cols, rows;
    } cases[] = {
        {479, 1080, 1, 1},  {480, 1080, 4, 8},  {3840, 2160, 16, 8}, {1920, 1080, 16, 8},
        {1920, 720, 16, 8}, {1920, 480, 16, 6}, {1920, 240, 16, 3},  {1920, 158, 16, 1},
        {1000, 1080, 8, 8}, {0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Display d;
        DREVPInitParam p{};
        d.e->DREBlkNumCal(p, c.width, c.height);
        EXPECT_EQ(d.ireg.dre_blk_x_num, c.cols) << c.width;
        EXPECT_EQ(d.ireg.dre_blk_y_num, c.rows) << c.width << "x" << c.height;
    }
}

// The ramp chosen by exhaustive search, written independently.
void ramp_model(int n, int length, int& size, int& base, int& shift) {
    // Block size rounded up, so that n blocks cover the whole length; zero blocks give size 0
    // instead of a division by zero.
    size = n == 0 ? 0 : (n + length - 1) / n;
    base = shift = 0;
    if (size <= 0) return;
    long best = -1;
    for (int s = 0; s < 16; ++s) {
        // The step per pixel, 512 * 2^s / size rounded. It must fit 9 bits, and as it grows with
        // s, the first value above 511 ends the search.
        long b = ((512l << s) + (size + 1) / 2) / size;
        if (b > 511) break;
        long err = 0;
        for (int i = 0; i <= size; ++i) {
            long acc = i * b;
            // Brings the accumulated step to a scale where 1024 is the full block, rounding when
            // bits are dropped. For size 2 and s = 0 the step is 256, so pixel 1 gives 512 and
            // pixel 2 gives 1024.
            long a = s == 0 ? 2 * acc : s == 1 ? acc : (acc + (1l << (s - 2))) >> (s - 1);
            long h = ((a > 1024 ? 1024 : a) * 1023 + 512) >> 10;
            // The ideal ramp from 0 to 1023, in float arithmetic; the error of a candidate is its
            // largest distance from this over the block.
            long r = static_cast<long>((1.0f / size) * i * 1023.0f + 0.5f);
            err = std::max(err, std::labs(h - r));
        }
        // A strict comparison, so on equal errors the smaller shift wins; the library has to break
        // ties the same way.
        if (best < 0 || err < best) {
            best = err;
            base = static_cast<int>(b);
            shift = s;
        }
    }
}

TEST(DreModel, BlockRamp) {
    Display d;
    int size, base, shift;
    // The outputs are checked in full because a length with no valid step must still set base and
    // shift to 0.
    d.e->DREBlkHWRegCal(8, 8, size, base, shift);  // size 1: base 513 never qualifies
    EXPECT_EQ(size, 1);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(shift, 0);
    d.e->DREBlkHWRegCal(8, 16, size, base, shift);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(base, 256);
    EXPECT_EQ(shift, 0);
    d.e->DREBlkHWRegCal(0, 1920, size, base, shift);
    EXPECT_EQ(size + base + shift, 0);
    d.e->DREBlkHWRegCal(8, 0, size, base, shift);
    EXPECT_EQ(size + base + shift, 0);
    for (int n : {1, 3, 8, 16})
        for (int len : {1, 7, 158, 720, 1080, 1920, 3840}) {
            int s2, b2, sh2;
            d.e->DREBlkHWRegCal(n, len, size, base, shift);
            ramp_model(n, len, s2, b2, sh2);
            EXPECT_EQ(size, s2);
            EXPECT_EQ(base, b2) << n << " " << len;
            EXPECT_EQ(shift, sh2) << n << " " << len;
            // The base has to fit its 9 bits for each of these grids.
            EXPECT_LE(base, 511);
        }
    // Every block size up to 1200 lines, and some large ones, against the
    // exhaustive search (the library stops a shift's walk once it loses).
    for (int len = 1; len <= 1500; len += len < 1200 ? 1 : 37) {
        int s2, b2, sh2;
        d.e->DREBlkHWRegCal(1, len, size, base, shift);
        ramp_model(1, len, s2, b2, sh2);
        ASSERT_EQ(base, b2) << len;
        ASSERT_EQ(shift, sh2) << len;
    }
}

TEST(DreModel, FrameAndTileRegisters) {
    Display d;
    d.ireg.dre_blk_x_num = 16;
    d.ireg.dre_blk_y_num = 8;
    DREVPInitParam p{};
    p.frame_width = 1920;
    p.frame_height = 1080;
    // Both tile limits are inclusive, so the tile is 1099 - 100 + 1 = 1000 pixels wide.
    p.tile_x_start = 100;
    p.tile_x_end = 1099;
    p.tile_y_start = 0;
    p.tile_y_end = 1079;
    p.act_win_x_start = 3;
    p.win_x_start = 50;   // before the tile: starts at 0
    p.win_x_end = 600;
    p.win_y_start = 10;
    p.win_y_end = 2000;   // beyond: limited to VSIZE
    p.save_first_blk_col_flag = 1;
    p.save_last_blk_col_flag = 2;
    d.e->DREFrameHWRegCal(p);
    d.e->DRETileHWRegCal(p);
    // A reference, so the checks after the second tile call read the new values.
    const DREVPInitReg& r = d.ireg;
    EXPECT_EQ(r.dre_blk_width, 120);
    EXPECT_EQ(r.dre_blk_height, 135);
    EXPECT_EQ(r.dre_blk_area, 16200);
    // Three times the block area of 120 * 135 = 16200.
    EXPECT_EQ(r.dre_blk_area_min, 48600);
    EXPECT_EQ(r.dre_flat_length_th, 0);                      // base 0
    EXPECT_EQ(r.dre_flat_length_slope, (384 * 436 + 68) / 135);
    EXPECT_EQ(r.HSIZE, 1000);
    EXPECT_EQ(r.VSIZE, 1080);
    EXPECT_EQ(r.act_win_x_start, 3);
    EXPECT_EQ(r.blk_num_x_start, 0);
    // The tile starts 100 pixels into block 0 and ends at 1099 = 9 * 120 + 19, that is at pixel 19
    // of block 9.
    EXPECT_EQ(r.blk_cnt_x_start, 100);
    EXPECT_EQ(r.blk_num_x_end, 9);
    EXPECT_EQ(r.blk_cnt_x_end, 1099 - 1080);
    EXPECT_EQ(r.win_x_start, 0);
    // Window positions become relative to the tile: 600 - 100 = 500.
    EXPECT_EQ(r.win_x_end, 500);
    EXPECT_EQ(r.win_y_start, 10);
    EXPECT_EQ(r.win_y_end, 1080);
    EXPECT_EQ(r.save_first_blk_col_flag, 1);
    EXPECT_EQ(r.save_last_blk_col_flag, 2);

    p.win_x_end = 99;  // the window ends before the tile
    d.e->DRETileHWRegCal(p);
    // Start and end both equal HSIZE, which makes the window empty.
    EXPECT_EQ(r.win_x_start, 1000);
    EXPECT_EQ(r.win_x_end, 1000);
}

TEST(DreModel, RegisterDefaults) {
    DREVPReg vp;
    // The pattern shows which words the defaults leave alone: those still read 0x5A5A5A5A
    // afterwards.
    std::memset(&vp, 0x5A, sizeof vp);
    vt::dre::write_reg_defaults(vp);
    // The structure is read as an array of 32-bit words, so inserting or moving a field breaks
    // these checks.
    const int32_t* w = reinterpret_cast<const int32_t*>(&vp);
    const int32_t expect0[] = {1, 1, 1, 20, 44, 0, 16, 128, 0, 16, 128, 16, 128, 0};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(w[i], expect0[i]) << i;
    EXPECT_EQ(w[27], 8);
    EXPECT_EQ(w[36], 300);
    EXPECT_EQ(w[61], 128);
    EXPECT_EQ(w[67], 640);
    EXPECT_EQ(w[68], 30);
    EXPECT_EQ(w[72], 0);
    EXPECT_EQ(w[73], 0x5A5A5A5A);  // pause and transition are not written
    EXPECT_EQ(w[74], 0x5A5A5A5A);
    EXPECT_EQ(w[75], 244);
    EXPECT_EQ(w[83], 640);
    EXPECT_EQ(w[88], 1);
    EXPECT_EQ(w[92], 0);
    EXPECT_EQ(w[123], 240);
    EXPECT_EQ(w[124], 255);
    EXPECT_EQ(w[125], 0x5A5A5A5A);

    DREReg cam;
    std::memset(&cam, 0x5A, sizeof cam);
    vt::dre::write_reg_defaults(cam);
    // Both register sets begin with the same 68 words. The layouts part after that, and the next
    // camera field is left unwritten.
    EXPECT_EQ(0, std::memcmp(&cam, &vp, 68 * 4));
    EXPECT_EQ(cam.face_brightness_compensation_th, 0x5A5A5A5A);

    DREInitReg ir;
    std::memset(&ir, 0x5A, sizeof ir);
    vt::dre::write_init_reg_defaults(ir);
    const int32_t* iw = reinterpret_cast<const int32_t*>(&ir);
    // The defaults start at word 34; the words before it describe the grid and the tile and are
    // filled elsewhere.
    EXPECT_EQ(iw[33], 0x5A5A5A5A);
    EXPECT_EQ(iw[34], 24);
    EXPECT_EQ(iw[49], 32);
    EXPECT_EQ(iw[56], 8);
    EXPECT_EQ(iw[60], 16);
    EXPECT_EQ(iw[64], 176);
    EXPECT_EQ(iw[81], 4);
    EXPECT_EQ(iw[85], 2);
    EXPECT_EQ(iw[86], 0);
    EXPECT_EQ(iw[88], 1);

    DREVPInitReg vir;
    std::memset(&vir, 0x5A, sizeof vir);
    vt::dre::write_init_reg_defaults(vir);
    const int32_t* vw = reinterpret_cast<const int32_t*>(&vir);
    // The same border lies two words earlier in the display set, and it has gaps at words 56, 58
    // and 61.
    EXPECT_EQ(vw[31], 0x5A5A5A5A);
    EXPECT_EQ(vw[32], 27);
    EXPECT_EQ(vw[55], 2);
    EXPECT_EQ(vw[56], 0x5A5A5A5A);
    EXPECT_EQ(vw[58], 0x5A5A5A5A);
    EXPECT_EQ(vw[59], 1);
    EXPECT_EQ(vw[60], 1);
    EXPECT_EQ(vw[61], 0x5A5A5A5A);
    EXPECT_EQ(vw[85], 24);
    EXPECT_EQ(vw[104], 0);
    EXPECT_EQ(vw[112], 128);
    EXPECT_EQ(vw[115], 1);
}

TEST(DreModel, ColourConversion) {
    // Standards 0 and 2 share one set of coefficients, and the rest use the other. The limited
    // cases have the offsets 496 and 16, the full ones 0. The unknown values 7 and -1 behave like
    // 1 and 3.
    struct Case {
        int standard;
        bool limited;
        int w61, w66, w73, w76;
    } cases[] = {
        {0, true, 496, 1404, 16, 306}, {1, true, 496, 1577, 16, 218}, {2, false, 0, 1404, 0, 306},
        {3, true, 496, 1577, 16, 218}, {4, false, 0, 1577, 0, 218},   {7, true, 496, 1577, 16, 218},
        {-1, true, 496, 1577, 16, 218},
    };
    for (const Case& c : cases) {
        DREVPInitReg r{};
        // The return value tells the caller whether the range is limited.
        EXPECT_EQ(vt::dre::write_color_conversion(r, c.standard), c.limited) << c.standard;
        const int32_t* w = reinterpret_cast<const int32_t*>(&r);
        EXPECT_EQ(w[61], c.w61);
        EXPECT_EQ(w[62], 384);
        EXPECT_EQ(w[66], c.w66);
        EXPECT_EQ(w[73], c.w73);
        EXPECT_EQ(w[75], 128);
        EXPECT_EQ(w[76], c.w76);
        EXPECT_EQ(w[84], c.standard == 0 || c.standard == 2 ? 1963 : 2000);
    }
}

TEST(DreModel, NameTables) {
    EXPECT_STREQ(DRETopInput_Dump_cmparam[5], "DREFlatLineCountSet");
    EXPECT_STREQ(DRETopInput_Dump_cmparam[16], "DREChromaHist3");
    EXPECT_STREQ(DRETopOutput_Dump_cmparam[1], "CurFloatCurve");
    EXPECT_STREQ(DREInitReg_cmparam[0], "dre_blk_x_num");
    EXPECT_STREQ(DREInitReg_cmparam[31], "win_y_end");
    EXPECT_STREQ(DREInitReg_cmparam[32], "save_first_blk_col_flag");
    EXPECT_STREQ(DREInitReg_cmparam[34], "dre_s_lower");
    EXPECT_STREQ(DREInitReg_cmparam[88], "have_bilateral_filter");
    // The position in the table is the word index of the field: the defaults test finds the value
    // 8 of this register at word 27.
    EXPECT_STREQ(DREReg_cmparam[27], "dre_dync_flt_coef_min");
    EXPECT_STREQ(DREReg_cmparam[67], "dre_dync_compact_BinMaxWeight");
    EXPECT_STREQ(DREReg_cmparam[75], "face_contrast_enhance_max");
    // A table declared longer than its list of names would end in null pointers, which the spot
    // checks above would miss.
    for (const char* n : DREReg_cmparam) EXPECT_NE(n, nullptr);
    for (const char* n : DREInitReg_cmparam) EXPECT_NE(n, nullptr);
}

}  // namespace
