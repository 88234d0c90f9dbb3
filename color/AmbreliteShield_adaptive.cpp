// Blue-light filter, adaptive mode: the strength chosen per frame from the
// host's picture index, chromaticity and a 16-bin brightness histogram.
#include <cmath>
#include <cstdint>

#include "color/color_internal.h"
#include "common/vt_math.h"
#include "vistune_platform.h"

using namespace vt::color;

namespace {

constexpr char const kFn[] = "onCalculate_intelligent";
constexpr int kBins = 16;

// Mean brightness of the histogram (bin centres 16 i + 7.5), 0 when empty.
int mean_brightness(int const* hist, float* sum_out, int64_t* count_out) {
    float sum = 0.0f;
    // 64 bits wide because sixteen int counts can add up to more than an int holds.
    int64_t count = 0;
    for (int i = 0; i < kBins; ++i) {
        sum = static_cast<float>(sum + (16.0 * i + 7.5) * hist[i]);
        count += hist[i];
    }
    *sum_out = sum;
    *count_out = count;
    // Guards the division below. The 0 makes an empty histogram count as black, which takes the
    // low-brightness branch whenever vavg_th is positive.
    if (count == 0) return 0;
    // With 900 pixels in bin 2 and 100 in bin 3 the sum is 900 * 39.5 + 100 * 55.5 = 41100, and
    // 41100 / 1000 = 41.1 rounds to 41.
    const int v = vt::sat_round<int>(sum / static_cast<float>(count));
    return v < 255 ? v : 255;
}

RGB_XYZ panel_of(AmbreliteReg const& r) {
    // The values are matched by position, so this order has to follow the member order of RGB_XYZ.
    return {r.RX, r.RY, r.RZ, r.GX, r.GY, r.GZ, r.BX, r.BY, r.BZ, r.WX, r.WY, r.WZ};
}

}  // namespace

void AmbreliteShield::onInitCommon_intelligent(AmbreliteInitParam const& param) {
    initCommon(param, true, "onInitCommon_intelligent");
}

// Picks a strength and a modulation ratio for the frame, then lets onCalculate produce the
// registers. index, CctX and CctY are members that are limited here and written back, the last two
// also after calibration, so the next call starts from the changed values unless the host sets
// them again. A null pointer returns early and leaves Result as it was.
void AmbreliteShield::onCalculate_intelligent(ColorRegisters const& in, ColorRegisters* out, int const* hist) {
    if (out == nullptr || hist == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: null output or histogram ignored", kFn);
        return;
    }
    AmbreliteReg& r = *Reg;
    const bool log = LogLevel < kLogPrint;
    // Two branches override ash_mod_ratio for the length of their onCalculate call and then put
    // this value back. Without that, one dark or warm frame would leave 0 behind for later cool
    // frames.
    const float saved = r.ash_mod_ratio;
    index = static_cast<float>(vt::clamp<double>(index, 0.0, 0.5));
    CctX = static_cast<float>(vt::clamp<double>(CctX, 0.15, 0.68));
    CctY = static_cast<float>(vt::clamp<double>(CctY, 0.05, 0.71));
    if (r.cali_en == 1) {
        float xyz[3] = {CctX, CctY, 1.0f - CctX - CctY}, moved[3];
        xy_cali_by_panel(RefPanel, panel_of(r), xyz, moved);
        CctX = moved[0];
        CctY = moved[1];
        if (log)
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: xyzout[0]=%f xyzout[1]=%f xyzout[2]=%f ", kFn,
                                moved[0], moved[1], moved[2]);
    }
    int cct = 0;
    xy_to_Color_Temperature_intelligent(CctX, CctY, cct);
    float vsum;
    int64_t count;
    const int vavg = mean_brightness(hist, &vsum, &count);
    if (log)
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: V_sum=%f bin_cnt=%d V_avg=%d ", kFn, vsum,
                            static_cast<int>(vt::clamp<int64_t>(count, INT32_MIN, INT32_MAX)), vavg);
    const float blhi = index * r.index_cali;
    if (log)
        __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: index=%f index2=%f index_cali=%f ", kFn, index, blhi,
                            r.index_cali);

    // Tested first, so a dark picture gets lowv_level whatever its index. An average equal to the
    // threshold counts as bright enough and moves on to the index test.
    if (vavg < r.vavg_th) {
        r.ash_mod_ratio = 0.0f;
        setStrength(r.lowv_level);
        if (log) {
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: ash_mod_ratio=%f Vavg=%d lowv_level=%d", kFn,
                                r.ash_mod_ratio, r.vavg_th, r.lowv_level);
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Group low Vavg ", kFn);
        }
        onCalculate(in, out);
        r.ash_mod_ratio = saved;
    } else if (blhi < r.blhi_th) {
        // Ones at 0, 4 and 8 make an identity matrix. This branch does not call setStrength, so
        // the strength set earlier stays, and it leaves ash_mod_ratio alone, so nothing needs
        // restoring.
        for (int i = 0; i < 9; ++i) r.CCORR[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        onCalculate(in, out);
        if (log) {
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: CCT=%d, BLHI=%f ", kFn, cct, blhi);
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: Group 1 ", kFn);
        }
    } else {
        int level = levelcurve(blhi, r.ash_level_para1, r.ash_level_para2, r.ash_level_para3);
        if (log)
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag,
                                "%s: level = %d, ash_level_para1=%f, ash_level_para2=%f, ash_level_para3=%f, "
                                "CCT=%d, BLHI=%f ",
                                kFn, level, r.ash_level_para1, r.ash_level_para2, r.ash_level_para3, cct, blhi);
        // Limited after the log line, which therefore shows the curve's raw result: a level of 300
        // is logged as 300 and applied as 255.
        level = vt::clamp(level, 0, 255);
        // A temperature equal to cct_th counts as cool and keeps the tuned ratio; anything lower
        // runs with 0.
        const bool cool = cct >= r.cct_th;
        r.ash_mod_ratio = cool ? saved : 0.0f;
        setStrength(level);
        if (log) {
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, "%s: ash_mod_ratio=%f ", kFn, r.ash_mod_ratio);
            __android_log_print(ANDROID_LOG_DEBUG, kAshTag, cool ? "%s: Group 3 " : "%s: Group 2 ", kFn);
        }
        onCalculate(in, out);
        r.ash_mod_ratio = saved;
    }
    Result = *out;
}
