// The register dumps with any buffer size, offset and array shape (within
// the values the caller provides). Nothing may be written before the
// starting offset or at or past `size`, the offset never passes `size`, and
// written text ends in a NUL.
#include <cstring>

#include "fuzz_support.h"
#include "vistune/common.h"

namespace {

constexpr int kBuf = 4096, kGuard = 64, kValues = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vt_fuzz::Reader r(data, size);
    const uint8_t which = r.byte() % 5;
    // Buffer size and offset: anywhere in or around the real buffer.
    const int bufsize = static_cast<int>(r.value<uint16_t>() % (kBuf + 1));
    int offset = static_cast<int>(r.value<int16_t>());
    int values[kValues];
    r.fill(&values);
    char name[24];
    r.bytes(name, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    const char* names[kValues];
    for (int i = 0; i < kValues; ++i) names[i] = (i % 7 == 3) ? nullptr : name;
    // Array shape: signed extents whose product stays within the values.
    int d0 = r.value<int8_t>() % 9, d1 = r.value<int8_t>() % 9, d2 = r.value<int8_t>() % 9;
    const int count = static_cast<int>(r.value<int16_t>() % (kValues + 1));
    const int limit = static_cast<int>(r.value<int16_t>());

    static char buf[kBuf + kGuard];
    std::memset(buf, 0x5A, sizeof buf);
    const int start = offset;
    int rc = 0;
    switch (which) {
        case 0: rc = DumpRegToBuffer(name, values[0], buf, offset, bufsize); break;
        case 1: rc = DumpRegBufferToBuffer(names, count, values, buf, offset, bufsize, limit); break;
        case 2: rc = Dump1DArrayToBuffer(name, values, buf, offset, count, bufsize); break;
        case 3: rc = Dump2DArrayToBuffer(name, values, buf, offset, d0 * 2, d1 * 4, bufsize); break;
        default: rc = Dump3DArrayToBuffer(name, values, buf, offset, d0, d1, d2, bufsize); break;
    }
    vt_fuzz::expect_in("result", rc, -1, 1);
    for (int i = bufsize; i < kBuf + kGuard; ++i)
        if (buf[i] != 0x5A) vt_fuzz::fail("written at or past size", i);
    if (offset != start) {
        vt_fuzz::expect_in("offset", offset, start, bufsize - 1);
        for (int i = 0; i < start; ++i)
            if (buf[i] != 0x5A) vt_fuzz::fail("written before the offset", i);
        if (buf[offset] != '\0') vt_fuzz::fail("text not terminated", offset);
    }
    return 0;
}
