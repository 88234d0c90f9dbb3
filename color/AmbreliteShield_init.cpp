// Blue-light filter: construction, built-in and customer tuning, the tuning
// blob and the tuning-field access.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "color/color_internal.h"
#include "common/vt_blob.h"
#include "common/vt_cust.h"
#include "common/vt_math.h"
#include "vistune/common.h"
#include "vistune_platform.h"

namespace vt {
namespace color {

namespace {
// Fills and edits the tuning record Reg: built-in values first, then customer values, a checked
// binary blob and single-field writes, with matching reads. Reg is also addressed as an array of
// 4-byte words, so loops and field numbers can reach its members by position. onInitCommon has to
// run before onInitPlatform, because it overwrites words that the customer values go into.
// Single-field writes to the panel or target inputs recompute the white point at once, while a
// blob only replaces words. Recovery weights, saturation weights and anchors need no
// recomputation, since onCalculate reads them directly.
template <typename T>
T word_of(AmbreliteReg const& reg, int word) {
    T v;
    // Copying the bytes lets one word be read as a float or an integer without breaking the
    // aliasing rules. The word number is not checked, so it must lie inside the record.
    std::memcpy(&v, reinterpret_cast<unsigned char const*>(&reg) + 4 * word, 4);
    return v;
}
template <typename T>
void set_word(AmbreliteReg& reg, int word, T v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&reg) + 4 * word, &v, 4);
}
}  // namespace

float ash_float(AmbreliteReg const& reg, int word) { return word_of<float>(reg, word); }
void set_ash_float(AmbreliteReg& reg, int word, float v) { set_word(reg, word, v); }
int32_t ash_int(AmbreliteReg const& reg, int word) { return word_of<int32_t>(reg, word); }
void set_ash_int(AmbreliteReg& reg, int word, int32_t v) { set_word(reg, word, v); }

// An anchor takes five consecutive words: hue, sat1, sat2, luma, then the integer wheel index.
// Anchor 2 therefore starts at kAnchorFirstWord + 10 and its index is at + 14.
Anchor ash_anchor(AmbreliteReg const& reg, int a) {
    const int w = kAnchorFirstWord + 5 * a;
    return {ash_float(reg, w), ash_float(reg, w + 1), ash_float(reg, w + 2), ash_float(reg, w + 3),
            ash_int(reg, w + 4)};
}

namespace {

constexpr char const kUnableToLoad[] = "%s: Unable to load libvistune_cust.so";
// The 408 bytes are a size word, 396 bytes of payload, the check code at byte 400 and the checksum
// at byte 404.
constexpr uint32_t kBlobSize = 408;
constexpr uint32_t kBlobCode = 0x31412610u;
// The payload covers words 0-98, so it stops just before OriginalCT at word 99.
constexpr size_t kBlobPayload = 99 * 4;

// Built-in tuning; the adaptive initialisation differs in four places.
AmbreliteReg ash_defaults(bool adaptive) {
    // Zeroing first gives every field not set below a value of zero, among them TuneDx, TuneDy and
    // the hue, saturation and luma shifts of the anchors other than skin.
    AmbreliteReg r{};
    r.CT2Deg = 661.0f;
    r.CT1Deg = -5898.0f;
    r.MaxPercentage = 0.68f;
    if (adaptive) {
        r.RX = 188.1875f, r.RY = 98.375f, r.RZ = 11.4375f;
        r.GX = 171.5625f, r.GY = 347.625f, r.GZ = 52.5625f;
        r.BX = 109.625f, r.BY = 41.75f, r.BZ = 561.375f;
    } else {
        r.RX = 205.3377f, r.RY = 96.6295f, r.RZ = 0.0f;
        r.GX = 111.6184f, r.GY = 290.629f, r.GZ = 18.9541f;
        r.BX = 84.6642f, r.BY = 33.8657f, r.BZ = 445.8984f;
    }
    r.WX = 400.423f, r.WY = 421.2961f, r.WZ = 458.816f;
    // RecoverW1 is the start weight for knots 0-19 and RecoverW2 the one for knots 20-59.
    r.RecoverW1 = 0.05f;
    r.RecoverW2 = 0.32f;
    // A weight of 1 keeps the recovered saturation as it is; 0 would bring back the knot's input
    // saturation.
    for (float& w : r.BlueSatWeightF) w = 1.0f;
    r.SkinHue = -8.0f, r.SkinSat1 = -13.0f, r.SkinSat2 = -5.0f, r.SkinLuma = 10.0f, r.SkinHidx = 8;
    r.RedHidx = 4;
    r.YellowHidx = 11;
    r.GreenHidx = 14;
    r.CyanHidx = 17;
    r.BlueHidx = 19;
    r.MagentaHidx = 2;
    // With ratio 0 the target white is the tuned point alone; with 0.7 it is 30% tuned point and
    // 70% projected point.
    r.ash_mod_ratio = adaptive ? 0.7f : 0.0f;
    r.ash_mod_deg = 7;
    r.ash_level_para1 = 0.0f, r.ash_level_para2 = 750.0f, r.ash_level_para3 = -38.364f;
    r.blhi_th = 0.14f;
    r.cct_th = 6000;
    r.vavg_th = 64;
    r.lowv_level = 64;
    r.nonlinear_en = 0;
    r.index_cali = 1.0f;
    r.cali_en = adaptive ? 1 : 0;
    r.OriginalCT = 7831.0f;
    r.RemainShiftEn = 0;
    r.ShiftDx = 0.0f, r.ShiftDy = 0.0f;
    return r;
}

// The order must match the anchor order in the record, because onInitPlatform uses the same index
// for the name and for the words.
char const* const kAnchorNames[kAnchors] = {"Skin", "Red", "Yellow", "Green", "Cyan", "Blue", "Magenta"};

// floor(x + 0.5) (or truncation) as the getter's two's-complement word.
uint32_t round_word(float x) { return vt::u32(vt::sat_cast<int32_t>(std::floor(x + 0.5f))); }
// Drops the fraction, so an anchor shift loaded as -7.6 reads back as -7, while one written
// through setTuningField is whole and reads back exactly.
uint32_t trunc_word(float x) { return vt::u32(vt::sat_cast<int32_t>(x)); }

}  // namespace
}  // namespace color
}  // namespace vt

using namespace vt::color;

AmbreliteShield::AmbreliteShield()
    : Enable(false),
      Level(128),
      Percentage(0),
      Reserved(0),
      RefPanel{202.44417f, 98.5388f, 2.2133331f, 93.38078f, 272.2412f, 21.68944f,
               79.12268f,  29.22f,   399.83124f, 374.94757f, 400.0f,   423.7339f},
      index(0.05f),
      CctX(0.33f),
      CctY(0.33f),
      Org_x1(0), Org_y1(0), yellow_x2(0), yellow_y2(0), nonAmb_rotx(0), nonAmb_roty(0),
      Trg_NEW_x(0), Trg_NEW_y(0), Trg_OLD_x(0), Trg_OLD_y(0),
      Result{},
      Reg(new AmbreliteReg()),
      LogService(new PQLoggingMechanism(1)),
      LogNames(new char*[1]),
      LogLevel(100) {
    // LogNames owns just the one-element array; the string is static, which is why the destructor
    // frees the array and not the name.
    static char name[] = "ASH";
    LogNames[0] = name;
}

AmbreliteShield::~AmbreliteShield() {
    delete Reg;
    delete LogService;
    delete[] LogNames;
}

void AmbreliteShield::updatePercentage() {
    // Level 128 with MaxPercentage 0.68 gives 0.502 * 0.68 * 100 = 34.1, stored as 34.
    Percentage = vt::sat_cast<int32_t>(static_cast<float>(Level) / 255.0f * Reg->MaxPercentage * 100.0f);
}

void AmbreliteShield::initCommon(AmbreliteInitParam const& param, bool adaptive, char const* fn) {
    m_is13Bit = param.is13Bit;
    const AmbreliteReg d = ash_defaults(adaptive);
    // Words 0-87 and 99-102; the reserved words and the computed results
    // beyond are left to the updates below.
    std::memcpy(Reg, &d, 88 * 4);
    // These four words are OriginalCT, RemainShiftEn, ShiftDx and ShiftDy. They give the first
    // TargetWhiteUpdate defined inputs until the panel's own values are known.
    std::memcpy(&Reg->OriginalCT, &d.OriginalCT, 4 * 4);
    TargetWhiteUpdate(Reg, Level);
    updatePercentage();
    // Replaces the built-in OriginalCT and shift with values derived from the panel primaries,
    // then computes the target white again, so the gains logged below belong to this panel.
    PanelValueUpdate(Reg, Level);
    if (LogLevel < kLogPrint) {
        const AmbreliteReg& r = *Reg;
        const float* c = r.CCORR;
        const float* g = r.InvCCORR;
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Enable:%d, Level: %d, MaxPercentage: %.2f", fn,
                            Enable ? 1 : 0, Level, r.MaxPercentage);
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: CCORR:%.2f,%.2f,%.2f, %.2f,%.2f,%.2f, %.2f,%.2f,%.2f",
                            fn, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Tar_x:%.2f, Tar_y:%.2f", fn, r.Tar_x, r.Tar_y);
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: CT2Deg:%.2f; CT1Deg:%.2f; OriginalCT:%.1f", fn,
                            r.CT2Deg, r.CT1Deg, r.OriginalCT);
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                            "%s: InvCCORR:%.2f,%.2f,%.2f, %.2f,%.2f,%.2f, %.2f,%.2f,%.2f", fn, g[0], g[1],
                            g[2], g[3], g[4], g[5], g[6], g[7], g[8]);
    }
}

void AmbreliteShield::onInitCommon(AmbreliteInitParam const& param) { initCommon(param, false, "onInitCommon"); }

void AmbreliteShield::onInitPlatform(AmbreliteInitParam const&) {
    // Without the customer library the tuning set earlier stays in force.
    if (!CustParameters::mPQCust.isOpen()) {
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, kUnableToLoad, "onInitPlatform");
        return;
    }
    AmbreliteReg& r = *Reg;
    int32_t level = Level;
    if (vt::cust_load_int("Level", &level)) {
        Level = level;
        TargetWhiteUpdate(Reg, Level);
        updatePercentage();
    }
    static char const* const kPanel[9] = {"RX", "RY", "RZ", "GX", "GY", "GZ", "BX", "BY", "BZ"};
    for (int i = 0; i < 9; ++i) {
        // Starting from the current value and storing only on success keeps the built-in primary
        // for a name that is not loaded. Words 3-11 are RX to BZ in the order of kPanel.
        float v = ash_float(r, 3 + i);
        if (vt::cust_load_float(kPanel[i], &v)) set_ash_float(r, 3 + i, v);
    }
    float pct = 0.0f;
    // The customer value is in percent: 68 becomes 0.68.
    if (vt::cust_load_float("MaxPercentage", &pct)) r.MaxPercentage = pct / 100.0f;
    vt::cust_load_float("CT2Deg", &r.CT2Deg);
    vt::cust_load_float("CT1Deg", &r.CT1Deg);
    vt::cust_load_float("TuneDx", &r.TuneDx);
    vt::cust_load_float("TuneDy", &r.TuneDy);
    vt::cust_load_int("RemainShiftEn", &r.RemainShiftEn);
    // Has to follow the panel, temperature and shift values above, since all of them feed the
    // white point. The values loaded after it do not.
    PanelValueUpdate(Reg, Level);
    vt::cust_load_float("RecoverW1", &r.RecoverW1);
    vt::cust_load_float("RecoverW2", &r.RecoverW2);
    vt::cust_load_float("RecoverWThr1", &r.RecoverWThr1);
    vt::cust_load_float("RecoverWThr2", &r.RecoverWThr2);
    float blue[10];
    if (vt::cust_load_block("BlueSatWeight", blue, sizeof blue))
        for (int i = 0; i < 10; ++i) r.BlueSatWeightF[(i + 15) % 20] = blue[i] / 32.0f;
    static char const* const kParts[5] = {"Hidx", "Hue", "Sat1", "Sat2", "Luma"};
    for (int a = 0; a < kAnchors; ++a) {
        const int w = kAnchorFirstWord + 5 * a;
        char name[32];
        // Builds names such as "SkinHidx". The index is handled apart from the other parts because
        // it is an integer and sits last in the anchor's words, although its name comes first in
        // kParts.
        std::snprintf(name, sizeof name, "%s%s", kAnchorNames[a], kParts[0]);
        int32_t idx = ash_int(r, w + 4);
        if (vt::cust_load_int(name, &idx)) set_ash_int(r, w + 4, idx);
        for (int p = 1; p < 5; ++p) {
            std::snprintf(name, sizeof name, "%s%s", kAnchorNames[a], kParts[p]);
            float v = ash_float(r, w + p - 1);
            if (vt::cust_load_float(name, &v)) set_ash_float(r, w + p - 1, v);
        }
    }
}

void AmbreliteShield::onLoadXML(unsigned char* blob) {
    static const uint32_t kCodes[] = {kBlobCode};
    static const vt::BlobLayout kLayout = {kBlobSize, 0, kCodes, 1, kAshTag, "onLoadXML",
                                           nullptr, nullptr, nullptr, nullptr};
    // The copy happens only on Ok, so a rejected blob leaves the whole record as it was.
    const vt::BlobStatus st = vt::blob_check(blob, kLayout);
    switch (st) {
        case vt::BlobStatus::Ok:
            // Nothing is recomputed here. New target inputs reach the gains with the next
            // TargetWhiteUpdate, and new primaries need PanelValueUpdate, which also renews
            // OriginalCT and the shift.
            std::memcpy(Reg, blob + 4, kBlobPayload);
            return;
        case vt::BlobStatus::Null:
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: null tuning blob ignored", "onLoadXML");
            return;
        case vt::BlobStatus::SizeError:
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                                "%s: Size Error! reg_received.Size=%d AmbreliteReg_interal=%d", "onLoadXML",
                                static_cast<int>(vt::blob_word(blob, 0)), static_cast<int>(kBlobSize));
            return;
        case vt::BlobStatus::CodeError:
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: CheckCode Error! reg_received.CheckCode=%x",
                                "onLoadXML", vt::blob_word(blob, kBlobSize - 8));
            return;
        case vt::BlobStatus::ChecksumError:
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                                "%s: Checksum Error! reg_received.checksum=%x checksum_received=%x ",
                                "onLoadXML", vt::blob_word(blob, kBlobSize - 4),
                                vt::blob_checksum(blob, kBlobSize - 4));
            return;
    }
}

void AmbreliteShield::setStrength(int level) {
    // The level is stored as given, with 255 standing for full strength.
    Level = level;
    TargetWhiteUpdate(Reg, level);
    updatePercentage();
}

int AmbreliteShield::setTuningField(int index, unsigned int value) {
    AmbreliteReg& r = *Reg;
    // The word is taken as two's complement, so 0xFFFFFFF8 sets a hue shift of -8.
    const int32_t v = vt::i32(value);
    const float fv = static_cast<float>(v);
    // Records which derived values a write makes stale: kTarget for inputs of the target white,
    // kPanel for the primaries, which also change the native white.
    enum After { kNone, kTarget, kPanel } after = kNone;
    if (index == 0) {
        Enable = v == 1;
    } else if (index == 1) {
        setStrength(v);
    } else if (index == 2) {
        r.MaxPercentage = fv / 100.0f, after = kTarget;
    } else if (index == 32 || index == 33) {
        set_ash_float(r, index - 32, fv), after = kTarget;
    } else if (index >= 35 && index <= 43) {
        // Primaries arrive in sixteenths: 1600 at index 35 sets RX to 100.0.
        set_ash_float(r, index - 32, fv / 16.0f), after = kPanel;
    } else if (index == 44 || index == 45) {
        set_ash_float(r, 15 + index - 44, fv / 1000.0f), after = kTarget;
    } else if (index == 46) {
        r.RemainShiftEn = v, after = kTarget;
    } else if (index >= 64 && index <= 67) {
        set_ash_float(r, 17 + index - 64, fv / 100.0f);
    } else if (index >= 68 && index <= 77) {
        // Index 68 maps to entry 15 and index 77 to entry 4, the same wrapped order as the
        // customer block.
        r.BlueSatWeightF[(index - 53) % 20] = fv / 32.0f;
    } else if (index >= 80 && index <= 80 + 8 * (kAnchors - 1) + 4 && (index - 80) % 8 <= 4) {
        // Each anchor has a stride of eight indices, of which the first five are used: the wheel
        // index, hue, sat1, sat2, luma. Index 105 is 25 past the base, so anchor 3 (green), part
        // 1, its hue; 85-87 are refused.
        const int a = (index - 80) / 8, part = (index - 80) % 8;
        const int w = kAnchorFirstWord + 5 * a;
        if (part == 0)
            set_ash_int(r, w + 4, v);
        else
            set_ash_float(r, w + part - 1, fv);
    } else {
        return 0;
    }
    if (after == kTarget) TargetWhiteUpdate(Reg, Level);
    // PanelValueUpdate ends by calling TargetWhiteUpdate itself, so one call is enough.
    if (after == kPanel) PanelValueUpdate(Reg, Level);
    return 1;
}

// Undoes the scaling of setTuningField and also exposes values that can only be read: both
// matrices, OriginalCT and the shift. A null pointer or an unknown index returns 0 and writes
// nothing.
int AmbreliteShield::getTuningField(int index, unsigned int* value) {
    if (value == nullptr) return 0;
    const AmbreliteReg& r = *Reg;
    const float one = matrix_one();
    uint32_t v;
    if (index == 0) {
        v = Enable ? 1u : 0u;
    } else if (index == 1) {
        v = vt::u32(Level);
    } else if (index == 2) {
        // Rounding hides the float error of the scaling, so 68 written as 0.68 reads back as 68.
        v = round_word(r.MaxPercentage * 100.0f);
    } else if (index >= 3 && index <= 11) {
        // The matrices are reported in register units, where matrix_one() stands for a coefficient
        // of 1.0.
        v = round_word(r.CCORR[index - 3] * one);
    } else if (index >= 12 && index <= 20) {
        v = round_word(r.InvCCORR[index - 12] * one);
    } else if (index == 32 || index == 33) {
        v = round_word(ash_float(r, index - 32));
    } else if (index == 34) {
        v = round_word(r.OriginalCT);
    } else if (index >= 35 && index <= 43) {
        v = round_word(ash_float(r, index - 32) * 16.0f);
    } else if (index == 44 || index == 45) {
        v = round_word(ash_float(r, 15 + index - 44) * 1000.0f);
    } else if (index == 46) {
        v = vt::u32(r.RemainShiftEn);
    } else if (index == 47 || index == 48) {
        v = round_word((index == 47 ? r.ShiftDx : r.ShiftDy) * 1000.0f);
    } else if (index >= 64 && index <= 67) {
        v = round_word(ash_float(r, 17 + index - 64) * 100.0f);
    } else if (index >= 68 && index <= 77) {
        v = round_word(r.BlueSatWeightF[(index - 53) % 20] * 32.0f);
    } else if (index >= 80 && index <= 80 + 8 * (kAnchors - 1) + 4 && (index - 80) % 8 <= 4) {
        const int a = (index - 80) / 8, part = (index - 80) % 8;
        const int w = kAnchorFirstWord + 5 * a;
        v = part == 0 ? vt::u32(ash_int(r, w + 4)) : trunc_word(ash_float(r, w + part - 1));
    } else {
        return 0;
    }
    *value = v;
    return 1;
}

void AmbreliteShield::logMechanism() { LogService->logStateUpdate(LogNames, &LogLevel); }

void AmbreliteShield::getResult(ColorRegisters* out) {
    if (out == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: null output ignored", "getResult");
        return;
    }
    *out = Result;
}
