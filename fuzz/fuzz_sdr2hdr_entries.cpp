// The customer block of tuning entries (2072 bytes) as the customer library
// would hold it, selected by the input's use case, then a short stream with
// the register words also open to change between frames (a tuning tool).
#include "fuzz_sdr2hdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    SDR2HDRRegEntry entries[7];
    r.fill(&entries);
    auto fw = vt_fuzz::sdr2hdr_object(static_cast<int8_t>(r.byte()), entries);
    for (int sel : {-1, 7, static_cast<int>(r.byte())}) fw->custParamMapping(&sel);
    std::unique_ptr<SDR2HDRINPUT> in(new SDR2HDRINPUT);
    vt_fuzz::sdr2hdr_input(in.get(), (mode & 1) ? 16 : 1);
    in->panel_spec.gamut = mode >> 5;
    SDR2HDRFWReg* reg = fw->pSDR2HDRFWReg;
    vt_fuzz::run_sdr2hdr_stream(fw.get(), in.get(), r, 4, [&r, reg](SDR2HDRINPUT*) { r.patch_words(reg, r.byte() % 6); });
    return 0;
}
