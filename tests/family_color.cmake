# Colour processing: the sRGB encoding table is checked entry by entry from
# the suite, so its internal definition is compiled in; the generator's
# committed output must be current.
target_sources(vistune_tests PRIVATE ${PROJECT_SOURCE_DIR}/color/srgb_encode_table.cpp)
if(Python3_Interpreter_FOUND)
  add_test(NAME srgb_table_current
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_srgb_table.py --check
            ${PROJECT_SOURCE_DIR}/color/srgb_encode_table.cpp)
endif()

list(APPEND VISTUNE_REQUIRED_EXPORTS "m_is13Bit" "RGBXYZ_to_Whitexy(" "xy_to_Color_Temperature("
  "Color_Temperature_to_xy(" "Strength_to_Color_Temperature(" "Cal_XYZ2RGB(" "xy_to_CCORR("
  "Init_CCORR(" "clipVal(" "levelcurve(" "xy_to_Color_Temperature_intelligent(" "xy_cali_by_panel("
  "Init_Default_HSY(" "Input_Color_Struct_to_HSY(" "HSY_gain_to_HSY(" "HSY_to_HSY_gain("
  "Output_Color_Struct_from_HSY(" "Check_Color_Valid(" "SCurve(" "BellCurve("
  "Color_Tuning::Do_Tuning()" "Color_Tuning::Apply_Tuning("
  "AmbreliteShield::AmbreliteShield()" "AmbreliteShield::onInitCommon(" "AmbreliteShield::onInitPlatform("
  "AmbreliteShield::onLoadXML(" "AmbreliteShield::setStrength(" "AmbreliteShield::setTuningField("
  "AmbreliteShield::getTuningField(" "AmbreliteShield::onCalculate(" "AmbreliteShield::onInitCommon_intelligent("
  "AmbreliteShield::onCalculate_intelligent(" "AmbreliteShield::getResult(" "AmbreliteShield::logMechanism()")
list(APPEND VISTUNE_REQUIRED_EXPORTS "t_is13Bit" "TransitionErrorLog" "InitialTColorReg(" "InitialTTransitionSettings("
  "InitialTPQTransitionReg(" "InitialTC3DReg(" "IfDifferentTColorReg(" "GetTColorRegLumaWeight(" "ComparedTColorReg("
  "AssignTColorReg(" "GetTColorRegCCORRSignedValue(" "GetTColorRegCCORRUnsignedValue(" "Mode0Interpolation("
  "Mode1Interpolation(" "Mode2Interpolation(" "TPQTransitionProcess::TPQTransitionProcess()"
  "TPQTransitionProcess::onCalculate(" "TPQTransitionProcess::onCalculate_intelligent("
  "TPQTransitionProcess::onCalculate_C3D(" "TPQTransitionProcess::onLoadXML(" "TPQTransitionProcess::setColorShareMemory("
  "TPQTransitionProcess::getColorShareMemory(" "TPQTransitionProcess::initColorShareMemory("
  "TPQTransitionProcess::AssignPQTransitionRegBrightToDarkTransitionSettings("
  "TPQTransitionProcess::AssignPQTransitionRegDarkToBrightTransitionSettings(")
list(APPEND VISTUNE_REQUIRED_EXPORTS "InitialTXYZ(" "InitialTRGBXYZ(" "InitialTColorSensorCalibrationFactor("
  "InitialTVaritoneDisplayReg(" "GetReverseMatrix(" "GetMatrix33MultiplyMatrix31(" "GetInterpolationWeight("
  "CheckAndFixTXYZValueRange(" "GetPanelWhite(" "TVaritoneDisplayProcess::TVaritoneDisplayProcess()"
  "TVaritoneDisplayProcess::onSensorDebounce(" "TVaritoneDisplayProcess::onCalculate("
  "TVaritoneDisplayProcess::AssignVaritoneDisplayRegSensorFactoryFactor("
  "TVaritoneDisplayProcess::AssignVaritoneDisplayRegPanel(" "TVaritoneDisplayProcess::setTuningField("
  "RozedIrevodaver::RozedIrevodaver()" "RozedIrevodaver::onInitCommon()" "RozedIrevodaver::onInitPlatform("
  "RozedIrevodaver::onCalculate(")
list(APPEND VISTUNE_REQUIRED_EXPORTS "ColorAISelector::PQ_selector(" "ColorAISelector::AIPQ_selector("
  "ColorAISelector::setWhoSelector(" "TPQTransitionProcess::onInitCommon(" "TPQTransitionProcess::isFinished_C3D()"
  "TVaritoneDisplayProcess::GetTargetXYZFromSensor(" "TVaritoneDisplayProcess::GetRGBGainBYStandardFormulaCorrection("
  "InitialTVaritoneDisplayInput(" "InitialTVaritoneDisplayOutput(" "interpolation(")
