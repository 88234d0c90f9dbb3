// A short displayed 1920x1080 stream through the display dynamic range
// engine: the host owns every block, sets the engine up, feeds each frame's
// block statistics and hands the float curves back with the next frame.
// After 20 frames the scene cuts from a dark to a bright picture; one dark
// block flickers (its dark pixels swing every frame), so its flicker weight
// rises once the 16-frame history is full and falls after the cut.
#include <cstdio>
#include <cstring>
#include <memory>

#include "dre_display_host.h"
#include "vistune/dre.h"

namespace {

// Block statistics of a dark (bright = false) or bright picture with a
// gentle left-to-right ramp; the frame index adds a little motion.
void block_statistics(DREVPTopInput& in, bool bright, int frame) {
    std::memset(&in, 0, sizeof in);
    in.dre_blk_x_num = 16;
    in.dre_blk_y_num = 8;
    in.CurWidth = in.PreWidth = 1920;
    in.CurHeight = in.PreHeight = 1080;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const int peak = (bright ? 10 : 3) + (x + y + frame) % 4;
            for (int b = 0; b < 17; ++b) {
                const int d = b > peak ? b - peak : peak - b;
                in.DREMaxHisSet[y][x][b] = 6 + (d < 3 ? 24 - 8 * d : 0);
            }
            if (!bright && y == 4 && x == 8) {  // nearly all pixels in the dark zone, swinging
                for (int b = 0; b < 17; ++b) in.DREMaxHisSet[y][x][b] = (b >= 2 && b <= 5) ? 60 : 2;
                in.DREMaxHisSet[y][x][3] += (frame % 2) * 4;
            }
            in.DRERGBMaxSum[y][x] = 16 * peak;
            in.DREChromaHist[y][x] = (y == 4 && x == 8) ? 20 : 1;
            in.DREChromaHist2[y][x] = 2;
            in.DREFlatLineCountSet[y][x] = 10 + x;
            in.DRELargeDiffCountSet[y][x] = 5;
            in.DREMaxDiffSet[y][x] = 60;
        }
}

}  // namespace

void play_dre_stream() {
    // The host's set-up for a BT.709 full-range 1920x1080 stream, then the
    // first tuning entry, eased in over four frames.
    DreDisplayHost host(1920, 1080, 4);
    CDREVPTopFW& e = *host.e;
    DREVPTopOutput& out = *host.out;
    e.setDebugFlags(0);
    e.onLoadTable(0);
    host.blocks.reg->initialTransitionFrame = 4;
    host.blocks.reg->deflickerEn = 1;
    auto in = std::make_unique<DREVPTopInput>();

    std::printf("DRE display (1920x1080, %dx%d blocks):\n", host.blocks.ireg->dre_blk_x_num,
                host.blocks.ireg->dre_blk_y_num);
    for (int f = 0; f < 28; ++f) {
        block_statistics(*in, f >= 20, f);
        std::memcpy(in->PreFloatCurve, out.CurFloatCurve, sizeof in->PreFloatCurve);
        e.onCalculate(*in, &out);
        const int* a = out.DRECurveSet[1][2];
        const int* b = out.DRECurveSet[4][8];
        std::printf("  frame %2d%s: block[1][2] p4/p8/p12 = %3d %3d %3d, block[4][8] = %3d %3d %3d, "
                    "flicker[4][8] = %3d, FrameCount = %d\n",
                    f, f == 20 ? " (cut)" : "      ", a[4], a[8], a[12], b[4], b[8], b[12], e.flickerAreaWgt[4][8],
                    e.FrameCount);
    }
}
