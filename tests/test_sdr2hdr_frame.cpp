// SDR-to-HDR per-stream set-up and frame drivers, driven as a host drives
// them: each frame's output record goes back in with the next input, and
// every frame is replayed on a freshly set-up object handed the same input
// and record.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "sdr2hdr_support.h"
#include "test_support.h"
#include "vistune/sdr2hdr.h"

namespace {

using vt_test::LogCapture;

// Values for u4TransformCharacter. The set-up tests show what they select: kSdr starts on the
// identity curve, kPq on a start curve scaled to the panel.
constexpr uint32_t kSdr = 1, kPq = 16;

// One stream as a test describes it. The defaults give an SDR stream on a 400-nit panel with gamut
// 0, for which GamutMatrices expects no matrix, so a test sets only the fields it varies.
struct StreamSetup {
    uint32_t transfer = kSdr;
    uint32_t primaries = 1;
    uint32_t matrix = 1;
    uint32_t panel = 400;
    uint32_t gamut = 0;
    int use_case = 0;
};

using Tune = void (*)(SDR2HDRFWReg&);

// Builds a set-up input the caller owns. Fields not assigned here keep their value-initialised
// state, so reg_hist_en, lbox_det_en and dual_pipe_en stay off until a test turns them on.
std::unique_ptr<SDR2HDRINPUT> make_input(const StreamSetup& s) {
    std::unique_ptr<SDR2HDRINPUT> in(new SDR2HDRINPUT());
    in->cwidth = in->wholefbwidth = 1920;
    in->cheight = in->wholefbheight = 1080;
    in->HDR2SDR_STMDInfo.u4ColorPrimaries = s.primaries;
    in->HDR2SDR_STMDInfo.u4TransformCharacter = s.transfer;
    in->HDR2SDR_STMDInfo.u4MatrixCoeffs = s.matrix;
    in->panel_spec.panel_nits = s.panel;
    in->panel_spec.gamut = s.gamut;
    in->application = static_cast<APPLICATION_E>(s.use_case);
    // Last column of a 1920-wide picture, inclusive. The vertical end is not given here; set-up is
    // expected to work out 1079 itself.
    in->hist_end_x = 1919;
    // Slope holds 16 one-byte entries, so memset gives each of them 162. That is the neutral
    // proposal, the one whose refined slopes are kNeutralRefined.
    std::memset(in->outAIHDR.Slope, 162, 16);
    return in;
}

// A frame histogram with every bin populated, shaped by `seed`.
void fill_histogram(SDR2HDRINPUT* in, uint32_t seed) {
    // The standard fixes the output sequence of mt19937, and the plain modulo below avoids
    // library-defined distributions, so a seed gives the same histogram on every platform.
    std::mt19937 rng(seed);
    // Each bin lands between 200 << 10 = 204800 and 3199 << 10 = 3275776. No bin is empty, and
    // even 57 full ones sum to under 187 million, well inside 32 bits.
    for (int i = 0; i < 57; ++i) in->RGBmaxHistogram_1[i] = (200u + rng() % 3000u) << 10;
    in->iHWReg.reg_hist_en = 1;
}

// Index of the first 32-bit word that differs, or -1.
int first_difference(const void* a, const void* b, size_t bytes) {
    const uint32_t* x = static_cast<const uint32_t*>(a);
    const uint32_t* y = static_cast<const uint32_t*>(b);
    // Compares whole words only; up to three trailing bytes would be ignored. Multiply the
    // returned index by 4 for the byte offset of the field that differs.
    for (size_t i = 0; i < bytes / 4; ++i)
        if (x[i] != y[i]) return static_cast<int>(i);
    return -1;
}

// Holds one stream: the object under test, its live input and output, and an untouched copy of the
// set-up input. start() must run first, since it creates them all. frame() then advances the
// stream and closes the feedback loop by copying the output record into the next input.
class Sdr2HdrStream : public ::testing::Test {
protected:
    // Can be called again within a test to begin a new stream; object, input and output are all
    // replaced. Only frames_ carries on, and it is used just in failure messages.
    void start(const StreamSetup& s = {}, Tune tune = nullptr) {
        setup_ = s;
        tune_ = tune;
        fw_ = make_object();
        setup_in_ = make_input(s);
        // Set-up writes its record into the input it is given, so it gets a copy. setup_in_ stays
        // pristine for the replays in frame().
        in_.reset(new SDR2HDRINPUT(*setup_in_));
        out_.reset(new SDR2HDROUTPUT());
        fw_->onInitPlatform(in_.get(), out_.get());
    }

    vt_test::Sdr2HdrPtr make_object() const {
        auto o = vt_test::make_sdr2hdr(setup_.use_case);
        // The tune is applied before onInitPlatform, so set-up already sees the changed registers,
        // and replay objects receive the same ones. Changes made later through reg() do not reach
        // a replay object; tests that make them call frame(false).
        if (tune_) tune_(*o->pSDR2HDRFWReg);
        return o;
    }

    // One dynamic frame; the replay on a fresh object must match bit for bit.
    // Without a usable histogram the custom curve of the previous frame is
    // re-aligned, and its slopes are not in the record: such frames are not
    // replayed.
    void frame(bool replay = true) {
        // Both snapshots are taken before the call because it may write to its input as well as
        // its output.
        const SDR2HDRINPUT in_before = *in_;
        const SDR2HDROUTPUT out_before = *out_;
        fw_->onDynamicCalculate(in_.get(), out_.get());
        if (replay) {
            auto fresh = make_object();
            std::unique_ptr<SDR2HDRINPUT> in0(new SDR2HDRINPUT(*setup_in_));
            std::unique_ptr<SDR2HDROUTPUT> scratch(new SDR2HDROUTPUT());
            fresh->onInitPlatform(in0.get(), scratch.get());
            std::unique_ptr<SDR2HDRINPUT> in2(new SDR2HDRINPUT(in_before));
            // The replay starts from the previous output, not a blank one: a field the frame
            // leaves alone keeps its old value, and would otherwise show up as a difference.
            std::unique_ptr<SDR2HDROUTPUT> out2(new SDR2HDROUTPUT(out_before));
            fresh->onDynamicCalculate(in2.get(), out2.get());
            EXPECT_EQ(first_difference(out2.get(), out_.get(), sizeof *out_), -1)
                << "frame " << frames_ << ": first output word that differs";
            // The input is compared after the call too, so any change the frame makes to it has to
            // be reproducible from the same input and record.
            EXPECT_EQ(0, std::memcmp(in2.get(), in_.get(), sizeof *in_)) << "frame " << frames_ << " input differs";
        }
        check_curve_registers();
        // Does the host's part of the loop. Tests that call onStaticCalculate or
        // onDynamicCalculate directly must copy the record themselves if a later frame is to
        // continue from it.
        in_->SDR2HDRFW_FBMV = out_->SDR2HDRFW_FBMV;
        ++frames_;
    }

    // Knees must fit 16 bits and slopes 19 bits. Indexing from reg_p1 and reg_slope0 relies on the
    // 16 fields of each group lying next to each other in the output struct.
    void check_curve_registers() const {
        const uint32_t* p = &out_->reg_p1;
        const uint32_t* s = &out_->reg_slope0;
        for (int k = 0; k < 16; ++k) {
            EXPECT_LE(p[k], 65535u);
            EXPECT_LE(s[k], 0x7FFFFu);
        }
    }

    // The record as the last call wrote it to the output. It can differ from the one in in_ until
    // that is copied over.
    const SDR2HDRFWFeedbackMemberVariable& rec() const { return out_->SDR2HDRFW_FBMV; }
    SDR2HDRFWMemberVariable& mv() { return *fw_->pSDR2HDRFWMV; }
    SDR2HDRFWReg& reg() { return *fw_->pSDR2HDRFWReg; }

    StreamSetup setup_;
    Tune tune_ = nullptr;
    vt_test::Sdr2HdrPtr fw_;
    // setup_in_ is the input as it was before set-up; in_ is the live one that tests edit between
    // frames.
    std::unique_ptr<SDR2HDRINPUT> setup_in_, in_;
    std::unique_ptr<SDR2HDROUTPUT> out_;
    int frames_ = 0;
};

// Expected slopes for the neutral proposal of 162, where 4096 stands for a slope of 1. Entry k
// covers the stretch from kKnots[k] to kKnots[k + 1].
const int32_t kNeutralRefined[16] = {4134, 4069, 4091, 4129, 4063, 4091, 4091, 4091,
                                     4091, 4091, 4091, 4091, 4096, 4096, 4096, 4111};
// Holds 17 entries for 16 segments because the origin is included; the output registers start at
// reg_p1, so register k is compared with kKnots[k + 1].
const uint32_t kKnots[17] = {0,     335,   941,   1924,  3323,  5218,  7607,  10536, 14035,
                             17857, 22538, 27867, 33865, 40556, 47961, 56099, 65535};

}  // namespace

// --- Set-up ------------------------------------------------------------------

TEST_F(Sdr2HdrStream, SdrStreamStartsOnTheIdentityCurveAndUnityGain) {
    start();
    // With every knee at 65535, segment 0 spans the whole range, and its slope of 4096 maps input
    // to itself.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ((&out_->reg_p1)[k], 65535u);
        EXPECT_EQ((&out_->reg_slope0)[k], 4096u);
    }
    EXPECT_EQ(std::memcmp(out_->GainCurve, GainCurve_pool[0], sizeof out_->GainCurve), 0);
    EXPECT_EQ(out_->hdr_en, 1u);
    EXPECT_EQ(out_->input_gamma, 3u);
    EXPECT_EQ(out_->tone_map_en, 0u);
    EXPECT_EQ(out_->y2r_input_format, 2u);
    EXPECT_EQ(out_->hist_end_y, 1079u);
    EXPECT_EQ(out_->hist_end_x, 1919u);
    EXPECT_EQ(out_->reg_maxRGB_weight, 4u);
    EXPECT_EQ(mv().iCurrFrmNum_Fw, 1u);
    EXPECT_EQ(mv().hw_src_nits, 4096u);
    EXPECT_EQ(mv().tgt_nits_2, 400u);
    EXPECT_EQ(mv().clip_p1_FB, 2300u);
    // Both records carry the new stream's state.
    for (const SDR2HDRFWFeedbackMemberVariable* r : {&in_->SDR2HDRFW_FBMV, &out_->SDR2HDRFW_FBMV}) {
        EXPECT_EQ(r->iCurrFrmNum_Fw, 1u);
        EXPECT_EQ(r->tgt_nits, 400u);
        EXPECT_EQ(r->hw_src_nits_2, 4096u);
        EXPECT_EQ(r->maxFCLL, 4096u);
        EXPECT_EQ(r->reg_p[16], 65535u);
        EXPECT_EQ(r->reg_slope[3], 4096u);
        EXPECT_EQ(r->aihdr_tgt_nits_1, 0u);  // only the listed fields are primed
    }
}

TEST_F(Sdr2HdrStream, HlgIndexByPanel) {
    // The cases fit (nits - 100) / 100 in whole numbers between 100 and 1099: 550 gives 450 / 100
    // = 4. Panels below 100 or from 1100 up, 0 included, get index 9.
    const std::pair<uint32_t, uint32_t> cases[] = {{99, 9}, {100, 0}, {550, 4}, {1099, 9}, {1100, 9}, {0, 9}};
    for (const auto& c : cases) {
        StreamSetup s;
        s.panel = c.first;
        start(s);
        EXPECT_EQ(reg().hlg_gain_curve_idx, c.second) << c.first;
    }
}

TEST_F(Sdr2HdrStream, GamutMatrices) {
    auto m = [](std::initializer_list<int32_t> v) { return std::vector<int32_t>(v); };
    // An empty coefficient list means only the enable flag is checked. In the constant-luminance
    // case the products are divided before they are subtracted: 7 * 387 / 1000 is 2, so 6 becomes
    // 4, and 7 * 1475 / 1000 is 10.
    const struct {
        uint32_t gamut, primaries, matrix;
        int use_case;
        uint32_t en;
        std::vector<int32_t> c;  // signed; empty: left as the output held it (0)
    } cases[] = {
        {2, 1, 1, 0, 1, m({6738, 1454, 0, 272, 7920, 0, 140, 593, 7459})},
        {2, 1, 1, 3, 0, {}},
        {2, 9, 1, 0, 1, m({11007, -2312, -503, -535, 8813, -86, 23, -161, 8329})},
        {2, 11, 1, 0, 0, {}},
        {0, 1, 1, 0, 0, {}},
        {0, 11, 1, 0, 1, m({10035, -1843, 0, -345, 8537, 0, -161, -644, 8997})},
        {3, 1, 1, 0, 1, m({8192, -1, 2, 3, 8192, 5, 6, 7, 8192})},
        {3, 9, 1, 0, 1, m({9000, 1, 2, 3, 9000, 5, 6, 7, 9000})},
        // Constant luminance: c_r0 = b0 - b1 * 387 / 1000, c_r1 = b1 * 1475 / 1000, c_r2 = b2 - b1 * 87 / 1000.
        {3, 9, 10, 0, 1, m({9000, 1, 2, 3 - 3483, 13275, 5 - 783, 6 - 2, 10, 9000})},
        {7, 1, 1, 0, 0, {}},
    };
    // Gives gamut 3 recognisable coefficients. The -1 is stored as a 17-bit field, 0x1FFFF, to
    // cover a negative entry; the BT2020 values are all positive and need no mask.
    auto tune = [](SDR2HDRFWReg& r) {
        const int32_t b709[9] = {8192, -1, 2, 3, 8192, 5, 6, 7, 8192};
        const int32_t b2020[9] = {9000, 1, 2, 3, 9000, 5, 6, 7, 9000};
        for (int i = 0; i < 9; ++i) {
            (&r.BT709_c00)[i] = static_cast<uint32_t>(b709[i]) & 0x1FFFFu;
            (&r.BT2020_c00)[i] = static_cast<uint32_t>(b2020[i]);
        }
    };
    for (const auto& c : cases) {
        StreamSetup s;
        s.gamut = c.gamut;
        s.primaries = c.primaries;
        s.matrix = c.matrix;
        s.use_case = c.use_case;
        start(s, tune);
        EXPECT_EQ(out_->gamut_matrix_en, c.en) << c.gamut << "/" << c.primaries << "/" << c.matrix;
        EXPECT_EQ(reg().gamut_matrix_en, c.en);
        for (size_t i = 0; i < c.c.size(); ++i) {
            // Registers hold 17-bit two's complement, so a signed expectation such as -2312 is
            // masked the same way before comparing.
            EXPECT_EQ((&out_->c00)[i], static_cast<uint32_t>(c.c[i]) & 0x1FFFFu) << c.gamut << " " << i;
            EXPECT_EQ((&reg().c00)[i], (&out_->c00)[i]);
        }
    }
}

TEST_F(Sdr2HdrStream, TwosComplementFields) {
    start();
    // In 17 bits -1 is 2^17 - 1 = 131071. Reading back, bit 16 is the sign: 131071 has it set and
    // becomes -1, while 65535 has it clear and stays positive.
    EXPECT_EQ(fw_->_set2sCompNum(-1, 17), 131071);
    EXPECT_EQ(fw_->_Get2sCompNum(131071, 17), -1);
    EXPECT_EQ(fw_->_Get2sCompNum(65535, 17), 65535);
    EXPECT_EQ(fw_->_set2sCompNum(-1, 17 + 32), 131071);  // shift taken mod 32
    EXPECT_EQ(fw_->_Get2sCompNum(131071, 49), -1);
    EXPECT_EQ(fw_->_set2sCompNum(5, 17), 5);
}

TEST_F(Sdr2HdrStream, TruncateModeStartCurve) {
    StreamSetup s;
    s.transfer = kPq;
    start(s, [](SDR2HDRFWReg& r) { r.tone_mapping_truncate_mode = 1; });
    // Knee 1 is 65535 * 400 / 4096 = 6399 and the slope is 4096 * 4096 / 400 = 41943, about 10.24.
    // Output is therefore full at the panel's share of the 4096-nit range, and the remaining knees
    // sit at the end.
    EXPECT_EQ(out_->reg_p1, 6399u);
    for (int k = 1; k < 16; ++k) EXPECT_EQ((&out_->reg_p1)[k], 65535u);
    for (int k = 0; k < 16; ++k) EXPECT_EQ((&out_->reg_slope0)[k], 41943u);
}

// The template at 400 nits reaches full output before knee 15 (51199): the
// end-knee formula would put knee 16 at 17138, a curve running backwards.
// It stays at knee 15. At 500 nits likewise (21421 after 63999). A template
// that does not reach full output first keeps the formula's end knee.
TEST_F(Sdr2HdrStream, TemplateStartCurveEndsAtOrAfterKnee15) {
    for (uint32_t panel : {400u, 500u}) {
        StreamSetup s;
        s.transfer = kPq;
        s.panel = panel;
        start(s);
        uint32_t p[17], sl[16];
        p[0] = 0;
        // Recomputes the expected knees and slopes from the template registers: knees shrink by
        // panel / 4096 and slopes grow by the inverse, with a further 16 divided out. In the tuned
        // template below, 4220 * 4096 / 6400 gives 2700 for the last slope.
        for (int k = 1; k < 17; ++k) p[k] = reg().sw_p[k] * panel / 4096u;
        for (int k = 0; k < 16; ++k) sl[k] = reg().sw_slope[k] * 4096u / (16u * panel);
        int32_t sum = 0;
        for (int k = 0; k < 15; ++k) sum += static_cast<int32_t>((p[k + 1] - p[k]) * sl[k]);
        // 268431360 is 65535 * 4096, full output in slope units. The remainder after 15 segments,
        // divided by the last slope, is the width still needed. It has to be signed: once the sum
        // passes full output the remainder is negative and the result falls below knee 15.
        const int32_t raw = static_cast<int32_t>(p[15]) + (268431360 - sum) / static_cast<int32_t>(sl[15]);
        if (panel == 400) {
            EXPECT_EQ(raw, 17138);
        }
        EXPECT_LT(raw, static_cast<int32_t>(p[15]));
        EXPECT_EQ(out_->reg_p15, p[15]) << panel;
        // Knee 16 equal to knee 15 makes the last segment zero wide, so the knees never run
        // backwards.
        EXPECT_EQ(out_->reg_p16, p[15]) << panel;
        for (int k = 0; k < 16; ++k) EXPECT_EQ((&out_->reg_slope0)[k], std::min(sl[k], 0x7FFFFu));
        EXPECT_EQ(mv().hist_70_100_percent_nits[32], 4095);
    }
    StreamSetup s;
    s.transfer = kPq;
    // With this template the first 15 segments sum to less than 268431360. The remainder is
    // positive and the end knee lands 6623 above knee 15.
    start(s, [](SDR2HDRFWReg& r) {
        const uint32_t p[17] = {0,      2680,   7528,   15392,  26584,  41744,  60856,  84288, 112280,
                                142856, 180304, 222936, 270920, 324448, 383688, 448792, 524280};
        const uint32_t sl[16] = {3102,  3456,  5314, 7484, 11692, 17850, 18500, 17676,
                                 13516, 11074, 8558, 7166, 5856,  4636,  4408,  4220};
        std::memcpy(r.sw_p, p, sizeof p);
        std::memcpy(r.sw_slope, sl, sizeof sl);
    });
    EXPECT_EQ(out_->reg_p15, 43827u);
    EXPECT_EQ(out_->reg_p16, 50450u);  // 43827 + (268431360 - 250547541) / 2700
}

TEST_F(Sdr2HdrStream, NullArgumentsChangeNothing) {
    start();
    const SDR2HDRFWMemberVariable before = mv();
    const SDR2HDROUTPUT out_before = *out_;
    // Capturing starts after set-up, so only the calls below are counted. For the null
    // onInitPlatform call the test checks no message, just that state and output stay as they
    // were.
    LogCapture log;
    fw_->onDynamicCalculate(nullptr, out_.get());
    fw_->onDynamicCalculate(in_.get(), nullptr);
    fw_->onStaticCalculate(nullptr, out_.get());
    fw_->onStaticCalculate(in_.get(), nullptr);
    fw_->onInitPlatform(nullptr, out_.get());
    EXPECT_EQ(log.count("PQ_HDR", "onDynamicCalculate: input is NULL"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "onDynamicCalculate: output is NULL"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "onStaticCalculate: input is NULL"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "onStaticCalculate: output is NULL"), 1);
    EXPECT_EQ(std::memcmp(&before, &mv(), sizeof before), 0);
    EXPECT_EQ(std::memcmp(&out_before, out_.get(), sizeof out_before), 0);
    EXPECT_EQ(mv().static_calculate_flag, 0u);
}

// --- Dynamic frames ---------------------------------------------------------

TEST_F(Sdr2HdrStream, FramesWithoutAHistogram) {
    start();
    for (int f = 0; f < 6; ++f) {
        // reg_hist_en is still 0 from make_input, so these frames have no usable histogram and are
        // not replayed. The neutral proposal must give the same curve on all six, with no drift.
        frame(false);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ((&out_->reg_p1)[k], kKnots[k + 1]) << f;
            EXPECT_EQ((&out_->reg_slope0)[k], static_cast<uint32_t>(kNeutralRefined[k])) << f << " " << k;
        }
        EXPECT_EQ(reg().target_nits, 400u);
        EXPECT_EQ(reg().aihdr_target_nits, 250u);
        EXPECT_EQ(reg().cust_target_nits, 700u);
        EXPECT_EQ(out_->inAIHDR.tgt_nits, 159u);
        // The gain table from the final curve on the network knots.
        uint32_t Y = 0;
        int k = 0;
        // Walks the curve at inputs 64 apart. Y is the output reached at the start of segment k.
        // The last x is 64 * 1023 = 65472, below the final knot, so k never runs past 15.
        for (uint32_t i = 1; i < 1024; ++i) {
            const uint32_t x = 64 * i;
            while (x > kKnots[k + 1]) {
                Y += (kKnots[k + 1] - kKnots[k]) * static_cast<uint32_t>(kNeutralRefined[k]);
                ++k;
            }
            const uint32_t v = Y + (x - kKnots[k]) * static_cast<uint32_t>(kNeutralRefined[k]);
            // A gain of 1 reads as 4096 * 16 = 65536. For i = 6, x is 384 and lies in segment 1:
            // 335 * 4134 + 49 * 4069 = 1584271, times 16 / 384 gives 66011 after truncation. Entry
            // 0 would divide by zero, so it is checked separately as 0.
            ASSERT_EQ(out_->GainCurve[i], static_cast<uint32_t>(v * 16.0 / x)) << f << " " << i;
        }
        EXPECT_EQ(out_->GainCurve[0], 0u);
        // Set-up leaves the counter at 1 and each dynamic frame adds one.
        EXPECT_EQ(rec().iCurrFrmNum_Fw, 2u + f);
    }
}

TEST_F(Sdr2HdrStream, NewProposalRampsIn) {
    start();
    for (int f = 0; f < 5; ++f) frame(false);
    // Read before the next frame, which replaces the record. After set-up and five frames the
    // counter is 6.
    const uint32_t fc = rec().iCurrFrmNum_Fw;  // the next frame's counter
    const SDR2HDRFWFeedbackMemberVariable prev = rec();
    std::memset(in_->outAIHDR.Slope, 200, 16);
    frame(false);
    // The proposal's slopes, as the network remap and refine form them.
    auto probe = vt_test::make_sdr2hdr();
    std::unique_ptr<SDR2HDRINPUT> pin(new SDR2HDRINPUT());
    std::memset(pin->outAIHDR.Slope, 200, 16);
    // The probe never runs onInitPlatform, so the counter and this nits entry are set by hand.
    // Remap has to come before refine: refine is not given the input and sees the proposal only
    // through the member variables.
    probe->pSDR2HDRFWMV->iCurrFrmNum_Fw = 10;
    probe->pSDR2HDRFWMV->hist_70_100_percent_nits[32] = 0;
    probe->aiHDRToneCurveRemap(pin.get());
    probe->aihdr_tone_mapping_fw_refine(probe->pSDR2HDRFWMV, probe->pSDR2HDRFWReg);
    for (int k = 0; k < 16; ++k) {
        const int32_t b = static_cast<int32_t>(prev.aihdr_reg_slope[k]);
        const int32_t s = probe->pSDR2HDRFWMV->aihdr_reg_slope[k];
        // Each frame closes 1 / (93 - fc) of the remaining gap. With fc = 6 the divisor is 87, so
        // a gap of 904 moves the slope by 10. The cast truncates toward zero, so rising and
        // falling slopes move alike.
        const int32_t want = b + static_cast<int32_t>(static_cast<float>(s - b) / static_cast<float>(93 - fc));
        EXPECT_EQ(rec().aihdr_reg_slope[k], static_cast<uint32_t>(want)) << k;
        EXPECT_EQ((&out_->reg_slope0)[k], static_cast<uint32_t>(want)) << k;
    }
}

TEST_F(Sdr2HdrStream, SmallPicturesKeepThePreviousSlopes) {
    // 1728 is exactly nine tenths of 1920 and still counts as small; one column more does not. The
    // whole frame buffer stays 1920x1080 throughout.
    const struct {
        uint32_t w, h;
        bool keep;
    } cases[] = {{1920, 1080, false}, {960, 540, true}, {1728, 1080, true}, {1729, 1080, false}};
    for (const auto& c : cases) {
        start();
        for (int f = 0; f < 4; ++f) frame(false);
        in_->cwidth = c.w;
        in_->cheight = c.h;
        // A proposal well away from the 162 used so far, so that a curve which is not kept must
        // visibly move.
        std::memset(in_->outAIHDR.Slope, 230, 16);
        const SDR2HDRFWFeedbackMemberVariable prev = rec();
        frame(false);
        for (int k = 0; k < 16; ++k) {
            if (c.keep) {
                EXPECT_EQ((&out_->reg_slope0)[k], prev.reg_slope[k]) << c.w;
                EXPECT_EQ(rec().aihdr_reg_slope[k], prev.reg_slope[k]) << c.w;
            }
        }
        // Checks both directions: slope 0 must be unchanged for small pictures and must change for
        // the others.
        EXPECT_EQ((&out_->reg_slope0)[0] == prev.reg_slope[0], c.keep) << c.w;
    }
}

TEST_F(Sdr2HdrStream, HistogramWindow) {
    // Narrow bands are widened around their centre: 400..460 becomes 430 plus or minus 50. Near an
    // edge the window is shifted to stay inside the picture, so 10..40 gives 0..99. With detection
    // off or a resolution change, the full height is used.
    const struct {
        uint32_t lbox, up, dn, change;
        uint32_t begin, end;
    } cases[] = {
        {1, 400, 460, 0, 380, 480}, {1, 10, 40, 0, 0, 99},     {1, 1050, 1070, 0, 980, 1079},
        {1, 100, 900, 0, 100, 900}, {1, 100, 700, 0, 216, 1047}, {1, 100, 1200, 0, 100, 1079},
        {0, 100, 900, 0, 0, 1079},  {1, 100, 900, 1, 0, 1079},
    };
    start();
    for (const auto& c : cases) {
        in_->iHWReg.lbox_det_en = c.lbox;
        in_->iHWReg.UPpos = c.up;
        in_->iHWReg.DNpos = c.dn;
        in_->resolution_change = c.change;
        in_->hist_begin_x = 7;
        in_->hist_end_x = 1900;
        // Called directly on one object for every case, without running frames, so a window must
        // not depend on the case before it.
        fw_->histogram_window_fw(in_.get(), out_.get(), &reg());
        EXPECT_EQ(out_->hist_begin_y, c.begin) << c.up << ".." << c.dn;
        EXPECT_EQ(out_->hist_end_y, c.end) << c.up << ".." << c.dn;
        EXPECT_EQ(out_->hist_begin_x, 7u);
        EXPECT_EQ(out_->hist_end_x, 1900u);
    }
}

TEST_F(Sdr2HdrStream, PeakQueuePosition) {
    start();
    // 45 frames take the 20-entry position round the queue twice.
    for (int f = 0; f < 45; ++f) {
        const uint32_t idx = rec().idx;
        frame(false);
        EXPECT_EQ(rec().idx, (idx + 1) % 20) << f;
    }
    // A position from the record beyond the queue restarts at 0; a size of
    // 0 counts as 1.
    in_->SDR2HDRFW_FBMV.idx = 50;
    frame(false);
    EXPECT_EQ(rec().idx, 1u);
    reg().maxFCLL_Queue_size = 0;
    frame(false);
    EXPECT_EQ(rec().idx, 0u);
    // An oversized queue is limited as well: from 31 the next position is 0, which fits a wrap at
    // 32 entries and not at 1000.
    reg().maxFCLL_Queue_size = 1000;
    in_->SDR2HDRFW_FBMV.idx = 31;
    frame(false);
    EXPECT_EQ(rec().idx, 0u);
}

TEST_F(Sdr2HdrStream, NetworkOnlyRendering) {
    StreamSetup s;
    s.use_case = 2;  // entry 4: dynamic rendering off
    start(s);
    for (int f = 0; f < 4; ++f) {
        fill_histogram(in_.get(), 5u + f);
        // Fills the table with a marker so that the comparison below proves the frame wrote the
        // pool curve and did not just leave the one from set-up.
        for (uint32_t& g : out_->GainCurve) g = 0xBADu;
        frame();
        EXPECT_EQ(std::memcmp(out_->GainCurve, GainCurve_pool[0], sizeof out_->GainCurve), 0);
        // All three targets equal the panel's 400 here, whereas FramesWithoutAHistogram expects
        // 400, 250 and 700.
        EXPECT_EQ(reg().target_nits, 400u);
        EXPECT_EQ(reg().aihdr_target_nits, 400u);
        EXPECT_EQ(reg().cust_target_nits, 400u);
        EXPECT_EQ(rec().tgt_nits, 400u);
    }
}

TEST_F(Sdr2HdrStream, SplitHalvesGiveTheSameOutput) {
    start();
    auto whole_fw = make_object();
    std::unique_ptr<SDR2HDRINPUT> whole(new SDR2HDRINPUT(*setup_in_));
    std::unique_ptr<SDR2HDROUTPUT> whole_out(new SDR2HDROUTPUT());
    whole_fw->onInitPlatform(whole.get(), whole_out.get());
    for (int f = 0; f < 5; ++f) {
        fill_histogram(whole.get(), 100u + f);
        in_->iHWReg.reg_hist_en = 1;
        for (int i = 0; i < 57; ++i) {
            in_->RGBmaxHistogram_Left[i] = whole->RGBmaxHistogram_1[i] / 3u;
            // The right half is the remainder, not another third, so the sum restores each bin
            // exactly despite the rounding: 204800 splits into 68266 and 136534.
            in_->RGBmaxHistogram_Right[i] = whole->RGBmaxHistogram_1[i] - in_->RGBmaxHistogram_Left[i];
            // A marker in the single-pipe histogram. If the frame used these bins in place of the
            // merged halves, the output would differ from the whole-picture stream.
            in_->RGBmaxHistogram_1[i] = 0xDEADu;
        }
        in_->dual_pipe_en = f == 3 ? 2 : 1;  // any non-zero byte is on
        frame();
        whole_fw->onDynamicCalculate(whole.get(), whole_out.get());
        whole->SDR2HDRFW_FBMV = whole_out->SDR2HDRFW_FBMV;
        EXPECT_EQ(std::memcmp(whole_out.get(), out_.get(), sizeof *out_), 0) << f;
    }
}

TEST_F(Sdr2HdrStream, MergeWrapsAndMayWriteAnInput) {
    start();
    unsigned int l[57], r[57], m[57];
    for (int i = 0; i < 57; ++i) {
        l[i] = 4000000000u;
        r[i] = 4000000000u - i;
    }
    fw_->onHistogramMerge(l, r, m);
    // Sums wrap modulo 2^32: 8000000000 - 4294967296 = 3705032704. There is no saturation.
    EXPECT_EQ(m[0], 3705032704u);
    EXPECT_EQ(m[5], 3705032699u);
    // Writing into l works only while each bin is read before it is overwritten and is not read
    // again afterwards.
    fw_->onHistogramMerge(l, r, l);  // into one of its inputs
    for (int i = 0; i < 57; ++i) EXPECT_EQ(l[i], m[i]);
}

TEST_F(Sdr2HdrStream, UsableHistogramStreamReplaysBitIdentically) {
    StreamSetup s;
    start(s);
    for (int f = 0; f < 40; ++f) {
        // The first 20 frames cycle through three histograms, as a steady scene would; after that
        // every frame has its own.
        fill_histogram(in_.get(), f < 20 ? 1u + f % 3 : 50u + f);  // scene change at 20
        // Must follow the fill, which would overwrite it. Clears the 30 lowest bins for one frame.
        if (f == 25) std::memset(in_->RGBmaxHistogram_1, 0, 30 * 4);
        std::memset(in_->outAIHDR.Slope, 150 + (f * 7) % 60, 16);
        frame();
        EXPECT_GE(mv().low_flicker_mode_case_flag, 1u);
    }
    EXPECT_EQ(rec().iCurrFrmNum_Fw, 41u);
    EXPECT_NE(reg().cust_target_nits, 0u);
}

// Every curve type, and frames past the ramp-in window (a record whose
// counter is already late), where the low-flicker codes choose the rule.
TEST_F(Sdr2HdrStream, ReplayAcrossCurveTypesAndLateFrames) {
    const struct {
        Tune tune;
        uint32_t counter;  // the record's frame counter before the first frame; 0 keeps the set-up's
    } cases[] = {
        {[](SDR2HDRFWReg& r) { r.tone_mapping_curve_type = 0; }, 0},
        {[](SDR2HDRFWReg& r) { r.tone_mapping_curve_type = 0; r.TMcurve_dynamic_rendering = 1; }, 150},
        {[](SDR2HDRFWReg& r) { r.tone_mapping_curve_type = 1; }, 150},
        {[](SDR2HDRFWReg& r) { r.tone_mapping_curve_type = 2; }, 0},
        {[](SDR2HDRFWReg& r) { r.tone_mapping_curve_type = 2; }, 150},
    };
    for (const auto& c : cases) {
        start({}, c.tune);
        // Changes only the live input. The replay object still sees the late counter, because
        // frame() copies this input, record included, before the call.
        if (c.counter != 0) in_->SDR2HDRFW_FBMV.iCurrFrmNum_Fw = c.counter;
        uint32_t codes = 0;
        for (int f = 0; f < 30; ++f) {
            fill_histogram(in_.get(), f < 12 ? 7u + f % 2 : 60u + f);  // scene change at 12
            // Bins 20 to 56 are cleared, which leaves only the lower ones populated for four
            // frames.
            if (f >= 20 && f < 24) std::memset(in_->RGBmaxHistogram_1 + 20, 0, 37 * 4);  // a fade-out
            std::memset(in_->outAIHDR.Slope, 140 + (f * 11) % 70, 16);
            frame();
            // Gathers the codes seen as a bit set, one bit per code, so the checks below cover the
            // whole run and not just its last frame.
            codes |= 1u << mv().low_flicker_mode_case_flag;
        }
        if (c.counter != 0) {
            // Code 6 belongs to the ramp-in, so a stream whose counter starts at 150 must never
            // report it.
            EXPECT_EQ(codes & (1u << 6), 0u) << "late frames leave the ramp-in";
            EXPECT_NE(codes & ~(1u << 6), 0u);
        }
    }
}

// --- Static frames ----------------------------------------------------------

TEST_F(Sdr2HdrStream, StaticFrameAfterSetUp) {
    start();
    std::memset(in_->outAIHDR.Slope, 90, 16);
    for (uint32_t& g : out_->GainCurve) g = 0xBADu;
    reg().dynamic_rendering = 0;  // not consulted
    const uint32_t frame_before = rec().iCurrFrmNum_Fw;
    // Static frames do not advance the counter. It stays at 1, so the 90s written above are
    // replaced by the neutral 162 on the first pass and stay neutral on the rest.
    for (int f = 0; f < 3; ++f) {
        fw_->onStaticCalculate(in_.get(), out_.get());
        for (int k = 0; k < 16; ++k) EXPECT_EQ(in_->outAIHDR.Slope[k], 162) << "neutral while the counter is 1";
        EXPECT_EQ(mv().static_calculate_flag, 0u);
        EXPECT_EQ(mv().cust_tgt_nits, 400u);
        EXPECT_EQ(rec().iCurrFrmNum_Fw, frame_before);
        EXPECT_EQ(out_->GainCurve[0], 0u);
        // The marker is gone, so the gain table was rebuilt even though dynamic_rendering is 0.
        EXPECT_NE(out_->GainCurve[1], 0xBADu);
        EXPECT_EQ(mv().low_flicker_mode_case_flag, 0u);
    }
    // The network chain ran: the neutral curve on the network knots.
    EXPECT_EQ(out_->reg_p1, kKnots[1]);
    EXPECT_EQ(out_->reg_slope0, static_cast<uint32_t>(kNeutralRefined[0]));
}

TEST_F(Sdr2HdrStream, StaticFramesBetweenDynamicOnes) {
    start();
    for (int f = 0; f < 4; ++f) {
        fill_histogram(in_.get(), 9u);
        frame();
    }
    const uint32_t fc = mv().iCurrFrmNum_Fw;
    const uint32_t* hist_before = reinterpret_cast<const uint32_t*>(mv().hist_70_100_percent_nits);
    std::memset(in_->outAIHDR.Slope, 180, 16);
    fw_->onStaticCalculate(in_.get(), out_.get());
    EXPECT_EQ(mv().iCurrFrmNum_Fw, fc);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(mv().hist_70_100_percent_nits), hist_before);
    EXPECT_EQ(rec().iCurrFrmNum_Fw, fc);
    EXPECT_EQ(mv().cust_tgt_nits, 400u);
    // onStaticCalculate was called directly, so the record is passed on here by hand. The dynamic
    // frame then continues from the unchanged counter, taking it from 5 to 6.
    in_->SDR2HDRFW_FBMV = out_->SDR2HDRFW_FBMV;
    frame(false);
    EXPECT_EQ(rec().iCurrFrmNum_Fw, fc + 1);
}

// Every category on: the detail lines and the dumps of a few frames.
TEST_F(Sdr2HdrStream, DumpsAndDetailLines) {
    start();
    // Raises every log category before the calls; the counts below depend on the detail lines
    // being switched on.
    for (int32_t& level : fw_->log_state_list) level = 3;
    LogCapture log;
    fill_histogram(in_.get(), 4);
    in_->dual_pipe_en = 1;
    // Only the left half is filled. The right half is still zero, so the merge gives back the same
    // histogram.
    std::memcpy(in_->RGBmaxHistogram_Left, in_->RGBmaxHistogram_1, sizeof in_->RGBmaxHistogram_Left);
    frame(false);
    fw_->onStaticCalculate(in_.get(), out_.get());
    // The dumps are expected twice, once from the dynamic and once from the static call. Lines
    // expected once come from only one of the two.
    EXPECT_EQ(log.count("PQ_HDR", "[INFO] [Initial_Input] DSDR2HDRINPUT input->cwidth = 1920"), 2);
    EXPECT_EQ(log.count("PQ_HDR", "[INFO] [Initial_Input] SDR2HDRFWReg pSDR2HDRFWReg->panel_spec.panel_nits = 400"), 2);
    EXPECT_EQ(log.count("PQ_HDR", "[INFO] [Initial_Input] SDR2HDRFWMemberVariable pSDR2HDRFWMV->hist_70_100_percent_nits[0..]"), 2);
    EXPECT_EQ(log.count("PQ_HDR", "[INFO] [Final_Output] DSDR2HDROUTPUT output->hist_end_x = 1919"), 2);
    EXPECT_EQ(log.count("PQ_HDR", "dump_output: GainCurve[1000..] = "), 2);
    EXPECT_EQ(log.count("PQ_HDR", "onDynamicCalculate: input->dual_pipe_en ENABLE"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "HDR_Update_Curve"), 1);
    EXPECT_EQ(log.count("PQ_HDR", "onStaticCalculate: [End] pSDR2HDRFWMV->static_calculate_flag = 0"), 1);
    EXPECT_GT(log.count("PQ_HDR", "[Align_cust_to_AI_x]"), 16);
    // Two alternative messages for the same step. Which one appears depends on the knee, but
    // together there must be one for each of the 16.
    EXPECT_EQ(log.count("PQ_HDR", "Part 1: step_cust_curve_align_AI_x_curve") +
                  log.count("PQ_HDR", "cust_reg_p_index_diff < 0, step_cust_curve_align_AI_x_curve"),
              16);
    EXPECT_EQ(log.count("PQ_HDR", "lower_cust_reg_p_index"), 16);
}
