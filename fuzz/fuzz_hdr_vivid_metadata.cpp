// The 106-word HDR Vivid metadata record as it comes from the stream: parsed,
// used for a new stream set-up and for each following frame, with any panel
// tuning block, mastering brightness and log levels.
#include <cmath>
#include <cstring>

#include "examples/hdr_vivid_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    HdrVividHost h(1000);
    if (mode & 1)
        for (int32_t& level : h.fw->log_state_list) level = 3;

    // Metadata: the class's defaults with words overwritten, or raw words.
    __HDRVIVID_Dynamic_MetaData__& meta = h.meta;
    if (mode & 2)
        r.fill(&meta);
    else
        r.patch_words(&meta, 12);
    if (mode & 4) r.fill(h.active.get());

    __HDRVIVID_Dynamic_MetaData_Parsed__ parsed;
    h.fw->parse_dynamic_metadata(&meta, &parsed);

    if (mode & 8) h.in->HDR2SDR_STMDInfo.u4TransformCharacter = r.value<uint32_t>();
    h.in->HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance = r.value<uint32_t>();
    h.fw->onInitCommon(&meta, h.in.get(), h.out.get());
    for (int f = 0; f < 3; ++f) {
        h.frame();
        for (double g : h.fw->dGainCurve)
            if (std::isnan(g)) vt_fuzz::fail("NaN gain", f);
        r.patch_words(&meta, r.byte() % 8);
    }
    return 0;
}
