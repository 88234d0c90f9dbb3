// Frame geometry of a single full-frame tile, for either dynamic range
// engine's initialisation record (the camera's is the display's first 18
// words).
#ifndef VT_EXAMPLES_DRE_HOST_GEOMETRY_H
#define VT_EXAMPLES_DRE_HOST_GEOMETRY_H

#include "vistune/dre.h"

template <class Param>
inline Param dre_full_frame(int width, int height) {
    Param p{};
    p.frame_width = width;
    p.frame_height = height;
    p.tile_x_end = width - 1;
    p.tile_y_end = height - 1;
    p.win_x_end = width - 1;
    p.win_y_end = height - 1;
    return p;
}

#endif
