// Camera wrapper tuning: grid brackets, register-set interpolation, the
// bilinear grid tuning, the scenario switch and the light-value conversion.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "examples/dre_camera_host.h"
#include "test_support.h"

namespace {

// Checks how the camera wrapper takes its tuning from a grid of register sets over ISO and light
// value. SearchUpperBoundAndLowerBoundIndex finds the neighbouring nodes on an axis and
// RegInterpolation blends two sets word by word. onCalculateHW joins them, blending over ISO
// inside the two light-value rows and then between the rows, and loads the result into the
// registers. The steps are tested singly and then together, with counts and values out of range,
// followed by the scenario switch, the light-value rounding, the defaults and the log lines behind
// the DebugFlag bits.
struct Bracket {
    int lo, hi;
};

// Builds the table the search reads: word 0 is the node count and words 1 to 15 are the node
// values. The count is passed apart from the values so that a case can give one that does not
// match them.
Bracket search(int value, std::vector<int> values, int count) {
    int table[16] = {count};
    for (size_t i = 0; i < values.size() && i < 15; ++i) table[1 + i] = values[i];
    // -9 is no valid index, so an output that the search leaves unwritten fails the comparison.
    Bracket b{-9, -9};
    EXPECT_EQ(SearchUpperBoundAndLowerBoundIndex(value, table, &b.lo, &b.hi), 0);
    return b;
}

TEST(CaltmTuning, BracketSearch) {
    std::vector<int> fifteen;
    for (int i = 0; i < 15; ++i) fifteen.push_back(100 * (i + 1));
    const std::vector<int> three = {100, 200, 400};
    struct Case {
        int value;
        const std::vector<int>* values;
        int count;
        Bracket want;
    } cases[] = {
        {50, &three, 3, {0, 0}},        // below the first node: node 0 alone
        {100, &three, 3, {0, 1}},       // at a node with a larger one after it
        {150, &three, 3, {0, 1}},
        {200, &three, 3, {1, 2}},
        {400, &three, 3, {2, 2}},       // at the last node of a short grid
        {9999, &three, 3, {2, 2}},
        {1500, &fifteen, 15, {13, 14}},  // at and above the last of 15
        {99999, &fifteen, 15, {13, 14}},
        {1450, &fifteen, 15, {13, 14}},
        {5, &three, 0, {0, 0}},         // no nodes
        {150, &three, -5, {0, 0}},
        {99999, &fifteen, 100, {13, 14}},  // a count above 15 reads 15 values
        {250, &fifteen, 100, {1, 2}},
    };
    // With 15 nodes in use, the end of the axis gives the pair 13 and 14 instead of the last node
    // twice. Beyond node 14 the interpolation copies the upper set, so the result is still that
    // node's.
    for (const Case& c : cases) {
        const Bracket b = search(c.value, *c.values, c.count);
        EXPECT_EQ(b.lo, c.want.lo) << c.value << " of " << c.count;
        EXPECT_EQ(b.hi, c.want.hi) << c.value << " of " << c.count;
    }
    int lo = 7, hi = 7;
    EXPECT_EQ(SearchUpperBoundAndLowerBoundIndex(1, nullptr, &lo, &hi), -1);
    EXPECT_EQ(lo, 7);
}

// The interpolation written independently, for one word.
int32_t model_word(int lo, int hi, int value, int32_t a, int32_t c, bool packed) {
    // These copies return the word without any limit. lo may be larger than hi, which is why value
    // is compared with both.
    if (hi == lo) return a;
    if (value > lo && value > hi) return c;
    if (value < lo && value < hi) return a;
    // w is the weight of a. Past the copy cases value lies between lo and hi in either order, so w
    // stays within 0 and 1; lo 100, hi 200 and value 125 give 0.75.
    const double w = (double(hi) - value) / (double(hi) - lo);
    if (!packed) {
        // Adding 0.5 before cutting rounds halves up. The upper limit 16777215 is 2^24 - 1, so a
        // blended plain word fits in 24 bits.
        const double x = std::trunc(w * a + (1 - w) * c + 0.5);
        return static_cast<int32_t>(x < 0 ? 0 : (x > 16777215 ? 16777215 : x));
    }
    uint32_t out = 0;
    // A packed word holds separate values in its bytes, so each byte is blended by itself;
    // blending the word as one number would let one byte spill into the next. Bits 24 to 31 stay
    // 0.
    for (int b = 0; b < 3; ++b) {
        const double x = w * ((uint32_t(a) >> (8 * b)) & 255) + (1 - w) * ((uint32_t(c) >> (8 * b)) & 255) + 0.5;
        long v = static_cast<long>(x);
        if (b == 0) v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out |= (static_cast<uint32_t>(v) & 255u) << (8 * b);
    }
    return static_cast<int32_t>(out);
}

TEST(CaltmTuning, InterpolationMatchesModel) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int round = 0; round < 400; ++round) {
        int32_t a[12], c[12], out[12];
        for (int j = 0; j < 12; ++j) {
            // Odd rounds draw from the whole int32 range and run into both limits. Even rounds
            // stay within -1000 and 68999, where most results depend on the rounding instead.
            a[j] = round % 2 ? any(rng) : static_cast<int32_t>(rng() % 70000) - 1000;
            c[j] = round % 2 ? any(rng) : static_cast<int32_t>(rng() % 70000) - 1000;
        }
        // lo and hi are drawn independently, so lo > hi also occurs, and value runs from -1000 to
        // 1999 and so falls below, between and above them.
        int lo = static_cast<int>(rng() % 2000) - 500, hi = static_cast<int>(rng() % 2000) - 500;
        if (round % 7 == 0) hi = lo;
        const int value = static_cast<int>(rng() % 3000) - 1000;
        // Both sizes are in bytes: 48 is all 12 words and 36 is where the packed words begin,
        // which makes words 9 to 11 packed, as j >= 9 tells the model.
        RegInterpolation(lo, hi, value, a, c, 48, 36, out);
        for (int j = 0; j < 12; ++j)
            ASSERT_EQ(out[j], model_word(lo, hi, value, a[j], c[j], j >= 9))
                << "round " << round << " word " << j << " lo " << lo << " hi " << hi << " v " << value;
    }
}

TEST(CaltmTuning, InterpolationEdgeCases) {
    // Word 103's low byte 128 and 255 halfway: 192, the upper bytes 0.
    int32_t lo_set[2] = {-50, 128}, hi_set[2] = {-10, 255}, out[2] = {7, 7};
    // Both sets weigh one half. The packed word gives 191.5 + 0.5 = 192, and the plain word gives
    // -30, which is below the lower limit.
    RegInterpolation(100, 200, 150, lo_set, hi_set, 8, 4, out);
    EXPECT_EQ(out[1], 192);
    EXPECT_EQ(out[0], 0);  // a negative interpolated word becomes 0
    // Copies keep negative words.
    RegInterpolation(100, 100, 150, lo_set, hi_set, 8, 4, out);
    EXPECT_EQ(out[0], -50);
    RegInterpolation(100, 200, 250, lo_set, hi_set, 8, 4, out);
    EXPECT_EQ(out[0], -10);
    RegInterpolation(100, 200, 50, lo_set, hi_set, 8, 4, out);
    EXPECT_EQ(out[0], -50);
    // At lo: lo's words, clamped.
    int32_t big[2] = {20000000, 200 | (7 << 8) | (9 << 16) | (1 << 24)};
    // A value equal to lo is blended with weight 1, not copied, so the limits still apply and
    // 20000000 becomes 16777215.
    RegInterpolation(100, 200, 100, big, hi_set, 8, 4, out);
    EXPECT_EQ(out[0], 16777215);
    EXPECT_EQ(out[1], 200 | (7 << 8) | (9 << 16));  // bits 24-31 dropped
    // Out may be one of the inputs.
    int32_t a[3] = {10, 20, 0x030201}, c[3] = {30, 60, 0x050403}, sep[3];
    // The separate result has to be made first, because the next call overwrites a. a weighs 3/4
    // here: 0.75 * 10 + 0.25 * 30 = 15.
    RegInterpolation(0, 4, 1, a, c, 12, 8, sep);
    RegInterpolation(0, 4, 1, a, c, 12, 8, a);
    EXPECT_EQ(std::memcmp(a, sep, sizeof a), 0);
    EXPECT_EQ(sep[0], 15);
    // Below one word nothing is written.
    int32_t keep = 99;
    RegInterpolation(0, 4, 1, a, c, 3, 0, &keep);
    EXPECT_EQ(keep, 99);
}

TEST(CaltmTuning, PackedInterpolationLogs) {
    DreCameraHost h(1000, 750);
    h.wrapper->pCALTMReg->DebugFlag = 8;
    vt_test::LogCapture log;
    h.wrapper->onCalculateHW(dre_camera_param(1000, 750), TAdaptiveCALTM_ExtraInfo{}, nullptr, 1);
    // Halfway between 0x10 and 0x30 is 32, in byte 0. The line for index 2 also reads 32 although
    // byte 2 is 0 in both words, so it shows the word put together so far.
    int32_t a[2] = {1, 0x10}, c[2] = {3, 0x30}, out[2];
    RegInterpolation(0, 2, 1, a, c, 8, 4, out);
    EXPECT_EQ(log.count("AdaptCALTM", "RegInterpolation: Pack Interpolation Result [1][0] : 32"), 1);
    EXPECT_EQ(log.count("AdaptCALTM", "Pack Interpolation Result [1][2] : 32"), 1);
}

constexpr int kBSDCGainWord = 52;  // set word of bBSDCGain (DREReg 6)

// A host with a 2 x 2 grid whose sets equal the host's own registers except for three words, so a
// wrong corner or weight shows in bBSDCGain, dre_s_lower or Strength.
struct Grid2x2 {
    DreCameraHost h{4000, 3000};
    CameraGrid grid{{100, 200}, {10, 20}};
    Grid2x2() {
        const auto base = tuning_set_from(*h.blocks.reg, *h.blocks.ireg, *h.wrapper->pCALTMReg);
        const int dc[4] = {10, 20, 30, 41}, s_lower[4] = {0, 100, 200, 300};
        const int strength[4] = {128, 255, 128, 255};
        // The set index is the light-value index times 2 plus the ISO index, so n = 1 is the low
        // light value with the high ISO.
        for (int n = 0; n < 4; ++n) {  // LL, LH, HL, HH
            auto s = base;
            std::memcpy(reinterpret_cast<char*>(&s) + 4 * kBSDCGainWord, &dc[n], 4);
            s.InitReg34[0] = s_lower[n];
            s.Packed[1] = strength[n];
            grid.put(n, s);
        }
    }
};

TEST(CaltmTuning, BilinearGridHalfway) {
    Grid2x2 g;
    TAdaptiveCALTM_ExtraInfo info{};
    info.ISO = 150;
    info.LV = 145;  // (145 + 5) / 10 = 15
    // Scenario 2 is neither video nor picture, so the scenario switch leaves the tuned registers
    // alone.
    info.Scenario = 2;
    g.h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), info, g.grid.data(), 0);
    // ISO: (10 + 20) / 2 = 15 and trunc(35.5 + 0.5) = 36; LV: trunc(25.5 + 0.5) = 26.
    EXPECT_EQ(g.h.blocks.reg->bBSDCGain, 26);
    // The rows give 50 and 250, then 150. For Strength both rows give 191.5 + 0.5 = 192. Rounding
    // after each stage is part of the result: the plain mean of the four bBSDCGain values is
    // 25.25, which would end as 25 instead of 26.
    EXPECT_EQ(g.h.blocks.ireg->dre_s_lower, 150);
    EXPECT_EQ(g.h.wrapper->pCALTMReg->Strength, 192);
    EXPECT_EQ(g.h.blocks.reg->bMIDDCGain, 16);  // equal in all four sets
}

TEST(CaltmTuning, GridCornersAndOutside) {
    struct Case {
        int iso, isp_lv, dc;
    } cases[] = {{100, 95, 10}, {200, 95, 20}, {100, 195, 30}, {200, 195, 41},
                 {50, 145, 20},   // ISO below: node 0 alone per row, LV halfway of 10 and 30
                 {9999, 9999, 41}, {-5, -5, 10}};
    // Light values of 95 and 195 convert to exactly 10 and 20, the two nodes. 9999 becomes 1000,
    // above both, and -5 becomes 0, below both.
    for (const Case& c : cases) {
        Grid2x2 g;
        TAdaptiveCALTM_ExtraInfo info{};
        info.ISO = c.iso;
        info.LV = c.isp_lv;
        g.h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), info, g.grid.data(), 0);
        EXPECT_EQ(g.h.blocks.reg->bBSDCGain, c.dc) << c.iso << "/" << c.isp_lv;
    }
}

TEST(CaltmTuning, HostileCountsStayInsideTheGrid) {
    // The set stride is the limited ISO count: with 100 the grid of 15 x 1
    // sets is enough; with -5 a single set.
    CameraGrid wide({0}, {0}, 15);
    FEATURE_NVRAM_CA_LTM_T head{};
    head.ISONum = 100;
    for (int i = 0; i < 15; ++i) head.ISO[i] = 100 * (i + 1);
    head.LVNum = 1;
    // The header lies at the start of the grid's bytes, so this replaces the counts and axis
    // values without touching the sets.
    std::memcpy(wide.bytes.data(), &head, sizeof head);
    for (int n = 0; n < 15; ++n) {
        auto s = wide.get(n);
        s.Reg0[0] = 1;
        s.Reg3[3] = 100 + n;  // bBSDCGain
        wide.put(n, s);
    }
    DreCameraHost h(4000, 3000);
    h.wrapper->pCALTMReg->DebugFlag = 3;  // diagnostics read the first two sets too
    TAdaptiveCALTM_ExtraInfo info{};
    // ISO 99999 lies above the last of the 15 nodes, so set 14 is taken whole: 100 + 14 = 114.
    info.ISO = 99999;
    h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), info, wide.data(), 0);
    EXPECT_EQ(h.blocks.reg->bBSDCGain, 114);

    CameraGrid one({0}, {0}, 1);
    // head still carries the 15 ISO nodes from above and info.ISO is still 99999, yet a negative
    // count has to lead to set 0.
    head.ISONum = -5;
    head.LVNum = 1;
    std::memcpy(one.bytes.data(), &head, sizeof head);
    auto s = one.get(0);
    s.Reg3[3] = 77;
    one.put(0, s);
    info.LV = -1;
    h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), info, one.data(), 0);
    EXPECT_EQ(h.blocks.reg->bBSDCGain, 77);
}

TEST(CaltmTuning, NoGridAndOnlineTuningKeepRegisters) {
    DreCameraHost h(4000, 3000);
    const DREReg before = *h.blocks.reg;
    vt_test::LogCapture log;
    TAdaptiveCALTM_ExtraInfo info{};
    // Scenario 5 keeps the scenario switch from writing dre_gain_flt_en, which would otherwise be
    // able to break the byte comparison below.
    info.Scenario = 5;
    EXPECT_EQ(h.wrapper->GetCustomParameters(info, nullptr), -1);
    h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), info, nullptr, 0);
    // One line comes from the direct call and one from inside onCalculateHW. Neither needs a
    // DebugFlag bit to be set here.
    EXPECT_EQ(log.count("AdaptCALTM", "GetCustomParameters: No Nvram Content!"), 2);
    EXPECT_EQ(std::memcmp(h.blocks.reg.get(), &before, sizeof before), 0);
    Grid2x2 g;
    const DREReg g_before = *g.h.blocks.reg;
    // A usable grid is passed, but the last argument, 1, selects online tuning, which must keep
    // the registers as they are.
    g.h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), info, g.grid.data(), 1);
    EXPECT_EQ(std::memcmp(g.h.blocks.reg.get(), &g_before, sizeof g_before), 0);
}

TEST(CaltmTuning, ScenarioSwitch) {
    struct Case {
        int scenario, tuned, want;
        const char* text;
    } cases[] = {{0, 0, 1, "Video Scenario, CALTM Enable : 1"},
                 {1, 1, 0, "Picture Scenario, CALTM Enable : 1"},
                 {2, 0, 0, nullptr}, {2, 1, 1, nullptr}, {-1, 1, 1, nullptr}};
    // Scenario 0 forces dre_gain_flt_en to 1 and scenario 1 forces it to 0. Those two cases start
    // from the opposite value so that the write is seen, and the others must keep the tuned value.
    for (const Case& c : cases) {
        DreCameraHost h(4000, 3000);
        h.wrapper->pCALTMReg->DebugFlag = 1;
        h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), TAdaptiveCALTM_ExtraInfo{}, nullptr, 1);
        // Written after onCalculateHW, so that nothing in that call can change the starting value
        // of the case.
        h.blocks.reg->dre_gain_flt_en = c.tuned;
        TAdaptiveCALTM_ExtraInfo info{};
        info.Scenario = c.scenario;
        vt_test::LogCapture log;
        EXPECT_EQ(h.wrapper->AdaptiveSWRegister(info), 0);
        EXPECT_EQ(h.blocks.reg->dre_gain_flt_en, c.want) << c.scenario;
        EXPECT_EQ(log.count("AdaptCALTM", c.text ? c.text : "Scenario, CALTM Enable"), c.text ? 1 : 0);
    }
}

TEST(CaltmTuning, LightValueConversion) {
    const struct {
        int isp, lv;
    } cases[] = {{0, 0}, {-7, 0}, {INT_MIN, 0}, {1, 0}, {14, 1}, {15, 2}, {105, 11},
                 {INT_MAX, 214748365}};
    for (const auto& c : cases) {
        TAdaptiveCALTM_ExtraInfo info{};
        info.LV = c.isp;
        // Converts in place as (LV + 5) / 10, with 0 for zero and negative values. For INT_MAX the
        // sum 2147483652 does not fit an int, so it has to be formed in a wider range to give
        // 214748365.
        AdaptiveExtraInfo(info);
        EXPECT_EQ(info.LV, c.lv) << c.isp;
    }
}

TEST(CaltmTuning, RegisterDefaultsAndComposition) {
    TAdaptiveCALTMReg r;
    // Filling the struct with 0x7F first means that a word the init function skips cannot match
    // its default by chance.
    std::memset(&r, 0x7F, sizeof r);
    EXPECT_EQ(InitTAdaptiveCALTMReg(r), 0);
    const int32_t want[11] = {1, 128, 0, 20, 0, 0, 0, 0, 20, 128, 255};
    EXPECT_EQ(std::memcmp(&r, want, sizeof want), 0);
    DreCameraHost h(1000, 750);
    EXPECT_EQ(std::memcmp(h.wrapper->pCALTMReg, want, sizeof want), 0);
    EXPECT_EQ(h.wrapper->pFaceExif->CALTM_face_num, 0);
    EXPECT_EQ(h.wrapper->pLastInput, nullptr);
    CameraGrid g({1, 2}, {1, 2});
    // Only set 3 carries 4242, so a wrong offset into the grid brings back a different value.
    auto s = g.get(3);
    s.Reg58[9] = 4242;
    g.put(3, s);
    FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T got;
    EXPECT_EQ(h.wrapper->ComposeNvramAllTuningRegister(
                  3, reinterpret_cast<const FEATURE_NVRAM_CA_LTM_T*>(g.data()), &got), 0);
    EXPECT_EQ(got.Reg58[9], 4242);
    EXPECT_EQ(h.wrapper->ComposeNvramAllTuningRegister(-1, nullptr, &got), -1);
}

}  // namespace

namespace {

// Which lines each debug-mask bit switches on in one tuned frame.
TEST(CaltmTuning, DebugMaskGatesMessages) {
    struct Case {
        int mask;
        const char* text;
        int count;
    } cases[] = {
        {1, "onCalculateHW: ** onCalculateHW Scenario[5]  Start **", 1},
        {1, "onCalculateSW: ** onCalculateSW Scenario[5]  End **", 1},
        {1, "AdaptiveExtraInfo: AdaptCALTM ISP LV : 145", 2},
        {1, "AdaptiveExtraInfo: AdaptCALTM LV : 15", 2},
        {1, "SearchUpperBoundAndLowerBoundIndex: Search: 150, 100, 200, 0, 1", 2},
        {1, "GetCustomParameters: Nvram Idx: 0, 1, 2, 3", 2},
        {1, "[Debug Log]Buffer MIDDC0, MIDDC1 : 16 16", 2},
        {1, "Picture Scenario, CALTM Enable : 1", 2},
        {2, "LV, ISO, CustomParametersSearchMode [NVRAM] : 10 100 0", 2},
        {2, "CustomParametersSearchMode [LV Inter]  0", 2},
        {2, "CurWidth, CurHeight : 4000 3000", 1},
        {4, "Input:AdFaceL 0, AdFaceU 20, AdFaceWgt 255, AdSkinWgt 192", 1},
        {8, "RegInterpolation: Pack Interpolation Result [102][0]", 6},  // 3 per tuned frame
        {0, "", 0},  // nothing at all
    };
    // A count of 2 means that onCalculateHW and onCalculateSW each tune the frame once. The frame
    // size prints once, since only onCalculateSW is given the input. Six packed lines are three
    // blends per call: two over ISO and one over light value.
    for (const Case& c : cases) {
        Grid2x2 g;
        g.h.wrapper->pCALTMReg->DebugFlag = c.mask;
        g.h.faces->number_of_faces = 0;
        TAdaptiveCALTM_ExtraInfo info{};
        info.ISO = 150;
        // Both calls log 145 and then 15, so the conversion made in the first call must not reach
        // the caller's info.
        info.LV = 145;
        info.Scenario = 1;
        info.FaceMetadata = g.h.faces.get();
        vt_test::LogCapture log;
        const DREInitParam p = dre_camera_param(4000, 3000);
        g.h.wrapper->onCalculateHW(p, info, g.grid.data(), 0);
        // The AdSkinWgt of 192 expected in the bit 2 line is the blended Strength of this grid,
        // halfway between 128 and 255.
        g.h.wrapper->onCalculateSW(p, *g.h.in, g.h.out.get(), info, g.grid.data(), 0, 4000, 3000);
        EXPECT_EQ(log.count("AdaptCALTM", c.text), c.count) << c.mask << ": " << c.text;
    }
}

}  // namespace
