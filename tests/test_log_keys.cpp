// Property keys of the log-level service and of the host's loggability
// query, for names of every length: the service reads "log.tag." and the
// whole name; the host query cuts its key to 127 characters as formatting
// into its 128-byte buffer does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"
#include "vistune/common.h"
#include "vistune_host.h"
#include "vistune_platform.h"

TEST(LogKeys, ServiceReadsTheWholeName) {
    vt_test::Properties props;
    PQLoggingMechanism m(1);
    for (size_t n : {1u, 7u, 8u, 119u, 120u, 247u, 248u, 400u}) {
        std::string name(n, 'a');
        name.back() = 'z';
        const std::string key = "log.tag." + name;
        props.set(key.c_str(), "D");
        // A key cut anywhere shorter names another property.
        props.set(key.substr(0, key.size() - 1).c_str(), "E");
        EXPECT_EQ(m.getLogLevel(name.c_str()), ANDROID_LOG_DEBUG) << "name length " << n;
        props.set(key.c_str(), nullptr);
        EXPECT_EQ(m.getLogLevel(name.c_str()), 100) << "name length " << n;
    }
}

TEST(LogKeys, HostQueryKeyAsFormatted) {
    vt_test::Properties props;
    for (size_t n : {0u, 1u, 9u, 118u, 119u, 120u, 121u, 300u}) {
        const std::string tag(n, 't');
        char formatted[128];
        std::snprintf(formatted, sizeof formatted, "log.tag.%s", tag.c_str());
        props.set(formatted, "V");
        EXPECT_EQ(__android_log_is_loggable(ANDROID_LOG_VERBOSE, tag.c_str(), 100), 1) << "tag length " << n;
        props.set(formatted, nullptr);
        EXPECT_EQ(__android_log_is_loggable(ANDROID_LOG_VERBOSE, tag.c_str(), 100), 0) << "tag length " << n;
    }
}
