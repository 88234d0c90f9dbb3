// Diagnostic stream of the HDR10+ unit: exported for hosts that expect it,
// stays null and is never written by the library.
#include "vistune/hdr.h"

FILE* out_fp_hdr10p = nullptr;
