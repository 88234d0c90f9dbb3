// Smooth transitions of the three main gains between register sets.
// Register values are unsigned; the step value is formed in 64 bits.
#include "sharpness/ds_blend.h"
#include "sharpness/ds_internal.h"

using namespace vt::ds;

namespace {

// The values are matched by position, so they must follow the field order of DSTransitionRegs.
DSTransitionRegs triple_of(DSHWReg const& hw) { return {hw.tdshp_gain_mid, hw.tdshp_gain_high, hw.tdshp_gain}; }

bool same(DSTransitionRegs const& a, DSTransitionRegs const& b) {
    return a.tdshp_gain_mid == b.tdshp_gain_mid && a.tdshp_gain_high == b.tdshp_gain_high &&
           a.tdshp_gain == b.tdshp_gain;
}

// Mid band 60 %, main gain 30 %, high band 10 %, each term rounded.
uint64_t weight(DSTransitionRegs const& r) {
    // Mid 100, main 50 and high 20 give 60 + 15 + 2 = 77. The 64-bit products keep large register
    // values from wrapping.
    return (uint64_t{r.tdshp_gain_mid} * 60 + 50) / 100 + (uint64_t{r.tdshp_gain} * 30 + 50) / 100 +
           (uint64_t{r.tdshp_gain_high} * 10 + 50) / 100;
}

// Step k of n from start toward target: (k·target + n/2 + (n - k)·start) / n.
uint32_t step_value(uint32_t target, uint32_t start, int k, int n) {
    if (n == 0) return 0;
    using vt::sat_mul;
    using vt::shp::add_sat;
    // From 40 to 100 in four steps, step 1 gives (100 + 2 + 120) / 4 = 55 and step 4 gives 402 / 4
    // = 100, so the last step lands exactly on the target.
    const int64_t num = add_sat(add_sat(sat_mul(k, target), n / 2), sat_mul(int64_t{n} - k, start));
    return static_cast<uint32_t>(num / n);
}

}  // namespace

// transition_step clears this flag once the target is reached, so it has to be set again for the
// next change.
int CPQDSFW::EnableDSHPTransition(bool on) {
    mTransitionEnable = on;
    return 0;
}

int CPQDSFW::InitialDSTransitionSettings(DSTransitionSettings& s, int steps, int second) {
    s.iStep = steps;
    s.iParam = second;
    return 0;
}

// Lasts only while mShpStep is negative; otherwise transition_step overwrites both step counts on
// each enabled frame.
void CPQDSFW::SetSmoothToSharpStep(int n) { mSmoothToSharp.iStep = n; }
void CPQDSFW::SetSharpToSmoothStep(int n) { mSharpToSmooth.iStep = n; }
int CPQDSFW::GetSmoothToSharpStep() { return mSmoothToSharp.iStep; }
int CPQDSFW::GetSharpToSmoothStep() { return mSharpToSmooth.iStep; }

int CPQDSFW::InitialDSTransitionRegs(DSTransitionRegs& r) {
    r = triple_of(iDSHWRegEntry[0]);
    return 0;
}

// With an input given, a is compared with the input's registers and b is ignored. Too few pointers
// count as no difference.
bool CPQDSFW::IfDiffDSTransitionRegs(DSTransitionRegs const* a, DSTransitionRegs const* b, DSInput const* in) {
    if (a != nullptr && in != nullptr) return !same(*a, triple_of(in->iHWReg));
    if (a != nullptr && b != nullptr) return !same(*a, *b);
    return false;
}

// The first source that is not null wins, in the order input, output, src. With none, dst keeps
// its value.
int CPQDSFW::AssignDSTransitionRegs(DSTransitionRegs* dst, DSTransitionRegs* src, DSInput const* in,
                                    DSOutput const* out) {
    if (dst == nullptr) return 0;
    if (in != nullptr)
        *dst = triple_of(in->iHWReg);
    else if (out != nullptr)
        *dst = triple_of(out->iHWReg);
    else if (src != nullptr)
        *dst = *src;
    return 0;
}

int CPQDSFW::TransitionRegsToOutput(DSOutput* out, DSTransitionRegs& r) {
    if (out == nullptr) return 0;
    out->iHWReg.tdshp_gain_mid = r.tdshp_gain_mid;
    out->iHWReg.tdshp_gain_high = r.tdshp_gain_high;
    out->iHWReg.tdshp_gain = r.tdshp_gain;
    return 0;
}

int CPQDSFW::GetTransitionRegWeight(DSTransitionRegs* r) {
    return r == nullptr ? 0 : static_cast<int>(weight(*r));
}

// 0 means equal gains or a null pointer, not equal weight. High-band gains of 1 and 0 both weigh 0
// after rounding, yet the result is 1.
int CPQDSFW::ComparedDSTransitionRegs(DSTransitionRegs* a, DSTransitionRegs* b) {
    if (a == nullptr || b == nullptr || same(*a, *b)) return 0;
    return weight(*a) < weight(*b) ? -1 : 1;
}

// The first value is the target and the second the start.
unsigned CPQDSFW::ModeInterpolation(unsigned a, unsigned b, int k, int n) { return step_value(a, b, k, n); }

int CPQDSFW::onTransition(DSTransitionSettings const& s) {
    const int n = s.iStep;
    const int c = mTransitionCount;
    mTransitionCount = c + 1;
    // With n = 4, counts 0 to 3 give steps 1 to 4. A step count below 1 jumps straight to the
    // target. Each step is computed from the fixed start, so rounding errors do not add up.
    if (c < n && n >= 1) {
        mCurrentRegs.tdshp_gain_mid = step_value(mTargetRegs.tdshp_gain_mid, mStartRegs.tdshp_gain_mid, c + 1, n);
        mCurrentRegs.tdshp_gain_high = step_value(mTargetRegs.tdshp_gain_high, mStartRegs.tdshp_gain_high, c + 1, n);
        mCurrentRegs.tdshp_gain = step_value(mTargetRegs.tdshp_gain, mStartRegs.tdshp_gain, c + 1, n);
    } else {
        mCurrentRegs = mTargetRegs;
    }
    return 0;
}

int CPQDSFW::onTransition() { return onTransition(mTransitionDirection != 0 ? mSmoothToSharp : mSharpToSmooth); }

namespace vt::ds {

// Carries one frame from input to output: follow the host when disabled, otherwise retarget if the
// host's gains changed, then finish or advance one step, and write the result.
void transition_step(CPQDSFW& e, DSInput const* input, DSOutput* output) {
    static char const fn[] = "onCalculate";
    const bool info = log_on(e, kDSInfo);
    if (!e.mTransitionEnable) {
        if (info) VT_DS_LOG(fn, "Transition state : disable \n");
        output->iHWReg = input->iHWReg;
        // Target and current follow the host even while disabled, so a transition enabled later
        // starts from the gains last put out.
        e.mTargetRegs = triple_of(output->iHWReg);
        e.mCurrentRegs = e.mTargetRegs;
        e.mTransitionCount = 0;
        return;
    }
    if (e.mShpStep >= 0) {
        e.mSmoothToSharp.iStep = e.mShpStep;
        e.mSharpToSmooth.iStep = e.mShpStep;
    }
    if (info) {
        VT_DS_LOG(fn, "Transition state : enable \n");
        VT_DS_LOG(fn, "SmoothToSharp = %d, SharpToSmooth = %d \n", e.mSmoothToSharp.iStep, e.mSharpToSmooth.iStep);
    }
    const DSTransitionRegs host = triple_of(input->iHWReg);
    if (!same(host, e.mTargetRegs)) {
        if (info) VT_DS_LOG(fn, "Call AssignDSTransitionRegs() \n");
        e.mTransitionCount = 0;
        e.mTargetRegs = host;
        // Starting from the current gains avoids a jump when the host changes its target in the
        // middle of a blend.
        e.mStartRegs = e.mCurrentRegs;
        // 1 selects the smooth-to-sharp step count. Different gains of equal weight count as
        // rising.
        e.mTransitionDirection =
            same(e.mTargetRegs, e.mCurrentRegs) ? 0 : (weight(e.mTargetRegs) >= weight(e.mCurrentRegs) ? 1 : 0);
    }
    // Tested before stepping, so the flag is cleared on the frame after the one that reached the
    // target: the fifth for a four-step blend.
    if (same(e.mTargetRegs, e.mCurrentRegs)) {
        if (info) VT_DS_LOG(fn, "Transition has been finished \n");
        e.mTransitionEnable = false;
        e.mTransitionCount = 0;
    } else {
        if (info) VT_DS_LOG(fn, "Call onTransition() \n");
        e.onTransition();
    }
    // The full copy must come first, or it would overwrite the three blended gains.
    output->iHWReg = input->iHWReg;
    e.TransitionRegsToOutput(output, e.mCurrentRegs);
}

}  // namespace vt::ds
