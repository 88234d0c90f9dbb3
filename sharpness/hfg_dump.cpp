// Text dumps of the camera grain wrapper's last frame for the EXIF and
// debug records.
#include "sharpness/hfg_internal.h"
#include "vistune/common.h"

char const* const TAdaptiveHFG_Exif_cmparam[2] = {"HFG_ISO", "HFG_LV"};

namespace {

char const** names(char const* const* table) { return const_cast<char const**>(table); }

}  // namespace

int TAdaptiveHFG::DumpInfo(int mode, char* buf, int& offset, int bufSize) {
    if (buf == nullptr) {
        if (vt::hfg::debug_on()) VT_HFG_LOG("Dump buffer is null, no data dump");
        return 0;
    }
    // A null last frame writes nothing for it; the results are not passed on.
    if (m_pLastInput != nullptr)
        DumpRegBufferToBuffer(names(HFGInput_frame_cmparam), 52, m_pLastInput, buf, offset, bufSize, 0);
    if (m_pLastOutput != nullptr)
        DumpRegBufferToBuffer(names(HFGOutput_frame_cmparam), 46, m_pLastOutput, buf, offset, bufSize, 0);
    if (mode == 0 || mode == 1)
        DumpRegBufferToBuffer(names(TAdaptiveHFG_Exif_cmparam), 2, m_pExif, buf, offset, bufSize, 0);
    return 1;
}

int TAdaptiveHFG::DumpExif(char* buf, int& offset, int bufSize) { return DumpInfo(0, buf, offset, bufSize); }

int TAdaptiveHFG::DumpMDP(char* buf, int& offset, int bufSize) { return DumpInfo(1, buf, offset, bufSize); }
