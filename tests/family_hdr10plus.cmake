# HDR10+ (CPQHDR10PLUSFW): exported interface and the generated field-name table.
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CPQHDR10PLUSFW::initReg()" "CPQHDR10PLUSFW::initHDR10plusRegEntry()"
  "CPQHDR10PLUSFW::onInitPlatform(char*)" "CPQHDR10PLUSFW::onLoadXML(unsigned char*)"
  "CPQHDR10PLUSFW::Application_Selector(__Dynamic_MetaData__*)" "CPQHDR10PLUSFW::custParamMapping(int)"
  "CPQHDR10PLUSFW::XMLApplication_Selector(APPLICATION_E, __Dynamic_MetaData__*, int*)"
  "CPQHDR10PLUSFW::XMLCustParamMapping(int*)" "CPQHDR10PLUSFW::DrvHDR10Plus_onInitCommon(__Dynamic_MetaData__*)"
  "CPQHDR10PLUSFW::init_HDR10PLUS_FBMV(" "CPQHDR10PLUSFW::initDynamicMetadata(__Dynamic_MetaData__*)"
  "CPQHDR10PLUSFW::initHDRShareMemory(HDR10PLUS_FWFeedbackMemberVariable*)"
  "CPQHDR10PLUSFW::setHDR10plusFWFWMemberVariable(HDRFWMemberVariable*)"
  "CPQHDR10PLUSFW::double_mul_compute(" "CPQHDR10PLUSFW::double_div_compute("
  "CPQHDR10PLUSFW::double_add_compute(" "CPQHDR10PLUSFW::double_mul_compute_simplify("
  "CPQHDR10PLUSFW::double_div_compute_simplify(" "CPQHDR10PLUSFW::double_mul_div_compute_simplify("
  "CPQHDR10PLUSFW::HDR10plus_EBZCurveParameters_SetValue(" "CPQHDR10PLUSFW::~CPQHDR10PLUSFW()"
  "LumSetValue()" "R bit_table" "B ST2094_40_Frame_Info" "HDR10pInternalReg_Dump_cmparam"
  "CPQHDR10PLUSFW::DrvHDR10Plus_onCalculate(" "CPQHDR10PLUSFW::setting_by_feedback_10plus("
  "CPQHDR10PLUSFW::feedback_10plus_setting(" "CPQHDR10PLUSFW::setHDR10PLUS_FWFeedbackMemberVariable("
  "CPQHDR10PLUSFW::MetadataDynamic(__Dynamic_MetaData__*, int)" "CPQHDR10PLUSFW::MetadataAnalysis()"
  "CPQHDR10PLUSFW::DumpRegToFile(" "CPQHDR10PLUSFW::tone_mapping_curve_adjust("
  "CPQHDR10PLUSFW::HDR10plus_BezierCurveCoeff_Gen()" "CPQHDR10PLUSFW::HDR10plus_rampWeight("
  "CPQHDR10PLUSFW::set_tone_mapping(" "CPQHDR10PLUSFW::st2094_40_setToneMappingCurve(DHDROUTPUT*)"
  "CPQHDR10PLUSFW::st2094_40_ToneMappingCurveGen(float)" "TempHDR10PLUS_Frame_Info" "D pTempHDR10PLUS_Frame_Info")

if(Python3_Interpreter_FOUND)
  add_test(NAME hdr10plus_names_current
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_hdr_names.py --check
            ${PROJECT_SOURCE_DIR}/include/vistune/hdr.h
            ${PROJECT_SOURCE_DIR}/hdr/HDR10pInternalReg_Dump_cmparam.cpp)
endif()

# The example host plays the HDR10+ stream.
if(TARGET vistune_example_host)
  add_test(NAME example.hdr10plus COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DEXAMPLE=$<TARGET_FILE:vistune_example_host> -P ${CMAKE_CURRENT_SOURCE_DIR}/check_hdr10plus_example.cmake)
endif()
