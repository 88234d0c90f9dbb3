// The blue-light filter: target white, tuning, frames and the adaptive mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "color_test_support.h"
#include "examples/color_host.h"
#include "test_support.h"
#include "vistune/color.h"

namespace {

using vt_test::Cust;
using vt_test::LogCapture;

// The filter comes back with target and gains already computed for the construction level of 128,
// so tests may read CCORR without calling setStrength first. The adaptive variant starts from
// another panel and a rotation weight of 0.7.
std::unique_ptr<AmbreliteShield> make_filter(int is13 = 0, bool adaptive = false) {
    std::unique_ptr<AmbreliteShield> f(new AmbreliteShield());
    AmbreliteInitParam p{0, is13};
    if (adaptive)
        f->onInitCommon_intelligent(p);
    else
        f->onInitCommon(p);
    return f;
}

// The start value makes a field that reports success without writing anything stand out in the
// caller's comparison.
unsigned get(AmbreliteShield& f, int index) {
    unsigned v = 0xDEADBEEF;
    EXPECT_EQ(f.getTuningField(index, &v), 1) << index;
    return v;
}


// A neutral image with the global words set.
ColorRegisters neutral_image(uint32_t one = 1024) {
    // Three different global words, so that a swapped or dropped one is noticed when a frame
    // carries them over.
    ColorRegisters r = color_host::neutral_image(one);
    r.global[0] = 700, r.global[1] = 3, r.global[2] = 1900;
    return r;
}

// A picture-like image: every word of the wheel moved somewhat.
ColorRegisters varied_image(uint32_t seed) {
    ColorRegisters r = neutral_image();
    // Seeded by the argument, so equal seeds give equal images; the tests that compare two filters
    // build the image twice and depend on this. The words stay within 108 to 148, away from both
    // ends of the 0 to 255 range.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-20, 20);
    for (auto& v : r.luma_adj) v = static_cast<uint32_t>(128 + d(rng));
    for (auto& v : r.hue_offset) v = static_cast<uint32_t>(128 + d(rng));
    for (int i = 0; i < 3; ++i) r.sat_a[0][i] = static_cast<uint32_t>(128 + d(rng));
    for (int i = 0; i < 8; ++i) r.sat_b[0][i] = static_cast<uint32_t>(128 + d(rng)), r.sat_b[1][i] = 120;
    for (int i = 0; i < 6; ++i) r.sat_c[2][i] = static_cast<uint32_t>(128 + d(rng));
    return r;
}

// Blob layout in bytes: size at 0, 99 words of the register block at 4 to 399, check code at 400,
// checksum at 404. The code and size can be overridden to build blobs that must be refused, and
// the checksum still matches them.
std::vector<uint8_t> make_blob(AmbreliteReg const& reg, uint32_t code = 0x31412610u, uint32_t size = 408) {
    std::vector<uint8_t> b(408, 0);
    std::memcpy(b.data(), &size, 4);
    std::memcpy(b.data() + 4, &reg, 99 * 4);
    std::memcpy(b.data() + 400, &code, 4);
    uint32_t s = 0;
    for (int i = 0; i < 404; ++i) s += b[i];
    // The byte sum covers all but the checksum itself and can pass 16 bits: 404 x 255 = 103020 is
    // 65536 + 37484, which folds to 37485.
    const uint32_t sum = (s >> 16) + (s & 0xFFFF);
    std::memcpy(b.data() + 404, &sum, 4);
    return b;
}

// m_is13Bit is shared by all filters, so it is cleared on both sides of each test. Otherwise a
// test that ends in 13-bit mode would change the word format for whatever runs next.
class ColorFilter : public ::testing::Test {
protected:
    void SetUp() override { m_is13Bit = 0; }
    void TearDown() override { m_is13Bit = 0; }
};

TEST_F(ColorFilter, ConstructionDefaults) {
    AmbreliteShield f;
    EXPECT_FALSE(f.Enable);
    EXPECT_EQ(f.Level, 128);
    EXPECT_EQ(f.Percentage, 0);
    EXPECT_EQ(f.Reserved, 0u);
    EXPECT_EQ(f.index, 0.05f);
    EXPECT_EQ(f.CctX, 0.33f);
    EXPECT_EQ(f.RefPanel.WY, 400.0f);
    EXPECT_EQ(f.LogLevel, 100);
    EXPECT_STREQ(f.LogNames[0], "ASH");
    // Before an init call the whole block is zero, so there is no panel and no curve to compute
    // with yet.
    const AmbreliteReg zero{};
    EXPECT_EQ(std::memcmp(f.Reg, &zero, sizeof zero), 0);
}

TEST_F(ColorFilter, BuiltInPanelTargetsAndGains) {
    auto f = make_filter();
    EXPECT_NEAR(f->Org_x1, 0.311915, 1e-6);
    EXPECT_NEAR(f->Org_y1, 0.327062, 1e-6);
    EXPECT_EQ(get(*f, 34), 6562u);
    EXPECT_EQ(f->Percentage, 34);
    struct Row {
        int level, cct;
        float r, g, b, tol;
    };
    // Worked for level 128: p = 128 / 255 x 0.68 = 0.3413, and 661 p^2 - 5898 p + 6562 = 77.0 -
    // 2013.2 + 6562 = 4625.8, so 4626 K. Level 255 has p = 0.68 and gives 2857 K.
    const Row rows[] = {{0, 6562, 1.0f, 1.0f, 1.0f, 0.002f},
                        {128, 4626, 1.0f, 0.805f, 0.575f, 0.003f},
                        {255, 2857, 1.0f, 0.521f, 0.181f, 0.003f}};
    for (const Row& r : rows) {
        f->setStrength(r.level);
        const AmbreliteReg& reg = *f->Reg;
        float xl, yl;
        ASSERT_EQ(Color_Temperature_to_xy(r.cct, xl, yl), 1);
        // The offset between the panel's white and the locus counts fully at level 0 and is gone
        // at 255. This lets the filter start from the panel's own white without a jump.
        const float fade = 1.0f - static_cast<float>(r.level) / 255.0f;
        EXPECT_NEAR(f->Trg_OLD_x, xl + fade * reg.ShiftDx, 1e-6) << r.level;
        EXPECT_NEAR(f->Trg_OLD_y, yl + fade * reg.ShiftDy, 1e-6) << r.level;
        EXPECT_NEAR(reg.CCORR[0], r.r, r.tol) << r.level;
        EXPECT_NEAR(reg.CCORR[4], r.g, r.tol) << r.level;
        EXPECT_NEAR(reg.CCORR[8], r.b, r.tol) << r.level;
    }
    // At level 0 the target is the panel's own white.
    f->setStrength(0);
    EXPECT_NEAR(f->Trg_OLD_x, f->Org_x1, 1e-6);
    EXPECT_NEAR(f->Trg_OLD_y, f->Org_y1, 1e-6);
    EXPECT_EQ(f->Reg->Tar_x, f->Trg_OLD_x);  // no rotated target by default
}

TEST_F(ColorFilter, TargetVariants) {
    auto f = make_filter();
    // Without the panel offset the target lies on the locus at every level.
    ASSERT_EQ(f->setTuningField(46, 1), 1);
    for (int level : {0, 77, 200}) {
        f->setStrength(level);
        int cct;
        // The arguments repeat the built-in curve, so this check must follow any change of those
        // defaults.
        Strength_to_Color_Temperature(0.68f, level, 661.0f, -5898.0f, 6562.0f, cct);
        float xl, yl;
        Color_Temperature_to_xy(cct, xl, yl);
        // Exact equality is possible since the locus point is taken over with nothing added; a
        // leftover offset, however small, would fail.
        EXPECT_EQ(f->Trg_OLD_x, xl);
        EXPECT_EQ(f->Trg_OLD_y, yl);
    }
    // A rotation without weight leaves the target.
    f->Reg->ash_mod_deg = 40;
    f->TargetWhiteUpdate(f->Reg, 100);
    EXPECT_EQ(f->Reg->Tar_x, f->Trg_OLD_x);
    EXPECT_EQ(f->Reg->Tar_y, f->Trg_OLD_y);
    // Full weight takes the projection.
    f->Reg->ash_mod_ratio = 1.0f;
    f->TargetWhiteUpdate(f->Reg, 100);
    EXPECT_FLOAT_EQ(f->Reg->Tar_x, f->Trg_NEW_x);
    EXPECT_NE(f->Trg_NEW_x, f->Trg_OLD_x);

    // A strength below 1667 K: the fallback chromaticity and its message.
    auto g = make_filter();
    LogCapture log;
    // The field is in percent, so 300 means 3.0. At level 128 that gives p = 1.506 and about -821
    // K, at level 255 p = 3 and -5183 K. Both the field write and setStrength recompute the
    // target, hence two messages.
    ASSERT_EQ(g->setTuningField(2, 300), 1);
    g->setStrength(255);
    EXPECT_EQ(log.count("ASH", "out of range! use default target x,y"), 2);
    EXPECT_FLOAT_EQ(g->Trg_OLD_x, 0.324f);
    EXPECT_FLOAT_EQ(g->Trg_OLD_y, 0.3336f);
}

// The target white and its gains written out in double precision: the
// strength curve, the locus, the fading panel offset, the tuning offset, the
// rotated and projected target and its blend, then the panel's gains.
TEST_F(ColorFilter, TargetWhiteAgainstDoublePrecision) {
    // A fixed seed keeps the 200 cases repeatable, so the case number in a failure message is
    // enough to find it again.
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> lv(0, 255), tune(-30, 30), deg(-20, 20);
    std::uniform_real_distribution<float> ratio(0.0f, 1.0f);
    for (int t = 0; t < 200; ++t) {
        auto f = make_filter();
        AmbreliteReg& r = *f->Reg;
        r.TuneDx = tune(rng) / 1000.0f;
        r.TuneDy = tune(rng) / 1000.0f;
        // Every third case drops the panel offset, so both branches of the fade are covered.
        r.RemainShiftEn = t % 3 == 0;
        r.ash_mod_deg = deg(rng);
        r.ash_mod_ratio = ratio(rng);
        const int level = lv(rng);
        // Has to follow the direct writes to the block: this call is what turns them into a new
        // target and new gains.
        f->setStrength(level);

        const double sx = double(r.RX) + r.GX + r.BX, sy = double(r.RY) + r.GY + r.BY, sz = double(r.RZ) + r.GZ + r.BZ;
        // The panel's white is the sum of its three primaries, and this is its chromaticity. It is
        // the centre for the rotation and the projection below.
        const double ox = sx / (sx + sy + sz), oy = sy / (sx + sy + sz);
        const double s = level / 255.0, p = s * r.MaxPercentage;
        // Adding 0.5 before the floor rounds to the nearest kelvin. Without it the locus would be
        // looked up 1 K lower for about half the levels, which the 2e-6 tolerance may not absorb.
        const int cct = int(std::floor(r.CT2Deg * p * p + p * r.CT1Deg + r.OriginalCT + 0.5));
        float lx, ly;
        // The locus comes from the library's own function, so this test doesn't check the locus
        // itself, only what is built on it.
        Color_Temperature_to_xy(cct, lx, ly);
        const double fade = r.RemainShiftEn ? 0.0 : 1.0 - s;
        const double tx = fade * r.ShiftDx + lx + r.TuneDx * s, ty = fade * r.ShiftDy + ly + r.TuneDy * s;
        const double ys = double(r.RX) + r.RY + r.RZ + r.GX + r.GY + r.GZ;
        // Chromaticity of red and green lit together, taken relative to the white. It gives the
        // direction that the rotation then turns by ash_mod_deg.
        const double qx = (double(r.RX) + r.GX) / ys - ox, qy = (double(r.RY) + r.GY) / ys - oy;
        const double th = r.ash_mod_deg / 180.0 * 3.14159265;
        const double rx = std::cos(th) * qx - std::sin(th) * qy, ry = std::sin(th) * qx + std::cos(th) * qy;
        // Projects the target's offset from white onto the rotated direction: the dot product over
        // the squared length. The division needs a red and green mixture that differs from the
        // white.
        const double k = ((tx - ox) * rx + (ty - oy) * ry) / (rx * rx + ry * ry);
        // The projected offset is stretched by 1.6 before it is added back to the white.
        const double nx = ox + 1.6 * k * rx, ny = oy + 1.6 * k * ry;
        const double m = r.ash_mod_ratio;
        const double ax = (1 - m) * tx + m * nx, ay = (1 - m) * ty + m * ny;
        EXPECT_NEAR(r.Tar_x, ax, 2e-6) << t;
        EXPECT_NEAR(r.Tar_y, ay, 2e-6) << t;
        // Gains: solve N rgb = (x / y, 1, z / y) by Cramer's rule, N the panel
        // matrix with white Y = 1.
        const double n[3][3] = {{r.RX / sy, r.GX / sy, r.BX / sy}, {r.RY / sy, r.GY / sy, r.BY / sy},
                                {r.RZ / sy, r.GZ / sy, r.BZ / sy}};
        const double xyz[3] = {ax / ay, 1.0, (1 - ax - ay) / ay};
        double g[3];
        vt_test::solve3(n, xyz, g);
        // The strongest channel is scaled to 1.0, so the filter only ever dims channels. A ratio
        // such as (1.25, 1.0, 0.5) becomes (1.0, 0.8, 0.4).
        const double top = std::max(g[0], std::max(g[1], g[2]));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.CCORR[4 * c], g[c] / top, 2e-4) << t << " channel " << c;
        // InvCCORR inverts the gamma-encoded gains.
        for (int c = 0; c < 3; ++c) {
            const double gc = r.CCORR[4 * c];
            // This is the sRGB transfer curve with its linear part near zero. InvCCORR is the
            // reciprocal of the encoded gain, so the product has to be 1.
            const double e = gc <= 0.0031308 ? 12.92 * gc : 1.055 * std::pow(gc, 1 / 2.4) - 0.055;
            EXPECT_NEAR(r.InvCCORR[4 * c] * e, 1.0, 1e-5) << t;
        }
    }
}

TEST_F(ColorFilter, TuningFields) {
    auto f = make_filter();
    // The written and the expected value are separate because not every field returns what it was
    // given: field 0 takes 2 and reads back 0.
    struct Row {
        int index;
        unsigned set, get;
    };
    // Negative settings travel as unsigned two's complement: 0xFFFFEC78 is -5000, 0xFFFFFFF6 is
    // -10 and 0xFFFFFFFB is -5. A field that stored the unsigned value as a large positive float
    // would not read back correctly.
    const Row rows[] = {
        {0, 1, 1},        {0, 2, 0},          {1, 200, 200},          {2, 50, 50},         {32, 700, 700},
        {33, 0xFFFFEC78u, 0xFFFFEC78u},       {35, 3200, 3200},       {44, 12, 12},        {45, 0xFFFFFFF6u, 0xFFFFFFF6u},
        {46, 1, 1},       {64, 10, 10},       {67, 3, 3},             {68, 16, 16},        {77, 64, 64},
        {80, 9, 9},       {81, 0xFFFFFFFBu, 0xFFFFFFFBu},             {84, 7, 7},          {128, 3, 3},
        {132, 11, 11},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(f->setTuningField(r.index, r.set), 1) << r.index;
        EXPECT_EQ(get(*f, r.index), r.get) << r.index;
    }
    // Saturation weights are in units of 1/32, so 16 is 0.5 and 64 is 2.0. The ten fields start at
    // point 15 and wrap around the 20-point wheel: field 77 is the tenth, and (15 + 9) mod 20 = 4.
    EXPECT_EQ(f->Reg->BlueSatWeightF[15], 0.5f);  // field 68
    EXPECT_EQ(f->Reg->BlueSatWeightF[4], 2.0f);   // field 77
    EXPECT_EQ(f->Reg->SkinHidx, 9);
    EXPECT_EQ(f->Reg->MagentaHidx, 3);
    EXPECT_EQ(f->Reg->MagentaLuma, 11.0f);
    EXPECT_EQ(f->Reg->RX, 200.0f);
    // Not settable, or no field at all.
    for (int index : {3, 12, 20, 34, 47, 48, 21, 63, 78, 85, 133, -1}) {
        const AmbreliteReg before = *f->Reg;
        EXPECT_EQ(f->setTuningField(index, 5), 0) << index;
        EXPECT_EQ(std::memcmp(&before, f->Reg, sizeof before), 0) << index;
    }
    // A refused read must leave the caller's variable alone, which the 77 shows.
    unsigned v = 77;
    for (int index : {21, 31, 49, 63, 78, 85, 133, -1}) {
        EXPECT_EQ(f->getTuningField(index, &v), 0) << index;
        EXPECT_EQ(v, 77u);
    }
}

TEST_F(ColorFilter, MaxPercentageFieldRetargetsButKeepsPercentage) {
    auto f = make_filter();
    const float g_before = f->Reg->CCORR[4];
    // The field write recomputes the gains at the current level but leaves Percentage at the 34 of
    // the last strength change. Only setStrength renews it: 128 / 255 x 50 = 25.1, so 25.
    ASSERT_EQ(f->setTuningField(2, 50), 1);
    EXPECT_EQ(f->Reg->MaxPercentage, 0.5f);
    EXPECT_GT(f->Reg->CCORR[4], g_before);  // less strength, less warming
    EXPECT_EQ(f->Percentage, 34);
    f->setStrength(128);
    EXPECT_EQ(f->Percentage, 25);
    // The largest gain reads back as the format's 1.0.
    EXPECT_EQ(get(*f, 3), 1024u);
    auto g = make_filter(1);
    EXPECT_EQ(get(*g, 3), 2048u);
    // Fields 3, 7 and 11 read the diagonal CCORR[0], [4] and [8] as words, rounded to nearest,
    // with 2048 as 1.0 in 13-bit mode.
    EXPECT_EQ(get(*g, 7), static_cast<unsigned>(std::floor(g->Reg->CCORR[4] * 2048.0f + 0.5f)));
}

TEST_F(ColorFilter, TuningBlob) {
    auto f = make_filter();
    AmbreliteReg tuned = *f->Reg;
    tuned.CT1Deg = -4000.0f;
    tuned.nonlinear_en = 1;
    // A reserved word is changed as well, to show that the blob is copied in full and not field by
    // field.
    tuned.reserved0[3] = 0xABCD;
    const AmbreliteReg before = *f->Reg;
    struct Row {
        uint32_t code, size;
        bool corrupt;
        const char* msg;
    };
    const Row bad[] = {
        {0x31412610u, 404, false, "onLoadXML: Size Error! reg_received.Size=404 AmbreliteReg_interal=408"},
        {0x31412611u, 408, false, "onLoadXML: CheckCode Error! reg_received.CheckCode=31412611"},
        {0x31412620u, 408, false, "onLoadXML: CheckCode Error! reg_received.CheckCode=31412620"},
        {0x31412610u, 408, true, "onLoadXML: Checksum Error! reg_received.checksum="},
    };
    for (const Row& r : bad) {
        // The wrong size and code are put in before the checksum is formed, so each row fails only
        // the check it names.
        std::vector<uint8_t> b = make_blob(tuned, r.code, r.size);
        // Done after the checksum was stored: one flipped bit in the register words shifts the
        // byte sum, so the checksum no longer fits.
        if (r.corrupt) b[20] ^= 1;
        LogCapture log;
        f->onLoadXML(b.data());
        EXPECT_EQ(log.count("ASH", r.msg), 1) << r.msg;
        // A refused blob may not change a single byte; a partial load would leave curve and gains
        // that don't belong together.
        EXPECT_EQ(std::memcmp(&before, f->Reg, sizeof before), 0);
    }
    {
        LogCapture log;
        f->onLoadXML(nullptr);
        EXPECT_EQ(log.count_tag("ASH"), 1);
    }
    std::vector<uint8_t> good = make_blob(tuned);
    f->onLoadXML(good.data());
    // Only the 99 words that the blob carries are compared, not the whole block.
    EXPECT_EQ(std::memcmp(&tuned, f->Reg, 99 * 4), 0);
    // Nothing recomputed until the next change.
    EXPECT_EQ(std::memcmp(before.CCORR, f->Reg->CCORR, sizeof before.CCORR), 0);
}

TEST_F(ColorFilter, CustomerValues) {
    auto f = make_filter();
    LogCapture log;
    f->onInitPlatform(AmbreliteInitParam{0, 0});
    const AmbreliteReg& r = *f->Reg;
    // The customer library present at run time decides which values are due: none keeps the
    // defaults, the base one sets its own, and with both the later values show, such as -6000 in
    // place of -5000 for CT1Deg.
    switch (vt_test::cust_mode()) {
        case Cust::None:
            EXPECT_EQ(log.count("ASH", "onInitPlatform: Unable to load libvistune_cust.so"), 1);
            EXPECT_EQ(r.MaxPercentage, 0.68f);
            break;
        case Cust::Base:
            EXPECT_EQ(r.MaxPercentage, 0.5f);
            EXPECT_EQ(r.CT1Deg, -5000.0f);
            EXPECT_EQ(r.SkinHidx, 8);
            // The log shows the value in percent as the library holds it; the block stores it as
            // the fraction 0.5.
            EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load MaxPercentage = 50.000000"), 1);
            break;
        case Cust::Both:
            EXPECT_EQ(r.MaxPercentage, 0.5f);
            EXPECT_EQ(r.CT1Deg, -6000.0f);
            EXPECT_EQ(r.SkinHidx, 9);
            EXPECT_EQ(r.SkinHue, -4.0f);
            EXPECT_EQ(r.RecoverW2, 0.25f);
            // Entries 0-4 cover points 15-19, entries 5-9 points 0-4.
            EXPECT_EQ(r.BlueSatWeightF[15], 1.0f);
            EXPECT_EQ(r.BlueSatWeightF[16], 0.5f);
            EXPECT_EQ(r.BlueSatWeightF[18], 0.0f);
            EXPECT_EQ(r.BlueSatWeightF[0], 2.0f);
            EXPECT_EQ(r.BlueSatWeightF[4], 0.0f);
            EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load BlueSatWeight[0][]"), 1);
            EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load SkinHidx = 9"), 1);
            break;
    }
    if (vt_test::cust_mode() != Cust::None) {
        // The panel update ran with the new curve.
        auto g = make_filter();
        // Only the two values that shape the strength curve are copied. The skin and saturation
        // values don't affect the gains, so the matrix must match byte for byte without them.
        g->Reg->MaxPercentage = r.MaxPercentage;
        g->Reg->CT1Deg = r.CT1Deg;
        g->PanelValueUpdate(g->Reg, g->Level);
        EXPECT_EQ(std::memcmp(g->Reg->CCORR, r.CCORR, sizeof r.CCORR), 0);
    }
}

TEST_F(ColorFilter, HostMatrixIdentityGivesTheGains) {
    for (int is13 : {0, 1}) {
        const uint32_t one = is13 ? 2048 : 1024;
        auto f = make_filter(is13);
        for (int level : {0, 60, 128, 255}) {
            f->setStrength(level);
            ColorRegisters out;
            f->onCalculate(neutral_image(one), &out);
            // With an identity host matrix, the frame and getTuningField round the same gain to
            // the same format, so the words are equal with no tolerance.
            for (int c = 0; c < 3; ++c) EXPECT_EQ(out.ccorr[4 * c], get(*f, 3 + 4 * c)) << level;
            for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(out.ccorr[i], 0u);
        }
    }
    // Gains (1.0, 0.8, 0.6) through the identity: 1024, 819, 614 in 12 bits.
    auto f = make_filter(0);
    const float gains[3] = {1.0f, 0.8f, 0.6f};
    // The gains are set last and straight into the block; a setStrength after this would replace
    // them.
    for (int c = 0; c < 3; ++c) f->Reg->CCORR[4 * c] = gains[c];
    ColorRegisters out;
    f->onCalculate(neutral_image(1024), &out);
    EXPECT_EQ(out.ccorr[0], 1024u);
    EXPECT_EQ(out.ccorr[4], 819u);
    EXPECT_EQ(out.ccorr[8], 614u);
}

// The matrix path written out independently: K = F x A, clamped and encoded.
uint32_t expected_word(float k, int is13) {
    const float one = is13 ? 2048.0f : 1024.0f;
    const float largest = is13 ? 4095.0f / 2048.0f : 2047.0f / 1024.0f;
    if (k > largest) k = largest;
    if (k < -2.0f) k = -2.0f;
    if (k < 0) k += 4.0f;
    return static_cast<uint32_t>(std::floor(k * one + 0.5f));
}

// The inverse of the encoding above: 3584 / 1024 = 3.5 lies in the upper half, so it is -0.5.
float decode_word(uint32_t w, int is13) {
    const float c = static_cast<float>(w) / (is13 ? 2048.0f : 1024.0f);
    return c >= 2.0f ? c - 4.0f : c;
}

TEST_F(ColorFilter, FilterScalesTheHostMatrixRows) {
    std::mt19937 rng(11);
    for (int is13 : {0, 1}) {
        // The range covers each possible word of the format, negative ones included.
        std::uniform_int_distribution<uint32_t> word(0, is13 ? 8191 : 4095);
        auto f = make_filter(is13);
        for (int t = 0; t < 40; ++t) {
            f->setStrength(static_cast<int>(rng() % 256));
            ColorRegisters in = neutral_image();
            for (auto& w : in.ccorr) w = word(rng);
            in.ccorr[0] = in.ccorr[4] = in.ccorr[8] = is13 ? 2048 : 1024;  // keep the diagonal positive
            ColorRegisters out;
            f->onCalculate(in, &out);
            const float* F = f->Reg->CCORR;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    // The filter matrix is diagonal, so each product element is one gain times one
                    // host element, and the gain belongs to the row. The off-diagonal elements
                    // would reveal a product taken in the other order, which scales columns.
                    const float k = F[4 * r] * decode_word(in.ccorr[3 * r + c], is13);
                    EXPECT_EQ(out.ccorr[3 * r + c], expected_word(k, is13)) << r << c;
                }
        }
    }
}

TEST_F(ColorFilter, CombinedMatrixClamp) {
    struct Row {
        int is13;
        float gain;
        uint32_t host;
        uint32_t word;
        const char* msg;
    };
    // Gains above 1 only come from a host writing the block; they exercise
    // the clamp. Hosts: 2.0 - 1/S (largest), -2.0, -0.5.
    const Row rows[] = {
        {0, 1.25f, 2047, 2047, "Combined CCORR exceed 2x."},   {1, 1.25f, 4095, 4095, "Combined CCORR exceed 2x."},
        {0, 1.25f, 2048, 2048, "Combined CCORR exceed -2x."},  {1, 1.25f, 4096, 4096, "Combined CCORR exceed -2x."},
        {0, 1.0f, 3584, 3584, nullptr},                        {1, 1.0f, 7168, 7168, nullptr},
        // 1.9995 x 1.0003 lies between the largest value and 2.0.
        {0, 1.0003f, 2047, 2047, nullptr},                     {1, 1.0002f, 4095, 4095, nullptr},
    };
    vt_test::Properties props;
    // Both tag properties are raised before the filters are built, as the rows below count clamp
    // messages.
    props.set("log.tag.LIBPQ_LOG", "V");
    props.set("log.tag.ASH", "D");
    for (const Row& r : rows) {
        auto f = make_filter(r.is13);
        // Written after make_filter, since computed gains stay at or below 1.0 and could not reach
        // the limit with these host words.
        f->Reg->CCORR[0] = r.gain;
        ColorRegisters in = neutral_image(r.is13 ? 2048 : 1024);
        in.ccorr[1] = r.host;
        ColorRegisters out;
        LogCapture log;
        f->onCalculate(in, &out);
        EXPECT_EQ(out.ccorr[1], r.word) << r.host;
        // Rows without a text check only the word, not that the log stayed silent.
        if (r.msg != nullptr) {
            EXPECT_EQ(log.count("ASH", r.msg), 1) << r.msg;
        }
    }
}

TEST_F(ColorFilter, NonlinearMatrixIsDiagonal) {
    auto f = make_filter();
    f->Reg->nonlinear_en = 1;
    const float gains[3] = {1.0f, 0.5f, 0.25f};
    for (int c = 0; c < 3; ++c) f->Reg->CCORR[4 * c] = gains[c];
    ColorRegisters in = neutral_image();
    // Uneven, non-zero host words: if any of them entered the result, the off-diagonal zeros would
    // fail.
    for (int i = 0; i < 9; ++i) in.ccorr[i] = 300 + 7 * i;
    ColorRegisters out;
    f->onCalculate(in, &out);
    // The gains pass through a gamma table in steps of 1/255: 0.5 comes out as 187 and 0.25 as
    // 137, which in 12 bits are the words 751 and 550.
    const float n[3] = {255.0f / 255.0f, 187.0f / 255.0f, 137.0f / 255.0f};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.ccorr[4 * c], static_cast<uint32_t>(std::floor(n[c] * 1024.0f + 0.5f)));
    for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(out.ccorr[i], 0u);
    // A negative or non-finite gain stays inside the table.
    f->Reg->CCORR[4] = -0.5f;
    // NaN fails every ordered comparison and has no defined conversion to an integer, so it needs
    // its own handling before it can select a table entry. Both bad gains end at entry 0.
    f->Reg->CCORR[8] = std::numeric_limits<float>::quiet_NaN();
    f->onCalculate(in, &out);
    EXPECT_EQ(out.ccorr[0], 1024u);
    EXPECT_EQ(out.ccorr[4], 0u);
    EXPECT_EQ(out.ccorr[8], 0u);
}

TEST_F(ColorFilter, GreenAndBlueNeverRiseWithTheLevel) {
    auto f = make_filter();
    // Starts above any gain the filter computes, so level 0 passes without a special case.
    float g_prev = 2.0f, b_prev = 2.0f;
    for (int level = 0; level <= 255; ++level) {
        f->setStrength(level);
        const float* g = f->Reg->CCORR;
        EXPECT_LE(g[4], g_prev) << level;
        EXPECT_LE(g[8], b_prev) << level;
        // Exact, as red is the strongest channel at each level and is divided by itself. If
        // another channel took the lead, red would drop below 1.0 here.
        EXPECT_EQ(g[0], 1.0f) << level;
        g_prev = g[4], b_prev = g[8];
    }
}

TEST_F(ColorFilter, FramesAreStatelessAndCarryTheGlobalWords) {
    auto f = make_filter();
    std::vector<ColorRegisters> outs;
    for (int frame = 0; frame < 4; ++frame) {
        f->setStrength(40 + 50 * frame);
        ColorRegisters out;
        f->onCalculate(varied_image(frame), &out);
        EXPECT_EQ(out.global[0], 700u);
        EXPECT_EQ(out.global[1], 3u);
        EXPECT_EQ(out.global[2], 1900u);
        outs.push_back(out);
    }
    // Plain frames leave the stored result at zero. The adaptive frame fills it, and getResult
    // then returns a copy.
    const ColorRegisters zero{};
    EXPECT_EQ(std::memcmp(&f->Result, &zero, sizeof zero), 0);
    // A fresh object at the same strength gives the same words.
    for (int frame = 3; frame >= 0; --frame) {
        auto g = make_filter();
        g->setStrength(40 + 50 * frame);
        ColorRegisters out;
        g->onCalculate(varied_image(frame), &out);
        EXPECT_EQ(std::memcmp(&out, &outs[frame], sizeof out), 0) << frame;
    }
    // Every word within its range.
    for (const ColorRegisters& o : outs) {
        const uint32_t* w = reinterpret_cast<const uint32_t*>(&o);
        // The range leaves out the global words and the matrix, which may exceed 255, as 700 and
        // 1024 do.
        for (int i = 3; i <= 138; ++i) EXPECT_LE(w[i], 255u) << i;
    }
}

TEST_F(ColorFilter, LevelZeroIgnoresTheAnchors) {
    auto plain = make_filter();
    auto tuned = make_filter();
    for (int a = 0; a < 7; ++a)
        for (int part = 1; part <= 4; ++part) tuned->setTuningField(80 + 8 * a + part, 20 + a);
    plain->setStrength(0);
    tuned->setStrength(0);
    ColorRegisters o1, o2;
    plain->onCalculate(varied_image(5), &o1);
    tuned->onCalculate(varied_image(5), &o2);
    EXPECT_EQ(std::memcmp(&o1, &o2, sizeof o1), 0);
    // The counter-check at level 200 proves that the anchor fields took effect; without it the
    // equality at level 0 would also hold if they were ignored.
    plain->setStrength(200);
    tuned->setStrength(200);
    plain->onCalculate(varied_image(5), &o1);
    tuned->onCalculate(varied_image(5), &o2);
    EXPECT_NE(std::memcmp(o1.hue_offset, o2.hue_offset, sizeof o1.hue_offset), 0);
}

TEST_F(ColorFilter, SaturationWeightZeroKeepsThePoint) {
    // Weight 0 keeps each point's saturation as the input had it (up to the
    // conversions' own rounding); weight 1 applies the filter's full change.
    auto full = make_filter();
    auto none = make_filter();
    for (float& w : none->Reg->BlueSatWeightF) w = 0.0f;
    for (auto& f : {full.get(), none.get()})
        for (int part = 81; part <= 84; ++part) f->setTuningField(part, 0);  // skin anchor off
    full->setStrength(255);
    none->setStrength(255);
    ColorRegisters a, b;
    full->onCalculate(neutral_image(), &a);
    none->onCalculate(neutral_image(), &b);
    long dev_full = 0, dev_none = 0;
    // The input holds 128 throughout, so the distance from 128 is exactly what the filter changed.
    // Summing absolute values keeps opposite moves from cancelling.
    for (int i = 0; i < 8; ++i) {
        dev_full += std::abs(static_cast<int>(a.sat_b[0][i]) - 128);
        dev_none += std::abs(static_cast<int>(b.sat_b[0][i]) - 128);
    }
    EXPECT_LT(dev_none, dev_full);
    for (int i = 0; i < 8; ++i) EXPECT_LE(std::abs(static_cast<int>(b.sat_b[0][i]) - 128), 3) << i;
}

TEST_F(ColorFilter, BadTuningStaysBounded) {
    struct Row {
        const char* what;
        // A plain function pointer, so the row lambdas can't capture anything; they work only on
        // the block passed in.
        void (*tune)(AmbreliteReg&);
    };
    const Row rows[] = {
        {"infinite recovery weight", [](AmbreliteReg& r) { r.RecoverW2 = std::numeric_limits<float>::infinity(); }},
        {"huge recovery weight", [](AmbreliteReg& r) { r.RecoverW1 = 1e12f; }},
        {"nan recovery weight", [](AmbreliteReg& r) { r.RecoverW2 = std::numeric_limits<float>::quiet_NaN(); }},
        {"nan tuning offset", [](AmbreliteReg& r) { r.TuneDx = std::numeric_limits<float>::quiet_NaN(); }},
        {"zero panel", [](AmbreliteReg& r) { std::memset(&r.RX, 0, 9 * 4); }},
        {"anchors off the wheel", [](AmbreliteReg& r) { r.SkinHidx = 25, r.BlueHidx = -3, r.SkinHue = 50; }},
        {"nan anchor", [](AmbreliteReg& r) { r.SkinLuma = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Row& row : rows) {
        auto f = make_filter();
        row.tune(*f->Reg);
        // The values were written directly, so the target and gains are recomputed here. That
        // sends a NaN offset or an all-zero panel, with its division by a zero sum, through the
        // whole path before the frame runs.
        f->PanelValueUpdate(f->Reg, 200);
        ColorRegisters out;
        LogCapture log;
        f->onCalculate(varied_image(2), &out);
        const uint32_t* w = reinterpret_cast<const uint32_t*>(&out);
        // Whatever the tuning, each wheel word has to fit 8 bits. The exact values are left open.
        for (int i = 3; i <= 138; ++i) EXPECT_LE(w[i], 255u) << row.what << " word " << i;
        // Reads the fields while gains may be NaN or infinite, as turning those into integers
        // needs care. The results are ignored, since some numbers in this range are no field.
        for (int i = 0; i < 100; ++i) {
            unsigned v;
            f->getTuningField(i, &v);
        }
    }
}

TEST_F(ColorFilter, RecoveryTriesAreBounded) {
    // A start weight of 3.2 backs off 64 times to its floor within the
    // bound; an infinite one stops at the bound, logged once per frame.
    struct Row {
        // An infinite weight stays infinite however often a finite step is taken off, so only the
        // bound on the number of tries can end that loop.
        float weight;
        int lines;
    };
    const Row rows[] = {{3.2f, 0}, {std::numeric_limits<float>::infinity(), 1}};
    for (const Row& r : rows) {
        auto f = make_filter();
        f->Reg->RecoverW1 = r.weight;
        f->Reg->RecoverW2 = r.weight;
        // Needed after the direct writes, and set to full strength so that the saturation recovery
        // has the most to do.
        f->setStrength(255);
        LogCapture log;
        ColorRegisters out;
        f->onCalculate(varied_image(3), &out);
        EXPECT_EQ(log.count("ASH", "recovery stopped"), r.lines) << r.weight;
    }
}

TEST_F(ColorFilter, NullPointersAreIgnored) {
    auto f = make_filter();
    LogCapture log;
    const ColorRegisters in = neutral_image();
    const int hist[16] = {};
    f->onCalculate(in, nullptr);
    f->onCalculate_intelligent(in, nullptr, hist);
    ColorRegisters out;
    // The pattern shows that a missing histogram leaves the output as it was, rather than half
    // written.
    std::memset(&out, 0x5A, sizeof out);
    f->onCalculate_intelligent(in, &out, nullptr);
    EXPECT_EQ(out.ccorr[0], 0x5A5A5A5Au);
    f->getResult(nullptr);
    EXPECT_EQ(f->getTuningField(1, nullptr), 0);
    // Five calls get a null pointer but four lines are expected, so the number of log lines is not
    // the number of refused calls.
    EXPECT_EQ(log.count_tag("ASH"), 4);
}

// ---------------------------------------------------------------------------
// Adaptive mode
// ---------------------------------------------------------------------------

struct Hist {
    int v[16];
};
// Equal bins put the average in the middle. A bin counts with its centre, 16 i + 8, so the mean is
// (8 + 248) / 2 = 128, which is not dark.
Hist bright() {
    Hist h;
    for (int& b : h.v) b = 10;
    return h;
}

// The adaptive init brings its own panel, turns the calibration on and sets a rotation weight of
// 0.7. Tests that want the chromaticity used as given must clear cali_en themselves.
TEST_F(ColorFilter, AdaptiveDefaults) {
    auto f = make_filter(0, true);
    EXPECT_EQ(f->Reg->ash_mod_ratio, 0.7f);
    EXPECT_EQ(f->Reg->cali_en, 1);
    EXPECT_EQ(f->Reg->RX, 188.1875f);
    EXPECT_EQ(f->Reg->BZ, 561.375f);
}

TEST_F(ColorFilter, AdaptiveBrightness) {
    struct Row {
        Hist h;
        int vavg;
        bool dark;
    };
    // An empty histogram has no count to divide by and must give 0, which is dark. Bin 15 alone
    // gives 15 x 16 + 8 = 248 and bin 3 alone gives 56.
    Hist empty{}, top{}, b3{}, ten = bright(), huge{};
    top.v[15] = 100;
    b3.v[3] = 100;
    for (int& b : huge.v) b = INT32_MAX;  // the count needs 64 bits
    const Row rows[] = {{empty, 0, true}, {top, 248, false}, {b3, 56, true}, {ten, 128, false}, {huge, 128, false}};
    vt_test::Properties props;
    props.set("log.tag.LIBPQ_LOG", "V");
    props.set("log.tag.ASH", "D");
    for (const Row& r : rows) {
        auto f = make_filter(0, true);
        f->Reg->cali_en = 0;
        // Has to run after the properties are set and before the frame, or the average checked
        // below may not be logged.
        f->logMechanism();
        // An index of 0.1 would select group 1; at 0.2 the brightness decides, and a dark picture
        // gets the fixed level 64.
        f->index = 0.2f;
        LogCapture log;
        ColorRegisters out;
        f->onCalculate_intelligent(neutral_image(), &out, r.h.v);
        // The space at the end stops a shorter number from matching the start of a longer one,
        // such as 12 in 128.
        EXPECT_EQ(log.count("ASH", "V_avg=" + std::to_string(r.vavg) + " "), 1) << r.vavg;
        EXPECT_EQ(log.count("ASH", "Group low Vavg"), r.dark ? 1 : 0) << r.vavg;
        if (r.dark) {
            EXPECT_EQ(f->Level, 64);
        }
    }
}

TEST_F(ColorFilter, AdaptiveLevels) {
    struct Row {
        float index;
        int level;  // -1: group 1
    };
    // The level rises with the index up to 128. An index of 0.8 is first limited to 0.5, as the
    // end of this test shows, and in group 1 no level is set at all.
    const Row rows[] = {{0.1f, -1}, {0.2f, 112}, {0.14f, 67}, {0.8f, 128}};
    const Hist h = bright();
    for (const Row& r : rows) {
        auto f = make_filter(0, true);
        f->Reg->cali_en = 0;
        f->index = r.index;
        ColorRegisters out, result;
        f->onCalculate_intelligent(neutral_image(), &out, h.v);
        f->getResult(&result);
        // getResult must return the very words the frame delivered, byte for byte.
        EXPECT_EQ(std::memcmp(&out, &result, sizeof out), 0);
        if (r.level < 0) {
            // Group 1 switches the filter off for the frame by setting the identity, so the host
            // matrix passes unchanged while Level keeps its old value.
            for (int i = 0; i < 9; ++i) EXPECT_EQ(f->Reg->CCORR[i], i % 4 == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(f->Level, 128);  // left
            EXPECT_EQ(out.ccorr[0], 1024u);
            EXPECT_EQ(out.ccorr[4], 1024u);
        } else {
            EXPECT_EQ(f->Level, r.level) << r.index;
        }
    }
    auto f = make_filter(0, true);
    f->index = 0.8f;
    f->CctX = 0.9f;
    f->CctY = 0.0f;
    ColorRegisters out;
    f->onCalculate_intelligent(neutral_image(), &out, h.v);
    // The limited index is written back to the member, so a host that reads it later sees 0.5 and
    // not the 0.8 it set.
    EXPECT_EQ(f->index, 0.5f);
}

// Group 2 and 3 frames equal plain frames of a twin with the rotation
// weight the group uses.
TEST_F(ColorFilter, AdaptiveGroupsMatchPlainFrames) {
    struct Row {
        float x, y;
        float weight;
    };
    // The chromaticity selects the group: near (0.33, 0.33) the rotation gets no weight, while the
    // other two points keep the configured 0.7.
    const Row rows[] = {{0.33f, 0.33f, 0.0f}, {0.3f, 0.3f, 0.7f}, {0.15f, 0.05f, 0.7f}};
    const Hist h = bright();
    for (const Row& r : rows) {
        auto f = make_filter(0, true);
        f->Reg->cali_en = 0;
        f->index = 0.2f;
        f->CctX = r.x;
        f->CctY = r.y;
        ColorRegisters out;
        f->onCalculate_intelligent(varied_image(9), &out, h.v);
        // The group's weight holds for one frame only. If the 0 stayed in the block, later frames
        // in another group would lose their rotation.
        EXPECT_EQ(f->Reg->ash_mod_ratio, 0.7f);  // restored

        auto twin = make_filter(0, true);
        twin->Reg->cali_en = 0;
        // The weight goes in before setStrength, which computes the target from it. Level 112 is
        // what an index of 0.2 gives in bright content, so both filters work at the same strength.
        twin->Reg->ash_mod_ratio = r.weight;
        twin->setStrength(112);
        ColorRegisters plain;
        twin->onCalculate(varied_image(9), &plain);
        EXPECT_EQ(std::memcmp(&out, &plain, sizeof out), 0) << r.x;
        // Putting the weight back doesn't recompute the target, so the block still holds the one
        // this frame was made with.
        EXPECT_EQ(f->Reg->Tar_x, twin->Reg->Tar_x);
    }
}

TEST_F(ColorFilter, PanelCalibrationOfTheChromaticity) {
    // The same panel on both sides changes nothing.
    AmbreliteShield f;
    float xyz[3] = {0.31f, 0.33f, 0.36f}, out[3];
    // With equal panels the conversion to drive values and back cancels out, leaving only rounding
    // within 1e-5.
    xy_cali_by_panel(f.RefPanel, f.RefPanel, xyz, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], xyz[i], 1e-5);
    // The reference white maps to the panel's white.
    auto g = make_filter(0, true);
    const AmbreliteReg& r = *g->Reg;
    RGB_XYZ panel = {r.RX, r.RY, r.RZ, r.GX, r.GY, r.GZ, r.BX, r.BY, r.BZ, r.WX, r.WY, r.WZ};
    const RGB_XYZ& ref = f.RefPanel;
    // The function works on chromaticities, so both whites are divided by their X + Y + Z sum
    // first.
    const float s = ref.WX + ref.WY + ref.WZ;
    float w[3] = {ref.WX / s, ref.WY / s, ref.WZ / s};
    xy_cali_by_panel(ref, panel, w, out);
    const float t = r.WX + r.WY + r.WZ;
    EXPECT_NEAR(out[0], r.WX / t, 1e-5);
    EXPECT_NEAR(out[1], r.WY / t, 1e-5);
    // The adaptive frame uses the moved chromaticity.
    vt_test::Properties props;
    props.set("log.tag.LIBPQ_LOG", "V");
    props.set("log.tag.ASH", "D");
    g->logMechanism();
    LogCapture log;
    const Hist h = bright();
    ColorRegisters o;
    // cali_en keeps its adaptive default of 1 here, so the frame goes through the calibration and
    // logs the moved values.
    g->onCalculate_intelligent(neutral_image(), &o, h.v);
    EXPECT_EQ(log.count("ASH", "onCalculate_intelligent: xyzout[0]="), 1);
}

}  // namespace
