// Camera engine set-up: grid and register defaults, and the settings block
// that refreshes the tunable register words.
#include "dre/dre_cam_internal.h"
#include "dre/dre_defaults.h"

namespace vt::dre {
namespace {

// Settings words and the register words they feed.
struct SettingsRange {
    int settings;  // first settings word
    bool init;     // DREInitReg (else DREReg)
    int reg;       // first register word
    int count;
    bool defaulted;  // written by the set-up
};
constexpr SettingsRange kSettingsMap[] = {
    {0, false, 0, 3, true},    {3, true, 34, 6, true},    {9, true, 40, 19, true},
    {30, true, 59, 2, true},   {33, false, 3, 65, true},  {98, true, 61, 12, true},
    {110, true, 82, 4, true},  {114, true, 73, 9, false}, {123, true, 86, 2, false},
};
constexpr int kCompactThWord = 91;  // dre_dync_compact_th: its settings default differs
constexpr int kCompactThDefault = 144;

// Settings words 0-113 from the register defaults just written.
void write_settings_defaults(DREFWSettings& s, const DREReg& reg, const DREInitReg& ireg) {
    for (const SettingsRange& r : kSettingsMap)
        if (r.defaulted) copy_words(&s, r.settings, r.init ? static_cast<const void*>(&ireg) : &reg, r.reg, r.count);
    s.FlatLengthThBase = 0;
    s.FlatLengthSlopeBase = 384;
    s.BlkAreaMin = sat32(3 * static_cast<int64_t>(ireg.dre_blk_area));
    const int32_t th = kCompactThDefault;
    copy_words(&s, kCompactThWord, &th, 0, 1);
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

void CDRETopFW::onInitCommon(DREInitParam const& param) {
    if (pDREReg == nullptr || pDREInitReg == nullptr) {
        VT_ZIZ_LOG("%s: register blocks are null", __func__);
        return;
    }
    pDREInitReg->dre_blk_x_num = kCols;
    pDREInitReg->dre_blk_y_num = kRows;
    DREFrameHWRegCal(param);  // flat-length words from the bases held now
    DRETileHWRegCal(param);
    write_init_reg_defaults(*pDREInitReg);  // words 34-88
    write_reg_defaults(*pDREReg);           // words 0-67
    calBlkSpaFltParam();
    if (pDRECore != nullptr)
        pDRECore->ADLInitialize();
    else
        VT_ZIZ_LOG("%s: block core is null", __func__);
    fill_identity(CurTgtCurve);
    fill_identity(CurFltCurve);
    calIIRForceRange();
    if (pDREFWSettings != nullptr) write_settings_defaults(*pDREFWSettings, *pDREReg, *pDREInitReg);
}

void CDRETopFW::LoadFWRegSettings() {
    if (pDREFWSettings == nullptr || pDREReg == nullptr || pDREInitReg == nullptr) {
        VT_ZIZ_LOG("%s: settings or register blocks are null", __func__);
        return;
    }
    for (const SettingsRange& r : kSettingsMap)
        copy_words(r.init ? static_cast<void*>(pDREInitReg) : pDREReg, r.reg, pDREFWSettings,
                   r.settings, r.count);
}
