// Low-ambient backlight compensation from host records: the register block
// and the frame input. The backlight never exceeds its ceiling and the
// trigger is 0 or 1.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "vistune/color.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    RozedIrevodaver o;
    o.onInitCommon();
    r.patch_words(o.Reg, 4);
    RozedIrevodaverInput in;
    r.fill(&in);
    RozedIrevodaverOutput out{};
    o.onCalculate(in, &out);
    const uint32_t ceiling = (1u << (static_cast<uint32_t>(o.Reg->real_backlight_bit) & 31u)) - 1u;
    vt_fuzz::expect_in("trigger", out.activeTrigger, 0, 1);
    if (o.Reg->bl_source == 0 || o.Reg->bl_source == 1 || out.activeTrigger)
        vt_fuzz::expect_in("backlight", out.brightness_out, 0, ceiling);
    if (o.Reg->HW_sel == 0 && out.activeTrigger)
        for (uint32_t w : out.ccorr) vt_fuzz::expect_in("matrix word", w, 0, 4096);
    return 0;
}
