// Fixtures of the SDR-to-HDR suites: an object set up as a host sets it up.
#ifndef VT_SDR2HDR_SUPPORT_H
#define VT_SDR2HDR_SUPPORT_H

#include <cstring>
#include <memory>
#include <new>

#include "vistune/common.h"
#include "vistune/sdr2hdr.h"

namespace vt_test {

// The class has no constructor: the host allocates it. A pattern fill
// shows every field that onInitCommon leaves unwritten.
struct Sdr2HdrDeleter {
    void operator()(CPQSDR2HDRFW* o) const {
        o->~CPQSDR2HDRFW();
        ::operator delete(o);
    }
};
using Sdr2HdrPtr = std::unique_ptr<CPQSDR2HDRFW, Sdr2HdrDeleter>;

inline Sdr2HdrPtr raw_sdr2hdr(unsigned char pattern = 0xA5) {
    void* mem = ::operator new(sizeof(CPQSDR2HDRFW));
    std::memset(mem, pattern, sizeof(CPQSDR2HDRFW));
    auto* o = static_cast<CPQSDR2HDRFW*>(mem);
    o->pPQLoggingMechanism = nullptr;
    o->log_tag = nullptr;
    return Sdr2HdrPtr(o);
}

constexpr const char* kSdr2HdrNames[8] = {
    "SDR2HDREntryFlag",           "SDR2HDRInputSDR2HDRINPUTSDR2HDRFWReg",
    "SDR2HDRInputFirewareMemberVariable", "SDR2HDROutputSDR2HDROUTPUT",
    "SDR2HDROutputGainCurve",     "SDR2HDRTime",
    "SDR2HDRContentFrame",        "SDR2HDRContentStream"};

// onInitCommon, the built-in entries and the selector for `use_case`, with
// the log service and names a host creates.
inline Sdr2HdrPtr make_sdr2hdr(int use_case = 0, bool with_logging = true) {
    Sdr2HdrPtr o = raw_sdr2hdr();
    if (with_logging) {
        o->pPQLoggingMechanism = new PQLoggingMechanism(8);
        o->log_tag = new char*[8];
        for (int i = 0; i < 8; ++i) o->log_tag[i] = const_cast<char*>(kSdr2HdrNames[i]);
    }
    o->onInitCommon();
    o->initSDR2HDRRegEntry();
    int sel = 0;
    o->Application_Selector(static_cast<APPLICATION_E>(use_case), &sel);
    return o;
}

}  // namespace vt_test

#endif
