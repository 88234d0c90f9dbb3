# SDR-to-HDR conversion: the symbols a host links against.
list(APPEND VISTUNE_REQUIRED_EXPORTS "out_fp_sdr2hdr" "CPQSDR2HDRFW::~CPQSDR2HDRFW()")
