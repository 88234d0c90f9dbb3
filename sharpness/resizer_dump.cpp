// CPQRszFW register dump and debug prints of its working registers.
#include "sharpness/resizer_internal.h"
#include "vistune/common.h"

using namespace vt::rsz;

int CPQRszFW::DumpReg(void* values, char* buf, int& offset, int bufSize, int count) {
    char const* const* names = nullptr;
    switch (count) {
        case 51: names = RszInput_cmparam; break;
        case 56: names = RszReg_cmparam; break;
        case 68: names = RszOutput_cmparam; break;
        default: return 0;
    }
    // The result of the dump is not passed on: the count was a known one.
    DumpRegBufferToBuffer(const_cast<char const**>(names), count, values, buf, offset, bufSize, count);
    return 1;
}

void CPQRszFW::print_RszSWReg() {
    const int32_t* w = words(&m_rszReg);
    for (int k = 0; k < kSwTunedWords; ++k) {
        if (k == 11) continue;  // dynibse_gain is not printed
        // ultraResEnable (7) is printed before IBSEEnable (6).
        const int i = k == 6 ? 7 : (k == 7 ? 6 : k);
        VT_RSZ_LOG("[UR_RSZ][SWReg][In] %-33s: %d\n", kSwNames[i], w[i]);
    }
}

void CPQRszFW::print_RszHWReg() {
    const int32_t* w = words(&m_rszHWReg);
    for (int k = 0; k <= 6; ++k) VT_RSZ_LOG("[UR_RSZ][HWReg][In] %-33s: %d\n", kHwNames[k], w[k]);
    // Luma points in ascending order p0 .. p256, then alpha.
    for (int p = 0; p <= 16; ++p) {
        const int k = ylevel_word(p);
        VT_RSZ_LOG("[UR_RSZ][HWReg][In] %-33s: %d\n", kHwNames[k], w[k]);
    }
    VT_RSZ_LOG("[UR_RSZ][HWReg][In] %-33s: %d\n", kHwNames[kYlevelAlphaWord], w[kYlevelAlphaWord]);
}
