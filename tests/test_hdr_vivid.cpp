// HDR Vivid: metadata defaults and parser, set-up and customer entries, the
// CUVA curve rules, the tone registers, the gain curve and its invariants
// over synthetic streams, degenerate input and the log categories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/vt_math.h"
#include "hdr/vivid_gain_grid.h"
#include "hdr/vivid_gain_sampling.h"
#include "platform/vistune_platform.h"
#include "test_support.h"
#include "vistune/common.h"
#include "vistune/hdr.h"

namespace {

using vt_test::Cust;

// Tag under which the log checks count this object's lines. The load messages of onInitPlatform
// are the exception: without a customer library they come under another tag, as the customer entry
// test shows.
const char kTag[] = "PQ_HDRVivid";
// Category names in index order: name i goes into log_tag[i] and its level is held in
// log_state_list[i]. The log tests rely on this pairing: setting the property "log.tag." plus the
// first name changes log_state_list[0]. Reordering the table would therefore break tests that
// write or read a level by number.
const char* const kNames[8] = {
    "HDRVividEntryFlag",
    "HDRVividInputHDRVIVIDFWReg",
    "HDRVividInputFirewareMemberVariable",
    "HDRVividOutputHDRVIVIDINPUT",
    "HDRVividOutputHDRVIVIDOUTPUT",
    "HDRVividOutputGainCurve",
    "HDRVividContentFrame",
    "HDRVividContentStream",
};

// Reads 32-bit word k of the record, counted from its start, so that tables can name fields by
// number. The copy through memcpy avoids reading the struct through a pointer of another type. k
// must stay below 106, the number of words copied.
uint32_t word(const __HDRVIVID_Dynamic_MetaData__& m, int k) {
    uint32_t w[106];
    std::memcpy(w, &m, sizeof(w));
    return w[k];
}

// Changes word k alone: the whole record is copied out, one word replaced and the whole copied
// back, so the other 105 words keep their values.
void set_word(__HDRVIVID_Dynamic_MetaData__& m, int k, uint32_t v) {
    uint32_t w[106];
    std::memcpy(w, &m, sizeof(w));
    w[k] = v;
    std::memcpy(&m, w, sizeof(w));
}

// The parsed record holds one double per word of the raw one, at the same index. A case can
// therefore write raw word k with set_word and look for its result in parsed word k.
double parsed_word(const __HDRVIVID_Dynamic_MetaData_Parsed__& p, int k) {
    double w[106];
    std::memcpy(w, &p, sizeof(w));
    return w[k];
}

// The object as a host sets it up: garbage first, then the pointers, the
// log-level service and the names, then the documented initialisation.
struct Host {
    // The firmware object is on the heap and owned here, while the records below are what its raw
    // pointers refer to. They must live as long as the object is used, which holds because they
    // are members of the same Host.
    std::unique_ptr<CPQHDRVIVIDFW> o;
    // Target of pHDRVIVID_Dynamic_MetaData. onInitCommon copies the metadata it is given into this
    // record; frames get theirs from meta through the onCalculate argument.
    __HDRVIVID_Dynamic_MetaData__ streamMeta;
    // The tuning that frames read through pHDRVIVID_FWReg. onInitCommon overwrites it with the
    // built-in values, so a test that wants another display maximum, norm or gain must set it
    // after the constructor and before frame().
    HDRVIVID_FWReg active;
    DHDRINPUT in;
    std::unique_ptr<DHDROUTPUT> out{new DHDROUTPUT};
    // The record passed to each frame. The constructor leaves the defaults in it, so a test edits
    // just the fields it is about.
    __HDRVIVID_Dynamic_MetaData__ meta;

    // The order matters. The pointers and levels are set before initReg because initReg keeps them
    // and clears the rest, and onInitCommon comes last because it writes through those pointers.
    // masteringNits becomes the mastering maximum of the input, which onInitCommon turns into
    // masterDisplaySet.
    explicit Host(uint32_t masteringNits = 1000) : o(new CPQHDRVIVIDFW) {
        // The fill makes a field that the initialisation forgets show up as garbage instead of a
        // lucky zero. It also wipes everything the constructor set, so nothing of the object may
        // be used before the assignments below.
        std::memset(static_cast<void*>(o.get()), 0xA5, sizeof(CPQHDRVIVIDFW));
        o->pPQLoggingMechanism = new PQLoggingMechanism(8);
        o->log_tag = new char*[8];
        for (int i = 0; i < 8; ++i) o->log_tag[i] = const_cast<char*>(kNames[i]);
        // 100 is the disabled level that logMechanism prints as ANDROID_LOG_DISABLE. With it the
        // categories stay silent until a test lowers a level or sets the log properties.
        for (int32_t& l : o->log_state_list) l = 100;
        o->pHDRVIVID_Dynamic_MetaData = &streamMeta;
        o->pHDRVIVID_FWReg = &active;
        o->pHDRVIVID_FWMV = &o->HDRVIVID_FWMV;
        o->initReg();
        o->initHDRVividRegEntry();
        // initDynamicMetadata writes words 0 to 101 only, so the last four words would hold stack
        // garbage without this clear.
        std::memset(&meta, 0, sizeof(meta));
        o->initDynamicMetadata(&meta);
        std::memset(&in, 0, sizeof(in));
        in.HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance = masteringNits;
        // A recognisable pattern in the output lets later checks tell registers a frame wrote from
        // those it left alone.
        std::memset(out.get(), 0x5A, sizeof(DHDROUTPUT));
        o->onInitCommon(&meta, &in, out.get());
    }

    // The last two arguments are null because the result does not depend on them, as
    // SameInputSameOutputWhateverUnusedArguments checks. The registers land in out and the curve
    // and its diagnostics stay in the object.
    void frame() { o->onCalculate(&in, out.get(), &meta, nullptr, nullptr); }

    // The frame's curve as the gain step evaluates it.
    CuvaCurve curve() const { return hdrvivid::frame_curve(*o); }
};

// ---------------------------------------------------------------------------
// Metadata defaults and parser

TEST(HdrVividMetadata, DefaultsFillWords0To101Only) {
    Host h;
    __HDRVIVID_Dynamic_MetaData__ m;
    std::memset(&m, 0xFF, sizeof(m));
    h.o->initDynamicMetadata(&m);
    // Non-zero defaults by word; every other word up to 101 is 0.
    const std::vector<std::pair<int, uint32_t>> nonzero = {
        {0, 38},   {1, 4},     {2, 5},     {3, 1},   {5, 2299},  {6, 2895}, {7, 3750}, {8, 1},
        {9, 1},    {10, 2770}, {11, 2080}, {12, 1},  {16, 7733}, {18, 24},  {20, 727}, {24, 10},
        {26, 1},   {28, 1},    {30, 1},    {32, 1},  {34, 4},    {37, 1},   {39, 1},   {44, 1},
        {84, 127}, {88, 1},    {89, 2},    {90, 38}, {91, 25}};
    // Starts at zero throughout, so a word missing from the list above is expected to be cleared.
    // As the record was filled with 0xFF beforehand, a word the defaults skip reads 0xFFFFFFFF and
    // fails.
    uint32_t expect[102] = {};
    for (const auto& e : nonzero) expect[e.first] = e.second;
    for (int k = 0; k < 102; ++k) EXPECT_EQ(word(m, k), expect[k]) << "word " << k;
    // The four words past the defaults must still hold the 0xFF fill, which shows that the
    // initialisation stops at word 101.
    for (int k = 102; k < 106; ++k) EXPECT_EQ(word(m, k), 0xFFFFFFFFu) << "word " << k;
}

// Each case puts one code into an otherwise zero record and checks the converted double at the
// same index. A second part checks which words the parser leaves unwritten.
TEST(HdrVividMetadata, ParserConversions) {
    Host h;
    struct Case {
        int word;
        uint32_t code;
        double value;
        int modeWord;  // -1, or the mode word to set to modeCode first
        uint32_t modeCode;
    };
    // Strength codes are centred on 127: code 1 gives (1 - 127) / 127 = -126/127 and code 254
    // gives 1. Code 0 is special and gives 0, not the -1 of that formula. The targeted maximum has
    // such a special code too: 2080 passes through as 2080.0, while its neighbour 2081 is divided
    // by 4095.
    const Case cases[] = {
        {38, 0, 1.0, -1, 0},        // P3Spline_num code 0
        {10, 2080, 2080.0, -1, 0},  // targeted maximum, special code
        {10, 2081, 2081 / 4095.0, -1, 0},
        {80, 0, 0.0, -1, 0},  // strength
        {80, 127, 0.0, -1, 0},
        {80, 1, -126 / 127.0, -1, 0},
        {84, 254, 1.0, -1, 0},
        {48, 255, 1.0, 40, 0},  // mode-0 slope code
        {53, 255, 1.1, 45, 1},  // mode-1 slope code
        {90, 38, 0.0, -1, 0},   // colour saturation gain
        {105, 200, 1.0, -1, 0},
        {16, 1638, 1.0, -1, 0},
        {20, 1023, 1.0, -1, 0},
        {22, 4092, 1.0, -1, 0},
        {34, 127, 1.0, -1, 0},
        {5, 4095, 1.0, -1, 0},
        {73, 4095, 1.0, -1, 0},
        {31, 2, 2.0, -1, 0},
    };
    for (const Case& c : cases) {
        __HDRVIVID_Dynamic_MetaData__ raw;
        std::memset(&raw, 0, sizeof(raw));
        set_word(raw, c.word, c.code);
        // Slope codes have two scales, chosen by the mode word of the same entry: code 255 means
        // 1.0 under mode 0 and 1.1 under mode 1. The mode must be in the record before parsing.
        if (c.modeWord >= 0) set_word(raw, c.modeWord, c.modeCode);
        __HDRVIVID_Dynamic_MetaData_Parsed__ p;
        std::memset(&p, 0, sizeof(p));
        h.o->parse_dynamic_metadata(&raw, &p);
        EXPECT_DOUBLE_EQ(parsed_word(p, c.word), c.value)
            << "word " << c.word << " code " << c.code;
    }

    // Entries 2 and 3 of each set are not converted.
    __HDRVIVID_Dynamic_MetaData__ raw;
    // Every code becomes 0x11111111, which is non-zero, so a word that is converted cannot stay at
    // the -7 the parsed record is filled with below.
    std::memset(&raw, 0x11, sizeof(raw));
    __HDRVIVID_Dynamic_MetaData_Parsed__ p;
    double poison[106];
    for (double& d : poison) d = -7.0;
    std::memcpy(&p, poison, sizeof(p));
    h.o->parse_dynamic_metadata(&raw, &p);
    // Each of the two sets has four spline entries, and these are the words of the third and
    // fourth. Modes are words 40 to 47, slope codes 48 to 55, thresholds 56 to 79 with three per
    // entry, and strengths 80 to 87. Entry 2 of set 0 thus begins its thresholds at 56 + 2 * 3 =
    // 62.
    for (int k : {42, 43, 46, 47, 50, 51, 54, 55, 62, 67, 74, 79, 82, 83, 86, 87})
        EXPECT_EQ(parsed_word(p, k), -7.0) << "word " << k;
    // Word 61 is the last threshold of entry 1, directly before the first skipped one. It must be
    // converted, so a parser that stops an entry too early fails here.
    EXPECT_NE(parsed_word(p, 61), -7.0);
}

// ---------------------------------------------------------------------------
// Set-up

TEST(HdrVividSetup, InitRegClearsAllButHostPointersAndLevels) {
    Host h;
    CPQHDRVIVIDFW& o = *h.o;
    o.log_state_list[2] = 3;
    // A frame first fills the curve and the diagnostics, so the zeros checked below come from
    // initReg and not from the set-up.
    h.frame();
    o.initReg();
    EXPECT_EQ(o.pHDRVIVID_FWReg, &h.active);
    EXPECT_EQ(o.pHDRVIVID_Dynamic_MetaData, &h.streamMeta);
    EXPECT_EQ(o.pHDRVIVID_FWMV, &o.HDRVIVID_FWMV);
    EXPECT_NE(o.pPQLoggingMechanism, nullptr);
    EXPECT_EQ(o.log_state_list[2], 3);
    EXPECT_EQ(o.dGainCurve[100], 0.0);
    EXPECT_EQ(o.masterDisplaySet, 0.0);
    EXPECT_EQ(o.iHDRVividRegEntry[1].max_display_luminance, 0u);
    EXPECT_EQ(o.reserved1[215], 0u);
    // The member block lies inside the object, so it is cleared with it although pHDRVIVID_FWMV
    // keeps pointing there. The check goes byte by byte to cover every field and array.
    const uint8_t* mv = reinterpret_cast<const uint8_t*>(&o.HDRVIVID_FWMV);
    for (size_t i = 0; i < sizeof(HDRFWMemberVariable); ++i) ASSERT_EQ(mv[i], 0) << i;
}

// The active tuning and customer entry 0 get odd values first. The built-in 300, 300, 2048, 2048
// must then replace the active one, which shows that neither the old tuning nor the customer entry
// feeds the per-stream set-up.
TEST(HdrVividSetup, InitCommonWritesBuiltInTuningAndMastering) {
    Host h(1000);
    h.active = HDRVIVID_FWReg{1, 2, 3, 4};
    h.o->iHDRVividRegEntry[0] = HDRVIVID_FWReg{9, 9, 9, 9};
    h.meta.average_maxrgb = 1234;
    h.o->onInitCommon(&h.meta, &h.in, h.out.get());
    EXPECT_EQ(h.active.max_display_luminance, 300u);
    EXPECT_EQ(h.active.output_luminance_norm, 300u);
    EXPECT_EQ(h.active.global_gain_numerator, 2048u);
    EXPECT_EQ(h.active.global_gain_denominator, 2048u);
    EXPECT_EQ(h.streamMeta.average_maxrgb, 1234u);
    EXPECT_EQ(h.o->HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance, 1000u);
    // PQ of 1000 nits, single precision.
    EXPECT_EQ(h.o->masterDisplaySet,
              static_cast<double>(static_cast<float>(CPQHDRVIVIDFW::PQ_encode(1000.0))));
    // The comparison above uses the same PQ_encode as the code under test and would pass with a
    // wrong curve. This literal pins the PQ value of 1000 nits on its own.
    EXPECT_NEAR(h.o->masterDisplaySet, 0.7518, 1e-4);
}

TEST(HdrVividSetup, MemberVariableCopyAndLoggingOnlyOperations) {
    Host h;
    std::unique_ptr<HDRFWMemberVariable> mv(new HDRFWMemberVariable);
    std::memset(static_cast<void*>(mv.get()), 0x3C, sizeof(HDRFWMemberVariable));
    std::unique_ptr<HDRFWMemberVariable> target(new HDRFWMemberVariable);
    // A target outside the object shows that the copy goes through the pointer and not straight
    // into the object's own member.
    h.o->pHDRVIVID_FWMV = target.get();
    h.o->setHDRVIVID_FWMemberVariable(mv.get());
    EXPECT_EQ(std::memcmp(target.get(), mv.get(), sizeof(HDRFWMemberVariable)), 0);
    h.o->pHDRVIVID_FWMV = &h.o->HDRVIVID_FWMV;

    // Level 3 switches on category 0, whose lines report the entry of each operation. At the
    // host's level of 100 the capture below would stay empty.
    h.o->log_state_list[0] = 3;
    vt_test::LogCapture log;
    int sel = 42;
    h.o->Application_Selector(static_cast<APPLICATION_E>(3), &h.meta, &sel);
    h.o->initHDRVIVIDShareMemory(nullptr);
    EXPECT_EQ(sel, 42);
    // Two calls leave three lines because custParamMapping logs its own entry as well. The
    // selector value stays 42: these operations only log.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text,
              "Application_Selector: ** [INFO] [Entry_Flag] [HDRVivid] [ Application_Selector ] **");
    EXPECT_EQ(log.lines()[1].text,
              "custParamMapping: ** [INFO] [Entry_Flag] [HDRVivid] [ custParamMapping ] **");
    EXPECT_EQ(log.lines()[2].tag, kTag);
}

// The expected result depends on which customer library the test process runs with, which
// cust_mode() reports. A missing library, or one without the entries, leaves the built-in tuning
// in both. With the entries present, each one gets its own values.
TEST(HdrVividCust, CustomerEntriesLoadIntoBothEntries) {
    Host h;
    vt_test::LogCapture log;
    char name[] = "vt_test_hdrvivid_entries";
    h.o->onInitPlatform(name);
    const HDRVIVID_FWReg builtin{300, 300, 2048, 2048};
    auto eq = [](const HDRVIVID_FWReg& a, const HDRVIVID_FWReg& b) {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    };
    switch (vt_test::cust_mode()) {
        case Cust::None:
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
            EXPECT_EQ(log.lines()[0].prio, ANDROID_LOG_ERROR);
            EXPECT_EQ(log.lines()[0].text, "[VISTUNE] [PQHDRVIVID][WARNING] No libvistune_cust.so");
            EXPECT_TRUE(eq(h.o->iHDRVividRegEntry[0], builtin));
            EXPECT_TRUE(eq(h.o->iHDRVividRegEntry[1], builtin));
            break;
        case Cust::Base:  // the entries live in the customer library only
            EXPECT_TRUE(log.lines().empty());
            EXPECT_TRUE(eq(h.o->iHDRVividRegEntry[0], builtin));
            EXPECT_TRUE(eq(h.o->iHDRVividRegEntry[1], builtin));
            break;
        case Cust::Both:
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].text, "[VISTUNE] Load vt_test_hdrvivid_entries[0][]");
            EXPECT_TRUE(eq(h.o->iHDRVividRegEntry[0], (HDRVIVID_FWReg{500, 400, 3072, 2048})));
            EXPECT_TRUE(eq(h.o->iHDRVividRegEntry[1], (HDRVIVID_FWReg{1000, 1000, 1, 3})));
            break;
    }
    // The per-stream set-up still writes the built-in active tuning, and
    // initReg wipes the entries.
    h.o->onInitCommon(&h.meta, &h.in, h.out.get());
    // Loaded customer values stay in iHDRVividRegEntry. The active tuning is built-in in all three
    // modes, so a customer entry does not reach the frame by this route.
    EXPECT_TRUE(eq(h.active, builtin));
    h.o->initReg();
    EXPECT_TRUE(eq(h.o->iHDRVividRegEntry[0], (HDRVIVID_FWReg{0, 0, 0, 0})));
}

// ---------------------------------------------------------------------------
// Tone registers and gain-curve scale

TEST(HdrVividRegisters, KneesAndGlobalGainSlopes) {
    struct Case {
        uint32_t num, den;
        uint32_t slope;
    };
    // The slope is numerator * 4096 / denominator, cut to an integer: 3/2 gives 6144 and 1/3 gives
    // 1365 from 1365.33. The product needs more than 32 bits, since 0xFFFFFFFF * 4096 has to
    // saturate at 0x7FFFFFFF and not wrap.
    const Case cases[] = {
        {2048, 2048, 4096}, {3, 2, 6144},
        {1, 3, 1365},       {0xFFFFFFFFu, 1, 0x7FFFFFFFu},  // saturates, never wraps
        {5, 0, 0},                                          // a divisor of 0 yields 0
    };
    for (const Case& c : cases) {
        Host h;
        h.active.global_gain_numerator = c.num;
        h.active.global_gain_denominator = c.den;
        vt_test::LogCapture log;
        h.frame();
        const DHDROUTPUT& out = *h.out;
        const uint32_t slopes[16] = {
            out.reg_slope0,  out.reg_slope1,  out.reg_slope2,  out.reg_slope3,
            out.reg_slope4,  out.reg_slope5,  out.reg_slope6,  out.reg_slope7,
            out.reg_slope8,  out.reg_slope9,  out.reg_slope10, out.reg_slope11,
            out.reg_slope12, out.reg_slope13, out.reg_slope14, out.reg_slope15};
        for (uint32_t s : slopes) EXPECT_EQ(s, c.slope) << c.num << "/" << c.den;
        // A zero divisor is reported once for the frame, not once for each of the sixteen slopes,
        // and valid divisors report nothing.
        EXPECT_EQ(log.count(kTag, "global_gain_denominator is 0"), c.den == 0 ? 1 : 0);
        const uint32_t knees[16] = {out.reg_p1,  out.reg_p2,  out.reg_p3,  out.reg_p4,
                                    out.reg_p5,  out.reg_p6,  out.reg_p7,  out.reg_p8,
                                    out.reg_p9,  out.reg_p10, out.reg_p11, out.reg_p12,
                                    out.reg_p13, out.reg_p14, out.reg_p15, out.reg_p16};
        // Six real knees, then the unused ones parked at 65535, the top of the 16-bit range. They
        // are the same for every gain, including the zero divisor.
        const uint32_t expectKnees[16] = {15,    200,   900,   1800,  2300,  3000,  65535, 65535,
                                          65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
        for (int k = 0; k < 16; ++k) EXPECT_EQ(knees[k], expectKnees[k]) << "knee " << k + 1;
    }
}

TEST(HdrVividRegisters, NormalisationFactorScalesGainCurve) {
    struct Case {
        uint32_t norm;
        double factor;
    };
    // The factor is the integer part of 4000 / norm: 300 gives 13 from 13.33, 4000 gives 1, and
    // 9000 gives 0, which zeroes the whole curve. A norm of 0 also gives 0 but is logged, so the
    // two zero cases can be told apart.
    for (const Case& c : {Case{300, 13}, Case{4000, 1}, Case{9000, 0}, Case{0, 0}}) {
        Host h;
        h.active.output_luminance_norm = c.norm;
        vt_test::LogCapture log;
        h.frame();
        // Entry 0 stands for level 0, where no ratio of output to input exists. Its gain is taken
        // as 1, so the entry shows the bare factor, and the register holds factor * 65535, or 13 *
        // 65535 = 851955 for the default tuning.
        EXPECT_EQ(h.o->dGainCurve[0], c.factor) << c.norm;
        EXPECT_EQ(h.out->GainCurve[0], static_cast<uint32_t>(c.factor * 65535)) << c.norm;
        if (c.factor == 0) {
            for (int i = 0; i < 1024; ++i) ASSERT_EQ(h.out->GainCurve[i], 0u) << c.norm << " " << i;
        }
        EXPECT_EQ(log.count(kTag, "output_luminance_norm is 0"), c.norm == 0 ? 1 : 0);
    }
    Host h;
    h.frame();
    EXPECT_EQ(h.out->GainCurve[0], 851955u);
}

// ---------------------------------------------------------------------------
// CUVA curve rules

TEST(HdrVividCurve, TpaTableAndMaLimit) {
    // Each row pairs an m_p with the largest m_a allowed there. The limits fall as m_p rises, and
    // getCuvaBaseParameterAdjust interpolates between the rows, so a change here moves the curves
    // of all streams that reach the limit.
    EXPECT_EQ(TPA[0][0], 2.5);
    EXPECT_EQ(TPA[0][1], 0.99);
    EXPECT_EQ(TPA[1][0], 3.5);
    EXPECT_EQ(TPA[1][1], 0.879);
    EXPECT_EQ(TPA[2][0], 4.5);
    EXPECT_EQ(TPA[2][1], 0.777);
    EXPECT_EQ(TPA[3][0], 7.5);
    EXPECT_EQ(TPA[3][1], 0.54);

    Host h;
    struct Case {
        double m_p, limit;
    };
    // Between two rows the limit is linear: m_p 3.0 is halfway from 2.5 to 3.5 and gives (0.99 +
    // 0.879) / 2 = 0.9345. Outside the table the end values hold, 0.99 below 2.5 and 0.54 above
    // 7.5.
    for (const Case& c : {Case{1.0, 0.99}, Case{2.5, 0.99}, Case{3.0, 0.9345}, Case{4.0, 0.828},
                          Case{7.5, 0.54}, Case{9.0, 0.54}}) {
        CuvaCurve k{};
        k.m_p = c.m_p;
        // 2.0 exceeds every limit in the table, so each case takes the limiting branch. That
        // branch returns 1.0, stores the limited value in m_a_T too and drops the offset m_b.
        k.m_a = 2.0;
        k.m_b = 0.25;
        EXPECT_EQ(h.o->getCuvaBaseParameterAdjust(&k), 1.0) << c.m_p;
        EXPECT_NEAR(k.m_a, c.limit, 1e-12) << c.m_p;
        EXPECT_EQ(k.m_a_T, k.m_a);
        EXPECT_EQ(k.m_b, 0.0);
    }
    // At m_p 4.0 the limit is 0.828, so an m_a of 0.5 is within it. The call returns 0.0 and
    // leaves m_a and m_b alone, which the spline adjustment later reads as "no limit applied".
    CuvaCurve below{};
    below.m_p = 4.0;
    below.m_a = 0.5;
    below.m_b = 0.25;
    EXPECT_EQ(h.o->getCuvaBaseParameterAdjust(&below), 0.0);
    EXPECT_EQ(below.m_a, 0.5);
    EXPECT_EQ(below.m_b, 0.25);
}

TEST(HdrVividCurve, BaseParameterFromStatistics) {
    Host h;
    __HDRVIVID_Dynamic_MetaData__ m = h.meta;
    // With both metadata sets off, the curve is derived from the statistics alone, here the
    // average, as the variance and maximum are zero.
    m.Base_flag[0] = m.Base_flag[1] = 0;
    m.variance_maxrgb = m.maximum_maxrgb = 0;
    double disp = 0, src = 0;
    // Display and mastering maxima of 0.3 hold S at or below 0.67: +0.3.
    struct Case {
        uint32_t avg;
        double m_p;
    };
    // The averages sit at the ends of the ramp from 6.0 down to 3.5. 2457/4095 is 0.6, the lower
    // end, so a brighter 4000 gives the same. 409/4095 is 0.0999, still on the flat part, and
    // 410/4095 is 0.1001, the first code on the slope. The 0.3 from S is added in each case.
    for (const Case& c : {Case{2457, 3.8}, Case{4000, 3.8}, Case{409, 6.3},
                          Case{410, 6.3 - 5 * (410 / 4095.0 - 0.1)}}) {
        m.average_maxrgb = c.avg;
        CuvaCurve k{};
        h.o->getCuvaBaseParameter(&m, 0.3, 0.3, 0.0, &k, &disp, &src);
        EXPECT_NEAR(k.m_p, c.m_p, 1e-12) << c.avg;
        EXPECT_EQ(k.m_m, 2.4);
        EXPECT_EQ(k.m_b, 0.0);
    }
    // The source maximum follows the display maximum up: S = 0.75 takes the
    // ramp branch (about +0.6), only above 0.75 adds exactly 0.6.
    m.average_maxrgb = 2457;
    CuvaCurve k{};
    h.o->getCuvaBaseParameter(&m, 1.0, 0.75, 0.0, &k, &disp, &src);
    EXPECT_EQ(src, 0.75);
    EXPECT_EQ(disp, 0.75);
    // On top of the constant 0.3 the ramp adds up to another 0.3 as S goes from 0.67 to 0.75. Its
    // end is reached only up to rounding, so this is a near comparison, while the branch above
    // 0.75 must give 0.6 exactly.
    EXPECT_NEAR(k.m_p, 3.5 + 0.3 + 0.08 / 0.07999999999999996 * 0.3, 1e-12);
    h.o->getCuvaBaseParameter(&m, 1.0, 0.76, 0.0, &k, &disp, &src);
    EXPECT_EQ(k.m_p, 3.5 + 0.6);
    // With S at the display maximum, m_a maps S exactly onto it.
    const double g = std::pow(k.m_p * 0.76 / ((k.m_p - 1) * 0.76 + 1), 2.4);
    EXPECT_NEAR(k.m_a, 0.76 / g, 1e-12);
}

TEST(HdrVividCurve, MetadataBaseSets) {
    Host h;
    // Rounded to single precision like the object's own MaxDisplay, so that these direct calls see
    // the same display maximum as a frame at 300 nits.
    const double maxDisplay = static_cast<float>(CPQHDRVIVIDFW::PQ_encode(300.0));
    double disp = 0, src = 0;

    // Delta mode 3 on set 0, set 1 off: the set's values stand.
    __HDRVIVID_Dynamic_MetaData__ m = h.meta;
    m.base_param_Delta_mode[0] = 3;
    CuvaCurve k{};
    h.o->getCuvaBaseParameter(&m, h.o->masterDisplaySet, maxDisplay, 0.0, &k, &disp, &src);
    EXPECT_DOUBLE_EQ(k.m_p, 7733 * 10.0 / 16383);
    EXPECT_DOUBLE_EQ(k.m_a, 727 / 1023.0);
    EXPECT_DOUBLE_EQ(k.m_m, 2.4);

    // A set made for exactly this display keeps its metadata m_a.
    m = h.meta;
    const uint32_t code = 2546;  // the display maximum is set to its float quotient
    m.targeted_system_display_maximum_luminance[0] = code;
    // The division has to be in float: the set counts as made for this display only if the two
    // quotients are equal, and a double quotient would differ in the last digits. m_a then stays
    // at 727/1023, without scaling to the display.
    const double t = static_cast<float>(code) / 4095.0f;
    h.o->getCuvaBaseParameter(&m, h.o->masterDisplaySet, t, 0.0, &k, &disp, &src);
    EXPECT_DOUBLE_EQ(k.m_a, 727 / 1023.0);

    // The default stream: set 0 (HDR class) blends a little toward the
    // built-in curve by Delta mode 1 with amount 4/127.
    m = h.meta;
    h.o->getCuvaBaseParameter(&m, h.o->masterDisplaySet, maxDisplay, 0.0, &k, &disp, &src);
    // The loaded m_p is 7733 * 10 / 16383, about 4.72, and the built-in one for this average is
    // about 4.29. Moving 4/127 of the way is a small step down, so the result must lie just below
    // the loaded value.
    const double loaded = 7733 * 10.0 / 16383;
    EXPECT_LT(k.m_p, loaded);
    EXPECT_GT(k.m_p, loaded - 0.2);
    EXPECT_DOUBLE_EQ(k.m_m, 2.4);
    EXPECT_DOUBLE_EQ(k.m_n, 1.0);

    // An SDR-class target is not taken: the built-in curve stays, its m_p
    // raised by 0.6 as S is held at the mastering maximum (above 0.75).
    m.targeted_system_display_maximum_luminance[0] = 2000;
    h.o->getCuvaBaseParameter(&m, h.o->masterDisplaySet, maxDisplay, 0.0, &k, &disp, &src);
    EXPECT_EQ(src, h.o->masterDisplaySet);
    // With the average at 2299/4095 = 0.5614 the ramp gives 6 - 5 * 0.4614 = 3.693, and the 0.6
    // brings m_p to about 4.293. The metadata's 4.72 must not show.
    EXPECT_NEAR(k.m_p, 6 - 5 * (2299 / 4095.0 - 0.1) + 0.6, 1e-12);
}

TEST(HdrVividCurve, DefaultStreamGetsBuiltInLowAreaSplineOnly) {
    Host h;
    h.frame();
    const CPQHDRVIVIDFW& o = *h.o;
    // 0.6218 is the PQ code of the 300 nits of the built-in tuning. The knot widths checked below,
    // 0.15 and 0.075, belong to the built-in low-area spline, which is used because the default
    // stream carries no spline entry.
    EXPECT_NEAR(o.MaxDisplay, 0.6218, 1e-3);
    EXPECT_EQ(o.curve_mintiao, 1);
    EXPECT_EQ(o.curve_mintiao_high, 0);
    EXPECT_EQ(o.high_area_flag, 0);
    EXPECT_NEAR(o.TH2 - o.TH1, 0.15, 1e-12);
    EXPECT_NEAR(o.TH3 - o.TH2, 0.075, 1e-12);
    // avg 2299/4095 lies between 0.3 and 0.6: dark slope between 0.9 and 1.
    EXPECT_GT(o.DARKcurble_S1, 0.9);
    EXPECT_LE(o.DARKcurble_S1, 1.0);
    // At or below 0.3 the slope is 1, above 0.6 it is 0.9.
    for (const auto& c : {std::make_pair(1228u, 1.0), std::make_pair(2458u, 0.9)}) {
        // The two codes lie right at the limits: 1228/4095 is 0.29988, just below 0.3, and
        // 2458/4095 is 0.60024, just above 0.6. Each runs on a fresh host so that no state of the
        // other frame is involved.
        Host dark;
        dark.meta.average_maxrgb = c.first;
        dark.frame();
        EXPECT_EQ(dark.o->DARKcurble_S1, c.second) << c.first;
    }
    EXPECT_EQ(o.DARKcurble_offset, 0.0);
    // The base curve takes the source maximum to the display maximum.
    CuvaCurve c = h.curve();
    EXPECT_NEAR(h.o->calc_curve(o.SourceMax, &c), o.MaxDisplay, 1e-12);
    // The tone-mapping reference levels follow the two maxima: TML is the display's and RML the
    // mastering one, as the mastering display is the brighter of the two here.
    EXPECT_EQ(o.TML, o.MaxDisplay);
    EXPECT_EQ(o.RML, o.masterDisplaySet);
}

TEST(HdrVividCurve, AdjustNeedsLimitAndRanges) {
    Host h;
    // A curve that meets every condition for the adjustment: m_m and m_n at their usual 2.4 and
    // 1.0, and curve_adjust set as it is once the m_a limit has been applied. The variants below
    // spoil one condition each.
    CuvaCurve base{};
    base.m_p = 5.0, base.m_m = 2.4, base.m_a = 0.7, base.m_n = 1.0;
    base.K1 = base.K2 = base.K3 = 1.0;
    base.curve_adjust = 1.0, base.m_a_T = 0.7, base.curve_mintiao = 1;
    base.TH1 = 0.0, base.TH2 = 0.15, base.TH3 = 0.225, base.DARKcurble_S1 = 0.9;

    CuvaCurve moved = base;
    h.o->AdjustCuvaParameter(0.6, 0.7, &moved);
    EXPECT_GT(moved.TH1, 0.0);
    // The knots move up together: TH1 leaves 0, while the widths of 0.15 and 0.075 stay. Only the
    // position and the dark slope change.
    EXPECT_DOUBLE_EQ(moved.TH2 - moved.TH1, 0.15);
    EXPECT_DOUBLE_EQ(moved.TH3 - moved.TH2, 0.075);
    EXPECT_GT(moved.DARKcurble_S1, 0.9);

    // 2.46 and 1.06 lie just outside the ranges allowed for m_m and m_n, and the third variant
    // says that no limit was applied. Each on its own must stop the adjustment, and the byte
    // comparison shows that no field of the curve was touched.
    for (auto change : std::vector<std::function<void(CuvaCurve&)>>{
             [](CuvaCurve& c) { c.m_m = 2.46; }, [](CuvaCurve& c) { c.m_n = 1.06; },
             [](CuvaCurve& c) { c.curve_adjust = 0.0; }}) {
        CuvaCurve c = base;
        change(c);
        CuvaCurve before = c;
        h.o->AdjustCuvaParameter(0.6, 0.7, &c);
        EXPECT_EQ(std::memcmp(&c, &before, sizeof(c)), 0);
    }
}

TEST(HdrVividCurve, SplineEntryCodes) {
    Host h;
    __HDRVIVID_Dynamic_MetaData__ m = h.meta;
    m.Base_flag[0] = 0;  // no knot adjustment: the entry's own values stand
    m.P3Spline_flag[0] = 1;
    m.P3Spline_num[0] = 1;
    m.P3Spline_TH_mode[0][0] = 0;
    // This byte carries both the dark slope and the offset. 255 is the top of both and yields
    // slope 1.0 and offset 0.1.
    m.P3Spline_TH_MB[0][0] = 255;
    m.P3Spline_TH[0][0][0] = 100;
    m.P3Spline_TH[0][0][1] = 400;
    m.P3Spline_TH[0][0][2] = 400;
    // 127 is the neutral strength, which converts to 0, so the entry does not bend the curve on
    // top of its knots.
    m.P3Spline_Strength[0][0] = 127;
    h.meta = m;
    h.frame();
    EXPECT_DOUBLE_EQ(h.o->DARKcurble_offset, 0.1);
    EXPECT_DOUBLE_EQ(h.o->DARKcurble_S1, 1.0);
    EXPECT_DOUBLE_EQ(h.o->TH1, 100 / 4095.0);
    // The first threshold is a position over 4095, the other two are widths over 4092 added one
    // after the other. The knots are thus at about 0.0244, 0.1222 and 0.2199.
    EXPECT_DOUBLE_EQ(h.o->TH2, 100 / 4095.0 + 400 / 4092.0);
    EXPECT_DOUBLE_EQ(h.o->TH3, 100 / 4095.0 + 800 / 4092.0);

    // A high-area entry wholly below the low-area TH3 is skipped.
    m.P3Spline_num[0] = 2;
    // The second entry is a high-area one with knots from 50/4095 = 0.0122 up to about 0.0611.
    // That is wholly below the low-area end knot at 0.2199, so nothing of it is left to apply.
    m.P3Spline_TH_mode[0][1] = 1;
    m.P3Spline_TH[0][1][0] = 50;
    m.P3Spline_TH[0][1][1] = 100;
    m.P3Spline_TH[0][1][2] = 100;
    h.meta = m;
    h.frame();
    EXPECT_EQ(h.o->curve_mintiao_high, 0);
}

// The curve step rounds to single precision at fixed places; a double kept
// there moves the curve by about 1e-8 and the gain registers by a unit.
TEST(HdrVividCurve, SinglePrecisionWhereStated) {
    // Rounds to float and widens again, which reproduces a value the curve step keeps in single
    // precision within the double arithmetic of the checks.
    auto f32 = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    // Derivative of the base curve m_a * r^m_m + m_b, where r = g / (g * K1 - K2 * x^m_n + K3) and
    // g = m_p * x^m_n. The chain rule leaves the squared denominator, which is written as g * g /
    // (r * r). That is why the power is m_m + 1 and the division is by g * g. x must be above 0.
    auto base_slope = [](const CPQHDRVIVIDFW& o, double x) {
        const double g = o.m_p * std::pow(x, o.m_n);
        const double r = g / ((o.K1 * o.m_p - o.K2) * std::pow(x, o.m_n) + o.K3);
        return o.m_m * o.m_a * o.m_p * o.K3 * o.m_n * std::pow(x, o.m_n - 1.0) *
               std::pow(r, o.m_m + 1.0) / (g * g);
    };
    {
        // Display and mastering maxima, and the code value of each gain entry.
        Host h(1000);
        h.frame();
        const CPQHDRVIVIDFW& o = *h.o;
        EXPECT_EQ(o.MaxDisplay, f32(CPQHDRVIVIDFW::PQ_encode(300.0)));
        EXPECT_EQ(o.TML, o.MaxDisplay);
        EXPECT_EQ(o.TML_linear, f32(CPQHDRVIVIDFW::PQ_decode(o.TML)));
        EXPECT_EQ(o.RML, o.masterDisplaySet);
        EXPECT_EQ(o.RML_linear, f32(CPQHDRVIVIDFW::PQ_decode(o.masterDisplaySet)));
        CuvaCurve c = h.curve();
        for (int i = 1; i < 1024; ++i) {
            const double l = i * 3.90625;
            // The code of the level is rounded to float before the curve sees it, and the curve
            // value is limited to 0..1 before decoding. Leaving out either would change some
            // registers in this exact comparison.
            const double y = h.o->calc_curve(f32(CPQHDRVIVIDFW::PQ_encode(l)), &c);
            const double gain = CPQHDRVIVIDFW::PQ_decode(std::min(std::max(y, 0.0), 1.0)) / l;
            // The factors are multiplied from left to right, gain by 13 and then by 65535, as the
            // code under test does. Multiplying the constants first could round differently and
            // change the integer part.
            ASSERT_EQ(h.out->GainCurve[i], static_cast<uint32_t>(gain * 13 * 65535)) << i;
        }
    }
    {
        // Mastering below the display: the reference follows the display.
        Host h(200);
        h.frame();
        EXPECT_EQ(h.o->RML, h.o->TML);
        EXPECT_EQ(h.o->RML_linear, h.o->TML_linear);
    }
    {
        // Delta mode 2: the step is the root of the distance between the
        // single-precision nits of display and target.
        Host h;
        h.meta.base_param_Delta_mode[0] = 2;
        h.meta.base_param_Delta[0] = 127;
        h.active.max_display_luminance = 600;
        h.frame();
        const CPQHDRVIVIDFW& o = *h.o;
        // The default target code 2770 is divided in float, like the display maximum it is
        // compared with. It decodes to about 500 nits.
        const double t = static_cast<float>(2770) / 4095.0f;
        const double dn = f32(CPQHDRVIVIDFW::PQ_decode(o.MaxDisplay));
        const double tn = f32(CPQHDRVIVIDFW::PQ_decode(t));
        const double step = std::sqrt(std::fabs(dn - tn) / 100.0);
        // Against a 600-nit display the distance is about 100 nits, so the step is about 1 and m_p
        // falls from 4.72 to about 3.72, within the limits 3.0 and 7.5. m_a is not stepped but
        // scaled by the ratio of display to target.
        EXPECT_EQ(o.m_p, std::min(std::max(7733 * 10.0 / 16383 - step, 3.0), 7.5));
        EXPECT_EQ(o.m_a, (o.MaxDisplay / t) * (727 / 1023.0));
    }
    {
        // High-area mode 2 under Delta mode 3: the entry's slope is
        // (float)(code * 1.1) / 255 in single precision, subtracted from the
        // base slope at the end knot; the end value is the set's target in
        // double precision.
        Host h;
        __HDRVIVID_Dynamic_MetaData__& m = h.meta;
        m.base_param_Delta_mode[0] = 3;
        m.P3Spline_flag[0] = 1, m.P3Spline_num[0] = 1;
        m.P3Spline_TH_mode[0][0] = 2, m.P3Spline_TH_MB[0][0] = 100;
        m.P3Spline_TH[0][0][0] = 1000, m.P3Spline_TH[0][0][1] = 400, m.P3Spline_TH[0][0][2] = 400;
        m.P3Spline_Strength[0][0] = 60;
        h.frame();
        const CPQHDRVIVIDFW& o = *h.o;
        ASSERT_EQ(o.curve_mintiao_high, 1);
        // The second high piece is a cubic in the distance from TH2_HIGH. Evaluating it and its
        // derivative at TH3_HIGH recovers the end value and end slope from which the coefficients
        // were solved.
        const double d = o.TH3_HIGH - o.TH2_HIGH;
        const double endValue = o.ma2_high + o.mb2_high * d + o.mc2_high * d * d + o.md2_high * d * d * d;
        const double endSlope = o.mb2_high + 2 * o.mc2_high * d + 3 * o.md2_high * d * d;
        const double s = static_cast<float>(110.0f / 255.0f);
        EXPECT_NEAR(endValue, 2770 / 4095.0, 1e-12);
        EXPECT_NEAR(endSlope, base_slope(o, o.TH3_HIGH) - s, 1e-12);
    }
    {
        // A dim panel and a dark scene: the source maximum is held at 0.5081.
        Host h;
        // The scene maximum of 300/4095, about 0.073, is far below 0.5081, so the value checked is
        // a lower bound that took effect and not a result of the statistics.
        h.meta.average_maxrgb = 200, h.meta.variance_maxrgb = 0, h.meta.maximum_maxrgb = 300;
        h.active.max_display_luminance = 50;
        h.frame();
        EXPECT_EQ(h.o->SourceMax, 0.5081);
    }
}

TEST(HdrVividCurve, CalcCurvePieces) {
    Host h;
    // Each piece gets a value that identifies it. With the higher coefficients left at 0, the low
    // pieces return the constants 7 and 8 and the first high piece 11, which no regular curve in
    // 0..1 gives. A wrong branch is therefore visible at once.
    CuvaCurve c{};
    c.m_p = 5, c.m_m = 2.4, c.m_a = 1.0, c.m_n = 1, c.K1 = c.K2 = c.K3 = 1;
    c.curve_mintiao = 1;
    c.TH1 = 0.1, c.TH2 = 0.2, c.TH3 = 0.3;
    c.DARKcurble_S1 = 2.0, c.DARKcurble_offset = 0.01;
    c.ma1 = 7, c.ma2 = 8;
    c.TH1_HIGH = 0.5, c.TH2_HIGH = 0.6, c.TH3_HIGH = 0.7;
    c.ma1_high = 11, c.ma2_high = 12, c.mb2_high = 1.0, c.mc2_high = 2.0, c.md2_high = 3.0;
    // The base curve with all K at 1 and m_p 5: the denominator K3 + e * (m_p * K1 - K2) becomes 1
    // + 4e.
    auto base = [&](double e) { return std::pow(5 * e / (1 + 4 * e), 2.4); };

    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.05, &c), 2.0 * 0.05 + 0.01);
    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.15, &c), 7.0);
    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.25, &c), 8.0);
    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.31, &c), base(0.31));  // high part off
    c.curve_mintiao_high = 1;
    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.4, &c), base(0.4));  // below TH1_HIGH
    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.55, &c), 11.0);
    // 0.65 is 0.05 past TH2_HIGH, so the cubic gives 12 + 0.05 + 2 * 0.0025 + 3 * 0.000125 =
    // 12.055375.
    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.65, &c), 12.0 + 0.05 + 2 * 0.0025 + 3 * 0.000125);
    // Beyond TH3_HIGH: straight on with the end slope, or the base curve.
    const double d = 0.1;
    const double end = 12 + d + 2 * d * d + 3 * d * d * d;
    // At the end knot, 0.1 past TH2_HIGH, the value is 12.123 and the slope 1 + 0.4 + 0.09 = 1.49.
    // The straight line to 0.8 adds 0.149 and gives 12.272. With high_area_flag set, the base
    // curve takes over past this knot.
    const double slope = 1 + 3 * 3 * d * d + 2 * 2 * d;
    EXPECT_NEAR(h.o->calc_curve(0.8, &c), end + 0.1 * slope, 1e-12);
    c.high_area_flag = 1;
    EXPECT_DOUBLE_EQ(h.o->calc_curve(0.8, &c), base(0.8));
}

// The base curve bit for bit against its plain formula with both powers, at
// every code of the gain-curve grid and at the ends of the code range: the
// common exponent m_n = 1 must give what the power gives.
TEST(HdrVividCurve, BaseCurveMatchesPlainPowers) {
    Host h;
    struct Params {
        double m_p, m_m, m_a, m_b, m_n, K1, K2, K3;
    };
    const Params table[] = {
        {5.0, 2.4, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0},
        {3.7, 2.4, 0.92, 0.003, 1.0, 1.0, 1.0, 1.0},
        {6.1, 2.1, 0.8, -0.01, 1.0, 1.2, 0.7, 1.1},
        {4.0, 2.4, 1.0, 0.0, 0.5, 1.0, 1.0, 1.0},
        {4.0, 2.4, 1.0, 0.0, 1.7, 1.0, 1.0, 1.0},
    };
    std::vector<double> codes(hdrvivid::kGridPq, hdrvivid::kGridPq + hdrvivid::kGridEntries);
    // The ends include the smallest subnormal and the last double below 1, where a shortcut for
    // m_n = 1 would first show a difference from the power. The last two parameter rows have m_n
    // 0.5 and 1.7, so the general path is compared as well.
    for (double e : {0.0, std::numeric_limits<double>::denorm_min(), 1e-300, 0.5, 1.0 - 1e-16, 1.0})
        codes.push_back(e);
    for (const Params& p : table) {
        CuvaCurve c{};
        c.m_p = p.m_p, c.m_m = p.m_m, c.m_a = p.m_a, c.m_b = p.m_b, c.m_n = p.m_n;
        c.K1 = p.K1, c.K2 = p.K2, c.K3 = p.K3;
        for (double e : codes) {
            const double en = std::pow(e, p.m_n);
            // The order of the operations is part of the check, because the results are compared
            // as bytes. Regrouping the terms can change the last bit and fail the test without any
            // fault in the curve.
            const double want = p.m_a * std::pow(p.m_p * en / (p.K3 + en * (p.m_p * p.K1 - p.K2)), p.m_m) + p.m_b;
            const double got = h.o->calc_curve(e, &c);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "m_n " << p.m_n << " E " << e << ": " << got
                                                               << " vs " << want;
        }
    }
}

// ---------------------------------------------------------------------------
// Invariants over synthetic streams

struct Stream {
    // Printed through SCOPED_TRACE so that a failure inside a loop names its stream.
    const char* name;
    uint32_t displayNits;
    // Applied to a record that already holds the defaults, so an edit lists only its differences.
    std::function<void(__HDRVIVID_Dynamic_MetaData__&)> edit;
    int high = 0;  // the high-area spline is expected in force
};

// Streams with regular metadata, each meant to give a rising, continuous curve. Several tests loop
// over this list, so a new stream must meet the invariants below and state in high whether its
// high-area spline takes effect.
std::vector<Stream> streams() {
    return {
        {"default", 300, [](__HDRVIVID_Dynamic_MetaData__&) {}},
        {"dark scene", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.average_maxrgb = 900, m.variance_maxrgb = 1200, m.maximum_maxrgb = 2600;
         }},
        {"bright scene", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.average_maxrgb = 3000, m.variance_maxrgb = 3300, m.maximum_maxrgb = 3900;
         }},
        {"1000-nit panel", 1000, [](__HDRVIVID_Dynamic_MetaData__&) {}},
        {"delta mode 0", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) { m.base_param_Delta_mode[0] = 0; }},
        {"built-in base only", 500, [](__HDRVIVID_Dynamic_MetaData__& m) { m.Base_flag[0] = 0; }},
        {"low-area entry", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.P3Spline_flag[0] = 1, m.P3Spline_num[0] = 1, m.P3Spline_TH_mode[0][0] = 0;
             m.P3Spline_TH_MB[0][0] = 4 * 60 + 1;
             m.P3Spline_TH[0][0][0] = 80, m.P3Spline_TH[0][0][1] = 500,
             m.P3Spline_TH[0][0][2] = 300;
             // Code 140 is a slight positive strength, (140 - 127) / 127 or about 0.10. The
             // combined stream below uses the neutral 127 for both its entries.
             m.P3Spline_Strength[0][0] = 140;
         }},
        {"low- and high-area entries", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.P3Spline_flag[0] = 1, m.P3Spline_num[0] = 2;
             m.P3Spline_TH_mode[0][0] = 0, m.P3Spline_TH_MB[0][0] = 4 * 60;
             m.P3Spline_TH[0][0][0] = 80, m.P3Spline_TH[0][0][1] = 500,
             m.P3Spline_TH[0][0][2] = 300;
             m.P3Spline_Strength[0][0] = 127;
             m.P3Spline_TH_mode[0][1] = 1, m.P3Spline_TH_MB[0][1] = 200;
             m.P3Spline_TH[0][1][0] = 2000, m.P3Spline_TH[0][1][1] = 300,
             m.P3Spline_TH[0][1][2] = 300;
             m.P3Spline_Strength[0][1] = 127;
         },
         1},
        {"high-area mode 3", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.P3Spline_flag[0] = 1, m.P3Spline_num[0] = 1;
             m.P3Spline_TH_mode[0][0] = 3, m.P3Spline_TH_MB[0][0] = 0;
             m.P3Spline_TH[0][0][0] = 2000, m.P3Spline_TH[0][0][1] = 400,
             m.P3Spline_TH[0][0][2] = 400;
             m.P3Spline_Strength[0][0] = 127;
         },
         1},
    };
}

TEST(HdrVividStream, OutputLuminanceMonotoneAndCurveContinuous) {
    for (const Stream& s : streams()) {
        SCOPED_TRACE(s.name);
        Host h;
        s.edit(h.meta);
        h.active.max_display_luminance = s.displayNits;
        h.frame();
        EXPECT_EQ(h.o->curve_mintiao, 1);
        EXPECT_EQ(h.o->curve_mintiao_high, s.high);
        // The integer part of 4000 / 300 for the built-in norm. The streams change the display
        // maximum but not the norm, so the factor is 13 for all of them.
        const double n = 13.0;
        double prev = 0.0;
        for (int i = 1; i < 1024; ++i) {
            // The factor is divided out and the gain multiplied by its input level, i steps of
            // 4000 / 1024 = 3.90625 nits. The gain itself may fall as i rises; it is this output
            // luminance that must not.
            const double outNits = h.o->dGainCurve[i] / n * (i * 4000.0 / 1024);
            ASSERT_TRUE(std::isfinite(outNits)) << i;
            ASSERT_GE(outNits, prev - 1e-9 * prev) << "entry " << i;
            prev = outNits;
        }

        CuvaCurve c = h.curve();
        std::vector<double> knots;
        if (c.curve_mintiao) knots.insert(knots.end(), {c.TH1, c.TH2, c.TH3});
        if (c.curve_mintiao_high) knots.insert(knots.end(), {c.TH1_HIGH, c.TH2_HIGH, c.TH3_HIGH});
        ASSERT_FALSE(knots.empty());
        for (double k : knots) {
            // A knot at or below 0 lies outside the range of codes, so there is no curve on its
            // lower side to compare.
            if (k <= 0.0) continue;
            const double below = h.o->calc_curve(k, &c);
            // The two sides are only 1e-9 apart, so any reasonable slope keeps them well within
            // 1e-6 of each other. A larger difference means that neighbouring pieces do not join.
            const double above = h.o->calc_curve(k + 1e-9, &c);
            EXPECT_NEAR(below, above, 1e-6) << "knot " << k;
        }
    }
}

// Gain samples of streams that exercise each rule of the curve step, from an
// independent double-precision evaluation of the rules. A tolerance of one
// unit keeps them independent of last-bit differences of the maths library;
// the single-precision places are pinned exactly above.
TEST(HdrVividStream, GainSamplesOfRuleStreams) {
    using Meta = __HDRVIVID_Dynamic_MetaData__;
    struct Case {
        const char* name;
        uint32_t displayNits, masteringNits;
        void (*edit)(Meta&);
        // Registers at the entries listed in at. 851955 is 13 * 65535, a gain of exactly 1 that
        // leaves the level unchanged. 851954 is the same gain a rounding error below 1, because
        // the conversion cuts the fraction.
        uint32_t gain[11];
    };
    // Doubling steps spread the samples evenly over the logarithm of the level, so the dark spline
    // pieces get as much attention as the highlights. 1023 is the last entry.
    const int at[11] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1023};
    // clang-format off
    const Case cases[] = {
        {"default", 300, 1000,
         [](Meta&) {},
         {549059, 623822, 662416, 657660, 611616, 534417, 440448, 343905, 255586, 181647, 124089}},
        {"dark scene", 300, 1000,
         [](Meta& m) { m.average_maxrgb = 900; m.variance_maxrgb = 1200; m.maximum_maxrgb = 2600; },
         {851955, 851955, 851955, 851954, 851955, 851955, 851954, 774811, 568430, 412852, 292135}},
        {"bright scene", 300, 1000,
         [](Meta& m) { m.average_maxrgb = 3000; m.variance_maxrgb = 3300; m.maximum_maxrgb = 3900; },
         {546337, 621030, 659818, 655482, 609987, 533352, 439867, 343681, 255586, 181760, 124239}},
        {"1000-nit panel", 1000, 4000,
         [](Meta&) {},
         {739165, 833491, 908750, 929697, 890929, 802089, 680727, 546824, 417585, 304515, 213101}},
        {"delta mode 6", 600, 1000,
         [](Meta& m) { m.base_param_Delta_mode[0] = 6; m.base_param_Delta[0] = 127; },
         {251702, 299463, 336111, 355530, 354473, 333512, 296727, 250328, 200892, 153899, 113007}},
        {"delta mode 6, high entry", 300, 1000,
         [](Meta& m) { m.base_param_Delta_mode[0] = 6; m.base_param_Delta[0] = 127;
             m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_mode[0][0] = 1;
             m.P3Spline_TH_MB[0][0] = 150; m.P3Spline_TH[0][0][0] = 1800;
             m.P3Spline_TH[0][0][1] = 200; m.P3Spline_TH[0][0][2] = 200;
             m.P3Spline_Strength[0][0] = 200; },
         {122911, 144666, 161030, 169359, 388777, 1951100, 1878314, 1855760, 1849939, 1859479, 1883838}},
        {"delta mode 4 clamped", 4000, 4000,
         [](Meta& m) { m.base_param_Delta_mode[0] = 4; m.base_param_Delta[0] = 127; },
         {6502159, 7285820, 7538506, 7221758, 6433312, 5358224, 4197772, 3112602, 2197728, 1486156, 968202}},
        {"K3 code 2", 300, 1000,
         [](Meta& m) { m.Base_param_K3[0] = 2; },
         {657357, 733532, 763109, 740860, 672902, 573885, 461622, 351934, 255586, 177692, 118897}},
        {"mode 3 then set 1", 300, 1000,
         [](Meta& m) { m.base_param_Delta_mode[0] = 3; m.Base_flag[1] = 1;
             m.targeted_system_display_maximum_luminance[1] = 3000; m.Base_param_m_p[1] = 9000;
             m.Base_param_m_m[1] = 26; m.Base_param_m_a[1] = 800; m.Base_param_m_n[1] = 10;
             m.Base_param_K1[1] = 1; m.Base_param_K2[1] = 1; m.Base_param_K3[1] = 1;
             m.base_param_Delta_mode[1] = 1; m.base_param_Delta[1] = 127; m.P3Spline_flag[1] = 0; },
         {555115, 630026, 668181, 662488, 615222, 536773, 441729, 344397, 255586, 181398, 123758}},
        {"mode 3 lowered m_a", 300, 1000,
         [](Meta& m) { m.base_param_Delta_mode[0] = 3; m.Base_param_m_p[0] = 12287;
             // m_p code 12287 gives about 7.5, where the TPA limit is 0.54. The loaded m_a of
             // 1000/1023, about 0.98, is above it and has to be lowered.
             m.Base_param_m_a[0] = 1000; },
         {7427436, 8443770, 8866824, 8621128, 7792659, 6582506, 5226602, 3924731, 2803937, 1916787, 1261221}},
        {"low entry", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_MB[0][0] = 202;
             m.P3Spline_TH[0][0][0] = 300; m.P3Spline_TH[0][0][1] = 600;
             m.P3Spline_TH[0][0][2] = 500; m.P3Spline_Strength[0][0] = 230; },
         {809526, 694610, 663051, 657660, 611616, 534417, 440448, 343905, 255586, 181647, 124089}},
        {"low entry lowered m_a", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_MB[0][0] = 202;
             m.P3Spline_TH[0][0][0] = 300; m.P3Spline_TH[0][0][1] = 600;
             m.P3Spline_TH[0][0][2] = 500; m.P3Spline_Strength[0][0] = 230;
             m.base_param_Delta_mode[0] = 2; m.Base_param_m_a[0] = 1000; m.Base_param_m_b[0] = 200; },
         {6000931, 2806966, 1523812, 1623488, 1638858, 1554977, 1390408, 1175559, 943348, 721387, 528087}},
        {"low entry delta mode 3", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_MB[0][0] = 202;
             m.P3Spline_TH[0][0][0] = 300; m.P3Spline_TH[0][0][1] = 600;
             m.P3Spline_TH[0][0][2] = 500; m.P3Spline_Strength[0][0] = 230;
             m.base_param_Delta_mode[0] = 3; m.Base_param_m_a[0] = 1000; m.Base_param_m_b[0] = 200; },
         {14876933, 7218732, 3795218, 4068618, 4186910, 4084445, 3776509, 3313596, 2765069, 2200496, 1676050}},
        {"high mode 1 to the display", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_mode[0][0] = 1;
             m.P3Spline_TH_MB[0][0] = 150; m.P3Spline_TH[0][0][0] = 1800;
             m.P3Spline_TH[0][0][1] = 200; m.P3Spline_TH[0][0][2] = 200;
             m.P3Spline_Strength[0][0] = 200; },
         {549059, 623822, 662416, 657660, 643426, 851790, 858946, 851955, 851955, 851955, 851954}},
        {"high mode 1 negative strength", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_mode[0][0] = 1;
             m.P3Spline_TH_MB[0][0] = 150; m.P3Spline_TH[0][0][0] = 1800;
             // The next stream differs from this one only in this last width, 200 in place of 600.
             // With the short width the gains from entry 128 on are 1, which holds the output at
             // the input level; with the long one they stay below.
             m.P3Spline_TH[0][0][1] = 200; m.P3Spline_TH[0][0][2] = 600;
             // 40 is below the neutral 127 and converts to (40 - 127) / 127, about -0.69. The gain
             // dips ahead of the highlights, to 285636 at entry 32, where the positive strength of
             // 200 in the stream above lifts it to 851790.
             m.P3Spline_Strength[0][0] = 40; },
         {549059, 623822, 662416, 657660, 494993, 285636, 643134, 732054, 696075, 660722, 625619}},
        {"high mode 1 negative strength to the display", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_mode[0][0] = 1;
             m.P3Spline_TH_MB[0][0] = 150; m.P3Spline_TH[0][0][0] = 1800;
             m.P3Spline_TH[0][0][1] = 200; m.P3Spline_TH[0][0][2] = 200;
             m.P3Spline_Strength[0][0] = 40; },
         {549059, 623822, 662416, 657660, 561517, 355662, 781376, 851955, 851955, 851955, 851954}},
        {"high mode 2", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_mode[0][0] = 2;
             m.P3Spline_TH_MB[0][0] = 150; m.P3Spline_TH[0][0][0] = 1800;
             m.P3Spline_TH[0][0][1] = 200; m.P3Spline_TH[0][0][2] = 600;
             m.P3Spline_Strength[0][0] = 200; },
         {549059, 623822, 662416, 657660, 681970, 1068469, 963628, 506965, 249712, 122989, 60640}},
        {"high mode 3", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_mode[0][0] = 3;
             m.P3Spline_TH_MB[0][0] = 150; m.P3Spline_TH[0][0][0] = 1800;
             m.P3Spline_TH[0][0][1] = 200; m.P3Spline_TH[0][0][2] = 400;
             m.P3Spline_Strength[0][0] = 200; },
         {549059, 623822, 662416, 657660, 679434, 675756, 440448, 343905, 255586, 181647, 124089}},
        {"high entry over the low area", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 1; m.P3Spline_TH_mode[0][0] = 3;
             // This start knot is low enough to run into the low area. Only the first three
             // samples, entries 1, 2 and 4, differ from the default stream, and from entry 8 on
             // the two agree.
             m.P3Spline_TH_MB[0][0] = 150; m.P3Spline_TH[0][0][0] = 600;
             m.P3Spline_TH[0][0][1] = 400; m.P3Spline_TH[0][0][2] = 400;
             m.P3Spline_Strength[0][0] = 200; },
         {557154, 972991, 670572, 657660, 611616, 534417, 440448, 343905, 255586, 181647, 124089}},
        {"low and high entries", 300, 1000,
         [](Meta& m) { m.P3Spline_flag[0] = 1; m.P3Spline_num[0] = 2; m.P3Spline_TH_MB[0][0] = 202;
             // Both entries at once act independently: the samples up to entry 8 repeat those of
             // the "low entry" stream, and from entry 16 on those of "high mode 1 to the display".
             m.P3Spline_TH[0][0][0] = 300; m.P3Spline_TH[0][0][1] = 600;
             m.P3Spline_TH[0][0][2] = 500; m.P3Spline_Strength[0][0] = 230;
             m.P3Spline_TH_mode[0][1] = 1; m.P3Spline_TH_MB[0][1] = 150;
             m.P3Spline_TH[0][1][0] = 1800; m.P3Spline_TH[0][1][1] = 200;
             m.P3Spline_TH[0][1][2] = 200; m.P3Spline_Strength[0][1] = 200; },
         {809526, 694610, 663051, 657660, 643426, 851790, 858946, 851955, 851955, 851955, 851954}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host h(c.masteringNits);
        c.edit(h.meta);
        h.active.max_display_luminance = c.displayNits;
        h.frame();
        for (int k = 0; k < 11; ++k)
            EXPECT_NEAR(static_cast<double>(h.out->GainCurve[at[k]]), c.gain[k], 1.0) << at[k];
    }
}

// Repeats a frame with a garbage input, odd tuning and feedback arguments, then with null ones.
// Equal registers show that the result comes from the metadata and the active tuning, and that
// nothing left by the previous frame leaks into the next.
TEST(HdrVividStream, SameInputSameOutputWhateverUnusedArguments) {
    for (const Stream& s : streams()) {
        SCOPED_TRACE(s.name);
        Host h;
        s.edit(h.meta);
        h.active.max_display_luminance = s.displayNits;
        h.frame();
        std::unique_ptr<DHDROUTPUT> first(new DHDROUTPUT);
        std::memcpy(first.get(), h.out.get(), sizeof(DHDROUTPUT));

        DHDRINPUT garbage;
        std::memset(&garbage, 0xC3, sizeof(garbage));
        HDRVIVID_FWReg reg{1, 1, 1, 1};
        HDRVIVID_FWFeedbackMemberVariable fb{77};
        h.o->onCalculate(&garbage, h.out.get(), &h.meta, &reg, &fb);
        EXPECT_EQ(std::memcmp(first.get(), h.out.get(), sizeof(DHDROUTPUT)), 0);
        h.o->onCalculate(nullptr, h.out.get(), &h.meta, nullptr, nullptr);
        EXPECT_EQ(std::memcmp(first.get(), h.out.get(), sizeof(DHDROUTPUT)), 0);
    }
}

TEST(HdrVividStream, OnlyToneAndGainRegistersAreWritten) {
    Host h;
    h.frame();
    const uint32_t* w = reinterpret_cast<const uint32_t*>(h.out.get());
    // The tone and gain registers fill the first 1056 words: 16 knees, 16 slopes and 1024 gain
    // entries. Everything after them must still hold the 0x5A pattern from the host's set-up.
    for (int k = 1056; k < 1310; ++k) ASSERT_EQ(w[k], 0x5A5A5A5Au) << "word " << k;
}

// ---------------------------------------------------------------------------
// Faults of the stream or the host

TEST(HdrVividFaults, SplineCountAboveFourIsLimited) {
    // Runs one frame with the given entry count and returns its gain registers. All four entries
    // that exist are filled, one low-area and three high-area ones, so reading a fifth or dropping
    // the fourth can change the result.
    auto run = [](uint32_t count) {
        Host h;
        __HDRVIVID_Dynamic_MetaData__& m = h.meta;
        m.P3Spline_flag[0] = 1;
        m.P3Spline_num[0] = count;
        for (int j = 0; j < 4; ++j) {
            m.P3Spline_TH_mode[0][j] = j == 0 ? 0 : 1;
            m.P3Spline_TH_MB[0][j] = 200;
            m.P3Spline_TH[0][j][0] = 1500 + 200 * j;
            m.P3Spline_TH[0][j][1] = 200;
            m.P3Spline_TH[0][j][2] = 200;
            m.P3Spline_Strength[0][j] = 127;
        }
        h.frame();
        std::vector<uint32_t> gains(h.out->GainCurve, h.out->GainCurve + 1024);
        return gains;
    };
    EXPECT_EQ(run(1000), run(4));
    // All bits set would be -1 as a signed number. A count compared as signed would then skip
    // every entry instead of using four.
    EXPECT_EQ(run(0xFFFFFFFFu), run(4));
}

// Metadata whose curve degenerates: empty spline widths, a 0/0 base curve,
// zero statistics and exponents.
std::vector<Stream> degenerate_streams() {
    return {
        {"zero widths", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.P3Spline_flag[0] = 1, m.P3Spline_num[0] = 2;
             m.P3Spline_TH_mode[0][0] = 0, m.P3Spline_TH_mode[0][1] = 2;
             // The widths keep their default of 0, so the three knots of each entry coincide and
             // the spline pieces have no length to divide by.
             m.P3Spline_TH[0][0][0] = 300, m.P3Spline_TH[0][1][0] = 2500;
         }},
        {"0/0 base curve", 300,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.base_param_Delta_mode[0] = 3;  // the set's values stand
             // With m_p and all K at 0, both numerator and denominator of the base curve are 0 at
             // every code, so the quotient is NaN.
             m.Base_param_m_p[0] = 0, m.Base_param_K1[0] = 0, m.Base_param_K2[0] = 0;
             m.Base_param_K3[0] = 0;
         }},
        {"zero statistics", 0,
         [](__HDRVIVID_Dynamic_MetaData__& m) {
             m.average_maxrgb = m.variance_maxrgb = m.maximum_maxrgb = 0;
             m.Base_param_m_m[0] = 0, m.Base_param_m_n[0] = 0;
         }},
    };
}

TEST(HdrVividFaults, DegenerateMetadataGivesDefinedRegisters) {
    const std::vector<Stream> cases = degenerate_streams();
    for (const Stream& s : cases) {
        SCOPED_TRACE(s.name);
        Host h;
        s.edit(h.meta);
        h.active.max_display_luminance = s.displayNits;
        h.frame();
        for (int i = 0; i < 1024; ++i) {
            // The diagnostic gains are checked along with the registers, because a NaN or a
            // negative gain could be hidden by the conversion to an unsigned register.
            ASSERT_TRUE(std::isfinite(h.o->dGainCurve[i])) << i;
            ASSERT_GE(h.o->dGainCurve[i], 0.0) << i;
        }
        std::vector<uint32_t> first(h.out->GainCurve, h.out->GainCurve + 1024);
        h.frame();
        EXPECT_EQ(first, std::vector<uint32_t>(h.out->GainCurve, h.out->GainCurve + 1024));
    }

    // An undefined curve value counts as level 0.
    Host h;
    cases[1].edit(h.meta);
    h.frame();
    // Entry 0 keeps the gain of 1 for level 0 whatever the curve gives, hence 13 * 65535. At the
    // other entries the NaN becomes curve value 0, which decodes to 0 nits and a gain of 0.
    EXPECT_EQ(h.out->GainCurve[0], 851955u);
    for (int i = 1; i < 1024; ++i) ASSERT_EQ(h.out->GainCurve[i], 0u) << i;
}

// Random metadata: every field the curve reads, anywhere in its coded width.
void random_metadata(std::mt19937& g, __HDRVIVID_Dynamic_MetaData__& m) {
    // Draws a code of the given width by masking one random number. The widths in use go up to 14
    // bits; the shift requires fewer than 32. The draws follow in a fixed order, so a given seed
    // reproduces the same records.
    auto u = [&g](int bits) { return static_cast<uint32_t>(g() & ((1u << bits) - 1u)); };
    m.minimum_maxrgb = u(12), m.average_maxrgb = u(12);
    m.variance_maxrgb = u(12), m.maximum_maxrgb = u(12);
    for (int i = 0; i < 2; ++i) {
        m.targeted_system_display_maximum_luminance[i] = u(12);
        m.Base_flag[i] = u(1);
        m.Base_param_m_p[i] = u(14), m.Base_param_m_m[i] = u(6), m.Base_param_m_a[i] = u(10);
        m.Base_param_m_b[i] = u(10), m.Base_param_m_n[i] = u(6);
        m.Base_param_K1[i] = u(2), m.Base_param_K2[i] = u(2), m.Base_param_K3[i] = u(4);
        m.base_param_Delta_mode[i] = u(3), m.base_param_Delta[i] = u(7);
        // One or two entries are in force. The loop below still fills all four, which keeps the
        // number of draws per record constant.
        m.P3Spline_flag[i] = u(1), m.P3Spline_num[i] = 1 + u(1);
        for (int k = 0; k < 4; ++k) {
            m.P3Spline_TH_mode[i][k] = u(2), m.P3Spline_TH_MB[i][k] = u(8);
            m.P3Spline_TH[i][k][0] = u(12), m.P3Spline_TH[i][k][1] = u(10);
            m.P3Spline_TH[i][k][2] = u(10), m.P3Spline_Strength[i][k] = u(8);
        }
    }
}

// The test streams, the degenerate ones and random metadata records.
std::vector<Stream> comparison_cases(int randomRecords) {
    // Regular and degenerate streams come first, then the random records. The fixed seed makes a
    // failure repeatable, and a larger count extends the sequence without changing its beginning.
    std::vector<Stream> cases = streams();
    for (Stream& s : degenerate_streams()) cases.push_back(s);
    std::mt19937 g(20261226);
    for (int r = 0; r < randomRecords; ++r) {
        __HDRVIVID_Dynamic_MetaData__ m;
        std::memset(&m, 0, sizeof(m));
        random_metadata(g, m);
        const uint32_t nits = 100 + g() % 3901;
        // The record is captured by value and replaces the whole target. Fields that
        // random_metadata does not draw are therefore 0 here, not the defaults the other streams
        // start from. The display maximum was drawn from 100 to 4000 nits.
        cases.push_back({"random", nits, [m](__HDRVIVID_Dynamic_MetaData__& t) { t = m; }});
    }
    return cases;
}

// The staged sampling with the C library's pow is the per-entry evaluation
// bit for bit: curve, NaN and range limits, PQ decoding, gain over the level.
// Both diagnostic gains and registers, on random metadata and the streams.
TEST(HdrVividGain, StagedScalarSamplingIsThePerEntryEvaluation) {
    Host h;
    // One host serves all cases, and an edit changes only some of the fields. Without restoring
    // this copy before each edit, a case would inherit fields from the one before.
    const __HDRVIVID_Dynamic_MetaData__ defaults = h.meta;
    // Computed once, since the loop changes the display maximum but not the norm on which the
    // factor depends.
    const int32_t factor = hdrvivid::gain_norm_factor(h.active.output_luminance_norm);
    for (const Stream& s : comparison_cases(1000)) {
        h.meta = defaults;
        s.edit(h.meta);
        h.active.max_display_luminance = s.displayNits;
        h.frame();
        CuvaCurve c = h.curve();
        double staged[1024];
        uint32_t reg[1024];
        hdrvivid::sample_gain_curve(c, factor, hdrvivid::pow_scalar, staged, reg);
        for (int i = 0; i < 1024; ++i) {
            double y = h.o->calc_curve(hdrvivid::kGridPq[i], &c);
            // NaN has to be replaced before the limits: std::max and std::min return their first
            // argument when a comparison with NaN is false, so a NaN would pass through both.
            if (std::isnan(y)) y = 0.0;
            y = std::min(std::max(y, 0.0), 1.0);
            const float l = hdrvivid::kGridLevel[i];
            const double gain = l <= 0.0f ? 1.0 : CPQHDRVIVIDFW::PQ_decode(y) / l;
            // The product with the factor is formed first and the one with 65535 afterwards, as in
            // the register. The diagnostic value is compared as bytes, so the order counts.
            const double want = gain * factor;
            ASSERT_EQ(std::memcmp(&staged[i], &want, sizeof want), 0)
                << s.name << " entry " << i << ": " << staged[i] << " vs " << want;
            ASSERT_EQ(reg[i], vt::sat_cast<uint32_t>(gain * factor * 65535.0)) << s.name << i;
        }
    }
}

// Every vector kernel this processor runs against the scalar one, over
// 10,000 random metadata records, the test streams and the degenerate ones:
// the registers agree to 1 in the last place (0 differences expected); the
// frame's own registers are those of its kernel.
TEST(HdrVividVector, KernelsMatchScalarOnRandomMetadata) {
    using hdrvivid::PowKernel;
    PowKernel kernels[hdrvivid::kMaxVectorKernels];
    const int nk = hdrvivid::vector_pow_kernels(kernels);
    if (nk == 0) GTEST_SKIP() << "no vector kernel in this build or processor";
    // The kernel used by frames is the first in the list. The loop below relies on that when it
    // compares kernel 0 with the frame's own registers.
    ASSERT_EQ(hdrvivid::frame_pow_kernel(), kernels[0]);

    const std::vector<Stream> cases = comparison_cases(10000);
    Host h;
    const __HDRVIVID_Dynamic_MetaData__ defaults = h.meta;
    const int32_t factor = hdrvivid::gain_norm_factor(h.active.output_luminance_norm);
    // Differences are counted per kernel for the summary at the end. Those in the diagnostic
    // doubles are only reported, while those in the registers must come to 0.
    long regDiffs[hdrvivid::kMaxVectorKernels] = {}, diagDiffs[hdrvivid::kMaxVectorKernels] = {};
    for (const Stream& s : cases) {
        h.meta = defaults;
        s.edit(h.meta);
        h.active.max_display_luminance = s.displayNits;
        h.frame();
        const CuvaCurve c = h.curve();
        double ds[1024], dv[1024];
        uint32_t rs[1024], rv[1024];
        hdrvivid::sample_gain_curve(c, factor, hdrvivid::pow_scalar, ds, rs);
        for (int k = 0; k < nk; ++k) {
            hdrvivid::sample_gain_curve(c, factor, kernels[k], dv, rv);
            if (k == 0) {
                ASSERT_EQ(std::memcmp(rv, h.out->GainCurve, sizeof rv), 0) << s.name;
            }
            for (int i = 0; i < 1024; ++i) {
                // Widened before subtracting, because the difference of two unsigned registers
                // would wrap to a huge value when the vector result is the smaller one.
                const int64_t d = static_cast<int64_t>(rv[i]) - static_cast<int64_t>(rs[i]);
                ASSERT_LE(d < 0 ? -d : d, 1) << s.name << " kernel " << k << " entry " << i;
                regDiffs[k] += d != 0;
                diagDiffs[k] += std::memcmp(&ds[i], &dv[i], sizeof(double)) != 0;
            }
        }
    }
    for (int k = 0; k < nk; ++k) {
        // The loop tolerates a difference of 1 so that it can run through all cases and give a
        // full count. Here even a single such difference fails.
        EXPECT_EQ(regDiffs[k], 0) << "kernel " << k;
        std::printf("kernel %d, %zu records x 1024 entries: %ld registers and %ld dGainCurve "
                    "values differ from the scalar path\n",
                    k, cases.size(), regDiffs[k], diagDiffs[k]);
    }
}

// Every vector kernel this processor runs against std::pow entry by entry:
// the special bases and exponents degenerate metadata can reach (NaN, signed
// zeros, negative bases, infinities, subnormals) give the same class and
// sign, finite results agree to 1 ulp; any length, in place, and nothing
// past the last entry is written.
TEST(HdrVividVector, KernelsArePowEntryByEntry) {
    hdrvivid::PowKernel kernels[hdrvivid::kMaxVectorKernels];
    const int nk = hdrvivid::vector_pow_kernels(kernels);
    if (nk == 0) GTEST_SKIP() << "no vector kernel in this build or processor";
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double sub = std::numeric_limits<double>::denorm_min();
    const std::vector<double> bases = {nan, -0.0, 0.0, sub, 1e-300, 0.25, 0.8359375, 1.0, 2.0,
                                       1e300, inf, -inf, -0.5, -1.0, -2.0, -3.0, 0.9999999999999999};
    // Ordinary exponents sit beside special ones. The two reciprocals are the exponents of PQ
    // decoding and 2.4 is the usual m_m, so these are the powers a frame really computes.
    // Integers, odd and even, decide the sign for negative bases, and 0.5 turns those bases into
    // NaN.
    const double exponents[] = {0.0,   -0.0, 1.0, 2.0,  3.0,  -1.0, -2.0, 0.5,    1.0 / 78.84375,
                                1.0 / 0.1593017578125, 2.4, nan, inf, -inf, 1e300, 63.0};
    // Distance in units of the gap between b and the next double above it. It is meant for finite,
    // non-zero b, so zeros and infinities are compared for equality before it is used.
    auto ulps = [inf](double a, double b) {
        return std::fabs(a - b) / std::fabs(std::nextafter(b, inf) - b);
    };
    for (int k = 0; k < nk; ++k) {
        // Lengths from 0 to 17 cover the empty call, short calls that are all remainder, and full
        // vectors with and without a remainder. The buffers hold 24 entries, so a store beyond n
        // stays inside them and is found by the -7 fill.
        for (int n = 0; n <= 17; ++n) {
            double x[24], out[24];
            for (int i = 0; i < 24; ++i) x[i] = out[i] = -7.0;
            for (int i = 0; i < n; ++i) x[i] = 0.03 + 0.05 * i;
            kernels[k](x, 0.37, out, n);
            for (int i = 0; i < 24; ++i) {
                if (i >= n)
                    ASSERT_EQ(out[i], -7.0) << "kernel " << k << " n " << n << " wrote " << i;
                else
                    ASSERT_LE(ulps(out[i], std::pow(x[i], 0.37)), 1.0) << k << " " << n << " " << i;
            }
        }
        for (double e : exponents) {
            std::vector<double> v = bases;
            v.resize(bases.size() + 8);  // room for a faulty full-width store
            // Input and output are the same array here, so a kernel must load a block before it
            // stores it and must not return to inputs it has already overwritten.
            kernels[k](v.data(), e, v.data(), static_cast<int>(bases.size()));
            for (size_t i = 0; i < bases.size(); ++i) {
                const double want = std::pow(bases[i], e);
                const std::string at = "kernel " + std::to_string(k) + ": pow(" +
                                       std::to_string(bases[i]) + ", " + std::to_string(e) + ")";
                ASSERT_EQ(std::isnan(v[i]), std::isnan(want)) << at << " = " << v[i];
                if (std::isnan(want)) continue;
                // Equality does not tell -0.0 from 0.0, so the sign is compared separately before
                // the values.
                ASSERT_EQ(std::signbit(v[i]), std::signbit(want)) << at << " = " << v[i];
                if (std::isinf(want) || want == 0.0 || std::isinf(v[i]) || v[i] == 0.0)
                    ASSERT_EQ(v[i], want) << at;
                else
                    ASSERT_LE(ulps(v[i], want), 1.0) << at << " = " << v[i];
            }
        }
    }
}

TEST(HdrVividFaults, LargeGainsSaturate) {
    Host h;
    h.frame();
    // A curve at full scale everywhere: gain 10000 nits / L, times 4000.
    h.o->curve_mintiao = 1;
    h.o->curve_mintiao_high = 0;
    // With all low knots at 1.0 every code falls on the first straight piece. Slope 0 and offset 1
    // make that piece 1.0 throughout, which decodes to 10000 nits.
    h.o->TH1 = h.o->TH2 = h.o->TH3 = 1.0;
    h.o->DARKcurble_S1 = 0.0;
    h.o->DARKcurble_offset = 1.0;
    h.active.output_luminance_norm = 1;
    // Calls the gain step alone, because a whole frame would compute the curve again and overwrite
    // the fields set above. The null argument is the input, which this step does not need.
    h.o->calculateLuminanceGainParams(nullptr, h.out.get());
    EXPECT_EQ(h.o->dGainCurve[1], 10000.0 / 3.90625 * 4000);
    bool saturated = false;
    for (int i = 1; i < 1024; ++i) {
        const double exact = h.o->dGainCurve[i] * 65535.0;
        // The product is about 6.71e11 / i, so entries 1 to 156 exceed the 32-bit range and
        // saturate, while from 157 on the exact value fits. One run thus covers both branches.
        const uint32_t expect = exact >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(exact);
        ASSERT_EQ(h.out->GainCurve[i], expect) << i;
        saturated |= expect == 0xFFFFFFFFu;
    }
    EXPECT_TRUE(saturated);
}

// Each missing pointer must be reported once and the frame dropped before any register is written.
// A missing log-level service is different: the frame still runs.
TEST(HdrVividFaults, NullPointersAreLoggedAndIgnored) {
    Host h;
    std::unique_ptr<DHDROUTPUT> untouched(new DHDROUTPUT);
    std::memcpy(untouched.get(), h.out.get(), sizeof(DHDROUTPUT));
    {
        vt_test::LogCapture log;
        h.o->onCalculate(&h.in, h.out.get(), nullptr, nullptr, nullptr);
        EXPECT_EQ(log.count(kTag, "null metadata pointer, frame ignored"), 1);
        h.o->onCalculate(&h.in, nullptr, &h.meta, nullptr, nullptr);
        EXPECT_EQ(log.count(kTag, "null output pointer, frame ignored"), 1);
        h.o->pHDRVIVID_FWReg = nullptr;
        h.o->onCalculate(&h.in, h.out.get(), &h.meta, nullptr, nullptr);
        EXPECT_EQ(log.count(kTag, "null tuning pointer, frame ignored"), 1);
        h.o->pHDRVIVID_FWReg = &h.active;
    }
    EXPECT_EQ(std::memcmp(untouched.get(), h.out.get(), sizeof(DHDROUTPUT)), 0);

    // Without a log-level service the frame runs, the levels unchanged.
    h.frame();
    // From here on the copy holds the registers of a complete frame, the reference for the frame
    // without the service.
    std::memcpy(untouched.get(), h.out.get(), sizeof(DHDROUTPUT));
    delete h.o->pPQLoggingMechanism;
    h.o->pPQLoggingMechanism = nullptr;
    vt_test::Properties props;
    // These properties would bring category 0 to level 3 in a refresh. Setting them makes the
    // unchanged level of 100 below a real check that no refresh took place.
    props.set("log.tag.LIBPQ_LOG", "V");
    props.set("log.tag.HDRVividEntryFlag", "D");
    h.frame();
    EXPECT_EQ(h.o->log_state_list[0], 100);
    EXPECT_EQ(std::memcmp(untouched.get(), h.out.get(), sizeof(DHDROUTPUT)), 0);
}

// ---------------------------------------------------------------------------
// Log categories

TEST(HdrVividLog, CategoriesFollowProperties) {
    Host h;
    vt_test::Properties props;
    props.set("log.tag.HDRVividEntryFlag", "D");
    {
        // LIBPQ_LOG not verbose: no refresh, nothing printed.
        vt_test::LogCapture log;
        h.o->logMechanism();
        EXPECT_EQ(h.o->log_state_list[0], 100);
        EXPECT_EQ(log.count_tag(kTag), 0);
    }
    props.set("log.tag.LIBPQ_LOG", "V");
    {
        // The entry line comes before the refresh, under the old level.
        vt_test::LogCapture log;
        h.o->logMechanism();
        EXPECT_EQ(h.o->log_state_list[0], 3);
        EXPECT_EQ(log.count_tag(kTag), 9);  // header, eight states
        log.clear();
        // The second call finds the level 3 stored by the first, so its entry line now appears and
        // the count rises from 9 to 10.
        h.o->logMechanism();
        EXPECT_EQ(log.count_tag(kTag), 10);  // entry line, header, eight states
        EXPECT_EQ(
            log.count(kTag, "logMechanism: ** [INFO] [Entry_Flag] [HDRVivid] [ logMechanism ] **"),
            1);
        EXPECT_EQ(log.count(kTag, "logMechanism: log_tag: HDRVividEntryFlag state: 3"), 1);
        EXPECT_EQ(log.count(kTag, "log_state_list["), 0);
    }
    props.set("log.tag.HDRVividEntryFlag", "I");  // info level: the category is off
    {
        vt_test::LogCapture log;
        h.o->logMechanism();  // entry line under the old level, then the refresh
        EXPECT_EQ(h.o->log_state_list[0], 4);
        log.clear();
        // Level 4 is in force now, so the entry line, the header and the state lines are all
        // suppressed.
        h.o->logMechanism();
        EXPECT_EQ(log.count_tag(kTag), 0);
    }
    // Removing the property switches category 0 off again at the next refresh. The lines counted
    // below then come from the output-input category at V alone.
    props.set("log.tag.HDRVividEntryFlag", nullptr);
    props.set("log.tag.HDRVividOutputHDRVIVIDINPUT", "V");
    {
        vt_test::LogCapture log;
        h.o->logMechanism();
        EXPECT_EQ(log.count_tag(kTag), 13);  // no entry line (category 0 off), 8 + 5 lines
        EXPECT_EQ(log.count(kTag, "logMechanism: log_state_list[HDRVividOutputHDRVIVIDINPUT] = 2"),
                  1);
        EXPECT_EQ(log.count(kTag, "logMechanism: ANDROID_LOG_DISABLE = 100"), 1);
    }
    props.set("log.tag.HDRVividOutputHDRVIVIDINPUT", nullptr);
    props.set("log.tag.HDRVividOutputGainCurve", "D");
    {
        vt_test::LogCapture log;
        // The property takes effect within this same frame, so the levels are refreshed before the
        // gain step prints its curve.
        h.frame();
        // The curve is printed 50 values to a line: 20 full lines for entries 0 to 999 and one for
        // the remaining 24.
        EXPECT_EQ(log.count(kTag, "output->GainCurve["), 21);
        EXPECT_EQ(log.count(kTag,
                            "calculateLuminanceGainParams: [INFO] [Final_Output] HDRVIVIDOUTPUT "
                            "output->GainCurve[0~49] = 851955, "),
                  1);
        for (const auto& l : log.lines()) {
            // The label of the last line still names a full range up to 1049, although the table
            // ends at entry 1023. Counting the separators shows that only existing entries were
            // printed.
            if (l.text.find("GainCurve[1000~1049] = ") == std::string::npos) continue;
            int commas = 0;
            for (char ch : l.text) commas += ch == ',';
            EXPECT_EQ(commas, 23);  // 24 values
        }
    }
}

}  // namespace
