// Host-side stand-in for the Android log and property services, for running
// libvistune on a desktop machine. The property store starts with the lines
// "key=value" of the file named by VISTUNE_PROPERTIES, if set.
#ifndef VISTUNE_HOST_H
#define VISTUNE_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

// Sets a property; a null value removes the key.
void vistune_host_set_property(const char* key, const char* value);
// Removes every property.
void vistune_host_clear_properties(void);
// Routes log lines to sink (text without a trailing newline); a null sink
// restores the default, which writes "D/TAG: text" lines to standard error.
void vistune_host_set_log_sink(void (*sink)(int prio, const char* tag, const char* text, void* ctx),
                               void* ctx);
// Replaces the wall clock the library reads (seconds since the epoch); a
// null clock restores time().
void vistune_host_set_clock(long long (*clock)(void));

#ifdef __cplusplus
}
#endif

#endif
