# Resizer, clear zoom and grain: the exported interface the host links to.
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CPQRszFW::initialize()" "CPQRszFW::onInitPlatform(RszInitParam const&, RszInitReg*)"
  "CPQRszFW::onLoadTable(RszInput*)" "CPQRszFW::TuningReg2HWReg(RszInput*)"
  "CPQRszFW::logMechanism(RszInput const*)" "CPQRszFW::DumpReg(void*, char*, int&, int, int)"
  "CPQRszFW::print_RszSWReg()" "CPQRszFW::print_RszHWReg()"
  "CPQRszFW::onCalculate(RszInput const*, RszOutput*)" "CPQRszFW::rsz_alg_det("
  "CPQRszFW::rsz_config_ctrlRegs(" "CPQRszFW::rsz_config_demoWindow(" "CPQRszFW::rsz_config("
  "CPQRszFW::rsz_tbl_select(" "CPQRszFW::rsz_auto_align(" "CPQRszFW::rsz_offset_check("
  "CPQRszFW::rsz_auto_coefTrunc(" "CPQRszFW::rsz_ultraRes(" "CPQRszFW::rsz_ultraRes_disabled("
  "CPQRszFW::rsz_hwReg_in2out(" "CPQRszFW::FirstRoundBypass(" "CPQRszFW::AlphaBlending("
  "CPQRszFW::UltraResGetRegWInit(" "CPQRszFW::UltraResGetRegWOInit("
  "RszReg_cmparam" "RszInput_cmparam" "RszOutput_cmparam")
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CPQRszFW::onLoadTable(RszInput*, void*)" "CPQDSFW::onLoadTable(DSInput*, void*)"
  "CZTuning(unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, void*, ClzTuningReg*)"
  "CZCalRegRef(int, int*, unsigned int*)" "CZRegInterpolation(int, int, int, void*, void*, int, void*)"
  "CZtuningLog(void*, int)" "SetRszSWReg(void*, RszReg*, RszRegClearZoom*)"
  "SetDSHWReg(void*, DSHWReg*, int)"
  "CPQDSFW::HFG_FW_compute_frame(HFGInput_frame const*, HFGOutput_frame*)"
  "CPQDSFW::HFG_FW_compute_tile(HFGInput_tile const*, HFGOutput_tile*)"
  "HFGInput_frame_cmparam" "HFGOutput_frame_cmparam" "TAdaptiveHFG_Exif_cmparam"
  "TAdaptiveHFG::TAdaptiveHFG(CPQDSFW*)" "TAdaptiveHFG::~TAdaptiveHFG()"
  "TAdaptiveHFG::onCalculateFrame(unsigned int, unsigned int, unsigned int, void const*, void const*, void const*, HFGInput_frame*, HFGOutput_frame*, unsigned int)"
  "TAdaptiveHFG::onCalculateTile(" "TAdaptiveHFG::GetCustomParameters(" "TAdaptiveHFG::AdaptiveRegister("
  "TAdaptiveHFG::ApplyNvramTuningRegisterToHFGFrameInput(" "TAdaptiveHFG::DumpInfo("
  "TAdaptiveHFG::DumpExif(" "TAdaptiveHFG::DumpMDP(" "InitTAdaptiveHFGReg(TAdaptiveHFGReg&)"
  "RegInterpolation(unsigned int, unsigned int, unsigned int, void*, void*, int, void*)")
# The example host's resizer, clear-zoom and grain streams.
if(TARGET vistune_example_host)
  add_test(NAME example.resizer COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DEXAMPLE=$<TARGET_FILE:vistune_example_host> -P ${CMAKE_CURRENT_SOURCE_DIR}/check_resizer_example.cmake)
endif()
