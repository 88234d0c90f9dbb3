// The colour-set selector from host records: the scene record, the
// thresholds, the previous selection and five probabilities. A computed
// selection lies in 0..21; a kept one is the host's (or its second-bank
// twin).
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vistune/color.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    ColorAISelector s;
    std::memset(&s, 0, sizeof s);
    r.fill(&s.aiThreshold);
    s.setWhoSelector(r.byte() & 1);
    std::unique_ptr<PQSelectorInput> in(new PQSelectorInput());
    r.fill(in.get());
    const int prev = r.value<int32_t>();
    int sel = prev;
    s.PQ_selector(*in, sel);
    const bool kept = sel == prev || int64_t{sel} == int64_t{prev} + 11 || (prev == -1 && sel == 0);
    if (!kept) vt_fuzz::expect_in("selection", sel, 0, 21);
    float prob[5], sn[2];
    r.fill(&prob);
    r.fill(&sn);
    s.AIPQ_selector(prob, sn, 1, 2, 3, 4, 5, sel);
    vt_fuzz::expect_in("probability selection", sel, 0, 9);
    return 0;
}
