// Blue-light filter frames from host records: the colour engine's register
// image, tuning-field writes, the adaptive inputs (picture index,
// chromaticity, 16-bin histogram), and words of the host-visible tuning
// block. Every output word must lie in its register's range and a frame
// must be a function of its inputs (a twin set up the same way agrees).
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "vistune/color.h"

namespace {

void check_image(ColorRegisters const& out) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&out);
    vt_fuzz::expect_in("global word 0", w[0], 0, 1023);
    vt_fuzz::expect_in("global word 1", w[1], 0, 1023);
    vt_fuzz::expect_in("global word 2", w[2], 0, 2047);
    for (int i = 3; i <= 138; ++i) vt_fuzz::expect_in("wheel word", w[i], 0, 255);
}

struct Set {
    uint8_t mode;
    uint16_t fields[6];
    uint32_t values[6];
    uint16_t reg_words[4];
    uint32_t reg_values[4];
};

void set_up(AmbreliteShield& f, Set const& s) {
    const AmbreliteInitParam p{0, (s.mode & 1) ? 1 : 0};
    if (s.mode & 2)
        f.onInitCommon_intelligent(p);
    else
        f.onInitCommon(p);
    for (int i = 0; i < 6; ++i) f.setTuningField(s.fields[i] % 140, s.values[i]);
    uint8_t* reg = reinterpret_cast<uint8_t*>(f.Reg);
    for (int i = 0; i < 4; ++i) std::memcpy(reg + 4 * (s.reg_words[i] % 132), &s.reg_values[i], 4);
    f.PanelValueUpdate(f.Reg, f.Level);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const Set s = r.value<Set>();
    ColorRegisters in;
    r.fill(&in);
    int hist[16];
    r.bytes(hist, sizeof hist);
    const float adaptive_in[3] = {r.value<float>(), r.value<float>(), r.value<float>()};

    AmbreliteShield f, twin;
    set_up(f, s);
    set_up(twin, s);
    ColorRegisters out, again;
    if (s.mode & 4) {
        f.index = twin.index = adaptive_in[0];
        f.CctX = twin.CctX = adaptive_in[1];
        f.CctY = twin.CctY = adaptive_in[2];
        f.onCalculate_intelligent(in, &out, hist);
        twin.onCalculate_intelligent(in, &again, hist);
    } else {
        f.onCalculate(in, &out);
        twin.onCalculate(in, &again);
    }
    check_image(out);
    if (std::memcmp(&out, &again, sizeof out) != 0) vt_fuzz::fail("twin frames differ", s.mode);
    unsigned v;
    for (int i = 0; i < 140; ++i) f.getTuningField(i, &v);
    return 0;
}
