// Clear-zoom tuning: level brackets, the word-wise blend, the grid
// interpolation (against a reference on random tables) and the resizer's
// clear-zoom tuning-set form.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "examples/resizer_host.h"
#include "examples/sharpness_host.h"
#include "test_support.h"
#include "vistune/sharpness.h"

using vt_test::LogCapture;

namespace {

// Checks the clear-zoom tuning from its smallest step up to its two users. CZCalRegRef finds the
// levels around a value and CZRegInterpolation blends two sets between them. CZTuning does this
// over ISO in two ratio rows and then between the rows, with the zoom taken from the source and
// target sizes. The resizer and sharpness tests load such a table through onLoadTable and follow
// the values into registers and frame outputs. Tests fill a set as 55 words while others use its
// named fields, so both views depend on the same layout.
int32_t* words(ClzTuningReg* r) { return reinterpret_cast<int32_t*>(r); }

// A table with every word of set (r, i) equal to base + 10 r + i.
std::unique_ptr<ClzTuningTable> grid(std::vector<int> ratios, std::vector<int> isos, int base = 10) {
    // Value initialisation leaves unused levels, the default tables and the switch ratios at 0
    // until a test sets them.
    std::unique_ptr<ClzTuningTable> t(new ClzTuningTable());
    t->ratioCount = static_cast<int>(ratios.size());
    std::copy(ratios.begin(), ratios.end(), t->ratioLevels);
    t->isoCount = static_cast<int>(isos.size());
    std::copy(isos.begin(), isos.end(), t->isoLevels);
    // All 50 sets are filled with a row stride of 10, whatever the counts are, so a read from the
    // wrong row or column shows in the value: with base 10, set (1, 0) holds 20 and set (4, 0)
    // holds 50.
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 10; ++i) {
            int32_t* w = words(&t->sets[r * 10 + i]);
            for (int k = 0; k < 55; ++k) w[k] = base + 10 * r + i;
        }
    return t;
}

}  // namespace

TEST(ClearZoom, LevelBracket) {
    struct Case {
        std::vector<int> list;
        int value;
        unsigned want[4];
    } const cases[] = {
        {{3, 100, 200, 400}, 50, {0, 0, 100, 100}},    // below all
        {{3, 100, 200, 400}, 100, {0, 1, 100, 200}},   // on a level
        {{3, 100, 200, 400}, 250, {1, 2, 200, 400}},   // between
        {{3, 100, 200, 400}, 400, {2, 2, 400, 400}},   // on the last
        {{3, 100, 200, 400}, 900, {2, 2, 400, 400}},   // above all
        {{1, 100}, 150, {0, 0, 100, 100}},
        {{3, 100, -1, 400}, 250, {0, 2, 100, 400}},    // negative levels ignored
        {{3, 400, 100, 200}, 150, {1, 1, 100, 100}},   // unsorted: upper never below lower
    };
    // A list begins with its count. The result is the lower and upper index followed by the levels
    // found there. In the unsorted case the first level above 150 is 400 at index 0, which is then
    // raised to the lower index, 1.
    for (Case const& c : cases) {
        std::vector<int> list = c.list;
        unsigned ref[4] = {9, 9, 9, 9};
        CZCalRegRef(c.value, list.data(), ref);
        SCOPED_TRACE(c.value);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(ref[k], c.want[k]) << k;
    }
}

TEST(ClearZoom, SetBlend) {
    int32_t a[3] = {10, -5, 300}, b[3] = {11, 100, 400}, out[3];
    struct Case {
        int lo, hi, value;
        int32_t want[3];
    } const cases[] = {
        {100, 100, 100, {10, -5, 300}},  // equal levels: a as it is
        {100, 200, 50, {10, -5, 300}},   // below: a unchanged, not limited
        {100, 200, 250, {11, 100, 400}}, // above: b unchanged
        {100, 200, 150, {11, 48, 255}},  // halfway, rounded half up and limited
        {100, 200, 100, {10, 0, 255}},   // on lo: weight 1, limited
        {100, 200, 200, {11, 100, 255}},
    };
    // Halfway, the words are 10.5 + 0.5 = 11, 47.5 + 0.5 = 48, and 350, which is limited to 255. A
    // value on lo is blended with weight 1 instead of copied, so -5 becomes 0 and 300 becomes 255;
    // only values outside the two levels, or equal levels, skip the limit.
    for (Case const& c : cases) {
        CZRegInterpolation(c.lo, c.hi, c.value, a, b, sizeof a, out);
        SCOPED_TRACE(c.value);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.want[k]) << k;
    }
    CZRegInterpolation(100, 200, 150, nullptr, b, 12, out);  // ignored
    // There is no expected text here; the log call only has to run through.
    CZtuningLog(out, 3);
}

TEST(ClearZoom, GridInterpolation) {
    ClzTuningReg out;
    {
        SCOPED_TRACE("2x2 grid, zoom 150, ISO 150");
        auto t = grid({100, 200}, {100, 200});
        t->sets[0].dynibse_gain = 10;   // ratio 0, ISO 0
        t->sets[1].dynibse_gain = 12;   // ratio 0, ISO 1
        t->sets[10].dynibse_gain = 20;  // ratio 1, ISO 0
        t->sets[11].dynibse_gain = 22;
        // Both quotients are 1.5, so the zoom is 150 and lies halfway between the ratio levels, as
        // the ISO does between its own.
        CZTuning(150, 1000, 1000, 1500, 1500, t.get(), &out);
        EXPECT_EQ(out.dynibse_gain, 16);  // 11.5 -> 11 and 21.5 -> 21, then 16.5 -> 16
        // edf_edge_gain is the last of the 55 words, so it also shows that the blend reaches the
        // end of the set.
        EXPECT_EQ(out.edf_edge_gain, 16);  // 10/11 -> 11, 20/21 -> 21, then 16
    }
    struct Case {
        const char* name;
        int ratio_count;
        unsigned iso, sw, sh, dw, dh;
        int32_t want;
    } const cases[] = {
        {"on a grid point", 2, 200, 100, 100, 200, 100, 11},   // zoom 100 (smaller quotient), ISO 200
        {"below the first ratio", 2, 100, 100, 100, 50, 50, 10},
        {"above the last used ratio", 2, 100, 100, 100, 900, 900, 20},
        {"ratio count 0 acts as 1", 0, 100, 100, 100, 900, 900, 10},
        {"ratio count 9 acts as 5", 9, 100, 100, 100, 900, 900, 50},
        {"zero source: top row", 2, 100, 0, 0, 100, 100, 20},
        {"zero sizes: bottom row", 2, 100, 0, 0, 0, 0, 10},
    };
    // The expected value is 10 plus 10 per row plus the ISO column. A count of 9 is limited to 5,
    // and zoom 900 then ends in row 4: 10 + 40 = 50. For a zero source size the quotient has no
    // finite value, and the last used row is expected.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = grid({100, 200, 300, 400, 500}, {100, 200});
        // The count is changed after five ratio levels have been filled in, so a count limited to
        // 5 still finds real levels.
        t->ratioCount = c.ratio_count;
        CZTuning(c.iso, c.sw, c.sh, c.dw, c.dh, t.get(), &out);
        EXPECT_EQ(out.ultraResEnable, c.want);
        EXPECT_EQ(out.edf_edge_gain, c.want);
    }
}

namespace {

// Reference: the last level not above the value, the first above it, and
// the blend, written from the rules.
void ref_bracket(int value, int n, int const* L, int& l, int& u) {
    // Index 0 is the fallback when no level is at or below the value. Negative levels are skipped
    // in both searches.
    l = 0;
    for (int i = 0; i < n; ++i)
        if (L[i] >= 0 && L[i] <= value) l = i;
    int first_above = -1;
    for (int i = 0; i < n && first_above < 0; ++i)
        if (L[i] >= 0 && L[i] > value) first_above = i;
    // With no level above the value, the last used one serves if it lies below it. A value equal
    // to the last level gives 0 here, and the next line raises that to l, so both indexes end on
    // the last level.
    u = first_above >= 0 ? first_above : (L[n - 1] >= 0 && L[n - 1] < value ? n - 1 : 0);
    if (u < l) u = l;
}

int32_t ref_blend(int lo, int hi, int value, int32_t a, int32_t b) {
    // A copied word is returned unlimited; only a blended one is held to 0 through 255, as in the
    // SetBlend cases.
    if (hi == lo || (value < lo && value < hi)) return a;
    if (value > lo && value > hi) return b;
    // The weight of a is the distance to hi over the whole gap: lo 100, hi 400 and value 200 give
    // 200 / 300, so a counts two thirds.
    const double w = (static_cast<double>(hi) - value) / (static_cast<double>(hi) - lo);
    const double v = std::trunc(w * a + (1.0 - w) * b + 0.5);
    return static_cast<int32_t>(std::min(255.0, std::max(0.0, v)));
}

}  // namespace

TEST(ClearZoom, GridAgainstReferenceOnRandomTables) {
    // The seed is fixed, so the case number in the trace leads back to the same table when the
    // test is run again with the same library.
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<unsigned char> raw(sizeof(ClzTuningTable) + 1);
    for (int n = 0; n < 400; ++n) {
        ClzTuningTable t{};
        // The counts go below 1 and above the 5 ratio and 10 ISO levels there are, so their
        // limiting is compared too.
        t.ratioCount = pick(-1, 7);
        t.isoCount = pick(0, 12);
        int level = pick(50, 120);
        // A step may be 0, which makes neighbouring levels equal. The bracket then starts at the
        // later one.
        for (int& r : t.ratioLevels) r = (level += pick(0, 80));
        level = pick(50, 200);
        for (int& i : t.isoLevels) i = (level += pick(0, 400));
        // About one table in four gets a negative ISO level, possibly at index 0 or beyond the
        // used count.
        if (pick(0, 3) == 0) t.isoLevels[pick(0, 9)] = -1;
        // Words from -20 to 280 lie on both sides of the limits 0 and 255, so copied and limited
        // results can be told apart.
        for (auto& s : t.sets)
            for (int k = 0; k < 55; ++k) words(&s)[k] = pick(-20, 280);
        // Handed over at an odd address: the table is read byte-wise.
        std::memcpy(raw.data() + 1, &t, sizeof t);
        const unsigned iso = static_cast<unsigned>(pick(0, 4500));
        const unsigned sw = static_cast<unsigned>(pick(1, 4000)), sh = static_cast<unsigned>(pick(1, 4000));
        const unsigned dw = static_cast<unsigned>(pick(1, 8000)), dh = static_cast<unsigned>(pick(1, 8000));
        ClzTuningReg got;
        CZTuning(iso, sw, sh, dw, dh, raw.data() + 1, &got);

        const int rn = std::min(5, std::max(1, t.ratioCount)), in = std::min(10, std::max(1, t.isoCount));
        // The smaller of the two quotients counts, cut to a whole percentage: 1000 to 1500 across
        // and 1000 to 1200 down give 120.
        const int zoom = static_cast<int>(100.0 * std::min(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh));
        int rl, ru, il, iu;
        ref_bracket(zoom, rn, t.ratioLevels, rl, ru);
        ref_bracket(static_cast<int>(iso), in, t.isoLevels, il, iu);
        SCOPED_TRACE("case " + std::to_string(n));
        for (int k = 0; k < 55; ++k) {
            // A and B are blended over ISO first, each already rounded and limited, and only then
            // between the ratio rows. One step with four weights would round differently and not
            // match.
            const int32_t A = ref_blend(t.isoLevels[il], t.isoLevels[iu], static_cast<int>(iso),
                                        words(&t.sets[rl * 10 + il])[k], words(&t.sets[rl * 10 + iu])[k]);
            const int32_t B = ref_blend(t.isoLevels[il], t.isoLevels[iu], static_cast<int>(iso),
                                        words(&t.sets[ru * 10 + il])[k], words(&t.sets[ru * 10 + iu])[k]);
            ASSERT_EQ(words(&got)[k], ref_blend(t.ratioLevels[rl], t.ratioLevels[ru], zoom, A, B)) << "word " << k;
        }
    }
}

// The resizer's clear-zoom form: the interpolated set reaches the tuning,
// the enhancement registers and, through the frame, the IBSE outputs.
TEST(ClearZoom, ResizerForm) {
    auto t = grid({200, 400}, {100, 800});
    // The fields checked below get distinct values within 0 to 255, so limiting leaves them alone
    // and a mixed-up field shows.
    ClzTuningReg& s = t->sets[0];
    s.ultraResEnable = 1;
    s.IBSE_clip_ratio = 21;
    s.IBSE_clip_thr = 22;
    s.IBSE_gaincontrol_gain = 23;
    s.tapAdaptSlope = 7;
    s.dynibse_gain = 25;
    for (int k = 0; k < 8; ++k) s.etc[k] = 30 + k;
    for (int k = 0; k < 11; ++k) s.sim_prot[k] = 40 + k;
    for (int k = 0; k < 7; ++k) s.ibse_gaincontrol[k] = 60 + k;
    s.etc[0] = 1;  // signal_enhance_mod
    t->defaultUpTable = 4;
    t->defaultDownTable = 15;
    t->switchRatio6Tap6nTap = 2;
    t->switchRatio6nTapAcc = 12;

    // The targets give zooms of 100, 150 and 200 %. The first two lie below the first ratio level,
    // 200, and the third lies on it, where row 0 has weight 1, so all three must bring set 0
    // unchanged.
    for (uint32_t dw : {1920u, 2880u, 3840u}) {
        SCOPED_TRACE(dw);
        ResizerHost host(false);
        host.geometry(1920, 1080, dw, dw * 9 / 16);
        host.in->is_ispscenario = 1;
        host.in->inisospeed = 50;  // below every ISO level
        host.fw->onLoadTable(host.in.get(), t.get());
        // Zoom 100 .. 200 %: ratio row 0 only; ISO column 0 only.
        const RszReg& r = host.fw->m_rszReg;
        // These four values belong to the table as a whole, not to a set, so they arrive without
        // blending.
        EXPECT_EQ(r.defaultUpTable, 4);
        EXPECT_EQ(r.defaultDownTable, 15);
        EXPECT_EQ(r.switchRatio6Tap6nTap, 2);
        EXPECT_EQ(r.switchRatio6nTapAcc, 12);
        // The ten clip fields have no counterpart among the set values given above and must read 0
        // after the load.
        for (int32_t clip : {r.dynIBSE_gain_clip1, r.dynIBSE_gain_clip2, r.tapAdapt_slope_clip1,
                             r.tapAdapt_slope_clip2, r.IBSE_clip_thr_clip1, r.IBSE_clip_thr_clip2,
                             r.IBSE_clip_ratio_clip1, r.IBSE_clip_ratio_clip2, r.IBSE_gaincontrol_gain_clip1,
                             r.IBSE_gaincontrol_gain_clip2})
            EXPECT_EQ(clip, 0);
        const RszRegClearZoom& hw = host.in->hwReg;
        // The array elements map by position: 60 and 66 are the first and last of
        // ibse_gaincontrol, 37 is etc[7], and 40 and 50 are the ends of sim_prot.
        EXPECT_EQ(hw.IBSE_gaincontrol_coring_value, 60);
        EXPECT_EQ(hw.IBSE_gaincontrol_softcoring_gain, 66);
        EXPECT_EQ(hw.IBSE_ylevel_p48, 72);  // not in the set: platform value
        EXPECT_EQ(hw.etc_chroma_curve_select, 37);
        EXPECT_EQ(hw.etc_switch_current_thr, 35);  // platform value
        EXPECT_EQ(hw.etc_sim_prot_gaincontrol_zero, 40);
        EXPECT_EQ(hw.etc_blend, 50);
        // The input and the engine each hold a copy of the enhancement registers, and the two must
        // agree byte for byte.
        EXPECT_EQ(std::memcmp(&hw, &host.fw->m_rszHWReg, sizeof hw), 0);

        host.fw->logMechanism(host.in.get());
        host.fw->onCalculate(host.in.get(), host.out.get());
        // The frame passes the set's values on unchanged: 25 is dynibse_gain, 7 is tapAdaptSlope,
        // and 21 to 23 are the three IBSE values.
        EXPECT_EQ(host.out->IBSEGainMid, 25);
        EXPECT_EQ(host.out->TapAdaptSlope, 7);
        EXPECT_EQ(host.out->ibse_clip_thr, 22);
        EXPECT_EQ(host.out->ibse_clip_ratio, 21);
        EXPECT_EQ(host.out->ibse_gaincontrol_gain, 23);
    }

    ResizerHost host(false);
    host.geometry(1920, 1080, 3840, 2160);
    host.in->is_ispscenario = 1;
    host.in->debugflagsrsz = 3;
    LogCapture log;
    host.fw->onLoadTable(host.in.get(), t.get());
    EXPECT_EQ(log.count("PQ_RSZ", "[UR_RSZ][SWReg][In] "), 50);
    EXPECT_EQ(log.count("PQ_RSZ", "[UR_RSZ][HWReg][In] "), 25);
    // Without a table, or outside an ISP scenario: the platform tuning.
    for (int no_scenario : {0, 1}) {
        // Pass 0 keeps the scenario and drops the table; pass 1 keeps the table and drops the
        // scenario. Either alone has to lead to the platform tuning. The load above left table
        // values behind, so pass 0 shows that they are really replaced.
        host.in->is_ispscenario = no_scenario ? 0 : 1;
        host.fw->onLoadTable(host.in.get(), no_scenario ? t.get() : nullptr);
        EXPECT_EQ(std::memcmp(&host.fw->m_rszReg, &host.fw->m_rszRegPlatform, sizeof(RszReg)), 0);
        EXPECT_EQ(std::memcmp(&host.fw->m_rszHWReg, &host.fw->m_rszHWRegPlatform, sizeof(RszRegClearZoom)), 0);
    }
}

TEST(ClearZoom, SharpnessRegisters) {
    ClzTuningReg clz{};
    int32_t* w = words(&clz);
    // Words 32 to 54 are the 23 sharpness registers from tdshp_en to edf_edge_gain. Word k holds
    // 100 + k, so an expected number names its word: 145 is word 45.
    for (int k = 32; k < 55; ++k) w[k] = 100 + k;
    DSHWReg hw{};
    hw.tdshp_ink_sel = 77;
    testing::internal::CaptureStdout();
    // The address of tdshp_en stands for the start of 23 consecutive words, so the order of these
    // fields in ClzTuningReg matters. With a last argument of 0 nothing is printed.
    SetDSHWReg(&clz.tdshp_en, &hw, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(hw.tdshp_en, 132u);
    EXPECT_EQ(hw.tdshp_gain_mid, 133u);
    EXPECT_EQ(hw.tdshp_clip_thr, 145u);
    EXPECT_EQ(hw.pbc1_gain, 146u);
    EXPECT_EQ(hw.pbc3_lpf_gain, 151u);
    EXPECT_EQ(hw.edf_flat_gain, 152u);
    EXPECT_EQ(hw.edf_edge_gain, 154u);
    EXPECT_EQ(hw.tdshp_ink_sel, 77u);  // not one of the 23
    testing::internal::CaptureStdout();
    SetDSHWReg(&clz.tdshp_en, &hw, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 10);
    // Finding the text at position 0 means that the output begins with tdshp_gain_mid. The ten
    // lines run from there, 133, to tdshp_coring_value, 142.
    EXPECT_EQ(out.rfind("[DS][CZ] tdshp_gain_mid: 133\n[DS][CZ] tdshp_gain_high: 134\n", 0), 0u);
    EXPECT_NE(out.find("[DS][CZ] tdshp_coring_value: 142\n"), std::string::npos);
    SetDSHWReg(nullptr, &hw, 1);  // ignored
}

// The sharpness form: entry 0 with the stage off and the 23 interpolated
// registers, which the frame then passes through.
TEST(ClearZoom, SharpnessForm) {
    auto t = grid({100, 400}, {100, 800}, 60);
    SharpnessHost host(false, 100, false);
    host.in.iIsIspScenario = 1;
    host.in.DebugFlagsDS = 1;
    // tdshp_ink_sel is not among the 23 blended registers, so finding this 3 after the load shows
    // that entry 0 is the base they are written over.
    host.fw->iDSHWRegEntry[0].tdshp_ink_sel = 3;
    testing::internal::CaptureStdout();
    host.fw->onLoadTable(&host.in, t.get());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 10);
    EXPECT_EQ(host.fw->pDSReg->DS_en, 0);
    DSHWReg const& hw = host.in.iHWReg;
    EXPECT_EQ(hw.tdshp_ink_sel, 3u);     // entry 0
    // The weight of row 0 is (400 - 200) / (400 - 100) = 2/3, so the blend is 63.33, and adding
    // 0.5 and cutting gives 63.
    EXPECT_EQ(hw.tdshp_gain_mid, 63u);   // zoom 200 %: 2/3 of row 0 (60), 1/3 of row 1 (70)
    EXPECT_EQ(hw.edf_edge_gain, 63u);
    host.fw->logMechanism(&host.in);
    host.fw->onCalculate(&host.in, &host.out);
    EXPECT_EQ(host.out.iHWReg.edf_edge_gain, 63u);
    EXPECT_EQ(host.out.iHWReg.pbc2_gain, 63u);

    // Without a table: entry 0 and the stage off; outside a scenario: the
    // platform tuning set.
    host.in.DebugFlagsDS = 0;
    // Set to 1 first, so that the 0 found after the load must have been written by it.
    host.fw->pDSReg->DS_en = 1;
    host.fw->onLoadTable(&host.in, nullptr);
    EXPECT_EQ(host.fw->pDSReg->DS_en, 0);
    // The registers must equal entry 0 in full, so none of the blended 63s from the earlier load
    // may remain.
    EXPECT_EQ(std::memcmp(&host.in.iHWReg, &host.fw->iDSHWRegEntry[0], sizeof(DSHWReg)), 0);
    host.in.iIsIspScenario = 0;
    // The table is passed but must not be used outside a scenario; the whole DSReg, DS_en
    // included, returns to the platform set.
    host.fw->onLoadTable(&host.in, t.get());
    EXPECT_EQ(std::memcmp(host.fw->pDSReg, host.fw->pDSRegPlatform, sizeof(DSReg)), 0);
    host.fw->onLoadTable(nullptr, t.get());  // ignored
}
