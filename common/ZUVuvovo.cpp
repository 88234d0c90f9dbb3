// Customer tuning library loader and the library's only static initialiser,
// which opens the two customer libraries into CustParameters::mPQCust.
#include <dlfcn.h>

#include "vistune/common.h"
#include "vistune_platform.h"

namespace {
const char kTag[] = "ZUVuvovo";
constexpr int kOpenFlags = RTLD_NOW | RTLD_NODELETE;
}  // namespace

// Constant-initialised (both handles null) until the loader below runs.
CustParameters CustParameters::mPQCust;

CustParameters::CustParameters(char const* baseFile, char const* custFile) {
    open(baseFile, custFile);
}

void CustParameters::open(char const* baseFile, char const* custFile) {
    mBaseHandle = baseFile ? dlopen(baseFile, kOpenFlags) : nullptr;
    mCustHandle = custFile ? dlopen(custFile, kOpenFlags) : nullptr;
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "[VISTUNE] [PQCust] %s %s, %s %s",
                        baseFile ? baseFile : "n/a", mBaseHandle ? "OK" : "absent",
                        custFile ? custFile : "n/a", mCustHandle ? "OK" : "absent");
}

void* CustParameters::getSymbol(char const* name) {
    if (name == nullptr) return nullptr;
    if (mCustHandle != nullptr) {
        if (void* p = dlsym(mCustHandle, name)) return p;
    }
    if (mBaseHandle != nullptr) return dlsym(mBaseHandle, name);
    return nullptr;
}

// Runs once when libvistune.so is loaded. It fills the process-wide
// instance in place, so no destructor is registered for unload.
struct CustParametersLoader {
    CustParametersLoader() {
        CustParameters::mPQCust.open("libvistune_cust_base.so", "libvistune_cust.so");
    }
};

namespace {
const CustParametersLoader kLoadAtStart;
}  // namespace
