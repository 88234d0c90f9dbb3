// The display dynamic range tuning blob through onLoadXML, then a table
// entry by any selection. The first byte chooses which of the blob's checks
// the target repairs, so accepted blobs are reached as often as rejected
// ones. A rejected blob leaves the live registers byte for byte; an
// accepted one is copied whole; the table entry is always one of the 36.
#include <cstring>

#include "fuzz_support.h"
#include "tests/dre_display_support.h"

namespace {

constexpr size_t kBlobSize = 1612;

using vt_fuzz::blob_folded_sum;
using vt_fuzz::blob_get_word;
using vt_fuzz::blob_put_word;

bool acceptable(const uint8_t* b) {
    return blob_get_word(b, 0) == kBlobSize && (blob_get_word(b, kBlobSize - 8) | 0x1000u) == 0x31411100u &&
           blob_folded_sum(b, kBlobSize - 4) == blob_get_word(b, kBlobSize - 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t repair = r.byte();
    static uint8_t blob[kBlobSize];
    r.bytes(blob, sizeof blob);
    if (repair & 1) blob_put_word(blob, 0, kBlobSize);
    if (repair & 2) blob_put_word(blob, kBlobSize - 8, (repair & 4) ? 0x31410100u : 0x31411100u);
    if (repair & 8) blob_put_word(blob, kBlobSize - 4, blob_folded_sum(blob, kBlobSize - 4));
    const int selection = r.value<int32_t>();

    static vt_test::DreDisplay d;
    d.setup();
    d.levels(repair & 16 ? 3 : 100, 3, 100, 100);
    DREVPReg before;
    std::memcpy(&before, d.reg, sizeof before);
    d.e->onLoadXML(blob);
    if (!acceptable(blob)) {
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
    return 0;
}
