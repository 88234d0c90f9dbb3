// The HDR Vivid gain-curve grid against the arithmetic it replaces: each
// level and the single-precision PQ code the class's own encoding gives.
#include <gtest/gtest.h>

#include "hdr/vivid_gain_grid.h"
#include "vistune/hdr.h"

TEST(VividGrid, EveryEntryIsTheClassEncodingOfItsLevel) {
    for (int i = 0; i < hdrvivid::kGridEntries; ++i) {
        const float l = static_cast<float>(i) * 4000.0f * (1.0f / 1024.0f);
        ASSERT_EQ(hdrvivid::kGridLevel[i], l) << i;
        const float code = static_cast<float>(CPQHDRVIVIDFW::PQ_encode(static_cast<double>(l)));
        ASSERT_EQ(hdrvivid::kGridPq[i], code) << i;
    }
}
