// A camera dynamic range engine and its ISO / light-value wrapper as a
// camera host sets them up: the blocks the engine points to, owned here, a
// tuning grid in host memory and a face record.
#ifndef VT_EXAMPLES_DRE_CAMERA_HOST_H
#define VT_EXAMPLES_DRE_CAMERA_HOST_H

#include <cstring>
#include <memory>
#include <vector>

#include "vistune/dre.h"
#include "dre_host_geometry.h"

// Every block a camera engine points to.
struct DreCameraBlocks {
    std::unique_ptr<DREReg> reg{new DREReg()};
    std::unique_ptr<DREInitReg> ireg{new DREInitReg()};
    std::unique_ptr<CDRECoreFW> core{new CDRECoreFW()};
    std::unique_ptr<DRECoreInput> core_in{new DRECoreInput()};
    std::unique_ptr<DRECoreOutput> core_out{new DRECoreOutput()};
    std::unique_ptr<DREVPWorkData> work{new DREVPWorkData()};
    std::unique_ptr<DREFWSettings> settings{new DREFWSettings()};

    void wire(CDRETopFW& e) {
        e.pDREReg = reg.get();
        e.pDREInitReg = ireg.get();
        e.pDRECore = core.get();
        e.pDRECoreInput = core_in.get();
        e.pDRECoreOutput = core_out.get();
        e.pWorkData = work.get();
        e.pDREFWSettings = settings.get();
        core->pDREReg = reg.get();
        core->pWorkData = work.get();
    }
};

// Geometry of one full-frame tile.
inline DREInitParam dre_camera_param(int width, int height) {
    return dre_full_frame<DREInitParam>(width, height);
}

// A tuning grid in host memory: the head, then iso x lv sets, LV-major.
struct CameraGrid {
    std::vector<unsigned char> bytes;
    CameraGrid(std::vector<int> iso, std::vector<int> lv, int sets = -1) {
        const int c = iso.empty() ? 1 : static_cast<int>(iso.size());
        const int n = sets >= 0 ? sets : c * (lv.empty() ? 1 : static_cast<int>(lv.size()));
        bytes.assign(sizeof(FEATURE_NVRAM_CA_LTM_T) + n * sizeof(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T), 0);
        FEATURE_NVRAM_CA_LTM_T head{};
        head.ISONum = static_cast<int32_t>(iso.size());
        head.LVNum = static_cast<int32_t>(lv.size());
        for (size_t i = 0; i < iso.size() && i < 15; ++i) head.ISO[i] = iso[i];
        for (size_t i = 0; i < lv.size() && i < 15; ++i) head.LV[i] = lv[i];
        std::memcpy(bytes.data(), &head, sizeof head);
    }
    int sets() const {
        return static_cast<int>((bytes.size() - sizeof(FEATURE_NVRAM_CA_LTM_T)) /
                                sizeof(FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T));
    }
    FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T get(int n) const {
        FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T s;
        std::memcpy(&s, bytes.data() + sizeof(FEATURE_NVRAM_CA_LTM_T) + n * sizeof s, sizeof s);
        return s;
    }
    void put(int n, const FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T& s) {
        std::memcpy(bytes.data() + sizeof(FEATURE_NVRAM_CA_LTM_T) + n * sizeof s, &s, sizeof s);
    }
    const void* data() const { return bytes.data(); }
};

// A tuning set holding the engine's current registers and the wrapper's
// tuned words, so that interpolating equal sets changes nothing.
inline FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T tuning_set_from(const DREReg& r, const DREInitReg& ir,
                                                           const TAdaptiveCALTMReg& w) {
    FEATURE_NVRAM_CA_LTM_ALLTUNINGREG_T s{};
    const auto take = [](void* dst, const void* src, int word, int n) {
        std::memcpy(dst, static_cast<const char*>(src) + 4 * word, 4 * n);
    };
    take(s.InitReg34, &ir, 34, 6);
    take(s.InitReg40, &ir, 40, 6);
    take(s.InitReg57, &ir, 57, 4);
    take(s.InitReg61, &ir, 61, 28);
    take(s.Reg0, &r, 0, 3);
    take(&s.Reg31, &r, 31, 1);
    take(s.Reg3, &r, 3, 18);
    take(s.Reg27, &r, 27, 4);
    take(s.Reg32, &r, 32, 21);
    take(s.Reg58, &r, 58, 10);
    take(s.Packed, &w, 0, 5);
    return s;
}

struct DreCameraHost {
    std::unique_ptr<CDRETopFW> e{new CDRETopFW()};
    DreCameraBlocks blocks;
    std::unique_ptr<TAdaptiveCALTM> wrapper;
    std::unique_ptr<DRETopInput> in{new DRETopInput()};
    std::unique_ptr<DRETopOutput> out{new DRETopOutput()};
    std::unique_ptr<ZyxCameraFaceMetadata> faces{new ZyxCameraFaceMetadata()};

    DreCameraHost(int width, int height) {
        blocks.wire(*e);
        e->DebugFlags = 0;
        const DREInitParam p = dre_camera_param(width, height);
        e->onInitCommon(p);
        wrapper.reset(new TAdaptiveCALTM(e.get()));
        in->dre_blk_x_num = 16;
        in->dre_blk_y_num = 8;
        in->CurWidth = in->PreWidth = width;
        in->CurHeight = in->PreHeight = height;
    }
};

#endif
