// Plays a short synthetic HDR10+ stream through the HDR10+ class as a host
// does: one set-up, then one calculation per frame with that frame's dynamic
// metadata and the stream's feedback block. A scene cut brightens the
// source; a Profile B segment carries a curve for a 400-nit display with a knee.
#include <cstdint>
#include <cstdio>

#include "hdr10plus_host.h"

void play_hdr10plus_stream() {
    Hdr10PlusHost h(1000);
    std::printf("HDR10+ (panel %u nits):\n", h.fw->pHDR10PLUS_FWReg->panel_nits);
    for (int n = 0; n < 10; ++n) {
        h.meta = h.defaults;
        const char* scene = "default";
        if (n >= 3) {
            // Scene cut: brighter peaks and percentiles.
            scene = "bright";
            h.meta.maxscl[0] = 12000;
            h.meta.maxscl[1] = 11800;
            h.meta.maxscl[2] = 9000;
            h.meta.distribution_maxrgb_percentiles[4] = 900;
            h.meta.distribution_maxrgb_percentiles[8] = 10500;
        }
        if (n >= 6) {
            // Profile B: the stream's own curve for a 400-nit display.
            scene = "profileB";
            h.meta.targeted_system_display_maximum_luminance = 400;
            h.meta.tone_mapping_flag = 1;
            h.meta.knee_point_x = 600;
            h.meta.knee_point_y = 900;
            h.meta.num_bezier_curve_anchors = 9;
            for (uint32_t k = 0; k < 9; ++k) h.meta.bezier_curve_anchors[k] = 160 + 95 * k;
        }
        h.frame();
        const __Dynamic_MetaData__& w = h.fw->HDR10PLUS_Frame_Info;
        std::printf("  frame %d  %-8s Norm %4u  reg_slope0 %4u  knee (%4u, %4u)  GainCurve[0] %u\n", n, scene,
                    h.fw->pHDR10PLUS_FWMV->Norm, h.out->reg_slope0, w.knee_point_x, w.knee_point_y,
                    h.out->GainCurve[0]);
    }
}
