// The camera dynamic range and the camera grain wrappers each have a free
// RegInterpolation: a signed one with a packed-byte tail and an unsigned one
// limited to 12 bits. Both link into one program and keep their own rules.
#include <gtest/gtest.h>

#include <cstdint>

#include "vistune/dre.h"
#include "vistune/sharpness.h"

namespace {

TEST(RegInterpolationPair, SignedPackedAndUnsignedTwelveBitSideBySide) {
    // Word 0 falls below 0, word 1 above 4095, word 2 holds three bytes.
    int32_t lo[3] = {-100, 5000, 0x010280};
    int32_t hi[3] = {50, 7000, 0x0304FF};
    int32_t dre[3] = {}, grain[3] = {};
    RegInterpolation(100, 200, 150, lo, hi, sizeof dre, 8, dre);                  // signed, tail from byte 8
    RegInterpolation(100u, 200u, 150u, lo, hi, static_cast<int>(sizeof grain), grain);  // unsigned
    EXPECT_EQ(dre[0], 0);
    EXPECT_EQ(dre[1], 6000);      // limited to 0..0xFFFFFF
    EXPECT_EQ(dre[2], 0x0203C0);  // bytes 192, 3, 2
    EXPECT_EQ(grain[0], 0);
    EXPECT_EQ(grain[1], 4095);    // limited to 12 bits
    EXPECT_EQ(grain[2], 4095);    // a plain word, no packed bytes

    // Outside the bracket both copy the nearer set unlimited.
    RegInterpolation(100, 200, 250, lo, hi, sizeof dre, 8, dre);
    RegInterpolation(100u, 200u, 250u, lo, hi, static_cast<int>(sizeof grain), grain);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(dre[j], hi[j]);
        EXPECT_EQ(grain[j], hi[j]);
    }
}

}  // namespace
