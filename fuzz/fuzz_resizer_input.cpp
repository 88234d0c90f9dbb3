// One resizer frame from a fuzzed geometry (sizes, fractions, offsets, demo
// window, scenario) over tuning with a few fuzzed words: zero, one-pixel
// and huge sizes all go through the double and 64-bit phase arithmetic.
#include "examples/resizer_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    ResizerHost h(false);
    if (mode & 1) h.fw->m_logLevels[0] = h.fw->m_logLevels[1] = 3;
    if (mode & 2) r.patch_words(&h.fw->m_rszRegPlatform, 6);
    if (mode & 4) {
        r.fill(h.fw->RszLevel);
        r.patch_words(&h.fw->RszEntrySWReg[r.byte() % 11], 8);
    }

    if (mode & 8) {
        r.fill(h.in.get());
    } else {
        h.geometry(r.value<uint16_t>(), r.value<uint16_t>(), r.value<uint16_t>(), r.value<uint16_t>());
        h.in->cropsubpixx = r.value<uint32_t>() & 0xFFFFF;
        h.in->cropSubpixWidth = r.value<uint32_t>() & 0xFFFFF;
        r.patch_words(h.in.get(), 4);
    }
    h.in->enable = 1;
    for (int f = 0; f < 2; ++f) {
        h.frame();
        if (h.out->horEnable != 1 || h.out->verEnable != 1) vt_fuzz::fail("enables", f);
        r.patch_words(h.in.get(), 2);
    }
    char buf[4096];
    int offset = 0;
    h.fw->DumpReg(h.out.get(), buf, offset, static_cast<int>(r.value<uint16_t>() % sizeof buf), 68);
    return 0;
}
