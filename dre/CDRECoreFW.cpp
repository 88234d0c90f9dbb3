// Block core of the camera engine.
#include "dre/dre_core_impl.h"

VT_DRE_CORE_DEFINE(CDRECoreFW, DRECoreInput, DRECoreOutput)
