// The display dynamic range tuning blob through onLoadXML, then a table
// entry by any selection. The first byte chooses which of the blob's checks
// the target repairs, so accepted blobs are reached as often as rejected
// ones. A rejected blob leaves the live registers byte for byte; an
// accepted one is copied whole; the table entry is always one of the 36,
// and a frame on the loaded tuning gives 8-bit curves.
#include <cstring>

#include "fuzz_support.h"
#include "tests/dre_display_support.h"

namespace {

// Both codes pass the check; bit 2 of the repair byte picks one.
constexpr vt_fuzz::BlobForm kForm = {1612, 0x31410100u, 0x31411100u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    static uint8_t blob[1612];
    const uint8_t repair = vt_fuzz::read_blob(r, blob, kForm);
    const int selection = r.value<int32_t>();

    static vt_test::DreDisplay d;
    d.setup();
    d.levels(repair & 16 ? 3 : 100, 3, 100, 100);
    DREVPReg before;
    std::memcpy(&before, d.reg, sizeof before);
    d.e->onLoadXML(blob);
    if (!vt_fuzz::blob_acceptable(blob, kForm)) {
        if (std::memcmp(&before, d.reg, sizeof before) != 0)
            vt_fuzz::fail("a rejected blob changed the registers", repair);
    } else if (std::memcmp(blob + 4, d.reg, sizeof before) != 0) {
        vt_fuzz::fail("an accepted blob was not copied whole", repair);
    }
    // The blob's tuning as a table entry, chosen by any selection.
    std::memcpy(&d.e->m_regEntry[selection >= 0 && selection < 36 ? selection : 0], d.reg,
                sizeof before);
    d.e->onLoadTable(selection);
    vt_fuzz::expect_in("HDR flag", d.e->m_isHDR, 0, 1);
    d.e->calBlkSpaFltParam();
    vt_fuzz::expect_in("kernel width", d.e->BlkSpaFltWidth, 3, 7);

    // A frame on the loaded tuning (a blob or a customer entry alike).
    static DREVPTopInput in;
    static DREVPTopOutput out;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int b = 0; b < 17; ++b) in.DREMaxHisSet[y][x][b] = 20 + ((x * 3 + y + b * 7) % 11) * 9;
    in.dre_blk_x_num = 16;
    in.dre_blk_y_num = 8;
    in.CurWidth = 1920;
    in.CurHeight = 1080;
    in.IspScenario = repair >> 6;
    d.e->onCalculate(in, &out);
    for (const auto& row : out.DRECurveSet)
        for (const auto& blk : row)
            for (int v : blk) vt_fuzz::expect_in("curve point", v, 0, 255);
    return 0;
}
