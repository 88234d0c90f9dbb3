// A sharpness tuning blob through onLoadXML. The first byte chooses which
// checks the target repairs (size word, check code, checksum) so that
// accepted blobs come as often as rejected ones. A rejected blob leaves the
// tuning set byte for byte; an accepted one is copied whole and then drives
// a few frames.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "examples/sharpness_host.h"
#include "vistune/sharpness.h"

namespace {

constexpr size_t kBlobSize = 272;

constexpr vt_fuzz::BlobForm kForm = {kBlobSize, 0x31410300u, 0x31411300u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    uint8_t blob[kBlobSize];
    const uint8_t repair = vt_fuzz::read_blob(r, blob, kForm);

    std::unique_ptr<CPQDSFW> fw(new CPQDSFW((repair & 16) != 0));
    DSReg before = *fw->pDSReg;
    fw->onLoadXML(blob);
    if (!vt_fuzz::blob_acceptable(blob, kForm)) {
        if (std::memcmp(&before, fw->pDSReg, sizeof before) != 0) vt_fuzz::fail("a rejected blob changed the tuning", repair);
        return 0;
    }
    if (std::memcmp(blob + 4, fw->pDSReg, sizeof before) != 0) vt_fuzz::fail("an accepted blob was not copied whole", repair);

    // The accepted tuning in use: restore it before each frame as a host's
    // tuning tool would, with a transition running.
    DSReg const tuned = *fw->pDSReg;
    std::unique_ptr<DSInput> in(new DSInput());
    std::unique_ptr<DSOutput> out(new DSOutput());
    upscale_1080p_input(*fw, *in);
    fw->EnableDSHPTransition(true);
    for (int f = 0; f < 4; ++f) {
        in->inISOSpeed = 400u * static_cast<uint32_t>(f + 1);
        in->iHWReg.tdshp_gain_mid = 16u + 8u * static_cast<uint32_t>(f);
        *fw->pDSReg = tuned;
        fw->onCalculate(in.get(), out.get());
        if (tuned.DS_en != 0 && tuned.iISO_en != 0) {
            vt_fuzz::expect_in("soft-coring gain", out->iHWReg.tdshp_softcoring_gain, 0, 255);
            vt_fuzz::expect_in("coring value", out->iHWReg.tdshp_coring_value, 0, 255);
        }
    }
    return 0;
}
