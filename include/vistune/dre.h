// Dynamic range enhancement: per-block 17-point local tone curves for a grid
// of up to 8 x 16 blocks. The display-side engine (CDREVPTopFW, CDREVPCoreFW)
// and the camera-side engine (CDRETopFW, CDRECoreFW) with its ISO- and
// light-value-adaptive wrapper TAdaptiveCALTM; also the scene-selector input
// PQSelectorInput shared with the sharpness and colour selectors.
#ifndef VISTUNE_DRE_H
#define VISTUNE_DRE_H

#include <cstddef>
#include <cstdint>

#include "vistune/export.h"

// ===========================================================================
// Block grid, statistics and registers
// ===========================================================================

// ===========================================================================
// Block luma-curve cores
// ===========================================================================

// ===========================================================================
// Display engine
// ===========================================================================

// ===========================================================================
// Scene-selector input
// ===========================================================================

// ===========================================================================
// Camera engine and its ISO / light-value wrapper
// ===========================================================================

#endif
