// HDR Vivid gain-curve sampling: each stage runs over the whole grid, so the
// powers, which are most of a frame, reach the kernel as arrays.
#include "hdr/vivid_gain_sampling.h"

#include <cmath>

#include "common/vt_math.h"
#include "hdr/CPQHDRVIVIDFW_internal.h"

namespace hdrvivid {

namespace {

double segment(double d, double c, double b, double a, double t) {
    return d * t * t * t + c * t * t + b * t + a;
}

// Values of the non-base pieces into y; the PQ codes of the base-curve
// entries gathered into codes, their entries into at. Returns their count.
int sample_pieces(const CuvaCurve& c, double* y, double* codes, uint16_t* at) {
    int n = 0;
    for (int i = 0; i < kGridEntries; ++i) {
        const double e = kGridPq[i];
        const PieceValue p = curve_piece(c, e);
        if (p.piece == Piece::kBase) {
            codes[n] = e;
            at[n++] = static_cast<uint16_t>(i);
        } else {
            y[i] = p.y;
        }
    }
    return n;
}

// v[k] = m_a * (base ratio at v[k]^m_n)^m_m + m_b.
void base_curve(const CuvaCurve& c, PowKernel pow_each, double* v, int n) {
    // x^1 is x exactly: the usual exponent needs no power.
    if (c.m_n != 1.0) pow_each(v, c.m_n, v, n);
    for (int k = 0; k < n; ++k) v[k] = base_ratio(c, v[k]);
    pow_each(v, c.m_m, v, n);
    for (int k = 0; k < n; ++k) v[k] = c.m_a * v[k] + c.m_b;
}

// Curve values to codes: degenerate metadata can leave the curve undefined,
// and NaN is no level; then the PQ decoder's own range limit.
void curve_to_codes(double* y) {
    for (int i = 0; i < kGridEntries; ++i) {
        double v = std::isnan(y[i]) ? 0.0 : vt::clamp(y[i], 0.0, 1.0);
        if (!(v > 0.0)) v = 0.0;
        y[i] = v;
    }
}

// PQ codes to nits, in place.
void pq_decode_all(PowKernel pow_each, double* v) {
    pow_each(v, 1.0 / kPqM2, v, kGridEntries);
    for (int i = 0; i < kGridEntries; ++i) {
        const double t = v[i];
        const double num = t - kPqC1 > 0.0 ? t - kPqC1 : 0.0;
        v[i] = num / (kPqC2 - kPqC3 * t);
    }
    pow_each(v, 1.0 / kPqM1, v, kGridEntries);
    for (int i = 0; i < kGridEntries; ++i) v[i] = 10000.0 * v[i];
}

// Gain over the entry's level, scaled by the normalisation factor.
void gain_registers(const double* nits, int32_t factor, double* dGain, uint32_t* reg) {
    for (int i = 0; i < kGridEntries; ++i) {
        const float l = kGridLevel[i];
        const double gain = l <= 0.0f ? 1.0 : nits[i] / static_cast<double>(l);
        dGain[i] = gain * factor;
        reg[i] = vt::sat_cast<uint32_t>(gain * factor * 65535.0);
    }
}

}  // namespace

PieceValue curve_piece(const CuvaCurve& c, double E) {
    if (c.curve_mintiao != 0) {
        if (E <= c.TH1) return {Piece::kDark, c.DARKcurble_S1 * E + c.DARKcurble_offset};
        if (E <= c.TH2) return {Piece::kLow1, segment(c.md1, c.mc1, c.mb1, c.ma1, E - c.TH1)};
        if (E <= c.TH3) return {Piece::kLow2, segment(c.md2, c.mc2, c.mb2, c.ma2, E - c.TH2)};
    }
    if (c.curve_mintiao_high != 0) {
        if (E > c.TH1_HIGH && E <= c.TH2_HIGH)
            return {Piece::kHigh1,
                    segment(c.md1_high, c.mc1_high, c.mb1_high, c.ma1_high, E - c.TH1_HIGH)};
        if (E > c.TH2_HIGH && E <= c.TH3_HIGH)
            return {Piece::kHigh2,
                    segment(c.md2_high, c.mc2_high, c.mb2_high, c.ma2_high, E - c.TH2_HIGH)};
        if (E > c.TH3_HIGH && c.high_area_flag == 0) {
            // Straight continuation of the second high segment.
            const double d = c.TH3_HIGH - c.TH2_HIGH;
            return {Piece::kStraight,
                    c.ma2_high + c.mb2_high * d + c.mc2_high * d * d + c.md2_high * d * d * d +
                        (E - c.TH3_HIGH) *
                            (c.mb2_high + 3.0 * c.md2_high * d * d + 2.0 * c.mc2_high * d)};
        }
    }
    return {Piece::kBase, 0.0};
}

void sample_gain_curve(const CuvaCurve& c, int32_t factor, PowKernel pow_each,
                       double dGain[kGridEntries], uint32_t reg[kGridEntries]) {
    double y[kGridEntries];
    double base[kGridEntries];
    uint16_t at[kGridEntries];
    const int n = sample_pieces(c, y, base, at);
    base_curve(c, pow_each, base, n);
    for (int k = 0; k < n; ++k) y[at[k]] = base[k];
    curve_to_codes(y);
    pq_decode_all(pow_each, y);
    gain_registers(y, factor, dGain, reg);
}

}  // namespace hdrvivid
