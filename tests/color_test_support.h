// Reference arithmetic of the colour tests, independent of the library.
#ifndef VT_COLOR_TEST_SUPPORT_H
#define VT_COLOR_TEST_SUPPORT_H

#include <cstring>

namespace vt_test {

inline double det3(const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Solves m x = rhs by Cramer's rule in double precision.
inline void solve3(const double m[3][3], const double rhs[3], double x[3]) {
    for (int c = 0; c < 3; ++c) {
        double a[3][3];
        std::memcpy(a, m, sizeof a);
        for (int r = 0; r < 3; ++r) a[r][c] = rhs[r];
        x[c] = det3(a) / det3(m);
    }
}

}  // namespace vt_test

#endif
