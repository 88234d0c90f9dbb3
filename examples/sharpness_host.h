// The sharpness engine as a host drives it: built-in registers proposed for
// a 1080p source shown at 4K, and frames in the host's order (tuning-set
// choice, log levels, calculation). Shared by the example host, the
// benchmark, the allocation test and the tests.
#ifndef VISTUNE_EXAMPLES_SHARPNESS_HOST_H
#define VISTUNE_EXAMPLES_SHARPNESS_HOST_H

#include <cstdint>
#include <memory>

#include "vistune/sharpness.h"

// A 1080p source shown at 4K with the built-in registers proposed.
inline void upscale_1080p_input(CPQDSFW& fw, DSInput& in) {
    in.SrcWidth = 1920;
    in.SrcHeight = 1080;
    in.DstWidth = 3840;
    in.DstHeight = 2160;
    fw.DSHWRegInit(&in.iHWReg);
}

struct SharpnessHost {
    std::unique_ptr<CPQDSFW> fw;
    DSInput in{};
    DSOutput out{};

    // With `platform` false the customer values are skipped: the built-in
    // tuning alone.
    explicit SharpnessHost(bool display = false, uint32_t iso = 100, bool platform = true)
        : fw(new CPQDSFW(display)) {
        if (platform) fw->onInitPlatform();
        upscale_1080p_input(*fw, in);
        in.VideoImgSwitch = 1;
        in.inISOSpeed = iso;
    }

    // One frame in the host's order.
    DSOutput const& frame() {
        fw->onLoadTable(&in);
        fw->logMechanism(&in);
        fw->onCalculate(&in, &out);
        return out;
    }
};

#endif
