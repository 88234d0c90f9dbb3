// A short sharpness stream: 1080p shown at 4K while the ISO rises from 100
// to 3200, with a switch to a sharper register set at frame 4 that the
// engine eases in over a few frames.
#include <cstdio>

#include "sharpness_host.h"

void play_sharpness_stream() {
    SharpnessHost h;
    h.in.VideoImgSwitch = 0;  // video: the ISO is filtered over frames
    h.fw->SetSmoothToSharpStep(4);
    std::printf("sharpness stream, 1080p to 4K:\n");
    for (int f = 0; f < 8; ++f) {
        h.in.inISOSpeed = 100u << (f < 5 ? f : 5);
        if (f == 4) {
            // The host switches to a sharper set and asks for a transition.
            h.in.iHWReg.tdshp_gain_mid = 32;
            h.in.iHWReg.tdshp_gain = 48;
            h.fw->EnableDSHPTransition(true);
        }
        DSHWReg const& o = h.frame().iHWReg;
        std::printf("  frame %d iso %4u: gain %3u mid %3u high %3u, coring zero %2u thr %2u value %2u soft %3u\n", f,
                    h.in.inISOSpeed, o.tdshp_gain, o.tdshp_gain_mid, o.tdshp_gain_high, o.tdshp_coring_zero,
                    o.tdshp_coring_thr, o.tdshp_coring_value, o.tdshp_softcoring_gain);
    }
}
