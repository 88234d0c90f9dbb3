// A display dynamic range engine as a host sets one up: the blocks the
// engine points to, owned here, and the set-up calls in the host's order.
#ifndef VT_EXAMPLES_DRE_DISPLAY_HOST_H
#define VT_EXAMPLES_DRE_DISPLAY_HOST_H

#include <cstring>
#include <memory>

#include "vistune/common.h"
#include "vistune/dre.h"
#include "dre_host_geometry.h"

// Every block a display engine points to.
struct DreDisplayBlocks {
    std::unique_ptr<DREVPReg> reg{new DREVPReg()};
    std::unique_ptr<DREVPInitReg> ireg{new DREVPInitReg()};
    std::unique_ptr<CDREVPCoreFW> core{new CDREVPCoreFW()};
    std::unique_ptr<DREVPCoreInput> core_in{new DREVPCoreInput()};
    std::unique_ptr<DREVPCoreOutput> core_out{new DREVPCoreOutput()};
    std::unique_ptr<DREVPWorkData> work{new DREVPWorkData()};
    std::unique_ptr<DREsharedata> share{new DREsharedata()};
    int global_hist[17] = {};
    int global_curve[34] = {};
    PQLoggingMechanism logging{4};
    char names[4][16] = {"dre_general", "dre_stage", "dre_dual", "dre_other"};

    void wire(CDREVPTopFW& e) {
        e.pDREReg = reg.get();
        e.pDREInitReg = ireg.get();
        e.pDRECore = core.get();
        e.pDRECoreInput = core_in.get();
        e.pDRECoreOutput = core_out.get();
        e.pWorkData = work.get();
        e.pShareData = share.get();
        e.pGlobalVHist = global_hist;
        e.GlobalHistCurve = global_curve;
        e.pPQLoggingMechanism = &logging;
        for (int i = 0; i < 4; ++i) e.log_tag[i] = names[i];
        core->pDREReg = reg.get();  // the core reads the live register set
        core->pWorkData = work.get();
    }
};

// Geometry of a full-frame single tile.
inline DREVPInitParam dre_display_param(int width, int height, int color_standard) {
    DREVPInitParam p = dre_full_frame<DREVPInitParam>(width, height);
    p.color_standard = color_standard;
    return p;
}

struct DreDisplayHost {
    std::unique_ptr<CDREVPTopFW> e{new CDREVPTopFW()};
    DreDisplayBlocks blocks;
    std::unique_ptr<DREVPTopOutput> out{new DREVPTopOutput()};

    DreDisplayHost(int width, int height, int color_standard) {
        blocks.wire(*e);
        e->DebugFlags = 0;
        const DREVPInitParam p = dre_display_param(width, height, color_standard);
        e->onInitCommon(p, width, height);
        e->initDRERegEntry();
        e->onInitPlatform();
        e->onInitPart(p, out.get());
        e->InitialDebugProperty();
        DREsharedata fresh;
        e->initShareMemory(&fresh);
    }
};

#endif
