// The Android platform calls the library makes: the log and the system
// properties. On Android they come from the platform's log library and from
// our property_get over the NDK's property reader; on a host build from
// libvistune_host.so.
#ifndef VISTUNE_PLATFORM_H
#define VISTUNE_PLATFORM_H

#if defined(__ANDROID__)
#include <android/log.h>
#else
enum {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT = 1,
    ANDROID_LOG_VERBOSE = 2,
    ANDROID_LOG_DEBUG = 3,
    ANDROID_LOG_INFO = 4,
    ANDROID_LOG_WARN = 5,
    ANDROID_LOG_ERROR = 6,
    ANDROID_LOG_FATAL = 7,
    ANDROID_LOG_SILENT = 8,
};
#endif

#define PROPERTY_VALUE_MAX 92

#ifdef __cplusplus
extern "C" {
#endif

#if !defined(__ANDROID__)
int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int __android_log_is_loggable(int prio, const char* tag, int default_prio);
#endif

// Copies the property's value (or the default, or "") into value, which holds
// PROPERTY_VALUE_MAX bytes, and returns its length.
int property_get(const char* key, char* value, const char* default_value);

// Wall-clock time in seconds since the epoch, as time() gives it; the host
// build lets a test set the clock.
long long vistune_wall_clock(void);

#ifdef __cplusplus
}
#endif

#endif
