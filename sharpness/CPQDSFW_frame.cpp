// The sharpness engine's frame: transition, scaling ratios, gains by ratio
// and user strength, the ultra-resolution boost and ISO-adaptive coring.
#include <cstring>

#include "sharpness/ds_blend.h"
#include "sharpness/ds_internal.h"
#include "vistune/common.h"

using namespace vt::ds;
using vt::shp::clamp_reg;

namespace {

// Gains of the user strength levels 1..5.
constexpr uint32_t kStrengthGain[5] = {8, 32, 64, 96, 128};
// Ultra-resolution gain offsets of the user levels 1 and 2.
constexpr int32_t kURStrengthClip[2] = {20, 40};

// Height 360 is small and 361 is not; width 480 is small and 481 is not.
constexpr uint32_t kSmallHeight = 361;  // sources below this height ...
constexpr uint32_t kSmallWidth = 480;   // ... or at most this wide are small

// Ratio of two lengths x1024 (unsigned), 0 for a zero divisor.
int length_ratio(uint32_t num, uint32_t den) { return den == 0 ? 0 : static_cast<int>((num << 10) / den); }

// Boost of a scaling ratio over its threshold: slope·d / 16 within
// [-1024, 4096], 0 at or below the threshold.
int64_t ratio_boost(int64_t ratio, int32_t threshold, int32_t slope) {
    // The threshold counts from 1:1, which is 1024. With threshold 1024 the boost starts above a
    // ratio of 2048: ratio 3072 and slope 8 give 8 * 1024 / 16 = 512.
    const int64_t d = ratio - (int64_t{threshold} + 1024);
    if (d <= 0) return 0;
    const int64_t b = vt::sat_mul(slope, d) / 16;
    // At -1024 boosted() takes the whole gain away, and at 4096 it adds four times the gain,
    // before its own limit of 255.
    return b < -1024 ? -1024 : (b > 4096 ? 4096 : b);
}

// gain + gain·boost / 1024, within 0..255.
uint32_t boosted(uint32_t gain, int64_t boost) {
    // Widened to 64 bits so the product cannot overflow. Gain 32 with boost 512 gives 32 + 16 =
    // 48; the division drops fractions, so gain 3 gives 4.
    return static_cast<uint32_t>(clamp_reg(int64_t{gain} + int64_t{gain} * boost / 1024, 0, 255));
}

// A computed register word limited to 0..255.
uint32_t reg8(int64_t v) { return static_cast<uint32_t>(clamp_reg(v, 0, 255)); }

// Either dimension alone makes a source small. UltraResolution spells out the exact opposite test,
// so the two have to change together.
bool small_source(DSInput const* in) { return in->SrcHeight < kSmallHeight || in->SrcWidth <= kSmallWidth; }

void log_strength(CPQDSFW const& e) {
    static char const fn[] = "DSCore";
    VT_DS_LOG(fn, "shp_strength_level = %d \n", e.mShpStrength);
    switch (e.mShpStrength) {
        case 1: VT_DS_LOG(fn, "use SHP strength level 1 for tuning \n"); break;
        case 2: VT_DS_LOG(fn, "use SHP strength level 2 for tuning \n"); break;
        case 3: VT_DS_LOG(fn, "use SHP strength level 3 for tuning \n"); break;
        case 4: VT_DS_LOG(fn, "use SHP strength level 4 for tuning \n"); break;
        case 5: VT_DS_LOG(fn, "use SHP strength level 5 for tuning \n"); break;
        default: VT_DS_LOG(fn, "use default SHP strength from Custom. files \n"); break;
    }
}

}  // namespace

// The stages hand their results on through output and depend on their order: the ratios feed
// DSCore and UltraResolution, both of which adjust the band gains, and ISOAdaptive derives the
// coring from the final gains.
void CPQDSFW::onCalculate(DSInput const* input, DSOutput* output) {
    if (input == nullptr || output == nullptr) {
        VT_DS_LOG(__func__, "input or output is NULL \n");
        return;
    }
    // Refreshes the log levels before the first log_on test of the frame.
    mLogger->logStateUpdate(const_cast<char**>(mLogNames), mLogLevels);
    if (log_on(*this, kDSInfo)) VT_DS_LOG(__func__, "DSFW::onCalculate \n");

    // Reuses the last result only when input and tuning are byte for byte the same and no
    // transition is running. With VideoImgSwitch at 0 the ISO filter still moves toward its input
    // on repeated frames, so those must be computed again.
    if (input->VideoImgSwitch != 0 && !mTransitionEnable && std::memcmp(input, &mLastInput, sizeof *input) == 0 &&
        std::memcmp(pDSReg, pDSRegLast, sizeof *pDSReg) == 0) {
        if (log_on(*this, kDSInfo)) VT_DS_LOG(__func__, "early jumpout from onCalculate \n");
        *output = mLastOutput;
        return;
    }

    transition_step(*this, input, output);
    // With the engine off, the output stays as the transition step left it, and the records of the
    // last frame are not updated.
    if (pDSReg->DS_en == 0) return;

    log_frame_input(*this, input);
    DSGetScalingRatio(input);
    DSCore(input, output);
    UltraResolution(input, output);
    ISOAdaptive(input, output);

    // Recorded at the end because UltraResolution may write user offsets into the tuning. The
    // snapshot then includes them, and an unchanged next frame can still compare equal.
    mLastInput = *input;
    mLastOutput = *output;
    *pDSRegLast = *pDSReg;
}

void CPQDSFW::DSGetScalingRatio(DSInput const* input) {
    if (input == nullptr) {
        VT_DS_LOG(__func__, "input is NULL \n");
        return;
    }
    // On each axis one ratio is real and the other is held at 1024, meaning 1:1. Width 1920 to
    // 3840 gives up 2048 and down 1024; equal widths give 1024 for both. A zero divisor yields 0.
    if (input->SrcWidth >= input->DstWidth) {
        iUpScalingRatioHoriz = 1024;
        iDownScalingRatioHoriz = length_ratio(input->SrcWidth, input->DstWidth);
    } else {
        iDownScalingRatioHoriz = 1024;
        iUpScalingRatioHoriz = length_ratio(input->DstWidth, input->SrcWidth);
    }
    // Height is judged separately, so one axis may be enlarged while the other is reduced.
    if (input->SrcHeight >= input->DstHeight) {
        iUpScalingRatioVert = 1024;
        iDownScalingRatioVert = length_ratio(input->SrcHeight, input->DstHeight);
    } else {
        iDownScalingRatioVert = 1024;
        iUpScalingRatioVert = length_ratio(input->DstHeight, input->SrcHeight);
    }
}

// Works in place on the gains already in output, so it must run once per frame on freshly set
// registers; a second pass would boost them again. Later steps override earlier ones: ratio boost,
// then small source, then user strength.
void CPQDSFW::DSCore(DSInput const* input, DSOutput* output) {
    if (input == nullptr || output == nullptr) {
        VT_DS_LOG(__func__, "input or output is NULL \n");
        return;
    }
    DSReg const& t = *pDSReg;
    DSHWReg& o = output->iHWReg;
    if (log_on(*this, kDSRegDump)) {
        VT_DS_LOG(__func__, "[DS] iUpSlope : %d, iUpThreshold : %d\n", t.iUpSlope, t.iUpThreshold);
        VT_DS_LOG(__func__, "[DS] iDownSlope : %d, iDownThreshold : %d\n", t.iDownSlope, t.iDownThreshold);
    }
    // The larger ratio counts, so strong scaling on a single axis is enough to trigger the boost.
    const int up = max2(iUpScalingRatioHoriz, iUpScalingRatioVert);
    const int down = max2(iDownScalingRatioHoriz, iDownScalingRatioVert);
    const int64_t bu = ratio_boost(up, t.iUpThreshold, t.iUpSlope);
    // The mid band gets the enlarging and reducing boosts together, the high band only the
    // enlarging one.
    const int64_t bt = bu + ratio_boost(down, t.iDownThreshold, t.iDownSlope);

    o.tdshp_gain_high = boosted(o.tdshp_gain_high, bu);
    o.tdshp_gain_mid = boosted(o.tdshp_gain_mid, bt);
    // Keeps each band's soft-coring gain from exceeding the gain just computed.
    if (o.tdshp_high_softcoring_gain > o.tdshp_gain_high) o.tdshp_high_softcoring_gain = o.tdshp_gain_high;
    if (o.tdshp_mid_softcoring_gain > o.tdshp_gain_mid) o.tdshp_mid_softcoring_gain = o.tdshp_gain_mid;

    // A small source takes the host's gains, quartered.
    if (small_source(input)) {
        // Read from input because the output's gain has been boosted by now: a host gain of 48
        // gives 12, whatever the scaling ratio.
        o.tdshp_gain_high = input->iHWReg.tdshp_gain_high >> 2;
        o.tdshp_gain_mid = input->iHWReg.tdshp_gain_mid >> 2;
    }
    if (log_on(*this, kDSInfo)) log_strength(*this);
    // A user level replaces both band gains, even for a small source: level 3 sets them to 64.
    // Other levels keep the computed gains, and the range test also keeps the table index valid.
    if (mShpStrength >= 1 && mShpStrength <= 5)
        o.tdshp_gain_high = o.tdshp_gain_mid = kStrengthGain[mShpStrength - 1];

    if (log_on(*this, kDSInfo, 5)) {
        VT_DS_LOG(__func__, "input->iHWReg.tdshp_gain_high = 0x%2.2X,  output->iHWReg.tdshp_gain_high = 0x%2.2X \n",
                  input->iHWReg.tdshp_gain_high, o.tdshp_gain_high);
        VT_DS_LOG(__func__, "input->iHWReg.tdshp_gain_mid = 0x%2.2X,  output->iHWReg.tdshp_gain_mid = 0x%2.2X \n",
                  input->iHWReg.tdshp_gain_mid, o.tdshp_gain_mid);
    }
}

// Moves seven registers by amounts that depend on the enlargement, starting from the values DSCore
// left. Small sources are passed over.
void CPQDSFW::UltraResolution(DSInput const* input, DSOutput* output) {
    if (input == nullptr || output == nullptr) {
        VT_DS_LOG(__func__, "input or output is NULL \n");
        return;
    }
    DSReg& t = *pDSReg;
    DSHWReg& o = output->iHWReg;
    log_ultra_res_in(*this, output);
    if (t.iUltraRes_en != 0 && input->SrcHeight >= kSmallHeight && input->SrcWidth > kSmallWidth) {
        // Unlike DSCore this takes the smaller ratio, so both axes have to be enlarged: 1920x1080
        // shown at 3840x1080 counts as 1024, no enlargement.
        const int r = min2(iUpScalingRatioHoriz, iUpScalingRatioVert);
        if (log_on(*this, kURInfo)) VT_DS_LOG(__func__, "UR_strength_level = %d \n", mURStrength);
        if (mURStrength == 1 || mURStrength == 2) {
            // The offsets go into the shared tuning, not a local copy, so they remain there after
            // this frame. Level 2 puts 40 into all four clip fields.
            const int32_t c = kURStrengthClip[mURStrength - 1];
            t.iUltraRes_gain_mid_clip0 = t.iUltraRes_gain_mid_clip1 = c;
            t.iUltraRes_gain_high_clip0 = t.iUltraRes_gain_high_clip1 = c;
        }
        // One segment for the seven blends: they share the ratio and thresholds.
        const int32_t urThr[3] = {t.iUltraRes_ratio_thr0, t.iUltraRes_ratio_thr1, t.iUltraRes_ratio_thr2};
        // The thresholds go in from thr0 to thr2; the built-in ones are 1024, 1178 and 1332, about
        // 1.0, 1.15 and 1.3 times.
        const vt::shp::Segment seg = vt::shp::locate(r, urThr);
        // The register is both the starting value and the destination, so each may be blended only
        // once per frame.
        auto blend = [&](uint32_t& reg, int32_t c0, int32_t c1) {
            const int32_t c[2] = {c0, c1};
            reg = static_cast<uint32_t>(vt::shp::blend_at(seg, static_cast<int>(reg), c, 0, 255));
        };
        blend(o.tdshp_gain_mid, t.iUltraRes_gain_mid_clip0, t.iUltraRes_gain_mid_clip1);
        blend(o.tdshp_gain_high, t.iUltraRes_gain_high_clip0, t.iUltraRes_gain_high_clip1);
        blend(o.edf_edge_gain, t.iUltraRes_edf_edge_gain_clip0, t.iUltraRes_edf_edge_gain_clip1);
        blend(o.edf_detail_gain, t.iUltraRes_edf_detail_gain_clip0, t.iUltraRes_edf_detail_gain_clip1);
        blend(o.edf_flat_gain, t.iUltraRes_edf_flat_gain_clip0, t.iUltraRes_edf_flat_gain_clip1);
        blend(o.tdshp_clip_thr, t.iUltraRes_clip_thr_clip0, t.iUltraRes_clip_thr_clip1);
        blend(o.tdshp_clip_ratio, t.iUltraRes_clip_ratio_clip0, t.iUltraRes_clip_ratio_clip1);
        // The blends may have changed the band gains, so the soft-coring limit is applied again.
        if (o.tdshp_high_softcoring_gain > o.tdshp_gain_high) o.tdshp_high_softcoring_gain = o.tdshp_gain_high;
        if (o.tdshp_mid_softcoring_gain > o.tdshp_gain_mid) o.tdshp_mid_softcoring_gain = o.tdshp_gain_mid;
    }
    if (log_on(*this, kURInfo, 5) || log_on(*this, kDSInfo, 5)) log_ultra_res_out(*this, output);
}

// Adapts coring and edge thresholds to the sensor's ISO. It computes into locals first and writes
// the registers at the end, because the soft-coring step still needs the old ones.
void CPQDSFW::ISOAdaptive(DSInput const* input, DSOutput* output) {
    if (input == nullptr || output == nullptr) {
        VT_DS_LOG(__func__, "input or output is NULL \n");
        return;
    }
    DSReg const& t = *pDSReg;
    if (t.iISO_en == 0) return;
    log_iso_tuning(*this);
    DSHWReg& o = output->iHWReg;

    // The filtered ISO: unsigned arithmetic with a logical shift.
    const uint32_t alpha = static_cast<uint32_t>(t.iISO_IIR_alpha);
    // When VideoImgSwitch is nonzero the ISO is used directly. Otherwise alpha out of 256 weights
    // the previous value: alpha 128, previous 400 and new 800 give (51200 + 102400) >> 8 = 600.
    const int iso = input->VideoImgSwitch != 0
                        ? static_cast<int>(input->inISOSpeed)
                        : static_cast<int>((alpha * static_cast<uint32_t>(mPrevISO) + input->inISOSpeed * (256u - alpha)) >> 8);
    // Kept in both modes, so filtering continues from the latest ISO after a switch.
    mPrevISO = iso;

    // One segment for the twelve blends: they share the ISO and thresholds.
    const int32_t isoThr[4] = {t.iISO_thr0, t.iISO_thr1, t.iISO_thr2, t.iISO_thr3};
    const vt::shp::Segment seg = vt::shp::locate(iso, isoThr);
    // The arguments arrive from clip2 down to clip0 and are turned round here, so that the offsets
    // rise in the same order as the thresholds.
    auto adapt = [&](uint32_t value, int32_t c2, int32_t c1, int32_t c0) {
        const int32_t c[3] = {c0, c1, c2};
        return vt::shp::blend_at(seg, static_cast<int>(value), c, 0, 255);
    };
// Builds the three field names from one stem, so a new group needs fields ending in _clip0, _clip1
// and _clip2.
#define VT_DS_ADAPT(v, g) adapt(v, t.g##_clip2, t.g##_clip1, t.g##_clip0)
    const int zero = VT_DS_ADAPT(o.tdshp_coring_zero, iCorZero);
    const int thr = VT_DS_ADAPT(o.tdshp_coring_thr, iCorThr);
    const int gain = VT_DS_ADAPT(o.tdshp_gain, iGain);
    const int highZero = VT_DS_ADAPT(o.tdshp_high_coring_zero, iHighCorZero);
    const int highThr = VT_DS_ADAPT(o.tdshp_high_coring_thr, iHighCorThr);
    const int midZero = VT_DS_ADAPT(o.tdshp_mid_coring_zero, iMidCorZero);
    const int midThr = VT_DS_ADAPT(o.tdshp_mid_coring_thr, iMidCorThr);
    const int flatTh = VT_DS_ADAPT(o.edf_flat_th, i_edf_flat_th);
    const int riseTh = VT_DS_ADAPT(o.edf_detail_rise_th, i_edf_detail_rise_th);
    // These three start from 0 instead of a register, so they hold only the ISO-dependent amount,
    // limited to 0..255, for the soft-coring step.
    const int corGain = VT_DS_ADAPT(0, iCorGain);
    const int highCorGain = VT_DS_ADAPT(0, iHighCorGain);
    const int midCorGain = VT_DS_ADAPT(0, iMidCorGain);
#undef VT_DS_ADAPT

    // Soft-coring from the old coring values; coring values from the new
    // soft-coring gains.
    const int high = static_cast<int>(o.tdshp_gain_high), mid = static_cast<int>(o.tdshp_gain_mid);
    // The overall band uses the gain just adapted to ISO, while the high and mid bands use the
    // gains from the earlier stages.
    const int soft = IsoAdpGetCorGain(gain, static_cast<int>(o.tdshp_softcoring_gain), zero, thr,
                                      static_cast<int>(o.tdshp_coring_value), corGain);
    const int highSoft = IsoAdpGetCorGain(high, static_cast<int>(o.tdshp_high_softcoring_gain), highZero, highThr,
                                          static_cast<int>(o.tdshp_high_coring_value), highCorGain);
    const int midSoft = IsoAdpGetCorGain(mid, static_cast<int>(o.tdshp_mid_softcoring_gain), midZero, midThr,
                                         static_cast<int>(o.tdshp_mid_coring_value), midCorGain);

    // Receives the soft-coring gain before it is limited; reg8 is applied only to what goes into
    // the registers.
    o.tdshp_coring_value = reg8(IsoAdpGetCorValue(zero, thr, gain, soft));
    o.tdshp_high_coring_value = reg8(IsoAdpGetCorValue(highZero, highThr, high, highSoft));
    o.tdshp_mid_coring_value = reg8(IsoAdpGetCorValue(midZero, midThr, mid, midSoft));
    o.tdshp_softcoring_gain = reg8(soft);
    o.tdshp_high_softcoring_gain = reg8(highSoft);
    o.tdshp_mid_softcoring_gain = reg8(midSoft);
    // The blends have already limited these values to 0..255, so a plain cast is enough.
    o.tdshp_coring_zero = static_cast<uint32_t>(zero);
    o.tdshp_coring_thr = static_cast<uint32_t>(thr);
    o.tdshp_gain = static_cast<uint32_t>(gain);
    o.tdshp_high_coring_zero = static_cast<uint32_t>(highZero);
    o.tdshp_high_coring_thr = static_cast<uint32_t>(highThr);
    o.tdshp_mid_coring_zero = static_cast<uint32_t>(midZero);
    o.tdshp_mid_coring_thr = static_cast<uint32_t>(midThr);
    o.edf_flat_th = static_cast<uint32_t>(flatTh);
    o.edf_detail_rise_th = static_cast<uint32_t>(riseTh);
}
