// Camera wrapper register dump: the engine's and the wrapper's registers,
// the face records, the last input statistics and the last output curves as
// text. Every item goes through the common dumps at the caller's offset; an
// item that does not fit is skipped and later, shorter ones may still fit.
#include "dre/dre_cam_internal.h"
#include "vistune/common.h"

const char* const TAdaptiveCALTMReg_cmparam[11] = {
    "Enabled",   "Strength",   "AdaptiveMethod", "AdaptiveType", "CustomParametersSearchMode",
    "DebugFlag", "DebugTrace", "AdFaceL",        "AdFaceU",      "AdSkinWgt",
    "AdFaceWgt"};
const char* const TAdaptiveCALTMFace_Exif_cmparam[5] = {"CALTM_ISO", "CALTM_LV", "CALTM_face_num",
                                                        "AdaptiveFaceConf", "face_rect"};
const char* const TAdaptiveCALTMFace_Dump_cmparam[6] = {
    "CALTM_ISO", "CALTM_LV", "CALTM_face_num", "AdaptiveFaceConf", "face_rect", "DRESkinConf"};

namespace vt::dre {
namespace {

const char** names(const char* const* table) { return const_cast<const char**>(table); }

// A caller's buffer with its offset and size.
struct Sink {
    char* buf;
    int& offset;
    int size;
    void words(const char* const* table, int count, void* values) {
        DumpRegBufferToBuffer(names(table), count, values, buf, offset, size, 0);
    }
    void word(const char* name, int v) { DumpRegToBuffer(name, v, buf, offset, size); }
    void grid(const char* name, int* v, int rows, int cols) {
        Dump2DArrayToBuffer(name, v, buf, offset, rows, cols, size);
    }
    void curves(const char* name, int* v) { Dump3DArrayToBuffer(name, v, buf, offset, 8, 16, 17, size); }
};

// Registers and the face record, alike in both buffers.
void dump_registers_and_faces(Sink& s, CDRETopFW* engine, TAdaptiveCALTMReg* reg,
                              TAdaptiveCALTMFace_Exif& exif) {
    if (engine != nullptr && engine->pDREInitReg != nullptr)
        s.words(DREInitReg_cmparam, 89, engine->pDREInitReg);
    if (engine != nullptr && engine->pDREReg != nullptr) s.words(DREReg_cmparam, 76, engine->pDREReg);
    s.words(TAdaptiveCALTMReg_cmparam, 11, reg);
    const char* const* n = TAdaptiveCALTMFace_Exif_cmparam;
    s.word(n[0], exif.CALTM_ISO);
    s.word(n[1], exif.CALTM_LV);
    s.word(n[2], exif.CALTM_face_num);
    s.grid(n[3], &exif.AdaptiveFaceConf[0][0], 8, 16);
    s.grid(n[4], &exif.face_rect[0][0], 15, 4);
}

// The last input's fields in the structure's order; its sixth field takes
// the name table's last name.
void dump_input(Sink& s, DRETopInput& in) {
    const char* const* n = DRETopInput_Dump_cmparam;
    s.word(n[0], static_cast<int>(in.eventFlags));
    s.curves(n[1], &in.DREMaxHisSet[0][0][0]);
    int(*blocks[7])[16] = {in.DRERGBMaxSum, in.DREChromaHist,       in.DREChromaHist2,
                           in.DREChromaHist3, in.DREFlatLineCountSet, in.DRELargeDiffCountSet,
                           in.DREMaxDiffSet};
    const int block_names[7] = {2, 3, 4, 16, 5, 6, 7};
    for (int k = 0; k < 7; ++k) s.grid(n[block_names[k]], &blocks[k][0][0], 8, 16);
    const int scalars[7] = {in.dre_blk_x_num, in.dre_blk_y_num, in.IspScenario, in.PreWidth,
                            in.PreHeight,     in.CurWidth,      in.CurHeight};
    for (int k = 0; k < 7; ++k) s.word(n[8 + k], scalars[k]);
    s.curves(n[15], &in.PreFloatCurve[0][0][0]);
}

void dump_output(Sink& s, DRETopOutput& out) {
    s.curves(DRETopOutput_Dump_cmparam[0], &out.DRECurveSet[0][0][0]);
    if (caltm_bit(2))
        VT_CALTM_LOG("%s: Dump DRECurveSet Done, offset : %d %d", "DumpReg", s.offset, s.size);
    s.curves(DRETopOutput_Dump_cmparam[1], &out.CurFloatCurve[0][0][0]);
    if (caltm_bit(2))
        VT_CALTM_LOG("%s: Dump CurFloatCurve Done, offset : %d %d", "DumpReg", s.offset, s.size);
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

int TAdaptiveCALTM::DumpReg(char* exifBuf, char* debugBuf, int& exifOffset, int& debugOffset,
                            int exifSize, int debugSize) {
    if (pDRETopFW == nullptr) VT_CALTM_LOG("%s: engine is null, its registers are left out", __func__);
    if (exifBuf != nullptr) {
        Sink s{exifBuf, exifOffset, exifSize};
        dump_registers_and_faces(s, pDRETopFW, pCALTMReg, *pFaceExif);
    } else if (caltm_bit(0)) {
        VT_CALTM_LOG("%s: EXIF buffer is null, no data dump to EXIF", __func__);
    }
    if (debugBuf == nullptr) {
        if (caltm_bit(0)) VT_CALTM_LOG("%s: MDP buffer is null, no data dump to mdp file", __func__);
        return 1;
    }
    Sink s{debugBuf, debugOffset, debugSize};
    dump_registers_and_faces(s, pDRETopFW, pCALTMReg, *pFaceExif);
    s.grid(TAdaptiveCALTMFace_Dump_cmparam[5], &pFaceDump->DRESkinConf[0][0], 8, 16);
    if (pLastInput != nullptr) dump_input(s, *pLastInput);
    if (pLastOutput != nullptr) dump_output(s, *pLastOutput);
    return 1;
}
