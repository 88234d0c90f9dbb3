// Cost of the register dump into a buffer, beside a copy of the same words.
#include "bench_support.h"
#include "vistune/common.h"

namespace {

constexpr int kWords = 162;

void BM_DumpRegBuffer(benchmark::State& state) {
    static char names_storage[kWords][16];
    static const char* names[kWords];
    int values[kWords];
    for (int i = 0; i < kWords; ++i) {
        std::snprintf(names_storage[i], sizeof names_storage[i], "field_%d", i);
        names[i] = names_storage[i];
        values[i] = i * 977;
    }
    static char text[16384];
    for (auto _ : state) {
        int off = 0;
        benchmark::DoNotOptimize(DumpRegBufferToBuffer(names, kWords, values, text, off, sizeof text, 0));
    }
}

void BM_DumpRegBuffer_copy(benchmark::State& state) { vt_bench::copy_baseline(state, kWords * 4); }

}  // namespace

BENCHMARK(BM_DumpRegBuffer);
BENCHMARK(BM_DumpRegBuffer_copy);
