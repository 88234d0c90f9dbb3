// Per-category log levels read from the "log.tag.<name>" properties while
// the master tag "LIBPQ_LOG" is switched to verbose.
#include <string>

#include "vistune/common.h"
#include "vistune_platform.h"

namespace {
constexpr int kLevelOff = 100;
}

PQLoggingMechanism::PQLoggingMechanism(int count) : mCount(count) {}

void PQLoggingMechanism::logStateUpdate(char** names, int* levels) {
    if (!__android_log_is_loggable(ANDROID_LOG_VERBOSE, "LIBPQ_LOG", kLevelOff)) return;
    if (names == nullptr || levels == nullptr) return;
    for (int i = 0; i < mCount; ++i) levels[i] = getLogLevel(names[i]);
}

int PQLoggingMechanism::getLogLevel(char const* name) {
    if (name == nullptr) return kLevelOff;
    const std::string key = std::string("log.tag.") + name;
    char value[PROPERTY_VALUE_MAX] = {0};
    property_get(key.c_str(), value, "");
    return getPropertyLevel(value);
}

int PQLoggingMechanism::getPropertyLevel(std::string value) {
    static const struct { const char* a; const char* b; int level; } kTable[] = {
        {"E", "ERROR", ANDROID_LOG_ERROR}, {"W", "WARN", ANDROID_LOG_WARN},
        {"I", "INFO", ANDROID_LOG_INFO},   {"D", "DEBUG", ANDROID_LOG_DEBUG},
        {"V", "VERBOSE", ANDROID_LOG_VERBOSE},
    };
    for (const auto& e : kTable)
        if (value == e.a || value == e.b) return e.level;
    return kLevelOff;
}
