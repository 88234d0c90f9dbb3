// Streams for the HDR10/HLG frame tests: objects set up as a host does,
// inputs of a stream's signal description and synthetic histograms.
#ifndef VT_HDR_STREAM_SUPPORT_H
#define VT_HDR_STREAM_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <memory>

#include "vistune/hdr.h"

namespace vt_test {

constexpr uint32_t kPq = 16, kHlg = 18, kSdr2020 = 14;

struct StreamSetup {
    uint32_t app = 0;
    uint32_t transfer = kPq;
    uint32_t primaries = 9;
    uint32_t matrix = 9;
    uint32_t panel_nits = 500;
    uint32_t gamut = 0;
    uint32_t lb = 0;
    uint32_t width = 3840, height = 2160;
};

// Tuning applied after the selector, before the stream's set-up.
using Tune = void (*)(HDRFWReg&);

inline std::unique_ptr<CPQHDRFW> make_object(uint32_t app, Tune tune) {
    std::unique_ptr<CPQHDRFW> fw(new CPQHDRFW);
    std::memset(static_cast<void*>(fw.get()), 0, sizeof(CPQHDRFW));
    fw->onInitCommon();
    fw->initHDRRegEntry();
    int sel = -1;
    fw->Application_Selector(static_cast<APPLICATION_E>(app), &sel);
    if (tune) tune(*fw->pHDRFWReg);
    return fw;
}

inline DHDRINPUT make_input(const StreamSetup& s) {
    DHDRINPUT in;
    std::memset(&in, 0, sizeof in);
    in.iHWReg.reg_hist_en = 1;
    in.cwidth = s.width;
    in.cheight = s.height;
    in.HDR2SDR_STMDInfo.u4ColorPrimaries = s.primaries;
    in.HDR2SDR_STMDInfo.u4TransformCharacter = s.transfer;
    in.HDR2SDR_STMDInfo.u4MatrixCoeffs = s.matrix;
    in.HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance = 4000;
    in.HDR2SDR_STMDInfo.u4MaxCLL = 4000;
    in.HDR2SDR_STMDInfo.u4MaxFALL = 400;
    in.panel_spec.panel_nits = s.panel_nits;
    in.panel_spec.gamut = s.gamut;
    in.panel_spec.Lb = s.lb;
    in.hist_begin_x = 0;
    in.hist_end_x = s.width - 1;
    in.hist_begin_y = 0;
    in.hist_end_y = s.height - 1;
    in.application = static_cast<APPLICATION_E>(s.app);
    in.ccorr_en = 1;
    return in;
}

// A histogram of `total` pixels spread evenly over bins lo..hi (inclusive),
// in the engine's word format (count << 10, low bits noise).
struct Histogram {
    uint32_t w[57] = {};
    Histogram& add(int lo, int hi, uint32_t total) {
        const uint32_t per = total / static_cast<uint32_t>(hi - lo + 1);
        for (int b = lo; b <= hi; ++b) w[b] += (per << 10) | (static_cast<uint32_t>(b) * 7u & 0x3FFu);
        return *this;
    }
};

inline Histogram dark_scene() { return Histogram().add(0, 12, 2000000); }
inline Histogram bright_scene() { return Histogram().add(2, 10, 600000).add(40, 56, 1400000); }
inline Histogram mid_scene(int top) { return Histogram().add(0, 8, 1500000).add(20, top, 500000); }

// Static rendering with pool curve 7.
inline void static_mode(HDRFWReg& r) {
    r.dynamic_rendering = 0;
    r.static_mode_gain_curve_idx = 7;
}

}  // namespace vt_test

#endif
