// The ambient colour-sensor adaptation from host records: register words
// (as the tuning tool writes them), the four customer tables, a stream of
// RGBC samples and the input matrix. A reading that is not written (-1)
// leaves the output as it was; a written one keeps the settings words.
#include <cstdint>
#include <cstring>

#include "color/varitone_internal.h"
#include "fuzz_support.h"
#include "vistune/color.h"

namespace {

struct Tables {
    uint8_t which;  // bits: factory, calibration, debounce, panel
    int32_t factory[9];
    int32_t calibration[86];
    int32_t debounce[19];
    int32_t panel[9];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    varitone_reset_shared_state();
    TVaritoneDisplayProcess v;
    const Tables t = r.value<Tables>();
    int buf[86];
    if (t.which & 1) v.AssignVaritoneDisplayRegSensorFactoryFactor(std::memcpy(buf, t.factory, sizeof t.factory) ? buf : nullptr);
    if (t.which & 2) v.AssignVaritoneDisplayRegSensorCalibrationFactor(std::memcpy(buf, t.calibration, sizeof t.calibration) ? buf : nullptr);
    if (t.which & 4) v.AssignVaritoneDisplayRegSensorDebounce(std::memcpy(buf, t.debounce, sizeof t.debounce) ? buf : nullptr);
    if (t.which & 8) v.AssignVaritoneDisplayRegPanel(std::memcpy(buf, t.panel, sizeof t.panel) ? buf : nullptr);
    for (int i = 0; i < 6 && r.remaining() >= 6; ++i) {
        const int offset = static_cast<int>(r.value<uint16_t>() % 130) * 4;
        v.setTuningField(offset, r.value<uint32_t>());
    }
    v.setDebugFlag(r.byte() & 0x3F);
    // The window size bounds the loop below, not the host's tuning.
    if (v.Reg->debounce.AT > 64) v.Reg->debounce.AT = 64;
    TVaritoneDisplayInput in;
    InitialTVaritoneDisplayInput(in);
    r.fill(&in.ccorr);
    in.backlight = r.value<uint32_t>();
    TVaritoneDisplayOutput out;
    InitialTVaritoneDisplayOutput(out);
    for (int n = 0; n < 200 && r.remaining() >= 16; ++n) {
        const int32_t R = r.value<int32_t>(), G = r.value<int32_t>(), B = r.value<int32_t>(), C = r.value<int32_t>();
        if (!v.onSensorDebounce(R, G, B, C)) continue;
        const TVaritoneDisplayOutput before = out;
        const int res = v.onCalculate(in, &out);
        if (res < 0 && std::memcmp(&before, &out, sizeof out) != 0) vt_fuzz::fail("an unwritten reading changed the output", n);
        if (std::memcmp(&before.settings, &out.settings, sizeof out.settings) != 0)
            vt_fuzz::fail("settings words changed", n);
    }
    varitone_reset_shared_state();
    return 0;
}
