// Clear-zoom interpolation: the bracket of a value among table levels, the
// word-wise blend of two register sets, and the grid interpolation by ISO
// and zoom ratio.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "common/vt_math.h"
#include "sharpness/clearzoom_internal.h"
#include "sharpness/resizer_internal.h"
#include "sharpness/set_blend.h"

namespace {

// Computes a register set for a frame by blending the sets of a table laid out as a grid of
// zoom-ratio rows and ISO columns. tune_words copies the table's levels, has CZCalRegRef find the
// two neighbouring levels for the ISO and for the zoom, then runs CZRegInterpolation three times:
// across ISO in the lower row, across ISO in the upper row, and between those two results by zoom.
// CZTuning is the same run over the whole set, and nothing is kept between calls.
constexpr int kMaxRatioLevels = 5;
constexpr int kMaxIsoLevels = 10;
// Row stride of the grid, fixed even when the table lists fewer ISO levels: ratio 2 with ISO 3 is
// set 23.
constexpr int kSetsPerRatio = 10;

constexpr int32_t kClearZoomMax = 255;

// The table's counts and levels: a count (used as 1..max) and its levels,
// in the list form CZCalRegRef takes.
struct Levels {
    int ratio[1 + kMaxRatioLevels];
    int iso[1 + kMaxIsoLevels];
};

Levels read_levels(void const* table) {
    Levels l;
    std::memcpy(l.ratio, static_cast<unsigned char const*>(table) + offsetof(ClzTuningTable, ratioCount),
                sizeof l.ratio);
    std::memcpy(l.iso, static_cast<unsigned char const*>(table) + offsetof(ClzTuningTable, isoCount),
                sizeof l.iso);
    // CZCalRegRef limits a count from below alone, so the upper limit here keeps it inside the
    // arrays: a count of 0 becomes 1 and an ISO count of 12 becomes 10.
    l.ratio[0] = vt::clamp(l.ratio[0], 1, kMaxRatioLevels);
    l.iso[0] = vt::clamp(l.iso[0], 1, kMaxIsoLevels);
    return l;
}

void* grid_set(void* table, unsigned ratio_index, unsigned iso_index) {
    return static_cast<unsigned char*>(table) + offsetof(ClzTuningTable, sets) +
           sizeof(ClzTuningReg) * (ratio_index * kSetsPerRatio + iso_index);
}

// Zoom in percent: the smaller of the two quotients; an undefined quotient
// (0/0) gives 0, an infinite one saturates.
int zoom_percent(unsigned sw, unsigned sh, unsigned dw, unsigned dh) {
    const double qw = static_cast<double>(dw) / static_cast<double>(sw);
    const double qh = static_cast<double>(dh) / static_cast<double>(sh);
    // Tested before std::min, whose result with a NaN depends on argument order. For 1920x1080 to
    // 3840x1620 the quotients are 2.0 and 1.5, giving 150.
    if (std::isnan(qw) || std::isnan(qh)) return 0;
    return vt::sat_cast<int>(100.0 * std::min(qw, qh));
}

}  // namespace

// Writes the lower index, the upper index and their two levels to ref. With levels 100, 200, 400,
// a value of 250 gives 1, 2, 200, 400; 50 gives index 0 twice and 500 gives index 2 twice.
// Negative levels are passed over in the search.
void CZCalRegRef(int value, int* list, unsigned* ref) {
    if (list == nullptr || ref == nullptr) {
        VT_RSZ_LOG("[CZ] null list or reference\n");
        return;
    }
    const int n = list[0] < 1 ? 1 : list[0];
    const int* L = list + 1;
    int upper = (L[n - 1] >= 0 && L[n - 1] < value) ? n - 1 : 0;
    int lower = 0;
    for (int i = 0; i < n; ++i) {
        const int j = n - 1 - i;
        if (L[i] >= 0 && L[i] <= value) lower = i;
        if (L[j] >= 0 && L[j] > value) upper = j;
    }
    // A value equal to the last level finds nothing above it, so upper is still 0: for 400 in
    // levels 100, 200, 400 lower is 2 and upper must be raised to it.
    if (upper < lower) upper = lower;
    ref[0] = static_cast<unsigned>(lower);
    ref[1] = static_cast<unsigned>(upper);
    ref[2] = static_cast<unsigned>(L[lower]);
    ref[3] = static_cast<unsigned>(L[upper]);
}

void CZRegInterpolation(int lo, int hi, int value, void* a, void* b, int bytes, void* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        VT_RSZ_LOG("[CZ] null register set\n");
        return;
    }
    const int n = bytes > 0 ? bytes / 4 : 0;
    if (hi == lo || (value < lo && value < hi)) {
        std::memmove(out, a, static_cast<size_t>(n) * 4);
        return;
    }
    if (value > lo && value > hi) {
        std::memmove(out, b, static_cast<size_t>(n) * 4);
        return;
    }
    // w is 1 at lo and 0 at hi; value 250 between 200 and 400 gives 0.75. Equal ends have returned
    // above, so the divisor is not zero, and widening to 64 bits keeps the differences from
    // overflowing.
    const double w = static_cast<double>(int64_t{hi} - value) / static_cast<double>(int64_t{hi} - lo);
    vt::sets::blend(w, a, b, static_cast<size_t>(n), out, kClearZoomMax);
}

void CZtuningLog(void* /*reg*/, int /*flags*/) {}

void vt::cz::tune_words(unsigned iso, unsigned srcWidth, unsigned srcHeight, unsigned dstWidth,
                        unsigned dstHeight, void* table, ClzTuningReg* out, int first, int count) {
    if (table == nullptr || out == nullptr) {
        VT_RSZ_LOGF("CZTuning", "[CZ] null table or output\n");
        return;
    }
    Levels levels = read_levels(table);
    const int zoom = zoom_percent(srcWidth, srcHeight, dstWidth, dstHeight);
    unsigned iso_ref[4], ratio_ref[4];
    CZCalRegRef(static_cast<int>(iso), levels.iso, iso_ref);
    CZCalRegRef(zoom, levels.ratio, ratio_ref);

    // Words first .. first + count - 1 of the three blends: the ISO blend
    // in the lower and in the upper ratio row, then the ratio blend.
    const size_t at = sizeof(int32_t) * static_cast<size_t>(first);
    const int bytes = static_cast<int>(sizeof(int32_t)) * count;
    auto word = [at](void* set) { return static_cast<unsigned char*>(set) + at; };
    const int iso_lo = static_cast<int>(iso_ref[2]), iso_hi = static_cast<int>(iso_ref[3]);
    // Left uninitialized: just the requested words are written, and the last blend reads just
    // those.
    ClzTuningReg at_lower, at_upper;
    CZRegInterpolation(iso_lo, iso_hi, static_cast<int>(iso), word(grid_set(table, ratio_ref[0], iso_ref[0])),
                       word(grid_set(table, ratio_ref[0], iso_ref[1])), bytes, word(&at_lower));
    CZRegInterpolation(iso_lo, iso_hi, static_cast<int>(iso), word(grid_set(table, ratio_ref[1], iso_ref[0])),
                       word(grid_set(table, ratio_ref[1], iso_ref[1])), bytes, word(&at_upper));
    CZRegInterpolation(static_cast<int>(ratio_ref[2]), static_cast<int>(ratio_ref[3]), zoom, word(&at_lower),
                       word(&at_upper), bytes, word(out));
}

void CZTuning(unsigned iso, unsigned srcWidth, unsigned srcHeight, unsigned dstWidth, unsigned dstHeight,
              void* table, ClzTuningReg* out) {
    vt::cz::tune_words(iso, srcWidth, srcHeight, dstWidth, dstHeight, table, out, 0, vt::cz::kWords);
}
