/*
 * Fetches customer tuning values by symbol name and copies them into caller storage. Each loader
 * resolves its name through lookup, returns false with the destination untouched if the symbol or
 * dst is null, and otherwise copies raw bytes and logs the load. A symbol carries no size, so the
 * caller's type or length must match what the library exports.
 */
#include "vt_cust.h"

#include <cstring>

#include "vistune/common.h"
#include "vistune_platform.h"

namespace vt {

const char kCustTag[] = "ZUVuvovo";

bool cust_ready(const char* unit) {
    if (CustParameters::mPQCust.isOpen()) return true;
    if (unit == nullptr)
        __android_log_print(ANDROID_LOG_ERROR, kCustTag, "[VISTUNE] [WARNING] No libvistune_cust.so");
    else
        __android_log_print(ANDROID_LOG_ERROR, kCustTag, "[VISTUNE] [%s][WARNING] No libvistune_cust.so", unit);
    return false;
}

namespace {
// A null name counts as a missing symbol and does not reach getSymbol.
const void* lookup(const char* name) {
    return name ? CustParameters::mPQCust.getSymbol(name) : nullptr;
}

void log_int(const char* name, int value, IntLine line) {
    __android_log_print(ANDROID_LOG_DEBUG, kCustTag,
                        line == IntLine::Bracket ? "[VISTUNE] Load %s[%d]" : "[VISTUNE] Load %s = %d", name,
                        value);
}
}  // namespace

bool cust_load_block(const char* name, void* dst, size_t n) {
    const void* p = lookup(name);
    if (p == nullptr || dst == nullptr) return false;
    std::memcpy(dst, p, n);
    __android_log_print(ANDROID_LOG_DEBUG, kCustTag, "[VISTUNE] Load %s[%d][]", name, 0);
    return true;
}

bool cust_load_int(const char* name, int32_t* dst, IntLine line) {
    const void* p = lookup(name);
    if (p == nullptr || dst == nullptr) return false;
    std::memcpy(dst, p, sizeof *dst);
    log_int(name, *dst, line);
    return true;
}

bool cust_load_uint(const char* name, uint32_t* dst, IntLine line) {
    const void* p = lookup(name);
    if (p == nullptr || dst == nullptr) return false;
    std::memcpy(dst, p, sizeof *dst);
    // The shared log line is signed, so 0xFFFFFFFF is shown as -1 while dst keeps the full word.
    log_int(name, static_cast<int>(*dst), line);
    return true;
}

bool cust_load_float(const char* name, float* dst) {
    const void* p = lookup(name);
    if (p == nullptr || dst == nullptr) return false;
    std::memcpy(dst, p, sizeof *dst);
    __android_log_print(ANDROID_LOG_DEBUG, kCustTag, "[VISTUNE] Load %s = %f", name,
                        static_cast<double>(*dst));
    return true;
}

bool cust_load_array(const char* name, void* dst, size_t elem_size, int count) {
    const void* p = lookup(name);
    // A negative count is refused before the cast to size_t, which would turn it into a huge
    // length; zero copies nothing and returns true.
    if (p == nullptr || dst == nullptr || count < 0) return false;
    std::memcpy(dst, p, elem_size * static_cast<size_t>(count));
    __android_log_print(ANDROID_LOG_DEBUG, kCustTag, "[VISTUNE] Load %s[%d]", name, count);
    return true;
}

}  // namespace vt
