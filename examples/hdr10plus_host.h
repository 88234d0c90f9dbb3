// The HDR10+ object as a host sets it up: the host provides the object and
// points its pointer members at the storage beside them before any call,
// runs the one-time set-up, gives the stream a fresh feedback block and a
// default metadata record, and calls the frame driver with the stream's
// feedback block. Shared by the example host, the benchmark and the tests.
#ifndef VISTUNE_EXAMPLES_HDR10PLUS_HOST_H
#define VISTUNE_EXAMPLES_HDR10PLUS_HOST_H

#include <cstdint>
#include <cstring>
#include <memory>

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

struct Hdr10PlusHost {
    std::unique_ptr<CPQHDR10PLUSFW> fw{new CPQHDR10PLUSFW()};
    std::unique_ptr<DHDRINPUT> in{new DHDRINPUT()};
    std::unique_ptr<DHDROUTPUT> out{new DHDROUTPUT()};
    __Dynamic_MetaData__ defaults;  // the class's default metadata record
    __Dynamic_MetaData__ meta;      // the next frame's metadata

    // A stream set up from the default record; hw_src_nits is the source
    // brightness the engine assumes. The panel stays at the set-up's 400 nits.
    explicit Hdr10PlusHost(uint32_t hw_src_nits = 1000) {
        hdr10plus_attach_storage(fw.get());
        fw->initReg();
        fw->initHDR10plusRegEntry();
        fw->pHDRFWMV->hw_src_nits = hw_src_nits;
        fw->initHDRShareMemory(fw->pHDR10PLUS_FBMV);
        std::memset(&defaults, 0, sizeof defaults);
        fw->initDynamicMetadata(&defaults);
        meta = defaults;
        fw->DrvHDR10Plus_onInitCommon(&meta);
    }

    HDR10PLUS_FWFeedbackMemberVariable* feedback() { return fw->pHDR10PLUS_FBMV; }

    void frame() { fw->DrvHDR10Plus_onCalculate(in.get(), out.get(), &meta, fw->pHDR10PLUS_FWReg, feedback()); }
};

#endif
