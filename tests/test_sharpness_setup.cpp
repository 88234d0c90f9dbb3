// Sharpness engine set-up: defaults, properties, customer values, the
// tuning blob, the tuning-set choice by ISP scenario and the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/vt_blob.h"
#include "examples/sharpness_host.h"
#include "test_support.h"
#include "vistune/common.h"
#include "vistune/sharpness.h"
#include "vistune_host.h"

namespace {

using vt_test::Cust;
using vt_test::LogCapture;

constexpr char kStrength[] = "persist.vendor.sys.pq.shp.strength";
constexpr char kStep[] = "persist.vendor.sys.pq.shp.step";
constexpr char kURStrength[] = "persist.vendor.sys.pq.ultrares.strength";
// Read only by an instance built with CPQDSFW(true); the three names above reach only the general
// one.
constexpr char kDispStrength[] = "persist.vendor.sys.pq.dispshp.strength";

// Clears the sharpness properties before and after a test.
struct PropertyGuard {
    // The CPQDSFW constructor reads these properties, so a value left by an earlier test would
    // change the defaults seen here. Declare the guard before the first instance.
    PropertyGuard() { clear(); }
    ~PropertyGuard() { clear(); }
    static void clear() {
        for (char const* k : {kStrength, kStep, kURStrength, kDispStrength}) vistune_host_set_property(k, nullptr);
    }
};

// Views a register struct as 32-bit words so that tests can address fields by index. bytes must be
// a multiple of 4: the vector holds bytes / 4 words while the copy moves all bytes.
std::vector<uint32_t> words(void const* p, size_t bytes) {
    std::vector<uint32_t> w(bytes / 4);
    std::memcpy(w.data(), p, bytes);
    return w;
}

TEST(SharpnessSetup, RegisterDefaults) {
    CPQDSFW fw;
    DSHWReg r;
    fw.DSHWRegInit(&r);
    const std::vector<uint32_t> w = words(&r, sizeof r);
    // Spot words of every group, first and last of each.
    const std::pair<int, uint32_t> want[] = {
        {0, 16},   {1, 32},  {2, 16},   {8, 32},   {9, 2},    {10, 4},  {11, 3},   {18, 1},   {19, 72},
        {22, 0},   {30, 128}, {34, 107}, {35, 1},  {37, 86},  {38, 12}, {52, 85},  {53, 24},  {66, 5},
        {67, 43},  {68, 32}, {77, 224}, {82, 32},  {83, 8},   {87, 3},  {89, 24},  {90, 8},   {96, 24},
        {97, 2},   {98, 16}, {99, 64},  {102, 240}, {105, 16}, {104, 16}, {119, 32}, {120, 255},
        {126, 0},  {127, 72}, {142, 107}, {143, 0}, {144, 16}, {145, 86}};
    // The index is both the word position in DSHWReg and the position in the name table, so a
    // failure prints the register's name.
    for (auto const& [i, v] : want) EXPECT_EQ(w[i], v) << DSOutput_cmparam[i];
    // Every entry starts as the defaults, and so do the transition triples.
    for (DSHWReg const& e : fw.iDSHWRegEntry) EXPECT_EQ(std::memcmp(&e, &r, sizeof r), 0);
    // Start, target and current values agree at first, so a new instance has no gain change
    // pending.
    for (DSTransitionRegs const* t : {&fw.mTargetRegs, &fw.mStartRegs, &fw.mCurrentRegs}) {
        EXPECT_EQ(t->tdshp_gain_mid, 16u);
        EXPECT_EQ(t->tdshp_gain_high, 32u);
        EXPECT_EQ(t->tdshp_gain, 32u);
    }
}

TEST(SharpnessSetup, TuningDefaultsAndDisplayDifferences) {
    PropertyGuard props;
    CPQDSFW general;
    CPQDSFW display(true);
    const std::vector<uint32_t> g = words(general.pDSReg, sizeof(DSReg));
    const std::vector<uint32_t> d = words(display.pDSReg, sizeof(DSReg));
    // One value for each of the 65 words of DSReg, in declaration order. Words 51 to 54 are the
    // four clips of 5 that the quantisation bands overwrite.
    const int32_t want[65] = {1,  0,  1024, 0, 1024, 1, 400, 200, 1600, 800, 128, 4,    4,    10, 6,  6,  24,
                              0,  0,  16,   0, 0,    0, 3,   3,   3,    4,   4,   4,    0,    0,  16, 3,  3,
                              3,  4,  4,    4, 0,    0, 16,  8,   4,    12,  8,   4,    12,   1,  1332, 1178,
                              1024, 5, 5,   5, 5,    0, 0,   -1,  -2,   0,   0,   0,    0,    0,  0};
    for (int i = 0; i < 65; ++i) {
        // The words were copied out as unsigned; the cast lets the defaults -1 and -2 at words 57
        // and 58 compare as written instead of as 0xFFFFFFFF and 0xFFFFFFFE.
        EXPECT_EQ(static_cast<int32_t>(g[i]), want[i]) << DSReg_cmparam[i];
        const bool differs = i == 5 || i == 47;  // iISO_en, iUltraRes_en
        EXPECT_EQ(static_cast<int32_t>(d[i]), differs ? 0 : want[i]) << DSReg_cmparam[i];
    }
    for (CPQDSFW const* fw : {&general, &display}) {
        // The working set, the platform copy, the last set and all table entries start equal, so
        // loading a table before any customer data changes nothing.
        EXPECT_EQ(std::memcmp(fw->pDSReg, fw->pDSRegPlatform, sizeof(DSReg)), 0);
        EXPECT_EQ(std::memcmp(fw->pDSReg, fw->pDSRegLast, sizeof(DSReg)), 0);
        for (DSReg const& e : fw->iDSRegEntry) EXPECT_EQ(std::memcmp(&e, fw->pDSReg, sizeof e), 0);
        for (int l : fw->iTdshpLevel) EXPECT_EQ(l, 0);
        // 100 lies above the INFO (4) and DEBUG (3) levels, so level-dependent lines stay off
        // until logMechanism reads the properties.
        for (int l : fw->mLogLevels) EXPECT_EQ(l, 100);
        EXPECT_EQ(fw->mSmoothToSharp.iStep, 10);
        EXPECT_EQ(fw->mSharpToSmooth.iStep, 10);
        EXPECT_EQ(fw->mTdshpSel, 10);
        EXPECT_FALSE(fw->mTransitionEnable);
        EXPECT_EQ(fw->mShpStrength, 0);
        EXPECT_EQ(fw->mURStrength, 0);
    }
    // -1 marks a step that no property has set. The display instance does not read the step
    // property and so holds plain 0.
    EXPECT_EQ(general.mShpStep, -1);
    EXPECT_EQ(display.mShpStep, 0);
    EXPECT_STREQ(general.mLogNames[0], "DSInfo");
    EXPECT_STREQ(general.mLogNames[2], "URInfo");
    // The display instance has its own log names, so its output can be switched on without that of
    // the general one.
    EXPECT_STREQ(display.mLogNames[1], "DISP_DSRegDump");
    EXPECT_STREQ(display.mLogNames[2], "DISP_URInfo");
}

TEST(SharpnessSetup, Properties) {
    PropertyGuard props;
    struct Case {
        char const* value;
        int want;
    };
    // The number's prefix picks its base: 0x3 is hexadecimal, 010 is octal and gives 8, 5 is
    // decimal. An empty value counts as unset; -7 only marks that case, and the initial values are
    // expected instead.
    const Case cases[] = {{"0x3", 3}, {"010", 8}, {"5", 5}, {"", -7}};
    for (Case const& c : cases) {
        vistune_host_set_property(kStrength, c.value);
        vistune_host_set_property(kStep, c.value);
        vistune_host_set_property(kURStrength, c.value);
        vistune_host_set_property(kDispStrength, c.value);
        // Both instances are built after the properties are set, because the values are read
        // during construction.
        CPQDSFW general;
        CPQDSFW display(true);
        const bool empty = c.want < 0;
        EXPECT_EQ(general.mShpStrength, empty ? 0 : c.want) << c.value;
        EXPECT_EQ(general.mShpStep, empty ? -1 : c.want) << c.value;
        EXPECT_EQ(general.mURStrength, empty ? 0 : c.want) << c.value;
        EXPECT_EQ(display.mShpStrength, empty ? 0 : c.want) << c.value;
        // The display-path instance reads its strength only.
        EXPECT_EQ(display.mShpStep, 0);
        EXPECT_EQ(display.mURStrength, 0);
    }
    // The display strength property does not reach the general instance.
    PropertyGuard::clear();
    vistune_host_set_property(kDispStrength, "4");
    EXPECT_EQ(CPQDSFW().mShpStrength, 0);
    EXPECT_EQ(CPQDSFW(true).mShpStrength, 4);
}

TEST(SharpnessCust, CustomerValuesAndTables) {
    LogCapture log;
    CPQDSFW fw;
    fw.onInitPlatform();
    // The set is copied within this statement, while the temporary that supplies it is still
    // alive. It never ran onInitPlatform, so it shows the built-in values.
    DSReg const defaults = *CPQDSFW().pDSReg;
    const Cust mode = vt_test::cust_mode();
    if (mode == Cust::None) {
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] [TDSHP][PQDS][WARNING] No libvistune_cust.so"), 1);
        EXPECT_EQ(std::memcmp(fw.pDSReg, &defaults, sizeof defaults), 0);
        return;
    }
    EXPECT_EQ(log.count("ZUVuvovo", "No libvistune_cust.so"), 0);
    // The base library alone holds UpSlope 99 and DownThreshold 512; the
    // customer library overrides UpSlope and adds the rest.
    const bool both = mode == Cust::Both;
    // Single values are merged one by one: where both libraries give UpSlope, the customer's 16
    // replaces the base's 99, while DownThreshold 512 from the base library remains.
    EXPECT_EQ(fw.pDSReg->iUpSlope, both ? 16 : 99);
    EXPECT_EQ(fw.pDSReg->iDownThreshold, 512);
    EXPECT_EQ(fw.pDSReg->iISO_thr1, both ? 500 : 400);
    EXPECT_EQ(fw.pDSReg->iUltraRes_ratio_thr1, both ? 1200 : 1178);
    EXPECT_EQ(fw.pDSReg->iCorGain_clip0, both ? 12 : 16);
    // Neither library changes this field, so the built-in 200 shows that loading leaves the other
    // fields alone.
    EXPECT_EQ(fw.pDSReg->iISO_thr0, 200);
    // The customer values must reach the platform copy as well, since onLoadTable restores the
    // working set from it.
    EXPECT_EQ(std::memcmp(fw.pDSReg, fw.pDSRegPlatform, sizeof(DSReg)), 0);
    EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load DownThreshold = 512"), 1);
    if (both) {
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load UpSlope = 16"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load iISO_thr1[500]"), 1);
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load iCorGain_clip0 = 12"), 1);
        for (char const* t : {"iDSRegEntry", "iTdshpLevel", "iDSHWRegEntry"})
            EXPECT_EQ(log.count("ZUVuvovo", std::string("[VISTUNE] Load ") + t + "[0][]"), 1) << t;
        // The customer tables encode their index: set n has UpSlope 100 + n and register entry n
        // has tdshp_gain 40 + n, so entry 7 gives 47. The scenario test uses this to tell which
        // entry was picked.
        EXPECT_EQ(fw.iDSRegEntry[4].iUpSlope, 104);
        EXPECT_EQ(fw.iDSRegEntry[4].iISO_en, 0);  // a whole set replaces the defaults
        EXPECT_EQ(fw.iDSHWRegEntry[7].tdshp_gain, 47u);
        EXPECT_EQ(fw.iTdshpLevel[12], 0x10003);
    }
    // DSInitialize returns to the built-in state.
    fw.DSInitialize();
    EXPECT_EQ(std::memcmp(fw.pDSReg, &defaults, sizeof defaults), 0);
    EXPECT_EQ(std::memcmp(fw.pDSRegPlatform, &defaults, sizeof defaults), 0);
    EXPECT_EQ(fw.iTdshpLevel[12], 0);
    EXPECT_EQ(fw.iDSHWRegEntry[7].tdshp_gain, 32u);
}

TEST(SharpnessCust, ScenarioChoice) {
    if (vt_test::cust_mode() != Cust::Both) GTEST_SKIP() << "needs the customer tables";
    LogCapture log;
    CPQDSFW fw;
    fw.onInitPlatform();
    DSInput in{};
    // Without this flag the scenario number is ignored and the platform copy is used.
    in.iIsIspScenario = 1;
    in.DebugFlagsDS = 1;
    struct Case {
        uint32_t scenario;
        int level;
        char const* message;
    };
    // The scenario indexes iTdshpLevel, and the level found there indexes both the tuning sets and
    // the register entries. Scenarios run from 0 to 12 and levels up to 11. Scenario 13 falls back
    // to scenario 0, whereas scenario 11 is valid but holds level 12, so only its level drops to
    // 0. 0xABCD0005 is masked to 5.
    const Case cases[] = {
        {5, 5, nullptr},
        {0xABCD0005u, 5, nullptr},  // the upper half is ignored
        {13, 0, "[DS][Error] mIspScenario value out of range: 13"},
        {11, 0, "[DS][Error] mTdshpLevel value out of range: 12"},
        {12, 3, nullptr},  // level 0x10003: the low half
    };
    for (Case const& c : cases) {
        log.clear();
        in.iIspScenario = c.scenario;
        fw.onLoadTable(&in);
        EXPECT_EQ(fw.pDSReg->iUpSlope, 100 + c.level) << c.scenario;
        // The hardware registers are written into the caller's DSInput, taken from the entry with
        // the same level as the tuning set.
        EXPECT_EQ(in.iHWReg.tdshp_gain, 40u + c.level) << c.scenario;
        if (c.message != nullptr) {
            EXPECT_EQ(log.count("PQ_DS", c.message), 1) << c.scenario;
        }
        // The logged scenario is the one after the fallback: 13 prints as 0, while 11 still prints
        // as 11 with level 0.
        const std::string use = "[DS][onLoadTable] mIspScenario: " +
                                std::to_string((c.scenario & 0xFFFF) >= 13 ? 0 : (c.scenario & 0xFFFF)) +
                                " ; mTdshpLevel: " + std::to_string(c.level);
        EXPECT_EQ(log.count("PQ_DS", use), 1) << use;
    }
    // Without the debug bit the choice is silent; without the scenario flag
    // the platform copy returns.
    log.clear();
    in.DebugFlagsDS = 0;
    // Out of range on purpose: even the error message must stay silent without the debug bit.
    in.iIspScenario = 13;
    fw.onLoadTable(&in);
    EXPECT_EQ(log.count_tag("PQ_DS"), 0);
    in.iIsIspScenario = 0;
    fw.onLoadTable(&in);
    EXPECT_EQ(std::memcmp(fw.pDSReg, fw.pDSRegPlatform, sizeof(DSReg)), 0);
}

// A valid blob around a payload, with the given check code.
std::vector<uint8_t> make_blob(DSReg const& payload, uint32_t code) {
    // The layout is 272 bytes: the size at 0, the 260-byte DSReg at 4, the check code at 264 and
    // the checksum at 268. Header and trailer words are stored low byte first.
    std::vector<uint8_t> b(272, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 272);
    std::memcpy(b.data() + 4, &payload, sizeof payload);
    put(264, code);
    // Must come last: the checksum covers the first 268 bytes, so the size, the payload and the
    // code have to be in place already.
    put(268, vt::blob_checksum(b.data(), 268));
    return b;
}

TEST(SharpnessSetup, TuningBlob) {
    DSReg payload = *CPQDSFW().pDSReg;
    payload.iUpSlope = 77;
    payload.iUltraRes_clip_ratio_clip0 = -3;
    // The two codes differ only in bit 12 (0x1000), which the loader ignores. The rejected codes
    // below show that bits 0 and 13 and the upper half do count.
    for (uint32_t code : {0x31410300u, 0x31411300u}) {
        CPQDSFW fw;
        std::vector<uint8_t> b = make_blob(payload, code);
        fw.onLoadXML(b.data());
        EXPECT_EQ(std::memcmp(fw.pDSReg, &payload, sizeof payload), 0) << std::hex << code;
        // Only the current set: the platform copy returns with the next table.
        EXPECT_EQ(fw.pDSRegPlatform->iUpSlope, 0);
        DSInput in{};
        fw.onLoadTable(&in);
        EXPECT_EQ(fw.pDSReg->iUpSlope, 0);
    }
    struct Bad {
        char const* what;
        uint32_t code;
        int size_delta;
        int sum_delta;
        char const* message;
    };
    const Bad bad[] = {
        {"code bit 0", 0x31411301u, 0, 0, "onLoadXML: CheckCode Error!"},
        {"code bit 13", 0x31413300u, 0, 0, "onLoadXML: CheckCode Error!"},
        {"upper half", 0x31421300u, 0, 0, "onLoadXML: CheckCode Error!"},
        {"size", 0x31411300u, 4, 0, "onLoadXML: Size Error!"},
        {"checksum", 0x31411300u, 0, 1, "onLoadXML: Checksum Error!"},
    };
    for (Bad const& c : bad) {
        LogCapture log;
        CPQDSFW fw;
        // The checksum is computed over the wrong code too, so the three code cases fail for their
        // code and not for a stale sum.
        std::vector<uint8_t> b = make_blob(payload, c.code);
        // Damage is done after the blob is built. 272 is 0x110, so adding 4 to its low byte makes
        // the stored size 276 without a carry.
        b[0] = static_cast<uint8_t>(b[0] + c.size_delta);
        b[268] = static_cast<uint8_t>(b[268] + c.sum_delta);
        DSReg const before = *fw.pDSReg;
        fw.onLoadXML(b.data());
        // A rejected blob must leave the whole working set as it was, not partly copied.
        EXPECT_EQ(std::memcmp(fw.pDSReg, &before, sizeof before), 0) << c.what;
        EXPECT_EQ(log.count("PQ_DS", c.message), 1) << c.what;
    }
    LogCapture log;
    CPQDSFW fw;
    // A null blob is refused with one log line.
    fw.onLoadXML(nullptr);
    EXPECT_EQ(log.count_tag("PQ_DS"), 1);
}

TEST(SharpnessSetup, BlobTextStaysInsideTheBlob) {
    vistune_host_set_property("log.tag.DSInfo", "D");
    vistune_host_set_property("log.tag.LIBPQ_LOG", "V");
    LogCapture log;
    CPQDSFW fw;
    fw.logMechanism(nullptr);
    // The blob text is printed only at DEBUG (3), so the check below would mean nothing if this
    // level had not been taken over.
    ASSERT_EQ(fw.mLogLevels[0], 3);
    // No NUL anywhere: the text stops at the blob's end.
    std::vector<uint8_t> b(272, 'A');
    fw.onLoadXML(b.data());
    // The space right after the 272nd A proves that reading stopped at the blob's end. The text is
    // logged even though these bytes do not form a valid blob.
    const std::string want = "]: setting: " + std::string(272, 'A') + " ";
    EXPECT_EQ(log.count("PQ_DS", want), 1);
    vistune_host_set_property("log.tag.DSInfo", nullptr);
    vistune_host_set_property("log.tag.LIBPQ_LOG", nullptr);
}

TEST(SharpnessSetup, DumpReg) {
    CPQDSFW fw;
    SharpnessHost h(false, 100, false);
    char buf[16384];
    struct Case {
        void* values;
        int count;
        char const* first;
        char const* last;
    };
    // The count selects the name table: 65 for DSReg, 155 for DSInput, 146 for DSHWReg. In DSInput
    // the registers start at word 6 and end at word 151, and three words follow: 6 + 146 + 3 =
    // 155.
    const Case cases[] = {
        {fw.pDSReg, 65, "DS_en = 0x00000001\n", "iUltraRes_clip_ratio_clip0 = 0x00000000\n"},
        {&h.in, 155, "ds_input_srcwidth = 0x00000780\n", "ds_input_debugflagsds = 0x00000000\n"},
        {&h.in.iHWReg, 146, "ds_input_tdshp_softcoring_gain = 0x00000010\n", "ds_input_tdshp_post_ylev_256 = 0x00000056\n"},
    };
    for (Case const& c : cases) {
        int offset = 0;
        // offset is both input and output: text is written at buf + offset, and offset moves on by
        // the length written, so it must start at 0 here.
        EXPECT_EQ(fw.DumpReg(c.values, buf, offset, sizeof buf, c.count), 1);
        const std::string text(buf, static_cast<size_t>(offset));
        // rfind with position 0 matches only at the start, so this checks that the dump begins
        // with the first register.
        EXPECT_EQ(text.rfind(c.first, 0), 0u) << c.count;
        EXPECT_NE(text.find(c.last), std::string::npos) << c.count;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.count);
    }
    EXPECT_STREQ(DSInput_cmparam[5], "inisospeed");
    EXPECT_STREQ(DSInput_cmparam[6], "ds_input_tdshp_softcoring_gain");
    EXPECT_STREQ(DSInput_cmparam[151], "ds_input_tdshp_post_ylev_256");
    EXPECT_STREQ(DSInput_cmparam[153], "ds_input_iisispscenario");
    // A buffer too small still reports 1; another count writes nothing.
    int offset = 0;
    EXPECT_EQ(fw.DumpReg(fw.pDSReg, buf, offset, 40, 65), 1);
    // The offset stays below the buffer size even when the dump is cut short, so it remains a
    // usable position in the buffer.
    EXPECT_LT(offset, 40);
    offset = 0;
    // 64 matches no name table, so the call returns 0 and does not move the offset.
    EXPECT_EQ(fw.DumpReg(fw.pDSReg, buf, offset, sizeof buf, 64), 0);
    EXPECT_EQ(offset, 0);
    // A null buffer writes nothing, is logged, and still reports 1.
    LogCapture log;
    EXPECT_EQ(fw.DumpReg(fw.pDSReg, nullptr, offset, sizeof buf, 65), 1);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(log.count("PQ_DS", "values or buffer is NULL"), 1);
}

}  // namespace
