// The dynamic contrast's statistics model on any picture: width and height
// from the input (negative ones included), the pixels from the rest.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vistune/dc.h"
#include "vistune_host.h"

namespace {
void quiet(int, const char*, const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    vistune_host_set_log_sink(quiet, nullptr);
    const int w = static_cast<int8_t>(data[0]) % 48, h = static_cast<int8_t>(data[1]) % 48;
    const size_t need = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) * 4 : 0;
    if (size - 2 < need) return 0;
    static CPQDCHistogram model;
    model.bDebugLog = 0;
    DynCOutput out;
    model.Main(DynCInput{need ? data + 2 : nullptr, w, h}, &out);
    uint32_t total = 0;
    for (uint32_t v : out.LumaHist) total += v;
    if (need && total != 16u * static_cast<uint32_t>(w * h)) __builtin_trap();
    return 0;
}
