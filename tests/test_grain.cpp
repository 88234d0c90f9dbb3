// Grain registers of the sharpness object and the camera grain wrapper:
// frame and tile values, the ISO interpolation of the tuning sets, the ISP
// shading fields, results and dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "vistune/sharpness.h"
#include "vistune_host.h"

using vt_test::LogCapture;

namespace {

// Views a structure as 32-bit words so that loops can address fields by position. The word indexes
// in these tests depend on the field order, so moving a field means changing them.
uint32_t* words(void* p) { return static_cast<uint32_t*>(p); }

// A tuning set whose word i is base + i.
FEATURE_NVRAM_HFG_TUNINGREG_T tuning_set(uint32_t base) {
    FEATURE_NVRAM_HFG_TUNINGREG_T s;
    for (uint32_t i = 0; i < 29; ++i) words(&s)[i] = base + i;
    return s;
}

// Gives most fields distinct values, so that a register fed from the wrong field shows up. The
// word loops set runs of fields: words 8 to 22 become 108 to 122, words 33 to 40 become 333 to
// 340, words 44 to 51 become 444 to 451.
HFGInput_frame frame_input() {
    HFGInput_frame in{};
    in.MDP_input_width = 4000;
    in.MDP_input_height = 3000;
    in.MDP_output_width = 2000;
    in.MDP_output_height = 1000;
    in.SLK_HRZ_COMP = 1024;
    in.SLK_VRZ_COMP = 512;
    for (uint32_t k = 8; k <= 22; ++k) words(&in)[k] = 100 + k;
    in.HFG_NOISE_GSEED = 77;
    in.HFC_SL2_LINK_EN = 1;
    // Both triples strictly increase, which lets them pass through compute_frame unchanged.
    in.HFC_LUMA_CPX1 = 10, in.HFC_LUMA_CPX2 = 20, in.HFC_LUMA_CPX3 = 30;
    in.HFC_SL2_CPX1 = 40, in.HFC_SL2_CPX2 = 50, in.HFC_SL2_CPX3 = 60;
    for (uint32_t k = 33; k <= 40; ++k) words(&in)[k] = 300 + k;
    for (uint32_t k = 44; k <= 51; ++k) words(&in)[k] = 400 + k;
    return in;
}

// Only the low 16 bits, 0x5678, are expected to reach the noise seed.
long long fixed_clock() { return 0x12345678; }

}  // namespace

TEST(GrainFrame, Registers) {
    CPQDSFW ds;
    HFGInput_frame in = frame_input();
    HFGOutput_frame out{};
    ds.HFG_FW_compute_frame(&in, &out);
    EXPECT_EQ(out.oSL2_HRZ_COMP, 2048u);  // 4000 * 1024 / 2000
    EXPECT_EQ(out.oSL2_VRZ_COMP, 1536u);  // 3000 * 512 / 1000
    // Output words 2 to 16 are input words 8 to 22 in the same order: output word 2 is 108, which
    // is input word 8.
    for (uint32_t k = 2; k <= 16; ++k) EXPECT_EQ(words(&out)[k], 106 + k) << k;
    EXPECT_EQ(out.oHFG_NOISE_GSEED, 77u);
    EXPECT_EQ(out.oHFG_IMAGE_WD, 2000u);
    EXPECT_EQ(out.oHFC_SL2_LINK_EN, 1u);
    EXPECT_EQ(out.oHFC_LUMA_CPX3, 30u);
    EXPECT_EQ(out.oHFC_LUMA_CPY0, 333u);
    EXPECT_EQ(out.oHFC_LUMA_SP3, 340u);
    EXPECT_EQ(out.oHFC_SL2_CPX1, 40u);
    EXPECT_EQ(out.oHFC_SL2_SP3, 451u);
    // The object keeps both compensations, because the later tile calls take only a tile and
    // derive their phases from these members.
    EXPECT_EQ(ds.mHfgHrzComp, 2048u);
    EXPECT_EQ(ds.mHfgVrzComp, 1536u);

    // Each case changes the link mode, the output width or the second control point. 0xA5A5A5A5 is
    // the fill pattern of the output, so expecting it means the register must not be written.
    struct Case {
        const char* name;
        uint32_t link, out_w, cpx2;
        uint32_t want_hrz, want_cpx2, want_gain4;
    } const cases[] = {
        {"no link: default shading", 0, 2000, 20, 2048, 20, 255},
        {"zero output width", 1, 0, 20, 0, 20, 117},
        {"control points not increasing", 1, 2000, 10, 2048, 128, 117},
        {"link 2 leaves the shading registers", 2, 2000, 20, 0xA5A5A5A5u, 20, 0xA5A5A5A5u},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        in = frame_input();
        in.HFC_SL2_LINK_EN = c.link;
        in.MDP_output_width = c.out_w;
        in.HFC_LUMA_CPX2 = c.cpx2;
        // The case with cpx2 = 10 makes luma 10, 10, 30 and SL2 64, 64, 192: equal neighbours
        // already count as not increasing. The other cases use 64, 70, 192, which is kept.
        in.HFC_SL2_CPX1 = 64, in.HFC_SL2_CPX2 = c.cpx2 == 10 ? 64 : 70, in.HFC_SL2_CPX3 = 192;
        std::memset(&out, 0xA5, sizeof out);
        ds.HFG_FW_compute_frame(&in, &out);
        EXPECT_EQ(out.oSL2_HRZ_COMP, c.want_hrz);
        EXPECT_EQ(out.oSL2_GAIN_4, c.want_gain4);
        EXPECT_EQ(out.oHFC_LUMA_CPX2, c.want_cpx2);
        EXPECT_EQ(out.oHFC_LUMA_CPY0, 333u);  // values stay the input's
        // Holds for link 2 as well, where the output still has the caller's old contents. The
        // members then take that value, so later tile phases depend on what the caller left in the
        // output.
        EXPECT_EQ(ds.mHfgHrzComp, out.oSL2_HRZ_COMP);
        EXPECT_EQ(ds.mHfgVrzComp, out.oSL2_VRZ_COMP);
        // One bad pair replaces the whole triple with 64, 128, 192, not just the offending point.
        if (c.cpx2 == 10) {
            EXPECT_EQ(out.oHFC_LUMA_CPX1, 64u);
            EXPECT_EQ(out.oHFC_LUMA_CPX3, 192u);
            EXPECT_EQ(out.oHFC_SL2_CPX2, 128u);  // 64, 64, 192 replaced too
        }
        // The vertical value tells defaults from computed ones: 2048 here against 1536 computed.
        // The horizontal value is 2048 either way.
        if (c.link == 0) {
            EXPECT_EQ(out.oSL2_VRZ_COMP, 2048u);
            EXPECT_EQ(out.oSL2_CENTR_X, 0u);
            EXPECT_EQ(out.oSL2_GAIN_1, 64u);
            EXPECT_EQ(out.oSL2_SLP_4, 256u);
            EXPECT_EQ(out.oSL2_SET_ZERO, 0u);
        }
    }
}

// A seed of 0 in the input asks for one taken from the clock; a nonzero seed, such as 77 above, is
// passed on as it is.
TEST(GrainFrame, ClockSeed) {
    CPQDSFW ds;
    HFGInput_frame in = frame_input();
    in.HFG_NOISE_GSEED = 0;
    HFGOutput_frame out{};
    vistune_host_set_clock(&fixed_clock);
    ds.HFG_FW_compute_frame(&in, &out);
    // The clock hook outlives this test, so it is reset before the next use. The second call then
    // runs without the fixed clock, and only the 16-bit range of its seed can be checked.
    vistune_host_set_clock(nullptr);
    EXPECT_EQ(out.oHFG_NOISE_GSEED, 0x5678u);
    ds.HFG_FW_compute_frame(&in, &out);
    EXPECT_LE(out.oHFG_NOISE_GSEED, 0xFFFFu);
}

TEST(GrainFrame, Tiles) {
    CPQDSFW ds;
    HFGInput_tile tile{100, 50, 37, 70};
    HFGOutput_tile out{};
    ds.HFG_FW_compute_tile(&tile, &out);  // before any frame: compensation 0
    EXPECT_EQ(out.hrz_phase, 0u);
    HFGInput_frame in = frame_input();
    HFGOutput_frame fo{};
    ds.HFG_FW_compute_frame(&in, &fo);
    ds.HFG_FW_compute_tile(&tile, &out);
    // Phases are compensation times tile start: 2048 * 37 and 1536 * 70. The starts split into 32
    // + 5 and 64 + 6, multiples of 16 plus a remainder. The last column is 5 + 100 - 1 = 104 and
    // the last row 6 + 50 - 1 = 55.
    const uint32_t want[12] = {2048u * 37, 1536u * 70, 100, 50, 5, 104, 6, 55, 32, 64, 112, 64};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(words(&out)[k], want[k]) << k;

    LogCapture log;
    // A start of 16 leaves remainder 0, so only the zero size shapes the window. The warning does
    // not stop the call: the outputs are still written.
    HFGInput_tile empty{0, 0, 16, 16};
    ds.HFG_FW_compute_tile(&empty, &out);
    EXPECT_EQ(log.count("PQ_DS", "[DS][Warning] tile_width == 0 & tile_height == 0"), 1);
    EXPECT_EQ(log.count("PQ_DS", "[DS] tile_width : 0"), 1);
    EXPECT_EQ(log.count("PQ_DS", "[DS] tile_height : 0"), 1);
    EXPECT_EQ(out.win_width, 0u);
    EXPECT_EQ(out.last_col, 0xFFFFFFFFu);  // 32-bit unsigned: 0 + 0 - 1
}

// The lower set weighs (hi - value) / (hi - lo), and 0.5 is added before truncation. Halfway, word
// 0 is 150.5 cut to 150. The limit to 0..4095 belongs to the blended path alone, which is why the
// same 5000 gives 4095 on the upper level but stays 5000 above it.
TEST(GrainWrapper, IsoInterpolation) {
    FEATURE_NVRAM_HFG_TUNINGREG_T lower = tuning_set(100), upper = tuning_set(200), out;
    upper.HFG_NOISE_SEED0 = 5000;  // beyond the 12-bit limit
    struct Case {
        unsigned lo, hi, value;
        uint32_t want_word0, want_word2;
    } const cases[] = {
        {100, 400, 400, 200, 4095},   // on the upper level: weight 0, limited
        {100, 400, 500, 200, 5000},   // above: copied unchanged
        {100, 400, 50, 100, 102},     // below: the lower set
        {100, 100, 300, 100, 102},    // equal levels: the lower set
        {100, 400, 250, 150, 2551},   // halfway: (102 + 5000) / 2 + 0.5
        {400, 100, 250, 150, 2551},   // reversed bracket, same weight
    };
    for (Case const& c : cases) {
        RegInterpolation(c.lo, c.hi, c.value, &lower, &upper, sizeof out, &out);
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " at " + std::to_string(c.value));
        EXPECT_EQ(out.HFG_NOISE_GSEED, c.want_word0);
        EXPECT_EQ(out.HFG_NOISE_SEED0, c.want_word2);
    }
    // Less than a word: copied from the lower set.
    uint32_t small_out = 0;
    // Only three bytes are copied, so the comparison masks off the fourth. The expected 100 is
    // word 0 of the lower set; no blending takes place.
    RegInterpolation(100, 400, 250, &lower, &upper, 3, &small_out);
    EXPECT_EQ(small_out & 0xFFFFFFu, 100u);
}

TEST(GrainWrapper, IsoInterpolationAgainstReference) {
    std::mt19937 rng(11);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    for (int n = 0; n < 2000; ++n) {
        int32_t a[29], b[29], out[29];
        for (int k = 0; k < 29; ++k) {
            // The range -1000 to 8000 passes both limits, so clamping at 0 and at 4095 is
            // exercised, as are negative words on the unclamped copy paths.
            a[k] = static_cast<int32_t>(pick(0, 9000)) - 1000;
            b[k] = static_cast<int32_t>(pick(0, 9000)) - 1000;
        }
        const unsigned lo = pick(0, 6400), hi = pick(0, 6400), v = pick(0, 6400);
        RegInterpolation(lo, hi, v, a, b, sizeof out, out);
        for (int k = 0; k < 29; ++k) {
            int32_t want;
            // Comparing the value with both ends makes the choice independent of bracket order:
            // below both takes the lower set even when lo is greater than hi.
            if (lo == hi || (v < lo && v < hi))
                want = a[k];
            else if (v > lo && v > hi)
                want = b[k];
            else {
                // The equal-level case was handled above, so the divisor is not 0. A value exactly
                // on a level also comes here: at v == lo the weight is 1, yet the result is still
                // limited, so -5 becomes 0.
                const double w = (double(hi) - double(v)) / (double(hi) - double(lo));
                want = int32_t(std::min(4095.0, std::max(0.0, std::trunc(w * a[k] + (1 - w) * b[k] + 0.5))));
            }
            ASSERT_EQ(out[k], want) << lo << " " << hi << " " << v << " word " << k;
        }
    }
}

TEST(GrainWrapper, IspShadingFields) {
    // No sharpness object is needed, since AdaptiveRegister only copies fields from the ISP image
    // to the frame input.
    TAdaptiveHFG w(nullptr);
    // Index 4250 is the last word read, so 4251 words is the smallest image that will do.
    std::vector<uint32_t> isp(4251, 0);
    isp[4240] = 0xC0000000u | (0x2ABCu << 16) | 0x1234u;  // bits 30-31 are not read
    isp[4241] = 0x00010002u;
    isp[4242] = 0xAB120333u;
    isp[4243] = 0xFF445566u;
    // Gains 2, 3 and 4 come from the low three bytes, lowest first: 0x66, 0x55, 0x44. The top byte
    // is 0xFF but SLK_SET_ZERO must come out as 1, so the byte is not stored whole.
    isp[4244] = (0x3FFFu << 16) | 0xC001u;
    // Each half holds a 14-bit value: 0xC001 loses its top two bits and gives 0x0001, while 0x3FFF
    // fits and is kept.
    isp[4245] = isp[4246] = 0xFFFFFFFFu;  // not read
    for (int k = 0; k < 4; ++k) isp[4247 + k] = 0xFF000000u | (0x100000u + k);
    HFGInput_frame in{};
    in.HFC_SL2_LINK_EN = 7;
    EXPECT_EQ(w.AdaptiveRegister(isp.data(), &in), 0);
    EXPECT_EQ(in.HFC_SL2_LINK_EN, 1u);
    EXPECT_EQ(in.SLK_CENTR_X, 0x1234u);
    EXPECT_EQ(in.SLK_CENTR_Y, 0x2ABCu);
    EXPECT_EQ(in.SLK_R_0, 2u);
    EXPECT_EQ(in.SLK_R_1, 1u);
    EXPECT_EQ(in.SLK_R_2, 0x0333u);
    EXPECT_EQ(in.SLK_GAIN_0, 0x12u);
    EXPECT_EQ(in.SLK_GAIN_1, 0xABu);
    EXPECT_EQ(in.SLK_GAIN_2, 0x66u);
    EXPECT_EQ(in.SLK_GAIN_3, 0x55u);
    EXPECT_EQ(in.SLK_GAIN_4, 0x44u);
    EXPECT_EQ(in.SLK_SET_ZERO, 1u);
    EXPECT_EQ(in.SLK_HRZ_COMP, 0x0001u);
    EXPECT_EQ(in.SLK_VRZ_COMP, 0x3FFFu);
    EXPECT_EQ(in.SLK_SLP_1, 0x100000u);
    EXPECT_EQ(in.SLK_SLP_4, 0x100003u);
    // Without an ISP image the link is off and nothing else changes.
    HFGInput_frame before = in;
    w.AdaptiveRegister(nullptr, &in);
    EXPECT_EQ(in.HFC_SL2_LINK_EN, 0u);
    // The link is the one field allowed to change, so it is put back to 1 before the whole
    // structure is compared.
    in.HFC_SL2_LINK_EN = 1;
    EXPECT_EQ(std::memcmp(&in, &before, sizeof in), 0);
}

TEST(GrainWrapper, ResultsAndDumps) {
    CPQDSFW ds;
    TAdaptiveHFG w(&ds);
    FEATURE_NVRAM_HFG_TUNINGREG_T lower = tuning_set(100), upper = tuning_set(300);
    lower.HFC_LUMA_CPX1 = upper.HFC_LUMA_CPX1 = 10;  // increasing control points
    std::vector<uint32_t> isp(4251, 0);
    HFGInput_frame in = frame_input();
    HFGOutput_frame out{};
    std::vector<char> buf(16384);
    // DumpInfo advances offset by reference, so the lines are counted only up to it; text left in
    // the buffer by an earlier, longer dump is not counted.
    auto dump_lines = [&](int mode) {
        int offset = 0;
        const int r = w.DumpInfo(mode, buf.data(), offset, static_cast<int>(buf.size()));
        EXPECT_EQ(r, 1);
        return static_cast<int>(std::count(buf.begin(), buf.begin() + offset, '\n'));
    };
    {
        SCOPED_TRACE("normal frame");
        // The argument order is ISO, upper level, lower level, then the upper and lower sets. ISO
        // 250 lies halfway between 100 and 400, so each blended word is the mean of the two sets.
        EXPECT_EQ(w.onCalculateFrame(250, 400, 100, &upper, &lower, isp.data(), &in, &out, 0), 0);
        EXPECT_EQ(in.HFG_NOISE_GSEED, 200u);  // (100 + 300) / 2
        // Word 28 of the sets: (128 + 328) / 2 = 228.
        EXPECT_EQ(in.HFC_SL2_SP3, 228u);
        EXPECT_EQ(in.HFC_SL2_LINK_EN, 1u);     // from the ISP image, not the set
        EXPECT_EQ(out.oHFG_NOISE_GSEED, 200u);
        // The input held a nonzero centre; the all-zero ISP image overwrote it before the
        // registers were computed.
        EXPECT_EQ(out.oSL2_CENTR_X, 0u);
        int offset = 0;
        EXPECT_EQ(w.DumpExif(buf.data(), offset, static_cast<int>(buf.size())), 1);
        EXPECT_EQ(std::count(buf.begin(), buf.begin() + offset, '\n'), 100);
        EXPECT_EQ(std::string(buf.data(), 30).rfind("MDP_input_width = 0x00000FA0\n", 0), 0u);
        EXPECT_NE(std::string(buf.data(), offset).find("HFG_LV = 0x00000000\n"), std::string::npos);
        EXPECT_EQ(dump_lines(1), 100);
        EXPECT_EQ(dump_lines(2), 98);
    }
    {
        SCOPED_TRACE("no ISP image");
        HFGInput_frame plain = frame_input();
        EXPECT_EQ(w.onCalculateFrame(250, 400, 100, &upper, &lower, nullptr, &plain, &out, 0), 0);
        EXPECT_EQ(plain.HFC_SL2_LINK_EN, 0u);  // the set's link word (206) is overruled
        EXPECT_EQ(plain.SLK_GAIN_4, 117u);     // shading fields untouched
        EXPECT_EQ(out.oSL2_HRZ_COMP, 2048u);   // default shading registers
        EXPECT_EQ(out.oSL2_CENTR_X, 0u);
        EXPECT_EQ(out.oSL2_GAIN_4, 255u);
        EXPECT_EQ(out.oSL2_SLP_1, 256u);
    }
    {
        SCOPED_TRACE("tuning mode");
        HFGInput_frame tuned = frame_input();
        HFGInput_frame before = tuned;
        // A last argument of 1 uses the caller's frame input as it stands: neither tuning sets nor
        // ISP image are applied, the registers are still computed, and the call returns 1 instead
        // of 0.
        EXPECT_EQ(w.onCalculateFrame(200, 400, 100, &upper, &lower, isp.data(), &tuned, &out, 1), 1);
        EXPECT_EQ(std::memcmp(&tuned, &before, sizeof tuned), 0);
        EXPECT_EQ(out.oSL2_HRZ_COMP, 2048u);
    }
    {
        SCOPED_TRACE("missing tuning set");
        LogCapture log;
        // The fill pattern makes any write visible: a failed call has to leave the caller's output
        // untouched.
        std::memset(&out, 0x3C, sizeof out);
        HFGOutput_frame before = out;
        EXPECT_EQ(w.onCalculateFrame(200, 400, 100, &upper, nullptr, isp.data(), &in, &out, 0), -1);
        EXPECT_EQ(log.count("AdaptHFG", "GetCustomParameters: No Nvram Content!"), 1);  // whatever the mask
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
        EXPECT_EQ(dump_lines(0), 2);  // the frame structures are skipped
        int offset = 0;
        EXPECT_EQ(w.DumpMDP(nullptr, offset, 100), 0);
    }
    {
        SCOPED_TRACE("null sharpness object");
        // Without a sharpness object the frame call returns -1 in both modes, even with a null
        // input, whereas the tile call returns 0.
        TAdaptiveHFG orphan(nullptr);
        EXPECT_EQ(orphan.onCalculateFrame(200, 400, 100, &upper, &lower, isp.data(), &in, &out, 0), -1);
        EXPECT_EQ(orphan.onCalculateFrame(200, 400, 100, &upper, &lower, isp.data(), nullptr, &out, 1), -1);
        HFGInput_tile tile{16, 16, 0, 0};
        HFGOutput_tile tout{};
        EXPECT_EQ(orphan.onCalculateTile(&tile, &tout), 0);
    }
}

// Gated lines follow the debug word of whichever wrapper ran last.
TEST(GrainWrapper, ProcessWideDebugMask) {
    CPQDSFW ds;
    TAdaptiveHFG loud(&ds), quiet(&ds);
    EXPECT_EQ(loud.m_pReg->word0, 1u);
    EXPECT_EQ(loud.m_pReg->debugFlag, 0u);
    // Switches on the gated log lines. The flag takes effect when this wrapper next calculates a
    // frame.
    loud.m_pReg->debugFlag = 1;
    FEATURE_NVRAM_HFG_TUNINGREG_T lower = tuning_set(100), upper = tuning_set(300);
    HFGInput_frame in = frame_input();
    HFGOutput_frame out{};
    LogCapture log;
    loud.onCalculateFrame(150, 200, 100, &upper, &lower, nullptr, &in, &out, 0);
    EXPECT_EQ(log.count("AdaptHFG", "GetCustomParameters: HFG ISO: 150, 200, 100"), 1);
    // Hexadecimal, lower set first with the upper in brackets: 64(12c) is word 0, 100 and 300. The
    // last pair, 80(148), is word 28, 128 and 328.
    EXPECT_EQ(log.count("AdaptHFG", "GetCustomParameters: Low(Upper): 64(12c), 69(131), 80(148)"), 1);
    // The blended words at weight one half: c8 is 200, cd is 205 and e4 is 228.
    EXPECT_EQ(log.count("AdaptHFG", "ApplyNvramTuningRegisterToHFGFrameInput: SW Reg: c8(c8), cd(cd), e4(e4)"), 1);
    int offset = 0;
    loud.DumpInfo(0, nullptr, offset, 0);
    EXPECT_EQ(log.count("AdaptHFG", "Dump buffer is null, no data dump"), 1);
    // Running the quiet wrapper replaces the shared debug word with its own flag of 0. Even the
    // tuning mode call does this.
    quiet.onCalculateFrame(150, 200, 100, &upper, &lower, nullptr, &in, &out, 1);
    // Drops the lines logged so far, so that the count of 0 covers only the next dump. That dump
    // comes from the wrapper whose own flag is still 1, and it must stay silent.
    log.clear();
    loud.DumpInfo(0, nullptr, offset, 0);
    EXPECT_EQ(log.count_tag("AdaptHFG"), 0);
}

// Frame after frame over an ISO ramp, a fresh wrapper and sharpness object
// given the same inputs give the same registers and tile values.
TEST(GrainWrapper, NoHiddenHistory) {
    CPQDSFW ds;
    TAdaptiveHFG w(&ds);
    FEATURE_NVRAM_HFG_TUNINGREG_T lower = tuning_set(100), upper = tuning_set(900);
    std::vector<uint32_t> isp(4251, 0);
    for (int k = 4240; k <= 4250; ++k) isp[k] = 0x01230456u * static_cast<uint32_t>(k);
    // The step of 70 lands on both ends, 100 and 800, so the ramp covers each level itself as well
    // as blends between them.
    for (unsigned iso = 100; iso <= 800; iso += 70) {
        HFGInput_frame in = frame_input(), in2 = frame_input();
        HFGOutput_frame out{}, out2{};
        HFGInput_tile tile{300, 200, iso, 2 * iso};
        HFGOutput_tile t1{}, t2{};
        w.onCalculateFrame(iso, 800, 100, &upper, &lower, isp.data(), &in, &out, 0);
        w.onCalculateTile(&tile, &t1);
        // The new pair has seen no earlier frame, while ds and w carry state from the previous
        // steps. Any value leaking from one frame into the next makes the two outputs differ.
        CPQDSFW ds2;
        TAdaptiveHFG fresh(&ds2);
        fresh.onCalculateFrame(iso, 800, 100, &upper, &lower, isp.data(), &in2, &out2, 0);
        fresh.onCalculateTile(&tile, &t2);
        // All outputs start zeroed, so the byte comparison cannot fail on memory that neither call
        // writes.
        ASSERT_EQ(std::memcmp(&out, &out2, sizeof out), 0) << iso;
        ASSERT_EQ(std::memcmp(&t1, &t2, sizeof t1), 0) << iso;
    }
}
