// property_get for Android builds, over the NDK's system property reader.
#include <sys/system_properties.h>

#include <cstring>

#include "vistune_platform.h"

// Reads the property straight into value; a null key or a result of zero or less, including an
// empty property, falls back to the default, cut to 91 characters.
extern "C" int property_get(const char* key, char* value, const char* default_value) {
    if (value == nullptr) return 0;
    int n = key ? __system_property_get(key, value) : 0;
    if (n > 0) return n;
    const char* src = default_value ? default_value : "";
    size_t len = std::strlen(src);
    if (len > PROPERTY_VALUE_MAX - 1) len = PROPERTY_VALUE_MAX - 1;
    std::memcpy(value, src, len);
    value[len] = '\0';
    return static_cast<int>(len);
}
