// Inputs a host or a corrupted record may hand over, found by fuzzing: set-up
// and frames must stay defined (the sanitizer build checks that) and keep the
// curve registers in their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "tests/hdr_stream_support.h"

namespace {

using namespace vt_test;

struct Hostile {
    const char* what;
    std::function<void(DHDRINPUT&)> corrupt;
};

void expect_curve_in_fields(const DHDROUTPUT& out) {
    const uint32_t* p1 = &out.reg_p1;
    const uint32_t* p6 = &out.reg_p6;
    const uint32_t* s0 = &out.reg_slope0;
    const uint32_t* s5 = &out.reg_slope5;
    for (int k = 0; k < 5; ++k) EXPECT_LE(p1[k], 65535u);
    for (int k = 0; k < 11; ++k) EXPECT_LE(p6[k], 65535u);
    for (int k = 0; k < 5; ++k) EXPECT_LE(s0[k], 0x7FFFFu);
    for (int k = 0; k < 11; ++k) EXPECT_LE(s5[k], 0x7FFFFu);
}

TEST(HdrHostileInput, SetUpAndFramesStayDefined) {
    const Hostile cases[] = {
        // Read as a signed brightness, a word of 2^31 or more is negative.
        {"panel brightness with the top bit set", [](DHDRINPUT& in) { in.panel_spec.panel_nits = 0x800000EFu; }},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        auto fw = make_object(0, nullptr);
        DHDRINPUT in = make_input(StreamSetup{});
        std::memcpy(in.RGBmaxHistogram_1, mid_scene(40).w, sizeof in.RGBmaxHistogram_1);
        c.corrupt(in);
        std::unique_ptr<DHDROUTPUT> out(new DHDROUTPUT());
        fw->onInitPlatform(&in, out.get());
        for (int f = 0; f < 3; ++f) {
            fw->onCalculate(&in, out.get());
            expect_curve_in_fields(*out);
            in.HDRFW_FBMV = out->HDRFW_FBMV;
        }
    }
}

}  // namespace
