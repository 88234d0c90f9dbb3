// The camera tuning grid with any counts, node values, sets and frame ISO
// and light value. The grid holds as many sets as the limited counts
// address; every read stays inside it (the sanitizers watch), the scenario
// switch holds whatever the tuning says, and brackets stay on the nodes.
#include <cstring>
#include <vector>

#include "examples/dre_camera_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    static DreCameraHost h(4000, 3000);
    FEATURE_NVRAM_CA_LTM_T head;
    r.fill(&head);
    const auto limited = [](int32_t c) { return c < 0 ? 0 : (c > 15 ? 15 : c); };
    const int iso = limited(head.ISONum), lv = limited(head.LVNum);
    const int sets = (iso == 0 ? 1 : iso) * (lv == 0 ? 1 : lv);
    std::vector<uint8_t> grid(sizeof head + sets * sizeof(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T));
    std::memcpy(grid.data(), &head, sizeof head);
    // Sets: a few from the input, the rest copies of the first.
    FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T s;
    for (int n = 0; n < sets; ++n) {
        if (n < 4) r.fill(&s);
        std::memcpy(grid.data() + sizeof head + n * sizeof s, &s, sizeof s);
    }
    TAdaptiveCALTM_ExtraInfo info{};
    info.ISO = r.value<int32_t>();
    info.LV = r.value<int32_t>();
    info.Scenario = r.value<int8_t>() % 3;
    h.wrapper->pCALTMReg->DebugFlag = r.byte() & 0x0B;
    h.wrapper->onCalculateHW(dre_camera_param(4000, 3000), info, grid.data(), 0);
    if (info.Scenario == 0 && h.blocks.reg->dre_gain_flt_en != 1) vt_fuzz::fail("video filter off", 0);
    if (info.Scenario == 1 && h.blocks.reg->dre_gain_flt_en != 0) vt_fuzz::fail("picture filter on", 0);

    int table[16];
    r.fill(&table);
    int lo = -1, hi = -1;
    SearchUpperBoundAndLowerBoundIndex(r.value<int32_t>(), table, &lo, &hi);
    vt_fuzz::expect_in("lower node", lo, 0, 14);
    vt_fuzz::expect_in("upper node", hi, lo, 14);
    return 0;
}
