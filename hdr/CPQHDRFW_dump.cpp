// HDR10/HLG dual-pipe histogram merge and the register dump to a host stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hdr/hdr10_internal.h"
#include "platform/vistune_platform.h"
#include "vistune/common.h"
#include "hdr/hdr_shared.h"
#include "vistune/hdr.h"

using namespace vt::hdr10;

namespace {

// Adds the histograms of a frame's two pipes and writes the HDR state as named words to a host
// stream. onHistogramMerge stands alone and logs its inputs only under the detail flag.
// DumpRegToFile walks one name table through three blocks in a row, registers, input and output,
// so its order has to match the table's. It also relies on RGBmaxHistogram, which the frame driver
// fills before it processes a frame.
constexpr int kBins = 57;

// Counts print with their low ten bits dropped, so a raw 5120 shows as 5 and anything under 1024
// as 0. h must hold at least 57 entries.
void log_bins(char const* fn, char const* title, unsigned int const* h) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s \n", fn, title);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  bin   ", fn);
    for (int i = 0; i < kBins; ++i) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %9d ", fn, i);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: \n", fn);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s:  count ", fn);
    for (int i = 0; i < kBins; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %9d ", fn, static_cast<int>(h[i] >> 10));
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: \n", fn);
}

}  // namespace

namespace vt {
namespace hdr10 {

void dump_words(FILE* fp, char const* const* names, uint32_t const* words, int count, bool echo) {
    char line[160];
    for (int i = 0; i < count; ++i) {
        // Restarting at 0 makes each word overwrite the last, so line holds one register at a time
        // and both streams get the same text.
        int off = 0;
        DumpRegToBuffer(names[i], static_cast<int>(words[i]), line, off, static_cast<int>(sizeof line));
        if (echo) std::fputs(line, stdout);
        std::fputs(line, fp);
    }
}

}  // namespace hdr10
}  // namespace vt

void CPQHDRFW::onHistogramMerge(unsigned int* left, unsigned int* right, unsigned int* merged) {
    char const* fn = "onHistogramMerge";
    const uint32_t dbg = pHDRFWReg->DebugFlags;
    enter(pHDRFWReg, fn, "[ onHistogramMerge ]");
    if (!left || !right || !merged) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: NULL histogram\n", fn);
        return;
    }
    vt::hdr::merge_histograms(left, right, merged);
    const unsigned int* sum = merged;

    if (dbg & kDbgDetail) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag,
                            "%s: original RGBmaxHistogram = %d, Processed RGBmaxHistogram = %d \n", fn,
                            static_cast<int>(sum[0]), static_cast<int>(sum[0] >> 10));
        // Inputs that alias the output already show the sums.
        log_bins(fn, "RGBmaxHistogram_Left", left);
        log_bins(fn, "RGBmaxHistogram_Right", right);
    }
}

void CPQHDRFW::DumpRegToFile(FILE* fp, DHDRINPUT* input, DHDROUTPUT* output) {
    enter(pHDRFWReg, "DumpRegToFile", "[ DumpRegToFile ]");
    if (!fp) {
        std::fputs("Couldn't open HDR10 DumpRegFile fb\n", stdout);
        return;
    }
    if (!input || !output) {
        // With both pointers null this reports the input, as the output is named only when input
        // is set.
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s is NULL\n", "DumpRegToFile", input ? "output" : "input");
        return;
    }
    // Show the histogram as the frame received it; the frame rewrote the bins into counts.
    std::memcpy(input->RGBmaxHistogram_1, RGBmaxHistogram, sizeof input->RGBmaxHistogram_1);

    std::fputs("____mdp_section_start____\n", fp);
    const Words<HDRFWReg> reg(*pHDRFWReg);
    dump_words(fp, HDRInternalReg_Dump_cmparam, reg.w, reg.kCount, true);
    Words<DHDRINPUT> in(*input);
    // The one-byte colour-correction flag shows its value, not the padding beside it.
    in.w[offsetof(DHDRINPUT, ccorr_en) / 4] = input->ccorr_en;
    // The input's names start right after the register block's, so the offset is the register word
    // count; the output's offset below adds the input's count.
    dump_words(fp, HDRInternalReg_Dump_cmparam + Words<HDRFWReg>::kCount, in.w, in.kCount, true);
    const Words<DHDROUTPUT> out(*output);
    dump_words(fp, HDRInternalReg_Dump_cmparam + Words<HDRFWReg>::kCount + Words<DHDRINPUT>::kCount, out.w,
               out.kCount, true);
    std::fputs("____mdp_section_end____", fp);
}
