// Text dumps of 32-bit register words into a caller's buffer. Every line is
// written whole or not at all, and nothing is ever written at or past
// `size` bytes from the buffer's start.
#include <cstdio>
#include <cstring>

#include "vistune/common.h"

namespace {

// An offset from which nothing can be written.
bool bad_offset(int offset, int size) { return offset < 0 || offset >= size; }

const char* safe_name(const char* n) { return n ? n : "(null)"; }

// Appends one formatted line if it fits with its NUL; returns 1, or 0 when
// it does not fit (nothing written).
template <typename... Args>
int put_line(char* buffer, int& offset, int size, const char* fmt, Args... args) {
    if (bad_offset(offset, size)) return 0;
    const int len = std::snprintf(nullptr, 0, fmt, args...);
    if (len < 0 || static_cast<long long>(offset) + len >= size) return 0;
    std::snprintf(buffer + offset, static_cast<size_t>(size - offset), fmt, args...);
    offset += len;
    return 1;
}

}  // namespace

int DumpRegToBuffer(char const* name, int value, char* buffer, int& offset, int size) {
    if (name == nullptr || buffer == nullptr) return -1;
    return put_line(buffer, offset, size, "%s = 0x%08X\n", name, static_cast<unsigned>(value));
}

int DumpRegBufferToBuffer(char const** names, int count, void* values, char* buffer, int& offset,
                          int size, int limit) {
    if (names == nullptr || values == nullptr || buffer == nullptr) return -1;
    const int n = (limit != 0 && limit < count) ? limit : count;
    const unsigned* words = static_cast<const unsigned*>(values);
    for (int i = 0; i < n; ++i) {
        if (!put_line(buffer, offset, size, "%s = 0x%08X\n", safe_name(names[i]), words[i]))
            return 0;
    }
    return 1;
}

int Dump1DArrayToBuffer(char const* name, int* array, char* buffer, int& offset, int count,
                        int size) {
    if (name == nullptr || array == nullptr || buffer == nullptr) return -1;
    for (int i = 0; i < count; ++i) {
        if (!put_line(buffer, offset, size, "%s_%d = 0x%08X\n", name, i,
                      static_cast<unsigned>(array[i])))
            return 0;
    }
    return 1;
}

int Dump2DArrayToBuffer(char const* name, int* array, char* buffer, int& offset, int rows,
                        int cols, int size) {
    if (name == nullptr || array == nullptr || buffer == nullptr) return -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (!put_line(buffer, offset, size, "%s_%d_%d = 0x%08X\n", name, r, c,
                          static_cast<unsigned>(array[r * cols + c])))
                return 0;
        }
    }
    return 1;
}

int Dump3DArrayToBuffer(char const* name, int* array, char* buffer, int& offset, int d0, int d1,
                        int d2, int size) {
    if (name == nullptr || array == nullptr || buffer == nullptr) return -1;
    if (d0 < 1) return 1;
    const long long name_len = static_cast<long long>(std::strlen(name));
    for (int i = 0; i < d0; ++i) {
        for (int j = 0; j < d1; ++j) {
            // Room for the row header with its indices and one value.
            if (bad_offset(offset, size) || offset + name_len + 28 >= size) return 0;
            const int h = std::snprintf(buffer + offset, static_cast<size_t>(size - offset),
                                        "%s_%d_%d =", name, i, j);
            if (h < 0 || offset + h >= size) return 0;
            offset += h;
            for (int k = 0; k < d2; ++k) {
                if (offset + 11 >= size) return 0;
                std::snprintf(buffer + offset, static_cast<size_t>(size - offset), " 0x%08X",
                              static_cast<unsigned>(array[(i * d1 + j) * d2 + k]));
                offset += 11;
            }
            // The newline and its NUL must fit too; otherwise stop before it.
            if (offset + 1 >= size) return 0;
            buffer[offset] = '\n';
            buffer[offset + 1] = '\0';
            offset += 1;
        }
    }
    return 1;
}
