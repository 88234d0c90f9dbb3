// The display dynamic range selectors with any scene record, any five
// probabilities (NaN and infinities included), thresholds and QP sum. An
// updated selection is one of the 15 sets and sets the start-up transition
// to 1 or 89; a kept one is the previous selection (or 0 for none).
#include <cstring>

#include "fuzz_support.h"
#include "tests/dre_display_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    static vt_test::DreDisplay d;
    d.setup();
    d.e->DebugFlags = mode & 9;  // progress and dump lines
    static PQSelectorInput in;
    r.fill(&in);
    const int prev = r.value<int32_t>();
    int sel = prev;
    d.reg->initialTransitionFrame = -1;
    d.e->PQ_selector(in, sel);
    if (d.reg->initialTransitionFrame == -1) {
        if (sel != (prev == -1 ? 0 : prev)) vt_fuzz::fail("a kept selection changed", sel);
    } else {
        vt_fuzz::expect_in("selection", sel, 0, 14);
        if (d.reg->initialTransitionFrame != 1 && d.reg->initialTransitionFrame != 89)
            vt_fuzz::fail("start-up transition", d.reg->initialTransitionFrame);
    }

    float prob[5];
    r.fill(&prob);
    r.fill(&d.e->aiThreshold);
    d.e->FrameAPL = r.value<int32_t>();
    d.core->MaxBinSum = r.value<uint32_t>();
    d.e->setWhoSelector(mode & 16);
    float sn[5] = {};
    sel = prev;
    d.e->AIPQ_selector(prob, sn, 1, 1, 1, 1, r.value<int32_t>(), sel);
    if (sel != 0 && sel != 2 && sel != 5 && sel != 6 && sel != 7 && sel != 9)
        vt_fuzz::fail("AI selection", sel);
    return 0;
}
