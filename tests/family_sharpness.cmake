# Sharpness engine: set-up, tuning, transitions, frame calculation and the
# dump name tables.
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "DSReg_cmparam" "DSInput_cmparam" "DSOutput_cmparam" "CPQDSFW::CPQDSFW()" "CPQDSFW::CPQDSFW(bool)"
  "CPQDSFW::~CPQDSFW()" "CPQDSFW::DSInitialize()" "CPQDSFW::DSRegInit(DSReg*)"
  "CPQDSFW::DSHWRegInit(DSHWReg*)" "CPQDSFW::onInitPlatform()" "CPQDSFW::onLoadXML(unsigned char*)"
  "CPQDSFW::onLoadTable(DSInput*)" "CPQDSFW::logMechanism(DSInput const*)" "CPQDSFW::DumpReg("
  "CPQDSFW::onCalculate(DSInput const*, DSOutput*)" "CPQDSFW::DSGetScalingRatio(" "CPQDSFW::DSCore("
  "CPQDSFW::UltraResolution(" "CPQDSFW::ISOAdaptive(" "CPQDSFW::IsoAdpAlphaBlending("
  "CPQDSFW::AlphaBlend(" "CPQDSFW::min2(" "CPQDSFW::max2(" "CPQDSFW::DSSyncCorGain("
  "CPQDSFW::UltraResGetReg(" "CPQDSFW::IsoAdpGetReg(" "CPQDSFW::IsoAdpGetCorGain("
  "CPQDSFW::IsoAdpGetCorValue(")
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CPQDSFW::EnableDSHPTransition(bool)" "CPQDSFW::InitialDSTransitionSettings("
  "CPQDSFW::SetSmoothToSharpStep(int)" "CPQDSFW::SetSharpToSmoothStep(int)"
  "CPQDSFW::GetSmoothToSharpStep()" "CPQDSFW::GetSharpToSmoothStep()"
  "CPQDSFW::InitialDSTransitionRegs(" "CPQDSFW::IfDiffDSTransitionRegs("
  "CPQDSFW::AssignDSTransitionRegs(" "CPQDSFW::TransitionRegsToOutput("
  "CPQDSFW::GetTransitionRegWeight(" "CPQDSFW::ComparedDSTransitionRegs("
  "CPQDSFW::ModeInterpolation(" "CPQDSFW::onTransition(DSTransitionSettings const&)"
  "CPQDSFW::onTransition()")
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "CPQDSFW::PQ_selector(PQSelectorInput, int&)" "CPQDSFW::AIPQ_selector(float const*, float (&) [5], int, int, int, int, int, int&)")
