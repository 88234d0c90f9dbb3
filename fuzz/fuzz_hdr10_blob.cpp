// A tuning blob through onLoadXML. The first byte chooses which of the
// blob's checks the target repairs (size word, check code, checksum), so
// accepted blobs are reached as often as rejected ones. A rejected blob must
// leave the blob entry byte for byte; an accepted one must be copied whole
// and then drive a stream set-up and frames.
#include <cstdint>
#include <cstring>

#include "fuzz_hdr10.h"

namespace {

constexpr size_t kBlobSize = 400;

constexpr vt_fuzz::BlobForm kForm = {kBlobSize, 0x31410000u, 0x31411000u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    uint8_t blob[kBlobSize];
    const uint8_t repair = vt_fuzz::read_blob(r, blob, kForm);

    auto fw = vt_fuzz::hdr10_object(0);
    std::memset(&fw->iHDRRegEntry_xml, 0xA5, sizeof fw->iHDRRegEntry_xml);
    HDRRegEntry before;
    std::memcpy(&before, &fw->iHDRRegEntry_xml, sizeof before);
    fw->onLoadXML(blob);

    if (!vt_fuzz::blob_acceptable(blob, kForm)) {
        if (std::memcmp(&before, &fw->iHDRRegEntry_xml, sizeof before) != 0)
            vt_fuzz::fail("a rejected blob changed the tuning", repair);
        return 0;
    }
    if (std::memcmp(blob + 4, &fw->iHDRRegEntry_xml, sizeof before) != 0)
        vt_fuzz::fail("an accepted blob was not copied whole", repair);

    // The accepted tuning in use: blob selector, stream set-up, frames.
    int sel = 0;
    fw->XMLApplication_Selector(static_cast<APPLICATION_E>(0), &sel);
    std::unique_ptr<DHDRINPUT> in(new DHDRINPUT);
    vt_fuzz::hdr10_input(in.get(), (repair & 16) ? 18 : 16);
    vt_fuzz::run_hdr10_stream(fw.get(), in.get(), 3, [](DHDRINPUT*) {});
    return 0;
}
