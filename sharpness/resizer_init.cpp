// CPQRszFW set-up: built-in defaults, customer values and the per-frame
// choice of a tuning set by ISP scenario.
#include <cstdio>
#include <cstring>

#include "common/vt_cust.h"
#include "sharpness/resizer_internal.h"
#include "vistune/common.h"

namespace vt {
namespace rsz {

const int32_t kSwDefaults[kSwTunedWords] = {
    0, 9, 17, 1, 1, 1, 1, 1, 1, 1, 24,         // tables, switches, ratios
    0, 1024, 2048, 4096, 0, 1, 0, 31,          // dynibse_gain group
    8, 1024, 1536, 2048, 0, -7, 0, 15,         // tapAdaptSlope group
    3, 1024, 2048, 4096, 2, 1, 0, 255,         // IBSE_clip_thr group
    8, 1024, 2048, 4096, 0, -1, 0, 31,         // IBSE_clip_ratio group
    64, 1024, 2048, 4096, 10, 10, 0, 255,      // IBSE_gaincontrol_gain group
};

const int32_t kHwDefaults[kHwWords] = {
    3, 4, 2, 8, 48, 24, 8,                                           // IBSE gain control
    72, 48, 24, 0, 120, 112, 104, 96, 112, 118, 123, 128, 91, 96, 102, 107,  // luma levels
    16, 86,                                                          // alpha, p256
    1, 1, 1, 0, 1, 0, 2, 2,                                          // enables, selects
    35, 1, 5, 11, 30, 35, 40,                                        // switch
    5, 38, 12, 23,                                                   // ring control
    20, 0, 96, 13, 20, 27, 58, 224, 256, 10,                         // ring gain control
    5, 4, 15, 22, 2, 29, 5, 64, 64, 0,                               // sim-prot gain control
    5,                                                               // etc_blend
};

void refresh_levels(CPQRszFW* fw) {
    if (fw->m_logger == nullptr || fw->m_logNames == nullptr) return;
    fw->m_logger->logStateUpdate(fw->m_logNames, fw->m_logLevels);
}

namespace {

// Customer symbol of RszReg word k: "rsz_" and the member name, except the
// dynibse_gain group's, which read "rsz_IBSE_gain_...".
void sw_symbol(int k, char* name, size_t n) {
    static const char kGainPrefix[] = "dynIBSE_gain_";
    if (k >= 12 && k <= 18)
        std::snprintf(name, n, "rsz_IBSE_gain_%s", kSwNames[k] + sizeof kGainPrefix - 1);
    else
        std::snprintf(name, n, "rsz_%s", kSwNames[k]);
}

void load_sw_values(RszReg* reg) {
    int32_t* w = words(reg);
    char name[64];
    for (int k = 0; k < kSwTunedWords; ++k) {
        if (k == 11) continue;  // dynibse_gain has no symbol of its own
        sw_symbol(k, name, sizeof name);
        cust_load_int(name, &w[k], k <= 10 ? IntLine::Bracket : IntLine::Equals);
    }
}

void load_tables(CPQRszFW* fw) {
    cust_load_block("RszEntrySWReg", fw->RszEntrySWReg, sizeof fw->RszEntrySWReg);
    cust_load_block("RszLevel", fw->RszLevel, sizeof fw->RszLevel);
    cust_load_block("RszEntryHWReg", fw->RszEntryHWReg, sizeof fw->RszEntryHWReg);
}

// Words 0-6, the luma points p0, p16 .. p256 and alpha, each "rsz_hw_" and
// the field name.
void load_hw_values(RszRegClearZoom* hw) {
    int order[kHwWords];
    int n = 0;
    for (int k = 0; k <= 6; ++k) order[n++] = k;
    for (int p = 0; p <= 16; ++p) order[n++] = ylevel_word(p);
    order[n++] = kYlevelAlphaWord;
    int32_t* w = words(hw);
    char name[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "rsz_hw_%s", kHwNames[order[i]]);
        cust_load_int(name, &w[order[i]], IntLine::Bracket);
    }
}

}  // namespace
}  // namespace rsz
}  // namespace vt

using namespace vt::rsz;

void CPQRszFW::initialize() {
    std::memcpy(&m_rszReg, kSwDefaults, sizeof kSwDefaults);  // words 51-55 stay
    std::memcpy(&m_rszHWReg, kHwDefaults, sizeof kHwDefaults);
    m_rszRegPlatform = m_rszReg;
    m_rszHWRegPlatform = m_rszHWReg;
}

void CPQRszFW::onInitPlatform(RszInitParam const& /*param*/, RszInitReg* /*reg*/) {
    if (!vt::cust_ready("RSZ][PQRSZ")) return;
    load_sw_values(&m_rszReg);
    load_tables(this);
    load_hw_values(&m_rszHWReg);
    m_rszRegPlatform = m_rszReg;
    m_rszHWRegPlatform = m_rszHWReg;
}

void CPQRszFW::onLoadTable(RszInput* input) {
    m_rszReg = m_rszRegPlatform;
    m_rszHWReg = m_rszHWRegPlatform;
    if (input == nullptr) {
        VT_RSZ_LOG("[RSZFW][Error] null input\n");
        return;
    }
    if (input->is_ispscenario != 1) return;
    const bool dbg = (input->debugflagsrsz & 1u) != 0;
    uint32_t scenario = input->ispscenario;
    if (scenario >= static_cast<uint32_t>(kScenarios)) {
        if (dbg) VT_RSZ_LOG("[RSZFW][Error] mIspScenario value out of range: %d\n", static_cast<int>(scenario));
        scenario = 0;
    }
    // A negative level would index before the table: any level outside
    // 0..10 takes entry 0.
    int level = RszLevel[scenario];
    if (level < 0 || level >= kEntries) {
        if (dbg) VT_RSZ_LOG("[RSZFW][Error] mRszLevel value out of range: %d\n", level);
        level = 0;
    }
    if (dbg)
        VT_RSZ_LOG("[RSZFW][onLoadTable] mIspScenario: %d ; mRszLevel: %d\n", static_cast<int>(scenario),
                   level);
    m_rszReg = RszEntrySWReg[level];
    input->hwReg = RszEntryHWReg[level];
    m_rszHWReg = RszEntryHWReg[level];
    if (second_on(this)) {
        print_RszSWReg();
        print_RszHWReg();
    }
}

void CPQRszFW::TuningReg2HWReg(RszInput* input) {
    if (input == nullptr) return;
    m_rszHWReg = input->hwReg;
}

void CPQRszFW::logMechanism(RszInput const* /*input*/) { refresh_levels(this); }
