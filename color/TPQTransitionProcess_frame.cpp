// Colour transition frames: new targets, the step schedule, the four modes
// and the finishing rule.
#include <cstdlib>

#include "color/transition_internal.h"
#include "vistune/common.h"
#include "vistune_platform.h"

using namespace vt::trs;

namespace {
// Carries the colour registers from their present values to a requested set over several frames.
// Both onCalculate entries share frame_prologue, which passes the input through when disabled,
// starts a new target when the input differs from T, and ends early once finished. The remaining
// frames step C from the start P towards T, using the schedule chosen by BDMode, then copy C out
// and test for completion. onCalculate_intelligent first refreshes Coef, which mode 3 uses to set
// its step total.
unsigned matrix_bits() { return t_is13Bit == 1 ? 13u : 12u; }
}  // namespace

int TPQTransitionProcess::isFinished() { return Finished; }

void TPQTransitionProcess::AssignPQTransitionNewTarget(TPQTransitionInput const& in) {
    StepCount = 0;
    FrameCount = 0;
    Finished = 0;
    // Must come before further steps change C: the new transition starts from the values now in
    // use, even if the previous one was unfinished.
    AssignTColorReg(&P, &C);
    AssignTColorReg(&T, &in.reg);
    const int compared = ComparedTColorReg(T, C);
    // Direction depends on whether the target's luma weight is below the current one: 1 selects
    // DarkToBright, and also covers registers that differ with equal luma; -1 and 0 select
    // BrightToDark.
    BDMode = compared == 1 ? 1 : 0;
    // Used for the log only; onTransition picks the schedule again from BDMode on each frame.
    const TTransitionSettings& s = BDMode == 1 ? Reg->DarkToBright : Reg->BrightToDark;
    if (LogLevel < kLevel3) {
        const char* fn = "AssignPQTransitionNewTarget";
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: Mode=%d, Speed=%d, Step=%d", fn, s.Mode, s.Speed,
                            s.Step);
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: New Target: ComparedResult=%d, BDMode=%d, Debug=%x",
                            fn, compared, BDMode, TransitionErrorLog);
    }
}

void TPQTransitionProcess::PrintTColorReg(TColorReg* r) {
    if (r == nullptr || LogLevel >= kLevel4) return;
    const uint32_t* w = words(*r);
    for (int i = 0; i < 150; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: [%d]=%d", "PrintTColorReg", i, vt::i32(w[i]));
}

void TPQTransitionProcess::PrintTColorReg(TColorReg* t, TColorReg* p, TColorReg* c) {
    // The three-way dump needs one of the two low DebugFlag bits as well as the log level.
    if (t == nullptr || p == nullptr || c == nullptr || (Reg->DebugFlag & 3u) == 0 || LogLevel >= kLevel4) return;
    const uint32_t *wt = words(*t), *wp = words(*p), *wc = words(*c);
    for (int i = 0; i < 150; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: [%d] P=%d, T=%d, C=%d", "PrintTColorReg", i,
                            vt::i32(wp[i]), vt::i32(wt[i]), vt::i32(wc[i]));
}

int TPQTransitionProcess::CheckIfFinished() {
    if (Finished) return Finished;
    if (LogLevel < kLevel3)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: CheckIfFinished(EN=%d)", "CheckIfFinished",
                            vt::i32(Reg->EN));
    // Either the transition is disabled or C has reached T; both lead to P and C being set to T,
    // so the next target starts from there.
    if (Reg->EN == 0 || !IfDifferentTColorReg(T, C)) {
        Finished = 1;
        if (LogLevel < kLevel3)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: Finished", "CheckIfFinished");
        AssignTColorReg(&P, &T);
        AssignTColorReg(&C, &T);
        PrintTColorReg(&T);
    }
    return Finished;
}

// One mode's update of C; mode 3 with the given coefficient.
void TPQTransitionProcess::colorStep(TTransitionSettings const& s, int mode, int coefficient) {
    static const char* const kFn[4] = {"onTransitionMode0", "onTransitionMode1", "onTransitionMode2",
                                       "onTransitionMode3"};
    // Guards the kFn lookup as well: an unknown mode leaves C unchanged, though onTransition has
    // already counted the step.
    if (mode < 0 || mode > 3) return;
    if (LogLevel < kLevel3)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: [%d]==CCORR", kFn[mode], 139);
    uint32_t* cur = words(C);
    const uint32_t* tgt = words(T);
    const uint32_t* start = words(P);
    if (mode == 0 || mode == 1) {
        // The registers mix encodings, so each span comes with its own codec; the same offset must
        // be applied to all the arrays. matrix_bits is read per call and follows the current
        // t_is13Bit.
        for_color_spans(matrix_bits(), [&](auto const& codec, size_t at, size_t n) {
            if (mode == 0)
                step_fixed(codec, cur + at, tgt + at, n, s.Step);
            else
                step_exponential(codec, cur + at, tgt + at, n, s.Step);
        });
        return;
    }
    int64_t steps = s.Step;
    // Mode 3 shares the linear path of mode 2 and only replaces the step total.
    if (mode == 3) {
        steps = coefficient_steps(s.Step, coefficient);
        if (LogLevel < kLevel3)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: newstep= %d coef=%d ", kFn[3], store32(steps),
                                coefficient);
    }
    // Past the last step the target is copied whole, so C becomes equal to T and CheckIfFinished
    // can close the transition. With 100 steps this happens at count 101.
    if (StepCount > steps) {
        AssignTColorReg(&C, &T);
        return;
    }
    // Interpolates from P rather than from the previous C, so rounding errors do not build up from
    // step to step.
    for_color_spans(matrix_bits(), [&](auto const& codec, size_t at, size_t n) {
        step_linear(codec, cur + at, tgt + at, start + at, n, StepCount, steps);
    });
}

void TPQTransitionProcess::onTransitionMode0(TTransitionSettings const& s) { colorStep(s, 0, Coef); }
void TPQTransitionProcess::onTransitionMode1(TTransitionSettings const& s) { colorStep(s, 1, Coef); }
void TPQTransitionProcess::onTransitionMode2(TTransitionSettings const& s) { colorStep(s, 2, Coef); }
// Lets the caller supply the coefficient; the three wrappers above pass Coef, which their modes
// ignore.
void TPQTransitionProcess::onTransitionMode3(TTransitionSettings const& s, int coefficient) {
    colorStep(s, 3, coefficient);
}

void TPQTransitionProcess::onTransition(TTransitionSettings const& s, TPQTransitionOutput* out) {
    const bool step = step_due(FrameCount, s.Speed);
    if (step) {
        count_up(StepCount);
        if (s.Mode >= 0 && s.Mode <= 3 && LogLevel < kLevel3)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: Mode%d (%d)", "onTransition", s.Mode, StepCount);
        colorStep(s, s.Mode, Coef);
    }
    // Runs on frames without a step too, so the output holds C on each frame.
    if (out != nullptr) AssignTColorReg(&out->reg, &C);
    // Has to precede CheckIfFinished, which overwrites P with T on completion and would spoil the
    // dump.
    if (step) PrintTColorReg(&T, &P, &C);
    CheckIfFinished();
}

// Counts the frame before the step test that reads FrameCount. A BDMode of 2, the value before any
// target is set, falls to BrightToDark.
void TPQTransitionProcess::onTransition(TPQTransitionOutput* out) {
    count_up(FrameCount);
    onTransition(BDMode == 1 ? Reg->DarkToBright : Reg->BrightToDark, out);
}

namespace {

// Frame steps shared by the plain and the intelligent entry; returns false
// when the frame is complete before the transition step.
bool frame_prologue(TPQTransitionProcess& p, TPQTransitionInput const& in, TPQTransitionOutput* out) {
    p.logMechanism();
    if (out == nullptr) {
        // A null output drops the frame entirely: the target, counters and registers stay as they
        // were.
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null output ignored", "onCalculate");
        return false;
    }
    // Disabled means pass-through: P, T and C all follow the input, so enabling again finds no
    // leftover transition.
    if (p.Reg->EN == 0) {
        AssignTColorReg(&p.T, &in.reg);
        AssignTColorReg(&p.P, &p.T);
        AssignTColorReg(&p.C, &p.T);
        AssignTColorReg(&out->reg, &p.C);
        p.Finished = 1;
        return false;
    }
    // Tests against T, so an unchanged input does not restart the counters. A new target clears
    // Finished, which is why the next test comes after it.
    if (IfDifferentTColorReg(in.reg, p.T)) p.AssignPQTransitionNewTarget(in);
    if (p.Finished) {
        AssignTColorReg(&out->reg, &p.C);
        return false;
    }
    return true;
}

}  // namespace

int TPQTransitionProcess::onCalculate(TPQTransitionInput const& in, TPQTransitionOutput* out) {
    // Coef is used as it stands here: the constructor's 256, or the last value stored by
    // onCalculate_intelligent.
    if (frame_prologue(*this, in, out)) onTransition(out);
    return Finished;
}

int TPQTransitionProcess::onCalculate_intelligent(TPQTransitionInput const& in, TPQTransitionOutput* out) {
    if (!frame_prologue(*this, in, out)) return Finished;
    // Sums the distance from start to target over the packed matrix words only. P and T stay fixed
    // during a transition, so Coef changes midway only if the tuning does.
    int64_t strength = 0;
    const uint32_t *wp = words(P), *wt = words(T);
    for (size_t i = kMatrixFirst; i <= kMatrixLast; ++i)
        strength += std::llabs(static_cast<int64_t>(vt::i32(wp[i])) - vt::i32(wt[i]));
    const TPQTransitionReg& r = *Reg;
    Coef = blend_coefficient(strength, r.flt_ovr_bgain_th, r.flt_coef_min, r.flt_coef_max, r.flt_ovr_bgain_slope);
    if (LogLevel < kLevel3)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: TRS_LIB: OverbldStrngth= %d, flt_ovr_bgain_th= %d, flt_coef_max= %d, "
                            "flt_ovr_bgain_slope =%d, flt_coef_min =%d, FinalCoef =%d ",
                            "onCalculate_intelligent", store32(strength), r.flt_ovr_bgain_th, r.flt_coef_max,
                            r.flt_ovr_bgain_slope, r.flt_coef_min, Coef);
    onTransition(out);
    return Finished;
}
