// Symbol visibility for libvistune.so. Everything the host links against is
// marked VISTUNE_API; the library is built with hidden visibility otherwise.
#ifndef VISTUNE_EXPORT_H
#define VISTUNE_EXPORT_H

#if defined(VISTUNE_BUILDING_LIBRARY)
#define VISTUNE_API __attribute__((visibility("default")))
#else
#define VISTUNE_API
#endif

// Members of exported classes that are not part of the interface.
#define VISTUNE_LOCAL __attribute__((visibility("hidden")))

// Pins a host record's field to its 32-bit word (needs <cstddef>).
#define VT_WORD_AT(T, field, word) \
    static_assert(offsetof(T, field) == (word) * 4u, #T "." #field " must be word " #word)

#endif
