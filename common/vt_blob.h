// The tuning-blob form shared by every onLoadXML: little-endian 32-bit
// words; word 0 is the total size; the word 8 bytes before the end is a check
// code whose upper half is 0x3141; the last word is the folded byte sum of
// everything before it. On success the payload (from byte 4) is copied into
// the class's tuning block; on any failure one message is logged and the
// block is left exactly as it was.
#ifndef VT_BLOB_H
#define VT_BLOB_H

#include <cstddef>
#include <cstdint>

namespace vt {

enum class BlobStatus { Ok, Null, SizeError, CodeError, ChecksumError };

struct BlobLayout {
    uint32_t size;            // required total size in bytes (word 0)
    uint32_t code_or_mask;    // bits OR'ed into the check code before comparing
    const uint32_t* codes;    // accepted codes after the OR
    int code_count;
    const char* tag;          // log tag of the class
    const char* func;         // first "%s" argument of the messages
    const char* size_msg;     // "%s: ..." formats, each logged at DEBUG
    const char* code_msg;
    const char* sum_msg;
    const char* null_msg;     // may be null: then size_msg is used
};

// Reads the little-endian word at byte offset `at`.
uint32_t blob_word(const uint8_t* blob, size_t at);

// Folded byte sum of n bytes: s = sum of bytes, (s >> 16) + (s & 0xFFFF).
uint32_t blob_checksum(const uint8_t* bytes, size_t n);

// Checks the blob against its layout without logging.
BlobStatus blob_check(const uint8_t* blob, const BlobLayout& layout);

// Checks the blob, logs the matching message on failure, and on success
// copies `payload_len` bytes from byte 4 into dst. Returns the status.
BlobStatus blob_load(const uint8_t* blob, const BlobLayout& layout, void* dst, size_t payload_len);

}  // namespace vt

#endif
