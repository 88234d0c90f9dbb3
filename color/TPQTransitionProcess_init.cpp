// Colour transition: set defaults, construction, tuning blob, customer
// settings tables, tuning fields and the hand-over record.
#include <algorithm>
#include <cstring>

#include "color/transition_internal.h"
#include "common/vt_blob.h"
#include "vistune/common.h"
#include "vistune_platform.h"

// Supplies what the transition frames work on: default registers and schedules, comparison and
// copy helpers, the interpolation formulas, and the ways to change Reg, namely tuning blob,
// settings tables, single fields and setters. The constructor starts from the defaults with the
// colour side finished; later loads replace parts of Reg without restarting a transition. The
// share-memory methods copy settings, start, current values and counters to and from a record, so
// another holder can continue from them. t_is13Bit selects the matrix word format for all
// instances.
VISTUNE_API int t_is13Bit = 0;
// Collects bits and is not cleared here: 2 and 4 mean the bright-to-dark table was missing or had
// a wrong mark, 8 and 16 the same for dark-to-bright, and 32 and 64 that the respective table was
// accepted.
VISTUNE_API int TransitionErrorLog = 0;

using namespace vt::trs;

namespace {
// The size word takes the first 4 bytes, the check code and checksum the last 8, which leaves 160
// bytes between them.
constexpr uint32_t kBlobSize = 172;
}

int InitialTColorReg(TColorReg& r) {
    uint32_t* w = words(r);
    for (int i = 0; i < 148; ++i) w[i] = 128;
    w[2] = 1024;
    // Each pair gives the first index of a run set to 30 and of a run set to 60, with lengths in
    // n. The first pair fills words 28 to 30 with 30 and 31 to 33 with 60.
    const int thr[][2] = {{28, 31}, {58, 66}, {92, 98}, {113, 116}};
    const int n[] = {3, 8, 6, 3};
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < n[g]; ++i) w[thr[g][0] + i] = 30, w[thr[g][1] + i] = 60;
    // The word for 1.0 depends on t_is13Bit at the time of the call, so set the flag first.
    const uint32_t one = t_is13Bit == 1 ? 2048u : 1024u;
    // i % 4 == 0 picks 0, 4 and 8, so words 139, 143 and 147 form the diagonal of an identity
    // matrix.
    for (int i = 0; i < 9; ++i) w[139 + i] = i % 4 == 0 ? one : 0u;
    r.gain = 1023;
    r.mark = kMark;
    return 0;
}

int InitialTTransitionSettings(TTransitionSettings& s) {
    s = {100, 0, 2, kMark};
    return 0;
}

int InitialTPQTransitionReg(TPQTransitionReg& r) {
    r.EN = 1;
    r.DebugFlag = 0;
    // The three schedules start out alike, as do the two coefficient sets below.
    InitialTTransitionSettings(r.BrightToDark);
    InitialTTransitionSettings(r.DarkToBright);
    InitialTTransitionSettings(r.C3D);
    r.reserved14 = 255;
    r.flt_coef_min = 1, r.flt_coef_max = 256, r.flt_ovr_bgain_th = 50, r.flt_ovr_bgain_slope = 78;
    r.flt_coef_min2 = 1, r.flt_coef_max2 = 256, r.flt_ovr_bgain_th2 = 50, r.flt_ovr_bgain_slope2 = 78;
    r.reserved23 = 255;
    return 0;
}

int IfDifferentTColorReg(TColorReg const& a, TColorReg const& b) {
    // A bytewise comparison of the first kColorWords words; anything after them is ignored.
    return std::memcmp(&a, &b, kColorWords * 4) != 0 ? 1 : 0;
}

int IfDifferentTColorReg(TC3DReg const& a, TC3DReg const& b) { return std::memcmp(&a, &b, sizeof a) != 0 ? 1 : 0; }

// Weights the matrix diagonal 30, 59 and 11 percent, rounding each term, and scales by gain + 1.
// The 12-bit defaults give 604 + 307 + 113 = 1024, times 1024 = 1048576.
int GetTColorRegLumaWeight(TColorReg& r) {
    const uint32_t* w = words(r);
    // Unsigned 32-bit arithmetic, read as signed.
    const uint32_t luma = (w[143] * 59u + 50u) / 100u + (w[139] * 30u + 50u) / 100u + (w[147] * 11u + 50u) / 100u;
    return vt::i32(luma * (r.gain + 1u));
}

// Returns 0 only for equal registers; different registers with the same luma weight return 1.
int ComparedTColorReg(TColorReg& a, TColorReg& b) {
    if (!IfDifferentTColorReg(a, b)) return 0;
    return GetTColorRegLumaWeight(a) < GetTColorRegLumaWeight(b) ? -1 : 1;
}

int AssignTColorReg(TColorReg* dst, TColorReg const* src) {
    *dst = *src;
    // Only the copy gets the mark filled in; the source stays as it was.
    if (dst->mark == 0) dst->mark = kMark;
    return 0;
}

int AssignTColorReg(TC3DReg* dst, TC3DReg const* src) {
    std::memcpy(dst, src, sizeof *dst);
    return 0;
}

int GetTColorRegCCORRSignedValue(int v) { return vt::unpack_twos(vt::u32(v), t_is13Bit == 1 ? 13 : 12); }

// Keeps the low bits of a signed value: -1 becomes 4095 in the 12-bit format and 8191 in the
// 13-bit one.
int GetTColorRegCCORRUnsignedValue(int v) { return v & (t_is13Bit == 1 ? 8191 : 4095); }

// Moves b towards a by one step without passing it. From 257 up, coef scales the step by coef /
// 256: step 10 with coef 512 is 20, so b = 85 heading for a = 100 stops at 100.
int Mode0Interpolation(int a, int b, int step, int coef) {
    const int64_t s = coef >= 257 ? static_cast<int64_t>(coef) * step / 256 : step;
    return a > b ? store32(std::min<int64_t>(a, b + s)) : store32(std::max<int64_t>(b - s, a));
}

int Mode2Interpolation(int a, int b, int k, int n) {
    if (n == 0) return 0;
    // Weighted mean of a (k parts) and b (n - k parts), in 64 bits to avoid overflow; n >> 1
    // rounds to nearest for non-negative values. With a = 100, b = 0, k = 1, n = 3 this is 101 / 3
    // = 33.
    const int64_t r = (static_cast<int64_t>(k) * a + (n >> 1) + (static_cast<int64_t>(n) - k) * b) / n;
    return store32(r);
}

// Adds a nudge of one towards a, because rounding alone could stall short of it: a = 10, b = 9, k
// = 1, n = 4 interpolates to 9 and is raised to 10. A result already equal to a is kept.
int Mode1Interpolation(int a, int b, int k, int n) {
    int r = Mode2Interpolation(a, b, k, n);
    if (r > a)
        --r;
    else if (r < a)
        ++r;
    return r;
}

// Finished starts at 1, so the colour side rests until an input differs from T. The 3D tables are
// allocated here, but their identity contents come from onInitCommon.
TPQTransitionProcess::TPQTransitionProcess()
    : Reg(new TPQTransitionReg()),
      P3(new TC3DReg()),
      T3(new TC3DReg()),
      C3(new TC3DReg()),
      StepCount(0),
      FrameCount(0),
      BDMode(2),
      Finished(1),
      Finished3D(0),
      Coef(256),
      Coef3D(256),
      StepCount3D(0),
      FrameCount3D(0),
      LogService(new PQLoggingMechanism(1)),
      LogNames(new char*[1]),
      LogLevel(100) {
    static char name[] = "TRS";
    LogNames[0] = name;
    InitialTPQTransitionReg(*Reg);
    InitialTColorReg(P);
    InitialTColorReg(T);
    InitialTColorReg(C);
}

TPQTransitionProcess::~TPQTransitionProcess() {
    delete Reg;
    delete P3;
    delete T3;
    delete C3;
    delete LogService;
    // Releases the pointer array only; the name it holds is static.
    delete[] LogNames;
}

// Writes a global, so the format changes for every instance at once.
void TPQTransitionProcess::onInitPlatform(TPQTransitionInitParam const& param) { t_is13Bit = param.is13Bit; }

void TPQTransitionProcess::onLoadXML(unsigned char* blob) {
    static const uint32_t kCodes[] = {0x31410520u, 0x31411520u, 0x31412520u};
    static const vt::BlobLayout kLayout = {kBlobSize, 0, kCodes, 3, kTag, "onLoadXML",
                                           nullptr, nullptr, nullptr, nullptr};
    const char* fn = "onLoadXML";
    switch (vt::blob_check(blob, kLayout)) {
        case vt::BlobStatus::Ok:
            // Reg is overwritten only after all checks pass, starting behind the size word; each
            // failure below logs and keeps the previous settings.
            std::memcpy(Reg, blob + 4, sizeof *Reg);
            return;
        case vt::BlobStatus::Null:
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null tuning blob ignored", fn);
            return;
        case vt::BlobStatus::SizeError:
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Size Error!reg_received.Size=%d TPQTransitionReg_interal=%d",
                                fn, vt::i32(vt::blob_word(blob, 0)), static_cast<int>(kBlobSize));
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: setting[0]=%X Tsetting[1]=%X setting[2]=%X setting[3]=%X",
                                fn, blob[0], blob[1], blob[2], blob[3]);
            return;
        case vt::BlobStatus::CodeError:
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: CheckCode Error!reg_received.CheckCode=%x", fn,
                                vt::blob_word(blob, kBlobSize - 8));
            return;
        case vt::BlobStatus::ChecksumError:
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Checksum Error!reg_received.checksum=%x checksum_received=%x ",
                                fn, vt::blob_word(blob, kBlobSize - 4), vt::blob_checksum(blob, kBlobSize - 4));
            return;
    }
}

void TPQTransitionProcess::setEnabled(bool on) { Reg->EN = on ? 1u : 0u; }
bool TPQTransitionProcess::isEnabled() { return Reg->EN != 0; }
void TPQTransitionProcess::setDebugFlag(int flags) { Reg->DebugFlag = vt::u32(flags); }
void TPQTransitionProcess::SetBrightToDarkStep(int step) { Reg->BrightToDark.Step = step; }
int TPQTransitionProcess::GetBrightToDarkStep() { return Reg->BrightToDark.Step; }
void TPQTransitionProcess::SetDarkToBrightStep(int step) { Reg->DarkToBright.Step = step; }
int TPQTransitionProcess::GetDarkToBrightStep() { return Reg->DarkToBright.Step; }
void TPQTransitionProcess::SetC3DStep(int step) { Reg->C3D.Step = step; }
int TPQTransitionProcess::GetC3DStep() { return Reg->C3D.Step; }
// Sets both colour schedules; the C3D schedule keeps its own mode.
void TPQTransitionProcess::SetTRSMode(int mode) { Reg->BrightToDark.Mode = Reg->DarkToBright.Mode = mode; }

// Returns 1 only when the table was accepted. A missing table leaves dst as it was, whereas one
// with a wrong mark resets dst to the defaults. A non-null table must hold a full
// TTransitionSettings.
int TPQTransitionProcess::assignSettings(int* table, TTransitionSettings& dst, bool brightToDark) {
    const char* fn = brightToDark ? "AssignPQTransitionRegBrightToDarkTransitionSettings"
                                  : "AssignPQTransitionRegDarkToBrightTransitionSettings";
    const char* name = brightToDark ? "trs_bd_param_ptr" : "trs_db_param_ptr";
    if (table == nullptr) {
        if (LogLevel < kLevel4)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: [AssignSWReg] %s is not found in libvistune_cust.so",
                                fn, name);
        TransitionErrorLog |= brightToDark ? 2 : 8;
        return 0;
    }
    std::memcpy(&dst, table, sizeof dst);
    if (dst.mark != kMark) {
        InitialTTransitionSettings(dst);
        if (LogLevel < kLevel4)
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: TRS_LIB: [AssignSWReg] %s is error in libvistune_cust.so",
                                fn, name);
        TransitionErrorLog |= brightToDark ? 4 : 16;
        return 0;
    }
    TransitionErrorLog |= brightToDark ? 32 : 64;
    return 1;
}

int TPQTransitionProcess::AssignPQTransitionRegBrightToDarkTransitionSettings(int* table) {
    return assignSettings(table, Reg->BrightToDark, true);
}

int TPQTransitionProcess::AssignPQTransitionRegDarkToBrightTransitionSettings(int* table) {
    return assignSettings(table, Reg->DarkToBright, false);
}

int TPQTransitionProcess::setTuningField(int offset, unsigned int value) {
    // Offsets are in bytes and must name a whole word inside Reg: 0 and 4 pass, 2 is refused with
    // 0. The size is cast to int so that the comparison stays signed.
    if (offset < 0 || offset >= static_cast<int>(sizeof *Reg) || offset % 4 != 0) return 0;
    std::memcpy(reinterpret_cast<uint8_t*>(Reg) + offset, &value, 4);
    return 1;
}

int TPQTransitionProcess::getTuningField(int offset, unsigned int* value) {
    // Same offset rule as setTuningField; on refusal the caller's value is not written.
    if (value == nullptr || offset < 0 || offset >= static_cast<int>(sizeof *Reg) || offset % 4 != 0) return 0;
    std::memcpy(value, reinterpret_cast<uint8_t const*>(Reg) + offset, 4);
    return 1;
}

void TPQTransitionProcess::logMechanism() { LogService->logStateUpdate(LogNames, &LogLevel); }

void TPQTransitionProcess::setColorShareMemory(TColorShareData* share) {
    if (share == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null share record ignored", "setColorShareMemory");
        return;
    }
    *Reg = share->reg;
    // The record carries no target: T keeps its value, so if the next input differs from it, a new
    // transition starts from the C received here.
    AssignTColorReg(&P, &share->start);
    AssignTColorReg(&C, &share->current);
    StepCount = share->step;
    FrameCount = share->frame;
    BDMode = share->BDMode;
    Finished = share->finished;
}

void TPQTransitionProcess::getColorShareMemory(TColorShareData* share) {
    if (share == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null share record ignored", "getColorShareMemory");
        return;
    }
    // Only the colour side's progress is exported; of the 3D side just its settings go along,
    // inside Reg.
    share->reg = *Reg;
    share->start = P;
    share->current = C;
    share->step = StepCount;
    share->frame = FrameCount;
    share->BDMode = BDMode;
    share->finished = Finished;
}

void TPQTransitionProcess::initColorShareMemory(TColorShareData* share) {
    if (share == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: null share record ignored", "initColorShareMemory");
        return;
    }
    // Clears the whole record before the defaults go in, so fields not set below read as zero.
    std::memset(share, 0, sizeof *share);
    InitialTPQTransitionReg(share->reg);
    InitialTColorReg(share->start);
    InitialTColorReg(share->current);
    share->step = 0;
    share->frame = 0;
    share->BDMode = 2;
    // Unlike a new object, the record starts unfinished, so whoever loads it keeps stepping until
    // CheckIfFinished finds C equal to T.
    share->finished = 0;
}
