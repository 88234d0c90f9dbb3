// CPQSDR2HDRFW: object life and the exported diagnostic stream.
#include "vistune/common.h"
#include "vistune/sdr2hdr.h"

FILE* out_fp_sdr2hdr = nullptr;

CPQSDR2HDRFW::~CPQSDR2HDRFW() {
    delete pPQLoggingMechanism;
    delete[] log_tag;
}
