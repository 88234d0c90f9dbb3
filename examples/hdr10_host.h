// The HDR10/HLG object as a host sets it up: defaults, built-in tuning
// entries, the entry of use case 0, then the set-up of a 3840x2160 BT.2020
// stream with the given transfer on a panel of the given brightness.
// Shared by the example host and the benchmark.
#ifndef VISTUNE_EXAMPLES_HDR10_HOST_H
#define VISTUNE_EXAMPLES_HDR10_HOST_H

#include <cstdint>
#include <memory>

#include "vistune/hdr.h"

struct Hdr10Host {
    // The host owns the object and the structures.
    std::unique_ptr<CPQHDRFW> fw{new CPQHDRFW()};
    std::unique_ptr<DHDRINPUT> in{new DHDRINPUT()};
    std::unique_ptr<DHDROUTPUT> out{new DHDROUTPUT()};

    Hdr10Host(uint32_t transfer, uint32_t panel_nits) {
        fw->onInitCommon();
        fw->initHDRRegEntry();
        int sel = 0;
        fw->Application_Selector(static_cast<APPLICATION_E>(0), &sel);

        in->cwidth = 3840;
        in->cheight = 2160;
        in->hist_end_x = 3839;
        in->hist_end_y = 2159;
        in->iHWReg.reg_hist_en = 1;
        in->HDR2SDR_STMDInfo.u4ColorPrimaries = 9;
        in->HDR2SDR_STMDInfo.u4TransformCharacter = transfer;
        in->HDR2SDR_STMDInfo.u4MatrixCoeffs = 9;
        in->HDR2SDR_STMDInfo.u4MaxCLL = 4000;
        in->HDR2SDR_STMDInfo.u4MaxFALL = 400;
        in->panel_spec.panel_nits = panel_nits;
        in->panel_spec.gamut = 0;
        fw->onInitPlatform(in.get(), out.get());
    }

    // One frame; the output's feedback record goes back with the next input.
    void frame() {
        fw->onCalculate(in.get(), out.get());
        in->HDRFW_FBMV = out->HDRFW_FBMV;
    }
};

#endif
