// Plays a short SDR stream through the SDR-to-HDR class as a host does: one
// set-up, then a dynamic calculation per frame with the record handed back,
// and a static frame at the end.
#include <cstdint>
#include <cstdio>

#include "sdr2hdr_host.h"

namespace {

void print_frame(const char* kind, int n, const Sdr2HdrHost& h) {
    const SDR2HDROUTPUT& o = *h.out;
    const SDR2HDRFWReg& r = *h.fw->pSDR2HDRFWReg;
    std::printf("  %s %2d  target %4u (network %4u, custom %4u)  code %4u  knees %5u %5u %5u  slopes %5u %5u %5u\n",
                kind, n, r.target_nits, r.aihdr_target_nits, r.cust_target_nits, o.inAIHDR.tgt_nits, o.reg_p1,
                o.reg_p8, o.reg_p16, o.reg_slope0, o.reg_slope7, o.reg_slope15);
}

}  // namespace

void play_sdr2hdr_stream() {
    Sdr2HdrHost h(500);
    std::printf("SDR to HDR (BT.709 1920x1080, panel 500 nits):\n");
    for (int f = 0; f < 26; ++f) {
        h.frame();
        if (f % 5 == 0 || f == 25) print_frame("frame ", f, h);
    }
    h.static_frame();
    print_frame("static", h.frames - 1, h);
}
