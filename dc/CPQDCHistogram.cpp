// Software model of the dynamic contrast's statistics: the 17-bin luma
// histogram and the skin-pixel count of an 8-bit RGB picture.
#include <cstring>

#include "dc/dc_internal.h"

namespace {

// Skin box in the CbCr plane: Cb low, Cb high, Cr low, Cr high (inclusive).
constexpr int32_t kSkinBox[4] = {89, 114, 146, 179};

// Sum of the three terms plus 0.5, truncated toward zero.
int round_terms(double r, double g, double b) { return static_cast<int>(r + g + b + 0.5); }

// Blue at 255 shows why the upper limit is needed: its Cb terms give 127.5 + 0.5 = 128, and 128 +
// 128 = 256 is one past the 8-bit range.
int limit8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

CPQDCHistogram::CPQDCHistogram() : bDebugLog(1), pSkinRange(new int32_t[4]()) {}

CPQDCHistogram::~CPQDCHistogram() { delete[] pSkinRange; }

// Main calls this for each picture that has an output, so values put into pSkinRange beforehand do
// not survive into the measurement.
void CPQDCHistogram::Initialize() { std::memcpy(pSkinRange, kSkinBox, sizeof kSkinBox); }

void CPQDCHistogram::Main(DynCInput const& in, DynCOutput* out) {
    const char* f = "Main";
    if (out == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, dc::kTag, "%s: [ERROR] null output: picture ignored\n", f);
        return;
    }
    // The bins and the skin count are built with +=, so values left from an earlier picture would
    // be added in.
    std::memset(out, 0, sizeof *out);
    Initialize();
    // The product's low 32 bits, formed without signed overflow.
    out->ImgArea = static_cast<uint32_t>(static_cast<int64_t>(in.ImgWidth) * in.ImgHeight);
    if (in.pImg == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, dc::kTag, "%s: [ERROR] no picture: nothing measured\n", f);
    } else {
        for (int64_t y = 0; y < in.ImgHeight; ++y) {
            // Rows are packed without padding at 4 bytes per pixel, the fourth byte unread; the
            // 64-bit y keeps the offset from overflowing int.
            const uint8_t* row = in.pImg + y * in.ImgWidth * 4;
            for (int64_t x = 0; x < in.ImgWidth; ++x) {
                const double R = row[4 * x], G = row[4 * x + 1], B = row[4 * x + 2];
                const int Y = limit8(round_terms(0.299 * R, 0.587 * G, 0.114 * B));
                // The 128 is added after the truncation, which matters for negative sums: -10.2
                // becomes -9.7, then -9, and ends as 119, while adding 128 first would give 118.
                const int Cb = limit8(round_terms(-0.168736 * R, -0.331264 * G, 0.5 * B) + 128);
                const int Cr = limit8(round_terms(0.5 * R, -0.418688 * G, -0.081312 * B) + 128);
                // Each pixel shares a weight of 16 between two neighbouring bins. Y = 200 gives b
                // = 12 and frac = 8, so bins 12 and 13 get 8 each; Y = 255 puts 1 in bin 15 and 15
                // in bin 16, the last one.
                const int b = Y >> 4, frac = Y & 15;
                out->LumaHist[b] += static_cast<uint32_t>(16 - frac);
                out->LumaHist[b + 1] += static_cast<uint32_t>(frac);
                if (Cb >= pSkinRange[0] && Cb <= pSkinRange[1] && Cr >= pSkinRange[2] && Cr <= pSkinRange[3])
                    out->ColorHist += 1;
            }
        }
    }
    // The results are complete by now, so switching the log off changes nothing in the output.
    if (bDebugLog == 0) return;
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] LumaHist\n", f);
    for (int i = 0; i < dc::kPoints; ++i)
        __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] [ %d ] %10d\n", f, i, out->LumaHist[i]);
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] LumaSum = %d\n", f, out->LumaSum);
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] ColorHist = %d\n", f, out->ColorHist);
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] ImgArea = %d\n", f, out->ImgArea);
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] skin Cb lowerbound = %d\n", f, pSkinRange[0]);
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] skin Cb upperbound = %d\n", f, pSkinRange[1]);
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] skin Cr lowerbound = %d\n", f, pSkinRange[2]);
    __android_log_print(ANDROID_LOG_DEBUG, dc::kTag, "%s: [INFO] skin Cr upperbound = %d\n", f, pSkinRange[3]);
}
