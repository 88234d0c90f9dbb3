// SDR-to-HDR host records: sizes and the layout the host compiles against.
#include <gtest/gtest.h>

#include <cstddef>

#include "vistune/sdr2hdr.h"

// These tests pin the record layout shared with the host, then take one SDR-to-HDR object through
// set-up, customer overrides, register output, feedback, gain index and log levels. Most of them
// plant recognisable values in the registers or member variables, call one method and read the
// result back as 32-bit words, so a moved field breaks the later tests as well as the layout
// checks. The order of calls matters: onInitCommon comes before initSDR2HDRRegEntry, and an entry
// reaches the live registers only when a selector copies it.
TEST(Sdr2HdrModel, RecordSizes) {
    EXPECT_EQ(sizeof(SDR2HDRINPUT), 502u * 4);
    EXPECT_EQ(sizeof(SDR2HDROUTPUT), 1772u * 4);
    EXPECT_EQ(sizeof(SDR2HDRFWFeedbackMemberVariable), 261u * 4);
    EXPECT_EQ(sizeof(ImgLumParam), 322u * 4);
    EXPECT_EQ(sizeof(SDR2HDRFWReg), 251u * 4);
    // Seven entries in 2072 bytes make 296 bytes, or 74 words, for one entry. BuiltInEntries and
    // the customer mapping test both index an entry by these 74 words.
    EXPECT_EQ(sizeof(SDR2HDRRegEntry) * 7, 2072u);
    EXPECT_EQ(sizeof(AIHDR_INPUT), 4u);
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
    // These two records hold pointers, so their size depends on the pointer width and is checked
    // only where pointers have 64 bits.
    EXPECT_EQ(sizeof(SDR2HDRFWMemberVariable), 6728u);
    EXPECT_EQ(sizeof(CPQSDR2HDRFW), 10096u);
#endif
}

TEST(Sdr2HdrModel, NestedRecordsSitWhereTheHostPutsThem) {
    // The byte offset divided by 4 gives a word index. The feedback record starts at word 1124 and
    // is 261 words long, so it ends at word 1384 and one word lies between it and ImgLumInfo at
    // 1386.
    EXPECT_EQ(offsetof(SDR2HDROUTPUT, ImgLumInfo) / 4, 1386u);
    EXPECT_EQ(offsetof(SDR2HDROUTPUT, SDR2HDRFW_FBMV) / 4, 1124u);
    EXPECT_EQ(offsetof(SDR2HDRINPUT, SDR2HDRFW_FBMV) / 4, 205u);
    EXPECT_EQ(offsetof(SDR2HDRINPUT, outAIHDR) / 4, 497u);
    EXPECT_EQ(offsetof(SDR2HDRINPUT, dual_pipe_en) / 4, 124u);
    // 194 plus the 57 histogram bins is 251, the size of the register record, so the histogram is
    // its tail.
    EXPECT_EQ(offsetof(SDR2HDRFWReg, RGBmaxHistogram_1) / 4, 194u);
    EXPECT_EQ(offsetof(ImgLumParam, hist_70_100_percent_nits) / 4, 285u);
    EXPECT_EQ(out_fp_sdr2hdr, nullptr);
}

// --- Set-up before the first stream -----------------------------------------

#include <climits>
#include <cmath>
#include <vector>

#include "sdr2hdr_support.h"
#include "test_support.h"

namespace {

using vt_test::Cust;
using vt_test::LogCapture;

// A nonzero filler makes a word that set-up skipped distinguishable from one that it cleared to 0.
constexpr uint32_t kPattern = 0xA5A5A5A5u;

// Lets a record be compared by word index. The caller must keep the index below the record's size
// divided by 4.
const uint32_t* words(const void* p) { return static_cast<const uint32_t*>(p); }

// Every register word after onInitCommon; word 147 (target_nits) keeps what
// the object held.
struct Words {
    // The zero start value matters, because the zeros helper below only moves n forward and writes
    // nothing. A table longer than 300 words needs a larger array here.
    uint32_t v[300] = {};
    size_t n = 0;
    size_t size() const { return n; }
    uint32_t operator[](size_t i) const { return v[i]; }
};

// Builds the expected registers in record order, with n as the index of the next word. The runs
// before the first block of zeros add up to 78 words, so a value added or dropped in one run
// shifts everything behind it.
Words register_defaults() {
    Words w;
    auto add = [&w](std::initializer_list<uint32_t> v) {
        for (uint32_t x : v) w.v[w.n++] = x;
    };
    auto zeros = [&w](size_t n) { w.n += n; };
    add({0, 1, 0, 100, 27, 2});
    add({21, 23, 25, 27, 28, 29, 30, 31, 32, 32});
    // Words 16 to 32 are the 17 knees of sw_p, with knee 0 at 0. The 16 slopes of sw_slope follow
    // at words 33 to 48.
    add({0, 2680, 7528, 15392, 26584, 41744, 60856, 84288, 112280, 142856, 180304, 222936,
         270920, 324448, 383688, 448792, 524280});
    add({3102, 3456, 5314, 7484, 11692, 17850, 18500, 17676, 13516, 11074, 8558, 7166, 5856, 4636,
         4408, 4220});
    add({80000, 256, 128, 128, 50000, 80000, 128, 51, 128, 200000, 350000, 256, 154, 80000, 200000,
         128, 512, 20000, 45000});
    add({32, 3, 31, 51, 12, 8, 4000, 4, 4, 250});
    zeros(15);
    // The first 300 lands at word 93, the panel brightness that the selector later replaces with
    // an entry's 400.
    add({300, 0, 0, 0, 300});
    zeros(15 + 18);
    // This run starts at word 131, so its value at position 16 lands at word 147, the one set-up
    // leaves alone. The filler is therefore the expected value there.
    add({1, 1000, 160, 60, 15, 15, 35, 150, 5, 216, 1, 2500, 3, 0, 0, 0, kPattern, 1, 0, 0});
    add({8, 8, 8, 9, 20, 12, 230, 282, 64, 45, 31, 22});
    add({300, 500, 500, 300, 800, 4000, 250, 700, 300, 500, 500, 500, 300, 500, 500, 500});
    add({1, 1, 1, 1, 0, 1000, 500, 2500, 250, 250, 300, 700, 800, 2300, 4000});
    zeros(57);
    return w;
}

}  // namespace

TEST(Sdr2HdrInit, RegisterDefaultsLeaveTargetNits) {
    auto o = vt_test::raw_sdr2hdr();
    o->onInitCommon();
    const Words expect = register_defaults();
    // Stops the test at once if the table has the wrong length, since each comparison after a
    // miscounted run would look at the wrong register.
    ASSERT_EQ(expect.size(), 251u);
    EXPECT_EQ(words(o->pSDR2HDRFWReg)[147], kPattern);
    for (size_t i = 0; i < expect.size(); ++i)
        EXPECT_EQ(words(o->pSDR2HDRFWReg)[i], expect[i]) << "register word " << i;
}

// The object starts filled with the pattern, so a field that set-up forgets shows up as 0xA5A5A5A5
// and cannot pass as a cleared one.
TEST(Sdr2HdrInit, StartStateOnAPatternFilledObject) {
    auto o = vt_test::raw_sdr2hdr();
    LogCapture log;
    o->onInitCommon();
    EXPECT_EQ(log.count("PQ_HDR", "onInitCommon: ** [INFO] [Entry_Flag] [SDR2HDR] [ onInitCommon ] **"), 1);
    const SDR2HDRFWMemberVariable& mv = *o->pSDR2HDRFWMV;
    EXPECT_EQ(o->pSDR2HDRFWMV, &o->iSDR2HDRFWMV);
    EXPECT_EQ(o->pSDR2HDRFWReg, &o->iSDR2HDRFWReg);
    // 100 is the level that stands while logging is off. LevelsThroughTheHostProperties shows it
    // giving way to real levels such as 3 and 4.
    for (int32_t level : o->log_state_list) EXPECT_EQ(level, 100);
    // Each statistic has two buffers reached through a pair of pointers. The pair starts on buf0
    // and buf1, but the pointers may be swapped later, so code must read through them and not name
    // a buffer directly.
    EXPECT_EQ(mv.sdr_avg_70_100_percent_nits, mv.sdr_avg_70_100_percent_nits_buf0);
    EXPECT_EQ(mv.sdr_avg_70_100_percent_nits_1, mv.sdr_avg_70_100_percent_nits_buf1);
    EXPECT_EQ(mv.hist_70_100_percent_nits, mv.hist_70_100_percent_nits_buf0);
    EXPECT_EQ(mv.hist_70_100_percent_nits_1, mv.hist_70_100_percent_nits_buf1);
    EXPECT_EQ(mv.sdr_avg_70_100_percent_nits_tmp, nullptr);
    EXPECT_EQ(mv.hist_70_100_percent_nits_tmp, nullptr);
    for (uint32_t q : mv.maxFCLL_Queue) EXPECT_EQ(q, 4096u);
    EXPECT_EQ(mv.maxFCLL, 4096u);
    EXPECT_EQ(mv.maxFCLL_1, 4096u);
    EXPECT_EQ(mv.reference_maxCLL, 4096u);
    // The weight runs to 1000, which means the aihdr target alone. BlendedCodeAndWeights works
    // through the values below and above it.
    EXPECT_EQ(mv.tgt_nits_BlendingWeight, 1000u);
    EXPECT_EQ(mv.TMcurve_BlendingWeight, 500u);
    // Knee 0 of the three curves, the statistics and the buffers are cleared.
    EXPECT_EQ(mv.reg_p[0], 0u);
    EXPECT_EQ(mv.cust_reg_p[0], 0u);
    EXPECT_EQ(mv.aihdr_reg_p[0], 0u);
    for (int i = 0; i < 57; ++i) {
        EXPECT_EQ(mv.Hist_nits[i], 0u);
        EXPECT_EQ(mv.Hist_cdf[i], 0);
        EXPECT_EQ(mv.Hist_sdr_avg_nits[i], 0u);
        EXPECT_EQ(o->RGBmaxHistogram[i], 0u);
    }
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(mv.hist_70_100_percent_nits_buf1[i], 0);
        EXPECT_EQ(mv.sdr_avg_70_100_percent_nits_buf0[i], 0u);
    }
    // Knees 1 to 16 are copied from the register defaults. Knee 0 is left out here because it is
    // checked as cleared above.
    for (int k = 1; k < 17; ++k) {
        EXPECT_EQ(mv.reg_p[k], o->pSDR2HDRFWReg->sw_p[k]);
        EXPECT_EQ(mv.aihdr_reg_p[k], o->pSDR2HDRFWReg->sw_p[k]);
    }
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(mv.cust_reg_slope_FB[k], o->pSDR2HDRFWReg->sw_slope[k]);
        EXPECT_EQ(mv.aihdr_reg_slope[k], static_cast<int32_t>(o->pSDR2HDRFWReg->sw_slope[k]));
    }
    EXPECT_EQ(mv.fallback_ratio_NNSceneCGPatternSet, 0.0f);
    EXPECT_EQ(mv.iCurrFrmNum_Fw, 0u);
}

TEST(Sdr2HdrInit, BuiltInEntries) {
    auto o = vt_test::raw_sdr2hdr();
    o->onInitCommon();
    o->initSDR2HDRRegEntry();
    // One table serves all seven entries. Word 0 is the panel brightness, words 13 to 29 are the
    // knees and words 30 to 45 the slopes. The single exception is word 1 of entry 4, which is 0
    // and turns dynamic rendering off.
    const uint32_t expect[74] = {
        400, 1, 0, 21, 23, 25, 27, 28, 29, 30, 31, 32, 32, 0, 3807, 41182, 74444, 96619, 118793,
        140968, 160746, 169354, 524284, 524284, 524284, 524284, 524284, 524284, 524284, 524284,
        25000, 48454, 26839, 20670, 15233, 14233, 11975, 10015, 10015, 10015, 10015, 10015, 10015,
        10015, 10015, 10015, 0, 0, 1, 300, 500, 500, 300, 800, 4000, 250, 700, 300, 500, 500, 500,
        300, 500, 500, 500, 1, 1000, 500, 250, 300, 700, 800, 2300, 4000};
    for (int e = 0; e < 7; ++e)
        for (int w = 0; w < 74; ++w)
            EXPECT_EQ(words(&o->iSDR2HDRRegEntry[e])[w], (e == 4 && w == 1) ? 0u : expect[w])
                << "entry " << e << " word " << w;
}

TEST(Sdr2HdrInit, SelectorTable) {
    // Use cases 2, 3 and 4 have entries of their own, 4, 1 and 3. The others tried here, including
    // -1 and 5, fall back to entry 0. Only entry 4 differs in content, so the returned index is
    // what tells the rest apart.
    const struct {
        int use_case;
        int entry;
        uint32_t dynamic_rendering;
    } cases[] = {{-1, 0, 1}, {0, 0, 1}, {1, 0, 1}, {2, 4, 0}, {3, 1, 1}, {4, 3, 1}, {5, 0, 1}};
    for (const auto& c : cases) {
        // A fresh object is needed for each case, because the selector overwrites the panel
        // brightness and the check for 300 before the copy would fail on a second run.
        auto o = vt_test::raw_sdr2hdr();
        o->onInitCommon();
        o->initSDR2HDRRegEntry();
        EXPECT_EQ(o->pSDR2HDRFWReg->panel_spec.panel_nits, 300u);
        // -7 is no entry index, so a result of 0 proves that the selector wrote it.
        int sel = -7;
        LogCapture log;
        o->Application_Selector(static_cast<APPLICATION_E>(c.use_case), &sel);
        EXPECT_EQ(sel, c.entry) << "use case " << c.use_case;
        EXPECT_EQ(o->pSDR2HDRFWReg->dynamic_rendering, c.dynamic_rendering);
        EXPECT_EQ(o->pSDR2HDRFWReg->panel_spec.panel_nits, 400u);
        // The entry's knees replace the defaults, knee 0 included.
        EXPECT_EQ(o->pSDR2HDRFWReg->sw_p[1], 3807u);
        EXPECT_EQ(log.count("PQ_HDR", "[Before] pSDR2HDRFWReg->panel_spec.panel_nits = 300"), 1);
        EXPECT_EQ(log.count("PQ_HDR", "iSDR2HDRRegEntry[*SDR2HDRHDR_sel].panel_nits = 400"), 1);
        EXPECT_EQ(log.count("PQ_HDR", "[After] pSDR2HDRFWReg->panel_spec.panel_nits = 400"), 1);
    }
}

TEST(Sdr2HdrInit, BadIndicesChangeNothing) {
    auto o = vt_test::make_sdr2hdr();
    const SDR2HDRFWReg before = *o->pSDR2HDRFWReg;
    LogCapture log;
    // -1 and 7 sit just outside the valid range 0 to 6. Each of the three bad indices is reported
    // once and leaves the registers alone.
    for (int sel : {-1, 7, 100}) o->custParamMapping(&sel);
    o->custParamMapping(nullptr);
    // Use case 2 would normally turn dynamic rendering off, so the unchanged registers below show
    // that a null index stops the copy as well.
    o->Application_Selector(static_cast<APPLICATION_E>(2), nullptr);
    EXPECT_EQ(std::memcmp(&before, o->pSDR2HDRFWReg, sizeof(before)), 0);
    EXPECT_EQ(log.count("PQ_HDR", "is not an entry (0..6), nothing copied"), 3);
    EXPECT_EQ(log.count("PQ_HDR", "SDR2HDR_sel is NULL"), 2);
}

// What can be checked depends on the customer library the test runs with. Without it, or with one
// that lacks this symbol, the built-in entries must stay; only the Both mode goes on to the
// word-by-word mapping.
TEST(Sdr2HdrCust, CustomerBlockReachesRegistersAtTheNextSelector) {
    auto o = vt_test::make_sdr2hdr();
    const SDR2HDRFWReg before = *o->pSDR2HDRFWReg;
    char name[] = "vt_test_sdr2hdr_entries";
    LogCapture log;
    o->onInitPlatform(name);
    const Cust mode = vt_test::cust_mode();
    if (mode == Cust::None) {
        ASSERT_EQ(log.lines().size(), 1u);
        // Priority 6 is Android's error level, although the text calls itself a warning.
        EXPECT_EQ(log.lines()[0].prio, 6);
        EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
        EXPECT_EQ(log.lines()[0].text, "[VISTUNE] [PQHDR][WARNING] No libvistune_cust.so");
    } else if (mode == Cust::Base) {
        EXPECT_EQ(log.lines().size(), 0u);
    } else {
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, "[VISTUNE] Load vt_test_sdr2hdr_entries[0][]");
    }
    // Loading the customer block changes the stored entries only. The live registers keep their
    // values until a selector copies an entry.
    EXPECT_EQ(std::memcmp(&before, o->pSDR2HDRFWReg, sizeof(before)), 0);
    if (mode != Cust::Both) {
        EXPECT_EQ(o->iSDR2HDRRegEntry[6].panel_nits, 400u);
        return;
    }
    int sel = 0;
    o->Application_Selector(static_cast<APPLICATION_E>(4), &sel);  // entry 3
    // The test block numbers the words of entry 3 from 40000. Entry word 13, for example, must
    // arrive in register word 16 as 40013, so a value also tells which word it came from.
    const uint32_t base = 40000;
    const SDR2HDRFWReg& r = *o->pSDR2HDRFWReg;
    const uint32_t* rw = words(&r);
    // Entry word -> register word.
    std::vector<std::pair<int, int>> map = {{0, 93}, {1, 1}, {2, 2}, {46, 108}, {47, 109}, {48, 148},
                                            {65, 179}, {66, 184}, {67, 185}};
    // The loops add the contiguous runs to the nine single words above. 9 + 10 + 17 + 16 + 16 + 6
    // gives 74, so every word of an entry has a destination.
    for (int i = 0; i < 10; ++i) map.push_back({3 + i, 6 + i});
    for (int i = 0; i < 17; ++i) map.push_back({13 + i, 16 + i});
    for (int i = 0; i < 16; ++i) map.push_back({30 + i, 33 + i});
    for (int i = 0; i < 16; ++i) map.push_back({49 + i, 163 + i});
    for (int i = 0; i < 6; ++i) map.push_back({68 + i, 188 + i});
    ASSERT_EQ(map.size(), 74u);
    for (const auto& m : map) EXPECT_EQ(rw[m.second], base + m.first) << "entry word " << m.first;
    // Nothing else moved.
    std::vector<bool> mapped(251, false);
    // The 74 destinations are distinct, which leaves 177 registers that must still hold what they
    // held before the selector ran.
    for (const auto& m : map) mapped[m.second] = true;
    for (int w = 0; w < 251; ++w)
        if (!mapped[w]) {
            EXPECT_EQ(rw[w], words(&before)[w]) << "register word " << w;
        }
    // The running blend weight lives in the member variables, so new register values do not reach
    // it through the selector.
    EXPECT_EQ(o->pSDR2HDRFWMV->tgt_nits_BlendingWeight, 1000u);
}

// The expected message shows the order of the checks. A missing library is reported first and the
// null name goes unmentioned; the name is only complained about when there is a library to search.
// Either way the built-in entries stay.
TEST(Sdr2HdrCust, NullSymbolName) {
    auto o = vt_test::make_sdr2hdr();
    LogCapture log;
    o->onInitPlatform(static_cast<char*>(nullptr));
    ASSERT_EQ(log.lines().size(), 1u);
    if (vt_test::cust_mode() == Cust::None)
        EXPECT_EQ(log.lines()[0].text, "[VISTUNE] [PQHDR][WARNING] No libvistune_cust.so");
    else
        EXPECT_EQ(log.lines()[0].text, "onInitPlatform: customer symbol name is NULL");
    EXPECT_EQ(o->iSDR2HDRRegEntry[0].panel_nits, 400u);
}

// --- Register output, feedback record, gain index, log levels ---------------

TEST(Sdr2HdrOutput, BrightnessCode) {
    // The code is nits to the power -1.322, times 924.24 and 255, cut to an integer: 500 nits
    // gives 63.7 and so 63. A darker target therefore has a higher code. At 0 nits the power is
    // infinite and the code is expected to saturate at the largest 32-bit signed value, while a
    // negative target gives 0.
    const struct {
        int32_t nits;
        uint32_t code;
    } cases[] = {{500, 63}, {250, 159}, {1000, 25}, {0, 2147483647u}, {-5, 0}};
    for (const auto& c : cases) {
        for (uint32_t type : {1u, 2u}) {
            auto o = vt_test::make_sdr2hdr();
            o->pSDR2HDRFWReg->tone_mapping_curve_type = type;
            (type == 1 ? o->pSDR2HDRFWMV->aihdr_tgt_nits : o->pSDR2HDRFWMV->cust_tgt_nits) =
                static_cast<uint32_t>(c.nits);
            auto out = std::make_unique<SDR2HDROUTPUT>();
            o->tone_mapping_hw_setting(out.get());
            EXPECT_EQ(out->inAIHDR.tgt_nits, c.code) << c.nits << " nits, type " << type;
        }
    }
}

TEST(Sdr2HdrOutput, BlendedCodeAndWeights) {
    // The weight is the network's share in thousandths, and anything above 1000 counts as 1000. At
    // 500, targets of 250 and 1000 mix to 625 nits before the power is taken; the codes themselves
    // are not averaged.
    const struct {
        uint32_t weight;
        uint32_t code;  // network 250, custom 1000
    } cases[] = {{1000, 159}, {0, 25}, {1500, 159}, {0xFFFFFFFFu, 159}};
    for (const auto& c : cases) {
        auto o = vt_test::make_sdr2hdr();
        o->pSDR2HDRFWReg->tone_mapping_curve_type = 0;
        o->pSDR2HDRFWMV->aihdr_tgt_nits = 250;
        o->pSDR2HDRFWMV->cust_tgt_nits = 1000;
        o->pSDR2HDRFWMV->tgt_nits_BlendingWeight = c.weight;
        auto out = std::make_unique<SDR2HDROUTPUT>();
        o->tone_mapping_hw_setting(out.get());
        EXPECT_EQ(out->inAIHDR.tgt_nits, c.code) << "weight " << c.weight;
    }
    // Half and half: 625 nits; another curve type leaves the code alone.
    auto o = vt_test::make_sdr2hdr();
    o->pSDR2HDRFWReg->tone_mapping_curve_type = 0;
    o->pSDR2HDRFWMV->aihdr_tgt_nits = 250;
    o->pSDR2HDRFWMV->cust_tgt_nits = 1000;
    o->pSDR2HDRFWMV->tgt_nits_BlendingWeight = 500;
    auto out = std::make_unique<SDR2HDROUTPUT>();
    o->tone_mapping_hw_setting(out.get());
    EXPECT_EQ(out->inAIHDR.tgt_nits,
              static_cast<uint32_t>(std::pow(625.0, -1.322) * 924.24 * 255.0));
    o->pSDR2HDRFWReg->tone_mapping_curve_type = 3;
    // 77 is a marker. Curve type 3 selects none of the targets, so the value must survive the
    // call.
    out->inAIHDR.tgt_nits = 77;
    o->tone_mapping_hw_setting(out.get());
    EXPECT_EQ(out->inAIHDR.tgt_nits, 77u);
}

TEST(Sdr2HdrOutput, CurveRegistersAndStatistics) {
    auto o = vt_test::make_sdr2hdr();
    SDR2HDRFWMemberVariable& mv = *o->pSDR2HDRFWMV;
    for (int k = 1; k < 17; ++k) {
        // Read as signed, 0xFFFFFFF0 is -16 and must clamp to 0, while 70000 must clamp to 65535.
        // The remaining knees are in range and pass through.
        mv.reg_p[k] = k == 3 ? 0xFFFFFFF0u : (k == 4 ? 70000u : 1000u * k);
        mv.cust_reg_p[k] = 80000u + k;  // not clamped
        mv.aihdr_reg_p[k] = 2000u * k;
    }
    for (int k = 0; k < 16; ++k) {
        // Slope 0 is one above the limit 0x7FFFF, and slope 1 is -1 when read as signed and must
        // become 0. The custom slopes of 0x90000 lie above the same limit and still go out
        // unchanged.
        mv.reg_slope[k] = k == 0 ? 0x80000u : (k == 1 ? 0xFFFFFFFFu : 4096u + k);
        mv.cust_reg_slope[k] = 0x90000u;
        mv.aihdr_reg_slope[k] = -3;
    }
    for (int i = 0; i < 57; ++i) {
        o->RGBmaxHistogram[i] = 10u + i;
        mv.Hist_cdf[i] = -i;
        mv.Hist_nits[i] = 7u * i;
    }
    // Points the current histogram at the second buffer, so the expected 532, which is 500 + 32,
    // proves that the output follows the pointer.
    mv.hist_70_100_percent_nits = mv.hist_70_100_percent_nits_buf1;
    for (int i = 0; i < 33; ++i) mv.hist_70_100_percent_nits_buf1[i] = 500 + i;
    mv.tgt_nits = 410;
    mv.tgt_nits_1 = 405;
    auto out = std::make_unique<SDR2HDROUTPUT>();
    o->tone_mapping_hw_setting(out.get());
    // Reads the consecutive register fields as an array. It starts at reg_p1, so p[2] is knee 3
    // and p[15] is knee 16, while the slopes start at 0 and need no shift.
    const uint32_t* p = &out->reg_p1;
    const uint32_t* s = &out->reg_slope0;
    EXPECT_EQ(p[2], 0u);       // negative knee
    EXPECT_EQ(p[3], 65535u);   // above the range
    EXPECT_EQ(p[15], 16000u);
    EXPECT_EQ(s[0], 0x7FFFFu);
    EXPECT_EQ(s[1], 0u);
    EXPECT_EQ(s[15], 4096u + 15);
    // The clamp also rewrites the member variable, so the feedback record, which copies these
    // knees, would carry the limited values.
    EXPECT_EQ(mv.reg_p[3], 0u);  // clamped in place
    EXPECT_EQ(out->cust_reg_p16, 80016u);
    EXPECT_EQ(out->cust_reg_slope0, 0x90000u);
    EXPECT_EQ(out->aihdr_reg_slope15, 0xFFFFFFFDu);
    EXPECT_EQ(out->aihdr_reg_p1, 2000u);
    EXPECT_EQ(out->ImgLumInfo.RGBmaxHistogram_1_ori[56], 66u);
    EXPECT_EQ(out->ImgLumInfo.Hist_cdf[9], -9);
    EXPECT_EQ(out->ImgLumInfo.Hist_nits[2], 14u);
    EXPECT_EQ(out->ImgLumInfo.hist_70_100_percent_nits[32], 532);
    EXPECT_EQ(out->ImgLumInfo.tgt_nits, 410u);
    EXPECT_EQ(out->ImgLumInfo.tgt_nits_1, 405u);
}

TEST(Sdr2HdrOutput, FeedbackRecordAfterABufferSwap) {
    auto o = vt_test::make_sdr2hdr();
    SDR2HDRFWMemberVariable& mv = *o->pSDR2HDRFWMV;
    // After the swap the current pointers name buf1 and the others buf0. The feedback must then
    // carry 200 from buf1[0] as current and 132 from buf0[32] as the other.
    std::swap(mv.sdr_avg_70_100_percent_nits, mv.sdr_avg_70_100_percent_nits_1);
    std::swap(mv.hist_70_100_percent_nits, mv.hist_70_100_percent_nits_1);
    for (int i = 0; i < 33; ++i) {
        mv.sdr_avg_70_100_percent_nits_buf0[i] = 100 + i;
        mv.sdr_avg_70_100_percent_nits_buf1[i] = 200 + i;
        mv.hist_70_100_percent_nits_buf0[i] = -1 - i;
        mv.hist_70_100_percent_nits_buf1[i] = 400 + i;
    }
    // Each curve gets its own range of numbers, so copying the wrong array shows. A 26 can only be
    // reg_p[16], and a 31 only aihdr_reg_p[1].
    for (int k = 0; k < 17; ++k) {
        mv.reg_p[k] = 10 + k;
        mv.aihdr_reg_p[k] = 30 + k;
        mv.cust_reg_p[k] = 50 + k;
    }
    for (int k = 0; k < 16; ++k) {
        mv.reg_slope[k] = 70 + k;
        mv.aihdr_reg_slope[k] = -k;
        mv.cust_reg_slope[k] = 90 + k;
    }
    mv.aihdr_tgt_nits_1 = 321;
    mv.cust_tgt_nits_1 = 654;
    mv.reInitFlag = 3;
    o->pSDR2HDRFWReg->clip_p1 = 2222;
    // The ratio travels as an integer scaled by 1023 and cut, not rounded: 0.5 gives 511.5 and so
    // 511. Not-a-number is carried as 0.
    const struct {
        float ratio;
        uint32_t carried;
    } ratios[] = {{0.5f, 511}, {1.0f, 1023}, {0.0f, 0}, {NAN, 0}};
    for (const auto& r : ratios) {
        mv.fallback_ratio_NNSceneCGPatternSet = r.ratio;
        auto out = std::make_unique<SDR2HDROUTPUT>();
        SDR2HDRFWFeedbackMemberVariable& fb = out->SDR2HDRFW_FBMV;
        // Marks knee 0 of the three curves. The method fills knees 1 to 16 only, so the marks must
        // still be there afterwards.
        fb.reg_p[0] = fb.aihdr_reg_p[0] = fb.cust_reg_p[0] = 0xDEADu;
        o->feedbackMV_setting(&mv, out.get());
        EXPECT_EQ(fb.fallback_ratio_NNSceneCGPatternSet_1, r.carried);
        EXPECT_EQ(fb.reg_p[0], 0xDEADu);
        EXPECT_EQ(fb.aihdr_reg_p[0], 0xDEADu);
        EXPECT_EQ(fb.cust_reg_p[0], 0xDEADu);
        EXPECT_EQ(fb.sdr_avg_70_100_percent_nits[0], 200u);
        EXPECT_EQ(fb.sdr_avg_70_100_percent_nits_1[32], 132u);
        EXPECT_EQ(fb.hist_70_100_percent_nits[5], 405);
        EXPECT_EQ(fb.hist_70_100_percent_nits_1[5], -6);
        EXPECT_EQ(fb.reg_p[16], 26u);
        EXPECT_EQ(fb.reg_slope[15], 85u);
        EXPECT_EQ(fb.aihdr_reg_p[1], 31u);
        EXPECT_EQ(fb.aihdr_reg_slope[2], 0xFFFFFFFEu);
        EXPECT_EQ(fb.cust_reg_p[16], 66u);
        EXPECT_EQ(fb.cust_reg_slope[0], 90u);
        EXPECT_EQ(fb.aihdr_tgt_nits_1, 321u);
        EXPECT_EQ(fb.cust_tgt_nits_1, 654u);
        EXPECT_EQ(fb.reInitFlag, 3u);
        EXPECT_EQ(fb.maxFCLL, 4096u);
        EXPECT_EQ(fb.min_aihdr_tgt_nits_FB, 250u);
        // The clip points come from the object's own registers, not from the member variables
        // passed in.
        EXPECT_EQ(fb.clip_p1_FB, 2222u);
        EXPECT_EQ(fb.clip_p2_FB, 4000u);
    }
}

TEST(Sdr2HdrOutput, GainCurveIndex) {
    // The goal index is the target's excess over the panel, times 27, divided by the panel
    // brightness and rounded. A target of 1000 on a 400-nit panel gives (600*27 + 200)/400 = 41.
    // The index normally moves one step per call toward the goal. Fixed and static indices are
    // taken directly, but both stop at 24.
    const struct {
        uint32_t prev, scene_change, tgt, tgt_1;
        uint32_t fixed_en, fixed_idx, dynamic, static_idx;
        uint32_t expect;
    } cases[] = {
        {0, 0, 400, 400, 0, 0, 1, 0, 0},     // stays at 0
        {5, 0, 400, 400, 0, 0, 1, 0, 4},     // steps down toward 0
        {20, 1, 500, 1000, 0, 0, 1, 0, 7},   // darker new scene: jumps to (100*27+200)/400
        {20, 0, 500, 1000, 0, 0, 1, 0, 19},  // same without the scene change
        {3, 0, 1000, 1000, 0, 0, 1, 0, 4},   // target 41: one step up
        {3, 0, 400, 400, 1, 99, 1, 0, 24},   // fixed index beyond the pool
        {3, 0, 400, 400, 0, 0, 0, 30, 24},   // static index beyond the pool
        {3, 0, 400, 400, 0, 0, 0, 6, 6},
    };
    for (const auto& c : cases) {
        auto o = vt_test::make_sdr2hdr();
        SDR2HDRFWMemberVariable& mv = *o->pSDR2HDRFWMV;
        SDR2HDRFWReg& reg = *o->pSDR2HDRFWReg;
        mv.panel_nits = 400;
        mv.hw_src_nits_1 = 4096;
        mv.gain_curve_idx_1 = c.prev;
        mv.scene_change_flag = c.scene_change;
        mv.tgt_nits = c.tgt;
        mv.tgt_nits_1 = c.tgt_1;
        reg.dynamic_mode_fix_gain_curve_en = c.fixed_en;
        reg.dynamic_mode_fixed_gain_curve_idx = c.fixed_idx;
        reg.dynamic_rendering = c.dynamic;
        reg.static_mode_gain_curve_idx = c.static_idx;
        o->gain_curve_gen_fw(nullptr, &mv, &reg);
        // The index is updated in place and becomes the starting point of the next call. The
        // chosen curve is copied to the member variables first, and gain_curve_hw_setting then
        // passes that copy to the output.
        EXPECT_EQ(mv.gain_curve_idx_1, c.expect) << "prev " << c.prev << " tgt " << c.tgt;
        EXPECT_EQ(std::memcmp(mv.GainCurve, GainCurve_pool[c.expect], sizeof mv.GainCurve), 0);
        auto out = std::make_unique<SDR2HDROUTPUT>();
        o->gain_curve_hw_setting(out.get(), &mv);
        EXPECT_EQ(std::memcmp(out->GainCurve, mv.GainCurve, sizeof mv.GainCurve), 0);
    }
}

TEST(Sdr2HdrOutput, LevelsThroughTheHostProperties) {
    vt_test::Properties props;
    auto o = vt_test::make_sdr2hdr();
    // One tag without a name must not stop the refresh. Its level stays at 100 and it is logged as
    // (null).
    o->log_tag[6] = nullptr;
    {
        LogCapture log;  // LIBPQ_LOG not verbose: levels stay off
        o->logMechanism(nullptr);
        EXPECT_EQ(o->log_state_list[0], 100);
        EXPECT_EQ(log.lines().size(), 0u);
    }
    props.set("log.tag.LIBPQ_LOG", "V");
    props.set("log.tag.SDR2HDREntryFlag", "D");
    props.set("log.tag.SDR2HDRContentStream", "I");
    {
        LogCapture log;
        o->logMechanism(nullptr);
        EXPECT_EQ(o->log_state_list[0], 3);
        EXPECT_EQ(o->log_state_list[7], 4);
        EXPECT_EQ(o->log_state_list[6], 100);
        EXPECT_EQ(log.count("PQ_HDR", "logMechanism: ** LogStateUpdate **"), 1);
        EXPECT_EQ(log.count("PQ_HDR", "logMechanism: log_tag: SDR2HDREntryFlag state: 3"), 1);
        EXPECT_EQ(log.count("PQ_HDR", "logMechanism: log_tag: (null) state: 100"), 1);
        EXPECT_EQ(log.count("PQ_HDR", "log_tag: SDR2HDRContentStream state: 4"), 1);
    }
    // Without a service or a name array the refresh is skipped.
    props.set("log.tag.SDR2HDREntryFlag", "V");
    // The tag now asks for verbose, which would be level 2. A level that is still 3 therefore
    // proves that the refresh did not run.
    delete o->pPQLoggingMechanism;
    o->pPQLoggingMechanism = nullptr;
    o->logMechanism(nullptr);
    EXPECT_EQ(o->log_state_list[0], 3);
    // Puts a service back so that the second half tests the missing name array alone.
    o->pPQLoggingMechanism = new PQLoggingMechanism(8);
    delete[] o->log_tag;
    o->log_tag = nullptr;
    o->logMechanism(nullptr);
    EXPECT_EQ(o->log_state_list[0], 3);
}
