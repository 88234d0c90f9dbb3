// Display engine debug window: the block range the per-block logs show,
// set at run time through system properties.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dre/dre_vp_internal.h"

namespace vt::dre {
namespace {

constexpr char kPropertyPrefix[] = "vendor.debug.pq.dre.dbg.alg.";
constexpr int kMaxFields = 4;

struct FieldSpec {
    const char* name;
    int CDREVPTopFW::*target;
    int max;
    int min;
};
constexpr FieldSpec kFields[kMaxFields] = {
    {"roi_x", &CDREVPTopFW::roi_x, kCols, 0},
    {"roi_y", &CDREVPTopFW::roi_y, kRows, 0},
    {"roi_w", &CDREVPTopFW::roi_w, kCols, 0},
    {"roi_h", &CDREVPTopFW::roi_h, kRows, 0},
};

// Base-10 integer with leading space and sign, up to the first other
// character, saturated to the int range. False when no digit was read.
bool parse_int(const char* text, int* out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    *out = static_cast<int>(vt::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

// Start of a block range axis: the window origin (at least 0), or the last
// block when it lies beyond the grid; never below 0.
int range_start(int origin, int blocks) {
    const int o = origin > 0 ? origin : 0;
    if (o < blocks) return o;
    return blocks > 0 ? blocks - 1 : 0;
}
int range_end(int origin, int size, int blocks) {
    const int64_t e = int64_t{origin} + size;
    return static_cast<int>(vt::clamp<int64_t>(e, 0, blocks));
}

}  // namespace
}  // namespace vt::dre

using namespace vt::dre;

void CDREVPTopFW::InitialDebugProperty() {
    m_debugPropertyCount = 0;
    for (const FieldSpec& f : kFields)
        m_debugProperty[m_debugPropertyCount++] = {f.name, &(this->*f.target), f.max, f.min};
}

int CDREVPTopFW::ReadDebugProperty(std::string name, int* value) {
    char key[128];
    const int n = std::snprintf(key, sizeof key, "%s%s", kPropertyPrefix, name.c_str());
    char text[PROPERTY_VALUE_MAX] = {0};
    if (n > 0 && n < static_cast<int>(sizeof key)) property_get(key, text, "");
    int parsed = 0;
    if (value == nullptr || !parse_int(text, &parsed)) {
        if (level_on(*this, 0))
            VT_KELDA_LOG("%s: Fail to set property \"%s\" with value \"%s\"\n", __func__, key, text);
        return 0;
    }
    if (level_on(*this, 0)) VT_KELDA_LOG("%s: Update property \"%s\" to %d\n", __func__, key, parsed);
    *value = parsed;
    return 1;
}

void CDREVPTopFW::UpdateDebugProperty() {
    int update = 0;
    if (ReadDebugProperty("update", &update) == 0 || update != 1) return;
    const int count = vt::clamp(m_debugPropertyCount, 0, kMaxFields);
    for (int i = 0; i < count; ++i) {
        const DebugPropertyField& f = m_debugProperty[i];
        int v = 0;
        if (f.name == nullptr || f.target == nullptr || ReadDebugProperty(f.name, &v) == 0) continue;
        *f.target = std::min(f.max, std::max(f.min, v));
    }
}

void CDREVPTopFW::UpdateRoIRange(DREVPTopInput const& in) {
    const int cols = grid_cols(in.dre_blk_x_num);
    const int rows = grid_rows(in.dre_blk_y_num);
    roi_blk_x_start = range_start(roi_x, cols);
    roi_blk_y_start = range_start(roi_y, rows);
    roi_blk_x_end = range_end(roi_x, roi_w, cols);
    roi_blk_y_end = range_end(roi_y, roi_h, rows);
}
