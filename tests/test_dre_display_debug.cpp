// Display dynamic range debug window: properties and block range.
#include <gtest/gtest.h>

#include "dre_display_support.h"
#include "test_support.h"

namespace {

using vt_test::DreDisplay;

constexpr char kPrefix[] = "vendor.debug.pq.dre.dbg.alg.";

// Builds the full property name; the engine itself is given just the short name, as in
// ReadDebugProperty("probe", &v).
std::string key(const char* name) { return std::string(kPrefix) + name; }

// The member order matters, because the case tables below fill this type by position: origin
// first, then size.
struct Window {
    int x, y, w, h;
};
Window window(const CDREVPTopFW& e) { return {e.roi_x, e.roi_y, e.roi_w, e.roi_h}; }

// The window is read only if the update property parses to exactly 1. Leading blanks, a plus sign
// and trailing text do not disturb the number, while 0, 2, plain text and an unset property leave
// the window at 0.
TEST(DreDisplayDebug, UpdateSwitch) {
    struct Case {
        const char* update;  // null: unset
        bool reads;
    } cases[] = {{nullptr, false}, {"0", false}, {"2", false}, {"abc", false}, {"1", true},
                 {" +1", true}, {"1junk", true}};
    for (const Case& c : cases) {
        vt_test::Properties props;
        DreDisplay d;
        d.setup();
        if (c.update) props.set(key("update").c_str(), c.update);
        props.set(key("roi_x").c_str(), "3");
        props.set(key("roi_y").c_str(), "2");
        props.set(key("roi_w").c_str(), "5");
        props.set(key("roi_h").c_str(), "4");
        d.e->UpdateDebugProperty();
        const Window w = window(*d.e);
        EXPECT_EQ(w.x, c.reads ? 3 : 0) << (c.update ? c.update : "unset");
        EXPECT_EQ(w.h, c.reads ? 4 : 0);
    }
}

// A number outside the range is clamped, to 16 for x and w and to 8 for y and h, with 0 as the
// lower end. Text without a number is refused and the field keeps its old value. Numbers too large
// for an int clamp as well: 99999999999 gives 8 for roi_y.
TEST(DreDisplayDebug, ValuesClampedOrRefused) {
    struct Case {
        const char* field;
        const char* value;
        int want;  // starting from 7 in every field
    } cases[] = {
        {"roi_x", "20", 16},  {"roi_x", "-3", 0},          {"roi_w", "abc", 7},
        {"roi_y", "9", 8},    {"roi_h", "8", 8},           {"roi_y", "99999999999", 8},
        {"roi_x", "-99999999999", 0}, {"roi_w", "  12px", 12}, {"roi_h", "", 7},
    };
    for (const Case& c : cases) {
        vt_test::Properties props;
        DreDisplay d;
        d.setup();
        // 7 lies inside both ranges and no numeric case produces it, so a result of 7 can only
        // mean that the value was refused.
        d.e->roi_x = d.e->roi_y = d.e->roi_w = d.e->roi_h = 7;
        d.levels(3, 100, 100, 100);
        props.set(key("update").c_str(), "1");
        props.set(key(c.field).c_str(), c.value);
        vt_test::LogCapture log;
        d.e->UpdateDebugProperty();
        const Window w = window(*d.e);
        const int got = std::string(c.field) == "roi_x" ? w.x
                        : std::string(c.field) == "roi_y" ? w.y
                        : std::string(c.field) == "roi_w" ? w.w : w.h;
        EXPECT_EQ(got, c.want) << c.field << "=" << c.value;
        if (c.want == 7) {
            EXPECT_EQ(log.count("KELDA", "Fail to set property \"" + key(c.field) + "\" with value \"" +
                                             c.value + "\""), 1);
        }
        EXPECT_EQ(log.count("KELDA", "Update property \"" + key("update") + "\" to 1"), 1);
    }
}

// The return value tells whether the output was written: 1 after a successful read, 0 otherwise,
// with the old number kept. "probe" is not one of the four registered names, so a direct read
// needs no registration.
TEST(DreDisplayDebug, ReadOneProperty) {
    vt_test::Properties props;
    DreDisplay d;
    d.setup();
    props.set(key("probe").c_str(), "-42");
    int v = 5;
    EXPECT_EQ(d.e->ReadDebugProperty("probe", &v), 1);
    EXPECT_EQ(v, -42);
    EXPECT_EQ(d.e->ReadDebugProperty("missing", &v), 0);
    EXPECT_EQ(v, -42);
    EXPECT_EQ(d.e->ReadDebugProperty("probe", nullptr), 0);
    // A name too long for a property key reads nothing.
    EXPECT_EQ(d.e->ReadDebugProperty(std::string(300, 'x'), &v), 0);
}

// Registering twice must still give four entries, not eight. Each entry points at a window field
// of the same engine and carries the limits used for clamping.
TEST(DreDisplayDebug, RegistrationListAndSetUp) {
    vt_test::Properties props;
    DreDisplay d;
    d.setup();
    d.e->InitialDebugProperty();
    d.e->InitialDebugProperty();
    ASSERT_EQ(d.e->m_debugPropertyCount, 4);
    const char* names[4] = {"roi_x", "roi_y", "roi_w", "roi_h"};
    const int maxes[4] = {16, 8, 16, 8};
    int* targets[4] = {&d.e->roi_x, &d.e->roi_y, &d.e->roi_w, &d.e->roi_h};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(d.e->m_debugProperty[i].name, names[i]);
        EXPECT_EQ(d.e->m_debugProperty[i].target, targets[i]);
        EXPECT_EQ(d.e->m_debugProperty[i].max, maxes[i]);
        EXPECT_EQ(d.e->m_debugProperty[i].min, 0);
    }
    // A fresh set-up empties the list until the next registration.
    props.set(key("update").c_str(), "1");
    props.set(key("roi_x").c_str(), "4");
    // Set-up has to come before registration. With an empty list the update finds no field to
    // fill, so roi_x stays 0 although its property is set, until InitialDebugProperty runs again.
    d.e->onInitCommon(DreDisplay::param(1920, 1080), 1920, 1080);
    EXPECT_EQ(d.e->m_debugPropertyCount, 0);
    d.e->UpdateDebugProperty();
    EXPECT_EQ(d.e->roi_x, 0);
    d.e->InitialDebugProperty();
    d.e->UpdateDebugProperty();
    EXPECT_EQ(d.e->roi_x, 4);
}

// Starts are clamped into the grid, while ends are the unclamped origin plus the size, then
// clamped: -4 + 6 = 2, so a window hanging over the left edge keeps just its visible part. Counts
// above 16 columns or 8 rows are cut to those limits first.
TEST(DreDisplayDebug, BlockRange) {
    struct Case {
        int cols, rows;
        Window w;
        int xs, ys, xe, ye;
    } cases[] = {
        {16, 8, {16, 0, 4, 2}, 15, 0, 16, 2},   // origin at the edge: last column
        {16, 8, {3, 2, 0, 0}, 3, 2, 3, 2},      // empty range
        {16, 8, {2, 1, 20, 20}, 2, 1, 16, 8},
        {16, 8, {-4, -2, 6, 3}, 0, 0, 2, 1},    // host-set negative window
        {0, 0, {3, 2, 4, 4}, 0, 0, 0, 0},       // no grid: starts stay at 0
        {40, 20, {14, 7, 9, 9}, 14, 7, 16, 8},  // host counts beyond the arrays
        {4, 8, {INT32_MAX, 0, INT32_MAX, 1}, 3, 0, 4, 1},
    };
    for (const Case& c : cases) {
        DreDisplay d;
        d.setup();
        // The fields are written directly, bypassing the clamping of the property path, which is
        // how negative and INT32_MAX origins get in. INT32_MAX + INT32_MAX must not wrap: the last
        // case still ends at column 4.
        d.e->roi_x = c.w.x;
        d.e->roi_y = c.w.y;
        d.e->roi_w = c.w.w;
        d.e->roi_h = c.w.h;
        std::unique_ptr<DREVPTopInput> in(new DREVPTopInput{});
        in->dre_blk_x_num = c.cols;
        in->dre_blk_y_num = c.rows;
        d.e->UpdateRoIRange(*in);
        EXPECT_EQ(d.e->roi_blk_x_start, c.xs) << c.w.x;
        EXPECT_EQ(d.e->roi_blk_y_start, c.ys) << c.w.y;
        EXPECT_EQ(d.e->roi_blk_x_end, c.xe) << c.w.x;
        EXPECT_EQ(d.e->roi_blk_y_end, c.ye) << c.w.y;
    }
}

}  // namespace
