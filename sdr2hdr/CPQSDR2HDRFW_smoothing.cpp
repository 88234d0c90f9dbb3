// CPQSDR2HDRFW: the network curve smoothed against the previous frame's by
// the frame's class (ramp-in, hold, fallback, low-flicker rules), and the
// final curve chosen or blended from the custom and network curves.
#include <cmath>
#include <cstdlib>

#include "common/vt_math.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/sdr2hdr.h"

using namespace vt::sdr2hdr;
using vt::i32;
using vt::u32;

namespace {

// These two limits equal the ones tone_mapping_hw_setting applies to the final curve; change them
// together.
constexpr int32_t kKneeMax = 65535;
constexpr int32_t kSlopeMax = 0x7FFFF;
// Reload value for flag_tool_update, which counts down the frames that pass unsmoothed after a
// register edit.
constexpr uint32_t kToolHoldFrames = 10;

// Smoothing codes.
enum Code : uint32_t {
    // Value 7 has no entry. A frame that arrives with an unlisted code is treated like kNone by
    // choose_rule.
    kNone = 0,
    kKeep = 1,
    kDifferentScene = 2,
    kFade = 3,
    kChaseFast = 4,
    kChase = 5,
    kRampIn = 6,
    kHold = 8,
};

// Kept apart from Code because the rule applied can differ from the frame's code: a running
// fallback count turns a hold or chase code into DifferentScene or Fade.
enum class Rule { None, Keep, DifferentScene, Fade, ChaseFast, Chase, RampIn, Hold };

// The code a rule's log lines carry.
uint32_t rule_code(Rule r) {
    // Used for the log line of a skipped rule. It reports the rule chosen, which may not equal
    // low_flicker_mode_case_flag.
    switch (r) {
        case Rule::Keep: return kKeep;
        case Rule::DifferentScene: return kDifferentScene;
        case Rule::Fade: return kFade;
        case Rule::ChaseFast: return kChaseFast;
        case Rule::Chase: return kChase;
        case Rule::RampIn: return kRampIn;
        case Rule::Hold: return kHold;
        default: return kNone;
    }
}

// Keeps the low 32 bits, so an out-of-range value wraps and does not saturate: 2147483648 becomes
// -2147483648.
int32_t narrow(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// (g * s + (16 - g) * b) >>> 4, kept within b - dec .. b + inc.
int32_t assign(int32_t s, int32_t b, uint32_t g, uint32_t inc, uint32_t dec) {
    // g is the new value's share in sixteenths. With s = 5000, b = 4000, g = 4 and inc = 100 the
    // mix is (20000 + 48000) / 16 = 4250, which the upper limit cuts to 4100. The sum and shift
    // are unsigned, so the mix is meant for non-negative inputs.
    const int32_t mix = i32((g * u32(s) + (16u - g) * u32(b)) >> 4);
    // Limits are formed in 64 bits so that adding inc or subtracting dec cannot overflow near the
    // ends of the 32-bit range.
    const int64_t up = static_cast<int64_t>(b) + inc, dn = static_cast<int64_t>(b) - dec;
    int64_t v = mix < up ? mix : up;
    if (v < dn) v = dn;
    return narrow(v);
}

// b + (s - b) limited to +-step.
int32_t chase(int32_t s, int32_t b, int64_t step) {
    // From b = 4000 with step 64, a goal of 5000 gives 4064, while a goal of 4030 is reached
    // exactly without overshoot.
    return narrow(b + vt::clamp<int64_t>(static_cast<int64_t>(s) - b, -step, step));
}

// The chase step grown by the distance over the converge period.
int64_t chase_fast_step(int32_t s, int32_t b, const SDR2HDRFWReg* reg) {
    // The distance is taken in 64 bits because two 32-bit values can lie further apart than an
    // int32_t holds. With distance 1000, period 10, maximum speed 50 and base step 64, the extra
    // is 100, cut to 50, so the step is 114. As the distance shrinks, so does the extra.
    const uint32_t dist = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(s) - b));
    uint32_t extra = vt::div0(dist, reg->low_flicker_mode_same_scene_chase_converge_period);
    // The cap applies to the extra alone; the base step is added on top of it.
    if (extra > reg->low_flicker_mode_same_scene_chase_max_speed)
        extra = reg->low_flicker_mode_same_scene_chase_max_speed;
    return static_cast<int64_t>(reg->tgt_nits_change_step) + extra;
}

bool tool_changed_mapping(const SDR2HDRFWMemberVariable* mv, const SDR2HDRFWReg* reg) {
    // Compares the registers with the values feedbackMV_setting recorded. One difference is enough
    // to count as a tool edit.
    return mv->min_aihdr_tgt_nits_FB != reg->min_aihdr_tgt_nits ||
           mv->middle_aihdr_tgt_nits_FB != reg->middle_aihdr_tgt_nits ||
           mv->max_aihdr_tgt_nits_FB != reg->max_aihdr_tgt_nits || mv->clip_p0_FB != reg->clip_p0 ||
           mv->clip_p1_FB != reg->clip_p1 || mv->clip_p2_FB != reg->clip_p2;
}

// The order of the tests is the priority. Codes 2 and 1 win outright; after them a running
// fallback count overrides the remaining codes, but not before the ramp window has passed. A count
// of 15 that is not reloaded gives DifferentScene for 15 down to 10, then Fade for 9 down to 1.
Rule choose_rule(uint32_t code, uint32_t fallback_cnt, bool late) {
    if (code == kDifferentScene) return Rule::DifferentScene;
    if (code == kKeep) return Rule::Keep;
    if (fallback_cnt >= 10 && late) return Rule::DifferentScene;
    if (code == kFade || (fallback_cnt != 0 && late)) return Rule::Fade;
    if (code == kChaseFast) return Rule::ChaseFast;
    if (code == kChase) return Rule::Chase;
    if (code == kRampIn) return Rule::RampIn;
    if (code == kHold) return Rule::Hold;
    return Rule::None;
}

// The frame's code from its place in the stream.
uint32_t frame_code(const SDR2HDRFWMemberVariable* mv, uint32_t N, bool late) {
    // Starts from the code already in mv; each later test overrides the earlier ones.
    uint32_t code = mv->low_flicker_mode_case_flag;
    const uint32_t fc = mv->iCurrFrmNum_Fw;
    // The ramp covers N frames, from 3 to N + 2: frames 3 and 4 for N = 2, or 3 to 92 for N = 90.
    // Inside it, the incoming scene code is replaced.
    if (fc >= 3 && fc <= N + 2) code = kRampIn;
    // Cannot clash with the ramp, as late starts at frame N + 3. An unchanged target alone is
    // enough for a hold, even when the slopes differ.
    if (mv->aihdr_tgt_nits == mv->aihdr_tgt_nits_1 && late) code = kHold;
    // Comes last so that the first frame and static calculation override both tests above. kNone
    // does not rule out smoothing: choose_rule can still pick a fallback rule when the frame is
    // late.
    if (fc == 1 || mv->static_calculate_flag == 1) code = kNone;
    return code;
}

// Any of the 16 slopes 0.
template <class T>
int zero_slopes(const T* s) {
    // Returns the count, not a flag: the smoothing looks for all 16 being zero, while
    // curve_blending reacts to a single one.
    int n = 0;
    for (int k = 0; k < 16; ++k) n += s[k] == 0;
    return n;
}

// A template because the custom and final slopes are unsigned and the network slopes signed. The
// caller passes the level test as a flag, since the level list belongs to the class.
template <class T>
void log_slopes(bool on, const char* fn, const char* title, const T* v) {
    S2H_LOG_AT_IF(on, "%s: %s[0~15] = %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", fn, title,
                  i32(v[0]), i32(v[1]), i32(v[2]), i32(v[3]), i32(v[4]), i32(v[5]), i32(v[6]), i32(v[7]),
                  i32(v[8]), i32(v[9]), i32(v[10]), i32(v[11]), i32(v[12]), i32(v[13]), i32(v[14]), i32(v[15]));
}

// One smoothing rule over the 16 network slopes and the network target.
void apply_rule(Rule rule, SDR2HDRFWMemberVariable* mv, const SDR2HDRFWReg* reg, uint32_t N, bool log) {
    // Changes the slopes in place and works on a local copy of the target, stored at the end. The
    // name is that of the calling method, so log lines from both share one prefix.
    static const char fn[] = "aihdr_curve_smoothing";
    int32_t* s = mv->aihdr_reg_slope;
    // The previous slopes are stored unsigned; each use below goes through i32 so that differences
    // come out signed.
    const uint32_t* b = mv->aihdr_reg_slope_FB;
    const int32_t t1 = i32(mv->aihdr_tgt_nits_1);
    int32_t t = i32(mv->aihdr_tgt_nits);
    const uint32_t fc = mv->iCurrFrmNum_Fw;
    const int64_t step = reg->tgt_nits_change_step;

    switch (rule) {
        // Nothing is smoothed: this frame's slopes and target stay as the network gave them.
        case Rule::Keep:
            for (int k = 0; k < 16; ++k)
                S2H_LOG_AT_IF(log,
                              "%s: [%d] [low_flicker_mode_case_flag = 1] pSDR2HDRFWMV->aihdr_reg_slope (%d), "
                              "pSDR2HDRFWMV->aihdr_tgt_mapping_range_type (%d), pSDR2HDRFWMV->aihdr_tgt_mapping_range_type_1 (%d)\n",
                              fn, k, s[k], i32(mv->aihdr_tgt_mapping_range_type), i32(mv->aihdr_tgt_mapping_range_type_1));
            S2H_LOG_AT_IF(log, "%s: low_flicker_mode: [low_flicker_mode_case_flag = 1] pSDR2HDRFWMV->aihdr_tgt_nits (%d)\n", fn, t);
            break;
        case Rule::DifferentScene:
        case Rule::Fade: {
            const bool fade = rule == Rule::Fade;
            // This is where the fallback count runs down, so frames handled by another rule, or
            // skipped after a tool edit, do not use it up. The count was already read by
            // choose_rule for this frame.
            if (mv->fallback_frame_cnt != 0) --mv->fallback_frame_cnt;
            // Both rules share the same formula and differ in these three settings.
            const uint32_t g = fade ? reg->fade_tgt_nits_assign_factor : reg->tgt_nits_assign_factor;
            const uint32_t inc = fade ? reg->low_flicker_mode_fade_increase : reg->low_flicker_mode_different_scene_light_increase;
            const uint32_t dec = fade ? reg->low_flicker_mode_fade_decrease : reg->low_flicker_mode_different_scene_light_decrease;
            for (int k = 0; k < 16; ++k) {
                // Saved for the log line, because the slope is overwritten next.
                const int32_t before = s[k];
                s[k] = assign(s[k], i32(b[k]), g, inc, dec);
                S2H_LOG_AT_IF(log,
                              "%s: [%d] [low_flicker_mode_case_flag = %d] aihdr_reg_slope (%d) = max(%d, min(%d, "
                              "(%d*aihdr_reg_slope_temp(%d) + %d*aihdr_reg_slope_FB(%d) )/16))\n",
                              fn, k, fade ? 3 : 2, s[k], narrow(static_cast<int64_t>(i32(b[k])) - dec),
                              narrow(static_cast<int64_t>(i32(b[k])) + inc), i32(g), before, i32(16u - g), i32(b[k]));
            }
            const int32_t before = t;
            // The target uses the same share and limits as the slopes, although the units differ:
            // an inc of 41 is about 0.01 of slope but 41 nits of target.
            t = assign(t, t1, g, inc, dec);
            if (fade)
                S2H_LOG_AT_IF(log,
                              "%s: low_flicker_mode.fade-in/out: aihdr_tgt_nits (%d) = max(%d, min(%d, "
                              "(%d*aihdr_tgt_nits_temp(%d) + %d*aihdr_tgt_nits_1(%d))/16))\n",
                              fn, t, narrow(static_cast<int64_t>(t1) - dec), narrow(static_cast<int64_t>(t1) + inc), i32(g),
                              before, i32(16u - g), t1);
            else
                S2H_LOG_AT_IF(log,
                              "%s: low_flicker_mode: [low_flicker_mode_case_flag = 2] aihdr_tgt_nits (%d) = max(%d, min(%d, "
                              "(%d*aihdr_tgt_nits_temp(%d) + %d*aihdr_tgt_nits_1(%d) )/16))\n",
                              fn, t, narrow(static_cast<int64_t>(t1) - dec), narrow(static_cast<int64_t>(t1) + inc), i32(g),
                              before, i32(16u - g), t1);
            break;
        }
        case Rule::ChaseFast:
        case Rule::Chase: {
            const bool fast = rule == Rule::ChaseFast;
            const int code = fast ? 4 : 5;
            for (int k = 0; k < 16; ++k) {
                // The fast step is worked out for each slope from its own distance, so slopes far
                // from their goal move further in the same frame.
                const int64_t st = fast ? chase_fast_step(s[k], i32(b[k]), reg) : step;
                s[k] = chase(s[k], i32(b[k]), st);
                S2H_LOG_AT_IF(log,
                              "%s: [%d] [low_flicker_mode_case_flag = %d] pSDR2HDRFWMV->aihdr_reg_slope (%d) = "
                              "pSDR2HDRFWMV->aihdr_reg_slope_FB (%d) +- (%d +- %d)\n",
                              fn, k, code, s[k], i32(b[k]), narrow(step), narrow(st - step));
            }
            // Recomputed from the target's own distance; the last slope's step must not be reused.
            const int64_t st = fast ? chase_fast_step(t, t1, reg) : step;
            t = chase(t, t1, st);
            S2H_LOG_AT_IF(log,
                          "%s: low_flicker_mode: [low_flicker_mode_case_flag = %d] pSDR2HDRFWMV->aihdr_tgt_nits (%d) = "
                          "pSDR2HDRFWMV->aihdr_tgt_nits_1 (%d) +- (%d +- %d)\n",
                          fn, code, t, t1, narrow(step), narrow(st - step));
            break;
        }
        case Rule::RampIn: {
            // Inside the window the divisor runs N .. 1. A ramp code still
            // standing after it would divide by 0 or a wrapped value: the
            // ramp has ended, so the slopes hold.
            const uint32_t div = N + 3u - fc;
            // For N = 2 the divisor is 2 at frame 3 and 1 at frame 4. N is picked afresh each
            // frame, so a code left from a longer ramp can meet a shorter window.
            const bool in_window = fc <= N + 2u && div != 0;
            for (int k = 0; k < 16; ++k) {
                const int32_t bk = i32(b[k]);
                // Moves by the remaining distance over the remaining frames, which lands on the
                // goal in the last one. From 4000 towards 5000 with N = 2, frame 3 gives 4500;
                // with that as feedback, frame 4 gives 5000.
                s[k] = in_window ? narrow(bk + static_cast<int64_t>(vt::sat_cast<int32_t>(
                                                   static_cast<float>(static_cast<int64_t>(s[k]) - bk) / static_cast<float>(div))))
                                 : bk;
                S2H_LOG_AT_IF(log,
                              "%s: [%d] [low_flicker_mode_case_flag = 6] pSDR2HDRFWMV->aihdr_reg_slope (%d) = "
                              "pSDR2HDRFWMV->aihdr_reg_slope_FB (%d) +- (%d +- %d) / (%d - %d)\n",
                              fn, k, s[k], bk, narrow(static_cast<int64_t>(s[k]) - bk), 0, i32(N + 3u), i32(fc));
            }
            // The target does not follow the divisor: it moves by the plain step and may still be
            // short of its goal when the slope ramp ends.
            t = chase(t, t1, step);
            S2H_LOG_AT_IF(log,
                          "%s: low_flicker_mode: [low_flicker_mode_case_flag = 6] pSDR2HDRFWMV->aihdr_tgt_nits (%d) = "
                          "pSDR2HDRFWMV->aihdr_tgt_nits_1 (%d) +- (%d +- %d)\n",
                          fn, t, t1, narrow(step), 0);
            break;
        }
        // The network's new slopes are discarded and the previous ones repeated, so the curve
        // stays still.
        case Rule::Hold:
            for (int k = 0; k < 16; ++k) {
                s[k] = i32(b[k]);
                S2H_LOG_AT_IF(log,
                              "%s: [%d] [low_flicker_mode_case_flag = 8] pSDR2HDRFWMV->aihdr_reg_slope (%d) = "
                              "pSDR2HDRFWMV->aihdr_reg_slope_FB (%d)\n",
                              fn, k, s[k], i32(b[k]));
            }
            t = t1;
            S2H_LOG_AT_IF(log,
                          "%s: low_flicker_mode: [low_flicker_mode_case_flag = 8] pSDR2HDRFWMV->aihdr_tgt_nits (%d) = "
                          "pSDR2HDRFWMV->aihdr_tgt_nits_1 (%d)\n",
                          fn, t, t1);
            break;
        case Rule::None:
            break;
    }
    // Shared by all the rules, so a new case has to leave its result in t and not return early.
    mv->aihdr_tgt_nits = u32(t);
}

}  // namespace

// Expects aiHDRToneCurveRemap to have set this frame's slopes and fallback ratio, and the feedback
// fields to hold the previous frame's. It then updates the fallback count, settles the code and
// picks a rule, which is applied unless a tool edit is being held.
void CPQSDR2HDRFW::aihdr_curve_smoothing(SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg) {
    static const char fn[] = "aihdr_curve_smoothing";
    log_entry(log_state_list, fn);
    const bool frame = log_on(log_state_list, kFrame);
    int32_t* s = mv->aihdr_reg_slope;
    const uint32_t* b = mv->aihdr_reg_slope_FB;
    // Returns before the code, the fallback count or the tool count is touched, so the network
    // slopes pass through and those counters keep their values.
    if (zero_slopes(b) == 16) return;  // no previous curve

    // N is the ramp length in frames. A difference sum below 140000 selects the long ramp of 90,
    // anything else the short one of 2.
    const uint32_t N = mv->add_sum_diff < 140000 ? 90u : 2u;
    const uint32_t fc = mv->iCurrFrmNum_Fw;
    // Frames past the ramp window; before that, neither the hold code nor the fallback rules can
    // apply.
    const bool late = fc > N + 2;
    const float d = std::fabs(mv->fallback_ratio_NNSceneCGPatternSet - mv->fallback_ratio_NNSceneCGPatternSet_1);
    // A jump in the neutral curve's share restarts the count. A change from 0.1 to 0.9 sets 15,
    // one from 0.1 to 0.7 sets 3, even if more frames were left. Below 0.5 the running count is
    // kept.
    if (d >= 0.75f)
        mv->fallback_frame_cnt = 15;
    else if (d >= 0.5f)
        mv->fallback_frame_cnt = 3;

    // frame_code reads the old flag as its starting value and the result replaces it, so call it
    // once per frame and before choose_rule.
    mv->low_flicker_mode_case_flag = frame_code(mv, N, late);
    const uint32_t code = mv->low_flicker_mode_case_flag;
    for (int k = 0; k < 16; ++k)
        S2H_LOG(kFrame,
                "%s: [Before] [CHECK] [%d] pSDR2HDRFWMV->low_flicker_mode_case_flag = %d, pSDR2HDRFWMV->aihdr_reg_slope "
                "(%d), pSDR2HDRFWMV->aihdr_reg_slope_FB (%d), abs(pSDR2HDRFWMV->aihdr_reg_slope (%d)- "
                "pSDR2HDRFWMV->aihdr_reg_slope_FB (%d)) = %d\n",
                fn, k, i32(code), s[k], i32(b[k]), s[k], i32(b[k]), narrow(std::llabs(static_cast<int64_t>(s[k]) - i32(b[k]))));
    S2H_LOG(kFrame,
            "%s: Final pSDR2HDRFWMV->low_flicker_mode_case_flag = %d, pSDR2HDRFWMV->aihdr_tgt_nits = %d, "
            "pSDR2HDRFWMV->iCurrFrmNum_Fw = %d, pSDR2HDRFWMV->fallback_frame_cnt = %d, diff_fallback_ratio_NNSceneCGPatternSet "
            "= %f, pSDR2HDRFWMV->fallback_ratio_NNSceneCGPatternSet = %f, pSDR2HDRFWMV->fallback_ratio_NNSceneCGPatternSet_1 "
            "= %f\n",
            fn, i32(code), i32(mv->aihdr_tgt_nits), i32(fc), i32(mv->fallback_frame_cnt), static_cast<double>(d),
            static_cast<double>(mv->fallback_ratio_NNSceneCGPatternSet),
            static_cast<double>(mv->fallback_ratio_NNSceneCGPatternSet_1));

    // On the frame where a difference is seen, the hold is reloaded and no rule runs, so the
    // edited range takes effect at once and is not smoothed towards the old curve.
    if (tool_changed_mapping(mv, reg)) {
        mv->flag_tool_update = kToolHoldFrames;
        S2H_LOG(kFrame, "%s: Tuning tool active. pSDR2HDRFWMV->flag_tool_update = %d", fn, i32(mv->flag_tool_update));
    } else {
        // Chosen even while the tool hold is running, because the hold is used up only by frames
        // that would have had a rule.
        const Rule rule = choose_rule(code, mv->fallback_frame_cnt, late);
        if (rule != Rule::None && mv->flag_tool_update != 0) {
            // After the last edit, ten such frames pass unsmoothed. The fallback count does not
            // move meanwhile, as apply_rule is not called.
            --mv->flag_tool_update;
            S2H_LOG(kFrame,
                    "%s: low_flicker_mode: [low_flicker_mode_case_flag = %d] pSDR2HDRFWMV->aihdr_tgt_nits (%d), "
                    "pSDR2HDRFWMV->aihdr_reg_slope (%d) changed due to nits range changed by tool\n",
                    fn, i32(rule_code(rule)), i32(mv->aihdr_tgt_nits), s[0]);
        } else if (rule != Rule::None) {
            apply_rule(rule, mv, reg, N, frame);
        }
    }

    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->min_aihdr_tgt_nits_FB = %d, pSDR2HDRFWReg->min_aihdr_tgt_nits = %d\n", fn,
            i32(mv->min_aihdr_tgt_nits_FB), i32(reg->min_aihdr_tgt_nits));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->middle_aihdr_tgt_nits_FB = %d, pSDR2HDRFWReg->middle_aihdr_tgt_nits = %d\n", fn,
            i32(mv->middle_aihdr_tgt_nits_FB), i32(reg->middle_aihdr_tgt_nits));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->max_aihdr_tgt_nits_FB = %d, pSDR2HDRFWReg->max_aihdr_tgt_nits = %d\n", fn,
            i32(mv->max_aihdr_tgt_nits_FB), i32(reg->max_aihdr_tgt_nits));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->clip_p0_FB = %d, pSDR2HDRFWReg->clip_p0 = %d\n", fn, i32(mv->clip_p0_FB),
            i32(reg->clip_p0));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->clip_p1_FB = %d, pSDR2HDRFWReg->clip_p1 = %d\n", fn, i32(mv->clip_p1_FB),
            i32(reg->clip_p1));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->clip_p2_FB = %d, pSDR2HDRFWReg->clip_p2 = %d\n", fn, i32(mv->clip_p2_FB),
            i32(reg->clip_p2));
    S2H_LOG(kEntry, "%s: pSDR2HDRFWMV->flag_tool_update = %d\n", fn, i32(mv->flag_tool_update));
    for (int k = 0; k < 16; ++k)
        S2H_LOG(kEntry,
                "%s: [CHECK] [%d] [After] pSDR2HDRFWMV->low_flicker_mode_case_flag = %d, pSDR2HDRFWMV->aihdr_reg_slope = "
                "%d, pSDR2HDRFWMV->aihdr_reg_slope_FB = %d\n",
                fn, k, i32(mv->low_flicker_mode_case_flag), s[k], i32(b[k]));
}

// Builds reg_p and reg_slope from the custom and network curves according to the curve type. It
// has to follow the smoothing, whose slopes it uses, and precede tone_mapping_hw_setting, which
// outputs the result.
void CPQSDR2HDRFW::curve_blending(SDR2HDRINPUT* /*input*/, SDR2HDRFWMemberVariable* mv, SDR2HDRFWReg* reg) {
    static const char fn[] = "curve_blending";
    log_entry(log_state_list, fn);
    const bool frame = log_on(log_state_list, kFrame);
    // Limiting both curves first keeps the blend within 32 bits: the largest slope, 524287, times
    // a total weight of 1000 is 524287000. Knee 0 is neither limited nor blended.
    for (int k = 1; k < 17; ++k) {
        mv->cust_reg_p[k] = u32(vt::clamp(i32(mv->cust_reg_p[k]), 0, kKneeMax));
        mv->aihdr_reg_p[k] = u32(vt::clamp(i32(mv->aihdr_reg_p[k]), 0, kKneeMax));
    }
    for (int k = 0; k < 16; ++k) {
        mv->cust_reg_slope[k] = u32(vt::clamp(i32(mv->cust_reg_slope[k]), 0, kSlopeMax));
        // The network slopes are already signed, so they need no conversion; after this they are
        // non-negative and can be read as unsigned in the blend.
        mv->aihdr_reg_slope[k] = vt::clamp(mv->aihdr_reg_slope[k], 0, kSlopeMax);
    }
    log_slopes(frame, fn, "[Align_cust_to_AI_x] pSDR2HDRFWMV->cust_reg_slope", mv->cust_reg_slope);
    // Counted after the limits, so a negative slope that was raised to 0 also counts as zero.
    const int cust_zero = zero_slopes(mv->cust_reg_slope);
    const int ai_zero = zero_slopes(mv->aihdr_reg_slope);
    // These feed the log alone and stay 0 for a curve that the chosen type does not use.
    int cust_counted = 0, ai_counted = 0;

    // Takes auto because the sources are both signed and unsigned arrays.
    auto copy_slopes = [mv](const auto* src) {
        for (int k = 0; k < 16; ++k) mv->reg_slope[k] = u32(src[k]);
    };
    switch (reg->tone_mapping_curve_type) {
        case 2:
            S2H_LOG(kFrame, "%s: Custom TM Curve Type !!", fn);
            for (int k = 1; k < 17; ++k) mv->reg_p[k] = mv->cust_reg_p[k];
            cust_counted = cust_zero;
            // A single zero slope replaces the whole set of 16 with the network's previous slopes;
            // the knees remain the custom ones.
            if (cust_zero) copy_slopes(mv->aihdr_reg_slope_FB);
            else copy_slopes(mv->cust_reg_slope);
            break;
        case 1:
            S2H_LOG(kFrame, "%s: AI-HDR TM Curve Type !!", fn);
            for (int k = 0; k < 16; ++k)
                S2H_LOG(kFrame,
                        "%s: [Before] [%d] pSDR2HDRFWReg->TMcurve_dynamic_rendering = %d, pSDR2HDRFWMV->TMcurve_BlendingWeight "
                        "= %d, pSDR2HDRFWMV->reg_slope = %d, pSDR2HDRFWMV->cust_reg_slope = %d, pSDR2HDRFWMV->aihdr_reg_slope = %d\n",
                        fn, k, i32(reg->TMcurve_dynamic_rendering), i32(mv->TMcurve_BlendingWeight), i32(mv->reg_slope[k]),
                        i32(mv->cust_reg_slope[k]), mv->aihdr_reg_slope[k]);
            for (int k = 1; k < 17; ++k) mv->reg_p[k] = mv->aihdr_reg_p[k];
            ai_counted = ai_zero;
            // The fallback is again all or nothing: one zero among the 16 discards this frame's
            // slopes for the previous set, so old and new slopes are not mixed.
            if (ai_zero) copy_slopes(mv->aihdr_reg_slope_FB);
            else copy_slopes(mv->aihdr_reg_slope);
            break;
        case 0: {
            S2H_LOG(kFrame, "%s: Blending Custom TM Curve and AI-HDR curve Type !!", fn);
            // The weight is the network's share in thousandths, either fixed or ramped on the
            // target. With weights 200 to 800 over bounds 100 to 300, a target of 150 gives 200 +
            // 50 * 600 / 200 = 350.
            uint32_t W = reg->TMcurve_dynamic_rendering == 1
                             ? rampWeight(reg->TMcurve_BlendingWeight_MinMappingValue, reg->TMcurve_BlendingWeight_MaxMappingValue,
                                          reg->TMcurve_BlendingWeight_LB, reg->TMcurve_BlendingWeight_UB, mv->tgt_nits)
                             : reg->fixed_TMcurve_BlendingWeight;
            // Stored before the cap, so mv and the log lines show the weight as configured, even
            // above 1000.
            mv->TMcurve_BlendingWeight = W;
            // A weight above 1000 would wrap 1000 - W; it counts as 1000.
            if (W > 1000u) W = 1000u;
            // Knees and slopes share one weight. At W = 250, a network slope of 4095 and a custom
            // slope of 8190 give (1023750 + 6142500) / 1000 = 7166, with the fraction dropped.
            for (int k = 1; k < 17; ++k)
                mv->reg_p[k] = (mv->aihdr_reg_p[k] * W + mv->cust_reg_p[k] * (1000u - W)) / 1000u;
            for (int k = 0; k < 16; ++k)
                mv->reg_slope[k] = (u32(mv->aihdr_reg_slope[k]) * W + mv->cust_reg_slope[k] * (1000u - W)) / 1000u;
            cust_counted = cust_zero;
            ai_counted = ai_zero;
            // Runs after the blend in order to overwrite it. A zero in the network curve is tested
            // first and brings back its previous slopes; a zero in the custom curve alone leaves
            // the network's current ones. The blended knees are kept in both cases.
            if (ai_zero) copy_slopes(mv->aihdr_reg_slope_FB);
            else if (cust_zero) copy_slopes(mv->aihdr_reg_slope);
            break;
        }
        // An unlisted type leaves reg_p and reg_slope as they were and skips the closing log
        // lines, although both source curves have already been limited.
        default:
            return;
    }
    for (int k = 0; k < 16; ++k)
        S2H_LOG(kFrame,
                "%s: [After] [%d] pSDR2HDRFWReg->TMcurve_dynamic_rendering = %d, pSDR2HDRFWMV->TMcurve_BlendingWeight = "
                "%d, pSDR2HDRFWMV->reg_slope = %d, pSDR2HDRFWMV->cust_reg_slope = %d, pSDR2HDRFWMV->aihdr_reg_slope = %d\n",
                fn, k, i32(reg->TMcurve_dynamic_rendering), i32(mv->TMcurve_BlendingWeight), i32(mv->reg_slope[k]),
                i32(mv->cust_reg_slope[k]), mv->aihdr_reg_slope[k]);
    S2H_LOG(kFrame, "%s: cust_slope_all_zero_detected = %d, aihdr_slope_all_zero_detected = %d\n", fn, cust_counted,
            ai_counted);
    log_slopes(frame, fn, "pSDR2HDRFWMV->reg_slope", mv->reg_slope);
    log_slopes(frame, fn, "pSDR2HDRFWMV->cust_reg_slope", mv->cust_reg_slope);
    log_slopes(frame, fn, "pSDR2HDRFWMV->aihdr_reg_slope", mv->aihdr_reg_slope);
}
