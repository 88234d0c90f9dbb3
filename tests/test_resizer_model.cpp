// Resizer data model and tuning: layout, defaults, customer values, the
// per-frame tuning-set choice, dumps and debug prints.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "examples/resizer_host.h"
#include "test_support.h"
#include "vistune/sharpness.h"

using vt_test::Cust;
using vt_test::LogCapture;

namespace {

// The resizer's own error and table lines are counted under this tag. The customer-value loader is
// counted under a different one in CustomerValues.
const char kTag[] = "PQ_RSZ";

// Views a register block as an array of 32-bit words, so a test can check words by position
// instead of by field name.
int32_t* w32(void* p) { return static_cast<int32_t*>(p); }

// Entry k of both tables carries k in word 0 and a marker in its last word.
void fill_entries(CPQRszFW* fw) {
    // Eleven entries match the valid levels 0 to 10. The software and hardware markers use
    // different bases, 0x7700 + k and 0x6600 + k, so a value read back names both its table and
    // its entry.
    for (int k = 0; k < 11; ++k) {
        std::memset(&fw->RszEntrySWReg[k], 0, sizeof(RszReg));
        fw->RszEntrySWReg[k].tableMode = k;
        fw->RszEntrySWReg[k].isp_rf_switchratio6ntapacc = 0x7700 + k;
        std::memset(&fw->RszEntryHWReg[k], 0, sizeof(RszRegClearZoom));
        fw->RszEntryHWReg[k].etc_blend = 0x6600 + k;
    }
}

}  // namespace

// Sizes and offsets tie the name tables to the structs, one name per 32-bit word. 224 bytes are 56
// words, so index 55 is the last software name. Offset 84 in the input is word 21, where the name
// table must switch to the first hardware field. Offset 156 in the output is word 39, so index 38
// is the last name before its hardware block. Adding a field means moving the names and these
// numbers together.
TEST(ResizerModel, Layout) {
    EXPECT_EQ(sizeof(RszReg), 224u);
    EXPECT_EQ(sizeof(RszRegClearZoom), 260u);
    EXPECT_EQ(offsetof(RszInput, hwReg), 84u);
    EXPECT_EQ(offsetof(RszOutput, hwReg), 156u);
    EXPECT_STREQ(RszReg_cmparam[55], "isp_rf_switchratio6ntapacc");
    EXPECT_STREQ(RszInput_cmparam[21], "ibse_gaincontrol_coring_value");
    EXPECT_STREQ(RszInput_cmparam[50], "cropSubpixHeight");
    EXPECT_STREQ(RszOutput_cmparam[38], "TapAdaptSlope");
    EXPECT_STREQ(RszOutput_cmparam[63], "ibse_ylevel_p256");
    EXPECT_STREQ(RszOutput_cmparam[67], "c42InterpEn");
}

// A host-created object holds a pattern where it was not set up; the
// defaults cover words 0-50 and leave 51-55 as they were.
TEST(ResizerModel, DefaultsAndPlatformCopy) {
    std::unique_ptr<CPQRszFW> fw(new CPQRszFW);
    // The fill comes before initialize so that a word the defaults write can be told from a word
    // they skip. Zeroed memory would hide a missing default of 0.
    std::memset(static_cast<void*>(fw.get()), 0x5A, sizeof(CPQRszFW));
    fw->initialize();
    const RszReg& r = fw->m_rszReg;
    struct {
        int32_t got, want;
    } const sw[] = {{r.tableMode, 0},           {r.defaultUpTable, 9},        {r.defaultDownTable, 17},
                    {r.switchRatio6Tap6nTap, 1}, {r.switchRatio6nTapAcc, 24}, {r.dynibse_gain, 0},
                    {r.dynIBSE_gain_max, 31},    {r.tapAdaptSlope, 8},         {r.tapAdapt_slope_clip2, -7},
                    {r.tapAdapt_slope_ratio_thr1, 1536}, {r.IBSE_clip_thr_clip1, 2}, {r.IBSE_clip_thr_max, 255},
                    {r.IBSE_clip_ratio_clip2, -1}, {r.IBSE_gaincontrol_gain, 64},
                    {r.IBSE_gaincontrol_gain_clip2, 10}, {r.IBSE_gaincontrol_gain_max, 255}};
    for (auto const& c : sw) EXPECT_EQ(c.got, c.want);
    for (int k = 51; k < 56; ++k) EXPECT_EQ(static_cast<uint32_t>(w32(&fw->m_rszReg)[k]), 0x5A5A5A5Au) << k;

    const RszRegClearZoom& h = fw->m_rszHWReg;
    // The luma points do not rise throughout: the values checked here climb from 0 through 72 to
    // 128 at p128, then fall to 107 and 86.
    EXPECT_EQ(h.IBSE_gaincontrol_coring_value, 3);
    EXPECT_EQ(h.IBSE_ylevel_p48, 72);
    EXPECT_EQ(h.IBSE_ylevel_p0, 0);
    EXPECT_EQ(h.IBSE_ylevel_p128, 128);
    EXPECT_EQ(h.IBSE_ylevel_p192, 107);
    EXPECT_EQ(h.IBSE_ylevel_p256, 86);
    EXPECT_EQ(h.signal_enhance_mod, 1);
    EXPECT_EQ(h.etc_ring_ctrl_gaincontrol_bound, 256);
    EXPECT_EQ(h.etc_sim_prot_gaincontrol_softratio, 0);
    EXPECT_EQ(h.etc_blend, 5);

    // The platform copies must hold the finished defaults, because later frames are restored from
    // them. Words 51 to 55 match in either case, since both blocks began with the same fill.
    EXPECT_EQ(std::memcmp(&fw->m_rszRegPlatform, &fw->m_rszReg, sizeof(RszReg)), 0);
    EXPECT_EQ(std::memcmp(&fw->m_rszHWRegPlatform, &fw->m_rszHWReg, sizeof(RszRegClearZoom)), 0);
    // Entry tables, levels and logger members are the host's.
    EXPECT_EQ(static_cast<uint32_t>(fw->RszLevel[0]), 0x5A5A5A5Au);
}

// An object made without the host's set-up has defined contents and runs.
TEST(ResizerModel, ObjectWithoutHostSetUp) {
    // Unlike the previous test, nothing is written into the object first, so these values come
    // from construction alone.
    CPQRszFW fw;
    EXPECT_EQ(fw.m_logger, nullptr);
    EXPECT_EQ(fw.m_logLevels[0], 100);
    EXPECT_EQ(fw.m_logLevels[1], 100);
    EXPECT_EQ(fw.RszLevel[12], 0);
    RszInput in{};
    RszOutput out{};
    in.enable = 1;
    in.srcwidth = in.cropwidth = 640;
    in.srcheight = in.cropheight = 480;
    in.dstwidth = 1280;
    in.dstheight = 960;
    // Runs a whole frame in order: defaults, log set-up, table load, then calculation. The logger
    // pointer is still null here, so each step has to cope without one.
    fw.initialize();
    fw.logMechanism(&in);
    fw.onLoadTable(&in);
    fw.onCalculate(&in, &out);
    // The step is (source - 1) / (destination - 1) in fixed point, with 32768 standing for 1.0.
    // 639 x 32768 / 1279 is 16371.19, and the fraction is dropped.
    EXPECT_EQ(out.coeffStepX, 16371);  // floor(639/1279 * 32768)
    // Null arguments must be accepted by both entry points. Nothing is checked afterwards: the
    // test passes if the calls return.
    fw.onCalculate(nullptr, &out);
    fw.onCalculate(&in, nullptr);
    fw.onLoadTable(nullptr);
}

// One body serves each customer-library set-up, and cust_mode tells which one is running. Only
// Both expects customer values, and only None expects the warning. Any other mode expects the
// built-in values without a warning.
TEST(ResizerCust, CustomerValues) {
    LogCapture log;
    ResizerHost host(false);
    CPQRszFW& fw = *host.fw;
    // A known pattern in the level table shows later whether the load replaced it or left it
    // alone.
    std::memset(fw.RszLevel, 0x11, sizeof fw.RszLevel);
    // The customer values are read during this call, so the log capture has to exist before it.
    fw.onInitPlatform(RszInitParam{}, nullptr);
    const bool both = vt_test::cust_mode() == Cust::Both;
    EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] [RSZ][PQRSZ][WARNING] No libvistune_cust.so"),
              vt_test::cust_mode() == Cust::None ? 1 : 0);
    EXPECT_EQ(fw.m_rszReg.tableMode, both ? 1 : 0);
    EXPECT_EQ(fw.m_rszReg.switchRatio6nTapAcc, both ? 16 : 24);
    EXPECT_EQ(fw.m_rszReg.dynIBSE_gain_max, both ? 20 : 31);
    EXPECT_EQ(fw.m_rszReg.IBSE_gaincontrol_gain_clip2, both ? 5 : 10);
    EXPECT_EQ(fw.m_rszHWReg.IBSE_ylevel_p16, both ? 30 : 24);
    EXPECT_EQ(fw.m_rszHWReg.IBSE_ylevel_alpha, both ? 12 : 16);
    EXPECT_EQ(fw.m_rszHWReg.IBSE_ylevel_p32, 48);  // no symbol: built-in value
    // The copies are compared after the customer values went in. They must include those values,
    // or the first frame without a scenario would bring the built-in ones back.
    EXPECT_EQ(std::memcmp(&fw.m_rszRegPlatform, &fw.m_rszReg, sizeof(RszReg)), 0);
    EXPECT_EQ(std::memcmp(&fw.m_rszHWRegPlatform, &fw.m_rszHWReg, sizeof(RszRegClearZoom)), 0);
    if (both) {
        EXPECT_EQ(fw.RszLevel[12], 2);
        // The customer tables mark their entries too: 0x5100 + k in the software table and 40 + k
        // in the hardware table, so entry 10 reads 50 and entry 2 reads 42 further down.
        EXPECT_EQ(fw.RszEntrySWReg[7].tableMode, 7);
        EXPECT_EQ(fw.RszEntrySWReg[7].isp_rf_switchratio6ntapacc, 0x5107);
        EXPECT_EQ(fw.RszEntryHWReg[10].etc_blend, 50);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load rsz_tableMode[1]"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load rsz_switchRatio6nTapAcc[16]"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load rsz_IBSE_gain_max = 20"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load rsz_IBSE_gaincontrol_gain_clip2 = 5"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load rsz_hw_IBSE_ylevel_p16[30]"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load rsz_hw_IBSE_ylevel_alpha[12]"), 1);
        for (const char* t : {"RszEntrySWReg", "RszLevel", "RszEntryHWReg"})
            EXPECT_EQ(log.count("ZUVuvovo", std::string("[VISTUNE] Load ") + t + "[0][]"), 1) << t;
        // Through a scenario frame: scenario 12 has level 2.
        host.in->is_ispscenario = 1;
        host.in->ispscenario = 12;
        fw.onLoadTable(host.in.get());
        EXPECT_EQ(fw.m_rszReg.tableMode, 2);
        EXPECT_EQ(host.in->hwReg.etc_blend, 42);
    } else {
        EXPECT_EQ(static_cast<uint32_t>(fw.RszLevel[12]), 0x11111111u);  // tables keep their contents
    }
}

// The scenario's level picks the entry; out-of-range scenarios (the whole
// word counts) and levels outside 0..10 take scenario 0 or entry 0.
TEST(ResizerModel, TuningSetByScenario) {
    struct Case {
        uint32_t scenario;
        int level_at_scenario;
        // Scenario 0 gets its own level, so a fallback to scenario 0 gives a different entry from
        // a fallback to entry 0. Scenario 13 ends at entry 4 through level_at_0, while level 11 at
        // scenario 5 ends at entry 0.
        int level_at_0;
        int want_entry;
        const char* error;  // expected error line (debug bit set)
        const char* used;
    } const cases[] = {
        {3, 6, 2, 6, nullptr, "mIspScenario: 3 ; mRszLevel: 6"},
        {12, 10, 2, 10, nullptr, "mIspScenario: 12 ; mRszLevel: 10"},
        {0x00050005, 6, 2, 2, "mIspScenario value out of range: 327685", "mIspScenario: 0 ; mRszLevel: 2"},
        {13, 6, 4, 4, "mIspScenario value out of range: 13", "mIspScenario: 0 ; mRszLevel: 4"},
        {5, -1, 2, 0, "mRszLevel value out of range: -1", "mIspScenario: 5 ; mRszLevel: 0"},
        {5, 11, 2, 0, "mRszLevel value out of range: 11", "mIspScenario: 5 ; mRszLevel: 0"},
        {5, INT32_MIN, 2, 0, "mRszLevel value out of range: -2147483648", "mIspScenario: 5 ; mRszLevel: 0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.scenario);
        ResizerHost host(false);
        fill_entries(host.fw.get());
        host.fw->RszLevel[0] = c.level_at_0;
        // The level table has 13 places, so an out-of-range scenario must not be used as an index
        // here. Its level_at_scenario is then simply not stored.
        if (c.scenario < 13) host.fw->RszLevel[c.scenario] = c.level_at_scenario;
        // Scenario 0x00050005 has 5 in its low half. Level 1 at place 5 would make a lookup that
        // cut the word to 16 bits pick entry 1 instead of the expected 2.
        host.fw->RszLevel[5] = c.scenario == 5 ? c.level_at_scenario : 1;
        host.in->is_ispscenario = 1;
        host.in->ispscenario = c.scenario;
        host.in->debugflagsrsz = 1;
        LogCapture log;
        host.fw->onLoadTable(host.in.get());
        EXPECT_EQ(host.fw->m_rszReg.tableMode, c.want_entry);
        EXPECT_EQ(host.fw->m_rszReg.isp_rf_switchratio6ntapacc, 0x7700 + c.want_entry);
        // The hardware set must reach both places, the frame's input and the object's own copy.
        EXPECT_EQ(host.in->hwReg.etc_blend, 0x6600 + c.want_entry);
        EXPECT_EQ(host.fw->m_rszHWReg.etc_blend, 0x6600 + c.want_entry);
        EXPECT_EQ(log.count(kTag, "[RSZFW][Error]"), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(log.count(kTag, c.error), 1);
        }
        EXPECT_EQ(log.count(kTag, std::string("onLoadTable: [RSZFW][onLoadTable] ") + c.used), 1);

        // Without the debug bit the same frame is silent.
        host.in->debugflagsrsz = 2;
        log.clear();
        host.fw->onLoadTable(host.in.get());
        EXPECT_EQ(log.count_tag(kTag), 0);
    }
}

// The next frame's onLoadTable rebuilds what a frame changed.
TEST(ResizerModel, NonScenarioFrameRestoresPlatformTuning) {
    ResizerHost host(false);
    fill_entries(host.fw.get());
    host.in->is_ispscenario = 1;
    host.in->ispscenario = 0;
    host.fw->onLoadTable(host.in.get());
    // A precondition for the rest: the scenario entry must really have replaced the tuning, or the
    // equality checked below would prove nothing.
    ASSERT_NE(std::memcmp(&host.fw->m_rszReg, &host.fw->m_rszRegPlatform, sizeof(RszReg)), 0);
    host.in->is_ispscenario = 0;
    host.geometry(3840, 2160, 1280, 720);  // downscaling clears IBSEEnable
    host.fw->onLoadTable(host.in.get());
    host.fw->onCalculate(host.in.get(), host.out.get());
    // onCalculate clears the switch in the working set only. The platform copy still has 1, which
    // is why the next load can bring it back.
    EXPECT_EQ(host.fw->m_rszReg.IBSEEnable, 0);
    host.fw->onLoadTable(host.in.get());
    EXPECT_EQ(std::memcmp(&host.fw->m_rszReg, &host.fw->m_rszRegPlatform, sizeof(RszReg)), 0);
    EXPECT_EQ(std::memcmp(&host.fw->m_rszHWReg, &host.fw->m_rszHWRegPlatform, sizeof(RszRegClearZoom)), 0);
    EXPECT_EQ(host.fw->m_rszReg.IBSEEnable, 1);

    RszInput in{};
    in.hwReg.etc_blend = 77;
    // Copies the hardware block embedded in an input into the object, so 77 must turn up in
    // m_rszHWReg.
    host.fw->TuningReg2HWReg(&in);
    EXPECT_EQ(host.fw->m_rszHWReg.etc_blend, 77);
}

// DumpReg takes an untyped pointer and chooses the name table by the count alone: 51 for the
// input, 56 for the software block, 68 for the output. Pointer and count must therefore agree. The
// value 1280 prints as 0x00000500.
TEST(ResizerModel, DumpReg) {
    ResizerHost host(false);
    struct Case {
        int count;
        const char* first;
        const char* last;
    } const cases[] = {{51, "srcwidth = 0x00000500\n", "cropSubpixHeight = "},
                       {56, "tablemode = 0x00000000\n", "isp_rf_switchratio6ntapacc = "},
                       {68, "rszEnable = ", "c42InterpEn = "}};
    RszInput in{};
    in.srcwidth = 1280;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.count);
        void* values = c.count == 51 ? static_cast<void*>(&in)
                                     : c.count == 56 ? static_cast<void*>(&host.fw->m_rszReg)
                                                     : static_cast<void*>(host.out.get());
        std::string buf(8192, '\0');
        int offset = 0;
        EXPECT_EQ(host.fw->DumpReg(values, &buf[0], offset, 8192, c.count), 1);
        // The offset comes back by reference as the number of characters written, and the rest of
        // the buffer is still zeros.
        const std::string text = buf.substr(0, static_cast<size_t>(offset));
        int lines = 0;
        for (char ch : text) lines += ch == '\n';
        EXPECT_EQ(lines, c.count);
        EXPECT_EQ(text.rfind(c.first, 0), 0u);
        // The search starts at size - 2 to step over the final newline, so it finds the end of the
        // line before. In "a\nb\n" it starts at index 2, finds index 1, and the last line begins
        // at 2.
        const size_t last_line = text.rfind('\n', text.size() - 2) + 1;
        EXPECT_EQ(text.compare(last_line, std::strlen(c.last), c.last), 0);
    }
    // Another count writes nothing; a short buffer still reports 1.
    char small[64];
    int offset = 0;
    EXPECT_EQ(host.fw->DumpReg(&in, small, offset, sizeof small, 52), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(host.fw->DumpReg(&in, small, offset, sizeof small, 51), 1);
    EXPECT_GT(offset, 0);
    // Staying under 64 shows that the text was cut to the buffer and the offset did not run on
    // past its end.
    EXPECT_LT(offset, 64);
}

// Debug prints: field order, ultraResEnable before IBSEEnable, no
// dynibse_gain; luma points ascending and alpha last. They come with a
// scenario frame while the second level is on.
TEST(ResizerModel, TuningPrints) {
    ResizerHost host(false);
    fill_entries(host.fw.get());
    // Entry 0 is the one this frame loads, so it gets the platform defaults in place of the
    // markers. The printed values then are known, such as 255 for the last software line.
    host.fw->RszEntrySWReg[0] = host.fw->m_rszRegPlatform;
    host.fw->RszEntryHWReg[0] = host.fw->m_rszHWRegPlatform;
    host.in->is_ispscenario = 1;
    LogCapture log;
    host.fw->onLoadTable(host.in.get());
    EXPECT_EQ(log.count_tag(kTag), 0);
    // The first load printed nothing at the level the host had set. Lowering the second level to 3
    // is the only change before the second load.
    host.fw->m_logLevels[1] = 3;
    host.fw->onLoadTable(host.in.get());
    std::vector<std::string> sw, hw;
    for (auto const& l : log.lines()) {
        if (l.text.find("[UR_RSZ][SWReg][In] ") != std::string::npos) sw.push_back(l.text);
        if (l.text.find("[UR_RSZ][HWReg][In] ") != std::string::npos) hw.push_back(l.text);
    }
    ASSERT_EQ(sw.size(), 50u);
    ASSERT_EQ(hw.size(), 25u);
    EXPECT_EQ(sw[0], "print_RszSWReg: [UR_RSZ][SWReg][In] tableMode                        : 0");
    EXPECT_NE(sw[6].find("ultraResEnable "), std::string::npos);
    EXPECT_NE(sw[7].find("IBSEEnable "), std::string::npos);
    EXPECT_NE(sw[11].find("dynIBSE_gain_ratio_thr0 "), std::string::npos);
    EXPECT_NE(sw[49].find("IBSE_gaincontrol_gain_max        : 255"), std::string::npos);
    EXPECT_EQ(hw[0], "print_RszHWReg: [UR_RSZ][HWReg][In] IBSE_gaincontrol_coring_value    : 3");
    EXPECT_NE(hw[7].find("IBSE_ylevel_p0 "), std::string::npos);
    EXPECT_NE(hw[8].find("IBSE_ylevel_p16 "), std::string::npos);
    EXPECT_NE(hw[23].find("IBSE_ylevel_p256 "), std::string::npos);
    EXPECT_NE(hw[24].find("IBSE_ylevel_alpha "), std::string::npos);
}
