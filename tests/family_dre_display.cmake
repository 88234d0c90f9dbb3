# Display dynamic range set-up, hand-over, dual pipe, selectors and debug
# window; the camera engine and its ISO / light-value wrapper.
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CDREVPTopFW::onInitCommon(" "CDREVPTopFW::onInitPlatform()" "CDREVPTopFW::initDRERegEntry()"
  "CDREVPTopFW::onInitPart(" "CDREVPTopFW::onLoadXML(unsigned char*)" "CDREVPTopFW::onLoadTable(int)"
  "CDREVPTopFW::calBlkSpaFltParam()" "CDRETopFW::calBlkSpaFltParam()"
  "CDREVPTopFW::setShareMemory(" "CDREVPTopFW::getShareMemory(" "CDREVPTopFW::initShareMemory("
  "CDREVPTopFW::getGlobalVHist(int*, int)" "CDREVPTopFW::DualPipeVPBlockStatistics("
  "CDRETopFW::DualPipeBlockStatistics(" "CDREVPTopFW::PQ_selector(" "CDREVPTopFW::AIPQ_selector("
  "CDREVPTopFW::setWhoSelector(bool)" "CDREVPTopFW::InitialDebugProperty()"
  "CDREVPTopFW::ReadDebugProperty(" "CDREVPTopFW::UpdateDebugProperty()"
  "CDREVPTopFW::UpdateRoIRange(")
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CDRETopFW::onInitCommon(" "CDRETopFW::LoadFWRegSettings()" "CDRETopFW::onCalculate("
  "CDRETopFW::EventTriggerSetting(" "TAdaptiveCALTM::TAdaptiveCALTM(" "TAdaptiveCALTM::~TAdaptiveCALTM()"
  "TAdaptiveCALTM::onCalculateHW(" "TAdaptiveCALTM::onCalculateSW(" "TAdaptiveCALTM::GetCustomParameters("
  "TAdaptiveCALTM::ApplyNvramAllTuningRegisterToSWRegister(" "TAdaptiveCALTM::ComposeNvramAllTuningRegister("
  "TAdaptiveCALTM::AdaptiveSWRegister(" "TAdaptiveCALTM::onCalculateFaceConf("
  "TAdaptiveCALTM::ImportFDInfoFromEXIF(" "TAdaptiveCALTM::DumpReg(" "InitTAdaptiveCALTMReg("
  "SearchUpperBoundAndLowerBoundIndex(" "RegInterpolation(int, int, int, void*, void*, int, int, void*)"
  "AdaptiveExtraInfo(" "CheckInitSetting(" "Log_Face_Input(" "Log_Face_Output("
  "TAdaptiveCALTMReg_cmparam" "TAdaptiveCALTMFace_Exif_cmparam" "TAdaptiveCALTMFace_Dump_cmparam"
  "B rawWidth" "B rawHeight" "B imgWidth" "B imgHeight" "B blkXnum" "B blkYnum" "B blkWidth"
  "B blkHeight" "B FDWidthmin" "B FDWidthmax" "B FDHeightmin" "B FDHeightmax")
