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
