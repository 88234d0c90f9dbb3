// The blue-light filter as a host drives it: a strength ramp, then the
// adaptive mode over dark and bright pictures. Per frame it prints the
// output matrix diagonal, one hue word and the strength.
#include <cstdio>

#include "color_host.h"

namespace {

void print_frame(const char* what, int n, const AmbreliteShield& f, const ColorRegisters& out) {
    std::printf("  %s frame %d: level %3d diagonal %4u %4u %4u hue[8] %3u\n", what, n, f.Level, out.ccorr[0],
                out.ccorr[4], out.ccorr[8], out.hue_offset[8]);
}

}  // namespace

void play_color_stream() {
    std::printf("blue-light filter, strength ramp:\n");
    AmbreliteShield fixed;
    color_host::set_up(fixed, false);
    const ColorRegisters in = color_host::engine_image();
    ColorRegisters out;
    for (int n = 0; n < 5; ++n) {
        fixed.logMechanism();
        fixed.setStrength(64 * n > 255 ? 255 : 64 * n);
        fixed.onCalculate(in, &out);
        print_frame("ramp", n, fixed, out);
    }

    std::printf("blue-light filter, adaptive:\n");
    AmbreliteShield adaptive;
    color_host::set_up(adaptive, true);
    const color_host::Histogram16 scenes[2] = {color_host::dark_histogram(), color_host::bright_histogram()};
    const float indices[4] = {0.3f, 0.1f, 0.2f, 0.45f};
    for (int n = 0; n < 4; ++n) {
        adaptive.logMechanism();
        adaptive.index = indices[n];
        adaptive.CctX = n < 2 ? 0.30f : 0.34f;
        adaptive.CctY = n < 2 ? 0.31f : 0.35f;
        adaptive.onCalculate_intelligent(in, &out, scenes[n == 0 ? 0 : 1].bins);
        print_frame(n == 0 ? "dark" : "bright", n, adaptive, out);
    }
}
