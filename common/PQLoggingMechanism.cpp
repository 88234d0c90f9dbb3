// Per-category log levels read from the "log.tag.<name>" properties while
// the master tag "LIBPQ_LOG" is switched to verbose.
#include <cstring>
#include <string>

#include "vistune/common.h"
#include "vistune_platform.h"

namespace {
constexpr int kLevelOff = 100;

int level_named(char const* value) {
    static const struct { const char* a; const char* b; int level; } kTable[] = {
        {"E", "ERROR", ANDROID_LOG_ERROR}, {"W", "WARN", ANDROID_LOG_WARN},
        {"I", "INFO", ANDROID_LOG_INFO},   {"D", "DEBUG", ANDROID_LOG_DEBUG},
        {"V", "VERBOSE", ANDROID_LOG_VERBOSE},
    };
    for (const auto& e : kTable)
        if (std::strcmp(value, e.a) == 0 || std::strcmp(value, e.b) == 0) return e.level;
    return kLevelOff;
}
}  // namespace

PQLoggingMechanism::PQLoggingMechanism(int count) : mCount(count) {}

void PQLoggingMechanism::logStateUpdate(char** names, int* levels) {
    if (!__android_log_is_loggable(ANDROID_LOG_VERBOSE, "LIBPQ_LOG", kLevelOff)) return;
    if (names == nullptr || levels == nullptr) return;
    for (int i = 0; i < mCount; ++i) levels[i] = getLogLevel(names[i]);
}

// Runs on every frame's level refresh: the key is built on the stack, so
// the refresh allocates nothing. Only a name too long for the buffer takes
// the heap; its key is still the whole name.
int PQLoggingMechanism::getLogLevel(char const* name) {
    if (name == nullptr) return kLevelOff;
    static const char kPrefix[] = "log.tag.";
    constexpr size_t kPrefixLen = sizeof kPrefix - 1;
    char value[PROPERTY_VALUE_MAX] = {0};
    char key[256];
    const size_t n = std::strlen(name);
    if (n < sizeof key - kPrefixLen) {
        std::memcpy(key, kPrefix, kPrefixLen);
        std::memcpy(key + kPrefixLen, name, n + 1);
        property_get(key, value, "");
    } else {
        property_get((std::string(kPrefix) + name).c_str(), value, "");
    }
    return level_named(value);
}

int PQLoggingMechanism::getPropertyLevel(std::string value) {
    // A value with an embedded NUL names no level, as a whole-string compare says.
    return std::strlen(value.c_str()) == value.size() ? level_named(value.c_str()) : kLevelOff;
}
