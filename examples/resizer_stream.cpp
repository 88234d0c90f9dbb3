// The resizer on a zoom ramp: a 1080p source scaled from a quarter of its
// size up to 4K, printing each frame's algorithms, steps, tables and IBSE
// mid gain.
#include <cstdio>

#include "resizer_host.h"

void play_resizer_stream() {
    ResizerHost host;
    std::printf("resizer zoom ramp (1920x1080 source):\n");
    for (int f = 0; f < 8; ++f) {
        const uint32_t dw = 480 + 480 * static_cast<uint32_t>(f);
        host.geometry(1920, 1080, dw, dw * 9 / 16);
        host.frame();
        const RszOutput& o = *host.out;
        std::printf("  %4ux%-4u algo %d/%d step %7d/%7d table %2d/%2d IBSEGainMid %d\n", dw, dw * 9 / 16,
                    o.horAlgo, o.verAlgo, o.coeffStepX, o.coeffStepY, o.horTable, o.verTable, o.IBSEGainMid);
    }
}
