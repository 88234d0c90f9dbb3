// The wall clock for Android builds.
#include <ctime>

#include "vistune_platform.h"

extern "C" long long vistune_wall_clock(void) { return static_cast<long long>(std::time(nullptr)); }
