// CPQRszFW frame driver: algorithm choice, control registers, demo window
// and the logging of the frame's input and result.
#include "common/vt_math.h"
#include "sharpness/resizer_internal.h"

using namespace vt::rsz;

namespace {

// Turns one frame's sizes, crop and tuning into scaler settings in the output record. onCalculate
// runs the steps in a fixed order: it copies the enhancement registers, makes the switch ratios
// non-zero, picks an algorithm per direction, then derives control bits, steps, tables, alignment
// and ultra-resolution values from those choices. The steps share m_rszReg and the output record.
// Some steps also write m_rszReg, so such a change outlives the frame until a tuning set is loaded
// again.
constexpr int kAlgFir = 0;
// The codes do not follow the scaling ratio: as the reduction grows, rsz_alg_det goes from 0 to 2
// and then to 1.
constexpr int kAlgSourceAcc = 1;
constexpr int kAlg6nTapAcc = 2;

int as_int(uint32_t v) { return static_cast<int>(v); }

// fn is the caller's __func__; VT_RSZ_LOG here would begin every line with log_input instead of
// onCalculate.
void log_input(char const* fn, RszInput const* in) {
    VT_RSZ_LOGF(fn, "[RSZ INFO] srcWidth = %d, srcHeight = %d \n", as_int(in->srcwidth), as_int(in->srcheight));
    VT_RSZ_LOGF(fn, "[RSZ INFO] dstWidth = %d, dstHeight = %d \n", as_int(in->dstwidth), as_int(in->dstheight));
    VT_RSZ_LOGF(fn, "[RSZ INFO] cropWidth = %d, cropHeight = %d \n", as_int(in->cropwidth),
                as_int(in->cropheight));
    VT_RSZ_LOGF(fn, "[RSZ INFO] cropOffsetX = %d, cropSubpixX = %d \n", as_int(in->cropoffsetx),
                as_int(in->cropsubpixx));
    VT_RSZ_LOGF(fn, "[RSZ INFO] cropOffsetY = %d, cropSubpixY = %d \n", as_int(in->cropoffsety),
                as_int(in->cropsubpixy));
    VT_RSZ_LOGF(fn, "[RSZ INFO] yuv422Tyuv444 = %d, powerSavingMode = %d \n", as_int(in->yuv422tyuv444),
                as_int(in->powersavingmode));
    VT_RSZ_LOGF(fn, "[RSZ INFO] demoOutHStart = %d, demoOutHEnd = %d \n", as_int(in->demoouthstart),
                as_int(in->demoouthend));
    VT_RSZ_LOGF(fn, "[RSZ INFO] demoOutVStart = %d, demoOutVEnd = %d \n", as_int(in->demooutvstart),
                as_int(in->demooutvend));
    VT_RSZ_LOGF(fn, "[RSZ INFO] ispScenario = %d, is_ispScenario = %d \n", as_int(in->ispscenario),
                as_int(in->is_ispscenario));
    VT_RSZ_LOGF(fn, "[RSZ INFO] srcSubpixWidth = %d, srcSubpixHeight = %d \n", as_int(in->srcSubpixWidth),
                as_int(in->srcSubpixHeight));
    VT_RSZ_LOGF(fn, "[RSZ INFO] cropSubpixWidth = %d, cropSubpixHeight = %d \n",
                as_int(in->cropSubpixWidth), as_int(in->cropSubpixHeight));
    VT_RSZ_LOGF(fn, "[RSZ INFO] DebugFlagsRSZ = %d\n", as_int(in->debugflagsrsz));
}

// The IBSE state comes from the working registers, where rsz_config_ctrlRegs may have cleared it
// for this frame, and the demo switch comes from the input. Called at the end of onCalculate, so
// the enable bits shown are the forced ones.
void log_result(char const* fn, CPQRszFW const* fw, RszInput const* in, RszOutput const* o) {
    VT_RSZ_LOGF(fn, "[RSZ INFO] Hor_Algo = %d, Ver_Algo = %d\n", o->horAlgo, o->verAlgo);
    VT_RSZ_LOGF(fn, "[RSZ INFO] tapAdaptEnable = %d\n", o->tapAdaptEnable);
    VT_RSZ_LOGF(fn, "[RSZ INFO] verCubicTruncEn = %d\n", o->verCubicTruncEn);
    VT_RSZ_LOGF(fn, "[RSZ INFO] verLumaCubicTruncBit = %d, verChromaCubicTruncBit = %d\n",
                o->verLumaCubicTruncBit, o->verChromaCubicTruncBit);
    VT_RSZ_LOGF(fn, "[RSZ INFO] Horizontal_EN = %i\n", o->horEnable);
    VT_RSZ_LOGF(fn, "[RSZ INFO] Vertical_EN = %i\n", o->verEnable);
    VT_RSZ_LOGF(fn, "[RSZ INFO] RSZ_EN = %i\n", o->rszEnable);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Vertical_First = %i\n", o->verticalFirst);
    VT_RSZ_LOGF(fn, "[RSZ INFO] IBSE_EN = %i\n", fw->m_rszReg.IBSEEnable);
    VT_RSZ_LOGF(fn, "[RSZ INFO] Demo_EN = %i\n", as_int(in->demoenable));
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Horizontal_Coeff_Step = %i\n", o->coeffStepX);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Luma_Horizontal_Integer_Offset = %i\n", o->horLumaIntOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Luma_Horizontal_Subpixel_Offset = %i\n", o->horLumaSubOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Chroma_Horizontal_Integer_Offset = %i\n", o->horChromaIntOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Chroma_Horizontal_Subpixel_Offset = %i\n", o->horChromaSubOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Truncation_Bit_H = %i\n", o->horTruncBit);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Horizontal_Table_Select = %i\n", o->horTable);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Vertical_Coeff_Step = %i\n", o->coeffStepY);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Luma_Vertical_Integer_Offset = %i\n", o->verLumaIntOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Luma_Vertical_Subpixel_Offset = %i\n", o->verLumaSubOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Chroma_Vertical_Integer_Offset = %i\n", o->verChromaIntOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Chroma_Vertical_Subpixel_Offset = %i\n", o->verChromaSubOffset);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Truncation_Bit_V = %i\n", o->verTruncBit);
    VT_RSZ_LOGF(fn, "[RSZ INFO] CDRZ_Vertical_Table_Select = %i\n", o->verTable);
}

// Zero switch ratios are replaced; scenario 12 brings its own.
void fix_switch_ratios(char const* fn, RszReg* r, RszInput const* in) {
    // The scenario's ratios are copied before the zero tests, so a zero in its tuning set is
    // replaced as well.
    if (isp_rf(in)) {
        r->switchRatio6Tap6nTap = r->isp_rf_switchratio6tap6ntap;
        r->switchRatio6nTapAcc = r->isp_rf_switchratio6ntapacc;
    }
    // With a zero here no positive ratio could pass the 6n-tap test, and all reductions past the
    // FIR range would go to source accumulation. 24 equals the built-in value.
    if (r->switchRatio6nTapAcc == 0) {
        r->switchRatio6nTapAcc = 24;
        VT_RSZ_LOGF(fn, "[RSZ INFO] ERROR! m_rszReg.switchRatio6nTapAcc < 1, set to %d\n", r->switchRatio6nTapAcc);
    }
    if (r->switchRatio6Tap6nTap == 0) {
        // The limit decides how far the FIR reaches. A crop of 3840 to 1920 has ratio 2: it stays
        // on the FIR with a non-zero tableMode, but takes 6n-tap accumulation with tableMode 0.
        r->switchRatio6Tap6nTap = r->tableMode != 0 ? 2 : 1;
        VT_RSZ_LOGF(fn, "[RSZ INFO] ERROR!m_rszReg.switchRatio6Tap6nTap < 1, set to %d\n", r->switchRatio6Tap6nTap);
    }
}

// Input-window position of an output coordinate; a zero divisor gives 0.
int32_t demo_in(uint32_t src, uint32_t out_pos, uint32_t dst) {
    // The product is taken in 32 unsigned bits before the division, so src * out_pos must stay
    // below 2^32. Example: source 1920, output position 540, output width 1080 gives 1036800 /
    // 1080 = 960.
    return static_cast<int32_t>(vt::div0(src * out_pos, dst));
}

// Scales by the full source size, not by the crop window, and leaves the crop offsets out.
void demo_window(RszInput const* in, RszOutput* o) {
    o->demoInHStart = demo_in(in->srcwidth, in->demoouthstart, in->dstwidth);
    o->demoInHEnd = demo_in(in->srcwidth, in->demoouthend, in->dstwidth);
    o->demoInVStart = demo_in(in->srcheight, in->demooutvstart, in->dstheight);
    o->demoInVEnd = demo_in(in->srcheight, in->demooutvend, in->dstheight);
}

// True when the crop window ends beyond the source.
bool crop_too_large(uint32_t crop_frac, uint32_t off, uint32_t len, uint32_t src_frac, uint32_t src,
                    uint32_t off_frac) {
    // The sums are made in double, so large offsets cannot wrap as they would in uint32_t. The
    // fraction of the offset is not added but makes the test stricter: offset 0 and length 1920
    // fit a source of 1920, yet with any non-zero off_frac the same window counts as too large.
    const double w = crop_frac * kFrac + off + len;
    const double s = src_frac * kFrac + src;
    return w > s || (off_frac != 0 && w >= s);
}

}  // namespace

void CPQRszFW::onCalculate(RszInput const* input, RszOutput* output) {
    // Comes first because the level tests below read m_logLevels.
    refresh_levels(this);
    if (first_on(this)) VT_RSZ_LOG("[INFO] Enter Resizer Firmware... \n");
    if (input == nullptr || output == nullptr) {
        VT_RSZ_LOG("[RSZ INFO] null input or output, frame ignored\n");
        return;
    }
    if (input->enable == 0) return;
    if (second_on(this)) log_input(__func__, input);

    // Must precede rsz_config_ctrlRegs, which clears signal_enhance_mod in the output copy;
    // copying later would bring the tuned value back.
    rsz_hwReg_in2out(input, output);
    fix_switch_ratios(__func__, &m_rszReg, input);
    // With automatic selection off, the algorithms already in the output record are used by all
    // later steps.
    if (m_rszReg.autoAlgSelection == 1) rsz_alg_det(input, output);
    rsz_config_ctrlRegs(input, output);
    if (input->demoenable == 1) {
        demo_window(input, output);
        if (second_on(this))
            VT_RSZ_LOG("[RSZ INFO] demoInVStart = %d, demoInVEnd = %d \n", output->demoInVStart, output->demoInVEnd);
    }
    // The last argument picks the direction: 1 goes with the horizontal algorithm, 0 with the
    // vertical one.
    rsz_config(input, output, output->horAlgo, 1);
    rsz_config(input, output, output->verAlgo, 0);
    // Table selection reads the coefficient steps, so these must be in the output record by now.
    if (m_rszReg.autoTableSelection == 1) {
        output->horTable = rsz_tbl_select(input, output->horAlgo, output->coeffStepX);
        output->verTable = rsz_tbl_select(input, output->verAlgo, output->coeffStepY);
    }
    if (m_rszReg.autoAlignment == 1) {
        rsz_auto_align(input, output, output->horAlgo, 1);
        rsz_auto_align(input, output, output->verAlgo, 0);
    }
    rsz_offset_check(input, output);
    if (m_rszReg.autoCoefTrunc == 1) rsz_auto_coefTrunc(input, output);
    if (m_rszReg.ultraResEnable == 1) {
        rsz_ultraRes(input, output);
        // Set after rsz_ultraRes so that the scenario's own gain is the one that stays.
        if (isp_rf(input)) output->IBSEGainMid = m_rszReg.isp_rf_ibse_gain;
    } else {
        rsz_ultraRes_disabled(output);
    }
    // Replaces the direction enables computed by rsz_config_ctrlRegs, while rszEnable keeps its
    // computed value. An unscaled, uncropped frame without chroma conversion therefore ends with
    // rszEnable 0 and both directions at 1.
    output->horEnable = 1;
    output->verEnable = 1;
    // Adds the equal-width case to the order chosen earlier. The IBSE decision was made before
    // this line and does not see it.
    if (input->cropwidth == input->dstwidth) output->verticalFirst = 1;
    if (both_on(this)) log_result(__func__, this, input, output);
}

// Copies the whole record from m_rszHWReg, so later changes to the output copy leave the working
// registers as they were.
void CPQRszFW::rsz_hwReg_in2out(RszInput const* /*input*/, RszOutput* output) {
    output->hwReg = m_rszHWReg;
    if (m_logLevels[0] < 4 && m_logLevels[1] < 4) {
        const int32_t* w = words(&output->hwReg);
        for (int k = 0; k < kHwWords; ++k) VT_RSZ_LOG("[UR_RSZ][Out] %-33s: %d\n", kHwNames[k], w[k]);
    }
}

void CPQRszFW::rsz_alg_det(RszInput const* in, RszOutput* out) {
    const double to_nTap = m_rszReg.switchRatio6Tap6nTap;
    const double to_src = m_rszReg.switchRatio6nTapAcc;
    if (first_on(this)) {
        VT_RSZ_LOG("[RSZ INFO] Horizontal switch ratio (source/6n-tap accumulation) : 1/%d \n",
                   m_rszReg.switchRatio6nTapAcc);
        VT_RSZ_LOG("[RSZ INFO] Horizontal switch ratio (6n-tap accumulation/6-tap) : 1/%d \n",
                   m_rszReg.switchRatio6Tap6nTap);
        VT_RSZ_LOG("[RSZ INFO] Horizontal scaling ratio = %f\n",
                   static_cast<double>(in->dstwidth) / static_cast<double>(in->cropwidth));
        VT_RSZ_LOG("[RSZ INFO] Vertical switch ratio (source/6n-tap accumulation) : 1/%d \n",
                   m_rszReg.switchRatio6nTapAcc);
        VT_RSZ_LOG("[RSZ INFO] Vertical switch ratio (6n-tap accumulation/6-tap) : 1/%d \n",
                   m_rszReg.switchRatio6Tap6nTap);
        VT_RSZ_LOG("[RSZ INFO] Vertical scaling ratio down = %f\n",
                   static_cast<double>(in->dstheight) / static_cast<double>(in->cropheight));
    }

    // This is the reduction factor, the inverse of the scaling ratio logged above: 1280 to 1920
    // gives 0.67, 3840 to 1920 gives 2. A zero output width with a non-zero crop gives infinity
    // and ends in source accumulation.
    const double dh = static_cast<double>(in->cropwidth) / static_cast<double>(in->dstwidth);
    // With limits 1 and 24, a factor of 0.67 takes the FIR, 2 takes 6n-tap accumulation and 30
    // takes source accumulation. Outputs under 3 pixels never take the 6n-tap path.
    if (dh <= to_nTap || (in->cropwidth == in->dstwidth && in->cropoffsetx == 0)) {
        out->horAlgo = kAlgFir;
        if (in->dstwidth >= 3 ? first_on(this) : second_on(this))
            VT_RSZ_LOG("[RSZ INFO] Use 6-tap FIR in horizontal direction\n");
    } else if (in->dstwidth >= 3 && dh <= to_src) {
        out->horAlgo = kAlg6nTapAcc;
        if (second_on(this)) VT_RSZ_LOG("[RSZ INFO] Use 6n-tap accumulation in horizontal direction\n");
    } else {
        out->horAlgo = kAlgSourceAcc;
        if (second_on(this)) VT_RSZ_LOG("[RSZ INFO] Use source accumulation in horizontal direction\n");
    }

    const double dv = static_cast<double>(in->cropheight) / static_cast<double>(in->dstheight);
    // The height test of the second branch must stay ahead of its division, as it keeps dstheight
    // - 1 at 2 or more. With a ratio limit of 24 the quotient stays small, for example 71 / 2 = 35
    // for 72 lines to 3, so the 4096 bound matters only for very large tuned limits.
    if (dv <= to_nTap || (in->cropheight == in->dstheight && in->cropoffsety == 0)) {
        out->verAlgo = kAlgFir;
        if (second_on(this)) VT_RSZ_LOG("[RSZ INFO] Use 6-tap FIR in vertical direction\n");
    } else if (in->dstheight >= 3 && dv <= to_src && (in->cropheight - 1u) / (in->dstheight - 1u) <= 4096u) {
        out->verAlgo = kAlg6nTapAcc;
        if (second_on(this)) VT_RSZ_LOG("[RSZ INFO] Use 6n-tap accumulation in vertical direction\n");
    } else {
        out->verAlgo = kAlgSourceAcc;
        if (second_on(this)) VT_RSZ_LOG("[RSZ INFO] Use source accumulation in vertical direction\n");
    }
}

void CPQRszFW::rsz_config_ctrlRegs(RszInput const* in, RszOutput* out) {
    // Chroma conversion needs the horizontal stage even when no width changes.
    out->horEnable = in->srcwidth != in->dstwidth || in->cropwidth != in->dstwidth || in->yuv422tyuv444 != 0;
    out->verEnable = in->srcheight != in->dstheight || in->cropheight != in->dstheight;
    out->rszEnable = out->horEnable || out->verEnable;

    const bool both_fir = out->horAlgo == kAlgFir && out->verAlgo == kAlgFir;
    // Reads IBSEEnable before the block below may clear it; moving this line down would change the
    // order chosen for FIR frames that do not upscale in width.
    out->verticalFirst = in->cropwidth < in->dstwidth || (both_fir && m_rszReg.IBSEEnable == 1);

    // An oversized crop is only logged, and the frame goes on with its values unchanged.
    if (crop_too_large(in->cropSubpixWidth, in->cropoffsetx, in->cropwidth, in->srcSubpixWidth, in->srcwidth,
                       in->cropsubpixx))
        VT_RSZ_LOG("[RSZ INFO] Too large CropWidth! \n");
    if (crop_too_large(in->cropSubpixHeight, in->cropoffsety, in->cropheight, in->srcSubpixHeight,
                       in->srcheight, in->cropsubpixy))
        VT_RSZ_LOG("[RSZ INFO] Too large CropHeight! \n");

    // IBSE runs only on an upscaling-first FIR path in both directions.
    out->tapAdaptEnable = 1;
    // Example: 1280x720 to 1920x1080 with the FIR both ways meets all conditions and keeps
    // IBSEEnable as tuned. 1280x720 to 1920x720 has no vertical work, so IBSE and tap adaptation
    // go off.
    if (!(out->horEnable && out->verEnable && out->verticalFirst && both_fir)) {
        m_rszReg.IBSEEnable = 0;
        out->tapAdaptEnable = 0;
        out->hwReg.signal_enhance_mod = 0;
    }
    if (out->rszEnable == 0) {
        out->hwReg.signal_enhance_mod = 0;
    } else if (m_rszReg.IBSEEnable == 1) {
        out->horEnable = 1;
        out->verEnable = 1;
    }
}

// Does not test demoenable, so that choice is the caller's; unlike onCalculate it also logs the
// horizontal edges.
void CPQRszFW::rsz_config_demoWindow(RszInput const* input, RszOutput* output) {
    demo_window(input, output);
    if (second_on(this)) {
        VT_RSZ_LOG("[RSZ INFO] demoInHStart = %d, demoInHEnd = %d \n", output->demoInHStart, output->demoInHEnd);
        VT_RSZ_LOG("[RSZ INFO] demoInVStart = %d, demoInVEnd = %d \n", output->demoInVStart, output->demoInVEnd);
    }
}
