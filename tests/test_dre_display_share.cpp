// Display dynamic range hand-over records, the global-histogram read-out
// and the dual-pipe merges of both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "dre_display_support.h"
#include "test_support.h"

namespace {

using vt_test::DreDisplay;

// Every byte is random, padding included, so a later memcmp over the whole struct compares defined
// content. The same seed gives the same record again.
std::unique_ptr<DREsharedata> random_record(unsigned seed) {
    std::unique_ptr<DREsharedata> r(new DREsharedata);
    std::mt19937 rng(seed);
    auto* b = reinterpret_cast<unsigned char*>(r.get());
    for (size_t i = 0; i < sizeof *r; ++i) b[i] = static_cast<unsigned char>(rng());
    return r;
}

TEST(DreDisplayShare, InitThenGetGivesInitialRecord) {
    DreDisplay d;
    d.setup();
    // The two buffers start from different seeds, so their equality at the end has to come from
    // the engine's writes, not from how they were filled.
    auto handed = random_record(1);
    d.e->initShareMemory(handed.get());
    auto got = random_record(2);
    d.e->getShareMemory(got.get());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            for (int i = 0; i < 17; ++i) {
                // The expected curve is the identity line sampled every 16 levels: 0, 16, ...,
                // 240. The last point is 255, since 16 * 16 = 256 would leave the 8-bit range.
                const int id = i < 16 ? 16 * i : 255;
                ASSERT_EQ(got->shareFltCurve[y][x][i], id);
                ASSERT_EQ(got->shareTgtCurve[y][x][i], id);
            }
            ASSERT_EQ(got->shareFltCoef[y][x], 3);
            ASSERT_EQ(got->sharePreSkinWgt[y][x], 0);
        }
    EXPECT_EQ(std::memcmp(got.get(), handed.get(), sizeof(DREsharedata)), 0);
}

TEST(DreDisplayShare, RecordTravelsBetweenEngines) {
    DreDisplay a, b;
    a.setup();
    b.setup();
    auto rec = random_record(3);
    a.e->setShareMemory(rec.get());
    // A successful set is expected to leave these four flags at 0. The null-record test relies on
    // this to recognise a refused set.
    EXPECT_EQ(a.e->session_switch, 0);
    EXPECT_EQ(a.e->session_switch_skin, 0);
    EXPECT_EQ(a.e->isFirstFrame, 0);
    EXPECT_EQ(a.e->isSecondFrame, 0);
    DREsharedata out;
    a.e->getShareMemory(&out);
    b.e->setShareMemory(&out);
    DREsharedata back;
    b.e->getShareMemory(&back);
    EXPECT_EQ(std::memcmp(&back, rec.get(), sizeof back), 0);
    // Looks at the second engine's own storage, while the check before it sees just the copy that
    // getShareMemory handed out.
    EXPECT_EQ(std::memcmp(b.share, rec.get(), sizeof back), 0);
}

TEST(DreDisplayShare, HandOverLogsAndNullRecords) {
    DreDisplay d;
    d.setup();
    d.levels(100, 3, 100, 100);
    vt_test::LogCapture log;
    DREsharedata r;
    d.e->initShareMemory(&r);
    d.e->setShareMemory(&r);
    d.e->getShareMemory(&r);
    EXPECT_EQ(log.count("KELDA", "initShareMemory: [ initShareMemory ] "), 3);
    EXPECT_EQ(log.count("KELDA", "setShareMemory: [ setShareMemory ] "), 3);
    EXPECT_EQ(log.count("KELDA", "getShareMemory: [ getShareMemory ] "), 3);

    // Null records from the host, or no engine record: logged, nothing changes.
    auto before = random_record(4);
    std::memcpy(d.share, before.get(), sizeof r);
    // A marker value: a set that went through would leave 0 here, so 17 surviving shows that the
    // call was refused.
    d.e->session_switch = 17;
    d.e->setShareMemory(nullptr);
    d.e->getShareMemory(nullptr);
    d.e->initShareMemory(nullptr);
    EXPECT_EQ(d.e->session_switch, 17);
    EXPECT_EQ(std::memcmp(d.share, before.get(), sizeof r), 0);
    // The failure from the other side: the host buffer is valid, but the engine has no record to
    // copy from or to.
    d.e->pShareData = nullptr;
    DREsharedata untouched;
    std::memset(&untouched, 0x3C, sizeof untouched);
    d.e->getShareMemory(&untouched);
    d.e->initShareMemory(&untouched);
    d.e->setShareMemory(&untouched);
    // One element equals the fill byte because the field is one byte wide; an int would read
    // 0x3C3C3C3C.
    EXPECT_EQ(untouched.shareFltCoef[0][0], 0x3C);
    EXPECT_EQ(d.e->session_switch, 17);
    // Six calls were refused, three for a null argument and three for the null engine record,
    // which gives the lower bound.
    EXPECT_GE(log.count("KELDA", "share record is null"), 6);
}

TEST(DreDisplayShare, GlobalHistogramReadOut) {
    DreDisplay d;
    d.setup();
    // The bins hold 1, 11, ..., 161, all different and none equal to the -5 filler, so a shifted
    // or partial copy would show.
    for (int i = 0; i < 17; ++i) d.global_hist[i] = 10 * i + 1;
    d.e->DebugFlags = 64;
    vt_test::LogCapture log;
    int buf[17];
    std::fill(buf, buf + 17, -5);
    // The size has to be exactly 17. One short must not cause a partial copy: the whole buffer
    // keeps its filler.
    d.e->getGlobalVHist(buf, 16);
    for (int v : buf) EXPECT_EQ(v, -5);
    EXPECT_EQ(log.count("KELDA", "[ Warning ] buffer_size is not match"), 1);
    d.e->getGlobalVHist(buf, 17);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(buf[i], 10 * i + 1);
    EXPECT_EQ(log.count("KELDA", "[ getGlobalVHist ] Data filled"), 1);
    EXPECT_EQ(log.count("KELDA", "getGlobalVHist: [ getGlobalVHist ] "), 3);  // closing lines
    d.e->getGlobalVHist(nullptr, 17);  // logged, no crash
    // With the flags at 0 even the size mismatch below has to stay silent.
    d.e->DebugFlags = 0;
    log.clear();
    d.e->getGlobalVHist(buf, 3);
    EXPECT_EQ(log.count_tag("KELDA"), 0);
}

// Statistics whose every value tells the input and the block apart.
std::unique_ptr<DREVPTopInput> stats(int base, unsigned seed) {
    std::unique_ptr<DREVPTopInput> in(new DREVPTopInput);
    std::memset(in.get(), 0, sizeof *in);
    std::mt19937 rng(seed);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // With bases 10000 and 20000 the left bins lie in 10000..14999 and the right ones in
            // 20000..24999, so a bin taken from the wrong pipe cannot match.
            for (int i = 0; i < 17; ++i) in->DREMaxHisSet[y][x][i] = base + static_cast<int>(rng() % 5000);
            in->DRERGBMaxSum[y][x] = base + 1000 * y + x;
            in->DREChromaHist[y][x] = base + 1;
            in->DREChromaHist2[y][x] = base + 2;
            in->DREChromaHist3[y][x] = base + 3;
            in->DREFlatLineCountSet[y][x] = base + 4;
            in->DRELargeDiffCountSet[y][x] = base + 5;
            // The offset stays below 100, so with these bases the right pipe holds the larger
            // value in every block.
            in->DREMaxDiffSet[y][x] = base + static_cast<int>(rng() % 100);
        }
    return in;
}

// The cut block, written independently: 64-bit weighted mean.
int mixed_bin(int64_t l, int64_t r, int64_t wl, int64_t wr) {
    const int64_t t = wl + wr;
    return t == 0 ? 0 : static_cast<int>((wl * l + wr * r + t / 2) / t);
}

// Inputs, weights and a pre-filled output for one merge. Build a new one for each merge, because
// the output fill is what reveals fields that were not written.
struct Merged {
    std::unique_ptr<DREVPTopInput> l = stats(10000, 1), r = stats(20000, 2);
    std::unique_ptr<DREVPTopInput> out{new DREVPTopInput};
    DualInfoMDP info{};
    Merged() {
        // An int that the merge leaves alone reads 0x77777777 afterwards.
        std::memset(out.get(), 0x77, sizeof *out);
        for (int y = 0; y < 16; ++y) {
            info.leftWeight[y] = 100 * y;  // row 0: both weights 0 on the left
            info.rightWeight[y] = y == 0 ? 0 : 7000 - 100 * y;
        }
    }
};

// Where a merged block should come from. LeftBins is the display engine's case of a cut on the
// block's last column: sums and counts are the left pipe's, but the bins still depend on the left
// weight.
enum class From { Left, Right, Mixed, LeftBins };

void expect_block(const Merged& m, int y, int x, From f) {
    const DREVPTopInput &l = *m.l, &r = *m.r, &o = *m.out;
    for (int i = 0; i < 17; ++i) {
        int want = 0;
        switch (f) {
            case From::Left: want = l.DREMaxHisSet[y][x][i]; break;
            case From::Right: want = r.DREMaxHisSet[y][x][i]; break;
            // A weighted mean with nothing from the right returns the left bin itself, except in
            // row 0, where the weight of 0 gives 0.
            case From::LeftBins: want = m.info.leftWeight[y] == 0 ? 0 : l.DREMaxHisSet[y][x][i]; break;
            case From::Mixed:
                want = mixed_bin(l.DREMaxHisSet[y][x][i], r.DREMaxHisSet[y][x][i],
                                 m.info.leftWeight[y], m.info.rightWeight[y]);
                break;
        }
        ASSERT_EQ(o.DREMaxHisSet[y][x][i], want) << y << "," << x << "," << i;
    }
    const DREVPTopInput& src = f == From::Right ? r : l;
    if (f == From::Mixed) {
        // In a cut block both pipes saw part of the pixels, so sums and counts add up, while the
        // largest difference is the maximum of the two.
        ASSERT_EQ(o.DRERGBMaxSum[y][x], l.DRERGBMaxSum[y][x] + r.DRERGBMaxSum[y][x]);
        ASSERT_EQ(o.DREChromaHist3[y][x], l.DREChromaHist3[y][x] + r.DREChromaHist3[y][x]);
        // (10000 + 5) + (20000 + 5), the same for every block.
        ASSERT_EQ(o.DRELargeDiffCountSet[y][x], 30010);
        ASSERT_EQ(o.DREMaxDiffSet[y][x], std::max(l.DREMaxDiffSet[y][x], r.DREMaxDiffSet[y][x]));
    } else {
        ASSERT_EQ(o.DRERGBMaxSum[y][x], src.DRERGBMaxSum[y][x]);
        ASSERT_EQ(o.DREChromaHist[y][x], src.DREChromaHist[y][x]);
        ASSERT_EQ(o.DREFlatLineCountSet[y][x], src.DREFlatLineCountSet[y][x]);
        ASSERT_EQ(o.DREMaxDiffSet[y][x], src.DREMaxDiffSet[y][x]);
    }
}

TEST(DreDisplayShare, DisplayMergeByCut) {
    // Here the cut is the last column of the left pipe, with blocks 120 wide. 239 / 120 = 1 and
    // column 239 ends block 1, so that is a border; 250 falls inside block 2. Cuts outside the
    // picture are held to the grid: 5000 gives block 15 and -300 gives block 0.
    struct Case {
        int cut, c;
        bool border;
    } cases[] = {{239, 1, true}, {250, 2, false}, {119, 0, true}, {0, 0, false},
                 {5000, 15, false}, {1919, 15, true}, {-300, 0, false}};
    for (const Case& k : cases) {
        DreDisplay d;
        d.setup(1920, 1080);
        // The block numbers in the case table hold just for this width, 1920 / 16.
        ASSERT_EQ(d.ireg->dre_blk_width, 120);
        Merged m;
        DREVPInitParam p = DreDisplay::param(1920, 1080);
        d.e->DualPipeVPBlockStatistics(*m.l, *m.r, *m.out, p, m.info, 0, 0, k.cut);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                SCOPED_TRACE(testing::Message() << "cut " << k.cut);
                From f = x < k.c ? From::Left : x > k.c ? From::Right
                                   : k.border ? From::LeftBins : From::Mixed;
                expect_block(m, y, x, f);
            }
        // Only bins, sums and counts are written.
        EXPECT_EQ(m.out->eventFlags, 0x77777777u);
        EXPECT_EQ(m.out->dre_blk_x_num, 0x77777777);
        EXPECT_EQ(m.out->PreFloatCurve[0][0][0], 0x77777777);
    }
}

TEST(DreDisplayShare, DisplayMergeNeedsBlockWidth) {
    DreDisplay d;
    d.setup();
    // The cut is divided by this width, so zero has to be caught before any block is written.
    d.ireg->dre_blk_width = 0;
    Merged m;
    DREVPInitParam p{};
    vt_test::LogCapture log;
    d.e->DualPipeVPBlockStatistics(*m.l, *m.r, *m.out, p, m.info, 0, 0, 250);
    EXPECT_EQ(m.out->DREMaxHisSet[0][0][0], 0x77777777);
    EXPECT_EQ(log.count("KELDA", "no block width"), 1);
}

TEST(DreDisplayShare, MergeWeightsBeyondThirtyTwoBits) {
    DreDisplay d;
    d.setup();
    Merged m;
    for (int y = 0; y < 16; ++y) {
        // The weights add up to 3500000000, beyond a signed 32-bit int, and their products with
        // the bins are larger still.
        m.info.leftWeight[y] = 2000000000;
        m.info.rightWeight[y] = 1500000000;
    }
    m.l->DRERGBMaxSum[3][2] = 2000000000;
    m.r->DRERGBMaxSum[3][2] = 2000000000;
    DREVPInitParam p{};
    d.e->DualPipeVPBlockStatistics(*m.l, *m.r, *m.out, p, m.info, 0, 0, 250);
    // Row 3 is left out because expect_block adds the two sums as ints, and 2000000000 twice would
    // overflow in the test itself. The bins of that block are checked separately below.
    for (int y = 0; y < 8; ++y)
        if (y != 3) expect_block(m, y, 2, From::Mixed);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(m.out->DREMaxHisSet[3][2][i],
                  mixed_bin(m.l->DREMaxHisSet[3][2][i], m.r->DREMaxHisSet[3][2][i], 2000000000,
                            1500000000));
    EXPECT_EQ(m.out->DRERGBMaxSum[3][2], INT32_MAX);  // saturated, not wrapped
}

TEST(DreDisplayShare, MergeLogUnderLevelTwo) {
    DreDisplay d;
    d.setup();
    d.levels(100, 100, 3, 100);
    Merged m;
    DREVPInitParam p{};
    vt_test::LogCapture log;
    d.e->DualPipeVPBlockStatistics(*m.l, *m.r, *m.out, p, m.info, 0, 0, 250);
    EXPECT_EQ(log.count("KELDA", "cuttingposition : 250"), 1);
    EXPECT_EQ(log.count("KELDA", "cutting_blk_x_direction : 2"), 1);
    EXPECT_EQ(log.count("KELDA", "DREMaxDiffSet :        [ 0][ 0]"), 1);
    // Row 7, and the entry [ 7][15][16] below, are the last of the grid, so finding them shows
    // that the dump ran to its end.
    EXPECT_EQ(log.count("KELDA", "MaxHis_denominator :   [ 7]"), 1);
    EXPECT_EQ(log.count("KELDA", "** Dual DREMaxHisSet **"), 1);
    EXPECT_EQ(log.count("KELDA", "[ 7][15][16] ("), 1);
    for (const auto& l : log.lines()) EXPECT_LT(l.text.size(), 1040u);
}

// Camera twin: the cut is the first column of the right pipe.
TEST(DreDisplayShare, CameraMergeByCut) {
    // Column 240 opens block 2, so that cut leaves block 2 wholly to the right pipe; it is the
    // split that the display engine calls 239. Unlike there, a cut far to the right is not held to
    // the grid: 99999 / 120 = 833 lies past block 15, so every block comes from the left.
    struct Case {
        int cut, c;
        bool border;
    } cases[] = {{240, 2, true}, {250, 2, false}, {0, 0, true}, {-50, 0, false}, {99999, 833, false}};
    for (const Case& k : cases) {
        std::unique_ptr<CDRETopFW> e(new CDRETopFW);
        DREInitReg ireg{};
        ireg.dre_blk_x_num = 16;
        ireg.dre_blk_y_num = 8;
        ireg.dre_blk_width = 120;
        e->pDREInitReg = &ireg;
        Merged m;
        std::unique_ptr<DRETopInput> l(new DRETopInput), r(new DRETopInput), out(new DRETopInput);
        // Copies the leading part of the display struct, which requires the camera struct to be no
        // larger and to share its layout. The result is copied back the same way so that
        // expect_block can serve both engines.
        std::memcpy(l.get(), m.l.get(), sizeof *l);
        std::memcpy(r.get(), m.r.get(), sizeof *r);
        std::memset(out.get(), 0x77, sizeof *out);
        e->DualPipeBlockStatistics(*l, *r, m.info.leftWeight, m.info.rightWeight, k.cut, *out);
        std::memcpy(m.out.get(), out.get(), sizeof *out);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                SCOPED_TRACE(testing::Message() << "cut " << k.cut);
                // On a border the block at the cut counts as Right and is copied as it is, so even
                // row 0 with its zero weights keeps its bins.
                const From f = (x == k.c && !k.border) ? From::Mixed
                               : (x < k.c ? From::Left : From::Right);
                expect_block(m, y, x, f);
            }
        EXPECT_EQ(out->IspScenario, 0x77777777);
    }
}

}  // namespace
