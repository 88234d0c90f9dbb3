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
