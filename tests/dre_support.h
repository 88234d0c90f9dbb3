// Dynamic range engines set up by hand for the tests: every block the host
// owns, the register defaults from the library's own writers and the grid
// of a frame size. Synthetic block statistics for the streams.
#ifndef VT_TEST_DRE_SUPPORT_H
#define VT_TEST_DRE_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "dre/dre_defaults.h"
#include "vistune/dre.h"

namespace vt_test {

// Builds display and camera dynamic range engines without a host's set-up calls, and fills their
// inputs with synthetic block statistics. Each rig owns the blocks its engine points to, wires the
// engine and its core to the same registers and work data, writes the register defaults, and only
// then derives grid and filter state from them. Curves start as the identity that this function
// gives: 0, 16, up to 240, then 255, since 256 would not fit the 8-bit shared curves.
inline int identity_point(int i) { return i < 16 ? 16 * i : 255; }

// A display engine with its blocks; the object memory is filled with `fill`
// before the by-hand set-up, which writes only what a set-up writes.
struct DisplayRig {
    // Raw bytes that hold the engine; no constructor or destructor of CDREVPTopFW runs on them,
    // and e is only a view that dies with this buffer.
    std::unique_ptr<unsigned char[]> mem;
    CDREVPTopFW* e;
    std::unique_ptr<DREVPWorkData> work{new DREVPWorkData()};
    // The engine keeps raw pointers to this and the other member blocks, so a rig must stay where
    // it was constructed.
    DREVPReg reg{};
    DREVPInitReg ireg{};
    CDREVPCoreFW core;
    DREVPCoreInput cin{};
    DREVPCoreOutput cout{};
    DREsharedata share{};
    int vhist[17] = {};
    int hist_curve[34] = {};

    explicit DisplayRig(int width = 1920, int height = 1080, unsigned char fill = 0)
        : mem(new unsigned char[sizeof(CDREVPTopFW)]) {
        // Must come before every other write to the engine. With a non-zero fill, a field that the
        // set-up misses keeps the pattern instead of a harmless zero.
        std::memset(mem.get(), fill, sizeof(CDREVPTopFW));
        e = reinterpret_cast<CDREVPTopFW*>(mem.get());
        e->DebugFlags = 0;
        e->pDREReg = &reg;
        e->pDREInitReg = &ireg;
        e->pDRECore = &core;
        e->pDRECoreInput = &cin;
        e->pDRECoreOutput = &cout;
        e->pWorkData = work.get();
        e->pShareData = &share;
        e->pGlobalVHist = vhist;
        e->GlobalHistCurve = hist_curve;
        e->pPQLoggingMechanism = nullptr;
        for (int i = 0; i < 4; ++i) {
            e->log_tag[i] = nullptr;
            e->log_state_list[i] = 100;
        }
        // The core has its own pointers; they must name the same blocks as the engine's, or the
        // two would work on different registers and work data.
        core.pDREReg = &reg;
        core.pWorkData = work.get();
        core.ADLInitialize();
        vt::dre::write_reg_defaults(reg);
        // These two assignments follow the default writer so that they win over whatever it stores
        // there.
        reg.initialTransitionPause = 1;
        reg.initialTransitionFrame = 0;
        vt::dre::write_init_reg_defaults(ireg);
        DREVPInitParam p{};
        p.frame_width = width;
        p.frame_height = height;
        // End coordinates are inclusive: a width of 1920 gives 1919. Tile, active window and
        // window all span the whole frame.
        p.tile_x_end = width - 1;
        p.tile_y_end = height - 1;
        p.act_win_x_end = width - 1;
        p.act_win_y_end = height - 1;
        p.win_x_end = width - 1;
        p.win_y_end = height - 1;
        e->DREBlkNumCal(p, width, height);
        e->DREFrameHWRegCal(p);
        e->DRETileHWRegCal(p);
        e->isLimitedRange = vt::dre::write_color_conversion(ireg, 1);
        // Comes after the register defaults, because iirForceRange is computed from reg.
        reset_state();
    }
    CDREVPTopFW* operator->() { return e; }

    // The frame-to-frame state a stream set-up resets.
    void reset_state() {
        // Covers the full 8x16 storage rather than the grid of the frame size, so no block keeps
        // the fill pattern.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                for (int k = 0; k < 17; ++k) e->CurTgtCurve[y][x][k] = e->CurFltCurve[y][x][k] = identity_point(k);
                e->PreSkinWgt[y][x] = 0;
                e->RawSkinWgtSet[y][x] = 0;
                e->flickerAreaWgt[y][x] = 0;
            }
        std::memset(e->flickerZoneRing, 0, sizeof e->flickerZoneRing);
        std::memset(e->flickerFlatRing, 0, sizeof e->flickerFlatRing);
        e->flickerRingIdx = 0;
        e->FrameAPL = 0;
        e->BaseFltCoefMin = 3;
        e->BaseFltOvrPxlSlope = 21;
        e->isFirstFrame = 1;
        e->isSecondFrame = 0;
        e->m_isHDR = 0;
        e->isCustomSelector = 0;
        e->FrameCount = 1;
        e->session_switch = 32;
        e->session_switch_skin = 32;
        // Scales the register value by 128. It is computed once here, so a test that changes
        // dre_iir_force_range later must call reset_state() again or set this field itself.
        e->iirForceRange = reg.dre_iir_force_range << 7;
        for (int& t : e->aiThreshold) t = 0;
        e->roi_x = e->roi_y = e->roi_w = e->roi_h = 0;
        e->roi_blk_x_start = e->roi_blk_y_start = e->roi_blk_x_end = e->roi_blk_y_end = 0;
        e->m_debugPropertyCount = 0;
        std::memset(e->BlkSpaFltKernel, 0, sizeof e->BlkSpaFltKernel);
        e->BlkSpaFltWidth = e->BlkSpaFltHeight = e->BlkSpaFltColRadius = e->BlkSpaFltRowRadius = 0;
        e->BlkSpaFltKeyType = e->BlkSpaFltKeyXNum = e->BlkSpaFltKeyYNum = -1;
        e->m_logLine[0] = e->m_logItem[0] = '\0';
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                // The shared copy starts with the same identity curves as the engine, narrowed to
                // 8 bits without loss because the largest point is 255.
                for (int k = 0; k < 17; ++k)
                    share.shareFltCurve[y][x][k] = share.shareTgtCurve[y][x][k] =
                        static_cast<uint8_t>(identity_point(k));
                // The same value as BaseFltCoefMin above.
                share.shareFltCoef[y][x] = 3;
                share.sharePreSkinWgt[y][x] = 0;
            }
    }
};

// A camera engine with its blocks.
struct CameraRig {
    std::unique_ptr<CDRETopFW> e{new CDRETopFW()};
    std::unique_ptr<DREVPWorkData> work{new DREVPWorkData()};
    DREReg reg{};
    DREInitReg ireg{};
    CDRECoreFW core;
    DRECoreInput cin{};
    DRECoreOutput cout{};

    CameraRig() {
        e->DebugFlags = 0;
        e->pDREReg = &reg;
        e->pDREInitReg = &ireg;
        e->pDRECore = &core;
        e->pDRECoreInput = &cin;
        e->pDRECoreOutput = &cout;
        e->pWorkData = work.get();
        core.pDREReg = &reg;
        core.pWorkData = work.get();
        core.ADLInitialize();
        vt::dre::write_reg_defaults(reg);
        vt::dre::write_init_reg_defaults(ireg);
        // The grid is fixed by hand here, after the defaults so that they cannot overwrite it; the
        // display rig gets its grid from DREBlkNumCal instead.
        ireg.dre_blk_x_num = 16;
        ireg.dre_blk_y_num = 8;
        DREInitParam p{};
        p.frame_width = 4000;
        p.frame_height = 3000;
        e->DREFrameHWRegCal(p);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 17; ++k) e->CurTgtCurve[y][x][k] = e->CurFltCurve[y][x][k] = identity_point(k);
        e->iirForceRange = reg.dre_iir_force_range << 7;
        std::memset(e->RawSkinWgtSet, 0, sizeof e->RawSkinWgtSet);
    }
    CDRETopFW* operator->() { return e.get(); }
};

// Block statistics of a synthetic scene: every bin populated (about 280
// pixels a block, as the hardware scales them), a brightness that varies
// over the grid and with `phase`, skin in one block.
template <class In>
void fill_scene(In& in, int rows, int cols, int width, int height, int phase, uint32_t seed = 1) {
    // The same seed and phase reproduce the same scene. The draws below come in a fixed order, so
    // adding or removing one changes every value after it.
    std::mt19937 rng(seed + static_cast<uint32_t>(phase) * 7919u);
    // Clears the whole input, so callers must set their own fields after this call. It also
    // requires In to be a plain data type.
    std::memset(&in, 0, sizeof in);
    in.dre_blk_x_num = cols;
    in.dre_blk_y_num = rows;
    in.CurWidth = in.PreWidth = width;
    in.CurHeight = in.PreHeight = height;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The brightness peak moves one bin per block and per phase and wraps at 17: block y
            // 7, x 15 in phase 0 gives 25 % 17 = 8.
            const int centre = (3 + y + x + phase) % 17;
            int64_t sum = 0;
            for (int b = 0; b < 17; ++b) {
                const int d = b > centre ? b - centre : centre - b;
                // A base of 8 to 14 keeps each bin populated, and the peak adds 30, 20 and 10 at
                // distances 0, 1 and 2. With an inner centre that is about 17 * 11 + 90 = 277 per
                // block.
                const int v = 8 + static_cast<int>(rng() % 7) + (d < 3 ? 30 - 10 * d : 0);
                in.DREMaxHisSet[y][x][b] = v;
                sum += v;
            }
            // Follows the histogram's centre, at most 15 * 16 + 7 = 247.
            in.DRERGBMaxSum[y][x] = static_cast<int>(15 * centre + rng() % 8);
            in.DREChromaHist[y][x] = (x == 5 && y == 3) ? 30 : static_cast<int>(rng() % 4);
            in.DREChromaHist2[y][x] = static_cast<int>(rng() % 6);
            in.DREChromaHist3[y][x] = static_cast<int>(rng() % 6);
            in.DREFlatLineCountSet[y][x] = static_cast<int>(rng() % 60);
            in.DRELargeDiffCountSet[y][x] = static_cast<int>(rng() % 30);
            in.DREMaxDiffSet[y][x] = static_cast<int>(rng() % 255);
            (void)sum;
        }
}

}  // namespace vt_test

#endif
