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
    VISTUNE_LOCAL void logFrameSettings() const;
};

#endif
