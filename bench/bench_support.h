// Every per-frame case is paired with a memcpy of its class's input and
// output structures in the same run, so its cost reads as a ratio that
// holds on a noisy machine: compare BM_<case> with BM_<case>_copy.
#ifndef VT_BENCH_SUPPORT_H
#define VT_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

namespace vt_bench {

// Copies `bytes` bytes per iteration.
inline void copy_baseline(benchmark::State& state, size_t bytes) {
    std::vector<unsigned char> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Routes the library's log lines to a sink that drops them, for cases whose
// ungated lines would otherwise measure the terminal. The host layer is
// loaded with the library; its control is looked up, so a benchmark links
// nothing more. Once per process.
inline void discard_log_lines() {
    using Sink = void (*)(int, const char*, const char*, void*);
    using SetSink = void (*)(Sink, void*);
    static const bool done = [] {
        auto set = reinterpret_cast<SetSink>(dlsym(RTLD_DEFAULT, "vistune_host_set_log_sink"));
        if (set != nullptr) set([](int, const char*, const char*, void*) {}, nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace vt_bench

#endif
