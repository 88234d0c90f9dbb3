// Low-ambient backlight compensation: in dim surroundings the backlight
// takes the host's low-light level and the remaining dimming moves into the
// colour matrix or the gamma gains.
#include <cmath>

#include "common/vt_math.h"
#include "vistune/color.h"
#include "vistune/common.h"
#include "vistune_platform.h"

namespace {

// Splits dimming between the backlight and the picture, one frame at a time. onCalculate compares
// the ambient reading with a threshold: in low light the backlight takes the host's mapped level
// and the channel gains go into the matrix or the gamma gains, otherwise the matrix passes through
// or the gains become 1.0. Settings live in Reg, where onInitCommon writes a full set of defaults
// and onInitPlatform then overrides some of them, so they must run in that order. The result
// depends on Reg and the current input, not on earlier frames.
constexpr char const kTag[] = "SB";
// A category prints while its level is below this value, so the initial level of 100 keeps it
// quiet.
constexpr int kLogPrint = 4;
// These values index both LogLevels and LogNames, so their order must match the names table in the
// constructor.
enum Category { kInput = 0, kOutput = 1, kRegDump = 2, kCalc = 3 };

// The backlight ceiling 2^bits - 1 (bits mod 32), unsigned.
uint32_t ceiling_of(int32_t bits) { return (1u << (static_cast<uint32_t>(bits) & 31u)) - 1u; }

// A matrix element in the 12-bit format: values that would round to 2048
// (+2.0 included) pack as 2047, not as -2.0.
uint32_t pack12(float x) {
    // The limit is tested on the unrounded value: 2047.5 / 1024 would round to 2048, which
    // unpack12 reads as -2.0.
    if (x >= 2047.5f / 1024.0f) return 2047u;
    if (x < -2.0f) x = -2.0f;
    // Negative values move to the upper half of the code range: -0.5 becomes 3.5 and packs as
    // 3584.
    if (x < 0.0f) x += 4.0f;
    const int32_t w = vt::sat_round<int32_t>(x * 1024.0f);
    return static_cast<uint32_t>(vt::clamp(w, 0, 4096));
}

// Inverse of pack12: 1024 gives 1.0, while 3584 gives 3.5, which is at or above 2.0 and so becomes
// -0.5.
float unpack12(uint32_t w) {
    float m = static_cast<float>(w) / 1024.0f;
    return m >= 2.0f ? m - 4.0f : m;
}

// The format must take one string and then nine floats, in row order.
void log9(char const* fmt, float const* m) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, fmt, "onCalculate", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
                        m[8]);
}

}  // namespace

RozedIrevodaver::RozedIrevodaver()
    : LogService(new PQLoggingMechanism(4)), LogNames(new char*[4]), LogLevels{100, 100, 100, 100},
      Reg(new RozedIrevodaverReg()) {
    static char names[4][12] = {"SB_Input", "SB_Output", "SB_Reg", "SB_Calc"};
    // The strings have static storage and are shared by all instances; only the pointer array
    // belongs to the object.
    for (int i = 0; i < 4; ++i) LogNames[i] = names[i];
}

RozedIrevodaver::~RozedIrevodaver() {
    delete LogService;
    // Frees the pointer array alone, since the names it points to are static.
    delete[] LogNames;
    delete Reg;
}

// Replaces the whole of Reg, so calling it after onInitPlatform or a setter discards their values.
void RozedIrevodaver::onInitCommon() {
    *Reg = {1, 8192, 10239, 10, 0, 1, 1};
    if (LogLevels[kCalc] < kLogPrint) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: onInitCommon", "onInitCommon");
}

void RozedIrevodaver::onInitPlatform(RozedIrevodaverInitParam const& p) {
    int32_t* dst[6] = {&Reg->sb_als_th, &Reg->max_level, &Reg->real_backlight_bit,
                       &Reg->HW_sel,    &Reg->gain_num,  &Reg->bl_source};
    // Must list the fields in the same order as dst, because the loop pairs them by index.
    int32_t const* src[6] = {p.sb_als_th, p.max_level, p.real_backlight_bit, p.HW_sel, p.gain_num, p.bl_source};
    // A null pointer means "not supplied" and keeps the value already in Reg.
    for (int i = 0; i < 6; ++i)
        if (src[i] != nullptr) *dst[i] = *src[i];
    if (LogLevels[kCalc] < kLogPrint)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: onInitPlatform", "onInitPlatform");
}

void RozedIrevodaver::setEnabled(bool on) {
    Reg->sb_fw_en = on ? 1 : 0;
    if (LogLevels[kCalc] < kLogPrint)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: setEnabled, sb_fw_en = %d", "setEnabled", Reg->sb_fw_en);
}

bool RozedIrevodaver::getEnabled() {
    if (LogLevels[kCalc] < kLogPrint)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: getEnabled, sb_fw_en = %d", "getEnabled", Reg->sb_fw_en);
    // Any nonzero value reads as enabled here, while onCalculate tests for exactly 1; setEnabled
    // stores only 0 or 1, for which the two agree.
    return Reg->sb_fw_en != 0;
}

void RozedIrevodaver::setALSthred(unsigned int th) {
    Reg->sb_als_th = vt::i32(th);
    if (LogLevels[kCalc] < kLogPrint)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: setALSthred, sb_als_th = %d", "setALSthred", Reg->sb_als_th);
}

unsigned int RozedIrevodaver::getALSthred() {
    if (LogLevels[kCalc] < kLogPrint)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: getALSthred, sb_als_th = %d", "getALSthred", Reg->sb_als_th);
    return vt::u32(Reg->sb_als_th);
}

namespace {

// Column j of the host's matrix scaled by gain j.
void compensate_matrix(RozedIrevodaverInput const& in, float const* g, RozedIrevodaverOutput* out, bool log) {
    float m[9], d[9] = {}, n[9];
    for (int i = 0; i < 9; ++i) m[i] = unpack12(in.ccorr[i]);
    // The diagonal matrix d is built for the log only; the product below uses the gains directly.
    for (int j = 0; j < 3; ++j) d[4 * j] = g[j];
    // Equals m times diag(g), so each gain acts on an input channel before the host's matrix mixes
    // them. An element of 1024 (1.0) with gain 0.5 becomes 0.5 and packs as 512.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) n[3 * r + c] = m[3 * r + c] * g[c];
    if (log) {
        log9("%s: pre_CCORR: %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f", m);
        log9("%s: SB_CCORR: %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f", d);
        log9("%s: new_CCORR: %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f", n);
    }
    for (int i = 0; i < 9; ++i) out->ccorr[i] = pack12(n[i]);
}

// Each block has its own category level, so register, input and output dumps can be switched
// separately.
void log_frame(RozedIrevodaverReg const& r, int32_t const* levels, RozedIrevodaverInput const& in,
               RozedIrevodaverOutput const& out) {
    const char* fn = "onCalculate";
    if (levels[kRegDump] < kLogPrint)
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: SW reg: sb_fw_en = %d, sb_als_th = %d, max_level = %d, real_backlight_bit = %d, "
                            "HW_sel = %d, gain_num = %d ",
                            fn, r.sb_fw_en, r.sb_als_th, r.max_level, r.real_backlight_bit, r.HW_sel, r.gain_num);
    if (levels[kInput] < kLogPrint) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: Input:  brightness_in = %d, BLMapping = %d, mode = %d, ALS_value = %d ", fn,
                            vt::i32(in.brightness_in), vt::i32(in.BLMapping), vt::i32(in.mode), in.ALS_value);
        // With any other gain_num only RGain is printed, as onCalculate then uses it for all three
        // channels.
        if (r.gain_num == 3)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Input Gain:  RGain = %d, GGain = %d, BGain = %d ", fn,
                                vt::i32(in.RGain), vt::i32(in.GGain), vt::i32(in.BGain));
        else
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Input Gain:  RGain = %d ", fn, vt::i32(in.RGain));
        const uint32_t* m = in.ccorr;
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Input CCORR: %d, %d, %d, %d, %d, %d, %d, %d, %d", fn,
                            vt::i32(m[0]), vt::i32(m[1]), vt::i32(m[2]), vt::i32(m[3]), vt::i32(m[4]), vt::i32(m[5]),
                            vt::i32(m[6]), vt::i32(m[7]), vt::i32(m[8]));
    }
    if (levels[kOutput] < kLogPrint) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Output:  activeTrigger = %d, brightness_out = %d ", fn,
                            vt::i32(out.activeTrigger), vt::i32(out.brightness_out));
        const uint32_t* m = out.ccorr;
        if (r.HW_sel == 0)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Output CCORR: %d, %d, %d, %d, %d, %d, %d, %d, %d", fn,
                                vt::i32(m[0]), vt::i32(m[1]), vt::i32(m[2]), vt::i32(m[3]), vt::i32(m[4]),
                                vt::i32(m[5]), vt::i32(m[6]), vt::i32(m[7]), vt::i32(m[8]));
        else
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Output GMA: %.6f, %.6f, %.6f", fn, out.gamma_gain[0],
                                out.gamma_gain[1], out.gamma_gain[2]);
    }
}

}  // namespace

// Writes only the fields that the current settings select; the others in out keep what the caller
// had there.
void RozedIrevodaver::onCalculate(RozedIrevodaverInput const& in, RozedIrevodaverOutput* out) {
    LogService->logStateUpdate(LogNames, LogLevels);
    if (out == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null output ignored", "onCalculate");
        return;
    }
    const RozedIrevodaverReg& r = *Reg;
    // 10 bits give a ceiling of 1023; a bit count of 0 or 32 gives 0, which forces the clipped
    // backlight to 0.
    const uint32_t ceiling = ceiling_of(r.real_backlight_bit);
    // The threshold itself counts as low light, since the comparison is inclusive.
    const bool low_light = r.sb_fw_en == 1 && in.ALS_value <= r.sb_als_th;
    if (!low_light) {
        out->activeTrigger = 0;
        if (r.bl_source == 1) {
            out->brightness_out = in.BLMapping < ceiling ? in.BLMapping : ceiling;
        } else if (r.bl_source == 0) {
            // Rescales from 0..max_level to 0..ceiling. With max_level 10239 and a ceiling of
            // 1023, an input of 5120 gives about 511.55 and rounds to 512.
            const float level = static_cast<float>(in.brightness_in) / static_cast<float>(r.max_level) *
                                static_cast<float>(ceiling);
            const int64_t v = vt::sat_round<int64_t>(level);
            // The clamp is done in 64 bits before narrowing, so an input above max_level ends at
            // the ceiling instead of wrapping.
            out->brightness_out = static_cast<uint32_t>(vt::clamp<int64_t>(v, 0, ceiling));
        }
        if (r.HW_sel == 1) {
            out->gamma_gain[0] = out->gamma_gain[1] = out->gamma_gain[2] = 1.0f;
        } else if (r.HW_sel == 0) {
            // Copies the packed words as they are, so no unpack and repack rounding touches the
            // host's matrix.
            for (int i = 0; i < 9; ++i) out->ccorr[i] = in.ccorr[i];
        }
    } else {
        out->activeTrigger = 1;
        // bl_source plays no part in low light: BLMapping is used whatever the source setting.
        out->brightness_out = in.BLMapping < ceiling ? in.BLMapping : ceiling;
        float g[3];
        // Gains are fixed point with 8192 as 1.0, so 4096 means 0.5.
        g[0] = static_cast<float>(in.RGain) / 8192.0f;
        // Unless gain_num is 3, the red gain drives green and blue too, which dims without
        // shifting the colour balance.
        g[1] = r.gain_num == 3 ? static_cast<float>(in.GGain) / 8192.0f : g[0];
        g[2] = r.gain_num == 3 ? static_cast<float>(in.BGain) / 8192.0f : g[0];
        if (r.HW_sel == 1) {
            for (int i = 0; i < 3; ++i) out->gamma_gain[i] = g[i];
        } else if (r.HW_sel == 0) {
            compensate_matrix(in, g, out, LogLevels[kCalc] < kLogPrint);
        }
    }
    // Runs last because it prints the finished output.
    log_frame(r, LogLevels, in, *out);
}
