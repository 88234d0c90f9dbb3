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

// A colour set for the transition: the engine image with a gain, its
// matrix scaled to `diag` (x / 1024) on the diagonal.
inline TColorReg transition_set(uint32_t diag, uint32_t gain, uint32_t seed = 1) {
    TColorReg r;
    InitialTColorReg(r);
    r.image = engine_image(0, seed);
    for (int i = 0; i < 3; ++i) r.image.ccorr[4 * i] = diag;
    r.image.ccorr[1] = 4096 - 40;  // a small negative coefficient
    r.gain = gain;
    return r;
}

// A 17-point 3D table: identity warmed by `shift` in the first component
// and cooled in the third.
inline void warm_table(TPQTransition& t, int shift) {
    InitialTC3DReg(t.table, 17);
    t.size = 17;
    for (auto& e : t.table.lut) {
        e[0] = e[0] + static_cast<uint32_t>(shift) > 1024u ? 1024u : e[0] + static_cast<uint32_t>(shift);
        e[2] = e[2] > static_cast<uint32_t>(shift) ? e[2] - static_cast<uint32_t>(shift) : 0u;
    }
}

// One RGBC sensor sample of an ambient light (indoor warm or daylight).
struct SensorSample {
    int R, G, B, C;
};
inline SensorSample indoor_light() { return {9000, 8000, 5000, 26000}; }
inline SensorSample daylight() { return {24000, 29000, 27000, 60000}; }

// A full-frame scene record with every luminance bin populated.
inline void scene_record(PQSelectorInput& in, int portrait, int sky, int green) {
    in = PQSelectorInput();
    in.wholefbwidth = in.cwidth = 1080;
    in.wholefbheight = in.cheight = 2400;
    int32_t cdf = 0;
    for (int i = 0; i < 57; ++i) {
        cdf += 150 + (i % 7) * 10;
        in.LumParam.Hist_cdf[i] = cdf;
    }
    in.NNSceneScore[0] = portrait, in.NNSceneScore[1] = sky, in.NNSceneScore[2] = green;
}

}  // namespace color_host

#endif
