// Sharpness engine set-up: construction, built-in state, system
// properties, customer values, tuning blob and the per-frame choice of a
// tuning set by ISP scenario.
#include <cstdlib>
#include <cstring>

#include "common/vt_blob.h"
#include "common/vt_cust.h"
#include "sharpness/ds_internal.h"
#include "vistune/common.h"

using namespace vt::ds;

namespace {

// Both lists must keep the same order and length, because the constructor picks between them by
// index for each log name.
char const* const kLogNames[kDSLogNames] = {"DSInfo", "DSRegDump", "URInfo"};
char const* const kDisplayLogNames[kDSLogNames] = {"DISP_DSInfo", "DISP_DSRegDump", "DISP_URInfo"};

constexpr uint32_t kBlobSize = 272;
constexpr uint32_t kBlobCodes[] = {0x31411300u};
// The line numbers of the blob messages are fixed in the texts.
vt::BlobLayout const kBlobLayout = {
    kBlobSize, 0x1000u, kBlobCodes, 1, kTag, "onLoadXML",
    "[%s][1]: onLoadXML: Size Error! \n",
    "[%s][2]: onLoadXML: CheckCode Error! \n",
    "[%s][3]: onLoadXML: Checksum Error! \n",
    "[%s][0]: onLoadXML: blob is NULL \n",
};

// A property's value as a 32-bit integer (strtoul, base 0), or `fallback`
// when the property is empty.
int property_int(char const* key, int fallback) {
    char value[PROPERTY_VALUE_MAX];
    std::memset(value, 0, sizeof value);
    // An empty value and a failed read both give the fallback, so the caller cannot tell them
    // apart.
    if (property_get(key, value, nullptr) < 1 || value[0] == '\0') return fallback;
    // Base 0 accepts "16", "0x10" and "020" alike. "-1" wraps to the largest unsigned value, is
    // cut to 0xFFFFFFFF and comes back as -1. Text without digits gives 0, not the fallback.
    return static_cast<int>(static_cast<uint32_t>(std::strtoul(value, nullptr, 0)));
}

void set_triple(DSTransitionRegs& r, DSHWReg const& hw) {
    r.tdshp_gain_mid = hw.tdshp_gain_mid;
    r.tdshp_gain_high = hw.tdshp_gain_high;
    r.tdshp_gain = hw.tdshp_gain;
}

// Integer symbols of the customer library, copied into the named word of
// the current tuning set in this order.
struct CustInt {
    char const* name;
    // A member pointer keeps the table constant and free of any instance; onInitPlatform applies
    // it to *pDSReg.
    int32_t DSReg::*word;
    vt::IntLine line;
};
#define VT_DS_CUST(sym, field) {sym, &DSReg::field, vt::IntLine::Equals}
// The field's own name becomes the symbol looked up, so renaming such a field in DSReg also
// changes what is asked of the customer library.
#define VT_DS_CUST_B(field) {#field, &DSReg::field, vt::IntLine::Bracket}
#define VT_DS_CUST_E(field) {#field, &DSReg::field, vt::IntLine::Equals}
CustInt const kCustInts[] = {
    VT_DS_CUST("DS_en", DS_en), VT_DS_CUST("UpSlope", iUpSlope),
    VT_DS_CUST("UpThreshold", iUpThreshold), VT_DS_CUST("DownSlope", iDownSlope),
    VT_DS_CUST("DownThreshold", iDownThreshold),
    VT_DS_CUST_B(iISO_en), VT_DS_CUST_B(iISO_thr1), VT_DS_CUST_B(iISO_thr0),
    VT_DS_CUST_B(iISO_thr3), VT_DS_CUST_B(iISO_thr2), VT_DS_CUST_B(iISO_IIR_alpha),
    VT_DS_CUST_E(iCorZero_clip2), VT_DS_CUST_E(iCorZero_clip1), VT_DS_CUST_E(iCorZero_clip0),
    VT_DS_CUST_E(iCorThr_clip2), VT_DS_CUST_E(iCorThr_clip1), VT_DS_CUST_E(iCorThr_clip0),
    VT_DS_CUST_E(iCorGain_clip2), VT_DS_CUST_E(iCorGain_clip1), VT_DS_CUST_E(iCorGain_clip0),
    VT_DS_CUST_E(iGain_clip2), VT_DS_CUST_E(iGain_clip1), VT_DS_CUST_E(iGain_clip0),
    VT_DS_CUST_E(iUltraRes_en), VT_DS_CUST_E(iUltraRes_ratio_thr2),
    VT_DS_CUST_E(iUltraRes_ratio_thr1), VT_DS_CUST_E(iUltraRes_ratio_thr0),
    VT_DS_CUST_E(iUltraRes_gain_mid_clip1), VT_DS_CUST_E(iUltraRes_gain_mid_clip0),
    VT_DS_CUST_E(iUltraRes_gain_high_clip1), VT_DS_CUST_E(iUltraRes_gain_high_clip0),
    VT_DS_CUST_E(iUltraRes_clip_thr_clip1), VT_DS_CUST_E(iUltraRes_clip_thr_clip0),
    VT_DS_CUST_E(iUltraRes_clip_ratio_clip1), VT_DS_CUST_E(iUltraRes_clip_ratio_clip0),
};
#undef VT_DS_CUST
#undef VT_DS_CUST_B
#undef VT_DS_CUST_E
// 5 switch and slope words, 6 ISO words, 12 coring and gain clips and 12 ultra-resolution words; a
// lost or added row stops the build.
static_assert(sizeof kCustInts / sizeof kCustInts[0] == 35, "35 integer symbols");

}  // namespace

CPQDSFW::CPQDSFW() : CPQDSFW(false) {}

// The order matters: DSInitialize writes *pDSReg and mirrors it into *pDSRegPlatform, and it reads
// mIsDisplay to choose defaults and properties, so all of these must be set before the call.
CPQDSFW::CPQDSFW(bool isDisplay) {
    pDSReg = new DSReg();
    pDSRegPlatform = new DSReg();
    pDSRegLast = new DSReg();
    mIsDisplay = isDisplay;
    DSInitialize();
    *pDSRegLast = *pDSReg;
    mLogger = new PQLoggingMechanism(kDSLogNames);
    mLogNames = new char const*[kDSLogNames];
    // Only the pointer array is allocated here. The strings are literals, which is why the
    // destructor frees the array and not its elements.
    for (int i = 0; i < kDSLogNames; ++i) mLogNames[i] = isDisplay ? kDisplayLogNames[i] : kLogNames[i];
}

CPQDSFW::~CPQDSFW() {
    delete pDSReg;
    delete pDSRegPlatform;
    delete pDSRegLast;
    delete mLogger;
    delete[] mLogNames;
}

// Puts the engine back to built-in values and then reads the properties. The register tables must
// be filled before the transition triples, which are taken from entry 0. It returns 0 in every
// case.
int CPQDSFW::DSInitialize() {
    mPrevISO = 0;
    iUpScalingRatioHoriz = iDownScalingRatioHoriz = 0;
    iUpScalingRatioVert = iDownScalingRatioVert = 0;
    DSRegInit(pDSReg);
    // Each of these calls also rewrites *pDSRegPlatform, with the same defaults that the call for
    // pDSReg has just put there.
    for (DSReg& e : iDSRegEntry) DSRegInit(&e);
    for (DSHWReg& e : iDSHWRegEntry) DSHWRegInit(&e);
    std::memset(iTdshpLevel, 0, sizeof iTdshpLevel);

    set_triple(mTargetRegs, iDSHWRegEntry[0]);
    // With start, current and target equal, no blend is pending until a host frame brings other
    // gains.
    mStartRegs = mCurrentRegs = mTargetRegs;
    InitialDSTransitionSettings(mSmoothToSharp, kDefaultSteps, 0);
    InitialDSTransitionSettings(mSharpToSmooth, kDefaultSteps, 0);
    mTransitionCount = 0;
    mTransitionEnable = false;
    mTdshpSel = kInitialSel;

    if (mIsDisplay) {
        mShpStrength = property_int("persist.vendor.sys.pq.dispshp.strength", 0);
    } else {
        mShpStrength = property_int("persist.vendor.sys.pq.shp.strength", 0);
        // -1 means no override: transition_step replaces both step counts only when this value is
        // 0 or more.
        mShpStep = property_int("persist.vendor.sys.pq.shp.step", -1);
        mURStrength = property_int("persist.vendor.sys.pq.ultrares.strength", 0);
    }
    for (int& l : mLogLevels) l = 100;
    return 0;
}

// Has a side effect beyond its argument: *pDSRegPlatform, the set onLoadTable falls back to, is
// reset as well.
void CPQDSFW::DSRegInit(DSReg* reg) {
    if (reg == nullptr) {
        VT_DS_LOG(__func__, "reg is NULL \n");
        return;
    }
    *reg = mIsDisplay ? kRegDefaultsDisplay : kRegDefaults;
    if (pDSRegPlatform != nullptr && pDSRegPlatform != reg) *pDSRegPlatform = *reg;
}

void CPQDSFW::DSHWRegInit(DSHWReg* reg) {
    if (reg == nullptr) {
        VT_DS_LOG(__func__, "reg is NULL \n");
        return;
    }
    *reg = kHWRegDefaults;
}

// Lays the customer's values over the built-in ones. If the library is not ready, the defaults
// stay. The final copy makes the result the set that onLoadTable restores for frames without an
// ISP scenario.
void CPQDSFW::onInitPlatform() {
    if (!vt::cust_ready("TDSHP][PQDS")) return;
    for (CustInt const& c : kCustInts) vt::cust_load_int(c.name, &(pDSReg->*c.word), c.line);
    // The whole array is requested as one block of bytes, so a change to DSReg or to the number of
    // entries also changes the size asked for.
    vt::cust_load_block("iDSRegEntry", iDSRegEntry, sizeof iDSRegEntry);
    vt::cust_load_block("iTdshpLevel", iTdshpLevel, sizeof iTdshpLevel);
    vt::cust_load_block("iDSHWRegEntry", iDSHWRegEntry, sizeof iDSHWRegEntry);
    *pDSRegPlatform = *pDSReg;
}

// Loads into *pDSReg only. A later onLoadTable call replaces that whole set, so the order of the
// two calls decides which values a frame uses.
void CPQDSFW::onLoadXML(unsigned char* blob) {
    if (log_on(*this, kDSInfo) && blob != nullptr) {
        // The blob's start as text, never reading past the blob.
        char text[kBlobSize + 1];
        // A blob with no zero byte stops at 272 characters, and the terminator then takes the
        // extra last element of text.
        const size_t n = strnlen(reinterpret_cast<char const*>(blob), kBlobSize);
        std::memcpy(text, blob, n);
        text[n] = '\0';
        VT_DS_LOG(__func__, "setting: %s \n", text);
    }
    vt::blob_load(blob, kBlobLayout, pDSReg, sizeof(DSReg));
}

// Chooses the frame's tuning in two lookups, scenario to level and level to register sets. The
// input is also an output: its hardware registers are replaced when a scenario applies.
void CPQDSFW::onLoadTable(DSInput* input) {
    if (input == nullptr) {
        VT_DS_LOG(__func__, "input is NULL \n");
        return;
    }
    // Without a scenario the platform set returns and input->iHWReg stays as the host gave it.
    if (input->iIsIspScenario != 1) {
        *pDSReg = *pDSRegPlatform;
        return;
    }
    const bool dbg = (input->DebugFlagsDS & 1u) != 0;
    // Only the low 16 bits count, so 0x10002 selects scenario 2. An out-of-range scenario falls
    // back to 0, with a message only if debug bit 0 is set.
    uint32_t scenario = input->iIspScenario & 0xFFFFu;
    if (scenario >= static_cast<uint32_t>(kDSScenarios)) {
        if (dbg) VT_DS_LOG(__func__, "[DS][Error] mIspScenario value out of range: %d\n", static_cast<int>(scenario));
        scenario = 0;
    }
    // The table may hold customer data, so the level is checked too. The mask and the unsigned
    // compare leave no negative index.
    uint32_t level = static_cast<uint32_t>(iTdshpLevel[scenario]) & 0xFFFFu;
    if (level >= static_cast<uint32_t>(kDSEntries)) {
        if (dbg) VT_DS_LOG(__func__, "[DS][Error] mTdshpLevel value out of range: %d\n", static_cast<int>(level));
        level = 0;
    }
    if (dbg)
        VT_DS_LOG(__func__, "[DS][onLoadTable] mIspScenario: %d ; mTdshpLevel: %d\n", static_cast<int>(scenario),
                  static_cast<int>(level));
    *pDSReg = iDSRegEntry[level];
    // Tuning words and hardware registers must come from the same level. transition_step later
    // reads these registers as the host's target gains.
    input->iHWReg = iDSHWRegEntry[level];
}

void CPQDSFW::logMechanism(DSInput const*) {
    // The cast only fits the logger's char** parameter. The names are string literals, so they
    // must not be written through it.
    mLogger->logStateUpdate(const_cast<char**>(mLogNames), mLogLevels);
}
