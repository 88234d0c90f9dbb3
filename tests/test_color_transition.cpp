// Colour register and 3D table transitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "test_support.h"
#include "vistune/color.h"
#include "vistune/common.h"

namespace {

using vt_test::LogCapture;

// Views a register set as consecutive 32-bit words. Words 139 to 147 are the colour matrix, 148 is
// the gain and 149 is the mark, which the steps do not move.
uint32_t* W(TColorReg& r) { return reinterpret_cast<uint32_t*>(&r); }

class ColorTransition : public ::testing::Test {
protected:
    // Both are globals: the flag selects 12- or 13-bit matrix entries and the error log collects
    // bits across calls, so a leftover value would change the next test.
    void SetUp() override {
        t_is13Bit = 0;
        TransitionErrorLog = 0;
    }
    void TearDown() override { t_is13Bit = 0; }
};

// ---- an independent model of the colour steps -----------------------------

int64_t sx(uint32_t w, int i, int bits) {
    if (i < 139 || i > 147) return static_cast<int32_t>(w);
    // Matrix entries are two's complement in the given width: 3072 in 12 bits has its top bit set
    // and reads as 3072 - 4096 = -1024. Other words are read as plain signed 32-bit values.
    const uint32_t m = (1u << bits) - 1, v = w & m;
    return (v >> (bits - 1)) ? int64_t(v) - (int64_t(1) << bits) : int64_t(v);
}
// The inverse of sx: a negative matrix entry is masked back to its width, so -1024 becomes 3072
// again in 12 bits.
uint32_t pk(int64_t v, int i, int bits) {
    if (i < 139 || i > 147) return static_cast<uint32_t>(static_cast<int32_t>(v));
    return static_cast<uint32_t>(v) & ((1u << bits) - 1);
}

// Holds the start set p, the target t and the current set c, with k counting the steps taken. The
// caller fills all three sets before the first step. The arithmetic is in 64 bits so that wide
// gains do not overflow.
struct Model {
    TColorReg p, t, c;
    int k = 0;
    void step(TTransitionSettings const& s, int coef, int bits) {
        ++k;
        uint32_t *pc = W(c), *pt = W(t), *pp = W(p);
        int64_t n = s.Step;
        if (s.Mode == 3) {
            // Mode 3 shortens the transition by the coefficient out of 256: 100 steps at 196
            // become 76. Results below 2 become 1, so n is never used as a zero divisor here.
            n = (int64_t(s.Step) * coef) >> 8;
            if (n < 2) n = 1;
        }
        // Once the count has passed n the target is copied whole, which removes any rounding left
        // over from the last linear step.
        if ((s.Mode == 2 || s.Mode == 3) && k > n) {
            c = t;
            return;
        }
        for (int i = 0; i < 149; ++i) {
            const int64_t cv = sx(pc[i], i, bits), tv = sx(pt[i], i, bits), pv = sx(pp[i], i, bits);
            int64_t r = cv;
            if (s.Mode == 0) {
                // The matrix and the gain, words 139 and up, move four times the step. The clamp
                // to the target below prevents an overshoot.
                const int64_t d = int64_t(s.Step) * ((i >= 139) ? 4 : 1);
                r = tv > cv ? std::min(cv + d, tv) : std::max(cv - d, tv);
            } else if (s.Mode == 1) {
                r = ((256 - s.Step) * cv + s.Step * tv + 128) / 256;
                // The division truncates toward zero, so one extra unit is added toward the target
                // to keep small differences moving.
                r += r < tv ? 1 : (r > tv ? -1 : 0);
                // Example with step 20, from -999 to -1000: the average is -255636 / 256 = -998,
                // the unit above makes it -999 again, and only this line brings it to -1000.
                if (r == cv && cv != tv) r += tv > cv ? 1 : -1;  // no stall below zero
            } else if (s.Mode == 2 || s.Mode == 3) {
                // A weighted mean of start and target, always computed from the start set so that
                // rounding errors do not build up. Adding n / 2 rounds positive values to nearest.
                r = (k * tv + (n >> 1) + (n - k) * pv) / n;
            }
            pc[i] = pk(r, i, bits);
        }
    }
};

// Words 0 to 2 and the mark keep their defaults. The matrix covers its whole range, negative
// entries included. The gain is at most 1020, or 102000000 when wide.
TColorReg random_set(std::mt19937& rng, int bits, bool wide_gain = false) {
    TColorReg r;
    InitialTColorReg(r);
    std::uniform_int_distribution<int> d(0, 255), m(0, (1 << bits) - 1);
    uint32_t* w = W(r);
    for (int i = 3; i < 139; ++i) w[i] = static_cast<uint32_t>(d(rng));
    for (int i = 139; i < 148; ++i) w[i] = static_cast<uint32_t>(m(rng));
    w[148] = static_cast<uint32_t>(d(rng) * (wide_gain ? 400000 : 4));
    return r;
}

TEST_F(ColorTransition, Defaults) {
    TColorReg r;
    InitialTColorReg(r);
    const uint32_t* w = W(r);
    EXPECT_EQ(w[0], 128u);
    EXPECT_EQ(w[2], 1024u);
    EXPECT_EQ(w[28], 30u);
    EXPECT_EQ(w[33], 60u);
    EXPECT_EQ(w[58], 30u);
    EXPECT_EQ(w[73], 60u);
    EXPECT_EQ(w[97], 30u);
    EXPECT_EQ(w[98], 60u);
    EXPECT_EQ(w[115], 30u);
    EXPECT_EQ(w[118], 60u);
    EXPECT_EQ(w[139], 1024u);
    EXPECT_EQ(w[140], 0u);
    EXPECT_EQ(w[148], 1023u);
    EXPECT_EQ(w[149], 0x3355AACCu);
    // In 13-bit mode the unit entry on the matrix diagonal doubles from 1024 to 2048.
    t_is13Bit = 1;
    InitialTColorReg(r);
    EXPECT_EQ(r.image.ccorr[4], 2048u);

    TPQTransitionProcess p;
    EXPECT_EQ(p.Reg->EN, 1u);
    EXPECT_EQ(p.Reg->DarkToBright.Mode, 2);
    EXPECT_EQ(p.Reg->reserved14, 255);
    EXPECT_EQ(p.Reg->flt_ovr_bgain_slope2, 78);
    EXPECT_EQ(p.Reg->reserved[15], 0);
    // A fresh process has no direction yet: 2 is neither 0 (toward darker) nor 1 (toward
    // brighter). The register transition counts as finished from the start, the table transition
    // does not.
    EXPECT_EQ(p.BDMode, 2);
    EXPECT_EQ(p.isFinished(), 1);
    EXPECT_EQ(p.isFinished_C3D(), 0);
    EXPECT_EQ(p.Coef, 256);
}

// Every frame of random transitions in every mode equals the model's.
TEST_F(ColorTransition, StepsMatchAnIndependentModel) {
    std::mt19937 rng(3);
    for (int bits : {12, 13}) {
        t_is13Bit = bits == 13;
        for (int mode = 0; mode < 4; ++mode)
            for (int trial = 0; trial < 6; ++trial) {
                TPQTransitionProcess p;
                p.SetTRSMode(mode);
                // In mode 1 the step is a weight out of 256, so it may be large; in the other
                // modes small values keep the transitions within the frame limit.
                const int step = 1 + int(rng() % (mode == 1 ? 200 : 40));
                p.SetDarkToBrightStep(step);
                // Both directions get the same step, so the model does not need to know which one
                // the process picks.
                p.SetBrightToDarkStep(step);
                // Gains beyond 2^15 take the 64-bit division of the linear modes.
                TPQTransitionInput in{random_set(rng, bits, mode >= 2 && trial % 2 == 1)};
                TPQTransitionOutput out;
                Model m;
                // The process starts from the default set, so the model's start and current sets
                // must be the same defaults.
                InitialTColorReg(m.c);
                m.p = m.c;
                m.t = in.reg;
                const TTransitionSettings s{step, 0, mode, 0x3355AACCu};
                int frames = 0;
                while (!p.onCalculate(in, &out) && frames < 5000) {
                    m.step(s, 256, bits);
                    // Compares the 149 moving words and leaves out the mark.
                    ASSERT_EQ(std::memcmp(&out.reg, &m.c, 149 * 4), 0)
                    << "mode " << mode << " step " << step << " frame " << frames;
                    ++frames;
                }
                m.step(s, 256, bits);
                // The frame that reports the end must deliver the target exactly, mark included.
                EXPECT_EQ(std::memcmp(&out.reg, &in.reg, sizeof out.reg), 0);
                EXPECT_LT(frames, 5000) << "mode " << mode << " step " << step;
            }
    }
}

TEST_F(ColorTransition, FinishingFramesAndSchedule) {
    struct Row {
        int mode, step, speed;
        int frames;  // frames until finished
    };
    // Words move by 100 (plain) and the gain by 400: mode 0 with step 10
    // needs 10 frames (the gain moves 4 x 10 per frame); mode 2 lands after
    // N frames; with speed 2 steps come at frames 2, 5, 8, ...
    const Row rows[] = {{0, 10, 0, 10}, {2, 7, 0, 7}, {2, 0, 0, 1}, {2, 3, 2, 8}, {3, 100, 0, 100}};
    for (const Row& r : rows) {
        TPQTransitionProcess p;
        p.SetTRSMode(r.mode);
        p.Reg->DarkToBright.Speed = p.Reg->BrightToDark.Speed = r.speed;
        p.SetDarkToBrightStep(r.step);
        p.SetBrightToDarkStep(r.step);
        TPQTransitionInput in;
        InitialTColorReg(in.reg);
        for (int i = 3; i < 139; ++i) W(in.reg)[i] = 28 + (i % 2 ? 100 : 0);
        // The targets are set relative to the current set, so these words all have the same
        // distance of 100 whatever their defaults are.
        for (int i = 3; i < 139; ++i) W(in.reg)[i] = W(p.C)[i] + 100;
        in.reg.gain = 1423;
        TPQTransitionOutput out;
        std::vector<int> steps;
        int frame = 0, done = 0;
        while (!done && frame < 500) {
            const int before = p.StepCount;
            done = p.onCalculate(in, &out);
            ++frame;
            // A frame counts as a step when the counter moved or the transition ended; frames
            // skipped by the speed setting leave the counter alone.
            if (p.StepCount != before || done) steps.push_back(frame);
        }
        EXPECT_EQ(frame, r.frames) << "mode " << r.mode << " step " << r.step << " speed " << r.speed;
        if (r.speed == 2) {
            ASSERT_GE(steps.size(), 3u);
            EXPECT_EQ(steps[0], 2);
            EXPECT_EQ(steps[1], 5);
            EXPECT_EQ(steps[2], 8);
        }
        EXPECT_EQ(p.BDMode, 1);  // brighter target
    }
}

TEST_F(ColorTransition, MatrixAndGainMoveFourTimesAsFastInModeZero) {
    TPQTransitionProcess p;
    p.SetTRSMode(0);
    p.SetBrightToDarkStep(5);
    p.SetDarkToBrightStep(5);
    TPQTransitionInput in;
    InitialTColorReg(in.reg);
    W(in.reg)[10] = 228;
    in.reg.image.ccorr[1] = 100;
    in.reg.image.ccorr[4] = 3072;  // -1.0: the matrix word moves through zero
    in.reg.gain = 2000;
    TPQTransitionOutput out;
    p.onCalculate(in, &out);
    // Word 10 goes from 128 to 133, one step of 5, while matrix and gain move by 20: 0 to 20, 1024
    // down to 1004 and 1023 up to 1043.
    EXPECT_EQ(W(out.reg)[10], 133u);
    EXPECT_EQ(out.reg.image.ccorr[1], 20u);
    EXPECT_EQ(out.reg.image.ccorr[4], 1004u);
    EXPECT_EQ(out.reg.gain, 1043u);
}

TEST_F(ColorTransition, NegativeMatrixEntryLandsOneStepLate) {
    TPQTransitionProcess p;
    p.SetBrightToDarkStep(3);
    p.SetDarkToBrightStep(3);
    TPQTransitionInput in;
    InitialTColorReg(in.reg);
    in.reg.image.ccorr[2] = 3072;  // -1.0 from 0
    TPQTransitionOutput out;
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(p.onCalculate(in, &out), 0) << f;
    // In the third step (3 x -1024 + 1) / 3 = -3071 / 3 truncates to -1023, one short of the
    // target. The fourth frame copies the target and finishes.
    EXPECT_EQ(out.reg.image.ccorr[2], 3073u);  // -1023 after N steps
    EXPECT_EQ(p.onCalculate(in, &out), 1);
    EXPECT_EQ(out.reg.image.ccorr[2], 3072u);
}

TEST_F(ColorTransition, ExponentialStepFinishesBelowZero) {
    // -999 toward -1000 would truncate back to -999 for ever.
    TPQTransitionProcess p;
    p.SetTRSMode(1);
    p.SetDarkToBrightStep(20);
    p.SetBrightToDarkStep(20);
    TPQTransitionInput in;
    InitialTColorReg(in.reg);
    // 4096 - 1000 = 3096 is -1000 in the 12-bit form.
    in.reg.image.ccorr[1] = 4096 - 1000;
    TPQTransitionOutput out;
    int frames = 0;
    while (!p.onCalculate(in, &out) && frames < 2000) ++frames;
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(out.reg.image.ccorr[1], 3096u);
}

TEST_F(ColorTransition, IntelligentCoefficient) {
    TPQTransitionProcess p;
    p.SetTRSMode(3);
    p.SetBrightToDarkStep(100);
    p.SetDarkToBrightStep(100);
    TPQTransitionInput in;
    InitialTColorReg(in.reg);
    in.reg.image.ccorr[1] = 60;
    in.reg.image.ccorr[5] = 40;  // over-blend strength 100: coefficient 196
    TPQTransitionOutput out;
    int frames = 0;
    while (!p.onCalculate_intelligent(in, &out)) ++frames;
    EXPECT_EQ(p.Coef, 196);
    // 100 x 196 / 256 gives 76 steps. The loop does not count the call that returns 1, hence the +
    // 1.
    EXPECT_EQ(frames + 1, 76);
    // A large change bottoms out at the minimum; plain frames keep the
    // coefficient.
    TPQTransitionProcess q;
    q.SetTRSMode(3);
    in.reg.image.ccorr[1] = 2000;
    // The coefficient 1 turns 100 steps into 0, which is raised to 1. The later plain call must
    // not recompute it even though the change is now small.
    q.onCalculate_intelligent(in, &out);
    EXPECT_EQ(q.Coef, 1);
    in.reg.image.ccorr[1] = 50;
    q.onCalculate(in, &out);
    EXPECT_EQ(q.Coef, 1);
}

TEST_F(ColorTransition, DirectionAndDisable) {
    TPQTransitionProcess p;
    TPQTransitionInput in;
    InitialTColorReg(in.reg);
    // Same luma weight, other colours: dark to bright.
    in.reg.image.hue_offset[3] = 40;
    TPQTransitionOutput out;
    p.onCalculate(in, &out);
    EXPECT_EQ(p.BDMode, 1);
    // A gain of 500 against the default 1023 lowers the luma weight, so the direction flips while
    // a transition is running.
    in.reg.gain = 500;  // darker
    p.onCalculate(in, &out);
    EXPECT_EQ(p.BDMode, 0);

    p.setEnabled(false);
    // The input mark is cleared to show that the output still carries the valid one. That is why
    // only 149 words are compared with the input below.
    in.reg.mark = 0;
    EXPECT_EQ(p.onCalculate(in, &out), 1);
    EXPECT_EQ(out.reg.mark, 0x3355AACCu);
    EXPECT_EQ(std::memcmp(&out.reg, &in.reg, 149 * 4), 0);
    // When disabled, start, target and current sets all end up equal, so nothing is left half-way.
    EXPECT_EQ(std::memcmp(&p.P, &p.T, sizeof p.P), 0);
    EXPECT_EQ(std::memcmp(&p.C, &p.T, sizeof p.C), 0);
}

TEST_F(ColorTransition, BadSettingsStayBounded) {
    struct Row {
        int mode, step, speed;
    };
    // Covers a negative step, weights outside 0 to 256, step counts at the integer limit, extreme
    // speeds and a mode that does not exist.
    const Row rows[] = {{0, -5, 0}, {1, 1000, 0}, {1, -300, 0}, {2, INT32_MAX, 0}, {3, INT32_MAX, 0},
                        {2, 3, -1}, {2, 3, INT32_MAX}, {7, 3, 0}};
    for (const Row& r : rows) {
        TPQTransitionProcess p;
        p.SetTRSMode(r.mode);
        p.SetDarkToBrightStep(r.step);
        p.SetBrightToDarkStep(r.step);
        p.Reg->DarkToBright.Speed = p.Reg->BrightToDark.Speed = r.speed;
        TPQTransitionInput in;
        InitialTColorReg(in.reg);
        in.reg.gain = 0x7FFFFFF0u;
        // Read as a signed word this is INT32_MIN, so a step past it would wrap to a large
        // positive value.
        W(in.reg)[5] = 0x80000000u;
        TPQTransitionOutput out;
        for (int f = 0; f < 20; ++f) p.onCalculate(in, &out);
        // Word 5 moves toward a very negative target and never wraps.
        EXPECT_LE(static_cast<int32_t>(W(out.reg)[5]), 128) << r.mode << " " << r.step;
        if (r.speed < 0 || r.mode == 7) {
            // An unknown mode still counts a step on each of the 20 frames, whereas a negative
            // speed never takes one.
            EXPECT_EQ(p.StepCount, r.mode == 7 ? 20 : 0);
        }
    }
}

TEST_F(ColorTransition, TuningFieldsAndBlob) {
    TPQTransitionProcess p;
    unsigned v = 0;
    // Byte offset 8 is the step of the bright-to-dark settings. The checks below make sure that
    // neither its neighbours nor the other direction changed.
    EXPECT_EQ(p.setTuningField(8, 7), 1);  // word 2
    EXPECT_EQ(p.GetBrightToDarkStep(), 7);
    EXPECT_EQ(p.getTuningField(8, &v), 1);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(p.Reg->BrightToDark.Speed, 0);
    EXPECT_EQ(p.Reg->BrightToDark.Mode, 2);
    EXPECT_EQ(p.Reg->BrightToDark.mark, 0x3355AACCu);
    EXPECT_EQ(p.Reg->DarkToBright.Step, 100);
    const TPQTransitionReg before = *p.Reg;
    // The register is 160 bytes long, so 160 is the first offset past the end. Rejected writes
    // must leave the whole block as it was, which the memcmp confirms.
    for (int off : {160, 2, -4, -160, 1000}) {
        EXPECT_EQ(p.setTuningField(off, 9), 0) << off;
        EXPECT_EQ(p.getTuningField(off, &v), 0) << off;
    }
    EXPECT_EQ(std::memcmp(&before, p.Reg, sizeof before), 0);

    // Builds a 172-byte record: the size at 0, the 160-byte register at 4, the check code at 164
    // and the checksum at 168. The C3D step is 55 instead of the default 100, so a successful load
    // can be told from a rejected one.
    auto blob = [](uint32_t code, uint32_t size) {
        std::vector<uint8_t> b(172, 0);
        TPQTransitionReg r;
        // Clearing first gives words that the initialiser might leave alone a fixed value.
        std::memset(&r, 0, sizeof r);
        InitialTPQTransitionReg(r);
        r.C3D.Step = 55;
        std::memcpy(b.data(), &size, 4);
        std::memcpy(b.data() + 4, &r, sizeof r);
        std::memcpy(b.data() + 164, &code, 4);
        uint32_t s = 0;
        for (int i = 0; i < 168; ++i) s += b[i];
        // The checksum covers everything before itself and folds the upper half into the lower.
        // Here 168 bytes add up to at most 42840, so the upper half is 0.
        const uint32_t sum = (s >> 16) + (s & 0xFFFF);
        std::memcpy(b.data() + 168, &sum, 4);
        return b;
    };
    for (uint32_t code : {0x31410520u, 0x31411520u, 0x31412520u}) {
        TPQTransitionProcess q;
        auto b = blob(code, 172);
        q.onLoadXML(b.data());
        EXPECT_EQ(q.GetC3DStep(), 55) << std::hex << code;
    }
    struct Bad {
        uint32_t code, size;
        bool corrupt;
        const char* msg;
    };
    const Bad bad[] = {{0x31412610u, 172, false, "onLoadXML: CheckCode Error!reg_received.CheckCode=31412610"},
                       {0x31410520u, 168, false, "onLoadXML: Size Error!reg_received.Size=168 TPQTransitionReg_interal=172"},
                       {0x31410520u, 172, true, "onLoadXML: Checksum Error!reg_received.checksum="}};
    for (const Bad& r : bad) {
        TPQTransitionProcess q;
        auto b = blob(r.code, r.size);
        // One bit is flipped after the checksum was stored, so the size and the code are still
        // right and only the sum disagrees.
        if (r.corrupt) b[30] ^= 4;
        LogCapture log;
        q.onLoadXML(b.data());
        EXPECT_EQ(log.count("TRS", r.msg), 1) << r.msg;
        EXPECT_EQ(q.GetC3DStep(), 100);
    }
    LogCapture log;
    p.onLoadXML(nullptr);
    EXPECT_EQ(log.count_tag("TRS"), 1);
    // The size bytes are logged from lowest to highest, so 0xA0B0C0D0 appears as D0, C0, B0, A0.
    auto sz = blob(0x31410520u, 0xA0B0C0D0u);
    p.onLoadXML(sz.data());
    EXPECT_EQ(log.count("TRS", "onLoadXML: setting[0]=D0 Tsetting[1]=C0 setting[2]=B0 setting[3]=A0"), 1);
}

TEST_F(ColorTransition, CustomerSettingsTables) {
    TPQTransitionProcess p;
    int* bd = static_cast<int*>(CustParameters::mPQCust.getSymbol("trs_bd_param_ptr"));
    int* db = static_cast<int*>(CustParameters::mPQCust.getSymbol("trs_db_param_ptr"));
    const bool present = vt_test::cust_mode() == vt_test::Cust::Both;
    ASSERT_EQ(bd != nullptr, present);
    EXPECT_EQ(p.AssignPQTransitionRegBrightToDarkTransitionSettings(bd), present ? 1 : 0);
    // This table fails either way: without the customer library there is no table, and with it the
    // mark is wrong and the defaults are loaded.
    EXPECT_EQ(p.AssignPQTransitionRegDarkToBrightTransitionSettings(db), 0);
    if (present) {
        EXPECT_EQ(p.Reg->BrightToDark.Step, 20);
        EXPECT_EQ(p.Reg->BrightToDark.Speed, 1);
        EXPECT_EQ(p.Reg->BrightToDark.Mode, 0);
        EXPECT_EQ(p.Reg->DarkToBright.Step, 100);  // wrong mark: defaults
        EXPECT_EQ(p.Reg->DarkToBright.mark, 0x3355AACCu);
        // Both calls add their bits to the same log, which SetUp cleared before the test.
        EXPECT_EQ(TransitionErrorLog, 32 | 16);
    } else {
        EXPECT_EQ(TransitionErrorLog, 2 | 8);
    }
}

TEST_F(ColorTransition, HandOverContinuesBitIdentically) {
    std::mt19937 rng(5);
    for (int mode = 0; mode < 4; ++mode) {
        TPQTransitionProcess a;
        a.SetTRSMode(mode);
        // The steps are small enough that 30 frames do not finish in any mode; the assertion on
        // isFinished checks this, since a finished transition would prove nothing about the
        // hand-over.
        const int step = mode == 0 ? 2 : mode == 1 ? 3 : 60;
        a.SetBrightToDarkStep(step);
        a.SetDarkToBrightStep(step);
        TPQTransitionInput in{random_set(rng, 12)};
        TPQTransitionOutput out_a, out_b;
        for (int f = 0; f < 30; ++f) a.onCalculate(in, &out_a);
        ASSERT_EQ(a.isFinished(), 0) << mode;
        TColorShareData share;
        a.getColorShareMemory(&share);

        TPQTransitionProcess b;
        // This call comes before the record is loaded so that b already knows the target. The
        // record then replaces the progress b has made, and the next frame continues from a's
        // position.
        b.onCalculate(in, &out_b);  // b holds the same target
        b.setColorShareMemory(&share);
        for (int f = 0; f < 40; ++f) {
            const int fa = a.onCalculate(in, &out_a);
            const int fb = b.onCalculate(in, &out_b);
            ASSERT_EQ(fa, fb);
            // The whole outputs are compared on each frame, so a difference in the start set, the
            // step counter or the speed schedule would show up.
            ASSERT_EQ(std::memcmp(&out_a, &out_b, sizeof out_a), 0) << "mode " << mode << " frame " << f;
        }
    }
    TColorShareData init;
    TPQTransitionProcess p;
    p.initColorShareMemory(&init);
    EXPECT_EQ(init.BDMode, 2);
    EXPECT_EQ(init.reg.flt_coef_max, 256);
    EXPECT_EQ(init.current.gain, 1023u);
    LogCapture log;
    p.setColorShareMemory(nullptr);
    p.getColorShareMemory(nullptr);
    EXPECT_EQ(log.count_tag("TRS"), 2);
}

// A hand-over record whose step counter is negative (never written by an
// instance, only by a corrupted record) must not extrapolate past the start
// set or overflow: each linear step stays between start and target.
TEST_F(ColorTransition, NegativeStepCounterInRecordStaysBetweenStartAndTarget) {
    // The values range from just below zero to INT32_MIN, where even a subtraction in 32 bits
    // could overflow.
    const int32_t counters[] = {-1, -5, -1000000000, INT32_MIN};
    for (int mode = 2; mode <= 3; ++mode)
        for (bool wide : {false, true})
            for (int32_t k : counters) {
                TPQTransitionProcess a;
                a.SetTRSMode(mode);
                a.SetBrightToDarkStep(100);
                a.SetDarkToBrightStep(100);
                TPQTransitionInput in;
                InitialTColorReg(in.reg);
                // One word rises, one falls and one matrix entry crosses zero, so both directions
                // of the bound are tested.
                W(in.reg)[0] = 1000;
                W(in.reg)[7] = 0;
                W(in.reg)[141] = 3072;  // -1.0
                // Targets near both ends of the signed range force products too large for 32 bits.
                if (wide) {
                    W(in.reg)[5] = 0x7FFFFFF0u;
                    W(in.reg)[6] = 0x80000010u;
                }
                TPQTransitionOutput out;
                a.onCalculate(in, &out);
                TColorShareData share;
                a.getColorShareMemory(&share);
                // Only the counter is altered; the start and current sets remain those of a real
                // first step.
                share.step = k;

                TPQTransitionProcess b;
                b.onCalculate(in, &out);
                b.setColorShareMemory(&share);
                b.onCalculate(in, &out);
                for (int i = 0; i < 149; ++i) {
                    // The bounds come from the record's start set and the target, both
                    // sign-extended, because a negative matrix entry would look large in its
                    // stored form. Without a limit, k = -5 with n = 100 would weight the start by
                    // 105 and the target by -5, which lies outside both.
                    const int64_t lo = std::min(sx(W(share.start)[i], i, 12), sx(W(in.reg)[i], i, 12));
                    const int64_t hi = std::max(sx(W(share.start)[i], i, 12), sx(W(in.reg)[i], i, 12));
                    const int64_t v = sx(W(out.reg)[i], i, 12);
                    ASSERT_TRUE(v >= lo && v <= hi) << "mode " << mode << " k " << k << " word " << i << ": " << v;
                }
            }
}

TEST_F(ColorTransition, FreeInterpolations) {
    EXPECT_EQ(Mode0Interpolation(100, 50, 10, 256), 60);
    // The last argument scales the step out of 256: 512 doubles 10 to 20. A value of 0, next line,
    // gives the plain step of 10.
    EXPECT_EQ(Mode0Interpolation(100, 50, 10, 512), 70);
    EXPECT_EQ(Mode0Interpolation(0, 50, 10, 0), 40);
    EXPECT_EQ(Mode2Interpolation(100, 0, 1, 4), 25);
    // With a step count of 0 there is no division; the result here is 0.
    EXPECT_EQ(Mode2Interpolation(100, 0, 1, 0), 0);
    // The linear value 25 plus one unit toward the target.
    EXPECT_EQ(Mode1Interpolation(100, 0, 1, 4), 26);
    t_is13Bit = 0;
    EXPECT_EQ(GetTColorRegCCORRSignedValue(3072), -1024);
    EXPECT_EQ(GetTColorRegCCORRUnsignedValue(-1024), 3072);
    t_is13Bit = 1;
    EXPECT_EQ(GetTColorRegCCORRSignedValue(4096), -4096);
    // In 13 bits the sign changes between 4095, the largest positive entry, and 4096.
    EXPECT_EQ(GetTColorRegCCORRSignedValue(4095), 4095);
    TColorReg a, b;
    InitialTColorReg(a);
    b = a;
    // Only the mark differs, and neither the difference check nor the brightness comparison looks
    // at it.
    b.mark = 1;
    EXPECT_EQ(IfDifferentTColorReg(a, b), 0);
    EXPECT_EQ(ComparedTColorReg(a, b), 0);
    b.gain = 5;
    EXPECT_EQ(ComparedTColorReg(b, a), -1);
    EXPECT_EQ(ComparedTColorReg(a, b), 1);
    // 2048 x 1024: the weight wraps in 32 bits and reads as negative.
    a.gain = 0xFFFFFFFEu;
    EXPECT_LT(GetTColorRegLumaWeight(a), 0);
}

// ---- 3D tables ---------------------------------------------------------

std::unique_ptr<TPQTransition> table(int L) {
    // Allocated on the heap because a table with 17 x 17 x 17 entries is large for a stack frame.
    // The size is stored separately, since InitialTC3DReg receives only the table.
    std::unique_ptr<TPQTransition> t(new TPQTransition());
    InitialTC3DReg(t->table, L);
    t->size = L;
    return t;
}

TEST_F(ColorTransition, IdentityTables) {
    auto t9 = table(9);
    EXPECT_EQ(t9->table.lut[0][0], 0u);
    EXPECT_EQ(t9->table.lut[728][0], 1024u);
    // The index is (a x L + b) x L + c, and channel 1 follows b. Grid points are 1024 / 8 = 128
    // apart for size 9 and 1024 / 16 = 64 apart for size 17.
    EXPECT_EQ(t9->table.lut[(1 * 9 + 2) * 9 + 3][1], 2u << 7);
    // 729 is 9 x 9 x 9, the first entry a size 9 table does not use; it must be 0.
    EXPECT_EQ(t9->table.lut[729][0], 0u);
    auto t17 = table(17);
    EXPECT_EQ(t17->table.lut[17 * 17 * 17 - 1][2], 1024u);
    EXPECT_EQ(t17->table.lut[(4 * 17 + 5) * 17 + 6][0], 4u << 6);
    LogCapture log;
    auto bad = table(12);
    // An unsupported size is logged and gives the size 17 identity table.
    EXPECT_EQ(std::memcmp(&bad->table, &t17->table, sizeof bad->table), 0);
    EXPECT_EQ(log.count("TRS", "InitialTC3DReg: TRS_LIB: lut_size Error; lut_size=12"), 1);
}

TEST_F(ColorTransition, TableTransitions) {
    struct Row {
        int mode, step, speed;
        int frames;
    };
    // Every word moves by 64: mode 0 step 8 needs 8 frames (no 4x rule);
    // mode 2 step 5 lands after 5; speed 1 steps at frames 1, 3, ..., 9;
    // the whole-table change drives the coefficient to 1: one step.
    const Row rows[] = {{0, 8, 0, 8}, {2, 5, 0, 5}, {2, 5, 1, 9}, {3, 256, 0, 1}};
    for (const Row& r : rows) {
        TPQTransitionProcess p;
        auto init = table(17);
        // Sets the table from which the transition starts, so the distance to the target is
        // exactly 64 in each word.
        p.onInitCommon(*init);
        p.Reg->C3D = {r.step, r.speed, r.mode, 0x3355AACCu};
        auto in = table(17);
        for (auto& e : in->table.lut)
            for (auto& w : e) w += 64;
        std::unique_ptr<TPQTransition> out(new TPQTransition());
        // A marker value: the table step must write only the table and leave the caller's size
        // field alone.
        out->size = -77;
        int frames = 0;
        while (!p.onCalculate_C3D(*in, out.get()) && frames < 1000) ++frames;
        EXPECT_EQ(frames + 1, r.frames) << "mode " << r.mode;
        EXPECT_EQ(std::memcmp(&out->table, &in->table, sizeof out->table), 0);
        EXPECT_EQ(out->size, -77);
    }
}

TEST_F(ColorTransition, TablesKeepTheirOwnCounters) {
    TPQTransitionProcess p;
    auto init = table(9);
    p.onInitCommon(*init);
    TPQTransitionInput in;
    InitialTColorReg(in.reg);
    in.reg.gain = 500;
    TPQTransitionOutput out;
    p.onCalculate(in, &out);
    p.onCalculate(in, &out);
    const int step_before = p.StepCount;
    auto t = table(9);
    t->table.lut[0][0] = 500;
    std::unique_ptr<TPQTransition> o(new TPQTransition());
    p.onCalculate_C3D(*t, o.get());
    // A table frame in the middle of a colour transition must not advance or restart it; the next
    // colour frame has to continue with the following step.
    EXPECT_EQ(p.StepCount, step_before);  // the colour transition goes on
    EXPECT_EQ(p.StepCount3D, 1);
    p.onCalculate(in, &out);
    EXPECT_EQ(p.StepCount, step_before + 1);
}

TEST_F(ColorTransition, SubLatticeStrengthAndOddSizes) {
    struct Row {
        int L, entry;
        int coef;
    };
    // An entry off the sampled sub-lattice leaves the coefficient at its
    // maximum; one on it lowers it. Sizes above 17 or negative sample
    // nothing.
    const Row rows[] = {{17, (1 * 17 + 0) * 17 + 0, 256},   {17, (4 * 17 + 8) * 17 + 16, 1},
                        {9, (1 * 9 + 0) * 9 + 0, 256},      {9, (2 * 9 + 4) * 9 + 8, 1},
                        {40, 0, 256},                       {-3, 0, 256},
                        {0, 0, 256}};
    for (const Row& r : rows) {
        TPQTransitionProcess p;
        auto init = table(r.L == 9 ? 9 : 17);
        p.onInitCommon(*init);
        auto in = table(r.L == 9 ? 9 : 17);
        // The odd size is written over a valid table, so only the size field is unusual.
        in->size = r.L;
        // The jump of 5000 is big enough to push the coefficient to its minimum as soon as the
        // entry is sampled.
        in->table.lut[r.entry][0] += 5000;
        std::unique_ptr<TPQTransition> out(new TPQTransition());
        p.onCalculate_C3D(*in, out.get());
        EXPECT_EQ(p.Coef3D, r.coef) << r.L << " " << r.entry;
    }
    TPQTransitionProcess p;
    p.setEnabled(false);
    auto in = table(17);
    in->table.lut[5][1] = 9;
    std::unique_ptr<TPQTransition> out(new TPQTransition());
    // When disabled, the table passes straight through and the call reports the end at once.
    EXPECT_EQ(p.onCalculate_C3D(*in, out.get()), 1);
    EXPECT_EQ(out->table.lut[5][1], 9u);
}

}  // namespace
