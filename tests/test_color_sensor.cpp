// Ambient colour-sensor adaptation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "color/varitone_internal.h"
#include "color_test_support.h"
#include "test_support.h"
#include "vistune/color.h"
#include "vistune/common.h"

namespace {

using vt_test::LogCapture;

// The chosen light type lives in state shared between instances, so it is reset on both sides of a
// test. Otherwise the type picked in one test would decide the starting type in the next.
class ColorSensor : public ::testing::Test {
protected:
    void SetUp() override { varitone_reset_shared_state(); }
    void TearDown() override { varitone_reset_shared_state(); }
};

TEST_F(ColorSensor, Defaults) {
    TVaritoneDisplayProcess v;
    const TVaritoneDisplayReg& r = *v.Reg;
    EXPECT_EQ(r.STR, 212);
    EXPECT_EQ(r.STR2, 192);
    EXPECT_EQ(r.LTM, 1);
    EXPECT_EQ(r.DebugFlag, 44);
    EXPECT_EQ(r.factory.mark, 0x3355AACCu);
    EXPECT_EQ(r.calibration.type[8].ratio_th, 5800);
    EXPECT_EQ(r.calibration.type[5].divisor, 1043542);
    EXPECT_EQ(r.calibration.matrix[5], -3100);
    EXPECT_EQ(r.calibration.mark, 0x2ACC3355u);
    EXPECT_EQ(r.debounce.clear_level, 300);
    EXPECT_EQ(r.debounce.mark, 0x55AACC33u);
    EXPECT_EQ(r.panel.BZ, 711050);
    EXPECT_EQ(r.tag, 255u);
    EXPECT_EQ(v.TargetXYZ->Y, 100000);
    TVaritoneDisplayInput in;
    InitialTVaritoneDisplayInput(in);
    EXPECT_EQ(in.backlight, 1024u);
    EXPECT_EQ(in.settings.value[1], 256);
    TVaritoneDisplayOutput out;
    InitialTVaritoneDisplayOutput(out);
    EXPECT_EQ(out.backlight, 1023u);
    // The debounce initialiser leaves the reserved words.
    TColorSensorDebounce d;
    // A fill of 0x7F makes untouched words recognisable: a reserved word must still read
    // 0x7F7F7F7F afterwards, while AT must have been overwritten with 5.
    std::memset(&d, 0x7F, sizeof d);
    InitialTColorSensorDebounce(d);
    EXPECT_EQ(d.reserved[0], 0x7F7F7F7F);
    EXPECT_EQ(d.AT, 5);
}

TEST_F(ColorSensor, FirstReadingAfterLoadIsTheFifteenthSample) {
    TVaritoneDisplayProcess v;
    // With AT at 5 a window closes on calls 5, 10 and 15, and the third one reports the reading.
    // The remaining 25 calls repeat the same light, so they must stay silent.
    for (int call = 1; call <= 40; ++call)
        EXPECT_EQ(v.onSensorDebounce(1000, 1200, 900, 3000), call == 15 ? 1 : 0) << call;
}

TEST_F(ColorSensor, ForcedChanges) {
    TVaritoneDisplayProcess v;
    v.setForceChange(1);
    int ready = 0;
    // A forced change of 1 is used up by the first completed window: ready comes within 5 calls
    // instead of 15, and FC drops back to 0.
    for (int call = 1; call <= 5; ++call) ready += v.onSensorDebounce(1000, 1200, 900, 3000);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(v.Reg->debounce.FC, 0);
    // FC 2: every completed window.
    v.setForceChange(2);
    ready = 0;
    // FC 2 is not used up: 20 calls at 5 samples per window give 4 ready results.
    for (int call = 1; call <= 20; ++call) ready += v.onSensorDebounce(1000, 1200, 900, 3000);
    EXPECT_EQ(ready, 4);
    // FC 1 mid-window ends the window with the reference as its sum.
    EXPECT_EQ(v.SampleCount, 4);
    v.setForceChange(0);
    v.onSensorDebounce(1, 1, 1, 1);
    v.onSensorDebounce(1, 1, 1, 1);
    // The count reads 4 after a full window of five and 1 after two further calls, so within a
    // window it runs from 0.
    ASSERT_EQ(v.SampleCount, 1);
    EXPECT_EQ(v.setTuningField(4 * 1, 200), 1);  // any field: FC becomes 1
    EXPECT_EQ(v.Reg->debounce.FC, 1);
    EXPECT_EQ(v.onSensorDebounce(1, 1, 1, 1), 1);
    // The forced call moves the count from 1 straight to AT, which is also how set_sum marks a
    // window as complete.
    EXPECT_EQ(v.SampleCount, 5);
    EXPECT_EQ(v.SumValue->R, v.RefValue->R);
}

TEST_F(ColorSensor, ChangeBands) {
    TVaritoneDisplayProcess v;
    struct Row {
        int n, r, changed;
    };
    // AT 5: low level 75, absolute band up to 150 with threshold 15,
    // relative beyond (100 thousandths).
    const Row rows[] = {{0, 0, 0},     {5, 0, 1},       {75, 500, 0},    {120, 100, 1},   {115, 100, 0},
                        {116, 100, 1}, {1100, 1000, 0}, {1101, 1000, 1}, {899, 1000, 1},  {900, 1000, 0},
                        {0, 1000, 0}};
    for (const Row& r : rows) EXPECT_EQ(v.CheckIfAmbientChangedInSingleChannel(r.n, r.r), r.changed) << r.n << " " << r.r;
    EXPECT_EQ(v.CheckIfSensorValueValidInSingleChannel(0), 0);
    EXPECT_EQ(v.CheckIfSensorValueValidInSingleChannel(1), 1);
    // The value checked is a sum over AT samples. Five samples at the 16-bit maximum add up to 5 x
    // 65535, which is rejected as saturated; one less is still valid.
    EXPECT_EQ(v.CheckIfSensorValueValidInSingleChannel(5 * 65535 - 1), 1);
    EXPECT_EQ(v.CheckIfSensorValueValidInSingleChannel(5 * 65535), 0);
}

TEST_F(ColorSensor, ChangeCounterNeverCarriesIntoTheStableCount) {
    // 5000 changes in a row, ST 1: the change count wraps from 4094 to 4080
    // and never reads as a stable window.
    TVaritoneDisplayProcess v;
    v.Reg->debounce.ST = 1;
    int ready = 0;
    // Red alternates between 3000 and 1000 from window to window, so each window differs from the
    // one before it. With ST 1 a single window misread as stable would already raise ready.
    for (int w = 0; w < 5000; ++w)
        for (int s = 0; s < 5; ++s) ready += v.onSensorDebounce(w % 2 ? 1000 : 3000, 1000, 1000, 4000);
    EXPECT_EQ(ready, 0);
    // One unchanged window after it is ready.
    for (int s = 0; s < 5; ++s) ready += v.onSensorDebounce(3000, 1000, 1000, 4000);
    // The 5000th window had red at 1000, so the first window at 3000 is one more change. Only this
    // second one matches its predecessor and becomes ready.
    for (int s = 0; s < 5; ++s) ready += v.onSensorDebounce(3000, 1000, 1000, 4000);
    EXPECT_EQ(ready, 1);
}

// Puts a finished window in place without going through the debounce. The channel values are sums
// over AT samples, not single readings, and AT must be set before the call because the sample
// count is copied from it.
void set_sum(TVaritoneDisplayProcess& v, int R, int G, int B, int C) {
    *v.SumValue = {0, R, G, B, C};
    v.SampleCount = v.Reg->debounce.AT;
}

TEST_F(ColorSensor, LightTypesByRatio) {
    struct Row {
        int C;  // R = G = B = 1000: ratio = C / 3200 x 10000
        int type;
    };
    // The ratios are 6250, 10000, 13125, 18750 and 200000. The second and third fall into the same
    // type, which shows that a type covers a range of ratios.
    const Row rows[] = {{2000, 0}, {3200, 3}, {4200, 3}, {6000, 6}, {64000, 9}};
    for (const Row& r : rows) {
        // The previous row's type would otherwise carry over, and a small ratio change keeps the
        // old type.
        varitone_reset_shared_state();
        TVaritoneDisplayProcess v;
        v.Reg->LTM = 0;
        set_sum(v, 1000, 1000, 1000, r.C);
        EXPECT_EQ(v.GetColorTypeIndex(), r.type) << r.C;
    }
    // A dim clear channel or a small ratio change keeps the type; a
    // non-finite ratio does not take over the shared type.
    TVaritoneDisplayProcess v;
    v.Reg->LTM = 0;
    set_sum(v, 1000, 1000, 1000, 64000);
    EXPECT_EQ(v.GetColorTypeIndex(), 9);
    set_sum(v, 100, 100, 100, 1400);  // ratio 43750 but C <= 1500
    EXPECT_EQ(v.GetColorTypeIndex(), 9);
    // With R, G and B at 0 the weighted sum is 0, so the ratio divides by zero and the earlier
    // type has to survive.
    set_sum(v, 0, 0, 0, 64000);
    EXPECT_EQ(v.GetColorTypeIndex(), 9);
    set_sum(v, 1000, 1000, 1000, 2000);
    EXPECT_EQ(v.GetColorTypeIndex(), 0);
    // With LTM 1 the measured ratio no longer matters: the same sums that just gave type 0 now
    // give the fixed type 8.
    v.Reg->LTM = 1;
    EXPECT_EQ(v.GetColorTypeIndex(), 8);
}

// The target white and the gains written out independently.
struct Expected {
    TXYZ xyz;
    uint32_t m[9];
    uint32_t backlight;
    // Matches the return value of onCalculate. At -1 the gains and the backlight are left at 0 and
    // must not be compared.
    int result;
};

// Models onCalculate for one sensor sum. It reads light type 8 directly, so it only holds while
// LTM is 1, as it is by default. The steps are the sensor matrix, the lift of negative values, the
// warm correction, the panel solve and the strength blend.
Expected reference(TVaritoneDisplayReg const& reg, TColorSensorValue const& s, TVaritoneDisplayInput const& in) {
    const TColorSensorCalibrationFactor& cf = reg.calibration;
    const TColorSensorLightType& row = cf.type[8];
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = cf.matrix[i] / 10000.0f;
    // These steps stay in float and in this order because the test compares the truncated integers
    // exactly. Dividing by AT turns the window sum into an average.
    const float R = float(s.R), G = float(s.G), B = float(s.B), D = row.divisor / 10000.0f, at = float(reg.debounce.AT);
    Expected e{};
    e.xyz.X = int(row.x_factor / 10000.0f * (m[0] * R + m[1] * G + m[2] * B) / D / at * 1000.0f);
    e.xyz.Y = int(row.y_factor / 10000.0f * (m[3] * R + m[4] * G + m[5] * B) / D / at * 1000.0f);
    e.xyz.Z = int((m[6] * R + m[7] * G + m[8] * B) * (row.z_factor / 10000.0f) / D / at * 1000.0f);
    const int lo = std::min(e.xyz.X, std::min(e.xyz.Y, e.xyz.Z));
    if (lo < 0) {
        // The same amount goes onto all three components, so the lowest lands exactly on
        // min_target x 1000. With a lowest value of -500 and min_target 1, add is 1500 and the
        // lowest becomes 1000.
        const int add = reg.debounce.min_target * 1000 - lo;
        e.xyz.X += add, e.xyz.Y += add, e.xyz.Z += add;
    }
    const double w = cf.clear_weight[0] / 10000.0 * s.R + cf.clear_weight[1] / 10000.0 * s.G +
                     cf.clear_weight[2] / 10000.0 * s.B;
    const double ratio = s.C / w * 10000.0;
    if (ratio > row.ratio_th) {
        const TColorSensorLightType& top = cf.type[9];
        // The weight is 0 at the threshold of type 8 and 1 at that of type 9. It is not capped, so
        // larger ratios extrapolate. Y is left out of this correction.
        const double t = (ratio - row.ratio_th) / double(top.ratio_th - row.ratio_th);
        // X already contains the factor of type 8, so that is divided out before the blended
        // factor is applied.
        e.xyz.X = int(e.xyz.X / double(row.x_factor) * (row.x_factor + t * (top.x_factor - row.x_factor)));
        e.xyz.Z = int((row.z_factor + t * (top.z_factor - row.z_factor)) * e.xyz.Z / double(row.z_factor));
    }
    const double ty = e.xyz.Y / 1000.0;
    if (ty < reg.debounce.min_target) {
        e.result = -1;
        return e;
    }
    // Solve P g = (x, 1, z) by Cramer's rule.
    const TRGBXYZ& p = reg.panel;
    // Scaling by the summed Y of the primaries makes full gains on all channels give a luminance
    // of 1.
    const double yw = double(p.RY) + p.GY + p.BY;
    const double P[3][3] = {{p.RX / yw, p.GX / yw, p.BX / yw}, {p.RY / yw, p.GY / yw, p.BY / yw},
                            {p.RZ / yw, p.GZ / yw, p.BZ / yw}};
    // The target is divided by its own Y, so the solve sees only its colour; its brightness enters
    // later through the backlight.
    const double rhs[3] = {e.xyz.X / (1000.0 * ty), 1.0, e.xyz.Z / (1000.0 * ty)};
    double g[3];
    vt_test::solve3(P, rhs, g);
    double lo_g = std::min(g[0], std::min(g[1], g[2])), hi = std::max(g[0], std::max(g[1], g[2]));
    if (lo_g < 0) {
        for (double& v : g) v -= lo_g;
        hi -= lo_g;
    }
    for (double& v : g) v /= hi;
    const double fy = (p.RY * g[0] + p.GY * g[1] + p.BY * g[2]) / 1000.0;
    const double ty2 = ty * cf.target_gain / 10000.0;
    // 65025 is 255 x 255, so both strengths at 255 give a weight of 1. The defaults 212 and 192
    // give about 0.626.
    const double wt = double(reg.STR) * reg.STR2 / 65025.0;
    e.backlight = reg.BL_EN ? 1023u : in.backlight;
    // The backlight is lowered only when the panel would be brighter than the target. Weight 0
    // keeps 1023 and weight 1 applies the full ratio ty2 / fy.
    if (fy > ty2 && reg.BL_EN) e.backlight = uint32_t((1 - wt) * 1023 + wt * ty2 * 1023 / fy);
    // The gains are blended toward 1 by the same weight: at 0.626 a gain of 0.5 becomes about
    // 0.687.
    for (double& v : g) v = std::max(0.0, (1 - wt) + wt * v);
    // The index i % 3 scales the columns of the input matrix, so words 0, 3 and 6 share the first
    // gain.
    for (int i = 0; i < 9; ++i) e.m[i] = uint32_t(g[i % 3] * in.ccorr.ccorr[i] + 0.5);
    e.result = 1;
    return e;
}

TEST_F(ColorSensor, TargetAndGainsAgainstAnIndependentComputation) {
    std::mt19937 rng(17);
    // The clear sum stays below 5 x 65535, the limit at which a sum counts as saturated.
    std::uniform_int_distribution<int> ch(20000, 200000), cl(40000, 327000);
    int checked = 0;
    for (int t = 0; t < 60; ++t) {
        TVaritoneDisplayProcess v;
        v.Reg->BL_EN = t % 2;
        set_sum(v, ch(rng), ch(rng), ch(rng), cl(rng));
        const TColorSensorValue s = *v.SumValue;
        TVaritoneDisplayInput in;
        InitialTVaritoneDisplayInput(in);
        // The input matrix is deliberately not the identity: 1024, 1014 and 1004 on the diagonal
        // and nonzero entries elsewhere, so swapping rows and columns would show up.
        for (int i = 0; i < 9; ++i) in.ccorr.ccorr[i] = i % 4 == 0 ? 1024 - 10 * (i / 4) : 20 * i;
        const Expected e = reference(*v.Reg, s, in);
        TVaritoneDisplayOutput out;
        InitialTVaritoneDisplayOutput(out);
        const TVaritoneDisplayOutput before = out;
        const int r = v.onCalculate(in, &out);
        EXPECT_EQ(v.TargetXYZ->X, e.xyz.X);
        // The stored target Y is held at 1 or more, a floor the model does not apply.
        EXPECT_EQ(v.TargetXYZ->Y, std::max(e.xyz.Y, 1));
        EXPECT_EQ(v.TargetXYZ->Z, e.xyz.Z);
        ASSERT_EQ(r, e.result);
        if (r < 0) {
            EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
            continue;
        }
        ++checked;
        EXPECT_NEAR(double(out.backlight), double(e.backlight), 1.0);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(double(out.ccorr.ccorr[i]), double(e.m[i]), 1.0) << i;
    }
    // Rounds with too dark a target skip the gain checks; this makes sure enough rounds reached
    // them.
    EXPECT_GT(checked, 20);
}

TEST_F(ColorSensor, FallbacksAndFailures) {
    TVaritoneDisplayProcess v;
    TVaritoneDisplayInput in;
    InitialTVaritoneDisplayInput(in);
    TVaritoneDisplayOutput out;
    InitialTVaritoneDisplayOutput(out);
    // An incomplete window.
    v.onSensorDebounce(100, 100, 100, 100);
    EXPECT_EQ(v.onCalculate(in, &out), -1);
    // A channel of 0: the panel white.
    set_sum(v, 0, 5000, 5000, 9000);
    TXYZ t;
    v.GetTargetXYZFromSensor(t);
    // The fallback target is the sum of the three panel primaries, that is, the panel with all
    // channels fully on.
    EXPECT_EQ(t.X, 241777 + 202399 + 136339);
    EXPECT_EQ(t.Y, 127042 + 404324 + 48106);
    EXPECT_EQ(t.Z, 14206 + 80821 + 711050);
    // Too dark a target.
    set_sum(v, 30, 30, 30, 60);
    const TVaritoneDisplayOutput before = out;
    EXPECT_EQ(v.onCalculate(in, &out), -1);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    // A panel with a zero pivot: no finite gains.
    v.Reg->panel = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The sums are bright enough to pass the darkness check, so the failure comes from the panel
    // solve.
    set_sum(v, 100000, 100000, 100000, 200000);
    EXPECT_EQ(v.onCalculate(in, &out), -1);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    LogCapture log;
    EXPECT_EQ(v.onCalculate(in, nullptr), -1);
    EXPECT_EQ(log.count_tag("Varitone"), 1);
}

// Light-type thresholds at the ends of the 32-bit range: the span between the
// chosen type and the top one is formed without overflow, and the warmer
// target follows from the double-precision weight.
TEST_F(ColorSensor, ThresholdSpanBeyondThirtyTwoBits) {
    TVaritoneDisplayProcess v;
    TColorSensorCalibrationFactor& cf = v.Reg->calibration;
    // Types 0 to 8 get rising thresholds just above INT32_MIN. From type 8 to the top the span is
    // 4294967286, about twice what a signed 32-bit integer holds.
    for (int k = 0; k < 9; ++k) cf.type[k].ratio_th = INT32_MIN + 1 + k;
    cf.type[9].ratio_th = INT32_MAX;
    set_sum(v, 100000, 100000, 100000, 200000);
    TXYZ t;
    EXPECT_EQ(v.GetTargetXYZFromSensor(t), 1);
    EXPECT_GT(t.Y, 0);
}

TEST_F(ColorSensor, CustomerTablesAndFields) {
    TVaritoneDisplayProcess v;
    const bool present = vt_test::cust_mode() == vt_test::Cust::Both;
    int* ff = static_cast<int*>(CustParameters::mPQCust.getSymbol("vd_ff_param_table"));
    int* cf = static_cast<int*>(CustParameters::mPQCust.getSymbol("vd_cf_param_table"));
    int* db = static_cast<int*>(CustParameters::mPQCust.getSymbol("vd_debounce_param_table"));
    int* panel = static_cast<int*>(CustParameters::mPQCust.getSymbol("vd_panel_param_table"));
    LogCapture log;
    EXPECT_EQ(v.AssignVaritoneDisplayRegSensorFactoryFactor(ff), present ? 1 : 0);
    // This table is expected to be missing whether or not the customer library is present, so the
    // result is 0 in both setups.
    EXPECT_EQ(v.AssignVaritoneDisplayRegSensorCalibrationFactor(cf), 0);
    EXPECT_EQ(v.AssignVaritoneDisplayRegSensorDebounce(db), present ? 1 : 0);
    EXPECT_EQ(v.AssignVaritoneDisplayRegPanel(panel), present ? 1 : 0);
    EXPECT_EQ(log.count("Varitone", "vd_cf_param_table is not found in libvistune_cust.so"), 1);
    if (present) {
        EXPECT_EQ(v.Reg->factory.gain[0], 11000);
        EXPECT_EQ(v.Reg->factory.offset[0], 5);
        EXPECT_EQ(v.Reg->debounce.AT, 4);
        EXPECT_EQ(v.Reg->panel.RX, 241000);
        EXPECT_EQ(log.count("Varitone", "vd_panel_param_ptr is found in libvistune_cust.so"), 1);
    }
    // A wrong mark: defaults (the debounce block keeps its reserved words).
    int bad[19] = {9, 9, 9, 9, 9, 9, 9, 9, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 1};
    EXPECT_EQ(v.AssignVaritoneDisplayRegSensorDebounce(bad), 0);
    EXPECT_EQ(v.Reg->debounce.AT, 5);
    EXPECT_EQ(v.Reg->debounce.reserved[0], 77);
    EXPECT_EQ(log.count("Varitone", "vd_debounce_param_table is error in libvistune_cust.so"), 1);

    unsigned w = 0;
    // Offsets are in bytes: 520 is just past the end, 2 is not a multiple of 4 and -4 lies before
    // the start. The last valid word is at 516.
    for (int off : {520, 2, -4}) {
        EXPECT_EQ(v.setTuningField(off, 1), 0) << off;
        EXPECT_EQ(v.getTuningField(off, &w), 0) << off;
    }
    EXPECT_EQ(v.getTuningField(516, &w), 1);
    EXPECT_EQ(w, 255u);
    v.setStrength(100);
    EXPECT_EQ(v.getStrength(), 100);
    EXPECT_EQ(log.count("Varitone", "setStrength: (212)->100"), 1);
}

TEST_F(ColorSensor, InverseOfLargerMatrices) {
    double a[5][5] = {{4, 1, 0, 0, 0}, {1, 4, 1, 0, 0}, {0, 1, 4, 1, 0}, {0, 0, 1, 4, 1}, {0, 0, 0, 1, 4}};
    double b[5][5];
    double* in[5] = {a[0], a[1], a[2], a[3], a[4]};
    double* out[5] = {b[0], b[1], b[2], b[3], b[4]};
    GetReverseMatrix(in, out, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            double s = 0;
            // The product of the matrix and its computed inverse must be the identity, so no
            // expected inverse has to be written out.
            for (int k = 0; k < 5; ++k) s += a[r][k] * b[k][c];
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-12);
        }
    EXPECT_DOUBLE_EQ(GetInterpolationWeight(5, 0, 10), 0.5);
    EXPECT_DOUBLE_EQ(interpolation(10, 20, 0.25), 12.5);
    EXPECT_DOUBLE_EQ(interpolation(10, 20, 0, 4, 1), 12.5);
    // The full int range as the interval: its width does not overflow.
    EXPECT_DOUBLE_EQ(interpolation(0, 4294967295.0, INT32_MIN, INT32_MAX, 0), 2147483648.0);
    // The lowest value, -5, is raised to 0 and the same 5 is added to Y, which turns 10 into 15.
    TXYZ x{-5, 10, 3};
    CheckAndFixTXYZValueRange(x);
    EXPECT_EQ(x.X, 0);
    EXPECT_EQ(x.Y, 15);
}

}  // namespace
