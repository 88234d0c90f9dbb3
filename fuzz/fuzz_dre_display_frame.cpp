// Display dynamic range frames with any block statistics, float curves,
// grid counts, register words and carried state: every frame must stay in
// the block arrays and give 8-bit curves.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "vistune/common.h"
#include "vistune/dre.h"

namespace {

struct Engine {
    CDREVPTopFW e;
    DREVPReg reg;
    DREVPInitReg hw;
    CDREVPCoreFW core;
    DREVPCoreInput core_in;
    DREVPCoreOutput core_out;
    DREVPWorkData work;
    DREsharedata share;
    int vhist[17];
    int curve[34];
    DREVPTopInput in;
    DREVPTopOutput out;
};

Engine* engine() {
    static Engine* g = [] {
        vistune_host_set_log_sink([](int, const char*, const char*, void*) {}, nullptr);
        auto* s = new Engine();
        std::memset(static_cast<void*>(&s->e), 0, sizeof s->e);
        s->e.pDREReg = &s->reg;
        s->e.pDREInitReg = &s->hw;
        s->e.pDRECore = &s->core;
        s->e.pDRECoreInput = &s->core_in;
        s->e.pDRECoreOutput = &s->core_out;
        s->e.pWorkData = &s->work;
        s->e.pShareData = &s->share;
        s->e.pGlobalVHist = s->vhist;
        s->e.GlobalHistCurve = s->curve;
        for (int& l : s->e.log_state_list) l = 100;
        return s;
    }();
    return g;
}

// Overwrites a few words of the carried state (the curves, counters, flicker
// history and debug window; not the pointers or the property list).
void patch_state(vt_fuzz::Reader& r, CDREVPTopFW& e) {
    const size_t first = offsetof(CDREVPTopFW, CurTgtCurve) / 4, end = offsetof(CDREVPTopFW, m_debugProperty) / 4;
    for (int i = 0; i < 2 && r.remaining() >= 6; ++i) {
        const size_t at = first + r.value<uint16_t>() % (end - first);
        const uint32_t v = r.value<uint32_t>();
        std::memcpy(reinterpret_cast<uint8_t*>(&e) + at * 4, &v, 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    Engine& g = *engine();
    CDREVPTopFW& e = g.e;
    const uint8_t mode = r.byte();
    DREVPInitParam p{};
    p.frame_width = 1920;
    p.frame_height = 1080;
    p.tile_x_end = 1919;
    p.tile_y_end = 1079;
    p.win_x_end = 1919;
    p.win_y_end = 1079;
    p.color_standard = mode & 7;
    e.onInitCommon(p, 1920, 1080);
    e.initDRERegEntry();
    e.onInitPart(p, &g.out);
    e.InitialDebugProperty();
    e.onLoadTable(0);
    e.log_state_list[1] = (mode & 8) ? 3 : 100;  // the stage logs too
    e.setDebugFlags(mode & 0x40);
    r.patch_words(&g.reg, 12);
    r.patch_words(&g.hw, 2);
    // A plausible frame, then raw statistics over part of it.
    std::memset(&g.in, 0, sizeof g.in);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int b = 0; b < 17; ++b) g.in.DREMaxHisSet[y][x][b] = 10 + ((x + y + b) % 5) * 7;
    g.in.dre_blk_x_num = 16;
    g.in.dre_blk_y_num = 8;
    g.in.CurWidth = 1920;
    g.in.CurHeight = 1080;
    r.bytes(&g.in, std::min<size_t>(r.remaining() / 2, sizeof g.in));
    r.patch_words(&g.in, 16);
    for (int n = 0; n < 3; ++n) {
        patch_state(r, e);
        e.onCalculate(g.in, &g.out);
        std::memcpy(g.in.PreFloatCurve, g.out.CurFloatCurve, sizeof g.in.PreFloatCurve);
    }
    const int rows = std::clamp(g.hw.dre_blk_y_num, 0, 8), cols = std::clamp(g.hw.dre_blk_x_num, 0, 16);
    if (g.reg.dre_fw_en != 0)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                for (int k = 0; k < 17; ++k) vt_fuzz::expect_in("curve point", g.out.DRECurveSet[y][x][k], 0, 255);
    return 0;
}
