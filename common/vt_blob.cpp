#include "vt_blob.h"

#include <cstring>

#include "vistune_platform.h"

namespace vt {

uint32_t blob_word(const uint8_t* blob, size_t at) {
    return static_cast<uint32_t>(blob[at]) | (static_cast<uint32_t>(blob[at + 1]) << 8) |
           (static_cast<uint32_t>(blob[at + 2]) << 16) | (static_cast<uint32_t>(blob[at + 3]) << 24);
}

uint32_t blob_checksum(const uint8_t* bytes, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += bytes[i];
    return (s >> 16) + (s & 0xFFFFu);
}

BlobStatus blob_check(const uint8_t* blob, const BlobSpec& spec) {
    if (blob == nullptr) return BlobStatus::Null;
    if (spec.size < 12 || blob_word(blob, 0) != spec.size) return BlobStatus::SizeError;
    const uint32_t code = blob_word(blob, spec.size - 8) | spec.code_or_mask;
    bool code_ok = false;
    for (int i = 0; i < spec.code_count; ++i) code_ok = code_ok || code == spec.codes[i];
    if (!code_ok) return BlobStatus::CodeError;
    if (blob_checksum(blob, spec.size - 4) != blob_word(blob, spec.size - 4))
        return BlobStatus::ChecksumError;
    return BlobStatus::Ok;
}

BlobStatus blob_load(const uint8_t* blob, const BlobSpec& spec, void* dst, size_t payload_len) {
    const BlobStatus st = blob_check(blob, spec);
    const char* msg = nullptr;
    switch (st) {
        case BlobStatus::Ok:
            // The payload lies between the size word and the check code.
            if (dst != nullptr && payload_len <= spec.size - 12) std::memcpy(dst, blob + 4, payload_len);
            return st;
        case BlobStatus::Null: msg = spec.null_msg ? spec.null_msg : spec.size_msg; break;
        case BlobStatus::SizeError: msg = spec.size_msg; break;
        case BlobStatus::CodeError: msg = spec.code_msg; break;
        case BlobStatus::ChecksumError: msg = spec.sum_msg; break;
    }
    if (msg != nullptr) __android_log_print(ANDROID_LOG_DEBUG, spec.tag, msg, spec.func);
    return st;
}

}  // namespace vt
