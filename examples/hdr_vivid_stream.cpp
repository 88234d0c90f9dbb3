// Plays a short synthetic HDR Vivid stream through the HDR Vivid class as a
// host does: one set-up, then one calculation per frame with that frame's
// dynamic metadata.
#include <cstdint>
#include <cstdio>

#include "hdr_vivid_host.h"

namespace {

// Prints the values with runs of equal values folded into "value x count".
void print_runs(const uint32_t* v, int n) {
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && v[j] == v[i]) ++j;
        if (j - i > 1)
            std::printf(" %ux%d", v[i], j - i);
        else
            std::printf(" %u", v[i]);
        i = j;
    }
}

void print_frame(int n, const char* scene, const __HDRVIVID_Dynamic_MetaData__& meta,
                 const DHDROUTPUT& out) {
    const uint32_t knees[16] = {out.reg_p1,  out.reg_p2,  out.reg_p3,  out.reg_p4,
                                out.reg_p5,  out.reg_p6,  out.reg_p7,  out.reg_p8,
                                out.reg_p9,  out.reg_p10, out.reg_p11, out.reg_p12,
                                out.reg_p13, out.reg_p14, out.reg_p15, out.reg_p16};
    const uint32_t slopes[16] = {out.reg_slope0,  out.reg_slope1,  out.reg_slope2,
                                 out.reg_slope3,  out.reg_slope4,  out.reg_slope5,
                                 out.reg_slope6,  out.reg_slope7,  out.reg_slope8,
                                 out.reg_slope9,  out.reg_slope10, out.reg_slope11,
                                 out.reg_slope12, out.reg_slope13, out.reg_slope14,
                                 out.reg_slope15};
    std::printf("  frame %d  %-7s avg/max %4u/%4u  knees", n, scene, meta.average_maxrgb,
                meta.maximum_maxrgb);
    print_runs(knees, 16);
    std::printf("  slopes");
    print_runs(slopes, 16);
    std::printf("  gain");
    for (int i : {0, 256, 512, 768, 1023}) std::printf(" [%d]=%u", i, out.GainCurve[i]);
    std::printf("\n");
}

}  // namespace

void play_hdr_vivid_stream() {
    HdrVividHost h(1000);
    std::printf("HDR Vivid (mastered at 1000 nits, panel %u nits):\n",
                h.active->max_display_luminance);
    for (int n = 0; n < 8; ++n) {
        // The default scene, a cut to a brighter scene, then a darker one;
        // the statistics are 12-bit PQ codes of the frame's max(R, G, B).
        h.meta = h.defaults;
        const char* scene = "default";
        if (n >= 3 && n < 6) {
            scene = "bright";
            h.meta.average_maxrgb = 2800;
            h.meta.maximum_maxrgb = 4000;
        } else if (n >= 6) {
            scene = "dark";
            h.meta.average_maxrgb = 1600;
            h.meta.maximum_maxrgb = 3000;
        }
        h.frame();
        print_frame(n, scene, h.meta, *h.out);
    }
}
