// Shared pieces of the SDR-to-HDR fuzz targets: the object as a host sets it
// up, a plausible SDR input, and a short stream with the output rules every
// frame must keep.
#ifndef VISTUNE_FUZZ_SDR2HDR_H
#define VISTUNE_FUZZ_SDR2HDR_H

#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vistune/common.h"
#include "vistune/sdr2hdr.h"

namespace vt_fuzz {

struct Sdr2HdrDeleter {
    void operator()(CPQSDR2HDRFW* o) const { delete o; }
};
using Sdr2HdrPtr = std::unique_ptr<CPQSDR2HDRFW, Sdr2HdrDeleter>;

inline Sdr2HdrPtr sdr2hdr_object(int use_case, const void* entries = nullptr) {
    Sdr2HdrPtr o(new CPQSDR2HDRFW());
    o->pPQLoggingMechanism = new PQLoggingMechanism(8);
    o->log_tag = new char*[8];
    static const char* const names[8] = {"SDR2HDREntryFlag", "SDR2HDRInputSDR2HDRINPUTSDR2HDRFWReg",
                                         "SDR2HDRMemberVariable", "SDR2HDROutputSDR2HDROUTPUT",
                                         "SDR2HDROutputGainCurve", "SDR2HDRTime",
                                         "SDR2HDRContentFrame", "SDR2HDRContentStream"};
    for (int i = 0; i < 8; ++i) o->log_tag[i] = const_cast<char*>(names[i]);
    o->onInitCommon();
    o->initSDR2HDRRegEntry();
    if (entries != nullptr) std::memcpy(o->iSDR2HDRRegEntry, entries, sizeof o->iSDR2HDRRegEntry);
    int sel = 0;
    o->Application_Selector(static_cast<APPLICATION_E>(use_case), &sel);
    return o;
}

inline void sdr2hdr_input(SDR2HDRINPUT* in, uint32_t transfer) {
    std::memset(in, 0, sizeof *in);
    in->cwidth = in->wholefbwidth = 1920;
    in->cheight = in->wholefbheight = 1080;
    in->HDR2SDR_STMDInfo.u4ColorPrimaries = 1;
    in->HDR2SDR_STMDInfo.u4TransformCharacter = transfer;
    in->panel_spec.panel_nits = 500;
    in->iHWReg.reg_hist_en = 1;
    for (int i = 0; i < 57; ++i) in->RGBmaxHistogram_1[i] = (100u + 37u * static_cast<uint32_t>(i)) << 10;
    std::memset(in->outAIHDR.Slope, 162, 16);
}

// The engine's curve registers stay in their ranges on every frame.
inline void check_output(const SDR2HDROUTPUT& out) {
    const uint32_t* p = &out.reg_p1;
    const uint32_t* s = &out.reg_slope0;
    for (int k = 0; k < 16; ++k) {
        expect_in("knee register", p[k], 0, 65535);
        expect_in("slope register", s[k], 0, 0x7FFFF);
    }
}

// Set-up, then `frames` frames, dynamic or static by the input's bytes;
// `between` may change the next input.
template <class Between>
void run_sdr2hdr_stream(CPQSDR2HDRFW* fw, SDR2HDRINPUT* in, Reader& r, int frames, Between between) {
    std::unique_ptr<SDR2HDROUTPUT> out(new SDR2HDROUTPUT());
    fw->onInitPlatform(in, out.get());
    check_output(*out);
    for (int f = 0; f < frames; ++f) {
        const uint8_t how = r.byte();
        if (how & 1)
            fw->onStaticCalculate(in, out.get());
        else
            fw->onDynamicCalculate(in, out.get());
        check_output(*out);
        if (how & 2) in->SDR2HDRFW_FBMV = out->SDR2HDRFW_FBMV;
        between(in);
    }
}

}  // namespace vt_fuzz

#endif
