// A camera frame through the wrapper with any face record, frame and raw
// sizes, block counts, ramp and mix weights and scenario; then the dumps
// into buffers of any size. Every confidence handed to the engine is
// 0..255, the dumps stay inside their buffers and the frame completes.
#include <cstring>

#include "examples/dre_camera_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    static DreCameraHost h(4000, 3000);
    static ZyxCameraFaceMetadata faces;
    const uint8_t mode = r.byte();
    r.bytes(&faces, 4 + 15 * 48);  // the count and the face records
    DRETopInput& in = *h.in;
    r.fill(&in.DREChromaHist);
    in.CurWidth = r.value<int32_t>();
    in.CurHeight = r.value<int32_t>();
    in.dre_blk_x_num = r.value<int8_t>();
    in.dre_blk_y_num = r.value<int8_t>();
    in.IspScenario = r.value<int8_t>() % 4;
    TAdaptiveCALTMReg& reg = *h.wrapper->pCALTMReg;
    reg.AdFaceL = r.value<int32_t>();
    reg.AdaptiveType = r.value<int32_t>();
    reg.Strength = r.value<int32_t>();
    reg.AdFaceWgt = r.value<int32_t>();
    reg.DebugFlag = mode & 0x80 ? 0xFF : 0;
    const int raw_w = r.value<int32_t>(), raw_h = r.value<int32_t>();
    TAdaptiveCALTM_ExtraInfo info{};
    info.Scenario = (mode >> 1) % 3;
    info.FaceMetadata = (mode & 1) ? &faces : nullptr;
    h.e->onInitCommon(dre_camera_param(4000, 3000));
    h.wrapper->onCalculateSW(dre_camera_param(4000, 3000), in, h.out.get(), info, nullptr,
                             (mode >> 3) & 1, raw_w, raw_h);
    for (const auto& row : h.wrapper->AdaptiveFaceConf)
        for (int v : row) vt_fuzz::expect_in("face confidence", v, 0, 255);
    vt_fuzz::expect_in("face count", h.wrapper->pFaceExif->CALTM_face_num, -1, 15);

    static char exif[1 << 14], dbg[1 << 16];
    int eo = 0, dof = 0;
    const int es = r.value<uint16_t>() % sizeof exif, ds = r.value<uint16_t>() % sizeof dbg;
    h.wrapper->DumpReg(exif, dbg, eo, dof, es, ds);
    vt_fuzz::expect_in("EXIF offset", eo, 0, es);
    vt_fuzz::expect_in("debug offset", dof, 0, ds);
    return 0;
}
