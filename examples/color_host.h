// A colour-engine host's inputs: the register image it reads back from the
// engine, brightness histograms, and a blue-light filter set up as a host
// does. Shared by the example host, the benchmarks and the allocation test.
#ifndef VT_EXAMPLES_COLOR_HOST_H
#define VT_EXAMPLES_COLOR_HOST_H

#include <cstdint>

#include "vistune/color.h"

namespace color_host {

// Every adjustment neutral (128; thresholds 30 and 60), identity matrix of
// the given 1.0.
inline ColorRegisters neutral_image(uint32_t one = 1024) {
    ColorRegisters r;
    uint32_t* w = reinterpret_cast<uint32_t*>(&r);
    for (int i = 0; i < 148; ++i) w[i] = 128;
    for (int i = 0; i < 3; ++i) r.sat_a[3][i] = r.sat_d[3][i] = 30, r.sat_a[4][i] = r.sat_d[4][i] = 60;
    for (int i = 0; i < 8; ++i) r.sat_b[3][i] = 30, r.sat_b[4][i] = 60;
    for (int i = 0; i < 6; ++i) r.sat_c[3][i] = 30, r.sat_c[4][i] = 60;
    for (int i = 0; i < 9; ++i) r.ccorr[i] = i % 4 == 0 ? one : 0u;
    return r;
}

// A picture-quality tuning of the wheel: every word moved a little from
// neutral (128; thresholds 30 and 60), identity matrix in the given format.
inline ColorRegisters engine_image(int is13 = 0, uint32_t seed = 1) {
    ColorRegisters r;
    uint32_t* w = reinterpret_cast<uint32_t*>(&r);
    uint32_t s = seed * 2654435761u + 1u;
    auto jitter = [&s]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<uint32_t>(128 + static_cast<int>((s >> 24) % 17) - 8);
    };
    for (int i = 0; i < 148; ++i) w[i] = jitter();
    r.global[0] = 512, r.global[1] = 256, r.global[2] = 1024;
    for (int i = 0; i < 3; ++i) r.sat_a[3][i] = r.sat_d[3][i] = 30, r.sat_a[4][i] = r.sat_d[4][i] = 60;
    for (int i = 0; i < 8; ++i) r.sat_b[3][i] = 30, r.sat_b[4][i] = 60;
    for (int i = 0; i < 6; ++i) r.sat_c[3][i] = 30, r.sat_c[4][i] = 60;
    const uint32_t one = is13 == 1 ? 2048u : 1024u;
    for (int i = 0; i < 9; ++i) r.ccorr[i] = i % 4 == 0 ? one : 0u;
    return r;
}

// 16-bin brightness histograms: a dark scene and a bright one, every bin
// populated.
struct Histogram16 {
    int bins[16];
};
inline Histogram16 dark_histogram() {
    Histogram16 h;
    for (int i = 0; i < 16; ++i) h.bins[i] = i < 4 ? 4000 - 800 * i : 50;
    return h;
}
inline Histogram16 bright_histogram() {
    Histogram16 h;
    for (int i = 0; i < 16; ++i) h.bins[i] = 200 + 150 * i;
    return h;
}

// A filter after construction and built-in (or adaptive) initialisation.
inline void set_up(AmbreliteShield& f, bool adaptive, int is13 = 0) {
    const AmbreliteInitParam p{0, is13};
    if (adaptive)
        f.onInitCommon_intelligent(p);
    else
        f.onInitCommon(p);
    f.onInitPlatform(p);
}

}  // namespace color_host

#endif
