# Vector powers for the HDR Vivid gain curve, from the system's vector maths
# library (sleef). Each kernel unit is built for its own instruction set and
# is chosen at run time where the processor has it. AUTO uses the library
# where it is found, ON requires it, OFF builds the scalar path only.
# Sets VISTUNE_VECTOR_POW_SOURCES (the kernels' objects),
# VISTUNE_VECTOR_POW_LIBRARY and VISTUNE_VECTOR_POW_DEFINITIONS; all empty
# for the scalar path.
set(VISTUNE_VECTOR_POW AUTO CACHE STRING "Vector powers for the HDR Vivid gain curve: AUTO, ON or OFF")
set_property(CACHE VISTUNE_VECTOR_POW PROPERTY STRINGS AUTO ON OFF)
set(VISTUNE_VECTOR_POW_SOURCES)
set(VISTUNE_VECTOR_POW_LIBRARY)
set(VISTUNE_VECTOR_POW_DEFINITIONS)

if(NOT VISTUNE_VECTOR_POW STREQUAL "OFF")
  set(_kernel)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(_kernel ${CMAKE_CURRENT_SOURCE_DIR}/hdr/vector/pow_avx2.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/hdr/vector/pow_avx512.cpp)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/hdr/vector/pow_avx2.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/hdr/vector/pow_avx512.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx512f")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(_kernel ${CMAKE_CURRENT_SOURCE_DIR}/hdr/vector/pow_advsimd.cpp)
  endif()
  # The target's own search paths first (the sysroot only, in a cross
  # build). A Linux cross build then takes the target's package from this
  # machine's multiarch directories for the target, and from nowhere else:
  # the build machine's own prefixes (/usr/local, CMAKE_PREFIX_PATH) hold
  # its own architecture's library. Android looks in its sysroot only.
  find_path(VISTUNE_SLEEF_INCLUDE_DIR sleef.h)
  find_library(VISTUNE_SLEEF_LIBRARY sleef)
  if(CMAKE_CROSSCOMPILING AND NOT ANDROID AND CMAKE_LIBRARY_ARCHITECTURE)
    find_path(VISTUNE_SLEEF_INCLUDE_DIR sleef.h PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE}
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_library(VISTUNE_SLEEF_LIBRARY sleef PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  endif()
  if(_kernel AND VISTUNE_SLEEF_INCLUDE_DIR AND VISTUNE_SLEEF_LIBRARY)
    add_library(vistune_vector_pow OBJECT ${_kernel})
    target_include_directories(vistune_vector_pow PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                                          ${VISTUNE_SLEEF_INCLUDE_DIR})
    set_target_properties(vistune_vector_pow PROPERTIES CXX_VISIBILITY_PRESET hidden)
    set(VISTUNE_VECTOR_POW_SOURCES $<TARGET_OBJECTS:vistune_vector_pow>)
    set(VISTUNE_VECTOR_POW_LIBRARY ${VISTUNE_SLEEF_LIBRARY})
    set(VISTUNE_VECTOR_POW_DEFINITIONS VISTUNE_HAVE_VECTOR_POW)
    message(STATUS "HDR Vivid gain curve: vector powers (${VISTUNE_SLEEF_LIBRARY})")
  elseif(VISTUNE_VECTOR_POW STREQUAL "ON")
    message(FATAL_ERROR "VISTUNE_VECTOR_POW=ON: no vector kernel for ${CMAKE_SYSTEM_PROCESSOR} "
                        "or no sleef library (sleef.h: ${VISTUNE_SLEEF_INCLUDE_DIR}, "
                        "library: ${VISTUNE_SLEEF_LIBRARY})")
  else()
    message(STATUS "HDR Vivid gain curve: scalar powers (no vector maths library found)")
  endif()
else()
  message(STATUS "HDR Vivid gain curve: scalar powers (VISTUNE_VECTOR_POW=OFF)")
endif()
