// CPQSDR2HDRFW: the tone-curve network's proposal turned into the engine's
// curve form (fixed linear knots, slopes with 4095 = 1.0), the packing of the
// network's input image, and the clamped linear ramp.
#include <cmath>

#include "common/vt_math.h"
#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/sdr2hdr.h"

using namespace vt::sdr2hdr;

namespace {

// Segment bounds in the encoded (sRGB) domain and in the linear domain, and
// the knot registers (linear bound x 65536, the last held at 65535).
const float kGammaKnots[17] = {0.0f,    0.0625f, 0.125f,  0.1875f, 0.25f,   0.3125f,
                               0.375f,  0.4375f, 0.5f,    0.5586f, 0.6211f, 0.6836f,
                               0.7461f, 0.8086f, 0.8711f, 0.9336f, 1.0f};
const float kLinearKnots[17] = {0.0f,        0.00510598f, 0.01435572f, 0.02935615f, 0.05070517f,
                                0.07962109f, 0.11607544f, 0.16076635f, 0.21415417f, 0.27248338f,
                                0.34390977f, 0.4252097f,  0.5167389f,  0.61883545f, 0.73182184f,
                                0.856007f,   1.0f};
const uint32_t kKnotRegs[17] = {0,     335,   941,   1924,  3323,  5218,  7607,  10536, 14035,
                                17857, 22538, 27867, 33865, 40556, 47961, 56099, 65535};

constexpr float kSlopeUnit = 0.006171903107315302f;  // slope byte -> encoded slope
constexpr uint8_t kNeutralSlope = 162;
constexpr float kClassWeight = 0.75f;  // increaseHDR_rate_Sky_Green
constexpr float kFallbackThreshold = 500.0f;  // on the ratio x 1023
constexpr uint32_t kStartUpFrames = 2;

// Share of the neutral curve from the scene scores 0, 1, 2 and 8, in 0..1.
float fallback_ratio(const uint32_t* scores) {
    const float p0 = static_cast<float>(scores[0]), p1 = static_cast<float>(scores[1]);
    const float p2 = static_cast<float>(scores[2]), p8 = static_cast<float>(scores[8]);
    const float a = kClassWeight * p1 < p0 ? p0 : kClassWeight * p1;
    const float b = kClassWeight * p2 > p8 ? kClassWeight * p2 : p8;
    const float r = (a > b ? a : b) / 255.0f;
    // Scores above 255 would give a ratio above 1 and slope bytes outside
    // 0..255; the ratio is a share and stays within 0..1.
    return r > 1.0f ? 1.0f : r;
}

// Pulls every slope byte toward the neutral slope by r.
void blend_toward_neutral(uint8_t* slope, float r) {
    for (int k = 0; k < 16; ++k)
        slope[k] = static_cast<uint8_t>(static_cast<float>(slope[k]) * (1.0f - r) +
                                        static_cast<float>(kNeutralSlope) * r);
}

// Encoded curve at the 17 bounds: A[i+1] = A[i] + s[i] * K * dG, summed in
// double and kept in single precision.
void encoded_curve(const uint8_t* slope, float* A) {
    A[0] = 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float dg = kGammaKnots[i + 1] - kGammaKnots[i];
        A[i + 1] = static_cast<float>(static_cast<double>(A[i]) +
                                      static_cast<double>(slope[i]) * static_cast<double>(kSlopeUnit) *
                                          static_cast<double>(dg));
    }
}

// sRGB decoding of each bound.
void linearise(const float* A, float* L) {
    L[0] = 0.0f;
    for (int i = 1; i < 17; ++i) {
        if (A[i] >= 0.04045f) {
            const float base = (A[i] + 0.055f) / 1.055f;
            L[i] = static_cast<float>(std::pow(static_cast<double>(base), 2.4));
        } else {
            L[i] = A[i] / 12.92f;
        }
    }
}

}  // namespace

void CPQSDR2HDRFW::aiHDRToneCurveRemap(SDR2HDRINPUT* input) {
    static const char fn[] = "aiHDRToneCurveRemap";
    SDR2HDRFWMemberVariable* mv = pSDR2HDRFWMV;
    uint8_t* slope = input->outAIHDR.Slope;
    const uint32_t* scores = input->outAISCENE.Scene_Probability;
    log_entry(log_state_list, fn);
    S2H_LOG(kEntry,
            "%s: Ori input->outAIHDR.Slope[0~15] = %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
            "%d, %d, %d, %d\n",
            fn, slope[0], slope[1], slope[2], slope[3], slope[4], slope[5], slope[6], slope[7],
            slope[8], slope[9], slope[10], slope[11], slope[12], slope[13], slope[14], slope[15]);

    const float r = fallback_ratio(scores);
    mv->fallback_ratio_NNSceneCGPatternSet = r;
    S2H_LOG(kFrame,
            "%s: fallback_ratio_NNSceneCGPatternSet = %f, increaseHDR_rate_Sky_Green = %f, "
            "input->outAISCENE.Scene_Probability[0,1,2,8] (range 0~255) = %d, %d, %d, %d\n",
            fn, static_cast<double>(r), static_cast<double>(kClassWeight), vt::i32(scores[0]),
            vt::i32(scores[1]), vt::i32(scores[2]), vt::i32(scores[8]));

    if (r * 1023.0f > kFallbackThreshold) {
        auto line = [&](const char* when) {
            S2H_LOG(kFrame,
                    "%s: %s [NSceneCGPatternSet] input->outAIHDR.Slope[0~15] = %d, %d, %d, %d, %d, "
                    "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n",
                    fn, when, slope[0], slope[1], slope[2], slope[3], slope[4], slope[5], slope[6],
                    slope[7], slope[8], slope[9], slope[10], slope[11], slope[12], slope[13],
                    slope[14], slope[15]);
        };
        line("Before");
        blend_toward_neutral(slope, r);
        line("After");
    }
    if (mv->iCurrFrmNum_Fw <= kStartUpFrames)
        for (int k = 0; k < 16; ++k) slope[k] = kNeutralSlope;

    float A[17], L[17];
    encoded_curve(slope, A);
    linearise(A, L);
    for (int i = 0; i < 16; ++i) {
        const float q = (L[i + 1] - L[i]) * 4095.0f / (kLinearKnots[i + 1] - kLinearKnots[i]);
        mv->aihdr_reg_slope[i] = vt::sat_cast<int32_t>(q);
    }
    for (int i = 0; i < 17; ++i) mv->aihdr_reg_p[i] = kKnotRegs[i];
    for (int k = 0; k < 16; ++k)
        S2H_LOG(kEntry,
                "%s: [CHECK_AI_CURVE_FLOW] [Linear slope] pSDR2HDRFWMV->aihdr_reg_p[%d] = %6d, "
                "input->outAIHDR.Slope[%d] = %d, transfered = %6f, pSDR2HDRFWMV->aihdr_reg_slope[%d] = %6d",
                fn, k, vt::i32(mv->aihdr_reg_p[k]), k, slope[k],
                static_cast<double>(slope[k]) * static_cast<double>(kSlopeUnit), k,
                mv->aihdr_reg_slope[k]);
}

void CPQSDR2HDRFW::aiHDRpreRemapping(unsigned char* src, AIHDR_INPUT params, unsigned char* dst) {
    static const char fn[] = "aiHDRpreRemapping";
    log_entry(log_state_list, fn);
    if (src == nullptr || dst == nullptr) {
        S2H_LOG_ALWAYS("%s: %s is NULL\n", fn, src == nullptr ? "src" : "dst");
        return;
    }
    S2H_LOG(kFrame, "%s: inAIHDR.tgt_nits = %d\n", fn, vt::i32(params.tgt_nits));
    const unsigned char code = static_cast<unsigned char>(params.tgt_nits & 0xFFu);
    for (int n = 0; n < 65536; ++n) {
        dst[4 * n] = src[3 * n + 2];
        dst[4 * n + 1] = src[3 * n + 1];
        dst[4 * n + 2] = src[3 * n];
        dst[4 * n + 3] = code;
    }
}

unsigned int CPQSDR2HDRFW::rampWeight(unsigned int low, unsigned int high, unsigned int lower_th,
                                      unsigned int upper_th, unsigned int x) {
    log_entry(log_state_list, "rampWeight");
    if (upper_th == lower_th) return x < lower_th ? low : high;
    if (x <= lower_th) return low;
    if (x >= upper_th) return high;
    // The rise is read as signed so that a falling ramp interpolates down.
    const int32_t num = static_cast<int32_t>((x - lower_th) * (high - low));
    const int32_t den = static_cast<int32_t>(upper_th - lower_th);
    return low + static_cast<uint32_t>(vt::div0(num, den));
}
