// Plays two short synthetic HDR streams through the HDR10/HLG class as a
// host does: one set-up per stream, then one calculation per frame with the
// feedback record of each output carried into the next input.
#include <cstdio>
#include <cstring>

#include "hdr10_host.h"
#include "vistune/hdr.h"

namespace {

// A frame's 57-bin max(R, G, B) histogram in the engine's word format
// (pixel count in bits 10..31): `dark` pixels in the lowest bins and
// `bright` pixels spread over bins lo..56.
void fill_histogram(DHDRINPUT& in, uint32_t dark, uint32_t bright, int lo) {
    std::memset(in.RGBmaxHistogram_1, 0, sizeof in.RGBmaxHistogram_1);
    for (int b = 0; b < 8; ++b) in.RGBmaxHistogram_1[b] = (dark / 8) << 10;
    for (int b = lo; b < 57; ++b) in.RGBmaxHistogram_1[b] += (bright / static_cast<uint32_t>(57 - lo)) << 10;
}

void print_frame(int n, const DHDROUTPUT& out, uint32_t gain_idx) {
    const HDRFWFeedbackMemberVariable& r = out.HDRFW_FBMV;
    std::printf("  frame %2d  target %4u nits  gain curve %2u  knees", n, r.tgt_nits, gain_idx);
    const uint32_t knees[16] = {out.reg_p1,  out.reg_p2,  out.reg_p3,  out.reg_p4,  out.reg_p5,  out.reg_p6,
                                out.reg_p7,  out.reg_p8,  out.reg_p9,  out.reg_p10, out.reg_p11, out.reg_p12,
                                out.reg_p13, out.reg_p14, out.reg_p15, out.reg_p16};
    for (uint32_t k : knees) std::printf(" %u", k);
    std::printf("\n");
}

void play(const char* title, uint32_t transfer, uint32_t panel_nits) {
    Hdr10Host host(transfer, panel_nits);
    CPQHDRFW* fw = host.fw.get();
    DHDRINPUT* in = host.in.get();
    DHDROUTPUT* out = host.out.get();

    std::printf("%s on a %u-nit panel:\n", title, panel_nits);
    for (int n = 0; n < 12; ++n) {
        // A dark opening, a cut to a bright scene, then a fade back down.
        if (n < 3)
            fill_histogram(*in, 2000000, 0, 56);
        else if (n < 8)
            fill_histogram(*in, 600000, 1400000, 40);
        else
            fill_histogram(*in, 1400000, 600000, 40 - 4 * (n - 8));
        host.frame();
        const uint32_t gain_idx =
            transfer == 18 ? fw->pHDRFWReg->hlg_gain_curve_idx : out->HDRFW_FBMV.gain_curve_idx_1;
        print_frame(n, *out, gain_idx);
    }
}

}  // namespace

void play_hdr_streams() {
    play("HDR10 (SMPTE ST 2084)", 16, 500);
    play("HLG (ARIB STD-B67)", 18, 600);
}
