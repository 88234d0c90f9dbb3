// Opens libvistune.so the way a host process does and checks what its
// static initialiser did: the load line and the lookups of mPQCust.
// Usage: vistune_load_test none|base|both (the customer libraries that the
// loader's search path holds).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vistune_host.h"

namespace {

// Loads the library at run time, captures what it logs while loading, and then queries its
// customer symbols through the exported C++ names. The mode argument selects the expected load
// line and symbol values. Failed checks are counted rather than fatal, so one run reports them
// all, and the count decides the exit status.
std::vector<std::string> g_lines;

void sink(int prio, const char* tag, const char* text, void*) {
    g_lines.push_back(std::to_string(prio) + "/" + tag + ": " + text);
}

int g_failures = 0;

void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++g_failures;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "both";
    // Must precede dlopen, since the load line is logged by the static initialiser while dlopen is
    // still running.
    vistune_host_set_log_sink(sink, nullptr);

    void* lib = dlopen(VT_LIBVISTUNE, RTLD_NOW);
    if (lib == nullptr) {
        std::fprintf(stderr, "FAILED: dlopen: %s\n", dlerror());
        return 1;
    }
    // Expected states, base then customer: none gives absent and absent, base gives OK and absent,
    // both gives OK and OK.
    const char* base = mode == "none" ? "absent" : "OK";
    const char* cust = mode == "both" ? "OK" : "absent";
    const std::string want = std::string("3/ZUVuvovo: [VISTUNE] [PQCust] libvistune_cust_base.so ") +
                             base + ", libvistune_cust.so " + cust;
    expect(g_lines.size() == 1, "exactly one line at load, got " + std::to_string(g_lines.size()));
    expect(!g_lines.empty() && g_lines[0] == want, "load line: " + (g_lines.empty() ? "" : g_lines[0]));

    // CustParameters::mPQCust and CustParameters::getSymbol(char const*).
    void* inst = dlsym(lib, "_ZN14CustParameters7mPQCustE");
    using GetSymbol = void* (*)(void*, const char*);
    // The member function is called through a plain function pointer, with the object passed
    // explicitly as the first argument in place of this. That relies on the platform's C++ calling
    // convention.
    auto get = reinterpret_cast<GetSymbol>(dlsym(lib, "_ZN14CustParameters9getSymbolEPKc"));
    expect(inst != nullptr && get != nullptr, "exported mPQCust and getSymbol");
    if (inst != nullptr && get != nullptr) {
        // Maps a null lookup to -1, which cannot be mistaken for a real value here because the
        // test symbols hold 1, 2, 11 and 22.
        auto value = [&](const char* name) -> int {
            const int* p = static_cast<const int*>(get(inst, name));
            return p ? *p : -1;
        };
        if (mode == "none") {
            expect(value("vt_test_both") == -1, "no symbol without libraries");
        } else if (mode == "base") {
            expect(value("vt_test_both") == 1, "base value without customer library");
            expect(value("vt_test_base_only") == 11, "base-only symbol");
            expect(value("vt_test_cust_only") == -1, "customer symbol absent");
        } else {
            // Both libraries define this symbol, 1 in base and 2 in customer, so the result shows
            // which one is searched first.
            expect(value("vt_test_both") == 2, "customer library overrides base");
            expect(value("vt_test_base_only") == 11, "falls back to base library");
            expect(value("vt_test_cust_only") == 22, "customer-only symbol");
            expect(value("vt_test_missing") == -1, "missing symbol gives null");
        }
    }
    if (g_failures == 0) std::printf("load test (%s) passed\n", mode.c_str());
    return g_failures == 0 ? 0 : 1;
}
