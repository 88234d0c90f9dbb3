// Test fixtures shared by the suites: the customer-library situation of the
// current run, a capture of log lines, and property set-up.
#ifndef VT_TEST_SUPPORT_H
#define VT_TEST_SUPPORT_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vistune_host.h"

namespace vt_test {

enum class Cust { None, Base, Both };

// Which customer libraries the loader can find in this run: CTest puts one
// of the directories cust_none, cust_base or cust_both on the search path.
inline Cust cust_mode() {
    const char* p = std::getenv("LD_LIBRARY_PATH");
    if (p != nullptr && std::strstr(p, "cust_none") != nullptr) return Cust::None;
    if (p != nullptr && std::strstr(p, "cust_base") != nullptr) return Cust::Base;
    return Cust::Both;
}

struct LogLine {
    int prio;
    std::string tag;
    std::string text;
};

// Captures every log line while alive; restores the default sink after.
class LogCapture {
public:
    LogCapture() { vistune_host_set_log_sink(&LogCapture::sink, this); }
    ~LogCapture() { vistune_host_set_log_sink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    // Number of lines with this tag whose text contains `part`.
    int count(const std::string& tag, const std::string& part) const {
        int n = 0;
        for (const auto& l : lines_)
            if (l.tag == tag && l.text.find(part) != std::string::npos) ++n;
        return n;
    }
    int count_tag(const std::string& tag) const {
        int n = 0;
        for (const auto& l : lines_) n += l.tag == tag;
        return n;
    }

private:
    static void sink(int prio, const char* tag, const char* text, void* ctx) {
        static_cast<LogCapture*>(ctx)->lines_.push_back({prio, tag, text});
    }
    std::vector<LogLine> lines_;
};

// Clears the property store on entry and exit.
class Properties {
public:
    Properties() { vistune_host_clear_properties(); }
    ~Properties() { vistune_host_clear_properties(); }
    void set(const char* key, const char* value) { vistune_host_set_property(key, value); }
};

}  // namespace vt_test

#endif
