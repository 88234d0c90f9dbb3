// Low-ambient backlight compensation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "test_support.h"
#include "vistune/color.h"
#include "vistune/common.h"

namespace {

// The default reading of 100 is below the default threshold of 8192, so a caller that changes
// nothing gets the low-light path; pass 9000 for normal light. Gains of 8192 are 1.0 and the
// matrix is the identity (1024 at elements 0, 4 and 8), so a test sees only what it changes
// itself.
RozedIrevodaverInput input(uint32_t bl_map = 600, int32_t als = 100) {
    RozedIrevodaverInput in{};
    in.brightness_in = 5000;
    in.BLMapping = bl_map;
    in.RGain = in.GGain = in.BGain = 8192;
    in.ALS_value = als;
    for (int i = 0; i < 9; ++i) in.ccorr[i] = i % 4 == 0 ? 1024 : 0;
    return in;
}

TEST(ColorBacklight, DefaultsAndCustomerValues) {
    RozedIrevodaver o;
    o.onInitCommon();
    // A reference into the object's own block, so the checks after onInitPlatform and the setters
    // read the updated values without fetching it again.
    const RozedIrevodaverReg& r = *o.Reg;
    EXPECT_EQ(r.sb_fw_en, 1);
    EXPECT_EQ(r.sb_als_th, 8192);
    EXPECT_EQ(r.max_level, 10239);
    EXPECT_EQ(r.real_backlight_bit, 10);
    EXPECT_EQ(r.HW_sel, 0);
    EXPECT_EQ(r.gain_num, 1);
    EXPECT_EQ(r.bl_source, 1);
    // The host looks its values up and hands pointers over.
    RozedIrevodaverInitParam p{};
    // Where the customer library has no such symbol, the field has to keep the default from
    // onInitCommon. The checks below therefore expect 4096 and 0 with both libraries, and 8192 and
    // 1 otherwise.
    p.sb_als_th = static_cast<int32_t const*>(CustParameters::mPQCust.getSymbol("sb_als_th"));
    p.bl_source = static_cast<int32_t const*>(CustParameters::mPQCust.getSymbol("sb_bl_source"));
    // Handed over by address, so it must outlive onInitPlatform. The pointers not filled in stay
    // null from the zero initialisation, and sb_fw_en accordingly keeps its 1.
    const int32_t bits = 12;
    p.real_backlight_bit = &bits;
    o.onInitPlatform(p);
    const bool present = vt_test::cust_mode() == vt_test::Cust::Both;
    EXPECT_EQ(r.sb_als_th, present ? 4096 : 8192);
    EXPECT_EQ(r.bl_source, present ? 0 : 1);
    EXPECT_EQ(r.real_backlight_bit, 12);
    EXPECT_EQ(r.sb_fw_en, 1);
    o.setALSthred(77);
    EXPECT_EQ(o.getALSthred(), 77u);
    o.setEnabled(false);
    EXPECT_FALSE(o.getEnabled());
}

TEST(ColorBacklight, ModeAndBacklight) {
    struct Row {
        int en, als, th, bl_source, bits;
        uint32_t bl_map, brightness_in;
        int max_level;
        uint32_t active, out;
    };
    // Source 1 takes the mapping and source 0 scales brightness_in by max_level, both up to a
    // ceiling of 2^bits - 1. With 10 bits, level 1 of 2 gives 1 x 1023 / 2 = 511.5, hence 512.
    const Row rows[] = {
        {1, 8192, 8192, 1, 10, 600, 0, 10239, 1, 600},       // at the threshold: low light
        {1, 8193, 8192, 1, 10, 600, 0, 10239, 0, 600},       // above: normal, from the mapping
        {0, 0, 8192, 1, 10, 600, 0, 10239, 0, 600},          // disabled: never low light
        {1, 0, 8192, 1, 10, 5000, 0, 10239, 1, 1023},        // mapping limited to the ceiling
        {1, 9000, 8192, 0, 10, 0, 10239, 10239, 0, 1023},    // full level gives the ceiling
        {1, 9000, 8192, 0, 10, 0, 1, 2, 0, 512},             // 511.5 rounds away from zero
        {1, 9000, 8192, 0, 31, 0, 7, 7, 0, 2147483647u},     // 2^31 - 1 without overflow
        {1, 9000, 8192, 0, 10, 0, 5, 0, 0, 1023},            // max_level 0: limited to the ceiling
        {1, 9000, 8192, 1, 32, 600, 0, 10239, 0, 0},         // 32 bits wrap to 0
    };
    for (const Row& r : rows) {
        RozedIrevodaver o;
        // Has to come before the field writes, since it fills the block with defaults and would
        // undo the row.
        o.onInitCommon();
        o.Reg->sb_fw_en = r.en;
        o.Reg->sb_als_th = r.th;
        o.Reg->bl_source = r.bl_source;
        o.Reg->real_backlight_bit = r.bits;
        o.Reg->max_level = r.max_level;
        RozedIrevodaverInput in = input(r.bl_map, r.als);
        in.brightness_in = r.brightness_in;
        RozedIrevodaverOutput out{};
        o.onCalculate(in, &out);
        EXPECT_EQ(out.activeTrigger, r.active) << r.als << " " << r.bits;
        EXPECT_EQ(out.brightness_out, r.out) << r.als << " " << r.bits;
    }
    // Another backlight source leaves the word.
    RozedIrevodaver o;
    o.onInitCommon();
    o.Reg->bl_source = 5;
    RozedIrevodaverOutput out{};
    // A preset value that no calculation here produces, so an unwanted write would show.
    out.brightness_out = 4242;
    o.onCalculate(input(600, 9000), &out);
    EXPECT_EQ(out.brightness_out, 4242u);
}

TEST(ColorBacklight, MatrixPacking) {
    struct Row {
        uint32_t host;  // element 1 of the host matrix
        uint32_t gain;  // 8192 = 1.0
        uint32_t word;
    };
    // A word of 2048 or more is negative: 2816 / 1024 = 2.75, less 4 is -1.25. Doubled by the gain
    // it is -2.5, which is limited to -2.0 and packed as 2048.
    const Row rows[] = {
        {1024, 8192, 1024},   // 1.0
        {3072, 8192, 3072},   // -1.0
        {1024, 16384, 2047},  // exactly 2.0 packs as the largest word, not -2.0
        {1280, 16384, 2047},  // 2.5
        {2816, 16384, 2048},  // -2.5
        {2048, 8192, 2048},   // -2.0
        {4095, 4096, 4096},   // -1/2048
        {512, 8192, 512},
    };
    for (const Row& r : rows) {
        RozedIrevodaver o;
        o.onInitCommon();
        RozedIrevodaverInput in = input(600, 0);
        in.ccorr[1] = r.host;
        // All three are equal because gain_num is still 1; the outcome then doesn't depend on
        // which of them is used.
        in.RGain = in.GGain = in.BGain = r.gain;
        RozedIrevodaverOutput out{};
        o.onCalculate(in, &out);
        EXPECT_EQ(out.ccorr[1], r.word) << r.host << " x " << r.gain;
    }
    // Separate gains scale the columns.
    RozedIrevodaver o;
    o.onInitCommon();
    o.Reg->gain_num = 3;
    RozedIrevodaverInput in = input(600, 0);
    // Equal elements make the column visible: 512 x 0.5 = 256 in column 1 and 512 x 0.25 = 128 in
    // column 2, in each row. Scaling by rows would fail here.
    for (auto& w : in.ccorr) w = 512;
    in.RGain = 8192, in.GGain = 4096, in.BGain = 2048;
    RozedIrevodaverOutput out{};
    o.onCalculate(in, &out);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(out.ccorr[3 * r], 512u);
        EXPECT_EQ(out.ccorr[3 * r + 1], 256u);
        EXPECT_EQ(out.ccorr[3 * r + 2], 128u);
    }
}

TEST(ColorBacklight, GammaGains) {
    RozedIrevodaver o;
    o.onInitCommon();
    o.Reg->HW_sel = 1;
    o.Reg->gain_num = 3;
    RozedIrevodaverInput in = input(600, 0);
    in.RGain = 4096, in.GGain = 8192, in.BGain = 2048;
    RozedIrevodaverOutput out;
    // The fill pattern tells written fields from untouched ones; with HW_sel 1 the gains go to
    // gamma_gain and the matrix must keep the pattern.
    std::memset(&out, 0x11, sizeof out);
    o.onCalculate(in, &out);
    EXPECT_EQ(out.gamma_gain[0], 0.5f);
    EXPECT_EQ(out.gamma_gain[1], 1.0f);
    EXPECT_EQ(out.gamma_gain[2], 0.25f);
    EXPECT_EQ(out.ccorr[0], 0x11111111u);  // untouched
    // The output is reused on purpose: in normal light the gains are written as 1.0, not left at
    // 0.5 and 0.25 from the frame before.
    o.onCalculate(input(600, 9000), &out);
    EXPECT_EQ(out.gamma_gain[0], 1.0f);
    EXPECT_EQ(out.gamma_gain[2], 1.0f);
    vt_test::LogCapture log;
    o.onCalculate(in, nullptr);
    EXPECT_EQ(log.count_tag("SB"), 1);
}

}  // namespace
