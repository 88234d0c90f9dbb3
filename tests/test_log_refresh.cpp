// The per-frame log-level refresh reads the property store afresh on every
// call: a change made between two frames takes effect at the next refresh,
// whether the store was empty, held other keys, or was cleared.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "vistune/common.h"
#include "vistune_host.h"
#include "vistune_platform.h"

namespace {
constexpr int kOff = 100;

// Lowest priority the host query lets through for `tag` under `dflt`.
int threshold(const char* tag, int dflt) {
    for (int prio = ANDROID_LOG_VERBOSE; prio <= ANDROID_LOG_SILENT; ++prio)
        if (__android_log_is_loggable(prio, tag, dflt)) return prio;
    return kOff;
}
}  // namespace

TEST(LogRefresh, ChangesBetweenFramesSeenAtNextRefresh) {
    vt_test::Properties props;
    char a[] = "vtA", b[] = "vtB";
    char* names[] = {a, b};
    int levels[2] = {kOff, kOff};
    PQLoggingMechanism m(2);
    struct Step { const char* key; const char* value; int a, b; };
    const Step steps[] = {
        {nullptr, nullptr, kOff, kOff},              // empty store: nothing read
        {"log.tag.vtA", "D", kOff, kOff},            // gate still absent
        {"log.tag.LIBPQ_LOG", "VERBOSE", 3, kOff},   // gate on: read at once
        {"log.tag.vtB", "W", 3, 5},
        {"log.tag.vtA", "ERROR", 6, 5},              // value changed in place
        {"log.tag.vtB", nullptr, 6, kOff},           // removed: off again
        {"log.tag.LIBPQ_LOG", "I", 6, kOff},         // gate off: levels kept
        {"log.tag.vtA", "V", 6, kOff},
        {"log.tag.LIBPQ_LOG", "V", 2, kOff},
    };
    for (const Step& s : steps) {
        if (s.key) props.set(s.key, s.value);
        m.logStateUpdate(names, levels);
        EXPECT_EQ(levels[0], s.a) << (s.key ? s.key : "-") << '=' << (s.value ? s.value : "null");
        EXPECT_EQ(levels[1], s.b) << (s.key ? s.key : "-") << '=' << (s.value ? s.value : "null");
    }

    // Cleared, then set again between two frames.
    vistune_host_clear_properties();
    levels[0] = levels[1] = kOff;
    m.logStateUpdate(names, levels);
    EXPECT_EQ(levels[0], kOff);
    props.set("log.tag.LIBPQ_LOG", "V");
    props.set("log.tag.vtB", "I");
    m.logStateUpdate(names, levels);
    EXPECT_EQ(levels[0], kOff);
    EXPECT_EQ(levels[1], 4);
}

TEST(LogRefresh, EveryValueFormOfGateAndCategory) {
    vt_test::Properties props;
    const struct { std::string v; int host; int service; } cases[] = {
        {"V", 2, 2},   {"VERBOSE", 2, 2}, {"D", 3, 3},  {"DEBUG", 3, 3},
        {"I", 4, 4},   {"INFO", 4, 4},    {"W", 5, 5},  {"WARN", 5, 5},
        {"E", 6, 6},   {"ERROR", 6, 6},   {"F", 7, kOff}, {"FATAL", 7, kOff},
        {"S", 8, kOff}, {"SUPPRESS", 8, kOff},
        // Names no level: the query keeps its default, the service is off.
        {"", -1, kOff}, {"v", -1, kOff}, {"verbose", -1, kOff}, {"V ", -1, kOff},
        {" D", -1, kOff}, {"DEBUGX", -1, kOff}, {"X", -1, kOff},
        {std::string(200, 'V'), -1, kOff},
    };
    char cat[] = "vtForm";
    char* names[] = {cat};
    PQLoggingMechanism m(1);
    for (const auto& c : cases) {
        props.set("log.tag.vtForm", c.v.c_str());
        for (int dflt : {int{ANDROID_LOG_INFO}, kOff})
            EXPECT_EQ(threshold("vtForm", dflt), c.host < 0 ? dflt : c.host) << '"' << c.v << '"';
        // The same value on the gate: the refresh runs only at verbose.
        props.set("log.tag.vtForm", nullptr);
        props.set("log.tag.LIBPQ_LOG", c.v.c_str());
        int level = -7;
        m.logStateUpdate(names, &level);
        EXPECT_EQ(level, c.host == 2 ? kOff : -7) << "gate \"" << c.v << '"';
        // As a category under an open gate.
        props.set("log.tag.LIBPQ_LOG", "V");
        props.set("log.tag.vtForm", c.v.c_str());
        m.logStateUpdate(names, &level);
        EXPECT_EQ(level, c.service) << "category \"" << c.v << '"';
        props.set("log.tag.LIBPQ_LOG", nullptr);
        props.set("log.tag.vtForm", nullptr);
    }
    // Unset tag, store empty or holding other keys: the default alone.
    vistune_host_clear_properties();
    EXPECT_EQ(threshold("vtForm", ANDROID_LOG_WARN), ANDROID_LOG_WARN);
    EXPECT_EQ(threshold(nullptr, ANDROID_LOG_WARN), ANDROID_LOG_WARN);
    props.set("log.tag.vtFor", "V");
    props.set("log.tag.vtFormX", "V");
    EXPECT_EQ(threshold("vtForm", ANDROID_LOG_WARN), ANDROID_LOG_WARN);
    EXPECT_EQ(threshold(nullptr, ANDROID_LOG_WARN), ANDROID_LOG_WARN);
}
