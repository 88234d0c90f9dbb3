// Helpers shared by the colour units: the log tag, the matrix word format,
// the 3 x 3 inverse, the HSY/RGB conversions of the wheel and the sRGB
// encoding table.
#ifndef VISTUNE_COLOR_INTERNAL_H
#define VISTUNE_COLOR_INTERNAL_H

#include <cstdint>

#include "vistune/color.h"

// Inverse of a 3 x 3 matrix; the identity and a log line when singular.
void Inverse_3x3(float* in, float* out);
// One RGB triple to (hue, saturation, luma).
void RGB2HSY_ext(float const* rgb, float* hsy);

namespace vt {
namespace color {

constexpr char const kAshTag[] = "ASH";
// Log levels below this print.
constexpr int kLogPrint = 4;

// Matrix word format of the blue-light filter: 1.0 in register units.
inline float matrix_one() { return m_is13Bit == 1 ? 2048.0f : 1024.0f; }
// Largest coefficient of the format (2047/1024 or 4095/2048).
inline float matrix_largest() { return m_is13Bit == 1 ? 4095.0f / 2048.0f : 2047.0f / 1024.0f; }
// Register word (as a number) to coefficient, and coefficient (already
// within the format's range) to register units before rounding.
inline float matrix_decode(float word, float one) {
    float c = word / one;
    return c >= 2.0f ? c - 4.0f : c;
}
inline float matrix_encode(float c, float one) { return (c < 0.0f ? c + 4.0f : c) * one; }

// The wheel: hue (degrees), default luma and maximum saturation per point.
constexpr int kWheelPoints = 20;
extern float const kWheelHue[kWheelPoints];
extern float const kWheelLuma[kWheelPoints];
extern float const kWheelMaxSat[kWheelPoints];

// YCbCr of the wheel model (10-bit weights).
struct Ycc {
    float y, cb, cr;
};
Ycc rgb_to_ycc(float const* rgb);
// (1024 Y - Cb + 1436 Cr) / 1024 and its two siblings.
void ycc_to_rgb(float y, float cb, float cr, float* rgb);
// Hue in degrees of (Cb, Cr), measured from +Cb toward +Cr.
float hue_of(float cb, float cr);
// |sqrt(Cb^2 + Cr^2)|.
float chroma_of(float cb, float cr);
// (hue, saturation, luma) to RGB.
void hsy_to_rgb(float const* hsy, float* rgb);

// sRGB encoding in double precision.
double srgb_encode(double g);
// round(1023 x sRGB encode(k / 16383)), k = 0..16383.
constexpr int kSrgbTableSize = 16384;
extern uint16_t const kSrgbEncode10[kSrgbTableSize];

}  // namespace color
}  // namespace vt

#endif

namespace vt {
namespace color {

// Float or int word of the filter's tuning block by index.
float ash_float(AmbreliteReg const& reg, int word);
void set_ash_float(AmbreliteReg& reg, int word, float v);
int32_t ash_int(AmbreliteReg const& reg, int word);
void set_ash_int(AmbreliteReg& reg, int word, int32_t v);

// Hue anchors in the block's order: skin, red, yellow, green, cyan, blue,
// magenta; five words each (hue, gain, second slope and luma offsets, point).
constexpr int kAnchors = 7;
constexpr int kAnchorFirstWord = 41;
struct Anchor {
    float hue, sat1, sat2, luma;
    int32_t hidx;
};
Anchor ash_anchor(AmbreliteReg const& reg, int a);

// The frame calculation's tuning record: anchor slots filled in the order
// magenta, red, skin, yellow, green, cyan, blue; offsets placed at each
// anchor's point (anchors off the wheel are skipped).
Color_Tuning ash_tuning(AmbreliteReg const& reg);

// Long diagnostic tables of the frame calculation.
void log_frame_settings(AmbreliteShield const& s);
void log_tuning(Color_Tuning const& t);

}  // namespace color
}  // namespace vt
