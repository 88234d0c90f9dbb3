// Loading of customer tuning values through CustParameters::mPQCust, with
// the log lines every class shares (tag "ZUVuvovo", DEBUG unless noted).
#ifndef VT_CUST_H
#define VT_CUST_H

#include <cstddef>
#include <cstdint>

namespace vt {

extern const char kCustTag[];  // "ZUVuvovo"

// True when at least one customer library is open. Otherwise logs at ERROR
// "[VISTUNE] [<unit>][WARNING] No libvistune_cust.so" (with a null unit:
// "[VISTUNE] [WARNING] No libvistune_cust.so") and returns false.
bool cust_ready(const char* unit);

// Copies n bytes of the named symbol over dst and logs
// "[VISTUNE] Load %s[%d][]" with the name and 0. A missing symbol leaves dst
// untouched, silently. Returns whether it was found. Does not check
// cust_ready; callers do that once.
bool cust_load_block(const char* name, void* dst, size_t n);

// How an integer value's load line reads: "[VISTUNE] Load %s = %d" or
// "[VISTUNE] Load %s[%d]", both with the name and the value loaded.
enum class IntLine { Equals, Bracket };

// Integer, float and array values: the integer's IntLine form,
// "[VISTUNE] Load %s = %f" and "[VISTUNE] Load %s[%d]" (name, element count).
bool cust_load_int(const char* name, int32_t* dst, IntLine line = IntLine::Equals);
bool cust_load_uint(const char* name, uint32_t* dst, IntLine line = IntLine::Equals);
bool cust_load_float(const char* name, float* dst);
bool cust_load_array(const char* name, void* dst, size_t elem_size, int count);

}  // namespace vt

#endif
