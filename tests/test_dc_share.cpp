// Dynamic contrast hand-over records, the dual-pipe merge and the
// statistics model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dc_support.h"
#include "test_support.h"
#include "vistune/dc.h"

namespace {

using namespace vt_test;

// Checks how dynamic contrast state is handed over, how the statistics of two pipes are merged,
// and how the software model measures a picture. The record tests fill structures with marker
// bytes, so a field left unwritten or wrongly written shows up. The merge test works with signed
// overlaps and saturation markers. The model tests build pixels in Picture, run CPQDCHistogram
// over them and compare the result with fixed numbers or with reference_ycc.
TEST(DcShare, RecordsRoundTrip) {
    CPQDCFW fw;
    DCPreTempData in{};
    for (int i = 0; i < 17; ++i) {
        in.waTCurvePre[i] = 1000u + i;
        in.wHistPre[i] = 100u + i;
    }
    in.wHistPre[3] = 70000;  // held as 16 bits
    in.u4PreAPL = 55;
    in.u4SkinRatioPre = 66;
    in.u4SpikeWeightPre = 77;
    fw.setDCPreTempData(&in);
    DCPreTempData out;
    std::memset(&out, 0xFF, sizeof out);
    fw.getDCPreTempData(&out);
    // 70000 - 65536 = 4464: only the low 16 bits survive. The original value is then put back so
    // that one memcmp can check all the other words.
    EXPECT_EQ(out.wHistPre[3], 4464u);
    out.wHistPre[3] = 70000;
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);

    DCsharedata rec;
    for (int i = 0; i < 17; ++i) {
        rec.preTargetCurve[i] = 7u * i;
        rec.preFinalCurve[i] = 9u * i;
    }
    fw.setShareMemory(&rec);
    // Storing a record sets the switch to 10, and refreshOutput below brings it back to 0.
    EXPECT_EQ(fw.session_switch, 10u);
    DCsharedata back{};
    fw.getShareMemory(&back);
    EXPECT_EQ(std::memcmp(&rec, &back, sizeof rec), 0);
    ADLOutput o;
    std::memset(&o, 0x11, sizeof o);
    fw.refreshOutput(&o, &rec);
    EXPECT_EQ(fw.session_switch, 0u);
    // The output takes the final curve (9 * i), not the target curve (7 * i), and leaves the boost
    // gain at its marker bytes.
    for (int i = 0; i < 17; ++i) EXPECT_EQ(o.LumaCurve[i], 9u * i);
    EXPECT_EQ(o.cboost_gain, 0x11111111u);
    // A value that neither the store nor the refresh produces, to show that re-initialising resets
    // the curves to identity but leaves the switch alone.
    fw.session_switch = 4;
    fw.initDCShareMemory();
    EXPECT_EQ(fw.session_switch, 4u);
    EXPECT_EQ(fw.pDCsharedata->preTargetCurve[16], 511u);
    EXPECT_EQ(fw.pDCsharedata->preFinalCurve[5], 160u);
}

// Each of the six calls must log exactly one line, and the failed store must not set the switch.
TEST(DcShare, NullRecordsAreLoggedAndIgnored) {
    LogCapture log;
    CPQDCFW fw;
    ADLOutput o{};
    fw.setShareMemory(nullptr);
    fw.getShareMemory(nullptr);
    fw.refreshOutput(nullptr, fw.pDCsharedata);
    fw.refreshOutput(&o, nullptr);
    fw.setDCPreTempData(nullptr);
    fw.getDCPreTempData(nullptr);
    EXPECT_EQ(fw.session_switch, 0u);
    EXPECT_EQ(log.count("PQ_ADL", "null record"), 6);
}

// A merged bin is the sum of both pipes minus half the summed overlaps, halved as a signed number
// towards zero. Bin 0 gives 1000 + 2000 - 100 = 2900. A bin that was saturated, grows past the
// marker or would turn negative reports the marker 0x7FFFFFF.
TEST(DcMerge, MarkersAndOverlap) {
    CPQDCFW fw;
    ADLInput p0{}, p1{}, full{};
    DualInfoDync info{};
    for (int i = 0; i < 17; ++i) {
        p0.LumaHist[i] = 1000u + i;
        p1.LumaHist[i] = 2000u + i;
        info.OverlapLumaHist[0][i] = 101;
        info.OverlapLumaHist[1][i] = 100;  // half of 201 is 100
        p0.ContourHist[i] = 10;
        p1.ContourHist[i] = 20;
    }
    p0.LumaHist[2] = 0x7FFFFFF;            // saturated in one pipe
    // The pipes add up to the marker plus 505, and the overlap of 100 still leaves it above.
    p1.LumaHist[5] = 0x7FFFFFF - 500;      // the sum goes above the marker
    // The pipes hold 3014 but half the overlap is 4550, so the difference is negative and the
    // marker is expected.
    info.OverlapLumaHist[0][7] = 9000;     // overlap larger than the pipes' sum
    // 30 - (-1) = 31, whereas rounding the half down to -2 would give 32.
    info.OverlapContourHist[0][4] = 0xFFFFFFFD;  // sum -3 as signed: half -1
    info.OverlapContourHist[1][4] = 0;
    p0.LumaSum = 5000;
    p1.LumaSum = 7000;
    info.OverlapLumaSum[0] = 0xFFFFFFFF;   // -1 + 0 halves toward zero: 0
    p0.ColorHist = 10;
    p1.ColorHist = 20;
    full.ImgArea = 1234;
    fw.combineDyncDualPipeInput(p0, p1, full, info, 0, 0, 0, 0);
    EXPECT_EQ(full.LumaHist[0], 3000u - 100);
    EXPECT_EQ(full.LumaHist[2], 0x7FFFFFFu);
    EXPECT_EQ(full.LumaHist[5], 0x7FFFFFFu);
    EXPECT_EQ(full.LumaHist[7], 0x7FFFFFFu);
    EXPECT_EQ(full.ContourHist[4], 31u);
    EXPECT_EQ(full.ContourHist[5], 30u);
    EXPECT_EQ(full.LumaSum, 12000u);
    EXPECT_EQ(full.ColorHist, 30u);
    EXPECT_EQ(full.ImgArea, 1234u);  // the host's
    struct Case {
        uint32_t a, b, sum, skin;
    };
    // Both totals use the same inputs but report saturation with different markers. The skin total
    // is not capped at its own marker: the last row passes 0x30000000 through, although that is
    // larger than 0x7FFFFF.
    const Case cases[] = {
        {0xFFFFFFFF, 0, 0xFFFFFFFF, 0x7FFFFF},
        {0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x7FFFFF},  // exactly the marker
        {0x90000000, 0x80000000, 0xFFFFFFFF, 0x7FFFFF},  // carries out of 32 bits
        {0x10000000, 0x20000000, 0x30000000, 0x30000000},
    };
    info.OverlapLumaSum[0] = 0;
    for (const Case& c : cases) {
        p0.LumaSum = p0.ColorHist = c.a;
        p1.LumaSum = p1.ColorHist = c.b;
        fw.combineDyncDualPipeInput(p0, p1, full, info, 0, 0, 0, 0);
        EXPECT_EQ(full.LumaSum, c.sum) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(full.ColorHist, c.skin) << std::hex << c.a << " " << c.b;
    }
}

// --- Statistics model ---------------------------------------------------------------

struct Picture {
    std::vector<uint8_t> px;
    int w, h;
    // An area of zero or less gives an empty buffer, so sizes such as -2 by 3 can be built without
    // a huge allocation.
    Picture(int w_, int h_) : px(static_cast<size_t>(std::max(w_ * h_, 0)) * 4), w(w_), h(h_) {}
    void set(int i, int r, int g, int b) {
        px[4 * i] = static_cast<uint8_t>(r);
        px[4 * i + 1] = static_cast<uint8_t>(g);
        px[4 * i + 2] = static_cast<uint8_t>(b);
        // The fourth byte takes no part in the expected results; a nonzero value would expose a
        // model that mixes it in.
        px[4 * i + 3] = 0xEE;
    }
    DynCOutput measure() const {
        CPQDCHistogram m;
        m.bDebugLog = 0;
        DynCOutput out;
        // The output starts as marker bytes, so the tests also catch a field that Main fails to
        // write.
        std::memset(&out, 0x5A, sizeof out);
        m.Main(DynCInput{px.empty() ? nullptr : px.data(), w, h}, &out);
        return out;
    }
};

// Full-range BT.601 luma and chroma of one pixel, each term sum plus 0.5
// truncated toward zero, chroma offset 128 afterwards.
void reference_ycc(int r, int g, int b, int* y, int* cb, int* cr) {
    auto lim = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    *y = lim(static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b + 0.5));
    *cb = lim(static_cast<int>(-0.168736 * r - 0.331264 * g + 0.5 * b + 0.5) + 128);
    *cr = lim(static_cast<int>(0.5 * r - 0.418688 * g - 0.081312 * b + 0.5) + 128);
}

// A pixel puts a weight of 16 into two neighbouring bins: 16 - (Y & 15) into bin Y >> 4 and the
// rest into the next. Y 24 gives 8 and 8 in bins 1 and 2; Y 255 gives 1 and 15 in bins 15 and 16.
TEST(DcModel, SinglePixels) {
    struct Case {
        int r, g, b;
        int bin0;  // bin holding 16 - f
        uint32_t lo, hi, skin;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 16, 0, 0},          // Y 0, Cb = Cr = 128
        {255, 255, 255, 15, 1, 15, 0},   // Y 255
        {32, 32, 32, 2, 16, 0, 0},       // luma 32 exactly: all in bin 2
        {51, 15, 0, 1, 8, 8, 0},         // Y 24, Cb 115: outside the skin box
    };
    for (const Case& c : cases) {
        Picture p(1, 1);
        p.set(0, c.r, c.g, c.b);
        const DynCOutput o = p.measure();
        EXPECT_EQ(o.LumaHist[c.bin0], c.lo) << c.r;
        EXPECT_EQ(o.LumaHist[c.bin0 + 1], c.hi) << c.r;
        EXPECT_EQ(o.ColorHist, c.skin) << c.r;
        EXPECT_EQ(o.ImgArea, 1u);
        EXPECT_EQ(o.LumaSum, 0u);
    }
    int y, cb, cr;
    // Cb comes to -13.07 before the offset. Truncating gives 115, just outside the box; rounding
    // down would give 114, and with Cr 147 the pixel would count as skin.
    reference_ycc(51, 15, 0, &y, &cb, &cr);
    EXPECT_EQ(cb, 115);
}

// The box includes its edges, Cb 89 to 114 and Cr 146 to 179. Kinds 0 and 3 are opposite corners
// inside it; kinds 1 and 2 lie one step outside in Cb and Cr.
TEST(DcModel, SkinBoxEdges) {
    // Find pixels on the box's edges and just outside it.
    int found[4] = {0, 0, 0, 0};
    for (int r = 0; r < 256; r += 1)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 3) {
                int y, cb, cr;
                reference_ycc(r, g, b, &y, &cb, &cr);
                int kind = -1;
                if (cb == 89 && cr == 179) kind = 0;
                else if (cb == 88 && cr == 160) kind = 1;
                else if (cb == 100 && cr == 180) kind = 2;
                else if (cb == 114 && cr == 146) kind = 3;
                // Only the first colour of each kind is measured; later ones are just counted,
                // which keeps the search quick.
                if (kind < 0 || found[kind]++) continue;
                Picture p(1, 1);
                p.set(0, r, g, b);
                EXPECT_EQ(p.measure().ColorHist, kind == 0 || kind == 3 ? 1u : 0u) << r << " " << g << " " << b;
            }
    // Without this the test would pass unnoticed if the search never met one of the four kinds.
    for (int k = 0; k < 4; ++k) EXPECT_GT(found[k], 0) << k;
}

TEST(DcModel, RandomPicturesMatchTheReference) {
    std::mt19937 rng(4);
    for (int n = 0; n < 20; ++n) {
        const int w = 1 + rng() % 40, h = 1 + rng() % 30;
        Picture p(w, h);
        uint32_t hist[17] = {0}, skin = 0;
        for (int i = 0; i < w * h; ++i) {
            const int r = rng() % 256, g = rng() % 256, b = rng() % 256;
            p.set(i, r, g, b);
            int y, cb, cr;
            reference_ycc(r, g, b, &y, &cb, &cr);
            // Y is at most 255, so the second bin is at most 16 and the 17 bins are enough.
            hist[y >> 4] += 16 - (y & 15);
            hist[(y >> 4) + 1] += y & 15;
            skin += cb >= 89 && cb <= 114 && cr >= 146 && cr <= 179;
        }
        const DynCOutput o = p.measure();
        uint32_t total = 0;
        for (int i = 0; i < 17; ++i) {
            EXPECT_EQ(o.LumaHist[i], hist[i]) << n << " " << i;
            total += o.LumaHist[i];
        }
        // Each pixel adds 16 in all, wherever it falls, so the total depends only on the area.
        EXPECT_EQ(total, 16u * w * h);
        EXPECT_EQ(o.ColorHist, skin);
        EXPECT_EQ(o.ImgArea, static_cast<uint32_t>(w * h));
    }
}

TEST(DcModel, EmptyAndMissingPictures) {
    for (auto wh : {std::pair<int, int>{0, 5}, {-2, 3}, {4, 0}}) {
        Picture p(wh.first, wh.second);
        const DynCOutput o = p.measure();
        for (uint32_t v : o.LumaHist) EXPECT_EQ(v, 0u);
        EXPECT_EQ(o.ColorHist, 0u);
        // The area is reported even when nothing is measured, and a negative one wraps: -2 by 3
        // gives 4294967290.
        EXPECT_EQ(o.ImgArea, static_cast<uint32_t>(wh.first * wh.second));
    }
    LogCapture log;
    CPQDCHistogram m;
    EXPECT_EQ(m.bDebugLog, 1);
    // Left uninitialised on purpose of the check: the zero bin and the area of 16 below must have
    // been written by Main despite the null picture.
    DynCOutput o;
    m.Main(DynCInput{nullptr, 4, 4}, &o);  // no picture: nothing measured
    EXPECT_EQ(o.LumaHist[0], 0u);
    EXPECT_EQ(o.ImgArea, 16u);
    m.Main(DynCInput{nullptr, 4, 4}, nullptr);
    // One error for the null picture and one for the null output.
    EXPECT_EQ(log.count("PQ_ADL", "[ERROR]"), 2);
    EXPECT_EQ(log.count("PQ_ADL", "Main: [INFO] skin Cr upperbound = 179"), 1);
    m.Initialize();
    EXPECT_EQ(m.pSkinRange[0], 89);
    EXPECT_EQ(m.pSkinRange[3], 179);
}

}  // namespace
