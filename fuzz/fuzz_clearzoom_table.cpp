// Clear-zoom table bytes as a customer library may hold them, at any
// alignment: counts, levels and sets raw, with the frame's ISO and sizes,
// through both onLoadTable forms and a resizer frame.
#include <algorithm>
#include <cstring>
#include <vector>

#include "examples/resizer_host.h"
#include "examples/sharpness_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t mode = r.byte();
    const unsigned iso = r.value<uint32_t>();
    const unsigned sw = r.value<uint16_t>(), sh = r.value<uint16_t>();
    const unsigned dw = r.value<uint16_t>(), dh = r.value<uint16_t>();
    std::vector<uint8_t> bytes(sizeof(ClzTuningTable) + 3);
    uint8_t* table = bytes.data() + (mode & 3);
    r.bytes(table, sizeof(ClzTuningTable));

    ClzTuningReg out;
    CZTuning(iso, sw, sh, dw, dh, table, &out);
    // A blended word lies in 0..255; a word copied from outside the
    // bracket is a set's own. Either way it stays within the grid's span.
    ClzTuningTable copy;
    std::memcpy(&copy, table, sizeof copy);
    for (int k = 0; k < 55; ++k) {
        long long lo = 0, hi = 255;
        for (ClzTuningReg const& s : copy.sets) {
            const int32_t v = reinterpret_cast<const int32_t*>(&s)[k];
            lo = std::min<long long>(lo, v);
            hi = std::max<long long>(hi, v);
        }
        vt_fuzz::expect_in("interpolated word", reinterpret_cast<const int32_t*>(&out)[k], lo, hi);
    }

    ResizerHost rsz(false);
    if (mode & 4) rsz.fw->m_logLevels[0] = rsz.fw->m_logLevels[1] = 3;
    rsz.geometry(sw, sh, dw, dh);
    rsz.in->is_ispscenario = 1;
    rsz.in->inisospeed = iso;
    rsz.in->debugflagsrsz = mode >> 6;
    rsz.fw->onLoadTable(rsz.in.get(), table);
    rsz.fw->onCalculate(rsz.in.get(), rsz.out.get());

    SharpnessHost shp(false, iso, false);
    shp.in.SrcWidth = sw, shp.in.SrcHeight = sh, shp.in.DstWidth = dw, shp.in.DstHeight = dh;
    shp.in.iIsIspScenario = 1;
    shp.fw->onLoadTable(&shp.in, table);
    return 0;
}
