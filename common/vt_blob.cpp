/*
 * Accepts or refuses a tuning blob and copies its payload out. blob_load calls blob_check, which
 * tests the pointer, size word, check code and byte sum in that order and returns the first
 * failure. Only an Ok result reaches the copy; the other results pick a log format from the
 * layout.
 */
#include "vt_blob.h"

#include <cstring>

#include "vistune_platform.h"

namespace vt {

uint32_t blob_word(const uint8_t* blob, size_t at) {
    return static_cast<uint32_t>(blob[at]) | (static_cast<uint32_t>(blob[at + 1]) << 8) |
           (static_cast<uint32_t>(blob[at + 2]) << 16) | (static_cast<uint32_t>(blob[at + 3]) << 24);
}

// A byte sum of 0x12345 folds to 0x1 + 0x2345 = 0x2346.
uint32_t blob_checksum(const uint8_t* bytes, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += bytes[i];
    return (s >> 16) + (s & 0xFFFFu);
}

BlobStatus blob_check(const uint8_t* blob, const BlobLayout& layout) {
    if (blob == nullptr) return BlobStatus::Null;
    // The floor of 12 leaves room for the size, code and sum words and keeps the unsigned
    // subtractions from layout.size, here and in blob_load, from wrapping.
    if (layout.size < 12 || blob_word(blob, 0) != layout.size) return BlobStatus::SizeError;
    const uint32_t code = blob_word(blob, layout.size - 8) | layout.code_or_mask;
    bool code_ok = false;
    for (int i = 0; i < layout.code_count; ++i) code_ok = code_ok || code == layout.codes[i];
    if (!code_ok) return BlobStatus::CodeError;
    if (blob_checksum(blob, layout.size - 4) != blob_word(blob, layout.size - 4))
        return BlobStatus::ChecksumError;
    return BlobStatus::Ok;
}

BlobStatus blob_load(const uint8_t* blob, const BlobLayout& layout, void* dst, size_t payload_len) {
    const BlobStatus st = blob_check(blob, layout);
    const char* msg = nullptr;
    switch (st) {
        case BlobStatus::Ok:
            // The payload lies between the size word and the check code.
            if (dst != nullptr && payload_len <= layout.size - 12) std::memcpy(dst, blob + 4, payload_len);
            return st;
        case BlobStatus::Null: msg = layout.null_msg ? layout.null_msg : layout.size_msg; break;
        case BlobStatus::SizeError: msg = layout.size_msg; break;
        case BlobStatus::CodeError: msg = layout.code_msg; break;
        case BlobStatus::ChecksumError: msg = layout.sum_msg; break;
    }
    if (msg != nullptr) __android_log_print(ANDROID_LOG_DEBUG, layout.tag, msg, layout.func);
    return st;
}

}  // namespace vt
