// A whole per-frame input as a host hands it over, the carried feedback
// record included: taken raw from the input, or a plausible stream with some
// words overwritten. The stream is set up from it, then a few frames run;
// between frames the host either carries the record back or hands in other
// words (a new histogram, a corrupted record).
#include <cstring>

#include "fuzz_hdr10.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    auto fw = vt_fuzz::hdr10_object(mode % 6);

    std::unique_ptr<DHDRINPUT> in(new DHDRINPUT);
    if (mode & 0x80) {
        r.fill(in.get());
    } else {
        vt_fuzz::hdr10_input(in.get(), (mode & 0x40) ? 18 : 16);
        r.patch_words(in.get(), 16);
    }
    vt_fuzz::run_hdr10_stream(fw.get(), in.get(), 4,
                              [&r](DHDRINPUT* next) { r.patch_words(next, r.byte() % 8); });
    return 0;
}
