# Dynamic contrast: exported interface and the generated user curves.
list(APPEND VISTUNE_REQUIRED_EXPORTS "CPQDCFW::CPQDCFW()" "CPQDCFW::~CPQDCFW()"
  "CPQDCFW::ADLInitialize()" "CPQDCFW::onInitPlatform(ADLInitParam const&, ADLInitReg*)"
  "CPQDCFW::vLoadFWSettings(unsigned int)"
  "CPQDCFW::LocalHistEqualized(unsigned short const*, unsigned int, unsigned short*)"
  "CPQDCFW::vDrvApplyUserCurve1(unsigned short*, unsigned char)"
  "CPQDCFW::vDrvApplyUserCurve2(unsigned short*, unsigned char)"
  "UserCurve1Table" "UserCurve2Table")
list(APPEND VISTUNE_REQUIRED_EXPORTS "CPQDCFW::onCalculate(ADLInput const&, ADLOutput*)"
  "CPQDCFW::bDrvADLDetectSceneChanged(unsigned short const*, unsigned int, unsigned int)"
  "CPQDCFW::vDrvADLLumaCurveLowPass(unsigned short const*, unsigned int*)"
  "CPQDCFW::initDCShareMemory()" "CPQDCFW::setShareMemory(DCsharedata*)"
  "CPQDCFW::getShareMemory(DCsharedata*)" "CPQDCFW::refreshOutput(ADLOutput*, DCsharedata*)"
  "CPQDCFW::setDCPreTempData(DCPreTempData*)" "CPQDCFW::getDCPreTempData(DCPreTempData*)"
  "CPQDCFW::combineDyncDualPipeInput(ADLInput&, ADLInput&, ADLInput&, DualInfoDync&, int, int, int, int)"
  "CPQDCHistogram::CPQDCHistogram()" "CPQDCHistogram::~CPQDCHistogram()" "CPQDCHistogram::Initialize()"
  "CPQDCHistogram::Main(DynCInput const&, DynCOutput*)")
if(Python3_Interpreter_FOUND)
  add_test(NAME dc_user_curves_current
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_dc_user_curves.py --check
            ${PROJECT_SOURCE_DIR}/dc/user_curves.cpp)
endif()
# The example host's dynamic contrast stream.
if(TARGET vistune_example_host)
  add_test(NAME example.dc COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DEXAMPLE=$<TARGET_FILE:vistune_example_host> -P ${CMAKE_CURRENT_SOURCE_DIR}/check_dc_example.cmake)
endif()
