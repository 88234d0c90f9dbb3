// Camera wrapper: registers, the ISO / light-value tuning grid, the scenario
// switch and the two calculation entries.
#include <cmath>
#include <cstring>

#include "dre/dre_cam_internal.h"

// Chooses a frame's register values from a grid of tuning sets and then runs the engine. Unless
// online tuning is on, both entries convert the light value in a private copy of the side
// information, blend the four sets around the ISO and light value, scatter the result over the
// engine's and wrapper's registers, and apply the scenario switch. The software entry then adds
// the face weighting before it calls the engine. The raw frame size and the log mask are
// process-wide, so the entries refresh them before use, and several wrapper objects would share
// them.
int rawWidth = 0;
int rawHeight = 0;

namespace vt::dre {

// Both calculation entries reload this from the wrapper's DebugFlag, so a changed flag takes
// effect at the next call.
uint32_t caltm_debug_mask = 0;

namespace {

constexpr int kMaxNodes = 15;
constexpr int kSetBytes = sizeof(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T);
constexpr int kPackStart = 408;  // words 102-106 hold packed bytes

int node_count(int32_t count) { return vt::clamp(count, 0, kMaxNodes); }
// Sets per LV row: the limited ISO count, 1 when it is 0.
int set_stride(int32_t iso_count) {
    const int c = node_count(iso_count);
    return c == 0 ? 1 : c;
}

// The sets follow the header directly, one light-value row after another. The index is not checked
// here, so callers must keep it within the stored sets.
const uint8_t* set_at(const void* grid, int n) {
    return static_cast<const uint8_t*>(grid) + sizeof(FEATURE_NVRAM_CA_LTM_T) +
           static_cast<size_t>(n) * kSetBytes;
}

// Copying the bytes allows a set to be addressed by word number, whatever member the word belongs
// to.
int32_t set_word(const FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T& s, int w) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&s) + 4 * w, 4);
    return v;
}

// One packed word: bytes 0-2 interpolated, byte 0 clamped to 0..255.
int32_t packed_word(double w, uint32_t a, uint32_t c, int j) {
    uint32_t out = 0;
    for (int b = 0; b < 3; ++b) {
        // w is the share of the first set, and 0.5 rounds to nearest: w = 0.25 with bytes 40 and
        // 80 gives 10 + 60 + 0.5, truncated to 70. Each byte is blended alone, since blending the
        // whole word would carry from one field into the next.
        const double x = w * ((a >> (8 * b)) & 0xFFu) + (1.0 - w) * ((c >> (8 * b)) & 0xFFu) + 0.5;
        int64_t v = static_cast<int64_t>(x);
        v = b == 0 ? vt::clamp<int64_t>(v, 0, 255) : (v & 0xFF);
        out += static_cast<uint32_t>(v) << (8 * b);
        if (caltm_bit(3))
            VT_CALTM_LOG("%s: Pack Interpolation Result [%d][%d] : %d", "RegInterpolation", j, b,
                         static_cast<int>(out));
    }
    return static_cast<int32_t>(out);
}

int32_t plain_word(double w, int32_t a, int32_t c) {
    // The limits are applied while the value is still a double, so the conversion to int32_t stays
    // in range. Negative results become 0. Equal shares of 10 and 13 give 11.5 + 0.5 = 12.
    const double x = std::trunc(w * a + (1.0 - w) * c + 0.5);
    return static_cast<int32_t>(vt::clamp(x, 0.0, 16777215.0));
}

// Grid positions of the frame's ISO and LV.
struct Bracket {
    int lo, hi;
};

void log_set_words(const void* grid, int sets) {
    FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T s0, s1;
    std::memcpy(&s0, set_at(grid, 0), kSetBytes);
    // With a single set, nothing is read past its end; the second column of the log then shows 0.
    if (sets >= 2)
        std::memcpy(&s1, set_at(grid, 1), kSetBytes);
    else
        s1 = s0;
    static const struct {
        const char* text;
        int word;
    } kLines[] = {{"EN0, EN1", 45},          {"s_lower0, s_lower1", 0}, {"s_lower0_2, s_lower1_2", 17},
                  {"s_lower0_3, s_lower1_3", 23}, {"MIDDC0, MIDDC1", 55}, {"MIDAC0, MIDAC1", 56}};
    for (const auto& l : kLines)
        VT_CALTM_LOG("%s: [Debug Log]Buffer %s : %d %d", "GetCustomParameters", l.text,
                     set_word(s0, l.word), sets >= 2 ? set_word(s1, l.word) : 0);
}

// The wrapper's work on its copy of the side information before tuning.
void convert_light_value(TAdaptiveCALTM_ExtraInfo& info) {
    // Divides by 10 with rounding to nearest: 84 becomes 8 and 87 becomes 9. Values below 1 become
    // 0, and the 64-bit sum cannot overflow.
    const int64_t lv = info.LV >= 1 ? (int64_t{info.LV} + 5) / 10 : 0;
    info.LV = static_cast<int32_t>(lv);
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

int InitTAdaptiveCALTMReg(TAdaptiveCALTMReg& r) {
    // The values are positional and depend on the field order. Strength 128 and AdaptiveType 20
    // equal the skin weight and ramp end given here, so the copy in onCalculateFaceConf leaves
    // these defaults unchanged.
    r = TAdaptiveCALTMReg{1, 128, 0, 20, 0, 0, 0, 0, 20, 128, 255};
    return 0;
}

// Changes the light value in place, so it must run exactly once on each copy; a second call would
// divide again.
void AdaptiveExtraInfo(TAdaptiveCALTM_ExtraInfo& info) {
    const bool log = caltm_bit(0);
    if (log) VT_CALTM_LOG("%s: AdaptCALTM ISP LV : %d", __func__, info.LV);
    convert_light_value(info);
    if (log) {
        VT_CALTM_LOG("%s: AdaptCALTM LV : %d", __func__, info.LV);
        VT_CALTM_LOG("%s: AdaptCALTM ISO : %d", __func__, info.ISO);
    }
}

// The table starts with its node count, followed by the values in ascending order. Null arguments
// return -1 with the results untouched.
int SearchUpperBoundAndLowerBoundIndex(int value, int const* table, int* lower, int* upper) {
    if (table == nullptr || lower == nullptr || upper == nullptr) {
        VT_CALTM_LOG("%s: table or result is null", __func__);
        return -1;
    }
    const int count = table[0];
    const int* v = table + 1;
    const int m = node_count(count);
    int i = 0;
    while (i < m && v[i] <= value) ++i;
    // i is the number of nodes not above the value, and the cap keeps t a valid index when all 15
    // nodes are passed.
    const int t = i < kMaxNodes - 1 ? i : kMaxNodes - 1;
    int lo = 0, hi = 0;
    // For nodes 100, 200, 400, a value of 250 gives t = 2 and the pair 1, 2. A value of 50 gives
    // 0, 0, and 500 gives t = 3 and the pair 2, 2. Above a full table of 15 the pair is 13, 14,
    // and RegInterpolation then copies the upper set.
    if (t != 0) {
        hi = (t >= count && count >= 1) ? count - 1 : t;
        lo = t - 1;
    }
    if (lo > hi) lo = hi;
    *lower = lo;
    *upper = hi;
    if (caltm_bit(0))
        VT_CALTM_LOG("%s: Search: %d, %d, %d, %d, %d", __func__, value, v[lo], v[hi], lo, hi);
    return 0;
}

void RegInterpolation(int lo, int hi, int value, void* setLo, void* setHi, int size, int packStart,
                      void* out) {
    if (size < 4 || setLo == nullptr || setHi == nullptr || out == nullptr) return;
    const size_t bytes = static_cast<size_t>(size / 4) * 4;
    const bool above = value > lo && value > hi, below = value < lo && value < hi;
    // Values outside the pair are not extrapolated; the nearer set is copied unchanged. Equal ends
    // also stop here, which keeps the division below from dividing by zero.
    if (hi == lo || above || below) {
        // memmove is used because the result may be one of the two input sets.
        std::memmove(out, hi != lo && above ? setHi : setLo, bytes);
        return;
    }
    // Word j of the result depends on word j of the inputs only, so writing
    // word by word is safe when out is one of them.
    const double w = (static_cast<double>(hi) - value) / (static_cast<double>(hi) - lo);
    // packStart is a byte offset, so 408 makes word 102 the first one blended byte by byte.
    const int words = size / 4, packed_from = packStart / 4;
    for (int j = 0; j < words; ++j) {
        int32_t a, c;
        std::memcpy(&a, static_cast<const uint8_t*>(setLo) + 4 * j, 4);
        std::memcpy(&c, static_cast<const uint8_t*>(setHi) + 4 * j, 4);
        const int32_t r = j < packed_from ? plain_word(w, a, c)
                                          : packed_word(w, static_cast<uint32_t>(a),
                                                        static_cast<uint32_t>(c), j);
        std::memcpy(static_cast<uint8_t*>(out) + 4 * j, &r, 4);
    }
}

// The engine is borrowed, while the four records allocated here belong to this object.
TAdaptiveCALTM::TAdaptiveCALTM(CDRETopFW* engine)
    : pDRETopFW(engine),
      pLastInput(nullptr),
      pLastOutput(nullptr),
      AdaptiveFaceConf{},
      pCALTMReg(new TAdaptiveCALTMReg()),
      pFaceExif(new TAdaptiveCALTMFace_Exif()),
      pFaceDump(new TAdaptiveCALTMFace_Dump()),
      pReplayFaces(new ZyxCameraFaceMetadata()) {
    InitTAdaptiveCALTMReg(*pCALTMReg);
}

TAdaptiveCALTM::~TAdaptiveCALTM() {
    // Borrowed pointers are only cleared; the engine and the last input and output remain the
    // property of others.
    pDRETopFW = nullptr;
    pLastInput = nullptr;
    pLastOutput = nullptr;
    delete pCALTMReg;
    delete pFaceExif;
    delete pFaceDump;
    delete pReplayFaces;
}

int TAdaptiveCALTM::ComposeNvramAllTuningRegister(int n, FEATURE_NVRAM_CA_LTM_T const* grid,
                                                  FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T* out) {
    // Only a negative index is rejected, so the caller has to know how many sets the grid holds.
    if (grid == nullptr || out == nullptr || n < 0) {
        VT_CALTM_LOG("%s: no grid, no output or a negative set", __func__);
        return -1;
    }
    std::memcpy(out, set_at(grid, n), kSetBytes);
    return 0;
}

int TAdaptiveCALTM::ApplyNvramAllTuningRegisterToSWRegister(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T* set) {
    // Checked before anything is written, so a missing block cannot leave the registers half
    // updated.
    if (set == nullptr || pDRETopFW == nullptr || pDRETopFW->pDREReg == nullptr ||
        pDRETopFW->pDREInitReg == nullptr) {
        VT_CALTM_LOG("%s: set or engine registers are null", __func__);
        return -1;
    }
    DREInitReg& ir = *pDRETopFW->pDREInitReg;
    DREReg& r = *pDRETopFW->pDREReg;
    // Each row copies count consecutive words: {45, 0, 3, 1} moves set words 45..47 to words 0..2
    // of DREReg. The last row fills the first five wrapper registers, among them Strength and
    // AdaptiveType, and so reaches the face weighting through onCalculateFaceConf.
    static const struct {
        int set, reg, count;
        int block;  // 0 DREInitReg, 1 DREReg, 2 wrapper
    } kScatter[] = {{0, 34, 6, 0},  {7, 40, 6, 0},  {13, 57, 4, 0}, {17, 61, 28, 0},
                    {45, 0, 3, 1},  {48, 31, 1, 1}, {49, 3, 18, 1}, {67, 27, 4, 1},
                    {71, 32, 21, 1}, {92, 58, 10, 1}, {102, 0, 5, 2}};
    void* blocks[3] = {&ir, &r, pCALTMReg};
    for (const auto& s : kScatter) copy_words(blocks[s.block], s.reg, set, s.set, s.count);
    if (caltm_bit(0))
        VT_CALTM_LOG("%s: SW Reg: %x, %x, %x, %x, %x, %x", __func__, r.bBSDCGain, r.bBSACGain,
                     r.bMIDDCGain, r.bMIDACGain, r.bWSDCGain, r.bWSACGain);
    if (caltm_bit(1))
        VT_CALTM_LOG("%s: SW Reg CustomParametersSearchMode [Interpolation]: %x", __func__,
                     set->Packed[4]);
    return 0;
}

int TAdaptiveCALTM::GetCustomParameters(TAdaptiveCALTM_ExtraInfo const& info, void const* nvram) {
    // Without tuning data the registers keep their present values, and both calculation entries
    // carry on with those.
    if (nvram == nullptr) {
        VT_CALTM_LOG("%s: No Nvram Content!", __func__);
        return -1;
    }
    FEATURE_NVRAM_CA_LTM_T grid;
    std::memcpy(&grid, nvram, sizeof grid);
    Bracket iso{}, lv{};
    // The search reads the count and the nodes as one int array, so the node values must directly
    // follow ISONum in the structure; the same holds for LVNum.
    SearchUpperBoundAndLowerBoundIndex(info.ISO, &grid.ISONum, &iso.lo, &iso.hi);
    SearchUpperBoundAndLowerBoundIndex(info.LV, &grid.LVNum, &lv.lo, &lv.hi);
    const int c = set_stride(grid.ISONum);
    // With c = 5, light-value rows 1 and 2 and ISO columns 2 and 3, the sets are 7, 8, 12 and 13.
    // At an edge of the grid some of the four coincide.
    const int idx[4] = {lv.lo * c + iso.lo, lv.lo * c + iso.hi, lv.hi * c + iso.lo, lv.hi * c + iso.hi};
    const bool log0 = caltm_bit(0), log1 = caltm_bit(1);
    if (log0) VT_CALTM_LOG("%s: Nvram Idx: %d, %d, %d, %d", __func__, idx[0], idx[1], idx[2], idx[3]);
    FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T node[4], low, high, result;
    for (int k = 0; k < 4; ++k) std::memcpy(&node[k], set_at(nvram, idx[k]), kSetBytes);
    if (log0) log_set_words(nvram, c * std::max(node_count(grid.LVNum), 1));
    if (log1) {
        const int lvs[4] = {lv.lo, lv.lo, lv.hi, lv.hi}, isos[4] = {iso.lo, iso.hi, iso.lo, iso.hi};
        for (int k = 0; k < 4; ++k)
            VT_CALTM_LOG("%s: LV, ISO, CustomParametersSearchMode [NVRAM] : %d %d %x", __func__,
                         grid.LV[lvs[k]], grid.ISO[isos[k]], node[k].Packed[4]);
    }
    if (log0)
        VT_CALTM_LOG("%s: [Debug Log]CALTM EN, DC, AC : %d %d %d", __func__, node[0].Reg0[0],
                     set_word(node[0], 55), set_word(node[0], 56));
    // Blends along ISO first, within the lower and then the upper light-value row, and finally
    // between those two results. Each stage rounds to whole numbers, so changing the order could
    // change the last digit.
    RegInterpolation(grid.ISO[iso.lo], grid.ISO[iso.hi], info.ISO, &node[0], &node[1], kSetBytes,
                     kPackStart, &low);
    RegInterpolation(grid.ISO[iso.lo], grid.ISO[iso.hi], info.ISO, &node[2], &node[3], kSetBytes,
                     kPackStart, &high);
    RegInterpolation(grid.LV[lv.lo], grid.LV[lv.hi], info.LV, &low, &high, kSetBytes, kPackStart,
                     &result);
    if (log1) {
        VT_CALTM_LOG("%s: CustomParametersSearchMode [ISO Inter Low] : %x", __func__, low.Packed[4]);
        VT_CALTM_LOG("%s: CustomParametersSearchMode [ISO Inter High]  %x", __func__, high.Packed[4]);
        VT_CALTM_LOG("%s: CustomParametersSearchMode [LV Inter]  %x", __func__, result.Packed[4]);
    }
    ApplyNvramAllTuningRegisterToSWRegister(&result);
    return 0;
}

int TAdaptiveCALTM::AdaptiveSWRegister(TAdaptiveCALTM_ExtraInfo const& info) {
    if (pDRETopFW == nullptr || pDRETopFW->pDREReg == nullptr) {
        VT_CALTM_LOG("%s: engine registers are null", __func__);
        return -1;
    }
    DREReg& r = *pDRETopFW->pDREReg;
    // Scenario 0 switches this register on and scenario 1 switches it off; other values leave it
    // alone. Both entries call this after GetCustomParameters, so the scenario has the last word
    // over the tuning set.
    if (info.Scenario == 0) {
        if (caltm_bit(0)) VT_CALTM_LOG("%s: Video Scenario, CALTM Enable : %d", __func__, r.dre_fw_en);
        r.dre_gain_flt_en = 1;
    } else if (info.Scenario == 1) {
        if (caltm_bit(0)) VT_CALTM_LOG("%s: Picture Scenario, CALTM Enable : %d", __func__, r.dre_fw_en);
        r.dre_gain_flt_en = 0;
    }
    return 0;
}

int TAdaptiveCALTM::onCalculateHW(DREInitParam const& init, TAdaptiveCALTM_ExtraInfo const& info,
                                  void const* nvram, unsigned int onlineTuning) {
    caltm_debug_mask = static_cast<uint32_t>(pCALTMReg->DebugFlag);
    // The light value is converted in place, and the caller's side information must stay as it
    // was.
    TAdaptiveCALTM_ExtraInfo copy = info;
    const int label = copy.Scenario == 1 ? 5 : 3;
    const bool log = caltm_bit(0);
    if (log) VT_CALTM_LOG("%s: ** onCalculateHW Scenario[%d]  Start **", __func__, label);
    if (pDRETopFW == nullptr) {
        VT_CALTM_LOG("%s: engine is null", __func__);
        return -1;
    }
    if (onlineTuning == 0) {
        AdaptiveExtraInfo(copy);
        GetCustomParameters(copy, nvram);
        AdaptiveSWRegister(copy);
    } else if (log) {
        VT_CALTM_LOG("%s: [onCalculateHW] Online Tuning Mode", __func__);
    }
    // Comes after the tuning so that the engine finds this frame's registers.
    if (pDRETopFW->pDREInitReg != nullptr) pDRETopFW->DREFrameHWRegCal(init);
    if (log) VT_CALTM_LOG("%s: ** onCalculateHW Scenario[%d]  End **", __func__, label);
    return 0;
}

int TAdaptiveCALTM::onCalculateSW(DREInitParam const& init, DRETopInput& in, DRETopOutput* out,
                                  TAdaptiveCALTM_ExtraInfo const& info, void const* nvram,
                                  unsigned int onlineTuning, int rawW, int rawH) {
    // Stored before the face weighting, which divides by these sizes when it scales video faces.
    rawWidth = rawW;
    rawHeight = rawH;
    caltm_debug_mask = static_cast<uint32_t>(pCALTMReg->DebugFlag);
    TAdaptiveCALTM_ExtraInfo copy = info;
    const int label = copy.Scenario == 1 ? 5 : 3;
    const bool log = caltm_bit(0);
    if (log) VT_CALTM_LOG("%s: ** onCalculateSW Scenario[%d]  Start **", __func__, label);
    if (pDRETopFW == nullptr || out == nullptr) {
        VT_CALTM_LOG("%s: engine or output is null", __func__);
        return -1;
    }
    if (onlineTuning != 0) {
        if (log) VT_CALTM_LOG("%s: [onCalculateSW] Online Tuning Mode", __func__);
        // The import overwrites the face buffer, so it is pointed at the wrapper's own record and
        // not at the caller's.
        copy.FaceMetadata = pReplayFaces;
        ImportFDInfoFromEXIF(&copy);
    } else {
        AdaptiveExtraInfo(copy);
        GetCustomParameters(copy, nvram);
        AdaptiveSWRegister(copy);
    }
    if (onCalculateFaceConf(in, copy) == 0) {
        // -1 tells a frame without face metadata from one where 0 faces were found. The skin
        // confidence in the input then reaches the engine as measured.
        pFaceExif->CALTM_face_num = -1;
        pFaceDump->CALTM_face_num = -1;
    } else {
        // The engine takes the mixed weights from the input's own table, so the caller's structure
        // is changed. Passing the same input again without refilling it would treat these weights
        // as skin confidence and mix them a second time.
        std::memcpy(in.DREChromaHist, AdaptiveFaceConf, sizeof in.DREChromaHist);
    }
    if (pDRETopFW->pDREInitReg != nullptr) pDRETopFW->DREFrameHWRegCal(init);
    pDRETopFW->onCalculate(in, out);
    // Addresses are kept, not copies, so both structures must stay alive until the last DumpReg
    // that may read them.
    pLastInput = &in;
    pLastOutput = out;
    if (log) VT_CALTM_LOG("%s: ** onCalculateSW Scenario[%d]  End **", __func__, label);
    return 0;
}
