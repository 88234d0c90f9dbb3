// HDR10+ data model, set-up and tuning: field-name table, register columns,
// linear anchor table, default records, tuning blobs, selectors, customer
// block and the null-pointer refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "examples/hdr10plus_host.h"
#include "test_support.h"
#include "vistune/hdr.h"

using vt_test::Cust;
using vt_test::LogCapture;

namespace {

// Tag of the log lines counted through LogCapture below. The customer block tests also look at a
// second tag, ZUVuvovo, which carries the lines about the customer library.
const char kTag[] = "PQ_HDR";
// Columns hold int64_t, so -1 cannot collide with a real 32-bit register value, not even
// 0xFFFFFFFF.
constexpr int64_t L = -1;  // the column leaves the word as it was
// What a 32-bit word reads after a memset with 0xA5. A word still equal to it was not written, so
// this value and the default fill of make_object must change together.
constexpr uint32_t kMarker = 0xA5A5A5A5u;

// The object as a host lays it out: memory of a fixed pattern, the pointer
// members set, then initReg and initHDR10plusRegEntry.
std::unique_ptr<CPQHDR10PLUSFW> make_object(uint8_t fill = 0xA5) {
    std::unique_ptr<CPQHDR10PLUSFW> o(new CPQHDR10PLUSFW);
    // The fill has to come before the attach call, because it overwrites the pointer members too.
    // The cast to void* keeps the compiler from warning about a memset over a class object.
    std::memset(static_cast<void*>(o.get()), fill, sizeof(CPQHDR10PLUSFW));
    hdr10plus_attach_storage(o.get());
    // initReg goes first because it zeroes DebugFlags. Otherwise initHDR10plusRegEntry would run
    // with the fill pattern as its flags, and that pattern has bit 0 set.
    o->initReg();
    o->initHDR10plusRegEntry();
    return o;
}

// Views a block as consecutive 32-bit words, so tests can address fields by word index, as the
// columns and the blob do. Callers keep the index inside the block: 176 words for registers, 56
// for a metadata record.
uint32_t* words(void* p) { return static_cast<uint32_t*>(p); }
const uint32_t* words(const void* p) { return static_cast<const uint32_t*>(p); }

// Builds a record in which just three fields may be non-zero. The two arguments are the inputs of
// the profile choice: both zero gives Profile A, either one non-zero gives Profile B. The memset
// also fixes any padding, so whole records can be compared with memcmp.
__Dynamic_MetaData__ record(uint32_t targeted, uint32_t flag) {
    __Dynamic_MetaData__ m;
    std::memset(&m, 0, sizeof m);
    m.targeted_system_display_maximum_luminance = targeted;
    m.tone_mapping_flag = flag;
    m.num_bezier_curve_anchors = 9;
    return m;
}

// --- Register columns, as the tables give them -----------------------------

struct Column {
    // One row of expected values for a single register word. Tests pick a column through a pointer
    // to member, so one table serves both built-in entries and both sets of profile defaults.
    int64_t e0, e1, a, b;  // entry 0, entry 1, defaults Profile A, defaults Profile B
};

// Expected value of word w in each column.
Column column(int w) {
    static const int64_t kMax[8] = {2285, 2762, 3154, 3370, 3574, 3738, 3930, 4031};
    static const int64_t kMin[8] = {1981, 2590, 2970, 3162, 3358, 3618, 3770, 3923};
    static const int64_t kLinear[9] = {100, 201, 302, 404, 507, 608, 710, 813, 916};
    // Indexed by the word number itself. The -2 slots at 0, 5, 6 and 7 are placeholders that keep
    // the later indices aligned; they are not read, because those words return before the lookup.
    static const int64_t kSame[] = {
        -2, 1000, 1, 8, 8, -2, -2, -2, 3, 1, 0, 0, 1, 1, 350, 600, 500, 0, 596, 1024,  // 0..19
        4096, 8192, 835, 1024, 4095, 409, 2252, 2661, 245, 409, 819, 2866, 3276, 245,   // 20..33
        409, 1024, 1224, 20, 102};                                                        // 34..38
    auto all = [](int64_t v) { return Column{v, v, v, v}; };
    if (w == 0) return Column{L, L, L, L};
    if (w == 5) return Column{8, 3, 8, 3};
    if (w == 6) return Column{8, 13, 8, 13};
    // ForceProfileA: both built-in entries hold 0, while the profile defaults leave it alone, so a
    // value set earlier survives DrvHDR10Plus_onInitCommon.
    if (w == 7) return Column{0, 0, L, L};
    if (w <= 38) return all(kSame[w]);
    if (w <= 46) return all(kMax[w - 39]);
    if (w <= 54) return all(kMin[w - 47]);
    if (w == 55) return all(204);
    if (w == 56) return all(2252);
    // The linear anchors come from the profile defaults alone; the built-in entries leave these
    // nine words as they were.
    if (w <= 65) return Column{L, L, kLinear[w - 57], kLinear[w - 57]};
    switch (w) {
        // The one word that Profile B defaults write and Profile A defaults skip.
        // OnInitCommonState sees the same thing through refCurve_Weight, which becomes 500 under B
        // and keeps its 77 under A.
        case 66: return Column{0, 500, L, 500};
        case 67: return Column{450, 450, 400, 400};
        case 68: return all(1);
        case 69: return all(20);
        case 70: return all(120);
        case 71: return all(0);
        case 72: return Column{30, 30, 10, 10};
        case 73: return all(2);
        case 74: return all(12);
        case 75: return Column{10, 10, 5, 5};
        default: return Column{0, 0, L, L};  // Reserved_Array
    }
}

// Compares all 176 words of a block with one column. The caller must have filled the block with
// 0xA5 beforehand, since an L cell is checked as "still kMarker". Word 0 is L in each column, so
// it needs the marker as well.
void expect_column(const HDR10PLUS_FWReg& r, int64_t Column::*which, const char* what) {
    const uint32_t* w = words(&r);
    for (int i = 0; i < 176; ++i) {
        const int64_t v = column(i).*which;
        EXPECT_EQ(w[i], v == L ? kMarker : static_cast<uint32_t>(v)) << what << " word " << i;
    }
}

// --- Tuning blob -------------------------------------------------------------

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 1420-byte blob around two entries whose word i of entry k is base + 1000 k + i.
std::vector<uint8_t> make_blob(uint32_t base, uint32_t code, uint32_t size = 1420) {
    std::vector<uint8_t> b(1420, 0);
    put32(b, 0, size);
    // The first 176 words belong to entry 0, the rest to entry 1. With base 7000, i = 178 is word
    // 2 of entry 1 and gets 7000 + 1000 + 2 = 8002.
    for (uint32_t i = 0; i < 352; ++i) put32(b, 4 + 4 * i, base + 1000 * (i / 176) + i % 176);
    put32(b, 1412, code);
    // The checksum covers bytes 0 to 1415 and is computed last, so a blob built with a wrong size
    // or code still has a matching sum and fails for that one reason.
    uint32_t s = 0;
    for (size_t i = 0; i < 1416; ++i) s += b[i];
    // The high half of the sum is added to the low half once. A sum of 0x12345 would be stored as
    // 1 + 0x2345 = 0x2346.
    put32(b, 1416, (s >> 16) + (s & 0xFFFF));
    return b;
}

}  // namespace

// --- Layout and field names ---------------------------------------------------

TEST(Hdr10PlusModel, FieldNameTable) {
    // 176 register words followed by 56 metadata words. Metadata word n therefore has its name at
    // 176 + n: maxscl[0] at 184 is word 8 of the record.
    ASSERT_EQ(kHDR10pInternalRegDumpNameCount, 232);
    const struct {
        int i;
        const char* name;
    } cases[] = {
        {0, "HDR10+_FW_Reg_[start]_DebugFlags"}, {7, "ForceProfileA"}, {39, "P2toP9_MAX[0]"},
        {46, "P2toP9_MAX[7]"}, {57, "P1toP9_Linear[0]"}, {75, "curve_chase_max_speed"},
        {76, "Reserved_Array[0]"}, {175, "Reserved_Array[99]"}, {176, "HDR10p_Metadata_[start]_country_code"},
        {184, "maxscl[0]"}, {208, "distribution_maxrgb_percentiles[9]"}, {229, "bezier_curve_anchors[14]"},
        {231, "color_saturation_weight"},
    };
    for (const auto& c : cases) EXPECT_STREQ(HDR10pInternalReg_Dump_cmparam[c.i], c.name) << c.i;
}

// --- Register columns -----------------------------------------------------------

TEST(Hdr10PlusModel, BuiltInEntriesWordByWord) {
    std::unique_ptr<CPQHDR10PLUSFW> o(new CPQHDR10PLUSFW);
    std::memset(static_cast<void*>(o.get()), 0xA5, sizeof(CPQHDR10PLUSFW));
    hdr10plus_attach_storage(o.get());
    // initReg has not run, so the flags still hold the fill pattern and are cleared by hand before
    // the call.
    o->pHDR10PLUS_FWReg->DebugFlags = 0;
    o->initHDR10plusRegEntry();
    expect_column(o->iHDR10plusRegEntry[0], &Column::e0, "entry 0");
    expect_column(o->iHDR10plusRegEntry[1], &Column::e1, "entry 1");
}

TEST(Hdr10PlusModel, ProfileDefaultsWordByWord) {
    struct Case {
        __Dynamic_MetaData__ rec;
        int64_t Column::*which;
        const char* what;
    };
    const Case cases[] = {
        {record(0, 0), &Column::a, "Profile A"},
        {record(1000, 1), &Column::b, "Profile B"},
    };
    for (const Case& c : cases) {
        auto o = make_object();
        // Puts the fill back over what initReg wrote, namely DebugFlags and ForceProfileA. Without
        // this, ForceProfileA would read 0 instead of the marker that its L cell expects.
        std::memset(o->pHDR10PLUS_FWReg, 0xA5, sizeof(HDR10PLUS_FWReg));
        o->pHDR10PLUS_FWReg->DebugFlags = 0;
        __Dynamic_MetaData__ m = c.rec;
        o->DrvHDR10Plus_onInitCommon(&m);
        // Word 0 had to be 0 during the call to keep the flags off. Setting it to the marker
        // afterwards lets expect_column treat it like any other untouched word.
        o->pHDR10PLUS_FWReg->DebugFlags = kMarker;  // compare word 0 with the rest
        expect_column(*o->pHDR10PLUS_FWReg, c.which, c.what);
    }
}

// Row r of the table splits the range 0 to 1023 into r steps and so uses r + 1 words. The literals
// matter because the steps are not a plain rounded division: row 3 holds 340 and 681, although
// 1023 / 3 is 341.
TEST(Hdr10PlusModel, BezierLinearRows) {
    auto o = make_object();
    __Dynamic_MetaData__ m = record(0, 0);
    o->DrvHDR10Plus_onInitCommon(&m);
    const auto& t = o->pHDR10PLUS_FWMV->bezier_linear;
    const std::vector<uint32_t> row2 = {0, 511, 1023}, row3 = {0, 340, 681, 1023},
                                row10 = {0, 100, 201, 302, 404, 507, 608, 710, 813, 916, 1023};
    EXPECT_EQ(std::vector<uint32_t>(t[2], t[2] + 3), row2);
    EXPECT_EQ(std::vector<uint32_t>(t[3], t[3] + 4), row3);
    EXPECT_EQ(std::vector<uint32_t>(t[10], t[10] + 11), row10);
    // The inner nine of row 10 are the default linear anchors.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(t[10][k + 1], o->pHDR10PLUS_FWReg->P1toP9_Linear[k]);
    // Every row runs from 0 to 1023, rises, and leaves the words right of [r][r].
    for (int r = 1; r < 16; ++r) {
        EXPECT_EQ(t[r][0], 0u);
        EXPECT_EQ(t[r][r], 1023u);
        for (int j = 1; j <= r; ++j) EXPECT_LT(t[r][j - 1], t[r][j]) << r << "," << j;
        // The words past the diagonal still hold the fill from make_object, so a writer that ran
        // past the end of a row would show up here.
        for (int j = r + 1; j < 16; ++j) EXPECT_EQ(t[r][j], kMarker) << r << "," << j;
    }
    EXPECT_EQ(t[0][0], 0u);
    EXPECT_EQ(t[0][1], kMarker);
}

// --- Set-up state -----------------------------------------------------------------

TEST(Hdr10PlusModel, InitRegClearsFlagsAndCarriedState) {
    std::unique_ptr<CPQHDR10PLUSFW> o(new CPQHDR10PLUSFW);
    std::memset(static_cast<void*>(o.get()), 0xA5, sizeof(CPQHDR10PLUSFW));
    hdr10plus_attach_storage(o.get());
    // Bit 0 is set so that initReg logs its entry line. The line must appear although the same
    // call then clears the flags, so they have to be read before they are zeroed.
    o->pHDR10PLUS_FWReg->DebugFlags = 1;
    LogCapture log;
    o->initReg();
    EXPECT_EQ(log.count(kTag, "initReg: ** [INFO] [Entry_Flag] [HDR10plus] [ initReg ] **"), 1);
    EXPECT_EQ(o->pHDR10PLUS_FWReg->DebugFlags, 0u);
    EXPECT_EQ(o->pHDR10PLUS_FWReg->ForceProfileA, 0u);
    // Stands for the other register words: initReg leaves them alone, and tuning values come later
    // from the profile defaults or an entry.
    EXPECT_EQ(o->pHDR10PLUS_FWReg->Pmax, kMarker);
    // Ten equal steps up to 4095, rounded down: the third is 4095 * 3 / 10 = 1228.5, stored as
    // 1228.
    const std::vector<uint32_t> linear = {409, 819, 1228, 1638, 2047, 2457, 2866, 3276, 3685, 4095};
    EXPECT_EQ(std::vector<uint32_t>(o->pHDR10PLUS_FWMV->preBezierOrder, o->pHDR10PLUS_FWMV->preBezierOrder + 10),
              linear);
    EXPECT_EQ(std::vector<uint32_t>(o->pHDR10PLUS_FBMV->preBezierOrder, o->pHDR10PLUS_FBMV->preBezierOrder + 10),
              linear);
    EXPECT_EQ(o->pHDR10PLUS_FWMV->Norm, 0u);
    EXPECT_EQ(o->pHDR10PLUS_FBMV->Norm, 0u);
    for (int i = 0; i < 56; ++i) EXPECT_EQ(words(&o->pHDR10PLUS_FBMV->preDynamicMetadata)[i], 0u) << i;
    // Not 0x4A: only initHDRShareMemory marks a block fresh.
    EXPECT_EQ(o->pHDR10PLUS_FBMV->preDynamicMetadata.country_code, 0u);
    // The knee smoothing starts idle rather than from host memory.
    EXPECT_EQ(o->Knee_point_smoothFrameCnt, 0.0f);
    EXPECT_EQ(o->Knee_point_smoothingRatio, 0.0f);
}

TEST(Hdr10PlusModel, DefaultRecordAndFreshBlock) {
    auto o = make_object();
    __Dynamic_MetaData__ m;
    // With 0xFF as the fill, a word that the call leaves alone reads 0xFFFFFFFF. That is the value
    // expected in words 22, 32 and 48 to 53, the array slots beyond the ninth element.
    std::memset(&m, 0xFF, sizeof m);
    o->initDynamicMetadata(&m);
    HDR10PLUS_FWFeedbackMemberVariable fb;
    std::memset(&fb, 0xFF, sizeof fb);
    o->initHDRShareMemory(&fb);

    const uint32_t expected[56] = {181, 60, 1, 4, 0, 0, 0, 0, 8002, 8370, 7120, 1052, 9,
                                   1, 5, 10, 25, 50, 75, 90, 95, 99, 0xFFFFFFFF,
                                   1, 0, 65536, 45, 136, 646, 4919, 7120, 7514, 0xFFFFFFFF,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0};
    for (int i = 0; i < 56; ++i) {
        EXPECT_EQ(words(&m)[i], expected[i]) << "record word " << i;
        // The two results differ in word 0 alone: the default record has 181 as its country code,
        // while the block is marked with 0x4A.
        EXPECT_EQ(words(&fb.preDynamicMetadata)[i], i == 0 ? 0x4Au : expected[i]) << "block word " << i;
    }
    const uint32_t linear[10] = {409, 819, 1228, 1638, 2047, 2457, 2866, 3276, 3685, 4095};
    EXPECT_EQ(std::memcmp(fb.preBezierOrder, linear, sizeof linear), 0);
    EXPECT_EQ(fb.Norm, 0u);
}

TEST(Hdr10PlusModel, OnInitCommonState) {
    for (const bool b : {false, true}) {
        auto o = make_object();
        o->pHDR10PLUS_FWReg->refCurve_Weight = 77;
        o->pHDR10PLUS_FWReg->ForceProfileA = 1;
        // Turns on the detail lines that are counted below. It is set after make_object, whose
        // initReg call clears the flags.
        o->pHDR10PLUS_FWReg->DebugFlags = 0x40;
        // Wipes what initReg left in the working variables, so the zeros and anchors checked below
        // must come from DrvHDR10Plus_onInitCommon. srcMaxL is the counter-check: the call does
        // not write it, so it keeps the marker.
        std::memset(o->pHDR10PLUS_FWMV, 0xA5, sizeof(HDR10PLUS_FWMemberVariable));
        // A deliberately wrong anchor, since initReg already stored 1638 here. Without it the
        // later check would pass even if the block were not rebuilt.
        o->pHDR10PLUS_FBMV->preBezierOrder[3] = 5;
        o->initFlag = 0;
        __Dynamic_MetaData__ m = record(b ? 600 : 0, b ? 1 : 0);
        // A recognizable value in the record, so that the comparison with preDynamicMetadata does
        // not rest on the three fields from record() alone.
        m.country_code = 0x21;
        LogCapture log;
        o->DrvHDR10Plus_onInitCommon(&m);
        const HDR10PLUS_FWMemberVariable& mv = *o->pHDR10PLUS_FWMV;
        EXPECT_EQ(o->initFlag, 1u);
        EXPECT_EQ(log.count(kTag, "DrvHDR10Plus_onInitCommon: ** [INFO] [Entry_Flag] [HDR10plus] "
                                  "[ init_HDR10PLUS_FBMV ] initFlag = 1 **"), 1);
        EXPECT_EQ(log.count(kTag, b ? "[Profile B] **" : "[Profile A] **"), 1);
        EXPECT_EQ(o->pHDR10PLUS_FWReg->refCurve_Weight, b ? 500u : 77u);
        EXPECT_EQ(o->pHDR10PLUS_FWReg->ForceProfileA, 1u);
        EXPECT_EQ(o->pHDR10PLUS_FWReg->panel_nits, 400u);
        // The feedback block is rebuilt from the record.
        EXPECT_EQ(std::memcmp(&o->pHDR10PLUS_FBMV->preDynamicMetadata, &m, sizeof m), 0);
        EXPECT_EQ(o->pHDR10PLUS_FBMV->preBezierOrder[3], 1638u);
        EXPECT_EQ(mv.preBezierOrder[0], 409u);
        EXPECT_EQ(mv.preBezierOrder[9], 4095u);
        EXPECT_EQ(mv.Norm, 0u);
        EXPECT_EQ(mv.BezierOrder_10[0], 409u);
        EXPECT_EQ(mv.BezierOrder_10[9], 4095u);
        EXPECT_EQ(mv.temp_tone_mapping_flag, b ? 1u : 0u);
        EXPECT_EQ(mv.linear_mapping_flag, 0u);
        EXPECT_EQ(mv.linear_curve_cached_flag, 0u);
        EXPECT_EQ(mv.previous_curve_linear_flag, 0u);
        EXPECT_EQ(mv.current_curve_update_flag, 1u);
        EXPECT_EQ(mv.normalGainCurve_init_flag, 0u);
        EXPECT_EQ(mv.srcMaxL, kMarker);
    }
}

// init_HDR10PLUS_FBMV resets two places: the block passed in and the object's own working
// variables. Both start with wrong values here, so a missed reset is visible in either one.
TEST(Hdr10PlusModel, FeedbackBlockFromRecordSeedsFirstAnchorDirectly) {
    auto o = make_object();
    __Dynamic_MetaData__ m = record(0, 0);
    HDR10PLUS_FWFeedbackMemberVariable fb;
    std::memset(&fb, 0x11, sizeof fb);
    o->pHDR10PLUS_FWMV->preBezierOrder[0] = 3;
    o->pHDR10PLUS_FWMV->Norm = 9;
    o->init_HDR10PLUS_FBMV(&m, &fb);
    EXPECT_EQ(fb.Norm, 0u);
    EXPECT_EQ(fb.preBezierOrder[0], 409u);
    EXPECT_EQ(o->pHDR10PLUS_FWMV->preBezierOrder[0], 409u);
    EXPECT_EQ(o->pHDR10PLUS_FWMV->preBezierOrder[5], 2457u);
    EXPECT_EQ(o->pHDR10PLUS_FWMV->Norm, 0u);
    EXPECT_EQ(std::memcmp(&fb.preDynamicMetadata, &m, sizeof m), 0);
    // A record inside the block itself is copied onto itself.
    fb.preDynamicMetadata.maxscl[1] = 1234;
    o->init_HDR10PLUS_FBMV(&fb.preDynamicMetadata, &fb);
    EXPECT_EQ(fb.preDynamicMetadata.maxscl[1], 1234u);
}

TEST(Hdr10PlusModel, HdrMemberVariableCopy) {
    auto o = make_object();
    std::unique_ptr<HDRFWMemberVariable> src(new HDRFWMemberVariable);
    // Differs from the 0xA5 fill of the target, so equal bytes afterwards can come from the copy
    // alone.
    std::memset(src.get(), 0x3C, sizeof(HDRFWMemberVariable));
    o->setHDR10plusFWFWMemberVariable(src.get());
    EXPECT_EQ(std::memcmp(o->pHDRFWMV, src.get(), sizeof(HDRFWMemberVariable)), 0);
}

// --- Selectors --------------------------------------------------------------------

TEST(Hdr10PlusSelectors, ProfileRule) {
    const struct {
        uint32_t targeted, flag;
        int entry;
    } cases[] = {{0, 0, 0}, {1000, 0, 1}, {0, 1, 1}, {600, 1, 1}};
    for (const auto& c : cases) {
        for (const bool xml : {false, true}) {
            auto o = make_object();
            // Gives the entries different contents, so the register block itself shows which one
            // was copied. ForceProfileA is already 0 in entry 0.
            o->iHDR10plusRegEntry[0].panel_nits = 111;
            o->iHDR10plusRegEntry[1].panel_nits = 222;
            o->iHDR10plusRegEntry[1].ForceProfileA = 1;
            __Dynamic_MetaData__ m = record(c.targeted, c.flag);
            // Neither valid index, so the check after the XML path fails if the selector does not
            // store its choice. The plain selector returns no index and is judged by the registers
            // alone.
            int index = -7;
            if (xml)
                o->XMLApplication_Selector(static_cast<APPLICATION_E>(3), &m, &index);
            else
                o->Application_Selector(&m);
            EXPECT_EQ(o->pHDR10PLUS_FWReg->panel_nits, c.entry ? 222u : 111u) << c.targeted << "/" << c.flag;
            EXPECT_EQ(o->pHDR10PLUS_FWReg->ForceProfileA, c.entry ? 1u : 0u);
            if (xml) {
                EXPECT_EQ(index, c.entry);
            }
        }
    }
}

// Word 0 and the reserved words from 76 on keep their old contents. Choosing an entry therefore
// cannot change the debug flags in use, even if a tuning blob put something into word 0 of the
// entry.
TEST(Hdr10PlusSelectors, CopiesWords1To75Only) {
    auto o = make_object();
    for (int i = 0; i < 176; ++i) words(&o->iHDR10plusRegEntry[1])[i] = 5000u + static_cast<uint32_t>(i);
    std::memset(o->pHDR10PLUS_FWReg, 0xA5, sizeof(HDR10PLUS_FWReg));
    o->custParamMapping(1);
    for (int i = 0; i < 176; ++i)
        EXPECT_EQ(words(o->pHDR10PLUS_FWReg)[i], i >= 1 && i <= 75 ? 5000u + i : kMarker) << i;
}

TEST(Hdr10PlusSelectors, OtherIndicesCopyNothing) {
    // An index outside 0 and 1 is refused in both runs; the flag decides just whether that is
    // logged. Three bad indices give three lines from each of the two functions.
    for (const uint32_t dbg : {0u, 1u}) {
        auto o = make_object();
        o->pHDR10PLUS_FWReg->DebugFlags = dbg;
        const HDR10PLUS_FWReg before = *o->pHDR10PLUS_FWReg;
        LogCapture log;
        for (int bad : {-1, 2, 100}) {
            o->custParamMapping(bad);
            int i = bad;
            o->XMLCustParamMapping(&i);
            // The caller's index comes back as it was, not clamped to a valid entry.
            EXPECT_EQ(i, bad);
        }
        EXPECT_EQ(std::memcmp(&before, o->pHDR10PLUS_FWReg, sizeof before), 0);
        EXPECT_EQ(log.count(kTag, "custParamMapping:  [custParamMapping Error]"), dbg ? 3 : 0);
        EXPECT_EQ(log.count(kTag, "XMLCustParamMapping:  [XMLCustParamMapping Error]"), dbg ? 3 : 0);
    }
}

TEST(Hdr10PlusSelectors, DetailLines) {
    auto o = make_object();
    o->pHDR10PLUS_FWReg->DebugFlags = 0x40;
    __Dynamic_MetaData__ m = record(0, 1);
    LogCapture log;
    o->Application_Selector(&m);
    // Starts at 0 so that the logged 1 must come from the selector, which stores its choice before
    // XMLCustParamMapping reads it. DebugFlags is still 0x40 by then, because the first mapping
    // does not copy word 0.
    int i = 0;
    o->XMLApplication_Selector(static_cast<APPLICATION_E>(0), &m, &i);
    EXPECT_EQ(log.count(kTag, "Application_Selector:  HDR10plus_sel = 1"), 1);
    EXPECT_EQ(log.count(kTag, "custParamMapping:  HDR10plus_sel = 1"), 1);
    EXPECT_EQ(log.count(kTag, "XMLApplication_Selector:  *HDR10plus_sel = 1"), 1);
    EXPECT_EQ(log.count(kTag, "XMLCustParamMapping:  *HDR10plus_sel = 1"), 1);
}

// --- Tuning blob --------------------------------------------------------------------

TEST(Hdr10PlusBlob, BothCodesAcceptedAlsoUnaligned) {
    for (const uint32_t code : {0x31410010u, 0x31411010u}) {
        // Offsets 1 and 3 put the blob's words off their 4-byte boundary, so the loader must not
        // assume that it can read them as aligned 32-bit values.
        for (const size_t offset : {size_t{0}, size_t{1}, size_t{3}}) {
            auto o = make_object();
            const auto blob = make_blob(7000, code);
            std::vector<uint8_t> buf(blob.size() + offset);
            std::memcpy(buf.data() + offset, blob.data(), blob.size());
            LogCapture log;
            o->onLoadXML(buf.data() + offset);
            // A blob that is accepted leaves no line under this tag while the debug flags are 0.
            EXPECT_EQ(log.count_tag(kTag), 0);
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 176; ++i)
                    ASSERT_EQ(words(&o->iHDR10plusRegEntry[k])[i], 7000u + 1000u * k + i) << code << " " << i;
            // Word 0 of an entry never reaches the register block.
            o->pHDR10PLUS_FWReg->DebugFlags = 0;
            o->custParamMapping(1);
            EXPECT_EQ(o->pHDR10PLUS_FWReg->DebugFlags, 0u);
            // Word 1 of entry 1: 7000 + 1000 + 1. This follows a value from the blob through the
            // entry into the register block.
            EXPECT_EQ(o->pHDR10PLUS_FWReg->Pmax, 8001u);
            EXPECT_EQ(o->pHDR10PLUS_FWReg->Reserved_Array[0], kMarker);
        }
    }
}

// A refused blob must leave both entries complete, so nothing may be copied before the size, the
// code and the checksum have all passed. Each case breaks one of them, and the message shows which
// check caught it.
TEST(Hdr10PlusBlob, RefusedBlobsKeepBothEntries) {
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        const char* msg;
    };
    std::vector<Case> cases = {
        {"size 1419", make_blob(7000, 0x31411010u, 1419), "onLoadXML: onLoadXML Size Error"},
        {"size 400", make_blob(7000, 0x31411010u, 400), "onLoadXML: onLoadXML Size Error"},
        {"code 31411011", make_blob(7000, 0x31411011u), "onLoadXML: onLoadXML CheckCode Error"},
        {"code 31413010", make_blob(7000, 0x31413010u), "onLoadXML: onLoadXML CheckCode Error"},
        {"code 31401010", make_blob(7000, 0x31401010u), "onLoadXML: onLoadXML CheckCode Error"},
    };
    // Damages the first entry byte, a byte in the middle of the entries and the low byte of the
    // stored checksum. Flipping one bit moves the sum or the stored value by 1, so they no longer
    // match.
    for (const size_t at : {size_t{4}, size_t{700}, size_t{1416}}) {
        auto b = make_blob(7000, 0x31411010u);
        b[at] ^= 0x01;
        cases.push_back({"checksum", b, "onLoadXML: onLoadXML Checksum Error"});
    }
    for (const Case& c : cases) {
        auto o = make_object();
        HDR10PLUS_FWReg before[2];
        std::memcpy(before, o->iHDR10plusRegEntry, sizeof before);
        LogCapture log;
        o->onLoadXML(const_cast<uint8_t*>(c.blob.data()));
        EXPECT_EQ(log.count(kTag, c.msg), 1) << c.what;
        EXPECT_EQ(std::memcmp(before, o->iHDR10plusRegEntry, sizeof before), 0) << c.what;
    }
}

// --- Customer block -------------------------------------------------------------------

TEST(Hdr10PlusCust, CustomerBlockOverBothEntries) {
    auto o = make_object();
    HDR10PLUS_FWReg before[2];
    std::memcpy(before, o->iHDR10plusRegEntry, sizeof before);
    char name[] = "vt_test_hdr10plus_entries";
    char missing[] = "vt_test_hdr10plus_missing";
    LogCapture log;
    o->onInitPlatform(missing);
    // Taken between the two calls, so the lines caused by the unknown name can be told apart from
    // those of the known one.
    const size_t after_missing = log.lines().size();
    o->onInitPlatform(name);
    switch (vt_test::cust_mode()) {
        case Cust::None:
            // One warning for each of the two calls; the lookup stops at the absent library
            // whatever name is asked for. Priority 6 is the error level of the Android log.
            ASSERT_EQ(log.lines().size(), 2u);
            EXPECT_EQ(log.lines()[1].prio, 6);
            EXPECT_EQ(log.lines()[1].tag, "ZUVuvovo");
            EXPECT_EQ(log.lines()[1].text, "[VISTUNE] [PQHDR][WARNING] No libvistune_cust.so");
            EXPECT_EQ(std::memcmp(before, o->iHDR10plusRegEntry, sizeof before), 0);
            break;
        case Cust::Base:
            // The block lives in the customer library only: not found, silent.
            EXPECT_EQ(log.lines().size(), 0u);
            EXPECT_EQ(std::memcmp(before, o->iHDR10plusRegEntry, sizeof before), 0);
            break;
        case Cust::Both:
            // With the customer library present, an unknown name is passed over without a line,
            // and the known one logs a single load line.
            EXPECT_EQ(after_missing, 0u);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
            EXPECT_EQ(log.lines()[0].text, "[VISTUNE] Load vt_test_hdr10plus_entries[0][]");
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 176; ++i)
                    ASSERT_EQ(words(&o->iHDR10plusRegEntry[k])[i], 0xC0000u + 0x1000u * k + i) << k << " " << i;
            break;
    }
}

// --- Entry lines and null pointers -------------------------------------------------------

TEST(Hdr10PlusModel, EntryLines) {
    auto o = make_object();
    // Joins bit 0 and 0x40, which other tests use separately, so entry lines and detail lines can
    // be checked in one pass.
    o->pHDR10PLUS_FWReg->DebugFlags = 0x41;
    __Dynamic_MetaData__ m = record(0, 0);
    HDR10PLUS_FWFeedbackMemberVariable fb;
    LogCapture log;
    o->initHDR10plusRegEntry();
    o->initDynamicMetadata(&m);
    o->initHDRShareMemory(&fb);
    o->custParamMapping(0);
    EXPECT_EQ(log.count(kTag, "initHDR10plusRegEntry: ** [INFO] [Entry_Flag] [HDR10plus] [ initHDR10pludRegEntry ] **"), 1);
    EXPECT_EQ(log.count(kTag, "initHDR10plusRegEntry: Profile A"), 1);
    EXPECT_EQ(log.count(kTag, "initHDR10plusRegEntry: Profile B"), 1);
    EXPECT_EQ(log.count(kTag, "initDynamicMetadata: ** [INFO] [Entry_Flag] [HDR10plus] initDynamicMetadata **"), 1);
    EXPECT_EQ(log.count(kTag, "initHDRShareMemory: ** [INFO] [Entry_Flag] [HDR10plus] initHDRShareMemory **"), 1);
    EXPECT_EQ(log.count(kTag, "custParamMapping: ** [INFO] [Entry_Flag] [HDR10plus] [ custParamMapping ] **"), 1);
}

TEST(Hdr10PlusModel, NullPointersChangeNothing) {
    auto o = make_object();
    // Copies the raw bytes of the object, pointers and padding included, so a write to any member
    // shows up without listing the members.
    auto snapshot = [&] {
        std::vector<uint8_t> s(sizeof(CPQHDR10PLUSFW));
        std::memcpy(s.data(), static_cast<const void*>(o.get()), s.size());
        return s;
    };
    __Dynamic_MetaData__ m = record(0, 0);
    HDR10PLUS_FWFeedbackMemberVariable fb;
    std::memset(&fb, 0, sizeof fb);
    int idx = 0;
    // Each call names one null pointer: an argument, or a member the call needs.
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture. The object, record, block and
        // index are handed in as arguments instead, and each lambda replaces one of them with a
        // null pointer.
        void (*call)(CPQHDR10PLUSFW*, __Dynamic_MetaData__*, HDR10PLUS_FWFeedbackMemberVariable*, int*);
        const char* line;
    };
    const Case cases[] = {
        {"blob", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->onLoadXML(nullptr); }, "onLoadXML blob is NULL"},
        {"selector record", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->Application_Selector(nullptr); }, "metadata == NULL"},
        {"xml record", [](CPQHDR10PLUSFW* f, auto, auto, int* i) {
             f->XMLApplication_Selector(static_cast<APPLICATION_E>(0), nullptr, i); }, "metadata == NULL"},
        {"xml index", [](CPQHDR10PLUSFW* f, __Dynamic_MetaData__* r, auto, auto) {
             f->XMLApplication_Selector(static_cast<APPLICATION_E>(0), r, nullptr); }, "index == NULL"},
        {"xml mapping", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->XMLCustParamMapping(nullptr); }, "index == NULL"},
        {"init common record", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->DrvHDR10Plus_onInitCommon(nullptr); }, "metadata == NULL"},
        {"fbmv record", [](CPQHDR10PLUSFW* f, auto, HDR10PLUS_FWFeedbackMemberVariable* b, auto) {
             f->init_HDR10PLUS_FBMV(nullptr, b); }, "metadata == NULL"},
        {"fbmv block", [](CPQHDR10PLUSFW* f, __Dynamic_MetaData__* r, auto, auto) {
             f->init_HDR10PLUS_FBMV(r, nullptr); }, "feedback == NULL"},
        {"default record", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->initDynamicMetadata(nullptr); }, "metadata == NULL"},
        {"share memory", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->initHDRShareMemory(nullptr); }, "feedback == NULL"},
        {"member copy", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->setHDR10plusFWFWMemberVariable(nullptr); }, "source == NULL"},
        {"cust name", [](CPQHDR10PLUSFW* f, auto, auto, auto) { f->onInitPlatform(static_cast<char*>(nullptr)); }, ""},
    };
    for (const Case& c : cases) {
        const auto before = snapshot();
        const __Dynamic_MetaData__ m0 = m;
        LogCapture log;
        c.call(o.get(), &m, &fb, &idx);
        // make_object left the debug flags at 0, so a refusal has to be logged even with debugging
        // off. Either tag counts, because the case with the null customer name goes through the
        // other code path.
        EXPECT_GE(log.count_tag(kTag) + log.count_tag("ZUVuvovo"), 1) << c.what;
        // An empty text means that the wording is not checked; the case then relies on the line
        // count above and the comparisons below.
        if (*c.line) {
            EXPECT_EQ(log.count(kTag, c.line), 1) << c.what;
        }
        EXPECT_TRUE(snapshot() == before) << c.what;
        EXPECT_EQ(std::memcmp(&m0, &m, sizeof m), 0) << c.what;
    }
}

// Here the argument is valid and a pointer member of the object is null instead. The functions
// must notice this before their first write, so that a failed set-up does not leave a half-changed
// object.
TEST(Hdr10PlusModel, NullMembersChangeNothing) {
    __Dynamic_MetaData__ m = record(0, 1);
    struct Case {
        const char* what;
        void (*clear)(CPQHDR10PLUSFW*);
        void (*call)(CPQHDR10PLUSFW*, __Dynamic_MetaData__*);
        const char* line;
    };
    // The expected texts also fix who does the check. Application_Selector with no register block
    // is reported by custParamMapping, because the selector leaves that test to the function it
    // calls.
    const Case cases[] = {
        {"initReg reg", [](CPQHDR10PLUSFW* f) { f->pHDR10PLUS_FWReg = nullptr; },
         [](CPQHDR10PLUSFW* f, auto) { f->initReg(); }, "initReg: initReg [Before DebugFlags] pHDR10PLUS_FWReg == NULL"},
        {"initReg mv", [](CPQHDR10PLUSFW* f) { f->pHDR10PLUS_FWMV = nullptr; },
         [](CPQHDR10PLUSFW* f, auto) { f->initReg(); }, "initReg: pHDR10PLUS_FWMV == NULL"},
        {"initReg fbmv", [](CPQHDR10PLUSFW* f) { f->pHDR10PLUS_FBMV = nullptr; },
         [](CPQHDR10PLUSFW* f, auto) { f->initReg(); }, "initReg: pHDR10PLUS_FBMV == NULL"},
        {"init common mv", [](CPQHDR10PLUSFW* f) { f->pHDR10PLUS_FWMV = nullptr; },
         [](CPQHDR10PLUSFW* f, __Dynamic_MetaData__* r) { f->DrvHDR10Plus_onInitCommon(r); },
         "DrvHDR10Plus_onInitCommon: initReg [Before DebugFlags] pHDR10PLUS_FWMV == NULL"},
        {"init common reg", [](CPQHDR10PLUSFW* f) { f->pHDR10PLUS_FWReg = nullptr; },
         [](CPQHDR10PLUSFW* f, __Dynamic_MetaData__* r) { f->DrvHDR10Plus_onInitCommon(r); },
         "DrvHDR10Plus_onInitCommon: initReg [Before DebugFlags] pHDR10PLUS_FWReg == NULL"},
        {"init common fbmv", [](CPQHDR10PLUSFW* f) { f->pHDR10PLUS_FBMV = nullptr; },
         [](CPQHDR10PLUSFW* f, __Dynamic_MetaData__* r) { f->DrvHDR10Plus_onInitCommon(r); },
         "DrvHDR10Plus_onInitCommon: pHDR10PLUS_FBMV == NULL"},
        {"mapping reg", [](CPQHDR10PLUSFW* f) { f->pHDR10PLUS_FWReg = nullptr; },
         [](CPQHDR10PLUSFW* f, __Dynamic_MetaData__* r) { f->Application_Selector(r); },
         "custParamMapping: pHDR10PLUS_FWReg == NULL"},
        {"member copy target", [](CPQHDR10PLUSFW* f) { f->pHDRFWMV = nullptr; },
         [](CPQHDR10PLUSFW* f, auto) { f->setHDR10plusFWFWMemberVariable(&f->iHDRFWMV); },
         "setHDR10plusFWFWMemberVariable: pHDRFWMV == NULL"},
    };
    for (const Case& c : cases) {
        auto o = make_object();
        // The pointer is cleared before the snapshot is taken, so the null belongs to the expected
        // state and the comparison sees just what the call itself changed.
        c.clear(o.get());
        std::vector<uint8_t> before(sizeof(CPQHDR10PLUSFW));
        std::memcpy(before.data(), static_cast<const void*>(o.get()), before.size());
        LogCapture log;
        c.call(o.get(), &m);
        EXPECT_EQ(log.count(kTag, c.line), 1) << c.what;
        EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(o.get()), before.size()), 0) << c.what;
    }
}
