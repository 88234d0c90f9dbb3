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
list(APPEND VISTUNE_REQUIRED_EXPORTS "CPQSDR2HDRFW::onInitPlatform(SDR2HDRINPUT*, SDR2HDROUTPUT*)"
  "CPQSDR2HDRFW::_set2sCompNum(" "CPQSDR2HDRFW::_Get2sCompNum("
  "CPQSDR2HDRFW::tone_mapping_sw_InitSetting(" "CPQSDR2HDRFW::setting_by_SWreg("
  "CPQSDR2HDRFW::onDynamicCalculate(" "CPQSDR2HDRFW::onStaticCalculate("
  "CPQSDR2HDRFW::onHistogramMerge(" "CPQSDR2HDRFW::setting_by_feedbackMV("
  "CPQSDR2HDRFW::histogram_window_fw(")

# The dump field tables are generated from include/vistune/sdr2hdr.h; the
# committed output must be current.
if(Python3_Interpreter_FOUND)
  add_test(NAME sdr2hdr_fields_current
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_sdr2hdr_fields.py --check
            ${PROJECT_SOURCE_DIR}/sdr2hdr/sdr2hdr_dump_fields.cpp)
endif()
