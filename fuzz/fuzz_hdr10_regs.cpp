// Tuning register words as a host writes them into the register block after
// the selector: either the whole block from the input, or the built-in
// block with some words overwritten. Then a stream set-up and frames.
#include <cstring>

#include "fuzz_hdr10.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    auto fw = vt_fuzz::hdr10_object(mode % 6);
    if (mode & 0x80)
        r.fill(fw->pHDRFWReg);
    else
        r.patch_words(fw->pHDRFWReg, 24);

    std::unique_ptr<DHDRINPUT> in(new DHDRINPUT);
    vt_fuzz::hdr10_input(in.get(), (mode & 0x40) ? 18 : 16);
    vt_fuzz::run_hdr10_stream(fw.get(), in.get(), 3, [](DHDRINPUT*) {});
    return 0;
}
