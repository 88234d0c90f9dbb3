// The camera grain wrapper as a camera host drives it: a sharpness object,
// two tuning sets bracketing ISO 400 and 1600, an ISP register image with
// a lens-shading block, and a 4000x3000 frame shown at 2000x1500. Shared
// by the example host, the benchmark and the allocation test.
#ifndef VISTUNE_EXAMPLES_GRAIN_HOST_H
#define VISTUNE_EXAMPLES_GRAIN_HOST_H

#include <cstdint>
#include <memory>
#include <vector>

#include "vistune/sharpness.h"

struct GrainHost {
    std::unique_ptr<CPQDSFW> ds{new CPQDSFW()};
    std::unique_ptr<TAdaptiveHFG> hfg{new TAdaptiveHFG(ds.get())};
    FEATURE_NVRAM_HFG_TUNINGREG_T lower{}, upper{};
    std::vector<uint32_t> isp = std::vector<uint32_t>(4251, 0);
    HFGInput_frame in{};
    HFGOutput_frame out{};

    GrainHost() {
        set(&lower, 20);
        set(&upper, 60);
        isp[4240] = (1500u << 16) | 2000u;          // shading centre
        isp[4241] = (1200u << 16) | 600u;           // radii 0, 1
        isp[4242] = (96u << 24) | (64u << 16) | 1800u;  // radius 2, gains 0, 1
        isp[4243] = (1u << 24) | (255u << 16) | (192u << 8) | 128u;
        isp[4244] = (1024u << 16) | 1024u;          // compensation
        for (int k = 0; k < 4; ++k) isp[4247 + k] = 256u + 16u * static_cast<uint32_t>(k);
        in.MDP_input_width = 4000;
        in.MDP_input_height = 3000;
        in.MDP_output_width = 2000;
        in.MDP_output_height = 1500;
    }

    // A grain set of noise strength `std`.
    static void set(FEATURE_NVRAM_HFG_TUNINGREG_T* s, uint32_t std) {
        *s = FEATURE_NVRAM_HFG_TUNINGREG_T{};
        s->HFG_NOISE_GSEED = 0x123;
        s->HFG_NOISE_SEED0 = 11, s->HFG_NOISE_SEED1 = 22, s->HFG_NOISE_SEED2 = 33;
        s->HFC_NOISE_STD = std;
        s->HFC_LUMA_CPX1 = 64, s->HFC_LUMA_CPX2 = 128, s->HFC_LUMA_CPX3 = 192;
        s->HFC_LUMA_CPY0 = std, s->HFC_LUMA_CPY1 = 2 * std, s->HFC_LUMA_CPY2 = 2 * std, s->HFC_LUMA_CPY3 = std;
        s->HFC_SL2_CPX1 = 64, s->HFC_SL2_CPX2 = 128, s->HFC_SL2_CPX3 = 192;
        s->HFC_SL2_CPY0 = 16, s->HFC_SL2_CPY1 = 32, s->HFC_SL2_CPY2 = 48, s->HFC_SL2_CPY3 = 64;
    }

    int frame(unsigned iso) {
        return hfg->onCalculateFrame(iso, 1600, 400, &upper, &lower, isp.data(), &in, &out, 0);
    }
};

#endif
