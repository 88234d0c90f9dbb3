// HDR10/HLG per-stream set-up: engine formats and enables, matrices, the
// start tone curve and gain curve, and the first feedback record.
#include <climits>
#include <cstdint>
#include <cstring>

#include "common/vt_math.h"
#include "hdr/hdr10_internal.h"
#include "hdr/hdr_shared.h"
#include "hdr/hdr_target_nits.h"
#include "platform/vistune_platform.h"
#include "vistune/hdr.h"

using namespace vt::hdr10;

namespace {

// Gamut matrices in packed 17-bit form, row-major, 8192 = 1.0.
constexpr int kBt709ToBt2020[9] = {5140, 2698, 355, 566, 7533, 93, 134, 721, 7336};
// Entries at or above 65536 stand for negatives, less 131072: 126258 is -4814 and 130475 is -597.
// The first row then adds up to 13603 - 4814 - 597 = 8192, so equal R, G and B keep their level.
// An edit to one entry has to be balanced within its row.
constexpr int kBt2020ToBt709[9] = {13603, 126258, 130475, 130052, 9281,
                                   131004, 130923, 130248, 9165};
// Picked instead of the table above when the BT.2020 content signals constant-luminance matrix
// coefficients; packed in the same way.
constexpr int kBt2020ClToBt709[9] = {15466, 123971, 130894, 126460, 13689,
                                     130196, 170, 129856, 9236};

// Network curve knees: the first segment 7967 wide, the others 8224.
constexpr float kAiToneCurveP[8] = {7967.0f,  16191.0f, 24415.0f, 32639.0f,
                                    40863.0f, 49087.0f, 57311.0f, 65535.0f};

// Engine enables written at set-up by use case; -1 leaves a field as it is.
// Use cases 0 and 2 then take the hdr_en, hdr_relay, input_gamma, hist and
// luma-gain settings and the source brightness from the transfer.
struct UseCaseEnables {
    // Signed types are needed here, since -1 is the mark for "leave alone" that set_if tests.
    int8_t hist_en, luma_gain_en, tone_map_en, lbox_det_en, input_gamma_en, output_gamma_en;
    int8_t hdr_en, hdr_relay, input_gamma, y2r_en, r2y_en;
    // Wider than the other fields because the brightness goes up to 4096, which int8_t can't hold.
    int16_t src_nits;
};

// The rows are indexed by use case and the last one serves as the fallback. A new use case needs
// its row before the fallback, and the bound of 6 below has to move with it.
const UseCaseEnables& use_case_enables(uint32_t app) {
    static constexpr UseCaseEnables kTable[7] = {
        {1, 1, 1, 1, 1, 1, -1, -1, -1, 1, 1, -1},    // 0
        {0, 0, 0, 0, -1, -1, 1, 0, 3, 1, 1, 100},    // 1
        {1, 1, 1, 1, 1, 1, -1, -1, -1, 0, 0, -1},    // 2
        {0, 0, 1, -1, 0, 0, 1, 0, -1, 1, 1, -1},     // 3
        {1, 1, 1, 1, 1, 1, 1, 0, -1, 1, 1, 4096},    // 4, PQ streams
        {1, 0, 0, 0, 0, 0, 1, 0, -1, 1, 1, -1},      // 5
        {0, 0, 0, -1, -1, -1, 1, 0, 3, 1, 1, 100},   // any other value
    };
    // The caller casts the use case to unsigned, so a negative one becomes a large number and
    // lands on row 6 as well.
    return kTable[app < 6 ? app : 6];
}

// Zero is a real setting and gets written; a negative value keeps what the field held before
// set-up.
inline void set_if(uint32_t* field, int value) {
    if (value >= 0) *field = static_cast<uint32_t>(value);
}

// Expects entries already packed to 17 bits. A plain negative int would set the bits above the
// field once cast to unsigned, which is why set_gamut_mapping runs _set2sCompNum over the matrix
// first.
void set_gamut(DHDROUTPUT* out, int const m[9]) {
    uint32_t* c[9] = {&out->c00, &out->c01, &out->c02, &out->c10, &out->c11,
                      &out->c12, &out->c20, &out->c21, &out->c22};
    for (int i = 0; i < 9; ++i) *c[i] = static_cast<uint32_t>(m[i]);
}

}  // namespace

namespace vt {
namespace hdr10 {


// Hands args_ok back so that a caller can log and test its arguments in one condition. The entry
// line depends on the debug flag, but the NULL line is logged whatever the flags are.
bool enter(uint32_t debug_flags, char const* family, char const* fn, char const* label, bool args_ok) {
    if (debug_flags & kDbgEntry)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: ** [INFO] [Entry_Flag] %s %s **\n", fn, family, label);
    if (!args_ok) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: NULL argument\n", fn);
    return args_ok;
}

// The destination comes first in both directions, as with memcpy; swapping the arguments here
// would need the other function.
void record_from_mv(HDRFWFeedbackMemberVariable* rec, HDRFWMemberVariable const* mv) { vt::hdr::copy_carried(rec, mv); }

void mv_from_record(HDRFWMemberVariable* mv, HDRFWFeedbackMemberVariable const* rec) { vt::hdr::copy_carried(mv, rec); }

// Overwrites the whole Y2R set, so it has to run after the general format choice. The rows give R,
// G and B from Y, Cb and Cr with 8192 as 1.0: 12080 / 8192 = 1.4746 is the Cr share of red and
// 15412 / 8192 = 1.8814 the Cb share of blue, the BT.2020 non-constant-luminance factors.
void set_y2r_bt2020(DHDROUTPUT* out, uint32_t application) {
    out->y2r_input_format = 3;
    out->y2r_c00 = 8192;
    out->y2r_c01 = 0;
    out->y2r_c02 = 12080;
    out->y2r_c10 = 8192;
    // Negative entries wrap at 65536 here, not at 131072 as in the gamut matrices: 65536 - 1348 =
    // 64188. The 17-bit helpers don't fit these fields.
    out->y2r_c11 = 64188;  // -1348 as 16-bit two's complement
    out->y2r_c12 = 60855;  // -4681
    out->y2r_c20 = 8192;
    out->y2r_c21 = 15412;
    out->y2r_c22 = 0;
    out->y2r_pre_add_0 = 0;
    out->y2r_pre_add_1 = 1536;
    out->y2r_pre_add_2 = 1536;
    out->y2r_post_add_0 = 0;
    out->y2r_post_add_1 = 0;
    out->y2r_post_add_2 = 0;
    out->r2y_output_format = application == 5 ? 1 : 0;
}

int32_t const* pool_curve(uint32_t idx) {
    return GainCurve_pool[pool_index(idx)];
}

// An index past the end gets the last curve, so the read stays inside the pool.
int32_t const* hlg_pool_curve(uint32_t idx) {
    return GainCurve_pool_hlg[idx < kHlgPoolCurves ? idx : kHlgPoolCurves - 1];
}

}  // namespace hdr10
}  // namespace vt

// The pair adds or takes away 2^bits and checks no range: a value outside
// the register's width stays outside it. Widths beyond 1..31 leave the
// value as it is.
int CPQHDRFW::_set2sCompNum(int value, int bits) {
    enter(pHDRFWReg, "_set2sCompNum", "_set2sCompNum");
    // A value that is zero or more returns as it is, so an entry that is already packed can go
    // through again without harm: 126258 stays 126258, while -4814 with 17 bits becomes 126258.
    if (value >= 0 || bits < 1 || bits > 31) return value;
    // The sum is done in 64 bits because 2^31 doesn't fit an int. The result does fit, as a
    // negative value plus at most 2^31 stays below 2^31.
    return static_cast<int>(static_cast<int64_t>(value) + (int64_t{1} << bits));
}

int CPQHDRFW::_Get2sCompNum(int value, int bits) {
    enter(pHDRFWReg, "_Get2sCompNum", "_Get2sCompNum");
    // Values below half the range are plain numbers already, negatives included. With 17 bits the
    // border is 65536: 65535 stays, and 126258 becomes -4814, which undoes _set2sCompNum.
    if (bits < 1 || bits > 31 || static_cast<int64_t>(value) < (int64_t{1} << (bits - 1))) return value;
    return static_cast<int>(static_cast<int64_t>(value) - (int64_t{1} << bits));
}

// Seeds the feedback record on both the input and the output side from the same member state, so
// the two start out equal. It copies what mv holds at that moment, so later changes to mv don't
// reach the records. With a null argument neither record is touched.
void CPQHDRFW::tone_mapping_sw_InitSetting(DHDRINPUT* input, DHDROUTPUT* output, HDRFWMemberVariable* mv) {
    if (!enter(pHDRFWReg, "tone_mapping_sw_InitSetting", "tone_mapping_sw_InitSetting", input && output && mv))
        return;
    record_from_mv(&input->HDRFW_FBMV, mv);
    record_from_mv(&output->HDRFW_FBMV, mv);
}

// Spreads the network's 8 segments over the 16 of the registers. Segments 0 to 7 take its slopes,
// and knees 8 to 16 all sit at 65535, so the upper segments have no width. The slopes are read
// from NNSceneProbability. reg_p[0] is not written here.
void CPQHDRFW::aiToneCurveRemap(DHDRINPUT* input, HDRFWMemberVariable* mv) {
    if (!enter(pHDRFWReg, "aiToneCurveRemap", "aiToneCurveRemap", input && mv)) return;
    for (int k = 0; k < 8; ++k) {
        aiToneCurveSlope[k] = input->NNSceneProbability[k];
        aiToneCurveP[k] = kAiToneCurveP[k];
    }
    mv->reg_p[1] = 7967;
    // The knee arrays are offset by one, because reg_p[0] is the curve's start and aiToneCurveP[0]
    // the end of the first segment: reg_p[2] takes aiToneCurveP[1] = 16191 and reg_p[8] takes
    // 65535.
    for (int k = 2; k < 8; ++k) mv->reg_p[k] = vt::sat_cast<uint32_t>(aiToneCurveP[k - 1]);
    for (int k = 8; k < 17; ++k) mv->reg_p[k] = vt::sat_cast<uint32_t>(aiToneCurveP[7]);
    // The network's outputs are untrusted floats: NaN gives 0, huge values saturate.
    for (int k = 0; k < 8; ++k) mv->reg_slope[k] = static_cast<uint32_t>(vt::sat_cast<int32_t>(aiToneCurveSlope[k] * 4096.0f));
    // Repeats the last slope for the zero-width segments, so they don't keep values from an
    // earlier curve.
    for (int k = 8; k < 16; ++k) mv->reg_slope[k] = mv->reg_slope[7];
}

namespace {

// Set-up stages of onInitPlatform, in the order it runs them.

// Stream metadata, panel and use case into the register block and output;
// the HLG system gamma curve by panel brightness; the Y2R format.
void take_stream_and_panel(DHDRINPUT const* input, DHDROUTPUT* output, HDRFWReg* reg) {
    const HDRStaticMetadataInfo& stmd = input->HDR2SDR_STMDInfo;
    const uint32_t app = static_cast<uint32_t>(input->application);

    // tone_mapping_fw_refine reads MaxCLL and MaxFALL from this copy and not from the input, so it
    // has to be filled before the start tone curve is built.
    reg->HDR2SDR_STMDInfo = stmd;
    reg->panel_spec.panel_nits = input->panel_spec.panel_nits;
    reg->panel_spec.gamut = input->panel_spec.gamut;

    output->application = input->application;
    output->ccorr_en = static_cast<uint8_t>(input->ccorr_en);

    // One HLG curve per 100 nits.
    const uint32_t above100 = reg->panel_spec.panel_nits - 100u;
    // Kept for set_start_gain_curve. A 650-nit panel gives 550 / 100 = 5, a 1000-nit panel gives
    // 9, and brighter panels stay at 9.
    reg->hlg_gain_curve_idx = above100 > 999u ? 9u : above100 / 100u;

    output->GameHDR_LCE_Sel = 0;
    output->GameHDR_Color_Sel = 0;

    vt::hdr::set_y2r_format(output, stmd);
    // Use cases 4 and 5 replace the format just chosen from the metadata, so the order of these
    // two steps matters.
    if (app == 4 || app == 5) set_y2r_bt2020(output, app);
}

// Enables by use case. Use case 4 sets them for PQ streams only.
void set_use_case_enables(uint32_t app, uint32_t transfer, DHDROUTPUT* output, HDRFWMemberVariable* mv) {
    // Leaves before anything is written: for use case 4 off PQ, the enables, reg_NR_en and the
    // source brightness all keep their earlier values.
    if (app == 4 && transfer != kTransferPq) return;
    const UseCaseEnables& e = use_case_enables(app);
    set_if(&output->reg_hist_en, e.hist_en);
    set_if(&output->reg_luma_gain_en, e.luma_gain_en);
    set_if(&output->tone_map_en, e.tone_map_en);
    set_if(&output->lbox_det_en, e.lbox_det_en);
    set_if(&output->input_gamma_en, e.input_gamma_en);
    set_if(&output->output_gamma_en, e.output_gamma_en);
    set_if(&output->hdr_en, e.hdr_en);
    set_if(&output->hdr_relay, e.hdr_relay);
    set_if(&output->input_gamma, e.input_gamma);
    set_if(&output->y2r_en, e.y2r_en);
    set_if(&output->r2y_en, e.r2y_en);
    output->reg_NR_en = 0;
    // The source brightness feeds the tone curve scaling, so it has to be in place before the
    // start tone curve is built.
    if (e.src_nits >= 0) mv->hw_src_nits = static_cast<uint32_t>(e.src_nits);
    // Overrides the Y2R and R2Y formats that take_stream_and_panel set, so it has to run after
    // that stage.
    if (app == 3) {
        output->y2r_input_format = 2;
        output->gamut_matrix_en = 0;
        output->r2y_output_format = 0;
    } else if (app == 4) {
        // tone_mapping_fw_refine takes hw_src_nits_1 as its reference in static mode, so setting
        // hw_src_nits alone would not be enough.
        mv->hw_src_nits_1 = 4096;
        mv->hw_src_nits_2 = 4096;
    }
}

// Use cases 0 and 2: the engine's transfer settings and source brightness.
void set_transfer_enables(uint32_t transfer, DHDROUTPUT* output, HDRFWMemberVariable* mv, HDRFWReg* reg,
                          bool detail) {
    switch (transfer) {
    case kTransferBt2020:
        vt::hdr::set_transfer(output, mv, {3, 1, 0, 0, 0, 100});
        break;
    case kTransferPq:
        vt::hdr::set_transfer(output, mv, {0, 1, 0, 1, 1, 4096});
        // As for use case 4, the static refinement reads hw_src_nits_1 and needs the PQ value
        // there too.
        mv->hw_src_nits_1 = 4096;
        mv->hw_src_nits_2 = 4096;
        if (detail)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: vDrvHDRInitPlatform: hw_src_nits = %d\n",
                                "onInitPlatform", static_cast<int>(mv->hw_src_nits));
        break;
    case kTransferHlg:
        vt::hdr::set_transfer(output, mv, {1, 1, 0, 0, 1, 1200});
        // set_windows_and_filter later copies mode_weight to reg_maxRGB_weight, so for HLG that
        // register ends up 0.
        reg->mode_weight = 0;
        break;
    default:
        if (detail)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: input gamma type is undefined...\n",
                                "onInitPlatform");
        vt::hdr::set_transfer(output, mv, {2, 0, 1, 0, 0, 100});
        reg->sw_eotf_table = 7;
        break;
    }
}

// Gamut mapping by the panel's gamut class and the content's primaries; the
// register block keeps the result.
void set_gamut_mapping(CPQHDRFW& fw, DHDRINPUT const* input, DHDROUTPUT* output, HDRFWReg* reg, bool detail) {
    const HDRStaticMetadataInfo& stmd = input->HDR2SDR_STMDInfo;
    if (input->application == 3) {
        output->gamut_matrix_en = 0;
    } else {
        const uint32_t prim = stmd.u4ColorPrimaries;
        int m[9];
        // m has no contents until a case fills it. Each case that does so must also set fixed, and
        // nothing below reads m without it.
        bool fixed = false;
        switch (input->panel_spec.gamut) {
        case 3: {
            // This gamut class sets fixed whatever the primaries are, so the matrix is enabled for
            // it in each case. The lambda lends the helper the class's own unpacking of 17-bit
            // values.
            vt::hdr::gamut_class3(reg, stmd, m, [&fw](int v, int bits) { return fw._Get2sCompNum(v, bits); });
            fixed = true;
            break;
        }
        case 1:
            // On this panel class BT.709 content is widened to BT.2020 and BT.2020 content needs
            // no matrix. Other primaries leave gamut_matrix_en and the coefficients as they were.
            if (prim == kPrimariesBt709) {
                std::memcpy(m, kBt709ToBt2020, sizeof m);
                fixed = true;
            } else if (prim == kPrimariesBt2020) {
                output->gamut_matrix_en = 0;
            }
            break;
        case 0:
            // The mirror case: BT.709 content passes without a matrix, and P3 and BT.2020 content
            // is brought down to BT.709. Other primaries again change nothing.
            if (prim == kPrimariesBt709) {
                output->gamut_matrix_en = 0;
            } else if (prim == kPrimariesP3) {
                std::memcpy(m, vt::hdr::kP3ToBt709, sizeof m);
                fixed = true;
            } else if (prim == kPrimariesBt2020) {
                std::memcpy(m, stmd.u4MatrixCoeffs == kMatrixBt2020Cl ? kBt2020ClToBt709 : kBt2020ToBt709,
                            sizeof m);
                fixed = true;
            }
            break;
        default:
            if (detail)
                __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Undefined gamut mapping...\n", "onInitPlatform");
            output->gamut_matrix_en = 0;
            break;
        }
        if (fixed) {
            // Puts all matrices into the register's packed form, whichever case filled m. Packed
            // table entries pass through unchanged, while a plain -597 becomes 130475.
            for (int i = 0; i < 9; ++i) m[i] = fw._set2sCompNum(m[i], 17);
            set_gamut(output, m);
            output->gamut_matrix_en = 1;
        }
    }
    // Copied back from the output and not from m, so the register block matches the output even
    // where no new matrix was chosen. With the matrix off, these are simply the coefficients the
    // output already held.
    reg->c00 = output->c00;
    reg->c01 = output->c01;
    reg->c02 = output->c02;
    reg->c10 = output->c10;
    reg->c11 = output->c11;
    reg->c12 = output->c12;
    reg->c20 = output->c20;
    reg->c21 = output->c21;
    reg->c22 = output->c22;
    reg->gamut_matrix_en = output->gamut_matrix_en;
}

// Whole-picture windows and the filter for the content size.
void set_windows_and_filter(DHDRINPUT const* input, DHDROUTPUT* output, HDRFWReg const* reg) {
    vt::hdr::whole_picture_windows(input, output);
    output->reg_nr_strength = reg->nr_strength_b;
    // One side over the limit is enough: 1920x1080 gives 0, while 1920x1088 and 2048x1080 give 1.
    output->reg_filter_no = (input->cheight > 1080u || input->cwidth > 1920u) ? 1 : 0;
    // Read after set_transfer_enables, which may just have cleared mode_weight for HLG.
    output->reg_maxRGB_weight = reg->mode_weight;
}

// Start tone curve: the network's for use case 3, identity off PQ, else the
// template scaled to the panel.
void set_start_tone_curve(CPQHDRFW& fw, DHDRINPUT* input, HDRFWMemberVariable* mv, HDRFWReg* reg, bool detail) {
    if (input->application == 3) {
        fw.aiToneCurveRemap(input, mv);
    } else if (input->HDR2SDR_STMDInfo.u4TransformCharacter != kTransferPq) {
        // The first segment runs from 0 to 65535 with slope 4096, which is 1.0, and the other 15
        // have no width, so output equals input.
        mv->reg_p[0] = 0;
        for (int k = 1; k < 17; ++k) mv->reg_p[k] = 65535;
        for (int k = 0; k < 16; ++k) mv->reg_slope[k] = 4096;
    } else {
        // The target has to be in mv before the template is scaled, since the scaling works on mv
        // and no frame has been measured yet.
        mv->tgt_nits = input->panel_spec.panel_nits;
        vt::hdr::scale_template_curve(mv, reg);
        // Truncate mode 1 keeps the scaled template as it is, with no new end knee and no
        // refinement.
        if (reg->tone_mapping_truncate_mode != 1) {
            mv->reg_p[0] = 0;
            mv->reg_p[16] = static_cast<uint32_t>(vt::hdr::setup_end_knee(mv->reg_p, mv->reg_slope));
            if (detail)
                __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: initialize, reg_p%d' = %d\n", "onInitPlatform",
                                    16, static_cast<int>(mv->reg_p[16]));
            // Stands in for the measured peak, as no histogram exists yet. The refinement treats
            // -1 in this slot as "no histogram" when dynamic_rendering is 1 and would return
            // early; 4095 lets it go on.
            mv->hist_70_100_percent_nits[32] = 4095;
            fw.tone_mapping_fw_refine(mv, reg);
        }
    }
}

// Start gain curve: the static pool curve for PQ, the HLG system gamma
// (scaled for the panel's black level), else unity.
void set_start_gain_curve(DHDRINPUT const* input, DHDROUTPUT* output, HDRFWReg const* reg) {
    const uint32_t transfer = input->HDR2SDR_STMDInfo.u4TransformCharacter;
    const uint32_t panel = input->panel_spec.panel_nits;
    if (transfer == kTransferPq) {
        // The copy size comes from the output array, so a pool curve must be at least as long as
        // GainCurve.
        std::memcpy(output->GainCurve, pool_curve(reg->static_mode_gain_curve_idx), sizeof output->GainCurve);
    } else if (transfer == kTransferHlg && reg->hlg_no_system_gamma != 1) {
        int32_t const* hlg = hlg_pool_curve(reg->hlg_gain_curve_idx);
        const uint64_t lb = input->panel_spec.Lb;
        // Lb is in 1/10000 nit and the panel value in whole nits, so the panel is brought to Lb's
        // unit before the two are compared.
        const uint64_t peak = static_cast<uint64_t>(panel) * 10000u;  // in 1/10000 nit
        if (lb == 0) {
            std::memcpy(output->GainCurve, hlg, sizeof output->GainCurve);
        } else if (lb > peak) {
            // A black level above the peak would wrap into huge gains.
            __android_log_print(ANDROID_LOG_DEBUG, kTag,
                                "%s: black level Lb = %u above panel peak %u nits, ignored\n", "onInitPlatform",
                                static_cast<unsigned>(lb), static_cast<unsigned>(panel));
            // Handles the panel as if its black level were 0: the curve is unscaled and beta is 0.
            std::memcpy(output->GainCurve, hlg, sizeof output->GainCurve);
            output->hlg_beta = 0;
        } else {
            // Scale the curve so that the panel's range above black maps to full output.
            const uint64_t num = (peak - lb) / 100u;
            // Both sides drop a factor of 100, so num / den is (peak - Lb) / peak. For 500 nits
            // and Lb = 5000 (0.5 nit), peak is 5000000, num 49950 and den 50000, a factor of
            // 0.999; a gain of 4000 becomes 3996.
            const uint64_t den = static_cast<uint64_t>(panel) * 100u;
            for (int i = 0; i < 1024; ++i)
                output->GainCurve[i] =
                    static_cast<uint32_t>(vt::div0(static_cast<uint64_t>(static_cast<uint32_t>(hlg[i])) * num, den));
            // Black level as a fraction of the peak in 1/65536 steps: 5000 * 65536 - 1 over
            // 5000000 gives 65. Taking 1 off keeps the result at 65535 when Lb equals the peak. Lb
            // is at least 1 on this path, so the subtraction can't wrap.
            output->hlg_beta = static_cast<uint32_t>(vt::div0(lb * 65536u - 1u, peak));
        }
    } else {
        // HLG also ends up here when hlg_no_system_gamma is 1.
        std::memcpy(output->GainCurve, pool_curve(0), sizeof output->GainCurve);
    }
}

// Reads the knees and slopes from the output, so it shows the values after the register clamp, and
// only once tone_mapping_hw_setting has run. The frame number is the one before start_history adds
// 1.
void log_start_settings(DHDRINPUT const* input, DHDROUTPUT const* output, HDRFWMemberVariable const* mv) {
    const HDRStaticMetadataInfo& stmd = input->HDR2SDR_STMDInfo;
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: u4ColorPrimaries = %d, u4TransformCharacter = %d\n",
                        "onInitPlatform", static_cast<int>(stmd.u4ColorPrimaries),
                        static_cast<int>(stmd.u4TransformCharacter));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: P1-P5: %d, %d, %d, %d, %d, hdrframe = %d\n",
                        "onInitPlatform", static_cast<int>(output->reg_p1), static_cast<int>(output->reg_p2),
                        static_cast<int>(output->reg_p3), static_cast<int>(output->reg_p4),
                        static_cast<int>(output->reg_p5), static_cast<int>(mv->iCurrFrmNum_Fw));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: S0-S4: %d, %d, %d, %d, %d\n", "onInitPlatform",
                        static_cast<int>(output->reg_slope0), static_cast<int>(output->reg_slope1),
                        static_cast<int>(output->reg_slope2), static_cast<int>(output->reg_slope3),
                        static_cast<int>(output->reg_slope4));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: GainCurve: %d, %d, %d\n", "onInitPlatform",
                        static_cast<int>(output->GainCurve[0]), static_cast<int>(output->GainCurve[1]),
                        static_cast<int>(output->GainCurve[2]));
}

// The stream starts from the panel's brightness.
void start_history(DHDRINPUT const* input, HDRFWMemberVariable* mv) {
    const uint32_t panel = input->panel_spec.panel_nits;
    // Counts on from the earlier value and isn't reset for a new stream.
    mv->iCurrFrmNum_Fw += 1;
    mv->panel_nits = panel;
    mv->tgt_nits = panel;
    // The earlier targets get the panel's brightness too, so the first estimate moves away from
    // the panel and not from the last stream's target.
    mv->tgt_nits_1 = panel;
    mv->tgt_nits_2 = panel;
    mv->panel_sdr_nits_1 = panel;
    mv->fw_tgt_nits_1 = panel;
    mv->width = input->cwidth;
    mv->height = input->cheight;
}

// Column heads of the per-frame table the dynamic mode logs.
void log_frame_table_heads() {
    // The heads up to "tgt nits" follow the columns that tone_mapping_fw logs per frame under the
    // same debug flag. A change to one needs the same change in the other.
    char const* f = "onInitPlatform";
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:     frame|", f);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:   stY|  edY|", f);
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s:  70%% nits|  80%% nits|  90%% nits|  95%% nits|99.95%%nits|99.99%% nits|", f);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: SDR 90%% avg nits|SDR 99.5%% avg nits|", f);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: NEW  x%% avg nits|  panel avg nits|fw tgt nits|tgt nits|",
                        f);
    __android_log_print(ANDROID_LOG_DEBUG, kTag,
                        "%s: gain curve|99.5%%nits|100%% nits|maxFCLL_1|maxFCLL_Q|hw_src_nits|frame\n", f);
}

}  // namespace

// Runs the stages in a fixed order, because later ones read what earlier ones leave in output, mv
// and the register block. pHDRFWReg and pHDRFWMV must be set before the call, as the debug flags
// are read ahead of the argument check.
void CPQHDRFW::onInitPlatform(DHDRINPUT* input, DHDROUTPUT* output) {
    HDRFWReg* reg = pHDRFWReg;
    HDRFWMemberVariable* mv = pHDRFWMV;
    const bool detail = (reg->DebugFlags & kDbgDetail) != 0;
    enter(reg, "onInitPlatform", "[ onInitPlatform ]");
    // Returns before the first stage, so a null argument leaves the register block and member
    // state as they were.
    if (!input || !output) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s is NULL\n", "onInitPlatform",
                            input ? "output" : "input");
        return;
    }
    const uint32_t transfer = input->HDR2SDR_STMDInfo.u4TransformCharacter;
    const uint32_t app = static_cast<uint32_t>(input->application);

    take_stream_and_panel(input, output, reg);
    set_use_case_enables(app, transfer, output, mv);
    // The table rows of use cases 0 and 2 hold -1 for these settings and for the source
    // brightness, so they are filled here. It has to come before the tone curve, which depends on
    // the source brightness.
    if (app == 0 || app == 2) set_transfer_enables(transfer, output, mv, reg, detail);
    set_gamut_mapping(*this, input, output, reg, detail);
    set_windows_and_filter(input, output, reg);
    set_start_tone_curve(*this, input, mv, reg, detail);
    // The curve has been built in mv only; here it is clamped and copied to the output registers.
    tone_mapping_hw_setting(output, mv);
    set_start_gain_curve(input, output, reg);
    output->output_gamma = 0;
    if (detail) log_start_settings(input, output, mv);
    // Comes after the curve is built and before the records are filled, so the feedback carries
    // the new frame number and target history.
    start_history(input, mv);
    if (reg->dynamic_rendering == 1 && (reg->DebugFlags & kDbgSettings)) log_frame_table_heads();
    // Has to stay last, since it takes a snapshot of mv for both feedback records.
    tone_mapping_sw_InitSetting(input, output, mv);
}
