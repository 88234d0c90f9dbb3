# SDR-to-HDR conversion: the symbols a host links against.
list(APPEND VISTUNE_REQUIRED_EXPORTS "out_fp_sdr2hdr" "CPQSDR2HDRFW::~CPQSDR2HDRFW()"
  "CPQSDR2HDRFW::onInitCommon()" "CPQSDR2HDRFW::initSDR2HDRRegEntry()"
  "CPQSDR2HDRFW::onInitPlatform(char*)" "CPQSDR2HDRFW::Application_Selector("
  "CPQSDR2HDRFW::custParamMapping(" "CPQSDR2HDRFW::logMechanism("
  "CPQSDR2HDRFW::tone_mapping_hw_setting(" "CPQSDR2HDRFW::feedbackMV_setting("
  "CPQSDR2HDRFW::gain_curve_gen_fw(" "CPQSDR2HDRFW::gain_curve_hw_setting(")
list(APPEND VISTUNE_REQUIRED_EXPORTS "CPQSDR2HDRFW::aiHDRToneCurveRemap("
  "CPQSDR2HDRFW::aiHDRpreRemapping(" "CPQSDR2HDRFW::rampWeight("
  "CPQSDR2HDRFW::cust_tone_mapping_fw(" "CPQSDR2HDRFW::aihdr_tone_mapping_fw_refine("
  "CPQSDR2HDRFW::aihdr_cust_tgt_nits_mapping(" "CPQSDR2HDRFW::aihdr_gain_table_fw("
  "CPQSDR2HDRFW::aihdr_curve_smoothing(" "CPQSDR2HDRFW::curve_blending(")
