// 3D look-up table transitions: identity tables, the per-frame entry with
// its over-blend coefficient, and the table steps. The 3D side has its own
// step and frame counters, so a new table never restarts a colour
// transition in progress.
#include <cstdlib>
#include <cstring>

#include "color/transition_internal.h"
#include "vistune/common.h"
#include "vistune_platform.h"

using namespace vt::trs;

// Moves a 3D colour table from the one in use to a requested one over several frames.
// onCalculate_C3D starts a new target when the input differs from T3, derives Coef3D from the
// distance between P3 and T3, counts the frame and lets onTransition step C3 and copy it out. P3
// holds the start, T3 the target and C3 the current table. CheckIfFinished_C3D closes the
// transition once C3 equals T3, after which C3 is returned unchanged until another target arrives.
// Reg and LogLevel are shared with the colour side.
int InitialTC3DReg(TC3DReg& t, int L) {
    int shift = 6;
    if (L == 9) {
        // A 9-point lattice fills only 729 entries; clearing the rest keeps stale words from
        // counting as differences, since tables are compared as whole structures.
        std::memset(&t, 0, sizeof t);
        // The larger shift makes up for fewer points: 8 << 7 and 16 << 6 both end at 1024.
        shift = 7;
    } else if (L != 17) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: lut_size Error; lut_size=%d", "InitialTC3DReg", L);
        // An unsupported size is logged and then built as 17 points with shift 6; the return value
        // is still 0.
        L = 17;
    }
    for (int i = 0; i < L; ++i)
        for (int j = 0; j < L; ++j)
            for (int k = 0; k < L; ++k) {
                // The last index runs fastest: point (1, 2, 3) of a 17-point lattice is entry (17
                // + 2) * 17 + 3 = 326. overblend_strength relies on the same layout.
                uint32_t* e = t.lut[(i * L + j) * L + k];
                e[0] = static_cast<uint32_t>(i << shift);
                e[1] = static_cast<uint32_t>(j << shift);
                e[2] = static_cast<uint32_t>(k << shift);
            }
    return 0;
}

void TPQTransitionProcess::onInitCommon(TPQTransition const& init) {
    // All three tables become the same identity; the counters and Finished3D are not touched.
    InitialTC3DReg(*P3, init.size);
    InitialTC3DReg(*T3, init.size);
    InitialTC3DReg(*C3, init.size);
}

int TPQTransitionProcess::isFinished_C3D() { return Finished3D; }

void TPQTransitionProcess::AssignPQTransitionNewTarget(TPQTransition const& in) {
    StepCount3D = 0;
    FrameCount3D = 0;
    Finished3D = 0;
    // The start is the table now in use, not the old target, so a transition interrupted halfway
    // goes on without a jump.
    AssignTColorReg(P3, C3);
    AssignTColorReg(T3, &in.table);
}

int TPQTransitionProcess::CheckIfFinished_C3D() {
    if (Finished3D) return Finished3D;
    if (LogLevel < kLevel3)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: CheckIfFinished(EN=%d)", "CheckIfFinished_C3D",
                            vt::i32(Reg->EN));
    // Disabling also ends a transition, in which case the copy below takes C3 straight to the
    // target.
    if (Reg->EN == 0 || !IfDifferentTColorReg(*T3, *C3)) {
        Finished3D = 1;
        if (LogLevel < kLevel3)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: Finished", "CheckIfFinished_C3D");
        AssignTColorReg(P3, T3);
        AssignTColorReg(C3, T3);
    }
    return Finished3D;
}

// Updates C3 in place. Modes 0 and 1 work from C3 and T3 alone, modes 2 and 3 interpolate from P3
// by StepCount3D, and any other mode leaves C3 as it is.
void TPQTransitionProcess::tableStep(TTransitionSettings const& s, int mode, int coefficient) {
    const PlainCodec codec{1};
    uint32_t* cur = words(*C3);
    const uint32_t* tgt = words(*T3);
    switch (mode) {
        case 0:
            step_fixed(codec, cur, tgt, kTableWords, s.Step);
            return;
        case 1:
            step_exponential(codec, cur, tgt, kTableWords, s.Step);
            return;
        case 2:
        case 3: {
            int64_t steps = s.Step;
            if (mode == 3) {
                // Mode 3 differs from mode 2 only in its step total, which is derived from Step
                // and the coefficient.
                steps = coefficient_steps(s.Step, coefficient);
                if (LogLevel < kLevel3)
                    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: newstep= %d coef=%d ",
                                        "onTransitionMode3_C3D", store32(steps), coefficient);
            }
            // The test is strict: with 100 steps, counts up to 100 interpolate and count 101
            // copies the target exactly.
            if (StepCount3D > steps)
                AssignTColorReg(C3, T3);
            else
                step_linear(codec, cur, tgt, words(*P3), kTableWords, StepCount3D, steps);
            return;
        }
        default:
            return;
    }
}

void TPQTransitionProcess::onTransitionMode0_C3D(TTransitionSettings const& s) { tableStep(s, 0, Coef3D); }
void TPQTransitionProcess::onTransitionMode1_C3D(TTransitionSettings const& s) { tableStep(s, 1, Coef3D); }
void TPQTransitionProcess::onTransitionMode2_C3D(TTransitionSettings const& s) { tableStep(s, 2, Coef3D); }
// The only one of the four whose coefficient matters; tableStep ignores Coef3D for modes 0 to 2.
void TPQTransitionProcess::onTransitionMode3_C3D(TTransitionSettings const& s, int coefficient) {
    tableStep(s, 3, coefficient);
}

void TPQTransitionProcess::onTransition(TTransitionSettings const& s, TPQTransition* out) {
    // Speed spaces the steps over frames; a frame without a step still delivers C3 below.
    if (step_due(FrameCount3D, s.Speed)) {
        count_up(StepCount3D);
        if (s.Mode >= 0 && s.Mode <= 3 && LogLevel < kLevel3)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: Mode%d (%d)", "onTransition", s.Mode,
                                StepCount3D);
        tableStep(s, s.Mode, Coef3D);
    }
    if (out != nullptr) AssignTColorReg(&out->table, C3);
    CheckIfFinished_C3D();
}

namespace {

// Sum of |P - T| over the sampled sub-lattice: every 4th index of a
// 17-point lattice, every 2nd of the others; sizes off the table give 0.
int64_t overblend_strength(TC3DReg const& p, TC3DReg const& t, int L, int loglevel) {
    if (L != 9 && L != 17 && loglevel < kLevel4)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: [C3DERROR] not support: %d", "onCalculate_C3D", L);
    if (L <= 0 || L > 17) return 0;
    // Sizes 17 and 9 both yield five indices per axis, hence 125 sampled points, so their sums are
    // on a similar footing for one threshold.
    const int stride = L == 17 ? 4 : 2;
    int64_t s = 0;
    for (int i = 0; i < L; i += stride)
        for (int j = 0; j < L; j += stride)
            for (int k = 0; k < L; k += stride) {
                const int e = (i * L + j) * L + k;
                // Widening to 64 bits before subtracting keeps the difference from overflowing.
                for (int c = 0; c < 3; ++c)
                    s += std::llabs(static_cast<int64_t>(vt::i32(p.lut[e][c])) - vt::i32(t.lut[e][c]));
            }
    return s;
}

}  // namespace

int TPQTransitionProcess::onCalculate_C3D(TPQTransition const& in, TPQTransition* out) {
    logMechanism();
    if (out == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null output ignored", "onCalculate_C3D");
        return Finished3D;
    }
    // While disabled, the input passes straight through. All three tables follow it, so enabling
    // again starts from the last table delivered.
    if (Reg->EN == 0) {
        AssignTColorReg(T3, &in.table);
        AssignTColorReg(P3, T3);
        AssignTColorReg(C3, T3);
        AssignTColorReg(&out->table, C3);
        Finished3D = 1;
        return 1;
    }
    // Compares with the target rather than the current table, so repeating the same input each
    // frame lets the transition run on. It must precede the Finished3D test, because a new target
    // clears that flag.
    if (IfDifferentTColorReg(in.table, *T3)) AssignPQTransitionNewTarget(in);
    if (Finished3D) {
        AssignTColorReg(&out->table, C3);
        return Finished3D;
    }
    const TPQTransitionReg& r = *Reg;
    const int64_t strength = overblend_strength(*P3, *T3, in.size, LogLevel);
    Coef3D = blend_coefficient(strength, r.flt_ovr_bgain_th2, r.flt_coef_min2, r.flt_coef_max2, r.flt_ovr_bgain_slope2);
    if (LogLevel < kLevel3)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: TRS_LIB: OverbldStrngth= %d, flt_ovr_bgain_th2= %d, flt_coef_max2= %d, "
                            "flt_ovr_bgain_slope2 =%d, flt_coef_min2 =%d, FinalCoef =%d ",
                            "onCalculate_C3D", store32(strength), r.flt_ovr_bgain_th2, r.flt_coef_max2,
                            r.flt_ovr_bgain_slope2, r.flt_coef_min2, Coef3D);
    // Counted before onTransition, whose step_due call reads this counter.
    count_up(FrameCount3D);
    onTransition(r.C3D, out);
    return Finished3D;
}
