// The camera grain wrapper: ISO interpolation of the two bracketing tuning
// sets, the ISP's lens-shading registers, and the frame and tile calls on
// the sharpness object.
#include <cstring>

#include "common/vt_math.h"
#include "sharpness/hfg_internal.h"
#include "sharpness/set_blend.h"

namespace {

// Process-wide, shared by every wrapper: the debug word of the last frame.
uint32_t g_debug_mask = 0;

// The tuning set fills words 23 to 51, the end of the 52-word frame input; words 0 to 22, the
// sizes and shading inputs, are left to the caller and to AdaptiveRegister.
constexpr int kSetWords = 29;
constexpr int kSetFirstInputWord = 23;  // HFG_NOISE_GSEED
constexpr int32_t kGrainMax = 4095;

// The ISP image's lens-shading block.
constexpr int kIspShadingWord = 4240;

uint32_t bits(uint32_t v, int lo, int width) { return (v >> lo) & ((1u << width) - 1u); }

// Copies bytes, so the block needs no alignment. No length is known here: the largest index used
// on the ISP image is 4250, so that image must hold at least 17004 bytes.
uint32_t isp_word(void const* isp, int k) {
    uint32_t v;
    std::memcpy(&v, static_cast<unsigned char const*>(isp) + 4 * k, 4);
    return v;
}

}  // namespace

bool vt::hfg::debug_on() { return (g_debug_mask & 1u) != 0; }

int InitTAdaptiveHFGReg(TAdaptiveHFGReg& reg) {
    reg.word0 = 1;
    reg.word1 = 0;
    reg.debugFlag = 0;
    reg.word3 = 0;
    return 0;
}

// Set a belongs to lo and b to hi. A value below both ends copies a whole, one above both copies
// b. Between them, lo 400, hi 800 and value 500 give weight 0.75; the reversed call, lo 800 and hi
// 400, gives 0.25, so the set for 400 counts the same.
void RegInterpolation(unsigned int lo, unsigned int hi, unsigned int value, void* a, void* b, int size,
                      void* out) {
    if (a == nullptr || b == nullptr || out == nullptr || size <= 0) {
        if (a == nullptr || b == nullptr || out == nullptr) VT_HFG_LOG("null register set\n");
        return;
    }
    const size_t n = static_cast<size_t>(size);
    if (hi == lo || n < 4 || (value < lo && value < hi)) {
        std::memmove(out, a, n);
        return;
    }
    if (value > lo && value > hi) {
        std::memmove(out, b, n);
        return;
    }
    // Signed differences: a reversed bracket weighs like an ordered one.
    const double w = static_cast<double>(int64_t{hi} - value) / static_cast<double>(int64_t{hi} - lo);
    vt::sets::blend(w, a, b, n / 4, out, kGrainMax);
}

TAdaptiveHFG::TAdaptiveHFG(CPQDSFW* sharpness)
    : m_pReg(new TAdaptiveHFGReg), m_pDSFW(sharpness), m_pExif(new TAdaptiveHFGExif{}), m_pSpare(new uint32_t[2]{}) {
    InitTAdaptiveHFGReg(*m_pReg);
}

TAdaptiveHFG::~TAdaptiveHFG() {
    m_pDSFW = nullptr;
    delete m_pReg;
    delete m_pExif;
    delete[] m_pSpare;
}

// Returns 0 for a computed frame, 1 in tuning mode and -1 on failure. Tuning mode skips both the
// NVRAM and the ISP step, so the registers come from input exactly as the caller filled it. The
// ISO bracket is the caller's too: isoLower must go with nvramLower and isoUpper with nvramUpper.
int TAdaptiveHFG::onCalculateFrame(unsigned int iso, unsigned int isoUpper, unsigned int isoLower,
                                   void const* nvramUpper, void const* nvramLower, void const* ispRegs,
                                   HFGInput_frame* input, HFGOutput_frame* output, unsigned int tuningMode) {
    g_debug_mask = m_pReg->debugFlag;
    if (m_pDSFW == nullptr || input == nullptr || output == nullptr) {
        VT_HFG_LOG("null sharpness object, input or output\n");
        // Clearing both makes a later dump skip the frame instead of printing an earlier one.
        m_pLastInput = nullptr;
        m_pLastOutput = nullptr;
        return -1;
    }
    int result = 0;
    if (tuningMode != 0) {
        if (vt::hfg::debug_on()) VT_HFG_LOG("HFG Tuning Mode");
        result = 1;
    } else {
        if (GetCustomParameters(iso, isoUpper, isoLower, nvramUpper, nvramLower, input) == -1) {
            m_pLastInput = nullptr;
            m_pLastOutput = nullptr;
            return -1;
        }
        // Must follow GetCustomParameters: HFC_SL2_LINK_EN is word 29 of the input and lies in the
        // range the tuning copy overwrites, so the link value set here would be lost in the other
        // order.
        AdaptiveRegister(ispRegs, input);
    }
    m_pDSFW->HFG_FW_compute_frame(input, output);
    // Pointers, not copies: DumpInfo reads through them later, so both structures must live until
    // then.
    m_pLastInput = input;
    m_pLastOutput = output;
    return result;
}

// Relies on the compensation that the last frame left in the sharpness object, and returns 0 even
// when nothing was computed.
int TAdaptiveHFG::onCalculateTile(HFGInput_tile const* input, HFGOutput_tile* output) {
    if (m_pDSFW == nullptr) {
        VT_HFG_LOG("null sharpness object\n");
        return 0;
    }
    m_pDSFW->HFG_FW_compute_tile(input, output);
    return 0;
}

int TAdaptiveHFG::GetCustomParameters(unsigned int iso, unsigned int isoUpper, unsigned int isoLower,
                                      void const* nvramUpper, void const* nvramLower, HFGInput_frame* input) {
    if (nvramUpper == nullptr || nvramLower == nullptr) {
        VT_HFG_LOG("No Nvram Content!");
        return -1;
    }
    if (input == nullptr) {
        VT_HFG_LOG("null frame input\n");
        return -1;
    }
    if (vt::hfg::debug_on()) VT_HFG_LOG("HFG ISO: %d, %d, %d", iso, isoUpper, isoLower);
    FEATURE_NVRAM_HFG_TUNINGREG_T set;
    RegInterpolation(isoLower, isoUpper, iso, const_cast<void*>(nvramLower), const_cast<void*>(nvramUpper),
                     static_cast<int>(sizeof set), &set);
    if (vt::hfg::debug_on()) {
        const uint32_t l0 = isp_word(nvramLower, 0), l5 = isp_word(nvramLower, 5), l28 = isp_word(nvramLower, 28);
        const uint32_t u0 = isp_word(nvramUpper, 0), u5 = isp_word(nvramUpper, 5), u28 = isp_word(nvramUpper, 28);
        VT_HFG_LOG("Low(Upper): %x(%x), %x(%x), %x(%x)", l0, u0, l5, u5, l28, u28);
    }
    ApplyNvramTuningRegisterToHFGFrameInput(&set, input);
    return 0;
}

int TAdaptiveHFG::AdaptiveRegister(void const* ispRegs, HFGInput_frame* input) {
    if (input == nullptr) {
        VT_HFG_LOG("null frame input\n");
        return 0;
    }
    if (ispRegs == nullptr) {
        // Link 0 makes the frame stage use its built-in shading registers, so the SLK fields may
        // stay unset.
        input->HFC_SL2_LINK_EN = 0;
        return 0;
    }
    input->HFC_SL2_LINK_EN = 1;
    const uint32_t centre = isp_word(ispRegs, kIspShadingWord);
    const uint32_t r01 = isp_word(ispRegs, kIspShadingWord + 1);
    const uint32_t r2g01 = isp_word(ispRegs, kIspShadingWord + 2);
    const uint32_t g234 = isp_word(ispRegs, kIspShadingWord + 3);
    const uint32_t comp = isp_word(ispRegs, kIspShadingWord + 4);
    // Two 14-bit fields share this word, at bits 0 and 16: 0x03E807D0 gives X 2000 and Y 1000.
    input->SLK_CENTR_X = bits(centre, 0, 14);
    input->SLK_CENTR_Y = bits(centre, 16, 14);
    input->SLK_R_0 = bits(r01, 0, 14);
    input->SLK_R_1 = bits(r01, 16, 14);
    input->SLK_R_2 = bits(r2g01, 0, 14);
    input->SLK_GAIN_0 = bits(r2g01, 16, 8);
    input->SLK_GAIN_1 = bits(r2g01, 24, 8);
    input->SLK_GAIN_2 = bits(g234, 0, 8);
    input->SLK_GAIN_3 = bits(g234, 8, 8);
    input->SLK_GAIN_4 = bits(g234, 16, 8);
    input->SLK_SET_ZERO = bits(g234, 24, 1);
    input->SLK_HRZ_COMP = bits(comp, 0, 14);
    input->SLK_VRZ_COMP = bits(comp, 16, 14);
    uint32_t* slopes[4] = {&input->SLK_SLP_1, &input->SLK_SLP_2, &input->SLK_SLP_3, &input->SLK_SLP_4};
    // The slopes sit in words 4247 to 4250, in the low 24 bits; words 4245 and 4246 are not read.
    for (int k = 0; k < 4; ++k) *slopes[k] = bits(isp_word(ispRegs, kIspShadingWord + 7 + k), 0, 24);
    return 0;
}

int TAdaptiveHFG::ApplyNvramTuningRegisterToHFGFrameInput(FEATURE_NVRAM_HFG_TUNINGREG_T* set,
                                                          HFGInput_frame* input) {
    if (set == nullptr || input == nullptr) {
        VT_HFG_LOG("null tuning set or input\n");
        return 0;
    }
    uint32_t* in = reinterpret_cast<uint32_t*>(input);
    // Treats both structures as runs of 32-bit words, so a field added or moved in one of them
    // shifts what lands where.
    std::memcpy(in + kSetFirstInputWord, set, kSetWords * sizeof(uint32_t));
    if (vt::hfg::debug_on())
        VT_HFG_LOG("SW Reg: %x(%x), %x(%x), %x(%x)", in[23], set->HFG_NOISE_GSEED, in[28], set->HFC_NOISE_STD, in[51],
                   set->HFC_SL2_SP3);
    return 0;
}
