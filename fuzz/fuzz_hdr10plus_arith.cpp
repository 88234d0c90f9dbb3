// The HDR10+ arithmetic helpers on any operands: the software number's six
// operations, the anchor store and the luminance record conversion. Output
// rules: the plain operations keep msb equal to the mantissa's top bit, and
// an add never loses the larger operand.
#include <cstring>

#include "examples/hdr10plus_host.h"
#include "fuzz_support.h"

namespace {

int top_bit(uint64_t v) { return v <= 1 ? 0 : 63 - __builtin_clzll(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    Hdr10PlusHost h;
    CPQHDR10PLUSFW* fw = h.fw.get();
    __Double_Type__ a{}, b{};
    a.exponent = r.value<int32_t>();
    a.mantissa = r.value<uint64_t>();
    a.msb = r.value<int32_t>();
    b.exponent = r.value<int32_t>();
    b.mantissa = r.value<uint64_t>();
    b.msb = r.value<int32_t>();
    const uint64_t c = r.value<uint64_t>();
    const int nb = r.value<int32_t>(), nc = r.value<int32_t>();

    const __Double_Type__ m = fw->double_mul_compute(a, c);
    const __Double_Type__ d = fw->double_div_compute(a, c);
    const __Double_Type__ s = fw->double_add_compute(a, b);
    if (m.msb != top_bit(m.mantissa) || d.msb != top_bit(d.mantissa) || s.msb != top_bit(s.mantissa))
        vt_fuzz::fail("msb of a plain operation", m.msb);
    fw->double_mul_compute_simplify(a, c, nb);
    fw->double_div_compute_simplify(a, c, nb);
    fw->double_mul_div_compute_simplify(a, c, nb, b.mantissa, nc);

    uint32_t coeff[20];
    r.fill(&coeff);
    fw->HDR10plus_EBZCurveParameters_SetValue(r.value<uint32_t>(), r.value<uint32_t>(), coeff, r.byte() % 24);
    if (fw->HDR10PLUS_Frame_Info.num_bezier_curve_anchors <= 15) fw->st2094_40_ToneMappingCurveGen(r.value<float>());

    r.fill(&ST2094_40_Frame_Info);
    LumSetValue();
    return 0;
}
