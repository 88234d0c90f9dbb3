# HDR Vivid: a Linux cross build takes the target's vector maths library,
# never the build machine's.
find_program(VISTUNE_AARCH64_CXX aarch64-linux-gnu-g++)
if(NOT CMAKE_CROSSCOMPILING AND VISTUNE_AARCH64_CXX)
  add_test(NAME vector_pow_cross_find
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/vector_pow_find_work -DGENERATOR=${CMAKE_GENERATOR}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/check_vector_pow_find.cmake)
endif()
