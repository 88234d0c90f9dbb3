// Any scene record through PQ_selector and any five probabilities through
// AIPQ_selector, followed by a frame on the clips they wrote. Checks: the
// selection is one of the selectors' sets (or the kept previous one), and
// the selectors change no tuning word but the four gain clips.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "examples/sharpness_host.h"
#include "vistune/sharpness.h"

namespace {

bool is_set(int sel) { return sel == 1 || sel == 10 || sel == 12 || sel == 13 || (sel >= 14 && sel <= 18); }

void check_tuning(DSReg const& before, DSReg const& after) {
    DSReg a = after;
    a.iUltraRes_gain_mid_clip1 = before.iUltraRes_gain_mid_clip1;
    a.iUltraRes_gain_mid_clip0 = before.iUltraRes_gain_mid_clip0;
    a.iUltraRes_gain_high_clip1 = before.iUltraRes_gain_high_clip1;
    a.iUltraRes_gain_high_clip0 = before.iUltraRes_gain_high_clip0;
    if (std::memcmp(&a, &before, sizeof a) != 0) vt_fuzz::fail("a selector changed another tuning word", 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    std::unique_ptr<CPQDSFW> fw(new CPQDSFW((mode & 1) != 0));
    std::unique_ptr<PQSelectorInput> scene(new PQSelectorInput());
    r.fill(scene.get());
    float prob[5];
    r.fill(&prob);
    float sn[5] = {};
    const int prev = r.value<int32_t>();

    DSReg const before = *fw->pDSReg;
    int sel = prev;
    fw->PQ_selector(*scene, sel);
    if (sel != prev && !is_set(sel)) vt_fuzz::fail("PQ_selector chose no set", sel);
    check_tuning(before, *fw->pDSReg);

    sel = prev;
    fw->AIPQ_selector((mode & 2) ? nullptr : prob, sn, 0, 0, 0, 0, scene->QPsum, sel);
    if (!is_set(sel) || fw->mTdshpSel != 1) vt_fuzz::fail("AIPQ_selector chose no set", sel);
    check_tuning(before, *fw->pDSReg);

    std::unique_ptr<DSInput> in(new DSInput());
    std::unique_ptr<DSOutput> out(new DSOutput());
    upscale_1080p_input(*fw, *in);
    fw->onCalculate(in.get(), out.get());
    return 0;
}
