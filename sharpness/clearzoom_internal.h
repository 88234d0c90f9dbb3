// Internal entry of the clear-zoom interpolation for the onLoadTable
// forms, which each take only their own part of the interpolated set.
#ifndef VISTUNE_CLEARZOOM_INTERNAL_H
#define VISTUNE_CLEARZOOM_INTERNAL_H

#include "vistune/sharpness.h"

namespace vt {
namespace cz {

constexpr int kWords = 55;
// The resizer's words 0-31 and the sharpness block's words 32-54.
constexpr int kResizerWords = 32;
constexpr int kSharpnessFirst = 32;
constexpr int kSharpnessWords = 23;

// CZTuning for words first .. first + count - 1 of the set; the other words
// of `out` are left as they are. Every word is computed on its own, so a
// part equals the same words of the whole set.
void tune_words(unsigned iso, unsigned srcWidth, unsigned srcHeight, unsigned dstWidth, unsigned dstHeight,
                void* table, ClzTuningReg* out, int first, int count);

}  // namespace cz
}  // namespace vt

#endif
