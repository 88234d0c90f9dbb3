// A display dynamic range engine with every host-owned block, for the
// set-up, hand-over, selector and debug-window suites.
#ifndef VT_TEST_DRE_DISPLAY_SUPPORT_H
#define VT_TEST_DRE_DISPLAY_SUPPORT_H

#include <cstring>
#include <memory>
#include <random>

#include "examples/dre_display_host.h"

namespace vt_test {

// Host memory before set-up: every byte of the engine and its blocks holds
// `fill`, as a host that does not clear its allocations leaves it.
struct DreDisplay {
    std::unique_ptr<CDREVPTopFW> e;
    DreDisplayBlocks b;
    DREVPReg* const reg = b.reg.get();
    DREVPInitReg* const ireg = b.ireg.get();
    CDREVPCoreFW* const core = b.core.get();
    DREsharedata* const share = b.share.get();
    int* const global_hist = b.global_hist;

    explicit DreDisplay(unsigned char fill = 0xA5) {
        void* raw = ::operator new(sizeof(CDREVPTopFW));
        std::memset(raw, fill, sizeof(CDREVPTopFW));
        e.reset(static_cast<CDREVPTopFW*>(raw));
        std::memset(static_cast<void*>(reg), fill, sizeof *reg);
        std::memset(static_cast<void*>(ireg), fill, sizeof *ireg);
        std::memset(static_cast<void*>(share), fill, sizeof *share);
        std::memset(global_hist, fill, sizeof b.global_hist);
        e->DebugFlags = 0;
        b.wire(*e);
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
        return dre_display_param(width, height, color_standard);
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
