// The property store's start-up file, named by VISTUNE_PROPERTIES. CTest runs
// this test alone with the variable set (host.properties_file); elsewhere it
// skips itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vistune_platform.h"

TEST(HostPropertiesFile, ReadAtFirstUse) {
    if (std::getenv("VISTUNE_PROPERTIES") == nullptr) GTEST_SKIP() << "VISTUNE_PROPERTIES not set";
    // The loggability query, asked first, reads the file too.
    EXPECT_TRUE(__android_log_is_loggable(ANDROID_LOG_DEBUG, "VTFILE", ANDROID_LOG_ERROR));
    char v[PROPERTY_VALUE_MAX];
    EXPECT_EQ(property_get("vt.file.key", v, ""), 9);
    EXPECT_STREQ(v, "from file");
    property_get("vt.file.spaced", v, "");
    EXPECT_STREQ(v, "padded value");
    EXPECT_EQ(property_get("not a property line", v, "dflt"), 4);
    EXPECT_TRUE(__android_log_is_loggable(ANDROID_LOG_DEBUG, "VTFILE", ANDROID_LOG_ERROR));
    EXPECT_FALSE(__android_log_is_loggable(ANDROID_LOG_VERBOSE, "VTFILE", ANDROID_LOG_ERROR));
}
