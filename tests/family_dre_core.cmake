# Dynamic range engines: block data model, block cores, per-block curves and
# the frame stages.
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "DRETopInput_Dump_cmparam" "DRETopOutput_Dump_cmparam" "DREInitReg_cmparam" "DREReg_cmparam"
  "CDREVPTopFW::DREBlkNumCal(" "CDREVPTopFW::DREBlkHWRegCal(" "CDREVPTopFW::DREFrameHWRegCal("
  "CDREVPTopFW::DRETileHWRegCal(" "CDRETopFW::DREBlkHWRegCal(" "CDRETopFW::DREFrameHWRegCal("
  "CDRETopFW::DRETileHWRegCal(")
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CDREVPCoreFW::vDrvADLProc_int(" "CDREVPCoreFW::ADLInitialize()" "CDREVPCoreFW::u4FIR"
  "CDRECoreFW::vDrvADLProc_int(" "CDRECoreFW::vCompactLumaCurve(" "CDRECoreFW::u4LastWeight"
  "CDREVPTopFW::DREGainIdxCal(" "CDREVPTopFW::DRECurveCalculation(" "CDREVPTopFW::G_AdaptiveLuma_Block("
  "CDREVPTopFW::L_AdaptiveLuma_Block(" "CDREVPTopFW::vAdapSecondLumaWeight(int, int)"
  "CDRETopFW::DREGainIdxCal(" "CDRETopFW::L_AdaptiveLuma_Block(")
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CDREVPTopFW::onCalculate(" "CDREVPTopFW::logMechanism(" "CDREVPTopFW::EventTriggerSetting("
  "CDREVPTopFW::EarlyTermination(" "CDREVPTopFW::vSpikeLumaWeight(int const*)" "CDREVPTopFW::setDebugFlags("
  "CDREVPTopFW::BlkFlickerFallback(" "CDREVPTopFW::DREGainIdxFlt(" "CDREVPTopFW::DynCAdaptCoef("
  "CDREVPTopFW::IIR(" "CDREVPTopFW::calIIRForceRange()" "CDREVPTopFW::DREFinalGainCal(" "CDREVPTopFW::BlkSPF("
  "CDREVPTopFW::BlkSTFP(" "CDREVPTopFW::BlkFFP(" "CDREVPTopFW::LimitedRangeFallback(" "CDREVPTopFW::IspPreviewZoom("
  "CDRETopFW::DREGainIdxFlt(" "CDRETopFW::DynCAdaptCoef(" "CDRETopFW::IIR(" "CDRETopFW::calIIRForceRange()"
  "CDRETopFW::DREFinalGainCal(" "CDRETopFW::BlkSPF(" "CDRETopFW::BlkSTFP(" "CDRETopFW::IspPreviewZoom(")
