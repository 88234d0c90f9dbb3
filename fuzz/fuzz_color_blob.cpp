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

using vt_fuzz::folded_sum;
using vt_fuzz::get_word;
using vt_fuzz::put_word;

bool acceptable(const uint8_t* b) {
    return get_word(b, 0) == kBlobSize && get_word(b, kBlobSize - 8) == kCode &&
           folded_sum(b, kBlobSize - 4) == get_word(b, kBlobSize - 4);
}

void check_image(ColorRegisters const& out) {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&out);
    vt_fuzz::expect_in("global word 0", w[0], 0, 1023);
    vt_fuzz::expect_in("global word 2", w[2], 0, 2047);
    for (int i = 3; i <= 138; ++i) vt_fuzz::expect_in("wheel word", w[i], 0, 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t repair = r.byte();
    uint8_t blob[kBlobSize];
    r.bytes(blob, sizeof blob);
    if (repair & 1) put_word(blob, 0, kBlobSize);
    if (repair & 2) put_word(blob, kBlobSize - 8, (repair & 4) ? 0x31412600u : kCode);
    if (repair & 8) put_word(blob, kBlobSize - 4, folded_sum(blob, kBlobSize - 4));

    AmbreliteShield f;
    const AmbreliteInitParam p{0, (repair & 16) ? 1 : 0};
    if (repair & 32)
        f.onInitCommon_intelligent(p);
    else
        f.onInitCommon(p);
    AmbreliteReg before;
    std::memcpy(&before, f.Reg, sizeof before);
    f.onLoadXML(blob);
    if (!acceptable(blob)) {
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
