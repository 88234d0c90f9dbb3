# Quotient kernels of the HDR target estimate: on x86_64 one unit per
# instruction set, each built with its own flags and chosen at run time.
# They need no outside library. Sets VISTUNE_QUOTIENT_SOURCES and
# VISTUNE_QUOTIENT_DEFINITIONS (empty elsewhere: the plain loops serve).
set(VISTUNE_QUOTIENT_SOURCES)
set(VISTUNE_QUOTIENT_DEFINITIONS)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/hdr/divide)
  add_library(vistune_quotients OBJECT ${_dir}/quotients_avx2.cpp ${_dir}/quotients_avx512.cpp
    ${_dir}/estimate_avx512.cpp)
  set_source_files_properties(${_dir}/quotients_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
  set_source_files_properties(${_dir}/quotients_avx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f")
  set_source_files_properties(${_dir}/estimate_avx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512dq;-mavx512bw")
  target_include_directories(vistune_quotients PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(vistune_quotients PROPERTIES CXX_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
  set(VISTUNE_QUOTIENT_SOURCES $<TARGET_OBJECTS:vistune_quotients>)
  set(VISTUNE_QUOTIENT_DEFINITIONS VISTUNE_HAVE_QUOTIENT_KERNELS)
endif()
