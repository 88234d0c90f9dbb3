// Dynamic contrast: register defaults, construction, customer values and the
// SDR/HDR switch of the working register set.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/vt_cust.h"
#include "dc/dc_internal.h"

namespace dc {

const char kTag[] = "PQ_ADL";

// The field name is kept as text, so nothing ties a row to the member it names. ADLInitialize and
// load_customer_set go by row position; a row out of order would put its values into a different
// register.
#define DC_ROW(field, cust, sdr, hdr) {#field, cust, sdr, hdr}

// Every register word in word order with its customer symbol and the SDR and
// HDR defaults. bADLWeight3 defaults to 64 minus the two other weights.
const RegRow kRegTable[kRegWords] = {
    DC_ROW(bALOnOff, nullptr, 1, 1),
    DC_ROW(bBSOnOff, "BlackEffectEnable", 1, 1),
    DC_ROW(bWSOnOff, "WhiteEffectEnable", 1, 1),
    DC_ROW(bStrongBSOffset, "StrongBlackEffect", 0, 0),
    DC_ROW(bStrongWSOffset, "StrongWhiteEffect", 0, 0),
    DC_ROW(bBSAdaptiveLmt, "AdaptiveBlackEffect", 0, 1),
    DC_ROW(bWSAdaptiveLmt, "AdaptiveWhiteEffect", 0, 1),
    DC_ROW(bLevelLowBnd, nullptr, 0, 0),
    DC_ROW(bLevelHighBnd, nullptr, 16, 16),
    DC_ROW(bADLSceneChange, nullptr, 0, 0),
    DC_ROW(bForceScenceChangeEn, "ScenceChangeOnceEn", 0, 0),
    DC_ROW(bForceScenceChange2En, "ScenceChangeControlEn", 0, 0),
    DC_ROW(bForceScenceChange2, "ScenceChangeControl", 0, 0),
    DC_ROW(bMaxDiffThreshold, "ScenceChangeTh1", 10, 10),
    DC_ROW(bTotalDiffThreshold, "ScenceChangeTh2", 48, 48),
    DC_ROW(bAPLDiffThreshold, "ScenceChangeTh3", 64, 2),
    DC_ROW(bADLWeight1, "ContentSmooth1", 6, 6),
    DC_ROW(bADLWeight2, "ContentSmooth2", 18, 18),
    DC_ROW(bADLWeight3, "ContentSmooth3", 64 - 6 - 18, 64 - 6 - 18),
    DC_ROW(bMIDACGain, "MiddleRegionGain", 128, 128),
    DC_ROW(bMIDDCGain, "MiddleRegionGain2", 64, 64),
    DC_ROW(bBSDCGain, "BlackRegionGain2", 64, 64),
    DC_ROW(bBSACGain, "BlackRegionGain", 64, 128),
    DC_ROW(bBSLevel, "BlackRegionRange", 1, 1),
    DC_ROW(bBSRatio, "BlackEffectLevel", 128, 128),
    DC_ROW(bBSOffsetThL, "BlackEffectParam1", 96, 96),
    DC_ROW(bBSOffsetThH, "BlackEffectParam2", 128, 128),
    DC_ROW(bBSOffsetL, "BlackEffectParam3", 16, 16),
    DC_ROW(bBSOffsetH, "BlackEffectParam4", 52, 52),
    DC_ROW(bWSDCGain, "WhiteRegionGain2", 64, 64),
    DC_ROW(bWSACGain, "WhiteRegionGain", 64, 128),
    DC_ROW(bWSLevel, "WhiteRegionRange", 1, 1),
    DC_ROW(bWSRatio, "WhiteEffectLevel", 128, 128),
    DC_ROW(bWSOffsetThL, "WhiteEffectParam1", 10, 10),
    DC_ROW(bWSOffsetThH, "WhiteEffectParam2", 25, 25),
    DC_ROW(bWSOffsetL, "WhiteEffectParam3", 0, 0),
    DC_ROW(bWSOffsetH, "WhiteEffectParam4", 32, 32),
    DC_ROW(bYGammaIdx1, "ContrastAdjust1", 0, 0),
    DC_ROW(bYGammaIdx2, "ContrastAdjust2", 0, 0),
    DC_ROW(bIIRStrength, "DCChangeSpeedLevel", 1, 2),
    DC_ROW(bSpikeWeightLowBnd, nullptr, 32, 0),
    DC_ROW(bSpikeThLow, nullptr, 180, 512),
    DC_ROW(bSpikeThHigh, nullptr, 280, 512),
    DC_ROW(bSpikeBlendmethod, nullptr, 1, 1),
    DC_ROW(bIIRStrengthSpike, nullptr, 4, 1),
    DC_ROW(bSkinBlendmethod, "ProtectRegionEffect", 2, 2),
    DC_ROW(bIIRStrengthSkin, "DCChangeSpeedLevel2", 4, 1),
    DC_ROW(bSkinWgtSlope, "ProtectRegionWeight", 80, 0),
    DC_ROW(bHistDiffEn, "bHistDiffEn", 1, 1),
    DC_ROW(bContourHistEn, "bContourHistEn", 1, 1),
    DC_ROW(bCPercentTh, "bCPercentTh", 24, 12),
    DC_ROW(bCPercentSlope, "bCPercentSlope", 8, 16),
    DC_ROW(bCStepUpperBnd, "bCStepUpperBnd", 64, 64),
    DC_ROW(bContourFallbackThL, "bContourFallbackThL", 224, 224),
    DC_ROW(bContourFallbackSlope, "bContourFallbackSlope", 2, 2),
    DC_ROW(SceneProcEn, "SceneProcEn", 1, 1),
    DC_ROW(DarkSceneTh, "DarkSceneTh", 50, 50),
    DC_ROW(DarkSceneSlope, "DarkSceneSlope", 8, 8),
    DC_ROW(DarkDCGain, "DarkDCGain", 64, 64),
    DC_ROW(DarkACGain, "DarkACGain", 96, 96),
    DC_ROW(BinomialTh, "BinomialTh", 80, 80),
    DC_ROW(BinomialSlope, "BinomialSlope", 8, 8),
    DC_ROW(BinomialDCGain, "BinomialDCGain", 64, 64),
    DC_ROW(BinomialACGain, "BinomialACGain", 128, 128),
    DC_ROW(bCtrlCboostGainEn, nullptr, 0, 1),
    DC_ROW(bCboostGainL, nullptr, 128, 64),
    DC_ROW(bCboostGainH, nullptr, 128, 128),
    DC_ROW(bCboostContourThL, nullptr, 0, 128),
    DC_ROW(bCboostContourThH, nullptr, 0, 192),
    DC_ROW(bIIRStrengthCboost, nullptr, 0, 7),
    DC_ROW(bEnforceIIRCboostEn, nullptr, 0, 0),
    DC_ROW(bCtrlContourWgtEn, nullptr, 0, 1),
    DC_ROW(bAdapCboostGainEn, nullptr, 0, 1),
    DC_ROW(bContourEdsSlope, nullptr, 8, 4),
    DC_ROW(bContourEdsTh, nullptr, 16, 16),
    DC_ROW(bDiffCountSlope, nullptr, 16, 16),
    DC_ROW(bDiffCountTh, nullptr, 4, 4),
    DC_ROW(bNoiseEdsSlope, nullptr, 63, 63),
    DC_ROW(bNoiseEdsTh, nullptr, 0, 0),
    DC_ROW(bSignChangeSlope, nullptr, 63, 63),
    DC_ROW(bSignChangeTh, nullptr, 31, 31),
    DC_ROW(bCtrlPixelSkinEn, nullptr, 1, 1),
    DC_ROW(bSkinConfEn, nullptr, 1, 1),
    DC_ROW(bSkinBrightWgt, nullptr, 16, 16),
    DC_ROW(bSkinDarkWgt, nullptr, 63, 63),
    DC_ROW(bSmoothSceneChangeEn, nullptr, 0, 1),
    DC_ROW(bMaxCurveDiffAllowed, nullptr, 4, 4),
};

#undef DC_ROW

namespace {

// Checks the number of words, not their order. If kRegWords grows without a new row, the table
// compiles and ends in a row of null names and zero defaults.
static_assert(kRegWords * 4 == sizeof(ADLReg), "one row per register word");

constexpr int kMidAcWord = offsetof(ADLReg, bMIDACGain) / 4;
constexpr int kMidDcWord = offsetof(ADLReg, bMIDDCGain) / 4;
static_assert(kMidDcWord == kMidAcWord + 1, "the mid gains are adjacent");

// Customer lookups of one register set, in word order except that the mid
// DC gain is looked up before the mid AC gain.
void load_customer_set(ADLReg* set, const char* prefix) {
    uint32_t* w = words(set);
    // The longest symbols have 21 characters, so a name with HDR_ takes 26 bytes including its
    // terminator. snprintf would cut a name that does not fit, and the lookup would use the wrong
    // symbol.
    char name[64];
    for (int i = 0; i < kRegWords; ++i) {
        int word = i;
        // The two mid gains exchange turns, so each word is still visited once. Symbol and target
        // are both picked by word, not by i, so the value still lands in its own register.
        if (i == kMidAcWord) word = kMidDcWord;
        else if (i == kMidDcWord) word = kMidAcWord;
        const char* cust = kRegTable[word].cust;
        if (cust == nullptr) continue;
        std::snprintf(name, sizeof name, "%s%s", prefix, cust);
        vt::cust_load_uint(name, &w[word], vt::IntLine::Bracket);
    }
}

}  // namespace

// Resets both curves of a shared record to the identity. The constructor and initDCShareMemory
// both use it, so a new and a reset record hold the same curves.
void write_identity(DCsharedata* p) {
    for (int i = 0; i < kPoints; ++i) {
        p->preTargetCurve[i] = identity_point(i);
        p->preFinalCurve[i] = identity_point(i);
    }
}

}  // namespace dc

using namespace dc;

CPQDCFW::CPQDCFW() {
    // Has to come before the allocations, as clearing the object afterwards would lose the
    // pointers. Members that ADLInitialize does not assign get their zero start here. A member
    // with its own constructor would have its state wiped.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    pADLReg = new ADLReg();
    pADLRegSDR = new ADLReg();
    pADLRegHDR = new ADLReg();
    pDCsharedata = new DCsharedata();
    // The scene-change detector reads the shared target curve from the first
    // frame on; start it as the identity.
    write_identity(pDCsharedata);
    ADLInitialize();
}

CPQDCFW::~CPQDCFW() {
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] CPQDCFW::~CPQDCFW() **\n", "~CPQDCFW");
    delete pADLReg;
    delete pADLRegSDR;
    delete pADLRegHDR;
    delete pDCsharedata;
}

// Fills both stored sets from the table, makes SDR the working set and clears the frame history.
// It overwrites customer values, so onInitPlatform has to run after it. The shared record is left
// alone.
void CPQDCFW::ADLInitialize() {
    DC_LOG(kDcLogEntry, "%s: ** [INFO] [Entry_Flag] [ ADLInitialize ] **\n", "ADLInitialize");
    uint32_t* sdr = words(pADLRegSDR);
    uint32_t* hdr = words(pADLRegHDR);
    for (int i = 0; i < kRegWords; ++i) {
        sdr[i] = kRegTable[i].sdr;
        hdr[i] = kRegTable[i].hdr;
    }
    *pADLReg = *pADLRegSDR;

    // Matches the SDR copy just made: a first vLoadFWSettings(0) changes nothing, while a first
    // non-zero mode loads the HDR set.
    u4PreHDRMode = 0;
    // Read from the working set, so the copy above must be done first. The default of 128 gives
    // 128 * 64 = 8192.
    u4CboostGainPre = pADLReg->bCboostGainH * 64u;
    u4FrameCnt = 0;
    SceneChangeProcFrmCnt = 0;
    // Identity with 6 fraction bits; the top point is 512 * 64.
    for (int i = 0; i < kSegments; ++i) waTCurvePre[i] = 2048u * static_cast<uint32_t>(i);
    waTCurvePre[kSegments] = 32768u;
    u4PreAPL = 0;
    std::memset(wHistPre, 0, sizeof wHistPre);
    u4SkinRatioPre = 0;
    u4SpikeWeightPre = 0;
}

// Puts customer values on top of the defaults. The unprefixed ones go into the working set, which
// is then saved as the SDR set, so this must run while the working set still holds SDR values;
// after a switch, HDR values would be saved as SDR. The HDR_ values take effect at a later mode
// change in vLoadFWSettings.
void CPQDCFW::onInitPlatform(ADLInitParam const& /*param*/, ADLInitReg* /*reg*/) {
    if (!vt::cust_ready(nullptr)) return;
    load_customer_set(pADLReg, "");
    *pADLRegSDR = *pADLReg;
    load_customer_set(pADLRegHDR, "HDR_");
}

// Copies a stored set into the working set when the mode value changes, which discards values
// written straight into the working set. Going from one non-zero mode to another reloads the HDR
// set too.
void CPQDCFW::vLoadFWSettings(unsigned int HDR_Mode) {
    DC_ENTRY(vLoadFWSettings);
    if (HDR_Mode != u4PreHDRMode) {
        *pADLReg = HDR_Mode == 0 ? *pADLRegSDR : *pADLRegHDR;
        u4PreHDRMode = HDR_Mode;
        // Set after the copy, which would otherwise overwrite it with the stored value. The
        // request exists in the working set alone; the stored sets keep their own value.
        pADLReg->bForceScenceChangeEn = 1;
    }
    DC_LOG(kDcLogDetail, "%s: [INFO] DynC Settings: HDR Mode = %d\n", "vLoadFWSettings", HDR_Mode);
}
