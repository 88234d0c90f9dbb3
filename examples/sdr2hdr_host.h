// The SDR-to-HDR object as a host sets it up and feeds it: the log-level
// service and category names, the one-time set-up with the built-in tuning,
// an SDR stream's set-up, then frames whose histograms (every bin populated)
// and network outputs change with the scene. Shared by the example host, the
// benchmark and the allocation test.
#ifndef VISTUNE_EXAMPLES_SDR2HDR_HOST_H
#define VISTUNE_EXAMPLES_SDR2HDR_HOST_H

#include <cstdint>
#include <cstring>
#include <memory>

#include "vistune/common.h"
#include "vistune/sdr2hdr.h"

struct Sdr2HdrHost {
    std::unique_ptr<CPQSDR2HDRFW> fw{new CPQSDR2HDRFW()};
    std::unique_ptr<SDR2HDRINPUT> in{new SDR2HDRINPUT()};
    std::unique_ptr<SDR2HDROUTPUT> out{new SDR2HDROUTPUT()};
    int frames = 0;

    // A BT.709 SDR stream of 1920 x 1080 on a panel of `panelNits`, every
    // log category quiet.
    explicit Sdr2HdrHost(uint32_t panelNits, int useCase = 0) {
        static const char* const names[8] = {
            "SDR2HDREntryFlag",        "SDR2HDRInputSDR2HDRINPUTSDR2HDRFWReg",
            "SDR2HDRMemberVariable",   "SDR2HDROutputSDR2HDROUTPUT",
            "SDR2HDROutputGainCurve",  "SDR2HDRTime",
            "SDR2HDRContentFrame",     "SDR2HDRContentStream",
        };
        fw->pPQLoggingMechanism = new PQLoggingMechanism(8);
        fw->log_tag = new char*[8];
        for (int i = 0; i < 8; ++i) fw->log_tag[i] = const_cast<char*>(names[i]);
        fw->onInitCommon();
        fw->initSDR2HDRRegEntry();
        int sel = 0;
        fw->Application_Selector(static_cast<APPLICATION_E>(useCase), &sel);

        in->cwidth = in->wholefbwidth = 1920;
        in->cheight = in->wholefbheight = 1080;
        in->HDR2SDR_STMDInfo.u4ColorPrimaries = 1;
        in->HDR2SDR_STMDInfo.u4TransformCharacter = 1;
        in->HDR2SDR_STMDInfo.u4MatrixCoeffs = 1;
        in->panel_spec.panel_nits = panelNits;
        in->panel_spec.gamut = 2;
        in->application = static_cast<APPLICATION_E>(useCase);
        in->hist_end_x = 1919;
        fw->onInitPlatform(in.get(), out.get());
    }

    // The next frame's statistics: a new scene every 12 frames, darker and
    // brighter in turn, with the network's proposal following it.
    void next_input() {
        const uint32_t scene = static_cast<uint32_t>(frames / 12);
        const uint32_t peak = 8u + (scene * 19u) % 48u;  // brightest populated bin
        uint32_t total = 0;
        for (uint32_t i = 0; i < 57; ++i) {
            const uint32_t d = i > peak ? i - peak : peak - i;
            const uint32_t count = 400u + 30000u / (1u + d * d) + ((i * 7u + scene + static_cast<uint32_t>(frames)) % 13u) * 50u;
            in->RGBmaxHistogram_1[i] = count << 10;
            total += count;
        }
        (void)total;
        in->iHWReg.reg_hist_en = 1;
        for (int k = 0; k < 16; ++k)
            in->outAIHDR.Slope[k] = static_cast<uint8_t>(140u + (scene * 11u + static_cast<uint32_t>(k) * 3u) % 60u);
        for (int k = 0; k < 15; ++k)
            in->outAISCENE.Scene_Probability[k] = (scene * 37u + static_cast<uint32_t>(k) * 17u) % 110u;
    }

    // One dynamic frame; the record goes back in with the next input.
    void frame() {
        next_input();
        fw->onDynamicCalculate(in.get(), out.get());
        in->SDR2HDRFW_FBMV = out->SDR2HDRFW_FBMV;
        ++frames;
    }

    // One static frame on the state the object holds.
    void static_frame() {
        next_input();
        fw->onStaticCalculate(in.get(), out.get());
        ++frames;
    }
};

#endif
