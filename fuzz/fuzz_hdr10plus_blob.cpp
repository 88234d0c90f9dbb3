// A 1420-byte HDR10+ tuning blob through onLoadXML. The first byte chooses
// which of the blob's checks the target repairs (size word, check code,
// checksum), so accepted blobs are reached as often as rejected ones. A
// rejected blob must leave both tuning entries byte for byte; an accepted
// one must be copied whole and then drive a selector and frames (the tuning
// entries are also the form of the customer block).
#include <cstdint>
#include <cstring>

#include "examples/hdr10plus_host.h"
#include "fuzz_support.h"

namespace {

// The HDR10+ blob: 1420 bytes, check code 0x31410010 or 0x31411010.
constexpr vt_fuzz::BlobForm kForm{1420, 0x31410010u, 0x31411010u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    uint8_t blob[kForm.size];
    const uint8_t repair = vt_fuzz::read_blob(r, blob, kForm);

    Hdr10PlusHost h;
    HDR10PLUS_FWReg before[2];
    std::memcpy(before, h.fw->iHDR10plusRegEntry, sizeof before);
    h.fw->onLoadXML(blob);
    if (!vt_fuzz::blob_acceptable(blob, kForm)) {
        if (std::memcmp(before, h.fw->iHDR10plusRegEntry, sizeof before) != 0)
            vt_fuzz::fail("a rejected blob changed the tuning", repair);
        return 0;
    }
    if (std::memcmp(blob + 4, h.fw->iHDR10plusRegEntry, sizeof before) != 0)
        vt_fuzz::fail("an accepted blob was not copied whole", repair);

    // The accepted tuning in use: a selector for the record's profile, frames.
    if (repair & 16) {
        h.meta.tone_mapping_flag = 1;
        h.meta.targeted_system_display_maximum_luminance = 500;
        h.meta.num_bezier_curve_anchors = 9;
    }
    int index = 0;
    h.fw->XMLApplication_Selector(static_cast<APPLICATION_E>(0), &h.meta, &index);
    h.fw->pHDR10PLUS_FWReg->DebugFlags &= (repair & 32) ? 0x5Fu : 0u;
    for (int f = 0; f < 3; ++f) {
        h.frame();
        h.meta.distribution_maxrgb_percentiles[4] += 97;
    }
    return 0;
}
