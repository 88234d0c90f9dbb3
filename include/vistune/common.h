// Common services of libvistune: the customer tuning library loader, the
// per-category log-level service and the text dump of register structures.
#ifndef VISTUNE_COMMON_H
#define VISTUNE_COMMON_H

#include <string>

#include "vistune/export.h"

// Opens the base and the customer tuning libraries and looks data symbols up
// by name, customer library first. The process-wide instance mPQCust is
// opened once when libvistune.so is loaded; its handles are never closed.
class VISTUNE_API CustParameters {
public:
    CustParameters(char const* baseFile, char const* custFile = nullptr);
    // Closes nothing: the libraries stay mapped until the process ends. Kept
    // trivial so the process-wide instance registers nothing for unload.
    ~CustParameters() = default;

    // Address of the named data symbol in the customer library, else in the
    // base library, else null. Callers copy from it and never write to it.
    void* getSymbol(char const* name);

    static CustParameters mPQCust;

    // True when at least one of the two libraries is open.
    bool isOpen() const { return mBaseHandle != nullptr || mCustHandle != nullptr; }

private:
    constexpr CustParameters() = default;
    VISTUNE_LOCAL void open(char const* baseFile, char const* custFile);
    friend struct CustParametersLoader;

    void* mBaseHandle = nullptr;
    void* mCustHandle = nullptr;
};

// Per-category log levels refreshed from the properties "log.tag.<name>"
// while the tag "LIBPQ_LOG" is loggable at VERBOSE. Levels are Android
// priorities (2 verbose .. 6 error); 100 means off. A category prints its
// debug lines while its level is below 4.
class VISTUNE_API PQLoggingMechanism {
public:
    explicit PQLoggingMechanism(int count);

    void logStateUpdate(char** names, int* levels);
    int getLogLevel(char const* name);
    int getPropertyLevel(std::string value);

private:
    int mCount;
};

// Text dumps of 32-bit words into a caller's buffer, appended at `offset`.
// Result: -1 for a required null pointer, 0 when a line did not fit (the
// lines before it stay), 1 when everything was written.
VISTUNE_API int DumpRegToBuffer(char const* name, int value, char* buffer, int& offset, int size);
VISTUNE_API int DumpRegBufferToBuffer(char const** names, int count, void* values, char* buffer,
                                      int& offset, int size, int limit);
VISTUNE_API int Dump1DArrayToBuffer(char const* name, int* array, char* buffer, int& offset,
                                    int count, int size);
VISTUNE_API int Dump2DArrayToBuffer(char const* name, int* array, char* buffer, int& offset,
                                    int rows, int cols, int size);
VISTUNE_API int Dump3DArrayToBuffer(char const* name, int* array, char* buffer, int& offset,
                                    int d0, int d1, int d2, int size);

#endif
