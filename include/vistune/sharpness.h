// Sharpness and scaling: the dynamic sharpness engine CPQDSFW with its
// transitions and scene selectors, the resizer's scaler registers CPQRszFW,
// the clear-zoom tuning the two share, and the camera grain registers with
// their ISO-adaptive wrapper TAdaptiveHFG.
#ifndef VISTUNE_SHARPNESS_H
#define VISTUNE_SHARPNESS_H

#include <cstddef>
#include <cstdint>

#include "vistune/export.h"

// ===========================================================================
// Resizer
// ===========================================================================

// ===========================================================================
// Sharpness engine
// ===========================================================================

// ===========================================================================
// Clear zoom
// ===========================================================================

// ===========================================================================
// Grain registers and camera grain wrapper
// ===========================================================================

#endif
