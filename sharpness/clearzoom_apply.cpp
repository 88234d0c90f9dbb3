// Clear zoom applied: an interpolated register set spread over the
// resizer's and the sharpness block's registers, and the two per-frame
// onLoadTable forms that take the customer table.
#include <cstdio>
#include <cstring>

#include "sharpness/clearzoom_internal.h"
#include "sharpness/ds_internal.h"
#include "sharpness/resizer_internal.h"

namespace {

// Spreads a clear-zoom register set, blended for the frame's ISO and zoom, over the registers of
// two engines when the frame is an ISP one. The resizer's load first returns to its platform
// registers, then takes words 0-31 of the set; the sharpness load starts from hardware entry 0
// with its stage switched off and takes words 32-54. Both ask tune_words for their own part and
// pass it to a setter, and the hardware registers end up in the frame input.
constexpr int kDsWords = 23;  // sharpness words at the end of a ClzTuningReg

// Words of a ClzTuningReg the resizer takes, by RszRegClearZoom word.
constexpr int kEtcFirstHw = 25, kEtcWords = 8;
constexpr int kSimProtFirstHw = 54, kSimProtWords = 11;

}  // namespace

using vt::rsz::words;

// Reads a whole ClzTuningReg from clz although it uses just the resizer's part, so the caller must
// supply the full size. The return value is clz in the null case as well and says nothing of
// success.
void* SetRszSWReg(void* clz, RszReg* reg, RszRegClearZoom* hw) {
    if (clz == nullptr || reg == nullptr || hw == nullptr) {
        VT_RSZ_LOG("[CZ] null register set\n");
        return clz;
    }
    ClzTuningReg c;
    std::memcpy(&c, clz, sizeof c);
    reg->ultraResEnable = c.ultraResEnable;
    reg->IBSE_clip_ratio = c.IBSE_clip_ratio;
    reg->IBSE_clip_thr = c.IBSE_clip_thr;
    reg->IBSE_gaincontrol_gain = c.IBSE_gaincontrol_gain;
    reg->tapAdaptSlope = c.tapAdaptSlope;
    reg->dynibse_gain = c.dynibse_gain;
    std::memcpy(words(hw) + kEtcFirstHw, c.etc, kEtcWords * 4);
    std::memcpy(words(hw) + kSimProtFirstHw, c.sim_prot, kSimProtWords * 4);
    // No offsets: the zoom-adaptive stage then returns these values as set.
    reg->dynIBSE_gain_clip1 = reg->dynIBSE_gain_clip2 = 0;
    reg->tapAdapt_slope_clip1 = reg->tapAdapt_slope_clip2 = 0;
    reg->IBSE_clip_thr_clip1 = reg->IBSE_clip_thr_clip2 = 0;
    reg->IBSE_clip_ratio_clip1 = reg->IBSE_clip_ratio_clip2 = 0;
    reg->IBSE_gaincontrol_gain_clip1 = reg->IBSE_gaincontrol_gain_clip2 = 0;
    return clz;
}

// part points at 23 consecutive 32-bit words whose order must match dst below; a negative word is
// stored as its unsigned bit pattern and prints as negative again.
void SetDSHWReg(void* part, DSHWReg* hw, int flags) {
    if (part == nullptr || hw == nullptr) {
        VT_DS_LOG(__func__, "[DS][CZ] null register set");
        return;
    }
    int32_t w[kDsWords];
    std::memcpy(w, part, sizeof w);
    uint32_t* const dst[kDsWords] = {
        &hw->tdshp_en,           &hw->tdshp_gain_mid,     &hw->tdshp_gain_high, &hw->tdshp_softcoring_gain,
        &hw->tdshp_coring_thr,   &hw->tdshp_coring_zero,  &hw->tdshp_gain,      &hw->tdshp_limit_ratio,
        &hw->tdshp_limit,        &hw->tdshp_bound,        &hw->tdshp_coring_value, &hw->tdshp_clip_en,
        &hw->tdshp_clip_ratio,   &hw->tdshp_clip_thr,     &hw->pbc1_gain,       &hw->pbc1_lpf_gain,
        &hw->pbc2_gain,          &hw->pbc2_lpf_gain,      &hw->pbc3_gain,       &hw->pbc3_lpf_gain,
        &hw->edf_flat_gain,      &hw->edf_detail_gain,    &hw->edf_edge_gain,
    };
    for (int k = 0; k < kDsWords; ++k) *dst[k] = static_cast<uint32_t>(w[k]);
    if ((flags & 1) == 0) return;
    static char const* const kPrinted[] = {"tdshp_gain_mid",  "tdshp_gain_high",  "tdshp_softcoring_gain",
                                           "tdshp_coring_thr", "tdshp_coring_zero", "tdshp_gain",
                                           "tdshp_limit_ratio", "tdshp_limit",     "tdshp_bound",
                                           "tdshp_coring_value"};
    // kPrinted begins at the second register, hence k + 1: name 0 is tdshp_gain_mid, which is
    // dst[1], and tdshp_en at dst[0] is not printed.
    for (int k = 0; k < 10; ++k) std::printf("[DS][CZ] %s: %d\n", kPrinted[k], static_cast<int>(*dst[k + 1]));
}

void CPQRszFW::onLoadTable(RszInput* input, void* table) {
    // Restoring the platform sets before the checks drops what an earlier frame's table left, even
    // when this call returns early.
    m_rszReg = m_rszRegPlatform;
    m_rszHWReg = m_rszHWRegPlatform;
    if (input == nullptr) {
        VT_RSZ_LOG("[RSZFW][Error] null input\n");
        return;
    }
    if (table == nullptr || input->is_ispscenario != 1) return;
    ClzTuningReg clz{};
    vt::cz::tune_words(input->inisospeed, input->cropwidth, input->cropheight, input->dstwidth, input->dstheight,
                       table, &clz, 0, vt::cz::kResizerWords);
    SetRszSWReg(&clz, &m_rszReg, &m_rszHWReg);
    // ibse_gaincontrol goes to the start of the hardware set. This copy and the setter must
    // precede the assignment to the frame input, or the frame would carry platform values there.
    std::memcpy(words(&m_rszHWReg), clz.ibse_gaincontrol, sizeof clz.ibse_gaincontrol);
    input->hwReg = m_rszHWReg;
    // These four words are taken from the table as they are, without blending by ISO or zoom.
    int32_t tables[4];
    std::memcpy(tables, static_cast<unsigned char const*>(table) + offsetof(ClzTuningTable, defaultUpTable),
                sizeof tables);
    m_rszReg.defaultUpTable = tables[0];
    m_rszReg.defaultDownTable = tables[1];
    m_rszReg.switchRatio6Tap6nTap = tables[2];
    m_rszReg.switchRatio6nTapAcc = tables[3];
    if ((input->debugflagsrsz & 3u) == 3u) {
        print_RszSWReg();
        print_RszHWReg();
    }
}

void CPQDSFW::onLoadTable(DSInput* input, void* table) {
    if (input == nullptr || pDSReg == nullptr || pDSRegPlatform == nullptr) {
        VT_DS_LOG(__func__, "[DS][CZ] null input or tuning set");
        return;
    }
    // Outside the ISP scenario the platform tuning returns as a whole, which also replaces the
    // DS_en = 0 that an ISP frame wrote.
    if (input->iIsIspScenario != 1) {
        *pDSReg = *pDSRegPlatform;
        return;
    }
    // Entry 0 with the sharpness stage off: the frame stops after its
    // transition step and these registers reach the output.
    input->iHWReg = iDSHWRegEntry[0];
    pDSReg->DS_en = 0;
    if (table == nullptr) return;
    ClzTuningReg clz{};
    vt::cz::tune_words(input->inISOSpeed, input->SrcWidth, input->SrcHeight, input->DstWidth, input->DstHeight,
                       table, &clz, vt::cz::kSharpnessFirst, vt::cz::kSharpnessWords);
    SetDSHWReg(&clz.tdshp_en, &input->iHWReg, static_cast<int>(input->DebugFlagsDS));
}
