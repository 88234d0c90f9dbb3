// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes
// into host records, a check that aborts with a message (libFuzzer then
// keeps the input), and a log sink that formats nothing out.
#ifndef VISTUNE_FUZZ_SUPPORT_H
#define VISTUNE_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "vistune_host.h"

namespace vt_fuzz {

// Consumes the input front to back; past its end every byte reads as 0, so
// any input length gives complete records.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - pos_; }

    void bytes(void* dst, size_t n) {
        const size_t take = n < remaining() ? n : remaining();
        if (take) std::memcpy(dst, data_ + pos_, take);
        if (take < n) std::memset(static_cast<uint8_t*>(dst) + take, 0, n - take);
        pos_ += take;
    }

    // Fills a plain record with the next sizeof(T) bytes.
    template <typename T>
    void fill(T* record) {
        static_assert(std::is_trivially_copyable<T>::value, "plain records only");
        bytes(record, sizeof(T));
    }

    template <typename T>
    T value() {
        T v;
        fill(&v);
        return v;
    }

    uint8_t byte() { return value<uint8_t>(); }

    // Overwrites 32-bit words of `record` with (index, value) pairs read from
    // the input, `pairs` of them at most: a sane record mutated a few words at
    // a time reaches the paths past the early checks.
    template <typename T>
    void patch_words(T* record, int pairs) {
        constexpr size_t words = sizeof(T) / 4;
        for (int i = 0; i < pairs && remaining() >= 6; ++i) {
            const size_t at = value<uint16_t>() % words;
            const uint32_t v = value<uint32_t>();
            std::memcpy(reinterpret_cast<uint8_t*>(record) + at * 4, &v, 4);
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Tuning-blob words: little-endian access and the folded byte sum of the
// blob form (s = sum of bytes, (s >> 16) + (s & 0xFFFF)).
inline void put_word(uint8_t* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t get_word(const uint8_t* b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline uint32_t folded_sum(const uint8_t* b, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += b[i];
    return (s >> 16) + (s & 0xFFFF);
}

// A blob form: total size and the two check codes accepted.
struct BlobForm {
    size_t size;
    uint32_t code_a, code_b;
};

inline bool blob_acceptable(const uint8_t* b, const BlobForm& f) {
    const uint32_t code = get_word(b, f.size - 8);
    return get_word(b, 0) == f.size && (code == f.code_a || code == f.code_b) &&
           folded_sum(b, f.size - 4) == get_word(b, f.size - 4);
}

// Reads a repair byte and f.size blob bytes; bits 0, 1 and 3 of the byte
// repair the size word, the check code (bit 2 choosing code_a) and the
// checksum, so accepted blobs come as often as rejected ones. Returns the
// repair byte; its upper bits are free for the target.
inline uint8_t read_blob(Reader& r, uint8_t* blob, const BlobForm& f) {
    const uint8_t repair = r.byte();
    r.bytes(blob, f.size);
    if (repair & 1) put_word(blob, 0, static_cast<uint32_t>(f.size));
    if (repair & 2) put_word(blob, f.size - 8, (repair & 4) ? f.code_a : f.code_b);
    if (repair & 8) put_word(blob, f.size - 4, folded_sum(blob, f.size - 4));
    return repair;
}

[[noreturn]] inline void fail(const char* what, long long value) {
    std::fprintf(stderr, "fuzz check failed: %s (value %lld)\n", what, value);
    std::abort();
}

// Output rule: aborts when `v` lies outside [lo, hi].
inline void expect_in(const char* what, long long v, long long lo, long long hi) {
    if (v < lo || v > hi) fail(what, v);
}

}  // namespace vt_fuzz

// Runs once before the first input. Log lines are still formatted (the
// format paths are fuzzed too) but not written, so a run is not dominated by
// standard error. Each target is one translation unit including this once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vistune_host_set_log_sink([](int, const char*, const char*, void*) {}, nullptr);
    return 0;
}

#endif
