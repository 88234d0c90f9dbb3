// Dynamic contrast: the display's 17-point global luma curve, with its
// chroma-boost, contour and skin settings, from the global tone block's
// 17-bin luma histogram (CPQDCFW), and a software model of those statistics
// from an RGB picture (CPQDCHistogram).
//
// Curves are 17 points on a 9-bit scale: point i stands for input level 32*i
// and the identity curve is 0, 32, ..., 480, 511. Histograms handed to the
// curve stages are normalised to a total of 512. The temporal filter keeps
// the curve times 64.
//
// Every host record is a plain sequence of unsigned 32-bit words; the
// static_asserts below pin the sizes and the offsets the host relies on.
#ifndef VISTUNE_DC_H
#define VISTUNE_DC_H

#include <cstddef>
#include <cstdint>

#include "vistune/export.h"

// ===========================================================================
// Register set and hand-over records
// ===========================================================================

// One tuning register set. The object holds three: the working set every
// stage reads, and stored SDR and HDR sets that the working set is switched
// to when a frame's HDR mode changes. Words 7-10 and 39 are also rewritten
// by the frame calculation in the working set.
struct ADLReg {
    uint32_t bALOnOff;               // 0: the curve stays the identity
    uint32_t bBSOnOff;
    uint32_t bWSOnOff;
    uint32_t bStrongBSOffset;
    uint32_t bStrongWSOffset;
    uint32_t bBSAdaptiveLmt;
    uint32_t bWSAdaptiveLmt;
    uint32_t bLevelLowBnd;           // curve points above it ...
    uint32_t bLevelHighBnd;          // ... and below it are computed
    uint32_t bADLSceneChange;        // this frame's scene-change result
    uint32_t bForceScenceChangeEn;   // one-shot forced scene change
    uint32_t bForceScenceChange2En;  // 1: bForceScenceChange2 overrides the detector
    uint32_t bForceScenceChange2;
    uint32_t bMaxDiffThreshold;
    uint32_t bTotalDiffThreshold;
    uint32_t bAPLDiffThreshold;
    uint32_t bADLWeight1;            // histogram smoothing weights
    uint32_t bADLWeight2;
    uint32_t bADLWeight3;
    uint32_t bMIDACGain;
    uint32_t bMIDDCGain;
    uint32_t bBSDCGain;
    uint32_t bBSACGain;
    uint32_t bBSLevel;
    uint32_t bBSRatio;
    uint32_t bBSOffsetThL;
    uint32_t bBSOffsetThH;
    uint32_t bBSOffsetL;
    uint32_t bBSOffsetH;
    uint32_t bWSDCGain;
    uint32_t bWSACGain;
    uint32_t bWSLevel;
    uint32_t bWSRatio;
    uint32_t bWSOffsetThL;
    uint32_t bWSOffsetThH;
    uint32_t bWSOffsetL;
    uint32_t bWSOffsetH;
    uint32_t bYGammaIdx1;            // user curve 1: 0 none, 1..10
    uint32_t bYGammaIdx2;            // user curve 2: 0 none, 1..12
    uint32_t bIIRStrength;           // temporal filter weight out of 64
    uint32_t bSpikeWeightLowBnd;
    uint32_t bSpikeThLow;
    uint32_t bSpikeThHigh;
    uint32_t bSpikeBlendmethod;
    uint32_t bIIRStrengthSpike;
    uint32_t bSkinBlendmethod;
    uint32_t bIIRStrengthSkin;
    uint32_t bSkinWgtSlope;          // 4 fraction bits
    uint32_t bHistDiffEn;            // 1: luma minus contour histogram feeds the curve
    uint32_t bContourHistEn;
    uint32_t bCPercentTh;
    uint32_t bCPercentSlope;
    uint32_t bCStepUpperBnd;
    uint32_t bContourFallbackThL;
    uint32_t bContourFallbackSlope;
    uint32_t SceneProcEn;
    uint32_t DarkSceneTh;
    uint32_t DarkSceneSlope;
    uint32_t DarkDCGain;
    uint32_t DarkACGain;
    uint32_t BinomialTh;
    uint32_t BinomialSlope;
    uint32_t BinomialDCGain;
    uint32_t BinomialACGain;
    uint32_t bCtrlCboostGainEn;
    uint32_t bCboostGainL;
    uint32_t bCboostGainH;
    uint32_t bCboostContourThL;
    uint32_t bCboostContourThH;
    uint32_t bIIRStrengthCboost;
    uint32_t bEnforceIIRCboostEn;
    uint32_t bCtrlContourWgtEn;
    uint32_t bAdapCboostGainEn;
    uint32_t bContourEdsSlope;
    uint32_t bContourEdsTh;
    uint32_t bDiffCountSlope;
    uint32_t bDiffCountTh;
    uint32_t bNoiseEdsSlope;
    uint32_t bNoiseEdsTh;
    uint32_t bSignChangeSlope;
    uint32_t bSignChangeTh;
    uint32_t bCtrlPixelSkinEn;
    uint32_t bSkinConfEn;
    uint32_t bSkinBrightWgt;
    uint32_t bSkinDarkWgt;
    uint32_t bSmoothSceneChangeEn;   // 1: rate-limited change on a cut; 0: filter and hold
    uint32_t bMaxCurveDiffAllowed;   // largest curve step per frame on a cut
};
static_assert(sizeof(ADLReg) == 87 * 4, "ADLReg is 87 words");
VT_WORD_AT(ADLReg, bLevelLowBnd, 7);
VT_WORD_AT(ADLReg, bADLSceneChange, 9);
VT_WORD_AT(ADLReg, bMIDACGain, 19);
VT_WORD_AT(ADLReg, bYGammaIdx1, 37);
VT_WORD_AT(ADLReg, bIIRStrength, 39);
VT_WORD_AT(ADLReg, bHistDiffEn, 48);
VT_WORD_AT(ADLReg, SceneProcEn, 55);
VT_WORD_AT(ADLReg, bCtrlCboostGainEn, 64);
VT_WORD_AT(ADLReg, bCtrlPixelSkinEn, 81);
VT_WORD_AT(ADLReg, bSmoothSceneChangeEn, 85);
VT_WORD_AT(ADLReg, bMaxCurveDiffAllowed, 86);

// The temporal filter's last target and output curves; moved between
// instances by the host.
struct DCsharedata {
    uint32_t preTargetCurve[17];
    uint32_t preFinalCurve[17];  // point 0 is 0, point 16 is 511
};
static_assert(sizeof(DCsharedata) == 34 * 4, "DCsharedata is 34 words");
VT_WORD_AT(DCsharedata, preFinalCurve, 17);

// The filter state and the previous frame's measurements.
struct DCPreTempData {
    uint32_t waTCurvePre[17];  // filtered curve times 64
    uint32_t wHistPre[17];     // held as 16 bits: upper half dropped when taken in
    uint32_t u4PreAPL;
    uint32_t u4SkinRatioPre;
    uint32_t u4SpikeWeightPre;
};
static_assert(sizeof(DCPreTempData) == 37 * 4, "DCPreTempData is 37 words");
VT_WORD_AT(DCPreTempData, wHistPre, 17);
VT_WORD_AT(DCPreTempData, u4PreAPL, 34);
VT_WORD_AT(DCPreTempData, u4SpikeWeightPre, 36);

// Parameter types of onInitPlatform; the class reads nothing of them.
struct ADLInitParam {
    uint32_t reserved;
};
struct ADLInitReg {
    uint32_t reserved;
};

// ===========================================================================
// Frame input and output
// ===========================================================================

struct ADLInput {
    uint32_t LumaHist[17];         // bin i centred at 8-bit luma 16*i
    uint32_t LumaSum;
    uint32_t ColorHist;            // skin-coloured pixels
    uint32_t ImgArea;              // pixels
    uint32_t LmtFullSwitch;        // 0: limited-range statistics
    uint32_t VideoImgSwitch;       // 1: still image
    uint32_t dync_cboost_yoffset;
    uint32_t ContourHist[17];
    uint32_t HDR_Mode;             // 0: SDR
};
static_assert(sizeof(ADLInput) == 41 * 4, "ADLInput is 41 words");
VT_WORD_AT(ADLInput, LumaSum, 17);
VT_WORD_AT(ADLInput, ImgArea, 19);
VT_WORD_AT(ADLInput, dync_cboost_yoffset, 22);
VT_WORD_AT(ADLInput, ContourHist, 23);
VT_WORD_AT(ADLInput, HDR_Mode, 40);

// Words 20-31 are written only in frames with the curve switched on; words
// 18, 19, 32 and 33 are never written.
struct ADLOutput {
    uint32_t LumaCurve[17];  // 0..511; always written
    uint32_t dync_cboost_yoffset;
    uint32_t dync_bypass;
    uint32_t new_boost_lmt_l;
    uint32_t cboost_gain;    // 128 = neutral
    uint32_t contour_eds_slope;
    uint32_t contour_eds_th;
    uint32_t diffcount_slope;
    uint32_t diffcount_th;
    uint32_t noise_eds_slope;
    uint32_t noise_eds_th;
    uint32_t signchange_slope;
    uint32_t signchange_th;
    uint32_t skin_conf_en;
    uint32_t w1_skin_bright_wgt;
    uint32_t w1_skin_dark_wgt;
    uint32_t dync_cboost_yoffset_sel;
    uint32_t dync_cboost_yconst;
};
static_assert(sizeof(ADLOutput) == 34 * 4, "ADLOutput is 34 words");
VT_WORD_AT(ADLOutput, dync_cboost_yoffset, 17);
VT_WORD_AT(ADLOutput, cboost_gain, 20);
VT_WORD_AT(ADLOutput, skin_conf_en, 29);
VT_WORD_AT(ADLOutput, dync_cboost_yconst, 33);

// The region both pipes of a split frame measure, as each pipe reports it.
struct DualInfoDync {
    uint32_t OverlapLumaSum[2];
    uint32_t OverlapContourHist[2][17];
    uint32_t OverlapLumaHist[2][17];
};
static_assert(sizeof(DualInfoDync) == 70 * 4, "DualInfoDync is 70 words");
VT_WORD_AT(DualInfoDync, OverlapContourHist, 2);
VT_WORD_AT(DualInfoDync, OverlapLumaHist, 36);

// ===========================================================================
// Engine
// ===========================================================================

// Log mask bits of CPQDCFW::u4LogMask (tag "PQ_ADL").
enum : uint32_t {
    kDcLogEntry = 1u,        // entry line of each operation
    kDcLogFrameDump = 2u,    // per-frame dump of input, registers and carried data
    kDcLogFinalDump = 4u,    // final output dump
    kDcLogDetail = 16u,      // detail lines of every operation
};

// The dynamic-contrast engine. Members are public, in layout order; the host
// writes u4LogMask directly. All instances share one smoothing-kernel cache,
// so the host drives the class from one thread at a time.
class VISTUNE_API CPQDCFW {
public:
    CPQDCFW();
    ~CPQDCFW();
    CPQDCFW(const CPQDCFW&) = delete;
    CPQDCFW& operator=(const CPQDCFW&) = delete;

    // --- Set-up and tuning ---
    // Built-in defaults into all three register sets; resets the carried state.
    void ADLInitialize();
    // Customer values: plain names into the working and SDR sets, "HDR_"
    // names into the HDR set. Neither argument is read.
    void onInitPlatform(ADLInitParam const& param, ADLInitReg* reg);
    // Switches the working set when the HDR mode changes (forcing a cut).
    void vLoadFWSettings(unsigned int HDR_Mode);

    // --- Frame ---
    void onCalculate(ADLInput const& in, ADLOutput* out);
    void BasicInfoCal(unsigned int LumaSum, unsigned int ImgArea, unsigned int ColorHist,
                      unsigned int* apl, unsigned int* skinRatio);
    void LmtFullSettings1(unsigned int LmtFullSwitch, unsigned int ImgArea, unsigned int const* LumaHist,
                          unsigned int const* ContourHist, ADLOutput* out);
    void HistLmt2Full(unsigned int LmtFullSwitch, unsigned int ImgArea, unsigned int const* hist,
                      unsigned int* fullHist);
    void vContourStatistics(unsigned int LmtFullSwitch, unsigned int const* LumaHist,
                            unsigned int const* ContourHist);
    void vControlHWSettings(ADLOutput* out);
    void bHistogramNormalization(unsigned int const* hist, unsigned short* out, unsigned char bins,
                                 unsigned short base);
    void u1DrvGetLumaHistWeight(unsigned int const* hist, unsigned short* out, unsigned short base);
    void vDrvGetBlackWhiteIndex(unsigned short const* hist);

    // --- Scene change and temporal filter ---
    unsigned int bDrvADLDetectSceneChanged(unsigned short const* hist, unsigned int APL,
                                           unsigned int VideoImgSwitch);
    void vDrvADLLumaCurveLowPass(unsigned short const* curve, unsigned int* out);

    // --- Equalisation curve ---
    void LocalHistEqualized(unsigned short const* hist, unsigned int lmtFull, unsigned short* curve);
    void vDrvDynamicADLPara();
    void vDrvDynamicBSOffset();
    void vDrvDynamicWSOffset();
    void vDrvADLBuildDefault(unsigned short* curve);
    // Rebuilds the shared kernel into `kernel` when the weights changed.
    void LowPassFilter(unsigned int* kernel);
    void HistFIR(unsigned short const* hist, unsigned short* fir, unsigned int* kernel);
    void ComputeSceneIdx(unsigned short const* hist);
    void SceneSettings(unsigned int* bsDC, unsigned int* bsAC, unsigned int* wsDC, unsigned int* wsAC,
                       unsigned int* midDC, unsigned int* midAC, unsigned int* bsRatio,
                       unsigned int* wsRatio);
    void SceneHistProc(unsigned short const* hist, unsigned short* fir);
    void StepFull2Lmt(unsigned int lmtFull, unsigned short* step);
    void vContourStepProc(unsigned int lmtFull, unsigned short* step);

    // --- Post-processing and user curves ---
    void vContourLumaCurve(unsigned short const* in, unsigned short* out);
    unsigned int vSpikeLumaWeight(unsigned short const* hist);
    void vSpikeLumaCurve(unsigned short const* in, unsigned short* out, unsigned short const* hist);
    unsigned int vAdapSecondLumaWeight(unsigned int skinRatio);
    void vBuildSecondLumaCurve(unsigned short const* in, unsigned short* out, unsigned int skinRatio);
    void vDrvApplyUserCurve1(unsigned short* curve, unsigned char index);
    void vDrvApplyUserCurve2(unsigned short* curve, unsigned char index);

    // --- Hand-over and dual pipe (a null record is logged and ignored) ---
    void initDCShareMemory();
    void setShareMemory(DCsharedata* p);
    void getShareMemory(DCsharedata* p);
    void refreshOutput(ADLOutput* out, DCsharedata* p);
    void setDCPreTempData(DCPreTempData* p);
    void getDCPreTempData(DCPreTempData* p);
    void combineDyncDualPipeInput(ADLInput& pipe0, ADLInput& pipe1, ADLInput& full, DualInfoDync& info,
                                  int, int, int, int);

    // --- Members, in layout order ---
    uint32_t session_switch;     // frames left in which the filter restarts from the shared curves
    ADLReg* pADLReg;             // working set
    ADLReg* pADLRegSDR;
    ADLReg* pADLRegHDR;
    DCsharedata* pDCsharedata;
    uint32_t u4LogMask;
    uint32_t dwFullHist[17];
    uint16_t waHistWeight[17];   // normalised histogram, total 512
    uint16_t waHECurve[17];
    uint16_t waContourCurve[17];
    uint16_t waSpikeCurve[17];
    uint16_t waSkinCurve[17];    // target curve of the temporal filter
    uint32_t u4APL;
    uint32_t u4SkinRatio;        // 256 = all pixels
    uint8_t bParamChange;        // the frame rebuilt the smoothing kernel
    uint8_t bBlackIndex;
    uint8_t bWhiteIndex;
    uint8_t bBSOffset;
    uint8_t bWSOffset;
    uint32_t waTCurvePre[17];    // filter state, curve times 64
    uint32_t u4PreAPL;
    uint16_t wHistPre[17];
    uint32_t u4SkinRatioPre;
    uint32_t u4SpikeWeightPre;
    uint32_t u4FrameCnt;
    uint16_t DarkSceneIdx;       // 0..256
    uint16_t BinomialIdx;        // 0..256
    uint16_t wContourConf[16];
    uint32_t ContourConfSum;
    uint32_t ContourRatio;
    uint32_t u4PreHDRMode;
    uint32_t u4CboostGainPre;    // chroma-boost gain times 64
    uint32_t SceneChangeProcFrmCnt;
};

// Fixed user tone curves: entry n is the output (0..512) for input 2*n.
extern VISTUNE_API const uint16_t UserCurve1Table[10][257];
extern VISTUNE_API const uint16_t UserCurve2Table[12][257];

// ===========================================================================
// Statistics model
// ===========================================================================

struct DynCInput {
    const uint8_t* pImg;  // 4 bytes per pixel: R, G, B, ignored; rows packed
    int32_t ImgWidth;
    int32_t ImgHeight;
};

// The first 20 words of ADLInput.
struct DynCOutput {
    uint32_t LumaHist[17];  // each pixel adds 16, split between two bins
    uint32_t LumaSum;       // 0: not measured
    uint32_t ColorHist;     // pixels inside the skin box
    uint32_t ImgArea;       // ImgWidth * ImgHeight, low 32 bits
};
static_assert(sizeof(DynCOutput) == 20 * 4, "DynCOutput is 20 words");
VT_WORD_AT(DynCOutput, LumaSum, 17);
VT_WORD_AT(DynCOutput, ImgArea, 19);

// Measures 8-bit RGB pictures as the display hardware does for CPQDCFW.
// Luma and chroma are the full-range BT.601 forms in double precision; each
// of Y, Cb and Cr is the sum of its three terms plus 0.5 truncated toward
// zero, then Cb and Cr add 128; all three are limited to 0..255. So pixel
// (51, 15, 0) has Cb 115 and lies outside the skin box.
class VISTUNE_API CPQDCHistogram {
public:
    CPQDCHistogram();
    ~CPQDCHistogram();
    CPQDCHistogram(const CPQDCHistogram&) = delete;
    CPQDCHistogram& operator=(const CPQDCHistogram&) = delete;

    // Writes the skin box 89, 114, 146, 179 (Cb low, Cb high, Cr low, Cr high).
    void Initialize();
    // Measures one picture of ImgWidth x ImgHeight pixels; a null output or
    // picture is logged and measures nothing.
    void Main(DynCInput const& in, DynCOutput* out);

    uint8_t bDebugLog;    // non-zero: Main logs its results; 1 after construction
    int32_t* pSkinRange;  // 4 words, owned
};

#endif
