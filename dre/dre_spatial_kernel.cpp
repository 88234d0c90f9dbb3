// Block spatial-filter kernels of both engines. The filter normalises by the
// weights it uses, so the weights need not sum to a power of two.
#include <cstring>

#include "dre/dre_internal.h"

namespace vt::dre {

namespace {

struct Kernel {
    int size;  // width = height
    int weights[7][7];
};

constexpr Kernel kKernel3 = {3, {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}};
constexpr Kernel kKernel5 = {
    5, {{1, 1, 1, 1, 1}, {1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1}, {1, 1, 1, 1, 1}}};
constexpr Kernel kKernel7 = {7,
                             {{1, 1, 1, 1, 1, 1, 1},
                              {1, 1, 1, 2, 1, 1, 1},
                              {1, 1, 2, 2, 2, 1, 1},
                              {1, 2, 2, 4, 2, 2, 1},
                              {1, 1, 2, 2, 2, 1, 1},
                              {1, 1, 1, 2, 1, 1, 1},
                              {1, 1, 1, 1, 1, 1, 1}}};
constexpr Kernel kDiamond5 = {
    5, {{0, 0, 1, 0, 0}, {0, 1, 2, 1, 0}, {1, 2, 4, 2, 1}, {0, 1, 2, 1, 0}, {0, 0, 1, 0, 0}}};

// Writes the kernel and its size and radii; cells beyond the size are 0.
template <class Engine>
void load_kernel(Engine& e, const Kernel& k) {
    std::memcpy(e.BlkSpaFltKernel, k.weights, sizeof e.BlkSpaFltKernel);
    e.BlkSpaFltWidth = k.size;
    e.BlkSpaFltHeight = k.size;
    e.BlkSpaFltColRadius = k.size / 2;
    e.BlkSpaFltRowRadius = k.size / 2;
}

// Display types 0-3; any other type (compared unsigned) keeps the kernel.
const Kernel* display_kernel(uint32_t type) {
    switch (type) {
        case 0: return &kKernel3;
        case 1: return &kKernel5;
        case 2: return &kKernel7;
        case 3: return &kDiamond5;
        default: return nullptr;
    }
}

}  // namespace
}  // namespace vt::dre

void CDREVPTopFW::calBlkSpaFltParam() {
    if (pDREReg == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, vt::dre::kDisplayTag, "%s: register set is null",
                            __func__);
        return;
    }
    const int type = pDREReg->BlkSpaFltType;
    if (const auto* k = vt::dre::display_kernel(static_cast<uint32_t>(type)))
        vt::dre::load_kernel(*this, *k);
    if (vt::dre::level_on(*this, 1))
        __android_log_print(ANDROID_LOG_DEBUG, vt::dre::kDisplayTag,
                            "%s:  end of calBlkSpaFltParam , BlkSpaFltType = %d ", __func__, type);
}

void CDRETopFW::calBlkSpaFltParam() {
    if (pDREReg == nullptr) {
        __android_log_print(ANDROID_LOG_DEBUG, vt::dre::kCameraTag, "%s: register block is null",
                            __func__);
        return;
    }
    const int type = pDREReg->BlkSpaFltType;
    vt::dre::load_kernel(*this, type == 0 ? vt::dre::kKernel3
                                          : (type == 1 ? vt::dre::kKernel5 : vt::dre::kKernel7));
}
