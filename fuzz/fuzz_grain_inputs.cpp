// The camera grain wrapper on fuzzed inputs: the ISO and its bracket, the
// two tuning sets (or a missing one), the ISP register image's shading
// block, the frame input in tuning mode, tiles and the dumps.
#include <vector>

#include "examples/grain_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    GrainHost h;
    h.hfg->m_pReg->debugFlag = mode & 1;
    const unsigned iso = r.value<uint32_t>(), upper = r.value<uint32_t>(), lower = r.value<uint32_t>();
    if (mode & 2) {
        r.fill(&h.lower);
        r.fill(&h.upper);
    }
    r.bytes(h.isp.data() + 4240, 11 * 4);
    if (mode & 4) r.fill(&h.in);
    const void* ispRegs = (mode & 8) ? nullptr : h.isp.data();
    const void* set = (mode & 16) ? nullptr : &h.lower;
    const int res = h.hfg->onCalculateFrame(iso, upper, lower, &h.upper, set, ispRegs, &h.in, &h.out, (mode >> 5) & 1);
    if (res == 0)
        for (int k = 23; k <= 51; ++k) {
            const uint32_t w = reinterpret_cast<const uint32_t*>(&h.in)[k];
            const bool inside = !(iso > lower && iso > upper) && !(iso < lower && iso < upper) && upper != lower;
            if (inside && k != 29 && w > 4095) vt_fuzz::fail("interpolated word above 4095", w);
        }
    for (int t = 0; t < 2; ++t) {
        HFGInput_tile tile;
        r.fill(&tile);
        HFGOutput_tile out;
        h.hfg->onCalculateTile(&tile, &out);
    }
    char buf[6000];
    int offset = 0;
    h.hfg->DumpInfo(r.byte() % 3, buf, offset, static_cast<int>(r.value<uint16_t>() % sizeof buf));
    return 0;
}
