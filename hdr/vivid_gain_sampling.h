// The HDR Vivid gain curve over its fixed 1,024-entry grid, in stages: the
// tone curve's piece of each entry, the base curve's powers, the PQ decoding
// and the registers. Every power goes through a kernel that raises an array
// to one exponent, so the scalar and the vector builds share all other steps
// and pick the same piece for every entry.
#ifndef VISTUNE_HDR_VIVID_GAIN_SAMPLING_H
#define VISTUNE_HDR_VIVID_GAIN_SAMPLING_H

#include <cstdint>

#include "common/vt_math.h"
#include "hdr/vivid_gain_grid.h"
#include "vistune/hdr.h"

namespace hdrvivid {

// out[i] = pow(x[i], e) for i < n; out may be x.
using PowKernel = void (*)(const double* x, double e, double* out, int n);

// The C library's pow, entry by entry.
void pow_scalar(const double* x, double e, double* out, int n);
// The vector kernels this build has and this processor runs, widest first;
// returns their count (0 for the scalar build).
constexpr int kMaxVectorKernels = 2;
int vector_pow_kernels(PowKernel out[kMaxVectorKernels]);
// The kernel frames use: the widest vector one, else the scalar one (chosen
// once, at load).
PowKernel frame_pow_kernel();

// The pieces of the tone curve, in the order the curve tries them.
enum class Piece : uint8_t { kDark, kLow1, kLow2, kHigh1, kHigh2, kStraight, kBase };

struct PieceValue {
    Piece piece;
    double y;  // the curve's value; not set for kBase
};

// Which piece the PQ code E falls on and, but for the base curve, its value.
PieceValue curve_piece(const CuvaCurve& c, double E);

// The base curve's inner ratio at en = E^m_n.
inline double base_ratio(const CuvaCurve& c, double en) {
    return c.m_p * en / (c.K3 + en * (c.m_p * c.K1 - c.K2));
}

// The gain curve's scale for the tuning's output_luminance_norm; a norm of
// 0 gives 0.
inline int32_t gain_norm_factor(uint32_t norm) {
    return norm == 0 ? 0 : vt::sat_cast<int32_t>(4000.0f / static_cast<float>(norm) + 0.5f);
}

// GainCurve and dGainCurve of every grid entry for the normalisation factor.
void sample_gain_curve(const CuvaCurve& c, int32_t factor, PowKernel pow_each,
                       double dGain[kGridEntries], uint32_t reg[kGridEntries]);

// The curve the frame's members describe.
inline CuvaCurve frame_curve(const CPQHDRVIVIDFW& f) {
    CuvaCurve c{};
    c.m_p = f.m_p, c.m_m = f.m_m, c.m_a = f.m_a, c.m_b = f.m_b, c.m_n = f.m_n;
    c.K1 = f.K1, c.K2 = f.K2, c.K3 = f.K3;
    c.curve_mintiao = f.curve_mintiao != 0 ? 1 : 0;
    c.TH1 = f.TH1, c.TH2 = f.TH2, c.TH3 = f.TH3;
    c.md1 = f.md1, c.mc1 = f.mc1, c.mb1 = f.mb1, c.ma1 = f.ma1;
    c.md2 = f.md2, c.mc2 = f.mc2, c.mb2 = f.mb2, c.ma2 = f.ma2;
    c.DARKcurble_S1 = f.DARKcurble_S1, c.DARKcurble_offset = f.DARKcurble_offset;
    c.curve_mintiao_high = f.curve_mintiao_high != 0 ? 1 : 0;
    c.TH1_HIGH = f.TH1_HIGH, c.TH2_HIGH = f.TH2_HIGH, c.TH3_HIGH = f.TH3_HIGH;
    c.md1_high = f.md1_high, c.mc1_high = f.mc1_high;
    c.mb1_high = f.mb1_high, c.ma1_high = f.ma1_high;
    c.md2_high = f.md2_high, c.mc2_high = f.mc2_high;
    c.mb2_high = f.mb2_high, c.ma2_high = f.ma2_high;
    c.high_area_flag = f.high_area_flag;
    return c;
}

}  // namespace hdrvivid

#endif
