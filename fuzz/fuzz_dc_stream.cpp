// A dynamic contrast stream as a host drives it: optionally any tuning words
// in both stored register sets, carried records taken in at any point,
// frames from raw input words or from the merge of two pipes' words with an
// overlap record, and the dumps switched on by the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vistune/dc.h"
#include "vistune_host.h"

namespace {

struct Reader {
    const uint8_t* p;
    size_t left;
    bool take(void* dst, size_t n) {
        if (left < n) return false;
        std::memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
};

void quiet(int, const char*, const char*, void*) {}

}  // namespace

// Log lines are formatted but not written out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistune_host_set_log_sink(quiet, nullptr);
    Reader r{data, size};
    uint8_t setup[4];
    DCPreTempData carried;
    DCsharedata shared;
    if (!r.take(setup, sizeof setup) || !r.take(&carried, sizeof carried) || !r.take(&shared, sizeof shared))
        return 0;
    CPQDCFW fw;
    fw.pADLReg->bSmoothSceneChangeEn = setup[0] & 1u;
    fw.pADLRegHDR->bMaxCurveDiffAllowed = setup[1];
    fw.pADLReg->bIIRStrength = setup[2];
    // Any tuning: the stored SDR and HDR sets from the input (the working
    // set follows the SDR set until the first mode change).
    if (setup[3] & 1u) {
        if (!r.take(fw.pADLRegSDR, sizeof(ADLReg)) || !r.take(fw.pADLRegHDR, sizeof(ADLReg))) return 0;
        *fw.pADLReg = *fw.pADLRegSDR;
    }
    ADLOutput out{};
    for (int frame = 0; frame < 24; ++frame) {
        uint8_t op;
        if (!r.take(&op, 1)) break;
        fw.u4LogMask = (op & 0x80) ? 0x17u : 0u;
        if (op & 0x02) fw.setDCPreTempData(&carried);
        if (op & 0x04) fw.setShareMemory(&shared);
        ADLInput in;
        if (!r.take(&in, sizeof in)) break;
        if (op & 0x01) {
            ADLInput pipe1;
            DualInfoDync info;
            if (!r.take(&pipe1, sizeof pipe1) || !r.take(&info, sizeof info)) break;
            ADLInput full = in;
            fw.combineDyncDualPipeInput(in, pipe1, full, info, 0, 0, 0, 0);
            in = full;
        }
        fw.onCalculate(in, &out);
        if (op & 0x08) fw.refreshOutput(&out, &shared);
        if (op & 0x10) fw.getDCPreTempData(&carried);
        if (op & 0x20) fw.getShareMemory(&shared);
    }
    fw.u4LogMask = 0;
    return 0;
}
