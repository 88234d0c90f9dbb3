// Per-frame work of the HDR classes allocates nothing on the heap. This
// binary replaces the global allocation functions to count every allocation
// the process makes while a frame is being calculated.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "examples/hdr_vivid_host.h"
#include "hdr_stream_support.h"
#include "vistune_host.h"
#include "vistune/hdr.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};
inline void note_alloc() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// malloc and friends are replaced where the C library lets a program
// interpose them and no sanitizer owns them.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VT_COUNT_MALLOC 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
void* malloc(size_t n) {
    note_alloc();
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    note_alloc();
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    note_alloc();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    note_alloc();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    note_alloc();
    *out = __libc_memalign(align, n);
    return *out ? 0 : 12;  // ENOMEM
}
void* aligned_alloc(size_t align, size_t n) {
    note_alloc();
    return __libc_memalign(align, n);
}
void free(void* p) { __libc_free(p); }
}
#endif

void* operator new(size_t n) {
    note_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    note_alloc();
    return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace vt_test;

TEST(HdrFrameAllocations, FramesAllocateNothing) {
    // The counter sees an allocation made from the test itself.
    g_allocs = 0;
    g_counting = true;
    std::unique_ptr<int> probe(new int(1));
    g_counting = false;
    ASSERT_GE(g_allocs.load(), 1);

    struct Case {
        StreamSetup setup;
        Tune tune;
    };
    StreamSetup hlg;
    hlg.transfer = kHlg;
    hlg.panel_nits = 600;
    StreamSetup ai;
    ai.app = 3;
    const Case cases[] = {{StreamSetup(), nullptr}, {StreamSetup(), static_mode}, {hlg, nullptr}, {ai, nullptr}};
    const Histogram scenes[3] = {dark_scene(), bright_scene(), mid_scene(40)};
    for (const Case& c : cases) {
        auto fw = make_object(c.setup.app, c.tune);
        DHDRINPUT in = make_input(c.setup);
        std::unique_ptr<DHDROUTPUT> out(new DHDROUTPUT());
        fw->onInitPlatform(&in, out.get());
        g_allocs = 0;
        for (int f = 0; f < 12; ++f) {
            std::memcpy(in.RGBmaxHistogram_1, scenes[f % 3].w, sizeof in.RGBmaxHistogram_1);
            g_counting = true;
            fw->onCalculate(&in, out.get());
            g_counting = false;
            in.HDRFW_FBMV = out->HDRFW_FBMV;
        }
        EXPECT_EQ(g_allocs.load(), 0) << "application " << c.setup.app << ", transfer " << c.setup.transfer;
    }
}

// An HDR Vivid frame refreshes its log levels first; with the master log
// tag quiet that is one loggability query, which must not allocate either.
TEST(HdrFrameAllocations, HdrVividFramesAllocateNothing) {
    vistune_host_clear_properties();
    HdrVividHost host(1000);
    host.frame();
    g_allocs = 0;
    for (int f = 0; f < 4; ++f) {
        g_counting = true;
        host.frame();
        g_counting = false;
    }
    EXPECT_EQ(g_allocs.load(), 0);
}

}  // namespace
