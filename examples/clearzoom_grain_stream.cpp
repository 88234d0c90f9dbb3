// One clear-zoom frame of the resizer and a camera grain frame with two
// tiles.
#include <cstdio>
#include <memory>

#include "grain_host.h"
#include "resizer_host.h"

namespace {

// A 2x2 clear-zoom grid: zoom 100 % and 400 %, ISO 100 and 1600, IBSE mid
// gain rising with both.
std::unique_ptr<ClzTuningTable> clear_zoom_table() {
    std::unique_ptr<ClzTuningTable> t(new ClzTuningTable());
    t->ratioCount = 2;
    t->ratioLevels[0] = 100, t->ratioLevels[1] = 400;
    t->isoCount = 2;
    t->isoLevels[0] = 100, t->isoLevels[1] = 1600;
    t->defaultUpTable = 9, t->defaultDownTable = 17, t->switchRatio6Tap6nTap = 1, t->switchRatio6nTapAcc = 24;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 2; ++i) {
            // Each zoom row is 10 sets wide however many ISO levels are in use, so the four sets
            // land at indices 0, 1, 10 and 11.
            ClzTuningReg& s = t->sets[r * 10 + i];
            s.ultraResEnable = 1;
            // Gives 4 and 6 for the first zoom level and 12 and 14 for the second.
            s.dynibse_gain = 4 + 8 * r + 2 * i;
            s.tapAdaptSlope = 8, s.IBSE_clip_thr = 3, s.IBSE_clip_ratio = 8, s.IBSE_gaincontrol_gain = 64;
            s.etc[0] = 1;  // signal_enhance_mod
        }
    return t;
}

}  // namespace

// The geometry, scenario flag and ISO speed are set before onLoadTable because it receives the
// same input record. Zoom 200 % and ISO 800 lie between the grid's levels on both axes, so neither
// matches a stored set directly.
void play_clearzoom_grain_stream() {
    ResizerHost rsz;
    auto table = clear_zoom_table();
    rsz.geometry(1920, 1080, 3840, 2160);
    rsz.in->is_ispscenario = 1;
    rsz.in->inisospeed = 800;
    rsz.fw->onLoadTable(rsz.in.get(), table.get());
    rsz.fw->logMechanism(rsz.in.get());
    rsz.fw->onCalculate(rsz.in.get(), rsz.out.get());
    std::printf("clear zoom (200 %%, ISO 800): IBSEGainMid %d, TapAdaptSlope %d, signal_enhance_mod %d\n",
                rsz.out->IBSEGainMid, rsz.out->TapAdaptSlope, rsz.out->hwReg.signal_enhance_mod);

    GrainHost grain;
    // The result code is kept only for printing; the tiles below are calculated whatever it is.
    const int r = grain.frame(1000);
    std::printf("grain (ISO 1000): result %d, noise std %u, shading comp %u/%u, seed 0x%04X\n", r,
                grain.out.oHFC_NOISE_STD, grain.out.oSL2_HRZ_COMP, grain.out.oSL2_VRZ_COMP, grain.out.oHFG_NOISE_GSEED);
    // The tiles differ in a single value, 0 against 1000, so differences between the two printed
    // lines come from that alone.
    const HFGInput_tile tiles[2] = {{1000, 1500, 0, 0}, {1000, 1500, 1000, 0}};
    for (HFGInput_tile const& t : tiles) {
        // A new zeroed output for each tile keeps the first tile's results from showing up in the
        // second.
        HFGOutput_tile o{};
        grain.hfg->onCalculateTile(&t, &o);
        std::printf("  tile at %u: phase %u, columns %u..%u of a %u-wide window at %u\n", t.tile_x, o.hrz_phase,
                    o.first_col, o.last_col, o.win_width, o.win_x);
    }
}
