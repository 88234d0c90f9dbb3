// CPQRszFW scaler geometry: coefficient steps and phases per direction,
// filter tables, phase alignment, offset carry and cubic truncation.
#include <cmath>

#include "common/vt_math.h"
#include "sharpness/resizer_internal.h"

using namespace vt::rsz;

namespace {

// One direction's geometry and its output registers.
struct Axis {
    uint32_t crop_len, crop_frac;  // crop length: whole pixels and 2^-20 fraction
    uint32_t dst;
    uint32_t off, off_frac;        // crop start: whole pixels and 2^-20 fraction
    // rsz_config writes the step, and rsz_auto_align later reads it back through this pointer, so
    // the alignment needs a configured output.
    int32_t* step;
    int32_t *luma_int, *luma_sub, *chroma_int, *chroma_sub;
    int32_t* trunc;
    int32_t* prec;
};

// The returned pointers refer into the caller's RszOutput, so writing through a const Axis still
// changes the registers, and the output must outlive the Axis.
Axis axis(RszInput const* in, RszOutput* o, int horizontal) {
    if (horizontal)
        return {in->cropwidth, in->cropSubpixWidth, in->dstwidth, in->cropoffsetx, in->cropsubpixx,
                &o->coeffStepX, &o->horLumaIntOffset, &o->horLumaSubOffset, &o->horChromaIntOffset,
                &o->horChromaSubOffset, &o->horTruncBit, &o->precX};
    return {in->cropheight, in->cropSubpixHeight, in->dstheight, in->cropoffsety, in->cropsubpixy,
            &o->coeffStepY, &o->verLumaIntOffset, &o->verLumaSubOffset, &o->verChromaIntOffset,
            &o->verChromaSubOffset, &o->verTruncBit, &o->precY};
}

// Register words take the low 32 bits of the 64-bit phase arithmetic.
int32_t word32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Luma and chroma start from the same phase; they part in rsz_auto_align when the FIR branch
// applies its chroma shift.
void set_offsets(Axis const& a, int32_t integer, int32_t sub) {
    *a.luma_int = *a.chroma_int = integer;
    *a.luma_sub = *a.chroma_sub = sub;
}

// FIR geometry: the step is source pixels per output pixel in 2^-15 units, measured between first
// and last pixel centres. For 1920 to 3840 it is floor(1919 / 3839 * 32768) = 16379.
void config_fir(Axis const& a) {
    const double L = a.crop_frac * kFrac + a.crop_len;
    const double D = a.dst;
    const double O = a.off_frac * kFrac + a.off;
    // A destination of one pixel divides by zero: +inf saturates, 0/0 is 0.
    *a.step = vt::sat_cast<int32_t>(std::floor((L - 1.0) / (D - 1.0) * 32768.0));
    const int32_t integer = vt::sat_cast<int32_t>(O);
    // The remainder of the crop start stays in 2^-15 units: an offset of 10.25 gives integer 10
    // and sub-pixel 8192.
    set_offsets(a, integer, vt::sat_cast<int32_t>(O * 32768.0 - integer * 32768.0));
    *a.prec = kFirOne;
    *a.trunc = 0;
}

// Smallest n in 0..5 with crop length <= D * 2^(6+n), else 6 (64-bit bound).
int32_t acc_trunc_bits(uint32_t crop_len, uint32_t dst) {
    // Widening before the shift keeps a large destination from wrapping. For 1920 to 16, n = 0
    // allows 1024 and n = 1 allows 2048, so the result is 1.
    for (int n = 0; n <= 5; ++n)
        if (static_cast<uint64_t>(crop_len) <= (static_cast<uint64_t>(dst) << (6 + n))) return n;
    // A zero destination with a non-empty crop also ends here, as its bound stays 0 for each n.
    return 6;
}

// Accumulation geometry: the step is the inverse of the FIR one, output pixels per source pixel in
// 2^-20 units (64 * 16384). For 1920 to 960 it is ceil(959 * 2^20 / 1919) = 524015. Equal lengths
// take kAccOne directly, which also keeps a one-pixel copy away from 0/0.
void config_acc(Axis const& a, int alg) {
    const double L = a.crop_frac * kFrac + a.crop_len;
    const double D = a.dst;
    const double O = a.off_frac * kFrac + a.off;
    *a.step = L != D ? vt::sat_cast<int32_t>(std::ceil((D - 1.0) * 64.0 / (L - 1.0) * 16384.0)) : kAccOne;
    if (O == 0.0) {
        set_offsets(a, 0, 0);
    } else {
        // The crop start is scaled into output space, so the step must already be stored. With a
        // start of 10.5 and a step of 524288, t is 5505024, which splits into integer 5 and
        // sub-pixel 262144.
        const double t = O * *a.step;
        const int32_t integer = vt::sat_cast<int32_t>(t * kFrac);
        set_offsets(a, integer, vt::sat_cast<int32_t>(t - integer * 1048576.0));
    }
    *a.prec = kAccOne;
    *a.trunc = alg == 2 ? acc_trunc_bits(a.crop_len, a.dst) : 0;
}

// Brings a sub-pixel phase back into [0, one) by one pixel either way.
void normalise(int32_t* integer, int32_t* sub, int64_t one) {
    // The position integer * one + sub is kept while the split changes. One correction is enough
    // for a phase in [-one, 2 * one); with one = 32768, integer 0 and sub -8192 become -1 and
    // 24576.
    int64_t i = *integer, s = *sub;
    if (s < 0) {
        s += one;
        i -= 1;
    } else if (s >= one) {
        s -= one;
        i += 1;
    }
    *integer = word32(i);
    *sub = word32(s);
}

// Moves whole pixels of a sub-pixel phase into the integer offset.
void carry(int32_t* integer, int32_t* sub, int shift) {
    // Unlike normalise, this moves any number of whole pixels but leaves a negative phase as it
    // is. With shift 15, a phase of 70000 adds 2 to the integer and leaves 4464; the mask works
    // because one is a power of two.
    const int64_t one = int64_t{1} << shift;
    if (*sub < one) return;
    *integer = word32(int64_t{*integer} + (*sub >> shift));
    *sub &= static_cast<int32_t>(one - 1);
}

}  // namespace

// Sets step, offsets, truncation and precision for one direction. It has to run before
// rsz_auto_align, which adds its correction to these offsets; an alg outside 0..2 zeroes the whole
// group.
void CPQRszFW::rsz_config(RszInput const* input, RszOutput* output, int alg, int horizontal) {
    const Axis a = axis(input, output, horizontal);
    if (alg == 0) {
        config_fir(a);
    } else if (alg == 1 || alg == 2) {
        config_acc(a, alg);
    } else {
        *a.step = 0;
        set_offsets(a, 0, 0);
        *a.trunc = 0;
        *a.prec = 0;
    }
}

int CPQRszFW::rsz_tbl_select(RszInput const* input, int alg, int step) {
    int table = 0;
    // With tableMode 0 the step matters just for the 1:1 case; other ratios share the default
    // table.
    if (alg == 0) {
        if (m_rszReg.tableMode == 0) {
            table = step == kFirOne ? 7 : m_rszReg.defaultUpTable;
        } else {
            // Upper step bounds of tables 7, 0 .. 5; above the last, table 6.
            struct Bound {
                int32_t step;
                bool inclusive;
                int table;
            };
            static const Bound kBounds[] = {{32768, true, 7},  {36409, false, 0}, {40960, true, 1},
                                            {46812, false, 2}, {54614, false, 3}, {59579, false, 4},
                                            {65536, true, 5}};
            table = 6;
            // The first match wins, so the bounds must stay in ascending order. The inclusive flag
            // decides the edges: step 36409 misses the first exclusive bound and takes table 1,
            // 40960 still takes table 1, and 40961 takes table 2.
            for (Bound const& b : kBounds) {
                if (b.inclusive ? step <= b.step : step < b.step) {
                    table = b.table;
                    break;
                }
            }
        }
    } else if (alg == 1 || alg == 2) {
        table = m_rszReg.tableMode != 0 ? 18 : m_rszReg.defaultDownTable;
    }
    // The ISP choice comes last and overrides whatever was selected above; here an alg other than
    // 0 gets the down table. A null input skips the test.
    if (input != nullptr && isp_rf(input)) table = alg == 0 ? m_rszReg.isp_rfuptable : m_rszReg.isp_rfdowntable;
    return table;
}

// Centres the output grid on the crop: the span left over by the rounded step is halved and added
// to the start phase. Alg 1, and alg 2 at equal lengths, keep the offsets from rsz_config.
void CPQRszFW::rsz_auto_align(RszInput const* input, RszOutput* output, int alg, int horizontal) {
    const Axis a = axis(input, output, horizontal);
    const int64_t step = *a.step;
    const int64_t len = a.crop_len;
    const int64_t dst = a.dst;
    // The spans are formed in 64 bits: 8K to 4K already exceeds 32.
    if (alg == 0) {
        // Last source position minus the position reached after dst - 1 steps; the shift by 5
        // takes the crop fraction from 2^-20 to 2^-15. With a one of 32768, 1920 to 3840 at step
        // 16379 leaves 2811, so the phase moves by 1405.
        const int64_t e = (len - 1) * kFirOne + (a.crop_frac >> 5) + (1 - dst) * step;
        *a.luma_sub = word32(int64_t{*a.luma_sub} + e / 2);
        int64_t chroma = int64_t{*a.chroma_sub} + e / 2;
        // 8192 is a quarter pixel in 2^-15 units. The shift can make the chroma phase alone
        // negative, so chroma is normalised separately and its integer offset may differ from
        // luma's.
        if (input->yuv422tyuv444 != 0) chroma -= 8192;
        *a.chroma_sub = word32(chroma);
        normalise(a.luma_int, a.luma_sub, kFirOne);
        normalise(a.chroma_int, a.chroma_sub, kFirOne);
    } else if (alg == 2 && len != dst) {
        // The same leftover in output space: source span times step, less dst whole pixels. Adding
        // kAccOne next turns dst into dst - 1; with a one of 2^20, 1920 to 960 at step 524015
        // leaves 401 and moves the phase by 200.
        const int64_t e = step * (len - 1) - (dst << 20) + vt::sat_cast<int64_t>(a.crop_frac * kFrac * *a.step);
        const int64_t f = e + kAccOne;
        *a.luma_sub = word32(int64_t{*a.luma_sub} + f / 2);
        *a.chroma_sub = *a.luma_sub;
        // Chroma has already copied the luma phase at this point. Copying after this call would
        // lose the pixel that normalise moved into the luma integer.
        normalise(a.luma_int, a.luma_sub, kAccOne);
        normalise(a.chroma_int, a.chroma_sub, kAccOne);
    }
}

void CPQRszFW::rsz_offset_check(RszInput const* /*input*/, RszOutput* o) {
    // The shift must match the unit rsz_config used: 2^-20 for accumulation, 2^-15 for FIR. The
    // algorithm fields therefore have to be set before this check.
    const int hs = o->horAlgo != 0 ? 20 : 15;
    carry(&o->horLumaIntOffset, &o->horLumaSubOffset, hs);
    carry(&o->horChromaIntOffset, &o->horChromaSubOffset, hs);
    const int vs = o->verAlgo != 0 ? 20 : 15;
    carry(&o->verLumaIntOffset, &o->verLumaSubOffset, vs);
    carry(&o->verChromaIntOffset, &o->verChromaSubOffset, vs);
}

void CPQRszFW::rsz_auto_coefTrunc(RszInput const* in, RszOutput* o) {
    // Clearing the enables first means the early returns below leave cubic truncation off.
    o->verCubicTruncEn = 0;
    o->horCubicTruncEn = 0;
    o->horLumaCubicTruncBit = 0;
    o->horChromaCubicTruncBit = 0;
    if (o->verAlgo != 2) return;
    const double rv = static_cast<double>(in->dstheight) / static_cast<double>(in->cropheight);
    const double rh = static_cast<double>(in->dstwidth) / static_cast<double>(in->cropwidth);
    // Written as a negated comparison so that a NaN ratio, from zero width over zero crop, also
    // returns.
    if (!(rh > 0.5)) return;
    o->verCubicTruncEn = 1;
    // Luma and chroma bits by vertical ratio band (lower bound exclusive):
    // power-saving and normal table.
    struct Band {
        double lo, hi;
        int32_t ps_luma, ps_chroma, luma, chroma;
    };
    static const Band kBands[] = {{0.5, 1.0, 2, 0, 4, 2},
                                  {0.25, 0.5, 3, 1, 5, 3},
                                  {0.125, 0.25, 4, 2, 6, 4},
                                  {0.0625, 0.125, 5, 3, 7, 5}};
    const bool ps = in->powersavingmode == 1;
    for (Band const& b : kBands) {
        // The half-open bands leave no gap and no overlap. 1080 to 540 lines gives exactly 0.5,
        // which belongs to the second band: 5 and 3 bits normally, 3 and 1 when saving power.
        if (rv > b.lo && rv <= b.hi) {
            o->verLumaCubicTruncBit = ps ? b.ps_luma : b.luma;
            o->verChromaCubicTruncBit = ps ? b.ps_chroma : b.chroma;
            return;
        }
    }
    // Here the lower bound is included, unlike the bands above. Power saving stays with alg 2 and
    // takes 6 and 4 bits; otherwise the caller's verAlgo is changed, though rsz_offset_check still
    // uses a shift of 20 for it.
    if (rv >= 0.03125 && rv <= 0.0625) {
        if (ps) {
            o->verLumaCubicTruncBit = 6;
            o->verChromaCubicTruncBit = 4;
        } else {
            o->verAlgo = 1;  // too strong for 6n-tap accumulation
        }
    }
}
