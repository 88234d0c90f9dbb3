// The dynamic contrast's curve stages with any register words, histogram,
// indices and contour confidences: the equalisation curve, the blends and the
// user curves must stay in bounds and terminate.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vistune/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Frame {
        ADLReg reg;
        uint16_t hist[17];
        uint16_t conf[16];
        uint8_t black, white;
        uint8_t lmtFull;
        uint8_t sceneChange;
        uint32_t contourRatio, skinRatio;
    } f;
    if (size < sizeof f) return 0;
    std::memcpy(&f, data, sizeof f);
    static CPQDCFW fw;
    *fw.pADLReg = f.reg;
    fw.pADLReg->bADLSceneChange = f.sceneChange & 1u;
    fw.u4LogMask = 0;
    std::memcpy(fw.wContourConf, f.conf, sizeof f.conf);
    for (auto& c : fw.wContourConf) c = static_cast<uint16_t>(c % 33);
    fw.bBlackIndex = f.black;
    fw.bWhiteIndex = f.white;
    fw.ContourRatio = f.contourRatio;
    uint16_t he[17], co[17], sp[17], sk[17];
    fw.LocalHistEqualized(f.hist, f.lmtFull & 1u, he);
    fw.vContourLumaCurve(he, co);
    fw.vSpikeLumaCurve(co, sp, f.hist);
    fw.vBuildSecondLumaCurve(sp, sk, f.skinRatio);
    fw.vDrvApplyUserCurve1(sk, static_cast<unsigned char>(f.reg.bYGammaIdx1));
    fw.vDrvApplyUserCurve2(sk, static_cast<unsigned char>(f.reg.bYGammaIdx2));
    for (uint16_t v : sk)
        if (v > 511) __builtin_trap();
    return 0;
}
