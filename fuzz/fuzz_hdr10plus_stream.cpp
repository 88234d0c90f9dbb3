// An HDR10+ stream as the host hands it over: the metadata record, the
// register block, the feedback block and the source brightness, raw from the
// input or the defaults with words overwritten, and changed again between
// frames. Output rules: the knees are fixed, the slopes equal, and the same
// frames from a second object give the same gains.
#include <cstring>

#include "examples/hdr10plus_host.h"
#include "fuzz_support.h"

namespace {

void frame(Hdr10PlusHost& h, HDR10PLUS_FWFeedbackMemberVariable* fb) {
    h.fw->DrvHDR10Plus_onCalculate(h.in.get(), h.out.get(), &h.meta, h.fw->pHDR10PLUS_FWReg, fb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    Hdr10PlusHost h(r.value<uint16_t>());
    if (mode & 1)
        r.fill(&h.meta);
    else
        r.patch_words(&h.meta, 12);
    if (mode & 2)
        r.fill(h.fw->pHDR10PLUS_FWReg);
    else
        r.patch_words(h.fw->pHDR10PLUS_FWReg, 8);
    if (mode & 4) r.fill(h.feedback());
    if (!(mode & 8)) h.fw->pHDR10PLUS_FWReg->DebugFlags &= 0x5Fu;
    if (mode & 16) h.fw->DrvHDR10Plus_onInitCommon(&h.meta);
    if (mode & 32) {
        __Dynamic_MetaData__ generated = h.meta;
        h.fw->MetadataDynamic(&generated, r.value<uint16_t>());
        h.meta = generated;
    }

    // A second object fed the same: per-instance state only.
    Hdr10PlusHost twin(h.fw->pHDRFWMV->hw_src_nits);
    std::memcpy(static_cast<void*>(twin.fw.get()), static_cast<const void*>(h.fw.get()), sizeof(CPQHDR10PLUSFW));
    hdr10plus_attach_storage(twin.fw.get());
    __Dynamic_MetaData__ twin_meta = h.meta;

    for (int f = 0; f < 4; ++f) {
        frame(h, h.feedback());
        twin.meta = twin_meta;
        frame(twin, twin.feedback());
        twin_meta = twin.meta;
        if (h.out->reg_p1 != 15 || h.out->reg_p16 != 65535) vt_fuzz::fail("knee registers", h.out->reg_p1);
        if (h.out->reg_slope0 != h.out->reg_slope15) vt_fuzz::fail("unequal slopes", h.out->reg_slope15);
        if (std::memcmp(h.out->GainCurve, twin.out->GainCurve, sizeof h.out->GainCurve) != 0)
            vt_fuzz::fail("two objects differ", f);
        h.fw->MetadataAnalysis();
        const uint8_t change = r.byte();
        __Dynamic_MetaData__ before = h.meta;
        r.patch_words(&h.meta, change % 6);
        // The twin gets the same change.
        for (int w = 0; w < 56; ++w)
            if (reinterpret_cast<uint32_t*>(&h.meta)[w] != reinterpret_cast<uint32_t*>(&before)[w])
                reinterpret_cast<uint32_t*>(&twin_meta)[w] = reinterpret_cast<uint32_t*>(&h.meta)[w];
    }
    h.fw->st2094_40_ToneMappingCurveGen(r.value<float>());
    return 0;
}
