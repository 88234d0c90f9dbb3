// A display dynamic range engine with every host-owned block, for the
// set-up, hand-over, selector and debug-window suites.
#ifndef VT_TEST_DRE_DISPLAY_SUPPORT_H
#define VT_TEST_DRE_DISPLAY_SUPPORT_H

#include <cstring>
#include <memory>
#include <random>

#include "vistune/common.h"
#include "vistune/dre.h"

namespace vt_test {

// Host memory before set-up: every byte of the engine and its blocks holds
// `fill`, as a host that does not clear its allocations leaves it.
struct DreDisplay {
    std::unique_ptr<CDREVPTopFW> e;
    std::unique_ptr<DREVPReg> reg{new DREVPReg};
    std::unique_ptr<DREVPInitReg> ireg{new DREVPInitReg};
    std::unique_ptr<CDREVPCoreFW> core{new CDREVPCoreFW};
    std::unique_ptr<DREVPCoreInput> core_in{new DREVPCoreInput};
    std::unique_ptr<DREVPCoreOutput> core_out{new DREVPCoreOutput};
    std::unique_ptr<DREVPWorkData> work{new DREVPWorkData};
    std::unique_ptr<DREsharedata> share{new DREsharedata};
    int global_hist[17];
    int global_curve[34];
    PQLoggingMechanism logging{4};
    char names[4][16] = {"dre_log0", "dre_log1", "dre_log2", "dre_log3"};

    explicit DreDisplay(unsigned char fill = 0xA5) {
        void* raw = ::operator new(sizeof(CDREVPTopFW));
        std::memset(raw, fill, sizeof(CDREVPTopFW));
        e.reset(static_cast<CDREVPTopFW*>(raw));
        std::memset(static_cast<void*>(reg.get()), fill, sizeof *reg);
        std::memset(static_cast<void*>(ireg.get()), fill, sizeof *ireg);
        std::memset(static_cast<void*>(share.get()), fill, sizeof *share);
        std::memset(global_hist, fill, sizeof global_hist);
        e->DebugFlags = 0;
        e->pDREReg = reg.get();
        e->pDREInitReg = ireg.get();
        e->pDRECore = core.get();
        e->pDRECoreInput = core_in.get();
        e->pDRECoreOutput = core_out.get();
        e->pWorkData = work.get();
        e->pShareData = share.get();
        e->pGlobalVHist = global_hist;
        e->GlobalHistCurve = global_curve;
        e->pPQLoggingMechanism = &logging;
        for (int i = 0; i < 4; ++i) e->log_tag[i] = names[i];
    }

    // The host's set-up order for a stream of the given size.
    void setup(int width = 1920, int height = 1080, int color_standard = 1) {
        DREVPInitParam p = param(width, height, color_standard);
        e->onInitCommon(p, width, height);
        e->onInitPart(p, nullptr);
        e->InitialDebugProperty();
        DREsharedata tmp;
        e->initShareMemory(&tmp);
    }

    static DREVPInitParam param(int width, int height, int color_standard = 1) {
        DREVPInitParam p{};
        p.frame_width = width;
        p.frame_height = height;
        p.tile_x_end = width - 1;
        p.tile_y_end = height - 1;
        p.win_x_end = width - 1;
        p.win_y_end = height - 1;
        p.color_standard = color_standard;
        return p;
    }

    void levels(int l0, int l1, int l2, int l3) {
        e->log_state_list[0] = l0;
        e->log_state_list[1] = l1;
        e->log_state_list[2] = l2;
        e->log_state_list[3] = l3;
    }
};

}  // namespace vt_test

#endif
