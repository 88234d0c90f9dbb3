// Plays a short camera preview through the ISO / light-value wrapper as a
// camera host does: a 2 x 2 tuning grid (ISO 100 and 1600, LV 2 and 12),
// the ISO rising frame by frame and a face moving across the blocks. Each
// frame prints the interpolated mid-tone gain and the face block's
// confidence. (The engine prints its own "IIR enable" line for video.)
#include <cstdio>
#include <cstring>

#include "dre_camera_host.h"

namespace {

constexpr int kWidth = 1600, kHeight = 800;  // blocks of 100 x 100

void textured(DRETopInput& in, int frame) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            int total = 0;
            for (int i = 0; i < 17; ++i)
                total += in.DREMaxHisSet[y][x][i] = 100 + ((i * 37 + x * 11 + y * 5 + frame) % 29) * 20;
            in.DRERGBMaxSum[y][x] = total * (60 + 8 * x);
            in.DREChromaHist[y][x] = 20;
        }
}

}  // namespace

void play_dre_camera_stream() {
    std::printf("camera dynamic range (%dx%d video, 2 x 2 ISO / LV grid):\n", kWidth, kHeight);
    DreCameraHost h(kWidth, kHeight);
    CameraGrid grid({100, 1600}, {2, 12});
    const auto base = tuning_set_from(*h.blocks.reg, *h.blocks.ireg, *h.wrapper->pCALTMReg);
    const int mid_dc[4] = {16, 40, 24, 64};  // LV 2: ISO 100, 1600; LV 12: ISO 100, 1600
    for (int n = 0; n < 4; ++n) {
        auto s = base;
        s.Reg3[6] = mid_dc[n];  // bMIDDCGain
        grid.put(n, s);
    }
    TAdaptiveCALTM_ExtraInfo info{};
    info.Scenario = 0;
    info.LV = 70;  // 7.0 in the ISP's tenths
    info.FaceMetadata = h.faces.get();
    const DREInitParam p = dre_camera_param(kWidth, kHeight);
    for (int f = 0; f < 6; ++f) {
        textured(*h.in, f);
        info.ISO = 100 + 300 * f;
        const int left = 70 + 37 * f;  // a 40 x 40 face crossing block columns 0 to 2
        h.faces->number_of_faces = 1;
        h.faces->faces[0] = {{left, 130, left + 40, 170}, {}};
        h.wrapper->onCalculateSW(p, *h.in, h.out.get(), info, grid.data(), 0, kWidth, kHeight);
        std::memcpy(h.in->PreFloatCurve, h.out->CurFloatCurve, sizeof h.in->PreFloatCurve);
        const int col = left / 100;
        std::printf("  frame %d: ISO %d, LV %d, bMIDDCGain %d, confidence of block (1,%d) %d\n", f,
                    h.wrapper->pFaceExif->CALTM_ISO, h.wrapper->pFaceExif->CALTM_LV,
                    h.blocks.reg->bMIDDCGain, col, h.wrapper->AdaptiveFaceConf[1][col]);
    }
}
