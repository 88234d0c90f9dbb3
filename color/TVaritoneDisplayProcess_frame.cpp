// Ambient colour-sensor adaptation per sample and per reading: windows,
// factory calibration, change detection and debounce, light type, target
// white, and the gains and backlight that reach it.
#include <cmath>
#include <cstdlib>

#include "color/varitone_internal.h"
#include "vistune_platform.h"

using namespace vt::varitone;

namespace {

// Shared by all instances, like the sensor they read.
constexpr int32_t kCounterStart = 0x2000;  // stable count 2, change count 0
// Nonzero because GetColorTypeIndex divides by the last ratio. With TH at 100, a first ratio of
// 5900 is 93 parts per thousand away and keeps the type, while 6000 is 111 away and starts a new
// lookup.
constexpr double kRatioStart = 5400.0;
// Two counters in one word: the low 12 bits count changed windows, and each 4096 above them is one
// stable window since the last change. So 0x2001 is one change followed by two stable windows.
// Zero means nothing is pending, and it stays zero until a window differs from the reference.
int32_t g_debounce = kCounterStart;
double g_last_ratio = kRatioStart;
// Row found by the last lookup, kept while readings are too dim or the ratio has hardly moved.
int32_t g_light_type = 0;

// The order R, G, B, C matches the gain and offset arrays of the factory block; an index outside 0
// to 2 selects C.
int32_t channel(TColorSensorValue const& v, int c) { return c == 0 ? v.R : c == 1 ? v.G : c == 2 ? v.B : v.C; }
void set_channel(TColorSensorValue& v, int c, int32_t x) { (c == 0 ? v.R : c == 1 ? v.G : c == 2 ? v.B : v.C) = x; }

}  // namespace

#ifdef VISTUNE_TEST_HOOKS
// These values outlive the process objects, so a test that needs first-window behaviour must reset
// them; building a new object does not.
void varitone_reset_shared_state() {
    g_debounce = kCounterStart;
    g_last_ratio = kRatioStart;
    g_light_type = 0;
}
#endif

int TVaritoneDisplayProcess::onSensorDebounce(int R, int G, int B, int C) {
    const TColorSensorValue v{0, R, G, B, C};
    return onSensorDebounce(v);
}

// Returns 1 when a window is ready. Its sum stays in SumValue only until the next sample arrives,
// so onCalculate has to run before then.
int TVaritoneDisplayProcess::onSensorSWAccumulate(TColorSensorValue const& s) {
    const TColorSensorDebounce& d = Reg->debounce;
    // The clearing waits for the sample after a full window because onCalculate still needs both
    // the sum and the count.
    if (SampleCount >= d.AT) {
        SampleCount = 0;
        ResetTColorSensorValue(*SumValue);
    }
    ++SampleCount;
    TColorSensorValueAdder(*SumValue, s);
    if (dbg(kDbgSamples))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Accumulate: (%d)%d, %d, %d, %d", "onSensorSWAccumulate",
                            SampleCount, s.R, s.G, s.B, s.C);
    if (SampleCount >= d.AT) {
        if (dbg(kDbgWindow))
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Accumulate Ready: %d, %d, %d, %d", "onSensorSWAccumulate",
                                SumValue->R, SumValue->G, SumValue->B, SumValue->C);
        return 1;
    }
    // A one-shot force ends a partial window early. Setting the count to AT lets onCalculate
    // accept the reading and makes the next sample open a fresh window.
    if (d.FC == 1) {
        SampleCount = d.AT;
        AssignTColorSensorValue(*SumValue, *RefValue);
        return 1;
    }
    return 0;
}

int TVaritoneDisplayProcess::SensorValueFactoryCalibrate() {
    const TColorSensorFactoryFactor& f = Reg->factory;
    for (int c = 0; c < 4; ++c) {
        // The offset is taken from the window sum, not from one sample, so it has to suit the AT
        // in use. The difference is formed in 64 bits and floored at zero, so a dark channel
        // cannot go negative.
        const int64_t v = std::max<int64_t>(0, static_cast<int64_t>(channel(*SumValue, c)) - f.offset[c]);
        // A gain of 10000 means 1.0, and the added 0.5 rounds. A sum of 1000 with offset 100 and
        // gain 12000 becomes 900 x 1.2 = 1080.
        set_channel(*SumValue, c, vt::sat_cast<int32_t>(f.gain[c] / 10000.0 * static_cast<double>(v) + 0.5));
    }
    return 0;
}

// Compares new window sum n with reference sum r. The per-sample levels are multiplied by AT
// because both values are sums.
int TVaritoneDisplayProcess::CheckIfAmbientChangedInSingleChannel(int n, int r) {
    const TColorSensorDebounce& d = Reg->debounce;
    // A zero reference has no relative change to measure, so one count of light is enough.
    if (r < 1) return n >= 1 ? 1 : 0;
    const int64_t at = d.AT;
    // Near-dark sums are ignored as too noisy for a ratio: with AT 5 and low_level 15, sums up to
    // 75 are no change, even after a bright reference.
    if (n <= at * d.low_level) return 0;
    const int64_t diff = std::llabs(static_cast<int64_t>(n) - r);
    // Dim references use a fixed step. With TH 100, AT 5 and abs_band 30, references up to 150
    // need a difference above 15, which equals the relative limit at 150, so the two rules meet
    // without a jump.
    if (r <= at * d.abs_band) return diff > vt::sat_mul(vt::sat_mul(d.TH, at), d.abs_band) / 1000 ? 1 : 0;
    // TH is in parts per thousand: at 100, a reference of 1000 needs a difference of at least 101.
    return 1000.0 / r * static_cast<double>(diff) > d.TH ? 1 : 0;
}

// One changed channel is enough to make the whole window count as changed.
int TVaritoneDisplayProcess::CheckIfAmbientChanged() {
    int changed = 0;
    for (int c = 0; c < 4; ++c)
        changed |= CheckIfAmbientChangedInSingleChannel(channel(*SumValue, c), channel(*RefValue, c));
    return changed;
}

// Returns 1 when a reading should be acted on. A change makes the window the new reference, then
// ST stable windows must follow. With AT 5 and ST 2, a change is reported after one changed and
// two stable windows, 15 samples in all. Later windows near that reference report nothing.
int TVaritoneDisplayProcess::onSensorDebounce(TColorSensorValue const& sample) {
    if (onSensorSWAccumulate(sample) != 1) return 0;
    // Calibration comes before the comparison because RefValue is filled from calibrated sums.
    SensorValueFactoryCalibrate();
    const TColorSensorValue& s = *SumValue;
    TColorSensorDebounce& d = Reg->debounce;
    const char* fn = "onSensorDebounce";
    if (CheckIfAmbientChanged()) {
        if (dbg(kDbgEvents))
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: AmbientChanged: %d, %d, %d, %d", fn, s.R, s.G, s.B, s.C);
        *RefValue = s;
        // The mask drops the stable count, so waiting starts again at each change, and only the
        // change count grows.
        g_debounce = (g_debounce & 0xFFF) + 1;
        // Stepping back keeps the change count inside its 12 bits; a carry would look like a
        // stable window.
        if (g_debounce == 4095) g_debounce = 4080;
    } else if (g_debounce >= 1 && g_debounce <= INT32_MAX - 4096) {
        g_debounce += 4096;  // one more stable window (saturating when ST is never met)
    }
    // A force skips the ST wait. FC of 1 is used up here, while a larger value stays set and
    // reports at each full window.
    if (d.FC >= 1) {
        if (dbg(kDbgEvents)) {
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Force Change", fn);
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: SensorValue: %d, %d, %d, %d", fn, s.R, s.G, s.B, s.C);
        }
        g_debounce = 0;
        if (d.FC == 1) d.FC = 0;
        return 1;
    }
    // The mask keeps four bits of the stable count, so it compares as 0 to 15 and an ST above 15
    // is never met. The product is 64-bit because ST may be large.
    if (g_debounce < 1 || static_cast<int64_t>(g_debounce & 0xF000) < static_cast<int64_t>(d.ST) * 4096) return 0;
    if (dbg(kDbgEvents))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Debounce Ready, SensorValue: %d, %d, %d, %d", fn, s.R, s.G,
                            s.B, s.C);
    // Back to idle, so one change gives one report.
    g_debounce = 0;
    return 1;
}

int TVaritoneDisplayProcess::CheckIfSensorValueValidInSingleChannel(int v) {
    // The upper bound excludes full scale: with AT 5, a sum of 327674 passes and 327675 does not.
    // Zero is rejected too.
    return v >= 1 && static_cast<int64_t>(v) < static_cast<int64_t>(Reg->debounce.AT) * 65535 ? 1 : 0;
}

// All four channels must pass; otherwise the target falls back to the panel's white.
int TVaritoneDisplayProcess::CheckIfSensorValueValid() {
    const TColorSensorValue& s = *SumValue;
    return CheckIfSensorValueValidInSingleChannel(s.R) && CheckIfSensorValueValidInSingleChannel(s.G) &&
                   CheckIfSensorValueValidInSingleChannel(s.B) && CheckIfSensorValueValidInSingleChannel(s.C)
               ? 1
               : 0;
}

double TVaritoneDisplayProcess::colorRatio() const {
    const TColorSensorValue& s = *SumValue;
    const int32_t* w = Reg->calibration.clear_weight;
    // Clear light relative to weighted R, G and B, with 10000 meaning equal. For weights 14300,
    // 4700 and 13000, R = G = B = 1000 and C = 3200 give 3200 / 3200, so 10000. With no colour
    // light the result is infinite or NaN, which callers must exclude.
    return s.C / (w[0] / 10000.0 * s.R + w[1] / 10000.0 * s.G + w[2] / 10000.0 * s.B) * 10000.0;
}

int TVaritoneDisplayProcess::GetColorTypeIndex() {
    // This mode pins the type and returns before the shared ratio and type are touched.
    if (Reg->LTM == 1) return 8;
    const double ratio = colorRatio();
    if (dbg(kDbgDetail))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: C_RGBWeight: %f (%f)", "GetColorTypeIndex", ratio, g_last_ratio);
    const TColorSensorDebounce& d = Reg->debounce;
    const int64_t c = SumValue->C;
    // A non-finite ratio (no light in R, G, B) would freeze the type.
    if (std::isfinite(ratio) && c > static_cast<int64_t>(d.AT) * d.clear_level &&
        std::fabs(g_last_ratio - ratio) * 1000.0 / g_last_ratio > d.TH) {
        // Updated only when a lookup runs, so slow drift adds up against the old ratio until it
        // passes TH.
        g_last_ratio = ratio;
        int type = 9;
        // The first row whose ratio and clear limits both hold wins, so row order matters: a wide
        // row placed early hides later ones. Row 9 is the result when none match.
        for (int i = 0; i < 10; ++i) {
            const TColorSensorLightType& row = Reg->calibration.type[i];
            if (ratio < row.ratio_th && c < static_cast<int64_t>(row.clear_limit) * d.AT) {
                type = i;
                break;
            }
        }
        g_light_type = type;
    }
    return g_light_type;
}

// Turns the calibrated sum into a target in thousandths, so Y of 100000 is a luminance of 100.
int TVaritoneDisplayProcess::GetTargetXYZFromSensor(TXYZ& target) {
    const char* fn = "GetTargetXYZFromSensor";
    const int t = vt::clamp(GetColorTypeIndex(), 0, 9);
    const TColorSensorCalibrationFactor& cf = Reg->calibration;
    const TColorSensorLightType& row = cf.type[t];
    if (dbg(kDbgDetail)) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: ColorTypeIndex: %d", fn, t);
    if (dbg(kDbgMatrices))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: CalibrationData: %d, %d, %d, %d, %d, ", fn, row.x_factor,
                            cf.matrix[0], cf.matrix[1], cf.matrix[2], row.divisor);
    const TColorSensorValue& s = *SumValue;
    if (!CheckIfSensorValueValid()) {
        GetPanelWhite(target, Reg->panel);
        if (dbg(kDbgDetail))
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: InValidValue: %d, %d, %d", fn, s.R, s.G, s.B);
    } else {
        float m[9];
        for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(cf.matrix[i]) / 10000.0f;
        const float r = static_cast<float>(s.R), g = static_cast<float>(s.G), b = static_cast<float>(s.B);
        const float d = static_cast<float>(row.divisor) / 10000.0f;
        const float at = static_cast<float>(Reg->debounce.AT);
        const float xf = row.x_factor / 10000.0f, yf = row.y_factor / 10000.0f, zf = row.z_factor / 10000.0f;
        // Dividing by AT turns the sum back into a per-sample mean, so the target does not depend
        // on the window length.
        target.X = vt::sat_cast<int32_t>(xf * (m[0] * r + m[1] * g + m[2] * b) / d / at * 1000.0f);
        target.Y = vt::sat_cast<int32_t>(yf * (m[3] * r + m[4] * g + m[5] * b) / d / at * 1000.0f);
        target.Z = vt::sat_cast<int32_t>((m[6] * r + m[7] * g + m[8] * b) * zf / d / at * 1000.0f);
        const int32_t lo = std::min(target.X, std::min(target.Y, target.Z));
        if (lo < 0) {
            if (dbg(kDbgDetail))
                __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: MinXYZ < 0: %d, %d, %d", fn, target.X, target.Y,
                                    target.Z);
            // One amount is added to all three, which keeps their differences and puts the lowest
            // at min_target. With min_target 12 and a lowest value of -500, 12500 is added and the
            // lowest becomes 12000.
            TXYZValueAdder(target, store32(static_cast<int64_t>(Reg->debounce.min_target) * 1000 - lo));
        }
        if (Reg->LTM == 1) {
            // The type is 8 in this mode, so the X and Z factors slide from row 8 toward row 9 as
            // the ratio rises. Thresholds of 5800 and 12000 with a ratio of 8900 give a weight of
            // 0.5. The weight is not capped above row 9.
            const double ratio = colorRatio();
            const TColorSensorLightType& top = cf.type[9];
            if (ratio > row.ratio_th) {
                if (dbg(kDbgDetail))
                    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: BaseTargetXYZ: %d, %d, %d (%f)", fn, target.X,
                                        target.Y, target.Z, ratio);
                // The threshold span in double: tuned thresholds may be any 32-bit values.
                const double w = (ratio - row.ratio_th) /
                                 (static_cast<double>(top.ratio_th) - static_cast<double>(row.ratio_th));
                const double xt = row.x_factor, zt = row.z_factor;
                // Dividing by the old factor undoes the scaling already applied before the blended
                // factor goes in. Y keeps its row factor, so luminance does not move.
                target.X = vt::sat_cast<int32_t>(target.X / xt * (xt + w * (top.x_factor - xt)));
                target.Z = vt::sat_cast<int32_t>((zt + w * (top.z_factor - zt)) * target.Z / zt);
            }
        }
    }
    CheckAndFixTXYZValueRange(target);
    return 1;
}

namespace {

constexpr char const kGainFn[] = "GetRGBGainBYStandardFormulaCorrection";

// Gains that turn the panel's white into the target chromaticity at unit
// luminance, the largest 1.0. False when the panel gives no finite gains.
bool white_point_gains(TRGBXYZ const& p, TXYZ const& tgt, double target_y, bool log_matrices, bool log_detail,
                       double* g) {
    // Dividing by the white's luminance makes the middle row of the matrix sum to 1, so gains of
    // 1, 1, 1 reproduce the panel's white at Y = 1.
    const double yw = static_cast<double>(p.RY) + p.GY + p.BY;
    double pm[3][3] = {{p.RX / yw, p.GX / yw, p.BX / yw}, {p.RY / yw, p.GY / yw, p.BY / yw},
                       {p.RZ / yw, p.GZ / yw, p.BZ / yw}};
    double inv[3][3];
    double* pin[3] = {pm[0], pm[1], pm[2]};
    double* pout[3] = {inv[0], inv[1], inv[2]};
    GetReverseMatrix(pin, pout, 3);
    if (log_matrices)
        for (int r = 0; r < 3; ++r) {
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Matrix: %.5f, %.5f, %.5f", kGainFn, pm[r][0], pm[r][1],
                                pm[r][2]);
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: ReverseMatrix: %.5f, %.5f, %.5f", kGainFn, inv[r][0],
                                inv[r][1], inv[r][2]);
        }
    double xyz[3] = {tgt.X / (1000.0 * target_y), 1.0, tgt.Z / (1000.0 * target_y)};
    GetMatrix33MultiplyMatrix31(pout, xyz, g);
    if (log_detail)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: OriginalGain=%.4f, %.4f, %.4f", kGainFn, g[0], g[1], g[2]);
    const double lo = std::min(g[0], std::min(g[1], g[2]));
    double hi = std::max(g[0], std::max(g[1], g[2]));
    // A negative gain means the target lies outside the panel's gamut. All gains are lifted
    // equally: 1.2, 0.9, -0.1 become 1.3, 1.0, 0 and then 1, 0.77, 0.
    if (lo < 0) {
        for (int c = 0; c < 3; ++c) g[c] -= lo;
        hi -= lo;
    }
    for (int c = 0; c < 3; ++c) g[c] /= hi;
    // The inverse reports no error itself, so a zero pivot shows up here as infinity or NaN.
    return std::isfinite(g[0]) && std::isfinite(g[1]) && std::isfinite(g[2]);
}

// The backlight that brings the panel's white toward the target luminance,
// the brightness fallback, and the gains blended with the strength.
uint32_t blend_with_strength(TVaritoneDisplayReg const& reg, uint32_t in_backlight, double target_y, bool log,
                             double* g) {
    const TRGBXYZ& p = reg.panel;
    const TColorSensorCalibrationFactor& cf = reg.calibration;
    uint32_t backlight = reg.BL_EN != 0 ? 1023u : in_backlight;
    // Luminance at full gains, taken before the strength blend below changes them.
    const double final_y = (p.RY * g[0] + p.GY * g[1] + p.BY * g[2]) / 1000.0;
    const double target_y2 = target_y * cf.target_gain / 10000.0;
    if (log) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TargetY=%.2f FinalY=%.2f", kGainFn, target_y2, final_y);
    // 65025 is 255 x 255, so both strengths at 255 give full effect; 212 and 192 give about 0.63.
    const double w = static_cast<double>(reg.STR) * reg.STR2 / 65025.0;
    if (final_y > target_y2 && reg.BL_EN != 0) {
        // Dims in proportion to the excess, weighted by strength: final 400, target 200 and weight
        // 0.5 give about 767 of 1023.
        backlight = vt::sat_cast<uint32_t>((1.0 - w) * 1023.0 + w * target_y2 * 1023.0 / final_y);
        if (log) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: FinalBacklight=%d", kGainFn, vt::i32(backlight));
    }
    if (final_y < target_y2 && cf.fallback_en == 1) {
        if (log)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: BeforeFallBackGain=%.4f, %.4f, %.4f (%.4f)", kGainFn, g[0],
                                g[1], g[2], w);
        const double limit = target_y2 * cf.fallback_limit / 255.0;
        if (limit > target_y2) {
            // Here f is above 1, and the formula equals 1 - (1 - g) / f, which pulls gains toward
            // 1 to win back brightness. With f = 2, a gain of 0.5 becomes 0.75 and a gain of 1
            // stays.
            const double f = limit / final_y;
            for (int c = 0; c < 3; ++c) g[c] = (g[c] + f - 1.0) / f;
        }
    }
    // Weight 0 leaves gains at 1. The floor matters when strengths above 255 push the weight past
    // 1, where small gains would turn negative.
    for (int c = 0; c < 3; ++c) g[c] = std::max(0.0, (1.0 - w) + w * g[c]);
    if (log)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: FinalGain=%.4f, %.4f, %.4f (%.4f)", kGainFn, g[0], g[1], g[2], w);
    return backlight;
}

// Column j of the host's matrix scaled by gain j.
void scale_columns(TCcorrConfig const& in, double const* g, bool log, TCcorrConfig& out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out.ccorr[3 * r + c] = vt::sat_cast<uint32_t>(g[c] * in.ccorr[3 * r + c] + 0.5);
        if (log) {
            const uint32_t* o = &out.ccorr[3 * r];
            const uint32_t* i = &in.ccorr[3 * r];
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %d, %d, %d", kGainFn, vt::i32(o[0]), vt::i32(o[1]),
                                vt::i32(o[2]));
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: (%d, %d, %d)", kGainFn, vt::i32(i[0]), vt::i32(i[1]),
                                vt::i32(i[2]));
        }
    }
}

}  // namespace

// Needs TargetXYZ already filled by GetTargetXYZFromSensor. On -1 the output is left as it was.
int TVaritoneDisplayProcess::GetRGBGainBYStandardFormulaCorrection(TVaritoneDisplayInput const& in,
                                                                    TVaritoneDisplayOutput* out) {
    TXYZ& tgt = *TargetXYZ;
    const double target_y = tgt.Y / 1000.0;
    if (tgt.Y < 1) tgt.Y = 1;
    if (target_y < Reg->debounce.min_target) {
        if (dbg(kDbgDetail))
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [autoCcorrAlg] TargetY is too low", kGainFn);
        return -1;
    }
    double g[3];
    // A panel whose inversion meets a zero pivot gives no usable gains.
    if (!white_point_gains(Reg->panel, tgt, target_y, dbg(kDbgMatrices), dbg(kDbgDetail), g)) return -1;
    out->backlight = blend_with_strength(*Reg, in.backlight, target_y, dbg(kDbgDetail), g);
    scale_columns(in.ccorr, g, dbg(kDbgDetail), out->ccorr);
    return 1;
}

// Runs before the gains are computed, so the settings are logged even when the calculation then
// returns -1.
void TVaritoneDisplayProcess::logSettings() const {
    const TVaritoneDisplayReg& r = *Reg;
    const char* fn = "onCalculate";
    const TColorSensorFactoryFactor& f = r.factory;
    const TColorSensorDebounce& d = r.debounce;
    const TRGBXYZ& p = r.panel;
    // Each line while bit 5 is still set.
    if (dbg(kDbgSettings))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Settings: EN=%d, STR=%d(%d), BL_EN=%d, LTM=%d", fn, r.EN, r.STR,
                            r.STR2, r.BL_EN, r.LTM);
    if (dbg(kDbgSettings))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: FactoryFactor1: %d, %d, %d, %d (%x)", fn, f.gain[0], f.gain[1],
                            f.gain[2], f.gain[3], r.tag);
    if (dbg(kDbgSettings))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: FactoryFactor2: %d, %d, %d, %d", fn, f.offset[0], f.offset[1],
                            f.offset[2], f.offset[3]);
    if (dbg(kDbgSettings))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Debounce: TH=%d, FC=%d, ST=%d, AT=%d", fn, d.TH, d.FC, d.ST, d.AT);
    if (dbg(kDbgSettings)) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: PanelXYZ R: %d, %d, %d", fn, p.RX, p.RY, p.RZ);
    if (dbg(kDbgSettings)) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: PanelXYZ G: %d, %d, %d", fn, p.GX, p.GY, p.GZ);
    if (dbg(kDbgSettings)) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: PanelXYZ B: %d, %d, %d", fn, p.BX, p.BY, p.BZ);
}

int TVaritoneDisplayProcess::onCalculate(TVaritoneDisplayInput const& in, TVaritoneDisplayOutput* out) {
    if (out == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null output ignored", "onCalculate");
        return -1;
    }
    // Refuses a partial window; after a full or forced one the count stays at AT until the next
    // sample.
    if (SampleCount < Reg->debounce.AT) return -1;
    GetTargetXYZFromSensor(*TargetXYZ);
    if (dbg(kDbgDetail))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TargetXYZ: %d, %d, %d", "onCalculate", TargetXYZ->X,
                            TargetXYZ->Y, TargetXYZ->Z);
    logSettings();
    return GetRGBGainBYStandardFormulaCorrection(in, out);
}
