// HDR10/HLG data model and set-up: layout, field-name table, defaults,
// tuning entries, selectors, tuning blobs and customer blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "test_support.h"
#include "vistune/hdr.h"

using vt_test::Cust;
using vt_test::LogCapture;

namespace {

// Tag on the class's own log lines. Messages about the customer library itself come under a
// different tag, so the customer tests can tell the two sources apart.
const char kTag[] = "PQ_HDR";

// The object as a host lays it out: uninitialised memory (here a fixed
// non-zero pattern), then onInitCommon and initHDRRegEntry.
std::unique_ptr<CPQHDRFW> make_object(uint8_t fill = 0xA5) {
    // The order matters. The memset wipes the pHDRFWReg and pHDRFWMV pointers too, so nothing may
    // go through them until onInitCommon has set them again. The pattern also leaves bit 0 of
    // DebugFlags set, the bit that turns on entry lines, so tests open their LogCapture only after
    // this function returns.
    std::unique_ptr<CPQHDRFW> o(new CPQHDRFW);
    std::memset(static_cast<void*>(o.get()), fill, sizeof(CPQHDRFW));
    o->onInitCommon();
    o->initHDRRegEntry();
    return o;
}

// Views a record as 32-bit words, so that index i is the field at byte offset 4 * i. This holds
// for the register block because it is exactly 162 words long, which HostRecordSizes checks.
const uint32_t* words(const void* p) { return static_cast<const uint32_t*>(p); }

// Word i of the entry gets base + i, so a value found elsewhere tells which entry word it came
// from: with base 9000, word 46 reads 9046. The 97 must stay in step with the size of HDRRegEntry,
// or the loop leaves words unset or writes past the end.
HDRRegEntry distinct_entry(uint32_t base) {
    HDRRegEntry e;
    uint32_t* w = reinterpret_cast<uint32_t*>(&e);
    for (uint32_t i = 0; i < 97; ++i) w[i] = base + i;
    return e;
}

// Stores v with the low byte first, whatever the byte order of the machine: 0x31410000 at 392
// becomes 00 00 41 31. There is no bounds check, so the caller must have at + 3 inside the vector.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A blob in the tuning tool's form around one entry.
std::vector<uint8_t> make_blob(const HDRRegEntry& e, uint32_t code, uint32_t size = 400) {
    // Layout: size word at 0, the 388 entry bytes at 4 to 391, check code at 392, checksum at 396.
    // The size argument only changes the stored word; the buffer stays 400 bytes long, so a blob
    // with a wrong size can still be read in full.
    std::vector<uint8_t> b(400, 0);
    put32(b, 0, size);
    std::memcpy(&b[4], &e, sizeof(e));
    put32(b, 392, code);
    // The sum runs over the bytes before the checksum word, size and code included, so those must
    // be in place first. A blob built with a bad size or code therefore still has a matching
    // checksum and is refused for that one fault alone. The fold adds the high half to the low
    // half: the largest sum, 396 * 255 = 100980 = 0x18A74, gives 1 + 0x8A74 = 0x8A75, so the
    // result fits in 16 bits.
    uint32_t s = 0;
    for (size_t i = 0; i < 396; ++i) s += b[i];
    put32(b, 396, (s >> 16) + (s & 0xFFFF));
    return b;
}

}  // namespace

// --- Layout -----------------------------------------------------------------

TEST(HdrModel, HostRecordSizes) {
    // Sizes are written as words times 4, because the name table and the tests below address these
    // records by word index. A field added or removed shifts the words after it and breaks those
    // indexes.
    EXPECT_EQ(sizeof(DHDRINPUT), 287u * 4);
    EXPECT_EQ(sizeof(DHDROUTPUT), 1310u * 4);
    EXPECT_EQ(sizeof(HDRFWReg), 162u * 4);
    EXPECT_EQ(sizeof(HDRFWFeedbackMemberVariable), 183u * 4);
    EXPECT_EQ(sizeof(HDRRegEntry), 97u * 4);
    // Seven entries of 388 bytes: 7 * 388 = 2716.
    EXPECT_EQ(sizeof(CPQHDRFW::iHDRRegEntry), 2716u);
    // This record holds pointers, so its size depends on the pointer width. The figure is checked
    // for 8-byte pointers only; elsewhere the size is compared with itself and passes.
    EXPECT_EQ(sizeof(HDRFWMemberVariable), sizeof(void*) == 8 ? 7616u : sizeof(HDRFWMemberVariable));
    // ccorr_en is one byte in a word of its own, read as a byte.
    static_assert(std::is_same<decltype(DHDRINPUT::ccorr_en), uint8_t>::value, "byte");
    // The flag takes one byte and three more follow before the feedback record, which keeps that
    // record on a word boundary and the word indexes of the name table valid.
    EXPECT_EQ(offsetof(DHDRINPUT, HDRFW_FBMV) - offsetof(DHDRINPUT, ccorr_en), 4u);
}

// --- Field-name table -------------------------------------------------------

TEST(HdrModel, FieldNameTableLandmarks) {
    // The table joins three records, one name per word: 162 for HDRFWReg, 287 for DHDRINPUT and
    // 1310 for DHDROUTPUT, 1759 in total. The blocks therefore start at 0, 162 and 449, the bases
    // used in the cases below.
    constexpr int n = sizeof(HDRInternalReg_Dump_cmparam) / sizeof(HDRInternalReg_Dump_cmparam[0]);
    static_assert(n == 1759, "1759 names");
    for (int i = 0; i < n; ++i) ASSERT_NE(HDRInternalReg_Dump_cmparam[i], nullptr) << i;
    // The feedback record sits at word 89 of the input and word 1124 of the output, with the same
    // order inside. Its word 150 is reg_p[0] in both, and the output's name carries the _out
    // suffix.
    struct { int at; const char* name; } cases[] = {
        {0, "pHDRFWReg_[start]_DebugFlags"},
        {6, "tgt_hist_idx_array[0]"},
        {15, "tgt_hist_idx_array[9]"},
        {78, "u4ColorPrimaries"},
        {93, "panel_nits"},
        {161, "ccorr_en"},
        {162, "DHDRINPUT_[start]_input_gamma"},
        {162 + 8, "RGBmaxHistogram_1[0]"},
        {162 + 64, "RGBmaxHistogram_1[56]"},
        {162 + 88, "ccorr_en"},
        {162 + 89, "gain_curve_idx_1"},
        {162 + 89 + 150, "reg_p[0]"},
        {162 + 286, "NNSceneProbability[14]"},
        {449, "DHDROUTPUT_[start]_GainCurve[0]_out"},
        {449 + 1023, "GainCurve[1023]_out"},
        {449 + 1024, "reg_p1_out"},
        {449 + 1029, "reg_slope0_out"},
        {449 + 1124 + 8, "sdr_avg_70_100_percent_nits[0]_out"},
        {449 + 1124 + 150, "reg_p[0]_out"},
        {1758, "GameHDR_Color_Sel_out"},
    };
    for (const auto& c : cases) EXPECT_STREQ(HDRInternalReg_Dump_cmparam[c.at], c.name) << c.at;
}

// Names sit at the word offsets of their fields.
TEST(HdrModel, FieldNamesFollowOffsets) {
    struct { size_t off; int block; const char* name; } cases[] = {
        {offsetof(HDRFWReg, sw_slope), 0, "sw_slope[0]"},
        {offsetof(HDRFWReg, BT2020_c22), 0, "BT2020_c22"},
        {offsetof(HDRFWReg, maxFCLL_Queue_size), 0, "maxFCLL_Queue_size"},
        {offsetof(DHDRINPUT, panel_spec) + offsetof(HDRPanelSpec, Lb), 162, "Lb"},
        {offsetof(DHDRINPUT, application), 162, "application"},
        {offsetof(DHDRINPUT, NNSceneProbability), 162, "NNSceneProbability[0]"},
        {offsetof(DHDROUTPUT, y2r_c22), 449, "y2r_c22_out"},
        {offsetof(DHDROUTPUT, hlg_beta), 449, "hlg_beta_out"},
        {offsetof(DHDROUTPUT, HDRFW_FBMV) + offsetof(HDRFWFeedbackMemberVariable, iCurrFrmNum_Fw),
         449, "iCurrFrmNum_Fw_out"},
        {offsetof(DHDROUTPUT, y2r_en), 449, "y2r_en_out"},
    };
    // Byte offset over 4 gives the word, and the block start is added to it. NNSceneProbability is
    // at byte 1088 of the input, so word 272 and table index 162 + 272 = 434.
    for (const auto& c : cases)
        EXPECT_STREQ(HDRInternalReg_Dump_cmparam[c.block + c.off / 4], c.name);
}

// --- onInitCommon -----------------------------------------------------------

TEST(HdrInit, RegisterDefaults) {
    auto o = make_object();
    const HDRFWReg& r = *o->pHDRFWReg;
    // Both pointers lead into the object itself, so a byte copy of a CPQHDRFW would still point
    // into the one it was copied from.
    EXPECT_EQ(o->pHDRFWReg, &o->iHDRFWReg);
    EXPECT_EQ(o->pHDRFWMV, &o->iHDRFWMV);
    const uint32_t* w = words(&r);
    // Words 0..160 in order; word 161 (the host's colour-correction word)
    // is not written.
    const uint32_t want[161] = {
        0, 1, 0, 100, 27, 2,                                   // 0-5
        21, 23, 25, 27, 28, 29, 30, 31, 32, 32,                // 6-15 percentile indices
        0, 3807, 41182, 74444, 96619, 118793, 140968, 160746,  // 16-32 knees
        169354, 524284, 524284, 524284, 524284, 524284, 524284, 524284, 524284,
        25000, 48454, 26839, 20670, 15233, 14233, 11975, 10015,  // 33-48 slopes
        10015, 10015, 10015, 10015, 10015, 10015, 10015, 10015,
        80000,                                                 // 49 high_bright
        256, 128, 128, 50000, 80000,                           // 50-54 dark scene
        128, 51, 128, 200000, 350000,                          // 55-59 normal scene
        256, 154, 80000, 200000,                               // 60-63 bright scene
        128, 512, 20000, 45000,                                // 64-67 non-bright scene
        32, 3, 31, 51, 12, 8,                                  // 68-73 rates
        4000, 4, 4, 400,                                       // 74-77
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,           // 78-92 metadata
        300, 0, 50,                                            // 93-95 panel
        0, 300,                                                // 96-97
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                          // 98-107 gamut matrix
        0, 0, 0, 0, 0,                                         // 108-112
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 113-130 panel matrices
        1, 1000, 160, 60, 15, 15, 35, 150, 5, 216,             // 131-140 low flicker
        1, 2500, 3,                                            // 141-143
        0, 0, 0, 1, 0,                                         // 144-148
        8, 8, 8, 9,                                            // 149-152
        20, 2, 230, 282,                                       // 153-156
        64, 45, 31, 22,                                        // 157-160
    };
    // These are the values after initHDRRegEntry has run as well. Word 93, panel_nits, must still
    // be 300 although the entries hold 400: filling the entries does not touch the register block,
    // a selector has to copy one over.
    for (int i = 0; i < 161; ++i) EXPECT_EQ(w[i], want[i]) << "word " << i;
    EXPECT_EQ(w[161], 0xA5A5A5A5u);
    // Every word up to 160 is written: none keeps the fill pattern.
    for (int i = 0; i < 161; ++i) EXPECT_NE(w[i], 0xA5A5A5A5u) << "word " << i;
}

// Because make_object fills the memory with 0xA5 first, each field shows what onInitCommon did
// with it: a value other than 0xA5A5A5A5 was written, and one that still reads so was left alone
// or copied from such a field.
TEST(HdrInit, WorkingStateStart) {
    auto o = make_object();
    const HDRFWMemberVariable& mv = *o->pHDRFWMV;
    const uint32_t zero[] = {mv.gain_curve_idx_1, mv.tgt_nits,  mv.tgt_nits_1,
                             mv.tgt_nits_2,       mv.fw_tgt_nits, mv.fw_tgt_nits_1,
                             mv.width,            mv.height,      mv.panel_nits,
                             mv.hw_src_nits,      mv.scene_change_flag, mv.scene_change_flag_1};
    for (size_t i = 0; i < sizeof(zero) / sizeof(zero[0]); ++i) EXPECT_EQ(zero[i], 0u) << i;
    EXPECT_EQ(mv.panel_sdr_nits_1, 0xA5A5A5A5u);  // kept on purpose
    // Together with the check above, this means that panel_sdr_nits starts from the kept value and
    // not from zero.
    EXPECT_EQ(mv.panel_sdr_nits, mv.panel_sdr_nits_1);
    // The queue starts full of the same 4096 as the current and previous maximum, so a reader of
    // the queue finds no zero or leftover memory in it before the first frames.
    EXPECT_EQ(mv.maxFCLL, 4096u);
    EXPECT_EQ(mv.maxFCLL_1, 4096u);
    EXPECT_EQ(mv.reference_maxCLL, 4096u);
    for (uint32_t q : mv.maxFCLL_Queue) EXPECT_EQ(q, 4096u);
    EXPECT_EQ(mv.idx, 0u);
    EXPECT_EQ(mv.iCurrFrmNum_Fw, 0u);
    // The current pointers start on the buf0 arrays and the _1 pointers on the buf1 arrays, so the
    // two never begin on the same storage. The tmp pointers start null and must be set before they
    // are read through.
    EXPECT_EQ(mv.sdr_avg_70_100_percent_nits, mv.sdr_avg_70_100_percent_nits_buf0);
    EXPECT_EQ(mv.sdr_avg_70_100_percent_nits_1, mv.sdr_avg_70_100_percent_nits_buf1);
    EXPECT_EQ(mv.hist_70_100_percent_nits, mv.hist_70_100_percent_nits_buf0);
    EXPECT_EQ(mv.hist_70_100_percent_nits_1, mv.hist_70_100_percent_nits_buf1);
    EXPECT_EQ(mv.sdr_avg_70_100_percent_nits_tmp, nullptr);
    EXPECT_EQ(mv.hist_70_100_percent_nits_tmp, nullptr);
    for (uint32_t v : mv.reg_p) EXPECT_EQ(v, 0u);
    for (uint32_t v : mv.reg_slope) EXPECT_EQ(v, 0u);
    // The buffers the stream set-up and the frames fill keep their content.
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(mv.sdr_avg_70_100_percent_nits_buf0[i], 0xA5A5A5A5u);
        EXPECT_EQ(mv.sdr_avg_70_100_percent_nits_buf1[i], 0xA5A5A5A5u);
        EXPECT_EQ(mv.hist_70_100_percent_nits_buf0[i], 0xA5A5A5A5u);
        EXPECT_EQ(mv.hist_70_100_percent_nits_buf1[i], 0xA5A5A5A5u);
    }
    // The five words are ANDed so that one comparison covers five arrays: a pattern bit cleared in
    // any of them, such as by a write of zero, breaks the match.
    for (int i = 0; i < 57; ++i) {
        EXPECT_EQ(mv.Hist_nits[i] & mv.Hist_pdf[i] & mv.Hist_cdf[i] & mv.Hist_avg_nits[i] &
                      mv.Hist_sdr_avg_nits[i],
                  0xA5A5A5A5u);
    }
    EXPECT_EQ(mv.hw_src_nits_1 & mv.hw_src_nits_2 & mv.GainCurve[0] & mv.GainCurve[1023], 0xA5A5A5A5u);
}

// A second onInitCommon resets registers and working state, not the entries.
TEST(HdrInit, ReinitKeepsEntries) {
    auto o = make_object();
    // Bases 7000 and 8000 keep the two entries apart, and their word 0 is panel_nits, which is
    // what the checks at the end read.
    o->iHDRRegEntry[3] = distinct_entry(7000);
    o->iHDRRegEntry_xml = distinct_entry(8000);
    int sel = 3;
    // Copying entry 3 first moves panel_nits in the registers from 300 to 7000. Without this step
    // the 300 expected after the second onInitCommon would prove no reset.
    o->custParamMapping(&sel);
    o->pHDRFWMV->iCurrFrmNum_Fw = 12;
    o->onInitCommon();
    EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits, 300u);
    EXPECT_EQ(o->pHDRFWMV->iCurrFrmNum_Fw, 0u);
    EXPECT_EQ(o->iHDRRegEntry[3].panel_nits, 7000u);
    EXPECT_EQ(o->iHDRRegEntry_xml.panel_nits, 8000u);
}

TEST(HdrInit, EntryLines) {
    const std::string entry = "onInitCommon: ** [INFO] [Entry_Flag] [HDR10] [ onInitCommon ] **";
    // Bit 0 turns on the entry line and 0x40 the line with values, which shows the flags in
    // decimal as they stood before being cleared. With 0xFF both appear, entry line first, and the
    // other bits add nothing.
    struct { uint32_t flags; std::vector<std::string> lines; } cases[] = {
        {0, {}},
        {1, {entry}},
        {0x40, {"onInitCommon: onInitCommon [Before DebugFlags] pHDRFWReg->DebugFlags = 64, "
                "pHDRFWReg->test_nits = 400"}},
        {0xFF, {entry, "onInitCommon: onInitCommon [Before DebugFlags] pHDRFWReg->DebugFlags = "
                       "255, pHDRFWReg->test_nits = 400"}},
    };
    for (const auto& c : cases) {
        auto o = make_object();
        // Set after make_object, since its onInitCommon clears the flags. The call under test is
        // thus a second one, which reads the flags before it resets them.
        o->pHDRFWReg->DebugFlags = c.flags;
        LogCapture log;
        o->onInitCommon();
        ASSERT_EQ(log.lines().size(), c.lines.size()) << c.flags;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(log.lines()[i].tag, kTag);
            EXPECT_EQ(log.lines()[i].prio, 3);
            EXPECT_EQ(log.lines()[i].text, c.lines[i]);
        }
        // The flags are cleared: nothing after it logs.
        EXPECT_EQ(o->pHDRFWReg->DebugFlags, 0u);
        // Drops the lines of onInitCommon, so the count below covers only the two calls that run
        // with the flags at zero.
        log.clear();
        o->initHDRRegEntry();
        int sel = 0;
        o->Application_Selector(static_cast<APPLICATION_E>(0), &sel);
        EXPECT_EQ(log.lines().size(), 0u);
    }
}

// --- Entries and selectors --------------------------------------------------

TEST(HdrEntries, DefaultEntryEverywhere) {
    auto o = make_object();
    // The seven selectable entries and the blob entry start out equal, so which one a selector
    // picks makes no difference until a blob, a customer block or a test changes them.
    const HDRRegEntry* all[8];
    for (int i = 0; i < 7; ++i) all[i] = &o->iHDRRegEntry[i];
    all[7] = &o->iHDRRegEntry_xml;
    for (const HDRRegEntry* e : all) {
        EXPECT_EQ(e->panel_nits, 400u);
        EXPECT_EQ(e->dynamic_rendering, 1u);
        EXPECT_EQ(e->tgt_hist_idx_array[0], 21u);
        // An entry holds 16 knees while the register block holds 17, the first of them a fixed 0.
        // Entry sw_p[0] = 3807 therefore matches register sw_p[1], which is why the comparison
        // below starts one element in.
        EXPECT_EQ(e->sw_p[0], 3807u);
        EXPECT_EQ(e->sw_p[7], 169354u);
        EXPECT_EQ(e->sw_p[15], 524284u);
        EXPECT_EQ(e->sw_slope[0], 25000u);
        EXPECT_EQ(e->sw_slope[15], 10015u);
        for (uint32_t r : e->reserved) EXPECT_EQ(r, 0u);
        // The register block starts from the same curve.
        EXPECT_EQ(std::memcmp(e->sw_p, &o->pHDRFWReg->sw_p[1], sizeof(e->sw_p)), 0);
        EXPECT_EQ(std::memcmp(e->sw_slope, o->pHDRFWReg->sw_slope, sizeof(e->sw_slope)), 0);
    }
}

// Only use cases 2 and 4 have an entry of their own, 4 and 3. The other values tried, out-of-range
// and negative ones included, fall back to entry 0, so the index handed on stays inside the array.
TEST(HdrEntries, SelectorTable) {
    struct { int use_case; int index; } cases[] = {
        {0, 0}, {1, 0}, {2, 4}, {3, 0}, {4, 3}, {5, 0}, {-1, 0}, {100, 0}, {INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        auto o = make_object();
        EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits, 300u);
        // Numbering the entries lets the register value reveal which one was copied: use case 2
        // must give 1004. The start value -7 is no valid index, so the selector has to store one
        // itself.
        for (int i = 0; i < 7; ++i) o->iHDRRegEntry[i].panel_nits = 1000 + i;
        int sel = -7;
        o->Application_Selector(static_cast<APPLICATION_E>(c.use_case), &sel);
        EXPECT_EQ(sel, c.index) << c.use_case;
        EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits, 1000u + c.index) << c.use_case;
    }
    // With the built-in entries the panel takes the default entry's 400.
    auto o = make_object();
    int sel = 0;
    o->Application_Selector(static_cast<APPLICATION_E>(2), &sel);
    EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits, 400u);
}

// The copy moves entry words 0..46 to their register words and nothing else.
TEST(HdrEntries, MappingCopiesEntryWords) {
    auto o = make_object();
    o->iHDRRegEntry[5] = distinct_entry(5000);
    HDRFWReg before = *o->pHDRFWReg;
    int sel = 5;
    o->custParamMapping(&sel);
    const uint32_t* r = words(o->pHDRFWReg);
    const uint32_t* b = words(&before);
    // -1 marks a register word that must keep its earlier value. Entry words 47 to 96, the
    // reserved ones, have no destination at all.
    std::vector<int> dest(162, -1);  // register word -> entry word
    dest[93] = 0;
    dest[1] = 1;
    dest[2] = 2;
    for (int k = 0; k < 10; ++k) dest[6 + k] = 3 + k;
    // Starts at 17 and not 16, because register word 16 is the leading 0 of sw_p, which the entry
    // does not carry. With k = 3, entry word 16 goes to register word 20, which must then read
    // 5016.
    for (int k = 0; k < 16; ++k) dest[17 + k] = 13 + k;
    for (int k = 0; k < 16; ++k) dest[33 + k] = 29 + k;
    dest[108] = 45;
    dest[109] = 46;
    for (int w = 0; w < 162; ++w) {
        if (dest[w] >= 0)
            EXPECT_EQ(r[w], 5000u + dest[w]) << "register word " << w;
        else
            EXPECT_EQ(r[w], b[w]) << "register word " << w;
    }
}

TEST(HdrEntries, XmlSelectorStores100AndCopiesBlobEntry) {
    auto o = make_object();
    int sel = 0;
    o->XMLApplication_Selector(static_cast<APPLICATION_E>(2), &sel);
    // 100 stands for the blob entry and is no index into iHDRRegEntry. A caller must not hand it
    // to custParamMapping, which refuses it.
    EXPECT_EQ(sel, 100);
    EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits, 400u);  // defaults of initHDRRegEntry
    o->iHDRRegEntry_xml = distinct_entry(9000);
    // Takes no index: it copies iHDRRegEntry_xml as it stands. It has to be called again here
    // because the selector ran before the entry was changed.
    o->XMLCustParamMapping();
    EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits, 9000u);
    EXPECT_EQ(o->pHDRFWReg->dynamic_mode_fixed_gain_curve_idx, 9046u);
}

// Indexes outside the seven entries (the 100 of the blob selector handed
// back, negatives) are logged and copy nothing; null pointers are logged.
TEST(HdrEntries, BadIndexAndNullPointers) {
    auto o = make_object();
    const HDRFWReg before = *o->pHDRFWReg;
    LogCapture log;
    // -1 and 7 lie just outside the range 0 to 6 on either side. The refused index is left as it
    // was, so the caller does not learn of the refusal from it.
    for (int bad : {-1, 7, 100}) {
        int sel = bad;
        o->custParamMapping(&sel);
        EXPECT_EQ(sel, bad);
    }
    EXPECT_EQ(log.count(kTag, "is not an entry"), 3);
    o->custParamMapping(nullptr);
    o->Application_Selector(static_cast<APPLICATION_E>(0), nullptr);
    o->XMLApplication_Selector(static_cast<APPLICATION_E>(0), nullptr);
    o->onLoadXML(nullptr);
    o->onInitPlatform(static_cast<char*>(nullptr));
    EXPECT_EQ(log.count_tag(kTag), 3 + 5);
    // Compares the whole block, so a refused call that copied even part of an entry before giving
    // up would be caught.
    EXPECT_EQ(std::memcmp(&before, o->pHDRFWReg, sizeof(before)), 0);
}

TEST(HdrEntries, DetailLines) {
    auto o = make_object();
    o->iHDRRegEntry[4].panel_nits = 650;
    // 0x41 joins bit 0, the entry lines, with 0x40, the detail lines. It is set after make_object
    // because onInitCommon clears it.
    o->pHDRFWReg->DebugFlags = 0x41;
    LogCapture log;
    int sel = 0;
    // Use case 2 selects entry 4, so the 650 set above must reach the registers. The selector logs
    // its index before the mapping starts, and the Before and After lines frame the copy with 300,
    // the register default, and 650.
    o->Application_Selector(static_cast<APPLICATION_E>(2), &sel);
    const std::vector<std::string> want = {
        "Application_Selector: ** [INFO] [Entry_Flag] [HDR10] [ Application_Selector ] **",
        "Application_Selector:  *HDR_sel = 4",
        "custParamMapping: ** [INFO] [Entry_Flag] [HDR10] custParamMapping **",
        "custParamMapping:  *HDR_sel = 4",
        "custParamMapping:  iHDRRegEntry[*HDR_sel].panel_nits = 650",
        "custParamMapping:  [Before] pHDRFWReg->panel_spec.panel_nits = 300",
        "custParamMapping:  *HDR_sel = 4",
        "custParamMapping:  iHDRRegEntry[*HDR_sel].panel_nits = 650",
        "custParamMapping:  [After] pHDRFWReg->panel_spec.panel_nits = 650",
    };
    ASSERT_EQ(log.lines().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(log.lines()[i].text, want[i]);
}

// --- Tuning blob ------------------------------------------------------------

TEST(HdrBlob, AcceptedCodes) {
    for (uint32_t code : {0x31410000u, 0x31411000u}) {
        auto o = make_object();
        const HDRFWReg before = *o->pHDRFWReg;
        const HDRRegEntry e = distinct_entry(300);
        auto blob = make_blob(e, code);
        LogCapture log;
        o->onLoadXML(blob.data());
        // An accepted blob is silent while the debug flags are zero, as onInitCommon leaves them.
        EXPECT_EQ(log.lines().size(), 0u);
        // The entry is taken over byte for byte, reserved words included.
        EXPECT_EQ(std::memcmp(&o->iHDRRegEntry_xml, &e, sizeof(e)), 0);
        // Loading alone leaves the register block; the selector applies it.
        EXPECT_EQ(std::memcmp(&before, o->pHDRFWReg, sizeof(before)), 0);
        int sel = 0;
        o->XMLApplication_Selector(static_cast<APPLICATION_E>(0), &sel);
        EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits, 300u);
    }
}

TEST(HdrBlob, RejectedBlobsKeepEntry) {
    const HDRRegEntry e = distinct_entry(300);
    struct Case { const char* what; std::vector<uint8_t> blob; const char* msg; };
    // In these cases the checksum is right, so the message names the field at fault. The codes
    // differ from the two accepted ones in a single digit or two, which shows that the whole word
    // is compared and not just its upper half.
    std::vector<Case> cases = {
        {"size 399", make_blob(e, 0x31410000u, 399), "onLoadXML: onLoadXML Size Error"},
        {"size 401", make_blob(e, 0x31410000u, 401), "onLoadXML: onLoadXML Size Error"},
        {"size 0", make_blob(e, 0x31410000u, 0), "onLoadXML: onLoadXML Size Error"},
        {"code 0", make_blob(e, 0, 400), "onLoadXML: onLoadXML CheckCode Error"},
        {"code 31410001", make_blob(e, 0x31410001u), "onLoadXML: onLoadXML CheckCode Error"},
        {"code 31401000", make_blob(e, 0x31401000u), "onLoadXML: onLoadXML CheckCode Error"},
        {"code 31412000", make_blob(e, 0x31412000u), "onLoadXML: onLoadXML CheckCode Error"},
    };
    // Offsets 4 and 391 are the first and last entry bytes, 200 lies inside the entry, and 399 is
    // the top byte of the stored checksum. Flipping the lowest bit moves the sum by one, or the
    // stored word by 2^24, so the two no longer agree although size and code are still good.
    for (size_t at : {size_t(4), size_t(200), size_t(391), size_t(399)}) {
        auto b = make_blob(e, 0x31411000u);
        b[at] ^= 0x01;
        cases.push_back({"byte changed", b, "onLoadXML: onLoadXML Checksum Error"});
    }
    for (auto& c : cases) {
        auto o = make_object();
        o->pHDRFWReg->DebugFlags = 0;  // the messages print whatever the flags hold
        const HDRRegEntry kept = o->iHDRRegEntry_xml;
        LogCapture log;
        o->onLoadXML(c.blob.data());
        // Exactly one line: the first failed check ends the load, and the entry is written only
        // after the checks have passed.
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_EQ(log.lines()[0].tag, kTag);
        EXPECT_EQ(log.lines()[0].text, c.msg) << c.what;
        EXPECT_EQ(std::memcmp(&o->iHDRRegEntry_xml, &kept, sizeof(kept)), 0) << c.what;
    }
}

TEST(HdrBlob, EntryLine) {
    auto o = make_object();
    // Bit 0 adds the entry line and nothing else, since the blob is a good one.
    o->pHDRFWReg->DebugFlags = 1;
    auto blob = make_blob(distinct_entry(1), 0x31410000u);
    LogCapture log;
    o->onLoadXML(blob.data());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "onLoadXML: ** [INFO] [Entry_Flag] [HDR10] [ onLoadXML ] **");
}

// --- Customer block ---------------------------------------------------------

TEST(HdrCust, CustomerBlockOverEntries) {
    auto o = make_object();
    const HDRFWReg before = *o->pHDRFWReg;
    char name[] = "vt_test_hdr_entries";
    LogCapture log;
    o->onInitPlatform(name);
    // What to expect depends on the customer library this test process runs with. Without one, the
    // loader warns and the built-in entries stay in force.
    switch (vt_test::cust_mode()) {
        case Cust::None:
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].prio, 6);
            EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
            EXPECT_EQ(log.lines()[0].text, "[VISTUNE] [PQHDR][WARNING] No libvistune_cust.so");
            EXPECT_EQ(o->iHDRRegEntry[4].panel_nits, 400u);
            break;
        case Cust::Base:  // the block lives in the customer library only
            // A library is present here but lacks this symbol, so the load does nothing and logs
            // nothing, as in MissingSymbolIsSilent.
            EXPECT_EQ(log.lines().size(), 0u);
            EXPECT_EQ(o->iHDRRegEntry[4].panel_nits, 400u);
            break;
        case Cust::Both:
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].prio, 3);
            EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
            EXPECT_EQ(log.lines()[0].text, "[VISTUNE] Load vt_test_hdr_entries[0][]");
            // The block replaces the seven entries whole. sw_p[1] turns from its default 41182 to
            // 0, so nothing is merged with the old values, and reserved[49], the last word of an
            // entry, shows that the copy reaches the end.
            for (uint32_t k = 0; k < 7; ++k) {
                const HDRRegEntry& e = o->iHDRRegEntry[k];
                EXPECT_EQ(e.panel_nits, 500 + 100 * k);
                EXPECT_EQ(e.static_mode_gain_curve_idx, k);
                EXPECT_EQ(e.sw_p[0], 1000 + k);
                EXPECT_EQ(e.sw_p[1], 0u);
                EXPECT_EQ(e.dynamic_mode_fixed_gain_curve_idx, 10 + k);
                EXPECT_EQ(e.reserved[49], 0xE0 + k);
            }
            // The blob entry is not part of the customer block and keeps its default.
            EXPECT_EQ(o->iHDRRegEntry_xml.panel_nits, 400u);
            break;
    }
    // Loading changes nothing in the register block by itself.
    EXPECT_EQ(std::memcmp(&before, o->pHDRFWReg, sizeof(before)), 0);
    // Use case 2 reads entry 4, which holds 500 + 100 * 4 = 900 from the customer block, or the
    // built-in 400 if no block was loaded.
    int sel = 0;
    o->Application_Selector(static_cast<APPLICATION_E>(2), &sel);
    EXPECT_EQ(o->pHDRFWReg->panel_spec.panel_nits,
              vt_test::cust_mode() == Cust::Both ? 900u : 400u);
}

// The library check comes first: without a library a null name gets the
// same ERROR line as any name; with one, a line of the class's own.
TEST(HdrCust, NullSymbolName) {
    auto o = make_object();
    LogCapture log;
    o->onInitPlatform(static_cast<char*>(nullptr));
    ASSERT_EQ(log.lines().size(), 1u);
    if (vt_test::cust_mode() == Cust::None) {
        EXPECT_EQ(log.lines()[0].tag, "ZUVuvovo");
        EXPECT_EQ(log.lines()[0].text, "[VISTUNE] [PQHDR][WARNING] No libvistune_cust.so");
    } else {
        EXPECT_EQ(log.lines()[0].tag, "PQ_HDR");
        EXPECT_EQ(log.lines()[0].text, "onInitPlatform: customer symbol name is NULL");
    }
    // The null name must leave the entries alone in each library mode.
    EXPECT_EQ(o->iHDRRegEntry[0].panel_nits, 400u);
}

TEST(HdrCust, MissingSymbolIsSilent) {
    // Without a library any name draws the warning, so silence can be checked only when one is
    // present.
    if (vt_test::cust_mode() == Cust::None) GTEST_SKIP() << "no customer library";
    auto o = make_object();
    char name[] = "vt_test_no_such_hdr_entries";
    LogCapture log;
    o->onInitPlatform(name);
    // Unlike a null name, an unknown one is no error: a customer library may leave the block out,
    // and the built-in entries then apply.
    EXPECT_EQ(log.lines().size(), 0u);
    EXPECT_EQ(o->iHDRRegEntry[0].panel_nits, 400u);
}
