// Display dynamic range engine set-up: defaults and geometry, colour
// standards, built-in and customer tuning entries, the tuning blob, table
// entries and the spatial-filter kernels of both engines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dre_display_support.h"
#include "dre_support.h"
#include "test_support.h"

namespace {

using vt_test::DreDisplay;

// Multiples of 16, except the last point: 16 x 16 = 256 is held at 255, the 8-bit maximum. Code
// that compares with 16 x i has to leave out the end point.
constexpr int kIdentity[17] = {0,   16,  32,  48,  64,  80,  96,  112, 128,
                               144, 160, 176, 192, 208, 224, 240, 255};

// Views a register set as 32-bit words, so the tests can check positions by index, including words
// that have no named field here.
const int32_t* words(const void* p) { return static_cast<const int32_t*>(p); }
int32_t* words(void* p) { return static_cast<int32_t*>(p); }

// Checks set-up from memory filled with 0xA5. A word still holding 0xA5A5A5A5 afterwards was not
// written, which separates the defaults from the words left to the tuning.
TEST(DreDisplaySetup, InitCommonDefaultsGridAndState) {
    DreDisplay d;
    d.reg->Flat_Length_Th_Base = 436;     // the flat-length words follow what the
    d.reg->Flat_Length_Slope_Base = 100;  // live register set holds before the call
    d.e->onInitCommon(DreDisplay::param(1920, 1080), 1920, 1080);
    const DREVPInitReg& r = *d.ireg;
    EXPECT_EQ(r.dre_blk_x_num, 16);
    EXPECT_EQ(r.dre_blk_y_num, 8);
    // 1920 / 16 = 120 and 1080 / 8 = 135. The area is 120 x 135 = 16200, and the minimum area is
    // three blocks.
    EXPECT_EQ(r.dre_blk_width, 120);
    EXPECT_EQ(r.dre_blk_height, 135);
    EXPECT_EQ(r.dre_blk_area, 16200);
    EXPECT_EQ(r.dre_blk_area_min, 48600);
    // Both results round by adding half the divisor: (58860 + 218) / 436 = 135 and (43600 + 68) /
    // 135 = 323. They use the bases set before the call, so the geometry is worked out before the
    // defaults replace those bases.
    EXPECT_EQ(r.dre_flat_length_th, (135 * 436 + 218) / 436);
    EXPECT_EQ(r.dre_flat_length_slope, (100 * 436 + 68) / 135);
    EXPECT_EQ(r.HSIZE, 1920);
    EXPECT_EQ(r.win_y_end, 1079);

    // A second call with the defaults in place: from 0 and 384.
    d.e->onInitCommon(DreDisplay::param(1920, 1080), 1920, 1080);
    // The first call left the default bases behind, so the same frame size now gives different
    // words: (0 + 218) / 436 = 0 and (384 x 436 + 68) / 135 = 1240.
    EXPECT_EQ(r.dre_flat_length_th, 0);
    EXPECT_EQ(r.dre_flat_length_slope, 1240);

    const int32_t* hw = words(&r);
    EXPECT_EQ(hw[32], 27);
    EXPECT_EQ(hw[55], 2);
    EXPECT_EQ(hw[58], static_cast<int32_t>(0xA5A5A5A5));  // never written
    EXPECT_EQ(hw[59], 1);
    EXPECT_EQ(hw[60], 1);
    EXPECT_EQ(hw[85], 24);
    EXPECT_EQ(hw[115], 1);

    const DREVPReg& g = *d.reg;
    EXPECT_EQ(g.dre_fw_en, 1);
    EXPECT_EQ(g.bADLWeight2, 44);
    EXPECT_EQ(g.Flat_Length_Slope_Base, 384);
    EXPECT_EQ(g.dre_dync_compact_BinMaxWeight, 640);
    EXPECT_EQ(g.dre_dync_flt_coef_increase, 30);
    EXPECT_EQ(g.deflickerFallbackSlope, 640);
    for (int i = 0; i < 17; ++i) {
        // Only points 2 to 5 of the curve are marked as the dark zone; the other points must be 0.
        EXPECT_EQ(g.flickerDarkZoneDefine[i], i >= 2 && i <= 5 ? 1 : 0) << i;
        EXPECT_EQ(g.fixedCurve[i], kIdentity[i]) << i;
    }
    // Words 73, 74 and 125-399 are the tuning's, left as they were.
    EXPECT_EQ(g.initialTransitionPause, static_cast<int32_t>(0xA5A5A5A5));
    EXPECT_EQ(g.initialTransitionFrame, static_cast<int32_t>(0xA5A5A5A5));
    // 275 words from 125 on complete the 400 words of the register set.
    for (int w = 0; w < 275; ++w) ASSERT_EQ(g.reserved[w], static_cast<int32_t>(0xA5A5A5A5));

    const CDREVPTopFW& e = *d.e;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(e.PreSkinWgt[y][x], 0);
            EXPECT_EQ(e.flickerAreaWgt[y][x], 0);
            for (int i = 0; i < 17; ++i) {
                ASSERT_EQ(e.CurTgtCurve[y][x][i], kIdentity[i]);
                ASSERT_EQ(e.CurFltCurve[y][x][i], kIdentity[i]);
            }
            // Both flicker histories keep 16 slots per block. All are cleared, so slots not yet
            // filled by a frame hold 0 and not old data.
            for (int s = 0; s < 16; ++s) {
                ASSERT_EQ(e.flickerZoneRing[s][y][x], 0);
                ASSERT_EQ(e.flickerFlatRing[s][y][x], 0);
            }
        }
    EXPECT_EQ(e.flickerRingIdx, 0);
    EXPECT_EQ(e.BaseFltCoefMin, 3);
    EXPECT_EQ(e.BaseFltOvrPxlSlope, 21);
    EXPECT_EQ(e.isFirstFrame, 1);
    EXPECT_EQ(e.isSecondFrame, 0);
    EXPECT_EQ(e.FrameCount, 1);
    EXPECT_EQ(e.iirForceRange, 128);
    EXPECT_EQ(e.isLimitedRange, 1);
    for (int v : d.b.global_hist) EXPECT_EQ(v, 0);
    for (int l : e.log_state_list) EXPECT_EQ(l, 100);
    EXPECT_EQ(e.roi_x + e.roi_y + e.roi_w + e.roi_h, 0);
    EXPECT_EQ(e.roi_blk_x_start + e.roi_blk_y_start + e.roi_blk_x_end + e.roi_blk_y_end, 0);
    EXPECT_EQ(e.m_debugPropertyCount, 0);
    // The 5 x 5 kernel of the default type 1 is prepared.
    EXPECT_EQ(e.BlkSpaFltWidth, 5);
    EXPECT_EQ(e.BlkSpaFltKernel[2][2], 4);
}

// The first clear drops what the set-up printed. The levels are raised only for the next call,
// which puts them back to 100, so the same call made again prints nothing.
TEST(DreDisplaySetup, InitCommonLogsUnderLevelOne) {
    vt_test::LogCapture log;
    DreDisplay d;
    d.setup();
    log.clear();
    d.levels(100, 3, 100, 100);
    d.e->onInitCommon(DreDisplay::param(1920, 1080), 1920, 1080);
    EXPECT_EQ(log.count("KELDA", "onInitCommon: [ onInitCommon ]"), 3);
    EXPECT_EQ(log.count("KELDA", "DREBlkNumCal wid: 1920 xblknum: 16"), 1);
    log.clear();
    d.e->onInitCommon(DreDisplay::param(1920, 1080), 1920, 1080);  // levels are back at 100
    EXPECT_EQ(log.count_tag("KELDA"), 0);
}

// Standards 2 and 4 give full range with zero offsets, the others limited range. 0 and 2 share one
// set of coefficients, and 1, 3 and 4 share another. The values 7 and -1 end up with the results
// of standard 1.
TEST(DreDisplaySetup, ColourStandards) {
    struct Case {
        int standard;
        int w61, w64, w66, w73, w76;
        bool limited;
    } cases[] = {
        {0, 496, 1024, 1404, 16, 306, true},  {1, 496, 1024, 1577, 16, 218, true},
        {2, 0, 1024, 1404, 0, 306, false},    {3, 496, 1024, 1577, 16, 218, true},
        {4, 0, 1024, 1577, 0, 218, false},    {7, 496, 1024, 1577, 16, 218, true},
        {-1, 496, 1024, 1577, 16, 218, true},
    };
    for (const Case& c : cases) {
        DreDisplay d;
        d.e->onInitCommon(DreDisplay::param(1920, 1080, c.standard), 1920, 1080);
        const int32_t* w = words(d.ireg);
        EXPECT_EQ(w[61], c.w61) << c.standard;
        // Words 62, 64 and 74 come out the same for each standard tried, unlike the range offsets
        // and coefficients around them.
        EXPECT_EQ(w[62], 384);
        EXPECT_EQ(w[64], c.w64);
        EXPECT_EQ(w[66], c.w66) << c.standard;
        EXPECT_EQ(w[73], c.w73) << c.standard;
        EXPECT_EQ(w[74], 128);
        EXPECT_EQ(w[76], c.w76) << c.standard;
        EXPECT_EQ(d.e->isLimitedRange, c.limited ? 1 : 0) << c.standard;
    }
}

// Dirties the per-stream state, then starts a new stream with another size and standard. Curves,
// flicker state, frame counters and colour must be set anew, while the grid, the live registers
// and PreSkinWgt stay.
TEST(DreDisplaySetup, InitPartResetsStreamAndColourOnly) {
    DreDisplay d;
    d.setup(1920, 1080, 1);
    CDREVPTopFW& e = *d.e;
    e.CurTgtCurve[3][4][5] = 7;
    e.CurFltCurve[7][15][16] = 9;
    e.flickerAreaWgt[1][1] = 200;
    e.flickerRingIdx = 9;
    e.flickerZoneRing[4][2][2] = 5;
    e.PreSkinWgt[2][2] = 77;  // not a per-stream state: kept
    e.FrameCount = 50;
    e.isFirstFrame = 0;
    e.session_switch = 3;
    e.session_switch_skin = 4;
    d.reg->bADLWeight1 = 99;  // live registers are kept
    const int width_before = d.ireg->dre_blk_width;

    std::unique_ptr<DREVPTopOutput> out(new DREVPTopOutput);
    // The output is filled with a byte pattern so that each curve point compared below must have
    // been written by the call.
    std::memset(out.get(), 0x5A, sizeof *out);
    e.onInitPart(DreDisplay::param(640, 480, 4), out.get());
    EXPECT_EQ(e.isLimitedRange, 0);
    EXPECT_EQ(words(d.ireg)[61], 0);
    EXPECT_EQ(words(d.ireg)[66], 1577);
    EXPECT_EQ(d.ireg->dre_blk_width, width_before);  // no new grid
    EXPECT_EQ(d.reg->bADLWeight1, 99);
    // Point 5 of the identity is 5 x 16 = 80, in place of the planted 7.
    EXPECT_EQ(e.CurTgtCurve[3][4][5], 80);
    EXPECT_EQ(e.CurFltCurve[7][15][16], 255);
    EXPECT_EQ(e.flickerAreaWgt[1][1], 0);
    EXPECT_EQ(e.flickerRingIdx, 0);
    EXPECT_EQ(e.flickerZoneRing[4][2][2], 0);
    EXPECT_EQ(e.PreSkinWgt[2][2], 77);
    EXPECT_EQ(e.FrameCount, 1);
    EXPECT_EQ(e.isFirstFrame, 1);
    // Both session counters go to 32 whatever they held before, here 3 and 4.
    EXPECT_EQ(e.session_switch, 32);
    EXPECT_EQ(e.session_switch_skin, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int i = 0; i < 17; ++i) {
                ASSERT_EQ(out->DRECurveSet[y][x][i], kIdentity[i]);
                // The float curve carries seven fractional bits, so each identity point is stored
                // times 128; the last one is 255 x 128 = 32640.
                ASSERT_EQ(out->CurFloatCurve[y][x][i], kIdentity[i] * 128);
            }
    // A null output skips only the identity curves.
    e.FrameCount = 5;
    e.onInitPart(DreDisplay::param(640, 480, 0), nullptr);
    EXPECT_EQ(e.FrameCount, 1);
    EXPECT_EQ(e.isLimitedRange, 1);
}

// Entries 0, 5 and 10 are the set-up defaults with a few words replaced. The test compares them
// word by word with the live register set, so that set must still hold the defaults.
TEST(DreDisplaySetup, BuiltInEntries) {
    DreDisplay d;
    d.setup();
    // The fill byte marks what initDRERegEntry leaves alone: words from 125 on in the built
    // entries, and the other entries sampled at the end.
    std::memset(d.e->m_regEntry, 0x11, sizeof d.e->m_regEntry);
    d.e->initDRERegEntry();
    const DREVPReg& def = *d.reg;  // the set-up defaults
    struct Case {
        int entry, fw_en, curve_en, apl2_oft;
    } cases[] = {{0, 1, 1, 128}, {5, 0, 0, 128}, {10, 1, 1, 256}};
    for (const Case& c : cases) {
        const DREVPReg& r = d.e->m_regEntry[c.entry];
        const int32_t* a = words(static_cast<const void*>(&r));
        const int32_t* b = words(static_cast<const void*>(&def));
        for (int w = 0; w < 125; ++w) {
            int32_t want = b[w];
            // These six words are the only places where an entry may differ from the defaults. The
            // first three depend on the entry; words 54, 73 and 74 are the same in all three.
            if (w == 0) want = c.fw_en;
            if (w == 1) want = c.curve_en;
            if (w == 47) want = c.apl2_oft;
            if (w == 54) want = 200;
            if (w == 73) want = 1;
            if (w == 74) want = 0;
            EXPECT_EQ(a[w], want) << "entry " << c.entry << " word " << w;
        }
        for (int w = 125; w < 400; ++w) ASSERT_EQ(a[w], 0x11111111);
    }
    for (int k : {1, 4, 6, 9, 11, 35})
        EXPECT_EQ(words(&d.e->m_regEntry[k])[0], 0x11111111) << k;
}

// Selections 0 to 35 load their own entry and anything else loads entry 0. The HDR flag looks at
// the selection as given and is set below 10, so -1 and 36 load the same entry but give flags 1
// and 0.
TEST(DreDisplaySetup, LoadTableSelectsEntryAndHdrFlag) {
    DreDisplay d;
    d.setup();
    for (int k = 0; k < 36; ++k)
        for (int w = 0; w < 400; ++w) words(&d.e->m_regEntry[k])[w] = 1000 * k + w;
    struct Case {
        int selection, entry, hdr;
    } cases[] = {{0, 0, 1}, {9, 9, 1}, {10, 10, 0}, {35, 35, 0}, {36, 0, 0}, {-1, 0, 1},
                 {INT32_MIN, 0, 1}, {INT32_MAX, 0, 0}};
    vt_test::LogCapture log;
    d.levels(100, 3, 100, 100);
    d.e->onLoadTable(9);
    EXPECT_EQ(log.count("KELDA", "onLoadTable: [ onLoadTable ]"), 3);
    EXPECT_EQ(log.count("KELDA", "onLoadTable: selection = 9, m_isHDR = 1"), 1);
    d.levels(3, 100, 100, 100);
    d.e->onLoadXML(nullptr);
    EXPECT_EQ(log.count("KELDA", "onLoadXML: [ onLoadXML ]"), 1);
    d.levels(100, 100, 100, 100);
    for (const Case& c : cases) {
        d.e->onLoadTable(c.selection);
        EXPECT_EQ(d.e->m_isHDR, c.hdr) << c.selection;
        EXPECT_EQ(std::memcmp(d.reg, &d.e->m_regEntry[c.entry], sizeof(DREVPReg)), 0)
            << c.selection;
    }
}

// A tuning blob of one register set with its check code and checksum.
std::vector<unsigned char> make_blob(const DREVPReg& payload, uint32_t code) {
    std::vector<unsigned char> b(1612);
    // The header and trailer words are written byte by byte, lowest byte first, so their layout
    // does not depend on the host. The register set is copied as it lies in memory.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(0, 1612);
    std::memcpy(b.data() + 4, &payload, 1600);
    put(1604, code);
    uint32_t s = 0;
    // The sum covers everything before the checksum, including size and check code, so changing
    // any of those bytes also changes the checksum. Its upper and lower 16 bits are then added
    // together: a sum of 65546 would be stored as 1 + 10 = 11.
    for (size_t i = 0; i < 1608; ++i) s += b[i];
    put(1608, (s >> 16) + (s & 0xFFFF));
    return b;
}

DREVPReg numbered_reg() {
    DREVPReg r;
    // Each word gets its own value, so a shifted or shortened copy shows up in the comparison.
    for (int w = 0; w < 400; ++w) words(&r)[w] = 7 * w + 3;
    return r;
}

// The two accepted codes differ in bit 12 alone, so that bit is free. The next test shows that
// changes in bits 0, 13 and 18 are refused.
TEST(DreDisplaySetup, TuningBlobCodesAccepted) {
    for (uint32_t code : {0x31411100u, 0x31410100u}) {
        DreDisplay d;
        d.setup();
        const DREVPReg want = numbered_reg();
        auto blob = make_blob(want, code);
        vt_test::LogCapture log;
        d.e->onLoadXML(blob.data());
        EXPECT_EQ(std::memcmp(d.reg, &want, sizeof want), 0) << std::hex << code;
        EXPECT_EQ(log.count("KELDA", "Error"), 0);
    }
}

// Each case breaks one property of a valid blob and expects the matching message, with the live
// registers unchanged. The size and code cases get a new checksum, so that only the intended check
// can fail.
TEST(DreDisplaySetup, TuningBlobRefusedLeavesRegisters) {
    struct Case {
        const char* what;
        size_t byte;       // byte changed after the blob is built
        unsigned char xr;  // bits flipped
        bool resum;        // checksum recomputed after the change
        const char* message;
    } cases[] = {
        {"size", 0, 0x04, true, "onLoadXML: onLoadXML: Size Error!"},
        {"code bit 0", 1604, 0x01, true, "onLoadXML: onLoadXML: CheckCode Error!"},
        {"code bit 18", 1606, 0x04, true, "onLoadXML: onLoadXML: CheckCode Error!"},
        {"code bit 13", 1605, 0x20, true, "onLoadXML: onLoadXML: CheckCode Error!"},
        {"payload byte", 700, 0x01, false, "onLoadXML: onLoadXML: Checksum Error!"},
        {"checksum", 1610, 0x01, false, "onLoadXML: onLoadXML: Checksum Error!"},
    };
    for (const Case& c : cases) {
        DreDisplay d;
        d.setup();
        const DREVPReg before = *d.reg;
        auto blob = make_blob(numbered_reg(), 0x31411100u);
        blob[c.byte] ^= c.xr;
        // Same folding as in make_blob, over the changed bytes. The last two cases skip it because
        // there the mismatch itself is under test.
        if (c.resum) {
            uint32_t s = 0;
            for (size_t i = 0; i < 1608; ++i) s += blob[i];
            const uint32_t sum = (s >> 16) + (s & 0xFFFF);
            for (int i = 0; i < 4; ++i) blob[1608 + i] = static_cast<unsigned char>(sum >> (8 * i));
        }
        vt_test::LogCapture log;
        d.e->onLoadXML(blob.data());  // levels at 100: the error still prints
        EXPECT_EQ(std::memcmp(d.reg, &before, sizeof before), 0) << c.what;
        EXPECT_EQ(log.count("KELDA", c.message), 1) << c.what;
        // Exactly one line means that the checks stop at the first failure.
        EXPECT_EQ(log.count_tag("KELDA"), 1) << c.what;
    }
    DreDisplay d;
    d.setup();
    const DREVPReg before = *d.reg;
    vt_test::LogCapture log;
    // A null blob is also refused with a single line and leaves the registers as they were.
    d.e->onLoadXML(nullptr);
    EXPECT_EQ(std::memcmp(d.reg, &before, sizeof before), 0);
    EXPECT_EQ(log.count_tag("KELDA"), 1);
}

// The outcome depends on the customer library the test is run with, so each mode has its own
// expectations. The fill value 0x22222222 shows whether the entries were touched.
TEST(DreDisplayCust, PlatformEntriesFromCustomerLibrary) {
    DreDisplay d;
    d.setup();
    std::memset(d.e->m_regEntry, 0x22, sizeof d.e->m_regEntry);
    vt_test::LogCapture log;
    d.e->onInitPlatform();
    const int32_t* w = words(d.e->m_regEntry);
    switch (vt_test::cust_mode()) {
        case vt_test::Cust::None:
            EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] [MDPAAL][WARNING] No libvistune_cust.so"), 1);
            EXPECT_EQ(log.lines().back().prio, 6);
            EXPECT_EQ(w[0], 0x22222222);
            break;
        case vt_test::Cust::Base:  // the entries live in the customer library only
            EXPECT_EQ(log.count_tag("ZUVuvovo"), 0);
            EXPECT_EQ(w[0], 0x22222222);
            break;
        case vt_test::Cust::Both:
            EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load iDRERegEntry[0][]"), 1);
            // The 36 entries lie one after another, so word i of entry k is found at 400 x k + i.
            // The expected number encodes both.
            for (int k = 0; k < 36; ++k)
                for (int i = 0; i < 400; ++i) ASSERT_EQ(w[400 * k + i], 100000 * (k + 1) + i);
            break;
    }
}

struct KernelCase {
    int type;
    int size;   // 0: kernel kept
    int sum;    // of the weights
    int centre;
};

// Adds up the whole 7 x 7 storage and not just the active size. Weights left outside a smaller
// kernel would raise the sum and fail the test.
int kernel_sum(const int (&k)[7][7]) {
    int s = 0;
    for (const auto& r : k)
        for (int v : r) s += v;
    return s;
}

// The engines differ for unknown types: the display engine keeps the kernel it has, the camera
// engine uses the 7 x 7 one.
TEST(DreDisplaySetup, SpatialKernels) {
    // Weight sums of the tables: 3 x 3 16, 5 x 5 32, 7 x 7 64, diamond 20.
    const KernelCase display[] = {{0, 3, 16, 4}, {1, 5, 32, 4}, {2, 7, 64, 4}, {3, 5, 20, 4},
                                  {4, 0, 0, 0},  {-1, 0, 0, 0}};
    for (const KernelCase& c : display) {
        DreDisplay d;
        d.setup();
        d.reg->BlkSpaFltType = 2;
        // Starting from the largest kernel makes both outcomes visible: an unknown type must still
        // show 7 and a sum of 64, and a smaller type must have cleared the outer weights.
        d.e->calBlkSpaFltParam();  // a known 7 x 7 first
        d.reg->BlkSpaFltType = c.type;
        vt_test::LogCapture log;
        d.levels(100, 3, 100, 100);
        d.e->calBlkSpaFltParam();
        const int size = c.size == 0 ? 7 : c.size;
        EXPECT_EQ(d.e->BlkSpaFltWidth, size) << c.type;
        EXPECT_EQ(d.e->BlkSpaFltHeight, size) << c.type;
        // The radius is the size halved and rounded down, 1, 2 or 3, and is also the index of the
        // centre weight.
        EXPECT_EQ(d.e->BlkSpaFltColRadius, size / 2) << c.type;
        EXPECT_EQ(d.e->BlkSpaFltRowRadius, size / 2) << c.type;
        EXPECT_EQ(kernel_sum(d.e->BlkSpaFltKernel), c.size == 0 ? 64 : c.sum) << c.type;
        EXPECT_EQ(d.e->BlkSpaFltKernel[size / 2][size / 2], 4);
        EXPECT_EQ(log.count("KELDA", "end of calBlkSpaFltParam , BlkSpaFltType = " +
                                          std::to_string(c.type)), 1);
    }
    const KernelCase camera[] = {{0, 3, 16, 4}, {1, 5, 32, 4}, {2, 7, 64, 4}, {3, 7, 64, 4},
                                 {-5, 7, 64, 4}};
    for (const KernelCase& c : camera) {
        std::unique_ptr<CDRETopFW> e(new CDRETopFW);
        DREReg reg{};
        reg.BlkSpaFltType = c.type;
        e->pDREReg = &reg;
        e->calBlkSpaFltParam();
        EXPECT_EQ(e->BlkSpaFltWidth, c.size) << c.type;
        EXPECT_EQ(e->BlkSpaFltColRadius, c.size / 2) << c.type;
        EXPECT_EQ(kernel_sum(e->BlkSpaFltKernel), c.sum) << c.type;
    }
}

}  // namespace

namespace {

// The host's whole set-up in memory full of garbage and in zeroed memory:
// the same stream then gives bit-identical output, so the set-up leaves no
// frame state to chance.
TEST(DreDisplaySetup, SetUpLeavesNothingToChance) {
    std::unique_ptr<DREVPTopInput> in(new DREVPTopInput{});
    std::unique_ptr<DREVPTopOutput> out[2] = {std::unique_ptr<DREVPTopOutput>(new DREVPTopOutput),
                                              std::unique_ptr<DREVPTopOutput>(new DREVPTopOutput)};
    DreDisplay a(0xA5), b(0x00);
    for (DreDisplay* d : {&a, &b}) {
        d->setup(1920, 1080, 0);
        d->e->initDRERegEntry();
        d->e->onLoadTable(0);
        d->e->setDebugFlags(0);
        // The thresholds are given the same value in both engines by the test, so the differing
        // fill bytes cannot decide a comparison.
        for (int& t : d->e->aiThreshold) t = 0;
    }
    std::unique_ptr<DREVPTopInput> in_b(new DREVPTopInput);
    for (int f = 0; f < 14; ++f) {
        // Textured statistics with a scene cut every five frames.
        for (DREVPTopInput* x : {in.get(), in_b.get()}) {
            // The fed-back curves are held across fill_scene, so refilling the statistics does not
            // break the chain between frames. Frame 0 has no earlier output and uses what
            // fill_scene provides.
            int carried[8][16][17];
            std::memcpy(carried, x->PreFloatCurve, sizeof carried);
            // The scene number is f / 5: frames 0 to 4 use scene 0, 5 to 9 scene 1, and 10 to 13
            // scene 2.
            vt_test::fill_scene(*x, 8, 16, 1920, 1080, f / 5);
            if (f > 0) std::memcpy(x->PreFloatCurve, carried, sizeof carried);
        }
        if (f == 9) {  // a session switch in the middle of the stream
            DREsharedata rec;
            // Both engines take the record of the first one, so the switch gives them the same
            // state and the comparison stays valid.
            a.e->getShareMemory(&rec);
            a.e->setShareMemory(&rec);
            b.e->setShareMemory(&rec);
        }
        a.e->onCalculate(*in, out[0].get());
        b.e->onCalculate(*in_b, out[1].get());
        ASSERT_EQ(std::memcmp(out[0].get(), out[1].get(), sizeof(DREVPTopOutput)), 0) << "frame " << f;
        // Each output becomes the next frame's previous curve. A difference in one frame would
        // therefore carry on, and the check per frame names the first one.
        std::memcpy(in->PreFloatCurve, out[0]->CurFloatCurve, sizeof in->PreFloatCurve);
        std::memcpy(in_b->PreFloatCurve, out[1]->CurFloatCurve, sizeof in_b->PreFloatCurve);
    }
    EXPECT_EQ(std::memcmp(a.share, b.share, sizeof(DREsharedata)), 0);
    int moved = 0;  // the stream did shape the curves
    for (int y = 0; y < 8; ++y)
        for (int c = 0; c < 16; ++c)
            for (int i = 1; i < 16; ++i) moved += out[0]->DRECurveSet[y][c][i] != 16 * i;
    EXPECT_GT(moved, 100);
}

}  // namespace
