// Allocation counting for the frame-allocation tests (tests/alloc_*.cpp, one
// binary). Frames run between alloc_begin() and alloc_end(); the count is
// every heap allocation the process made in between.
#ifndef VT_TEST_ALLOC_SUPPORT_H
#define VT_TEST_ALLOC_SUPPORT_H

namespace vt_test {
void alloc_begin();
long alloc_end();  // allocations since alloc_begin()

// Counts the allocations made by f().
template <class F>
long allocations_in(F&& f) {
    alloc_begin();
    f();
    return alloc_end();
}
}  // namespace vt_test

#endif
