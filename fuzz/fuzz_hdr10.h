// HDR10/HLG pieces shared by the fuzz targets: the object set up as a host
// does, a plausible stream input for targets that fuzz something else, and
// the output rules every frame must keep.
#ifndef VISTUNE_FUZZ_HDR10_H
#define VISTUNE_FUZZ_HDR10_H

#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vistune/hdr.h"

namespace vt_fuzz {

inline std::unique_ptr<CPQHDRFW> hdr10_object(uint32_t application) {
    std::unique_ptr<CPQHDRFW> fw(new CPQHDRFW);
    std::memset(static_cast<void*>(fw.get()), 0, sizeof(CPQHDRFW));
    fw->onInitCommon();
    fw->initHDRRegEntry();
    int sel = 0;
    fw->Application_Selector(static_cast<APPLICATION_E>(application), &sel);
    return fw;
}

// A 3840x2160 BT.2020 stream of the given transfer with every bin populated.
inline void hdr10_input(DHDRINPUT* in, uint32_t transfer) {
    std::memset(in, 0, sizeof *in);
    in->iHWReg.reg_hist_en = 1;
    in->cwidth = 3840;
    in->cheight = 2160;
    in->hist_end_x = 3839;
    in->hist_end_y = 2159;
    in->HDR2SDR_STMDInfo.u4ColorPrimaries = 9;
    in->HDR2SDR_STMDInfo.u4TransformCharacter = transfer;
    in->HDR2SDR_STMDInfo.u4MatrixCoeffs = 9;
    in->HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance = 4000;
    in->HDR2SDR_STMDInfo.u4MaxCLL = 4000;
    in->HDR2SDR_STMDInfo.u4MaxFALL = 400;
    in->panel_spec.panel_nits = 500;
    for (int b = 0; b < 57; ++b) in->RGBmaxHistogram_1[b] = (145000u - 2000u * b) << 10;
}

// Register rules of every HDR10/HLG frame: knees 0..65535 and slopes
// 0..0x7FFFF, in the output registers and in the carried record.
inline void check_hdr10_output(const DHDROUTPUT& out) {
    const uint32_t* knees = &out.reg_p1;
    const uint32_t* slopes0 = &out.reg_slope0;
    const uint32_t* knees6 = &out.reg_p6;
    const uint32_t* slopes5 = &out.reg_slope5;
    for (int k = 0; k < 5; ++k) expect_in("reg_p1..5", knees[k], 0, 65535);
    for (int k = 0; k < 5; ++k) expect_in("reg_slope0..4", slopes0[k], 0, 0x7FFFF);
    for (int k = 0; k < 11; ++k) expect_in("reg_p6..16", knees6[k], 0, 65535);
    for (int k = 0; k < 11; ++k) expect_in("reg_slope5..15", slopes5[k], 0, 0x7FFFF);
    for (int k = 1; k <= 16; ++k) expect_in("HDRFW_FBMV.reg_p", out.HDRFW_FBMV.reg_p[k], 0, 65535);
    for (int k = 0; k < 16; ++k)
        expect_in("HDRFW_FBMV.reg_slope", out.HDRFW_FBMV.reg_slope[k], 0, 0x7FFFF);
}

// The stream set-up from `in`, then `frames` frames; each output is checked
// and its record carried back, then `between(in)` may change the next input.
template <typename Between>
void run_hdr10_stream(CPQHDRFW* fw, DHDRINPUT* in, int frames, Between between) {
    std::unique_ptr<DHDROUTPUT> out(new DHDROUTPUT);
    std::memset(out.get(), 0, sizeof *out);
    fw->onInitPlatform(in, out.get());
    for (int f = 0; f < frames; ++f) {
        fw->onCalculate(in, out.get());
        check_hdr10_output(*out);
        in->HDRFW_FBMV = out->HDRFW_FBMV;
        between(in);
    }
}

}  // namespace vt_fuzz

#endif
