// The HDR Vivid object as a host sets it up: the host provides the object,
// its pointer members, the log-level service and the category names, runs the
// one-time set-up, then the stream set-up from a default metadata record.
// Shared by the example host and the benchmark.
#ifndef VISTUNE_EXAMPLES_HDR_VIVID_HOST_H
#define VISTUNE_EXAMPLES_HDR_VIVID_HOST_H

#include <cstdint>
#include <cstring>
#include <memory>

#include "vistune/common.h"
#include "vistune/hdr.h"

struct HdrVividHost {
    // The host owns the object and every record it points to; the object's
    // destructor deletes only the log-level service and the name array.
    std::unique_ptr<CPQHDRVIVIDFW> fw{new CPQHDRVIVIDFW()};
    std::unique_ptr<__HDRVIVID_Dynamic_MetaData__> streamMeta{new __HDRVIVID_Dynamic_MetaData__()};
    std::unique_ptr<HDRVIVID_FWReg> active{new HDRVIVID_FWReg()};
    std::unique_ptr<HDRFWMemberVariable> memberVariable{new HDRFWMemberVariable()};
    std::unique_ptr<DHDRINPUT> in{new DHDRINPUT()};
    std::unique_ptr<DHDROUTPUT> out{new DHDROUTPUT()};
    __HDRVIVID_Dynamic_MetaData__ defaults;  // the class's default metadata
    __HDRVIVID_Dynamic_MetaData__ meta;      // the next frame's metadata

    // A PQ stream mastered at `masteringNits`, every log category quiet.
    explicit HdrVividHost(uint32_t masteringNits) {
        static const char* const names[8] = {
            "HDRVividEntryFlag",
            "HDRVividInputHDRVIVIDFWReg",
            "HDRVividInputFirewareMemberVariable",
            "HDRVividOutputHDRVIVIDINPUT",
            "HDRVividOutputHDRVIVIDOUTPUT",
            "HDRVividOutputGainCurve",
            "HDRVividContentFrame",
            "HDRVividContentStream",
        };
        fw->pPQLoggingMechanism = new PQLoggingMechanism(8);
        fw->log_tag = new char*[8];
        for (int i = 0; i < 8; ++i) fw->log_tag[i] = const_cast<char*>(names[i]);
        for (int32_t& level : fw->log_state_list) level = 100;
        fw->pHDRVIVID_Dynamic_MetaData = streamMeta.get();
        fw->pHDRVIVID_FWReg = active.get();
        fw->pHDRVIVID_FWMV = memberVariable.get();
        fw->initReg();
        fw->initHDRVividRegEntry();

        std::memset(&defaults, 0, sizeof defaults);
        fw->initDynamicMetadata(&defaults);
        meta = defaults;
        in->HDR2SDR_STMDInfo.u4ColorPrimaries = 9;
        in->HDR2SDR_STMDInfo.u4TransformCharacter = 16;
        in->HDR2SDR_STMDInfo.u4MatrixCoeffs = 9;
        in->HDR2SDR_STMDInfo.u4MaxDisplayMasteringLuminance = masteringNits;
        fw->onInitCommon(&meta, in.get(), out.get());
    }

    void frame() { fw->onCalculate(in.get(), out.get(), &meta, nullptr, nullptr); }
};

#endif
