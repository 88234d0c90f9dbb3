// Colour processing: the colour engine's register image ColorRegisters and
// its colour-matrix formats, the colour-temperature and HSY hue-wheel maths,
// and the blue-light filter AmbreliteShield (fixed strength and adaptive).
//
// Every host record is a plain sequence of 32-bit little-endian words:
// unsigned unless the field says int32_t or float. The static_asserts pin
// every size and the offsets the register layout depends on.
#ifndef VISTUNE_COLOR_H
#define VISTUNE_COLOR_H

#include <cstddef>
#include <cstdint>

#include "vistune/dre.h"
#include "vistune/export.h"

class PQLoggingMechanism;

// ===========================================================================
// Colour registers and colour-temperature maths
// ===========================================================================

// Image of the colour engine's registers. The engine adjusts colours on a
// wheel of 20 hue points, then applies the 3 x 3 colour matrix.
// A saturation block of a group of n points holds five arrays of n words:
// gain, second-segment slope, third-segment slope, first and second
// threshold (a quarter of the saturation where the next segment begins).
// Neutral words are 128 (hue offset, gains, slopes, luma); one hue-offset
// unit is 360/1024 degree.
struct ColorRegisters {
    uint32_t global[3];        // carried through unchanged (0-1023, 0-1023, 0-2047)
    uint32_t luma_adj[16];     // wheel points 0-4, 6, 8, 10, 12-19
    uint32_t sat_a[5][3];      // wheel points 0-2
    uint32_t sat_b[5][8];      // wheel points 3-10
    uint32_t sat_c[5][6];      // wheel points 11-16
    uint32_t sat_d[5][3];      // wheel points 17-19
    uint32_t hue_offset[20];   // wheel points 0-19
    uint32_t ccorr[9];         // colour matrix, row-major, two's complement (see m_is13Bit)
};
static_assert(sizeof(ColorRegisters) == 148 * 4, "ColorRegisters is 148 words");
VT_WORD_AT(ColorRegisters, luma_adj, 3);
VT_WORD_AT(ColorRegisters, sat_a, 19);
VT_WORD_AT(ColorRegisters, sat_b, 34);
VT_WORD_AT(ColorRegisters, sat_c, 74);
VT_WORD_AT(ColorRegisters, sat_d, 104);
VT_WORD_AT(ColorRegisters, hue_offset, 119);
VT_WORD_AT(ColorRegisters, ccorr, 139);

// Colour-matrix format of every blue-light filter instance: 1 selects the
// 13-bit format (1.0 = 2048), any other value the 12-bit one (1.0 = 1024).
// Both hold [-2, 2) with two integer bits in two's complement. Set by the
// filter's initialisations; 0 at load.
extern VISTUNE_API int m_is13Bit;

// XYZ tristimulus values of a panel's primaries and white.
struct RGB_XYZ {
    float RX, RY, RZ;
    float GX, GY, GZ;
    float BX, BY, BZ;
    float WX, WY, WZ;
};
static_assert(sizeof(RGB_XYZ) == 12 * 4, "RGB_XYZ is 12 floats");

// 3 x 3 matrices below are 9 floats, row-major.
VISTUNE_API void RGBXYZ_to_Whitexy(RGB_XYZ panel, float& x, float& y);
// McCamy's cubic; 100000 for y below 1e-9; no range check.
VISTUNE_API void xy_to_Color_Temperature(float x, float y, int& cct);
// Planckian locus for 1667..24999 K; otherwise (0.324, 0.3336), a log line
// and 0.
VISTUNE_API int Color_Temperature_to_xy(int cct, float& x, float& y);
VISTUNE_API void Strength_to_Color_Temperature(float maxPercentage, int level, float ct2, float ct1,
                                               float ct0, int& cct);
// The panel's XYZ-to-RGB matrix, white normalised to Y = 1.
VISTUNE_API void Cal_XYZ2RGB(RGB_XYZ panel, float* xyzToRgb);
// Diagonal white-point gains for the target chromaticity, largest gain 1.0;
// identity gains when the target has no positive finite largest channel.
VISTUNE_API void xy_to_CCORR(float* xyzToRgb, float x, float y, float* gains);
VISTUNE_API void Init_CCORR(float* m);
// Clamp into [lo, hi]; code bit 0: raised to lo, bit 1: lowered to hi.
VISTUNE_API int clipVal(unsigned int lo, unsigned int hi, unsigned int* v);
VISTUNE_API int clipVal(unsigned int lo, unsigned int hi, unsigned char* v);
VISTUNE_API int clipVal(unsigned int lo, unsigned int hi, unsigned short* v);
// round(a x^2 + b x + c), at most 128.
VISTUNE_API int levelcurve(float x, float a, float b, float c);

// Adaptive-mode CCT: 10000 near the origin (x^2 + y^2 < 0.16), never negative.
VISTUNE_API void xy_to_Color_Temperature_intelligent(float x, float y, int& cct);
// Moves a chromaticity (x, y, z) seen on the reference panel to the colour
// the same drive produces on the actual panel.
VISTUNE_API void xy_cali_by_panel(RGB_XYZ ref, RGB_XYZ panel, float* xyz, float* out);

// ===========================================================================
// HSY hue wheel and hue-anchor tuning
// ===========================================================================

// Working model of one register image, all floats. Knot sets: rows 0-19 at
// the first saturation knot, 20-39 at the second, 40-59 at the maximum.
struct Color_20 {
    float hsy[60][3];      // hue (degrees), saturation, luma (0-1023 scale)
    float rgb[60][3];
    float ccorr[9];        // matrix words as numbers
    float pointReg[20][5]; // hue offset, gain, second slope, third slope, luma
    float satThr[20][2];   // first and second threshold
};
static_assert(sizeof(Color_20) == 509 * 4, "Color_20 is 509 floats");

// Hue anchors and their offsets, spread over the wheel by Do_Tuning.
struct VISTUNE_API Color_Tuning {
    int32_t Hidx[7];
    float Hue[20];
    float Sat1[20];
    float Sat2[20];
    float Luma[20];

    // Spreads each anchor's offsets toward the next anchor along an S-curve.
    // A slot whose anchor or successor lies outside 0..19 is skipped.
    void Do_Tuning();
    // Adds factor x the spread offsets to hue, gain, second slope and luma.
    void Apply_Tuning(float (*pointReg)[5], float factor);
};
static_assert(sizeof(Color_Tuning) == 87 * 4, "Color_Tuning is 87 words");

// The 60-row default (hue, saturation, luma) table of the wheel.
VISTUNE_API void Init_Default_HSY(float (*table)[3]);
VISTUNE_API int Input_Color_Struct_to_HSY(ColorRegisters const* in, Color_20* c);
// Register fields to knot points; leaves this image's knots S1, S2 in table.
VISTUNE_API void HSY_gain_to_HSY(Color_20* c, float (*table)[3]);
// Knot points back to register fields against the table HSY_gain_to_HSY left.
VISTUNE_API void HSY_to_HSY_gain(Color_20* c, float (*table)[3]);
VISTUNE_API void Output_Color_Struct_from_HSY(ColorRegisters* out, Color_20* c);
// Clamps words 0-138 to their ranges; a diagonal summing below 1 becomes the
// identity diagonal. The second argument is not used.
VISTUNE_API void Check_Color_Valid(ColorRegisters* r, unsigned int unused);
// Shaping curves on 0..1; 0 (and a default output) for an input outside.
VISTUNE_API int SCurve(double in, double power, double* out);
VISTUNE_API int BellCurve(double in, double power, double* out);

// ===========================================================================
// Blue-light filter
// ===========================================================================

// Initialisation parameter: word 1 is the colour-matrix format (m_is13Bit).
struct AmbreliteInitParam {
    uint32_t reserved;
    int32_t is13Bit;
};
static_assert(sizeof(AmbreliteInitParam) == 2 * 4, "AmbreliteInitParam is 2 words");

// Tuning block of the filter; words 0-98 are the tuning blob's payload.
struct AmbreliteReg {
    float CT2Deg, CT1Deg;       // strength-to-CCT curve, quadratic and linear
    float MaxPercentage;        // strength scale as a fraction
    float RX, RY, RZ, GX, GY, GZ, BX, BY, BZ;  // panel primaries XYZ
    float WX, WY, WZ;           // panel white XYZ (panel calibration)
    float TuneDx, TuneDy;       // chromaticity offset at full strength
    float RecoverW1, RecoverW2;         // colour-recovery start weights
    float RecoverWThr1, RecoverWThr2;   // colour-recovery lowest weights
    float BlueSatWeightF[20];   // weight of the saturation change per wheel point
    float SkinHue, SkinSat1, SkinSat2, SkinLuma;
    int32_t SkinHidx;
    float RedHue, RedSat1, RedSat2, RedLuma;
    int32_t RedHidx;
    float YellowHue, YellowSat1, YellowSat2, YellowLuma;
    int32_t YellowHidx;
    float GreenHue, GreenSat1, GreenSat2, GreenLuma;
    int32_t GreenHidx;
    float CyanHue, CyanSat1, CyanSat2, CyanLuma;
    int32_t CyanHidx;
    float BlueHue, BlueSat1, BlueSat2, BlueLuma;
    int32_t BlueHidx;
    float MagentaHue, MagentaSat1, MagentaSat2, MagentaLuma;
    int32_t MagentaHidx;
    float ash_mod_ratio;        // weight of the rotated target
    int32_t ash_mod_deg;        // rotation angle, degrees
    float ash_level_para1, ash_level_para2, ash_level_para3;  // adaptive level curve
    float blhi_th;              // adaptive index threshold
    int32_t cct_th;             // adaptive CCT threshold
    int32_t vavg_th;            // adaptive brightness threshold
    int32_t lowv_level;         // adaptive strength of dark pictures
    int32_t nonlinear_en;       // 1: nonlinear colour matrix
    float index_cali;           // adaptive index factor
    int32_t cali_en;            // 1: panel calibration of the adaptive chromaticity
    uint32_t reserved0[11];
    float OriginalCT;           // CCT of the panel's native white (computed)
    int32_t RemainShiftEn;      // 0: the panel white offset fades with strength
    float ShiftDx, ShiftDy;     // panel white minus locus at OriginalCT (computed)
    float Tar_x, Tar_y;         // target white (computed)
    uint32_t reserved1[9];
    float CCORR[9];             // white-point gains, diagonal (computed)
    float InvCCORR[9];          // inverse of the gamma-encoded gains (computed)
};
static_assert(sizeof(AmbreliteReg) == 132 * 4, "AmbreliteReg is 132 words (528 bytes)");
VT_WORD_AT(AmbreliteReg, RX, 3);
VT_WORD_AT(AmbreliteReg, WX, 12);
VT_WORD_AT(AmbreliteReg, TuneDx, 15);
VT_WORD_AT(AmbreliteReg, RecoverW1, 17);
VT_WORD_AT(AmbreliteReg, BlueSatWeightF, 21);
VT_WORD_AT(AmbreliteReg, SkinHue, 41);
VT_WORD_AT(AmbreliteReg, SkinHidx, 45);
VT_WORD_AT(AmbreliteReg, RedHue, 46);
VT_WORD_AT(AmbreliteReg, MagentaHidx, 75);
VT_WORD_AT(AmbreliteReg, ash_mod_ratio, 76);
VT_WORD_AT(AmbreliteReg, ash_level_para1, 78);
VT_WORD_AT(AmbreliteReg, blhi_th, 81);
VT_WORD_AT(AmbreliteReg, nonlinear_en, 85);
VT_WORD_AT(AmbreliteReg, cali_en, 87);
VT_WORD_AT(AmbreliteReg, OriginalCT, 99);
VT_WORD_AT(AmbreliteReg, Tar_x, 103);
VT_WORD_AT(AmbreliteReg, CCORR, 114);
VT_WORD_AT(AmbreliteReg, InvCCORR, 123);

// The blue-light filter: warms the white point by a strength Level
// (0-255), or chooses the strength per frame in the adaptive mode.
// Order of use: construct; onInitCommon (or onInitCommon_intelligent);
// onInitPlatform; optionally onLoadXML, setTuningField, setStrength; per
// frame logMechanism and onCalculate (or onCalculate_intelligent).
// The host assigns index, CctX and CctY before an adaptive frame.
class VISTUNE_API AmbreliteShield {
public:
    AmbreliteShield();
    ~AmbreliteShield();
    AmbreliteShield(AmbreliteShield const&) = delete;
    AmbreliteShield& operator=(AmbreliteShield const&) = delete;

    void onInitCommon(AmbreliteInitParam const& param);
    void onInitCommon_intelligent(AmbreliteInitParam const& param);
    void onInitPlatform(AmbreliteInitParam const& param);
    void onLoadXML(unsigned char* blob);
    void setStrength(int level);
    // 1 when the field is settable (getter: readable), else 0 and nothing done.
    int setTuningField(int index, unsigned int value);
    int getTuningField(int index, unsigned int* value);
    void PanelValueUpdate(AmbreliteReg* reg, int level);
    void TargetWhiteUpdate(AmbreliteReg* reg, int level);
    void logMechanism();
    void getResult(ColorRegisters* out);

    // One frame: the filter's gains folded into the host's matrix, the hue
    // wheel retuned for the warmer white. Allocates nothing.
    void onCalculate(ColorRegisters const& in, ColorRegisters* out);
    // One adaptive frame; hist points to 16 brightness-bin counts.
    void onCalculate_intelligent(ColorRegisters const& in, ColorRegisters* out, int const* hist);

    bool Enable;
    int32_t Level;
    int32_t Percentage;
    uint32_t Reserved;          // zero; no operation writes it
    RGB_XYZ RefPanel;           // reference panel of the adaptive calibration
    float index, CctX, CctY;    // adaptive inputs, assigned by the host
    float Org_x1, Org_y1;       // panel white
    float yellow_x2, yellow_y2; // red plus green
    float nonAmb_rotx, nonAmb_roty;  // rotated point
    float Trg_NEW_x, Trg_NEW_y;      // projected target
    float Trg_OLD_x, Trg_OLD_y;      // tuned target
    ColorRegisters Result;      // output of the last adaptive frame
    AmbreliteReg* Reg;          // owned tuning block
    PQLoggingMechanism* LogService;  // owned
    char** LogNames;            // owned, {"ASH"}
    int32_t LogLevel;

private:
    VISTUNE_LOCAL void initCommon(AmbreliteInitParam const& param, bool adaptive, char const* fn);
    VISTUNE_LOCAL void updatePercentage();
};

// ===========================================================================
// Ambient colour-sensor adaptation
// ===========================================================================

// Factors marked x10000 are fixed point with 10000 = 1.0.

// One RGBC sensor sample or a window sum; word 0 is not used.
struct TColorSensorValue {
    int32_t reserved;
    int32_t R, G, B, C;
};
static_assert(sizeof(TColorSensorValue) == 5 * 4, "TColorSensorValue is 5 words");

struct TXYZ {
    int32_t X, Y, Z;
};
static_assert(sizeof(TXYZ) == 3 * 4, "TXYZ is 3 words");

// Panel primaries as XYZ x 1000 (the target white's scale).
struct TRGBXYZ {
    int32_t RX, RY, RZ, GX, GY, GZ, BX, BY, BZ;
};
static_assert(sizeof(TRGBXYZ) == 9 * 4, "TRGBXYZ is 9 words");

// Colour matrix, row-major, unsigned, 1.0 = 1024.
struct TCcorrConfig {
    uint32_t ccorr[9];
};
static_assert(sizeof(TCcorrConfig) == 9 * 4, "TCcorrConfig is 9 words");

// Carried from input to output, never interpreted.
struct TColorSensorSettings {
    int32_t value[3];
};
static_assert(sizeof(TColorSensorSettings) == 3 * 4, "TColorSensorSettings is 3 words");

// Factory factors; also the layout of the host's "vd_ff_param_table".
struct TColorSensorFactoryFactor {
    int32_t gain[4];    // R, G, B, C, x10000
    int32_t offset[4];  // subtracted from a window sum
    uint32_t mark;      // 0x3355AACC
};
static_assert(sizeof(TColorSensorFactoryFactor) == 9 * 4, "TColorSensorFactoryFactor is 9 words");

// One light type's calibration.
struct TColorSensorLightType {
    int32_t x_factor, y_factor, z_factor;  // x10000
    int32_t divisor;                       // luminance divisor
    int32_t ratio_th;                      // colour-ratio threshold
    int32_t clear_limit;                   // clear-channel limit per sample
};
static_assert(sizeof(TColorSensorLightType) == 6 * 4, "light-type row is 6 words");

// Calibration; also the layout of the host's "vd_cf_param_table".
struct TColorSensorCalibrationFactor {
    TColorSensorLightType type[10];
    int32_t matrix[9];        // sensor (R, G, B) to XYZ, x10000, rows X, Y, Z
    int32_t clear_weight[3];  // clear-ratio weights of R, G, B, x10000
    int32_t target_gain;      // target-luminance gain, x10000
    int32_t fallback_en;      // 1: brightness fallback on
    int32_t fallback_limit;   // in 1/255 of the target luminance
    int32_t reserved[10];
    uint32_t mark;            // 0x2ACC3355
};
static_assert(sizeof(TColorSensorCalibrationFactor) == 344, "TColorSensorCalibrationFactor is 86 words");
VT_WORD_AT(TColorSensorCalibrationFactor, matrix, 60);
VT_WORD_AT(TColorSensorCalibrationFactor, fallback_limit, 74);
VT_WORD_AT(TColorSensorCalibrationFactor, mark, 85);

// Debounce; also the layout of the host's "vd_debounce_param_table".
struct TColorSensorDebounce {
    int32_t AT;           // samples summed per window
    int32_t low_level;    // a window sum at most AT x this counts as unchanged
    int32_t abs_band;     // a reference at most AT x this compares absolutely
    int32_t min_target;   // minimum target luminance (Y / 1000); lift of a negative target
    int32_t TH;           // change threshold in thousandths
    int32_t ST;           // stable windows before a reading is ready
    int32_t FC;           // force change: 1 once, above 1 every window
    int32_t clear_level;  // clear level per sample above which the light type is re-evaluated
    int32_t reserved[10];
    uint32_t mark;        // 0x55AACC33
};
static_assert(sizeof(TColorSensorDebounce) == 76, "TColorSensorDebounce is 19 words");

// Tuning of the ambient adaptation; the tuning tool addresses word i at
// byte offset 4 i.
struct TVaritoneDisplayReg {
    int32_t EN;
    int32_t STR;        // strength 0-255
    int32_t BL_EN;      // backlight control
    int32_t STR2;       // second strength 0-255
    int32_t LTM;        // 1: fixed light type 8 toward 9; other: classification
    int32_t DebugFlag;  // log bits 0-5
    TColorSensorFactoryFactor factory;
    TColorSensorCalibrationFactor calibration;
    TColorSensorDebounce debounce;
    TRGBXYZ panel;
    uint32_t tag;       // printed with the factory gains only
};
static_assert(sizeof(TVaritoneDisplayReg) == 520, "TVaritoneDisplayReg is 130 words");
VT_WORD_AT(TVaritoneDisplayReg, factory, 6);
VT_WORD_AT(TVaritoneDisplayReg, calibration, 15);
VT_WORD_AT(TVaritoneDisplayReg, debounce, 101);
VT_WORD_AT(TVaritoneDisplayReg, panel, 120);
VT_WORD_AT(TVaritoneDisplayReg, tag, 129);

struct TVaritoneDisplayInput {
    TColorSensorValue sample;  // not read
    TColorSensorSettings settings;
    TCcorrConfig ccorr;
    uint32_t backlight;
};
static_assert(sizeof(TVaritoneDisplayInput) == 18 * 4, "TVaritoneDisplayInput is 18 words");

struct TVaritoneDisplayOutput {
    TCcorrConfig ccorr;
    uint32_t backlight;
    TColorSensorSettings settings;
};
static_assert(sizeof(TVaritoneDisplayOutput) == 13 * 4, "TVaritoneDisplayOutput is 13 words");

// The host's; not read.
struct TVaritoneDisplayInitParam {
    uint32_t reserved;
};

VISTUNE_API int InitialTXYZ(TXYZ& v);
VISTUNE_API int InitialTRGBXYZ(TRGBXYZ& v);
VISTUNE_API int InitialTColorSensorValue(TColorSensorValue& v);
VISTUNE_API int ResetTColorSensorValue(TColorSensorValue& v);
VISTUNE_API int InitialTColorSensorSettings(TColorSensorSettings& v);
VISTUNE_API int InitialTColorSensorFactoryFactor(TColorSensorFactoryFactor& v);
// Words 0-7 and the mark; words 8-17 are left.
VISTUNE_API int InitialTColorSensorDebounce(TColorSensorDebounce& v);
VISTUNE_API int InitialTCcorrConfig(TCcorrConfig& v);
VISTUNE_API int InitialTColorSensorCalibrationFactor(TColorSensorCalibrationFactor& v);
VISTUNE_API int InitialTVaritoneDisplayInput(TVaritoneDisplayInput& v);
VISTUNE_API int InitialTVaritoneDisplayReg(TVaritoneDisplayReg& v);
VISTUNE_API int InitialTVaritoneDisplayOutput(TVaritoneDisplayOutput& v);
VISTUNE_API int TColorSensorValueAdder(TColorSensorValue& a, TColorSensorValue const& b);
VISTUNE_API int AssignTColorSensorValue(TColorSensorValue& a, TColorSensorValue const& b);
VISTUNE_API int TXYZValueAdder(TXYZ& a, TXYZ const& b);
VISTUNE_API int TXYZValueAdder(TXYZ& a, int v);
// Lifts all three components when the smallest is negative.
VISTUNE_API int CheckAndFixTXYZValueRange(TXYZ& v);
VISTUNE_API int GetPanelWhite(TXYZ& white, TRGBXYZ const& panel);
// Gauss-Jordan inverse without pivoting of an n x n matrix (n up to 3 uses
// no heap); rows of in and out are n doubles each.
VISTUNE_API int GetReverseMatrix(double** in, double** out, int n);
VISTUNE_API int GetMatrix33MultiplyMatrix31(double** m, double* v, double* out);
VISTUNE_API double GetInterpolationWeight(double v, double lo, double hi);
VISTUNE_API double interpolation(double a, double b, double w);
VISTUNE_API double interpolation(double a, double b, int lo, int hi, double v);

// Adapts the white point (and optionally the backlight) to an RGBC colour
// sensor. Per sample onSensorDebounce; when it returns 1, onCalculate with
// the matrix the host is about to program. Logs under "Varitone" by
// DebugFlag bits. The debounce counter, last colour ratio and light type are
// shared by all instances (drive the class from one thread).
class VISTUNE_API TVaritoneDisplayProcess {
public:
    TVaritoneDisplayProcess();
    ~TVaritoneDisplayProcess();
    TVaritoneDisplayProcess(TVaritoneDisplayProcess const&) = delete;
    TVaritoneDisplayProcess& operator=(TVaritoneDisplayProcess const&) = delete;

    void onInitCommon(TVaritoneDisplayInitParam const&) {}
    void onInitPlatform(TVaritoneDisplayInitParam const&) {}

    // Customer tables the host looked up; 1 when taken.
    int AssignVaritoneDisplayRegSensorFactoryFactor(int* table);
    int AssignVaritoneDisplayRegSensorCalibrationFactor(int* table);
    int AssignVaritoneDisplayRegSensorDebounce(int* table);
    int AssignVaritoneDisplayRegPanel(int* table);

    void setEnabled(bool on);
    bool isEnabled();
    void setStrength(int strength);
    int getStrength();
    void setBacklightControlEnabled(bool on);
    bool isBacklightControlEnabled();
    void setForceChange(int fc);
    void setDebugFlag(int flags);
    // Byte offsets 0..519, multiples of 4; 1 when done.
    int setTuningField(int offset, unsigned int value);
    int getTuningField(int offset, unsigned int* value);

    // 1 when a new stable reading is ready.
    int onSensorDebounce(int R, int G, int B, int C);
    int onSensorDebounce(TColorSensorValue const& sample);
    // 1 when the output was written, -1 when not (incomplete window, target
    // too low, or no finite gains for the panel).
    int onCalculate(TVaritoneDisplayInput const& in, TVaritoneDisplayOutput* out);

    int onSensorSWAccumulate(TColorSensorValue const& sample);
    int SensorValueFactoryCalibrate();
    int CheckIfAmbientChanged();
    int CheckIfAmbientChangedInSingleChannel(int newValue, int reference);
    int CheckIfSensorValueValid();
    int CheckIfSensorValueValidInSingleChannel(int v);
    int GetColorTypeIndex();
    int GetTargetXYZFromSensor(TXYZ& target);
    int GetRGBGainBYStandardFormulaCorrection(TVaritoneDisplayInput const& in, TVaritoneDisplayOutput* out);

    TVaritoneDisplayReg* Reg;       // owned
    TColorSensorValue* RefValue;    // last window that counted as a change (owned)
    TColorSensorValue* SumValue;    // window sum (owned)
    TXYZ* TargetXYZ;                // owned
    int32_t SampleCount;            // samples in the window

private:
    bool dbg(int bit) const { return ((Reg->DebugFlag >> bit) & 1) != 0; }
    VISTUNE_LOCAL double colorRatio() const;
    VISTUNE_LOCAL void logSettings() const;
};

// ===========================================================================
// Colour register and 3D look-up table transitions
// ===========================================================================

// Process-wide: 1 selects the 13-bit matrix format of the transition (set
// by onInitPlatform); bits OR-ed in by the customer-table operations.
extern VISTUNE_API int t_is13Bit;
extern VISTUNE_API int TransitionErrorLog;

// A register set to step: the colour engine's image plus a luma gain.
struct TColorReg {
    ColorRegisters image;
    uint32_t gain;  // weights the luma by (gain + 1)
    uint32_t mark;  // 0x3355AACC (written when a copy finds 0)
};
static_assert(sizeof(TColorReg) == 150 * 4, "TColorReg is 150 words");
VT_WORD_AT(TColorReg, gain, 148);

struct TPQTransitionInput {
    TColorReg reg;
};
struct TPQTransitionOutput {
    TColorReg reg;
};
static_assert(sizeof(TPQTransitionInput) == 600 && sizeof(TPQTransitionOutput) == 600, "one TColorReg");

struct TTransitionSettings {
    int32_t Step;
    int32_t Speed;
    int32_t Mode;   // 0 fixed step, 1 exponential, 2 linear, 3 coefficient-driven
    uint32_t mark;  // 0x3355AACC
};
static_assert(sizeof(TTransitionSettings) == 4 * 4, "TTransitionSettings is 4 words");

// Tuning of the transitions; the tuning tool addresses word i at byte
// offset 4 i; also the tuning blob's payload.
struct TPQTransitionReg {
    uint32_t EN;
    uint32_t DebugFlag;  // bit 0 or 1: print the three sets after each step
    TTransitionSettings BrightToDark;
    TTransitionSettings DarkToBright;
    TTransitionSettings C3D;
    int32_t reserved14;
    int32_t flt_coef_min, flt_coef_max, flt_ovr_bgain_th, flt_ovr_bgain_slope;
    int32_t flt_coef_min2, flt_coef_max2, flt_ovr_bgain_th2, flt_ovr_bgain_slope2;
    int32_t reserved23;
    int32_t reserved[16];
};
static_assert(sizeof(TPQTransitionReg) == 160, "TPQTransitionReg is 40 words");
VT_WORD_AT(TPQTransitionReg, BrightToDark, 2);
VT_WORD_AT(TPQTransitionReg, DarkToBright, 6);
VT_WORD_AT(TPQTransitionReg, C3D, 10);
VT_WORD_AT(TPQTransitionReg, flt_coef_min, 15);
VT_WORD_AT(TPQTransitionReg, flt_coef_min2, 19);
VT_WORD_AT(TPQTransitionReg, reserved23, 23);

struct TPQTransitionInitParam {
    uint32_t reserved;
    int32_t is13Bit;
};

// The transition state the host moves between instances.
struct TColorShareData {
    TPQTransitionReg reg;
    TColorReg start;
    TColorReg current;
    int32_t step;
    int32_t frame;
    int32_t BDMode;
    int32_t finished;
};
static_assert(sizeof(TColorShareData) == 1376, "TColorShareData is 1,376 bytes");
static_assert(offsetof(TColorShareData, start) == 160 && offsetof(TColorShareData, current) == 760 &&
                  offsetof(TColorShareData, step) == 1360, "TColorShareData layout");

// A 3D colour look-up table: 17 x 17 x 17 entries of three words, entry
// (i, j, k) of a lattice of size L at (i L + j) L + k.
struct TC3DReg {
    uint32_t lut[17 * 17 * 17][3];
};
static_assert(sizeof(TC3DReg) == 58956, "TC3DReg is 58,956 bytes");

struct TPQTransition {
    TC3DReg table;
    int32_t size;  // lattice size, 9 or 17
};
static_assert(sizeof(TPQTransition) == 58960, "TPQTransition is a table and its size");

VISTUNE_API int InitialTColorReg(TColorReg& r);
VISTUNE_API int InitialTTransitionSettings(TTransitionSettings& s);
VISTUNE_API int InitialTPQTransitionReg(TPQTransitionReg& r);
VISTUNE_API int InitialTC3DReg(TC3DReg& t, int L);
VISTUNE_API int IfDifferentTColorReg(TColorReg const& a, TColorReg const& b);
VISTUNE_API int IfDifferentTColorReg(TC3DReg const& a, TC3DReg const& b);
VISTUNE_API int GetTColorRegLumaWeight(TColorReg& r);
VISTUNE_API int ComparedTColorReg(TColorReg& a, TColorReg& b);
VISTUNE_API int AssignTColorReg(TColorReg* dst, TColorReg const* src);
VISTUNE_API int AssignTColorReg(TC3DReg* dst, TC3DReg const* src);
VISTUNE_API int GetTColorRegCCORRSignedValue(int v);
VISTUNE_API int GetTColorRegCCORRUnsignedValue(int v);
VISTUNE_API int Mode0Interpolation(int a, int b, int step, int coef);
VISTUNE_API int Mode1Interpolation(int a, int b, int k, int n);
VISTUNE_API int Mode2Interpolation(int a, int b, int k, int n);

// Steps the colour register set, and separately 3D tables, from the set in
// use toward a new target over several frames.
class VISTUNE_API TPQTransitionProcess {
public:
    TPQTransitionProcess();
    ~TPQTransitionProcess();
    TPQTransitionProcess(TPQTransitionProcess const&) = delete;
    TPQTransitionProcess& operator=(TPQTransitionProcess const&) = delete;

    void onInitCommon(TPQTransition const& init);
    void onInitPlatform(TPQTransitionInitParam const& param);
    void onLoadXML(unsigned char* blob);
    void setEnabled(bool on);
    bool isEnabled();
    void setDebugFlag(int flags);
    void SetBrightToDarkStep(int step);
    int GetBrightToDarkStep();
    void SetDarkToBrightStep(int step);
    int GetDarkToBrightStep();
    void SetC3DStep(int step);
    int GetC3DStep();
    void SetTRSMode(int mode);
    int AssignPQTransitionRegBrightToDarkTransitionSettings(int* table);
    int AssignPQTransitionRegDarkToBrightTransitionSettings(int* table);
    // Byte offsets 0..159, multiples of 4; 1 when done.
    int setTuningField(int offset, unsigned int value);
    int getTuningField(int offset, unsigned int* value);
    void logMechanism();

    // One frame; the result is the finished flag (1: output equals target).
    int onCalculate(TPQTransitionInput const& in, TPQTransitionOutput* out);
    int onCalculate_intelligent(TPQTransitionInput const& in, TPQTransitionOutput* out);
    int isFinished();
    void AssignPQTransitionNewTarget(TPQTransitionInput const& in);
    int CheckIfFinished();
    void onTransition(TTransitionSettings const& s, TPQTransitionOutput* out);
    void onTransition(TPQTransitionOutput* out);
    void onTransitionMode0(TTransitionSettings const& s);
    void onTransitionMode1(TTransitionSettings const& s);
    void onTransitionMode2(TTransitionSettings const& s);
    void onTransitionMode3(TTransitionSettings const& s, int coefficient);
    void PrintTColorReg(TColorReg* r);
    void PrintTColorReg(TColorReg* t, TColorReg* p, TColorReg* c);

    void setColorShareMemory(TColorShareData* share);
    void getColorShareMemory(TColorShareData* share);
    void initColorShareMemory(TColorShareData* share);

    // 3D tables. The 3D side keeps its own step and frame counters.
    int onCalculate_C3D(TPQTransition const& in, TPQTransition* out);
    int isFinished_C3D();
    void AssignPQTransitionNewTarget(TPQTransition const& in);
    int CheckIfFinished_C3D();
    void onTransition(TTransitionSettings const& s, TPQTransition* out);
    void onTransitionMode0_C3D(TTransitionSettings const& s);
    void onTransitionMode1_C3D(TTransitionSettings const& s);
    void onTransitionMode2_C3D(TTransitionSettings const& s);
    void onTransitionMode3_C3D(TTransitionSettings const& s, int coefficient);

    TPQTransitionReg* Reg;  // owned
    TColorReg P, T, C;      // start, target, current
    TC3DReg* P3;            // owned 3D start, target, current
    TC3DReg* T3;
    TC3DReg* C3;
    int32_t StepCount;
    int32_t FrameCount;
    int32_t BDMode;         // 1 dark to bright, 0 bright to dark, 2 none yet
    int32_t Finished;
    int32_t Finished3D;
    int32_t Coef;
    int32_t Coef3D;
    int32_t StepCount3D;
    int32_t FrameCount3D;
    PQLoggingMechanism* LogService;  // owned
    char** LogNames;                 // owned, {"TRS"}
    int32_t LogLevel;

private:
    VISTUNE_LOCAL void colorStep(TTransitionSettings const& s, int mode, int coefficient);
    VISTUNE_LOCAL void tableStep(TTransitionSettings const& s, int mode, int coefficient);
    VISTUNE_LOCAL int assignSettings(int* table, TTransitionSettings& dst, bool brightToDark);
};

// ===========================================================================
// Low-ambient backlight compensation
// ===========================================================================

struct RozedIrevodaverReg {
    int32_t sb_fw_en;
    int32_t sb_als_th;           // low-light mode when ALS_value <= this
    int32_t max_level;           // highest brightness_in
    int32_t real_backlight_bit;  // ceiling 2^bits - 1 (bits mod 32)
    int32_t HW_sel;              // 0 colour matrix, 1 gamma gains, other none
    int32_t gain_num;            // 3 separate gains, other RGain for all
    int32_t bl_source;           // normal mode: 0 brightness_in, 1 BLMapping, other none
};
static_assert(sizeof(RozedIrevodaverReg) == 7 * 4, "RozedIrevodaverReg is 7 words");

// Customer values for sb_als_th .. bl_source, each possibly null.
struct RozedIrevodaverInitParam {
    int32_t const* sb_als_th;
    int32_t const* max_level;
    int32_t const* real_backlight_bit;
    int32_t const* HW_sel;
    int32_t const* gain_num;
    int32_t const* bl_source;
};
static_assert(sizeof(RozedIrevodaverInitParam) == 6 * sizeof(void*), "six pointers");

struct RozedIrevodaverInput {
    uint32_t brightness_in;
    uint32_t BLMapping;
    uint32_t RGain, GGain, BGain;  // 8192 = 1.0
    uint32_t mode;                 // logged only
    int32_t ALS_value;
    uint32_t ccorr[9];             // 12-bit format
};
static_assert(sizeof(RozedIrevodaverInput) == 16 * 4, "RozedIrevodaverInput is 16 words");

struct RozedIrevodaverOutput {
    uint32_t ccorr[9];             // 12-bit format
    uint32_t activeTrigger;
    uint32_t brightness_out;
    float gamma_gain[3];           // R, G, B, 1.0 = unity
};
static_assert(sizeof(RozedIrevodaverOutput) == 14 * 4, "RozedIrevodaverOutput is 14 words");

// Low-ambient backlight compensation: in dim surroundings the backlight
// takes the host's low-light level and the rest of the dimming moves into
// the colour matrix or the gamma gains. The constructor allocates the
// register block and the log service; call onInitCommon first.
class VISTUNE_API RozedIrevodaver {
public:
    RozedIrevodaver();
    ~RozedIrevodaver();
    RozedIrevodaver(RozedIrevodaver const&) = delete;
    RozedIrevodaver& operator=(RozedIrevodaver const&) = delete;

    void onInitCommon();
    void onInitPlatform(RozedIrevodaverInitParam const& param);
    void setEnabled(bool on);
    bool getEnabled();
    void setALSthred(unsigned int th);
    unsigned int getALSthred();
    void onCalculate(RozedIrevodaverInput const& in, RozedIrevodaverOutput* out);

    // Log categories: 0 input, 1 output, 2 register dump, 3 calculation.
    PQLoggingMechanism* LogService;  // owned
    char** LogNames;                 // owned
    int32_t LogLevels[4];
    RozedIrevodaverReg* Reg;         // owned
};

// ===========================================================================
// Colour parameter-set selector
// ===========================================================================

// Picks the colour parameter set of the scene: 0 portrait, 1 portrait with
// green or sky, 2 food, 3 sky, 4 green, 5 architecture, 6 portrait in a dark
// picture, 7 lab, 8 portrait in a bright picture, 9 general, 10
// architecture with green; 11 more in the special output colour format's
// second bank. Host-initialised; logs under "ColorAIselector", ungated.
struct VISTUNE_API ColorAISelector {
    // 10-bit thresholds: portrait, food, sky, green, architecture, lab.
    int32_t aiThreshold[6];
    int32_t reserved[2];
    bool isCustomSelector;

    void setWhoSelector(bool custom);
    void PQ_selector(PQSelectorInput in, int& sel);
    void AIPQ_selector(float const* prob, float const* sn, int fbWidth, int fbHeight, int srcWidth, int srcHeight,
                       int QPSum, int& sel);
};
static_assert(offsetof(ColorAISelector, isCustomSelector) == 8 * 4, "ColorAISelector layout");

#endif
