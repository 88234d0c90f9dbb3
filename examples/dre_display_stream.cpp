// Plays a short split-frame display stream through the display dynamic range
// engine as a host does: each frame the two pipes' block statistics are
// merged, the scene selector picks a tuning entry, the entry is loaded, and
// halfway the temporal record moves to a second engine instance.
#include <cstdio>
#include <cstring>
#include <memory>

#include "dre_display_host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kCut = 1000;  // left pipe: columns 0-1000

// One pipe's statistics: every block histogram peaks at `peak`.
void pipe_stats(DREVPTopInput& in, int peak) {
    std::memset(&in, 0, sizeof in);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            for (int i = 0; i < 17; ++i) in.DREMaxHisSet[y][x][i] = i == peak ? 9000 : 400;
            in.DRERGBMaxSum[y][x] = 16 * peak * 16200;
        }
    in.dre_blk_x_num = 16;
    in.dre_blk_y_num = 8;
}

// The scene record: full screen, cumulative histogram shifted by `shift`
// per bin (positive: a dark picture), and a portrait score.
void scene(PQSelectorInput& s, int shift, int portrait) {
    std::memset(&s, 0, sizeof s);
    s.wholefbwidth = s.cwidth = kWidth;
    s.wholefbheight = s.cheight = kHeight;
    for (int i = 0; i < 57; ++i) {
        const int cdf = 175 * i + (i < 56 ? shift : 0);
        s.LumParam.Hist_cdf[i] = cdf < 0 ? 0 : (cdf > 10000 ? 10000 : cdf);
        s.LumParam.RGBmaxHistogram_1_ori[i] = 1000;
    }
    s.NNSceneScore[0] = portrait;
}

}  // namespace

void play_dre_display_stream() {
    std::printf("display dynamic range (%dx%d, split at column %d):\n", kWidth, kHeight, kCut);
    std::unique_ptr<DreDisplayHost> pipes[2] = {
        std::unique_ptr<DreDisplayHost>(new DreDisplayHost(kWidth, kHeight, 1)),
        std::unique_ptr<DreDisplayHost>(new DreDisplayHost(kWidth, kHeight, 1))};
    std::unique_ptr<DREVPTopInput> left(new DREVPTopInput), right(new DREVPTopInput),
        merged(new DREVPTopInput());
    std::unique_ptr<PQSelectorInput> sel_in(new PQSelectorInput);
    DualInfoMDP info{};
    for (int y = 0; y < 16; ++y) {
        info.leftWeight[y] = 41 * 135;  // block column 8 spans 960-1079: 41 columns left
        info.rightWeight[y] = 79 * 135;
    }
    DREVPInitParam param{};
    int sel = -1, active = 0;
    for (int f = 0; f < 8; ++f) {
        CDREVPTopFW& e = *pipes[active]->e;
        const int peak = f < 4 ? 3 : 12;  // a scene cut from dark to bright at frame 4
        pipe_stats(*left, peak);
        pipe_stats(*right, peak + 1);
        e.DualPipeVPBlockStatistics(*left, *right, *merged, param, info, 0, 0, kCut);
        scene(*sel_in, f < 4 ? 4000 : -3000, f >= 6 ? 140 : 0);
        e.PQ_selector(*sel_in, sel);
        const int transition = e.pDREReg->initialTransitionFrame;
        e.onLoadTable(sel);
        std::printf("  frame %d: engine %d, cut block (0,8) bins %d/%d, selection %d "
                    "(start-up transition %d), HDR entry %d\n",
                    f, active, merged->DREMaxHisSet[0][8][peak], merged->DREMaxHisSet[0][8][peak + 1],
                    sel, transition, e.m_isHDR);
        if (f == 4) {  // session switch: the temporal record moves to the other instance
            DREsharedata record;
            e.getShareMemory(&record);
            active = 1 - active;
            pipes[active]->e->setShareMemory(&record);
            std::printf("  hand-over to engine %d: session counters %d/%d\n", active,
                        pipes[active]->e->session_switch, pipes[active]->e->session_switch_skin);
        }
    }
}
