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

using vt_fuzz::blob_folded_sum;
using vt_fuzz::blob_get_word;
using vt_fuzz::blob_put_word;

bool acceptable(const uint8_t* b) {
    return blob_get_word(b, 0) == kBlobSize && (blob_get_word(b, kBlobSize - 8) | 0x1000u) == 0x31411000u &&
           blob_folded_sum(b, kBlobSize - 4) == blob_get_word(b, kBlobSize - 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t repair = r.byte();
    uint8_t blob[kBlobSize];
    r.bytes(blob, sizeof blob);
    if (repair & 1) blob_put_word(blob, 0, kBlobSize);
    if (repair & 2) blob_put_word(blob, kBlobSize - 8, (repair & 4) ? 0x31410000u : 0x31411000u);
    if (repair & 8) blob_put_word(blob, kBlobSize - 4, blob_folded_sum(blob, kBlobSize - 4));

    auto fw = vt_fuzz::hdr10_object(0);
    std::memset(&fw->iHDRRegEntry_xml, 0xA5, sizeof fw->iHDRRegEntry_xml);
    HDRRegEntry before;
    std::memcpy(&before, &fw->iHDRRegEntry_xml, sizeof before);
    fw->onLoadXML(blob);

    if (!acceptable(blob)) {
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
