// A whole SDR-to-HDR input as a host hands it over, the carried feedback
// record and the network outputs included: taken raw from the input, or a
// plausible SDR stream with some words overwritten. The stream is set up
// from it, then a few dynamic and static frames run.
#include "fuzz_sdr2hdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    auto fw = vt_fuzz::sdr2hdr_object(mode % 6);
    std::unique_ptr<SDR2HDRINPUT> in(new SDR2HDRINPUT);
    if (mode & 0x80) {
        r.fill(in.get());
    } else {
        vt_fuzz::sdr2hdr_input(in.get(), (mode & 0x40) ? 16 : 1);
        r.patch_words(in.get(), 16);
    }
    vt_fuzz::run_sdr2hdr_stream(fw.get(), in.get(), r, 5,
                                [&r](SDR2HDRINPUT* next) { r.patch_words(next, r.byte() % 8); });
    // The packing of the network's image with the frame's brightness code.
    static unsigned char src[65536 * 3], dst[65536 * 4];
    AIHDR_INPUT params{r.value<uint32_t>()};
    fw->aiHDRpreRemapping(src, params, dst);
    return 0;
}
