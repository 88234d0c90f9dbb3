// Block core of the display engine.
#include "dre/dre_core_impl.h"

VT_DRE_CORE_DEFINE(CDREVPCoreFW, DREVPCoreInput, DREVPCoreOutput)
