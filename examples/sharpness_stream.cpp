// A short sharpness stream: 1080p shown at 4K while the ISO rises from 100
// to 3200, with a switch to a sharper register set at frame 4 that the
// engine eases in over a few frames. Each frame the host also passes its
// scene record to the selector: a food scene from frame 2, lightly
// quantised video from frame 6.
#include <cstdio>
#include <memory>

#include "sharpness_host.h"

void play_sharpness_stream() {
    SharpnessHost h;
    h.in.VideoImgSwitch = 0;  // video: the ISO is filtered over frames
    h.fw->SetSmoothToSharpStep(4);
    std::unique_ptr<PQSelectorInput> scene(new PQSelectorInput());
    scene->wholefbwidth = scene->cwidth = 3840;
    scene->wholefbheight = scene->cheight = 2160;
    for (int i = 0; i < 57; ++i) scene->LumParam.Hist_cdf[i] = 175 * i + 400;
    int sel = -1;
    std::printf("sharpness stream, 1080p to 4K:\n");
    for (int f = 0; f < 8; ++f) {
        h.in.inISOSpeed = 100u << (f < 5 ? f : 5);
        if (f == 4) {
            // The host switches to a sharper set and asks for a transition.
            h.in.iHWReg.tdshp_gain_mid = 32;
            h.in.iHWReg.tdshp_gain = 48;
            h.fw->EnableDSHPTransition(true);
        }
        scene->NNSceneScore[3] = f >= 2 ? 220 : 0;  // food
        scene->QPsum = f >= 6 ? 18 : 28;
        // Host order: tuning set, log levels, selector, calculation.
        h.fw->onLoadTable(&h.in);
        h.fw->logMechanism(&h.in);
        h.fw->PQ_selector(*scene, sel);
        h.fw->onCalculate(&h.in, &h.out);
        DSHWReg const& o = h.out.iHWReg;
        std::printf("  frame %d iso %4u set %2d: gain %3u mid %3u high %3u, coring zero %2u thr %2u value %2u soft %3u\n",
                    f, h.in.inISOSpeed, sel, o.tdshp_gain, o.tdshp_gain_mid, o.tdshp_gain_high, o.tdshp_coring_zero,
                    o.tdshp_coring_thr, o.tdshp_coring_value, o.tdshp_softcoring_gain);
    }
}
