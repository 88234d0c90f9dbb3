// Ambient colour-sensor adaptation: record defaults, construction, customer
// tables, setters, tuning fields and the small free helpers.
#include <cstring>
#include <vector>

#include "color/varitone_internal.h"
#include "vistune_platform.h"

using namespace vt::varitone;

// Same thousandths as the computed target; the first accepted onCalculate overwrites it.
int InitialTXYZ(TXYZ& v) {
    v = {95137, 100000, 108815};
    return 0;
}

int InitialTRGBXYZ(TRGBXYZ& v) {
    v = {241777, 127042, 14206, 202399, 404324, 80821, 136339, 48106, 711050};
    return 0;
}

int InitialTColorSensorValue(TColorSensorValue& v) {
    v = {0, 0, 0, 0, 0};
    return 0;
}

// Clears the first field as well, which TColorSensorValueAdder and AssignTColorSensorValue leave
// alone.
int ResetTColorSensorValue(TColorSensorValue& v) { return InitialTColorSensorValue(v); }

int InitialTColorSensorSettings(TColorSensorSettings& v) {
    v = {{0, 256, 0}};
    return 0;
}

int InitialTColorSensorFactoryFactor(TColorSensorFactoryFactor& v) {
    // Gains of 10000 and zero offsets make the calibration an identity. The mark must be set too,
    // because assign_table compares it.
    v = {{10000, 10000, 10000, 10000}, {0, 0, 0, 0}, kFactoryMark};
    return 0;
}

// low_level, abs_band and clear_level are per sample and get multiplied by AT when used: with AT 5
// they act as 75, 150 and 1500 on a window sum. Changing AT therefore moves all three limits.
int InitialTColorSensorDebounce(TColorSensorDebounce& v) {
    v.AT = 5;
    v.low_level = 15;
    v.abs_band = 30;
    v.min_target = 12;
    v.TH = 100;
    v.ST = 2;
    v.FC = 0;
    v.clear_level = 300;
    v.mark = kDebounceMark;
    return 0;
}

int InitialTCcorrConfig(TCcorrConfig& v) {
    // Indices 0, 4 and 8 are the diagonal of the row-major matrix, giving an identity with 1024 as
    // one.
    for (int i = 0; i < 9; ++i) v.ccorr[i] = i % 4 == 0 ? 1024u : 0u;
    return 0;
}

// Factors, matrix entries and weights use 10000 as 1.0. The light-type lookup tries rows from
// first to last, and rows 8 and 9 are also the two ends of the blend used when LTM is 1, so rows
// cannot be reordered freely.
int InitialTColorSensorCalibrationFactor(TColorSensorCalibrationFactor& v) {
    static const TColorSensorLightType kTypes[10] = {
        {13200, 10000, 51600, 322715, 8230, 9999999},  {10400, 10000, 9600, 166323, 8230, 9999999},
        {10700, 10000, 11000, 209991, 8230, 9999999},  {9600, 10000, 10900, 843542, 14120, 9999999},
        {9600, 10000, 18700, 563880, 12550, 9999999},  {9500, 10000, 6600, 1043542, 14120, 9999999},
        {9900, 10000, 3900, 1684392, 99990, 9999999},  {9900, 10000, 3900, 1684392, 99990, 9999999},
        {13200, 10000, 51600, 322715, 5800, 9999999},  {13600, 10000, 51600, 1043542, 12000, 9999999},
    };
    static const int32_t kMatrix[9] = {10000, -100, 5000, 4700, 10000, -3100, -800, -500, 10000};
    std::memcpy(v.type, kTypes, sizeof kTypes);
    std::memcpy(v.matrix, kMatrix, sizeof kMatrix);
    v.clear_weight[0] = 14300, v.clear_weight[1] = 4700, v.clear_weight[2] = 13000;
    // Raises the target luminance by 1.25 before it is compared with what the panel reaches.
    v.target_gain = 12500;
    v.fallback_en = 1;
    v.fallback_limit = 64;
    v.mark = kCalibrationMark;
    return 0;
}

int InitialTVaritoneDisplayInput(TVaritoneDisplayInput& v) {
    InitialTColorSensorValue(v.sample);
    InitialTColorSensorSettings(v.settings);
    InitialTCcorrConfig(v.ccorr);
    v.backlight = 1024;
    return 0;
}

// The two strengths give a blend weight of 212 x 192 / 65025, about 0.63. With BL_EN at 0 the
// host's backlight passes through, and LTM at 1 fixes the light type at row 8.
int InitialTVaritoneDisplayReg(TVaritoneDisplayReg& v) {
    v.EN = 1;
    v.STR = 212;
    v.BL_EN = 0;
    v.STR2 = 192;
    v.LTM = 1;
    v.DebugFlag = 44;
    InitialTColorSensorFactoryFactor(v.factory);
    InitialTColorSensorCalibrationFactor(v.calibration);
    InitialTColorSensorDebounce(v.debounce);
    InitialTRGBXYZ(v.panel);
    v.tag = 255;
    return 0;
}

int InitialTVaritoneDisplayOutput(TVaritoneDisplayOutput& v) {
    InitialTCcorrConfig(v.ccorr);
    v.backlight = 1023;
    InitialTColorSensorSettings(v.settings);
    return 0;
}

// Adds the four channels only. The sums go through sat_add because a long window of bright samples
// can exceed 32 bits.
int TColorSensorValueAdder(TColorSensorValue& a, TColorSensorValue const& b) {
    a.R = sat_add(a.R, b.R);
    a.G = sat_add(a.G, b.G);
    a.B = sat_add(a.B, b.B);
    a.C = sat_add(a.C, b.C);
    return 0;
}

int AssignTColorSensorValue(TColorSensorValue& a, TColorSensorValue const& b) {
    a.R = b.R, a.G = b.G, a.B = b.B, a.C = b.C;
    return 0;
}

int TXYZValueAdder(TXYZ& a, TXYZ const& b) {
    a.X = sat_add(a.X, b.X), a.Y = sat_add(a.Y, b.Y), a.Z = sat_add(a.Z, b.Z);
    return 0;
}

// Shifts the three values by one amount, which lifts negatives without changing the differences
// between them.
int TXYZValueAdder(TXYZ& a, int v) {
    a.X = sat_add(a.X, v), a.Y = sat_add(a.Y, v), a.Z = sat_add(a.Z, v);
    return 0;
}

// Lifts all three by the size of the lowest negative, so -200, 500, 300 become 0, 700, 500. Values
// that are already non-negative stay unchanged.
int CheckAndFixTXYZValueRange(TXYZ& v) {
    const int32_t lo = std::min(v.X, std::min(v.Y, v.Z));
    if (lo < 0) {
        v.X = store32(static_cast<int64_t>(v.X) - lo);
        v.Y = store32(static_cast<int64_t>(v.Y) - lo);
        v.Z = store32(static_cast<int64_t>(v.Z) - lo);
    }
    return 0;
}

// White is the sum of the three primaries at full drive, added in 64 bits before being stored in
// 32.
int GetPanelWhite(TXYZ& w, TRGBXYZ const& p) {
    w.X = store32(static_cast<int64_t>(p.RX) + p.GX + p.BX);
    w.Y = store32(static_cast<int64_t>(p.RY) + p.GY + p.BY);
    w.Z = store32(static_cast<int64_t>(p.RZ) + p.GZ + p.BZ);
    return 0;
}

namespace {

// Gauss-Jordan without pivoting on [in | I] held in w (n rows of 2n).
void gauss_jordan(double* w, int n, double** in, double** out) {
    // The input is copied into w before out is written, so both may be the same matrix. For rows
    // (2, 1) and (1, 1) the result is (1, -1) and (-1, 2).
    const int m = 2 * n;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            w[r * m + c] = in[r][c];
            w[r * m + n + c] = r == c ? 1.0 : 0.0;
        }
    auto eliminate = [&](int k, int r) {
        // The factor is taken before the loop because the loop overwrites the element it comes
        // from.
        const double f = w[r * m + k] / w[k * m + k];
        for (int c = 0; c < m; ++c) w[r * m + c] -= f * w[k * m + c];
    };
    // Clears below the diagonal first. The second pass then works upward from the last column,
    // where the rows it subtracts hold only their pivot on the left side, so cleared elements stay
    // zero.
    for (int k = 0; k < n - 1; ++k)
        for (int r = k + 1; r < n; ++r) eliminate(k, r);
    for (int k = n - 1; k >= 1; --k)
        for (int r = 0; r < k; ++r) eliminate(k, r);
    for (int r = 0; r < n; ++r) {
        // Saved first, since the division replaces the diagonal itself. A zero here gives infinity
        // or NaN, which white_point_gains checks for.
        const double d = w[r * m + r];
        for (int c = 0; c < m; ++c) w[r * m + c] /= d;
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) out[r][c] = w[r * m + n + c];
}

}  // namespace

// Returns 0 in all cases, so callers must judge the result by its values. A null pointer or n
// below 1 leaves out untouched.
int GetReverseMatrix(double** in, double** out, int n) {
    if (n < 1 || in == nullptr || out == nullptr) return 0;
    constexpr int kStackRows = 4;  // the frame path inverts 3 x 3: no heap
    if (n <= kStackRows) {
        double w[kStackRows * 2 * kStackRows];
        gauss_jordan(w, n, in, out);
    } else {
        // The cast comes first so that the size is computed in size_t rather than int.
        std::vector<double> w(static_cast<size_t>(n) * 2 * n);
        gauss_jordan(w.data(), n, in, out);
    }
    return 0;
}

int GetMatrix33MultiplyMatrix31(double** m, double* v, double* out) {
    // out must not overlap v, because out[0] is written before the later rows read v[0].
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
    return 0;
}

// Gives 0 at lo and 1 at hi, is not clamped outside them, and needs lo and hi to differ.
double GetInterpolationWeight(double v, double lo, double hi) { return (v - lo) / (hi - lo); }
double interpolation(double a, double b, double w) { return (b - a) * w + a; }
double interpolation(double a, double b, int lo, int hi, double v) {
    // Converting hi first keeps hi - lo from overflowing int.
    return (b - a) * (v - lo) / (static_cast<double>(hi) - lo) + a;
}

TVaritoneDisplayProcess::TVaritoneDisplayProcess()
    : Reg(new TVaritoneDisplayReg()),
      RefValue(new TColorSensorValue()),
      SumValue(new TColorSensorValue()),
      TargetXYZ(new TXYZ()),
      SampleCount(0) {
    // The defaults make the object usable without customer tables. SampleCount starts at 0, so
    // with these settings onCalculate returns -1 until a window is ready.
    InitialTVaritoneDisplayReg(*Reg);
    InitialTXYZ(*TargetXYZ);
}

// The object owns these four blocks; pointers to them end here.
TVaritoneDisplayProcess::~TVaritoneDisplayProcess() {
    Reg->EN = 0;
    delete Reg;
    delete RefValue;
    delete SumValue;
    delete TargetXYZ;
}

namespace {

template <class Block>
int assign_table(int* table, Block& dst, uint32_t mark, char const* fn, char const* name, int (*reset)(Block&)) {
    if (table == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [AssignSWReg] %s is not found in libvistune_cust.so\n", fn,
                            name);
        return 0;
    }
    // The whole block is copied before its mark is checked, so the table must hold at least sizeof
    // dst bytes. A wrong mark restores the defaults rather than the earlier values, while a null
    // table keeps what was there.
    std::memcpy(&dst, table, sizeof dst);
    if (dst.mark != mark) {
        reset(dst);
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [AssignSWReg] %s is error in libvistune_cust.so\n", fn, name);
        return 0;
    }
    return 1;
}

}  // namespace

int TVaritoneDisplayProcess::AssignVaritoneDisplayRegSensorFactoryFactor(int* table) {
    return assign_table(table, Reg->factory, kFactoryMark, "AssignVaritoneDisplayRegSensorFactoryFactor",
                        "vd_ff_param_table", InitialTColorSensorFactoryFactor);
}

int TVaritoneDisplayProcess::AssignVaritoneDisplayRegSensorCalibrationFactor(int* table) {
    return assign_table(table, Reg->calibration, kCalibrationMark, "AssignVaritoneDisplayRegSensorCalibrationFactor",
                        "vd_cf_param_table", InitialTColorSensorCalibrationFactor);
}

// FC is part of this block, so loading a table also replaces a pending force.
int TVaritoneDisplayProcess::AssignVaritoneDisplayRegSensorDebounce(int* table) {
    return assign_table(table, Reg->debounce, kDebounceMark, "AssignVaritoneDisplayRegSensorDebounce",
                        "vd_debounce_param_table", InitialTColorSensorDebounce);
}

int TVaritoneDisplayProcess::AssignVaritoneDisplayRegPanel(int* table) {
    const char* fn = "AssignVaritoneDisplayRegPanel";
    if (table == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [AssignSWReg] vd_panel_param_table is not found in libvistune_cust.so\n",
                            fn);
        return 0;
    }
    // This block has no mark to compare, so a non-null table is copied as it stands and must cover
    // the full size.
    std::memcpy(&Reg->panel, table, sizeof Reg->panel);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: [AssignSWReg] vd_panel_param_ptr is found in libvistune_cust.so\n",
                        fn);
    return 1;
}

void TVaritoneDisplayProcess::setEnabled(bool on) { Reg->EN = on ? 1 : 0; }
bool TVaritoneDisplayProcess::isEnabled() { return Reg->EN != 0; }
void TVaritoneDisplayProcess::setStrength(int strength) {
    if (dbg(kDbgEvents))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: setStrength: (%d)->%d", "setStrength", Reg->STR, strength);
    // Stored without limits; the next gain calculation picks it up, where 255 is full scale.
    Reg->STR = strength;
}
int TVaritoneDisplayProcess::getStrength() { return Reg->STR; }
void TVaritoneDisplayProcess::setBacklightControlEnabled(bool on) { Reg->BL_EN = on ? 1 : 0; }
bool TVaritoneDisplayProcess::isBacklightControlEnabled() { return Reg->BL_EN != 0; }
// 0 is off, 1 forces one report at the next sample, and larger values force one at each full
// window until changed.
void TVaritoneDisplayProcess::setForceChange(int fc) { Reg->debounce.FC = fc; }
void TVaritoneDisplayProcess::setDebugFlag(int flags) { Reg->DebugFlag = flags; }

int TVaritoneDisplayProcess::setTuningField(int offset, unsigned int value) {
    // Only whole 32-bit words are reachable, so the last accepted offset is 516.
    if (offset < 0 || offset > 519 || offset % 4 != 0) return 0;
    std::memcpy(reinterpret_cast<uint8_t*>(Reg) + offset, &value, 4);
    // Requests a report at the next sample so that the new value takes effect without waiting for
    // the light to change. A force already set is kept.
    if (Reg->debounce.FC == 0) Reg->debounce.FC = 1;
    return 1;
}

int TVaritoneDisplayProcess::getTuningField(int offset, unsigned int* value) {
    // On refusal, value is left unwritten, so the return must be checked first.
    if (value == nullptr || offset < 0 || offset > 519 || offset % 4 != 0) return 0;
    std::memcpy(value, reinterpret_cast<uint8_t const*>(Reg) + offset, 4);
    return 1;
}
