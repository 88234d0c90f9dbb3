// The HDR10+ object as a host sets it up: the host provides the object and
// points its pointer members at the storage beside them before any call.
// Shared by the example host, the benchmark and the tests.
#ifndef VISTUNE_EXAMPLES_HDR10PLUS_HOST_H
#define VISTUNE_EXAMPLES_HDR10PLUS_HOST_H

#include "vistune/hdr.h"

// Points every pointer member at the object's own storage.
inline void hdr10plus_attach_storage(CPQHDR10PLUSFW* fw) {
    fw->pHDR10PLUS_Frame_Info = &fw->HDR10PLUS_Frame_Info;
    fw->pHDR10PLUS_FWReg = &fw->iHDR10PLUS_FWReg;
    fw->pHDRFWMV = &fw->iHDRFWMV;
    fw->pHDR10PLUS_FWMV = &fw->iHDR10PLUS_FWMV;
    fw->pPreDynamicMetadta = &fw->iPreDynamicMetadata;
    fw->pHDR10PLUS_FBMV = &fw->iHDR10PLUS_FBMV;
}

#endif
