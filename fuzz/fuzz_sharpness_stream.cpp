// Any DSInput and tuning words over a few frames with transitions on, on a
// general or a display-path engine. Checks: the six soft-coring and coring
// registers stay in 0..255 whenever the ISO stage ran, and a second engine
// fed the same frames gives the same output bit for bit.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "fuzz_support.h"
#include "examples/sharpness_host.h"
#include "vistune/sharpness.h"

namespace {

void check_coring(DSOutput const& o) {
    const uint32_t words[] = {o.iHWReg.tdshp_softcoring_gain,      o.iHWReg.tdshp_high_softcoring_gain,
                              o.iHWReg.tdshp_mid_softcoring_gain,  o.iHWReg.tdshp_coring_value,
                              o.iHWReg.tdshp_high_coring_value,    o.iHWReg.tdshp_mid_coring_value};
    for (uint32_t w : words) vt_fuzz::expect_in("coring register", w, 0, 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    const bool display = (mode & 1) != 0;
    std::unique_ptr<CPQDSFW> a(new CPQDSFW(display)), b(new CPQDSFW(display));
    std::unique_ptr<DSInput> in(new DSInput());
    std::unique_ptr<DSOutput> oa(new DSOutput()), ob(new DSOutput());
    DSReg tuning = *a->pDSReg;
    if (mode & 2) {
        r.fill(&tuning);
    } else {
        r.patch_words(&tuning, 8);
    }
    if (mode & 4) {
        r.fill(in.get());
    } else {
        upscale_1080p_input(*a, *in);
    }
    a->mShpStrength = b->mShpStrength = (mode >> 3) % 7;
    a->mURStrength = b->mURStrength = (mode >> 6) % 3;
    const int steps = r.byte() % 12;
    for (CPQDSFW* fw : {a.get(), b.get()}) {
        fw->SetSmoothToSharpStep(steps);
        fw->SetSharpToSmoothStep(steps / 2);
    }
    const int frames = 1 + r.byte() % 8;
    for (int f = 0; f < frames; ++f) {
        r.patch_words(in.get(), 4);
        const bool enable = (r.byte() & 1) != 0;
        for (CPQDSFW* fw : {a.get(), b.get()}) {
            if (enable) fw->EnableDSHPTransition(true);
            *fw->pDSRegPlatform = tuning;
        }
        for (CPQDSFW* fw : {a.get(), b.get()}) {
            fw->onLoadTable(in.get());
            fw->logMechanism(in.get());
        }
        a->onCalculate(in.get(), oa.get());
        b->onCalculate(in.get(), ob.get());
        if (std::memcmp(oa.get(), ob.get(), sizeof *oa) != 0) vt_fuzz::fail("two engines disagree", f);
        if (a->pDSReg->DS_en != 0 && a->pDSReg->iISO_en != 0) check_coring(*oa);
    }
    return 0;
}
