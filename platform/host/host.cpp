// Desktop stand-in for the Android log and system properties. Properties
// live in an in-process store; log lines go to a replaceable sink whose
// default writes logcat's brief form to standard error.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "vistune_host.h"
#include "vistune_platform.h"

#define HOST_API extern "C" __attribute__((visibility("default")))

namespace {

using Sink = void (*)(int prio, const char* tag, const char* text, void* ctx);

struct Store {
    // Transparent comparison: lookups by C string allocate nothing, since
    // the library asks for properties on its per-frame paths.
    std::map<std::string, std::string, std::less<>> props;
    bool loaded = false;
    Sink sink = nullptr;
    void* sink_ctx = nullptr;
    long long (*clock)(void) = nullptr;
};

Store& store() {
    static Store s;
    return s;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Values are stored as the device would hold them: at most
// PROPERTY_VALUE_MAX - 1 characters.
std::string fit_value(const char* v) {
    std::string s(v);
    if (s.size() > PROPERTY_VALUE_MAX - 1) s.resize(PROPERTY_VALUE_MAX - 1);
    return s;
}

void load_file_once(Store& s) {
    if (s.loaded) return;
    s.loaded = true;
    const char* path = std::getenv("VISTUNE_PROPERTIES");
    if (path == nullptr || *path == '\0') return;
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return;
    char line[1024];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string l = trim(line);
        if (l.empty() || l[0] == '#') continue;
        const size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(l.substr(0, eq));
        if (key.empty()) continue;
        s.props[key] = fit_value(trim(l.substr(eq + 1)).c_str());
    }
    std::fclose(f);
}

char prio_letter(int prio) {
    switch (prio) {
        case ANDROID_LOG_VERBOSE: return 'V';
        case ANDROID_LOG_DEBUG: return 'D';
        case ANDROID_LOG_INFO: return 'I';
        case ANDROID_LOG_WARN: return 'W';
        case ANDROID_LOG_ERROR: return 'E';
        case ANDROID_LOG_FATAL: return 'F';
        case ANDROID_LOG_SILENT: return 'S';
        default: return '?';
    }
}

void stderr_sink(int prio, const char* tag, const char* text, void*) {
    std::fprintf(stderr, "%c/%s: %s\n", prio_letter(prio), tag, text);
}

// Level named by a "log.tag." property value, or -1 when it names none.
int level_of(const std::string& v) {
    static const struct { const char* name; int level; } kLevels[] = {
        {"V", ANDROID_LOG_VERBOSE}, {"VERBOSE", ANDROID_LOG_VERBOSE},
        {"D", ANDROID_LOG_DEBUG},   {"DEBUG", ANDROID_LOG_DEBUG},
        {"I", ANDROID_LOG_INFO},    {"INFO", ANDROID_LOG_INFO},
        {"W", ANDROID_LOG_WARN},    {"WARN", ANDROID_LOG_WARN},
        {"E", ANDROID_LOG_ERROR},   {"ERROR", ANDROID_LOG_ERROR},
        {"F", ANDROID_LOG_FATAL},   {"FATAL", ANDROID_LOG_FATAL},
        {"S", ANDROID_LOG_SILENT},  {"SUPPRESS", ANDROID_LOG_SILENT},
    };
    for (const auto& l : kLevels)
        if (v == l.name) return l.level;
    return -1;
}

// Stored value of "log.tag." and the tag, the key cut to 127 characters as
// formatting it into a 128-byte buffer would; null when unset.
const std::string* log_tag_value(const Store& s, const char* tag) {
    static const char kPrefix[] = "log.tag.";
    constexpr size_t kPrefixLen = sizeof kPrefix - 1;
    char key[128];
    const size_t t = strnlen(tag, sizeof key - 1 - kPrefixLen);
    std::memcpy(key, kPrefix, kPrefixLen);
    std::memcpy(key + kPrefixLen, tag, t);
    auto it = s.props.find(std::string_view(key, kPrefixLen + t));
    return it == s.props.end() ? nullptr : &it->second;
}

}  // namespace

HOST_API void vistune_host_set_property(const char* key, const char* value) {
    if (key == nullptr) return;
    Store& s = store();
    load_file_once(s);
    if (value == nullptr)
        s.props.erase(key);
    else
        s.props[key] = fit_value(value);
}

HOST_API void vistune_host_clear_properties(void) {
    Store& s = store();
    s.loaded = true;  // a cleared store stays empty: the file is not re-read
    s.props.clear();
}

HOST_API void vistune_host_set_log_sink(Sink sink, void* ctx) {
    Store& s = store();
    s.sink = sink;
    s.sink_ctx = sink ? ctx : nullptr;
}

HOST_API void vistune_host_set_clock(long long (*clock)(void)) { store().clock = clock; }

HOST_API long long vistune_wall_clock(void) {
    Store& s = store();
    return s.clock ? s.clock() : static_cast<long long>(std::time(nullptr));
}

HOST_API int property_get(const char* key, char* value, const char* default_value) {
    if (value == nullptr) return 0;
    Store& s = store();
    load_file_once(s);
    const char* src = default_value ? default_value : "";
    if (key != nullptr && !s.props.empty()) {
        auto it = s.props.find(std::string_view(key));
        if (it != s.props.end()) src = it->second.c_str();
    }
    size_t n = std::strlen(src);
    if (n > PROPERTY_VALUE_MAX - 1) n = PROPERTY_VALUE_MAX - 1;
    std::memcpy(value, src, n);
    value[n] = '\0';
    return static_cast<int>(n);
}

// Asked on every frame's level refresh, mostly with an empty store: that
// case answers from the default alone, and otherwise the stored value is
// read in place (values are already cut to what property_get would copy).
HOST_API int __android_log_is_loggable(int prio, const char* tag, int default_prio) {
    Store& s = store();
    load_file_once(s);
    int level = default_prio;
    if (tag != nullptr && !s.props.empty()) {
        const std::string* v = log_tag_value(s, tag);
        const int l = v ? level_of(*v) : -1;
        if (l >= 0) level = l;
    }
    return prio >= level ? 1 : 0;
}

HOST_API int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    char text[1024];
    text[0] = '\0';
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(text, sizeof text, fmt, ap);
        va_end(ap);
    }
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
    Store& s = store();
    const char* t = tag ? tag : "";
    if (s.sink)
        s.sink(prio, t, text, s.sink_ctx);
    else
        stderr_sink(prio, t, text, nullptr);
    return static_cast<int>(n);
}
