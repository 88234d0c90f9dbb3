// Dynamic contrast set-up: built-in register sets, the SDR/HDR switch and
// customer values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "test_support.h"
#include "vistune/dc.h"

namespace {

using vt_test::Cust;
using vt_test::LogCapture;

// Checks which register set a value ends up in: the SDR and HDR sets hold defaults and customer
// values, while pADLReg is the working set that a mode change reloads from one of them. The tests
// cover construction, switching with vLoadFWSettings, and loading customer values with
// onInitPlatform, where the expected results depend on which customer library cust_mode reports.
// The helper views a register set as 32-bit words, so a range of it can be compared at once.
const uint32_t* words(const ADLReg* r) { return reinterpret_cast<const uint32_t*>(r); }

TEST(DcTuning, ConstructionWritesDefaults) {
    CPQDCFW fw;
    EXPECT_EQ(fw.u4LogMask, 0u);
    EXPECT_EQ(std::memcmp(fw.pADLReg, fw.pADLRegSDR, sizeof(ADLReg)), 0);
    // Words whose SDR and HDR defaults differ, and the derived weight.
    struct Row {
        // A pointer to member lets one table check the same register in both sets.
        uint32_t ADLReg::*field;
        uint32_t sdr, hdr;
    };
    const Row rows[] = {
        {&ADLReg::bAPLDiffThreshold, 64, 2}, {&ADLReg::bADLWeight3, 40, 40}, {&ADLReg::bBSACGain, 64, 128},
        {&ADLReg::bIIRStrength, 1, 2},       {&ADLReg::bSpikeThLow, 180, 512}, {&ADLReg::bSkinWgtSlope, 80, 0},
        {&ADLReg::bCPercentTh, 24, 12},      {&ADLReg::bCboostContourThH, 0, 192},
        {&ADLReg::bSmoothSceneChangeEn, 0, 1}, {&ADLReg::bMaxCurveDiffAllowed, 4, 4},
        {&ADLReg::bLevelHighBnd, 16, 16},    {&ADLReg::bSkinDarkWgt, 63, 63},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(fw.pADLRegSDR->*r.field, r.sdr);
        EXPECT_EQ(fw.pADLRegHDR->*r.field, r.hdr);
    }
    EXPECT_EQ(fw.u4CboostGainPre, 8192u);
    // The same identity shape as the shared curves below, at 64 times the scale: 32 * 64 = 2048.
    // The last point differs, being a full 32768 here but 511 rather than 512 there.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fw.waTCurvePre[i], 2048u * i);
    EXPECT_EQ(fw.waTCurvePre[16], 32768u);
    for (int i = 0; i < 17; ++i) {
        const uint32_t id = i == 16 ? 511u : 32u * i;
        EXPECT_EQ(fw.pDCsharedata->preTargetCurve[i], id);
        EXPECT_EQ(fw.pDCsharedata->preFinalCurve[i], id);
    }
}

TEST(DcTuning, HdrModeSwitchesTheWorkingSetAndForcesACut) {
    CPQDCFW fw;
    fw.pADLReg->bYGammaIdx2 = 5;  // host write to the working set
    // The mode has not changed, so nothing is reloaded: the host's write survives and no scene cut
    // is forced.
    fw.vLoadFWSettings(0);
    EXPECT_EQ(fw.pADLReg->bForceScenceChangeEn, 0u);
    EXPECT_EQ(fw.pADLReg->bYGammaIdx2, 5u);

    fw.vLoadFWSettings(1);
    // Compares words 11 to 86 only; the first eleven are left out of the check.
    EXPECT_EQ(std::memcmp(words(fw.pADLReg) + 11, words(fw.pADLRegHDR) + 11, (87 - 11) * 4), 0);
    EXPECT_EQ(fw.pADLReg->bForceScenceChangeEn, 1u);
    EXPECT_EQ(fw.u4PreHDRMode, 1u);

    // Cleared by hand, so that the next two loads show whether the flag is raised again: not for
    // the same mode, but for a new one.
    fw.pADLReg->bForceScenceChangeEn = 0;
    fw.vLoadFWSettings(1);
    EXPECT_EQ(fw.pADLReg->bForceScenceChangeEn, 0u);
    fw.vLoadFWSettings(2);  // another HDR mode reloads and forces again
    EXPECT_EQ(fw.pADLReg->bForceScenceChangeEn, 1u);
    // The reload overwrites the working set from the SDR set. The host's value was only ever in
    // the working set, so it is lost.
    fw.vLoadFWSettings(0);
    EXPECT_EQ(fw.pADLReg->bAPLDiffThreshold, 64u);
    EXPECT_EQ(fw.pADLReg->bYGammaIdx2, 0u);  // the host's value fell back
}

TEST(DcTuning, CustValuesReachTheirSets) {
    LogCapture log;
    CPQDCFW fw;
    fw.onInitPlatform(ADLInitParam{}, nullptr);
    const Cust mode = vt_test::cust_mode();
    // Without a customer library the load leaves one log line and the built-in threshold of 10.
    if (mode == Cust::None) {
        EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] [WARNING] No libvistune_cust.so"), 1);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].prio, 6);
        EXPECT_EQ(log.lines()[0].text, "[VISTUNE] [WARNING] No libvistune_cust.so");
        EXPECT_EQ(fw.pADLRegSDR->bMaxDiffThreshold, 10u);
        return;
    }
    // Base library names are found in both situations.
    EXPECT_EQ(fw.pADLReg->bMaxDiffThreshold, 12u);
    // ScenceChangeTh1 reaches the SDR set and the working set, while the HDR set keeps 10.
    EXPECT_EQ(fw.pADLRegSDR->bMaxDiffThreshold, 12u);
    EXPECT_EQ(fw.pADLRegHDR->bMaxDiffThreshold, 10u);
    EXPECT_EQ(fw.pADLRegHDR->bBSLevel, 2u);
    EXPECT_EQ(fw.pADLReg->bBSLevel, 1u);
    EXPECT_EQ(log.count("ZUVuvovo", "[VISTUNE] Load ScenceChangeTh1[12]"), 1);
    // The base library leaves the black region switch at 1; the checks after this return need the
    // fuller set of names.
    if (mode == Cust::Base) {
        EXPECT_EQ(fw.pADLReg->bBSOnOff, 1u);
        return;
    }
    EXPECT_EQ(fw.pADLReg->bBSOnOff, 0u);
    EXPECT_EQ(fw.pADLRegSDR->bMIDACGain, 100u);
    EXPECT_EQ(fw.pADLRegSDR->bMIDDCGain, 50u);
    EXPECT_EQ(fw.pADLRegSDR->bYGammaIdx1, 3u);
    EXPECT_EQ(fw.pADLRegHDR->bBSOnOff, 1u);  // a plain name never reaches the HDR set
    // "HDR_" names reach the HDR set only.
    EXPECT_EQ(fw.pADLRegHDR->bWSACGain, 77u);
    EXPECT_EQ(fw.pADLRegHDR->bADLWeight1, 9u);
    EXPECT_EQ(fw.pADLReg->bWSACGain, 64u);
    EXPECT_EQ(fw.pADLRegSDR->bADLWeight1, 6u);
    // The mid DC gain is looked up before the mid AC gain.
    int dc = -1, ac = -1, n = 0;
    for (const auto& l : log.lines()) {
        if (l.text == "[VISTUNE] Load MiddleRegionGain2[50]") dc = n;
        if (l.text == "[VISTUNE] Load MiddleRegionGain[100]") ac = n;
        EXPECT_EQ(l.tag, "ZUVuvovo");
        EXPECT_EQ(l.prio, 3);
        ++n;
    }
    // Both positions start at -1, so without these checks a missing DC line would still pass the
    // order test.
    ASSERT_GE(dc, 0);
    ASSERT_GE(ac, 0);
    EXPECT_LT(dc, ac);
    EXPECT_EQ(log.count("ZUVuvovo", "Load HDR_WhiteRegionGain[77]"), 1);
    EXPECT_EQ(log.count_tag("ZUVuvovo"), 8);

    // ADLInitialize restores the built-in values everywhere.
    fw.ADLInitialize();
    EXPECT_EQ(fw.pADLRegSDR->bMIDACGain, 128u);
    EXPECT_EQ(fw.pADLRegHDR->bWSACGain, 128u);
}

// With a customer library, the second load carries the working set's 300 into the SDR set. Without
// one the SDR set keeps its default of 280. The register has to be one that no customer value
// overwrites, or the copied 300 could not be seen.
TEST(DcTuning, CustSecondLoadCopiesHostWritesToTheSdrSet) {
    CPQDCFW fw;
    fw.onInitPlatform(ADLInitParam{}, nullptr);
    fw.pADLReg->bSpikeThHigh = 300;  // no customer symbol
    fw.onInitPlatform(ADLInitParam{}, nullptr);
    EXPECT_EQ(fw.pADLRegSDR->bSpikeThHigh, vt_test::cust_mode() == Cust::None ? 280u : 300u);
}

}  // namespace
