// Blue-light filter: the long diagnostic tables of a frame.
#include "color/color_internal.h"
#include "vistune_platform.h"

namespace vt {
namespace color {
namespace {

// Prints a frame's settings and its hue-wheel tuning to the Android debug log, all under the name
// of the calling step. onCalculate calls log_frame_settings before it computes anything and
// log_tuning after the output is written. Both only read their argument, and neither checks the
// log level, so the caller has to do that. Arrays of 20 are split into two lines of ten.
constexpr char const kFn[] = "onCalculate";

// The format must hold one %s and then exactly nine float conversions, because it is passed on as
// a variable and the arguments have to match it. The matrix is printed row by row.
void log9(char const* fmt, float const* m) {
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, fmt, kFn, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

// Ten values of an array, printed as "name[ 0- 9]" or "name[10-19]".
void log10(char const* fmt, float const* v) {
    // Reads ten values from v onward, so a caller passes the array for the first half and the
    // array + 10 for the second.
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, fmt, kFn, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                        v[9]);
}

}  // namespace

// The intermediate points come from the object and were left there by its last TargetWhiteUpdate;
// the tuning and the results come from Reg. The lines therefore describe the state the frame is
// about to use.
void log_frame_settings(AmbreliteShield const& s) {
    const AmbreliteReg& r = *s.Reg;
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                        "%s: [Org_x1 Org_y1] (%.2f,%.2f) [yellow_x2 yellow_y2] (%.2f,%.2f) [nonAmb_rotx "
                        "nonAmb_roty] (%.2f,%.2f)",
                        kFn, s.Org_x1, s.Org_y1, s.yellow_x2, s.yellow_y2, s.nonAmb_rotx, s.nonAmb_roty);
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: [Trg_OLD_x Trg_OLD_y] (%.2f,%.2f)  [Trg_NEW_x Trg_NEW_y] (%.2f,%.2f)",
                        kFn, s.Trg_OLD_x, s.Trg_OLD_y, s.Trg_NEW_x, s.Trg_NEW_y);
    // This is the blended target that the gains were made from, after the two candidate points
    // above were mixed.
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: [after nonAmb] (%.2f,%.2f)", kFn, r.Tar_x, r.Tar_y);
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Enable:%d, Level: %d, MaxPercentage: %.2f", kFn,
                        s.Enable ? 1 : 0, s.Level, r.MaxPercentage);
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                        "%s: [Panel XYZ] R(%.2f,%.2f,%.2f) G(%.2f,%.2f,%.2f) B(%.2f,%.2f,%.2f)", kFn, r.RX, r.RY,
                        r.RZ, r.GX, r.GY, r.GZ, r.BX, r.BY, r.BZ);
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: TuneDx: %.2f, TuneDy: %.2f", kFn, r.TuneDx, r.TuneDy);
    log9("%s: CCORR:%.2f,%.2f,%.2f, %.2f,%.2f,%.2f, %.2f,%.2f,%.2f", r.CCORR);
    // Two decimals suit only a rough look: a shift of 0.004 prints as 0.00. getTuningField gives
    // the same values in thousandths.
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: RemainShiftEn:%d, ShiftDx:%.2f, ShiftDy:%.2f", kFn,
                        r.RemainShiftEn, r.ShiftDx, r.ShiftDy);
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Tar_x:%.2f, Tar_y:%.2f", kFn, r.Tar_x, r.Tar_y);
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: CT2Deg:%.2f; CT1Deg:%.2f; OriginalCT:%.1f", kFn, r.CT2Deg,
                        r.CT1Deg, r.OriginalCT);
    log9("%s: InvCCORR:%.2f,%.2f,%.2f, %.2f,%.2f,%.2f, %.2f,%.2f,%.2f", r.InvCCORR);
    // Each weight serves the knots whose number modulo 20 equals its index, so entry 3 applies to
    // knots 3, 23 and 43.
    log10("%s: BlueSatWeightF[ 0- 9]: %f,%f,%f,%f,%f,  %f,%f,%f,%f,%f,", r.BlueSatWeightF);
    log10("%s: BlueSatWeightF[10-19]: %f,%f,%f,%f,%f,  %f,%f,%f,%f,%f,", r.BlueSatWeightF + 10);
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: [Recover] W1:%f, WThr1:%f, W2:%f, WThr2:%f", kFn,
                        r.RecoverW1, r.RecoverWThr1, r.RecoverW2, r.RecoverWThr2);
}

// The indices appear in the slot order set by ash_tuning (magenta, red, skin, yellow, green, cyan,
// blue), which differs from the anchor order of the record.
void log_tuning(Color_Tuning const& t) {
    const int32_t* h = t.Hidx;
    __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: [Tuning] Hidx :%d,%d,%d,%d,%d,%d,%d", kFn, h[0], h[1], h[2],
                        h[3], h[4], h[5], h[6]);
    // Position n is wheel point n. The values are those left after Do_Tuning, not just the seven
    // anchors entered.
    log10("%s: [Tuning] Hue[ 0- 9]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f,", t.Hue);
    log10("%s: [Tuning] Hue[10-19]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f", t.Hue + 10);
    log10("%s: [Tuning] Sat1[ 0- 9]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f", t.Sat1);
    log10("%s: [Tuning] Sat1[10-19]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f", t.Sat1 + 10);
    log10("%s: [Tuning] Sat2[ 0- 9]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f", t.Sat2);
    log10("%s: [Tuning] Sat2[10-19]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f", t.Sat2 + 10);
    log10("%s: [Tuning] Luma[ 0- 9]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f", t.Luma);
    log10("%s: [Tuning] Luma[10-19]:%.2f,%.2f,%.2f,%.2f,%.2f,  %.2f,%.2f,%.2f,%.2f,%.2f", t.Luma + 10);
}

}  // namespace color
}  // namespace vt
