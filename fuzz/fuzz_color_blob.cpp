// A blue-light filter tuning blob through onLoadXML. The first byte chooses
// which of the blob's checks the target repairs (size word, check code,
// checksum). A rejected blob must leave the tuning block byte for byte; an
// accepted one is copied whole, then a strength change and frames (fixed
// and adaptive) run on it with every register word in range.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "examples/color_host.h"

namespace {

constexpr size_t kBlobSize = 408;
constexpr uint32_t kCode = 0x31412610u;
// Repairs write the code or a near miss; only the code itself is accepted.
constexpr vt_fuzz::BlobForm kRepair = {kBlobSize, kCode, 0x31412600u};
constexpr vt_fuzz::BlobForm kAccepted = {kBlobSize, kCode, kCode};

void check_image(ColorRegisters const& out) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&out);
    vt_fuzz::expect_in("global word 0", w[0], 0, 1023);
    vt_fuzz::expect_in("global word 2", w[2], 0, 2047);
    for (int i = 3; i <= 138; ++i) vt_fuzz::expect_in("wheel word", w[i], 0, 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    uint8_t blob[kBlobSize];
    const uint8_t repair = vt_fuzz::read_blob(r, blob, kRepair);

    AmbreliteShield f;
    const AmbreliteInitParam p{0, (repair & 16) ? 1 : 0};
    if (repair & 32)
        f.onInitCommon_intelligent(p);
    else
        f.onInitCommon(p);
    AmbreliteReg before;
    std::memcpy(&before, f.Reg, sizeof before);
    f.onLoadXML(blob);
    if (!vt_fuzz::blob_acceptable(blob, kAccepted)) {
        if (std::memcmp(&before, f.Reg, sizeof before) != 0) vt_fuzz::fail("a rejected blob changed the tuning", repair);
        return 0;
    }
    if (std::memcmp(blob + 4, f.Reg, 99 * 4) != 0) vt_fuzz::fail("an accepted blob was not copied whole", repair);

    f.PanelValueUpdate(f.Reg, r.byte());
    ColorRegisters out;
    f.onCalculate(color_host::neutral_image(), &out);
    check_image(out);
    int hist[16];
    r.bytes(hist, sizeof hist);
    f.index = r.value<float>();
    f.CctX = r.value<float>();
    f.CctY = r.value<float>();
    f.onCalculate_intelligent(color_host::neutral_image(), &out, hist);
    check_image(out);
    return 0;
}
